// The term-graph writer: a flattened model as a list of terms of the daVinci
// graph format.  Every variable is a graph node; every DEFINE and every
// assignment is a node with an edge to its body; constraints and fairness
// conditions are the terms of their expressions.  Operators are nodes
// labelled with the operator and joined by edges to their operands; names
// and constants are leaves.
//
// Sub-expressions are shared: a node is written in full once, under an
// identifier of its own, and referenced with r("id") afterwards.
// Identifiers are serial numbers handed out in writing order ("n1",
// "n2", ...), so the same model always gives the same file, and every
// reference names a node written in the same file.  Labels are quoted with
// their quotes and backslashes escaped.  Shared sub-expressions named by
// the daggifier become introduced definitions, written at the end.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileWrite.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/utils/array.h"

using namespace compile_int;

namespace {

constexpr const char* kGreen = "#00ff00";
constexpr const char* kYellow = "#ffff00";
constexpr const char* kCyan = "#00ffff";
constexpr const char* kOrange = "#ff8000";
constexpr const char* kBlue = "#0000ff";
constexpr const char* kRed = "#ff0000";
constexpr const char* kBlack = "#000000";

/* The text of a daVinci string: quotes and backslashes escaped, line
   breaks as \n. */
std::string quoted(const std::string& s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    if (c == '\n') r += "\\n";
    else r += c;
  }
  return r + "\"";
}

struct Child {
  node_ptr expr;
  const char* colour;  // the edge's colour; empty: black
};

class UdgWriter {
 public:
  UdgWriter(VamorEnv* env, FILE* out, SymbTable_ptr st, DagInfoTable* info, DagDefsTable* defs)
      : env_(env), out_(out), st_(st), info_(info), defs_(defs) {}

  /* Writes one top-level term of the list, separated from the previous. */
  void begin_term() {
    if (!first_) put(",");
    first_ = false;
  }
  void newline() { put("\n"); }

  /* A variable: a yellow node with its type. */
  void var_node(node_ptr v) {
    if (written_.count(v) != 0) return;
    begin_term();
    const std::string id = fresh(v);
    char* type = SymbType_sprint(SymbTable_get_var_type(st_, v), printer());
    std::fprintf(out_, "l(%s,n(\"node\",[a(\"COLOR\",\"%s\"),a(\"INFO\",%s),a(\"OBJECT\",%s)],[]))",
                 quoted(id).c_str(), kYellow, quoted(type).c_str(), quoted(text(v)).c_str());
    std::free(type);
  }

  /* A node for `name` (a DEFINE, an assigned variable, an introduced name)
     with one edge to `body`. */
  void definition(node_ptr name, node_ptr body, const char* colour = "") {
    begin_term();
    const char* c = leaf_colour(name);
    const std::string id = fresh(name);
    std::fprintf(out_, "l(%s,n(\"node\",[a(\"COLOR\",\"%s\"),a(\"OBJECT\",%s)],[", quoted(id).c_str(), c,
                 quoted(text(name)).c_str());
    edge(colour);
    term(body, colour);
    put(")]))");
  }

  /* A constraint: the term of the expression. */
  void constraint(node_ptr e, const char* colour = "") {
    begin_term();
    term(e, colour);
  }

  node_ptr convert(node_ptr e) { return Compile_dag_convert(env_, st_, e, info_, defs_); }

