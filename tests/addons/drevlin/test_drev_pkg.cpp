// The SMT add-on package: its options, the SMT-model flag, the dump formats
// and the file names of formula dumps.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addons/addons_env.h"
#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/drevlin/exec/SMTEvaluator.h"
#include "addons/drevlin/exec/SMTPartialTraceExecutor.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/compileCone.h"
#include "core/fsm/be/BeFsm.h"
#include "core/node/NodeList.h"
#include "core/node/printers/printers.h"
#include "core/trace/Trace.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/node.h"
#include "core/node/node_types.h"
#include "core/parser/parser.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "smt/api/drev.h"

namespace {

// Common fixture for the package tests. The environment, the options handler, the error manager
// and the captured streams out and err are inherited. take() hands over the captured text and
// empties the capture, so a test that compares a message exactly must first drain what earlier
// calls left behind.
class DrevPkgTest : public AddonsEnvTest {
 protected:
  // Expands one template through a stack buffer. The size goes along with the pointer because an
  // expansion that does not fit ends the process, and the std::string result copies the text
  // before the buffer is gone.
  std::string expand(const char* templ, int k, int l, int n, const char* suffix = nullptr, const char* ext = nullptr) {
    char buffer[256];
    drev_dump_expand_filename(env, k, l, n, templ, suffix, ext, buffer, sizeof buffer);
    return buffer;
  }
  /* Runs the work under a recovery point: false when an error report (an
     internal error among them) came back to it. */
  template <class F>
  bool survives(F&& work) {
    // Tests mostly expect false here and then look for the message in err: an internal error comes
    // back to this recovery point instead of ending the test program.
    return ErrorMgr_protect(errmgr, work);
  }
};

// Checks value and visibility of the registered options first, then the typed getters on the same
// handler. The order matters, since the later lines change drev_dump_format and would spoil the
// table of defaults.
TEST_F(DrevPkgTest, OptionsAndTheirDefaults) {
  struct Row {
    const char* name;
    const char* value;
    bool is_public;
  };
  // Values are compared as the handler stores them, as strings, so a Boolean option shows up as
  // "1" or "0" and the bound as "10". The row marked false is an option that is registered but
  // kept out of the public ones.
  const std::vector<Row> rows = {{"drev_native_word_support", "1", true},
                                 {"drev_dump_format", "drevlin", true},
                                 {"__drev_options_initialized__", "1", false},
                                 {"drev_dump_frac_as_float", "0", true},
                                 {"ic3.sat_portfolio_exe", "", true},
                                 {"ic3.smt_portfolio_exe", "", true},
                                 {"bmc_length", "10", true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // An ASSERT, because asking for the value of an option that is not registered would make the
    // rest of the row meaningless.
    ASSERT_TRUE(OptsHandler_is_option_registered(opts, r.name));
    char* value = OptsHandler_get_option_value_copy(opts, r.name);
    EXPECT_STREQ(value, r.value);
    // The handler returned a copy that belongs to the caller, hence the free in every round.
    std::free(value);
    EXPECT_EQ(OptsHandler_is_option_public(opts, r.name), r.is_public);
  }
  EXPECT_TRUE(DrevPkg_get_native_word_support(opts));
  EXPECT_FALSE(DrevPkg_get_dump_frac_as_float(opts));
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_DREVLIN);
  EXPECT_TRUE(OptsHandler_set_option_value(opts, "drev_dump_format", "smtlib"));
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_SMTLIB);
  // A refused value must leave the previous one in place: after "z3" is turned down the getter
  // still answers smtlib, not the default drevlin.
  EXPECT_FALSE(OptsHandler_set_option_value(opts, "drev_dump_format", "z3"));
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_SMTLIB);
  // Registering again keeps what the user set.
  DrevPkg_init_options(env);
  EXPECT_EQ(DrevPkg_get_dump_format(opts), DREV_DUMP_SMTLIB);
}

