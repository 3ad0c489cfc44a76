// Models whose encoding once grew quadratically with their size, at sizes
// that took minutes or ran out of memory then: each is built in seconds,
// and its result is checked where a count shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "run_limits.h"
#include "test_paths.h"

namespace {

struct Timed {
  e2e::RunResult result;
  double seconds;
};

Timed build(const std::string& model, const std::string& commands) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", model);
  const auto start = std::chrono::steady_clock::now();
  e2e::RunResult r = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\nflatten_hierarchy\nencode_variables\n"
                                              "build_model\n" + commands + "quit\n");
  return {r, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// One variable group and one block per variable: looking each up among all
// the others made the encoding quadratic (40,000 variables took 14 s).
TEST(Growth, HundredThousandBooleans) {
  std::string model = "MODULE main\nVAR\n";
  for (int i = 0; i < 100000; ++i) model += "  b" + std::to_string(i) + " : boolean;\n";
  const Timed t = build(model, "");
  EXPECT_EQ(t.result.status, 0) << t.result.err;
  EXPECT_EQ(t.result.err, "");
  EXPECT_LT(t.seconds, 60.0);
}

// A hundred thousand one-bit instances, encoded under GNU time for the peak
// memory: every BDD level kept a unique table of 256 slots, 2 KB, whatever
// it held, and the run took 750 MB (7 KB per instance, half of it in those
// tables).
TEST(Growth, HundredThousandModuleInstances) {
  std::string model = "MODULE M\nVAR s : boolean;\nMODULE main\nVAR\n";
  for (int i = 0; i < 100000; ++i) model += "  m" + std::to_string(i) + " : M;\n";
  if (!test_peak_memory_is_ours()) {
    const Timed t = build(model, "");
    EXPECT_EQ(t.result.status, 0) << t.result.err;
    EXPECT_EQ(t.result.err, "");
    EXPECT_LT(t.seconds, 60.0);
    return;
  }
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", model);
  e2e::write_file(dir + "/s.cmd", "read_model -i " + dir + "/m.smv\nflatten_hierarchy\nencode_variables\n"
                                  "build_model\nquit\n");
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> argv = peak_memory_prefix(dir + "/peak");
  const std::string time = argv.front();
  argv.erase(argv.begin());
  argv.insert(argv.end(), {e2e::bin_dir() + "/vamor", "-quiet", "-source", dir + "/s.cmd"});
  const e2e::RunResult r = e2e::run(time, argv);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_LT(seconds, 60.0);
  const long kib = reported_peak_kib(dir + "/peak");
  ASSERT_GT(kib, 0) << e2e::read_file(dir + "/peak");
  EXPECT_LT(kib, 600L * 1024) << "peak KiB";
}

// A set literal of 100,000 elements (8,000 took 16 s and 1.8 GB): the
// invariant keeps exactly the values listed.
TEST(Growth, SetLiteralOfHundredThousandElements) {
  const int n = 100000;
  std::string model = "MODULE main\nVAR x : 0.." + std::to_string(n) + ";\nINVAR x in {";
  for (int i = 0; i < n; i += 2) model += (i ? ", " : "") + std::to_string(i);
  model += "}\n";
  const Timed t = build(model, "print_reachable_states\n");
  EXPECT_EQ(t.result.status, 0) << t.result.err;
  EXPECT_NE(t.result.out.find("reachable states: 50000 ("), std::string::npos) << t.result.out;
  EXPECT_LT(t.seconds, 60.0);
}

// X nested 100,000 deep over p, which alternates from false: the BDD
// check took 18 s at 2,000 (the tableau's shift register of one variable
// per X made every fixpoint iterate as deep, each step over the whole
// register) and did not end at 100,000. X^n p holds exactly for odd n; the
// counterexample reaches p false at step n (state n + 1).
TEST(Growth, NextNestedHundredThousandDeep) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n");
  for (int n : {100000, 99999}) {
    std::string formula;
    for (int i = 0; i < n; ++i) formula += "X ";
    formula += "p";
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult r =
        e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\ngo\ncheck_ltlspec -p \"" + formula + "\"\nquit\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::verdict(r.out), n % 2) << n;
    if (n % 2 == 0) {
      EXPECT_NE(r.out.find("-> State: 1." + std::to_string(n + 1) + " <-\n    p = FALSE\n"), std::string::npos);
    }
    EXPECT_LT(seconds, 60.0) << n;
  }
}

