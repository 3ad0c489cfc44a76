// korlix_check_reachability_incr end to end, on hybrid and discrete models
// untimed with local time. Each process is unrolled on its own; a counterexample is the
// shortest run of the network that reaches the target, as long as the
// shortest one SMT BMC finds on the monolithic machine (which is at least
// the largest number of steps one process takes). Every verdict and length
// is judged by korlix_check_invar_bmc in a session of its own: a target
// reached means BMC finds a counterexample of the same length; a target
// never reached is a property BMC does not refute either. Every
// synchronisation mode, theory combination and search gives the same
// verdicts and lengths. The counterexamples themselves are replayed on the
// monolithic machine in tests/addons/korlix/test_reach_replay.cpp.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string fixture(const std::string& name) { return test_util::source_dir() + "/tests/e2e/korlix/bmc/" + name; }

std::string local_time_pipeline(const std::string& model) {
  return "korlix_read_model -i " + fixture(model) +
         "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\nkorlix_async2sync_network\nkorlix_net2mono\n";
}

e2e::RunResult korlix(const std::string& script) {
  const std::string dir = e2e::make_temp_dir();
  return e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
}


int length_of(const std::string& v) { return v[0] == 'F' ? std::stoi(v.substr(1)) : 0; }

/* The two lengths of each hit, in order: the steps of the deepest process
   and the moves of the run reported. */
std::vector<std::pair<int, int>> hit_lengths(const std::string& out) {
  static const std::regex line("Found with at most ([0-9]+) steps per process; the shortest run reaching the target "
                               "has ([0-9]+) moves\\.\n");
  std::vector<std::pair<int, int>> r;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    r.emplace_back(std::stoi((*it)[1].str()), std::stoi((*it)[2].str()));
  return r;
}

struct Model {
  const char* file;
  std::vector<int> depth;  // the steps of the deepest process of a hit, 0 for none
  bool small;              // small enough for the depth-first search in every mode (else its default one)
};

const Model kModels[] = {
    {"heater_h.smv", {0, 1, 2}, true},      {"tank_h.smv", {0, 3}, true},
    {"train_gate_h.smv", {0, 3}, true},     {"train_gate_unsafe_h.smv", {3}, true},
    {"link_cond_h.smv", {3, 0}, true},      {"fischer2_unsafe_h.smv", {8}, false},
    // Discrete networks; [1] of the tank equates two processes' variables.
    {"tank_d.smv", {0, 0, 4}, true},        {"train_gate_unsafe_d.smv", {3}, true},
    // The synchronisation at time 1/2; a random network whose query at
    // bound 8 once ran for minutes.
    {"half_sync_h.smv", {2, 0}, true},      {"random_sync_h.smv", {1, 0, 2, 0}, true},
};