// The check answers like a command status: 1 when the model is missing, 0 when it is there. The
// stream argument is optional, and with a null stream only the status tells the result.
TEST_F(DrevPkgTest, SmtModelFlag) {
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 1);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, out.file()), 1);
  // Read after both calls, yet the message is there once: the call with the null stream did not
  // fall back to this one.
  EXPECT_EQ(out.take(), "SMT model not built. Use the 'go_drev' command.\n");
  // Sets the flag by hand, without reading a model or making an encoder. That is enough for the
  // check to answer 0, so a caller that needs the encoder must still fetch it and look at the
  // pointer.
  VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, true);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, out.file()), 0);
  EXPECT_EQ(out.take(), "");
  DrevPkg_reset_smt_model_built(env);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 1);
  // Quitting the package says the model is gone.
  VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, true);
  DrevPkg_quit(env);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, out.file()), 1);
  EXPECT_EQ(out.take(), "SMT model not built. Use the 'go_drev' command.\n");
  // Pairs with the quit above, so that the package is initialised again when the test ends.
  DrevPkg_init(env);
}

// Numbers and names must agree in both directions: 1 is drevlin and 2 is smtlib. Reading a name
// ignores case, and a null name means 0, the number whose printed form is "(no format)".
TEST_F(DrevPkgTest, DumpFormatNames) {
  EXPECT_STREQ(drev_dump_format_name(env, 0), "(no format)");
  EXPECT_STREQ(drev_dump_format_name(env, 1), "drevlin");
  EXPECT_STREQ(drev_dump_format_name(env, 2), "smtlib");
  EXPECT_EQ(drev_dump_format_from_name(env, nullptr), 0);
  EXPECT_EQ(drev_dump_format_from_name(env, "drevlin"), 1);
  EXPECT_EQ(drev_dump_format_from_name(env, "SMTLIB"), 2);
  EXPECT_EQ(drev_dump_format_from_name(env, "DrevLin"), 1);
  // Unknown formats are the program's own errors, reported through the
  // error manager (the command stops, the shell goes on).
  EXPECT_FALSE(survives([&] { drev_dump_format_from_name(env, "smtlib2"); }));
  EXPECT_NE(err.take().find("Wrong dump format specified."), std::string::npos);
  // 3 is the first number after smtlib. It ends in the same report as the unknown name, which had
  // to be taken from err first so that this search cannot find the earlier message.
  EXPECT_FALSE(survives([&] { drev_dump_format_name(env, 3); }));
  EXPECT_NE(err.take().find("Wrong dump format specified."), std::string::npos);
}

// Each row is one call: template, bound k, loopback l, property number n, then the optional suffix
// and extension.
TEST_F(DrevPkgTest, DumpFileNameTemplates) {
  // The source of @F and @f. @F gives the name as it was set, while @f drops the directory and
  // cuts at the first dot, so "dir/m.x.smv" becomes "m" and not "m.x".
  OptsHandler_set_option_value(opts, "input_file", "dir/m.x.smv");
  struct Row {
    const char* templ;
    int k, l, n;
    const char* suffix;
    const char* ext;
    const char* expected;
  };
  // The two special loopbacks print as signs, "*" for all and "X" for none. Any other value prints
  // as a plain number, negative ones included, as the rows with 2 and -1 show.
  const int all = Bmc_Utils_GetAllLoopbacks(), none = Bmc_Utils_GetNoLoopback();
  // In the first row @f gives m, @k gives 3, @n with -1 gives undef and @@ gives a single @, which
  // makes dump_m_k3_undef@.txt. The suffix is appended to the expanded template as it is, and the
  // extension follows after a dot the expander adds itself, hence ".txt_s.smt" in the second row.
  const std::vector<Row> rows = {
      {"dump_@f_k@k_@n@@.txt", 3, all, -1, nullptr, nullptr, "dump_m_k3_undef@.txt"},
      {"dump_@f_k@k_@n@@.txt", 3, all, -1, "_s", "smt", "dump_m_k3_undef@.txt_s.smt"},
      {"@F", 0, all, 0, nullptr, nullptr, "dir/m.x.smv"},
      {"@f", 0, all, 0, nullptr, nullptr, "m"},
      {"k@k", 12, all, 0, nullptr, nullptr, "k12"},
      {"@l", 0, all, 0, nullptr, nullptr, "*"},
      {"@l", 0, none, 0, nullptr, nullptr, "X"},
      {"@l", 0, 2, 0, nullptr, nullptr, "2"},
      {"@l", 0, -1, 0, nullptr, nullptr, "-1"},
      {"@n", 0, all, 4, nullptr, nullptr, "4"},
      {"@n", 0, all, -1, nullptr, nullptr, "undef"},
      // "@@" is a literal "@" that no later macro reads.
      {"@@k@k", 5, all, 0, nullptr, nullptr, "@k5"},
      {"@@@@", 5, all, 0, nullptr, nullptr, "@@"},
      {"plain", 5, all, 0, nullptr, "cnf", "plain.cnf"},
  };
  // The template is the failure message, because several rows differ in little else.
  for (const Row& r : rows) EXPECT_EQ(expand(r.templ, r.k, r.l, r.n, r.suffix, r.ext), r.expected) << r.templ;
}

