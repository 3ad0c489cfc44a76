// The programs on the fault fixtures of tests/fuzz/faults: each malformed or
// hostile file ends in one clear error with the error status (or, where the
// file is valid, in the right answer) without a crash, a hang or a verdict
// on a file the program did not understand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_util.h"
#include "test_paths.h"

namespace {

std::string fault(const std::string &name) {
  return test_util::source_dir() + "/tests/fuzz/faults/" + name;
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

struct Case {
  const char *file;
  int status;
  const char *message;  // expected in the error output (or the output when status is 0 or 10)
};

void run_cases(const std::string &program, const std::vector<std::string> &options, const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    std::vector<std::string> args = options;
    args.push_back(fault(c.file));
    const auto start = std::chrono::steady_clock::now();
    e2e::RunResult r = e2e::run(program, args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, c.status) << program << " " << c.file << "\n" << r.out << r.err;
    EXPECT_TRUE(contains(c.status == 0 || c.status == 10 ? r.out + r.err : r.err, c.message))
        << program << " " << c.file << ": expected '" << c.message << "' in\n" << r.out << r.err;
    EXPECT_LT(seconds, 60.0) << program << " " << c.file;  // no hang, even on a loaded machine
  }
}

TEST(ReaderFaults, OstrelRefusesMalformedAiger) {
  // Status 3 is the error status; a verdict would be 0, 1 or 2.
  run_cases("ostrel", {},
            {{"aiger/maxvar_wrap.aag", 3, "line 1: maximal variable index 4294967295 too large"},
             {"aiger/maxvar_wrap.aig", 3, "line 1: maximal variable index 4294967295 too large"},
             {"aiger/maxvar_2_31.aag", 3, "cannot load the model: the AIGER record cannot be loaded: too many variables"},
             {"aiger/inputs_2_31.aig", 3, "line 1:"},
             {"aiger/reset_invalid.aag", 3, "line 2: reset 5 of latch 2 is neither 0, 1 nor the latch"},
             {"aiger/justice_count.aag", 3, "line 2: expected literal"},
             {"aiger/justice_size.aag", 3, "line 3: expected literal"},
             {"aiger/literal_wrap.aag", 3, "line 2: number too large"},
             {"aiger/blank_line.aag", 3, "line 4: unexpected empty line"},
             // a cycle is reported at the definition of the gate that closes it
             {"aiger/cyclic.aag", 3, "line 5: cyclic definition for and gate 3"},
             {"aiger/self_loop.aig", 3, "character 19: cyclic definition for and gate 2"},
             {"aiger/truncated.aag.gz", 3, "corrupt or truncated compressed data"},
             {"aiger/corrupt.aag.gz", 3, "corrupt or truncated compressed data"},
             // a directory opens and fails at its first read, which the
             // reader took for an empty file ("expected 'a' as first character")
             {"aiger", 3, "can not read '"}});
  // the proof driver names the file as ostrel does
  run_cases("ostrel-proof", {},
            {{"aiger/reset_invalid.aag", 3, "reset_invalid.aag: line 2: reset 5 of latch 2 is neither 0, 1 nor the latch"},
             {"aiger/corrupt.aag.gz", 3, "corrupt.aag.gz: corrupt or truncated compressed data"},
             {"aiger/cyclic.aag", 3, "cyclic.aag: line 5: cyclic definition for and gate 3"},
             // a proof that cannot start says why (it said "error" alone)
             {"aiger/no_property.aag", 3, "no_property.aag: no property 0 in the model"},
             {"aiger/maxvar_2_31.aag", 3, "maxvar_2_31.aag: cannot load the model: the AIGER record cannot be loaded"},
             {"aiger", 3, "can not read '"}});
}

TEST(ReaderFaults, DimacsSolveChecksItsInput) {
  run_cases("dimacs-solve", {},
            {{"dimacs/vars_huge.cnf", 1, "vars_huge.cnf:1: variable count too large"},
             {"dimacs/vars_wrap.cnf", 1, "vars_wrap.cnf:1: variable count too large"},
             {"dimacs/var_above.cnf", 1, "var_above.cnf:2: variable 2 above the declared count 1"},
             {"dimacs/missing_zero.cnf", 1, "missing_zero.cnf:2: last clause not terminated by 0"},
             {"dimacs/empty.cnf", 1, "empty.cnf:1: missing problem line"},
             {"dimacs/no_header.cnf", 1, "no_header.cnf:1: clause before the problem line"},
             // a byte that is no printable character is shown by its code
             {"dimacs/control_byte.cnf", 1, "control_byte.cnf:2: unexpected character '\\x01'"},
             {"dimacs/control_after_literal.cnf", 1,
              "control_after_literal.cnf:2: unexpected character '\\x7f' after a literal"},
             {"dimacs/clause_count.cnf", 10, "warning: 3 clauses declared, 1 found"}});
  // The benchmark-collection form ends its clauses at "%": the stray 0 after
  // it is no empty clause. The answer's model must satisfy both clauses.
  e2e::RunResult r = e2e::run("dimacs-solve", {fault("dimacs/percent_end.cnf")});
  ASSERT_EQ(r.status, 10) << r.out << r.err;
  std::set<int> model;
  std::istringstream in(r.out.substr(r.out.find("\nv") + 1));
  for (std::string word; in >> word;)
    if (word != "v") model.insert(std::stoi(word));
  EXPECT_TRUE(model.count(1) || model.count(-2) || model.count(3)) << r.out;
  EXPECT_TRUE(model.count(-1) || model.count(2)) << r.out;
}

TEST(ReaderFaults, SmtLibReadersFinishAndReport) {
  run_cases("smtlib-print", {},
            {{"smtlib2/repeat_zero.smt2", 1, "ERROR: repeat: invalid count 0"},
             {"smtlib2/repeat_huge.smt2", 0, "(concat"},
             {"smtlib2/nested_unknown.smt2", 1, "unsupported command: frobnicate"},
             {"smtlib2/nested_get_value.smt2", 0, "(get-value ((f (f (f"},
             {"smtlib2/unfinished_after_stray.smt2", 1, "outside a command (line: 2)"},
             {"smtlib2/unterminated_string.smt2", 1, "unterminated string literal"},
             {"smtlib2/sort_arity.smt2", 1, "sort arity 2147483647 too large"},
             {"smtlib2/empty.smt2", 1, "empty.smt2: no command (line: 1)"},
             {"smtlib2/comments_only.smt2", 1, "comments_only.smt2: no command (line: 2)"},
             {"smtlib2/cut_short.smt2", 1, "cut_short.smt2: syntax error, unexpected $end (line: 3)"},
             {"smtlib2/byte_ff.smt2", 1, "byte_ff.smt2: invalid character `\\xff' (line: 2)"},
             // refused as smtlib-solve refuses them; a name may be declared
             // anew once pop has closed the level that declared it
             {"smtlib2/declared_twice.smt2", 1, "declared_twice.smt2: symbol `x' already declared (line: 3)"},
             {"smtlib2/pop_unpushed.smt2", 1, "pop_unpushed.smt2: pop 1 with 0 level(s) pushed (line: 5)"},
             {"smtlib2/redeclared_after_pop.smt2", 0, "(declare-fun x () Int)\n(assert"},
             // a billion levels at once, kept as one run of levels
             {"smtlib2/push_billion.smt2", 0, "(pop 1000000000)\n(declare-fun x () Int)\n(assert"},
             {"smtlib1/extrasorts_u.smt", 0, "(declare-fun a () U0)"},
             // distinct is pairwise, of two arguments or more (cvc5 refuses
             // one alone too): it was called an unknown symbol
             {"smtlib2/distinct_one.smt2", 1,
              "distinct_one.smt2: ERROR: distinct takes at least 2 arguments (1 given) (line: 4)"}});
  run_cases("smtlib-solve", {},
            {{"smtlib2/declared_twice.smt2", 1, "declared_twice.smt2: symbol `x' already declared (line: 3)"},
             // the simplifier expands the copies one by one: refused (a
             // segmentation fault before), where smtlib-print keeps them shared
             {"smtlib2/repeat_huge.smt2", 1,
              "repeat_huge.smt2: ERROR: repeat of 99999999 copies is too many to expand (at most 4194304"},
             {"smtlib2/pop_unpushed.smt2", 1, "pop_unpushed.smt2: pop 1 with 0 level(s) pushed (line: 5)"},
             {"smtlib2/redeclared_after_pop.smt2", 0, "sat"},
             // a billion levels at once, and levels closed part of a run
             // at a time (z3 answers the same)
             {"smtlib2/push_billion.smt2", 0, "sat"},
             {"smtlib2/pop_part_of_run.smt2", 0, "sat\nunsat\nsat\nunsat\nsat\n"},
             // a sort 2^11 arrays deep whose parts are shared: its hash and
             // its comparisons walked the tree (2^2048 leaves), and so did
             // the text of a message that names it, now cut short
             {"smtlib2/sort_doubling.smt2", 0, "sat"},
             {"smtlib2/distinct_one.smt2", 1,
              "distinct_one.smt2: ERROR: distinct takes at least 2 arguments (1 given) (line: 4)"},
             {"smtlib2/sort_doubling_body.smt2", 1,
              "sort_doubling_body.smt2: the body of `f' is of sort Int, not <Array, <Array, "}});
  // An equality and an if-then-else over two arrays of that sort: their
  // symbols' names were made of the sort's whole text, which filled the
  // memory, and the solver walked the sort's tree twice more. (Not a seed of
  // the fuzzer, which prints what it reads: the sort's text is exponential.)
  const std::string dir = e2e::make_temp_dir();
  std::string script = e2e::read_file(fault("smtlib2/sort_doubling.smt2"));
  ASSERT_NE(script.find("(check-sat)"), std::string::npos);
  script.replace(script.find("(check-sat)"), 11,
                 "(declare-const p Bool)\n(assert (= a (ite p b a)))\n(assert (= b a))\n(check-sat)");
  e2e::write_file(dir + "/equal.smt2", script);
  const auto start = std::chrono::steady_clock::now();
  e2e::RunResult equal = e2e::run("smtlib-solve", {dir + "/equal.smt2"});
  EXPECT_EQ(equal.status, 0) << equal.err;
  EXPECT_EQ(equal.out, "sat\n") << equal.err;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 60.0);
  std::remove((dir + "/equal.smt2").c_str());
  // a directory is no script (it was read until the first read failed)
  e2e::RunResult r = e2e::run("smtlib-print", {dir});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "smtlib-print: cannot open " + dir + ": Is a directory\n");
}