TEST(KorlixReach, EveryModeAgreesWithBmc) {
  const char* lockstep[] = {"-b", "-b -s nosync", "-b -s global", "-b -s delayed", "-b -c ufdtc", "-b -c ground",
                            "-b -s delayed -c ground", "-b -f", "-b -o"};
  const char* depth_first[] = {"-j", "-s global", "-s delayed", "-c ground", "-s nosync"};
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.file);
    e2e::RunResult bmc = korlix(local_time_pipeline(m.file) + "korlix_check_invar_bmc -k 14\n");
    const std::vector<std::string> judged = e2e::invariant_verdicts(bmc.out);
    ASSERT_EQ(judged.size(), m.depth.size()) << bmc.out << bmc.err;
    std::vector<std::string> modes(std::begin(lockstep), std::end(lockstep));
    modes.push_back("");
    if (m.small) modes.insert(modes.end(), std::begin(depth_first), std::end(depth_first));
    for (const std::string& flags : modes) {
      SCOPED_TRACE(flags);
      e2e::RunResult r = korlix(local_time_pipeline(m.file) + "korlix_check_reachability_incr -k 9 " + flags + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> got = e2e::invariant_verdicts(r.out);
      ASSERT_EQ(got.size(), m.depth.size()) << r.out << r.err;
      const std::vector<std::pair<int, int>> lengths = hit_lengths(r.out);
      size_t hit = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        if (m.depth[i] == 0) {
          EXPECT_EQ(got[i], "unknown") << r.out;
          EXPECT_EQ(judged[i], "unknown") << bmc.out;
          continue;
        }
        ASSERT_EQ(got[i][0], 'F') << r.out;
        ASSERT_EQ(judged[i][0], 'F') << bmc.out;
        EXPECT_GE(length_of(judged[i]), m.depth[i]) << bmc.out;
        EXPECT_EQ(length_of(got[i]), length_of(judged[i])) << r.out;
        // The size printed is the run's; the lockstep search finds a hit
        // at the first bound on each process's steps that allows one, at
        // most the length of the shortest counterexample.
        ASSERT_LT(hit, lengths.size()) << r.out;
        EXPECT_EQ(lengths[hit].second, length_of(got[i])) << r.out;
        if (flags.rfind("-b", 0) == 0) {
          EXPECT_EQ(lengths[hit].first, m.depth[i]) << r.out;
          EXPECT_LE(lengths[hit].first, length_of(judged[i])) << r.out;
        }
        ++hit;
      }
      EXPECT_EQ(hit, lengths.size()) << r.out;
      const std::string reached = "\nThe target is reachable.\n", missed = "\nThe target was not reached with the given bound\n";
      int hits = 0;
      for (int d : m.depth) hits += d > 0;
      EXPECT_EQ(e2e::occurrences(r.out, reached), hits) << r.out;
      EXPECT_EQ(e2e::occurrences(r.out, missed), static_cast<int>(m.depth.size()) - hits) << r.out;
    }
  }
}

// At every bound from 0 up, on the train-gate and on Fischer's protocol,
// safe and unsafe: a property is reached exactly at the bounds from the
// steps per process of the lockstep hit on (no hit with fewer steps per
// process exists), with a run as long as BMC's shortest counterexample; a
// property BMC does not refute is never reached.
TEST(KorlixReach, TrainGateAndFischerAgreeWithBmcAtEveryBound) {
  for (const char* model : {"train_gate_h.smv", "train_gate_unsafe_h.smv", "fischer2_h.smv", "fischer2_unsafe_h.smv"}) {
    SCOPED_TRACE(model);
    const std::vector<std::string> judged =
        e2e::invariant_verdicts(korlix(local_time_pipeline(model) + "korlix_check_invar_bmc -k 16\n").out);
    e2e::RunResult deepest = korlix(local_time_pipeline(model) + "korlix_check_reachability_incr -b -k 9\n");
    ASSERT_EQ(e2e::invariant_verdicts(deepest.out), judged) << deepest.out << deepest.err;
    // The steps per process of each hit, in the order of the properties.
    std::vector<int> depth;
    const std::vector<std::pair<int, int>> lengths = hit_lengths(deepest.out);
    for (size_t i = 0, hit = 0; i < judged.size(); ++i) {
      if (judged[i][0] != 'F') {
        depth.push_back(-1);
        continue;
      }
      ASSERT_LT(hit, lengths.size()) << deepest.out;
      depth.push_back(lengths[hit++].first);
    }
    for (int k = 0; k <= 9; ++k) {
      SCOPED_TRACE(k);
      e2e::RunResult r =
          korlix(local_time_pipeline(model) + "korlix_check_reachability_incr -k " + std::to_string(k) + "\n");
      EXPECT_EQ(r.err, "");
      const std::vector<std::string> got = e2e::invariant_verdicts(r.out);
      ASSERT_EQ(got.size(), judged.size()) << r.out << r.err;
      for (size_t i = 0; i < judged.size(); ++i)
        EXPECT_EQ(got[i], depth[i] >= 0 && k >= depth[i] ? judged[i] : "unknown") << i << r.out;
    }
  }
}

