// What the expression layer asks of the symbol table once it is real:
// folding with symbol kinds and types, the propositional test, moving next
// onto state variables, and the symbol-table anonymizer's names.
#include "core/compile/compile_fixture.h"
#include "core/compile/symb_table/NodeAnonymizerST.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"

namespace {

// Puts one symbol of each needed kind and type into a single layer, then passes parsed expressions
// to services that must consult the symbol table to answer. Results are compared either as nodes,
// where pointer equality is enough because equal expressions are shared, or as printed text, which
// also fixes the order of operands. Calls that must fail run under ErrorMgr_protect, and the
// message is read afterwards.
class ExprServicesTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
    l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
    SymbType_ptr colours = enumeration({"red", "green"});
    declare_constants(l, colours);
    SymbLayer_declare_state_var(l, name("c"), colours);
    SymbLayer_declare_state_var(l, name("a"), boolean());
    SymbLayer_declare_state_var(l, name("b"), boolean());
    SymbLayer_declare_input_var(l, name("i"), boolean());
    SymbLayer_declare_frozen_var(l, name("f"), boolean());
    SymbLayer_declare_state_var(l, name("n"), integer());
    SymbLayer_declare_state_var(l, name("w"), uword(8));
    SymbLayer_declare_define(l, name("d"), nullptr, expr("a & b"));
  }
  ExprMgr_ptr em = nullptr;
  SymbLayer_ptr l = nullptr;
};

TEST_F(ExprServicesTest, FoldingUsesKindsAndTypes) {
  EXPECT_EQ(ExprMgr_equal(em, atom("red"), atom("green"), st), ExprMgr_false(em));  // two constants
  EXPECT_EQ(ExprMgr_equal(em, ExprMgr_true(em), name("a"), st), name("a"));        // a is boolean
  EXPECT_NE(ExprMgr_equal(em, ExprMgr_true(em), name("n"), st), name("n"));        // n is not
  // f was declared as name("f") but is asked for as a bare atom, so the query has to get from the
  // written form to the declared name.
  EXPECT_TRUE(ExprMgr_st_is_frozen_var(st, atom("f")));
  EXPECT_FALSE(ExprMgr_st_is_frozen_var(st, atom("a")));
  EXPECT_TRUE(ExprMgr_st_type_is_word(st, name("w")));
  EXPECT_EQ(Compile_FlattenToNumber(st, expr("2 + 3"), nullptr), number(5));
  // A variable has no constant value: the answer is a null node, not an error.
  EXPECT_EQ(Compile_FlattenToNumber(st, expr("n"), nullptr), nullptr);
}

TEST_F(ExprServicesTest, PropositionalFormulas) {
  EXPECT_TRUE(Wff_is_propositional(st, expr("a & !b"), nullptr, false));
  EXPECT_FALSE(Wff_is_propositional(st, expr("next(a)"), nullptr, false));
  EXPECT_TRUE(Wff_is_propositional(st, expr("next(a)"), nullptr, true));
  EXPECT_FALSE(Wff_is_propositional(st, expr("n + 1"), nullptr, false));
  // The last argument admits next, as two lines above, but no temporal operator.
  EXPECT_FALSE(Wff_is_propositional(st, expr("G a"), nullptr, true));
  EXPECT_FALSE(Wff_is_propositional(st, expr("AG a"), nullptr, true));
}

TEST_F(ExprServicesTest, NextMovesOntoStateVariables) {
  EXPECT_EQ(print(ExprMgr_move_next_to_leaves(em, st, expr("next(a & b)"))), "(next(b) & next(a))");
  // A frozen variable keeps its value from step to step, so next(f) becomes plain f while a keeps
  // its next.
  EXPECT_EQ(print(ExprMgr_move_next_to_leaves(em, st, expr("next(a & f) | red = c"))),
            "(red = c | (f & next(a)))");
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ExprMgr_move_next_to_leaves(em, st, expr("next(i)")); }));
  EXPECT_NE(err.take().find("Invalid next arounf an input"), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ExprMgr_move_next_to_leaves(em, st, expr("next(d)")); }));
  EXPECT_NE(err.take().find("Expression not flattened and/or define not inlined."), std::string::npos);
}

TEST_F(ExprServicesTest, SymbolTableAnonymizerNames) {
  NodeAnonymizerST_ptr anon = NodeAnonymizerST_create(env, nullptr, 1000, st);
  // With right children first, the boolean variables are met as f, i, a and share one counter
  // across their kinds: fb_0, ib_1, sb_2. The define d counts separately and gets db_0. w occurs
  // twice but has one name, and a name the table does not know stays as it is.
  node_ptr e = expr("next(w) = w + 1 & a & !i & d & c = red & f & undeclared");
  node_ptr mapped = NodeAnonymizerBase_map_expr(anon, e);
  // Right children are named before left ones; each kind counts apart.
  EXPECT_EQ(print(mapped),
            "((((((next(sw8_0) = sw8_0 + 1 & sb_2) & !ib_1) & db_0) & ss_0 = c_0) & fb_0) & undeclared)");
  const size_t size = NodeAnonymizerBase_get_map_size(anon);
  EXPECT_EQ(NodeAnonymizerBase_map_expr(anon, e), mapped);
  EXPECT_EQ(NodeAnonymizerBase_get_map_size(anon), size);
  // The expression held i as the parser wrote it, yet mapping back yields the declared name("i").
  EXPECT_EQ(NodeAnonymizerBase_map_back(anon, find(NOT, atom("ib_1"), nullptr)), find(NOT, name("i"), nullptr));
  NodeAnonymizerST_destroy(anon);
}

}  // namespace
