// korlix_check_invar_bmc on hybrid models untimed with global time: under
// every combination of -a, -b, -i and -s the verdicts agree with the
// models' own arguments (tests/e2e/korlix/bmc/*_h.smv) and with each other;
// counterexamples are the shortest of their semantics (with or without
// alternation); the options that the untiming makes unsound are refused.
// The counterexamples are replayed on the monolithic machine in the API
// tests of the engine (tests/addons/korlix/test_network_bmc.cpp).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string pipeline(const std::string& model, const std::string& untime = "-m timed",
                     const std::string& async2sync = "") {
  return "set daggifier_enabled 0\nkorlix_read_model -i " + test_util::source_dir() + "/tests/e2e/korlix/bmc/" +
         model + "\nkorlix_compile_model\nkorlix_untime_network " + untime + "\nkorlix_async2sync_network " +
         async2sync + "\nkorlix_net2mono\n";
}

/* The verdicts in order: "true", "unknown" or "F<size>". */
std::vector<std::string> verdicts(const std::string& out) {
  static const std::regex line("-- invariant .*  is (true|false, a counter-example of size ([0-9]+) exists|unknown)\n");
  std::vector<std::string> result;
  for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
    result.push_back((*it)[2].matched ? "F" + (*it)[2].str() : (*it)[1].str());
  return result;
}

struct Property {
  int length;              // shortest counterexample, 0 for a true property
  int alternating_length;  // the same when time elapses and discrete steps alternate
  bool inductive;          // k-induction proves it (without alternation)
  bool alternating_inductive;
};

struct Model {
  const char* file;
  std::vector<Property> props;
};

const Model MODELS[] = {
    {"heater_h.smv", {{0, 0, true, true}, {1, 1, false, false}, {2, 3, false, false}}},
    // The same heater with its rates chosen by a case expression.
    {"heater_case_h.smv", {{0, 0, true, true}, {1, 1, false, false}, {2, 3, false, false}}},
    {"tank_h.smv", {{0, 0, true, true}, {3, 3, false, false}}},
    {"ball_h.smv", {{0, 0, true, true}, {10, 10, false, false}}},
    {"train_gate_h.smv", {{0, 0, false, true}, {4, 6, false, false}}},
    {"train_gate_unsafe_h.smv", {{3, 4, false, false}}},
    // Fischer's protocol (bench/fischer/gen_fischer.py --hybrid): mutual
    // exclusion rests on the clocks' values, which no k-induction sees.
    {"fischer2_h.smv", {{0, 0, false, false}}},
    {"fischer2_unsafe_h.smv", {{8, 12, false, false}}},
    // Rates as fractions over negative denominators.
    {"descent_h.smv", {{0, 0, true, true}, {0, 0, true, true}, {1, 1, false, false}}},
    // Urgency across a synchronisation, a rate in an interval, a frozen
    // parameter in a guard, and a property over pairs of states.
    {"urgent_sync_h.smv", {{0, 0, true, true}, {0, 0, true, true}, {3, 4, false, false}, {1, 2, false, false}}},
    // A mode that no event leaves: with alternation a time elapse there has
    // no discrete step after it, and the alternating k-induction once proved
    // its violated invariants.
    {"dead_mode_h.smv", {{2, 3, false, false}, {2, 3, false, false}, {0, 0, true, true}, {0, 0, true, true}}},
    // An urgent mode without a flow: no time passes there, and an elapse of
    // length 0 keeps the clock that no flow of the mode speaks of.
    {"urgent_free_h.smv", {{0, 0, true, true}, {1, 1, false, false}}},
};

std::string expected(const Property& p, bool alternate, bool alt_engine, bool induction, const std::string& kind) {
  if (p.length > 0) return "F" + std::to_string(alternate ? p.alternating_length : p.length);
  if (!induction) return "unknown";
  // Without alternation the alternating engine has no induction step; the
  // forward check by the longest simple path never ends in dense time.
  if (alt_engine && !alternate) return "unknown";
  if (kind == "fwd") return "unknown";
  return (alternate ? p.alternating_inductive : p.inductive) ? "true" : "unknown";
}

