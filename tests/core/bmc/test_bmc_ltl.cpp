// LTL bounded model checking against the explicit-state oracle: a counter
// whose bad state lies at depth 5 (verdict lines bound by bound, incremental
// and not), and random models with random future and past formulae, where
// the first bound with a counterexample must be the first bound at which
// the oracle finds a loop-free or lasso witness, and every counterexample
// must replay on the model and satisfy the negated property.
#include "bmc_fixture.h"

#include "core/bmc/sbmcBmc.h"

namespace {

class BmcLtlTest : public BmcTest {
 protected:
  /* a 3-bit counter from 0, wrapping at 7 */
  void counter() {
    declare(3, 0);
    node_ptr init = mk(AND, mk(NOT, x(0)), mk(AND, mk(NOT, x(1)), mk(NOT, x(2))));
    node_ptr t0 = mk(IFF, nx(0), mk(NOT, x(0)));
    node_ptr t1 = mk(IFF, nx(1), mk(XOR, x(1), x(0)));
    node_ptr t2 = mk(IFF, nx(2), mk(XOR, x(2), mk(AND, x(0), x(1))));
    fsm = machine(init, tt(), mk(AND, t0, mk(AND, t1, t2)));
  }
  /* the value 5 = x0 & !x1 & x2 */
  node_ptr five() { return mk(AND, x(0), mk(AND, mk(NOT, x(1)), x(2))); }
  node_ptr random_ltl(std::mt19937& rng, int depth, bool past) {
    if (depth == 0 || rng() % 5 == 0) {
      node_ptr a = x(static_cast<int>(rng() % nvars));
      return rng() % 2 ? a : mk(NOT, a);
    }
    const int ops = past ? 14 : 8;
    switch (rng() % ops) {
      case 0: return mk(AND, random_ltl(rng, depth - 1, past), random_ltl(rng, depth - 1, past));
      case 1: return mk(OR, random_ltl(rng, depth - 1, past), random_ltl(rng, depth - 1, past));
      case 2: return mk(X, random_ltl(rng, depth - 1, past));
      case 3: return mk(F, random_ltl(rng, depth - 1, past));
      case 4: return mk(G, random_ltl(rng, depth - 1, past));
      case 5: return mk(U, random_ltl(rng, depth - 1, past), random_ltl(rng, depth - 1, past));
      case 6: return mk(V, random_ltl(rng, depth - 1, past), random_ltl(rng, depth - 1, past));
      case 7: return mk(IFF, random_ltl(rng, 0, past), random_ltl(rng, 0, past));
      case 8: return mk(Y, random_ltl(rng, depth - 1, past));
      case 9: return mk(Z, random_ltl(rng, depth - 1, past));
      case 10: return mk(O, random_ltl(rng, depth - 1, past));
      case 11: return mk(H, random_ltl(rng, depth - 1, past));
      case 12: return mk(S, random_ltl(rng, depth - 1, past), random_ltl(rng, depth - 1, past));
      default: return mk(T, random_ltl(rng, depth - 1, past), random_ltl(rng, depth - 1, past));
    }
  }
  /* the counterexample satisfies `bad` on its prefix or on one of its lassos */
  bool cex_shows(node_ptr bad, int k) {
    std::vector<unsigned> s;
    for (const Step& st : cex) s.push_back(st.state);
    if (fair_e.empty() && on_prefix(bad, s)) return true;
    for (int l = 0; l < k; ++l)
      if (s[l] == s[k] && fair_loop(s, k, l) && on_lasso(bad, s, k, l)) return true;
    return false;
  }
  BeFsm* fsm = nullptr;
};

TEST_F(BmcLtlTest, CounterReachesFiveAtBoundFiveIncrementallyOrNot) {
  counter();
  node_ptr bad = mk(F, five());  /* the negation of G !five, in NNF */
  for (bool inc : {false, true}) {
    cex.clear();
    BmcReport r = report("specification G !five ");
    const int rc = inc ? Bmc_ltl_run_inc(r, fsm, bad, 10, Bmc_Utils_GetAllLoopbacks(), true)
                       : Bmc_ltl_run(r, fsm, bad, 10, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out.take(),
              "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
              "-- no counterexample found with bound 2\n-- no counterexample found with bound 3\n"
              "-- no counterexample found with bound 4\n-- specification G !five   is false\n");
    EXPECT_EQ(r.verdict, BMC_VERDICT_FALSE);
    EXPECT_EQ(r.verdict_bound, 5);
    ASSERT_EQ(cex.size(), 6u);
    EXPECT_TRUE(is_path(cex));
    EXPECT_EQ(cex[5].state, 5u);
  }
}

TEST_F(BmcLtlTest, LoopbackSuffixesAndSkippedBounds) {
  counter();
  node_ptr bad = mk(F, mk(AND, x(0), mk(AND, x(1), x(2))));  /* 7 comes at 7 */
  BmcReport r = report("p");
  Bmc_ltl_run(r, fsm, bad, 3, Bmc_Utils_GetNoLoopback(), true, true, 0, nullptr);
  EXPECT_EQ(out.take(),
            "-- no counterexample found with bound 0 and no loop\n-- no counterexample found with bound 1 and no loop\n"
            "-- no counterexample found with bound 2 and no loop\n-- no counterexample found with bound 3 and no loop\n");
  Bmc_ltl_run_inc(r, fsm, bad, 3, 2, true);
  EXPECT_EQ(out.take(), "-- no counterexample found with bound 3 and loop at 2\n");
  EXPECT_EQ(err.take(),
            "\nWarning: problem with bound 0 and loopback 2 is not allowed: skipped\n"
            "\nWarning: problem with bound 1 and loopback 2 is not allowed: skipped\n"
            "\nWarning: problem with bound 2 and loopback 2 is not allowed: skipped\n");
  /* a relative loopback prints as given */
  Bmc_ltl_run(r, fsm, bad, 2, -1, true, true, 0, nullptr);
  EXPECT_EQ(out.take(), "-- no counterexample found with bound 1 and loop at -1\n"
                        "-- no counterexample found with bound 2 and loop at -1\n");
  err.take();
  /* with counter_examples off the verdict stands without a trace */
  OptsHandler_set_bool_option_value(opts, "counter_examples", false);
  BmcReport q;
  q.env = env;
  bool traced = false;
  q.counterexample = [&](SatSolver_ptr, BeEnc*, int, const char*) { traced = true; };
  Bmc_ltl_run(q, fsm, mk(F, five()), 6, Bmc_Utils_GetAllLoopbacks(), false, true, 0, nullptr);
  EXPECT_EQ(q.verdict, BMC_VERDICT_FALSE);
  EXPECT_FALSE(traced);
}

TEST_F(BmcLtlTest, NoSolverIsReportedAndNothingChecked) {
  counter();
  OptsHandler_set_option_value(opts, "sat_solver", "MiniSat");
  VamorEnv_set_value(env, ENV_OPTS_HANDLER, opts);
  BmcReport r = report("p");
  /* an unknown solver name cannot be set through the option's check, so
     the engines are asked through an option handler holding a bad name */
  OptsHandler_unregister_option(opts, "sat_solver");
  OptsHandler_register_generic_option(opts, "sat_solver", "zchaff", true);
  EXPECT_EQ(Bmc_ltl_run(r, fsm, mk(F, five()), 3, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr), 1);
  EXPECT_EQ(err.take(), "Non-incremental sat solver 'zchaff' is not available.\n");
  EXPECT_EQ(Bmc_ltl_run_inc(r, fsm, mk(F, five()), 3, Bmc_Utils_GetAllLoopbacks(), true), 1);
  EXPECT_EQ(err.take(), "Incremental sat solver 'zchaff' is not available.\n");
  /* per-bound SBMC: nothing checked and its loop selector gone again */
  EXPECT_EQ(Sbmc_ltl_run(r, fsm, mk(F, five()), 3, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr), 1);
  EXPECT_EQ(err.take(), "Non-incremental sat solver 'zchaff' is not available.\n");
  EXPECT_EQ(SymbTable_get_layer(st, "SBMC LOOP var"), nullptr);
  EXPECT_EQ(sbmc_get_loop_var(env), nullptr);
  EXPECT_EQ(r.verdict, BMC_VERDICT_NONE);
  EXPECT_EQ(out.take(), "");
}

TEST_F(BmcLtlTest, RandomModelsAgreeWithTheExplicitOracle) {
  declare(3, 1);
  std::mt19937 rng(2026);
  const int K = 4;
  int falses = 0, survivors = 0;
  for (int round = 0; round < 300; ++round) {
    node_ptr init = random_prop(rng);
    node_ptr invar = rng() % 4 == 0 ? mk(OR, x(0), x(1)) : tt();
    std::vector<node_ptr> fair;
    if (rng() % 5 == 0) fair.push_back(random_prop(rng));
    BeFsm* f = machine(init, invar, random_trans(rng), fair);
    const bool past = round % 2 == 1;
    node_ptr bad = random_ltl(rng, 3, past);
    OptsHandler_set_bool_option_value(opts, "bmc_optimized_tableau", rng() % 2 == 0);
    OptsHandler_set_bool_option_value(opts, "bmc_force_pltl_tableau", rng() % 3 == 0);
    int expected = -1;
    for (int k = 0; k <= K && expected < 0; ++k)
      if (witness_at(bad, k)) expected = k;
    for (bool inc : {false, true}) {
      cex.clear();
      BmcReport r = report("p");
      if (inc)
        Bmc_ltl_run_inc(r, f, bad, K, Bmc_Utils_GetAllLoopbacks(), true);
      else
        Bmc_ltl_run(r, f, bad, K, Bmc_Utils_GetAllLoopbacks(), true, true, 0, nullptr);
      out.take();
      const int got = r.verdict == BMC_VERDICT_FALSE ? r.verdict_bound : -1;
      if (got != expected && !cex.empty()) std::fprintf(stderr, "init %s invar %s trans %s fair %zu cex0 %u\n", print(init).c_str(), print(invar).c_str(), print(trans_e).c_str(), fair.size(), cex[0].state);
      ASSERT_EQ(got, expected) << "round " << round << (inc ? " incremental" : "") << " formula " << print(bad);
      if (got >= 0) {
        ASSERT_EQ(static_cast<int>(cex.size()), got + 1);
        EXPECT_TRUE(is_path(cex)) << "round " << round;
        EXPECT_TRUE(cex_shows(bad, got)) << "round " << round << " formula " << print(bad);
      }
    }
    (expected >= 0 ? falses : survivors)++;
  }
  EXPECT_GT(falses, 20);
  EXPECT_GT(survivors, 10);
}

}  // namespace