  /* The elements of a conjunction or CONS list, each its own term; the
     shared TRUE writes nothing.  Returns whether the list was not null. */
  bool constraint_list(node_ptr list, const char* colour, DefineExpansionMemo* memo) {
    if (list == nullptr) return false;
    for_each_element(list, [&](node_ptr x) {
      if (node_get_type(x) == TRUE) return;
      node_ptr e = memo != nullptr ? compile_expand_define_refs(st_, x, memo) : x;
      constraint(convert(e), colour);
    });
    return true;
  }
  /* The elements of a CONS or AND list, left part first, iteratively. */
  template <class F>
  static void for_each_element(node_ptr list, F&& f) {
    std::vector<node_ptr> stack{list};
    while (!stack.empty()) {
      node_ptr x = stack.back();
      stack.pop_back();
      if (x == nullptr) continue;
      if (node_get_type(x) == CONS || node_get_type(x) == AND) {
        stack.push_back(cdr(x));
        stack.push_back(car(x));
        continue;
      }
      f(x);
    }
  }
  /* The justice conditions, then the compassion pairs. */
  void fairness(node_ptr justice, node_ptr compassion, DefineExpansionMemo* memo) {
    NodeMgr_ptr nm = NodeMgr_get(env_);
    auto expand = [&](node_ptr e) { return memo != nullptr ? compile_expand_define_refs(st_, e, memo) : e; };
    for (node_ptr l = justice; l != nullptr; l = cdr(l))
      if (car(l) != nullptr) constraint(convert(expand(car(l))));
    for (node_ptr l = compassion; l != nullptr; l = cdr(l)) {
      node_ptr pair = car(l);
      node_ptr p = convert(expand(car(pair)));
      node_ptr q = convert(expand(cdr(pair)));
      constraint(NodeMgr_find_node(nm, COMPASSION, p, q));
    }
  }
  /* A PSL property as one text node "PSLSPEC [NAME n := ] formula": the
     graph has no nodes for PSL operators, and a comment would break the
     term list. */
  void psl_spec(node_ptr prop) {
    begin_term();
    std::string label = "PSLSPEC ";
    if (cdr(prop) != nullptr) label += "NAME " + text(cdr(prop)) + " := ";
    label += text(convert(car(prop)));
    leaf(prop, label, kBlue, false);
  }
  /* The definitions the daggifier introduced. */
  void introduced_defines() {
    if (defs_ == nullptr) return;
    for (const auto& [name, body] : Compile_dag_introduced_defines(defs_)) definition(name, body);
  }

 private:
  VamorEnv* env_;
  FILE* out_;
  SymbTable_ptr st_;
  DagInfoTable* info_;
  DagDefsTable* defs_;
  std::unordered_map<node_ptr, std::string> written_;
  unsigned next_id_ = 0;
  bool first_ = true;

  MasterPrinter_ptr printer() const { return MasterPrinter_get_wff(env_); }
  void put(const char* s) { std::fputs(s, out_); }
  std::string text(node_ptr n) const {
    char* s = MasterPrinter_sprint_node(printer(), n);
    std::string r = s != nullptr ? s : "";
    std::free(s);
    return r;
  }
  /* A new identifier for a node written now; later references find it. */
  std::string fresh(node_ptr n) {
    std::string id = "n" + std::to_string(++next_id_);
    written_[n] = id;
    return id;
  }
  static const char* leaf_colour(node_ptr n) {
    switch (node_get_type(n)) {
      case NEXT: return kCyan;
      case SMALLINIT: return kOrange;
      case DOT: case BIT: case ARRAY: return kYellow;
      default: return kGreen;
    }
  }
  void edge(const char* colour) {
    std::fprintf(out_,
                 "e(\"anything\",[a(\"EDGEPATTERN\",\"single;solid;1;0\"),"
                 "                     a(\"HEAD\",\"farrow\"),a(\"_DIR\",\"inverse\"),"
                 "                     a(\"EDGECOLOR\",\"%s\")],",
                 *colour != '\0' ? colour : kBlack);
  }

  /* A reference to a node written before, when there is one. */
  bool reference(node_ptr e) {
    auto it = written_.find(e);
    if (it == written_.end()) return false;
    std::fprintf(out_, "r(%s)", quoted(it->second).c_str());
    return true;
  }

  void leaf(node_ptr e, const std::string& label, const char* colour, bool rhombus) {
    std::fprintf(out_, "l(%s,n(\"node\",[a(\"COLOR\",\"%s\"),a(\"OBJECT\",%s)%s],[]))", quoted(fresh(e)).c_str(),
                 colour, quoted(label).c_str(), rhombus ? ",a(\"_GO\",\"rhombus\")" : "");
  }

  void op(node_ptr e, const std::string& label, const std::vector<Child>& children) {
    if (reference(e)) return;
    std::fprintf(out_, "l(%s,n(\"node\",[a(\"COLOR\",\"\"),a(\"OBJECT\",%s)],[", quoted(fresh(e)).c_str(),
                 quoted(label).c_str());
    bool first = true;
    for (const Child& c : children) {
      if (c.expr == nullptr) continue;
      if (!first) put(",");
      first = false;
      edge(c.colour);
      term(c.expr, "");
      put(")");
    }
    put("]))");
  }
  void op1(node_ptr e, const char* label, const char* colour) { op(e, label, {{car(e), colour}}); }
  void op2(node_ptr e, const char* label, const char* colour) { op(e, label, {{car(e), colour}, {cdr(e), colour}}); }

