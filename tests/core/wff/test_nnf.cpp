// Negation normal form and temporal depth: the specified rewrites of LTL
// operators, and random propositional formulas whose normal form keeps
// their value under every assignment and has negations on atoms only.
#include <functional>
#include <map>
#include <random>

#include "core/node/node_fixture.h"
#include "core/wff/exprWff.h"

namespace {

// Checks the normal form in two ways: fixed formulas are compared with the exact tree expected,
// and random propositional formulas are evaluated before and after conversion under all 16
// assignments of four variables. The small evaluator looks atoms up by node pointer, so a formula
// and its normal form must share their atom nodes.
class NnfTest : public NodeEnvTest {
 protected:
  node_ptr var(const char* name) { return mk(DOT, nullptr, atom(name)); }
  node_ptr nnf(node_ptr f) { return Wff_to_nnf(env, f); }

  bool eval(node_ptr n, const std::map<node_ptr, bool>& s) {
    auto v = [&](node_ptr m) { return eval(m, s); };
    switch (node_get_type(n)) {
      case TRUE: return true;
      case FALSE: return false;
      case DOT: return s.at(n);
      case NOT: return !v(car(n));
      case AND: return v(car(n)) && v(cdr(n));
      case OR: return v(car(n)) || v(cdr(n));
      case IMPLIES: return !v(car(n)) || v(cdr(n));
      case IFF: case XNOR: return v(car(n)) == v(cdr(n));
      case XOR: return v(car(n)) != v(cdr(n));
      // The left child pairs a condition with its value, and the right child holds the remaining
      // cases. The null that ends the chain is not reached as long as the last condition is TRUE.
      case CASE: return v(car(car(n))) ? v(cdr(car(n))) : v(cdr(n));
      default: ADD_FAILURE() << "type " << node_get_type(n); return false;
    }
  }
  bool negations_on_atoms_only(node_ptr n) {
    if (n == nullptr) return true;
    switch (node_get_type(n)) {
      // A negated constant fails here too, since NOT may stand directly above a DOT node only.
      case NOT: return node_get_type(car(n)) == DOT;
      case DOT: case TRUE: case FALSE: return true;
      case AND: case OR: return negations_on_atoms_only(car(n)) && negations_on_atoms_only(cdr(n));
      default: return false;
    }
  }
};

TEST_F(NnfTest, SpecifiedRewrites) {
  node_ptr a = var("a"), b = var("b"), c = var("c");
  EXPECT_EQ(nnf(mk(NOT, mk(U, a, b))), mk(V, mk(NOT, a), mk(NOT, b)));
  EXPECT_EQ(nnf(mk(NOT, mk(IMPLIES, a, mk(G, b)))), mk(AND, a, mk(F, mk(NOT, b))));
  EXPECT_EQ(nnf(mk(NOT, mk(XOR, a, b))), mk(AND, mk(OR, mk(NOT, a), b), mk(OR, a, mk(NOT, b))));
  node_ptr t = mk(TRUE, nullptr), f = mk(FALSE, nullptr);
  // With constant branches the case means (c AND TRUE) OR (NOT c AND FALSE), which must shrink to
  // c itself.
  EXPECT_EQ(nnf(mk(CASE, mk(COLON, c, t), mk(CASE, mk(COLON, t, f), nullptr))), c);
  EXPECT_EQ(nnf(mk(NOT, mk(X, a))), mk(X, mk(NOT, a)));
  EXPECT_EQ(nnf(mk(NOT, mk(H, mk(S, a, b)))), mk(O, mk(T, mk(NOT, a), mk(NOT, b))));
  // Depth counts nested temporal operators: X X a gives 2 and G b gives 1, and OR takes the
  // larger.
  EXPECT_EQ(Wff_get_depth(env, nnf(mk(OR, mk(X, mk(X, a)), mk(G, b)))), 2);
  EXPECT_EQ(Wff_get_depth(env, mk(U, a, mk(U, b, c))), 2);
  // A TRUE operand is dropped, yet two equal operands are kept as they are.
  EXPECT_EQ(Wff_make_and(mgr, a, t), a);
  EXPECT_EQ(Wff_make_and(mgr, a, a), mk(AND, a, a));
  EXPECT_EQ(Wff_make_opnext_times(mgr, a, 3), mk(X, mk(X, mk(X, a))));
}

TEST_F(NnfTest, RandomPropositionalFormulasKeepTheirValue) {
  std::mt19937 rng(5);
  node_ptr vars[] = {var("p"), var("q"), var("r"), var("s")};
  std::function<node_ptr(int)> gen = [&](int depth) -> node_ptr {
    // At depth 0 the draw stays below 5, which picks a variable or a constant, so the recursion
    // ends.
    const int k = depth <= 0 ? static_cast<int>(rng() % 5) : static_cast<int>(rng() % 12);
    if (k < 4) return vars[k];
    if (k == 4) return mk(rng() % 2 ? TRUE : FALSE, nullptr);
    const int ops[] = {NOT, AND, OR, IMPLIES, IFF, XNOR, XOR};
    if (k == 11) return mk(CASE, mk(COLON, gen(depth - 1), gen(depth - 1)),
                           mk(CASE, mk(COLON, mk(TRUE, nullptr), gen(depth - 1)), nullptr));
    const int op = ops[k - 4];
    return op == NOT ? mk(NOT, gen(depth - 1)) : mk(op, gen(depth - 1), gen(depth - 1));
  };
  for (int round = 0; round < 500; ++round) {
    node_ptr f = gen(5);
    node_ptr g = nnf(f);
    node_ptr ng = Wff_to_nnf(env, mk(NOT, f));
    ASSERT_TRUE(negations_on_atoms_only(g)) << wff(g);
    for (int bits = 0; bits < 16; ++bits) {
      std::map<node_ptr, bool> s;
      // Bit i is the value of variable i: bits = 5 makes p and r true, q and s false.
      for (int i = 0; i < 4; ++i) s[vars[i]] = (bits >> i) & 1;
      ASSERT_EQ(eval(g, s), eval(f, s)) << wff(f) << " => " << wff(g);
      ASSERT_EQ(eval(ng, s), !eval(f, s)) << wff(f);
    }
  }
}

}  // namespace
