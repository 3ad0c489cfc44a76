// The network BMC engine on the monolithic machines of discrete networks:
// the depths at which each search gives its verdict (known from the models'
// own arguments, see tests/e2e/korlix/bmc), the counterexample's length, a
// failed induction left unchecked, the forward check on a machine with a
// dead end, the retiming of the state-difference template; on hybrid models
// every counterexample replayed by the SMT trace executor and its length
// judged by z3 on the unrolling.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "addons/korlix/bmc/KorlixBmcEngine.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cmd/cmd.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_ic3_judge.h"
#include "korlix_mono_fixture.h"
#include "korlix_replay.h"

namespace {

class NetworkBmc : public KorlixMonoTest {
 protected:
  void load(const std::string& model, bool avoid_global_stutter = false, bool hybrid = false) {
    KorlixMonoTest::load(model, avoid_global_stutter, hybrid);
    ASSERT_NE(DrevEnc_get_global_encoding(mono), nullptr) << err.take();
    bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono));
  }
  /* Runs a fresh engine on property `index`; its status and, for a
     counterexample, the trace's length. */
  struct Result {
    Prop_Status status;
    int length;
  };
  template <class Run>
  Result run(int index, Run&& how, bool alternating = false) {
    Prop* p = prop(index);
    Prop_set_status(p, Prop_Unchecked);
    Prop_set_trace(p, 0);
    KorlixBmcEngineOpts* opts;
    KorlixBmcEngine* engine;
    if (alternating) {
      KorlixAltBmcEngineOpts* alt = KorlixAltBmcEngineOpts_create();
      opts = alt;
      engine = KorlixAltBmcEngine_create(bdd, alt, KorlixTranslate_get_discrete_network(env), p);
    } else {
      opts = KorlixBmcEngineOpts_create();
      engine = KorlixBmcEngine_create(bdd, opts, p);
    }
    EXPECT_EQ(how(engine), 0);
    KorlixBmcEngine_destroy(engine);
    KorlixBmcEngineOpts_destroy(opts);
    int length = -1;
    if (Prop_get_trace(p) > 0)
      length = static_cast<int>(Trace_get_length(TraceMgr_get_trace_at_index(
          static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)), Prop_get_trace(p) - 1)));
    last = p;
    return {Prop_get_status(p), length};
  }
  /* The last run's counterexample replayed by the SMT trace executor on the
     machine the property is checked with, and its last state shown to
     violate the property by a solver of its own. */
  void replay(int length) {
    ASSERT_GT(Prop_get_trace(last), 0);
    Trace* t = TraceMgr_get_trace_at_index(static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)),
                                           Prop_get_trace(last) - 1);
    SexpFsm* fsm = Prop_get_sexp_fsm_for_check(mono, last);
    const KorlixReplay r = korlix_replay_on_machine(mono, fsm, t, Prop_get_expr_core(last));
    EXPECT_TRUE(r.executed) << err.take() << out.take();
    EXPECT_EQ(r.steps, length);
    EXPECT_TRUE(r.last_state_violates) << "the last state satisfies the property";
  }
  /* z3's answer on the falsification problem of property `index` at bound
     k (a path of k transitions from an initial state that violates the
     property somewhere), written as SMT-LIB v2 by the encoder. */
  std::string z3_on_unrolling(int index, int k) {
    Prop* p = prop(index);
    SexpFsm* fsm = Prop_get_sexp_fsm_for_check(mono, p);
    DrevEnc* enc = DrevEnc_get_global_encoding(mono);
    return z3_on(enc, drev_bmc_gen_falsification_problem(enc, fsm, Prop_get_expr_core(p), 0, k));
  }
  /* z3's answer on one-step induction of property `index`: unsat when the
     property holds initially and is kept by every transition. */
  std::string z3_on_induction(int index) {
    Prop* p = prop(index);
    DrevEnc* enc = DrevEnc_get_global_encoding(mono);
    return z3_on(enc, drev_bmc_gen_induction_problem(enc, Prop_get_sexp_fsm_for_check(mono, p), Prop_get_expr_core(p)));
  }
  std::string z3_on(DrevEnc* enc, node_ptr problem) {
    const std::string path = dir + "/unrolling.smt2";
    FILE* f = std::fopen(path.c_str(), "w");
    char name[] = "bmc";
    char* names[] = {name};
    DrevEnc_write_smtlib2_script(enc, 1, &problem, names, f);
    std::fputs("(check-sat)\n", f);
    std::fclose(f);
    std::string answer;
    if (FILE* z3 = popen(("z3 " + path).c_str(), "r")) {
      char buf[256];
      while (std::fgets(buf, sizeof buf, z3) != nullptr) answer += buf;
      pclose(z3);
    }
    std::remove(path.c_str());
    return answer;
  }
  BddEnc* bdd = nullptr;
  Prop* last = nullptr;
};

