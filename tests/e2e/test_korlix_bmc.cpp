// korlix_check_invar_bmc end to end on discrete networks: every verdict of
// the SMT BMC and k-induction is judged by the framework's BDD engine
// (vamor) on the monolithic machine korlix writes, every counterexample is
// replayed on that machine, and the bad inputs are refused with their
// messages while the shell goes on.
#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string fixture(const std::string& name) {
  return e2e::read_file(test_util::source_dir() + "/tests/e2e/korlix/bmc/" + name);
}

/* The discrete pipeline of a model file in the run's directory. */
std::string pipeline(const std::string& model, const std::string& async2sync = "korlix_async2sync_network") {
  return "set daggifier_enabled 0\nkorlix_read_model -i " + model + "\nkorlix_compile_model -d\n" + async2sync +
         "\nkorlix_net2mono\n";
}

e2e::RunResult korlix(const std::string& dir, const std::string& script) {
  return e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n", {}, dir);
}

/* One verdict line of the wrapper: "true", "false N" or "unknown". */
struct Verdict {
  std::string property;
  std::string verdict;
};

std::vector<Verdict> verdicts(const std::string& out) {
  static const std::regex line(
      "-- invariant (.*)  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n");
  std::vector<Verdict> result;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it) {
    const std::smatch& m = *it;
    std::string v = m[2].str();
    if (m[3].matched) v = "false " + m[3].str();
    result.push_back({m[1].str(), v});
  }
  return result;
}

/* The number of transitions of the first trace printed after `from`. */
int trace_length(const std::string& out, size_t from = 0) {
  const size_t start = out.find("Trace Description:", from);
  if (start == std::string::npos) return -1;
  const size_t end = out.find("Trace Description:", start + 1);
  const std::string trace = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
  int states = 0;
  for (size_t p = trace.find("-> State: "); p != std::string::npos; p = trace.find("-> State: ", p + 1)) ++states;
  return states - 1;
}

/* The BDD engine's verdict on property `index` of the monolithic model:
   "true" or "false N" with its (shortest) counterexample's length. */
std::string bdd_verdict(const std::string& dir, const std::string& mono, int index) {
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                              "read_model -i " + mono + "\ngo\ncheck_invar -n " + std::to_string(index) + "\nquit\n",
                              {}, dir);
  if (r.out.find(" is true\n") != std::string::npos) return "true";
  if (r.out.find(" is false\n") != std::string::npos) return "false " + std::to_string(trace_length(r.out));
  return "?" + r.out + r.err;
}

struct Case {
  const char* model;
  int index;
  const char* truth;  // "true" or "false N", N the length of a shortest counterexample
  bool async2sync_r = false;
  // The forward check by the longest simple path proves a true invariant
  // only when no simple path of 2 x 20 steps leaves the initial states.
  bool short_simple_paths = true;
};

const Case CASES[] = {
    {"heater_d.smv", 0, "true"},        {"heater_d.smv", 1, "false 5"},     {"heater_d.smv", 2, "true"},
    {"tank_d.smv", 0, "true"},          {"tank_d.smv", 1, "true"},          {"tank_d.smv", 2, "false 4"},
    {"ball_d.smv", 0, "true"},          {"ball_d.smv", 1, "false 5"},       {"train_gate_d.smv", 0, "true"},
    {"train_gate_d.smv", 1, "false 5"}, {"train_gate_unsafe_d.smv", 0, "false 3"},
    {"dead_end_d.smv", 0, "false 1", true},
    // Fischer's protocol (bench/fischer/gen_fischer.py): safe with a < b.
    {"fischer2_d.smv", 0, "true", false, false}, {"fischer2_unsafe_d.smv", 0, "false 10"},
    {"fischer3_unsafe_d.smv", 0, "false 10"},
};

std::string async2sync_of(const Case& c) {
  return c.async2sync_r ? "korlix_async2sync_network -r" : "korlix_async2sync_network";
}

class KorlixBmcModels : public ::testing::TestWithParam<Case> {};

/* BMC finds every violation with a shortest counterexample (the BDD
   engine's), and the counterexample replays on the monolithic machine; a
   true invariant is unknown after the bound. */
