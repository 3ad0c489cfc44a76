// The expression analyses shared by the engines: free variables, variable
// leaves, quantifier-freeness and Boolean-ness, and the layers of the
// problems.
#include <regex>

#include "addons/qe/qeWalkers.h"
#include "core/compile/compile.h"
#include "core/enc/enc.h"
#include "core/node/normalizers/normalizers.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/dd/dd.h"
#include "qe_test_util.h"
#include "tests/core/mc/small_stack.h"

namespace {

class QeAnalysesTest : public QeTest {
 protected:
  void SetUp() override {
    QeTest::SetUp();
    declare("VAR x : boolean; y : boolean; z : boolean; i : integer; j : integer;");
  }
};

TEST_F(QeAnalysesTest, FreeVariables) {
  const struct {
    const char* formula;
    std::set<std::string> free;
  } cases[] = {
      {"exists x : (x & y)", {"y"}},
      {"exists i : (i = j)", {"j"}},
      {"exists i : ((exists j : i < j) | z)", {"z"}},
      // an equality of Booleans is walked through its operands: the bound y
      // of the right operand is not free
      {"x = (exists y : (y & z))", {"x", "z"}},
      // one of integers is an atom: every variable of both sides
      {"i + 1 = j", {"i", "j"}},
      // every branch of a case: conditions and values
      {"case x : y; z : i > 0; TRUE : FALSE; esac", {"x", "y", "z", "i"}},
      {"exists x, y : (x xor y) -> !z", {"z"}},
      {"bool(i)", {"i"}},
      {"TRUE", {}},
  };
  for (const auto& c : cases) {
    node_ptr f = formula(c.formula);
    ASSERT_NE(f, nullptr) << c.formula;
    Set_t free = Qe_get_free_variables(env, f);
    EXPECT_EQ(names(free), c.free) << c.formula;
    Set_release(free);
  }
}

TEST_F(QeAnalysesTest, VariablesIncludeBoundOnesAndNextLeaves) {
  Set_t vars = Qe_get_variables(env, formula("exists x : (x & next(y))"));
  EXPECT_EQ(names(vars), (std::set<std::string>{"x", "next(y)"}));
  Set_release(vars);
  // numbers and constants are no variables; a long conjunction is walked
  std::string chain = "x";
  for (int k = 0; k < 20000; ++k) chain += " & (i + " + std::to_string(k) + " > j)";
  // the flattener recurses over the chain: it gets a stack as large as the
  // shell's commands have
  run_on_small_stack(
      [&] {
        vars = Qe_get_variables(env, formula(chain));
        EXPECT_EQ(names(vars), (std::set<std::string>{"x", "i", "j"}));
        Set_release(vars);
      },
      size_t{64} << 20);
  EXPECT_FALSE(leaf_is_variable(env, formula("TRUE")));
  EXPECT_FALSE(leaf_is_variable(env, NodeMgr_find_node(NodeMgr_get(env), NUMBER, NODE_FROM_INT(3), nullptr)));
  EXPECT_TRUE(leaf_is_variable(env, formula("x")));
  EXPECT_FALSE(leaf_is_variable(env, node_env_find_atom(env, "undeclared")));
}

TEST_F(QeAnalysesTest, QuantifierFreeAndBooleanTables) {
  const struct {
    const char* formula;
    bool quantifier_free;
    bool boolean;
  } cases[] = {
      {"x & (y | !z)", true, true},
      {"x & (exists y : y)", false, true},
      {"(exists y : y) -> x", false, true},
      {"x = (exists y : y)", false, true},
      {"i = j", true, true},
      {"i < j", true, true},
      {"i + j", true, false},
      {"i", true, false},
      {"x", true, true},
      {"next(x)", true, true},
      {"exists i : i > 0", false, true},
      {"case x : (exists y : y); TRUE : z; esac", false, true},
      {"case x : y; TRUE : z; esac", true, true},
      {"case x : i; TRUE : j; esac = i", true, true},
  };
  for (const auto& c : cases) {
    node_ptr f = formula(c.formula);
    ASSERT_NE(f, nullptr) << c.formula;
    if (c.boolean) {
      EXPECT_EQ(qe_is_quantifier_free_formula(env, f), c.quantifier_free) << c.formula;
    }
    EXPECT_EQ(qe_is_boolean_expr(env, f), c.boolean) << c.formula;
  }
}

TEST_F(QeAnalysesTest, LayersOfTheClass) {
  array_t* names = Qe_get_layer_names(env);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(array_n(names), 1);
  EXPECT_STREQ(array_fetch(const char*, names, 0), QE_LAYER_NAME);
  // a second problem replaces the first one's layer
  declare("VAR w : boolean;");
  EXPECT_EQ(array_n(Qe_get_layer_names(env)), 1);
  EXPECT_FALSE(SymbTable_is_symbol_var(st(), Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, "x"))));
  EXPECT_TRUE(SymbTable_is_symbol_var(st(), Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, "w"))));
}

