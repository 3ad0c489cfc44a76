// The invariant algorithms of the SMT add-on, interpolation included, each
// run by the dispatcher on the same properties of the monolithic machines of
// discrete networks: no two algorithms contradict each other, every counterexample has the
// shortest length (the models' own arguments, judged by the BDD engine in
// the end-to-end tests), the proofs come from the algorithms that can prove,
// and a failed one-step induction leaves the property unchecked.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "addons/drevlin/bmc/drevBmcInvar.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "korlix_mono_fixture.h"

namespace {

class DrevInvarCheck : public KorlixMonoTest {
 protected:
  /* Loads `model` in a fresh framework unless it is the one loaded. */
  void switch_to(const std::string& model, std::string& loaded) {
    if (loaded == model) return;
    if (!loaded.empty()) {
      TearDown();
      SetUp();
    }
    load(model);
    loaded = model;
  }
  /* The verdict of algorithm `code` on property `index`: "true", "false N"
     or "unknown"; the property starts unchecked each time. */
  std::string verdict(int index, int code, int k = 12) {
    Prop* p = prop(index);
    Prop_set_status(p, Prop_Unchecked);
    Prop_set_trace(p, 0);
    EXPECT_EQ(Drevlin_bmc_check_invar(mono, p, k, 1, code, true, false, false, 0, nullptr), 0) << code;
    switch (Prop_get_status(p)) {
      case Prop_True: return "true";
      case Prop_Unchecked: return "unknown";
      case Prop_False: {
        if (Prop_get_trace(p) == 0) return "false (no trace)";
        Trace* t = TraceMgr_get_trace_at_index(static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)),
                                               Prop_get_trace(p) - 1);
        return "false " + std::to_string(Trace_get_length(t));
      }
      default: return "?";
    }
  }
};

struct Expected {
  const char* model;
  int index;
  const char* truth;  // "true" or "false N"
  bool one_inductive;  // proved by one-step induction
};

const Expected EXPECTED[] = {
    {"heater_d.smv", 0, "true", true},     {"heater_d.smv", 1, "false 5", false},
    {"heater_d.smv", 2, "true", false},    {"tank_d.smv", 0, "true", true},
    {"tank_d.smv", 1, "true", true},       {"tank_d.smv", 2, "false 4", false},
    {"ball_d.smv", 0, "true", true},       {"ball_d.smv", 1, "false 5", false},
    {"train_gate_d.smv", 0, "true", false}, {"train_gate_d.smv", 1, "false 5", false},
};

TEST_F(DrevInvarCheck, TheFiveAlgorithmsAgree) {
  std::string loaded;
  for (const Expected& e : EXPECTED) {
    switch_to(e.model, loaded);
    const std::string truth = e.truth;
    const bool holds = truth == "true";
    // Classic one-step induction proves or says nothing: never false.
    EXPECT_EQ(verdict(e.index, DREV_BMC_INVAR_CLASSIC), holds && e.one_inductive ? "true" : "unknown")
        << e.model << " " << e.index;
    // Falsification finds the violations only, at their shortest length.
    EXPECT_EQ(verdict(e.index, DREV_BMC_INVAR_FALSIFICATION), holds ? "unknown" : truth) << e.model << " " << e.index;
    // The inductions with simple paths prove the true ones within the bound
    // and find the shortest counterexamples of the others.
    for (int code : {DREV_BMC_INVAR_EEN_SORENSSON, DREV_BMC_INVAR_DUAL, DREV_BMC_INVAR_ZIGZAG})
      EXPECT_EQ(verdict(e.index, code), truth) << e.model << " " << e.index << " code " << code;
  }
}

TEST_F(DrevInvarCheck, BoundsBelowTheProofOrTheCounterexampleGiveNoVerdict) {
  load("heater_d.smv");
  // !(on & x = 17) is 3-inductive and not 2-inductive.
  for (int code : {DREV_BMC_INVAR_EEN_SORENSSON, DREV_BMC_INVAR_DUAL, DREV_BMC_INVAR_ZIGZAG}) {
    EXPECT_EQ(verdict(2, code, 2), "unknown") << code;
    EXPECT_EQ(verdict(2, code, 3), "true") << code;
    EXPECT_EQ(verdict(1, code, 4), "unknown") << code;
  }
  EXPECT_EQ(verdict(1, DREV_BMC_INVAR_FALSIFICATION, 4), "unknown");
}