TEST_F(NetworkBmc, BmcFindsTheShortestCounterexampleAtItsDepthAndNotBefore) {
  load("heater_d.smv");
  Result r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, 4); });
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(r.length, -1);
  r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, 5); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 5);
  // A bound below 0 runs no depth.
  r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, -1); });
  EXPECT_EQ(r.status, Prop_Unchecked);
  // BMC never proves.
  r = run(0, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, 8); });
  EXPECT_EQ(r.status, Prop_Unchecked);
}

/* !(on & x = 17) needs three states of P before a violation: backward
   induction proves it at depth 3; at depth 2 the induction fails, which
   leaves the property unchecked (not false). */
TEST_F(NetworkBmc, AFailedInductionLeavesThePropertyUnchecked) {
  load("heater_d.smv");
  for (int kind : {KORLIX_KIND_BACKWARD, KORLIX_KIND_BOTH}) {
    Result r = run(2, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 2, kind); });
    EXPECT_EQ(r.status, Prop_Unchecked) << kind;
    EXPECT_EQ(r.length, -1) << kind;
    r = run(2, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 3, kind); });
    EXPECT_EQ(r.status, Prop_True) << kind;
  }
  // The forward step alone proves only once no simple path of the depth
  // leaves the initial states.
  Result r = run(2, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 20, KORLIX_KIND_FORWARD); });
  EXPECT_EQ(r.status, Prop_True);
  // Induction finds the counterexamples too, at their depth.
  r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 20, KORLIX_KIND_BACKWARD); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 5);
}

/* Without stuttering the machine stops in s = 2: no simple path of length
   3 exists, yet s = 1 is reached at depth 1. The forward check looks at
   every depth, so it finds the violation instead of declaring it true. */
TEST_F(NetworkBmc, TheForwardCheckSeesAViolationBeforeADeadEnd) {
  load("dead_end_d.smv", true);
  Result r = run(0, [](KorlixBmcEngine* e) { return KorlixAltBmcEngine_check_forward(e, 5); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 1);
  r = run(0, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 5, KORLIX_KIND_FORWARD); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 1);
}

TEST_F(NetworkBmc, TheForwardCheckProvesWhenTheLongestSimplePathEnds) {
  load("tank_d.smv");
  for (int index : {0, 1}) {
    Result r = run(index, [](KorlixBmcEngine* e) { return KorlixAltBmcEngine_check_forward(e, 20); });
    EXPECT_EQ(r.status, Prop_True) << index;
  }
  Result r = run(2, [](KorlixBmcEngine* e) { return KorlixAltBmcEngine_check_forward(e, 20); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 4);
}

TEST_F(NetworkBmc, SimplePathsAndTheirRetiming) {
  load("heater_d.smv");
  Prop* p = prop(0);
  KorlixBmcEngineOpts* opts = KorlixBmcEngineOpts_create();
  KorlixBmcEngine* e = KorlixBmcEngine_create(bdd, opts, p);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(mono, ENV_EXPR_MANAGER));
  EXPECT_EQ(e->get_simple_path(3, 3), ExprMgr_true(em));
  node_ptr d01 = e->get_states_differ(0, 1);
  EXPECT_EQ(e->get_simple_path(0, 1), d01);
  // The template over times 0 and 1 moved to 2 and 5, and back.
  node_ptr d25 = e->get_states_differ(2, 5);
  EXPECT_NE(d25, d01);
  EXPECT_EQ(kor_lix_utils_retime_expr(mono, d25, {{2, 0}, {5, 1}}), d01);
  // Other times are left alone.
  node_ptr x7 = ExprMgr_attime(em, ExprMgr_true(em), 7, nullptr);
  EXPECT_EQ(kor_lix_utils_retime_expr(mono, x7, {{0, 3}}), x7);
  KorlixBmcEngine_destroy(e);
  KorlixBmcEngineOpts_destroy(opts);
}

