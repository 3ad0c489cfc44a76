// The golden model of the BDD engines, run through vamor with the model
// steps and the check commands: diameter, reachable states, the verdicts of
// CTL, LTL, invariant and COMPUTE properties, and counterexamples that end
// with x = 5, identical for the three partition methods.  Every
// counterexample and witness is then executed against the model.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <regex>

#include "e2e/e2e_util.h"

using e2e::run_script;

namespace {

const char* const kModel =
    "MODULE main\n"
    "VAR x : 0..7; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 8; init(b) := FALSE; next(b) := !b;\n"
    "SPEC AG x < 8\n"
    "SPEC AG x != 5\n"
    "LTLSPEC G F x = 0\n"
    "LTLSPEC G x != 5\n"
    "INVARSPEC x != 5\n"
    "COMPUTE MIN[x = 0, x = 5]\n";

/* What the run printed on its output stream, and on its error stream. */
std::pair<std::string, std::string> run_golden(const std::string& method) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModel);
  auto r = run_script("vamor",
                      "set partition_method " + method + "\n"
                      "read_model -i " + dir + "/m.smv\n"
                      "flatten_hierarchy\n"
                      "encode_variables\n"
                      "build_model\n"
                      "compute_reachable\n"
                      "print_reachable_states\n"
                      "check_ctlspec\n"
                      "check_ltlspec\n"
                      "check_invar\n"
                      "check_compute\n"
                      "execute_traces -e bdd\n"
                      "quit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  return {r.out, r.err};
}

/* The verdict lines, in order. */
std::vector<std::string> verdicts(const std::string& out) {
  std::vector<std::string> v;
  std::regex line("-- .* is (true|false|[0-9]+|infinity|undefined)\n");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
    v.push_back(it->str(1));
  return v;
}

TEST(BddGolden, VerdictsTracesAndReachabilityForEveryPartitionMethod) {
  std::string first;
  for (const char* method : {"Monolithic", "Threshold", "Iwls95CP"}) {
    const auto [out, err] = run_golden(method);
    EXPECT_NE(err.find("The diameter of the FSM is 8."), std::string::npos) << method << "\n" << err;
    EXPECT_NE(out.find("reachable states: 8 (2^3) out of 16 (2^4)"), std::string::npos) << method << "\n" << out;
    EXPECT_EQ(verdicts(out), (std::vector<std::string>{"true", "false", "true", "false", "false", "5"}))
        << method << "\n" << out;
    /* Three counterexamples, each from x = 0 to x = 5. */
    size_t pos = 0;
    int traces = 0;
    while ((pos = out.find("-- as demonstrated by the following execution sequence", pos)) != std::string::npos) {
      ++traces;
      const size_t end = out.find("\n-- ", pos + 10);
      const std::string trace = out.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      EXPECT_NE(trace.find("-> State: " + std::to_string(traces) + ".1 <-"), std::string::npos) << trace;
      EXPECT_NE(trace.find("x = 0"), std::string::npos) << trace;
      const size_t last_x = trace.rfind("x = ");
      ASSERT_NE(last_x, std::string::npos);
      /* The LTL counterexample (the second) is a lasso through x = 5; the
         CTL and invariant ones stop at the violation. */
      if (traces == 2)
        EXPECT_NE(trace.find("x = 5"), std::string::npos) << trace;
      else
        EXPECT_EQ(trace.substr(last_x, 5), "x = 5") << "x = 5 last\n" << trace;
      ++pos;
    }
    EXPECT_EQ(traces, 3) << out;
    /* Each trace executes against the model. */
    EXPECT_EQ(out.find("failed"), std::string::npos) << out;
    if (first.empty()) first = out;
    else EXPECT_EQ(out, first) << "the output does not depend on the partition method";
  }
}

/* Random models whose properties mention x only, so that the cone of
   influence leaves y out (unless a fairness constraint pulls it in): the
   verdicts must not change with "cone_of_influence". */
