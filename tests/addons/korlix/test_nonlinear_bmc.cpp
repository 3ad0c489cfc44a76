// Non-linear BMC through outside solvers. Z3 runs for real: every verdict
// of the engine on tests/e2e/korlix/bmc/nl_growth_d.smv is judged by z3 on
// the unrolling written by the encoder, and counterexamples are replayed by
// the SMT trace executor. HySAT, RAHD and misbehaving Z3s are small fake
// programs that speak each documented answer; the files they are given are
// checked against the formats. Answer readers and printers are judged on
// tables of cases.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/korlix/bmc/KorlixNonLinearBMC.h"
#include "addons/korlix/solvers_util/KorlixHySATDriver.h"
#include "addons/korlix/solvers_util/KorlixRAHDDriver.h"
#include "addons/korlix/solvers_util/KorlixSolverWrapper.h"
#include "addons/korlix/solvers_util/KorlixZ3Driver.h"
#include "addons/korlix/solvers_util/korlixSolverPrinters.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/node_types.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_mono_fixture.h"

namespace {

/* ------------------------------------------------------ answer readers */

TEST(NonLinearZ3Answer, TheVerdictIsTheFirstLineExactly) {
  // Verdicts are 0 for unsat, 1 for sat, -1 for unknown and -2 for output that holds no verdict. A
  // trailing carriage return is tolerated, but a longer word such as "unsatisfiable" is not taken
  // for its prefix.
  const struct {
    const char* output;
    int verdict;
  } cases[] = {
      {"unsat\n", 0},
      {"sat\n((x__AT0 1.0))\n", 1},
      {"unknown\n", -1},
      {"sat\r\n", 1},
      // a name echoed by the value request, or an error text, decides nothing
      {"(error \"line 3: unknown constant unsat\")\nsat\n", -2},
      {"success\nunsat\n", -2},
      {"unsatisfiable\n", -2},
      {"", -2},
  };
  for (const auto& c : cases) EXPECT_EQ(kor_lix_z3_driver_parse_verdict(c.output), c.verdict) << c.output;
}

// The reader skips the verdict line, strips the bars from quoted symbols and returns each value as
// its unparsed text. Blanks and parentheses inside bars belong to the name and must not split it.
TEST(NonLinearZ3Answer, ValuesAreReadAsSExpressionsWithQuotedSymbols) {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::string error;
  ASSERT_TRUE(kor_lix_z3_driver_parse_values(
      "sat\n((|p.x (a)__AT1| (- 2.0))\n (unsat__AT0 (/ 3.0 2.0))\n (b__AT2 true))\n", &pairs, &error))
      << error;
  const std::vector<std::pair<std::string, std::string>> want = {
      {"p.x (a)__AT1", "(- 2.0)"}, {"unsat__AT0", "(/ 3.0 2.0)"}, {"b__AT2", "true"}};
  EXPECT_EQ(pairs, want);
  // An error in place of the value list makes the reader fail and passes the solver's message on
  // through the last argument.
  EXPECT_FALSE(kor_lix_z3_driver_parse_values("sat\n(error \"model is not available\")\n", &pairs, &error));
  EXPECT_NE(error.find("model is not available"), std::string::npos);
  // Two parentheses are opened and one is closed, as in output that was cut off; the reader must
  // refuse it.
  EXPECT_FALSE(kor_lix_z3_driver_parse_values("sat\n((x 1.0)\n", &pairs, &error));
}

// Values become nodes, which live in an environment, so these cases need the fixture where the
// text readers above do not.
class NonLinearValues : public KorlixTest {};

TEST_F(NonLinearValues, NumeralsBecomeNumbersAndFractions) {
  // Decimals and quotients are reduced to exact numbers: 0.5 becomes 1/2 and 7.0 the plain integer
  // 7. An algebraic root or a division by zero has no such number and yields null.
  const struct {
    const char* text;
    const char* printed;  // "" for no value
  } cases[] = {
      {"(- 2.0)", "-2"},      {"(/ 3.0 2.0)", "3/2"},   {"0.5", "1/2"},   {"7.0", "7"},
      {"(- (/ 1.0 3.0))", "-1/3"}, {"12", "12"},     {"true", "TRUE"}, {"false", "FALSE"},
      {"(root-obj (+ (^ x 2) (- 2)) 1)", ""}, {"(/ 1.0 0.0)", ""},
  };
  for (const auto& c : cases) {
    node_ptr v = kor_lix_z3_driver_value_node(env, c.text);
    if (*c.printed == '\0') {
      EXPECT_EQ(v, nullptr) << c.text;
      continue;
    }
    ASSERT_NE(v, nullptr) << c.text;
    // Stays empty when the node is of a kind not handled below, so the comparison fails, since
    // each expected text is non-empty at this point.
    std::string text;
    // A negative integer is held in the NUMBER node itself, so "-2" needs no separate minus case.
    if (node_get_type(v) == NUMBER) text = std::to_string(NODE_TO_INT(car(v)));
    else if (node_get_type(v) == TRUE) text = "TRUE";
    else if (node_get_type(v) == FALSE) text = "FALSE";
    else if (node_get_type(v) == NUMBER_FRAC) text = std::string(node_env_atom_text(v)).substr(2);
    else if (node_get_type(v) == UMINUS && node_get_type(car(v)) == NUMBER_FRAC)
      text = "-" + std::string(node_env_atom_text(car(v))).substr(2);
    EXPECT_EQ(text, c.printed) << c.text;
  }
}

// The word has to be separated from "RESULT:" by white space, be it a blank, a tab or a line
// break. As "unsatisfiable" contains "satisfiable", the reader must not report the shorter word
// when it meets the longer one.
TEST(NonLinearHySATAnswer, ResultLinesAreMatchedInOrder) {
  const struct {
    const char* output;
    int verdict;
  } cases[] = {
      {"RESULT:\nunsatisfiable\n", 0},
      {"SOLUTION:\n x = 1\nRESULT: satisfiable\n", 1},
      {"RESULT:\t unknown\n", -1},
      {"RESULT:unsatisfiable\n", -2},
      {"satisfiable\n", -2},
  };
  for (const auto& c : cases) EXPECT_EQ(kor_lix_hy_sat_driver_match_result(c.output), c.verdict) << c.output;
}

// Follows the same scheme as the HySAT reader: the bracketed tag, white space, then the word.
// "unsat" contains "sat", so the first case would come out as 1 if the shorter word were searched
// for first.
TEST(NonLinearRAHDAnswer, DecisionLinesAreMatchedInOrder) {
  const struct {
    const char* output;
    int verdict;
  } cases[] = {
      {"[Decision] unsat\n", 0},
      {"[Decision]\n sat\n", 1},
      {"[Decision]\tunknown\n", -1},
      {"Decision unsat\n", -2},
      {"[Decision]unsat\n", -2},
  };
  for (const auto& c : cases) EXPECT_EQ(kor_lix_rahd_driver_match_result(c.output), c.verdict) << c.output;
}

/* ----------------------------------------------------------- printers */

class NonLinearPrinters : public KorlixTest {
 protected:
  // Builds a master printer that has just this one walker, so the text is the work of the walker
  // under test. The walker is registered with a printer that is gone on return, so callers create
  // a new one for each call. A null text becomes a marker that matches no expected output.
  std::string print(NodeWalker* walker, node_ptr n) {
    MasterPrinter* printer = MasterPrinter_create(env);
    MasterNodeWalker_register_walker(printer, walker);
    char* text = MasterPrinter_sprint_node(printer, n);
    std::string s = text != nullptr ? text : "<failed>";
    std::free(text);
    delete printer;
    return s;
  }
  // Nodes come from the node manager, which shares equal ones; b stays null for unary operators
  // and constants.
  node_ptr mk(int type, node_ptr a, node_ptr b = nullptr) { return NodeMgr_find_node(NodeMgr_get(env), type, a, b); }
  node_ptr atom(const char* name) { return node_env_find_atom(env, name); }
  node_ptr num(int n) { return ExprMgr_number(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)), n); }
};