// X nested 100,000 deep under G and F: G X^n p is X^n G p, whose steps the
// check takes on the model, where the tableau's shift register made it
// quadratic and more (2,000 deep took 69 s). p alternates, so G X^n p fails
// with p false at the first state past n steps and F X^n !p holds.
TEST(Growth, NextNestedHundredThousandDeepUnderOperators) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n");
  const int n = 100000;
  std::string nexts;
  for (int i = 0; i < n; ++i) nexts += "X ";
  const e2e::RunResult r = e2e::run_script(
      "vamor", "read_model -i " + dir + "/m.smv\ngo\necho @@g\ncheck_ltlspec -p \"G " + nexts + "p\"\necho @@f\n"
               "check_ltlspec -p \"F " + nexts + "!p\"\nquit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string g = e2e::section(r.out, "@@g"), f = e2e::section(r.out, "@@f");
  EXPECT_EQ(e2e::verdict(g), 0);
  EXPECT_NE(g.find("-> State: 1." + std::to_string(n + 1) + " <-\n    p = FALSE\n"), std::string::npos);
  EXPECT_EQ(g.find("LTL_"), std::string::npos);
  EXPECT_EQ(e2e::verdict(f), 1);
}

// A delayed response G (p -> X^n p), 100,000 deep: the tableau's shift
// register took 18 s at 2,000 and did not end in a minute at 5,000; the
// check now takes the n steps on the model. p alternates from false, so it
// holds for even n; for odd n the counterexample has p at state 2 and p
// false n steps later.
TEST(Growth, DelayedResponseHundredThousandDeep) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR p : boolean;\nASSIGN init(p) := FALSE; next(p) := !p;\n");
  for (int n : {100000, 99999}) {
    std::string nexts;
    for (int i = 0; i < n; ++i) nexts += "X ";
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult r = e2e::run_script(
        "vamor", "read_model -i " + dir + "/m.smv\ngo\ncheck_ltlspec -p \"G (p -> " + nexts + "p)\"\nquit\n");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(e2e::verdict(r.out), n % 2 == 0 ? 1 : 0) << n;
    if (n % 2 == 1) {
      EXPECT_NE(r.out.find("-> State: 1.2 <-\n    p = TRUE\n"), std::string::npos);
      EXPECT_NE(r.out.find("-> State: 1." + std::to_string(n + 2) + " <-\n    p = FALSE\n"), std::string::npos);
    }
    EXPECT_LT(seconds, test_time_limit(30)) << n;
  }
}