// Hybrid models the fuzzer broke: each is refused with its file and line,
// without an internal error; the refusal fails the script (status 1). Long
// comments and blanks are read in linear time.
TEST(ReaderFaults, HybridCompilerReportsBrokenModels) {
  const std::pair<const char *, const char *> cases[] = {
      {"hybrid/invariant_implies_number.smv", "line 22 : illegal operand types of \"->\" : boolean and integer"},
      // a byte of no character is shown by its code (it was written as it
      // is: a NUL ended the message, a stray byte made it no text)
      {"hybrid/nul_byte.smv", "nul_byte.smv: line 3: illegal character : \"\\x00\""},
      {"hybrid/byte_c3.smv", "byte_c3.smv: line 3: illegal character : \"\\xc3\""},
  };
  for (const auto &[file, message] : cases) {
    e2e::RunResult r = e2e::run_script("korlix", "korlix_read_model -i " + fault(file) + "\nkorlix_compile_model\nquit\n");
    EXPECT_EQ(r.status, 1) << file << r.err;
    EXPECT_TRUE(contains(r.err, message)) << r.err;
    EXPECT_FALSE(contains(r.err, "internal error")) << r.err;
  }
  // Comments of a million words and a run of two million blanks before a
  // hybrid model: minutes once (the hybrid scanner refills as the model
  // scanner does), well under a second now.
  std::string words;
  for (int i = 0; i < 1000000; ++i) words += "X ";
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", "-- " + words + "\n/-- " + words + "--/\n" + std::string(2000000, ' ') + "\n" +
                                           e2e::read_file(test_util::source_dir() + "/examples/heater.smv"));
  const auto start = std::chrono::steady_clock::now();
  e2e::RunResult r = e2e::run_script("korlix", "korlix_read_model -i " + dir + "/heater.smv\nkorlix_compile_model\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_EQ(r.err, "");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 30.0);
}

