// korlix_check_invar_bmc_cegarwa end to end. Hybrid models (untimed with
// global time): every counterexample has the shortest length that SMT BMC
// finds (test_korlix_bmc_hybrid.cpp) and every "true" is a property that IC3
// proves there (test_korlix_ic3.cpp); a "true" on Fischer's protocol is
// judged by IC3 in a session of its own. Discrete networks: every verdict is
// the framework's BDD engine's on the monolithic machine korlix writes, and
// every counterexample replays there. Refinements grow the abstraction, a
// refinement that adds nothing makes the bound grow, and bad options are
// refused with their message.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string fixture(const std::string& name) { return test_util::source_dir() + "/tests/e2e/korlix/bmc/" + name; }

std::string hybrid_pipeline(const std::string& model) {
  return "korlix_read_model -i " + fixture(model) +
         "\nkorlix_compile_model\nkorlix_untime_network -m timed\nkorlix_async2sync_network\nkorlix_net2mono\n";
}

e2e::RunResult korlix(const std::string& dir, const std::string& script) {
  return e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
}


struct Model {
  const char* file;
  std::vector<int> shortest;  // 0 for a property that holds
};

const Model kHybrid[] = {
    {"heater_h.smv", {0, 1, 2}}, {"tank_h.smv", {0, 3}}, {"train_gate_h.smv", {0, 4}},
    {"train_gate_unsafe_h.smv", {3}}, {"fischer2_unsafe_h.smv", {8}},
};

/* A violated property gets its shortest counterexample; one that holds is
   proved (`proves`) or left unknown, never refuted. */
void expect_verdicts(const Model& m, const std::vector<std::string>& got, bool proves, const std::string& out) {
  ASSERT_EQ(got.size(), m.shortest.size()) << out;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    if (m.shortest[i] > 0)
      EXPECT_EQ(got[i], "F" + std::to_string(m.shortest[i])) << out;
    else if (proves)
      EXPECT_EQ(got[i], "true") << out;
    else
      EXPECT_NE(got[i][0], 'F') << out;
  }
}

/* The log of the check of the first property: from the first "Initial
   abstraction" to the next. */
std::string first_property_log(const std::string& err) {
  static const std::string start = "Initial abstraction\n";
  const size_t a = err.find(start);
  if (a == std::string::npos) return "";
  return err.substr(a, err.find(start, a + start.size()) - a);
}