TEST(KorlixBmcHybrid, EveryOptionAgreesWithTheModelsArguments) {
  struct Options {
    const char* text;
    bool alternate, alt_engine, induction;
    const char* kind;
  };
  const Options options[] = {
      {"", false, false, false, ""},          {"-a", true, true, false, ""},
      {"-b", false, true, false, ""},         {"-i", false, false, true, "bwd"},
      {"-i -s both", false, false, true, "both"}, {"-i -s fwd -k 6", false, false, true, "fwd"},
      {"-i -s bwd", false, false, true, "bwd"},   {"-a -i", true, true, true, "bwd"},
      {"-a -i -s both", true, true, true, "both"}, {"-b -i", false, true, true, "bwd"},
  };
  for (const Model& m : MODELS) {
    std::string script;
    // Each check on fresh copies of the properties: a verdict is kept, and
    // a property is not checked again.
    for (const Options& o : options) {
      script += "reset\n" + pipeline(m.file) + "korlix_check_invar_bmc -k 12 " + o.text + "\n";
      // (The forward check's simple paths grow with the square of the depth:
      // it runs to depth 12 with -k 6.)
    }
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"}, script + "quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> v = verdicts(r.out);
    ASSERT_EQ(v.size(), std::size(options) * m.props.size()) << m.file << "\n" << r.out << r.err;
    size_t at = 0;
    for (const Options& o : options)
      for (const Property& p : m.props)
        EXPECT_EQ(v[at++], expected(p, o.alternate, o.alt_engine, o.induction, o.kind))
            << m.file << " [" << o.text << "] property " << (&p - m.props.data());
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
  }
}

/* Alternation needs global time and the global stuttering. */
TEST(KorlixBmcHybrid, AlternationIsRefusedWhereItIsUnsound) {
  e2e::RunResult r = e2e::run(
      "korlix", {"-quiet", "-int"},
      pipeline("heater_h.smv", "-m timestamps") + "korlix_check_invar_bmc -a\necho one\nkorlix_check_invar_bmc -k 3 -n 1\n" +
          "reset\n" + pipeline("heater_h.smv", "-m timed", "-r") + "korlix_check_invar_bmc -a -i\necho two\n" +
          "korlix_check_invar_bmc -k 3 -b -n 1\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Fixed alternation used with the local time semantic may introduce deadlocks (it is "
                       "unsound).\nEither use global time semantic or avoid the -a option in the bmc check\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Fixed alternation requires global stuttering events!\nRemove the -r option in the "
                       "async2sync step.\n"),
            std::string::npos)
      << r.err;
  for (const char* word : {"one", "two"}) EXPECT_NE(r.out.find(word), std::string::npos) << r.out;
  // The same machines are checked without alternation.
  EXPECT_EQ(verdicts(r.out), (std::vector<std::string>{"F1", "F1"})) << r.out;
}

/* Under the relational abstraction a counterexample of the translated
   machine is only a candidate: the property stays unknown. */
TEST(KorlixBmcHybrid, RelationalAbstractionGivesCandidates) {
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-int"},
                              pipeline("cooling_h.smv", "-m timed -z 2,2,2") + "korlix_check_invar_bmc -k 4\n" +
                                  "korlix_show_property\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("-- invariant c.x >= 2  is unknown, but a CANDIDATE counter-example of size 1 exists \n"
                       "CANDIDATE counter-example (it may be spurious!)\n"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_EQ(verdicts(r.out), (std::vector<std::string>{"unknown"})) << r.out;  // the second one
  EXPECT_EQ(r.out.find("[Invar          False"), std::string::npos) << r.out;
}

/* An interrupt between depths abandons the check; the shell goes on and
   the property is still unchecked. */
TEST(KorlixBmcHybrid, AnInterruptAbandonsTheCheck) {
  e2e::PtySession s("korlix", {"-int", "-quiet"});
  s.send(pipeline("fischer2_h.smv") + "korlix_check_invar_bmc -k 400\n");
  ASSERT_TRUE(s.expect("-- no proof or counter-example found with bound 5 ", 30)) << s.output();
  ASSERT_EQ(e2e::interrupt_check_and_quit(s), "") << s.output();
  EXPECT_EQ(s.output().find("is unknown"), std::string::npos) << s.output();
}

/* The bundled example that scripts/run sources: the pipeline runs, two
   counterexamples and a proof are printed; then the LTL check finds the
   lasso of F G !on (5 steps) and no counterexample to G F on; IC3 proves
   the first invariant, and K-zeno proves G F on and refutes F G !on with a
   lasso. */
TEST(KorlixBmcHybrid, TheBundledDemoPrintsItsVerdicts) {
  e2e::RunResult r = e2e::run("korlix", {"-source", test_util::source_dir() + "/examples/demo.cmd"}, "", {},
                              test_util::source_dir());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(verdicts(r.out), (std::vector<std::string>{"unknown", "F1", "F3", "true", "true"})) << r.out << r.err;
  EXPECT_NE(r.out.find("room.EVENT = switch_on"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[Invar          True "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- LTL specification  G ( F room.on)  is unknown"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- LTL specification  F ( G !room.on)  is false, a counter-example of size 5 exists"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("-- Loop starts here"), std::string::npos) << r.out;
  // K-zeno with IC3: a proof, then a refutation by a lasso of IC3
  EXPECT_NE(r.out.find("-- LTL specification  G ( F room.on)  is true"), std::string::npos) << r.out;
  const size_t ic3_cex = r.out.find("Trace Description: IC3 smt counterexample");
  ASSERT_NE(ic3_cex, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-- Loop starts here", ic3_cex), std::string::npos) << r.out;
  EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
}

}  // namespace