TEST(ReaderFaults, ModelReaderFinishesAndReports) {
  struct ModelCase {
    const char *file;
    const char *message;  // expected in the error output; empty: no error at all
  };
  const ModelCase cases[] = {
      {"smv/unterminated_comment.smv", "unterminated comment: the comment opened on line 3 runs to the end"},
      {"smv/line_directive.smv", "Line number out of range in preprocessor directive"},
      {"smv/psl_eof_recovery.smv", "PSL parse error line 3"},
      {"smv/psl_long_identifier.smv", ""},
      // a NUL byte is shown by its code, with the file and the line
      {"smv/nul_byte.smv", "nul_byte.smv: line 3: illegal character : \"\\x00\""},
  };
  auto read_model = [](const std::string &path, double *seconds) {
    const auto start = std::chrono::steady_clock::now();
    e2e::RunResult r = e2e::run_script("vamor", "read_model -i " + path + "\nquit\n");
    *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
  };
  for (const ModelCase &c : cases) {
    double seconds = 0;
    e2e::RunResult r = read_model(fault(c.file), &seconds);
    if (*c.message)
      EXPECT_TRUE(contains(r.err + r.out, c.message)) << c.file << "\n" << r.out << r.err;
    else
      EXPECT_EQ(r.err, "") << c.file;
    EXPECT_LT(seconds, 60.0) << c.file;
  }
  // A PSL identifier of a million characters: quadratic scanning would take
  // many minutes, linear scanning well under a second.
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/long.smv", "MODULE main\nVAR x : boolean;\nPSLSPEC always (" + std::string(1000000, 'a') +
                                         " -> x);\nINVARSPEC x\n");
  double seconds = 0;
  e2e::RunResult r = read_model(dir + "/long.smv", &seconds);
  EXPECT_EQ(r.err, "");
  EXPECT_LT(seconds, 60.0);
  // Comments of a million words and a run of two million blanks, in the
  // model and in a PSL property: flex moved the comment read so far (or
  // matched the run again) at every refill, and a refill ends at a blank
  // (minutes each; now well under a second).
  std::string words;
  for (int i = 0; i < 1000000; ++i) words += "X ";
  e2e::write_file(dir + "/comments.smv", "-- " + words + "\n/-- " + words + "--/\nMODULE main\nVAR x : boolean;\n" +
                                             std::string(2000000, ' ') + "\nPSLSPEC always (x -- " + words +
                                             "\n | !x);\nINVARSPEC x | !x\n");
  r = read_model(dir + "/comments.smv", &seconds);
  EXPECT_EQ(r.err, "");
  EXPECT_LT(seconds, 30.0);
  // A model identifier of four million characters, met four times: the
  // model scanner's refills of 8192 characters at most made it match the
  // identifier again from its start after each (minutes); the model is
  // checked to its verdict.
  const std::string name = "v" + std::string(4000000, 'y');
  e2e::write_file(dir + "/name.smv", "MODULE main\nVAR " + name + " : 0..3;\nASSIGN init(" + name + ") := 0;\nnext(" +
                                         name + ") := 1;\nINVARSPEC " + name + " < 2\n");
  const auto start = std::chrono::steady_clock::now();
  r = e2e::run("vamor", {"-quiet", dir + "/name.smv"});
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_TRUE(contains(r.out, "< 2  is true")) << r.out.substr(0, 300);
  EXPECT_LT(seconds, 30.0);
  // The same in a hybrid model read by korlix, whose scanner refilled 8192
  // characters at most too (a name of four million characters met five
  // times: 49 s), untimed and checked to its verdict.
  const std::string x = "x" + std::string(4000000, 'a');
  e2e::write_file(dir + "/hybrid_name.smv", "MODULE P\nVAR " + x + " : continuous;\nINIT " + x + " = 0\nFLOW der(" + x +
                                                ") = 1\nTRANS next(" + x + ") = " + x +
                                                "\nMODULE main\nVAR p : P;\nINVARSPEC p." + x + " >= 0\n");
  const auto hybrid_start = std::chrono::steady_clock::now();
  r = e2e::run_script("korlix", "korlix_read_model -i " + dir + "/hybrid_name.smv\nkorlix_compile_model\n"
                                "korlix_untime_network -m timed\nkorlix_async2sync_network\nkorlix_net2mono\n"
                                "korlix_check_invar_bmc -k 2 -n 0\nquit\n");
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - hybrid_start).count();
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_TRUE(contains(r.out, "no proof or counter-example found with bound 2")) << r.out.substr(0, 300);
  EXPECT_LT(seconds, 30.0);
}

