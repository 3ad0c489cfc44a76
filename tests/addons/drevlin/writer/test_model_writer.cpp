// The model writer in the solver's input language: the layout of steps and
// blocks, the names of timed variables, one FORMULA line per conjunct,
// enumerations through their bits, refused operators, and the written
// unrolling answered by our own SMT-LIB reader and solver (smtlib-solve),
// z3 and cvc5 as our solver answers the same bounded problem.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/drevlin/drevlinWrite.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "tests/addons/drevlin/drev_model_fixture.h"
#include "tests/addons/drevlin/writer/infix_to_smtlib.h"

namespace {

// Writes models and single expressions through temporary files and reads them back as strings.
// Reading and encoding a model, solving a formula and asking the other solvers are inherited from
// DrevModelTest.
class DrevWriterTest : public DrevModelTest {
 protected:
  /* The model written for `steps` steps into one file, as a caller would:
     the default class layers, a fresh layer for the Boolean encoding that
     goes afterwards. */
  std::string write(int steps, NodeList_ptr preds = nullptr, FlatHierarchy* H = nullptr) {
    const std::string path = dir + "/model.drv";
    FILE* f = std::fopen(path.c_str(), "w");
    SymbLayer* layer = SymbTable_create_layer(st(), nullptr, INSERT_DEFAULT);
    array_t* names = array_alloc(const char*, 1);
    array_insert_last(const char*, names, "model");
    // An error report inside the writer comes back here, so the array, the layer and the file are
    // released in either case. The outcome is checked after that cleanup.
    const bool ok = guarded([&] {
      drevlin_write_model(f, f, enc, layer, names, nullptr, preds, H != nullptr ? H : SexpFsm_get_hierarchy(fsm()), 0,
                          steps);
    });
    array_free(names);
    SymbTable_remove_layer(st(), layer);
    // Closing flushes the text, which is then read back through the same path.
    std::fclose(f);
    EXPECT_TRUE(ok) << err.take();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  template <class F>
  bool guarded(F&& work) {
    return ErrorMgr_protect(errmgr, std::forward<F>(work));
  }
  // The search resumes one character after each hit, so overlapping occurrences count too.
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
  // The printer writes to a FILE, hence the detour through a temporary file. t is the time given
  // to current-state variables.
  std::string printed(node_ptr e, int t) {
    const std::string path = dir + "/expr.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    print_sexp_drevlin_custom(f, SymbTable_get_type_checker(st()), e, t);
    std::fclose(f);
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string smtlib_solve(const std::string& script) {
    const char* bin = std::getenv("KORLIX_BIN_DIR");
    const std::string path = dir + "/ours.smt2";
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the solver starts.
    std::ofstream(path) << script;
    std::string out_text;
    dpll_test::run_program({std::string(bin != nullptr ? bin : "bin") + "/smtlib-solve", path}, &out_text);
    // Cuts the line ends after the answer so that it compares equal to "sat" or "unsat". If there
    // is nothing else in the output, npos + 1 wraps to 0 and the result is empty.
    return out_text.substr(0, out_text.find_last_not_of("\n") + 1);
  }
};

// With two states there is a single transition, from 0 to 1. Invariants are wanted in both states,
// but inputs only where a transition leaves, at time 0.
TEST_F(DrevWriterTest, TwoStepsDeclareStatesTwiceInputsOnceAndOneTransition) {
  build(kMixedModel);
  const std::string text = write(2);
  EXPECT_NE(text.find("VAR x__AT0 : integer\n"), std::string::npos) << text;
  EXPECT_NE(text.find("VAR x__AT1 : integer\n"), std::string::npos);
  EXPECT_NE(text.find("VAR r__AT1 : real\n"), std::string::npos);
  EXPECT_NE(text.find("VAR i__AT0 : boolean\n"), std::string::npos);
  EXPECT_EQ(text.find("i__AT1 :"), std::string::npos) << "inputs of the last step are not declared";
  EXPECT_EQ(text.find("VAR f"), std::string::npos) << "frozen variables get no VAR lines";
  EXPECT_NE(text.find("VAR c.0__AT0 : boolean\n"), std::string::npos) << "enumerations through their bits";
  EXPECT_EQ(count(text, "# TRANS at step"), 1);
  EXPECT_NE(text.find("\n# TRANS at step 0-1\n"), std::string::npos);
  EXPECT_EQ(count(text, "# INVARIANT at step"), 2);
  EXPECT_EQ(count(text, "\n# INITIAL CONDITION\n"), 1);
  EXPECT_EQ(text.find("c = p"), std::string::npos) << "atoms over enumerations are booleanised";
  EXPECT_NE(text.find("(x__AT0 = 0)"), std::string::npos) << "atoms over integers stay equalities";
}

// Times from 0 up give the suffix __AT. The two negative values are special: -1 gives the next()
// form and -2 the bare name. When a name needs quotes, the suffix goes inside them but next() goes
// outside.
TEST_F(DrevWriterTest, TimedNamesAreQuotedWhenTheyNeedIt) {
  build("MODULE main\nVAR v : array 0..2 of boolean; a : m;\nMODULE m\nVAR b : boolean;\n");
  struct Case {
    const char* var;
    int t;
    const char* name;
  };
  for (const Case& c : {Case{"v[1]", 2, "\"v[1]__AT2\""}, Case{"a.b", 0, "a.b__AT0"}, Case{"a.b", -2, "a.b"},
                        Case{"a.b", -1, "next(a.b)"}, Case{"v[1]", -1, "next(\"v[1]\")"}, Case{"v[1]", -2, "\"v[1]\""}}) {
    char* n = drevlin_get_var_name_at_time(env, expr(c.var), c.t);
    EXPECT_STREQ(n, c.name) << c.var << " at " << c.t;
    std::free(n);
  }
}

TEST_F(DrevWriterTest, ConjunctsBecomeFormulaLinesAndTrueNone) {
  // The first INIT splits into three conjuncts, with the disjunction kept whole in one line. INIT
  // TRUE adds no line, so the count stays at 3.
  build("MODULE main\nVAR x : integer; y : integer; b : boolean;\nINIT x = 0 & y = 1 & (b | x > y)\nINIT TRUE\n");
  const std::string text = write(1);
  const size_t init = text.find("\n# INITIAL CONDITION\n");
  ASSERT_NE(init, std::string::npos);
  // Cuts out the block up to the first invariant, so that formulas of other blocks are not
  // counted.
  const std::string init_part = text.substr(init, text.find("\n# INVARIANT", init) - init);
  EXPECT_EQ(count(init_part, "FORMULA "), 3) << init_part;
  EXPECT_EQ(init_part.find("TRUE"), std::string::npos) << init_part;
}

TEST_F(DrevWriterTest, PrintedOperatorsFollowTheSolversSyntax) {
  build("MODULE main\nVAR x : integer; y : integer; b : boolean; w : word[1];\n");
  struct Case {
    const char* expr;
    int t;
    const char* text;
  };
  // next() adds one to the time, so next(x) at time 3 is x__AT4. The operand type picks the
  // operator for "!=": integers keep it, Booleans get xor.
  for (const Case& c : {Case{"x + y < 3", 0, "(x__AT0 + y__AT0) < 3"}, Case{"!(b -> x = y)", 1, "!((b__AT1 implies (x__AT1 = y__AT1)))"},
                        Case{"next(x) = x * 2", 3, "(x__AT4 = x__AT3 * 2)"},
                        Case{"x != y", 0, "(x__AT0 != y__AT0)"}, Case{"b != (x = 1)", 0, "(b__AT0 xor (x__AT0 = 1))"}}) {
    EXPECT_EQ(printed(expr(c.expr), c.t), c.text) << c.expr;
  }
  // Here x has been moved to time 2 before printing. Printed for time 2 it is still x__AT2, not
  // shifted a second time, and with -1 it comes out one step later, as x__AT3.
  EXPECT_EQ(printed(drev_bmc_expr_at_time(em(), expr("x"), 2), 2), "x__AT2");
  EXPECT_EQ(printed(drev_bmc_expr_at_time(em(), expr("x"), 2), -1), "x__AT3");
}

TEST_F(DrevWriterTest, DivisionStopsTheWrite) {
  build("MODULE main\nVAR x : integer;\nINIT x / 2 = 1\n");
  // The process exits with code 4, which the recovery point in write() does not catch, so the
  // write runs in a child process.
  EXPECT_EXIT(write(1), ::testing::ExitedWithCode(4), "reached invalid code");
}

/* x reaches 5 first at step 3, r is 1.5 at step 3 only: the written unrolling of k + 1 steps with
   x != 5 violated at step k is satisfiable exactly when ours is */
TEST_F(DrevWriterTest, WrittenUnrollingsGetOurSolversAnswerFromEveryReader) {
  build("MODULE main\nIVAR i : boolean;\nVAR x : integer; r : real; c : {p, q, s};\n"
        "ASSIGN init(x) := 0; next(x) := i ? x + 1 : x + 2;\n"
        "       init(c) := p; next(c) := case c = p : q; c = q : s; TRUE : p; esac;\n"
        "INIT r = 0\nTRANS next(r) = r + 0.5\nINVAR x >= 0\n");
  // x grows by 1 or 2 a step, so it is at most 4 after two steps and can be 5 after three (1 + 2 +
  // 2) or four (1 + 1 + 1 + 2). Bounds 1 and 2 are therefore unsatisfiable, and 3 and 4 are
  // satisfiable.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("bound " + std::to_string(k));
    node_ptr bad = ExprMgr_not(em(), expr("x != 5 & r != 1.5"));
    const int ours = solve(ExprMgr_and(em(), drev_bmc_get_path_with_init(enc, fsm(), k), drev_bmc_expr_at_time(em(), bad, k)));
    EXPECT_EQ(ours, k >= 3 ? 1 : 0);
    std::string script;
    try {
      // A path of k transitions has k + 1 states, hence write(k + 1).
      script = InfixToSmtlib::translate(write(k + 1));
      // The violated property is printed for time k, the last state written, and must stand before
      // (check-sat) to count for the answer.
      script.insert(script.rfind("(check-sat)"), "(assert " + InfixToSmtlib::formula(printed(bad, k)) + ")\n");
    } catch (const std::exception& e) {
      // A translation error ends the test here, since there would be no script to hand to the
      // solvers.
      FAIL() << e.what();
    }
    const std::string expected = ours == 1 ? "sat" : "unsat";
    EXPECT_EQ(smtlib_solve(script), expected) << script;
    EXPECT_EQ(judge("z3", script), expected);
    EXPECT_EQ(judge("cvc5", script), expected);
  }
}

}  // namespace
