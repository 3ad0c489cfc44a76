// korlix_check_invar_ic3, korlix_check_ltl and korlix_write_vmt_model end to
// end. Discrete networks: every verdict is the framework's BDD engine's on
// the monolithic machine korlix writes, and every counterexample replays
// there. Hybrid models: the verdicts the models' comments argue (the same
// as SMT BMC and k-induction find, test_korlix_bmc_hybrid.cpp), with
// both engines. LTL: properties of the heater on the
// runs where time diverges.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

e2e::RunResult korlix(const std::string& dir, const std::string& script) {
  return e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
}

std::string fixture_path(const std::string& name) { return test_util::source_dir() + "/tests/e2e/korlix/bmc/" + name; }

/* The verdicts in order: "true", "unknown" or "F<size>". */
std::vector<std::string> verdicts(const std::string& out, const char* kind = "invariant") {
  const std::regex line(std::string("-- ") + kind +
                        " .*  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n");
  std::vector<std::string> result;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    result.push_back((*it)[2].matched ? "F" + (*it)[2].str() : (*it)[1].str());
  return result;
}

struct Model {
  const char* file;
  std::vector<int> shortest;  // 0 for a true invariant
};

// The shortest counterexamples of the BMC tests (0: the invariant holds).
const Model kHybrid[] = {
    {"heater_h.smv", {0, 1, 2}},         {"tank_h.smv", {0, 3}},
    {"heater_case_h.smv", {0, 1, 2}},
    {"train_gate_h.smv", {0, 4}},
    {"train_gate_unsafe_h.smv", {3}},    {"fischer2_h.smv", {0}},
    {"fischer2_unsafe_h.smv", {8}},      {"ball_h.smv", {0, 10}},
};

const Model kDiscrete[] = {
    {"heater_d.smv", {0, 5, 0}}, {"tank_d.smv", {0, 0, 4}}, {"ball_d.smv", {0, 5}},
    {"train_gate_d.smv", {0, 5}}, {"fischer2_d.smv", {0}},  {"fischer2_unsafe_d.smv", {10}},
};

void expect_verdicts(const Model& m, const std::vector<std::string>& got, const std::string& out) {
  ASSERT_EQ(got.size(), m.shortest.size()) << out;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    if (m.shortest[i] == 0) {
      EXPECT_EQ(got[i], "true") << out;
    } else {
      ASSERT_EQ(got[i][0], 'F') << out;
      EXPECT_GE(std::stoi(got[i].substr(1)), m.shortest[i]) << out;
    }
  }
}

// The counterexample korlix wrote to cex.xml in `dir` replays with the BDD
// engine on the monolithic machine it wrote to mono.smv.
void expect_replays_on_mono(const std::string& dir) {
  e2e::RunResult replay = e2e::run("vamor", {"-quiet", "-int"},
                                   "read_model -i mono.smv\ngo\nread_trace cex.xml\n"
                                   "execute_partial_traces -e bdd\nquit\n",
                                   {}, dir);
  EXPECT_NE(replay.out.find("-- Trace was successfully completed.\n"), std::string::npos) << replay.out << replay.err;
}

