// Circuit printers: s-expressions, daVinci graph terms and VCG graphs.
#include <string>

#include "core/rbc/rbc_private.h"

namespace {

// Writes a circuit to a stream in three textual forms, using callbacks that Dag_dfs runs as it
// meets, enters and leaves vertices. The s-expression repeats a shared vertex at every occurrence,
// so its length can grow far beyond the number of vertices. The two graph printers write a vertex
// in full once and refer to it by name afterwards; gRef holds that name and doubles as the sign
// that the vertex has been written. They therefore need clean vertices at the start.
void nop(DagVertex*, void*, int) {}

/* ---- s-expression: every occurrence written out in full ---- */
int sexpr_set(DagVertex*, void*, int) { return -1; }
void sexpr_first(DagVertex* v, void* data, int sign) {
  FILE* out = static_cast<FILE*>(data);
  // The NOT opened here is closed in sexpr_last: the complement of X1 & X2 prints as (NOT (AND X1
  // X2)) when X1 is the first son.
  if (sign) std::fputs("(NOT ", out);
  switch (v->symbol) {
    case RBCVAR: std::fprintf(out, "X%d", static_cast<int>(v->data)); break;
    case RBCAND: std::fputs("(AND ", out); break;
    case RBCIFF: std::fputs("(IFF ", out); break;
    case RBCITE: std::fputs("(ITE ", out); break;
  }
  // Counter for the separators: with two sons, sexpr_back sees 2 and writes a space, then sees 1
  // and writes none. It is set at every entry, as a shared vertex is printed again.
  v->iRef = static_cast<int>(v->numSons);
}
void sexpr_back(DagVertex* v, void* data, int) {
  if (v->iRef > 1) {
    std::fputc(' ', static_cast<FILE*>(data));
    --v->iRef;
  }
}
void sexpr_last(DagVertex* v, void* data, int sign) {
  FILE* out = static_cast<FILE*>(data);
  if (v->symbol != RBCVAR && v->symbol != RBCTOP) std::fputc(')', out);
  if (sign) std::fputc(')', out);
}

/* ---- daVinci ---- */
struct DaVinciData {
  // Counts edges met, not vertices; an AND or IFF is named after the edge that first reached it.
  int counter;
  FILE* out;
  // Owns the strings that gRef points at.
  std::vector<std::string*> names;
};

std::string vertex_name(DagVertex* v, int k) {
  switch (v->symbol) {
    case RBCAND: return "and_" + std::to_string(k);
    case RBCIFF: return "iff_" + std::to_string(k);
    case RBCVAR: return "x" + std::to_string(v->data);
    default: return "err";
  }
}

int davinci_set(DagVertex* v, void* data, int sign) {
  DaVinciData* d = static_cast<DaVinciData*>(data);
  const int k = ++d->counter;
  if (sign)
    std::fprintf(d->out, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"#e0e0e0\"),a(\"EDGEPATTERN\",\"dashed\")],", k);
  else
    std::fprintf(d->out, "l(\"e_%d\",e(\"\",[a(\"EDGECOLOR\",\"blue\")],", k);
  // Met before: a reference by name takes the place of the vertex text. Returning 1 keeps the
  // visit out, so davinci_last does not run and the edge term must be closed here.
  if (v->gRef != nullptr) {
    std::fprintf(d->out, "r(\"%s\")", static_cast<std::string*>(v->gRef)->c_str());
    std::fputs("))", d->out);
    return 1;
  }
  std::string* name = new std::string(vertex_name(v, k));
  d->names.push_back(name);
  v->gRef = name;
  if (v->symbol == RBCVAR) {
    std::fprintf(d->out,
                 "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"#FFDDDD\"),a(\"BORDER\",\"double\"),a(\"_GO\","
                 "\"box\")],[]))",
                 name->c_str(), name->c_str());
    std::fputs("))", d->out);
    return 1;
  }
  const char* label = "";
  const char* colour = "#CCCCCC";
  if (v->symbol == RBCAND) {
    label = "/\\\\";
    colour = "#EEEEFF";
  } else if (v->symbol == RBCIFF) {
    label = "<-->";
    colour = "#CCCCD7";
  } else if (v->symbol == RBCITE) {
    label = "ITE";
    colour = "#DDEEDD";
  }
  // The list of sons stays open, to be filled by the visit and closed by davinci_last.
  std::fprintf(d->out,
               "l(\"%s\",n(\"\",[a(\"OBJECT\",\"%s\"),a(\"COLOR\",\"%s\"),a(\"FONTFAMILY\",\"lucida\"),a(\"_GO\","
               "\"ellipse\")],[",
               name->c_str(), label, colour);
  return 0;
}
void count_sons(DagVertex* v, void*, int) { v->iRef = static_cast<int>(v->numSons); }
void davinci_back(DagVertex* v, void* data, int) {
  if (v->iRef > 1) {
    std::fputc(',', static_cast<DaVinciData*>(data)->out);
    --v->iRef;
  }
}
// Closes, from the inside out, the son list, n, the inner l, e and the outer l.
void davinci_last(DagVertex*, void* data, int) { std::fputs("]))))", static_cast<DaVinciData*>(data)->out); }

/* ---- VCG ---- */
struct VcgData {
  int counter;
  FILE* out;
  std::vector<std::string*> names;
  std::vector<DagVertex*> fathers;  // the current father is the top
};

int vcg_set(DagVertex* v, void* data, int) {
  VcgData* d = static_cast<VcgData*>(data);
  const int k = ++d->counter;
  // Null at the root, which gets a node but no edge. A father's gRef was set before it was pushed.
  const std::string* father = d->fathers.empty() ? nullptr : static_cast<std::string*>(d->fathers.back()->gRef);
  if (v->gRef != nullptr) {
    if (father != nullptr)
      std::fprintf(d->out, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n", father->c_str(),
                   static_cast<std::string*>(v->gRef)->c_str());
    return 1;
  }
  std::string* name = new std::string(vertex_name(v, k));
  d->names.push_back(name);
  v->gRef = name;
  // For X1 & X2 with X1 first, the output is node and_1, edge and_1 to x1, node x1, edge and_1 to
  // x2, node x2.
  if (father != nullptr)
    std::fprintf(d->out, "edge: { sourcename: \"%s\" targetname: \"%s\" }\n", father->c_str(), name->c_str());
  std::fprintf(d->out, "    node: { title: \"%s\" }\n", name->c_str());
  // A variable is not entered, so vcg_last would not pop it; it must not be pushed as a father.
  if (v->symbol == RBCVAR) return 1;
  d->fathers.push_back(v);
  return 0;
}
void vcg_last(DagVertex* v, void* data, int) {
  VcgData* d = static_cast<VcgData*>(data);
  if (!d->fathers.empty() && d->fathers.back() == v) d->fathers.pop_back();
}

const Dag_DfsFunctions kSexpr = {sexpr_set, sexpr_first, sexpr_back, sexpr_last};
const Dag_DfsFunctions kDaVinci = {davinci_set, count_sons, davinci_back, davinci_last};
const Dag_DfsFunctions kVcg = {vcg_set, nop, nop, vcg_last};

}  // namespace