// The modes that confirm a hit with the exact synchronisation read the
// models of their completion queries, and the guessed depth (-j) reads the
// model that placed the last process: every model is one (the solver's
// model took the stale values of atoms that earlier queries had made and
// popped, and said "Invalid model" about once per bound; the guess read
// the model after a completion query had popped it, and failed the check
// without synchronisation or with the global one), and the verdicts are
// BMC's: a guess orders the depths of a process and skips none (Fischer's
// hit needs fewer steps than the guess).
TEST(KorlixReach, EveryModelTheSearchReadsIsOne) {
  for (const char* model : {"train_gate_h.smv", "fischer2_h.smv", "fischer2_unsafe_h.smv"}) {
    SCOPED_TRACE(model);
    const std::vector<std::string> judged =
        e2e::invariant_verdicts(korlix(local_time_pipeline(model) + "korlix_check_invar_bmc -k 16\n").out);
    for (const char* flags : {"-s nosync", "-s delayed", "-s global", "-s delayed -c ground", "-j -s nosync", "-j -s global", "-j"}) {
      SCOPED_TRACE(flags);
      e2e::RunResult r = korlix(local_time_pipeline(model) + "korlix_check_reachability_incr -k 8 " + flags + "\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(e2e::invariant_verdicts(r.out), judged) << r.out;
    }
  }
}

// An event a process takes twice in a row is left out of the unrollings
// only where one step of it always does the same as two: a timed elapse,
// and grow, under which m may only rise; never inc, which adds one. The
// hits need two steps of inc in a row and are as long as BMC's.
TEST(KorlixReach, AnEventTwiceInARowIsLeftOutOnlyWhereOneStepDoesAsMuch) {
  const std::string verbose = "set verbose_level 1\n" + local_time_pipeline("repeated_steps_d.smv");
  const std::vector<std::string> judged =
      e2e::invariant_verdicts(korlix(local_time_pipeline("repeated_steps_d.smv") + "korlix_check_invar_bmc -k 8\n").out);
  ASSERT_EQ(judged, (std::vector<std::string>{"F3", "F1", "F3", "unknown"}));
  for (const char* flags : {"", "-b", "-b -c ground", "-s global", "-b -s delayed"}) {
    SCOPED_TRACE(flags);
    e2e::RunResult r = korlix(verbose + "korlix_check_reachability_incr -k 6 " + flags + "\n");
    EXPECT_EQ(e2e::invariant_verdicts(r.out), judged) << r.out << r.err;
    EXPECT_NE(r.err.find("Two consecutive steps of grow of g make one"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Two consecutive steps of timed of c make one"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("steps of inc of c"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("steps of go of"), std::string::npos) << r.err;
  }
}

// Synchronisations taken in opposite orders by two processes at one
// instant: matching occurrences by their times alone would reach both
// targets in 2 steps; no run does (IC3 proves both properties).
TEST(KorlixReach, CrossedSynchronisationsAreNotReached) {
  e2e::RunResult ic3 = korlix(local_time_pipeline("crossed_syncs_h.smv") + "korlix_check_invar_ic3\n");
  ASSERT_EQ(e2e::invariant_verdicts(ic3.out), (std::vector<std::string>{"true", "true"})) << ic3.out << ic3.err;
  for (const char* flags : {"-b", "", "-b -c ground", "-c ground", "-b -s nosync", "-b -s global", "-s global",
                            "-b -s delayed", "-s delayed -c ground"}) {
    SCOPED_TRACE(flags);
    e2e::RunResult r =
        korlix(local_time_pipeline("crossed_syncs_h.smv") + "korlix_check_reachability_incr -k 6 " + flags + "\n");
    EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"unknown", "unknown"})) << r.out << r.err;
  }
}