namespace {

class SbmcTest : public BmcLtlTest {
 protected:
  void SetUp() override {
    BmcLtlTest::SetUp();
    frame_offset = 2;
  }
  /* x0, x1 a counter 0, 1, 2, 0, ... over the model's first two bits */
  void declare_reset_counter() {
    node_ptr two = mk(AND, mk(NOT, x(0)), x(1));
    node_ptr init = mk(AND, mk(NOT, x(0)), mk(NOT, x(1)));
    node_ptr inc = mk(AND, mk(IFF, nx(0), mk(NOT, x(0))), mk(IFF, nx(1), mk(XOR, x(1), x(0))));
    node_ptr reset = mk(AND, mk(NOT, nx(0)), mk(NOT, nx(1)));
    node_ptr keep2 = mk(IFF, nx(2), x(2));
    fsm2 = machine(mk(AND, init, mk(NOT, x(2))), tt(), mk(AND, keep2, mk(AND, mk(OR, mk(NOT, two), reset), mk(OR, two, inc))));
  }
  BeFsm* fsm2 = nullptr;
  /* the simple tableau takes no IFF: (a <-> b) of literals as (a & b) | (!a & !b) */
  node_ptr no_iff(node_ptr f) {
    if (f == nullptr || node_get_type(f) == DOT) return f;
    if (node_get_type(f) == IFF) {
      auto neg = [&](node_ptr l) { return node_get_type(l) == NOT ? car(l) : mk(NOT, l); };
      return mk(OR, mk(AND, car(f), cdr(f)), mk(AND, neg(car(f)), neg(cdr(f))));
    }
    return mk(node_get_type(f), no_iff(car(f)), no_iff(cdr(f)));
  }
  std::vector<node_ptr> state_vars() {
    std::vector<node_ptr> r;
    for (int v = 0; v < nvars; ++v) r.push_back(x(v));
    return r;
  }
};

TEST_F(SbmcTest, CounterAtFiveAndProofByCompleteness) {
  counter();
  BmcReport r = report("specification G !five ");
  EXPECT_EQ(Sbmc_zigzag_run(r, fsm, mk(F, five()), state_vars(), 10, true, false), 0);
  EXPECT_EQ(out.take(),
            "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
            "-- no counterexample found with bound 2\n-- no counterexample found with bound 3\n"
            "-- no counterexample found with bound 4\n-- terminating with bound 5.\n"
            "-- specification G !five   is false\n");
  EXPECT_EQ(r.verdict_bound, 5);
  /* a 2-bit counter reset at 2 never shows 3: proved once no longer simple
     path exists */
  declare_reset_counter();
  BmcReport q = report("specification G !three ");
  Sbmc_zigzag_run(q, fsm2, mk(F, mk(AND, x(0), x(1))), state_vars(), 10, true, true);
  const std::string o = out.take();
  EXPECT_EQ(q.verdict, BMC_VERDICT_TRUE) << o;
  EXPECT_NE(o.find("-- could not terminate yet with bound 0\n-- no counterexample found with bound 0\n"),
            std::string::npos) << o;
  EXPECT_NE(o.find("-- terminating with bound " + std::to_string(q.verdict_bound) +
                   ".\n-- specification G !three   is true\n"),
            std::string::npos) << o;
  /* no bound left without a counterexample and without a proof */
  BmcReport z = report("p");
  Sbmc_zigzag_run(z, fsm, mk(F, five()), state_vars(), 0, true, false);
  EXPECT_EQ(out.take(), "-- no counterexample found with bound 0\n-- terminating with bound 0.\n");
}

TEST_F(SbmcTest, RandomModelsAgreeWithTheExplicitOracle) {
  declare(3, 1);
  std::mt19937 rng(31);
  const int K = 4;
  int falses = 0, proofs = 0;
  for (int round = 0; round < 200; ++round) {
    BeFsm* f = machine(random_prop(rng), tt(), random_trans(rng));
    node_ptr bad = no_iff(random_ltl(rng, 3, round % 2 == 1));
    int expected = -1;
    for (int k = 0; k <= K && expected < 0; ++k)
      if (witness_at(bad, k)) expected = k;
    const bool vu = round % 5 != 0;
    BmcReport r = report("p");
    cex.clear();
    Sbmc_zigzag_run(r, f, bad, state_vars(), K, vu, round % 3 == 0);
    const std::string o = out.take();
    if (r.verdict == BMC_VERDICT_TRUE) {
      /* a proof: no witness at any bound the state space allows */
      for (int k = 0; k <= 7; ++k) ASSERT_FALSE(witness_at(bad, k)) << "round " << round << " " << print(bad) << o;
      ++proofs;
      continue;
    }
    const int got = r.verdict == BMC_VERDICT_FALSE ? r.verdict_bound : -1;
    ASSERT_EQ(got, expected) << "round " << round << (vu ? "" : " no unrolling") << " formula " << print(bad) << o;
    if (got >= 0) {
      ASSERT_EQ(static_cast<int>(cex.size()), got + 1);
      EXPECT_TRUE(is_path(cex)) << "round " << round;
      ++falses;
    }
  }
  EXPECT_GT(falses, 20);
  EXPECT_GT(proofs, 5);
}

}  // namespace