TEST_F(NonLinearPrinters, HySATPrecedenceAndConstants) {
  node_ptr x = atom("x"), y = atom("y"), z = atom("z");
  // Parentheses appear where precedence needs them: x + y * z has none, (x + y) * z does.
  // Conjunctions and disjunctions are wrapped even at the top, the Boolean constants are written 1
  // and 0, and the blank in "x - -y" keeps the two minus signs apart.
  const struct {
    node_ptr n;
    const char* out;
  } cases[] = {
      {mk(PLUS, x, mk(TIMES, y, z)), "x + y * z"},
      {mk(TIMES, mk(PLUS, x, y), z), "(x + y) * z"},
      {mk(AND, mk(GT, x, num(0)), mk(LT, y, num(1))), "(x > 0 and y < 1)"},
      {mk(OR, mk(TRUE, nullptr), mk(FALSE, nullptr)), "(1 or 0)"},
      {mk(MINUS, x, mk(UMINUS, y)), "x - -y"},
      {mk(NOT, mk(IMPLIES, x, y)), "!(x -> y)"},
  };
  for (const auto& c : cases) EXPECT_EQ(print(KorlixPrinterHySAT_create(env, "HySAT Printer"), c.n), c.out);
}

TEST_F(NonLinearPrinters, RAHDConnectivesNamesAndNumbers) {
  node_ptr x = atom("x_AT0"), b = atom("b_AT0");
  // Underscores are dropped from names, so x_AT0 comes out as xAT0. A negative number is written
  // with a blank after its sign, -3 as "- 3".
  const struct {
    node_ptr n;
    const char* out;
  } cases[] = {
      {mk(OR, mk(GT, x, num(1)), mk(EQUAL, b, num(0))), "(xAT0 > 1 \\/ bAT0 = 0)"},
      {mk(AND, mk(LE, x, num(-3)), mk(NOTEQUAL, b, num(0))), "(xAT0 <= - 3 /\\ bAT0 != 0)"},
      {mk(TIMES, mk(MINUS, x, num(1)), x), "(xAT0 - 1) * xAT0"},
  };
  for (const auto& c : cases) EXPECT_EQ(print(KorlixPrinterRAHD_create(env, "RAHD Printer"), c.n), c.out);
}

