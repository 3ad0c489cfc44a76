// Dynamical systems and the constant-rate and polynomial discretisers: the
// discretised relation is judged against the true solution of the ODE with
// exact rational arithmetic.
#include <memory>
#include <random>

#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/KorlixTranslateFlow.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/korlix/dynamics/korlix_poly.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "core/utils/OStream.h"
#include "dyn_fixture.h"

namespace {

class DynSysTest : public DynTest {
 protected:
  void TearDown() override {
    for (KorlixDynSys* s : systems) KorlixDynSys_destroy(s);
    DynTest::TearDown();
  }
  /* A system of the conjuncts of the flow (and of the explicit solutions). */
  KorlixDynSys* sys(const std::string& flow, const std::string& solutions = "", const std::string& invariant = "TRUE",
                    std::initializer_list<const char*> vars = {"x", "v", "y", "z"}) {
    Set_t cont = continuous(vars);
    KorlixDynSys* s = KorlixDynSys_create(env, nullptr, flat(invariant), cont, delta());
    Set_release(cont);
    systems.push_back(s);
    auto add = [&](const std::string& text, bool is_solution) {
      if (text.empty()) return;
      KorlixConjIter* it = KorlixConjIter_create(flat(text));
      for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it))
        KorlixDynSys_add_constraint(s, KorlixConjIter_get(it), is_solution);
      KorlixConjIter_destroy(it);
    };
    add(flow, false);
    add(solutions, true);
    return s;
  }
  node_ptr solution(KorlixDynSys* s, const char* var) {
    return static_cast<node_ptr>(find_assoc(s->solutions, name(var)));
  }
  std::vector<KorlixDynSys*> systems;
};

TEST_F(DynSysTest, NilpotentSystemsHavePolynomialSolutions) {
  KorlixDynSys* s = sys("der(x) = 1 & der(y) = x", "", "TRUE", {"x", "y"});
  EXPECT_FALSE(KorlixDynSys_is_lha(s));
  EXPECT_TRUE(KorlixDynSys_is_linear(s));
  ASSERT_TRUE(KorlixDynSys_has_poly_solution(s));
  ASSERT_TRUE(KorlixDynSys_solve_poly(s, true));
  EXPECT_FALSE(KorlixDynSys_has_matrix(s));
  EXPECT_TRUE(Set_is_empty(s->ode_vars));
  for (mpq_class d : {Q(0), Q(1, 3), Q(7, 2)}) {
    Valuation val;
    val.cur[name("x")] = Q(2, 5);
    val.cur[name("y")] = -3;
    val.cur[delta()] = d;
    EXPECT_EQ(value(solution(s, "x"), val), Q(2, 5) + d);
    EXPECT_EQ(value(solution(s, "y"), val), -3 + Q(2, 5) * d + d * d / 2);
  }
}

TEST_F(DynSysTest, CyclesHaveNoPolynomialSolution) {
  KorlixDynSys* s = sys("der(x) = -x", "", "TRUE", {"x"});
  EXPECT_TRUE(KorlixDynSys_is_linear(s));
  EXPECT_FALSE(KorlixDynSys_has_poly_solution(s));
}

TEST_F(DynSysTest, VariablesWithoutEquationGoToTheOffsets) {
  KorlixDynSys* s = sys("der(x) = 2 * x + z", "", "TRUE", {"x", "z"});
  KorlixDynSys_build_matrix(s);
  ASSERT_EQ(KorlixDynSys_get_dimension(s), 1);
  Valuation val;
  val.cur[name("z")] = 5;
  EXPECT_EQ(value(s->matrix[0][0], val), 2);
  EXPECT_EQ(value(s->offsets[0], val), 5);
  EXPECT_FALSE(KorlixDynSys_has_poly_solution(s));  // z has neither equation nor solution
}

TEST_F(DynSysTest, ConstraintsEquationsAndSolutionsAreSortedAndChecked) {
  KorlixDynSys* s = sys("der(x) + der(y) = 1", "", "TRUE", {"x", "y"});
  EXPECT_EQ(Olist_get_size(s->constraints), 1);
  EXPECT_TRUE(KorlixDynSys_is_lha(s));
  // Two explicit solutions of one variable.
  KorlixDynSys* t = sys("", "next(x) = x + delta");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { KorlixDynSys_add_constraint(t, flat("next(x) = 2 * x"), true); }));
  EXPECT_TRUE(contains(err.take(), "Duplicate assignment to derivative in the same location."));
  EXPECT_EQ(Set_get_size(t->solution_vars), 1);
  // An equation and a solution for one variable.
  KorlixDynSys* u = sys("der(x) = 1", "next(x) = x + delta", "TRUE", {"x"});
  EXPECT_FALSE(KorlixDynSys_is_linear(u));
  EXPECT_FALSE(KorlixDynSys_has_poly_solution(u));
  // All variables with solutions: nothing to solve.
  KorlixDynSys* w = sys("", "next(x) = x + delta", "TRUE", {"x"});
  EXPECT_TRUE(KorlixDynSys_has_poly_solution(w));
  EXPECT_EQ(KorlixDynSys_get_dimension(w), 0);
}