TEST_F(DrevPkgTest, DumpFileNameThatDoesNotFitIsFatal) {
  // "dump_3_long" has 11 characters and needs 12 bytes with its terminator, so 8 bytes cannot hold
  // it.
  char buffer[8];
  // This failure exits the process instead of returning to a recovery point, so survives() could
  // not catch it. EXPECT_EXIT runs the call in a child process and checks the exit code and the
  // message there.
  EXPECT_EXIT(drev_dump_expand_filename(env, 3, 0, -1, "dump_@k_long", nullptr, nullptr, buffer, sizeof buffer),
              ::testing::ExitedWithCode(5), "String buffer overflow");
}

}  // namespace

namespace {

// Adds a ready model to the base fixture: one integer and one Boolean variable, encoded, with the
// SMT model marked as built. Tests that need one of these steps to be missing must derive from
// DrevPkgTest instead.
class DrevPkgModelTest : public DrevPkgTest {
 protected:
  void SetUp() override {
    DrevPkgTest::SetUp();
    // The steps build on each other: read, encode, then build the SMT model. A fatal failure in
    // SetUp makes GoogleTest skip the test body, so a test never runs on half a model.
    ASSERT_EQ(read_model("MODULE main\nVAR x : integer; b : boolean;\n"), 0) << err.take();
    ASSERT_EQ(Cmd_execute_command_line(env, "encode_variables"), 0) << err.take();
    DrevPkg_set_smt_model_built(env);
    // Fetched after the model is marked as built, because that step provides the global encoder.
    enc = DrevEnc_get_global_encoding(env);
  }
  // Parses in the context of the loaded model. The parser hands back a wrapper node, so car()
  // takes the expression out of it before flattening resolves its names.
  node_ptr parse(const char* text) {
    node_ptr parsed = nullptr;
    EXPECT_EQ(Parser_read_simple_expr_from_string(env, text, &parsed), 0) << text;
    return Compile_FlattenExpr(SymbTable_from_env(env), car(parsed), nullptr);
  }
  // Borrowed from the environment and never freed here. It is taken once in SetUp, so a test that
  // rebuilds the model or quits the package must ask for the global encoder again.
  DrevEnc* enc = nullptr;
};

// Reads the whole file unchanged, white space and line ends included, as the exact comparisons
// need. A file that cannot be opened gives an empty string, so a missing file has to be checked
// for separately.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Dumps one formula in turn to a good path, in a format that writes no file, to a path that cannot
// be opened and with no format at all. Only the last case is an error that leaves the call early.
TEST_F(DrevPkgModelTest, FormulaDumps) {
  ASSERT_NE(enc, nullptr);
  const node_ptr f = parse("x > 3 & b");
  // SMT-LIB v1: the solver's whole benchmark text of the encoded formula.
  const std::string smt = dir + "/f.smt";
  drev_dump_formula(enc, f, smt.c_str(), DREV_DUMP_SMTLIB);
  // The expected text is made from the same encoder and the same formula, so the whole file can be
  // compared without spelling out the solver's layout.
  char* expected = drev_smtlib1_term_string_unnamed(DrevEnc_get_solver_env(enc), DrevEnc_expr_to_term(enc, f));
  ASSERT_NE(expected, nullptr);
  EXPECT_EQ(file_text(smt), expected);
  // The string was allocated by the solver and goes back through the solver's own release
  // function, not through std::free.
  drev_free(expected);
  // A fixed check beside the comparison with the solver. Current-state variables appear at time 0,
  // the integer x as a function of sort Int and the Boolean b as a predicate.
  for (const char* part : {"(benchmark unnamed", ":extrafuns ((x__AT0 Int))", ":extrapreds ((b__AT0))", ":formula"})
    EXPECT_NE(file_text(smt).find(part), std::string::npos) << part;
  // The solver has no text of its own format: no file.
  const std::string native = dir + "/f.drev";
  drev_dump_formula(enc, f, native.c_str(), DREV_DUMP_DREVLIN);
  EXPECT_FALSE(std::ifstream(native).good());
  EXPECT_EQ(out.take(), "");
  // A file that cannot be written: a warning, and the caller goes on.
  const std::string bad = dir + "/no/such/dir/f.smt";
  drev_dump_formula(enc, f, bad.c_str(), DREV_DUMP_SMTLIB);
  // The warning goes to out, not to err, and contains the system's own error text after the path.
  EXPECT_EQ(out.take(), "\n*************    WARNING    *************\nAn error has occurred when writing the file \"" +
                            bad +
                            "\".\n(error was 'No such file or directory')\nsmtlib dumping aborted.\n*************  END "
                            "WARNING  *************\n\n");
  // A missing format is the program's own error.
  EXPECT_FALSE(survives([&] { drev_dump_formula(enc, f, smt.c_str(), DREV_DUMP_NONE); }));
  EXPECT_NE(err.take().find("No dump format specified"), std::string::npos);
}

// The evaluator keeps a pointer to the encoder it was made with, so it must not outlive that
// encoder. The test replaces the encoder once by a rebuild and once by quitting the package.
TEST_F(DrevPkgModelTest, RebuildingTheModelReleasesTheEvaluatorOfTheOldEncoder) {
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  DrevPkg_install_smt_evaluator(env, enc);
  // Makes sure that an SMT evaluator really is installed, otherwise the checks after the rebuild
  // would hold for the wrong reason.
  ASSERT_NE(dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces)), nullptr);
  DrevPkg_set_smt_model_built(env);
  DrevEnc* rebuilt = DrevEnc_get_global_encoding(env);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 0);
  auto* evaluator = dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces));
  // Two outcomes are accepted: an evaluator of another kind, for which the cast gives null, or an
  // SMT one over the new encoder. The next line adds that the trace manager must not be left
  // without any evaluator.
  EXPECT_TRUE(evaluator == nullptr || evaluator->enc == rebuilt);
  ASSERT_NE(TraceMgr_get_evaluator(traces), nullptr);
  // The package's quit takes the encoder away the same way.
  DrevPkg_install_smt_evaluator(env, rebuilt);
  DrevPkg_quit(env);
  EXPECT_EQ(DrevEnc_get_global_encoding(env), nullptr);
  // After the quit there is no encoder to evaluate with, so the manager may hold another kind of
  // evaluator or none, but not an SMT one.
  EXPECT_EQ(dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces)), nullptr);
  DrevPkg_init(env);
}