/* ------------------------------------------------------------- engine */

/* The files of a directory. */
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Gives each test a temporary directory of its own, so that query files left behind by a driver
// can be seen, and offers both real and fake solvers. Results are read from the property, and last
// remembers which one the trace helpers refer to.
class NonLinearBmc : public KorlixMonoTest {
 protected:
  // The base set-up runs first because tmp lies inside its dir.
  void SetUp() override {
    KorlixMonoTest::SetUp();
    tmp = dir + "/tmp";
    mkdir(tmp.c_str(), 0700);
    const char* old = std::getenv("TMPDIR");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    // had_tmpdir tells an unset variable from an empty one, so that TearDown can restore either
    // state.
    old_tmpdir = old != nullptr ? old : "";
    had_tmpdir = old != nullptr;
    setenv("TMPDIR", tmp.c_str(), 1);
  }
  void TearDown() override {
    // mono is null when no model was loaded. Otherwise the fixture's streams are detached before
    // the base tears down, so that mono's stream manager no longer refers to them.
    if (mono != nullptr) {
      StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(mono, ENV_STREAM_MANAGER));
      StreamMgr_detach_error_stream(s);
      StreamMgr_detach_output_stream(s);
    }
    if (had_tmpdir) setenv("TMPDIR", old_tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    KorlixMonoTest::TearDown();
  }
  void load_growth() {
    // Loading comes first: the encoding and the stream manager used below both belong to mono,
    // which is null until a model is loaded.
    load("nl_growth_d.smv");
    bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono));
    // The engine speaks in the monolithic environment.
    StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(mono, ENV_STREAM_MANAGER));
    StreamMgr_set_error_stream(s, err.file());
    StreamMgr_set_output_stream(s, out.file());
  }
  // Options go to mono's handler, so a test has to load its model before it sets any.
  void set(const std::string& name, const std::string& value) {
    OptsHandler* o = static_cast<OptsHandler*>(VamorEnv_get_value(mono, ENV_OPTS_HANDLER));
    // Registering and setting are separate operations. Choosing between them lets a test set an
    // option twice, as the HySAT test does with HY_SAT_HEU, first to "" and then to "3".
    if (OptsHandler_is_option_registered(o, name.c_str())) OptsHandler_set_option_value(o, name.c_str(), value.c_str());
    else OptsHandler_register_user_option(o, name.c_str(), value.c_str());
  }
  /* A fake solver: a shell script that copies its last argument (the
     input file) beside itself and prints `answer`. */
  std::string fake(const std::string& name, const std::string& answer) {
    // The loop leaves the last argument in $last. Each run overwrites the copy, so input_of sees
    // the latest query. The answer is the shell printf's format string: callers write \\n in C++
    // for the script to hold \n, and a percent sign in it would be taken as a directive.
    const std::string path = write_file(name, "#!/bin/sh\nfor a; do last=$a; done\ncp \"$last\" \"" + dir + "/" + name +
                                                  ".input\"\nprintf '" + answer + "'\n");
    // The script is started as a program, so it needs the execute bit.
    chmod(path.c_str(), 0700);
    return path;
  }
  // Yields an empty string if the fake was never run, which makes the searches for expected text
  // fail.
  std::string input_of(const std::string& name) {
    std::ifstream in(dir + "/" + name + ".input");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  struct Result {
    Prop_Status status;
    int length;  // -1 without a trace
  };
  // Runs a new engine on one property. Induction takes no bound, so the bound matters for BMC
  // alone.
  Result run(int index, int solver, bool induction, int bound = 6, bool dump = false) {
    Prop* p = prop(index);
    // Status and trace stay on the property between runs, so both are reset; otherwise an earlier
    // verdict could pass for this run's.
    Prop_set_status(p, Prop_Unchecked);
    Prop_set_trace(p, 0);
    KorlixNonLinearBMCOpts* opts = KorlixNonLinearBMCOpts_create();
    KorlixNonLinearBMCOpts_set_solver(opts, solver);
    KorlixNonLinearBMCOpts_set_dump(opts, dump);
    // Two levels of protection: the outer one catches an error while the engine is created, when
    // there is nothing to destroy, and the inner one an error during the search, so that the
    // engine is still destroyed before the failure is reported.
    bool ran = ErrorMgr_protect(mono_errmgr(), [&] {
      KorlixNonLinearBMC* engine = KorlixNonLinearBMC_create(bdd, opts, p);
      const bool ok = ErrorMgr_protect(mono_errmgr(), [&] {
        EXPECT_EQ(induction ? KorlixNonLinearBMC_induction(engine) : KorlixBmcEngine_bmc(engine, bound), 0);
      });
      KorlixBmcEngine_destroy(engine);
      EXPECT_TRUE(ok) << err.take();
    });
    EXPECT_TRUE(ran) << err.take();
    // The options are destroyed after the engine that was created with them.
    KorlixNonLinearBMCOpts_destroy(opts);
    last = p;
    int length = -1;
    // Trace number 0 means no trace. last has to be set before this line because trace() reads it.
    if (Prop_get_trace(p) > 0) length = static_cast<int>(Trace_get_length(trace()));
    return {Prop_get_status(p), length};
  }
  // Trace numbers start at 1 and the manager's indices at 0, hence the subtraction. A property
  // without a trace would give index -1, so callers check the number or the length first.
  Trace* trace() {
    return TraceMgr_get_trace_at_index(static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)),
                                       Prop_get_trace(last) - 1);
  }
  /* The counterexample replayed on the monolithic machine. */
  void replay(int length) {
    SexpFsm* fsm = Prop_get_sexp_fsm_for_check(mono, last);
    SMTCompleteTraceExecutor* exec = SMTCompleteTraceExecutor_create(fsm, DrevEnc_get_global_encoding(mono));
    int steps = -1;
    EXPECT_TRUE(CompleteTraceExecutor_execute(exec, trace(), &steps)) << err.take() << out.take();
    EXPECT_EQ(steps, length);
    SMTCompleteTraceExecutor_destroy(exec);
  }
  /* z3's first line on a problem written by the encoder. */
  std::string z3_on(node_ptr problem) {
    DrevEnc* enc = DrevEnc_get_global_encoding(mono);
    const std::string path = dir + "/judge.smt2";
    FILE* f = std::fopen(path.c_str(), "w");
    // The script writer takes an array of writable strings, so the name is a local array and not a
    // literal.
    char name[] = "q";
    char* names[] = {name};
    DrevEnc_write_smtlib2_script(enc, 1, &problem, names, f);
    std::fputs("(check-sat)\n", f);
    std::fclose(f);
    std::string answer;
    if (FILE* z3 = popen(("z3 " + path).c_str(), "r")) {
      char buf[256];
      if (std::fgets(buf, sizeof buf, z3) != nullptr) answer = buf;
      pclose(z3);
    }
    std::remove(path.c_str());
    // One line is read and its line break cut off, so callers compare with plain "sat" or "unsat".
    return answer.substr(0, answer.find('\n'));
  }
  // The start bound is 0 and the end bound k, so one query covers a violation at any depth up to
  // k.
  std::string z3_on_unrolling(int index, int k) {
    Prop* p = prop(index);
    DrevEnc* enc = DrevEnc_get_global_encoding(mono);
    return z3_on(drev_bmc_gen_falsification_problem(enc, Prop_get_sexp_fsm_for_check(mono, p), Prop_get_expr_core(p), 0, k));
  }
  // "unsat" means that the property is inductive: it holds initially and no transition breaks it.
  std::string z3_on_induction(int index) {
    Prop* p = prop(index);
    DrevEnc* enc = DrevEnc_get_global_encoding(mono);
    return z3_on(drev_bmc_gen_induction_problem(enc, Prop_get_sexp_fsm_for_check(mono, p), Prop_get_expr_core(p)));
  }
  /* Errors of the engine go through the monolithic environment's manager. */
  ErrorMgr* mono_errmgr() { return static_cast<ErrorMgr*>(VamorEnv_get_value(mono, ENV_ERROR_MANAGER)); }
  BddEnc* bdd = nullptr;
  Prop* last = nullptr;
  std::string tmp, old_tmpdir;
  bool had_tmpdir = false;
};

