// Invariant checking by SAT against explicit reachability: on random models
// the five algorithms never contradict the set of reachable states (a
// counterexample must replay and end in a bad state at the depth of the
// shortest one for the base searches; a proof needs every reachable state
// good), and a shift register whose bad state lies at depth 5 is found at
// k = 5 by k-induction. Messages of the inconclusive bounds and of the
// dual algorithm's refusal are checked as printed.
#include "bmc_fixture.h"
#include "core/bmc/bmcBmc.h"

namespace {

class BmcInvarTest : public BmcTest {
 protected:
  /* Depth of the shallowest reachable state violating p, -1 when none. */
  int bad_depth(node_ptr p) {
    std::vector<int> depth(1u << nvars, -1);
    std::vector<unsigned> frontier;
    for (unsigned s = 0; s < (1u << nvars); ++s)
      if (is_init(s)) {
        depth[s] = 0;
        frontier.push_back(s);
      }
    for (int d = 0; !frontier.empty(); ++d) {
      for (unsigned s : frontier)
        if (!eval(p, s, 0, 0)) return d;
      std::vector<unsigned> next;
      for (unsigned s : frontier)
        for (unsigned t = 0; t < (1u << nvars); ++t)
          for (unsigned i = 0; i < (1u << ninputs); ++i)
            if (depth[t] < 0 && step_ok(s, i, t)) {
              depth[t] = d + 1;
              next.push_back(t);
            }
      frontier = next;
    }
    return -1;
  }
  int run(int alg, BmcReport& r, BeFsm* f, node_ptr p, int max_k) {
    const std::vector<be_ptr> uniq = Bmc_uniqueness_vars_of_encoder(enc);
    switch (alg) {
      case 0: return Bmc_invar_run_een_sorensson(r, f, p, uniq, max_k, 0, nullptr, false, true);
      case 1: return Bmc_invar_run_een_sorensson(r, f, p, uniq, max_k, 0, nullptr, true, true);
      case 2: return Bmc_invar_run_zigzag(r, f, p, uniq, max_k);
      case 3: return Bmc_invar_run_falsification(r, f, p, max_k, 1);
      case 4: return Bmc_invar_run_falsification(r, f, p, max_k, 3);
      case 5: return Bmc_invar_run_dual(r, f, p, uniq, max_k, 1);
      case 6: return Bmc_invar_run_dual(r, f, p, uniq, max_k, 0);
      default: return Bmc_invar_run_classic(r, f, p, true, 0, nullptr);
    }
  }
};

/* x0..x4 a shift register fed with TRUE from all-false: x4 is first true at 5 */
TEST_F(BmcInvarTest, ShiftRegisterBugAtDepthFiveFoundByEveryBaseSearch) {
  declare(5, 0);
  node_ptr init = tt();
  for (int v = 0; v < 5; ++v) init = mk(AND, init, mk(NOT, x(v)));
  node_ptr trans = mk(IFF, nx(0), tt());
  for (int v = 1; v < 5; ++v) trans = mk(AND, trans, mk(IFF, nx(v), x(v - 1)));
  BeFsm* f = machine(init, tt(), trans);
  node_ptr p = mk(NOT, x(4));
  ASSERT_EQ(bad_depth(p), 5);
  for (int alg : {0, 1, 2, 3, 5}) {
    cex.clear();
    BmcReport r = report("invariant !x4");
    run(alg, r, f, p, 10);
    EXPECT_EQ(r.verdict, BMC_VERDICT_FALSE) << alg;
    EXPECT_EQ(r.verdict_bound, 5) << alg;
    ASSERT_EQ(cex.size(), 6u) << alg;
    EXPECT_TRUE(is_path(cex));
    EXPECT_EQ(cex[5].state >> 4, 1u);
    const std::string o = out.take();
    EXPECT_NE(o.find("-- invariant !x4  is false\n"), std::string::npos) << alg << o;
  }
  /* windows of three bounds: [0, 2] then [3, 5]; the trace ends at 5 */
  cex.clear();
  BmcReport r = report("invariant !x4");
  run(4, r, f, p, 10);
  EXPECT_EQ(out.take(),
            "-- no proof or counterexample found with bound between 0 and 2\n-- invariant !x4  is false\n");
  EXPECT_EQ(r.verdict_bound, 5);
  EXPECT_TRUE(is_path(cex));
}

/* A 3-bit counter that is reset at 5: the value 7 is never reached, but
   "x != 7" is not 1-inductive (6 -> 7). */
TEST_F(BmcInvarTest, TrueButNotInductiveInvariant) {
  declare(3, 0);
  node_ptr init = mk(AND, mk(NOT, x(0)), mk(AND, mk(NOT, x(1)), mk(NOT, x(2))));
  node_ptr five = mk(AND, x(0), mk(AND, mk(NOT, x(1)), x(2)));
  node_ptr inc = mk(AND, mk(IFF, nx(0), mk(NOT, x(0))),
                    mk(AND, mk(IFF, nx(1), mk(XOR, x(1), x(0))), mk(IFF, nx(2), mk(XOR, x(2), mk(AND, x(0), x(1))))));
  node_ptr reset = mk(AND, mk(NOT, nx(0)), mk(AND, mk(NOT, nx(1)), mk(NOT, nx(2))));
  node_ptr trans = mk(AND, mk(OR, mk(NOT, five), reset), mk(OR, five, inc));
  BeFsm* f = machine(init, tt(), trans);
  node_ptr p = mk(NOT, mk(AND, x(0), mk(AND, x(1), x(2))));
  ASSERT_EQ(bad_depth(p), -1);
  BmcReport r = report("invariant p");
  run(7, r, f, p, 0);
  EXPECT_EQ(out.take(), "-- cannot prove the invariant p is true or false : the induction fails\n");
  EXPECT_EQ(r.verdict, BMC_VERDICT_NONE);
  ASSERT_EQ(cex.size(), 2u);  /* the failed induction step */
  for (int alg : {0, 1, 2, 5}) {
    BmcReport q = report("invariant p");
    run(alg, q, f, p, 10);
    EXPECT_EQ(q.verdict, BMC_VERDICT_TRUE) << alg;
    out.take();
  }
  /* Een-Sorensson without enough bound is inconclusive */
  BmcReport q = report("invariant p");
  EXPECT_EQ(run(0, q, f, p, 0), BMC_INVAR_UNKNOWN);
  EXPECT_EQ(out.take(), "-- no proof or counterexample found with bound 0\n-- cannot prove the invariant p is true or false.\n");
}

TEST_F(BmcInvarTest, DualBackwardRefusesInputs) {
  declare(2, 1);
  BeFsm* f = machine(tt(), tt(), mk(IFF, nx(0), in(0)));
  BmcReport r = report("invariant x0");
  EXPECT_EQ(run(6, r, f, x(0), 3), 1);
  EXPECT_EQ(err.take(),
            "Dual algorithm with backward closure strategy\ncan not be used when the model being checked\n"
            "contains input variables. Use forward strategy\ninstead.\n");
  EXPECT_EQ(r.verdict, BMC_VERDICT_NONE);
}

TEST_F(BmcInvarTest, RandomModelsNeverContradictReachability) {
  std::mt19937 rng(99);
  declare(4, 1);
  int proofs = 0, refutations = 0;
  for (int round = 0; round < 80; ++round) {
    node_ptr init = random_prop(rng);
    BeFsm* f = machine(init, tt(), random_trans(rng));
    node_ptr p = rng() % 2 ? random_prop(rng) : mk(OR, random_prop(rng), random_prop(rng));
    const int depth = bad_depth(p);
    for (int alg = 0; alg <= 7; ++alg) {
      if (alg == 6) continue; /* backward dual refuses the input variable */
      cex.clear();
      BmcReport r = report("invariant p");
      run(alg, r, f, p, 8);
      out.take();
      if (r.verdict == BMC_VERDICT_TRUE) {
        EXPECT_EQ(depth, -1) << "round " << round << " alg " << alg;
        ++proofs;
      } else if (r.verdict == BMC_VERDICT_FALSE) {
        ASSERT_GE(depth, 0) << "round " << round << " alg " << alg;
        /* base searches find the shallowest; windows end at their last bound */
        if (alg != 4) {
          EXPECT_EQ(r.verdict_bound, depth) << "round " << round << " alg " << alg;
        }
        ASSERT_EQ(static_cast<int>(cex.size()), r.verdict_bound + 1);
        EXPECT_TRUE(is_path(cex)) << "round " << round << " alg " << alg;
        EXPECT_FALSE(eval(p, cex.back().state, 0, 0) && alg != 4);
        ++refutations;
      } else {
        /* only the induction may stay undecided within 8 steps of a
           16-state model, and the falsification when there is no bug */
        EXPECT_TRUE(alg == 7 || ((alg == 3 || alg == 4) && depth < 0)) << "round " << round << " alg " << alg;
      }
    }
  }
  EXPECT_GT(proofs, 20);
  EXPECT_GT(refutations, 50);
}

}  // namespace