// Uses the base fixture because DrevPkgModelTest has the variables encoded already. The command
// reports the missing step and returns 1, while the function beneath it treats the same situation
// as an internal error.
TEST_F(DrevPkgTest, NormalisingNeedsTheVariablesEncoded) {
  ASSERT_EQ(read_model("MODULE main\nVAR b : boolean;\n"), 0) << err.take();
  // Drops what reading the model wrote, so that the exact comparison below sees the command's
  // message alone.
  err.take();
  EXPECT_EQ(DrevPkg_normalize_expr_command(env, SymbTable_from_env(env), "b & TRUE"), 1);
  EXPECT_EQ(err.take(), "The variables must be built before. Use the \"encode_variables\" command.\n");
  EXPECT_FALSE(survives([&] {
    DrevPkg_normalize_expr(env, ExprMgr_true(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
                           nullptr);
  }));
  EXPECT_EQ(out.take(), "");
}

// Nothing but the input file is set beforehand. A status of 0 therefore means that the build
// itself read the file and encoded the variables before it made the encoder.
TEST_F(DrevPkgTest, BuildingTheSmtModelRunsTheMissingStepsAndRegistersTheExecutors) {
  const std::string path = write_file("c.smv", "MODULE main\nVAR x : integer;\nINIT x = 0\nTRANS next(x) = x + 1\n");
  OptsHandler_set_option_value(opts, "input_file", path.c_str());
  // The second argument forces the build. With false the executors are still registered here,
  // since the cone of influence is not in use.
  ASSERT_EQ(DrevPkg_build_smt_model(env, false), 0) << err.take();
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 0);
  DrevEnc* enc = DrevEnc_get_global_encoding(env);
  ASSERT_NE(enc, nullptr);
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  auto* evaluator = dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces));
  ASSERT_NE(evaluator, nullptr);
  // The evaluator, and the executors below, must share the global encoder: one over another
  // encoder would not know the terms of this model.
  EXPECT_EQ(evaluator->enc, enc);
  auto* complete = dynamic_cast<SMTCompleteTraceExecutor*>(TraceMgr_get_complete_trace_executor(traces, "smt"));
  ASSERT_NE(complete, nullptr);
  EXPECT_EQ(complete->enc, enc);
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(traces, "smt"), "SMT complete trace execution");
  // Partial execution is registered twice, under "smt" and "smt_r". Both are the same class and
  // differ in the restart flag, which is checked after the rebuild.
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt"), "SMT partial trace execution (no restart)");
  EXPECT_STREQ(TraceMgr_get_partial_trace_executor_desc(traces, "smt_r"), "SMT partial trace execution (restart)");
  // A rebuild makes the evaluator and the executors over the new encoder.
  DrevPkg_set_smt_model_built(env);
  DrevEnc* rebuilt = DrevEnc_get_global_encoding(env);
  // Looked up again by name, because the pointer taken before the rebuild may no longer be valid.
  auto* again = dynamic_cast<SMTCompleteTraceExecutor*>(TraceMgr_get_complete_trace_executor(traces, "smt"));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->enc, rebuilt);
  for (const char* name : {"smt", "smt_r"}) {
    auto* partial = dynamic_cast<SMTPartialTraceExecutor*>(TraceMgr_get_partial_trace_executor(traces, name));
    ASSERT_NE(partial, nullptr) << name;
    EXPECT_EQ(partial->enc, rebuilt) << name;
    EXPECT_EQ(partial->restart, std::string(name) == "smt_r");
  }
}