TEST_F(NonLinearBmc, Z3VerdictsAgreeWithZ3OnTheUnrollingAndCounterexamplesReplay) {
  load_growth();
  set("Z3_PATH", "z3");
  set("Z3_FILE_NAME_PATH", "korlix_nl_");
  struct Expect {
    int index;
    Prop_Status bmc;
    int length;
    Prop_Status induction;
  };
  // Property 0 is refuted at depth 4, 1 is inductive, 2 is neither refuted within the bound nor
  // inductive, and 3 fails in an initial state. Induction leaves 3 unchecked: a failed base case
  // is reported in the output but sets no verdict.
  const Expect expects[] = {
      {0, Prop_False, 4, Prop_Unchecked},
      {1, Prop_Unchecked, -1, Prop_True},
      {2, Prop_Unchecked, -1, Prop_Unchecked},
      {3, Prop_False, 0, Prop_Unchecked},
  };
  for (const Expect& e : expects) {
    Result r = run(e.index, KORLIX_SOLVER_Z3, false);
    EXPECT_EQ(r.status, e.bmc) << e.index;
    EXPECT_EQ(r.length, e.length) << e.index;
    // z3 judges the depth: no violation before it, one at it.
    const int depth = r.length >= 0 ? r.length : 6;
    // With length 4, bound 3 has to be unsat. Without a trace, depth is run's default bound 6, so
    // bound 5 is asked. A violation at depth 0 has no shorter bound to ask about.
    if (depth > 0) {
      EXPECT_EQ(z3_on_unrolling(e.index, depth - 1), "unsat") << e.index;
    }
    if (r.length >= 0) {
      EXPECT_EQ(z3_on_unrolling(e.index, r.length), "sat") << e.index;
      replay(r.length);
    }
    Result i = run(e.index, KORLIX_SOLVER_Z3, true);
    EXPECT_EQ(i.status, e.induction) << e.index;
    if (i.status == Prop_True) {
      EXPECT_EQ(z3_on_induction(e.index), "unsat") << e.index;
    } else {
      EXPECT_NE(z3_on_induction(e.index), "unsat") << e.index;
    }
  }
  const std::string o = out.take();
  // Property 1 gives this message, while the failed inductive case and the failed base case come
  // from other properties, such as 2 and 3, so the output of all the runs is searched together.
  EXPECT_NE(o.find("The invariant property is inductive!\n"), std::string::npos) << o;
  EXPECT_NE(o.find("The inductive case of the induction failed\n"), std::string::npos) << o;
  EXPECT_NE(o.find("The base case of the induction failed\n"), std::string::npos) << o;
  EXPECT_TRUE(files_in(tmp).empty()) << "the query files are removed";
}