TEST_F(DynSysTest, RatesTakeTheWeakestBound) {
  KorlixDynSys* s = sys("der(x) <= 2 & der(x) <= y & -der(x) <= 1", "", "TRUE", {"x"});
  node_ptr upper = KorlixDynSys_get_rate(s, name("x"), true);
  node_ptr lower = KorlixDynSys_get_rate(s, name("x"), false);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  for (long y : {1L, 5L}) {
    Valuation val;
    val.cur[name("y")] = y;
    EXPECT_EQ(value(upper, val), std::max(2L, y));
    EXPECT_EQ(value(lower, val), -1);
  }
  EXPECT_EQ(KorlixDynSys_get_rate(s, name("v"), true), nullptr);
}

/* ---- discretisers ---- */

class DiscretiseTest : public DynSysTest {
 protected:
  // The discretiser goes also when discretising reports a user error.
  using Discretiser = std::unique_ptr<KorlixTranslateFlowBase, decltype(&KorlixTranslateFlowBase_destroy)>;
  node_ptr lha(KorlixDynSys* s) {
    Discretiser d(KorlixTranslateLhaFlow_create(env, env, delta()), &KorlixTranslateFlowBase_destroy);
    return KorlixTranslateFlowBase_discretize_sys(d.get(), s);
  }
  node_ptr poly(KorlixDynSys* s, bool monotone = false) {
    Discretiser d(KorlixTranslatePolyFlow_create(env, env, delta(), monotone), &KorlixTranslateFlowBase_destroy);
    return KorlixTranslateFlowBase_discretize_sys(d.get(), s);
  }
};

TEST_F(DiscretiseTest, ConstantRatesHoldExactlyForTheTrueSolution) {
  KorlixDynSys* s = sys("der(x) = 2 & der(y) = -3 & 1 <= der(z) & der(z) <= 3 & der(x) - der(v) >= 1", "", "TRUE");
  node_ptr r = lha(s);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> n(-20, 20);
  for (int round = 0; round < 40; ++round) {
    const mpq_class x = Q(n(rng), 3), y = Q(n(rng), 7), z = Q(n(rng)), v = Q(n(rng), 2);
    const mpq_class d = Q(std::abs(n(rng)) + 1, 4);
    const mpq_class rate_z = Q(n(rng), 5);      // any rate, within [1, 3] or not
    const mpq_class rate_v = Q(n(rng), 3);      // der(v) <= der(x) - 1 = 1
    Valuation val;
    val.cur = {{name("x"), x}, {name("y"), y}, {name("z"), z}, {name("v"), v}, {delta(), d}};
    val.nxt = {{name("x"), x + 2 * d}, {name("y"), y - 3 * d}, {name("z"), z + rate_z * d},
               {name("v"), v + rate_v * d}};
    const bool rates_ok = 1 <= rate_z && rate_z <= 3 && 2 - rate_v >= 1;
    EXPECT_EQ(holds(r, val), rates_ok) << "rates z " << rate_z.get_str() << ", v " << rate_v.get_str();
    // Any other end point of x is refused.
    val.nxt[name("x")] += Q(1, 1000);
    EXPECT_FALSE(holds(r, val));
  }
  // No time: nothing moves.
  Valuation still;
  still.cur = {{name("x"), 1}, {name("y"), 1}, {name("z"), 1}, {name("v"), 1}, {delta(), 0}};
  still.nxt = still.cur;
  EXPECT_TRUE(holds(r, still));
}

TEST_F(DiscretiseTest, EmptySystemIsTheZeroDeltaFrame) {
  node_ptr r = lha(sys("", "", "TRUE", {"x"}));
  Valuation val;
  val.cur = {{name("x"), 3}, {delta(), 0}};
  val.nxt = {{name("x"), 3}};
  EXPECT_TRUE(holds(r, val));
  val.nxt[name("x")] = 4;
  EXPECT_FALSE(holds(r, val));
  val.cur[delta()] = 1;  // time passes: x is free
  EXPECT_TRUE(holds(r, val));
}

/* The bouncing ball der(x) = v, der(v) = -10 with 0 <= x <= 10: the
   discretised step holds exactly at the true end point, never elsewhere, and
   only when the invariant holds over the whole step (x is concave, so it can
   rise above 10 between two end points below it). */