// A literal or a directive of a million characters is refused with the
// file, the line and the reason, quoting its start and giving its length:
// quoted whole, the message was a megabyte with the reason at its front, and
// a log keeping the end of the error output showed only "Parser error". The
// session (vamor's and korlix's shell) goes on to its next command.
TEST(ReaderFaults, LongLexemesAreQuotedByTheirStart) {
  const std::string dir = e2e::make_temp_dir();
  const std::string digits(1000000, '9');
  struct LexemeCase {
    const char *name;
    std::string text;  // the model's third line
    const char *message;
  } cases[] = {
      {"integer", "INIT x = " + digits,
       "line 3: illegal integer: \"999999999999999999999999...\" (1000000 characters)"},
      {"exponent", "INIT x = 1e" + digits,
       "line 3: illegal real: \"1e9999999999999999999999...\" (1000002 characters) (its exponent is beyond 100000)"},
      {"directive", "# 1" + digits + " x",
       "line 4: Line number out of range in preprocessor directive:\n # 1999999999999999999999... (1000006 characters)"},
      // a directive's line break is counted before it is refused: the line
      // after it is named, and the directive is shown with that line break
      {"unexpected_directive", "#define X 1", "line 4: Unexpected preprocessor directive:\n #define X 1\n\n"},
      // a fraction that no encoder can take
      {"fraction", "INIT x = f'1/0", "line 3: illegal fraction (its denominator is zero): \"f'1/0\""},
      // a short one is quoted whole, as before
      {"short", "INIT x = 2147483648", "line 3: illegal integer: \"2147483648\"\n"},
  };
  struct Shell {
    const char *program, *read, *type;
  } shells[] = {{"vamor", "read_model", "0..3"}, {"korlix", "korlix_read_model", "continuous"}};
  for (const Shell &sh : shells)
    for (const LexemeCase &c : cases) {
      const std::string path = dir + "/" + c.name + "_" + sh.program + ".smv";
      e2e::write_file(path, std::string("MODULE main\nVAR x : ") + sh.type + ";\n" + c.text + "\n");
      const e2e::RunResult r =
          e2e::run(sh.program, {"-quiet", "-int"}, std::string(sh.read) + " -i " + path + "\necho @@alive\nquit\n");
      const std::string shown = r.err.substr(0, 400);
      EXPECT_TRUE(contains(r.err, "file " + path + ": ")) << sh.program << " " << c.name << "\n" << shown;
      EXPECT_TRUE(contains(r.err, c.message)) << sh.program << " " << c.name << "\n" << shown;
      EXPECT_LT(r.err.size(), 2000u) << sh.program << " " << c.name << "\n" << shown;
      EXPECT_TRUE(contains(r.out, "@@alive")) << sh.program << " " << c.name;
    }
}