TEST_P(KorlixBmcModels, BmcAgreesWithTheBddEngineAndItsCounterexamplesReplay) {
  const Case& c = GetParam();
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture(c.model));
  const std::string n = std::to_string(c.index);
  e2e::RunResult r = korlix(dir, pipeline("m.smv", async2sync_of(c)) + "korlix_write_global_fsm -o mono.smv\n" +
                                     "korlix_check_invar_bmc -k 20 -n " + n + "\nshow_traces -p 4 -o cex.xml\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(bdd_verdict(dir, "mono.smv", c.index), c.truth) << "the fixture's comment is wrong";
  std::vector<Verdict> v = verdicts(r.out);
  ASSERT_EQ(v.size(), 1u) << r.out << r.err;
  const std::string truth = c.truth;
  if (truth == "true") {
    EXPECT_EQ(v[0].verdict, "unknown") << r.out;
    EXPECT_NE(r.out.find("--  no proof or counter-example found with bound 20\n"), std::string::npos) << r.out;
    return;
  }
  EXPECT_EQ(v[0].verdict, truth) << r.out;
  EXPECT_EQ("false " + std::to_string(trace_length(r.out)), truth) << r.out;
  // The trace, over the user's variables, executes on the monolithic
  // machine read by the framework.
  e2e::RunResult replay = e2e::run("vamor", {"-quiet", "-int"},
                                   "read_model -i mono.smv\ngo\nread_trace cex.xml\nexecute_partial_traces -e bdd\n"
                                   "quit\n",
                                   {}, dir);
  EXPECT_NE(replay.out.find("-- Trace was successfully completed.\n"), std::string::npos) << replay.out << replay.err;
}

INSTANTIATE_TEST_SUITE_P(DiscreteNetworks, KorlixBmcModels, ::testing::ValuesIn(CASES));

/* K-induction proves the true invariants and finds the same shortest
   counterexamples, whatever its step kind. */
TEST(KorlixBmcInduction, EveryStepKindGivesTheTruth) {
  const std::string dir = e2e::make_temp_dir();
  for (const char* model : {"heater_d.smv", "tank_d.smv", "ball_d.smv", "train_gate_d.smv", "dead_end_d.smv",
                            "fischer2_d.smv", "fischer2_unsafe_d.smv"}) {
    e2e::write_file(dir + "/" + model, fixture(model));
    std::vector<const Case*> cases;
    for (const Case& c : CASES)
      if (std::string(c.model) == model) cases.push_back(&c);
    for (const char* kind : {"", " -s both", " -s fwd", " -s bwd"}) {
      std::string script = pipeline(model, async2sync_of(*cases[0]));
      for (const Case* c : cases)
        script += "korlix_check_invar_bmc -i -k 20" + std::string(kind) + " -n " + std::to_string(c->index) + "\n";
      e2e::RunResult r = korlix(dir, script);
      std::vector<Verdict> v = verdicts(r.out);
      ASSERT_EQ(v.size(), cases.size()) << model << kind << "\n" << r.out << r.err;
      for (size_t i = 0; i < cases.size(); ++i) {
        const bool forward = std::string(kind) == " -s fwd";
        const std::string truth = cases[i]->truth;
        EXPECT_EQ(v[i].verdict, forward && truth == "true" && !cases[i]->short_simple_paths ? "unknown" : truth)
            << model << kind << r.out;
      }
    }
  }
}

/* An induction that fails leaves the property unknown (never false), and a
   deeper one proves it. */
TEST(KorlixBmcInduction, AFailedInductionLeavesThePropertyUnknown) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  e2e::RunResult r = korlix(dir, pipeline("m.smv") + "korlix_check_invar_bmc -i -k 2 -n 2\n"
                                                     "korlix_show_property -n 2\n"
                                                     "korlix_check_invar_bmc -i -k 3 -n 2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Verdict> v = verdicts(r.out);
  ASSERT_EQ(v.size(), 2u) << r.out << r.err;
  EXPECT_EQ(v[0].verdict, "unknown");
  EXPECT_NE(r.out.find("-- Failed backward step at 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--  no proof or counter-example found with bound 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Unchecked"), std::string::npos) << r.out;
  EXPECT_EQ(v[1].verdict, "true");
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
}

/* A verdict is kept: a second check of the same property says it again,
   without searching again. */