  /* The elements of a CONS list as children. */
  std::vector<Child> list_children(node_ptr l, const char* colour) {
    std::vector<Child> res;
    for (; l != nullptr && node_get_type(l) == CONS; l = cdr(l)) res.push_back({car(l), colour});
    if (l != nullptr) res.push_back({l, colour});
    return res;
  }

  void term(node_ptr e, const char* colour) {
    if (e == nullptr) {
      leaf(e, "*no value*", "", false);
      return;
    }
    const int t = node_get_type(e);
    switch (t) {
      case TRUE: case FALSE:
        /* written afresh every time, as the model's constants */
        leaf(e, t == TRUE ? "T" : "F", kGreen, true);
        return;
      case NUMBER: case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP: case ATOM:
        if (!reference(e)) leaf(e, text(e), kGreen, true);
        return;
      case DOT: case NEXT: case SMALLINIT: case BIT: case ARRAY:
        if (t == ARRAY && !SymbTable_is_symbol_declared(st_, e)) break;  // an index expression
        if (!reference(e)) leaf(e, text(e), leaf_colour(e), false);
        return;
      case BOOLEAN: case SELF:
        if (!reference(e)) leaf(e, t == BOOLEAN ? "boolean" : "self", kGreen, false);
        return;
      case CONTEXT:
        term(Compile_FlattenExpr(st_, cdr(e), car(e)), colour);
        return;
      default: break;
    }
    switch (t) {
      case ARRAY: op2(e, "[]", colour); return;
      case CONS: op(e, ",", list_children(e, colour)); return;
      case TWODOTS: op2(e, "..", colour); return;
      case COLON: op2(e, ":", colour); return;
      case CASE: case IFTHENELSE: {
        node_ptr cond = car(car(e)), value = cdr(car(e)), rest = cdr(e);
        /* the last branch of a case without default: its value alone */
        if (rest != nullptr && node_get_type(rest) == FAILURE) {
          term(value, "");
          return;
        }
        op(e, t == CASE ? "case" : "ite", {{cond, kBlue}, {value, kRed}, {rest, kBlack}});
        return;
      }
      case IMPLIES: op(e, "->", {{car(e), ""}, {cdr(e), kRed}}); return;
      case IFF: op2(e, "<->", colour); return;
      case OR: op2(e, "|", colour); return;
      case XOR: op2(e, "xor", colour); return;
      case XNOR: op2(e, "xnor", colour); return;
      case AND: op2(e, "&", colour); return;
      case NOT: op1(e, "not", colour); return;
      case EQUAL: op2(e, "=", colour); return;
      case EQDEF: op2(e, ":=", colour); return;
      case NOTEQUAL: op2(e, "!=", colour); return;
      case LT: op2(e, "<", colour); return;
      case GT: op2(e, ">", colour); return;
      case LE: op2(e, "<=", colour); return;
      case GE: op2(e, ">=", colour); return;
      case UNION: op2(e, "union", colour); return;
      case SETIN: op2(e, "in", colour); return;
      case MOD: op2(e, "mod", colour); return;
      case TIMES: op2(e, "*", colour); return;
      case DIVIDE: op2(e, "/", colour); return;
      case PLUS: op2(e, "+", colour); return;
      case MINUS: op2(e, "-", colour); return;
      case UMINUS: op1(e, "-", colour); return;
      case LSHIFT: op2(e, "<<", colour); return;
      case RSHIFT: op2(e, ">>", colour); return;
      case LROTATE: op2(e, "<<<", colour); return;
      case RROTATE: op2(e, ">>>", colour); return;
      case CONCATENATION: op2(e, "::", colour); return;
      case CAST_BOOL: op1(e, "bool", colour); return;
      case CAST_WORD1: op1(e, "word1", colour); return;
      case CAST_SIGNED: op1(e, "signed", colour); return;
      case CAST_UNSIGNED: op1(e, "unsigned", colour); return;
      case FLOOR: op1(e, "floor", colour); return;
      case CAST_TOINT: op1(e, "toint", colour); return;
      case WSIZEOF: op1(e, "sizeof", colour); return;
      case UWCONST: op2(e, "uwconst", colour); return;
      case SWCONST: op2(e, "swconst", colour); return;
      case WRESIZE: op2(e, "resize", colour); return;
      case EXTEND: op(e, "extend_" + text(cdr(e)), {{car(e), colour}}); return;
      case BIT_SELECTION:
        op(e, "[" + text(car(cdr(e))) + ":" + text(cdr(cdr(e))) + "]", {{car(e), colour}});
        return;
      case WAREAD: op2(e, "READ", colour); return;
      case WAWRITE: op(e, "WRITE", {{car(e), colour}, {car(cdr(e)), colour}, {cdr(cdr(e)), colour}}); return;
      case UNSIGNED_WORD: case SIGNED_WORD: op(e, "::", list_children(car(e), colour)); return;
      case ARRAY_DEF: op(e, "[ ]", list_children(car(e), colour)); return;
      case NFUNCTION: op(e, text(car(e)), list_children(cdr(e), colour)); return;
      case EX: op1(e, "EX", colour); return;
      case AX: op1(e, "AX", colour); return;
      case EF: op1(e, "EF", colour); return;
      case AF: op1(e, "AF", colour); return;
      case EG: op1(e, "EG", colour); return;
      case AG: op1(e, "AG", colour); return;
      case X: op1(e, "X", colour); return;
      case G: op1(e, "G", colour); return;
      case F: op1(e, "F", colour); return;
      case Y: op1(e, "Y", colour); return;
      case Z: op1(e, "Z", colour); return;
      case H: op1(e, "H", colour); return;
      case O: op1(e, "O", colour); return;
      case S: op2(e, "S", colour); return;
      case U: op2(e, "U", colour); return;
      case T: op2(e, "T", colour); return;
      case V: op2(e, "V", colour); return;
      case EBF: op2(e, "EBF", colour); return;
      case EBG: op2(e, "EBG", colour); return;
      case ABF: op2(e, "ABF", colour); return;
      case ABG: op2(e, "ABG", colour); return;
      case EU: op2(e, "EU", colour); return;
      case AU: op2(e, "AU", colour); return;
      case EBU: op2(e, "EBU", colour); return;
      case ABU: op2(e, "ABU", colour); return;
      case MINU: op2(e, "MIN", colour); return;
      case COMPASSION: op2(e, "compassion", colour); return;
      case MAXU: op2(e, "MAX", colour); return;
      default:
        ErrorMgr_internal_error(errmgr(env_), "compile_write_udg_print_node: not supported type = %d", t);
    }
  }
};

