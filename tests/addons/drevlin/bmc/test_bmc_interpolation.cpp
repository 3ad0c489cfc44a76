// McMillan's interpolation engine with its invariant given back: a proved
// property comes with an inductive invariant that z3 and cvc5 judge (it
// holds initially, is closed under the transition relation and implies the
// property), and without the base check of every bound a violating initial
// state is still refuted.
#include <string>

#include "addons/drevlin/bmc/drevBmcInvar.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

class DrevInterpolationTest : public DrevModelTest {
 protected:
  void TearDown() override {
    if (itp != nullptr) DrevEnc_destroy(itp);
    DrevModelTest::TearDown();
  }
  /* The engine's encoder interpolates, as the dispatcher makes it. */
  void build(const std::string& model) {
    DrevModelTest::build(model);
    static const DrevEncConfigEntry none[] = {{nullptr, nullptr}};
    if (!HasFatalFailure()) itp = DrevEnc_copy_with_config(bdd_enc(), true, none);
  }
  /* The verdict of the engine on the invariant `text`: "true", "false" or
     "unknown", the invariant (when proved) in `inv`. */
  std::string check(const std::string& text, bool check_base, int k, node_ptr* inv) {
    Prop* p = Prop_create_from_expr(env, expr(text), Prop_Invar);
    *inv = nullptr;
    EXPECT_EQ(drev_bmc_check_invar_interpolation_ext(env, itp, p, k, inv, check_base), 0) << err.take();
    const Prop_Status s = Prop_get_status(p);
    Prop_destroy(p);
    out.take();
    return s == Prop_True ? "true" : s == Prop_False ? "false" : "unknown";
  }
  /* Init => Inv, Inv & T => Inv', Inv => P: each negation unsat for us and
     for the judges. */
  void judge_invariant(node_ptr inv, const std::string& prop) {
    ASSERT_NE(inv, nullptr);
    ExprMgr* e = em();
    node_ptr inv0 = drev_bmc_expr_at_time(e, inv, 0), inv1 = drev_bmc_expr_at_time(e, inv, 1);
    const node_ptr queries[] = {
        ExprMgr_and(e, drev_bmc_get_init0(enc, fsm()), ExprMgr_not(e, inv0)),
        ExprMgr_and(e, ExprMgr_and(e, inv0, drev_bmc_trans_at(enc, fsm(), 0, 1)), ExprMgr_not(e, inv1)),
        ExprMgr_and(e, inv0, ExprMgr_not(e, at(prop, 0))),
    };
    for (node_ptr q : queries) {
      // judged in the fixture's own encoder, which does not interpolate
      EXPECT_EQ(solve(q), 0) << print(inv);
      expect_judges_agree(q, "invariant " + print(inv) + " of " + prop);
    }
  }
  DrevEnc* itp = nullptr;
};

/* x counts 0, 1, 2, 3 and stays at 3; y follows x one step behind. */
const char* const kCounter =
    "MODULE main\n"
    "VAR x : integer; y : integer;\n"
    "ASSIGN init(x) := 0; next(x) := x < 3 ? x + 1 : x;\n"
    "       init(y) := 0; next(y) := x;\n";

TEST_F(DrevInterpolationTest, ProofsComeWithAnInductiveInvariant) {
  build(kCounter);
  for (const char* prop : {"x <= 3", "y <= x", "x >= 0 & y >= 0"})
    for (bool check_base : {true, false}) {
      node_ptr inv;
      ASSERT_EQ(check(prop, check_base, 8, &inv), "true") << prop;
      judge_invariant(inv, prop);
    }
  node_ptr inv;
  EXPECT_EQ(check("x < 3", true, 8, &inv), "false");
  EXPECT_EQ(inv, nullptr);
}

/* Only the initial state violates x != 0: every successor has x = 1. A fix
   point over the successors alone would take it for proved. */
TEST_F(DrevInterpolationTest, AViolatingInitialStateIsRefutedWithoutTheBaseCheck) {
  build("MODULE main\nVAR x : integer;\nASSIGN init(x) := 0; next(x) := 1;\n");
  for (bool check_base : {true, false}) {
    node_ptr inv;
    EXPECT_EQ(check("x != 0", check_base, 8, &inv), "false") << check_base;
    EXPECT_EQ(check("x <= 1", check_base, 8, &inv), "true") << check_base;
    judge_invariant(inv, "x <= 1");
  }
}

}  // namespace