/* Variables encoded by bits (the range 15..25 and the events) come back
   from Z3's values of their bits. */
TEST_F(NonLinearBmc, Z3CounterexamplesOfBitEncodedVariablesReplay) {
  load("heater_d.smv");
  bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono));
  set("Z3_PATH", "z3");
  set("Z3_FILE_NAME_PATH", "korlix_nl_");
  // Bound 8 leaves room beyond the expected depth 5, which shows that the search stops at the
  // violation. Five is also the length that the BMC engine without an outside solver is expected
  // to find for this property.
  Result r = run(1, KORLIX_SOLVER_Z3, false, 8);
  EXPECT_EQ(r.status, Prop_False);
  ASSERT_EQ(r.length, 5);
  replay(5);
  EXPECT_TRUE(files_in(tmp).empty());
}

TEST_F(NonLinearBmc, AnUnknownAnswerDecidesNothing) {
  load_growth();
  set("Z3_PATH", fake("z3", "unknown\\n"));
  set("Z3_FILE_NAME_PATH", "korlix_nl_");
  // x < 10 is violated at 4: the depths before are decided by the linked
  // solver or reach the fake, which cannot decide.
  Result r = run(0, KORLIX_SOLVER_Z3, false);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_NE(out.take().find("The solver returned UNKNOWN after"), std::string::npos);
  r = run(2, KORLIX_SOLVER_Z3, true);
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_NE(out.take().find("The solver returned UNKNOWN in the inductive step\n"), std::string::npos);
  // The fake was given an SMT-LIB2 script in real arithmetic.
  const std::string script = input_of("z3");
  // The variable g.x at time 0 becomes the constant g.x__AT0.
  EXPECT_NE(script.find("(declare-fun g.x__AT0 () Real)"), std::string::npos) << script;
  // The values are requested in the same script, right after the check, so one run of the solver
  // gives both verdict and model.
  EXPECT_NE(script.find("(check-sat)\n(get-value ("), std::string::npos) << script;
  EXPECT_TRUE(files_in(tmp).empty());
}

