// Expression algebra of flow constraints and normalised polynomials, judged
// by the values of what they build.
#include <random>
#include <set>

#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/dynamics/korlix_poly.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "core/utils/Pair.h"
#include "dyn_fixture.h"

namespace {

class DynUtilsTest : public DynTest {
 protected:
  Pair* solve_der(const std::string& text) { return kor_lix_dyn_utils_solve_for_der(env, st, flat(text)); }
  int flow_class(const std::string& text, bool* flag) {
    return kor_lix_dyn_utils_guess_pred_flow_dynamics(env, st, flat(text), flag);
  }
};

TEST_F(DynUtilsTest, SolvingForDerivativesGivesTheTermAndTheValueOfTheRightHandSide) {
  struct Case {
    const char* relation;
    const char* term;  // null: not solvable
    long y;            // value of y in the valuation
    mpq_class rhs;     // value of the right-hand side there
  } cases[] = {
      {"2 * der(x) = 4", "x", 0, Q(2)},
      {"-der(x) = y", "x", 3, Q(-3)},
      {"3 * der(x) + y = 1", "x", 4, Q(-1)},
      {"der(x) - der(x) / 2 = y", "x", 5, Q(10)},  // two summands of der(x): coefficients summed
      {"der(x) + der(y) = 1", nullptr, 0, 0},        // two different terms
      {"der(x) * der(x) = 1", nullptr, 0, 0},        // no multiple of der(x)
      {"y = 1", nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relation);
    Pair* solved = solve_der(c.relation);
    if (c.term == nullptr) {
      EXPECT_EQ(solved, nullptr);
      continue;
    }
    ASSERT_NE(solved, nullptr);
    EXPECT_EQ(static_cast<node_ptr>(Pair_get_first(solved)), kor_lix_utils_make_der(env, name(c.term)));
    Valuation val;
    val.cur[name("y")] = c.y;
    EXPECT_EQ(value(static_cast<node_ptr>(Pair_get_second(solved)), val), c.rhs);
    Pair_destroy(solved);
  }
}

TEST_F(DynUtilsTest, DerivativeTermsAreDerivativesOfContinuousVariablesInANumerator) {
  EXPECT_TRUE(kor_lix_dyn_utils_term_is_der(env, st, car(flat("2 * der(x) = 0"))));
  EXPECT_FALSE(kor_lix_dyn_utils_term_is_der(env, st, car(flat("1 / der(x) = 0"))));
  EXPECT_FALSE(kor_lix_dyn_utils_term_is_der(env, st, car(flat("der(x) * y = 0"))));
  EXPECT_FALSE(kor_lix_dyn_utils_term_is_der(env, st, car(flat("der(k) = 0"))));  // k is no continuous variable
}

TEST_F(DynUtilsTest, MovingToTheLeftHandSideMultipliesOutTheDenominators) {
  node_ptr moved = kor_lix_dyn_utils_move_to_lhs(env, st, flat("x / 2 - y = 0"));
  ASSERT_EQ(node_get_type(moved), EQUAL);
  // One side is 0 (the simplifying constructor may put it first).
  ExprMgr* em = korlix_dyn::em_of(env);
  ASSERT_TRUE(ExprMgr_is_number(em, cdr(moved), 0) || ExprMgr_is_number(em, car(moved), 0)) << print(moved);
  node_ptr lhs = ExprMgr_is_number(em, cdr(moved), 0) ? car(moved) : cdr(moved);
  EXPECT_EQ(print(moved).find('/'), std::string::npos) << print(moved);
  // The left side is a non-zero multiple of x - 2y.
  mpq_class factor;
  for (long x : {0L, 3L, -7L}) {
    for (long y : {1L, 2L, -5L}) {
      Valuation val;
      val.cur[name("x")] = x;
      val.cur[name("y")] = y;
      const mpq_class l = value(lhs, val);
      const mpq_class expected = mpq_class(x - 2 * y);
      if (expected == 0) {
        EXPECT_EQ(l, 0);
        continue;
      }
      if (factor == 0) factor = l / expected;
      EXPECT_NE(factor, 0);
      EXPECT_EQ(l, factor * expected);
    }
  }
}

TEST_F(DynUtilsTest, MovingToTheLeftHandSideKeepsTheDirectionOfOrderRelations) {
  // Negative, folded and symbolic denominators on either side: the moved
  // relation holds exactly where the original does.
  const char* relations[] = {
      "x / (-1) >= 1",     "x / -2 < y",       "-x / 3 <= y / 2", "x / (1 - 3) > y", "x / 2 <= y / (-4)",
      "x / y >= 1",        "x / (-y) < 2",     "x / (y - 3) > 1",     "x / 2 - y = 0",   "x / (-2) != y",
  };
  for (const char* text : relations) {
    SCOPED_TRACE(text);
    node_ptr relation = flat(text);
    node_ptr moved = kor_lix_dyn_utils_move_to_lhs(env, st, relation);
    EXPECT_EQ(print(moved).find('/'), std::string::npos) << print(moved);
    for (long x : {-5L, -2L, -1L, 0L, 1L, 4L})
      for (long y : {-3L, -1L, 1L, 2L, 4L, 5L}) {
        if (y == 3) continue;
        Valuation val;
        val.cur[name("x")] = x;
        val.cur[name("y")] = y;
        EXPECT_EQ(holds(moved, val), holds(relation, val)) << "x = " << x << ", y = " << y << ": " << print(moved);
      }
  }
}

TEST_F(DynUtilsTest, DynamicsClassesOfFlowAtoms) {
  struct Case {
    const char* atom;
    int cls;
    bool flag_after;
  } cases[] = {
      {"der(x) <= 3", 1, true},       {"der(x) = 2", 1, true},      {"der(x) + der(y) = 1", 1, true},
      {"der(x) = 2 * x + 1", 3, false}, {"der(x) = k", 4, true},    {"der(x) = x * k", 9, true},
      {"der(x) = x * x", 9, true},    {"der(x) <= x", 9, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.atom);
    bool flag = true;
    EXPECT_EQ(flow_class(c.atom, &flag), c.cls);
    EXPECT_EQ(flag, c.flag_after);
  }
  bool flag = true;
  Set_t classes = kor_lix_dyn_utils_guess_expr_dynamics(env, st, ExprMgr_true(korlix_dyn::em_of(env)), false, &flag);
  EXPECT_EQ(Set_get_size(classes), 1);
  EXPECT_TRUE(Set_is_member(classes, NODE_FROM_INT(1)));
  Set_release(classes);
  // Implications contribute their bodies' classes.
  classes = kor_lix_dyn_utils_guess_expr_dynamics(env, st, flat("(m -> der(x) = 1) & (!m -> der(x) = -x)"), false,
                                                  &flag);
  EXPECT_EQ(Set_get_size(classes), 2);
  EXPECT_TRUE(Set_is_member(classes, NODE_FROM_INT(3)));
  EXPECT_FALSE(flag);
  Set_release(classes);
}

TEST_F(DynUtilsTest, UnexpectedRelationKindsAreInternalErrors) {
  bool flag = true;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { flow_class("der(x) != 1", &flag); }));
  EXPECT_TRUE(contains(err.take(), "Unexpected node type found"));
}