// Concrete IC3 (-c) and IC3 with implicit predicate abstraction.
TEST(KorlixIc3, HybridModels) {
  for (const Model& m : kHybrid) {
    for (const char* flags : {"-c", ""}) {
      SCOPED_TRACE(std::string(m.file) + " " + flags);
      const std::string dir = e2e::make_temp_dir();
      e2e::RunResult r = korlix(dir, "korlix_read_model -i " + fixture_path(m.file) +
                                         "\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                                         "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_ic3 " +
                                         flags + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      expect_verdicts(m, verdicts(r.out), r.out + r.err);
    }
  }
}

// Three alike processes with a rate interval each: the preimages of
// concrete IC3 eliminate the elapse of all three at once, which pivots past
// the Fourier-Motzkin budget. Their predecessors were then the concrete
// states, one point of infinitely many each: the second frame piled up
// lemmas, each blocking one of them, and no verdict came within minutes
// (hundreds of proof obligations). Projected at the model instead, the
// counterexample comes after a few dozen. The shortest is the model's
// comment's and BMC's.
TEST(KorlixIc3, ConcreteIc3ProjectsWhereFourierMotzkinIsCutOff) {
  const std::string dir = e2e::make_temp_dir();
  const std::string pipeline = "korlix_read_model -i " + fixture_path("three_rate_intervals_h.smv") +
                               "\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                               "korlix_async2sync_network\nkorlix_net2mono\n";
  e2e::RunResult r = korlix(dir, pipeline + "korlix_check_invar_ic3 -c -v 2\n");
  ASSERT_EQ(r.status, 0) << "did not end within the 60 s of a run\n" << r.out;
  const std::vector<std::string> got = verdicts(r.out);
  ASSERT_EQ(got.size(), 1u) << r.out;
  ASSERT_EQ(got[0][0], 'F') << r.out;
  EXPECT_GE(std::stoi(got[0].substr(1)), 4) << r.out;
  EXPECT_LE(e2e::occurrences(r.out + r.err, "enqueuing proof obligation"), 150) << r.out;
  e2e::RunResult b = korlix(dir, pipeline + "korlix_check_invar_bmc -k 6\n");
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(verdicts(b.out), (std::vector<std::string>{"F4"})) << b.out;
}

TEST(KorlixIc3, DiscreteNetworksReplayOnTheMonolithicMachine) {
  for (const Model& m : kDiscrete) {
    for (const char* flags : {"-c", ""}) {
      SCOPED_TRACE(std::string(m.file) + " " + flags);
      const std::string dir = e2e::make_temp_dir();
      e2e::RunResult r = korlix(dir, "set daggifier_enabled 0\nkorlix_read_model -i " + fixture_path(m.file) +
                                         "\nkorlix_compile_model -d\nkorlix_async2sync_network\nkorlix_net2mono\n"
                                         "korlix_write_global_fsm -o mono.smv\nkorlix_check_invar_ic3 " +
                                         flags + "\nshow_traces -a -p 4 -o cex.xml\n");
      ASSERT_EQ(r.status, 0) << r.err;
      const std::vector<std::string> got = verdicts(r.out);
      expect_verdicts(m, got, r.out + r.err);
      bool violated = false;
      for (const std::string& v : got) violated = violated || v[0] == 'F';
      if (!violated) continue;
      expect_replays_on_mono(dir);
    }
  }
}

// G F on and F on hold on the runs where time diverges: while off, x falls
// and must stay at 18 or above, so the heater is switched on again and
// again. F G !on does not: the lasso of the heater's comment is printed
// with its loop (tests/addons/korlix/test_kzeno_lasso.cpp replays such
// lassos and judges them).
TEST(KorlixIc3, KzenoLtlOnTheHeater) {
  const std::string dir = e2e::make_temp_dir();
  e2e::RunResult r = korlix(dir, "korlix_read_model -i " + test_util::source_dir() +
                                     "/examples/heater.smv\nkorlix_compile_model\n"
                                     "korlix_untime_network -m timed -d\nkorlix_async2sync_network\n"
                                     "korlix_net2mono\nkorlix_check_ltl -n 3\nkorlix_check_ltl -p \"F room.on\"\n"
                                     "korlix_check_ltl -n 4\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("G ( F room.on)  is true"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("F room.on  is true"), std::string::npos) << r.out << r.err;
  const size_t refuted = r.out.find("F ( G !room.on)  is false, a counter-example of size 5 exists");
  ASSERT_NE(refuted, std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("-- Loop starts here", refuted), std::string::npos) << r.out;
}

// The heater starting far above the constants of its guards: off at x = X,
// it may cool for X - 18 time units before it must switch on. G F on still
// holds and F G !on still fails by a lasso that first cools from X to 19.
// K-liveness over a fixed factor of 1 needed one step per time unit of
// that stretch (x = 100 ran for minutes); the factor raised to cover each
// run that passes k ends in a few steps. The time limit is the fault's.
// The static guesses of the time factor (-t, -c) read the comparisons of
// the invariants and guards, here over fractions: the walk that leaves out
// the comparisons over next states read a fraction's value as a node and
// crashed. G p.x <= 5/2 holds (the model's comment), as does the
// invariant, which k-induction proves.
TEST(KorlixIc3, KzenoFactorGuessesOverFractions) {
  const std::string dir = e2e::make_temp_dir();
  const std::string pipeline = "korlix_read_model -i " + test_util::source_dir() +
                               "/tests/e2e/korlix/scenario/ramp_h.smv\nkorlix_compile_model\n"
                               "korlix_untime_network -m timed -d\nkorlix_async2sync_network\nkorlix_net2mono\n";
  for (const char* flags : {"", "-t", "-c", "-t -i"}) {
    SCOPED_TRACE(flags);
    e2e::RunResult r = korlix(dir, pipeline + "korlix_check_ltl " + flags + "\necho after\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(verdicts(r.out, "LTL specification"), (std::vector<std::string>{"true"})) << r.out << r.err;
    EXPECT_NE(r.out.find("after"), std::string::npos) << r.out;
  }
  e2e::RunResult i = korlix(dir, pipeline + "korlix_check_invar_bmc -i -k 4\n");
  ASSERT_EQ(i.status, 0) << i.err;
  EXPECT_EQ(verdicts(i.out), (std::vector<std::string>{"true"})) << i.out;
}

TEST(KorlixIc3, KzenoLtlOnTheHeaterFarFromItsConstants) {
  const std::string dir = e2e::make_temp_dir();
  std::string model = e2e::read_file(test_util::source_dir() + "/examples/heater.smv");
  const std::string init = "INIT x = 20 & !on";
  ASSERT_NE(model.find(init), std::string::npos);
  for (const char* x : {"100", "100000"}) {
    SCOPED_TRACE(x);
    e2e::write_file(dir + "/heater.smv", std::string(model).replace(model.find(init), init.size(),
                                                                      std::string("INIT x = ") + x + " & !on"));
    e2e::RunResult r = e2e::run("/usr/bin/timeout", {"30", e2e::bin_dir() + "/korlix", "-quiet", "-int"},
                                "korlix_read_model -i heater.smv\nkorlix_compile_model\n"
                                "korlix_untime_network -m timed -d\nkorlix_async2sync_network\nkorlix_net2mono\n"
                                "korlix_check_ltl -n 3\nkorlix_check_ltl -n 4\nquit\n",
                                {}, dir);
    ASSERT_EQ(r.status, 0) << "did not end within 30 s\n" << r.out << r.err;
    EXPECT_EQ(verdicts(r.out, "LTL specification"), (std::vector<std::string>{"true", "F5"})) << r.out << r.err;
    const size_t loop = r.out.find("-- Loop starts here");
    ASSERT_NE(loop, std::string::npos) << r.out;
    EXPECT_LT(r.out.find(std::string("room.x = ") + x + "\n"), loop) << r.out;
    EXPECT_NE(r.out.find("room.x = 19\n", loop), std::string::npos) << r.out;
  }
}

// Without the lasso search (-b) k-liveness cannot refute F G !on: it counts
// on to the bound of -k, raising the time bound at each step to cover the
// run that passed k. That raise is at most twofold: the multiple covering
// the whole run grows with k (1, 5, 14, 48), so each next bounded check
// needed runs of factorially many bounds and the check crawled to its -k.
// G F on is proved within the same bound.
TEST(KorlixIc3, KzenoBoundAtMostDoublesAtARaise) {
  const std::string dir = e2e::make_temp_dir();
  const e2e::RunResult r =
      korlix(dir, "korlix_read_model -i " + test_util::source_dir() +
                      "/examples/heater.smv\nkorlix_compile_model\nkorlix_untime_network -m timed -d\n"
                      "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_ltl -b -k 4 -n 3\n"
                      "korlix_check_ltl -b -k 4 -v 3 -n 4\necho after\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(verdicts(r.out, "LTL specification"), (std::vector<std::string>{"true"})) << r.out;
  const size_t bounded = r.out.find("Maximum bound reached\n");
  ASSERT_NE(bounded, std::string::npos) << r.out;
  EXPECT_LT(bounded, r.out.find("after")) << r.out;
  const std::regex raise("k-zeno bound multiplier ([0-9]+)\n");
  std::vector<long> multipliers;
  for (std::sregex_iterator it(r.err.begin(), r.err.end(), raise), end; it != end; ++it)
    multipliers.push_back(std::stol((*it)[1].str()));
  // one raise at each k up to the one beyond the bound
  ASSERT_EQ(multipliers.size(), 5u) << r.err;
  EXPECT_EQ(multipliers[0], 1);
  for (size_t i = 1; i < multipliers.size(); ++i) {
    EXPECT_GT(multipliers[i], multipliers[i - 1]) << i;
    EXPECT_LE(multipliers[i], 2 * multipliers[i - 1]) << i;
  }
}

// The train and the gate: the gate is down within 2 time units of its
// lowering (proved), and the train may come round again and again (F G far
// refuted by a lasso of 5 states, replayed and judged in
// tests/addons/korlix/test_kzeno_lasso.cpp). G F train.pos = far is violated too, by a train that
// stays near for ever, but on no lasso: its clock and the gate's grow for
// ever, so no state repeats. K-liveness then counts on and the lasso search
// finds nothing: "-k" ends the check with no verdict, and without it an
// interrupt does, the property left unchecked and the shell going on.
TEST(KorlixIc3, KzenoLtlOnTheTrainGate) {
  const std::string dir = e2e::make_temp_dir();
  const std::string pipeline = "korlix_read_model -i " + fixture_path("train_gate_h.smv") +
                               "\nkorlix_compile_model\nkorlix_untime_network -m timed -d\n"
                               "korlix_async2sync_network\nkorlix_net2mono\n";
  e2e::RunResult r = korlix(dir, pipeline + "korlix_check_ltl -p \"G (gate.g = lowering -> F gate.g = down)\"\n"
                                            "korlix_check_ltl -p \"F G train.pos = far\"\n"
                                            "korlix_check_ltl -k 8 -p \"G F train.pos = far\"\necho after\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(verdicts(r.out, "LTL specification"), (std::vector<std::string>{"true", "F5"})) << r.out << r.err;
  EXPECT_NE(r.out.find("-- Loop starts here"), std::string::npos) << r.out;
  const size_t bounded = r.out.find("Maximum bound reached\n");
  ASSERT_NE(bounded, std::string::npos) << r.out;
  EXPECT_LT(bounded, r.out.find("after")) << r.out;

  e2e::PtySession s("korlix", {"-int", "-quiet"});
  s.send(pipeline + "korlix_check_ltl -p \"G F train.pos = far\"\n");
  ASSERT_FALSE(s.expect("is true", 3)) << s.output();
  ASSERT_EQ(e2e::interrupt_check_and_quit(s), "") << s.output();
  EXPECT_EQ(s.output().find("G ( F train.pos = far)  is"), std::string::npos) << s.output();
}

// K-liveness without the lockstep lasso search (-b) on the tank and its
// controller (the model's comment argues the verdicts). The true properties
// are proved with -b as by the lockstep default and concrete IC3 (-i); the
// false F t.x < 1, which the lockstep search and the tableau BMC refute by
// the same 6-step lasso, k-liveness alone cannot refute: it counts on up to
// the bound of -k. Its refinements once met a spurious path that the atoms
// of one refutation's interpolants did not rule out, and the check ended
// with "Failure in abstraction refinement" instead.
TEST(KorlixIc3, KzenoLtlWithoutTheLassoSearchOnTheTank) {
  const std::string pipeline = "korlix_read_model -i " + fixture_path("tank_ctrl_h.smv") +
                               "\nkorlix_compile_model\nkorlix_untime_network -m timed -d\n"
                               "korlix_async2sync_network\nkorlix_net2mono\n";
  struct Case {
    std::string check;
    std::vector<std::string> verdicts;
    bool bounded;  // "Maximum bound reached", no verdict
  };
  const Case cases[] = {
      {"korlix_check_ltl -b -k 3 -p \"F t.x < 1\"", {}, true},
      {"korlix_check_ltl -p \"F t.x < 1\"", {"F6"}, false},
      {"korlix_check_ltl -b -p \"G F t.filling\"", {"true"}, false},
      {"korlix_check_ltl -p \"G F t.filling\"", {"true"}, false},
      {"korlix_check_ltl -b -i -p \"G F t.filling\"", {"true"}, false},
      {"korlix_check_ltl -b -p \"G (t.filling -> F !t.filling)\"", {"true"}, false},
      {"korlix_check_ltl -p \"G (t.filling -> F !t.filling)\"", {"true"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.check);
    const std::string dir = e2e::make_temp_dir();
    e2e::RunResult r = korlix(dir, pipeline + c.check + "\necho after\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Failure in abstraction refinement"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(verdicts(r.out, "LTL specification"), c.verdicts) << r.out << r.err;
    const size_t bounded = r.out.find("Maximum bound reached\n");
    EXPECT_EQ(bounded != std::string::npos, c.bounded) << r.out;
    if (c.bounded) {
      EXPECT_LT(bounded, r.out.find("after")) << r.out;
    }
    if (!c.verdicts.empty() && c.verdicts[0][0] == 'F') {
      EXPECT_NE(r.out.find("-- Loop starts here"), std::string::npos) << r.out;
    }
  }
  // The tableau BMC, an engine of its own, finds the same lasso.
  const std::string dir = e2e::make_temp_dir();
  std::string untimed = pipeline;
  untimed.replace(untimed.find("-m timed -d"), 11, "-m timed -n");
  e2e::RunResult r = korlix(dir, untimed + "korlix_check_ltl_bmc -k 8 -p \"F t.x < 1\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(verdicts(r.out, "LTL specification"), (std::vector<std::string>{"F6"})) << r.out << r.err;
}

// A property already decided is answered again by every later check that
// selects it, with the counterexample found the first time, instead of
// nothing: a user who asks twice (or asks the property list's remaining
// question with another engine) is told each verdict. Nothing is searched
// again: no engine progress, no new trace.
TEST(KorlixChecks, ADecidedPropertyIsAnsweredAgain) {
  const std::string heater = "korlix_read_model -i " + test_util::source_dir() +
                             "/examples/heater.smv\nkorlix_compile_model\n";
  const std::string rest = "korlix_async2sync_network\nkorlix_net2mono\n";
  const std::string timed = heater + "korlix_untime_network -m timed\n" + rest;
  struct Case {
    std::string script;  // the check, run twice
    const char* kind;
    std::vector<std::string> first, second;
  };
  const Case cases[] = {
      {timed + "@korlix_check_invar_ic3 -n 0\n", "invariant", {"true"}, {"true"}},
      {timed + "@korlix_check_invar_ic3 -n 1\n", "invariant", {"F1"}, {"F1"}},
      // BMC leaves [0] open, k-induction then proves it and says the two
      // counterexamples again, each time it is asked
      {timed + "korlix_check_invar_bmc -k 5\n@korlix_check_invar_bmc -i -k 5\n", "invariant",
       {"unknown", "F1", "F3", "true", "F1", "F3"}, {"true", "F1", "F3"}},
      {timed + "@korlix_check_invar_bmc_cegarwa -k 5 -n 2\n", "invariant", {"F3"}, {"F3"}},
      {heater + "korlix_untime_network -m timed -d\n" + rest + "@korlix_check_ltl -n 3\n", "LTL specification",
       {"true"}, {"true"}},
      {heater + "korlix_untime_network -m timed -n\n" + rest + "@korlix_check_ltl_bmc -k 6 -n 4\n",
       "LTL specification", {"F5"}, {"F5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // "@" marks the check that is then run again after a marker
    const size_t at = c.script.find('@');
    const std::string check = c.script.substr(at + 1);
    const std::string script = c.script.substr(0, at) + check + "echo @@again\n" + check;
    const std::string dir = e2e::make_temp_dir();
    e2e::RunResult r = korlix(dir, script);
    ASSERT_EQ(r.status, 0) << r.err;
    const size_t again = r.out.find("@@again");
    ASSERT_NE(again, std::string::npos) << r.out;
    const std::string before = r.out.substr(0, again), after = r.out.substr(again);
    EXPECT_EQ(verdicts(before, c.kind), c.first) << r.out << r.err;
    EXPECT_EQ(verdicts(after, c.kind), c.second) << r.out << r.err;
    // every counterexample is printed with its verdict, and only once per
    // verdict line
    int violated = 0;
    for (const std::string& v : c.second) violated += v[0] == 'F';
    const char* shown = "-- as demonstrated by the following execution sequence\n";
    EXPECT_EQ(e2e::occurrences(after, shown), violated) << after;
    // no second search: no progress line and no further trace
    EXPECT_EQ(after.find("found with bound"), std::string::npos) << after;
    auto traces = [](const std::string& text) {
      static const std::regex first_state("-> State: ([0-9]+)\\.1 <-");
      std::set<std::string> numbers;
      for (std::sregex_iterator it(text.begin(), text.end(), first_state), end; it != end; ++it)
        numbers.insert((*it)[1].str());
      return numbers;
    };
    EXPECT_EQ(traces(after), traces(before)) << r.out;
  }
}

// Fischer's protocol for three processes, each with its own delays (a, b),
// hybrid or in discrete time, as bench/fischer/gen_fischer.py writes it.
std::string fischer3_model(bool hybrid, const int delays[3][2]) {
  std::string m = "MODULE Proc(a, b)\n";
  if (hybrid) {
    m += "VAR loc : {idle, req, wait, crit}; x : continuous;\nEVENT try, set, enter, leave;\n"
         "INIT loc = idle & x = 0\nINVAR loc = req -> x <= a\nFLOW der(x) = 1\n";
  } else {
    m += "VAR loc : {idle, req, wait, crit}; x : 0 .. 3;\nEVENT try, set, enter, leave, tick;\n"
         "INIT loc = idle & x = 0\n";
  }
  m += "TRANS EVENT = try -> (loc = idle & next(loc) = req & next(x) = 0)\n"
       "TRANS EVENT = set -> (loc = req & x <= a & next(loc) = wait & next(x) = 0)\n"
       "TRANS EVENT = enter -> (loc = wait & x >= b & next(loc) = crit & next(x) = x)\n"
       "TRANS EVENT = leave -> (loc = crit & next(loc) = idle & next(x) = 0)\n";
  if (!hybrid) m += "TRANS EVENT = tick -> (!(loc = req & x >= a) & next(loc) = loc & next(x) = (x < 3 ? x + 1 : 3))\n";
  m += "MODULE Lock\nVAR id : 0 .. 3;\nEVENT ";
  m += hybrid ? "" : "tick, ";
  for (const char* e : {"free", "set", "is", "reset"})
    for (int k = 1; k <= 3; ++k) m += std::string(e) + std::to_string(k) + (std::string(e) == "reset" && k == 3 ? ";\n" : ", ");
  m += "INIT id = 0\n";
  if (!hybrid) m += "TRANS EVENT = tick -> next(id) = id\n";
  for (int k = 1; k <= 3; ++k) {
    const std::string n = std::to_string(k);
    m += "TRANS EVENT = free" + n + " -> (id = 0 & next(id) = id)\nTRANS EVENT = set" + n + " -> next(id) = " + n +
         "\nTRANS EVENT = is" + n + " -> (id = " + n + " & next(id) = id)\nTRANS EVENT = reset" + n +
         " -> next(id) = 0\n";
  }
  m += "MODULE main\nVAR lock : Lock;\n";
  for (int k = 1; k <= 3; ++k)
    m += "    p" + std::to_string(k) + " : Proc(" + std::to_string(delays[k - 1][0]) + ", " +
         std::to_string(delays[k - 1][1]) + ");\n";
  for (int k = 1; k <= 3; ++k) {
    const std::string p = "p" + std::to_string(k), n = std::to_string(k);
    m += "SYNC " + p + ", lock EVENTS try, free" + n + ";\nSYNC " + p + ", lock EVENTS set, set" + n + ";\nSYNC " +
         p + ", lock EVENTS enter, is" + n + ";\nSYNC " + p + ", lock EVENTS leave, reset" + n + ";\n";
  }
  if (!hybrid) m += "SYNC lock, p1 EVENTS tick, tick;\nSYNC p1, p2 EVENTS tick, tick;\nSYNC p2, p3 EVENTS tick, tick;\n";
  m += "INVARSPEC !(p1.loc = crit & p2.loc = crit) & !(p1.loc = crit & p3.loc = crit) & "
       "!(p2.loc = crit & p3.loc = crit)\n";
  return m;
}

// The processes of a network that are alike reach implicit abstraction as
// candidates for its symmetry, which it uses only where its solver proves
// the swaps of neighbours automorphisms of the system: both on Fischer's
// protocol for three alike processes, one when the third has other delays
// (safe with b above every a, violated when its a is not below the others'
// b). In global time, in local time (where the abstract paths are long:
// the predicates that are images of the lock's bits under a swap, formulas
// rather than atoms, reach the walk of the concrete path along them) and
// in discrete time. Verdicts: the violations' counterexamples are at least
// as long as the shortest that BMC finds, which finds none shorter; the
// discrete ones (a Boolean system, proved without the abstraction) replay
// on the monolithic machine korlix writes.
TEST(KorlixIc3, AlikeProcessesGiveOnlyProvedSymmetries) {
  struct Case {
    int delays[3][2];
    bool holds;
    const char* proved;
    bool local;  // also in local time (its proofs there take tens of seconds)
  };
  const Case cases[] = {
      {{{1, 2}, {1, 2}, {1, 2}}, true, "symmetry: 2 of 2 swaps of alike processes proved", false},
      {{{1, 2}, {1, 2}, {1, 3}}, true, "symmetry: 1 of 2 swaps of alike processes proved", false},
      {{{1, 2}, {1, 2}, {2, 2}}, false, "symmetry: 1 of 2 swaps of alike processes proved", true},
      {{{2, 2}, {2, 2}, {2, 2}}, false, "symmetry: 2 of 2 swaps of alike processes proved", true},
  };
  // (the untiming of a hybrid network; none: the network in discrete time)
  for (const char* untime : {"-m timed", "-m timestamps", ""}) {
    const bool hybrid = *untime != 0;
    for (const Case& c : cases) {
      if (std::string(untime) == "-m timestamps" && !c.local) continue;
      SCOPED_TRACE(std::to_string(c.delays[2][0]) + "," + std::to_string(c.delays[2][1]) + " " +
                   (hybrid ? untime : "discrete"));
      const std::string dir = e2e::make_temp_dir();
      {
        std::ofstream(dir + "/fischer3.smv") << fischer3_model(hybrid, c.delays);
      }
      const std::string build = "set daggifier_enabled 0\nkorlix_read_model -i fischer3.smv\nkorlix_compile_model" +
                                (hybrid ? "\nkorlix_untime_network " + std::string(untime) + "\n" : std::string(" -d\n")) +
                                "korlix_async2sync_network\nkorlix_net2mono\n";
      e2e::RunResult r = korlix(dir, build + "korlix_write_global_fsm -o mono.smv\nkorlix_check_invar_ic3 -v 1\n"
                                             "show_traces -a -p 4 -o cex.xml\n");
      ASSERT_EQ(r.status, 0) << r.err;
      // (a network in discrete time is a Boolean system, which goes to the
      // Boolean engine)
      if (hybrid) {
        EXPECT_NE((r.out + r.err).find(c.proved), std::string::npos) << r.out << r.err;
      }
      const std::vector<std::string> got = verdicts(r.out);
      ASSERT_EQ(got.size(), 1u) << r.out << r.err;
      if (c.holds) {
        EXPECT_EQ(got[0], "true") << r.out << r.err;
        continue;
      }
      ASSERT_EQ(got[0][0], 'F') << r.out << r.err;
      const int size = std::stoi(got[0].substr(1));
      e2e::RunResult bmc = korlix(dir, build + "korlix_check_invar_bmc -k " + std::to_string(size) + "\n");
      const std::vector<std::string> found = verdicts(bmc.out);
      ASSERT_EQ(found.size(), 1u) << bmc.out << bmc.err;
      ASSERT_EQ(found[0][0], 'F') << bmc.out;
      EXPECT_LE(std::stoi(found[0].substr(1)), size) << bmc.out;
      if (hybrid) continue;
      expect_replays_on_mono(dir);
    }
  }
}

// In local time every process has a time of its own, and the abstraction
// starts without the order of two processes' variables as predicates
// (values of different moments, which no invariant relates): on three
// processes with eight real variables those 56 pairs slowed every query
// and drew 65 refinements before the violation was found, where 18 do.
// The verdicts are the fixture's (its comment argues them): the
// counterexample no shorter than BMC's shortest in local time.
TEST(KorlixIc3, LocalTimeAbstractionWithoutOrdersAcrossProcesses) {
  const std::string dir = e2e::make_temp_dir();
  const std::string build = "set daggifier_enabled 0\nkorlix_read_model -i " + fixture_path("three_local_clocks_h.smv") +
                            "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
                            "korlix_async2sync_network\nkorlix_net2mono\n";
  e2e::RunResult r = korlix(dir, build + "korlix_check_invar_ic3 -v 1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> got = verdicts(r.out);
  ASSERT_EQ(got.size(), 2u) << r.out << r.err;
  ASSERT_EQ(got[0][0], 'F') << r.out;
  EXPECT_GE(std::stoi(got[0].substr(1)), 11) << r.out;
  EXPECT_EQ(got[1], "true") << r.out;
  e2e::RunResult bmc = korlix(dir, build + "korlix_check_invar_bmc -k 11 -n 0\n");
  EXPECT_EQ(verdicts(bmc.out), std::vector<std::string>{"F11"}) << bmc.out << bmc.err;
  const std::string all = r.out + r.err;
  int refinements = 0;
  for (size_t at = all.find("refinement "); at != std::string::npos; at = all.find("refinement ", at + 1))
    if (at == 0 || all[at - 1] == '\n') ++refinements;
  EXPECT_LE(refinements, 30) << all;
}

TEST(KorlixIc3, BadInputIsRefused) {
  const std::string dir = e2e::make_temp_dir();
  e2e::RunResult r = korlix(dir, "korlix_read_model -i " + fixture_path("heater_h.smv") +
                                     "\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                                     "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_ic3 -v x\n"
                                     "korlix_write_vmt_model\nkorlix_check_ltl\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Property not specified!"), std::string::npos) << r.err;
  // K-zeno needs the shared time variables (-d).
  EXPECT_NE(r.err.find("KZeno check cannot be applied without merging the time variables."), std::string::npos)
      << r.err;
  EXPECT_EQ(verdicts(r.out).size(), 0u) << r.out;
}

}  // namespace