void var_nodes(UdgWriter& w, SymbTable_ptr st, array_t* layers, uint32_t kind) {
  for (int i = 0; layers != nullptr && i < array_n(layers); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char*, layers, i));
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, kind) w.var_node(SymbLayer_iter_get_symbol(layer, &it));
  }
  w.newline();
}

/* The daggifier's tables of one write (and its expansion memo, when it
   has one), released on every way out. */
struct UdgTables {
  VamorEnv* env;
  DagInfoTable* info;
  DagDefsTable* defs;
  DefineExpansionMemo* memo;
  ~UdgTables() {
    Compile_dag_release(env, info, defs);
    Compile_dag_defs_table_destroy(defs);
    Compile_dag_info_table_destroy(info);
    if (memo != nullptr) Compile_expansion_memo_destroy(memo);
  }
};

node_ptr flatten_array_define(SymbTable_ptr st, node_ptr body, node_ptr ctx) {
  NodeMgr_ptr nm = NodeMgr_get(SymbTable_get_environment(st));
  if (body == nullptr || node_get_type(body) != ARRAY_DEF) return Compile_FlattenExpr(st, body, ctx);
  std::vector<node_ptr> elems;
  for (node_ptr l = car(body); l != nullptr; l = cdr(l)) elems.push_back(flatten_array_define(st, car(l), ctx));
  node_ptr list = nullptr;
  for (auto r = elems.rbegin(); r != elems.rend(); ++r) list = NodeMgr_find_node(nm, CONS, *r, list);
  return NodeMgr_find_node(nm, ARRAY_DEF, list, nullptr);
}

}  // namespace