TEST(KorlixCegar, HybridModelsUnderEveryRefinementAndInductionOption) {
  enum Proves { NOTHING, ONLY_BY_ITS_ATOMS, ALL };
  struct Options {
    const char* flags;
    Proves proves;
  };
  // Without refinement (m) the atoms of the property prove the heater and
  // the tank but not the train and gate; without induction (n) nothing is
  // proved. The train and gate is proved by the predicates the refinement
  // learns, at an induction depth that depends on which predicates the
  // solver's refutations give: of the eight refining settings at least one
  // proves it, and one that leaves it unknown has ruled out every abstract
  // path up to the bound (no refinement failed).
  const Options options[] = {{"", ALL},     {"-s", ALL},   {"-a", ALL},     {"-c", ALL},
                             {"-d", ALL},   {"-r a", ALL}, {"-i b", ALL},   {"-i n", NOTHING},
                             {"-r m", ONLY_BY_ITS_ATOMS},  {"-s -a -c", ALL}};
  for (const Model& m : kHybrid) {
    const bool train_gate = std::string(m.file) == "train_gate_h.smv";
    int refined_proofs = 0;
    for (const Options& o : options) {
      SCOPED_TRACE(std::string(m.file) + " " + o.flags);
      const std::string dir = e2e::make_temp_dir();
      e2e::RunResult r = korlix(dir, "set verbose_level 1\n" + hybrid_pipeline(m.file) +
                                         "korlix_check_invar_bmc_cegarwa -k 12 " + o.flags + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> got = e2e::invariant_verdicts(r.out);
      if (train_gate && o.proves == ALL) {
        expect_verdicts(m, got, false, r.out + r.err);
        if (!got.empty() && got[0] == "true") {
          ++refined_proofs;
        } else {
          const std::string log = first_property_log(r.err);
          EXPECT_NE(log.find("-- no proof or counter-example found with bound 12\n"), std::string::npos) << log;
          EXPECT_EQ(log.find(" failed\n"), std::string::npos) << log;
        }
        continue;
      }
      const bool proves = o.proves == ALL || (o.proves == ONLY_BY_ITS_ATOMS && !train_gate);
      expect_verdicts(m, got, proves, r.out + r.err);
    }
    if (train_gate) {
      EXPECT_GT(refined_proofs, 0);
    }
  }
}

// Mutual exclusion in Fischer's protocol rests on the clocks: k-induction
// over the atoms of the property alone never proves it; the predicates
// learned from interpolants do, and each successful refinement adds
// predicates. IC3 judges the verdict in a session of its own.
TEST(KorlixCegar, FischerIsProvedByRefinementAndIc3Agrees) {
  const std::string dir = e2e::make_temp_dir();
  e2e::RunResult r = korlix(dir, "set verbose_level 1\n" + hybrid_pipeline("fischer2_h.smv") +
                                     "korlix_check_invar_bmc_cegarwa -k 20 -d\n");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(e2e::invariant_verdicts(r.out), std::vector<std::string>{"true"}) << r.out << r.err;
  static const std::regex after("Number of predicates after refinement: ([0-9]+)\n");
  const std::string all = r.out + r.err;
  std::vector<int> counts;
  for (std::sregex_iterator it(all.begin(), all.end(), after), end; it != end; ++it)
    counts.push_back(std::stoi((*it)[1].str()));
  ASSERT_FALSE(counts.empty()) << all;
  for (size_t i = 1; i < counts.size(); ++i) EXPECT_GT(counts[i], counts[i - 1]) << all;
  EXPECT_NE(all.find("is unsat. No bugs."), std::string::npos) << all;
  e2e::RunResult ic3 = korlix(dir, hybrid_pipeline("fischer2_h.smv") + "korlix_check_invar_ic3\n");
  EXPECT_EQ(e2e::invariant_verdicts(ic3.out), std::vector<std::string>{"true"}) << ic3.out << ic3.err;
}

// With manual refinement a spurious path adds no predicate: the refinement
// fails, the bound grows and the check ends at its bound.
TEST(KorlixCegar, AFailedRefinementMakesTheBoundGrow) {
  const std::string dir = e2e::make_temp_dir();
  e2e::RunResult r = korlix(dir, "set verbose_level 1\n" + hybrid_pipeline("train_gate_h.smv") +
                                     "korlix_check_invar_bmc_cegarwa -k 6 -r m -n 0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::invariant_verdicts(r.out), std::vector<std::string>{"unknown"}) << r.out;
  const std::string all = r.out + r.err;
  EXPECT_NE(all.find("Refinement 0 at step "), std::string::npos) << all;
  EXPECT_NE(all.find("--  no proof or counter-example found with bound 6\n"), std::string::npos) << all;
  EXPECT_EQ(all.find("Abstract Bounded Model Checking with bound 7\n"), std::string::npos) << all;
}

// The verdicts of the BDD engine on the monolithic machine are the judge;
// every counterexample is replayed on it.
TEST(KorlixCegar, DiscreteNetworksAgreeWithBddAndReplay) {
  const Model discrete[] = {
      {"heater_d.smv", {0, 5, 0}}, {"tank_d.smv", {0, 0, 4}},     {"ball_d.smv", {0, 5}},
      {"train_gate_d.smv", {0, 5}}, {"fischer2_d.smv", {0}}, {"fischer2_unsafe_d.smv", {10}},
  };
  for (const Model& m : discrete) {
    for (const char* flags : {"-s", "-a -c"}) {
      SCOPED_TRACE(std::string(m.file) + " " + flags);
      const std::string dir = e2e::make_temp_dir();
      e2e::RunResult r = korlix(dir, "set daggifier_enabled 0\nkorlix_read_model -i " + fixture(m.file) +
                                         "\nkorlix_compile_model -d\nkorlix_async2sync_network\nkorlix_net2mono\n"
                                         "korlix_write_global_fsm -o mono.smv\nkorlix_check_invar_bmc_cegarwa -k 20 " +
                                         flags + "\nshow_traces -a -p 4 -o cex.xml\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> got = e2e::invariant_verdicts(r.out);
      expect_verdicts(m, got, true, r.out + r.err);
      e2e::RunResult bdd = e2e::run("vamor", {"-quiet", "-int"}, "read_model -i mono.smv\ngo\ncheck_invar\nquit\n", {}, dir);
      static const std::regex line("-- invariant .*  is (true|false)\n");
      std::vector<std::string> judged;
      for (std::sregex_iterator it(bdd.out.begin(), bdd.out.end(), line), end; it != end; ++it)
        judged.push_back((*it)[1].str());
      ASSERT_EQ(judged.size(), got.size()) << bdd.out;
      bool violated = false;
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(judged[i] == "false", got[i][0] == 'F') << i;
        violated = violated || got[i][0] == 'F';
      }
      if (!violated) continue;
      e2e::RunResult replay = e2e::run("vamor", {"-quiet", "-int"},
                                       "read_model -i mono.smv\ngo\nread_trace cex.xml\n"
                                       "execute_partial_traces -e bdd\nquit\n",
                                       {}, dir);
      EXPECT_EQ(e2e::occurrences(replay.out, "-- Trace was successfully completed.\n"),
                static_cast<int>(std::count_if(got.begin(), got.end(), [](const std::string& v) { return v[0] == 'F'; })))
          << replay.out << replay.err;
    }
  }
}

// Three processes, two of them joined by a weak synchronisation, untimed
// with time stamps: the second property fails at the length plain SMT BMC
// finds in a session of its own. The check's solver, with unsat cores on,
// used to stop with an unknown answer on an equality implied before a pop.
TEST(KorlixCegar, TimeStampedWeakSyncModelFailsAtTheShortestLength) {
  const std::string pipeline = "korlix_read_model -i " + fixture("can_do_three_h.smv") +
                               "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
                               "korlix_async2sync_network\nkorlix_net2mono\n";
  const std::string dir = e2e::make_temp_dir();
  e2e::RunResult bmc = korlix(dir, pipeline + "korlix_check_invar_bmc -k 8 -n 1\n");
  ASSERT_EQ(bmc.status, 0) << bmc.err;
  const std::vector<std::string> shortest = e2e::invariant_verdicts(bmc.out);
  ASSERT_EQ(shortest, (std::vector<std::string>{"F6"})) << bmc.out << bmc.err;
  e2e::RunResult r = korlix(dir, pipeline + "korlix_check_invar_bmc_cegarwa -k 8 -n 1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::invariant_verdicts(r.out), shortest) << r.out << r.err;
  EXPECT_EQ(r.err.find("UNKNOWN"), std::string::npos) << r.err;
}

// The engine's statistics and its predicate reduction are debug output: at
// the default verbose level the heater's check prints its three verdicts
// and nothing of them; at level 1 they are there.
TEST(KorlixCegar, TheEnginesOwnLinesNeedTheVerboseLevel) {
  const char* debug[] = {"is unsat. No bugs.", "Last bound: ", "Number of predicates final: ", "Reduction: "};
  for (const char* level : {"", "set verbose_level 1\n"}) {
    SCOPED_TRACE(level);
    const std::string dir = e2e::make_temp_dir();
    e2e::RunResult r = korlix(dir, level + hybrid_pipeline("heater_h.smv") + "korlix_check_invar_bmc_cegarwa -k 5\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"true", "F1", "F2"})) << r.out << r.err;
    for (const char* line : debug) {
      SCOPED_TRACE(line);
      EXPECT_EQ((r.out + r.err).find(line) != std::string::npos, *level != '\0') << r.out << r.err;
    }
  }
}

TEST(KorlixCegar, BadOptionsAreRefusedWithTheirMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"-r ab", "Specified refinement method 'ab' does not exist.\n"},
      {"-r x", "Specified refinement method 'x' does not exist.\n"},
      {"-i fb", "Specified k-induction method 'fb' does not exist.\n"},
      {"-k x", "usage: korlix_check_invar_bmc_cegarwa"},
      {"-h", "usage: korlix_check_invar_bmc_cegarwa"},
      {"-z", "usage: korlix_check_invar_bmc_cegarwa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    e2e::RunResult r = e2e::run_script("korlix", "set on_failure_script_quits\n" + hybrid_pipeline("heater_h.smv") +
                                                     "korlix_check_invar_bmc_cegarwa " + c.args +
                                                     "\necho not reached\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
  }
  // Before the monolithic machine exists the check says which step is
  // missing and fails.
  e2e::RunResult r = e2e::run_script("korlix", "set on_failure_script_quits\nkorlix_read_model -i " +
                                                   fixture("heater_h.smv") +
                                                   "\nkorlix_compile_model\nkorlix_check_invar_bmc_cegarwa\n"
                                                   "echo not reached\n");
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
