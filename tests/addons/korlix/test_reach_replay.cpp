// Incremental reachability's counterexamples as runs of the network: the
// merge of the processes' local steps (a table of local sequences, runs and
// sequences that are no run), and on hybrid models untimed with local time
// every counterexample of every mode replayed by the SMT trace executor on
// the monolithic machine of the same network (built by the async-to-sync
// translation, a path of its own), its last state shown to violate the
// property by a solver of its own. Properties the engine does not reach are
// judged by IC3 on that machine.
#include <map>
#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/reach/KorlixReachRun.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cmd/cmd.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"
#include "korlix_replay.h"

namespace {

/* ------------------------------------------------------------ the merge */

class ReachInterleave : public KorlixTest {
 protected:
  node_ptr ev(const char* name) { return node_env_find_atom(env, name); }
  /* A local step from a word: "a" taken alone, "-" the idle event, "A3"
     the shared event a with stamp 3. */
  KorlixReachLocalStep step(const std::string& w) {
    KorlixReachLocalStep s;
    if (w == "-") {
      s.event = ev("stutter");
      s.stutter = true;
    } else if (std::isupper(static_cast<unsigned char>(w[0]))) {
      s.event = ev(std::string(1, static_cast<char>(std::tolower(w[0]))).c_str());
      s.shared = true;
      s.stamp = std::stol(w.substr(1));
    } else {
      s.event = ev(w.c_str());
    }
    return s;
  }
  /* The run as text: one "p:i" group per move, processes by index. */
  std::string merge(const std::vector<std::vector<std::string>>& words) {
    std::vector<std::vector<KorlixReachLocalStep>> local;
    for (const auto& seq : words) {
      local.emplace_back();
      for (const std::string& w : seq) local.back().push_back(step(w));
    }
    // Every process shares a with each other, b only between 0 and 1.
    auto partner = [&](int a, node_ptr e, int b) -> node_ptr {
      if (e == ev("a")) return ev("a");
      if (e == ev("b") && a + b == 1) return ev("b");
      return nullptr;
    };
    std::vector<KorlixReachMove> run;
    if (!kor_lix_reach_interleave(local, partner, &run)) return "no run";
    std::string text;
    for (const KorlixReachMove& m : run) {
      text += text.empty() ? "" : " ";
      for (size_t i = 0; i < m.size(); ++i)
        text += (i > 0 ? "+" : "") + std::to_string(m[i].first) + ":" + std::to_string(m[i].second);
    }
    return text;
  }
};

TEST_F(ReachInterleave, LocalStepsAndOccurrencesMergeIntoOneRun) {
  struct Case {
    std::vector<std::vector<std::string>> local;
    const char* run;
  };
  const Case cases[] = {
      {{{"x", "y"}}, "0:0 0:1"},
      // Steps taken alone go first, idle steps are no steps of the run.
      {{{"x", "-", "y"}, {"-", "z"}}, "0:0 0:2 1:1"},
      // A shared occurrence waits until both processes are at it.
      {{{"x", "A1", "y"}, {"A1", "z"}}, "0:0 0:1+1:0 0:2 1:1"},
      // Occurrences in the order of their stamps.
      {{{"A1", "B2"}, {"A1", "B2"}}, "0:0+1:0 0:1+1:1"},
      {{{"A1", "A2"}, {"A1", "A2"}, {"A1", "A2"}}, "0:0+1:0+2:0 0:1+1:1+2:1"},
      {{{"B1", "A5"}, {"B1", "x", "A5"}, {"A5"}}, "0:0+1:0 1:1 0:1+1:2+2:0"},
      // Opposite orders in two processes, a partner that never takes its
      // event, two stamps for one occurrence: no run.
      {{{"A1", "B2"}, {"B2", "A1"}}, "no run"},
      {{{"A1"}, {"x"}}, "no run"},
      {{{"A1"}, {"A2"}}, "no run"},
      // Equal stamps of two occurrences of one process: the order of its
      // steps decides.
      {{{"A1", "B1"}, {"A1", "B1"}}, "0:0+1:0 0:1+1:1"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    EXPECT_EQ(merge(c.local), c.run);
  }
}

/* ----------------------------------------------------------- the replay */

class ReachReplay : public KorlixTest {
 protected:
  void load(const std::string& model) {
    read_source("tests/e2e/korlix/bmc/" + model);  // stops the test when it is not there
    const std::string path = test_util::source_dir() + "/tests/e2e/korlix/bmc/" + model;
    run_or_stop({"korlix_read_model -i " + path, "korlix_compile_model", "korlix_untime_network -m timestamps",
                 "korlix_async2sync_network", "korlix_net2mono"});
    disc = KorlixTranslate_get_disc_env(env);
    mono = KorlixTranslate_get_net2mono_env(env);
    ASSERT_NE(DrevEnc_get_global_encoding(mono), nullptr) << err.take();
  }
  PropDb* props() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
  TraceMgr* traces(VamorEnv* e) { return static_cast<TraceMgr*>(VamorEnv_get_value(e, ENV_TRACE_MGR)); }
  /* Property `index` carried into the monolithic environment. */
  Prop* mono_prop(int index) {
    KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
    Prop* t = KorlixTranslate_translate_prop(env, nullptr, map, PropDb_get_prop_at_index(props(), index));
    KorlixTranslateMap_destroy(map);
    return t;
  }

  /* The discrete trace carried onto the monolithic machine: every variable
     of the machine from the discrete variable it copies; an event variable
     from the stuttering network's event variable of its process (the one
     with the idle event). */
  Trace* to_mono(Trace* t, SexpFsm* fsm) {
    KorlixTranslateMap* a2s = KorlixTranslateBase_get_map(KorlixTranslate_get_async2sync(env));
    KorlixTranslateMap* n2m = KorlixTranslateBase_get_map(KorlixTranslate_get_net2mono(env));
    KorlixTranslateMap* stut = KorlixTranslateBase_get_map(KorlixTranslate_get_async2stutter(env));
    SymbTable* st = SexpFsm_get_symb_table(fsm);
    NodeList_ptr symbols = SexpFsm_get_symbols_list(fsm);
    Trace* result = Trace_create(st, "replay", TRACE_TYPE_CNTEXAMPLE, symbols, false);
    std::map<node_ptr, node_ptr> source;
    for (ListIter_ptr it = NodeList_first_iter(symbols); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
      node_ptr v = NodeList_elem_at(symbols, it);
      if (!SymbTable_is_symbol_var(st, v)) continue;
      node_ptr s = KorlixTranslateMap_get_dst2src_expr(n2m, v);
      if (s != nullptr) s = KorlixTranslateMap_get_dst2src_expr(a2s, s);
      if (s == nullptr) continue;
      if (node_ptr renamed = KorlixTranslateMap_get_src2dst_expr(stut, s); renamed != nullptr) s = renamed;
      source[v] = s;
    }
    TraceIter d = Trace_first_iter(result);
    for (TraceIter i = Trace_first_iter(t); !TraceIter_is_end(i); i = Trace_iter_get_next(i)) {
      if (i != Trace_first_iter(t)) d = Trace_append_step(result);
      for (const auto& [v, s] : source)
        if (node_ptr value = Trace_step_get_value(t, i, s)) Trace_step_put_value(result, d, v, e2e_port_expr(disc, mono, value));
    }
    return result;
  }

  /* Runs the command on property `index` alone; the verdict, and for a
     reached target its counterexample replayed. Returns the run's length
     (-1 when the target is not reached). */
  int check_and_replay(const std::string& flags, int index) {
    Prop* user = PropDb_get_prop_at_index(props(), index);
    Prop_set_status(user, Prop_Unchecked);
    const int before = TraceMgr_get_size(traces(disc));
    const std::string line = "korlix_check_reachability_incr -k 9 -n " + std::to_string(index) + " " + flags;
    EXPECT_EQ(Cmd_execute_command_line(env, line.c_str()), 0) << line << err.take();
    if (Prop_get_status(user) != Prop_False) {
      EXPECT_EQ(TraceMgr_get_size(traces(disc)), before) << "a trace without a verdict";
      return -1;
    }
    EXPECT_EQ(TraceMgr_get_size(traces(disc)), before + 1);
    Trace* local = TraceMgr_get_trace_at_index(traces(disc), TraceMgr_get_size(traces(disc)) - 1);
    Prop* p = mono_prop(index);
    SexpFsm* fsm = Prop_get_sexp_fsm_for_check(mono, p);
    Trace* t = to_mono(local, fsm);
    const KorlixReplay r = korlix_replay_on_machine(mono, fsm, t, Prop_get_expr_core(p));
    EXPECT_TRUE(r.executed) << err.take() << out.take();
    EXPECT_EQ(r.steps, static_cast<int>(Trace_get_length(t)));
    EXPECT_TRUE(r.last_state_violates) << "the last state satisfies the property";
    const int length = static_cast<int>(Trace_get_length(t));
    Trace_destroy(t);
    return length;
  }
  /* IC3's verdict on property `index` ("true", "false", "unknown"). */
  std::string ic3(int index) {
    Prop* user = PropDb_get_prop_at_index(props(), index);
    Prop_set_status(user, Prop_Unchecked);
    const std::string line = "korlix_check_invar_ic3 -n " + std::to_string(index);
    EXPECT_EQ(Cmd_execute_command_line(env, line.c_str()), 0) << line << err.take();
    const Prop_Status s = Prop_get_status(user);
    Prop_set_status(user, Prop_Unchecked);
    return s == Prop_True ? "true" : s == Prop_False ? "false" : "unknown";
  }

  VamorEnv* disc = nullptr;
  VamorEnv* mono = nullptr;
};

const char* const kModes[] = {"-b", "", "-j", "-b -c ground", "-c ground", "-b -s nosync", "-b -s global",
                              "-s global", "-b -s delayed", "-s delayed -c ground", "-b -c ufdtc", "-b -f", "-b -o"};

/* The lengths of korlix_check_invar_bmc's shortest counterexamples on the
   same monolithic machines (tests/e2e/test_korlix_reach.cpp compares them
   with BMC run beside), -1 for a property it does not refute. */
struct Expect {
  const char* model;
  std::vector<int> length;  // per property
};

TEST_F(ReachReplay, EveryCounterexampleOfEveryModeIsAShortestRunOfTheNetwork) {
  const Expect models[] = {
      {"train_gate_unsafe_h.smv", {4}},
      {"heater_h.smv", {-1, 1, 2}},
      // The lockstep search's hit merges into a run of 5 moves.
      {"link_cond_h.smv", {3, -1}},
      // The processes synchronise at time 1/2.
      {"half_sync_h.smv", {3, -1}},
  };
  for (const Expect& m : models) {
    SCOPED_TRACE(m.model);
    TearDown();
    SetUp();
    load(m.model);
    for (size_t i = 0; i < m.length.size(); ++i) {
      SCOPED_TRACE(i);
      for (const char* flags : kModes) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(check_and_replay(flags, static_cast<int>(i)), m.length[i]) << out.take();
      }
    }
  }
}

// Three processes (two of them synchronising with the lock, each on events
// of its own): the run interleaves their occurrences. The searches' hits
// merge into runs of 15 to 18 moves; the shortest has 12, as BMC's.
TEST_F(ReachReplay, FischersCounterexampleIsAShortestRunOfTheNetwork) {
  load("fischer2_unsafe_h.smv");
  for (const char* flags : {"-b", "", "-b -c ground", "-s global"}) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(check_and_replay(flags, 0), 12) << out.take();
  }
}

// The synchronisation's condition decides: the sender must count to the
// receiver's wanted value first (3 steps of its own, at least 3 of the run),
// and the state with the receiver served and the count below it, reached
// in one step of each process when the condition is left out, is never
// reached (IC3 proves it).
TEST_F(ReachReplay, TheLinkConditionOfASynchronisationIsKept) {
  load("link_cond_h.smv");
  EXPECT_EQ(ic3(1), "true");
  for (const char* flags : kModes) {
    SCOPED_TRACE(flags);
    EXPECT_EQ(check_and_replay(flags, 0), 3) << out.take();
    EXPECT_EQ(check_and_replay(flags, 1), -1) << out.take();
  }
}

}  // namespace