// A bound below the shortest hit leaves the property unchecked: the
// lockstep search prints a no-result line per depth (bound 0 asks one
// query); the depth-first search, which first asks whether any hit within
// the bound is left, prints one for the bound.
// A network that deadlocks (tests/e2e/korlix/bmc/lock_deadlock_h.smv):
// IC3 proves its three invariants; the depth-first search finds no hit in
// any synchronisation mode, and finds none before it places a process: the
// completion of the processes to the bound is asked at growing depths and
// never answered (the global and delayed modes confirm its answer with the
// exact synchronisation as they confirm a hit; they placed the processes
// at every depth, some 60 times per property at bound 6, which grew by
// about 1.7 per step of the bound).
TEST(KorlixReach, NoProcessIsPlacedWhenNothingCompletesAHit) {
  const std::string model = "lock_deadlock_h.smv";
  e2e::RunResult ic3 = korlix("korlix_read_model -i " + fixture(model) +
                              "\nkorlix_compile_model\nkorlix_untime_network -m timed\nkorlix_async2sync_network\n"
                              "korlix_net2mono\nkorlix_check_invar_ic3\n");
  ASSERT_EQ(e2e::invariant_verdicts(ic3.out), (std::vector<std::string>{"true", "true", "true"})) << ic3.out << ic3.err;
  for (const char* flags : {"-s local", "-s global", "-s delayed", "-s global -c ground", "-s delayed -c ufdtc"}) {
    SCOPED_TRACE(flags);
    e2e::RunResult r = korlix("set verbose_level 2\n" + local_time_pipeline(model) +
                              "korlix_check_reachability_incr -k 6 " + flags + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"unknown", "unknown", "unknown"})) << r.out;
    EXPECT_EQ(r.out.find("Considering the process"), std::string::npos) << r.out;
  }
}