// A decimal signed word constant is a magnitude: 2^(width-1) is the most
// negative value only under a minus sign; alone it would read as that
// negative number. The batch run ends with status 1 and the file's line.
TEST(ReaderFaults, SignedWordConstantsOutOfRange) {
  const std::string dir = e2e::make_temp_dir();
  struct WordCase {
    int width;
    const char *constant;
    bool refused;
  } cases[] = {
      {8, "0sd8_128", true}, {1, "0sd1_1", true}, {64, "0sd64_9223372036854775808", true},
      {8, "-0sd8_128", false}, {8, "- 0sd8_128", false}, {8, "0sd8_127", false}, {8, "0sh8_80", false},
      {1, "-0sd1_1", false}, {64, "-0sd64_9223372036854775808", false}, {8, "-0sD8_128", false},
      {8, "- -- a comment\n 0sd8_128", false}, {8, "- /-- a comment --/ 0sd8_128", false},
  };
  for (const WordCase &c : cases) {
    const std::string path = dir + "/w.smv";
    e2e::write_file(path, "MODULE main\nVAR w : signed word[" + std::to_string(c.width) + "];\n-- the constant\nINVAR w != " +
                              c.constant + "\n");
    e2e::RunResult r = e2e::run("vamor", {"-quiet", path});
    const std::string message = std::string("file ") + path + ": line 4: value of a decimal Signed Word constant " +
                                (c.constant[0] == '-' ? c.constant + 1 : c.constant) + " is outside of its width";
    EXPECT_EQ(r.status, c.refused ? 1 : 0) << c.constant << "\n" << r.err;
    EXPECT_EQ(contains(r.err, message), c.refused) << c.constant << "\n" << r.err;
  }
}

// A word width outside 1..64 (the largest width of a word) is refused with
// the file, the line and the range of the widths taken, whether it is 0,
// negative or beyond the largest; a width past the integers the reader takes
// is refused as an illegal integer. The batch run ends with status 1.
TEST(ReaderFaults, WordWidthsOutOfRangeNameTheRange) {
  const std::string dir = e2e::make_temp_dir();
  const std::string path = dir + "/w.smv";
  const std::string range = "' the Word width is not a positive number (from range [1..64])";
  const struct {
    const char *type;
    std::string message;  // empty: the model is taken
  } cases[] = {
      {"word[64]", ""},
      {"signed word[1]", ""},
      {"word[65]", "in the declaration of 'x" + range},
      {"word[100000]", "in the declaration of 'x" + range},
      {"signed word[100000]", "in the declaration of 'x" + range},
      {"word[0]", "in the declaration of 'x" + range},
      {"word[-3]", "in the declaration of 'x" + range},
      {"array word[100000] of word[4]",
       "in the declaration of 'x' either the address or the value width are not in range [1..64]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.type);
    e2e::write_file(path, std::string("MODULE main\n-- the variable\nVAR x : ") + c.type + ";\n");
    const e2e::RunResult r = e2e::run("vamor", {"-quiet", path});
    EXPECT_EQ(r.status, c.message.empty() ? 0 : 1) << r.err;
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_TRUE(contains(r.err, "TYPE ERROR file " + path + ": line 3 : " + c.message + "\n")) << r.err;
    }
  }
  e2e::write_file(path, "MODULE main\nVAR x : word[99999999999999999999];\n");
  const e2e::RunResult r = e2e::run("vamor", {"-quiet", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "file " + path + ": line 2: illegal integer: \"99999999999999999999\"")) << r.err;
}