// A chain of 100,000 additions of y to x at 32 bits (it took 42 s and
// 3.4 GB, one adder per link, and does not fit in 1 GiB): satisfiable with y != 0, the model checked
// (x + 100000 y = 1 modulo 2^32), and unsatisfiable where a multiple of
// 2^16 additions cannot change x's low half; z3 gives both answers too.
TEST(Growth, AdditionChainOfHundredThousandLinks) {
  const std::string dir = e2e::make_temp_dir();
  struct Case {
    int links;
    const char* assertion;  // over the chain c
    const char* answer;
  } cases[] = {{100000, "(and (= c #x00000001) (not (= y #x00000000)))", "sat"},
               {65536 * 2, "(not (= ((_ extract 15 0) c) ((_ extract 15 0) x)))", "unsat"}};
  for (const Case& k : cases) {
    std::string chain;
    for (int i = 0; i < k.links; ++i) chain += "(bvadd ";
    chain += "x";
    for (int i = 0; i < k.links; ++i) chain += " y)";
    const std::string script = "(set-logic QF_BV)\n(declare-fun x () (_ BitVec 32))\n(declare-fun y () (_ BitVec 32))\n"
                               "(assert (let ((c " + chain + ")) " + k.assertion + "))\n(check-sat)\n";
    e2e::write_file(dir + "/c.smt2", script + (std::string(k.answer) == "sat" ? "(get-value (x y))\n" : ""));
    const auto start = std::chrono::steady_clock::now();
    // within 1 GiB of address space, where a sanitizer's shadow is not
    const std::vector<std::string> solve = {e2e::bin_dir() + "/smtlib-solve", "-o", "model_generation=true",
                                            dir + "/c.smt2"};
    std::vector<std::string> limited = {"--as=1073741824"};
    limited.insert(limited.end(), solve.begin(), solve.end());
    const e2e::RunResult r = test_peak_memory_is_ours() ? e2e::run("/usr/bin/prlimit", limited)
                                                        : e2e::run(solve[0], {solve.begin() + 1, solve.end()});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.out.substr(0, r.out.find('\n')), k.answer) << r.out;
    EXPECT_LT(seconds, 60.0) << k.links;
    if (std::string(k.answer) == "sat") {
      unsigned long long x = 0, y = 0;
      ASSERT_EQ(std::sscanf(r.out.c_str(), "sat\n((x (_ bv%llu 32))\n (y (_ bv%llu 32)))", &x, &y), 2) << r.out;
      EXPECT_EQ((x + 100000ULL * y) % (1ULL << 32), 1ULL) << r.out;
      EXPECT_NE(y, 0ULL);
    }
    e2e::write_file(dir + "/z.smt2", script);
    const e2e::RunResult z = e2e::run("/usr/bin/z3", {dir + "/z.smt2"});
    if (z.status == 0 || !z.out.empty()) {
      EXPECT_EQ(z.out, std::string(k.answer) + "\n") << "z3";
    }
  }
}

// A token or comment of n characters read in refills of a fixed size was
// matched again from its start after each refill: n^2/8192 steps, minutes
// for a literal of four million bits. The literals' bits are read back
// through extractions: the script holds with the bits written and fails
// with one of them changed.
TEST(Growth, LongLiteralsAndCommentsOfSmtLibScripts) {
  const std::string dir = e2e::make_temp_dir();
  const int bits = 4000000, digits = 1000000;
  const std::string binary = "#b1" + std::string(bits - 2, '0') + "1";
  const std::string hex = "#x8" + std::string(digits - 2, '0') + "f";
  auto bit = [&](int i, const char* value) {
    return "(= ((_ extract " + std::to_string(i) + " " + std::to_string(i) + ") " + binary + ") " + value + ")";
  };
  const std::string top = std::to_string(4 * digits - 1) + " " + std::to_string(4 * digits - 4);
  struct Case {
    std::string assertion;
    const char* answer;
  } cases[] = {
      {"(and " + bit(0, "#b1") + " " + bit(bits - 1, "#b1") + " " + bit(1, "#b0") + " (= ((_ extract " + top + ") " +
           hex + ") #x8) (= ((_ extract 3 0) " + hex + ") #xf))",
       "sat"},
      {bit(2, "#b1"), "unsat"},
      {"(= ((_ extract " + top + ") " + hex + ") #x1)", "unsat"},
  };
  for (const Case& c : cases) {
    e2e::write_file(dir + "/l.smt2", "(set-logic QF_BV)\n;" + std::string(16000000, 'x') + "\n(assert " + c.assertion +
                                         ")\n(check-sat)\n");
    for (const char* program : {"smtlib-solve", "smtlib-print"}) {
      const auto start = std::chrono::steady_clock::now();
      const e2e::RunResult r = e2e::run(e2e::bin_dir() + "/" + program, {dir + "/l.smt2"});
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      EXPECT_EQ(r.status, 0) << program << " " << r.err;
      if (std::string(program) == "smtlib-solve") {
        EXPECT_EQ(r.out, std::string(c.answer) + "\n") << r.err;
      }
      EXPECT_LT(seconds, test_time_limit(30)) << program << " " << c.answer;
    }
  }
}


