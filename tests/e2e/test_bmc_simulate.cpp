// SAT simulation through vamor's commands on a model with a free input:
// every simulated trace (deterministic, random, step-wise, interactive,
// copied from a label, under constraints) is re-executed by the SAT and the
// BDD executors; the constraints hold on the printed states; the
// feasibility check agrees with the model; option errors and failures are
// reported by the commands.
#include <gtest/gtest.h>

#include <regex>

#include "e2e_util.h"

namespace {

/* x counts modulo 4 when the input i is true and stays otherwise; y is
   free; z is stuck once it is set. */
const char kModel[] =
    "MODULE main\n"
    "VAR x : 0..3; y : boolean; z : boolean;\n"
    "IVAR i : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
    "init(z) := FALSE; next(z) := z | (x = 3 & y);\n"
    "INVARSPEC x < 4\n";

class BmcSimulateE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", kModel);
  }
  e2e::RunResult vamor(const std::string& commands, const std::string& input = "") {
    e2e::write_file(dir + "/s.cmd", "set input_file " + dir + "/m.smv\nread_model\nflatten_hierarchy\n"
                                    "encode_variables\nbuild_boolean_model\nbmc_setup\nbuild_model\n" + commands);
    return e2e::run("vamor", {"-quiet", "-source", dir + "/s.cmd"}, input, {}, dir);
  }
  /* the values of x of the states of trace n as printed with all values */
  static std::vector<int> xs(const std::string& out, int n) {
    std::vector<int> r;
    const std::regex state("-> State: " + std::to_string(n) + "\\.[0-9]+ <-\n(    [a-z] = [A-Z0-9]+\n)*?    x = ([0-3])");
    for (std::sregex_iterator it(out.begin(), out.end(), state), end; it != end; ++it) r.push_back(std::stoi((*it)[2]));
    return r;
  }
  std::string dir;
};

using e2e::occurrences;