namespace {

/* The k-induction of the BDD-and-BMC strategy answers a missing solver with
   its own code, never with the code of a violated invariant. */
TEST_F(BmcInvarTest, MissingSolverHasItsOwnCode) {
  declare(2, 0);
  BeFsm* f = machine(mk(NOT, x(0)), tt(), mk(IFF, nx(0), x(1)));
  OptsHandler_unregister_option(opts, "sat_solver");
  OptsHandler_register_generic_option(opts, "sat_solver", "nosuchsolver", true);
  EXPECT_EQ(Bmc_een_sorensson_check(env, f, nullptr, x(0), 5, false, nullptr), BMC_INVAR_NO_SOLVER);
  EXPECT_EQ(err.take(), "Non-incremental sat solver 'nosuchsolver' is not available.\n");
  BmcReport r = report("invariant x0");
  EXPECT_EQ(run(2, r, f, x(0), 3), 1);
  EXPECT_EQ(run(5, r, f, x(0), 3), 1);
  EXPECT_EQ(r.verdict, BMC_VERDICT_NONE);
  OptsHandler_unregister_option(opts, "sat_solver");
  OptsHandler_register_generic_option(opts, "sat_solver", "MiniSat", true);
  EXPECT_EQ(Bmc_een_sorensson_check(env, f, nullptr, x(0), 5, false, nullptr), BMC_INVAR_FALSE);
  EXPECT_EQ(Bmc_een_sorensson_check(env, f, nullptr, mk(OR, x(0), mk(NOT, x(0))), 5, false, nullptr),
            BMC_INVAR_PROVED);
}

}  // namespace