TEST(BddGolden, VerdictsAreTheSameWithAndWithoutConeOfInfluence) {
  std::mt19937 rng(99);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::string dir = e2e::make_temp_dir();
  for (int round = 0; round < 12; ++round) {
    std::string m = "MODULE main\nVAR x : 0..3; y : 0..3;\nASSIGN init(x) := " + std::to_string(pick(4)) +
                    "; init(y) := 0;\nnext(x) := case\n";
    for (int v = 0; v < 4; ++v)
      m += "  x = " + std::to_string(v) + " : {" + std::to_string(pick(4)) + ", " + std::to_string(pick(4)) + "};\n";
    m += "  TRUE : x; esac;\nnext(y) := case y < 3 & x = " + std::to_string(pick(4)) + " : y + 1; TRUE : y; esac;\n";
    if (pick(2) == 0) m += "JUSTICE x != " + std::to_string(pick(4)) + "\n";
    if (pick(3) == 0) m += "JUSTICE y = 3\n";
    for (int k = 0; k < 2; ++k) {
      const std::string v = std::to_string(pick(4));
      m += "SPEC AG (x = " + v + " -> EF x != " + v + ")\nSPEC AF x = " + v + "\nLTLSPEC G F x = " + v +
           "\nLTLSPEC F G x != " + v + "\nINVARSPEC x != " + v + "\n";
    }
    e2e::write_file(dir + "/r.smv", m);
    std::vector<std::string> runs;
    for (const char* coi : {"", "set cone_of_influence\n"}) {
      auto r = run_script("vamor", std::string(coi) + "read_model -i " + dir +
                                       "/r.smv\nflatten_hierarchy\nencode_variables\nbuild_model\n"
                                       "check_ctlspec\ncheck_ltlspec\ncheck_invar\nquit\n");
      ASSERT_EQ(r.status, 0) << r.err;
      std::string v;
      for (const std::string& x : verdicts(r.out)) v += x + " ";
      runs.push_back(v);
    }
    EXPECT_EQ(runs[0], runs[1]) << m;
    EXPECT_EQ(std::count(runs[0].begin(), runs[0].end(), ' '), 10) << runs[0] << "\n" << m;
  }
}

}  // namespace

/* Invariants over inputs and next values cannot be decided on sets of states:
   they go through monitors. next(x) >= x | x = 3 holds (a step adds 1 or
   stays); an invariant over the input is violated when i is true at x = 2,
   and its counterexample must replay. Checked with every strategy. */
TEST(BddGolden, InvariantsOverInputsAndNextValues) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/n.smv",
                  "MODULE main\nVAR x : 0..3;\nIVAR i : boolean;\n"
                  "ASSIGN init(x) := 0; next(x) := i ? (x + 1) mod 4 : x;\n"
                  "INVARSPEC next(x) >= x | x = 3\n"
                  "INVARSPEC (i & x = 2) -> x != 2\n"
                  "INVARSPEC next(x) != 0 | x = 3 | x = 0\n");
  /* bdd-bmc hands the monitored property to the SAT engine after 0 or 1
     BDD turns */
  const std::string bddbmc = "bdd-bmc\nset bmc_invar_alg een-sorensson\nset check_invar_bddbmc_threshold ";
  for (const std::string& strategy :
       std::vector<std::string>{"forward", "backward", "forward-backward", bddbmc + "0", bddbmc + "1"}) {
    auto r = run_script("vamor", "set check_invar_strategy " + strategy + "\n" + "read_model -i " + dir +
                                     "/n.smv\nflatten_hierarchy\nencode_variables\nbuild_model\n"
                                     "build_boolean_model\nbmc_setup\ncheck_invar\nexecute_traces -e bdd\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(verdicts(r.out), (std::vector<std::string>{"true", "false", "true"})) << strategy << "\n" << r.out;
    EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
  }
}