TEST_F(BmcSimulateE2e, SimulatedTracesReplayUnderBothExecutors) {
  e2e::RunResult r = vamor(
      "bmc_pick_state -v\n"                                   /* trace 1 */
      "bmc_simulate -k 5 -r -v\n"
      "bmc_inc_simulate -k 4 -r -v\n"
      "bmc_pick_state -c \"y\" -r\n"                          /* trace 2 */
      "bmc_simulate -k 6 -t \"next(x) = x\" -v\n"
      "bmc_pick_state -s 1.4\n"                               /* trace 3 */
      "bmc_inc_simulate -k 5 -c \"x != 2\" -v\n"
      "bmc_pick_state -i -a\n"                                /* trace 4 */
      "bmc_inc_simulate -k 3 -i\n"
      "set shown_states 1\nbmc_inc_simulate -k 1 -i\n"
      "execute_traces -a -e sat\nexecute_traces -a -e bdd\nquit\n",
      "\n9\nx\n1\n0\n1\n1\n\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(occurrences(r.out, "execution completed successfully."), 8) << r.out;
  EXPECT_NE(r.out.find("Trace 1 execution completed successfully.\n9 steps performed.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trace 2 execution completed successfully.\n6 steps performed.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trace 3 execution completed successfully.\n8 steps performed.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trace 4 execution completed successfully.\n4 steps performed.\n"), std::string::npos) << r.out;
  /* the next-expression constraint keeps x at 0 on all seven states */
  EXPECT_EQ(xs(r.out, 2), std::vector<int>(7, 0)) << r.out;
  /* the copy keeps states 1.1..1.4, then x never becomes 2 */
  const std::vector<int> x3 = xs(r.out, 3);
  ASSERT_EQ(x3.size(), 9u) << r.out;
  for (size_t s = 4; s < x3.size(); ++s) EXPECT_NE(x3[s], 2) << s;
  /* the interactive choice: two initial states (y free), the prompt
     repeats for an empty line, 9 and x; then 1, and 0, 1, 1 for the steps;
     with "shown_states" 1 a single state waits for Return */
  EXPECT_EQ(occurrences(r.out, "Choose a state from the above (0-"), 7) << r.out;
  EXPECT_EQ(occurrences(r.out, "There's only one available state. Press Return to Proceed."), 1) << r.out;
  EXPECT_NE(r.out.find("\nChosen state is: 1\n"), std::string::npos);
  EXPECT_NE(r.out.find("***************  AVAILABLE STATES  *************"), std::string::npos);
}

TEST_F(BmcSimulateE2e, FeasibilityOfNextConstraints) {
  e2e::RunResult r = vamor(
      "bmc_pick_state\nbmc_simulate_check_feasible_constraints -c \"next(x) = 1\" -c \"next(x) = 2\" -c \"next(z)\"\n"
      "bmc_simulate_check_feasible_constraints -q -c \"next(x) = x\" -c \"next(x) = 3\" -c \"next(y) = y\"\n"
      "bmc_simulate_check_feasible_constraints\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("#num\ttruth\tconstraint\n0\t1\tnext(x) = 1\n1\t0\tnext(x) = 2\n2\t0\tnext(z)\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n101\n\n"), std::string::npos) << r.out;
}

TEST_F(BmcSimulateE2e, ErrorsAndFailures) {
  struct Case {
    const char* commands;
    const char* message;
  };
  const Case cases[] = {
      {"bmc_simulate -k 2\n", "No current state set. Use the \"bmc_pick_state\" command.\n"},
      {"bmc_inc_simulate -k 2\n", "No current state set. Use the \"bmc_pick_state\" command.\n"},
      {"bmc_simulate_check_feasible_constraints -c \"next(x) = 1\"\n",
       "A starting state has to be chosen. Use command 'bmc_pick_state'\n"},
      {"bmc_pick_state -a\n", "usage: bmc_pick_state [-h] [-v] [-r | -i [-a]]"},
      {"bmc_pick_state -r -i\n", "usage: bmc_pick_state [-h] [-v] [-r | -i [-a]]"},
      {"bmc_pick_state -c \"x = 1\" -s 1.1\n", "Options -c and -s cannot be used at the same time\n"},
      {"bmc_pick_state -s 7.1\n", "Label \"7.1\" is invalid\n"},
      {"bmc_pick_state -c \"x = 1\"\n", "No trace: constraint and initial state are inconsistent\n"},
      {"bmc_pick_state -c \"x = \"\n", "Parsing error: expected a simple expression.\n"},
      {"bmc_pick_state -c \"next(x) = 1\"\n", "In constraint: next(x) = 1\n"},
      {"bmc_pick_state\nbmc_simulate -p -v\n", "usage: bmc_simulate [-h] [-p | -v]"},
      {"bmc_pick_state\nbmc_simulate -k 1 -k 2\n", "Option -k cannot be specified more than once.\n"},
      {"bmc_pick_state\nbmc_simulate -k x\n", "Error: string \"x\" is not valid. An integer was expected.\n"},
      {"bmc_pick_state\nbmc_simulate -c \"x = 1\" -t \"next(x) = 1\"\n", "usage: bmc_simulate"},
      {"bmc_pick_state\nbmc_inc_simulate -a\n", "usage: bmc_inc_simulate"},
      {"bmc_pick_state\nbmc_inc_simulate -k 3 -c \"x = 3\"\n",
       "The model reached a deadlock state: iteration 0.\nThis might be due to the constraints that are too strong.\n"},
      {"bmc_pick_state\nbmc_simulate_check_feasible_constraints -c \"next(x) = \"\n",
       "Parsing error: expected a next expression.\n"},
  };
  for (const Case& c : cases) {
    e2e::RunResult r = vamor(std::string(c.commands) + "echo done\nquit\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.commands << "\n" << r.err;
    /* every one of them fails the command, which stops the script */
    EXPECT_EQ(r.out.find("done"), std::string::npos) << c.commands << "\n" << r.out;
  }
  /* bmc_simulate until a deadlock prints it and succeeds; no step asked
     for is no failure */
  e2e::RunResult r = vamor("bmc_pick_state\nbmc_simulate -k 3 -c \"x = 3\"\nbmc_inc_simulate -k 0\necho done\nquit\n");
  EXPECT_NE(r.out.find("The model deadlocks before requested length 3!\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("done"), std::string::npos) << r.err;
}

}  // namespace

namespace {

/* A partial trace in the XML format: per state the given values only. */
std::string partial_xml(const std::vector<std::vector<std::pair<std::string, std::string>>>& states) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<counter-example type=\"0\" desc=\"partial\" >\n";
  int id = 1;
  for (const auto& st : states) {
    x += "\t<node>\n\t\t<state id=\"" + std::to_string(id++) + "\">\n";
    for (const auto& v : st) x += "\t\t\t<value variable=\"" + v.first + "\">" + v.second + "</value>\n";
    x += "\t\t</state>\n\t</node>\n";
  }
  return x + "\t<loops> </loops>\n</counter-example>\n";
}

}  // namespace

/* The partial SAT executors ("sat" and "sat_r") complete a trace that gives
   only some values: the result keeps every given value, fills the others
   (inputs among them), and replays under both complete executors; with
   restart the solver starts afresh at each fully given state. A trace the
   model cannot follow is refused by them as by the BDD executor. */
TEST_F(BmcSimulateE2e, PartialTracesCompletedBySat) {
  const std::string given = partial_xml({{{"x", "0"}, {"y", "FALSE"}, {"z", "FALSE"}},
                                         {{"x", "1"}},
                                         {{"x", "1"}, {"y", "TRUE"}, {"z", "FALSE"}},
                                         {{"y", "TRUE"}},
                                         {{"x", "3"}, {"y", "FALSE"}, {"z", "FALSE"}},
                                         {{"z", "FALSE"}}});
  e2e::write_file(dir + "/p.xml", given);
  e2e::RunResult r = vamor("read_trace p.xml\nexecute_partial_traces -e sat 1\nexecute_partial_traces -v -e sat_r 1\n"
                           "execute_partial_traces -e bdd 1\nshow_traces -v 2\nshow_traces -v 3\n"
                           "execute_traces -e sat 2\nexecute_traces -e sat 3\nexecute_traces -e sat 4\n"
                           "execute_traces -e bdd 2\nexecute_traces -e bdd 3\nexecute_traces -e bdd 4\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(occurrences(r.out, "-- Trace was successfully completed.\n"), 3) << r.out;
  EXPECT_NE(r.out.find("-- New complete trace is stored at 3 index.\n"), std::string::npos);
  /* restarts after the fully given states 3 and 5 */
  EXPECT_NE(r.out.find("-- executing step 2 ... ok\n-- complete state found, performing restart.\n"
                       "-- executing step 3 ... ok\n-- executing step 4 ... ok\n"
                       "-- complete state found, performing restart.\n-- executing step 5 ... ok\n"),
            std::string::npos) << r.out;
  for (int t : {2, 3}) {
    const std::string n = std::to_string(t);
    /* x: 0, 1, 1, 2 (the only way from 1 to 3 in two steps), 3, 3 or 0 */
    const std::vector<int> x = xs(r.out, t);
    ASSERT_EQ(x.size(), 6u) << r.out;
    EXPECT_EQ(std::vector<int>(x.begin(), x.begin() + 5), (std::vector<int>{0, 1, 1, 2, 3})) << n;
    EXPECT_NE(r.out.find("-> State: " + n + ".4 <-\n    x = 2\n    y = TRUE\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-> State: " + n + ".6 <-\n    x = "), std::string::npos);
    EXPECT_NE(r.out.find("-> Input: " + n + ".2 <-\n    i = TRUE\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-> Input: " + n + ".3 <-\n    i = FALSE\n"), std::string::npos) << r.out;
  }
  for (int t = 2; t <= 4; ++t)
    EXPECT_EQ(occurrences(r.out, "Trace " + std::to_string(t) + " execution completed successfully.\n5 steps"), 2)
        << r.out;
  /* no run: x cannot go from 0 to 2 in one step; a first state not initial */
  for (const auto& bad : {partial_xml({{{"x", "0"}}, {{"x", "2"}}}), partial_xml({{{"x", "1"}}, {{"x", "1"}}})}) {
    e2e::write_file(dir + "/p.xml", bad);
    e2e::RunResult b = vamor("read_trace p.xml\nexecute_partial_traces -e sat 1\n");
    EXPECT_NE(b.out.find("-- Trace could not be completed.\n"), std::string::npos) << b.out << b.err;
    b = vamor("read_trace p.xml\nexecute_partial_traces -e sat_r 1\n");
    EXPECT_NE(b.out.find("-- Trace could not be completed.\n"), std::string::npos) << b.out << b.err;
    b = vamor("read_trace p.xml\nexecute_partial_traces -e bdd 1\n");
    EXPECT_EQ(b.out.find("-- Trace was successfully completed."), std::string::npos) << b.out << b.err;
  }
  EXPECT_NE(vamor("read_trace p.xml\nexecute_partial_traces -e sat 1\n").err.find(
                "Error: starting state is not initial state\n"),
            std::string::npos);
}