// PSL nested past the parser's stack is an error of the model file: the
// message names the file.
TEST(ReaderFaults, DeepPslNamesTheFile) {
  const std::string dir = e2e::make_temp_dir();
  const std::string path = dir + "/deep.smv";
  e2e::write_file(path, "MODULE main\nVAR x : boolean;\nPSLSPEC " + std::string(20000, '(') + "x" +
                            std::string(20000, ')') + ";\n");
  e2e::RunResult r = e2e::run("vamor", {"-quiet", path});
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.err, "file " + path + ": PSL parse error line 3: memory exhausted")) << r.err;
}

TEST(ReaderFaults, ShellScriptPathsAndAliases) {
  const std::string dir = e2e::make_temp_dir();
  // A script whose name holds a blank is one argument.
  e2e::write_file(dir + "/my script.cmd", "echo from the script\nquit\n");
  e2e::RunResult r = e2e::run("korlix", {"-quiet", "-source", "my script.cmd"}, "", {}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "from the script")) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  // A user alias named "source" does not take over the interactive loop
  // that follows a script: the loop reads the commands given on its input.
  e2e::write_file(dir + "/alias.cmd", "alias source nosuch\n");
  r = e2e::run("korlix", {"-quiet", "-source", "alias.cmd"}, "echo still here\nquit\n", {}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(r.out, "still here")) << r.out << r.err;
  EXPECT_FALSE(contains(r.err, "nosuch")) << r.err;
}

}  // namespace