TEST_F(DiscretiseTest, BouncingBallStepsFollowTheTrueSolutionAndTheInvariant) {
  KorlixDynSys* s = sys("der(x) = v & der(v) = -10", "", "x >= 0 & x <= 10", {"x", "v"});
  ASSERT_TRUE(KorlixDynSys_has_poly_solution(s));
  for (bool monotone : {false, true}) {
    KorlixDynSys* fresh = systems.size() == 1 ? s : sys("der(x) = v & der(v) = -10", "", "x >= 0 & x <= 10", {"x", "v"});
    if (fresh != s) {
      ASSERT_TRUE(KorlixDynSys_has_poly_solution(fresh));
    }
    node_ptr r = poly(fresh, monotone);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> n(0, 40);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 200; ++round) {
      const mpq_class x0 = Q(n(rng), 4), v0 = Q(n(rng) - 20, 2), d = Q(n(rng) + 1, 20);
      const mpq_class x1 = x0 + v0 * d - 5 * d * d, v1 = v0 - 10 * d;
      Valuation val;
      val.cur = {{name("x"), x0}, {name("v"), v0}, {delta(), d}};
      val.nxt = {{name("x"), x1}, {name("v"), v1}};
      // The trajectory's range over [0, d]: its maximum is at v0/10 when
      // that lies inside.
      mpq_class hi = std::max(x0, x1), lo = std::min(x0, x1);
      const mpq_class peak_t = v0 / 10;
      if (peak_t > 0 && peak_t < d) hi = x0 + v0 * peak_t - 5 * peak_t * peak_t;
      const bool inside = lo >= 0 && hi <= 10;
      const bool monotone_traj = !(peak_t > 0 && peak_t < d);
      const bool h = holds(r, val);
      if (h) {
        ++accepted;
        EXPECT_TRUE(inside) << "accepted a step leaving the invariant: x0 " << x0.get_str() << " v0 "
                            << v0.get_str() << " d " << d.get_str();
      } else {
        ++refused;
        // A monotone step inside the invariant is never refused.
        EXPECT_FALSE(inside && monotone_traj)
            << "refused x0 " << x0.get_str() << " v0 " << v0.get_str() << " d " << d.get_str();
      }
      val.nxt[name("v")] = v1 + Q(1, 100);
      EXPECT_FALSE(holds(r, val));
    }
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 10);
  }
}

/* A disjunction of discrete conditions in the invariant is a condition on
   the mode: kept as it is, not an end of the program. */
TEST_F(DiscretiseTest, DiscreteDisjunctionsInTheInvariantAreKept) {
  KorlixDynSys* s = sys("der(x) = 1", "", "(m | n) & x <= 10", {"x"});
  ASSERT_TRUE(KorlixDynSys_has_poly_solution(s));
  node_ptr r = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = poly(s); }));
  Valuation val;
  val.cur = {{name("x"), 1}, {delta(), 2}};
  val.nxt = {{name("x"), 3}};
  for (bool m : {false, true}) {
    for (bool n : {false, true}) {
      val.bools = {{name("m"), m}, {name("n"), n}};
      EXPECT_EQ(holds(r, val), m || n);
    }
  }
  // A disjunction with one changing operand: m | x <= 10 over the step is m
  // or x <= 10 over the step.
  KorlixDynSys* u = sys("der(x) = 1", "", "m | x <= 10", {"x"});
  ASSERT_TRUE(KorlixDynSys_has_poly_solution(u));
  node_ptr ru = poly(u);
  for (bool m : {false, true}) {
    val.bools = {{name("m"), m}};
    val.nxt = {{name("x"), 3}};
    EXPECT_TRUE(holds(ru, val));
    val.cur[name("x")] = 9;
    val.nxt = {{name("x"), 11}};
    EXPECT_EQ(holds(ru, val), m);
    val.cur[name("x")] = 1;
  }
  // Disjunctions of two changing operands, negations and guards over
  // continuous variables cannot be required over the step from its end
  // points: user errors.
  for (const char* inv : {"x <= 1 | x >= 5", "!(x <= 1)", "x >= 3 -> x <= 5"}) {
    SCOPED_TRACE(inv);
    KorlixDynSys* t = sys("der(x) = 1", "", inv, {"x"});
    ASSERT_TRUE(KorlixDynSys_has_poly_solution(t));
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { poly(t); }));
    EXPECT_TRUE(contains(err.take(), "Only conjunctions of relations over continuous variables in an invariant"));
  }
}

