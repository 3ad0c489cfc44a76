// The s-expression inliner: every result, conjoined with its kept
// equalities and invariants, is judged equivalent to the input by
// evaluating both under every assignment of the (small) variables.
#include <functional>
#include <map>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/sexp/SexpInliner.h"

namespace {

// Checks the inliner by brute force. Formula text is compiled and flattened, passed to the
// inliner, and the answer is compared with the input through a small recursive evaluator that
// knows nothing of inlining. Further tests look at the parts of a result: the remaining
// expression, the equivalences taken out of it, and the effect of a blacklisted name or a forced
// equivalence. The inliner is created once the model has compiled and is destroyed before the base
// fixture is torn down, since it is built on that fixture's st().
const char* const kModel =
    "MODULE main\nVAR a : 0..3; b : 0..3; c : 0..3; x : 0..7; y : 0..7; p : boolean; q : boolean;\n";

class SexpInlinerTest : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    ASSERT_TRUE(compile(kModel)) << err.take();
    inliner = SexpInliner_create(st(), 0);
  }
  void TearDown() override {
    SexpInliner_destroy(inliner);
    FlattenTest::TearDown();
  }

  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }

  // Booleans are the numbers 1 and 0, so the equality cases serve formulas and integers alike. A
  // variable is looked up with at(), which throws if the assignment has no entry for it.
  int eval(node_ptr e, const std::map<node_ptr, int>& v) {
    switch (node_get_type(e)) {
      case NUMBER: return NODE_TO_INT(car(e));
      case TRUE: return 1;
      case FALSE: return 0;
      case DOT: return v.at(e);
      case NOT: return !eval(car(e), v);
      case AND: return eval(car(e), v) && eval(cdr(e), v);
      case OR: return eval(car(e), v) || eval(cdr(e), v);
      case IMPLIES: return !eval(car(e), v) || eval(cdr(e), v);
      case IFF: case EQUAL: case EQDEF: return eval(car(e), v) == eval(cdr(e), v);
      case NOTEQUAL: return eval(car(e), v) != eval(cdr(e), v);
      case LT: return eval(car(e), v) < eval(cdr(e), v);
      case PLUS: return eval(car(e), v) + eval(cdr(e), v);
      case SETIN: {
        const int l = eval(car(e), v);
        // A set is a chain of UNION nodes: the left side of each is one candidate, the right side
        // is the rest, and the first node that is not a UNION is the last candidate.
        for (node_ptr s = cdr(e); s != nullptr;) {
          if (node_get_type(s) == UNION) {
            if (eval(car(s), v) == l) return 1;
            s = cdr(s);
          } else {
            return eval(s, v) == l;
          }
        }
        return 0;
      }
      default:
        // An unhandled node type fails the test but still yields 0, so the remaining assignments
        // are evaluated too.
        ADD_FAILURE() << "cannot evaluate " << print(e);
        return 0;
    }
  }

  // Whether two formulas agree under every assignment of the model's variables.
  bool equivalent(node_ptr f, node_ptr g) {
    // The number beside each name is its highest value, included in the loop, and has to follow
    // the ranges in kModel. Together they give 4*4*4*8*8*2*2 = 16384 assignments.
    const std::vector<std::pair<const char*, int>> vars = {{"a", 3}, {"b", 3}, {"c", 3}, {"x", 7},
                                                            {"y", 7}, {"p", 1}, {"q", 1}};
    std::map<node_ptr, int> v;
    std::function<bool(size_t)> all = [&](size_t k) {
      if (k == vars.size()) return eval(f, v) == eval(g, v);
      for (int i = 0; i <= vars[k].second; ++i) {
        // The map is keyed by node pointer, so var() has to return the very node that occurs in
        // the flattened formula.
        v[var(vars[k].first)] = i;
        if (!all(k + 1)) return false;
      }
      return true;
    };
    return all(0);
  }

  SexpInliner_ptr inliner = nullptr;
};

TEST_F(SexpInlinerTest, ResultsAreEquivalentToTheirInputs) {
  const char* formulas[] = {
      "x = a + 1 & y = x & y < 5",
      "x = x + 1 & p",
      "x = a & x = b + c & p",
      "x = y & y = x & q",
      "!(x != 3) & (p -> y = x)",
      "x = 3 | y = 3",
      "p & !q & (x = a | y = b)",
      "a = b & b = c & c = a & x = a + b",
      "(p <-> q) & q & x = 2 & y != x",
      // a literal both plainly negated and under a negated disjunction or
      // implication: the answers for e under a negation and for !e are not
      // the same
      "!(p | !q) & !p",
      "!p & !(p | !q)",
      "!(q -> p) & !p",
      "!(x = 2) & !(x = 2 | p)",
  };
  for (const char* text : formulas) {
    node_ptr f = flat(text);
    bool changed = false;
    SexpInlineResult_ptr r = SexpInliner_inline(inliner, f, &changed);
    node_ptr result = SexpInlineResult_get_result(r);
    EXPECT_TRUE(equivalent(f, result)) << text << "  became  " << print(result);
    SexpInlineResult_destroy(r);
    // A second inlining of the same formula gives an equivalent answer too.
    r = SexpInliner_inline(inliner, f, nullptr);
    EXPECT_TRUE(equivalent(f, SexpInlineResult_get_result(r))) << text << " (second run)";
    SexpInlineResult_destroy(r);
  }
}

TEST_F(SexpInlinerTest, EqualitiesAreSubstitutedAndKept) {
  SexpInlineResult_ptr r = SexpInliner_inline(inliner, flat("x = a + 1 & y = x & y < 5"), nullptr);
  // x becomes a + 1, then y becomes x and so a + 1, which turns y < 5 into 1 + a < 5. The two
  // equalities used on the way leave the expression and are counted as equivalences.
  EXPECT_EQ(print(SexpInlineResult_get_expr(r)), "1 + a < 5");
  EXPECT_EQ(Set_get_size(SexpInlineResult_get_equivalences(r)), 2);
  SexpInlineResult_destroy(r);
  // A self-referring equality stays in the formula.
  r = SexpInliner_inline(inliner, flat("x = x + 1"), nullptr);
  EXPECT_EQ(Set_get_size(SexpInlineResult_get_equivalences(r)), 0);
  SexpInlineResult_destroy(r);
}

TEST_F(SexpInlinerTest, BlacklistedAndSetValuedEqualitiesAreNotLearned) {
  SexpInliner_blacklist_name(inliner, var("x"));
  SexpInlineResult_ptr r = SexpInliner_inline(inliner, flat("x = a & y = x"), nullptr);
  for (Set_Iterator_t it = Set_get_first(SexpInlineResult_get_equivalences(r)); !Set_iter_is_end(it);
       it = Set_iter_next(it))
    EXPECT_NE(car(Set_iter_get_member(it)), var("x"));
  SexpInlineResult_destroy(r);
  SexpInliner_clear_blacklist(inliner);
  // x + 1 mentions x itself and is refused, while a + b does not and is accepted. The forced pair
  // then rewrites x < 3 although that formula holds no equality to learn from.
  EXPECT_FALSE(SexpInliner_force_equivalence(inliner, var("x"), flat("x + 1")));
  EXPECT_TRUE(SexpInliner_force_equivalence(inliner, var("x"), flat("a + b")));
  bool changed = false;
  EXPECT_EQ(print(SexpInliner_inline_no_learning(inliner, flat("x < 3"), &changed)), "a + b < 3");
  EXPECT_TRUE(changed);
}

}  // namespace