void Compile_write_flat_model_udg(VamorEnv* env, FILE* out, SymbTable_ptr st, array_t* layer_names,
                                  const char* header, FlatHierarchy* fh) {
  (void)header;  // a term graph has no module header
  DefineExpansionMemo* memo = Compile_expansion_memo_create();
  DagInfoTable* info = compile_dag_count_hierarchy(st, fh, true, memo);
  DagDefsTable* defs = Compile_dag_defs_table_create();
  UdgTables release{env, info, defs, memo};
  compile_dag_reset_hits();
  UdgWriter w(env, out, st, info, defs);
  NodeMgr_ptr nm = NodeMgr_get(env);
  std::fputs("[", out);
  var_nodes(w, st, layer_names, KIND_INPUT_VAR);
  var_nodes(w, st, layer_names, KIND_STATE_VAR);
  var_nodes(w, st, layer_names, KIND_FROZEN_VAR);
  for (int i = 0; layer_names != nullptr && i < array_n(layer_names); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char*, layer_names, i));
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, KIND_DEFINE) {
      node_ptr d = SymbLayer_iter_get_symbol(layer, &it);
      node_ptr base = d;
      while (node_get_type(base) == ARRAY) base = car(base);
      if (SymbTable_is_symbol_array_define(st, base)) continue;  // written with its array define
      node_ptr body = Compile_FlattenExpr(st, SymbTable_get_define_body(st, d), SymbTable_get_define_context(st, d));
      if (body == nullptr) {
        StreamMgr_print_error(streams(env), "compile_write_udg_flat_define: Flattening failed\n");
        continue;
      }
      w.definition(d, w.convert(body));
    }
    SYMB_LAYER_FOREACH(layer, it, KIND_ARRAY_DEFINE) {
      node_ptr m = SymbLayer_iter_get_symbol(layer, &it);
      if (node_get_type(m) == ARRAY) continue;  // an element of an enclosing array define
      node_ptr body = flatten_array_define(st, SymbTable_get_array_define_body(st, m),
                                           SymbTable_get_array_define_context(st, m));
      w.definition(m, body);
    }
    w.newline();
  }
  for (int i = 0; layer_names != nullptr && i < array_n(layer_names); ++i) {
    SymbLayer_ptr layer = SymbTable_get_layer(st, array_fetch(const char*, layer_names, i));
    if (layer == nullptr) continue;
    SymbLayerIter it;
    SYMB_LAYER_FOREACH(layer, it, KIND_MASK_VARS) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &it);
      for (node_ptr form : {NodeMgr_find_node(nm, SMALLINIT, v, nullptr), v, NodeMgr_find_node(nm, NEXT, v, nullptr)}) {
        node_ptr a = compile_expand_define_refs(st, FlatHierarchy_lookup_assign(fh, form), memo);
        if (a != nullptr) w.definition(form, w.convert(a));
      }
    }
    w.newline();
  }
  /* INIT, INVAR (orange edges), TRANS, justice and compassion conditions */
  w.constraint_list(FlatHierarchy_get_init(fh), "", memo);
  w.newline();
  w.constraint_list(FlatHierarchy_get_invar(fh), kOrange, memo);
  w.newline();
  w.constraint_list(FlatHierarchy_get_trans(fh), "", memo);
  w.newline();
  w.fairness(FlatHierarchy_get_justice(fh), FlatHierarchy_get_compassion(fh), memo);
  /* The PSL properties, unflattened, as text nodes; then the definitions
     the daggifier introduced. Everything stays inside the one term list a
     daVinci reader takes: fairness, properties or comments after the
     closing bracket would make the file unreadable. */
  node_ptr psl = FlatHierarchy_get_pslspec(fh);
  if (psl != nullptr) {
    StreamMgr_print_error(streams(env),
                          "\n********   WARNING   ********\n"
                          "This version does not support the flattening of PSL properties.\n"
                          "However, for user's convenience all the PSL properties will be dumped\n"
                          "as text nodes (\"PSLSPEC ...\") of the term graph.\n"
                          "******** END WARNING ********\n\n");
    UdgWriter::for_each_element(psl, [&](node_ptr x) { w.psl_spec(x); });
    w.newline();
  }
  w.introduced_defines();
  std::fputs("]\n", out);
}

