// The unrolling of an expression machine and the bounded problems built on
// it, judged by explicit reasoning about the model and, on the SMT-LIB v2
// dumps of the problems, by z3 and cvc5.
#include <string>
#include <vector>

#include "core/bmc/bmcUtils.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/wff/exprWff.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

class DrevBmcTest : public DrevModelTest {
 protected:
  node_ptr tt() { return ExprMgr_true(em()); }
  node_ptr ff() { return ExprMgr_false(em()); }
  node_ptr conj(node_ptr a, node_ptr b) { return ExprMgr_and(em(), a, b); }
  node_ptr neg(node_ptr a) { return ExprMgr_not(em(), a); }
};

TEST_F(DrevBmcTest, EmptyIntervalsBoundZeroAndFairnessEdgeCases) {
  build(kMixedModel);
  node_ptr e = expr("x < 3");
  EXPECT_EQ(drev_bmc_expr_and_interval(em(), e, 3, 2), tt());
  EXPECT_EQ(drev_bmc_expr_or_interval(em(), e, 3, 2), ff());
  /* the nesting the engines rely on: left-deep conjunction, right-deep disjunction */
  auto e_at = [&](int t) { return drev_bmc_expr_at_time(em(), e, t); };
  EXPECT_EQ(drev_bmc_expr_and_interval(em(), e, 1, 3), conj(conj(e_at(1), e_at(2)), e_at(3)));
  EXPECT_EQ(drev_bmc_expr_or_interval(em(), e, 1, 3), ExprMgr_or(em(), e_at(1), ExprMgr_or(em(), e_at(2), e_at(3))));
  EXPECT_EQ(drev_bmc_expr_at_time(em(), tt(), 4), tt()) << "constants stay untimed";

  EXPECT_EQ(drev_bmc_get_path_no_init(enc, fsm(), 0), tt());
  EXPECT_EQ(drev_bmc_get_path_with_init(enc, fsm(), 0), drev_bmc_get_init0(enc, fsm()));
  EXPECT_EQ(drev_bmc_trans_at(enc, fsm(), 3, 2), tt());
  EXPECT_EQ(drev_bmc_get_simple_path_step(enc, fsm(), 0), tt());
  EXPECT_EQ(drev_bmc_get_zigzag_step(enc, fsm(), e, -1), drev_bmc_get_invar_at_time(enc, fsm(), 0));
  EXPECT_EQ(drev_bmc_get_dual_step(enc, fsm(), e, 0), drev_bmc_get_invar_at_time(enc, fsm(), 0));
  EXPECT_EQ(drev_bmc_get_unrolling_step(enc, fsm(), e, 0), drev_bmc_get_init0(enc, fsm()));

  node_ptr fair = nullptr;
  drev_bmc_gen_fair_path_problem(fsm(), enc, 0, &fair);
  EXPECT_EQ(fair, ff());
  /* no justice constraints: every loop and no loop at all are fair */
  EXPECT_EQ(drev_bmc_get_fairness(enc, fsm(), 4, Bmc_Utils_GetNoLoopback()), tt());
  EXPECT_EQ(drev_bmc_get_fairness(enc, fsm(), 4, 1), tt());

  node_ptr base = nullptr, step = nullptr, extra = nullptr;
  drev_bmc_gen_een_sorensson_problems(fsm(), enc, e, 0, &base, &step, &extra);
  EXPECT_EQ(base, conj(drev_bmc_get_init0(enc, fsm()), neg(e_at(0))));
  EXPECT_EQ(step, neg(e_at(0)));
  EXPECT_EQ(extra, drev_bmc_get_init0(enc, fsm()));
}

TEST_F(DrevBmcTest, JusticeMakesLoopFreePathsUnfairAndLoopsNeedTheSignal) {
  build(std::string(kMixedModel) + "JUSTICE b\n");
  EXPECT_EQ(drev_bmc_get_fairness(enc, fsm(), 3, Bmc_Utils_GetNoLoopback()), ExprMgr_false(em()));
  EXPECT_EQ(drev_bmc_get_fairness(enc, fsm(), 3, 1), drev_bmc_expr_or_interval(em(), expr("b"), 1, 2));
  /* b copies the input, so a fair lasso exists once the state can repeat:
     x only grows, so no state ever repeats and no fair path exists */
  for (int k = 0; k <= 3; ++k) {
    node_ptr p = nullptr;
    drev_bmc_gen_fair_path_problem(fsm(), enc, k, &p);
    EXPECT_EQ(solve(p), 0) << "bound " << k;
  }
}