TEST(KorlixBmcFrame, CheckedPropertiesAreAnsweredAgainAndAllInvariantsAreTheDefault) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  e2e::RunResult r = korlix(dir, pipeline("m.smv") + "korlix_check_invar_bmc -k 6\necho second\n"
                                                     "korlix_check_invar_bmc -k 6 -n 1\necho done\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<Verdict> v = verdicts(r.out);
  ASSERT_EQ(v.size(), 4u) << r.out;
  EXPECT_EQ(v[0].verdict, "unknown");
  EXPECT_EQ(v[1].verdict, "false 5");
  EXPECT_EQ(v[2].verdict, "unknown");
  EXPECT_EQ(v[3].verdict, "false 5");
  const size_t second = r.out.find("second");
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(r.out.find("-- no proof or counter-example found with bound", second), std::string::npos)
      << "a false property is not checked again";
  EXPECT_NE(r.out.find("-- invariant", second), std::string::npos) << r.out;
}

/* Bad input: the message, return 1 (the failure shows as the error
   manager's "command failed" only through the status), the shell goes on. */
TEST(KorlixBmcFrame, BadInputIsRefusedAndTheShellGoesOn) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  struct Bad {
    const char* command;
    const char* message;
  };
  const Bad bad[] = {
      {"korlix_check_invar_bmc -n 7", "No properties at the given index 7!\n"},
      {"korlix_check_invar_bmc -p \"h.x >= \"", "usage: korlix_check_invar_bmc"},
      {"korlix_check_invar_bmc -p \"AG h.on\"", "usage: korlix_check_invar_bmc"},
      {"korlix_check_invar_bmc -s fw", "usage: korlix_check_invar_bmc"},
      // the step case is the induction's: without -i it was dropped, and the
      // command ran bounded model checking
      {"korlix_check_invar_bmc -s fwd -k 3", "The -s option can be specified only together with -i\n"},
      {"korlix_check_invar_bmc -k 3 -n 0 -s both", "The -s option can be specified only together with -i\n"},
      {"korlix_check_invar_bmc -k -1", "Positive Number expected as argument of -k"},
      {"korlix_check_invar_bmc -k ten", "Number expected as argument of -k"},
      {"korlix_check_invar_bmc -n 0 -n 1", "A property to be checked has already be set!\n"},
      {"korlix_check_invar_bmc extra", "usage: korlix_check_invar_bmc"},
      {"korlix_check_invar_bmc -a", "This algorithm only works if the input model is continuous.\n"},
      {"korlix_check_invar_bmc -b -i", "This algorithm only works if the input model is continuous.\n"},
  };
  std::string script = pipeline("m.smv");
  for (size_t i = 0; i < std::size(bad); ++i) script += std::string(bad[i].command) + "\necho after" + std::to_string(i) + "\n";
  e2e::RunResult r = korlix(dir, script);
  EXPECT_EQ(r.status, 0) << r.err;
  for (size_t i = 0; i < std::size(bad); ++i) {
    EXPECT_NE(r.out.find("after" + std::to_string(i)), std::string::npos) << bad[i].command;
    EXPECT_NE(r.err.find(bad[i].message), std::string::npos) << bad[i].command << "\n" << r.err;
  }
  EXPECT_TRUE(verdicts(r.out).empty()) << r.out;
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
}

/* A missing pipeline step: with a property option the option says so, and
   without one the wrapper does. */
TEST(KorlixBmcFrame, AMissingPipelineStepIsNamed) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  e2e::RunResult r = korlix(dir,
                            "korlix_check_invar_bmc\necho one\nkorlix_read_model -i m.smv\nkorlix_compile_model -d\n"
                            "korlix_check_invar_bmc -n 0\necho two\nkorlix_async2sync_network\n"
                            "korlix_check_invar_bmc\necho three\nkorlix_show_property\n");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* word : {"one", "two", "three"}) EXPECT_NE(r.out.find(word), std::string::npos) << r.out;
  size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    at = r.err.find("The discrete state machine must be built before!\n", at);
    ASSERT_NE(at, std::string::npos) << i << "\n" << r.err;
    ++at;
  }
  EXPECT_NE(r.out.find("h.x >= 19"), std::string::npos) << "the property list: " << r.out;
}