// The solver runs from an argument vector, not a shell line: a path with a
// semicolon names one program (a shell would run "z3" and then "fake"), and
// it is given the query. (Blanks separate the words of the path option, so
// that it may carry the solver's own options.)
TEST_F(NonLinearBmc, TheSolverPathIsOneProgramWhateverItHolds) {
  load_growth();
  set("Z3_PATH", fake("z3;fake", "unsat\\n"));
  set("Z3_FILE_NAME_PATH", "korlix_nl_");
  Result r = run(0, KORLIX_SOLVER_Z3, false, 5);
  EXPECT_EQ(r.status, Prop_Unchecked) << "every depth refuted, no verdict within the bound";
  // The copy lies under the full name, semicolon included, so that very program ran and the query
  // file was its last argument.
  EXPECT_NE(input_of("z3;fake").find("(check-sat)"), std::string::npos);
  EXPECT_TRUE(files_in(tmp).empty());
}

TEST_F(NonLinearBmc, OutputThatIsNoVerdictIsAnError) {
  load_growth();
  set("Z3_PATH", fake("z3", "(error unsat-core-is-not-available)\\n"));
  set("Z3_FILE_NAME_PATH", "korlix_nl_");
  Prop* p = prop(0);
  KorlixNonLinearBMCOpts* opts = KorlixNonLinearBMCOpts_create();
  KorlixNonLinearBMC* engine = KorlixNonLinearBMC_create(bdd, opts, p);
  // The engine is driven by hand because run expects no error. The error leaves the search but not
  // the engine, which is still destroyed below.
  EXPECT_FALSE(ErrorMgr_protect(mono_errmgr(), [&] { KorlixBmcEngine_bmc(engine, 6); }));
  // The fake's answer contains "unsat" inside a longer message; that must not be read as a
  // refutation.
  EXPECT_NE(err.take().find("Unrecognized result."), std::string::npos);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  KorlixBmcEngine_destroy(engine);
  KorlixNonLinearBMCOpts_destroy(opts);
  EXPECT_TRUE(files_in(tmp).empty()) << "the query file goes also on an error";
}

