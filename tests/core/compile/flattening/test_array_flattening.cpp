// Flattened array expressions judged against direct evaluation: every
// subscript, WRITE and READ over arrays whose lower bound is not 0 is
// flattened, then evaluated under every value of the indices and compared
// with what the expression means, the out-of-bounds failure included.
#include <functional>
#include <map>
#include <random>

#include "core/compile/flattening/flatten_fixture.h"

namespace {

// Each expression text becomes the DEFINE e of a small model, is flattened once with its defines
// expanded, and is then interpreted by Eval, while a lambda computes the expected integer straight
// from a C++ vector. Both sides use kFail for an out-of-bounds access, so they must agree on when
// a failure arises as well as on ordinary values. kFail therefore has to stay outside what normal
// evaluation yields here: elements are 0..3 and indices -3..5. The remaining tests cover constant
// subscripts that are rejected and whole-array operations.
const int kFail = 1000;  // the value of the out-of-bounds failure node

// Interprets a flattened expression as an int, with booleans as 0 and 1. Names are looked up by
// node pointer, so the keys must be the very nodes that the flattened expression contains.
struct Eval {
  std::map<node_ptr, int> values;

  int operator()(node_ptr e) const {
    switch (node_get_type(e)) {
      case NUMBER: return NODE_TO_INT(car(e));
      case TRUE: return 1;
      case FALSE: return 0;
      case FAILURE: return kFail;
      // An ARRAY node is looked up whole and its index is not evaluated. Only constant-index
      // elements are entered as keys, so a subscript such as a[i] left unresolved throws here.
      case DOT: case ARRAY: {
        auto it = values.find(e);
        if (it == values.end()) throw std::runtime_error("no value for a name");
        return it->second;
      }
      case CASE: case IFTHENELSE: {
        // Just the selected branch is evaluated, so a FAILURE in the other one has no effect,
        // while a failing condition fails the whole expression.
        const int c = (*this)(car(car(e)));
        if (c == kFail) return kFail;
        return c != 0 ? (*this)(cdr(car(e))) : (*this)(cdr(e));
      }
      case EQUAL: case NOTEQUAL: case AND: case OR: case PLUS: {
        // Both operands are evaluated even for AND and OR, so FALSE & failure is still kFail.
        const int a = (*this)(car(e)), b = (*this)(cdr(e));
        if (a == kFail || b == kFail) return kFail;
        switch (node_get_type(e)) {
          case EQUAL: return a == b;
          case NOTEQUAL: return a != b;
          case AND: return a && b;
          case OR: return a || b;
          default: return a + b;
        }
      }
      case NOT: {
        const int a = (*this)(car(e));
        // The failure test must come before the negation, because !1000 is 0 and would hide it.
        return a == kFail ? kFail : !a;
      }
      default:
        throw std::runtime_error("unexpected node type " + std::to_string(node_get_type(e)));
    }
  }
};

class ArrayFlattening : public FlattenTest {};

TEST_F(ArrayFlattening, ChainsAgreeWithDirectEvaluation) {
  struct Case {
    const char* text;
    // value of the expression, given the array (indexed lo..hi) and i, j, v
    std::function<int(const std::vector<int>&, int lo, int i, int j, int v)> direct;
  };
  // With lo = -2 and four elements, k = 1 reads a[3] and k = 2 gives kFail.
  auto at = [](const std::vector<int>& a, int lo, int k) {
    return k >= lo && k < lo + static_cast<int>(a.size()) ? a[k - lo] : kFail;
  };
  const std::vector<Case> cases = {
      {"a[i]", [&](auto& a, int lo, int i, int, int) { return at(a, lo, i); }},
      {"a[i] = a[j]",
       [&](auto& a, int lo, int i, int j, int) {
         const int x = at(a, lo, i), y = at(a, lo, j);
         return x == kFail || y == kFail ? kFail : x == y;
       }},
      {"WRITE(a, i, v)[j]",
       [&](auto& a, int lo, int i, int j, int v) {
         // The read index alone decides failure. Over 1..4, i = 5 and j = 2 yields a[2], the write
         // having no effect, but i = j = 5 yields kFail and not v.
         if (at(a, lo, j) == kFail) return kFail;
         return i == j ? v : at(a, lo, j);
       }},
      {"READ(WRITE(a, i, v), j)",
       [&](auto& a, int lo, int i, int j, int v) {
         if (at(a, lo, j) == kFail) return kFail;
         return i == j ? v : at(a, lo, j);
       }},
      {"WRITE(WRITE(a, j, 3), i, v)[i]",
       [&](auto& a, int lo, int i, int j, int v) {
         // The outer write wins even when i equals j, so the inner 3 never shows.
         if (at(a, lo, i) == kFail) return kFail;
         (void)j;
         return v;
       }},
      {"READ(WRITE(a, 1, v), 1)", [&](auto&, int, int, int, int v) { return v; }},
      {"READ(WRITE(a, 1, v), i)",
       [&](auto& a, int lo, int i, int, int v) {
         if (at(a, lo, i) == kFail) return kFail;
         return i == 1 ? v : at(a, lo, i);
       }},
  };
  // The type checker takes WRITE on word- and integer-indexed arrays only;
  // this test judges the flattening of the bounded ones.
  OptsHandler_set_bool_option_value(opts, "disable_syntactic_checks", true);
  std::mt19937 rng(7);
  // The ranges are -2..1, -1..2 and 1..4; i and j run over -3..5 and so pass both ends of each.
  for (int lo : {-2, -1, 1}) {
    const int hi = lo + 3;  // every array holds index 1
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " over " + std::to_string(lo) + ".." + std::to_string(hi));
      ASSERT_TRUE(compile("MODULE main\nVAR a : array " + std::to_string(lo) + ".." + std::to_string(hi) +
                          " of 0..3; i : -3..5; j : -3..5; v : 0..3;\nDEFINE e := " + c.text + ";\n"))
          << err.take();
      node_ptr flat = nullptr;
      ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] {
        flat = Compile_FlattenExprExpandDefines(st(), var("e"), nullptr);
      })) << err.take();
      // One flattened expression serves three random array contents, each tried with 9 * 9 * 4 =
      // 324 index and value combinations.
      for (int round = 0; round < 3; ++round) {
        std::vector<int> a(4);
        for (int& x : a) x = static_cast<int>(rng() % 4);
        Eval eval;
        for (int k = lo; k <= hi; ++k) eval.values[elem(var("a"), k)] = a[k - lo];
        for (int i = -3; i <= 5; ++i)
          for (int j = -3; j <= 5; ++j)
            for (int v = 0; v <= 3; ++v) {
              eval.values[var("i")] = i;
              eval.values[var("j")] = j;
              eval.values[var("v")] = v;
              ASSERT_EQ(eval(flat), c.direct(a, lo, i, j, v)) << "i=" << i << " j=" << j << " v=" << v;
            }
      }
      VamorCore_reset(env);
      OptsHandler_set_bool_option_value(opts, "disable_syntactic_checks", true);
    }
  }
}

