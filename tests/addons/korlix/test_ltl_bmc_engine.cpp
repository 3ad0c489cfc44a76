// The SMT bounded LTL engine on discrete models taken through the whole
// pipeline (compiled as discrete, synchronised, made monolithic), against
// the framework run on the same model as its own tool: the BDD LTL check
// decides each verdict, and the SAT-based BMC of the framework gives the
// length of the shortest counterexample, which ours must equal (bounds are
// tried from 0 up). Every counterexample must be a path of the machine
// (replayed by the framework's trace executor in the monolithic
// environment).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcLtlCheck.h"
#include "addons/drevlin/bmc/sbmc/drevSbmc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/bmc/bmcUtils.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "korlix_fixture.h"
#include "smt/dpll/dpll_test_util.h"

namespace {

/* Models of the corpus, each with the arguments for its verdicts. */
struct Case {
  const char* name;
  const char* model;
  // the properties use past operators, which only SBMC translates: the
  // tableau engine must refuse them
  bool past = false;
};

const Case kCases[] = {
    // x counts 0..5 and wraps; b toggles. G (x < 5) fails when x reaches 5
    // (bound 5); G F (x = 0) holds (the wrap comes every six steps); F G b
    // fails (b toggles forever: a lasso of two states); X X (x = 2) holds at
    // the start; x = 0 U x = 1 holds; F (x = 6) fails (6 is never reached:
    // the lasso is the whole cycle, bound 6).
    {"counter",
     "MODULE main\n"
     "VAR x : 0..8; b : boolean;\n"
     "ASSIGN init(x) := 0; init(b) := FALSE;\n"
     "next(x) := case x < 5 : x + 1; TRUE : 0; esac;\n"
     "next(b) := !b;\n"
     "LTLSPEC G (x < 5)\n"
     "LTLSPEC G F (x = 0)\n"
     "LTLSPEC F G b\n"
     "LTLSPEC X X (x = 2)\n"
     "LTLSPEC (x = 0) U (x = 1)\n"
     "LTLSPEC F (x = 6)\n"
     "LTLSPEC G (b -> X !b)\n"
     "LTLSPEC G (x = 3 -> F x = 1)\n"},
    // A free choice: y moves up by one when go holds, up to 3. F (y = 3)
    // fails by never choosing go (a one-state lasso at bound 1); once 3, y
    // stays; (y < 3) V (y = 0) holds (y < 3 is true at once, with y = 0);
    // from 1, y stays or moves to 2; choosing go infinitely often reaches 3.
    {"choice",
     "MODULE main\n"
     "VAR y : 0..3; go : boolean;\n"
     "ASSIGN init(y) := 0;\n"
     "next(y) := case go & y < 3 : y + 1; TRUE : y; esac;\n"
     "LTLSPEC F (y = 3)\n"
     "LTLSPEC G (y = 3 -> G y = 3)\n"
     "LTLSPEC (y < 3) V (y = 0)\n"
     "LTLSPEC G (y = 1 -> X (y = 1 | y = 2))\n"
     "LTLSPEC G F go -> F y = 3\n"},
    // Integers with arithmetic the SMT encoder keeps native: n doubles until
    // it passes 40, then restarts at 1.
    {"doubling",
     "MODULE main\n"
     "VAR n : 0..100;\n"
     "ASSIGN init(n) := 1; next(n) := case n > 40 : 1; TRUE : n * 2; esac;\n"
     "LTLSPEC G (n != 64)\n"
     "LTLSPEC G (n != 32)\n"
     "LTLSPEC G F (n = 1)\n"
     "LTLSPEC F G (n > 2)\n"},
    // Past operators on the counter of the first case. Hold: at x = 3 the
    // value two steps back is 1; a 0 after the start follows a 5; b (first
    // true at x = 1) has x = 1 in its past; at x = 2, !b has held since
    // x = 1; infinitely often x = 1 comes right after 5, 0 (the second lap
    // on, which needs the loop unrolled by the past depth). Fail: H (x = 0)
    // at once (bound 1); at x = 2 the previous value is 1 (bound 2); b at
    // step 1 has !b before it (bound 1); the second 0 has a past of 1..5
    // (bound 6); and from the second lap on, every x = 1 has 5 two steps
    // back, so F G of its negation fails on the loop.
    {"past",
     "MODULE main\n"
     "VAR x : 0..8; b : boolean;\n"
     "ASSIGN init(x) := 0; init(b) := FALSE;\n"
     "next(x) := case x < 5 : x + 1; TRUE : 0; esac;\n"
     "next(b) := !b;\n"
     "LTLSPEC G (x = 3 -> Y Y (x = 1))\n"
     "LTLSPEC G H (x = 0)\n"
     "LTLSPEC G ((x = 0 & Y TRUE) -> Y (x = 5))\n"
     "LTLSPEC G (b -> O (x = 1))\n"
     "LTLSPEC G (x = 2 -> (!b S x = 1))\n"
     "LTLSPEC G (x = 2 -> Y (x = 0))\n"
     "LTLSPEC G (b -> Y b)\n"
     "LTLSPEC G (x = 0 -> H (x = 0))\n"
     "LTLSPEC G F (x = 1 & Y (x = 0) & Y Y (x = 5))\n"
     "LTLSPEC F G !(x = 1 & Y Y (x = 5))\n",
     true},
};

const int kBound = 9;

std::string vamor(const std::string& dir, const std::string& script) {
  std::ofstream(dir + "/oracle.cmd") << script;
  std::string out;
  dpll_test::run_program({test_util::bin_dir() + "/vamor", "-quiet", "-source", dir + "/oracle.cmd"}, &out, dir);
  return out;
}

int count_lines(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (size_t pos = 0; (pos = text.find(prefix, pos)) != std::string::npos; pos += prefix.size()) ++n;
  return n;
}

class LtlBmcEngine : public KorlixTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LtlBmcEngine, VerdictsAndShortestCounterexamplesAgreeWithTheFramework) {
  {
    const Case& c = GetParam();
    const std::string model = write_file(std::string(c.name) + ".smv", c.model);
    const std::string pipeline = "korlix_read_model -i " + model +
                                 "\nkorlix_compile_model -d\nkorlix_async2sync_network\nkorlix_net2mono\n";
    for (const char* line : {"korlix_read_model -i ", "korlix_compile_model -d", "korlix_async2sync_network",
                             "korlix_net2mono"}) {
      std::string cmd = line;
      if (cmd.back() == ' ') cmd += model;
      ASSERT_EQ(Cmd_execute_command_line(env, cmd.c_str()), 0) << cmd << "\n" << err.take();
    }
    VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
    ASSERT_NE(mono, nullptr);
    ASSERT_TRUE(VamorEnv_get_flag(mono, "env_drev_is_built")) << err.take();
    // The engine prints through the monolithic environment's own streams.
    auto* mono_streams = static_cast<StreamMgr*>(VamorEnv_get_value(mono, ENV_STREAM_MANAGER));
    StreamMgr_set_output_stream(mono_streams, out.file());
    StreamMgr_set_error_stream(mono_streams, err.file());
    auto* db = static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB));
    KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);

    // A counterexample is a path of the monolithic machine of `length`
    // transitions, replayed by the SMT trace executor, and a lasso where one
    // is needed.
    auto replay = [&](int trace, int length, bool lasso, const std::string& printed) {
      ASSERT_GT(trace, 0) << printed;
      auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR));
      Trace_ptr cex = TraceMgr_get_trace_at_index(traces, trace - 1);
      EXPECT_EQ(int(Trace_get_length(cex)), length) << printed;
      SMTCompleteTraceExecutor* exec =
          SMTCompleteTraceExecutor_create(KorlixTranslate_get_monolithic_fsm(env), DrevEnc_get_global_encoding(mono));
      int steps = -1;
      EXPECT_TRUE(CompleteTraceExecutor_execute(exec, cex, &steps)) << printed << err.take();
      EXPECT_EQ(steps, length);
      SMTCompleteTraceExecutor_destroy(exec);
      if (!lasso) return;
      bool loops = false;
      for (TraceIter it = Trace_first_iter(cex); !TraceIter_is_end(it); it = Trace_iter_get_next(it))
        loops = loops || (it != Trace_last_iter(cex) && Trace_step_is_loopback(cex, it));
      EXPECT_TRUE(loops) << printed;
    };
    int falsified = 0;
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      Prop* p = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(p) != Prop_Ltl) continue;
      SCOPED_TRACE("property " + std::to_string(i));
      // The oracles, on the model as the framework reads it.
      const std::string bdd = vamor(dir, "read_model -i " + model + "\ngo\ncheck_ltlspec -n " +
                                             std::to_string(i) + "\nquit\n");
      ASSERT_TRUE(contains(bdd, "is true") || contains(bdd, "is false")) << bdd;
      const bool holds = contains(bdd, "is true");
      const std::string sat = vamor(dir, "read_model -i " + model + "\ngo_bmc\ncheck_ltlspec_bmc -k " +
                                             std::to_string(kBound) + " -n " + std::to_string(i) + "\nquit\n");
      // The framework's BMC tries the bounds from 0 up: the first one with a
      // counterexample is the number of bounds it found empty before.
      ASSERT_EQ(contains(sat, "is false"), !holds) << sat;
      const int sat_len = count_lines(sat, "-- no counterexample found with bound");
      // A lasso is needed exactly when no loop-free path violates the
      // property within the bound.
      const bool lasso =
          !holds && !contains(vamor(dir, "read_model -i " + model + "\ngo_bmc\ncheck_ltlspec_bmc -l X -k " +
                                             std::to_string(kBound) + " -n " + std::to_string(i) + "\nquit\n"),
                              "is false");

      Prop* translated = KorlixTranslate_translate_prop(env, nullptr, map, p);
      ASSERT_NE(translated, nullptr);
      // SBMC first, on a copy of the property: both engines must agree.
      Prop* copy = Prop_create_from_expr(mono, Prop_get_expr_core(translated), Prop_Ltl);
      Prop_set_scalar_sexp_fsm(copy, Prop_get_scalar_sexp_fsm(translated));
      out.take();
      ASSERT_EQ(drev_sbmc_check_ltl_incr(mono, copy, kBound, true, false), 0) << err.take();
      const std::string sbmc = out.take();
      EXPECT_EQ(Prop_get_status(copy), holds ? Prop_Unchecked : Prop_False) << sbmc;
      EXPECT_EQ(count_lines(sbmc, "-- no counterexample found with bound"), holds ? kBound + 1 : sat_len) << sbmc;
      if (!holds) replay(Prop_get_trace(copy), sat_len, lasso, sbmc);
      Prop_destroy(copy);

      out.take();
      if (c.past) {
        // refused, through the error manager, with the property unchecked
        EXPECT_EQ(drev_bmc_check_ltl(mono, translated, kBound, Bmc_Utils_GetAllLoopbacks(), -1, false, 0, nullptr), 1);
        EXPECT_TRUE(contains(err.take(), "past-time")) << out.take();
        EXPECT_EQ(Prop_get_status(translated), Prop_Unchecked);
        if (!holds) ++falsified;
        continue;
      }
      ASSERT_EQ(drev_bmc_check_ltl(mono, translated, kBound, Bmc_Utils_GetAllLoopbacks(), -1, false, 0, nullptr), 0)
          << err.take();
      const std::string ours = out.take();
      const int unsat_lines = count_lines(ours, "-- no counterexample found with bound");
      if (holds) {
        EXPECT_EQ(Prop_get_status(translated), Prop_Unchecked) << ours;
        EXPECT_EQ(unsat_lines, kBound + 1) << ours;
        continue;
      }
      ASSERT_EQ(Prop_get_status(translated), Prop_False) << ours;
      // The first satisfiable bound is the number of bounds found empty.
      EXPECT_EQ(unsat_lines, sat_len) << ours << "\nframework:\n" << sat;
      ++falsified;
      EXPECT_TRUE(contains(ours, "is false")) << ours;
      // The counterexample is a path of the monolithic machine, replayed by
      // the SMT trace executor, and a lasso where the framework's is one.
      replay(Prop_get_trace(translated), unsat_lines, lasso, ours);
    }
    // every model of the corpus has a property that fails
    EXPECT_GT(falsified, 0);
    KorlixTranslateMap_destroy(map);
    StreamMgr_detach_output_stream(mono_streams);
    StreamMgr_detach_error_stream(mono_streams);
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, LtlBmcEngine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
