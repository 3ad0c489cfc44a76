// Writers of decision diagrams in the DOT, daVinci and BLIF formats.  Nodes
// are named by their position in a depth-first walk from the roots, so the
// text never depends on memory addresses.
#include "ddpkg/detail.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

namespace ddpkg {

namespace {

// Gives each node the position at which the walk first meets it, so order[id[n]] == n holds. Roots
// walked one after another share the two containers, so a node reached from several roots keeps
// its first number. Edges are stored without their complement bit, which the writers must read
// from the edge itself.
struct Numbering {
  const Manager& m;
  std::unordered_map<Node*, int> id;
  std::vector<Node*> order;  // depth-first, then before else

  void walk(Node* root) {
    std::vector<Node*> stack{regular(root)};
    while (!stack.empty()) {
      Node* n = stack.back();
      stack.pop_back();
      // A node can be on the stack several times, once per parent, so the test belongs here at the
      // pop and not at the push.
      if (id.count(n)) continue;
      id[n] = int(order.size());
      order.push_back(n);
      if (n->index != kConstIndex) {
        // The else child is pushed first so that the then child is popped first. Then edges carry
        // no complement bit, so only the else edge needs regular().
        stack.push_back(regular(m.elseChild(n)));
        stack.push_back(m.thenChild(n));
      }
    }
  }
};

// A null array or a null entry falls back to the decimal index, so a partly filled name table
// works.
std::string varName(const char* const* inames, std::uint32_t index) {
  if (inames && inames[index]) return inames[index];
  return std::to_string(index);
}

std::string outName(const char* const* onames, int i) {
  if (onames && onames[i]) return onames[i];
  return "f" + std::to_string(i);
}

}  // namespace

// The leaf for true is tested first and so never reaches the toString hook. Without a hook the raw
// leaf value is printed as an unsigned number.
static std::string leafLabel(Manager& m, Node* leaf) {
  if (leaf == m.one()) return "1";
  if (m.hooks().toString) return m.hooks().toString(Manager::leafValue(leaf), m.hooks().user);
  return std::to_string(static_cast<unsigned long long>(Manager::leafValue(leaf)));
}

// Puts a backslash before quotes and backslashes so that a name cannot end the quoted string: a"b
// becomes a\"b.
static std::string dotQuote(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r;
}

int Manager::dumpDot(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames) {
  Numbering num{*this, {}, {}};
  for (int i = 0; i < n; ++i) num.walk(roots[i]);
  // Keyed by level, not index, and sorted, so the loops below run from the top of the order down.
  // Levels without a node in these diagrams have no entry.
  std::map<std::uint32_t, std::vector<Node*>> byLevel;
  std::vector<Node*> leaves;
  for (Node* x : num.order) {
    if (x->index == kConstIndex) leaves.push_back(x);
    else byLevel[perm_[x->index]].push_back(x);
  }
  int ok = 1;
  // A failed write only clears ok; the remaining text is still attempted.
  auto out = [&](const char* fmt, auto... args) {
    if (std::fprintf(f, fmt, args...) < 0) ok = 0;
  };
  out("digraph \"DD\" {\n");
  out("size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  out("{ node [shape = plaintext];\n  edge [style = invis];\n  \"CONST NODES\" [style = invis];\n");
  // An invisible chain of names fixes the vertical order. With nodes at two levels named x and z
  // it reads x -> z -> CONST NODES.
  for (auto& [lev, nodes] : byLevel) out("\" %s \" -> ", dotQuote(varName(inames, invperm_[lev])).c_str());
  out("\"CONST NODES\"; \n}\n");
  out("{ rank = same; node [shape = box]; edge [style = invis];\n");
  for (int i = 0; i < n; ++i) out("\"  %s  \"", dotQuote(outName(onames, i)).c_str());
  out("; }\n");
  for (auto& [lev, nodes] : byLevel) {
    out("{ rank = same; \" %s \";\n", dotQuote(varName(inames, invperm_[lev])).c_str());
    for (Node* x : nodes) out("\"n%d\";\n", num.id[x]);
    out("}\n");
  }
  out("{ rank = same; \"CONST NODES\";\n{ node [shape = box]; ");
  for (Node* x : leaves) out("\"n%d\";\n", num.id[x]);
  out("}\n}\n");
  for (int i = 0; i < n; ++i)
    out("\"  %s  \" -> \"n%d\" [style = %s];\n", dotQuote(outName(onames, i)).c_str(), num.id[regular(roots[i])],
        isComplement(roots[i]) ? "dotted" : "solid");
  for (Node* x : num.order) {
    if (x->index == kConstIndex) continue;
    out("\"n%d\" -> \"n%d\";\n", num.id[x], num.id[thenChild(x)]);
    // Then edges keep the default solid style; else edges are dashed, or dotted when complemented.
    out("\"n%d\" -> \"n%d\" [style = %s];\n", num.id[x], num.id[regular(elseChild(x))], isComplement(elseChild(x)) ? "dotted" : "dashed");
  }
  for (Node* x : leaves) out("\"n%d\" [label = \"%s\"];\n", num.id[x], dotQuote(leafLabel(*this, x)).c_str());
  out("}\n");
  return ok;
}

int Manager::dumpDaVinci(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames) {
  std::unordered_map<Node*, int> id;
  int next = 0;
  int ok = 1;
  std::string text = "[";
  // The lambda takes itself as a parameter in order to recurse. The first visit writes the node in
  // full, nested inside its parent's edge; later visits write only a reference. Each call goes to
  // a lower level, so the depth is bounded by the number of variables.
  auto node = [&](auto&& self, Node* e) -> void {
    Node* x = regular(e);
    auto it = id.find(x);
    if (it != id.end()) {
      text += "r(\"n" + std::to_string(it->second) + "\")";
      return;
    }
    // Numbers are given before the children are visited, then before else, which yields the same
    // n-names as Numbering for the same roots.
    int k = next++;
    id[x] = k;
    std::string name = "n" + std::to_string(k);
    if (x->index == kConstIndex) {
      text += "l(\"" + name + "\",n(\"constant\",[a(\"OBJECT\",\"" + dotQuote(leafLabel(*this, x)) +
              "\"),a(\"_GO\",\"ellipse\")],[]))";
      return;
    }
    text += "l(\"" + name + "\",n(\"internal\",[a(\"OBJECT\",\"" + dotQuote(varName(inames, x->index)) +
            "\"),a(\"_GO\",\"ellipse\")],[e(\"then\",[a(\"EDGECOLOR\",\"blue\"),a(\"_DIR\",\"none\")],";
    self(self, thenChild(x));
    text += std::string("),e(\"else\",[a(\"EDGECOLOR\",\"") + (isComplement(elseChild(x)) ? "red" : "green") +
            "\"),a(\"_DIR\",\"none\")],";
    self(self, elseChild(x));
    text += ")]))";
  };
  for (int i = 0; i < n; ++i) {
    if (i) text += ",";
    text += "l(\"f" + std::to_string(i) + "\",n(\"root\",[a(\"OBJECT\",\"" + dotQuote(outName(onames, i)) +
            "\"),a(\"_GO\",\"box\")],[e(\"edge\",[a(\"EDGECOLOR\",\"" + (isComplement(roots[i]) ? "red" : "blue") +
            "\"),a(\"_DIR\",\"none\")],";
    node(node, roots[i]);
    text += ")]))";
  }
  text += "]\n";
  if (std::fputs(text.c_str(), f) < 0) ok = 0;
  return ok;
}

int Manager::dumpBlifBody(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames) {
  Numbering num{*this, {}, {}};
  for (int i = 0; i < n; ++i) num.walk(roots[i]);
  int ok = 1;
  auto out = [&](const char* fmt, auto... args) {
    if (std::fprintf(f, fmt, args...) < 0) ok = 0;
  };
  // This order does not put children before parents. For x or y, the x node is n0, the leaf n1 and
  // the y node n2, so n2 is written before the n1 it uses. BLIF links tables by name, so that is
  // allowed.
  for (auto it = num.order.rbegin(); it != num.order.rend(); ++it) {
    Node* x = *it;
    int k = num.id[x];
    // A table with the single row 1 is constant true and one without rows is constant false.
    // Another leaf ends the dump with 0, after earlier tables may already have been written.
    if (x->index == kConstIndex) {
      if (x == one_) out(".names n%d\n1\n", k);
      else if (x == addFalse_) out(".names n%d\n", k);
      else return 0;  // not a Boolean leaf
      continue;
    }
    out(".names %s n%d n%d n%d\n", varName(inames, x->index).c_str(), num.id[thenChild(x)], num.id[regular(elseChild(x))], k);
    out("11- 1\n");
    // The columns are variable, then child, else child. The row above covers variable 1; this one
    // covers variable 0 and expects the else child to be 0 when its edge is complemented.
    out(isComplement(elseChild(x)) ? "0-0 1\n" : "0-1 1\n");
  }
  // Each output gets its own one-input table, a buffer or, for a complemented root, an inverter.
  for (int i = 0; i < n; ++i)
    out(".names n%d %s\n%s 1\n", num.id[regular(roots[i])], outName(onames, i).c_str(), isComplement(roots[i]) ? "0" : "1");
  return ok;
}

int Manager::dumpBlif(FILE* f, int n, Node* const* roots, const char* const* inames, const char* const* onames,
                      const char* mname) {
  // Collects the union of the roots' supports, so a variable shared by several roots is declared
  // as an input once, in index order.
  std::vector<char> used(numVars(), 0);
  for (int i = 0; i < n; ++i)
    for (std::uint32_t v : supportIndices(roots[i])) used[v] = 1;
  int ok = 1;
  if (std::fprintf(f, ".model %s\n.inputs", mname ? mname : "DD") < 0) ok = 0;
  for (std::uint32_t v = 0; v < numVars(); ++v)
    if (used[v] && std::fprintf(f, " %s", varName(inames, v).c_str()) < 0) ok = 0;
  if (std::fprintf(f, "\n.outputs") < 0) ok = 0;
  for (int i = 0; i < n; ++i)
    if (std::fprintf(f, " %s", outName(onames, i).c_str()) < 0) ok = 0;
  if (std::fprintf(f, "\n") < 0) ok = 0;
  // A failure in the body is remembered, but the closing .end is still written.
  if (!dumpBlifBody(f, n, roots, inames, onames)) ok = 0;
  if (std::fprintf(f, ".end\n") < 0) ok = 0;
  return ok;
}

}  // namespace ddpkg