void Rbc_PrintSexpr(RbcManager* m, Rbc* f, FILE* out) {
  // Constants are handled here because the callbacks have no text for RBCTOP. The connectives
  // simplify constant operands away, so a constant is expected at the root alone.
  if (Rbc_IsConstant(m, f)) {
    std::fputs(f == Rbc_One(m) ? "TRUE" : "FALSE", out);
    return;
  }
  // The visit overwrites iRef, so no other visit that relies on it may be open on these vertices.
  Rbc_DfsClean(f, m);
  Dag_dfs(f, &kSexpr, out);
}

void Rbc_PrintDaVinci(RbcManager* m, Rbc* f, FILE* out) {
  Rbc_DfsClean(f, m);
  DaVinciData d{0, out, {}};
  std::fputs("[ ", out);
  std::fputs("l(\"root\",n(\"\",[a(\"OBJECT\",\"\"),a(\"_GO\",\"box\")],[ ", out);
  Dag_dfs(f, &kDaVinci, &d);
  std::fputs("])) ]", out);
  // gRef of the written vertices still points at the names, so the vertices are cleaned before the
  // strings are deleted.
  Rbc_DfsClean(f, m);
  for (std::string* s : d.names) delete s;
}

void Rbc_PrintVcg(RbcManager* m, Rbc* f, FILE* out) {
  Rbc_DfsClean(f, m);
  VcgData d{0, out, {}, {}};
  std::fputs("graph: {\n", out);
  Dag_dfs(f, &kVcg, &d);
  std::fputs("}", out);
  Rbc_DfsClean(f, m);
  for (std::string* s : d.names) delete s;
}