/* ---- polynomials ---- */

class PolyTest : public DynTest {
 protected:
  /* The exponents of the monomials of a polynomial, in any order. */
  std::multiset<int> exponents(node_ptr p) {
    std::multiset<int> out;
    if (node_get_type(p) == PLUS) {
      for (int e : exponents(car(p))) out.insert(e);
      for (int e : exponents(cdr(p))) out.insert(e);
    } else if (node_get_type(p) == COEF_TIMES) {
      out.insert(NODE_TO_INT(car(cdr(cdr(p)))));
    }
    return out;
  }
  node_ptr poly(const std::string& text, const char* var = "x") {
    return korlix_poly_from_expr(env, car(flat(text + " = 0")), name(var));
  }
};

TEST_F(PolyTest, MonomialsOfEqualExponentStaySeparate) {
  node_ptr p = poly("x * x * x + 2 * x + (y * y) * (x * z)");
  EXPECT_EQ(exponents(p), (std::multiset<int>{3, 1, 1}));
  EXPECT_EQ(exponents(korlix_poly_derivative(env, p)), (std::multiset<int>{2, 0, 0}));
  EXPECT_EQ(korlix_poly_get_degree(env, p), 3);
  // The plain expression has the value of the original one.
  Valuation val;
  val.cur[name("x")] = Q(3, 2);
  val.cur[name("y")] = -2;
  val.cur[name("z")] = 5;
  const mpq_class x = Q(3, 2);
  EXPECT_EQ(value(korlix_poly_to_expr(env, p), val), x * x * x + 2 * x + 4 * (x * 5));
  EXPECT_EQ(value(korlix_poly_to_expr(env, korlix_poly_derivative(env, p)), val), 3 * x * x + 2 + 4 * 5);
}