// With the cone of influence on, the build succeeds and the model counts as built, but the
// executors are held back until a forced build.
TEST_F(DrevPkgTest, BuildingTheSmtModelUnderTheConeOfInfluenceDefersTheExecutors) {
  const std::string path = write_file("c.smv", "MODULE main\nVAR b : boolean;\n");
  OptsHandler_set_option_value(opts, "input_file", path.c_str());
  OptsHandler_set_bool_option_value(opts, "cone_of_influence", true);
  // Raised for this one call to get the progress message, and set back to 0 right after it so that
  // later calls stay quiet.
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  err.take();
  ASSERT_EQ(DrevPkg_build_smt_model(env, false), 0);
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  // Searched for as a part of the text, since at this verbosity other progress lines can stand
  // around it.
  EXPECT_NE(err.take().find("Construction of DREV model is delayed due to use of COI\n"), std::string::npos);
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  EXPECT_EQ(dynamic_cast<SMTCompleteTraceExecutor*>(TraceMgr_get_complete_trace_executor(traces, "smt")), nullptr);
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 0);
  // Forced, they come.
  ASSERT_EQ(DrevPkg_build_smt_model(env, true), 0);
  EXPECT_NE(dynamic_cast<SMTCompleteTraceExecutor*>(TraceMgr_get_complete_trace_executor(traces, "smt")), nullptr);
  // A model that cannot be read stops the build.
  VamorCore_reset(env);
  OptsHandler_set_option_value(opts, "input_file", (dir + "/missing.smv").c_str());
  EXPECT_EQ(DrevPkg_build_smt_model(env, false), 1);
  // The flag has to stay down after the failed read, otherwise later commands would work without a
  // model.
  EXPECT_EQ(DrevPkg_check_smt_model_built(env, nullptr), 1);
}

