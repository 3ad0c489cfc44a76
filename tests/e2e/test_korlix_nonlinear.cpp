// korlix_check_invar_nonlinear end to end with Z3 as the outside solver: on
// linear models its verdicts and counterexample lengths agree with
// korlix_check_invar_bmc (whose own are judged in test_korlix_bmc*.cpp);
// on the non-linear model (tests/e2e/korlix/bmc/nl_growth_d.smv) they are
// the model's own arguments, which the API tests judge with z3 and replay.
// The options of the command and its wrapper are refused as documented.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

// Gives the commands that take a model from its source to the monolithic network, each ending in a
// newline so that a check can be appended directly. A hybrid model is compiled and then untimed
// with "timed"; a discrete one is compiled with -d and has no untiming step.
std::string pipeline(const std::string& model, bool hybrid) {
  return "set daggifier_enabled 0\nkorlix_read_model -i " + test_util::source_dir() + "/tests/e2e/korlix/bmc/" +
         model + (hybrid ? "\nkorlix_compile_model\nkorlix_untime_network -m timed\n" : "\nkorlix_compile_model -d\n") +
         "korlix_async2sync_network\nkorlix_net2mono\n";
}

// Goes before each check that uses z3nlsat; the refusal test leaves out one or both settings to
// provoke the messages about them.
const std::string Z3 = "set Z3_PATH z3\nset Z3_FILE_NAME_PATH korlix_e2e_nl_\n";

/* The verdicts in order: "true", "unknown" or "F<size>". */
std::vector<std::string> verdicts(const std::string& out) {
  // Group 1 holds the whole verdict and group 2 the digits of the size, which match only for a
  // false property. "." does not cross a newline, so each match stays within one printed line.
  static const std::regex line("-- invariant .*  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n");
  std::vector<std::string> result;
  // For "is false, a counter-example of size 4 exists" group 2 is "4" and the entry is "F4";
  // otherwise group 1 is taken as it stands.
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    result.push_back((*it)[2].matched ? "F" + (*it)[2].str() : (*it)[1].str());
  return result;
}

TEST(KorlixNonLinear, AgreesWithBmcOnLinearModels) {
  const struct {
    const char* file;
    bool hybrid;
  } models[] = {{"heater_d.smv", false}, {"tank_d.smv", false}, {"train_gate_unsafe_d.smv", false},
                {"heater_h.smv", true},  {"ball_h.smv", true}};
  for (const auto& m : models) {
    // The script uses this prefix twice: the reset makes the second check start from a model read
    // and built again, not from the one BMC has already judged.
    const std::string base = "reset\n" + pipeline(m.file, m.hybrid);
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                base + "korlix_check_invar_bmc -k 10\n" + base + Z3 +
                                    "korlix_check_invar_nonlinear -s z3nlsat -k 10\nquit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> v = verdicts(r.out);
    // Both checks print to the same output, so an odd count means that one reported more verdicts
    // than the other. Zero is even and would pass, hence the test for emptiness that follows.
    ASSERT_EQ(v.size() % 2, 0u) << m.file << r.out;
    ASSERT_FALSE(v.empty()) << m.file << r.out << r.err;
    // With 4 verdicts n is 2: entries 0 and 1 are BMC's, entries 2 and 3 the non-linear check's.
    const size_t n = v.size() / 2;
    EXPECT_EQ(std::vector<std::string>(v.begin(), v.begin() + n), std::vector<std::string>(v.begin() + n, v.end()))
        << m.file << "\n" << r.out << r.err;
    // Matches both "Error" and "error".
    EXPECT_EQ(r.err.find("rror"), std::string::npos) << m.file << r.err;
  }
}

TEST(KorlixNonLinear, NonLinearVerdictsAndInduction) {
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              pipeline("nl_growth_d.smv", false) + Z3 + "set counter_examples 1\n" +
                                  "korlix_check_invar_nonlinear -s z3nlsat -k 5\nreset\n" +
                                  pipeline("nl_growth_d.smv", false) + Z3 +
                                  "korlix_check_invar_nonlinear -s z3nlsat -i\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The first four verdicts come from the search up to bound 5, the last four from induction on
  // the same properties. Induction gives no counterexample: the properties refuted as F4 and F0
  // are "unknown" there.
  EXPECT_EQ(verdicts(r.out), (std::vector<std::string>{"F4", "unknown", "unknown", "F0", "unknown", "true", "unknown", "unknown"})) << r.out << r.err;
  // The counterexample of x < 10 shows the doubling.
  EXPECT_NE(r.out.find("g.x = 16"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The invariant property is inductive!\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The inductive case of the induction failed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("The base case of the induction failed\n"), std::string::npos) << r.out;
}

// Every case runs on a fully built network, so the refusal comes from the options and not from a
// missing step. With neither Z3 setting the path is the one reported, and without -s the default
// solver asks for HY_SAT_PATH.
TEST(KorlixNonLinear, OptionsAndPreconditionsAreRefused) {
  const struct {
    const char* script;
    const char* message;
  } cases[] = {
      {"set Z3_PATH z3\nkorlix_check_invar_nonlinear -s z3nlsat\n", "Option Z3_FILE_NAME_PATH not set!\n"},
      {"korlix_check_invar_nonlinear -s z3nlsat\n", "Option Z3_PATH not set!\n"},
      {"korlix_check_invar_nonlinear\n", "Option HY_SAT_PATH not set!\n"},
      {"korlix_check_invar_nonlinear -s rahd\n", "Invalid value \"rahd\" for the option -s\nusage: korlix_check_invar_nonlinear"},
      {"korlix_check_invar_nonlinear -s z3nlsat extra\n", "usage: korlix_check_invar_nonlinear"},
  };
  for (const auto& c : cases) {
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                                pipeline("heater_d.smv", false) + c.script + "echo status $?\nquit\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << r.err;
    // A refused command must not have judged any property on the way.
    EXPECT_EQ(verdicts(r.out).size(), 0u) << c.script << r.out;
  }
  // Help needs no model and succeeds, though its text goes to the error stream.
  e2e::RunResult h = e2e::run("korlix", {"-quiet", "-int"}, "korlix_check_invar_nonlinear -h\nquit\n");
  EXPECT_EQ(h.status, 0);
  EXPECT_NE(h.err.find("   -s <solver_type>\tSet the backend solver for non-linear arithmetic.\nAllowed values for "
                       "<solver_type> are \"hysat\" (default) or \"z3nlsat\"\n"),
            std::string::npos)
      << h.err;
}

}  // namespace