TEST_F(DrevBmcTest, MasksConstrainOnlyBitEncodedVariables) {
  build(kMixedModel);
  BoolEnc* be = BoolEncClient_get_bool_enc(enc);
  node_ptr c = expr("c"), f = expr("f");
  EXPECT_EQ(BoolEnc_get_var_mask(be, expr("b")), ExprMgr_true(em())) << "a Boolean variable's mask is TRUE";
  node_ptr masks = ExprMgr_and(em(), BoolEnc_get_var_mask(be, c), BoolEnc_get_var_mask(be, f));
  ASSERT_NE(masks, ExprMgr_true(em())) << "three values in two bits leave a pattern without value";
  /* no INVAR in the model: the invariant at a time is the masks of the
     state and frozen bit-encoded variables, nothing about x or r */
  node_ptr invar = drev_bmc_get_invar_at_time(enc, fsm(), 2);
  EXPECT_TRUE(valid(ExprMgr_iff(em(), invar, drev_bmc_expr_at_time(em(), masks, 2))));
  /* the unrolled path carries the masks at both ends of every transition */
  node_ptr path = drev_bmc_get_path_no_init(enc, fsm(), 1);
  EXPECT_TRUE(valid(ExprMgr_implies(em(), path, drev_bmc_expr_at_time(em(), masks, 1))));
  EXPECT_TRUE(valid(ExprMgr_implies(em(), path, drev_bmc_expr_at_time(em(), masks, 0))));
}

/* x starts at 0 and grows by 1 or 2 per step: it reaches 5 first at time 3. */
TEST_F(DrevBmcTest, FalsificationProblemsAgreeWithTheModelAndTheJudges) {
  build(kMixedModel);
  node_ptr P = expr("x != 5");
  for (int to = 0; to <= 5; ++to) {
    node_ptr problem = drev_bmc_gen_falsification_problem(enc, fsm(), P, 0, to);
    EXPECT_EQ(solve(problem), to >= 3 ? 1 : 0) << "bound " << to;
    expect_judges_agree(problem, "falsification at bound " + std::to_string(to));
  }
  /* P kept up to time 3 and violated from 4 on: x = 0, 1, 2, 3, 5 */
  EXPECT_EQ(solve(drev_bmc_gen_falsification_problem(enc, fsm(), P, 4, 4)), 1);
  EXPECT_EQ(solve(drev_bmc_gen_falsification_problem(enc, fsm(), expr("x != 6"), 4, 4)), 1);
  EXPECT_EQ(solve(drev_bmc_gen_falsification_problem(enc, fsm(), expr("x < 9"), 4, 4)), 0);
  /* the real clock is exactly t/2 */
  EXPECT_EQ(solve(drev_bmc_gen_falsification_problem(enc, fsm(), expr("r != 1.5"), 0, 3)), 1);
  EXPECT_EQ(solve(drev_bmc_gen_falsification_problem(enc, fsm(), expr("r < 1.5"), 0, 2)), 0);
}

TEST_F(DrevBmcTest, InductionAndTemporalInductionProblems) {
  build(kMixedModel);
  struct Case {
    const char* property;
    bool inductive;  /* one-step induction proves it */
  };
  for (const Case& c : {Case{"x >= 0", true}, Case{"x != 5", false}, Case{"r >= 0", true}, Case{"c != s", false}}) {
    node_ptr problem = drev_bmc_gen_induction_problem(enc, fsm(), expr(c.property));
    EXPECT_EQ(solve(problem), c.inductive ? 0 : 1) << c.property;
    expect_judges_agree(problem, std::string("induction of ") + c.property);
  }
  /* base at k: a violation first at time k; step: a loop-free prefix of k
     states keeping P followed by a violation */
  node_ptr P = expr("x != 5");
  const int base_sat[] = {0, 0, 0, 1, 1};
  for (int k = 0; k <= 4; ++k) {
    node_ptr base = nullptr, step = nullptr, extra = nullptr;
    drev_bmc_gen_een_sorensson_problems(fsm(), enc, P, k, &base, &step, &extra);
    EXPECT_EQ(solve(base), base_sat[k]) << "base at " << k;
    EXPECT_EQ(solve(step), 1) << "x != 5 is not k-inductive for any k";
    /* x never returns to 0, so the path stays out of the initial states */
    EXPECT_EQ(solve(extra), 1) << "extra at " << k;
  }
  node_ptr base = nullptr, step = nullptr;
  drev_bmc_gen_een_sorensson_problems(fsm(), enc, expr("x >= 0"), 2, &base, &step, nullptr);
  EXPECT_EQ(solve(base), 0);
  EXPECT_EQ(solve(step), 0);
  expect_judges_agree(step, "temporal induction step of x >= 0");
}