// ------------------------------------------------------- the Boolean model

namespace {

/* The Boolean FSM as terms: comment lines naming the layers, the Boolean
   variable sections, then the constraints and fairness conditions.  With
   no tables nothing is named. */
void write_udg_bool_fsm(VamorEnv* env, FILE* out, SymbTable_ptr st, NodeList_ptr layers, const char* header,
                        BoolSexpFsm* fsm, DagInfoTable* info, DagDefsTable* defs, SymbLayer_ptr temp,
                        UdgWriter& w) {
  (void)info;
  (void)defs;
  const char* input = get_input_file(opts(env));
  std::fprintf(out, "-- Flattened Boolean FSM model  generated from %s\n-- Dumped layers are: ",
               input != nullptr ? input : "stdin");
  for (ListIter_ptr i = NodeList_first_iter(layers); !NodeListIter_is_end(i); i = NodeListIter_next(i))
    std::fprintf(out, "%s ", SymbLayer_get_name(reinterpret_cast<SymbLayer_ptr>(NodeList_elem_at(layers, i))));
  std::fprintf(out, "\n\n%s\n", header != nullptr ? header : "");
  compile_write_bool_var_sections(env, out, st, BoolSexpFsm_get_bool_enc(fsm), layers, temp);
  if (!opt_backward_compatibility(opts(env))) std::fputs("\n", out);
  if (w.constraint_list(SexpFsm_get_init(fsm), "", nullptr)) w.newline();
  if (w.constraint_list(SexpFsm_get_invar(fsm), kOrange, nullptr)) w.newline();
  if (w.constraint_list(SexpFsm_get_trans(fsm), "", nullptr)) w.newline();
  w.fairness(SexpFsm_get_justice(fsm), SexpFsm_get_compassion(fsm), nullptr);
  if (SexpFsm_get_compassion(fsm) != nullptr) std::fputs("\n\n", out);
}

}  // namespace

void compile_write_udg_bool_fsm(VamorEnv* env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                                const char* header, BoolSexpFsm* fsm, DagInfoTable* info, DagDefsTable* defs) {
  UdgWriter w(env, out, st, info, defs);
  write_udg_bool_fsm(env, out, st, layers, header, fsm, info, defs, nullptr, w);
}

void compile_write_udg_bool_fsm_no_dag(VamorEnv* env, FILE* out, SymbTable_ptr st, NodeList_ptr layers,
                                       const char* header, BoolSexpFsm* fsm) {
  compile_write_udg_bool_fsm(env, out, st, layers, header, fsm, nullptr, nullptr);
}

void Compile_write_bool_model_udg(VamorEnv* env, FILE* out, BoolEncClient* enc, NodeList_ptr layers,
                                  const char* header, BoolSexpFsm* fsm) {
  SymbTable_ptr st = BaseEnc_get_symb_table(enc);
  CompileTempLayer temp(st);
  NodeList_append(layers, reinterpret_cast<node_ptr>(temp.get()));
  DagInfoTable* info = Compile_dag_info_table_create();
  DagDefsTable* defs = Compile_dag_defs_table_create();
  UdgTables release{env, info, defs, nullptr};
  compile_dag_reset_hits();
  /* the specifications are booleanised before anything is counted, so
     that the tables count exactly what is written */
  FlatHierarchy* fh = SexpFsm_get_hierarchy(fsm);
  const std::vector<CompileBoolSpecList> specs = compile_booleanise_specs(env, enc, temp.get(), fh);
  for (node_ptr e : {SexpFsm_get_init(fsm), SexpFsm_get_invar(fsm), SexpFsm_get_trans(fsm),
                     SexpFsm_get_justice(fsm), SexpFsm_get_compassion(fsm)})
    Compile_dag_count_expr(env, e, info);
  for (const CompileBoolSpecList& bl : specs)
    for (const auto& ne : bl.elems) Compile_dag_count_expr(env, ne.second, info);
  UdgWriter w(env, out, st, info, defs);
  write_udg_bool_fsm(env, out, st, layers, header, fsm, info, defs, temp.get(), w);
  compile_write_bool_spec_lists(env, out, enc, fh, specs, temp.get(), info, defs);
  w.introduced_defines();
  if (Compile_dag_introduced_defines(defs).size() > 0) std::fputs("\n", out);
}
