// The command line of korlix and vamor: banner, usage, option errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/e2e_util.h"

using e2e::run;

namespace {

std::string first_line(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(CommandLine, BannerAndQuiet) {
  auto r = run("korlix", {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(first_line(r.out), "*** This is korlix 1.1.0 (compiled on Thu Oct 23 19:08:40 2014)");
  EXPECT_NE(r.out.find("*** This version of korlix is linked to Drevlin\n"), std::string::npos);
  EXPECT_NE(r.out.find("*** This version of korlix is linked to LAPACK\n"), std::string::npos);
  EXPECT_NE(r.out.find("*** Please report bugs at not available\n"), std::string::npos);
  EXPECT_EQ(r.err, "");

  auto q = run("korlix", {"-quiet"});
  EXPECT_EQ(q.status, 0);
  EXPECT_EQ(q.out, "");
  EXPECT_EQ(q.err, "");
}

TEST(CommandLine, UsageScreen) {
  for (const char* h : {"-h", "-help"}) {
    auto r = run("korlix", {"-quiet", h});
    EXPECT_EQ(r.status, 2) << h;
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(r.err.rfind("Usage:  korlix [-h | -help] [options]* [input_file]\n"
                          "   -h | -help\n      prints out current message\n", 0),
              0u)
        << r.err;
    // Sorted without regard to case: -AG comes between -AG's neighbours.
    size_t ag = r.err.find("\n   -AG\n"), bdd = r.err.find("\n   -bdd_soh heuristics\n");
    size_t bmc = r.err.find("\n   -bmc\n");
    EXPECT_NE(ag, std::string::npos);
    EXPECT_LT(ag, bdd);
    EXPECT_LT(bdd, bmc);
    // Hidden options are not listed.
    EXPECT_EQ(r.err.find("-dp"), std::string::npos);
    EXPECT_EQ(r.err.find("-quiet"), std::string::npos);
    EXPECT_NE(r.err.find("   -cp cp_t\n"), std::string::npos);
    EXPECT_NE(r.err.find("      WARNING: option \"-cp\" is deprecated\n"), std::string::npos);
    EXPECT_NE(r.err.find("      NOTE: Requires option \"-bmc\"\n"), std::string::npos);
    EXPECT_NE(r.err.find("      NOTE: Incompatible with options -thresh -iwls95 -cp\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("   input-file\n      the file both the model and the spec were read from\n"),
              std::string::npos);
  }
  // Without -quiet the banner comes first, on the error stream.
  auto r = run("korlix", {"-h"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(first_line(r.err), "*** This is korlix 1.1.0 (compiled on Thu Oct 23 19:08:40 2014)");
}

// Long help texts are wrapped at the first blank after the indentation and
// the non-blank characters of the line pass 69.
TEST(CommandLine, UsageWrapsLongHelp) {
  auto r = run("korlix", {"-quiet", "-h"});
  const std::string wrapped =
      "   -disable_syntactic_checks\n"
      "      Skips some correctness checks over the input model. Warning: when using this \n"
      "      option, the input model MUST be correct, otherwise the tool may crash\n";
  EXPECT_NE(r.err.find(wrapped), std::string::npos) << r.err;
}

struct OptionErrorCase {
  std::vector<std::string> args;
  int status;
  std::string err;
};

TEST(CommandLine, OptionErrors) {
  const std::vector<OptionErrorCase> cases = {
      {{"-foo"}, 255, "The command line option \"-foo\" is unknown\n"},
      {{"model.smv", "-int"}, 255, "The command line option \"model.smv\" is unknown\n"},
      {{"-v"}, 255, "The \"-v\" command line option requires an argument.\n"},
      {{"-mono", "-thresh", "10"}, 255, "Option -mono cannot be used with option -thresh\n"},
      {{"-iwls95", "5", "-mono", "-thresh", "10"},
       255,
       "Option -iwls95 cannot be used with options -thresh -mono\n"},
      {{"-dp"}, 255,
       "WARNING: Disjunctive partitioning is no longer supported.\nCannot use option \"-dp\"\n"},
      {{"-rin", "maybe"}, 255, "Cannot set value \"maybe\" to option \"-rin\"\n"},
      {{"-v", "x"}, 255, "Cannot set value \"x\" to option \"-v\"\n"},
      {{"-cp", "20"}, 0, "Warning: -cp is deprecated\n"},
      {{"-v", "0", "-v", "3"},
       0,
       "Warning: Option \"-v\" given more than once.\n"
       "Warning: Only the first occurrence will be taken into account\n"},
      {{"-int", "-source", "/nonexistent/s.cmd"}, 255, "No such file or directory. Exiting...\n"},
      {{"-source", "a.cmd", "-load", "b.cmd"}, 255,
       "Warning: -load is deprecated\nOption -source cannot be used with option -load\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"-quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = run("korlix", args);
    std::string joined;
    for (auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, c.status) << joined;
    EXPECT_EQ(r.err, c.err) << joined;
  }
}

// Every option the usage screen lists without an argument is accepted, and
// the BMC options exist from start-up on: the command line sets them and
// `set` lists them, although korlix registers no BMC command.
TEST(CommandLine, EveryListedFlagAndTheBmcOptionsAreAccepted) {
  const std::string usage = run("korlix", {"-quiet", "-h"}).err;
  std::vector<std::string> flags;
  for (size_t at = usage.find("\n   -"); at != std::string::npos; at = usage.find("\n   -", at + 1)) {
    const std::string line = usage.substr(at + 4, usage.find('\n', at + 1) - at - 4);
    if (line.find(' ') == std::string::npos) flags.push_back(line);
  }
  ASSERT_GT(flags.size(), 20u) << usage;
  for (const std::string& f : flags) {
    auto r = run("korlix", {"-quiet", f});
    EXPECT_EQ(r.status, 0) << f << "\n" << r.err;
    EXPECT_EQ(r.err.find("Cannot set value"), std::string::npos) << f << "\n" << r.err;
  }
  auto r = run("korlix", {"-quiet", "-int", "-bmc", "-bmc_length", "5"}, "set\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* line : {"bmc_length                                        \"5\"",
                           "bmc_loopback                                      \"*\""})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

// The last argument that is not an option names the model file; with
// "-v 1" the shutdown reports itself.
TEST(CommandLine, InputFileAndVerboseShutdown) {
  auto r = run("korlix", {"-quiet", "-int", "-v", "1", "m.smv"}, "set input_file\nquit\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("\nSuccessful termination\n"), std::string::npos) << r.err;
  auto e = run("korlix", {"-quiet", "-int", "m.smv"}, "echo $input_file\nquit\n");
  EXPECT_EQ(e.out, "korlix > m.smv \nkorlix > ");
}

TEST(CommandLine, VamorHasTheFrameworkIdentity) {
  auto r = run("vamor", {"-h"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(first_line(r.err), "*** This is Vamor 2.5.trunk (compiled on Thu Oct 23 18:55:52 2014)");
  EXPECT_NE(r.err.find("Usage:  Vamor [-h | -help] [options]* [input_file]\n"), std::string::npos);
  // vamor keeps the commands korlix removes.
  auto s = e2e::run_script("vamor", "help\nquit\n");
  EXPECT_NE(s.out.find("print_usage"), std::string::npos) << s.out;
}

// The default batch routine runs the classic flow: with no input file the
// model is read from standard input; an empty one is a syntax error, and the
// program ends with status 1 without claiming a signal.
TEST(CommandLine, VamorDefaultBatch) {
  auto r = run("vamor", {"-quiet"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("file stdin: at token \"\": syntax error\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("terminated by a signal"), std::string::npos);
}

// After a plain quit the encoders, the decision-diagram manager, the
// hierarchy and the strings are left to the system, where "quit -s" frees
// them piece by piece; at verbosity 6 their ends log each block given back,
// and must go as before. What the session prints must be the same, to the
// last byte, either way.
TEST(CommandLine, VamorPlainQuitKeepsEveryMessage) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE cell(left)\nVAR v : boolean; c : 0..2;\n"
                  "ASSIGN next(v) := left; next(c) := (c + 1) mod 3;\n"
                  "MODULE pair(x)\nVAR a : cell(x); b : cell(a.v);\n"
                  "MODULE main\nVAR p : pair(TRUE); q : pair(p.b.v); r : boolean;\n"
                  "SPEC AG (p.a.v -> AX p.b.v)\nSPEC AG (q.b.c = 0 -> AX q.b.c = 1)\n");
  for (const char* verbosity : {"0", "1", "5", "6"}) {
    SCOPED_TRACE(verbosity);
    std::vector<e2e::RunResult> runs;
    for (const char* quit : {"quit\n", "quit -s\n"})
      runs.push_back(e2e::run_script("vamor", std::string("set verbose_level ") + verbosity + "\nread_model -i " + dir +
                                                  "/m.smv\nflatten_hierarchy\nencode_variables\nbuild_model\n"
                                                  "check_ctlspec\n" + quit));
    EXPECT_EQ(runs[0].status, 0) << runs[0].err;
    EXPECT_EQ(e2e::occurrences(runs[0].out, " is true\n"), 2) << runs[0].out;
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(runs[0].err, runs[1].err);
    if (std::string(verbosity) == "6") {
      EXPECT_NE(runs[0].err.find("dd_free_var_block: "), std::string::npos) << runs[0].err;
    }
  }
}

// Machines whose variables have no assignment: the transition relation is
// the TRANS constraints alone, or every pair of states when there are none
// (each variable's part is TRUE). Verdicts worked out by hand.
TEST(CommandLine, VamorMachinesWithoutAssignments) {
  struct Case {
    const char* model;
    const char* spec;
    bool holds;
    const char* modules = "";  // after main's
  };
  const Case cases[] = {
      {"VAR x : boolean; y : 0..3;\nTRANS next(y) = (y + 1) mod 4\n", "AG (y = 3 -> AX y = 0)", true},
      {"VAR x : boolean; y : 0..3;\nTRANS next(y) = (y + 1) mod 4\n", "AG (x -> AX x)", false},
      {"VAR x : boolean; y : 0..3;\n", "AG (EX x & EX !x & EX y = 2)", true},
      {"VAR x : boolean; y : 0..3;\n", "AG (y = 1 -> AX y = 1)", false},
      {"VAR x : boolean;\nINVAR x\n", "AG AX x", true},
      {"VAR m : cell; n : cell;\n", "AG EX (m.b & !n.b)", true, "MODULE cell\nVAR b : boolean;\n"},
  };
  const std::string dir = e2e::make_temp_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + c.spec);
    e2e::write_file(dir + "/m.smv", std::string("MODULE main\n") + c.model + "SPEC " + c.spec + "\n" + c.modules);
    const e2e::RunResult r = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\ngo\ncheck_ctlspec\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::verdict(r.out), c.holds ? 1 : 0) << r.out;
  }
}

// A name declared twice in one module is refused at its second line, an
// instance or a process as much as a variable; the same name in two
// instances is two names.
TEST(CommandLine, VamorInstancesDeclaredTwice) {
  struct Case {
    const char* main_vars;
    const char* message;  // empty: the hierarchy flattens
  };
  const Case cases[] = {
      {"  a : M;\n  a : M;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      {"  a : M;\n  a : boolean;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      {"  a : boolean;\n  a : M;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      {"  a : array 0..1 of boolean;\n  a : M;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      // a process too, named itself, not the first variable of its body
      {"  a : process M;\n  a : process M;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      {"  a : process M;\n  a : M;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      {"  a : M;\n  a : process M;\n", "m.smv: line 6: multiple declaration of identifier: a\n"},
      {"  p : P;\nMODULE P\nVAR\n  a : M;\n  a : boolean;\n",
       "m.smv: line 9: multiple declaration of identifier: p.a\n"},
      {"  p : P;\n  q : P;\n  a : M;\nMODULE P\nVAR\n  a : M;\n  s : M;\n", ""},
  };
  const std::string dir = e2e::make_temp_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.main_vars);
    e2e::write_file(dir + "/m.smv", std::string("MODULE M\nVAR s : boolean;\nMODULE main\nVAR\n") + c.main_vars);
    const e2e::RunResult r =
        e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\nflatten_hierarchy\nshow_vars -s -V\nhrc_write_model\nquit\n");
    if (*c.message == '\0') {
      EXPECT_EQ(r.err, "");
      EXPECT_NE(r.out.find("q.a.s : boolean"), std::string::npos) << r.out;
      // the hierarchy keeps the instances, none with parameters
      EXPECT_NE(r.out.find("MODULE P\n\nVAR\na : M;\ns : M;\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("("), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
}

}  // namespace

namespace {

// show_vars prints in the first mode its options select: the totals of the
// selected kinds (-t), the list of the selected variables alone (-V), or,
// with neither, the three summaries and the bits. No kind selected, -V
// lists no variable, so it prints nothing at all.
TEST(CommandLine, ShowVarsModes) {
  struct Case {
    const char* options;
    const char* out;
  };
  const Case cases[] = {
      {"-V", ""},
      {"-V -v", ""},
      {"-V -s", "  x : boolean\n"},
      {"-V -i -f", "  i : boolean\n  f : {0, 1, 2, 3}\n"},
      {"-t", "Number of all selected variables: 0\n"},
      {"-t -s", "Number of all selected variables: 1\n    1: boolean\n"},
      {"", "Number of Input Variables: 1\n    1: boolean\nNumber of State Variables: 1\n    1: boolean\n"
           "Number of Frozen Variables: 1\n    1: {0, 1, 2, 3}\nNumber of bits: 4 (2 frozen, 1 input, 1 state)\n"},
  };
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : boolean;\nIVAR i : boolean;\nFROZENVAR f : 0..3;\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const e2e::RunResult r = e2e::run_script(
        "vamor", "read_model -i " + dir + "/m.smv\nflatten_hierarchy\nshow_vars " + c.options + "\nquit\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

}  // namespace

namespace {

// Models a user gets wrong: each fails the command that reads or builds it
// with the file and the line of the fault, and the session goes on to the
// next command. A divisor of zero is found by the predicate extraction of
// encode_variables, which runs outside any line of the model: it is
// reported at the line of the division all the same.
TEST(CommandLine, VamorBadModelsFailOneCommandAtTheirLine) {
  const std::string deep_parens = "MODULE main\nVAR x : boolean;\nINIT " + std::string(20000, '(') + "x" +
                                  std::string(20000, ')') + "\nINVARSPEC " + std::string(20000, '(') + "y" +
                                  std::string(20000, ')') + "\n";
  struct Case {
    const char* name;
    std::string model;
    const char* message;
  } cases[] = {
      {"div0", "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 1 / 0;\n", "m.smv: line 3: Division by zero: 0\n"},
      {"mod0", "MODULE main\nVAR x : 0..3;\nASSIGN\n  init(x) := 3 mod 0;\n", "m.smv: line 4: Division by zero: 0\n"},
      {"mod0_next", "MODULE main\nVAR x : 0..3;\nASSIGN\n  next(x) := (x + 1) mod 0;\n",
       "m.smv: line 4: Division by zero\n"},
      {"truncated", "MODULE main\nVAR x : boolean;\nASSIGN next(x) := ", "m.smv: line 3: at token \"\": syntax error\n"},
      {"empty", "", "m.smv: line 1: at token \"\": syntax error\n"},
      {"byte", "MODULE main\nVAR x : boolean;\n\xa3\n", "m.smv: line 3: illegal character : \"\\xa3\"\n"},
      {"numeral", "MODULE main\nVAR x : integer;\nINIT x = 99999999999999999999999999999\n",
       "m.smv: line 3: illegal integer: \"99999999999999999999999999999\"\n"},
      {"undeclared", "MODULE main\nVAR x : boolean;\nASSIGN next(x) := y;\n", "m.smv: line 3: \"y\" undefined\n"},
      {"twice", "MODULE main\nVAR x : boolean;\n  x : boolean;\n",
       "m.smv: line 3: multiple declaration of identifier: x\n"},
      {"sort", "MODULE main\nVAR x : boolean;\nASSIGN next(x) := x + 1;\n",
       "m.smv: line 3 : illegal operand types of \"+\" : boolean and integer\n"},
      {"deep", deep_parens, "m.smv: line 4 : undefined identifier 'y'\n"},
  };
  const std::string dir = e2e::make_temp_dir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::write_file(dir + "/m.smv", c.model);
    const e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                                      "read_model -i m.smv\nflatten_hierarchy\nencode_variables\nbuild_model\n"
                                      "check_invar\necho alive\nquit\n",
                                      {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
  }
}

// A model, ordering or trans ordering file that opens but cannot be read
// (every read of a process's own memory at address 0 fails with an I/O
// error; a directory fails on its first read) fails its command, where the
// scanner's fatal error ended the session with status 2; the session then
// reads and checks a good model.
TEST(CommandLine, VamorUnreadableFilesFailOneCommand) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/good.smv", "MODULE main\nVAR x : 0..3;\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
                                     "INVARSPEC x < 4\n");
  const std::string order = "read_model -i good.smv\nflatten_hierarchy\nset input_order_file ";
  const std::string trans = "read_model -i good.smv\nflatten_hierarchy\nencode_variables\nset trans_order_file ";
  struct Case {
    std::string commands;
    std::string message;
  } cases[] = {
      {"read_model -i /proc/self/mem\n", "cannot read input file /proc/self/mem: Input/output error"},
      {order + "/proc/self/mem\nencode_variables\n", "cannot read input file /proc/self/mem: Input/output error"},
      {order + dir + "\nencode_variables\n", "cannot read input file " + dir + ": Is a directory"},
      {trans + "/proc/self/mem\nbuild_model\n", "cannot read input file /proc/self/mem: Input/output error"},
      {trans + dir + "\nbuild_model\n", "cannot read input file " + dir + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commands);
    const e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                                      c.commands + "echo @@after\nunset input_order_file\nunset trans_order_file\nreset\n"
                                                   "read_model -i good.smv\ngo\ncheck_invar\nquit\n",
                                      {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("@@after"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("-- invariant x < 4  is true"), std::string::npos) << r.out;
  }
}

}  // namespace

namespace {

// A formula given to a command is reported as the command line's, at its
// own line, whether the parser or the type checker refuses it; the model's
// file is named only for the model's faults. The command fails alone.
TEST(CommandLine, VamorFormulaOfACommandIsReportedAsTheCommandLines) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : boolean;\n    y : 0..3;\n");
  struct Case {
    const char* property;
    const char* message;
  } cases[] = {
      {"x + y", "file <command-line>: line 1 : illegal operand types of \"+\" : boolean and integer\n"},
      {"z", "file <command-line>: line 1 : undefined identifier 'z'\n"},
      {"x & (y = 1", "file <command-line>: line 1: at token \";\": syntax error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    const e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                                      "read_model -i m.smv\nflatten_hierarchy\nencode_variables\nbuild_model\n"
                                      "check_invar -p \"" + std::string(c.property) + "\"\necho alive\nquit\n",
                                      {}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("m.smv"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("alive"), std::string::npos) << r.out;
  }
}

}  // namespace
