// korlix when the user gets something wrong: an error fails the one command
// and the session goes on with sound verdicts afterwards, the readers refuse
// what the encoder could not take, a failed script reports failure, the
// usage texts list what the commands accept, and the program runs under a
// limit on its address space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string heater() { return test_util::source_dir() + "/examples/heater.smv"; }

/* The demo's global-time pipeline on a model; `untime` adds options. */
std::string pipeline(const std::string& model, const std::string& untime = "") {
  return "korlix_read_model -i " + model + "\nkorlix_compile_model\nkorlix_untime_network -m timed" + untime +
         "\nkorlix_async2sync_network\nkorlix_net2mono\n";
}

/* An interactive session fed on its standard input: a failing command does
   not stop the commands after it, as it would in a script. */
e2e::RunResult session(const std::string& commands) {
  return e2e::run("korlix", {"-int", "-quiet"}, commands + "quit\n");
}

/* What a session printed after "echo <marker>" up to the next marker (the
   shell's prompts keep the markers from starting their lines). */
std::string part(const std::string& out, const std::string& marker) {
  const size_t at = out.find(marker + " \n");
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size() + 2;
  const size_t to = out.find("@@", from);
  return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

/* The heater (examples/heater.smv) without its LTL specifications, which
   the local-time untiming refuses. */
std::string heater_without_ltl(const std::string& dir) {
  std::string text = e2e::read_file(heater());
  std::string kept;
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    const std::string line = text.substr(from, to - from);
    if (line.rfind("LTLSPEC", 0) != 0) kept += line + "\n";
    from = to + 1;
  }
  e2e::write_file(dir + "/heater.smv", kept);
  return dir + "/heater.smv";
}

/* ---------------------------------------------- errors inside a check */

struct BadCheck {
  const char* command;  // the formula follows it, quoted
  const char* untime;   // options of the untiming
  const char* formula;
  const char* message;  // in the error report
};

// Every check command with a -p property, and the same class of faults in
// each: a division by zero, a division by a variable, by a difference that
// is zero, a product of variables (which the linear solver cannot decide),
// and a formula that does not type-check (an undefined name, a continuous
// variable as a condition). The heater's own INVARSPEC [1] is checked after
// it.
const BadCheck BAD_CHECKS[] = {
    {"korlix_check_invar_bmc -k 2 -p", "", "room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_check_invar_bmc -i -k 2 -p", "", "room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_check_invar_ic3 -p", "", "room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_check_invar_bmc_cegarwa -k 2 -p", "", "room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_write_vmt_model -i", "", "room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_check_invar_bmc -k 2 -p", "", "room.x / room.x = 1",
     "Division by non constant expression: room.x / room.x"},
    {"korlix_check_invar_bmc -i -k 2 -p", "", "room.x / room.x = 1",
     "Division by non constant expression: room.x / room.x"},
    {"korlix_check_invar_ic3 -p", "", "room.x / room.x = 1", "Division by non constant expression: room.x / room.x"},
    {"korlix_check_invar_bmc_cegarwa -k 2 -p", "", "room.x / room.x = 1",
     "Division by non constant expression: room.x / room.x"},
    {"korlix_write_vmt_model -i", "", "room.x / room.x = 1", "Division by non constant expression: room.x / room.x"},
    {"korlix_check_invar_bmc -k 2 -p", "", "1 / (room.x - room.x) = 1",
     "Division by non constant expression: 1 / (room.x - room.x)"},
    {"korlix_check_invar_ic3 -p", "", "1 / (room.x - room.x) = 1",
     "Division by non constant expression: 1 / (room.x - room.x)"},
    {"korlix_check_ltl -k 1 -p", " -d", "G room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_check_ltl -k 1 -p", " -d", "G room.x / room.x = 1", "Division by non constant expression: room.x / room.x"},
    {"korlix_check_ltl_bmc -k 2 -p", " -n", "G room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_write_vmt_model -l", " -d", "G room.x / 0 = 1", "file <command-line>: line 1: Division by zero."},
    {"korlix_check_invar_bmc -k 2 -p", "", "room.x * room.x >= 0",
     "Solver replied UNKNOWN: sat, but with non-linear terms"},
    {"korlix_check_invar_bmc -i -k 2 -p", "", "room.x * room.x >= 0",
     "Solver replied UNKNOWN: sat, but with non-linear terms"},
    {"korlix_check_invar_bmc_cegarwa -k 2 -p", "", "room.x * room.x >= 0",
     "Solver replied UNKNOWN: sat, but with non-linear terms"},
    {"korlix_check_invar_ic3 -p", "", "room.x * room.x >= 0", "Reason: sat, but with non-linear terms"},
    {"korlix_check_invar_bmc -k 2 -p", "", "room.y >= 0",
     "TYPE ERROR file <command-line>: line 1 : undefined identifier 'room.y'"},
    {"korlix_check_invar_bmc -i -k 2 -p", "", "room.x",
     "TYPE ERROR file <command-line>: line 1 : illegal type of INVARSPEC expression : continuous"},
    {"korlix_check_invar_ic3 -p", "", "room.y >= 0",
     "TYPE ERROR file <command-line>: line 1 : undefined identifier 'room.y'"},
    {"korlix_check_invar_bmc_cegarwa -k 2 -p", "", "room.y >= 0",
     "TYPE ERROR file <command-line>: line 1 : undefined identifier 'room.y'"},
    {"korlix_write_vmt_model -i", "", "room.y >= 0",
     "TYPE ERROR file <command-line>: line 1 : undefined identifier 'room.y'"},
    {"korlix_check_ltl -k 1 -p", " -d", "G room.y", "TYPE ERROR file <command-line>: line 1 : undefined identifier 'room.y'"},
    {"korlix_check_ltl_bmc -k 2 -p", " -n", "F G room.x",
     "TYPE ERROR file <command-line>: line 1 : illegal operand type of \"G\" : continuous"},
    // sin, cos and exp are refused as in a model, not called undefined
    {"korlix_check_invar_bmc -k 2 -p", "", "sin(room.x) <= 1",
     "file <command-line>: line 1: Unsupported function sin: sin, cos and exp are words of the language that no "
     "model can apply."},
    {"korlix_check_invar_bmc -i -k 2 -p", "", "room.on -> cos(room.x) <= 1",
     "file <command-line>: line 1: Unsupported function cos: sin, cos and exp are words of the language that no "
     "model can apply."},
    {"korlix_check_invar_ic3 -p", "", "room.x <= exp(room.x)",
     "file <command-line>: line 1: Unsupported function exp: sin, cos and exp are words of the language that no "
     "model can apply."},
    {"korlix_check_invar_bmc_cegarwa -k 2 -p", "", "sin(room.x) <= 1", "file <command-line>: line 1: Unsupported function sin"},
    {"korlix_write_vmt_model -i", "", "exp(room.x) > 0", "file <command-line>: line 1: Unsupported function exp"},
    {"korlix_check_ltl -k 1 -p", " -d", "G cos(room.x) <= 1", "file <command-line>: line 1: Unsupported function cos"},
    {"korlix_check_ltl_bmc -k 2 -p", " -n", "F exp(room.x) > 1", "file <command-line>: line 1: Unsupported function exp"},
    // a fraction of denominator zero is refused as it is read, as in a model
    {"korlix_check_invar_bmc -k 2 -p", "", "room.x <= f'1/0",
     "file <command-line>: line 1: illegal fraction (its denominator is zero): \"f'1/0\""},
    {"korlix_check_invar_ic3 -p", "", "room.x <= F'7/00", "illegal fraction (its denominator is zero): \"F'7/00\""},
    {"korlix_check_ltl -k 1 -p", " -d", "G room.x <= f'1/0", "illegal fraction (its denominator is zero)"},
};

