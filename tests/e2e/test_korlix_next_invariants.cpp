// Invariants that speak of next states hold over pairs of states: P(s, s')
// for every reachable state s and each successor s' (the framework's
// INVARSPEC). Every invariant engine of korlix must agree with the
// framework's BDD engine on such properties, or refuse them. Once bounded
// model checking asked for P at the last state of its unrolling, where the
// next state was left free: it called true invariants false with a
// "counterexample of size 0" that IC3 called true.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string fixture(const std::string& name) {
  return e2e::read_file(test_util::source_dir() + "/tests/e2e/korlix/bmc/" + name);
}

const char* const kDiscretePipeline =
    "set daggifier_enabled 0\nkorlix_read_model -i m.smv\nkorlix_compile_model -d\nkorlix_async2sync_network\n"
    "korlix_net2mono\n";

e2e::RunResult korlix(const std::string& dir, const std::string& script) {
  return e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
}

/* The verdicts korlix prints, in order: "true", "unknown" or "FN" (false
   with a counterexample of N steps). */
std::vector<std::string> verdicts(const std::string& out) { return e2e::invariant_verdicts(out); }

/* The BDD engine's verdict on the property added to the monolithic model:
   "true", or "FN" with the length of its (shortest) counterexample. */
std::string bdd_verdict(const std::string& dir, const std::string& property) {
  e2e::write_file(dir + "/judge.smv", e2e::read_file(dir + "/mono.smv") + "\nINVARSPEC\n" + property + "\n");
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                              "read_model -i judge.smv\ngo\ncheck_invar -n 3\nquit\n", {}, dir);
  if (r.out.find(" is true\n") != std::string::npos) return "true";
  if (r.out.find(" is false\n") == std::string::npos) return "?" + r.out + r.err;
  int states = 0;
  for (size_t p = r.out.find("-> State: "); p != std::string::npos; p = r.out.find("-> State: ", p + 1)) ++states;
  return "F" + std::to_string(states - 1);
}

/* The thermostat of heater_d.smv (reachable: on and off with x in 18..22;
   a tick moves x by one towards the mode, a switch keeps x, stuttering
   keeps everything). */
const char* const kProperties[] = {
    "next(h.x) >= 18",                                                 // true
    "next(h.x) != 17",                                                 // true
    "h.on -> next(h.x) >= h.x",                                        // true
    "next(h.on) = h.on | (h.on & h.x >= 21) | (!h.on & h.x <= 19)",    // true: switches at their limits
    "next(h.x) >= h.x",                                                // tick, tick, turn_off, tick
    "next(h.x) <= 21",                                                 // tick, tick
    "next(h.on) -> h.x <= 21",                                         // tick, tick, stutter at 22
};

/* Bounded model checking finds the shortest violation of the BDD engine
   and leaves true invariants unknown; its counterexample replays on the
   monolithic machine. K-induction of every step kind, IC3 with and without
   implicit abstraction and CEGAR give the BDD engine's verdict. */
TEST(KorlixNextInvariants, EveryEngineAgreesWithTheBddEngine) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  e2e::RunResult w = korlix(dir, std::string(kDiscretePipeline) + "korlix_write_global_fsm -o mono.smv\n");
  ASSERT_EQ(w.status, 0) << w.err;
  // bounded: a true invariant stays unknown; shortest: the BDD engine's
  // verdict with a counterexample as short as its own.
  enum Kind { kBounded, kShortest, kAnyCounterexample };
  const std::vector<std::pair<std::string, Kind>> engines = {
      {"korlix_check_invar_bmc -k 8", kBounded},
      {"set Z3_PATH z3\nset Z3_FILE_NAME_PATH nl_\nkorlix_check_invar_nonlinear -s z3nlsat -k 8", kBounded},
      {"korlix_check_invar_bmc -i -k 8", kShortest},
      {"korlix_check_invar_bmc -i -s both -k 8", kShortest},
      {"korlix_check_invar_bmc -i -s fwd -k 12", kShortest},
      {"korlix_check_invar_ic3", kAnyCounterexample},
      {"korlix_check_invar_ic3 -c", kAnyCounterexample},
      {"korlix_check_invar_bmc_cegarwa", kAnyCounterexample},
  };
  for (const char* p : kProperties) {
    SCOPED_TRACE(p);
    const std::string truth = bdd_verdict(dir, p);
    ASSERT_TRUE(truth == "true" || truth[0] == 'F') << truth;
    std::string script;
    for (const auto& e : engines) script += std::string(kDiscretePipeline) + e.first + " -p \"" + p + "\"\nreset\n";
    e2e::RunResult r = korlix(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> v = verdicts(r.out);
    ASSERT_EQ(v.size(), engines.size()) << r.out << r.err;
    for (size_t i = 0; i < engines.size(); ++i) {
      const Kind kind = engines[i].second;
      if (kind == kBounded && truth == "true") {
        EXPECT_EQ(v[i], "unknown") << engines[i].first;
      } else if (truth == "true" || kind != kAnyCounterexample) {
        EXPECT_EQ(v[i], truth) << engines[i].first << "\n" << r.out;
      } else {
        EXPECT_EQ(v[i][0], 'F') << engines[i].first << "\n" << r.out;
      }
    }
    if (truth == "true") continue;
    // The plain BMC's counterexample replays on the monolithic machine.
    e2e::RunResult b = korlix(dir, std::string(kDiscretePipeline) + "korlix_check_invar_bmc -k 8 -p \"" + p +
                                       "\"\nshow_traces -p 4 -o cex.xml\n");
    ASSERT_EQ(verdicts(b.out), std::vector<std::string>{truth}) << b.out;
    e2e::RunResult replay = e2e::run(
        "vamor", {"-quiet", "-int"},
        "read_model -i mono.smv\ngo\nread_trace cex.xml\nexecute_partial_traces -e bdd\nquit\n", {}, dir);
    EXPECT_NE(replay.out.find("-- Trace was successfully completed.\n"), std::string::npos)
        << replay.out << replay.err;
  }
}

