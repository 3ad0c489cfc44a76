// SAT-based bounded model checking through vamor's commands on the golden
// counter model: verdict lines bound by bound (BMC, k-induction, SBMC with
// its completeness check), DIMACS files of every bound decided by minisat
// and picosat as the engine decided them, and the option errors of the
// commands (repeated or malformed bounds and loopbacks, algorithms).
#include <cstdio>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "e2e_util.h"

namespace {

const char kModel[] =
    "MODULE main\n"
    "VAR x : 0..7; b : boolean;\n"
    "ASSIGN init(x):=0; next(x):=(x+1) mod 8; init(b):=FALSE; next(b):=!b;\n"
    "SPEC AG x<8\n"
    "SPEC AG x!=5\n"
    "LTLSPEC G F x=0\n"
    "LTLSPEC G x!=5\n"
    "INVARSPEC x!=5\n"
    "COMPUTE MIN[x=0, x=5]\n";

class BmcE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", kModel);
  }
  /* the script after the model is read and the boolean model built */
  e2e::RunResult vamor(const std::string& commands) {
    return e2e::run_script("vamor", "set input_file " + dir + "/m.smv\nread_model\nflatten_hierarchy\n"
                                    "encode_variables\nbuild_boolean_model\nbmc_setup\n" + commands);
  }
  std::string dir;
};