// A million copies of a byte on each side of an equality: the simplifier
// unfolded the doubled copies in one recursion as deep (a segmentation
// fault), and the slicing of the equality searched the pieces from the
// first for each of its million cuts (100,000 copies took 11 s). The copies
// are equal exactly when the bytes are; z3 answers the same.
TEST(Growth, MillionCopiesOfAByteInAnEquality) {
  const std::string dir = e2e::make_temp_dir();
  for (const char* answer : {"unsat", "sat"}) {
    const std::string script = std::string("(set-logic QF_BV)\n(declare-fun x () (_ BitVec 8))\n"
                                           "(declare-fun y () (_ BitVec 8))\n"
                                           "(assert (= ((_ repeat 1000000) x) ((_ repeat 1000000) y)))\n") +
                               (std::string(answer) == "unsat" ? "(assert (not (= x y)))\n" : "(assert (= x #x2a))\n") +
                               "(check-sat)\n";
    e2e::write_file(dir + "/r.smt2", script + (std::string(answer) == "sat" ? "(get-value (y))\n" : ""));
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult r = e2e::run(e2e::bin_dir() + "/smtlib-solve", {"-o", "model_generation=true", dir + "/r.smt2"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_LT(seconds, test_time_limit(60)) << answer;
    if (std::string(answer) == "sat") {
      EXPECT_EQ(r.out, "sat\n((y (_ bv42 8)))\n") << r.err;  // y = x = 42
    } else {
      EXPECT_EQ(r.out, "unsat\n") << r.err;
    }
    e2e::write_file(dir + "/z.smt2", script);
    const e2e::RunResult z = e2e::run("/usr/bin/z3", {"-T:60", dir + "/z.smt2"});
    if (z.status == 0) {
      EXPECT_EQ(z.out, std::string(answer) + "\n") << "z3";
    }
  }
}
// A comment line holding 100,000 parenthesised words, as a call trace in a
// benchmark's header does: the reader stopped each read at a ")" so as to
// run a command once it is complete, and after each read the scanner
// matched the comment again from its start (20,000 took 22 s, 100,000
// minutes). A ";" in a quoted symbol or a string starts no comment: the
// commands after them on their line are read and answered as z3 does.
TEST(Growth, CommentWithManyParenthesesInAnSmtLibScript) {
  const std::string dir = e2e::make_temp_dir();
  std::string trace;
  for (int i = 0; i < 100000; ++i) trace += "next(";
  trace += "16" + std::string(100000, ')');
  e2e::write_file(dir + "/c.smt2", "(set-logic QF_UF)\n;; generated on 17:" + trace +
                                       ":51\n(declare-fun |a;b| () Bool)(assert |a;b|)(check-sat)\n"
                                       "(set-info :source \"x;)\")(assert (not |a;b|))(check-sat)\n");
  for (const char* program : {"smtlib-solve", "smtlib-print"}) {
    const auto start = std::chrono::steady_clock::now();
    const e2e::RunResult r = e2e::run(e2e::bin_dir() + "/" + program, {dir + "/c.smt2"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.status, 0) << program << " " << r.err;
    EXPECT_LT(seconds, test_time_limit(30)) << program;
    if (std::string(program) == "smtlib-solve") {
      EXPECT_EQ(r.out, "sat\nunsat\n") << r.err;
    } else {
      EXPECT_NE(r.out.find("(declare-fun |a;b| () Bool)"), std::string::npos) << r.out;
    }
  }
  const e2e::RunResult z = e2e::run("/usr/bin/z3", {dir + "/c.smt2"});
  if (z.status == 0) {
    EXPECT_EQ(z.out, "sat\nunsat\n") << "z3";
  }
}

// 500,000 variables, each with an init and a next assignment: the
// flattener put each assignment at the front of its list, and flattening
// took over a minute (16 s without that). The flat model keeps the
// assignments in the order written.
TEST(Growth, HalfAMillionAssignments) {
  const int n = 500000;
  std::string model = "MODULE main\nVAR\n";
  for (int i = 0; i < n; ++i) model += "  b" + std::to_string(i) + " : boolean;\n";
  model += "ASSIGN\n";
  for (int i = 0; i < n; ++i) model += "  init(b" + std::to_string(i) + ") := FALSE;\n";
  model += "  next(b0) := !b0;\n";
  for (int i = 1; i < n; ++i) model += "  next(b" + std::to_string(i) + ") := b" + std::to_string(i - 1) + ";\n";
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", model);
  const auto start = std::chrono::steady_clock::now();
  const e2e::RunResult r = e2e::run_script("vamor", "read_model -i " + dir + "/m.smv\nflatten_hierarchy\n"
                                                    "write_flat_model -o " + dir + "/flat.smv\nquit\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string flat = e2e::read_file(dir + "/flat.smv");
  const std::string last = std::to_string(n - 1);
  const size_t first_init = flat.find("init(b0) := FALSE;");
  const size_t last_init = flat.find("init(b" + last + ") := FALSE;");
  const size_t first_next = flat.find("next(b0) := !b0;");
  const size_t last_next = flat.find("next(b" + last + ") := b" + std::to_string(n - 2) + ";");
  ASSERT_NE(first_init, std::string::npos);
  ASSERT_NE(last_init, std::string::npos);
  ASSERT_NE(first_next, std::string::npos);
  ASSERT_NE(last_next, std::string::npos);
  EXPECT_LT(first_init, last_init);
  EXPECT_LT(first_next, last_next);
  EXPECT_LT(seconds, test_time_limit(60));
}

// 200,000 declarations: smtlib-solve searched the list of the names
// declared for each new one (100,000 took 22 s). The model orders the
// first and the last as asserted.
TEST(Growth, TwoHundredThousandDeclarations) {
  const std::string dir = e2e::make_temp_dir();
  const int n = 200000;
  std::string script = "(set-logic QF_LIA)\n";
  for (int i = 0; i < n; ++i) script += "(declare-fun x" + std::to_string(i) + " () Int)\n";
  const std::string last = "x" + std::to_string(n - 1);
  // both positive: the values are printed as plain numerals
  script += "(assert (and (> " + last + " 5) (> x0 (+ " + last + " 2))))\n(check-sat)\n(get-value (x0 " + last + "))\n";
  e2e::write_file(dir + "/d.smt2", script);
  const auto start = std::chrono::steady_clock::now();
  const e2e::RunResult r =
      e2e::run(e2e::bin_dir() + "/smtlib-solve", {"-o", "model_generation=true", dir + "/d.smt2"});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  long long first = 0, second = 0;
  const std::string format = "sat\n((x0 %lld)\n (" + last + " %lld))";
  ASSERT_EQ(std::sscanf(r.out.c_str(), format.c_str(), &first, &second), 2) << r.out;
  EXPECT_GT(second, 5) << r.out;
  EXPECT_GT(first, second + 2) << r.out;
  EXPECT_LT(seconds, test_time_limit(30));
}

// A command that runs out of memory (forty million array elements within
// 1.5 GB of address space) ends with the out of memory report, and the
// session goes on: the commands that would work on what it left half-made
// are refused until a reset, after which a good model gets the verdicts of a
// fresh session. The allocation failure used to end the session (and, let
// through, the table it was growing was left with a wrong size, so that the
// reset crashed on it).
TEST(Growth, AnOutOfMemoryEndsTheCommandNotTheSession) {
  if (!test_peak_memory_is_ours()) GTEST_SKIP() << "a sanitizer's shadow memory counts against the limit";
  const std::string dir = e2e::make_temp_dir();
  std::string big = "MODULE main\nVAR\n";
  for (int i = 0; i < 40; ++i) big += "  a" + std::to_string(i) + " : array 0..1000000 of boolean;\n";
  e2e::write_file(dir + "/big.smv", big);
  e2e::write_file(dir + "/good.smv", "MODULE main\nVAR x : 0..7;\nASSIGN init(x) := 0;\nnext(x) := x < 5 ? x + 1 : x;\n"
                                     "INVARSPEC x < 4\nINVARSPEC x < 6\n");
  e2e::write_file(dir + "/heater.smv", e2e::read_file(test_util::source_dir() + "/examples/heater.smv"));
  struct Shell {
    const char *program, *big_steps, *next_step, *good_steps;
  } shells[] = {{"vamor", "read_model -i big.smv\nflatten_hierarchy\n", "encode_variables\n",
                 "read_model -i good.smv\ngo\ncheck_invar\n"},
                {"korlix", "korlix_read_model -i big.smv\nkorlix_compile_model\n", "korlix_untime_network -m timed\n",
                 "korlix_read_model -i heater.smv\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                 "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 4\n"}};
  for (const Shell &sh : shells) {
    auto session = [&](const std::string &commands) {
      return e2e::run("/usr/bin/prlimit", {"--as=1500000000", e2e::bin_dir() + "/" + sh.program, "-quiet", "-int"},
                      commands + "echo @@good\n" + sh.good_steps + "echo @@end\nquit\n", {}, dir);
    };
    const e2e::RunResult fresh = session("");
    const e2e::RunResult r = session(std::string(sh.big_steps) + sh.next_step + "echo @@reset\nreset\n");
    EXPECT_EQ(r.status, 0) << sh.program << "\n" << r.err.substr(0, 2000);
    EXPECT_TRUE(r.err.find("### Out of memory allocating") != std::string::npos) << sh.program << "\n" << r.err;
    EXPECT_TRUE(r.err.find(std::string("ran out of memory; use 'reset' first")) != std::string::npos)
        << sh.program << "\n" << r.err;
    const auto good = [](const std::string &out) {
      const size_t at = out.find("@@good");
      return at == std::string::npos ? std::string() : out.substr(at);
    };
    ASSERT_TRUE(good(fresh.out).find("@@end") != std::string::npos) << sh.program << "\n" << fresh.out << fresh.err;
    EXPECT_EQ(good(r.out), good(fresh.out)) << sh.program;
  }
  // the verdicts of the fresh session themselves (x reaches 5 and stays)
  const e2e::RunResult check = e2e::run("vamor", {"-quiet", dir + "/good.smv"});
  EXPECT_NE(check.out.find("-- invariant x < 4  is false"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("-- invariant x < 6  is true"), std::string::npos) << check.out;
}

}  // namespace

namespace {

// A process with 16,000 continuous variables, each given its rate by a
// conjunct of its own: the flow handler makes a system per conjunct, and
// the untiming made each system's zero-delta frame over every variable
// anew and compared the rates of every pair of systems (4,000 variables
// took 9 s, 8,000 44 s, 16,000 minutes). The untimed model still keeps x0
// from falling below 0 and lets it pass 1 after one elapse of time.
TEST(Growth, SixteenThousandRatesOfAProcess) {
  const int n = 16000;
  std::string model = "MODULE P\nVAR\n";
  for (int i = 0; i < n; ++i) model += "  x" + std::to_string(i) + " : continuous;\n";
  model += "INIT x0 = 0";
  for (int i = 1; i < n; ++i) model += " & x" + std::to_string(i) + " = 0";
  model += "\nTRANS next(x0) = x0\nFLOW der(x0) = 1";
  for (int i = 1; i < n; ++i) model += " & der(x" + std::to_string(i) + ") = 1";
  model += "\nMODULE main\nVAR p : P;\nINVARSPEC p.x0 >= 0\nINVARSPEC p.x0 < 1\n";
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", model);
  const auto start = std::chrono::steady_clock::now();
  const e2e::RunResult r = e2e::run_script(
      "korlix", "korlix_read_model -i " + dir + "/m.smv\nkorlix_compile_model\nkorlix_untime_network -m timed\n"
                "korlix_async2sync_network\nkorlix_net2mono\nkorlix_check_invar_bmc -k 2 -n 0\n"
                "korlix_check_invar_bmc -k 2 -n 1\nquit\n");
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(seconds, test_time_limit(60));
  EXPECT_EQ(e2e::invariant_verdicts(r.out), (std::vector<std::string>{"unknown", "F1"})) << r.out.substr(0, 2000);
}

}  // namespace