TEST_F(DrevBmcTest, SimplePathsExcludeRepeatedStates) {
  /* a two-state toggle: a path of three states must repeat one */
  build("MODULE main\nVAR b : boolean; c : {p, q, s};\nASSIGN init(b) := FALSE; next(b) := !b; next(c) := c;\n");
  NodeList_ptr vars = drev_bmc_fsm_state_vars(enc, fsm());
  ASSERT_EQ(NodeList_get_length(vars), 2);
  node_ptr path = drev_bmc_get_path_with_init(enc, fsm(), 2);
  EXPECT_EQ(solve(conj(path, drev_bmc_get_states_equal(enc, vars, 2, 0))), 1);
  EXPECT_EQ(solve(conj(path, drev_bmc_get_simple_path_step(enc, fsm(), 2))), 0);
  EXPECT_EQ(solve(conj(drev_bmc_get_path_with_init(enc, fsm(), 1), drev_bmc_get_simple_path_step(enc, fsm(), 1))), 1);
  /* dual steps carry the simple-path constraint */
  node_ptr dual = conj(drev_bmc_get_init0(enc, fsm()),
                       conj(drev_bmc_get_dual_step(enc, fsm(), tt(), 1), drev_bmc_get_dual_step(enc, fsm(), tt(), 2)));
  EXPECT_EQ(solve(dual), 0);
  NodeList_destroy(vars);
}

TEST_F(DrevBmcTest, NormalisedFormulasAreInNegationNormalForm) {
  build(kMixedModel);
  node_ptr n = drev_bmc_normalise_formula(st(), expr("!(x = 5 -> (b | c = q))"));
  std::function<bool(node_ptr)> nnf = [&](node_ptr e) -> bool {
    if (e == nullptr) return true;
    switch (node_get_type(e)) {
      case IMPLIES: case IFF: return false;
      case NOT: return node_get_type(car(e)) != AND && node_get_type(car(e)) != OR && node_get_type(car(e)) != NOT;
      case AND: case OR: return nnf(car(e)) && nnf(cdr(e));
      default: return true;
    }
  };
  EXPECT_TRUE(nnf(n)) << print(n);
  EXPECT_TRUE(valid(ExprMgr_iff(em(), drev_bmc_expr_at_time(em(), n, 0), at("!(x = 5 -> (b | c = q))", 0))));
}

TEST_F(DrevBmcTest, EncoderCopiesCommitTheModelLayersButNotTheBooleanOnes) {
  build(kMixedModel);
  BoolEnc* be = BoolEncClient_get_bool_enc(bdd_enc());
  std::vector<std::string> expected;
  for (const char* name : BaseEnc_get_committed_layer_names(be))
    if (!BoolEnc_is_bool_layer_name(name)) expected.push_back(name);
  std::vector<std::string> got;
  for (const char* name : BaseEnc_get_committed_layer_names(enc)) got.push_back(name);
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(expected.empty());
  static const DrevEncConfigEntry config[] = {{nullptr, nullptr}};
  DrevEnc* copy = DrevEnc_copy_with_config(bdd_enc(), true, config);
  EXPECT_TRUE(DrevEnc_get_frozen_time_independence(copy));
  /* the copy's solver interpolates: its assertions need a group */
  node_ptr problem = drev_bmc_gen_falsification_problem(copy, fsm(), expr("x != 5"), 0, 3);
  EXPECT_EQ(DrevEnc_assert_expr(copy, problem), -1);
  drev_env solver = DrevEnc_get_solver_env(copy);
  ASSERT_EQ(drev_set_itp_group(solver, drev_create_itp_group(solver)), 0);
  EXPECT_EQ(DrevEnc_assert_expr(copy, problem), 0);
  EXPECT_EQ(DrevEnc_solve(copy), 1);
  DrevEnc_destroy(copy);
}

}  // namespace