namespace {

// An expression nested millions of levels deep overran the stack of the
// walkers behind the readers (a segmentation fault in the type checker);
// the readers now refuse it with the line of the nesting, and a session
// that met it goes on.
std::string heater_modules() {
  const std::string text = e2e::read_file(test_util::source_dir() + "/examples/heater.smv");
  return text.substr(0, text.find("MODULE main"));
}

TEST(ReaderFaults, DeepNestingIsRefusedWithItsLine) {
  const int n = 3000000;  // past what even the large stack carried
  std::string nots(n, '!'), minuses, nexts, opens(n, '('), closes(n, ')');
  for (int i = 0; i < n; ++i) minuses += "- ", nexts += "X ";
  struct Case {
    const char *name;
    std::string text;  // the body of the model after its first two lines
    const char *token;
  } cases[] = {
      {"not.smv", "INVARSPEC " + nots + "x\n", "!"},
      {"minus.smv", "INVARSPEC " + minuses + "1 < 2\n", "-"},
      {"next.smv", "LTLSPEC " + nexts + "x\n", "X"},
      {"parens.smv", "INVARSPEC " + opens + "x" + closes + "\n", "("},
  };
  const std::string dir = e2e::make_temp_dir();
  for (const Case &c : cases) {
    const std::string path = dir + "/" + c.name;
    e2e::write_file(path, "MODULE main\nVAR x : boolean;\n" + c.text);
    e2e::RunResult r = e2e::run("vamor", {"-quiet", path});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.err.substr(0, 300);
    const std::string message =
        "file " + path + ": line 3: at token \"" + c.token + "\": expression nested too deeply (more than ";
    EXPECT_TRUE(contains(r.err, message)) << c.name << "\n" << r.err.substr(0, 300);
  }
  // The hybrid reader, in a negation and in a flow condition.
  const std::string modules = heater_modules();
  const std::pair<std::string, std::string> hybrid[] = {
      {"hybrid_not.smv", modules + "MODULE main\nVAR room : Thermostat;\nINVARSPEC " + nots + "room.on\n"},
      {"hybrid_flow.smv", modules.substr(0, modules.find("FLOW")) + "FLOW der(x) = " + minuses + "1\n" +
                              modules.substr(modules.find("TRANS")) + "MODULE main\nVAR room : Thermostat;\n"},
  };
  for (const auto &[name, text] : hybrid) {
    e2e::write_file(dir + "/" + name, text);
    // the line of the nested expression: the last one, or the flow's
    const size_t at = name == "hybrid_not.smv" ? text.rfind("INVARSPEC") : text.find("FLOW der(x)");
    const int nline = static_cast<int>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
    e2e::RunResult r = e2e::run_script("korlix", "korlix_read_model -i " + dir + "/" + name + "\nquit\n");
    EXPECT_EQ(r.status, 1) << name << "\n" << r.err.substr(0, 300);
    EXPECT_TRUE(contains(r.err, "line " + std::to_string(nline) + ": at token")) << name << "\n" << r.err.substr(0, 300);
    EXPECT_TRUE(contains(r.err, "expression nested too deeply (more than ")) << name << "\n" << r.err.substr(0, 300);
  }
}

/* A chain of n definitions d_1 := !d_0; d_2 := !d_1; ... over d_0, one to
   a line, the first on line `first`: d_k lies on line first + k - 1. */
std::string definition_chain(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "d_" + std::to_string(i) + " := !d_" + std::to_string(i - 1) + ";\n";
  return text;
}

const char *const kHybridPipeline =
    "korlix_compile_model\nkorlix_untime_network -m timed\nkorlix_async2sync_network\nkorlix_net2mono\n";

// Definitions expanded one into another nest as deeply as the chain is long,
// which the readers do not see: the walkers that follow them (the checks of
// the flattened model, the type checker, the encoders) overran the stack
// with a chain of three million.  A chain past the limit is refused at the
// first definition too deep, with its line; a shorter one is answered.
TEST(ReaderFaults, DefinitionChainsPastTheLimitAreRefused) {
  const std::string dir = e2e::make_temp_dir();
  const std::string modules = heater_modules();
  struct Case {
    const char *program;
    int n;                // the length of the chain
    std::string head;     // the model up to "DEFINE\n" and d_0
    std::string tail;     // the properties
    std::string script;   // the commands after reading the model
    std::vector<std::string> verdicts;  // none: refused
  };
  const int past = 300000;  // twice as many levels, past the limit of the largest stack
  const int under = 2001;
  const std::string vhead = "MODULE main\nVAR d_0 : boolean;\nASSIGN init(d_0) := TRUE; next(d_0) := d_0;\nDEFINE\n";
  const std::string vtail = "INVARSPEC d_" + std::to_string(under) + " = FALSE\nINVARSPEC d_" + std::to_string(under) +
                            "\n";
  const std::string hhead = modules + "MODULE main\nVAR room : Thermostat;\nDEFINE\nd_0 := room.on;\n";
  const std::string d = "d_" + std::to_string(under);
  const std::string hchecks = std::string(kHybridPipeline) + "korlix_check_invar_bmc -i -k 3 -p \"" + d +
                              " = !room.on\"\nkorlix_check_invar_bmc -k 3 -p \"" + d + " = room.on | room.x >= 19\"\n";
  const Case cases[] = {
      {"vamor", past, vhead, "INVARSPEC d_" + std::to_string(past) + "\n", "go\ncheck_invar\n", {}},
      {"vamor", under, vhead, vtail, "go\ncheck_invar\n", {"true", "false"}},
      {"korlix", past, hhead, "INVARSPEC d_" + std::to_string(past) + "\n", hchecks, {}},
      {"korlix", under, hhead, "", hchecks, {"true", "F"}},
  };
  for (const Case &c : cases) {
    const std::string name = std::string(c.program) + "_" + std::to_string(c.n) + ".smv";
    const std::string path = dir + "/" + name;
    e2e::write_file(path, c.head + definition_chain(c.n) + c.tail);
    const std::string read = std::string(c.program) == "vamor" ? "read_model -i " : "korlix_read_model -i ";
    const e2e::RunResult r = e2e::run_script(c.program, read + path + "\n" + c.script + "quit\n");
    if (c.verdicts.empty()) {
      EXPECT_EQ(r.status, 1) << name << "\n" << r.err.substr(0, 300);
      const std::string message = "definitions nested too deeply (more than ";
      const size_t at = r.err.find(message);
      ASSERT_NE(at, std::string::npos) << name << "\n" << r.err.substr(0, 300);
      // "file F: line L: definitions nested too deeply (more than N levels): d_K"
      const size_t line_at = r.err.rfind("line ", at), name_at = r.err.find("): d_", at);
      ASSERT_NE(line_at, std::string::npos) << r.err.substr(0, 300);
      ASSERT_NE(name_at, std::string::npos) << r.err.substr(0, 300);
      EXPECT_TRUE(contains(r.err.substr(0, line_at), "file " + path + ": ")) << r.err.substr(0, 300);
      const int line = std::stoi(r.err.substr(line_at + 5));
      const int k = std::stoi(r.err.substr(name_at + 5));
      const int first = static_cast<int>(std::count(c.head.begin(), c.head.end(), '\n')) + 1;
      EXPECT_EQ(line, first + k - 1) << name << "\n" << r.err.substr(0, 300);
      EXPECT_GT(k, 1000) << name;  // the chain goes deep before it is refused
      EXPECT_LT(k, c.n) << name;
      continue;
    }
    EXPECT_EQ(r.status, 0) << name << "\n" << r.err.substr(0, 300);
    EXPECT_FALSE(contains(r.err, "nested too deeply")) << name << "\n" << r.err.substr(0, 300);
    std::vector<std::string> got;
    if (std::string(c.program) == "vamor") {
      size_t at = 0;
      while ((at = r.out.find("-- invariant ", at)) != std::string::npos) {
        const size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        got.push_back(contains(line, " is true") ? "true" : contains(line, " is false") ? "false" : line);
        at = end;
      }
    } else {
      for (const std::string &v : e2e::invariant_verdicts(r.out)) got.push_back(v.substr(0, v[0] == 'F' ? 1 : v.size()));
    }
    EXPECT_EQ(got, c.verdicts) << name << "\n" << r.out.substr(0, 600);
  }
}

/* What a session printed after "echo <marker>" up to the next marker. */
std::string part(const std::string &out, const std::string &marker) {
  const size_t at = out.find(marker + " \n");
  if (at == std::string::npos) return "";
  const size_t from = at + marker.size() + 2;
  return out.substr(from, out.find("@@", from) - from);
}

// In the shells the refusal fails its one command: the next ones read a
// model and check it as in a fresh session, also after a property nested
// too deeply on the command line.
TEST(ReaderFaults, ASessionGoesOnAfterDeepNesting) {
  const std::string dir = e2e::make_temp_dir();
  const std::string nots(3000000, '!');
  e2e::write_file(dir + "/deep.smv", "MODULE main\nVAR x : boolean;\nINVARSPEC " + nots + "x\n");
  e2e::write_file(dir + "/good.smv", "MODULE main\nVAR x : boolean;\nASSIGN init(x) := TRUE; next(x) := x;\n"
                                     "INVARSPEC x\n");
  // and after definitions nested too deeply
  e2e::write_file(dir + "/chain.smv", "MODULE main\nVAR d_0 : boolean;\nDEFINE\n" + definition_chain(300000) +
                                          "INVARSPEC d_300000\n");
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-int"},
                              "read_model -i " + dir + "/deep.smv\nread_model -i " + dir +
                                  "/chain.smv\ngo\necho @@read\nread_model -i " + dir +
                                  "/good.smv\ngo\ncheck_invar\necho @@deep\ncheck_invar -p \"" + nots +
                                  "x\"\necho @@next\ncheck_invar -p \"!!x\"\necho @@end\nquit\n");
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_EQ(e2e::occurrences(r.err, "expression nested too deeply"), 2) << r.err.substr(0, 600);
  EXPECT_EQ(e2e::occurrences(r.err, "definitions nested too deeply"), 1) << r.err.substr(0, 600);
  EXPECT_EQ(e2e::verdict(part(r.out, "@@read")), 1) << r.out.substr(0, 600);
  EXPECT_EQ(e2e::verdict(part(r.out, "@@deep")), -1) << r.out.substr(0, 600);
  EXPECT_EQ(e2e::verdict(part(r.out, "@@next")), 1) << r.out.substr(0, 600);