/* Bound 0 asks one query; each step kind prints only its own failures; a
   model without invariants gives an empty list and no output. */
TEST(KorlixBmcFrame, BoundZeroStepKindMessagesAndAnEmptyList) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  e2e::write_file(dir + "/none.smv", "MODULE P\nVAR b : boolean;\nEVENT go;\nTRANS EVENT = go -> next(b) = !b\n"
                                     "MODULE main\nVAR p : P;\n");
  e2e::RunResult r = korlix(dir, pipeline("m.smv") + "korlix_check_invar_bmc -k 0 -n 0\necho mark1\n" +
                                     "korlix_check_invar_bmc -i -k 2 -s fwd -p \"!(h.on & h.x = 17)\"\necho mark2\n" +
                                     "korlix_check_invar_bmc -i -k 2 -s bwd -p \"!(h.on & h.x = 17)\"\necho mark3\n" +
                                     "korlix_check_invar_bmc -i -k 2 -s both -p \"!(h.on & h.x = 17)\"\necho mark4\n" +
                                     "set bmc_length 3\nkorlix_check_invar_bmc -n 2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("-- no proof or counter-example found with bound 0  for invariant (h.x >= 18 & h.x <= 22) \n"
                       "-- invariant (h.x >= 18 & h.x <= 22)  is unknown\n--  no proof or counter-example found with "
                       "bound 0\n"),
            std::string::npos)
      << r.out;
  auto section = [&](int n) {
    const size_t from = r.out.find("mark" + std::to_string(n)), to = r.out.find("mark" + std::to_string(n + 1));
    EXPECT_TRUE(from != std::string::npos && to != std::string::npos) << r.out;
    return r.out.substr(from, to - from);
  };
  // -s fwd with a bound is the forward check by the longest simple path: no
  // induction messages, its own progress on the error stream.
  EXPECT_EQ(section(1).find("Failed"), std::string::npos) << section(1);
  EXPECT_NE(r.err.find("-- no proof found up to bound 1\n"), std::string::npos) << r.err;
  EXPECT_EQ(section(2).find("Failed forward"), std::string::npos) << section(2);
  EXPECT_NE(section(2).find("-- Failed backward step at 2\n"), std::string::npos) << section(2);
  EXPECT_NE(section(3).find("-- Failed forward step at 1\n-- Failed backward step at 1\n"), std::string::npos)
      << section(3);
  // Without -k the bound is the option "bmc_length".
  EXPECT_NE(r.out.find("-- invariant !(h.on & h.x = 17)  is unknown\n--  no proof or counter-example found with bound 3\n",
                       r.out.find("mark4")),
            std::string::npos)
      << r.out;
  r = korlix(dir, pipeline("none.smv") + "korlix_check_invar_bmc\necho after\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("-- "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("after"), std::string::npos) << r.out;
}

/* The usage with -h returns 0 for the check and 1 for the listing; the
   listing's own refusals, and the trace reader's before a model is read. */
TEST(KorlixBmcFrame, UsagesAndThePropertyListing) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", fixture("heater_d.smv"));
  e2e::RunResult r = korlix(dir, "read_trace t.xml\nkorlix_show_property\nkorlix_read_model -i m.smv\nkorlix_show_property\n"
                                 "korlix_compile_model -d\nkorlix_show_property -i -t\nkorlix_show_property -n 1 -c\n"
                                 "korlix_show_property -F help\nkorlix_show_property -F json\n"
                                 "korlix_show_property -P nosuch\nkorlix_check_invar_bmc -h\necho end\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("A model must be read before!\n"), std::string::npos) << r.err;
  // the framework's trace reader says what korlix's own commands say, and
  // names no command of the framework's
  EXPECT_EQ(r.err.rfind("A model must be read before!\n", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("\"read_model\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("The network of hybrid processes must be built before!\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("usage: korlix_show_property"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Available formats are: xml, tabular\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Format 'json' is not valid, use '-F help'to see the valid formats.\n"), std::string::npos);
  EXPECT_NE(r.err.find("No property named 'nosuch'\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("   -s <Ind-step>\tType of step case for induction: [both|fwd|bwd] (default=bwd).\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("end"), std::string::npos);
}

}  // namespace