TEST_F(DrevPkgModelTest, NormalisingExpressions) {
  // Through a temporary encoder: the global one keeps no new assertions.
  EXPECT_EQ(node_get_type(DrevPkg_normalize_expr(env, parse("x + 1 > x & (b | !b)"), nullptr)), TRUE);
  // No integer is greater than itself, so the result is the constant FALSE. This takes arithmetic
  // reasoning by the solver; the node is not a constant before.
  EXPECT_EQ(node_get_type(DrevPkg_normalize_expr(env, parse("x > x"), nullptr)), FALSE);
  EXPECT_EQ(DrevPkg_normalize_expr_command(env, SymbTable_from_env(env), "b & TRUE"), 0) << err.take();
  EXPECT_EQ(out.take(), "Normalized expression:b\n\n");
  // Only Boolean (and, natively, word) expressions are normalised.
  EXPECT_EQ(DrevPkg_normalize_expr_command(env, SymbTable_from_env(env), "x + 1"), 1);
  EXPECT_EQ(err.take(), "Cannot normalize expression 'x + 1'\n");
  EXPECT_EQ(DrevPkg_normalize_expr_command(env, SymbTable_from_env(env), "x + "), 1);
  err.take();
  EXPECT_EQ(out.take(), "");
}

}  // namespace

namespace {

/* x counts up from 0 by one each step, b toggles: every step is forced, so
   the simulated states are known. */
class DrevPkgSimulationTest : public DrevPkgTest {
 protected:
  // Stops after encoding the variables and does not mark the SMT model as built, because the first
  // test needs it missing. The other test marks it itself.
  void SetUp() override {
    DrevPkgTest::SetUp();
    ASSERT_EQ(read_model("MODULE main\nVAR x : integer; b : boolean;\nINIT x = 0 & !b\n"
                         "TRANS next(x) = x + 1 & next(b) = !b\n"),
              0)
        << err.take();
    ASSERT_EQ(Cmd_execute_command_line(env, "encode_variables"), 0) << err.take();
  }
  // The current trace, or null when there is none, which the manager shows by a negative number.
  // The trace stays with the manager and is not freed by the tests.
  Trace* current() {
    auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
    const int n = TraceMgr_get_current_trace_number(traces);
    return n < 0 ? nullptr : TraceMgr_get_trace_at_index(traces, n);
  }
  /* The value of x in the last state of the current trace. */
  std::string last_x() {
    Trace* t = current();
    // The step is asked with the flattened form of the name, not with the bare atom. "-" stands
    // for a state that holds no value for x.
    node_ptr x = Compile_FlattenExpr(SymbTable_from_env(env), node_env_find_atom(env, "x"), nullptr);
    node_ptr v = Trace_step_get_value(t, Trace_last_iter(t), x);
    if (v == nullptr) return "-";
    // The printer allocates the text, so it is copied into a string and freed before the return.
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), v);
    std::string s = text;
    std::free(text);
    return s;
  }
};

// Both commands check for the model before anything else and return 1. The message is taken after
// each call, so each one has to report it by itself.
TEST_F(DrevPkgSimulationTest, PickingAndSimulatingNeedTheSmtModel) {
  EXPECT_EQ(DrevPkg_pick_state(env, nullptr, 0, false, false), 1);
  EXPECT_EQ(err.take(), "SMT model not built. Use the 'go_drev' command.\n");
  EXPECT_EQ(DrevPkg_simulate(env, nullptr, false, 1, 0, false, false), 1);
  EXPECT_EQ(err.take(), "SMT model not built. Use the 'go_drev' command.\n");
}