int decide(const char* prog, const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "w", stderr) == nullptr) _exit(126);
    execlp(prog, prog, path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(BmcE2e, GoldenVerdicts) {
  e2e::RunResult r = vamor(
      "check_ltlspec_bmc -k 10 -n 4\ncheck_invar_bmc -a een-sorensson -k 10 -n 5\n"
      "check_ltlspec_bmc_inc -k 10 -n 3\ncheck_ltlspec_sbmc_inc -k 20 -c -n 3\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (int k = 0; k < 5; ++k) expected += "-- no counterexample found with bound " + std::to_string(k) + "\n";
  /* bounds 0 to 4 without a counterexample, then the verdict at 5 */
  const size_t at = r.out.find(expected + "-- specification ");
  ASSERT_NE(at, std::string::npos) << r.out;
  const size_t line = at + expected.size();
  const std::string verdict = r.out.substr(line, r.out.find('\n', line) - line);
  EXPECT_NE(verdict.find("G x != 5"), std::string::npos) << verdict;
  EXPECT_EQ(verdict.substr(verdict.size() - 10), "  is false") << verdict;
  /* k-induction: no proof up to 4, the counterexample at 5 */
  EXPECT_NE(r.out.find("-- no proof or counterexample found with bound 4\n-- invariant "), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("-- no proof or counterexample found with bound 5\n"), std::string::npos);
  /* G F x=0 has no counterexample up to 10, and the completeness check
     proves it once 16 steps cannot form a simple path (8 states, inside and
     outside the loop) */
  EXPECT_NE(r.out.find("-- no counterexample found with bound 10\n"), std::string::npos);
  EXPECT_NE(r.out.find("-- could not terminate yet with bound 15\n-- no counterexample found with bound 15\n"
                       "-- terminating with bound 16.\n-- specification "),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("G ( F x = 0)    is true\n"), std::string::npos) << r.out;
}

/* Counterexamples of BMC, SBMC and the incremental invariant check are
   printed, end in the bad state and pass the SAT trace executor. */
TEST_F(BmcE2e, CounterexamplesReplayOnTheModel) {
  e2e::RunResult r = vamor(
      "check_ltlspec_bmc -k 10 -n 4\nexecute_traces -e sat\n"
      "check_ltlspec_sbmc_inc -k 10 -p \"G x != 6\"\nexecute_traces -e sat\n"
      "check_invar_bmc_inc -k 10 -a zigzag -n 5\nexecute_traces -e sat\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* state : {"-> State: 1.6 <-\n    x = 5\n", "-> State: 2.7 <-\n    x = 6\n",
                            "-> State: 3.6 <-\n    x = 5\n"})
    EXPECT_NE(r.out.find(state), std::string::npos) << state << r.out;
  EXPECT_EQ(r.out.find("-> State: 1.7 <-"), std::string::npos);
  EXPECT_NE(r.out.find("   the execution has no loop\n-- as demonstrated by the following execution sequence\n"),
            std::string::npos) << r.out;
  for (const char* run : {"Trace 1 execution completed successfully.\n5 steps performed.\n",
                          "Trace 2 execution completed successfully.\n6 steps performed.\n",
                          "Trace 3 execution completed successfully.\n5 steps performed.\n"})
    EXPECT_NE(r.out.find(run), std::string::npos) << run << r.out;
}

using e2e::occurrences;

/* The per-bound SBMC commands: the same first counterexample bound as
   BMC, a lasso for G F x = 5 that closes on the repeated state, traces
   that replay under both executors, DIMACS files of every bound decided by
   minisat and picosat, and failures reported by the result. */
TEST_F(BmcE2e, SimpleBoundedModelCheckingPerBound) {
  e2e::RunResult r = vamor(
      "build_model\ncheck_ltlspec_sbmc -k 10 -n 4\nexecute_traces -e sat\nexecute_traces -e bdd\n"
      "check_ltlspec_sbmc -k 10 -p \"F G x != 5\"\nexecute_traces -e sat\nexecute_traces -e bdd\n"
      "check_ltlspec_sbmc -k 6 -l 0 -n 3\ncheck_ltlspec_sbmc -k 9 -l 0 -p \"F G x != 5\"\ncheck_pslspec_sbmc -k 6 -p \"always (x != 6)\"\n"
      "check_pslspec_sbmc_inc -c -k 20 -p \"always (x != 9)\"\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string expected;
  for (int k = 0; k < 5; ++k) expected += "-- no counterexample found with bound " + std::to_string(k) + "\n";
  EXPECT_NE(r.out.find(expected + "-- specification  G x != 5    is false\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-> State: 1.6 <-\n    x = 5\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("-> State: 1.7 <-"), std::string::npos) << r.out;
  /* F G x != 5 fails on the whole cycle: state 9 repeats state 1 */
  EXPECT_NE(r.out.find("-- no counterexample found with bound 7\n-- specification  F ( G x != 5)    is false\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   the loop starts at state 1 (that is redundantly printed also as state 9)\n"),
            std::string::npos) << r.out;
  for (const char* run : {"Trace 1 execution completed successfully.\n5 steps performed.\n",
                          "Trace 2 execution completed successfully.\n8 steps performed.\n"})
    EXPECT_EQ(occurrences(r.out, run), 2) << run << r.out;
  /* a single loopback at 0: G F x = 0 has no counterexample, and the lasso
     x = 0..7, 0 is found at bound 8 */
  EXPECT_NE(r.out.find("-- no counterexample found with bound 6 and loop at 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- no counterexample found with bound 7 and loop at 0\n-- specification  F ( G x != 5)"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- no counterexample found with bound 5\n-- specification always (x != 6)    is false\n"),
            std::string::npos) << r.out;
  /* the incremental PSL command with -c proves the property */
  EXPECT_NE(r.out.find("-- specification always (x != 9)    is true\n"), std::string::npos) << r.out;

  r = vamor("gen_ltlspec_sbmc -k 7 -n 4 -o " + dir + "/s_k@k_l@l\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("-- "), std::string::npos) << r.out;
  for (int k = 0; k <= 7; ++k) {
    const std::string path = dir + "/s_k" + std::to_string(k) + "_l*.dimacs";
    const int want = k < 5 ? 20 : 10;
    EXPECT_EQ(decide("minisat", path), want) << path;
    EXPECT_EQ(decide("picosat", path), want) << path;
  }
  e2e::RunResult bad = vamor("check_ltlspec_sbmc -k 3 -l 5 -n 4\ncheck_ltlspec_sbmc -n 4 -1 -1\n");
  EXPECT_NE(bad.err.find("Error: length=3 and loopback=5 are not compatible.\n"), std::string::npos) << bad.err;
}

TEST_F(BmcE2e, DimacsOfEveryBoundDecidedByMinisatAndPicosat) {
  e2e::RunResult r = vamor("gen_ltlspec_bmc -k 7 -n 4 -o " + dir + "/g_k@k_l@l\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  for (int k = 0; k <= 7; ++k) {
    const std::string path = dir + "/g_k" + std::to_string(k) + "_l*.dimacs";
    const std::string text = e2e::read_file(path);
    ASSERT_FALSE(text.empty()) << path;
    EXPECT_NE(text.find("\np cnf "), std::string::npos);
    const int want = k < 5 ? 20 : 10; /* x = 5 is first reached at step 5 */
    EXPECT_EQ(decide("minisat", path), want) << path;
    EXPECT_EQ(decide("picosat", path), want) << path;
  }
  /* the invariant problem of one-step induction: 6 -> 7 -> ... does not
     prove x != 5, the problem is satisfiable */
  r = vamor("gen_invar_bmc -n 5 -o " + dir + "/inv\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(decide("minisat", dir + "/inv.dimacs"), 10);
  EXPECT_EQ(decide("picosat", dir + "/inv.dimacs"), 10);
}

TEST_F(BmcE2e, PslPropertiesWithRedirectedOutput) {
  e2e::RunResult r = vamor("check_pslspec_bmc -k 6 -o " + dir + "/psl.out -p \"always (x != 5)\"\n"
                           "check_pslspec_bmc_inc -k 6 -p \"always (x != 6)\"\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string file = e2e::read_file(dir + "/psl.out");
  EXPECT_NE(file.find("-- no counterexample found with bound 4\n-- specification always (x != 5)"), std::string::npos)
      << file;
  /* the output is back on the terminal after the first command */
  EXPECT_EQ(r.out.find("x != 5"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- no counterexample found with bound 5\n-- specification always (x != 6)"), std::string::npos)
      << r.out;
  /* the BDD check of a property typed without its ";" */
  r = vamor("build_model\ncheck_pslspec -p \"always (x != 5)\"\ncheck_pslspec -p \"always (x != 5 | x = 5)\"\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("-- specification always (x != 5)  is false\n"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("-- specification always ((x != 5 | x = 5))  is true\n"), std::string::npos) << r.out;
  r = vamor("check_pslspec_bmc -m -o " + dir + "/x.out -p \"always (x != 5)\"\n");
  EXPECT_NE(r.err.find("usage: check_pslspec_bmc [-h] [-m | -o file]"), std::string::npos) << r.err;
}

/* The tableau test writes its fixed file names in the working directory,
   says where, and starts afresh over a file left by an earlier run. */
TEST_F(BmcE2e, TableauTestFiles) {
  e2e::write_file(dir + "/Bmc_TestTableau.smv", "stale text of an earlier run\n");
  e2e::write_file(dir + "/t.cmd",
                  "set input_file " + dir + "/m.smv\nread_model\nflatten_hierarchy\nencode_variables\n"
                  "build_boolean_model\nbmc_setup\nset bmc_length 3\nset bmc_loopback 1\n"
                  "_bmc_test_tableau -n 3\n_bmc_test_tableau -o F -d 2 -c 3\n_bmc_test_tableau -o H\nquit\n");
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", dir + "/t.cmd"}, "", {}, dir);
  EXPECT_NE(r.out.find("Writing the tableau test property to " + dir + "/Bmc_TestTableau.smv\n"), std::string::npos)
      << r.out << r.err;
  EXPECT_NE(r.out.find("Appending the tableau test property to " + dir + "/Bmc_TestTableau.smv\n"),
            std::string::npos) << r.out;
  EXPECT_NE((r.out + r.err).find("Error: operator \"H\" is not allowed, unless you turn on the \"p\" option.\n"),
            std::string::npos);
  const std::string file = e2e::read_file(dir + "/Bmc_TestTableau.smv");
  EXPECT_EQ(file.find("stale"), std::string::npos);
  EXPECT_EQ(file.rfind("MODULE main\nVAR\np0: boolean;\n", 0), 0u) << file;
  EXPECT_NE(file.find("-- Property 1 (k=3, l=1, max_depth=2, max_conns=3): \nLTLSPEC \n"), std::string::npos) << file;
  /* a negative depth or count of connectives is refused as a negative bound
     is, and writes no property (it was taken as a bare variable) */
  const std::pair<const char*, const char*> refused[] = {
      {"_bmc_test_tableau -d -1", "Error: string \"-1\" is not valid. An integer was expected.\n"},
      {"_bmc_test_tableau -o G -c -3", "Error: string \"-3\" is not valid. An integer was expected.\n"},
      {"_bmc_test_tableau -d 2 -c -1", "Error: string \"-1\" is not valid. An integer was expected.\n"},
  };
  for (const auto& c : refused) {
    e2e::write_file(dir + "/t.cmd", "set on_failure_script_quits\nset input_file " + dir +
                                        "/m.smv\nread_model\nflatten_hierarchy\nencode_variables\n"
                                        "build_boolean_model\nbmc_setup\nset bmc_length 3\nset bmc_loopback 1\n" + c.first +
                                        "\necho not reached\n");
    r = e2e::run("vamor", {"-quiet", "-source", dir + "/t.cmd"}, "", {}, dir);
    EXPECT_NE(r.status, 0) << c.first;
    EXPECT_NE(r.err.find(c.second), std::string::npos) << c.first << "\n" << r.err;
    EXPECT_EQ(r.out.find("tableau test property"), std::string::npos) << c.first << "\n" << r.out;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << c.first;
  }
}

TEST_F(BmcE2e, OptionErrors) {
  struct Case {
    const char* command;
    const char* message;
  };
  const Case cases[] = {
      {"check_ltlspec_bmc -k abc -n 4", "Error: string \"abc\" is not valid. An integer was expected.\n"},
      {"check_ltlspec_bmc -k -1 -n 4", "Error: string \"-1\" is not valid. An integer was expected.\n"},
      {"check_ltlspec_bmc -k 99999999999 -n 4", "Error: string \"99999999999\" is not valid."},
      {"check_ltlspec_bmc -k 3 -l 5 -n 4", "Error: length=3 and loopback=5 are not compatible.\n"},
      {"check_ltlspec_bmc -k 3 -l x -n 4", "Error: string \"x\" is not valid. An integer was expected.\n"},
      {"check_ltlspec_bmc -k 3 -k 4 -n 4", "Option -k cannot be specified more than once.\n"},
      {"check_ltlspec_bmc -n 4 -n 3", "Error: It is not possible to specify multiple properties"},
      {"check_invar_bmc -a classic -k 5 -n 5",
       "Option -k can be used only when 'een-sorensson' algorithm is selected.\n"},
      {"check_invar_bmc -a foo -n 5", "'foo' is an invalid algorithm name.\n"},
      {"check_invar_bmc_inc -a zigzag -s forward -n 5", "Closure strategy can be specified for 'dual' only.\n"},
      {"check_invar_bmc_inc -a dual -s sideways -n 5", "'sideways' is an invalid closure strategy name.\n"},
      {"check_invar_bmc_inc -a falsification -K 0 -n 5", "Error: string \"0\" is not valid."},
      {"gen_invar_bmc -a een-sorensson -n 5", "Generation of invariants are allowed only with 'classic' algorithm.\n"},
      {"bmc_setup", "A call to bmc_setup has already been done.\n"},
      {"check_ltlspec_bmc -n 4 extra", "You specified one or more invalid options.\n"},
  };
  for (const Case& c : cases) {
    e2e::RunResult r = vamor(std::string(c.command) + "\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.command << "\n" << r.err;
    EXPECT_EQ(r.out.find("-- no counterexample"), std::string::npos) << c.command;
  }
  /* the dual algorithm with forward closure proves nothing false here and
     finds x = 5 at bound 5 */
  e2e::RunResult r = vamor("check_invar_bmc_inc -a dual -s forward -k 10 -n 5\nquit\n");
  EXPECT_NE(r.out.find("-- no proof or counterexample found with bound 4\n-- invariant "), std::string::npos)
      << r.out << r.err;
}

}  // namespace

// Invariants over inputs or next values are checked by the SAT engines
// over the deadlock-free monitors of the property rewriter: the verdicts
// equal those of the BDD invariant checker, the counterexamples replay under
// both executors, and the verdict lines name the property as written.
TEST(BmcE2E, InvariantsOverInputsAndNextValues) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/n.smv",
                  "MODULE main\nVAR x : 0..3; y : boolean;\nIVAR i : boolean;\n"
                  "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                  "INVARSPEC next(x) >= x | x = 3\n"
                  "INVARSPEC next(x) != 2\n"
                  "INVARSPEC i -> x != 2\n"
                  "INVARSPEC next(y) = y | next(x) != x\n");
  const std::string head = "read_model -i " + dir + "/n.smv\nflatten_hierarchy\nencode_variables\n"
                           "build_boolean_model\nbmc_setup\nbuild_model\n";
  /* the BDD checker's verdicts */
  auto bdd = e2e::run_script("vamor", head + "check_invar\nquit\n");
  ASSERT_EQ(bdd.status, 0) << bdd.err;
  const char* props[] = {"(next(x) >= x | x = 3)", "next(x) != 2", "(i -> x != 2)", "(next(y) = y | next(x) != x)"};
  std::vector<bool> truth;
  for (const char* p : props) {
    const bool t = bdd.out.find(std::string("-- invariant ") + p + "  is true") != std::string::npos;
    const bool f = bdd.out.find(std::string("-- invariant ") + p + "  is false") != std::string::npos;
    ASSERT_NE(t, f) << p << "\n" << bdd.out;
    truth.push_back(t);
  }
  EXPECT_EQ(truth, (std::vector<bool>{true, false, false, false}));
  for (const char* cmd : {"check_invar_bmc -a een-sorensson -k 6", "check_invar_bmc_inc -a zigzag -k 6",
                          "check_invar_bmc_inc -a dual -s forward -k 6", "check_invar_bmc_inc -a falsification -k 6"}) {
    auto r = e2e::run_script("vamor", head + cmd + "\nexecute_traces -a -e sat\nexecute_traces -a -e bdd\nquit\n");
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.err;
    for (size_t n = 0; n < truth.size(); ++n) {
      const std::string line = std::string("-- invariant ") + props[n] + "   is ";
      if (truth[n]) {
        /* falsification proves nothing: it only must not refute */
        EXPECT_EQ(r.out.find(line + "false"), std::string::npos) << cmd << " " << props[n] << "\n" << r.out;
        if (std::string(cmd).find("falsification") == std::string::npos) {
          EXPECT_NE(r.out.find(line + "true"), std::string::npos) << cmd << " " << props[n] << "\n" << r.out;
        }
      } else {
        EXPECT_NE(r.out.find(line + "false"), std::string::npos) << cmd << " " << props[n] << "\n" << r.out;
      }
    }
    /* three counterexamples, each a run of the model under both executors */
    for (int t = 1; t <= 3; ++t)
      EXPECT_EQ(occurrences(r.out, "Trace " + std::to_string(t) + " execution completed successfully."), 2)
          << cmd << "\n" << r.out;
    EXPECT_EQ(r.out.find("__WFF_MONITOR_"), std::string::npos) << r.out; /* no monitor in verdicts or traces */
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << cmd << "\n" << r.err;
  }
}

// A model of Boolean variables only, whose next values are sets of Boolean
// expressions: "go_bmc" encodes it without BDDs, yet a set takes the scalar
// route of the booleanisation, which evaluates it with the BDD encoder. The
// SAT engines give the BDD engine's verdicts, with traces that replay.
TEST(BmcE2E, SetsOfBooleanExpressionsWithoutBdds) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/s.smv",
                  "MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                  "ASSIGN init(a) := FALSE; init(b) := FALSE; init(c) := FALSE;\n"
                  "  next(a) := {b, !b};\n  next(b) := {a & b, a};\n  next(c) := {c, c & a};\n"
                  "INVARSPEC !(a & b)\nINVARSPEC !c\nLTLSPEC G (b -> a)\n");
  const std::string read = "read_model -i " + dir + "/s.smv\n";
  auto bdd = e2e::run_script("vamor", read + "go\ncheck_invar\ncheck_ltlspec\nquit\n");
  ASSERT_EQ(bdd.status, 0) << bdd.err;
  EXPECT_NE(bdd.out.find("-- invariant !(a & b)  is false"), std::string::npos) << bdd.out;
  EXPECT_NE(bdd.out.find("-- invariant !c  is true"), std::string::npos) << bdd.out;
  EXPECT_NE(bdd.out.find("-- specification  G (b -> a)  is false"), std::string::npos) << bdd.out;
  auto r = e2e::run_script("vamor", read + "go_bmc\ncheck_invar_bmc -a een-sorensson -k 6\n"
                                           "check_ltlspec_bmc -k 6\nexecute_traces -a -e sat\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("-- invariant !(a & b)   is false"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- invariant !c   is true"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- specification  G (b -> a)    is false"), std::string::npos) << r.out;
  for (int t = 1; t <= 2; ++t)
    EXPECT_EQ(occurrences(r.out, "Trace " + std::to_string(t) + " execution completed successfully."), 1)
        << r.out;
}

// Integer-valued subexpressions (toint, count, a case of numbers) in the
// properties of a model whose variables are Boolean or words: "go_bmc"
// leaves the BDD encoder without the model's variables, and "build_boolean_model"
// has already given it the layer of the determinisation variables by the
// time a property takes the scalar route. Each property is decided by the
// BDD engine and by the SAT engines alike, and every trace replays.
TEST(BmcE2E, IntegerSubexpressionsOverBooleansAndWordsWithoutBdds) {
  struct Case {
    const char* vars;
    const char* property;
    bool holds;
  };
  const std::string assign =
      "ASSIGN init(p) := FALSE; next(p) := !p; init(a) := 0ud2_0; next(a) := a + 0ud2_1;\n";
  const Case cases[] = {
      {"p : boolean; q : boolean; a : unsigned word[2];", "count(p, q) <= 2", true},
      {"p : boolean; q : boolean; a : unsigned word[2];", "toint(a) + toint(p) <= 3", false},
      {"p : boolean; a : unsigned word[2];", "(p ? 1 : 0) = toint(p)", true},
      {"p : boolean; a : unsigned word[2];", "toint(a) mod 2 = toint(p)", true},
      {"p : boolean; a : unsigned word[2];", "count(p, a = 0ud2_3) < 2", false},
      {"p : boolean; a : unsigned word[2];", "toint(a) - 2 * toint(p) != 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", std::string("MODULE main\nVAR ") + c.vars + "\n" + assign +
                                        "INVARSPEC " + c.property + "\n");
    const std::string read = "read_model -i " + dir + "/m.smv\n";
    const std::string verdict = c.holds ? "is true" : "is false";
    auto bdd = e2e::run_script("vamor", read + "go\ncheck_invar\nquit\n");
    ASSERT_EQ(bdd.status, 0) << bdd.err;
    EXPECT_NE(bdd.out.find(verdict), std::string::npos) << bdd.out;
    for (const char* check : {"check_invar_bmc -a een-sorensson -k 4", "check_invar_bmc_inc -a dual -k 4"}) {
      auto r = e2e::run_script("vamor", read + "go_bmc\n" + check + "\nexecute_traces -a -e sat\nquit\n");
      EXPECT_EQ(r.status, 0) << check << r.err;
      EXPECT_EQ(r.err.find("internal error"), std::string::npos) << check << r.err;
      EXPECT_NE(r.out.find(verdict), std::string::npos) << check << r.out;
      EXPECT_EQ(occurrences(r.out, "execution completed successfully."), c.holds ? 0 : 1) << check << r.out;
    }
  }
}

// LTL under COMPASSION constraints: the bounded engines report a
// counterexample only when its loop is fair for every compassion pair, so
// each verdict they give is the BDD engine's (which decides all of them),
// and the counterexamples they do give replay on the model.
TEST(BmcE2E, LtlUnderCompassion) {
  struct Case {
    const char* model;
    const char* property;
    bool holds;
  };
  const char* sticky = "VAR x : 0..1; b : boolean;\nASSIGN init(x) := 0; next(x) := case b : 1; TRUE : x; esac;\n";
  const char* toggle =
      "VAR x : 0..1; b : boolean;\nASSIGN init(x) := 0; next(x) := case b : 1 - x; TRUE : x; esac;\n";
  const Case cases[] = {
      {sticky, "COMPASSION (TRUE, x = 1)\nLTLSPEC F x = 1", true},
      {sticky, "COMPASSION (b, x = 1)\nLTLSPEC F x = 1", false},
      {sticky, "COMPASSION (TRUE, b)\nLTLSPEC F G x = 1", true},
      {toggle, "COMPASSION (x = 0, b)\nLTLSPEC G F x = 1", true},
      {toggle, "COMPASSION (x = 0, b)\nLTLSPEC G F x = 0", false},
      {toggle, "COMPASSION (x = 0, b)\nCOMPASSION (x = 1, b)\nLTLSPEC G F x = 0", true},
      {toggle, "COMPASSION (x = 0, b)\nJUSTICE x = 0\nLTLSPEC G F x = 1", true},
      {toggle, "COMPASSION (x = 1, b)\nLTLSPEC G (x = 1 -> F x = 0)", true},
      {toggle, "COMPASSION (x = 1, b)\nLTLSPEC F G x = 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    const std::string dir = e2e::make_temp_dir();
    e2e::write_file(dir + "/m.smv", std::string("MODULE main\n") + c.model + c.property + "\n");
    const std::string read = "read_model -i " + dir + "/m.smv\n";
    auto bdd = e2e::run_script("vamor", read + "go\ncheck_ltlspec\nquit\n");
    ASSERT_EQ(bdd.status, 0) << bdd.err;
    EXPECT_NE(bdd.out.find(c.holds ? "is true" : "is false"), std::string::npos) << bdd.out;
    for (const char* check : {"check_ltlspec_bmc -k 6", "check_ltlspec_bmc_inc -k 6"}) {
      auto r = e2e::run_script("vamor", read + "go_bmc\n" + check + "\nexecute_traces -a -e sat\nquit\n");
      EXPECT_EQ(r.status, 0) << check << r.err;
      EXPECT_EQ(occurrences(r.out, "is false"), c.holds ? 0 : 1) << check << r.out;
      EXPECT_EQ(occurrences(r.out, "execution completed successfully."), c.holds ? 0 : 1) << check << r.out;
    }
  }
}

// `reset` in the middle of a BMC session: the master machine, the current
// simulation trace and the SBMC names go with the model, so nothing stale
// is used afterwards (the simulation asks for a new first state) and the
// engines give the same verdicts on the model read again. Under valgrind
// (KORLIX_SLOW=1) the whole session has no invalid access and no leak.
TEST(BmcE2E, ResetInTheMiddle) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 8;\n"
                                  "LTLSPEC G x != 5\n");
  const std::string read = "set input_file " + dir + "/m.smv\nread_model\nflatten_hierarchy\nencode_variables\n"
                           "build_boolean_model\nbmc_setup\n";
  const std::string script = read +
                             "check_ltlspec_sbmc -k 3\ncheck_ltlspec_sbmc_inc -k 3\nbmc_pick_state\nbmc_simulate -k 2\n"
                             "reset\n" + read +
                             "check_ltlspec_bmc -k 6\ncheck_ltlspec_sbmc_inc -k 2\nbmc_simulate -k 2\nquit\n";
  auto r = e2e::run_script("vamor", script);
  EXPECT_NE(r.out.find("-- no counterexample found with bound 4\n-- specification  G x != 5    is false\n"),
            std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("No current state set. Use the \"bmc_pick_state\" command.\n"), std::string::npos) << r.err;
  if (std::getenv("KORLIX_SLOW") == nullptr) GTEST_SKIP() << "valgrind run: set KORLIX_SLOW=1";
  /* the same session ending in quit (a failed command would leave the
     script for the interactive loop) */
  std::string quits = script;
  quits.replace(quits.rfind("bmc_simulate -k 2\n"), std::string("bmc_simulate -k 2\n").size(), "");
  e2e::write_file(dir + "/r.cmd", quits);
  const std::string cmd = "cd " + dir + " && HOME=" + dir + " valgrind -q --error-exitcode=99 --leak-check=full "
                          "--errors-for-leak-kinds=definite " + e2e::bin_dir() + "/vamor -quiet -source r.cmd "
                          "</dev/null >/dev/null 2>vg.err";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << e2e::read_file(dir + "/vg.err");
}

// A session that asks for the Boolean model again after it was built, as
// "build_boolean_model -f" does: the model in place is kept (the BMC
// machine and the encoders stand on its determinisation layer) and the
// command says so, where a second layer of that name made the session crash
// at the next reset or quit. The verdicts and traces after it, and after a
// reset and the model read again, are those of a fresh session; with the
// cone of influence on, -f still builds the postponed model.
TEST(BmcE2E, BooleanModelAskedForAgainInOneSession) {
  const std::string dir = e2e::make_temp_dir();
  /* a set-valued next value: the Boolean model has determinisation variables */
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : 0..3; b : boolean;\n"
                                  "ASSIGN init(x) := 0; next(x) := {(x + 1) mod 4, x}; next(b) := !b;\n"
                                  "INVARSPEC x != 2\nLTLSPEC G (b -> x < 3)\n");
  const std::string read = "read_model -i " + dir + "/m.smv\n";
  const std::string checks = "check_invar_bmc -a een-sorensson -k 6 -n 1\ncheck_ltlspec_bmc -k 6 -n 0\n"
                             "execute_traces -a -e sat\n";
  /* a piped session, which goes on after a failed command; the prompts,
     one per command, are dropped */
  auto session = [](const std::string& commands) {
    e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"}, commands + "quit\n");
    for (size_t at; (at = r.out.find("Vamor > ")) != std::string::npos;) r.out.erase(at, 8);
    return r;
  };
  const e2e::RunResult fresh = session(read + "go_bmc\n" + checks);
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  ASSERT_NE(fresh.out.find("-- invariant x != 2   is false"), std::string::npos) << fresh.out;
  ASSERT_NE(fresh.out.find("-- specification  G (b -> x < 3)    is false"), std::string::npos) << fresh.out;
  struct Case {
    const char* name;
    const char* build;  // what asks for the Boolean model again
  };
  const Case cases[] = {
      {"forced after go_bmc", "go_bmc\nbuild_boolean_model -f\n"},
      {"forced after the steps", "flatten_hierarchy\nencode_variables\nbuild_boolean_model\nbmc_setup\n"
                                 "build_boolean_model -f\n"},
      {"forced twice", "go_bmc\nbuild_boolean_model -f\nbuild_boolean_model -f\n"},
      {"forced after go and go_bmc", "go\ngo_bmc\nbuild_boolean_model -f\n"},
      {"unforced", "go_bmc\nbuild_boolean_model\n"},
  };
  const std::string refusal = "A model appears to be already built from file: " + dir + "/m.smv.\n";
  for (const Case& c : cases) {
    const e2e::RunResult r = session(read + c.build + checks + "reset\n" + read + "go_bmc\n" + checks);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find(refusal), std::string::npos) << c.name << "\n" << r.err;
    /* the checks before and after the reset, as in the fresh session */
    EXPECT_EQ(r.out, fresh.out + fresh.out) << c.name;
  }
  /* the cone of influence postpones the model, and -f builds it (the
     traces then show the cone's variables only) */
  const std::string cone = "check_invar_bmc -a een-sorensson -k 6 -n 1\ncheck_ltlspec_bmc -k 6 -n 0\n";
  const e2e::RunResult coi = session("set cone_of_influence 1\n" + read +
                                     "go_bmc\nbuild_boolean_model -f\nbmc_setup -f\n" + cone + "reset\n" + read +
                                     "go_bmc\n" + cone);
  EXPECT_EQ(coi.status, 0) << coi.err;
  EXPECT_EQ(coi.err.find(refusal), std::string::npos) << coi.err;
  EXPECT_EQ(occurrences(coi.out, "-- invariant x != 2   is false"), 2) << coi.out;
  EXPECT_EQ(occurrences(coi.out, "-- specification  G (b -> x < 3)    is false"), 2) << coi.out;
}

// go_bmc encodes a model of Boolean variables without BDD variables; with
// the cone of influence on, the BDD checks counted the postponed BDD model as
// built and then evaluated the formula on no variables ("internal error:
// bdd_enc_eval_recur"). Each now fails with the encoder's message and the
// session goes on: the SAT check after it, and the BDD check after a reset
// and go, answer as in a fresh session.
TEST(BmcE2E, BddChecksUnderTheConeOfInfluenceAfterGoBmc) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/b.smv", "MODULE main\nVAR p : boolean; q : boolean;\n"
                                  "ASSIGN init(p) := FALSE; next(p) := !p; init(q) := FALSE; next(q) := p & q;\n");
  const std::string read = "set cone_of_influence 1\nread_model -i " + dir + "/b.smv\n";
  const std::string sat = "check_invar_bmc -a een-sorensson -k 4 -p \"!q\"\n";
  const char* const checks[] = {
      "check_invar -p \"!q\"",       "check_invar -s backward -p \"!q\"", "check_ltlspec -p \"G !q\"",
      "check_pslspec -p \"always !q\"", "check_ctlspec -p \"AG !q\"",
  };
  const std::string refusal =
      "The \"encode_variable\" must be called without the \"-n\" option to construct the BDD variables.\n";
  auto session = [](const std::string& commands) {
    return e2e::run("vamor", {"-quiet", "-int"}, commands + "quit\n");
  };
  const e2e::RunResult fresh_sat = session(read + "go_bmc\n" + sat);
  ASSERT_NE(fresh_sat.out.find("-- invariant !q   is true"), std::string::npos) << fresh_sat.out;
  for (const char* check : checks) {
    const e2e::RunResult fresh_bdd = session(read + "go\n" + check + "\n");
    ASSERT_NE(fresh_bdd.out.find("is true"), std::string::npos) << check << "\n" << fresh_bdd.out << fresh_bdd.err;
    const e2e::RunResult r = session(read + "go_bmc\n" + check + "\n" + sat + "reset\n" + read + "go\n" + check + "\n");
    EXPECT_EQ(r.status, 0) << check << "\n" << r.err;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << check << "\n" << r.err;
    EXPECT_NE(r.err.find(refusal), std::string::npos) << check << "\n" << r.err;
    /* the SAT verdict, then the BDD verdict of the fresh session */
    const size_t at = r.out.find("-- invariant !q   is true");
    EXPECT_NE(at, std::string::npos) << check << "\n" << r.out;
    EXPECT_EQ(e2e::occurrences(r.out, "is true"), 2) << check << "\n" << r.out;
  }
}

// PSL properties in the LTL subset that read inputs (the last step of a
// finite path has a free input): every bounded PSL command gives the BDD
// engine's verdict or none, SBMC with the completeness check gives it
// always, and each counterexample replays on the model. The same verdicts
// with the cone of influence, whose machine must keep every variable read
// under a PSL operator; there the trace executors are not built, and each
// counterexample, written out, replays on the whole model read without the
// cone (a variable outside the cone has no value in it: the partial
// executor keeps every value given and fills in the others).
TEST(BmcE2E, PslOverInputs) {
  struct Case {
    const char* model;
    const char* property;
    bool holds;
  };
  const char* forced = "IVAR i : boolean;\nVAR x : boolean;\nTRANS i\n";
  const char* follows = "IVAR i : boolean;\nVAR x : boolean;\nASSIGN init(x) := FALSE;\nTRANS next(x) = i\n";
  const char* counter = "VAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n";
  const Case cases[] = {
      {forced, "next! (next! (i))", true},
      {forced, "next! (i)", true},
      {forced, "next (i)", true},
      {forced, "X (X (i))", true},
      {forced, "next! [2] (i)", true},
      {forced, "next_a [1 : 2] (i)", true},
      {forced, "next_e! [1 : 2] (i)", true},
      {forced, "always (x -> next! (i))", true},
      {forced, "(x until! i)", true},
      {forced, "eventually! (!i)", false},
      {follows, "always (next! (x) -> i)", true},
      {follows, "always (!x | next! (i))", false},
      {follows, "eventually! (i)", false},
      {follows, "(!x until! i)", false},
      {counter, "always (x = 0 -> next! (x = 1))", true},
      {counter, "always (x = 0 -> next! (x = 2))", false},
  };
  for (const char* coi : {"", "set cone_of_influence 1\n"}) {
    const bool replay = *coi == '\0';
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.property) + (replay ? "" : " (cone of influence)"));
      const std::string dir = e2e::make_temp_dir();
      e2e::write_file(dir + "/m.smv", std::string("MODULE main\n") + c.model + "PSLSPEC " + c.property + ";\n");
      const std::string read = coi + std::string("read_model -i ") + dir + "/m.smv\n";
      auto bdd = e2e::run_script("vamor", read + "go\ncheck_pslspec\nquit\n");
      ASSERT_EQ(bdd.status, 0) << bdd.err;
      EXPECT_EQ(occurrences(bdd.out, c.holds ? "is true" : "is false"), 1) << bdd.out;
      for (const char* check : {"check_pslspec_bmc -k 12", "check_pslspec_bmc_inc -k 12", "check_pslspec_sbmc -k 12",
                                "check_pslspec_sbmc_inc -k 12", "check_pslspec_sbmc_inc -c -k 12"}) {
        const std::string cex = dir + "/cex.xml";
        std::remove(cex.c_str());
        auto r = e2e::run_script("vamor", read + "go_bmc\n" + check +
                                              (replay ? "\nexecute_traces -a -e sat" : "\nshow_traces -a -p 4 -o " + cex) +
                                              "\nquit\n");
        EXPECT_EQ(r.status, 0) << check << r.err;
        EXPECT_EQ(occurrences(r.out, "is false"), c.holds ? 0 : 1) << check << r.out;
        if (replay) {
          EXPECT_EQ(occurrences(r.out, "execution completed successfully."), c.holds ? 0 : 1) << check << r.out;
        } else if (!c.holds) {
          auto p = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\ngo_bmc\nread_trace " + cex +
                                                "\nexecute_partial_traces -e sat 1\nquit\n");
          EXPECT_EQ(p.status, 0) << check << p.err;
          EXPECT_EQ(occurrences(p.out, "-- Trace was successfully completed."), 1) << check << p.out << p.err;
        }
        if (c.holds && std::string(check).find(" -c") != std::string::npos) {
          EXPECT_EQ(occurrences(r.out, "is true"), 1) << check << r.out;
        }
        EXPECT_EQ(r.out.find("__WFF_MONITOR_"), std::string::npos) << check << r.out;
      }
    }
  }
}
