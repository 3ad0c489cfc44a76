// Property rewriting with monitors over a flattened model.
#include "core/compile/flattening/flatten_fixture.h"
#include "core/wff/wffRewrite.h"

namespace {

// Rewrites properties over a small compiled model, then checks the text and type that come back,
// the number of monitor variables added, and what the rewrite put into the model's INIT, TRANS and
// INVAR. The fixture compiles the model first and then creates a layer for the monitors.
// Successive rewrites in one test share that layer and the flat hierarchy, so their monitors and
// constraints add up.
class WffRewrite : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    ASSERT_TRUE(compile("MODULE main\nVAR x : boolean; y : boolean; p : boolean; q : boolean;\n"
                        "IVAR i : boolean;\nASSIGN next(x) := y;\n"))
        << err.take();
    layer = SymbTable_create_layer(st(), "monitors", INSERT_LOW);
  }
  struct Result {
    std::string expr;
    int type;
  };
  Result rewrite(int method, int kind, const std::string& text, short type) {
    Pair* r = Wff_Rewrite_rewrite_formula(env, method, kind, layer, fh(), expr(text), type);
    // The pair's second pointer carries the type as an integer, not an address, hence the double
    // cast; both halves are copied out before the pair is destroyed.
    Result out{print(static_cast<node_ptr>(Pair_get_first(r))),
               static_cast<int>(reinterpret_cast<intptr_t>(Pair_get_second(r)))};
    Pair_destroy(r);
    return out;
  }
  std::string trans() { return print(FlatHierarchy_get_trans(fh())); }
  std::string init() { return print(FlatHierarchy_get_init(fh())); }
  int monitors() { return SymbLayer_get_state_vars_num(layer); }
  SymbLayer_ptr layer = nullptr;
};

TEST_F(WffRewrite, PropertiesWithoutInputsOrNextComeBackUnchanged) {
  const std::string before = trans();
  Result r = rewrite(1, WFF_REWRITER_REWRITE_INPUT_NEXT, "G (x -> F y)", LTLSPEC);
  EXPECT_EQ(r.expr, " G (x ->  F y)");
  EXPECT_EQ(r.type, LTLSPEC);
  EXPECT_EQ(monitors(), 0);
  EXPECT_EQ(trans(), before);
}

TEST_F(WffRewrite, InvariantOverAnInputGetsADelayedMonitor) {
  Result r = rewrite(1, WFF_REWRITER_REWRITE_INPUT_NEXT, "i -> x", INVARSPEC);
  EXPECT_EQ(r.type, INVARSPEC);
  ASSERT_EQ(monitors(), 1);
  EXPECT_EQ(r.expr.rfind("__WFF_MONITOR_", 0), 0u) << r.expr;
  EXPECT_NE(init().find(r.expr), std::string::npos) << init();
  // The monitor's next value is tied to the present value of i -> x, so it gives the formula's
  // truth one step late.
  EXPECT_NE(trans().find("((i -> x) <-> next(" + r.expr + "))"), std::string::npos) << trans();
}

TEST_F(WffRewrite, LtlUnderTemporalOperators) {
  Result delayed = rewrite(1, WFF_REWRITER_REWRITE_INPUT_NEXT, "G (i -> next(x))", LTLSPEC);
  EXPECT_EQ(delayed.expr.rfind(" G ( X __WFF_MONITOR_", 0), 0u) << delayed.expr;
  Result same = rewrite(0, WFF_REWRITER_REWRITE_INPUT_NEXT, "G (i -> next(x))", LTLSPEC);
  EXPECT_EQ(same.expr.rfind(" G __WFF_MONITOR_", 0), 0u) << same.expr;
  EXPECT_NE(delayed.expr.substr(6, delayed.expr.size() - 7), same.expr.substr(3)) << "two monitors share a name";
  // Only the operand that mentions the input becomes a monitor.
  Result until = rewrite(0, WFF_REWRITER_REWRITE_INPUT_NEXT, "p U (i & q)", LTLSPEC);
  EXPECT_EQ(until.expr.rfind("(p U __WFF_MONITOR_", 0), 0u) << until.expr;
  EXPECT_EQ(monitors(), 3);
}

TEST_F(WffRewrite, LtlToInvariant) {
  Result g = rewrite(0, WFF_REWRITER_LTL_2_INVAR, "G (p & q)", LTLSPEC);
  EXPECT_EQ(g.type, INVARSPEC);
  EXPECT_EQ(g.expr, "(p & q)");
  Result gg = rewrite(0, WFF_REWRITER_LTL_2_INVAR, "G p -> G q", LTLSPEC);
  EXPECT_EQ(gg.type, INVARSPEC);
  // The antecedent G p moves into the model as INVAR p, which leaves q alone as the invariant to
  // check.
  EXPECT_EQ(gg.expr, "q");
  EXPECT_EQ(print(FlatHierarchy_get_invar(fh())), "p");
  Result ini = rewrite(0, WFF_REWRITER_LTL_2_INVAR, "x -> G y", LTLSPEC);
  EXPECT_EQ(ini.expr, "y");
  // x has no temporal operator and so speaks of the first state: it becomes INIT, which was empty
  // before.
  EXPECT_EQ(init(), "x");
  Result f = rewrite(0, WFF_REWRITER_LTL_2_INVAR, "F p", LTLSPEC);
  EXPECT_EQ(f.type, LTLSPEC);
  EXPECT_EQ(f.expr, " F p");
  EXPECT_EQ(monitors(), 0);
}

}  // namespace