TEST(KorlixErrors, AnErrorInACheckFailsTheCommandAndTheSessionGoesOn) {
  for (const BadCheck& c : BAD_CHECKS) {
    SCOPED_TRACE(std::string(c.command) + " \"" + c.formula + "\"");
    e2e::RunResult r = session(pipeline(heater(), c.untime) + c.command + " \"" + c.formula +
                               "\"\necho @@after\nkorlix_check_invar_bmc -k 3 -n 1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // IC3 tells its reason with its verdicts, on the output
    const bool on_output = std::string(c.message).rfind("Reason", 0) == 0;
    EXPECT_NE((on_output ? r.out : r.err).find(c.message), std::string::npos) << r.err << r.out;
    // The report names the formula's own origin, not a line of the model.
    if (!on_output) {
      EXPECT_NE(r.err.find("file <command-line>: line 1"), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find("heater.smv: line 1"), std::string::npos) << r.err;
    const std::string after = part(r.out, "@@after");
    EXPECT_EQ(e2e::invariant_verdicts(after), std::vector<std::string>{"F1"}) << r.out;
  }
  // Parameter synthesis, on a heater with a parameter: the region of the
  // model's invariant is synthesised after the failed formula.
  const std::string param = test_util::source_dir() + "/tests/e2e/korlix/param/heater_param_h.smv";
  struct BadSynthesis {
    const char* options;
    const char* message;
  } bad_synthesis[] = {
      {"-a h.th -p \"h.x / 0 = 1\"", "file <command-line>: line 1: Division by zero"},
      {"-a h.th -p \"h.x / h.x = 1\"", "file <command-line>: line 1: Division by non constant"},
      {"-a h.th -p \"h.y <= 25\"", "TYPE ERROR file <command-line>: line 1 : undefined identifier 'h.y'"},
      {"-a h.th -p \"sin(h.x) <= 25\"", "file <command-line>: line 1: Unsupported function sin"},
      // a parameter that names nothing
      {"-a h.nosuch -n 0", "file <command-line>: line 1: \"h.nosuch\" undefined"},
  };
  for (const BadSynthesis& c : bad_synthesis) {
    SCOPED_TRACE(c.options);
    e2e::RunResult r = session(pipeline(param) + "korlix_synth_param " + c.options +
                               "\necho @@after\nkorlix_synth_param -a h.th -n 0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("heater_param_h.smv: line 1"), std::string::npos) << r.err;
    EXPECT_NE(part(r.out, "@@after").find("Synthetized region\n"), std::string::npos) << r.out;
  }
}

TEST(KorlixErrors, VerdictsAfterFailedChecksAreThoseOfAFreshSession) {
  // What a failed check leaves behind (backtrack points of the encoders,
  // layers, half-translated properties) must not change later answers.
  const std::string checks =
      "echo @@checks\nkorlix_check_invar_bmc -k 5 -n 0\nkorlix_check_invar_bmc -k 5 -n 1\n"
      "korlix_check_invar_bmc -k 5 -n 2\nkorlix_check_invar_bmc -i -k 5 -n 0\n"
      "korlix_check_invar_ic3 -p \"room.x >= 18\"\nkorlix_check_invar_bmc_cegarwa -k 5 -p \"room.x <= 21\"\n";
  std::string failing;
  for (const BadCheck& c : BAD_CHECKS)
    if (*c.untime == '\0') failing += std::string(c.command) + " \"" + c.formula + "\"\n";
  const e2e::RunResult fresh = session(pipeline(heater()) + checks);
  const e2e::RunResult after = session(pipeline(heater()) + failing + checks);
  const std::vector<std::string> expected = e2e::invariant_verdicts(part(fresh.out, "@@checks"));
  // BMC: unknown, F1, F3; k-induction proves [0], IC3 a weaker bound, and
  // CEGAR refutes a stronger one.
  ASSERT_EQ(expected.size(), 6u) << fresh.out;
  EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + 5),
            (std::vector<std::string>{"unknown", "F1", "F3", "true", "true"}))
      << fresh.out;
  EXPECT_EQ(expected[5].substr(0, 1), "F") << fresh.out;
  EXPECT_EQ(e2e::invariant_verdicts(part(after.out, "@@checks")), expected) << after.out << after.err;
}

TEST(KorlixErrors, ErrorsInTheModelNameTheModelFile) {
  const std::string dir = e2e::make_temp_dir();
  const std::string text = e2e::read_file(heater());
  e2e::write_file(dir + "/div.smv", text + "INVARSPEC NAME bad := room.x / (room.x - room.x) = 1\n");
  std::string nonlinear = text;
  const std::string invar = "INVAR (on -> x <= 22)";
  ASSERT_NE(nonlinear.find(invar), std::string::npos);
  nonlinear.replace(nonlinear.find(invar), invar.size(), "INVAR x * x >= 0 & (on -> x <= 22)");
  e2e::write_file(dir + "/nonlinear.smv", nonlinear);
  struct Case {
    const char* model;
    const char* message;
    const char* after;  // a command that goes on
    const char* shows;  // in what it prints
  } cases[] = {{"div.smv", "Division by non constant expression: room.x / (room.x - room.x)",
                "korlix_check_invar_bmc -k 3 -p \"room.x <= 21\"", "-- invariant room.x <= 21  is false"},
               // every check meets the product: the property list is shown
               {"nonlinear.smv", "DrevEnc_solve: Solver replied UNKNOWN: sat, but with non-linear terms",
                "korlix_show_property -n 1", "room.x >= 19"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // A -p formula parsed first leaves its line 1 behind: the report on the
    // model must not take it.
    e2e::RunResult r = session(pipeline(dir + "/" + c.model) + "korlix_check_invar_bmc -k 1 -p \"TRUE\"\n" +
                               "korlix_check_invar_bmc -k 3\necho @@after\n" + c.after + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("file " + dir + "/" + c.model + ": " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("line 1:"), std::string::npos) << r.err;
    EXPECT_NE(part(r.out, "@@after").find(c.shows), std::string::npos) << r.out;
  }
  // A second model refused after the first was read leaves the first's name
  // in the reports on it.
  e2e::RunResult again = session("korlix_read_model -i " + dir + "/div.smv\nkorlix_read_model -i " + heater() +
                                 "\n" + pipeline(dir + "/div.smv").substr(pipeline(dir + "/div.smv").find('\n') + 1) +
                                 "korlix_check_invar_bmc -k 2 -P bad\necho @@after\n");
  EXPECT_NE(again.err.find("A model has already been read!"), std::string::npos) << again.err;
  EXPECT_NE(again.err.find("file " + dir + "/div.smv: " + cases[0].message), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("heater.smv:"), std::string::npos) << again.err;
  EXPECT_NE(again.out.find("@@after"), std::string::npos) << again.out;
  // Every command that checks or writes the model's bad INVARSPEC fails the
  // same way, and the session goes on.
  for (const char* command : {"korlix_check_invar_bmc -k 2 -P bad", "korlix_check_invar_bmc -i -k 2 -P bad",
                              "korlix_check_invar_ic3 -P bad", "korlix_check_invar_bmc_cegarwa -k 2 -P bad",
                              "korlix_write_vmt_model -P bad", "korlix_check_invar_bmc -k 2"}) {
    SCOPED_TRACE(command);
    e2e::RunResult r = session(pipeline(dir + "/div.smv") + command + "\necho @@after\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("file " + dir + "/div.smv: " + cases[0].message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
  }
}

TEST(KorlixErrors, AModelErrorIsReportedAtItsLine) {
  // A CTL property has no image under either untiming, a bare continuous
  // variable is no invariant, and next() has no place in INIT: the report
  // names the line of the property or of the operator, not the line the
  // reader had reached (or none).
  const std::string dir = e2e::make_temp_dir();
  const std::string text = e2e::read_file(heater());
  const int last = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  // A tank instantiated in main, its lines 1 to 7; what a case appends to
  // it starts at line 8. Its parameter k is given `actual`.
  auto tank = [](const std::string& actual) {
    return "VAR tank : Tank(" + actual +
           ");\nMODULE Tank(k)\nVAR x : continuous;\n    on : boolean;\n    n : 0..3;\n"
           "DEFINE rate := on ? 1 : 0;\nINVAR x <= 10\n";
  };
  const std::string conditional = ": Unexpected conditional expression in a DER formula.";
  const std::string not_convex = ": The invariant condition is not a convex formula.";
  const std::string nonlinear =
      ": The system dynamic is non-linear or the explicit solution contains transcendental functions.\n"
      "We cannot handle this kind of dynamics.";
  const std::string unsupported = ": Unsupported function ";
  const std::string no_meaning = ": sin, cos and exp are words of the language that no model can apply.";
  struct Case {
    std::string appended;  // to the heater, from the line after its last
    int line;              // of the fault, counted from the appended text
    const char* untime;    // empty: the reading or compilation fails
    std::string message;   // after "file <model>: line <line>"
  } cases[] = {{"CTLSPEC AG room.on", 1, "-m timed", ": Unhandled property type"},
               {"CTLSPEC AG room.on", 1, "-m timestamps", ": Unhandled property type"},
               {"INVARSPEC room.x", 1, "", " : illegal type of INVARSPEC expression : continuous"},
               {"MODULE Extra\nVAR b : boolean;\nINIT b &\n  next(b)\n\n\nINVAR TRUE", 4, "",
                ": : unexpected 'next' operator"},
               // A rate is a sum of products by constants: a value chosen by
               // a condition is refused at its operator (the rate of each
               // condition has its own implication), or at the name of the
               // DEFINE or parameter that holds it.
               {tank("1") + "FLOW der(x) = (on ? 1 : 0)", 8, "", conditional},
               {tank("1") + "FLOW der(x) = 1 +\n  case on : 1; TRUE : 0; esac", 9, "", conditional},
               {tank("1") + "FLOW der(x) = (x > 1 ? 1 : 0)", 8, "", conditional},
               {tank("1") + "FLOW der(x) = 2 * (n = 1 ? 1 : 0) + 1", 8, "", conditional},
               {tank("1") + "FLOW der(x) = rate", 8, "", conditional},
               {tank("room.on ? 1 : 0") + "FLOW der(x) = k", 8, "", conditional},
               {tank("1") + "FLOW (on ? der(x) : 0) = 1", 8, "", conditional},
               {tank("1") + "FLOW der(x) = n mod 2", 8, "", ": Unexpected operator in a DER formula"},
               {tank("1") + "EXPLICIT_FLOW next(x) = (on ? x + DELTA : x)", 8, "",
                ": Unexpected conditional expression in an EXPLICIT_FLOW formula."},
               {tank("1") + "EXPLICIT_FLOW next(x) = x + toint(on)", 8, "",
                ": Unexpected operator in an EXPLICIT_FLOW formula"},
               // Every branch of a case of rates is checked, not only the first.
               {tank("1") + "FLOW case on : der(x) = 1; TRUE : der(x) = (n = 1 ? 1 : 0); esac", 8, "", conditional},
               {tank("1") + "FLOW case on : der(x) = 1; TRUE : der(x) != 0; esac", 8, "",
                ": Non-convex expression found in DER formula."},
               {tank("1") + "FLOW case on : der(x) = 1; x > 3 : der(x) = 0; TRUE : der(x) = 2; esac", 8, "",
                ": Unexpected continuous variable in the right-hand side of a FLOW formula."},
               // Neither an if-then-else over a continuous condition nor a
               // later branch of a case makes an invariant convex.
               {tank("1") + "FLOW der(x) = 1\nINVAR (x > 5 ? TRUE : x <= 1)", 9, "", not_convex},
               {tank("1") + "FLOW der(x) = 1\nINVAR case on : x <= 3; TRUE : x != 2; esac", 9, "", not_convex},
               {tank("1") + "FLOW der(x) = 1\nINVAR case on : x <= 3; x > 5 : TRUE; TRUE : x <= 1; esac", 9, "",
                not_convex},
               // Derivatives of discrete variables and outside flows.
               {tank("1") + "FLOW der(n) = 1", 8, "", " : illegal operand type of: der\" : integer"},
               {tank("1") + "FLOW der(x) = 1\nTRANS der(x) = 1", 9, "", ": : unexpected 'der' operator"},
               {tank("1") + "FLOW der(x) = 1\nTRANS next(der(x)) = 1", 9, "", ": : unexpected 'der' operator"},
               // Rates the untiming cannot discretise (a product of
               // variables, a bound on a rate by a variable, a function) are
               // refused when the model is compiled, at the rate's line.
               {tank("1") + "FLOW der(x) = x * x", 8, "", nonlinear},
               {tank("1") + "FLOW (on -> der(x) = 1) &\n  (!on -> der(x) = n * x)", 9, "", nonlinear},
               {tank("1") + "FLOW der(x) <= x", 8, "", nonlinear},
               {tank("1") + "DEFINE square := x * x;\nFLOW der(x) = 1 - square", 9, "", nonlinear},
               {tank("1") + "FLOW der(x) = sin(x)", 8, "", nonlinear},
               {tank("1") + "EXPLICIT_FLOW next(x) = x * exp(DELTA)", 8, "", nonlinear},
               // sin, cos and exp are words of the language that nothing
               // gives a meaning: refused as such wherever they stand.
               {tank("1") + "FLOW der(x) = 1\nINVAR cos(x) <= 1", 9, "", unsupported + "cos" + no_meaning},
               {tank("1") + "DEFINE wave := sin(x);\nFLOW der(x) = 1", 8, "", unsupported + "sin" + no_meaning},
               {tank("1") + "FLOW der(x) = 1\nINVARSPEC exp(x) > 0", 9, "", unsupported + "exp" + no_meaning}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.appended) + " " + c.untime);
    const std::string model = dir + "/m.smv";
    e2e::write_file(model, text + c.appended + "\n");
    e2e::RunResult r = session("korlix_read_model -i " + model + "\nkorlix_compile_model\n" +
                               (*c.untime != '\0' ? std::string("korlix_untime_network ") + c.untime + "\n" : "") +
                               "echo @@after\nkorlix_show_property -n 0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("file " + model + ": line " + std::to_string(last + c.line) + c.message), std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
    EXPECT_EQ((r.out + r.err).find("Please report bugs"), std::string::npos) << r.out << r.err;
    // The untiming's refusal leaves the compiled model and its properties.
    if (*c.untime != '\0') {
      EXPECT_NE(part(r.out, "@@after").find("room.x >= 18"), std::string::npos) << r.out;
    }
  }
  // Models of their own: a name declared twice in one module, and two rates
  // of one variable in one location. Each is the user's error at its line,
  // without the internal error's bug-report trailer.
  const std::string process = "MODULE P\nVAR x : continuous;\n";
  const char* duplicate = ": Duplicate assignment to derivative in the same location.";
  const std::string main_p = "\nMODULE main\nVAR p : P;\nINVARSPEC p.x >= 0\n";
  struct Whole {
    std::string text;
    int line;
    const char* untime;
    const char* message;
  } wholes[] = {
      {process + "DEFINE high := x > 5;\n       high := x > 5;\nFLOW der(x) = 1\n" + main_p, 4, "",
       ": multiple declaration of identifier: high"},
      {process + "DEFINE high := x > 5;\nDEFINE low := x < 1;\n  high := x > 6;\nFLOW der(x) = 1\n" + main_p, 5, "",
       ": multiple declaration of identifier: high"},
      {process + "DEFINE x := 5;\nFLOW der(x) = 1\n" + main_p, 3, "", ": multiple declaration of identifier: x"},
      {process + "VAR y : continuous;\nFLOW der(x) = y &\n  der(x) = 2\n" + main_p, 5, "-m timed", duplicate},
      // Constant rates and explicit solutions, each top-level conjunct a
      // system of its own: two of one variable meet where both conditions
      // hold (the same, TRUE, or as the solver finds them).
      {process + "FLOW der(x) = 1 &\n  der(x) = 2\n" + main_p, 4, "-m timed", duplicate},
      {process + "FLOW der(x) = 1\nFLOW der(x) = 2\n" + main_p, 4, "-m timed", duplicate},
      {process + "VAR b : boolean;\nFLOW (b -> der(x) = 1) &\n  (b -> der(x) = 2)\n" + main_p, 5, "-m timed",
       duplicate},
      {process + "VAR b : boolean;\nFLOW (b -> der(x) = 1) &\n  der(x) = 2\n" + main_p, 5, "-m timestamps",
       duplicate},
      {process + "VAR b : boolean; c : boolean;\nFLOW (b -> der(x) = 1) &\n  (c -> der(x) = 2)\n" + main_p, 5,
       "-m timed", duplicate},
      {process + "VAR m : {on, off};\nFLOW (m = on -> der(x) = 1) &\n  (m != off -> der(x) = 2)\n" + main_p, 5,
       "-m timed", duplicate},
      {process + "EXPLICIT_FLOW next(x) = x + DELTA &\n  next(x) = x\n" + main_p, 4, "-m timed", duplicate},
      {process + "EXPLICIT_FLOW next(x) = x + DELTA\nEXPLICIT_FLOW next(x) = x\n" + main_p, 4, "-m timed",
       duplicate},
      // A rate and an explicit solution of one variable, in either order,
      // as one system or two, meet as two rates do.
      {process + "FLOW der(x) = 1\nEXPLICIT_FLOW next(x) = x + DELTA\n" + main_p, 4, "-m timed", duplicate},
      {process + "EXPLICIT_FLOW next(x) = x + 2 * DELTA\nFLOW der(x) = 1\n" + main_p, 4, "-m timestamps",
       duplicate},
      {process + "VAR b : boolean;\nFLOW (b -> der(x) = 1)\nEXPLICIT_FLOW (b -> next(x) = x)\n" + main_p, 5,
       "-m timed", duplicate},
      {process + "VAR y : continuous;\nFLOW der(x) = y & der(y) = 0\nEXPLICIT_FLOW next(x) = x\n" + main_p, 5,
       "-m timed", duplicate},
      // A linear system the untiming cannot solve exactly, at the rate
      // that makes it so.
      {process + "VAR y : continuous;\nFLOW der(y) = 0 &\n  der(x) = 2 * x\n" + main_p, 5, "-m timed",
       ": KorLIX cannot handle precisely the system dynamic."},
      // A synchronisation given twice: at the line of the second, not at
      // the first's (the two are one shared node).
      {"MODULE P\nVAR x : continuous;\nEVENT go, stop;\nFLOW der(x) = 1\nMODULE main\nVAR p : P; q : P;\n"
       "SYNC p, q EVENTS go, go;\nSYNC p, q EVENTS stop, stop;\nSYNC p, q EVENTS go, go;\nINVARSPEC p.x >= 0\n",
       9, "", ": Duplicate insertion in matrix indexes."},
      // A module declared twice: at the second declaration, as vamor does.
      {process + "FLOW der(x) = 1\n" + main_p + "MODULE P\nVAR y : continuous;\n", 8, "",
       ": multiple declaration of identifier: P"},
  };
  for (const Whole& c : wholes) {
    SCOPED_TRACE(c.text);
    const std::string model = dir + "/w.smv";
    e2e::write_file(model, c.text);
    e2e::RunResult r = session("korlix_read_model -i " + model + "\nkorlix_compile_model\n" +
                               (*c.untime != '\0' ? std::string("korlix_untime_network ") + c.untime + "\n" : "") +
                               "echo @@after\nkorlix_show_property -n 0\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("file " + model + ": line " + std::to_string(c.line) + c.message + "\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("internal error"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Please report"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    if (*c.untime != '\0') {
      EXPECT_NE(part(r.out, "@@after").find("p.x >= 0"), std::string::npos) << r.out;
    }
  }
  // Rates of one variable under conditions that exclude each other (by
  // their conjuncts, or as the solver finds them) are one per location:
  // untimed without a refusal.
  for (const char* flow :
       {"VAR b : boolean;\nFLOW (b -> der(x) = 1) & (!b -> der(x) = 2)\n",
        "VAR m : {on, off, idle};\nFLOW case m = on : der(x) = 1; m = off : der(x) = 2; TRUE : der(x) = 0; esac\n",
        "VAR m : {on, off};\nFLOW (m = on -> der(x) = 1) & (m = off -> der(x) = 2)\n",
        "VAR m : {on, off};\nFLOW (m = on -> der(x) = 1) & (m != on -> der(x) = 2)\n",
        "VAR b : boolean; c : boolean;\nFLOW (b -> der(x) = 1) & (!b & c -> der(x) = 2)\n",
        "VAR n : 0..2;\nFLOW (n < 1 -> der(x) = 1) & (n > 1 -> der(x) = 2)\n",
        "VAR b : boolean;\nFLOW (b -> der(x) = 1)\nEXPLICIT_FLOW (!b -> next(x) = x)\n",
        "VAR y : continuous;\nFLOW der(x) = 1\nEXPLICIT_FLOW next(y) = y + DELTA\n",
        "EXPLICIT_FLOW next(x) = x + DELTA\n"}) {
    SCOPED_TRACE(flow);
    const std::string model = dir + "/ok.smv";
    e2e::write_file(model, process + flow + main_p);
    e2e::RunResult r = session("korlix_read_model -i " + model +
                               "\nkorlix_compile_model\nkorlix_untime_network -m timed\nkorlix_async2sync_network\n"
                               "korlix_net2mono\necho @@after\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
  }
}

/* ------------------------------------------------------------ readers */

TEST(KorlixErrors, RealLiteralsTheEncoderCannotTakeAreRefusedByTheReader) {
  const std::string dir = e2e::make_temp_dir();
  const std::string text = e2e::read_file(heater());
  struct Place {
    const char* from;
    const char* to;  // with @ for the literal
  } places[] = {{"INIT x = 20", "INIT x = @"},
                {"(on -> der(x) = 1)", "(on -> der(x) = @)"},
                {"INVARSPEC room.x >= 19", "INVARSPEC room.x >= @"}};
  for (const char* literal : {"1e99999999", "1e-99999999", "2.5e100001"}) {
    for (const Place& p : places) {
      SCOPED_TRACE(std::string(p.to) + " with " + literal);
      std::string model = text;
      const size_t at = model.find(p.from);
      ASSERT_NE(at, std::string::npos);
      std::string replacement = p.to;
      replacement.replace(replacement.find('@'), 1, literal);
      model.replace(at, std::string(p.from).size(), replacement);
      e2e::write_file(dir + "/m.smv", model);
      int line = 1;
      for (size_t i = 0; i < at; ++i) line += model[i] == '\n';
      e2e::RunResult r = session("korlix_read_model -i " + dir + "/m.smv\necho @@after\n");
      EXPECT_NE(r.err.find("file " + dir + "/m.smv: line " + std::to_string(line) + ": illegal real: \"" + literal +
                           "\""),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    }
    // A formula given to a command is refused as it is read.
    SCOPED_TRACE(literal);
    e2e::RunResult r = session(pipeline(heater()) + "korlix_check_invar_bmc -k 1 -p \"room.x <= " + literal +
                               "\"\necho @@after\nkorlix_check_invar_bmc -k 3 -n 1\n");
    EXPECT_NE(r.err.find("file <command-line>: line 1: illegal real: \"" + std::string(literal) + "\""),
              std::string::npos)
        << r.err;
    EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@after")), std::vector<std::string>{"F1"}) << r.out;
  }
  // The largest exponent taken: the model reads and compiles.
  std::string model = text;
  model.replace(model.find("INVARSPEC room.x >= 19"), 22, "INVARSPEC room.x >= 1e-100000");
  e2e::write_file(dir + "/m.smv", model);
  e2e::RunResult r = session("korlix_read_model -i " + dir + "/m.smv\nkorlix_compile_model\nkorlix_show_property\n");
  EXPECT_EQ(r.err, "") << r.err;
  EXPECT_NE(r.out.find("room.x >= 1e-100000"), std::string::npos) << r.out;
}

TEST(KorlixErrors, ADirectoryABadScenarioOrABadPropertyOptionFailsTheCommand) {
  const std::string dir = e2e::make_temp_dir();
  const std::string model = heater_without_ltl(dir);
  e2e::write_file(dir + "/bad.scn", "MS bad\n");
  const std::string untimed =
      "korlix_read_model -i " + model + "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n";
  const std::string cooling = "korlix_read_model -i " + test_util::source_dir() +
                              "/tests/e2e/korlix/bmc/cooling_h.smv\nkorlix_compile_model\n";
  struct Case {
    std::string commands;
    std::string message;
  } cases[] = {
      {"korlix_read_model -i " + dir + "\n", "cannot open input file " + dir + ": it is a directory"},
      {untimed + "korlix_check_scenario -s " + dir + "\n", "cannot open input file " + dir + ": it is a directory"},
      {untimed + "korlix_compile_monitor_scenario -s " + dir + "\n",
       "cannot open input file " + dir + ": it is a directory"},
      {untimed + "korlix_compile_monitor_scenario -s " + dir + "/bad.scn\n", "syntax error"},
      // a file that opens but fails at its first read (a process's own
      // memory at address 0): the scanner ended the program with status 2
      {"korlix_read_model -i /proc/self/mem\n", "cannot read input file /proc/self/mem: Input/output error"},
      {untimed + "korlix_check_scenario -s /proc/self/mem\n",
       "cannot read input file /proc/self/mem: Input/output error"},
      {untimed + "korlix_check_scenario -s " + dir + "/bad.scn\n", "syntax error"},
      // the bounds of the relational abstraction: powers of e past a few
      // hundred ended the program with a floating-point exception (700) or
      // hung (800) on a model with a rate that is no constant, and a
      // negative number of cycles made negative margins
      {cooling + "korlix_untime_network -m timed -z 700,2,2\n",
       "Relational abstraction argument 700 out of range (l and m from -300 to 300, n from 0 to 10000)."},
      {cooling + "korlix_untime_network -m timed -z 2,800,2\n",
       "Relational abstraction argument 800 out of range"},
      {cooling + "korlix_untime_network -m timed -z 2,2,-3\n",
       "Relational abstraction argument -3 out of range"},
      {cooling + "korlix_untime_network -m timed -z 2,x,2\n", "Number expected as argument instead of x\n"},
      // A property option that selects nothing, or an option value that is
      // not a number, checks nothing: the command fails, also in the
      // commands that print no usage then.
      {pipeline(heater()) + "korlix_check_invar_ic3 -n 99\n", "No properties at the given index 99!"},
      {pipeline(heater()) + "korlix_check_invar_ic3 -n 3\n", "The selected property is not of the correct type!"},
      // an empty index, or one with more after it, is no index (the empty
      // one checked property 0)
      {pipeline(heater()) + "korlix_check_invar_bmc -k 2 -n \"\"\n",
       "Error: property index \"\" is not a valid value (must be integer)."},
      {pipeline(heater()) + "korlix_check_invar_ic3 -n \"1 2\"\n",
       "Error: property index \"1 2\" is not a valid value (must be integer)."},
      // nor is one with a sign before it (they checked properties 1 and 0)
      {pipeline(heater()) + "korlix_check_invar_bmc -k 2 -n +1\n",
       "Error: property index \"+1\" is not a valid value (must be integer)."},
      {pipeline(heater()) + "korlix_check_invar_ic3 -n \"-0\"\n",
       "Error: property index \"-0\" is not a valid value (must be integer)."},
      {pipeline(heater()) + "korlix_check_invar_ic3 -p \"room.y\"\n", "undefined identifier 'room.y'"},
      {pipeline(heater()) + "korlix_check_invar_ic3 -v many -n 0\n", "An integer was expected."},
      {pipeline(heater()) + "korlix_check_invar_bmc_cegarwa -k 2 -P nosuch\n",
       "No properties at the given index nosuch!"},
      {pipeline(heater()) + "korlix_check_invar_bmc_cegarwa -k 2 -n 0 -n 1\n",
       "A property to be checked has already be set!"},
      {pipeline(heater(), " -n") + "korlix_check_ltl_bmc -k 2 -n 0\n",
       "The selected property is not of the correct type!"},
      {pipeline(heater(), " -n") + "korlix_check_ltl_bmc -k 2 -p \"G F\"\n", "No properties at the given index G F!"},
      // an empty file name is no file: the writers wrote on the standard
      // output as without -o
      {pipeline(heater()) + "korlix_write_global_fsm -o \"\"\n", "The option -o has no file name\n"},
      {pipeline(heater()) + "korlix_write_vmt_model -o \"\"\n", "The option -o has no file name\n"},
      {pipeline(heater()) + "korlix_show_property -o \"\"\n", "The option -o has no file name\n"},
      {pipeline(heater()) + "_korlix_print_kzeno_bound -o \"\"\n", "The option -o has no file name\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    e2e::RunResult r = session(c.commands + "echo @@after\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    // In a script the command fails: the script stops with a failure.
    e2e::RunResult s = e2e::run_script("korlix", c.commands + "echo @@after\nquit\n");
    EXPECT_EQ(s.status, 1) << s.err;
    EXPECT_NE(s.err.find("aborting 'source "), std::string::npos) << s.err;
    EXPECT_EQ(s.out.find("@@after"), std::string::npos) << s.out;
  }
}

/* ------------------------------------------------ the local-time engine */

TEST(KorlixErrors, ReachabilityChecksAFormulaGivenAfterTheUntiming) {
  const std::string dir = e2e::make_temp_dir();
  const std::string model = heater_without_ltl(dir);
  e2e::RunResult r = session("korlix_read_model -i " + model +
                             "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
                             "echo @@formula\nkorlix_check_reachability_incr -k 3 -p \"room.x >= 19\"\n"
                             "echo @@true\nkorlix_check_reachability_incr -k 3 -p \"TRUE\"\n"
                             "echo @@bad\nkorlix_check_reachability_incr -k 3 -p \"room.x / 0 = 1\"\n"
                             "echo @@model\nkorlix_check_reachability_incr -k 3 -n 1\n");
  ASSERT_EQ(r.status, 0) << r.err;
  // The formula is the model's INVARSPEC [1]: the same refutation either way.
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@formula")), std::vector<std::string>{"F1"}) << r.out;
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@model")), std::vector<std::string>{"F1"}) << r.out;
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@true")), std::vector<std::string>{"unknown"}) << r.out;
  EXPECT_NE(r.err.find("file <command-line>: line 1: Division by zero."), std::string::npos) << r.err;
}

/* Two processes; p's event b is weakly synchronised with q's e, which q
   never follows (FALSE), so q stutters when p takes b and its clock must
   then equal p's. The invariant fails: p elapses 1/5 in mode 0 (y = 1/2),
   takes b (mode 2, y = 0) and elapses 18.6 (y = 6.2, x = -16.1). In local
   time an invariant is checked where the clocks agree, so q must elapse to
   1/5 before b and again after it, with no event of its own between (its
   d needs p in mode 0, its e mode 1, which it never reaches): the
   per-process alternation of -a cut that run off, and k-induction proved
   the invariant. */
const char* kWeakPinsTheClock = R"(MODULE P
VAR m : 0 .. 2;
    x : continuous;
    y : continuous;
EVENT a, b;
INIT m = 0 & x = 2 & y = 0
INVAR (m = 1 -> y <= f'7/2)
FLOW (m = 0 -> (der(x) = f'5/2)) & (m = 0 -> (der(y) = f'5/2)) & (m = 1 -> (der(x) >= 1 & der(x) <= 2)) & (m = 1 -> (der(y) = -1)) & (m = 2 -> (der(x) = -1)) & (m = 2 -> (der(y) = f'1/3))
TRANS EVENT = a -> (m = 0 & y >= 0 & next(m) = 1 & next(x) - x = 0 & next(y) = 0)
TRANS EVENT = b -> (m = 0 & y >= f'1/2 & next(m) = 2 & next(x) - x = 0 & next(y) = 0)
MODULE Q
VAR m : 0 .. 1;
    x : continuous;
    y : continuous;
EVENT d, e;
INIT m = 0 & x = 1 & y = 2
INVAR (m = 0 -> x <= f'7/2) & (m = 0 -> y >= -2) & (m = 1 -> x <= 5) & (m = 1 -> y <= f'11/2)
FLOW (m = 0 -> (der(x) = -1)) & (m = 1 -> (der(x) = f'3/2)) & (m = 1 -> (der(y) = f'3/2))
TRANS EVENT = d -> (m = 0 & y <= f'7/2 & next(m) = 0 & next(x) = 2 & next(y) = 0)
TRANS EVENT = e -> (m = 1 & y >= f'7/2 & next(m) = 0 & next(x) = 0 & next(y) = 0)
MODULE main
VAR p : P; q : Q;
SYNC p, q EVENTS a, d CONDITION m, m;
WEAK q, p CAN_DO (e, b, FALSE, m = 2);
INVARSPEC (p.y <= 6 | p.x >= -2)
)";

/* A rational number of a printed trace ("2", "-f'35/2"), exactly: kept in
   lowest terms with a positive denominator, the products taken in 128 bits,
   so that the replay's differences of products do not overflow. */
struct Q {
  long long n = 0, d = 1;
};
Q lowest(__int128 n, __int128 d) {
  if (d < 0) n = -n, d = -d;
  __int128 a = n < 0 ? -n : n, b = d;
  while (b != 0) {
    const __int128 r = a % b;
    a = b;
    b = r;
  }
  if (a > 1) n /= a, d /= a;
  return {static_cast<long long>(n), static_cast<long long>(d)};
}
Q q_of(std::string text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text = text.substr(1);
  if (text.rfind("f'", 0) == 0) text = text.substr(2);
  const size_t slash = text.find('/');
  const long long n = std::stoll(text.substr(0, slash));
  const long long d = slash != std::string::npos ? std::stoll(text.substr(slash + 1)) : 1;
  return lowest(negative ? -n : n, d);
}
Q operator-(Q a, Q b) { return lowest(__int128(a.n) * b.d - __int128(b.n) * a.d, __int128(a.d) * b.d); }
Q operator*(Q a, Q b) { return lowest(__int128(a.n) * b.n, __int128(a.d) * b.d); }
int sign(Q a) { return a.n == 0 ? 0 : a.n > 0 ? 1 : -1; }
bool operator==(Q a, Q b) { return sign(a - b) == 0; }
bool operator<=(Q a, Q b) { return sign(a - b) <= 0; }
Q q(long long n, long long d = 1) { return {n, d}; }

/* The trace replayed on kWeakPinsTheClock as written there, each process on
   its own clock: an elapse (EVENT timed) keeps the mode and moves x and y
   by the mode's rates over the clock's advance (q's y has no rate in mode
   0: any value), a stutter changes nothing of the process, a discrete step
   takes no time and follows its guard and updates; when p takes b, q
   stutters (its e needs FALSE) with its clock at p's. The mode invariants
   hold in every state, and the last state, where the clocks agree, breaks
   the property. Empty when it replays, else the first fault. */
std::string replay_weak(const std::vector<std::map<std::string, std::string>>& states) {
  if (states.size() < 2) return "no trace";
  auto v = [&](size_t i, const std::string& name) { return q_of(states[i].at(name)); };
  auto same = [&](size_t i, const std::string& who) {
    for (const char* var : {".m", ".x", ".y", ".time"})
      if (!(v(i, who + var) == v(i - 1, who + var))) return false;
    return true;
  };
  const std::map<std::string, std::string>& first = states[0];
  if (first.at("p.m") != "0" || !(q_of(first.at("p.x")) == q(2)) || !(q_of(first.at("p.y")) == q(0)) ||
      first.at("q.m") != "0" || !(q_of(first.at("q.x")) == q(1)) || !(q_of(first.at("q.y")) == q(2)) ||
      !(q_of(first.at("p.time")) == q(0)) || !(q_of(first.at("q.time")) == q(0)))
    return "the first state is not initial";
  for (size_t i = 0; i < states.size(); ++i) {
    const std::string at = "state " + std::to_string(i + 1) + ": ";
    const Q py = v(i, "p.y"), qx = v(i, "q.x"), qy = v(i, "q.y");
    if (states[i].at("p.m") == "1" && !(py <= q(7, 2))) return at + "p's invariant";
    if (states[i].at("q.m") == "0" && !(qx <= q(7, 2) && q(-2) <= qy)) return at + "q's invariant";
    if (states[i].at("q.m") == "1" && !(qx <= q(5) && qy <= q(11, 2))) return at + "q's invariant";
    if (i == 0) continue;
    const std::string pe = states[i].at("p.EVENT"), qe = states[i].at("q.EVENT");
    for (const std::string who : {"p", "q"}) {
      const std::string e = states[i].at(who + ".EVENT");
      const Q dt = v(i, who + ".time") - v(i - 1, who + ".time");
      const Q dx = v(i, who + ".x") - v(i - 1, who + ".x"), dy = v(i, who + ".y") - v(i - 1, who + ".y");
      const std::string m = states[i - 1].at(who + ".m");
      if (e == "stutter") {
        if (!same(i, who)) return at + who + " changed in a stutter";
      } else if (e == "timed") {
        if (states[i].at(who + ".m") != m || sign(dt) < 0) return at + who + "'s elapse";
        bool rates = false;
        if (who == "p" && m == "0") rates = dx == q(5, 2) * dt && dy == q(5, 2) * dt;
        if (who == "p" && m == "1") rates = dt <= dx && dx <= q(2) * dt && dy == q(-1) * dt;
        if (who == "p" && m == "2") rates = dx == q(-1) * dt && dy == q(1, 3) * dt;
        if (who == "q" && m == "0") rates = dx == q(-1) * dt;
        if (who == "q" && m == "1") rates = dx == q(3, 2) * dt && dy == q(3, 2) * dt;
        if (!rates) return at + who + "'s rates in mode " + m;
      } else if (sign(dt) != 0) {
        return at + who + "'s " + e + " took time";
      }
    }
    const Q px0 = v(i - 1, "p.x"), py0 = v(i - 1, "p.y"), qy0 = v(i - 1, "q.y");
    const std::string pm0 = states[i - 1].at("p.m"), qm0 = states[i - 1].at("q.m");
    if (pe == "a" || qe == "d") {
      if (pe != "a" || qe != "d" || !(v(i, "p.time") == v(i, "q.time"))) return at + "a and d apart";
      if (pm0 != "0" || !(q(0) <= py0) || states[i].at("p.m") != "1" || !(v(i, "p.x") == px0) ||
          !(v(i, "p.y") == q(0)))
        return at + "p's a";
      if (qm0 != "0" || !(qy0 <= q(7, 2)) || states[i].at("q.m") != "0" || !(v(i, "q.x") == q(2)) ||
          !(v(i, "q.y") == q(0)))
        return at + "q's d";
    } else if (pe == "b") {
      if (pm0 != "0" || !(q(1, 2) <= py0) || states[i].at("p.m") != "2" || !(v(i, "p.x") == px0) ||
          !(v(i, "p.y") == q(0)))
        return at + "p's b";
      if (qe != "stutter" || !(v(i, "q.time") == v(i, "p.time"))) return at + "q does not stutter at p's time";
    } else if ((pe != "timed" && pe != "stutter") || (qe != "timed" && qe != "stutter")) {
      return at + "events " + pe + ", " + qe;
    }
  }
  const size_t last = states.size() - 1;
  if (!(v(last, "p.time") == v(last, "q.time"))) return "the clocks differ in the last state";
  if (v(last, "p.y") <= q(6) || q(-2) <= v(last, "p.x")) return "the last state keeps the property";
  return "";
}

TEST(KorlixErrors, LocalTimeAlternationIsRefusedWithAWeakSynchronisation) {
  const std::string dir = e2e::make_temp_dir();
  const std::string model = dir + "/weak.smv";
  e2e::write_file(model, kWeakPinsTheClock);
  const std::string read = "korlix_read_model -i " + model + "\nkorlix_compile_model\n";
  const std::string rest = "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 8 -i\n";
  e2e::RunResult r = session(read + "echo @@refused\nkorlix_untime_network -m timestamps -a\n" + rest +
                             "echo @@local\nkorlix_untime_network -m timestamps\n" + rest + "reset\n" + read +
                             "echo @@global\nkorlix_untime_network -m timed -a\n" + rest);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("The -a option cannot be used with the local-time semantic when the model contains weak "
                       "synchronizations!"),
            std::string::npos)
      << r.err;
  // refused: nothing was built for the steps after it
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@refused")), std::vector<std::string>{}) << r.out;
  // without the alternation the local-time run is found, and so it is with
  // the alternation of the whole network in global time; the counterexample
  // replays on the model
  for (const char* mode : {"@@local", "@@global"}) {
    const std::string out = part(r.out, mode);
    const std::vector<std::string> v = e2e::invariant_verdicts(out);
    ASSERT_EQ(v.size(), 1u) << mode << r.out;
    EXPECT_EQ(v[0][0], 'F') << mode << r.out;
    const std::vector<std::map<std::string, std::string>> states = e2e::trace_states(out);
    EXPECT_EQ(replay_weak(states), "") << mode << out;
    EXPECT_EQ(std::to_string(states.size() - 1), v[0].substr(1)) << mode << out;
    // A trace changed in one value does not replay.
    for (size_t i = 0; i < states.size(); ++i) {
      for (const char* var : {"p.x", "p.y", "q.x", "p.time", "q.time"}) {
        std::vector<std::map<std::string, std::string>> wrong = states;
        wrong[i][var] = "f'1/7";
        EXPECT_NE(replay_weak(wrong), "") << mode << " state " << i << " " << var;
      }
    }
  }
}

/* ------------------------------------------------------------- scripts */

TEST(KorlixErrors, AFailedScriptEndsWithAFailureAndNoPrompt) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/fail.cmd", "echo @@before\nkorlix_check_invar_bmc\necho @@never\n");
  e2e::write_file(dir + "/good.cmd", "echo @@before\n");
  e2e::RunResult failed = e2e::run("korlix", {"-quiet", "-source", dir + "/fail.cmd"}, "echo @@stdin\n");
  EXPECT_EQ(failed.status, 1) << failed.err;
  EXPECT_NE(failed.out.find("@@before"), std::string::npos) << failed.out;
  EXPECT_NE(failed.err.find("The discrete state machine must be built before!"), std::string::npos) << failed.err;
  EXPECT_EQ(failed.out.find("@@never"), std::string::npos) << failed.out;
  // No prompt and nothing read from the standard input.
  EXPECT_EQ(failed.out.find("korlix > "), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("@@stdin"), std::string::npos) << failed.out;

  // Who asks for the shell gets it after the failed script.
  e2e::RunResult shell = e2e::run("korlix", {"-quiet", "-int", "-source", dir + "/fail.cmd"}, "echo @@stdin\nquit\n");
  EXPECT_EQ(shell.status, 0) << shell.err;
  EXPECT_NE(shell.out.find("korlix > @@stdin"), std::string::npos) << shell.out;

  // A script that succeeds without quitting still leads to the shell.
  e2e::RunResult good = e2e::run("korlix", {"-quiet", "-source", dir + "/good.cmd"}, "echo @@stdin\nquit\n");
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("korlix > @@stdin"), std::string::npos) << good.out;
}

/* -------------------------------------------------------- usage texts */

/* The option letters a usage text lists: "-x" after a blank or an opening
   bracket, bar or parenthesis, and not followed by a letter. */
std::set<char> listed_options(const std::string& usage) {
  static const std::regex option(R"((?:^|[\s\[|(])-([A-Za-z])(?=[\s\]|<".]|$))");
  std::set<char> letters;
  for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
    letters.insert((*it)[1].str()[0]);
  return letters;
}

struct OptionTry {
  char letter;
  std::string args;  // the command's whole argument list that uses it
};

struct UsageCase {
  std::string command;
  std::string setup;  // the commands that bring the session to where it applies
  std::vector<OptionTry> tries;
};

TEST(KorlixErrors, EveryUsageListsWhatTheCommandAccepts) {
  const std::string dir = e2e::make_temp_dir();
  // A parametric heater with named specifications, for the global-time
  // commands; the relay of the scenario tests for the local-time ones.
  e2e::write_file(dir + "/heater.smv",
                  "MODULE Heater\nVAR x : continuous;\n    on : boolean;\nFROZENVAR th : real;\nEVENT turn_on, turn_off;\n"
                  "INIT x = 20 & on & th >= 20 & th <= 30\nINVAR (on -> x <= th) & (!on -> x >= 18)\n"
                  "FLOW (on -> der(x) = 1) & (!on -> der(x) = -1)\n"
                  "TRANS EVENT = turn_on -> (!on & next(on) & next(x) = x)\n"
                  "TRANS EVENT = turn_off -> (on & !next(on) & next(x) = x)\n"
                  "MODULE main\nVAR h : Heater;\nINVARSPEC NAME up := h.x <= 25\nINVARSPEC NAME lo := h.x >= 18\n"
                  "LTLSPEC NAME inf := G F h.on\n");
  const std::string scenarios = test_util::source_dir() + "/tests/e2e/korlix/scenario/";
  std::string relay = e2e::read_file(scenarios + "relay_h.smv") + "INVARSPEC NAME nd := receiver.r != done\n";
  e2e::write_file(dir + "/relay.smv", relay);
  const std::string m = dir + "/heater.smv";
  const std::string read = "korlix_read_model -i " + m + "\n";
  const std::string compiled = read + "korlix_compile_model\n";
  const std::string untimed = compiled + "korlix_untime_network -m timed -d\n";
  const std::string synced = untimed + "korlix_async2sync_network\n";
  const std::string full = synced + "korlix_net2mono\n";
  const std::string local =
      "korlix_read_model -i " + dir + "/relay.smv\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n";
  const std::string scn = "-s " + scenarios + "relay_ok.scn";
  const std::string out = dir + "/out.txt";
  const std::vector<UsageCase> cases = {
      {"korlix_read_model", "", {{'i', "-i " + m}}},
      {"korlix_compile_model", read, {{'d', "-d"}}},
      {"korlix_untime_network",
       compiled,
       {{'m', "-m timestamps"}, {'a', "-a"}, {'n', "-n"}, {'d', "-d"}, {'b', "-b"}, {'z', "-z 1,2,1"}}},
      {"korlix_async2sync_network", untimed, {{'s', "-s"}, {'r', "-r"}}},
      {"korlix_net2mono", synced, {{'d', "-d"}}},
      {"korlix_write_global_fsm", full, {{'o', "-o " + out}}},
      {"_korlix_get_net_stat", full, {{'o', "-o " + out}}},
      {"_korlix_print_kzeno_bound", full, {{'o', "-o " + out}}},
      {"korlix_check_invar_bmc",
       full,
       {{'n', "-k 1 -n 0"},
        {'p', "-k 1 -p \"h.x >= 0\""},
        {'P', "-k 1 -P lo"},
        {'k', "-k 1 -P lo"},
        {'a', "-a -k 1 -P lo"},
        {'b', "-b -k 1 -P lo"},
        {'i', "-i -k 1 -P lo"},
        {'s', "-i -s both -k 1 -P lo"}}},
      // without the outside solvers' paths set the check stops after the
      // options, with a message of its own
      {"korlix_check_invar_nonlinear",
       full,
       {{'n', "-k 1 -n 0"}, {'p', "-k 1 -p \"h.x >= 0\""}, {'P', "-k 1 -P lo"}, {'k', "-k 1 -P lo"},
        {'i', "-i -k 1 -P lo"}, {'s', "-s z3nlsat -k 1 -P lo"}}},
      {"korlix_check_invar_ic3",
       full,
       {{'n', "-n 1"}, {'p', "-p \"h.x >= 0\""}, {'P', "-P lo"}, {'d', "-d -P up"}, {'v', "-v 0 -P lo"},
        {'c', "-c -P lo"}}},
      {"korlix_check_invar_bmc_cegarwa",
       full,
       {{'k', "-k 1 -P lo"},
        {'n', "-k 1 -n 1"},
        {'p', "-k 1 -p \"h.x >= 0\""},
        {'P', "-k 1 -P lo"},
        {'r', "-r a -k 1 -P lo"},
        {'i', "-i n -k 1 -P lo"},
        {'s', "-s -k 1 -P lo"},
        {'a', "-a -k 1 -P lo"},
        {'d', "-d -k 1 -P lo"},
        {'c', "-c -k 1 -P lo"}}},
      {"korlix_synth_param",
       full,
       {{'n', "-n 0 -a h.th"}, {'p', "-p \"h.x <= 25\" -a h.th"}, {'P', "-P up -a h.th"}, {'a', "-P up -a h.th"},
        {'o', "-P up -a h.th -o " + out}}},
      {"korlix_write_vmt_model",
       full,
       {{'o', "-P lo -o " + out},
        {'n', "-n 0"},
        {'i', "-i \"h.x >= 0\""},
        {'l', "-l \"G F h.on\""},
        {'P', "-P inf"},
        {'t', "-t -P inf"},
        {'c', "-c -P inf"}}},
      {"korlix_show_property",
       full,
       {{'c', "-c"}, {'l', "-l"}, {'i', "-i"}, {'q', "-q"}, {'u', "-u"}, {'t', "-t"}, {'f', "-f"}, {'n', "-n 0"},
        {'P', "-P lo"}, {'o', "-o " + out}, {'F', "-F xml"}, {'s', "-s"}}},
      {"korlix_check_ltl",
       full,
       {{'n', "-k 1 -n 2"}, {'p', "-k 1 -p \"G F h.on\""}, {'P', "-k 1 -P inf"}, {'b', "-b -k 1 -P inf"},
        {'d', "-d -k 1 -P inf"}, {'k', "-k 1 -P inf"}, {'t', "-t -k 1 -P inf"}, {'c', "-c -k 1 -P inf"},
        {'v', "-v 0 -k 1 -P inf"}, {'i', "-i -k 1 -P inf"}}},
      {"korlix_check_ltl_bmc",
       full,
       {{'n', "-k 1 -n 2"}, {'p', "-k 1 -p \"G F h.on\""}, {'P', "-k 1 -P inf"}, {'k', "-k 1 -P inf"},
        {'t', "-t sbmc -k 1 -P inf"}}},
      {"korlix_check_reachability_incr",
       local,
       {{'p', "-k 1 -p \"TRUE\""}, {'P', "-k 1 -P nd"}, {'n', "-k 1 -n 0"}, {'k', "-k 1 -P nd"},
        {'b', "-b -k 1 -P nd"}, {'j', "-j -k 1 -P nd"}, {'f', "-f -k 1 -P nd"}, {'o', "-o -b -k 1 -P nd"},
        {'s', "-s global -k 1 -P nd"}, {'c', "-c ground -k 1 -P nd"}}},
      {"korlix_check_scenario",
       local,
       {{'s', scn},
        {'k', scn + " -k 3"},
        {'i', scn + " -k 3 -i"},
        {'a', scn + " -k 3 -a"},
        {'z', scn + " -k 3 -l -z concrete"},
        {'f', scn + " -k 3 -f"},
        {'l', scn + " -k 3 -l"},
        {'e', scn + " -k 3 -l -e"},
        {'n', scn + " -k 3 -n"},
        {'m', scn + " -k 3 -m"},
        {'t', scn + " -k 3 -t local"}}},
      {"korlix_compile_monitor_scenario",
       local,
       {{'s', scn}, {'g', scn + " -g"}, {'r', scn + " -r"}, {'d', scn + " -d " + out}, {'p', scn + " -d " + out + " -p"}}},
  };
  for (const UsageCase& c : cases) {
    SCOPED_TRACE(c.command);
    const e2e::RunResult help = session(c.command + " -h\n");
    const std::string usage = help.err;
    const std::string first_line = "usage: " + c.command + " ";
    ASSERT_EQ(usage.rfind(first_line, 0), 0u) << usage;
    std::set<char> tried{'h'};
    for (const OptionTry& t : c.tries) tried.insert(t.letter);
    // What the text lists is what the command is tried with below.
    EXPECT_EQ(listed_options(usage), tried) << usage;
    for (const OptionTry& t : c.tries) {
      SCOPED_TRACE(t.args);
      const e2e::RunResult r = session(c.setup + c.command + " " + t.args + "\necho @@after\n");
      EXPECT_EQ(r.err.find(first_line), std::string::npos) << r.err;
      EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    }
    // A word that is no option is refused with the usage: the command ran
    // without it, and without every option after it (an -o there sent the
    // text to the standard output).
    const e2e::RunResult stray = session(c.setup + c.command + " " + c.tries.back().args + " stray\necho @@after\n");
    EXPECT_NE(stray.err.find(first_line), std::string::npos) << stray.err;
    EXPECT_NE(stray.out.find("@@after"), std::string::npos) << stray.out;
  }
}

TEST(KorlixErrors, LtlBoundsBelowZeroAreRefused) {
  for (const char* option : {"-k", "-v"}) {
    SCOPED_TRACE(option);
    const e2e::RunResult r =
        session(pipeline(heater(), " -d") + "korlix_check_ltl " + option + " -1 -n 0\necho @@after\n");
    EXPECT_NE(r.err.find(std::string("Positive Number expected as argument of ") + option), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("usage: korlix_check_ltl "), std::string::npos) << r.err;
    // Nothing was checked.
    EXPECT_EQ(r.out.find("-- specification"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
  }
}

/* -------------------------------------------------- the output files */

/* A command of each writer, writing out.txt, and a limit on the size of a
   file below the text it writes (in blocks of 512 bytes or 1 KB). */
struct WriterCase {
  const char* name;
  std::string commands;
  int blocks;
};

std::vector<WriterCase> writer_cases() {
  const std::string check = pipeline(heater()) + "korlix_check_invar_bmc -k 5\n";
  const std::string param = pipeline(test_util::source_dir() + "/tests/e2e/korlix/param/heater_param_h.smv");
  return {
      {"global machine", pipeline(heater()) + "korlix_write_global_fsm -o out.txt\n", 1},
      {"VMT model", pipeline(heater()) + "korlix_write_vmt_model -n 0 -o out.txt\n", 1},
      {"XML trace", check + "show_traces -p 4 -o out.txt\n", 1},
      {"property list", pipeline(heater()) + "korlix_show_property -o out.txt\n", 0},
      {"Zeno bounds", pipeline(heater()) + "_korlix_print_kzeno_bound -o out.txt\n", 0},
      {"region", param + "korlix_synth_param -n 0 -a h.th -o out.txt\n", 0},
      {"scenario monitors",
       "set daggifier_enabled 0\nkorlix_read_model -i " + test_util::source_dir() +
           "/tests/e2e/korlix/bmc/train_gate_h.smv\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n"
           "korlix_compile_monitor_scenario -s " + test_util::source_dir() +
           "/tests/e2e/korlix/scenario/tg_ok.scn -d out.txt\n",
       1},
      {"echo", "echo -o out.txt " + std::string(2000, 'e') + "\n", 1},
  };
}

TEST(KorlixErrors, AWriterThatCannotWriteItsWholeFileFailsAndLeavesNone) {
  // Under a limit on the size of a file (in blocks of 512 bytes or 1 KB, as
  // the shell counts; the signal of going past it ignored, so that the
  // writes fail as on a full disk) every writer of a longer text fails with
  // a message and leaves no file: the monolithic model, the VMT model, the
  // traces, the property list, the Zeno bounds and the synthesised region
  // were cut at the limit and their commands answered success, and a later
  // read found a text cut short. A limit of 0 fails the first write.
  const std::string dir = e2e::make_temp_dir();
  const std::vector<WriterCase> cases = writer_cases();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir + "/out.txt").c_str());
    // The same commands without the limit write more than the limit.
    e2e::write_file(dir + "/write.cmd", c.commands + "quit\n");
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-source", dir + "/write.cmd"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_GT(e2e::read_file(dir + "/out.txt").size(), 1024u * c.blocks);
    std::remove((dir + "/out.txt").c_str());
    r = e2e::run("/bin/sh",
                 {"-c", "ulimit -f " + std::to_string(c.blocks) + " && trap '' XFSZ && exec \"$0\" -quiet -source \"$1\"",
                  e2e::bin_dir() + "/korlix", dir + "/write.cmd"},
                 "", {}, dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Unable to write file \"out.txt\""), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(dir + "/out.txt").good());
    // nor the file written aside
    EXPECT_EQ(e2e::files_in(dir).size(), 1u);
  }
}

/* A trace as show_traces prints it, without its number and those of its
   steps. */
std::string unnumbered(const std::string& trace) {
  return std::regex_replace(trace, std::regex("(Trace number: [0-9]+)|((State|Input): [0-9]+\\.)"), "");
}

TEST(KorlixErrors, ATraceWrittenByACheckIsReadBack) {
  // read_trace asked for the framework's model, which korlix never builds:
  // it said "A model must be read before" after the whole pipeline. A trace
  // is read over the discrete network, and the one read back prints as the
  // check's own.
  const std::string dir = e2e::make_temp_dir();
  const std::string discrete = test_util::source_dir() + "/tests/e2e/korlix/bmc/heater_d.smv";
  const struct {
    const char* name;
    std::string pipeline;
    const char* check;
  } cases[] = {
      {"hybrid", pipeline(heater()), "korlix_check_invar_bmc -k 5 -n 2"},
      {"hybrid, local time", "korlix_read_model -i " + heater_without_ltl(dir) +
                                 "\nkorlix_compile_model\nkorlix_untime_network -m timestamps\n",
       "korlix_check_reachability_incr -k 4 -n 1"},
      {"discrete", "korlix_read_model -i " + discrete +
                       "\nkorlix_compile_model -d\nkorlix_async2sync_network\nkorlix_net2mono\n",
       "korlix_check_invar_bmc -k 5 -n 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const e2e::RunResult r =
        e2e::run("korlix", {"-int", "-quiet"},
                 c.pipeline + c.check + "\nshow_traces -p 4 -o t.xml\necho @@read\nread_trace t.xml\n"
                                        "echo @@first\nshow_traces 1\necho @@second\nshow_traces 2\necho @@end\nquit\n",
                 {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(part(r.out, "@@read").find("Trace is stored at 2 index"), std::string::npos) << r.out << r.err;
    const std::string first = part(r.out, "@@first");
    ASSERT_NE(first.find("-> State: 1.2 <-"), std::string::npos) << r.out;
    EXPECT_EQ(unnumbered(part(r.out, "@@second")), unnumbered(first)) << r.out;
  }
  // A value that is not a number of the variable's type is refused at its
  // line: a real variable took any expression (over variables, or
  // dividing by zero) as its value.
  e2e::run("korlix", {"-int", "-quiet"},
           pipeline(heater()) + "korlix_check_invar_bmc -k 5 -n 1\nshow_traces -p 4 -o hybrid.xml\nquit\n", {}, dir);
  const std::string written = e2e::read_file(dir + "/hybrid.xml");
  const std::string first_x = "<value variable=\"room.x\">20</value>";
  ASSERT_NE(written.find(first_x), std::string::npos) << written;
  const int line = 1 + static_cast<int>(std::count(written.begin(), written.begin() + written.find(first_x), '\n'));
  const struct {
    const char* value;
    const char* message;
  } values[] = {
      {"1/0", "Error: the value '1/0' of 'room.x' is not in its type"},
      {"room.x / room.x", "Error: the value 'room.x / room.x' of 'room.x' is not in its type"},
      {"room.x + 1", "Error: the value 'room.x + 1' of 'room.x' is not in its type"},
      {"room.on", "Error: the value 'room.on' of 'room.x' is not in its type"},
      {"nosuch", "\"nosuch\" undefined"},
      {"99999999999999999999", "illegal integer: \"99999999999999999999\""},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.value);
    std::string bad = written;
    bad.replace(bad.find(first_x), first_x.size(), std::string("<value variable=\"room.x\">") + c.value + "</value>");
    e2e::write_file(dir + "/bad.xml", bad);
    const e2e::RunResult r = session(pipeline(heater()) + "read_trace " + dir + "/bad.xml\necho @@after\nshow_traces -t\n");
    EXPECT_NE(r.err.find("file " + dir + "/bad.xml: line " + std::to_string(line)), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("There are no traces currently available."), std::string::npos) << r.err;
  }
  // Numbers of every form are values.
  for (const char* value : {"-3", "f'41/2", "-f'1/2", "2.5", "7"}) {
    SCOPED_TRACE(value);
    std::string good = written;
    good.replace(good.find(first_x), first_x.size(), std::string("<value variable=\"room.x\">") + value + "</value>");
    e2e::write_file(dir + "/good.xml", good);
    const e2e::RunResult r = session(pipeline(heater()) + "read_trace " + dir + "/good.xml\nshow_traces 1\n");
    EXPECT_NE(r.out.find(std::string("room.x = ") + value + "\n"), std::string::npos) << r.out << r.err;
  }
  // A trace of another model is refused, and nothing is stored.
  const e2e::RunResult other =
      session(pipeline(heater()) + "read_trace " + dir + "/t.xml\necho @@after\nshow_traces -t\n");
  EXPECT_NE(other.err.find("Unable to load trace from XML File"), std::string::npos) << other.err;
  EXPECT_NE(other.out.find("@@after"), std::string::npos) << other.out;
  EXPECT_NE(other.err.find("There are no traces currently available."), std::string::npos) << other.err;
}

TEST(KorlixErrors, CommandsOverTheDiscreteNetworkNameTheStepMissing) {
  // Before the network is untimed, reading a trace and the K-zeno bounds
  // have nothing to work on: the refusal names the step missing, nothing is
  // written and the session goes on. The bounds were an empty list, in a
  // file made for it.
  const std::string dir = e2e::make_temp_dir();
  const struct {
    const char* steps;
    const char* message;
  } refusals[] = {
      {"", "A model must be read before!"},
      {"korlix_read_model -i MODEL\n", "The network of hybrid processes must be built before!"},
      {"korlix_read_model -i MODEL\nkorlix_compile_model\n", "The network of (async) discrete processes must be built before!"},
  };
  for (const auto& c : refusals) {
    for (const std::string command : {"read_trace t.xml", "_korlix_print_kzeno_bound -o k.txt", "_korlix_print_kzeno_bound"}) {
      SCOPED_TRACE(command + " after \"" + c.steps + "\"");
      std::string steps = c.steps;
      if (steps.find("MODEL") != std::string::npos) steps.replace(steps.find("MODEL"), 5, heater());
      const e2e::RunResult r =
          e2e::run("korlix", {"-int", "-quiet"}, steps + command + "\necho @@after\nquit\n", {}, dir);
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("Unable to load trace"), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find("List of bounds"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
      EXPECT_TRUE(e2e::files_in(dir).empty());
    }
  }
  // A parameter to synthesise, given before any model, was called an
  // undefined name of the command line.
  const e2e::RunResult synth = session("korlix_synth_param -a h.th -n 0\necho @@after\n");
  EXPECT_NE(synth.err.find("The discrete state machine must be built before!"), std::string::npos) << synth.err;
  EXPECT_EQ(synth.err.find("undefined"), std::string::npos) << synth.err;
  EXPECT_NE(synth.out.find("@@after"), std::string::npos) << synth.out;
}

TEST(KorlixErrors, ADashWritesOnTheStandardOutputAndMakesNoFile) {
  // "-" as the output file of any writer is the standard output, as it is
  // for every file the shell opens: it made a file named "-".
  const std::string dir = e2e::make_temp_dir();
  for (const WriterCase& c : writer_cases()) {
    SCOPED_TRACE(c.name);
    e2e::write_file(dir + "/write.cmd", c.commands + "quit\n");
    e2e::RunResult r = e2e::run("korlix", {"-quiet", "-source", dir + "/write.cmd"}, "", {}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = e2e::read_file(dir + "/out.txt");
    ASSERT_FALSE(text.empty());
    std::remove((dir + "/out.txt").c_str());
    std::string dash = c.commands;
    const size_t at = dash.rfind("out.txt");
    dash.replace(at, 7, "-");
    e2e::write_file(dir + "/write.cmd", dash + "quit\n");
    r = e2e::run("korlix", {"-quiet", "-source", dir + "/write.cmd"}, "", {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
    EXPECT_EQ(e2e::files_in(dir), std::vector<std::string>{"write.cmd"});
  }
}

TEST(KorlixErrors, ARefusedCheckLeavesThePropertiesAsTheyWere) {
  // Each command below takes its formula and then refuses to run (an
  // option it does not know, a missing argument, global time where it
  // needs local time): the formula was left in the property database, and
  // a later check of every property checked it too.
  const char* const refused[] = {
      "korlix_check_reachability_incr -p \"room.x >= 21\"",  // global time
      "korlix_check_invar_bmc -p \"room.x >= 21\" -k x",
      "korlix_check_invar_bmc -p \"room.x >= 21\" -s fwd",  // a step case without -i
      "korlix_check_invar_bmc_cegarwa -p \"room.x >= 21\" -Z",
      "korlix_check_invar_nonlinear -p \"room.x >= 21\" -Z",
      "korlix_check_invar_ic3 -p \"room.x >= 21\" -Z",
      "korlix_check_ltl -p \"G room.x >= 21\" -Z",
      "korlix_check_ltl_bmc -p \"G room.x >= 21\" -Z",
      "korlix_synth_param -p \"room.x >= 21\"",  // no parameter
      "korlix_write_vmt_model -i \"room.x >= 21\" -Z",
      "korlix_write_vmt_model -t -i \"room.x >= 21\"",  // a time factor for an invariant
      // a division by the constant zero, which a model may not hold either:
      // it was added and then failed the check
      "korlix_check_invar_bmc -k 2 -p \"room.x / 0 = 1\"",
      "korlix_check_invar_bmc -i -k 2 -p \"room.x >= 18 | 1 / 0.0 = 1\"",
      "korlix_check_invar_ic3 -p \"room.x / (-0) = 1\"",
      "korlix_check_invar_bmc_cegarwa -k 2 -p \"room.on -> room.x / 0 = 1\"",
      "korlix_write_vmt_model -i \"room.x / 0 = 1\"",
      "korlix_check_invar_bmc -k 2 -p \"room.on | 3 mod 0 = 1\"",
  };
  std::string commands = pipeline(heater()) + "echo @@before\nkorlix_show_property\n";
  for (const char* command : refused) commands += std::string(command) + "\n";
  // A check that runs keeps its formula, at the next index.
  commands += "echo @@after\nkorlix_show_property\nkorlix_check_invar_bmc -p \"room.x >= 21\" -k 5\n"
              "echo @@checked\nkorlix_show_property\n";
  const e2e::RunResult r = session(commands);
  // The lines "<index> :<formula>" of a property list.
  const auto listed = [](const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (l.size() > 5 && std::isdigit(static_cast<unsigned char>(l[0])) && l.compare(3, 2, " :") == 0)
        lines.push_back(l);
    return lines;
  };
  const std::string before = part(r.out, "@@before");
  ASSERT_EQ(listed(before).size(), 5u) << r.out;
  // none of them checked anything
  EXPECT_EQ(before.find(" is "), std::string::npos) << before;
  EXPECT_NE(r.err.find("This algorithms requires the use of local time semantic!"), std::string::npos) << r.err;
  EXPECT_EQ(listed(part(r.out, "@@after")), listed(before)) << r.out;
  std::vector<std::string> checked = listed(before);
  checked.push_back("005 :room.x >= 21 ");
  EXPECT_EQ(listed(part(r.out, "@@checked")), checked) << r.out;
  // the initial state (x = 20) breaks it
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@after")), (std::vector<std::string>{"F0"})) << r.out;
}

/* -------------------------------------------------- the address space */

TEST(KorlixErrors, ACegarCheckRunsUnderALimitOnTheAddressSpace) {
  // Every environment of the pipeline has a decision-diagram manager whose
  // node arena is reserved up front, and the interpreter has a large stack:
  // sized from the machine's memory they used to fill a limit of a few GB
  // before any check ran.
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/check.cmd", pipeline(heater()) + "korlix_check_invar_bmc_cegarwa -k 5\nquit\n");
  const e2e::RunResult r = e2e::run("/bin/sh", {"-c", "ulimit -v 1000000 && exec \"$0\" -quiet -source \"$1\"",
                                                e2e::bin_dir() + "/korlix", dir + "/check.cmd"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"true", "F1", "F3"})) << r.out << r.err;
}

TEST(KorlixErrors, UnderAnyLimitOnTheAddressSpaceTheProgramEndsCleanly) {
  // Around the least space the check needs, some allocation fails: the
  // solver's own (its environment could not be made, and the encoder went
  // on without it), the decision diagrams', the heap's. Each ends the
  // command or the program with a message, never with a signal.
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/check.cmd", pipeline(heater()) + "korlix_check_invar_bmc_cegarwa -k 5\nquit\n");
  for (int limit = 150000; limit <= 400000; limit += 10000) {
    SCOPED_TRACE(limit);
    const e2e::RunResult r =
        e2e::run("/bin/sh", {"-c", "ulimit -v " + std::to_string(limit) + " && exec \"$0\" -quiet -source \"$1\"",
                             e2e::bin_dir() + "/korlix", dir + "/check.cmd"});
    // 1: the command failed; 4: an allocation of the program's own start
    // failed, which ends it with the internal-error report; anything from
    // 128 on is a signal.
    EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 4) << r.status << "\n" << r.err;
    if (r.status != 0) {
      EXPECT_FALSE(r.err.empty()) << r.status;
    }
    if (r.status == 0) {
      EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"true", "F1", "F3"})) << r.out;
    }
  }
}

}  // namespace