TEST_F(NonLinearBmc, DumpModeWritesEveryQueryAndDecidesNothing) {
  load_growth();
  set("Z3_PATH", "z3");
  set("Z3_FILE_NAME_PATH", "korlix_nl_");
  set("KOR_LIX_DUMP_PREFIX", dir + "/dump_");
  // Property 3 fails at depth 0, yet dump mode does not stop there: bound 2 covers depths 0, 1 and
  // 2, so three files are expected.
  Result r = run(3, KORLIX_SOLVER_Z3, false, 2, true);  // violated at 0
  EXPECT_EQ(r.status, Prop_Unchecked);
  int dumps = 0;
  // dir holds the model and other files as well, so names are counted by prefix; the comparison
  // adds 1 or 0.
  for (const std::string& f : files_in(dir)) dumps += f.rfind("dump_", 0) == 0;
  EXPECT_EQ(dumps, 3);
  r = run(1, KORLIX_SOLVER_Z3, true, 0, true);
  EXPECT_EQ(r.status, Prop_Unchecked);
}

TEST_F(NonLinearBmc, HySATIsGivenItsInputFileAndOptions) {
  load_growth();
  set("HY_SAT_PATH", fake("hysat", "SOLUTION:\\n x = 1\\nRESULT:\\nsatisfiable\\n"));
  set("HY_SAT_FILE_NAME_PATH", "korlix_hys_");
  for (const char* o : {"HY_SAT_HEU", "HY_SAT_MSW", "HY_SAT_PRABS", "HY_SAT_PRREL", "HY_SAT_IDV", "HY_SAT_PDPOS"})
    set(o, "");
  // An option with an empty value and a flag set to "0" both have to exist, but neither adds a
  // word to the command line, as the check on the option words shows.
  for (const char* o : {"HY_SAT_CH_SAT_OFTEN", "HY_SAT_PSPL", "HY_SAT_PURIFICATION"}) set(o, "0");
  set("HY_SAT_RESTART", "1");
  set("HY_SAT_HEU", "3");
  // The fake answers satisfiable to the first query the linked solver
  // cannot refute (for it x * y is a free term): no model comes back.
  Result r = run(0, KORLIX_SOLVER_HYSAT, false);
  // The verdict stands without a model: the property becomes false although no trace is attached.
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, -1) << "HySAT gives no model";
  const std::string input = input_of("hysat");
  EXPECT_EQ(input.rfind("DECL\n", 0), 0u) << input;
  // Dots are not kept in HySAT names: g.x at time 0 is declared as g_x_AT__0, with its type and
  // range.
  EXPECT_NE(input.find("float  [-1000, 1000] g_x_AT__0;\n"), std::string::npos) << input;
  EXPECT_NE(input.find("\nEXPR\n"), std::string::npos) << input;
  EXPECT_NE(input.find("g_x_AT__0 * g_y_AT__0"), std::string::npos) << "the product is kept" << input;
  EXPECT_EQ(input.back(), ';') << input;
  EXPECT_TRUE(files_in(tmp).empty());
  // The flags as separate arguments.
  KorlixHySATDriver* d = nullptr;
  // Creating the driver raises an error when an option is missing, so it runs under protection and
  // d stays null on failure.
  ASSERT_TRUE(ErrorMgr_protect(mono_errmgr(), [&] { d = KorlixHySATDriver_create(DrevEnc_get_global_encoding(mono)); }));
  // Of all the options set above, the two with an effective value appear, each as one separate
  // word.
  EXPECT_EQ(kor_lix_hy_sat_driver_option_words(d), (std::vector<std::string>{"--heu=3", "--restart"}));
  KorlixHySATDriver_destroy(d);
}