/* With a file-name template the problems are written in SMT-LIB (v1), one
   file per problem and bound; dump-only runs decide nothing. */
TEST_F(DrevInvarCheck, DumpOnlyWritesTheProblems) {
  load("heater_d.smv");
  Prop* p = prop(1);
  Prop_set_status(p, Prop_Unchecked);
  const std::string tmpl = dir + "/p@n_k@k";
  EXPECT_EQ(Drevlin_bmc_check_invar(mono, p, 2, 1, DREV_BMC_INVAR_EEN_SORENSSON, false, true, false, 2, tmpl.c_str()),
            0);
  EXPECT_EQ(Drevlin_bmc_check_invar(mono, p, 1, 1, DREV_BMC_INVAR_CLASSIC, false, true, false, 2, tmpl.c_str()), 0);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  const std::string n = std::to_string(Prop_get_index(p));
  for (const std::string& file :
       {"p" + n + "_k0_bmc_base_.smtlib", "p" + n + "_k2_bmc_step_.smtlib", "p" + n + "_k1_bmc_classic.smtlib"}) {
    std::ifstream in(dir + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("(benchmark"), std::string::npos) << file;
    std::remove((dir + "/" + file).c_str());
  }
}

/* The falsification that builds one problem per window finds the same
   shortest counterexample as the incremental one with windows of one
   bound; wider windows report a path to the window's end. */
TEST_F(DrevInvarCheck, NonIncrementalFalsification) {
  load("heater_d.smv");
  auto falsify = [&](int step, bool incremental) {
    Prop* p = prop(1);
    Prop_set_status(p, Prop_Unchecked);
    Prop_set_trace(p, 0);
    EXPECT_EQ(Drevlin_bmc_check_invar(mono, p, 12, step, DREV_BMC_INVAR_FALSIFICATION, incremental, false, false, 0,
                                      nullptr),
              0);
    EXPECT_EQ(Prop_get_status(p), Prop_False);
    if (Prop_get_trace(p) == 0) return -1;
    return static_cast<int>(Trace_get_length(TraceMgr_get_trace_at_index(
        static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)), Prop_get_trace(p) - 1)));
  };
  EXPECT_EQ(falsify(1, false), 5);
  EXPECT_EQ(falsify(4, false), 7);  // windows 0..3 and 4..7
  EXPECT_EQ(falsify(4, true), 7);
}

// The interpolation engines refute with the shortest counterexample and
// never prove a violated property; McMillan's proves every property that
// holds within the bound, the sequence all but the train and gate's mutual
// exclusion (its interpolants do not close within 12 bounds).
TEST_F(DrevInvarCheck, TheInterpolationEnginesAgreeWithTheOthers) {
  std::string loaded;
  int sequence_proofs = 0;
  for (const Expected& e : EXPECTED) {
    switch_to(e.model, loaded);
    EXPECT_EQ(verdict(e.index, DREV_BMC_INVAR_INTERPOLATION), e.truth) << e.model << " " << e.index;
    const std::string sequence = verdict(e.index, DREV_BMC_INVAR_ITP_SEQUENCE);
    if (std::string(e.truth) == "true") {
      EXPECT_NE(sequence[0], 'f') << e.model << " " << e.index;
      sequence_proofs += sequence == "true";
    } else {
      EXPECT_EQ(sequence, e.truth) << e.model << " " << e.index;
    }
  }
  EXPECT_EQ(sequence_proofs, 5);
}

// A violation in a dead end, where no path goes on: found at its length,
// neither earlier nor by a fix point that swallows it.
TEST_F(DrevInvarCheck, TheInterpolationEnginesFindAViolationInADeadEnd) {
  load("chain_dead_end_d.smv", true);
  for (int code : {DREV_BMC_INVAR_ITP_SEQUENCE, DREV_BMC_INVAR_INTERPOLATION}) {
    EXPECT_EQ(verdict(0, code), "false 5") << code;
    EXPECT_EQ(verdict(1, code), "true") << code;
    EXPECT_EQ(verdict(0, code, 4), "unknown") << code;
  }
  // Falsification judges the length.
  EXPECT_EQ(verdict(0, DREV_BMC_INVAR_FALSIFICATION), "false 5");
}

}  // namespace