TEST_F(ArrayFlattening, ConstantIndicesOutsideTheRangeAreReported) {
  // A constant write index outside the range is an error, unlike the variable one above, which
  // merely leaves the array unchanged.
  for (const std::string e : {"a[5]", "WRITE(a, 5, 0)[1]", "READ(WRITE(a, 1, 0), -3)"}) {
    // The model checks flatten every DEFINE: flattening the model fails.
    EXPECT_FALSE(compile("MODULE main\nVAR a : array -1..2 of 0..3;\nDEFINE e := " + e + ";\n"));
    EXPECT_NE(err.take().find("line 3: array index has value"), std::string::npos) << e;
    VamorCore_reset(env);
  }
}

TEST_F(ArrayFlattening, WholeArrayComparisonAndAssignment) {
  ASSERT_TRUE(compile("MODULE main\nVAR a : array 1..2 of boolean; b : array 1..2 of boolean;\n"
                      "DEFINE same := a = b; differ := a != b;\n"
                      "ASSIGN next(a) := b;\n"))
      << err.take();
  // Equality becomes a conjunction over the elements and inequality a disjunction, with the
  // highest index printed first.
  node_ptr same = Compile_FlattenExprExpandDefines(st(), var("same"), nullptr);
  EXPECT_EQ(print(same), "(a[2] = b[2] & a[1] = b[1])");
  EXPECT_EQ(print(Compile_FlattenExprExpandDefines(st(), var("differ"), nullptr)),
            "(a[2] != b[2] | a[1] != b[1])");
  // The whole-array assignment became one assignment per element.
  for (int k : {1, 2})
    EXPECT_EQ(FlatHierarchy_lookup_assign(fh(), NodeMgr_find_node(nodes(), NEXT, elem(var("a"), k), nullptr)),
              elem(var("b"), k));
}

}  // namespace