TEST_F(NonLinearBmc, HySATRefusesMissingFlagOptions) {
  load_growth();
  set("HY_SAT_PATH", fake("hysat", "RESULT: unsatisfiable\\n"));
  set("HY_SAT_FILE_NAME_PATH", "korlix_hys_");
  // Path and file name are provided but none of the flag options, so creation has to fail with a
  // message naming the missing option, before any query is written.
  EXPECT_FALSE(ErrorMgr_protect(mono_errmgr(), [&] { KorlixHySATDriver_create(DrevEnc_get_global_encoding(mono)); }));
  EXPECT_NE(err.take().find("Option HY_SAT_HEU not provided!"), std::string::npos);
}

TEST_F(NonLinearBmc, RAHDIsGivenItsVariableAndFormulaFiles) {
  load_growth();
  set("RAHD_PATH", fake("rahd", "[Decision] unsat\\n"));
  set("RAHD_FILE_NAME_PATH", "korlix_rahd_");
  set("RAHD_VAR_FILE_NAME_PATH", "korlix_rahd_vars_");
  // Each of the depths 0 to 3 is refuted, by the linked solver or by the fake. BMC proves nothing
  // from that, so the property stays unchecked.
  Result r = run(1, KORLIX_SOLVER_RAHD, false, 3);
  EXPECT_EQ(r.status, Prop_Unchecked) << "every depth refuted, no verdict within the bound";
  // The fake copies its last argument, which is the formula file and not the variable file.
  const std::string formula = input_of("rahd");
  EXPECT_NE(formula.find("gxAT"), std::string::npos) << formula;
  EXPECT_NE(formula.find("/\\"), std::string::npos) << formula;
  // The printer's rule for names has to hold for the complete file: an underscore anywhere in it
  // would fail here.
  EXPECT_EQ(formula.find('_'), std::string::npos) << formula;
  // RAHD is given two files per query, and both must be gone afterwards.
  EXPECT_TRUE(files_in(tmp).empty());
}

}  // namespace