TEST_F(PolyTest, NegationsAndDivisionsByConstantsArePartOfThePolynomial) {
  // Taken as coefficients they would hide powers of x from the interval
  // conditions.
  node_ptr p = poly("-(x * x) / 2 + y");
  EXPECT_EQ(korlix_poly_get_degree(env, p), 2);
  Valuation val;
  val.cur[name("x")] = 3;
  val.cur[name("y")] = 1;
  EXPECT_EQ(value(korlix_poly_to_expr(env, p), val), Q(-7, 2));
  // x under a division cannot be a polynomial in x.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { poly("1 / x"); }));
  EXPECT_TRUE(contains(err.take(), "Expression is not a normalized polynomial!"));
  // What does not mention x is one coefficient of degree 0.
  EXPECT_EQ(exponents(poly("1 / y")), (std::multiset<int>{0}));
}

TEST_F(PolyTest, IntegralOfZeroIsRefusedAndIntegrateFromKeepsTheInitialValue) {
  node_ptr zero = ExprMgr_number(korlix_dyn::em_of(env), 0);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { korlix_poly_integrate(env, zero); }));
  EXPECT_TRUE(contains(err.take(), "Expression is not a normalized polynomial!"));
  EXPECT_EQ(korlix_poly_integrate_from(env, zero, name("y")), name("y"));
  // The integral of 2x + y from 0 to x is x^2 + xy.
  node_ptr p = korlix_poly_integrate(env, poly("2 * x + y"));
  Valuation val;
  val.cur[name("x")] = Q(5, 3);
  val.cur[name("y")] = 7;
  EXPECT_EQ(value(korlix_poly_to_expr(env, p), val), Q(25, 9) + Q(35, 3));
}

TEST_F(PolyTest, IntervalConditionRequiresTheDerivativesToKeepTheirSign) {
  node_ptr p = poly("delta * delta - delta", "delta");
  node_ptr c = korlix_poly_be_to_expr(env, korlix_poly_rel_over_interval(env, p, LE, false));
  auto at = [&](mpq_class d) {
    Valuation val;
    val.cur[name("delta")] = d;
    return holds(c, val);
  };
  EXPECT_FALSE(at(1));  // the end points hold, the derivative changes sign
  EXPECT_TRUE(at(Q(1, 2)));
  EXPECT_FALSE(at(2));
}

/* Whenever the condition holds, the relation holds on the whole interval:
   random cubics, checked exactly on a grid of the interval. */
TEST_F(PolyTest, IntervalConditionIsSufficientForEveryRelation) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coef(-6, 6);
  int accepted = 0;
  for (int round = 0; round < 60; ++round) {
    const int a = coef(rng), b = coef(rng), c = coef(rng), d = coef(rng);
    const std::string text = std::to_string(a) + " * delta * delta * delta + " + std::to_string(b) +
                             " * delta * delta + " + std::to_string(c) + " * delta + " + std::to_string(d);
    node_ptr p = poly(text, "delta");
    for (int rel : {LE, LT, GE, GT}) {
      for (bool extra : {false, true}) {
        node_ptr cond = korlix_poly_be_to_expr(env, korlix_poly_rel_over_interval(env, p, rel, extra));
        for (mpq_class t : {Q(1, 3), Q(1), Q(5, 2)}) {
          Valuation val;
          val.cur[name("delta")] = t;
          if (!holds(cond, val)) continue;
          ++accepted;
          for (int i = 0; i <= 40; ++i) {
            const mpq_class s = t * i / 40;
            const mpq_class ps = a * s * s * s + b * s * s + c * s + d;
            const bool ok = rel == LE ? ps <= 0 : rel == LT ? ps < 0 : rel == GE ? ps >= 0 : ps > 0;
            ASSERT_TRUE(ok) << text << " at " << s.get_str() << " of [0, " << t.get_str() << "]";
          }
        }
      }
    }
  }
  EXPECT_GT(accepted, 50);  // the property was exercised
}

}  // namespace