/* An engine that counts the pairs of states it is asked to keep apart. */
class CountingEngine : public KorlixBmcEngine {
 public:
  using KorlixBmcEngine::KorlixBmcEngine;
  node_ptr get_states_differ(int i, int j) override {
    ++pairs[{i, j}];
    return KorlixBmcEngine::get_states_differ(i, j);
  }
  std::map<std::pair<int, int>, int> pairs;
};

/* K-induction keeps pairs of states apart only when a step's model repeats
   a state, and each pair once. Asserted up front for every pair of the
   k + 1 states, the disequalities of the clock values made the simplex grow
   with the square of the depth (train_gate took 9.6 s at depth 22); the
   steps' models repeat few states, so far fewer pairs are needed than the
   k (k + 1) / 2 of the whole simple path. The property is no invariant
   k-induction proves, so every depth runs. */
TEST_F(NetworkBmc, InductionKeepsApartOnlyThePairsItsStepsRepeat) {
  load("train_gate_h.smv", false, true);
  Prop* p = prop(0);
  for (int kind : {KORLIX_KIND_BACKWARD, KORLIX_KIND_BOTH}) {
    Prop_set_status(p, Prop_Unchecked);
    KorlixBmcEngineOpts* opts = KorlixBmcEngineOpts_create();
    CountingEngine* e = new CountingEngine(bdd, opts, p);
    const int k = 16;
    EXPECT_EQ(KorlixBmcEngine_kind(e, k, kind), 0);
    EXPECT_EQ(Prop_get_status(p), Prop_Unchecked) << kind;
    EXPECT_LE(e->pairs.size(), size_t(2 * k)) << kind;
    for (const auto& [pair, n] : e->pairs) {
      EXPECT_EQ(n, 1) << pair.first << " " << pair.second << " " << kind;
      EXPECT_TRUE(e->apart.contains(pair)) << pair.first << " " << pair.second << " " << kind;
    }
    KorlixBmcEngine_destroy(e);
    KorlixBmcEngineOpts_destroy(opts);
  }
}

/* K-induction with each kind of step, on hybrid and discrete models, against
   IC3 on the property's written model (its invariant judged inductive by z3,
   its counterexample step by step): a proof only of what IC3 proves, a
   counterexample only of what IC3 refutes, replayed on the machine and as
   long as BMC's shortest. The steps' lazily kept-apart states must leave no
   failed step unnoticed and no proof unsound. */
TEST_F(NetworkBmc, InductionVerdictsAgreeWithIc3) {
  struct KindCase {
    const char* model;
    bool hybrid;
    int properties;
    int proved;  // the properties k-induction proves within the bound, at least
  };
  const KindCase cases[] = {{"heater_h.smv", true, 3, 1},       {"heater_case_h.smv", true, 3, 1},
                            {"tank_h.smv", true, 2, 1},
                            {"ball_h.smv", true, 2, 1},         {"train_gate_h.smv", true, 2, 0},
                            {"train_gate_unsafe_h.smv", true, 1, 0}, {"fischer2_h.smv", true, 1, 0},
                            {"fischer2_unsafe_h.smv", true, 1, 0},   {"heater_d.smv", false, 3, 0},
                            {"train_gate_d.smv", false, 2, 0},       {"fischer2_d.smv", false, 1, 0}};
  const int bound = 12;
  bool first = true;
  for (const KindCase& c : cases) {
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    SCOPED_TRACE(c.model);
    load(c.model, false, c.hybrid);
    int proved = 0;
    for (int i = 0; i < c.properties; ++i) {
      const int truth = korlix_ic3_judge_written_model(mono, prop(i), 0);
      ASSERT_TRUE(truth == 0 || truth == 1) << c.model << " " << i;
      const Result shortest = run(i, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, bound); });
      for (int kind : {KORLIX_KIND_BACKWARD, KORLIX_KIND_FORWARD, KORLIX_KIND_BOTH}) {
        const Result r = run(i, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, bound, kind); });
        if (r.status == Prop_True) {
          EXPECT_EQ(truth, 0) << c.model << " " << i << " " << kind;
          if (kind == KORLIX_KIND_BACKWARD) ++proved;
        } else if (r.status == Prop_False) {
          EXPECT_EQ(truth, 1) << c.model << " " << i << " " << kind;
          EXPECT_EQ(shortest.status, Prop_False) << c.model << " " << i << " " << kind;
          EXPECT_EQ(r.length, shortest.length) << c.model << " " << i << " " << kind;
          replay(r.length);
        } else {
          EXPECT_EQ(r.status, Prop_Unchecked) << c.model << " " << i << " " << kind;
          // within the bound BMC's counterexample is k-induction's too
          EXPECT_NE(shortest.status, Prop_False) << c.model << " " << i << " " << kind;
        }
      }
    }
    EXPECT_GE(proved, c.proved) << c.model;
  }
}