TEST(KorlixReach, ABoundTooShortLeavesThePropertyUnchecked) {
  e2e::RunResult r = korlix(local_time_pipeline("tank_h.smv") + "korlix_check_reachability_incr -b -k 0 -n 1\n"
                                                                "korlix_check_reachability_incr -k 2 -n 1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"unknown", "unknown"})) << r.out;
  EXPECT_EQ(e2e::occurrences(r.out, "-- no proof or counter-example found with bound 0  for "), 1) << r.out;
  EXPECT_EQ(e2e::occurrences(r.out, "-- no proof or counter-example found with bound 2  for "), 1) << r.out;
  EXPECT_EQ(e2e::occurrences(r.out, "-- no proof or counter-example found with bound 3  for "), 0) << r.out;
}

// An interrupt after the hit stops only the search for a shorter run: the
// target is reached, the run found is given (Fischer 3's lockstep hit merges
// into more moves than the shortest 13) and the property is false.
TEST(KorlixReach, AnInterruptAfterTheHitKeepsTheRunFound) {
  e2e::PtySession s("korlix", {"-int", "-quiet"});
  // The hit comes at bound 8, and its run is then shortened for a few
  // seconds; the interrupt is sent once the shortening has begun (the
  // verbose line says so): sent after bound 7's line, on a loaded machine
  // it came while bound 8 was still searched, and stopped the whole check.
  s.send("set verbose_level 1\n" + local_time_pipeline("fischer3_unsafe_h.smv") +
         "korlix_check_reachability_incr -b -k 14\n");
  ASSERT_TRUE(s.expect("Searching the shortest run below ", 120)) << s.output();
  s.send("\x03");
  ASSERT_TRUE(s.expect("Interrupt: the search for a shorter run stops; the run found is kept.", 60)) << s.output();
  ASSERT_TRUE(s.expect("the counterexample is a run of", 30)) << s.output();
  ASSERT_TRUE(s.expect("is false, a counter-example of size", 30)) << s.output();
  s.send("korlix_show_property\n");
  ASSERT_TRUE(s.expect("False", 10)) << s.output();
  s.send("quit\n");
  EXPECT_EQ(s.wait_exit(), 0) << s.output();
  EXPECT_EQ(s.output().find("shortest run reaching the target"), std::string::npos) << s.output();
}

// The train-gate with an LTL property as well: under local time the LTL
// property cannot be checked, but the invariants can, with the verdicts of
// the model without it (BMC judges them as in EveryModeAgreesWithBmc), and
// every line of the checks names the user's invariant, not its image over
// the untiming's synchronisation flag. An LTL check is refused by its own
// precondition and the property stays unchecked.
TEST(KorlixReach, AnLtlPropertyDoesNotKeepTheInvariantsFromBeingChecked) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/tg.smv", e2e::read_file(fixture("train_gate_h.smv")) + "LTLSPEC G F train.pos = far\n");
  const std::string pipeline = "korlix_read_model -i tg.smv\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
                               "korlix_async2sync_network\nkorlix_net2mono\n";
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              pipeline + "korlix_check_reachability_incr -k 6\necho @@bmc\nkorlix_check_invar_bmc -k 6\n"
                                         "echo @@ltl\nkorlix_check_ltl_bmc -k 2\nkorlix_check_ltl\n"
                                         "korlix_show_property -l\nquit\n",
                              {}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("LTL properties are not supported"), std::string::npos) << r.err;
  const size_t bmc = r.out.find("@@bmc"), ltl = r.out.find("@@ltl");
  ASSERT_NE(bmc, std::string::npos) << r.out << r.err;
  ASSERT_NE(ltl, std::string::npos) << r.out << r.err;
  EXPECT_EQ(e2e::invariant_verdicts(r.out.substr(0, bmc)), (std::vector<std::string>{"unknown", "F5"})) << r.out;
  // BMC on the fresh model's own
  e2e::RunResult judged = korlix(local_time_pipeline("train_gate_h.smv") + "korlix_check_invar_bmc -k 6\n");
  EXPECT_EQ(e2e::invariant_verdicts(judged.out), (std::vector<std::string>{"unknown", "F5"})) << judged.out;
  EXPECT_EQ(e2e::invariant_verdicts(r.out.substr(bmc, ltl - bmc)), (std::vector<std::string>{"unknown", "F5"}))
      << r.out;
  EXPECT_NE(r.out.find("-- no proof or counter-example found with bound 6  for invariant (train.pos = inside -> "
                       "gate.g = down) \n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("_sync_state_"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("This algorithm only works with global-time semantic!"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("KZeno check cannot be applied when using local-time semantic."), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("[LTL            Unchecked"), std::string::npos) << r.out;
}

TEST(KorlixReach, OptionsAndModelsItCannotTakeAreRefused) {
  struct Case {
    std::string script;
    const char* message;
  };
  const std::string local = local_time_pipeline("heater_h.smv");
  const Case cases[] = {
      // a word option given a value it has not names both before the usage
      {local + "korlix_check_reachability_incr -s locals\n",
       "Invalid value \"locals\" for the option -s\nusage: korlix_check_reachability_incr"},
      {local + "korlix_check_reachability_incr -c uf\n",
       "Invalid value \"uf\" for the option -c\nusage: korlix_check_reachability_incr"},
      {local + "korlix_check_reachability_incr -k -2\n", "usage: korlix_check_reachability_incr"},
      {local + "korlix_check_reachability_incr extra\n", "usage: korlix_check_reachability_incr"},
      // an option of one search given to the other was dropped, and the
      // search ran without it
      {local + "korlix_check_reachability_incr -o -k 3\n", "The -o option can be specified only together with -b\n"},
      {local + "korlix_check_reachability_incr -b -j -k 3\n", "The -j option cannot be specified together with -b\n"},
      {"korlix_read_model -i " + fixture("heater_h.smv") +
           "\nkorlix_compile_model\nkorlix_untime_network -m timed\nkorlix_async2sync_network\nkorlix_net2mono\n"
           "korlix_check_reachability_incr\n",
       "This algorithms requires the use of local time semantic!\n"},
      // A weak synchronisation would be taken as a strong one (a refusal
      // about the network, not about a line of the model: no file and line
      // before it).
      {local_time_pipeline("weak_sync_h.smv") + "korlix_check_reachability_incr -b\n",
       "Incremental reachability does not handle weak synchronisations (event go of p)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    e2e::RunResult r = e2e::run_script("korlix", "set on_failure_script_quits\n" + c.script + "echo not reached\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(": line "), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
  }
  // -h prints the usage and succeeds.
  e2e::RunResult h = e2e::run_script("korlix", "set on_failure_script_quits\nkorlix_check_reachability_incr -h\n"
                                               "echo reached\nquit\n");
  EXPECT_NE(h.err.find("usage: korlix_check_reachability_incr"), std::string::npos) << h.err;
  EXPECT_NE(h.out.find("reached"), std::string::npos) << h.out;
}

}  // namespace