  const std::string modules = heater_modules();
  e2e::write_file(dir + "/deep_h.smv", modules + "MODULE main\nVAR room : Thermostat;\nINVARSPEC " + nots + "room.on\n");
  const std::string pipeline = kHybridPipeline;
  const std::string good = "korlix_read_model -i " + test_util::source_dir() + "/examples/heater.smv\n" + pipeline +
                           "korlix_check_invar_bmc -k 3 -n 1\necho @@end\nquit\n";
  e2e::write_file(dir + "/chain_h.smv", modules + "MODULE main\nVAR room : Thermostat;\nDEFINE\nd_0 := room.on;\n" +
                                            definition_chain(300000) + "INVARSPEC d_300000\n");
  r = e2e::run("korlix", {"-quiet", "-int"},
               "korlix_read_model -i " + dir + "/deep_h.smv\nkorlix_read_model -i " + dir + "/chain_h.smv\n" +
                   pipeline + "echo @@read\n" + good);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
  EXPECT_TRUE(contains(r.err, "expression nested too deeply")) << r.err.substr(0, 300);
  EXPECT_EQ(e2e::occurrences(r.err, "definitions nested too deeply"), 1) << r.err.substr(0, 600);
  // the same answer as in a fresh session: x >= 19 fails
  const e2e::RunResult fresh = e2e::run("korlix", {"-quiet", "-int"}, "echo @@read\n" + good);
  EXPECT_EQ(part(r.out, "@@read"), part(fresh.out, "@@read"));
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@read")).size(), 1u) << r.out.substr(0, 900);
  EXPECT_EQ(e2e::invariant_verdicts(part(r.out, "@@read")).at(0).substr(0, 1), "F") << r.out.substr(0, 900);
}

}  // namespace