TEST_F(DiscretiseTest, GuardedInvariantsApplyUnderTheirGuard) {
  KorlixDynSys* s = sys("der(x) = 2", "", "m -> x <= 5", {"x"});
  ASSERT_TRUE(KorlixDynSys_has_poly_solution(s));
  node_ptr r = poly(s);
  Valuation val;
  val.cur = {{name("x"), 4}, {delta(), 1}};
  val.nxt = {{name("x"), 6}};
  val.bools = {{name("m"), true}};
  EXPECT_FALSE(holds(r, val));
  val.bools = {{name("m"), false}};
  EXPECT_TRUE(holds(r, val));
}

}  // namespace

namespace {

/* Explicit solutions become next(x) = s in both discretisers; the
   polynomial one ignores relational constraints. */
TEST_F(DiscretiseTest, ExplicitSolutionsAreCopied) {
  for (bool use_poly : {false, true}) {
    SCOPED_TRACE(use_poly ? "polynomial" : "constant rate");
    KorlixDynSys* s = sys("der(x) = 1 & der(x) + der(y) <= 2", "next(y) = y + 3 * delta", "TRUE", {"x", "y"});
    if (use_poly) {
      ASSERT_TRUE(KorlixDynSys_has_poly_solution(s));
    }
    node_ptr r = use_poly ? poly(s) : lha(s);
    Valuation val;
    val.cur = {{name("x"), 1}, {name("y"), 2}, {delta(), Q(1, 2)}};
    val.nxt = {{name("x"), Q(3, 2)}, {name("y"), Q(7, 2)}};
    // der(x) + der(y) = 4 > 2: the constant-rate relation refuses the step,
    // the polynomial one ignores the constraint.
    EXPECT_EQ(holds(r, val), use_poly);
    val.nxt[name("y")] = 4;
    EXPECT_FALSE(holds(r, val));
    if (!use_poly) {
      // Without the solution's rate the constraint holds.
      KorlixDynSys* t = sys("der(x) = 1 & der(x) + der(y) <= 2", "next(y) = y + delta", "TRUE", {"x", "y"});
      val.nxt = {{name("x"), Q(3, 2)}, {name("y"), Q(5, 2)}};
      EXPECT_TRUE(holds(lha(t), val));
    }
  }
}

/* A linear relation has no derivative condition: its end points decide. */
TEST_F(DiscretiseTest, LinearInvariantsNeedOnlyTheirEndPoints) {
  KorlixDynSys* s = sys("der(x) = -3", "", "x >= 1", {"x"});
  ASSERT_TRUE(KorlixDynSys_has_poly_solution(s));
  node_ptr r = poly(s);
  Valuation val;
  val.cur = {{name("x"), 10}, {delta(), 3}};
  val.nxt = {{name("x"), 1}};
  EXPECT_TRUE(holds(r, val));
  val.cur[delta()] = Q(301, 100);
  val.nxt = {{name("x"), 10 - 3 * Q(301, 100)}};
  EXPECT_FALSE(holds(r, val));
}

/* A disjunction between flow conjuncts never reaches the dynamics: the
   compiler refuses it; met anyway it is an internal fault. */
TEST_F(DiscretiseTest, DisjunctiveFlowsAreAnInternalFault) {
  bool flag = true;
  node_ptr f = flat("der(x) = 1");
  node_ptr disjunction = korlix_dyn::shared(env, OR, f, f);
  EXPECT_EXIT(kor_lix_dyn_utils_guess_expr_dynamics(env, st, disjunction, false, &flag), testing::ExitedWithCode(4),
              "kor_lix_dyn_utils_guess_expr_dynamics: reached invalid code");
}

}  // namespace

namespace {

TEST_F(DynSysTest, PrintedForm) {
  KorlixDynSys* s = sys("der(x) = 2 * y & der(x) + der(y) <= 1", "next(y) = y + delta", "x <= 3", {"x", "y"});
  CapturedText text;
  KorlixDynSys_print(s, MasterPrinter_get_wff(env), text.file());
  EXPECT_EQ(text.take(),
            "Independent variable: delta\n"
            "Continuous variables: x, y\n"
            "INVARIANT: x <= 3\n"
            "ODEs variables: x\n"
            "ODEs\n"
            "x: (y * 2) / f'1/1\n"
            "Vars with solution: y\n"
            "Solutions:\n"
            "y: delta / f'1/1 + y / f'1/1\n"
            "Relational constraints:\n"
            "der (x)  + der (y)  <= 1\n"
            "No matrix representation.\n");
  KorlixDynSys_build_matrix(s);
  CapturedText m;
  OStream* o = OStream_create(m.file());
  KorlixDynSys_print_matrix(s, o, MasterPrinter_get_wff(env));
  OStream_flush(o);
  OStream_release_stream(o);
  OStream_destroy(o);
  const std::string matrix = m.take();
  EXPECT_EQ(matrix.rfind("next(x) = (", 0), 0u) << matrix;
  EXPECT_TRUE(contains(matrix, ") * x + ")) << matrix;
}

}  // namespace