/* On the hybrid thermostat, untimed with global time: x stays within
   18..22 in every state, so next(x) >= 18 holds of every step; a time
   elapse of the heater while off lowers x. BMC and IC3 agree. */
TEST(KorlixNextInvariants, HybridBmcAndIc3Agree) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", e2e::read_file(test_util::source_dir() + "/examples/heater.smv"));
  std::string script;
  const std::string pipeline =
      "korlix_read_model -i heater.smv\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
      "korlix_async2sync_network\nkorlix_net2mono\n";
  for (const char* p : {"next(room.x) >= 18", "next(room.x) >= room.x"})
    for (const char* e : {"korlix_check_invar_bmc -k 3", "korlix_check_invar_bmc -i -k 3", "korlix_check_invar_ic3"})
      script += pipeline + e + " -p \"" + p + "\"\nreset\n";
  e2e::RunResult r = korlix(dir, script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(verdicts(r.out),
            (std::vector<std::string>{"unknown", "true", "true", "F1", "F1", "F1"}))
      << r.out << r.err;
}

/* Alternating k-induction (-a -i) on invariants over pairs, against
   IC3 and the alternating BMC on the dense-time heater: what IC3 proves it
   proves (each holds of a single step, whatever the state before), and
   what IC3 refutes it refutes with the alternating BMC's counterexample.
   It once left every such invariant unknown. */
TEST(KorlixNextInvariants, AlternatingInductionAgreesWithIc3AndBmc) {
  const std::string pipeline = "set daggifier_enabled 0\nkorlix_read_model -i " + test_util::source_dir() +
                               "/tests/e2e/korlix/bmc/heater_h.smv\nkorlix_compile_model\nkorlix_untime_network -m "
                               "timed\nkorlix_async2sync_network\nkorlix_net2mono\n";
  const char* const properties[] = {
      "next(h.x) >= 18",                        // true: the invariant binds every state
      "h.on -> next(h.x) >= h.x",               // true: heating raises x, a switch keeps it
      "next(h.on) != h.on -> next(h.x) = h.x",  // true: switches keep x
      "!h.on -> next(h.x) <= h.x",              // true: cooling lowers x
      "next(h.x) >= h.x",                       // false: a time elapse while off
      "next(h.x) <= 21",                        // false: on, then heating
      "next(h.on) -> h.x <= 21",                // false: on, heating to 22, stutter
  };
  const std::vector<std::string> engines = {"korlix_check_invar_ic3", "korlix_check_invar_bmc -a -k 8",
                                            "korlix_check_invar_bmc -a -i -k 8",
                                            "korlix_check_invar_bmc -a -i -s both -k 8"};
  for (const char* p : properties) {
    SCOPED_TRACE(p);
    std::string script;
    for (const std::string& e : engines) script += pipeline + e + " -p \"" + p + "\"\nreset\n";
    const std::string dir = e2e::make_temp_dir();
    e2e::RunResult r = korlix(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> v = verdicts(r.out);
    ASSERT_EQ(v.size(), engines.size()) << r.out << r.err;
    if (v[0] == "true") {
      EXPECT_EQ(v[1], "unknown") << r.out;
      EXPECT_EQ(v[2], "true") << r.out;
      EXPECT_EQ(v[3], "true") << r.out;
    } else {
      ASSERT_EQ(v[0][0], 'F') << r.out;
      ASSERT_EQ(v[1][0], 'F') << r.out;
      EXPECT_EQ(v[2], v[1]) << r.out;
      EXPECT_EQ(v[3], v[1]) << r.out;
    }
  }
}

/* A step of the stuttering network of local time moves some processes and
   lets the others stutter: its pairs of states are not the model's, and
   the reachability engine refuses an invariant over pairs; the shell goes
   on and state invariants are still checked. The refusal comes before
   anything is checked: the formula given leaves the property database
   again (kept, it made every later check of all the properties refuse). */
TEST(KorlixNextInvariants, TheLocalTimeEngineRefusesThem) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_h.smv"));
  const std::string pipeline =
      "korlix_read_model -i m.smv\nkorlix_compile_model\n"
      "korlix_untime_network -m timestamps\nkorlix_async2sync_network\nkorlix_net2mono\n";
  e2e::RunResult r = korlix(dir, pipeline +
                                     "korlix_check_reachability_incr -k 3 -p \"next(h.x) >= 18\"\necho after\n"
                                     "korlix_check_reachability_incr -k 3 -n 1\nkorlix_show_property\n"
                                     "korlix_check_reachability_incr -k 3\n");
  const std::string refusal = "speaks of next states: this engine checks invariants of states only";
  EXPECT_EQ(e2e::occurrences(r.err, refusal), 1) << r.err;
  EXPECT_NE(r.out.find("after"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("next(h.x) >= 18"), std::string::npos) << r.out;
  // every property of the model, as a session without the refused check
  // finds them
  const std::vector<std::string> all = verdicts(korlix(dir, pipeline + "korlix_check_reachability_incr -k 3\n").out);
  ASSERT_FALSE(all.empty());
  std::vector<std::string> v = verdicts(r.out);
  ASSERT_EQ(v.size(), 1u + all.size()) << r.out << r.err;
  EXPECT_EQ(v[0][0], 'F') << r.out;
  EXPECT_EQ(std::vector<std::string>(v.begin() + 1, v.end()), all) << r.out;
}

}  // namespace