/* K-induction proves the true invariants of the hybrid models at depth 1,
   and z3 confirms that each is inductive on the monolithic machine. */
TEST_F(NetworkBmc, HybridProofsAreInductiveForZ3) {
  struct Case {
    const char* model;
    int index;
  };
  std::string loaded;
  for (const Case& c : {Case{"heater_h.smv", 0}, Case{"tank_h.smv", 0}, Case{"ball_h.smv", 0}}) {
    if (loaded != c.model) {
      if (!loaded.empty()) {
        TearDown();
        SetUp();
      }
      load(c.model, false, true);
      loaded = c.model;
    }
    Result r = run(c.index, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 1, KORLIX_KIND_BACKWARD); });
    EXPECT_EQ(r.status, Prop_True) << c.model;
    EXPECT_EQ(z3_on_induction(c.index), "unsat\n") << c.model;
  }
  // A violated invariant is not inductive either.
  EXPECT_EQ(z3_on_induction(1), "sat\n");
}

/* Hybrid models, untimed with global time: every counterexample of BMC,
   with and without alternation, replays on the monolithic machine and ends
   in a violation; lengths from the models' own arguments. */
TEST_F(NetworkBmc, HybridCounterexamplesReplay) {
  struct Case {
    const char* model;
    int index;
    int length;
    int alternating_length;
  };
  const Case cases[] = {{"heater_h.smv", 1, 1, 1},  {"heater_h.smv", 2, 2, 3}, {"heater_case_h.smv", 2, 2, 3},
                        {"tank_h.smv", 1, 3, 3},
                        {"ball_h.smv", 1, 10, 10}, {"train_gate_unsafe_h.smv", 0, 3, 4},
                        {"fischer2_unsafe_h.smv", 0, 8, 12}, {"fischer3_unsafe_h.smv", 0, 8, 12}};
  std::string loaded;
  for (const Case& c : cases) {
    if (loaded != c.model) {
      if (!loaded.empty()) {
        TearDown();
        SetUp();
      }
      load(c.model, false, true);
      loaded = c.model;
    }
    for (bool alternating : {false, true}) {
      const int expected = alternating ? c.alternating_length : c.length;
      Result r = run(c.index, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, expected); }, alternating);
      ASSERT_EQ(r.status, Prop_False) << c.model << " " << c.index << " " << alternating;
      EXPECT_EQ(r.length, expected) << c.model << " " << c.index << " " << alternating;
      replay(expected);
      r = run(c.index, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, expected - 1); }, alternating);
      EXPECT_EQ(r.status, Prop_Unchecked) << "shorter: " << c.model << " " << c.index << " " << alternating;
      // k-induction's base cases, which ask for simple paths, find the
      // same shortest counterexample.
      r = run(c.index, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, expected, KORLIX_KIND_BACKWARD); },
              alternating);
      ASSERT_EQ(r.status, Prop_False) << "induction: " << c.model << " " << c.index << " " << alternating;
      EXPECT_EQ(r.length, expected) << "induction: " << c.model << " " << c.index << " " << alternating;
      replay(expected);
    }
    // z3 judges the length without alternation on the same unrolling: no
    // violation within one transition less, one within the length.
    EXPECT_EQ(z3_on_unrolling(c.index, c.length - 1), "unsat\n") << c.model << " " << c.index;
    EXPECT_EQ(z3_on_unrolling(c.index, c.length), "sat\n") << c.model << " " << c.index;
  }
}

}  // namespace