TEST_F(QeTest, NoLayerClassCommitsNothing) {
  EXPECT_EQ(Qe_get_layer_names(env), nullptr);
  Qe_commit_layers(env, nullptr);  // nothing to commit, the encoder is not touched
  // "qe.engine" keeps to its list
  EXPECT_NE(Cmd_execute_command_line(env, "set qe.engine foo"), 0);
  EXPECT_EQ(Qe_get_options(opts).engine, QE_ENGINE_HYBRID);
  EXPECT_EQ(Cmd_execute_command_line(env, "set qe.engine drev"), 0);
  EXPECT_EQ(Qe_get_options(opts).engine, QE_ENGINE_DREV);
}

/* ---------------------------------------------------------------- walkers */

TEST_F(QeAnalysesTest, CheckerTypesExistentials) {
  TypeChecker_ptr tc = SymbTable_get_type_checker(st());
  node_ptr good = formula("exists x : (x & y)");
  EXPECT_TRUE(SymbType_is_boolean(type_checker_check_expression(tc, good, nullptr)));
  // answered from the memo the second time
  EXPECT_NE(TypeChecker_lookup_memoized_type(tc, good), nullptr);
  EXPECT_TRUE(SymbType_is_boolean(type_checker_check_expression(tc, good, nullptr)));
  // an integer body is an error, reported once
  node_ptr i = Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, "i"));
  node_ptr bad = NodeMgr_find_node(NodeMgr_get(env), QE_EXISTS, NodeMgr_find_node(NodeMgr_get(env), CONS, i, nullptr),
                                   NodeMgr_find_node(NodeMgr_get(env), PLUS, i, i));
  err.take();
  EXPECT_TRUE(SymbType_is_error(type_checker_check_expression(tc, bad, nullptr)));
  const std::string report = err.take();
  EXPECT_NE(report.find("illegal operand types of: exists\" : integer\n"), std::string::npos) << report;
  EXPECT_FALSE(TypeChecker_is_expression_wellformed(tc, bad, nullptr));
}

TEST_F(QeAnalysesTest, PrinterWritesTheProblemSyntax) {
  EXPECT_EQ(print(formula("exists x, next(y) : (x & next(y))")), "exists x, next(y) : (x & next(y))");
  // under a comparison the existential is parenthesised, and its parts get
  // the comparison's priority
  EXPECT_EQ(print(formula("(exists x : x = y) = z")), "(exists x : (x = y)) = z");
  // a BDD leaf
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  auto* dd = static_cast<DdManager*>(VamorEnv_get_value(env, ENV_DD_MGR));
  ASSERT_NE(dd, nullptr);
  bdd_handle one = bdd_true(dd);
  node_ptr leaf = NodeMgr_find_node(NodeMgr_get(env), QE_BDD, reinterpret_cast<node_ptr>(one), nullptr);
  EXPECT_TRUE(std::regex_match(print(leaf), std::regex("_BDDONE\\(0x[0-9a-f]+,1\\)"))) << print(leaf);
  bdd_handle zero = bdd_false(dd);
  leaf = NodeMgr_find_node(NodeMgr_get(env), QE_BDD, reinterpret_cast<node_ptr>(zero), nullptr);
  EXPECT_TRUE(std::regex_match(print(leaf), std::regex("_BDDZERO\\(0x[0-9a-f]+,1\\)"))) << print(leaf);
  bdd_free(dd, one);
  bdd_free(dd, zero);
  Enc_quit_encodings(env);
}

TEST_F(QeAnalysesTest, NormaliserSharesExistentials) {
  auto* normalizer = static_cast<MasterNormalizer*>(VamorEnv_get_value(env, ENV_NODE_NORMALIZER));
  node_ptr x = Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, "x"));
  NodeMgr_ptr nm = NodeMgr_get(env);
  node_ptr fresh = NodeMgr_new_node(nm, QE_EXISTS, NodeMgr_cons(nm, x, nullptr), NodeMgr_new_node(nm, NOT, x, nullptr));
  node_ptr shared = MasterNormalizer_normalize_node(normalizer, fresh);
  EXPECT_EQ(shared, NodeMgr_find_node(nm, QE_EXISTS, NodeMgr_find_node(nm, CONS, x, nullptr),
                                      NodeMgr_find_node(nm, NOT, x, nullptr)));
  EXPECT_DEATH(MasterNormalizer_normalize_node(normalizer, NodeMgr_new_node(nm, QE_BDD, nullptr, nullptr)),
               "reached invalid code");
}

}  // namespace