// Simple bounded model checking with a fresh solver per bound (the SBMC
// tableau over the loop selector), against the same explicit oracle: the
// first bound with a counterexample for all loopbacks, one loopback or
// none, with every tableau option; each counterexample replays and its
// selected loop satisfies the negated property.
#include "core/bmc/sbmcBmc.h"
#include "core/bmc/sbmcTableau.h"
#include "core/sat/sat.h"

namespace {

class SbmcPerBoundTest : public BmcLtlTest {
 protected:
  /* runs the engine and keeps the counterexample and its loop step */
  BmcReport run(BeFsm* f, node_ptr bad, int k, int l, bool all_bounds = true) {
    BmcReport r = report("p");
    loop = -2;
    cex.clear();
    r.counterexample = [this, l, &r](SatSolver_ptr s, BeEnc*, int b, const char*) {
      cex = decode(s, b);
      loop = Sbmc_loop_of_model(enc, s, r.loop_var, b, Bmc_Utils_RelLoop2AbsLoop(l, b));
    };
    EXPECT_EQ(Sbmc_ltl_run(r, f, bad, k, l, all_bounds, true, 0, nullptr), 0);
    return r;
  }
  /* the first bound up to K with a witness of `bad` for the loopback l */
  int first_witness(node_ptr bad, int K, int l) {
    for (int k = 0; k <= K; ++k) {
      const int al = Bmc_Utils_RelLoop2AbsLoop(l, k);
      if (Bmc_Utils_IsAllLoopbacks(al) && witness_at(bad, k)) return k;
      if (Bmc_Utils_IsNoLoopback(al) && exists_path(k, [&](const std::vector<unsigned>& s) { return on_prefix(bad, s); }))
        return k;
      if (Bmc_Utils_IsSingleLoopback(al) && al >= 0 && al < k &&
          exists_path(k, [&](const std::vector<unsigned>& s) { return s[al] == s[k] && on_lasso(bad, s, k, al); }))
        return k;
    }
    return -1;
  }
  int loop = -2;
};

TEST_F(SbmcPerBoundTest, CounterVerdictLinesAndLoopbacks) {
  counter();
  const int all = Bmc_Utils_GetAllLoopbacks();
  BmcReport r = run(fsm, mk(F, five()), 10, all);
  EXPECT_EQ(out.take(),
            "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
            "-- no counterexample found with bound 2\n-- no counterexample found with bound 3\n"
            "-- no counterexample found with bound 4\n-- p  is false\n");
  EXPECT_EQ(r.verdict, BMC_VERDICT_FALSE);
  EXPECT_EQ(r.verdict_bound, 5);
  ASSERT_EQ(cex.size(), 6u);
  EXPECT_TRUE(is_path(cex));
  EXPECT_EQ(cex[5].state, 5u);
  EXPECT_EQ(loop, -1);
  /* a lasso: G F five needs the whole cycle */
  BmcReport g = run(fsm, mk(G, mk(F, five())), 10, all);
  out.take();
  EXPECT_EQ(g.verdict, BMC_VERDICT_FALSE) << err.take();
  /* state 8 repeats state 0, so the loop is 0..7 */
  EXPECT_EQ(g.verdict_bound, 8);
  EXPECT_EQ(loop, 0);
  /* k = 3 without a counterexample: four lines */
  run(fsm, mk(F, five()), 3, all);
  EXPECT_EQ(out.take(),
            "-- no counterexample found with bound 0\n-- no counterexample found with bound 1\n"
            "-- no counterexample found with bound 2\n-- no counterexample found with bound 3\n");
  /* a single problem tries its bound only */
  BmcReport one = run(fsm, mk(F, five()), 5, all, false);
  EXPECT_EQ(out.take(), "-- p  is false\n");
  EXPECT_EQ(one.verdict_bound, 5);
  run(fsm, mk(F, five()), 4, all, false);
  EXPECT_EQ(out.take(), "-- no counterexample found with bound 4\n");
  /* loopback 4 up to 6: bounds 0..4 skipped with the warning */
  err.take();
  run(fsm, Wff_to_nnf(env, mk(G, mk(NOT, five()))), 6, 4);
  EXPECT_EQ(out.take(), "-- no counterexample found with bound 5 and loop at 4\n"
                        "-- no counterexample found with bound 6 and loop at 4\n");
  std::string warnings;
  for (int b = 0; b <= 4; ++b)
    warnings += "\nWarning: problem with bound " + std::to_string(b) + " and loopback 4 is not allowed: skipped\n";
  EXPECT_EQ(err.take(), warnings);
  /* no loopback */
  BmcReport nl = run(fsm, mk(F, five()), 5, Bmc_Utils_GetNoLoopback());
  EXPECT_NE(out.take().find("-- no counterexample found with bound 4 and no loop\n-- p  is false\n"), std::string::npos);
  EXPECT_EQ(nl.verdict_bound, 5);
  /* the selector exists only during the run */
  EXPECT_EQ(sbmc_get_loop_var(env), nullptr);
  EXPECT_EQ(SymbTable_get_layer(st, "SBMC LOOP var"), nullptr);
}

TEST_F(SbmcPerBoundTest, TableauEdgeCases) {
  declare(2, 1);
  const int all = Bmc_Utils_GetAllLoopbacks(), none = Bmc_Utils_GetNoLoopback();
  node_ptr lv = x(1); /* any Boolean state variable serves as selector here */
  node_ptr p = x(0);
  auto same = [&](be_ptr a, be_ptr b) {
    /* equivalence decided by the SAT solver: a xor b unsatisfiable */
    SatSolver* s = Sat_create_solver(env, "minisat");
    Be_Cnf* cnf = Be_ConvertToCnf(be, Be_Not(be, Be_Iff(be, a, b)), 1);
    SatSolver_add(s, cnf, SatSolver_get_permanent_group(s));
    SatSolver_set_polarity(s, cnf, 1, SatSolver_get_permanent_group(s));
    const bool r = SatSolver_solve_all_groups(s) == SAT_OUTCOME_UNSATISFIABLE;
    Be_Cnf_destroy(cnf);
    SatSolver_destroy(s);
    return r;
  };
  be_ptr p0 = BeEnc_name_to_timed(enc, p, 0);
  /* k = 0, all loopbacks: no loop, G p false, F p is p at 0 */
  EXPECT_TRUE(Be_IsFalse(be, formulaMap(enc, lv, mk(G, p), 0, all)));
  EXPECT_TRUE(same(formulaMap(enc, lv, mk(F, p), 0, all), p0));
  /* no loopback: G p never holds; F p over the steps; a V b at k */
  EXPECT_TRUE(Be_IsFalse(be, formulaMap(enc, lv, mk(G, p), 3, none)));
  be_ptr any = Be_Falsity(be);
  for (int i = 0; i <= 3; ++i) any = Be_Or(be, any, BeEnc_name_to_timed(enc, p, i));
  EXPECT_TRUE(same(formulaMap(enc, lv, mk(F, p), 3, none), any));
  /* an input at the last step is false, negated or not */
  EXPECT_TRUE(Be_IsFalse(be, formulaMap(enc, lv, mk(X, in(0)), 0, none)));
  EXPECT_TRUE(Be_IsFalse(be, formulaMap(enc, lv, mk(X, mk(NOT, in(0))), 0, none)));
  /* Y p at 0 is false, Z p true */
  EXPECT_TRUE(Be_IsFalse(be, formulaMap(enc, lv, mk(Y, p), 2, none)));
  EXPECT_TRUE(Be_IsTrue(be, formulaMap(enc, lv, mk(Z, p), 2, none)));
  /* past depths */
  EXPECT_EQ(bmc_past_depth(env, mk(G, mk(S, mk(Y, p), mk(H, p)))), 2u);
  EXPECT_EQ(bmc_past_depth(env, mk(U, p, mk(X, p))), 0u);
  EXPECT_EQ(bmc_past_depth(env, mk(T, mk(O, mk(Z, p)), p)), 3u);
  /* the gf/fg and il options give equivalent translations */
  for (node_ptr f : {mk(G, mk(F, p)), mk(F, mk(G, mk(NOT, p))), mk(U, p, mk(G, mk(O, p)))}) {
    std::vector<be_ptr> forms;
    for (int o = 0; o < 8; ++o) {
      OptsHandler_set_bool_option_value(opts, "bmc_sbmc_il_opt", o & 1);
      OptsHandler_set_bool_option_value(opts, "bmc_sbmc_gf_fg_opt", o & 2);
      OptsHandler_set_bool_option_value(opts, "bmc_sbmc_cache_opt", o & 4);
      forms.push_back(formulaMap(enc, lv, f, 3, all));
    }
    for (be_ptr g : forms) EXPECT_TRUE(same(forms[0], g)) << print(f);
  }
}

/* 00 -> 01 -> 10 -> 11 -> 10: the loop starts at 10, so in an unrolled copy
   the step before 11 is the 10 of the previous copy, never the 01 of the
   prefix: Y Y (x0 & !x1) holds once only and G F of it has no witness, while
   F of it has one. */
TEST_F(SbmcPerBoundTest, PastOperatorsReadThePreviousCopyAtTheLoopStart) {
  declare(2, 0);
  node_ptr s0 = mk(AND, mk(NOT, x(0)), mk(NOT, x(1)));
  node_ptr t = mk(AND, mk(IFF, nx(0), mk(NOT, x(0))), mk(IFF, nx(1), mk(OR, x(1), x(0))));
  BeFsm* f = machine(s0, tt(), t);
  node_ptr yy = mk(Y, mk(Y, mk(AND, x(0), mk(NOT, x(1)))));
  for (int l : {Bmc_Utils_GetAllLoopbacks(), 2}) {
    for (bool il : {false, true}) {
      OptsHandler_set_bool_option_value(opts, "bmc_sbmc_il_opt", il);
      BmcReport never = run(f, mk(G, mk(F, yy)), 7, l);
      out.take();
      err.take();
      EXPECT_EQ(first_witness(mk(G, mk(F, yy)), 7, l), -1);
      EXPECT_EQ(never.verdict, BMC_VERDICT_NONE) << l;
      BmcReport once = run(f, mk(F, yy), 7, l);
      out.take();
      err.take();
      EXPECT_EQ(once.verdict_bound, first_witness(mk(F, yy), 7, l)) << l;
    }
  }
}

TEST_F(SbmcPerBoundTest, RandomModelsAgreeWithTheExplicitOracle) {
  declare(3, 1);
  std::mt19937 rng(4711);
  const int K = 4;
  int falses = 0, survivors = 0, loops = 0;
  for (int round = 0; round < 240; ++round) {
    BeFsm* f = machine(random_prop(rng), rng() % 4 == 0 ? mk(OR, x(0), x(1)) : tt(), random_trans(rng));
    node_ptr bad = random_ltl(rng, 3, round % 2 == 1);
    if (rng() % 5 == 0) bad = mk(AND, bad, mk(G, mk(F, random_prop(rng))));
    bad = Wff_to_nnf(env, bad);
    OptsHandler_set_bool_option_value(opts, "bmc_sbmc_il_opt", rng() % 2 == 0);
    OptsHandler_set_bool_option_value(opts, "bmc_sbmc_gf_fg_opt", rng() % 2 == 0);
    OptsHandler_set_bool_option_value(opts, "bmc_sbmc_cache_opt", rng() % 2 == 0);
    int l = Bmc_Utils_GetAllLoopbacks();
    if (round % 4 == 1) l = Bmc_Utils_GetNoLoopback();
    if (round % 4 == 2) l = static_cast<int>(rng() % 2);
    if (round % 4 == 3) l = -1 - static_cast<int>(rng() % 2);
    const int expected = first_witness(bad, K, l);
    BmcReport r = run(f, bad, K, l);
    const std::string o = out.take();
    err.take();
    const int got = r.verdict == BMC_VERDICT_FALSE ? r.verdict_bound : -1;
    ASSERT_EQ(got, expected) << "round " << round << " loopback " << l << " formula " << print(bad) << "\n" << o;
    if (got < 0) {
      ++survivors;
      continue;
    }
    ++falses;
    ASSERT_EQ(static_cast<int>(cex.size()), got + 1);
    EXPECT_TRUE(is_path(cex)) << "round " << round;
    std::vector<unsigned> s;
    for (const Step& st : cex) s.push_back(st.state);
    if (loop < 0) {
      EXPECT_TRUE(on_prefix(bad, s)) << "round " << round << " " << print(bad);
    } else {
      ++loops;
      ASSERT_LT(loop, got);
      EXPECT_EQ(s[loop], s[got]) << "round " << round;
      EXPECT_TRUE(on_lasso(bad, s, got, loop)) << "round " << round << " " << print(bad);
    }
  }
  EXPECT_GT(falses, 40);
  EXPECT_GT(loops, 15);
  EXPECT_GT(survivors, 15);
}

}  // namespace