// One long scenario on a single trace: the later steps rely on the state that the earlier ones
// left, so they cannot be reordered.
TEST_F(DrevPkgSimulationTest, PickedStatesAndSimulatedStepsFollowTheModel) {
  DrevPkg_set_smt_model_built(env);
  // Nothing to extend yet.
  EXPECT_EQ(DrevPkg_simulate(env, nullptr, false, 1, 0, false, false), 1);
  EXPECT_EQ(err.take(), "No current trace: a state must be picked first.\n");
  // The two failing picks come first and must not create a trace. x = 1 parses but contradicts
  // INIT x = 0, while "x = " does not parse. The third pick matches the initial state and gives
  // the trace used below.
  struct {
    const char* constraint;
    int status;
    const char* error;
  } picks[] = {
      {"x = 1", 1, "No trace: constraint and initial state are inconsistent\n"},
      {"x = ", 1, "Parsing error: expected a simple expression.\n"},
      {"x = 0 & !b", 0, ""},
  };
  for (const auto& p : picks) {
    EXPECT_EQ(DrevPkg_pick_state(env, p.constraint, 0, false, false), p.status) << p.constraint;
    const std::string e = err.take();
    EXPECT_NE(e.find(p.error), std::string::npos) << p.constraint << ": " << e;
  }
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(last_x(), "0");
  out.take();
  // Three steps, printed: x reaches 3.
  EXPECT_EQ(DrevPkg_simulate(env, nullptr, false, 3, 0, false, true), 0) << err.take();
  EXPECT_EQ(last_x(), "3");
  // The length counts steps, not states: three steps from the picked state give four states and
  // length 3.
  EXPECT_EQ(Trace_get_length(current()), 3u);
  EXPECT_NE(out.take().find("x = 3"), std::string::npos);
  // A constraint the successor cannot meet is a deadlock at the first step.
  EXPECT_EQ(DrevPkg_simulate(env, "x = 7", true, 1, 0, false, false), 1);
  EXPECT_NE(err.take().find("Simulation is UNSAT (deadlock found at step 1)"), std::string::npos);
  EXPECT_EQ(last_x(), "3");
  // Which constraints a step from x = 3 meets.
  NodeList_ptr cs = NodeList_create();
  // Parsed as next expressions, because one of them uses next(x). In this state x is 3 and b,
  // false at the start and toggled three times, is true. x = 3, next(x) = 4 and b hold and x = 4
  // does not, which gives 1011.
  for (const char* text : {"x = 3", "x = 4", "next(x) = 4", "b"})
    NodeList_append(cs, Compile_FlattenExpr(SymbTable_from_env(env),
                                            Compile_parse_next_expression(env, SymbTable_from_env(env), text), nullptr));
  const std::string path = dir + "/constraints.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  DrevPkg_print_constraints(env, cs, f, true);
  DrevPkg_print_constraints(env, cs, f, false);
  // Closed before the file is read, since buffered output would otherwise be missing. With true
  // the printer writes a table with one line for each constraint, with false just the row of
  // digits.
  std::fclose(f);
  NodeList_destroy(cs);
  EXPECT_EQ(file_text(path),
            "#num\ttruth\tconstraint\n0\t1\tx = 3\n1\t0\tx = 4\n2\t1\tnext(x) = 4\n3\t1\tb\n\n1011\n");
}

// The writer needs the Boolean and BMC machinery as well as the SMT model, so the preparing
// commands run in this order before the BE FSM is fetched.
TEST_F(DrevPkgTest, TheSmtModelIsWrittenForOneTransition) {
  ASSERT_EQ(read_model("MODULE main\nVAR a : boolean; b : boolean;\nINIT !a & !b\nTRANS next(a) = !a & next(b) = a\n"),
            0)
      << err.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "encode_variables"), 0) << err.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "build_boolean_model"), 0) << err.take();
  ASSERT_EQ(Cmd_execute_command_line(env, "bmc_setup"), 0) << err.take();
  auto* be = static_cast<BeFsm*>(VamorEnv_get_value(env, ENV_BE_FSM));
  ASSERT_NE(be, nullptr);
  const std::string path = dir + "/model.drv";
  // The BE FSM alone is not enough: without the SMT model the writer refuses with status 1.
  EXPECT_EQ(DrevPkg_write_smt_model(env, be, path.c_str()), 1);
  EXPECT_EQ(err.take(), "SMT model not built. Use the 'go_drev' command.\n");
  DrevPkg_set_smt_model_built(env);
  ASSERT_EQ(DrevPkg_write_smt_model(env, be, path.c_str()), 0) << err.take();
  const std::string text = file_text(path);
  for (const char* part : {"VAR a__AT0 : boolean\n", "VAR a__AT1 : boolean\n", "VAR b__AT1 : boolean\n",
                           "\n# INITIAL CONDITION\n", "\n# TRANS at step 0-1\nFORMULA "})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // One transition links time 0 and time 1, so a name at time 2 would mean that a step too many
  // was written.
  EXPECT_EQ(text.find("__AT2"), std::string::npos) << text;
  // The writer's own layer goes again.
  EXPECT_EQ(SymbTable_get_layer(SymbTable_from_env(env), "________DREVLIN_______LAYER_____"), nullptr);
  const std::string bad = dir + "/no/such/dir/model.drv";
  // Unlike the formula dump, which warns and goes on, this command returns 1 and reports the path
  // on err.
  EXPECT_EQ(DrevPkg_write_smt_model(env, be, bad.c_str()), 1);
  EXPECT_EQ(err.take(), "Unable to open file \"" + bad + "\".\n");
}

}  // namespace
