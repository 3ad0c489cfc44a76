// The SMT property rewriter: properties over state variables are copied,
// properties over inputs or next values get monitors whose layer reaches
// both SMT encoders and leaves every encoder and the symbol table again, and
// the verdict on the rewritten property, found by BMC over its machine,
// comes back to the original.
#include <string>
#include <vector>

#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/prop/Prop.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

class DrevRewriterTest : public DrevModelTest {
 protected:
  void TearDown() override {
    if (enc2 != nullptr) DrevEnc_destroy(enc2);
    for (Prop_ptr p : props) Prop_destroy(p);
    DrevModelTest::TearDown();
  }
  Prop_ptr invariant(const std::string& text) {
    Prop_ptr p = Prop_create_from_expr(env, expr(text), Prop_Invar);
    Prop_set_scalar_sexp_fsm(p, fsm());
    Prop_set_status(p, Prop_Unchecked);
    props.push_back(p);
    return p;
  }
  std::vector<std::string> layers(BaseEnc* e) {
    std::vector<std::string> r;
    for (const char* n : BaseEnc_get_committed_layer_names(e)) r.push_back(n);
    return r;
  }
  /* Whether BMC finds a violation of the invariant within bound k on the
     property's own machine. */
  bool violated_within(Prop_ptr p, int k) {
    SexpFsm* m = Prop_get_scalar_sexp_fsm(p);
    return solve(drev_bmc_gen_falsification_problem(enc, m, Prop_get_expr_core(p), 0, k)) == 1;
  }

  DrevEnc* enc2 = nullptr;
  std::vector<Prop_ptr> props;
};

TEST_F(DrevRewriterTest, StatePropertiesAreCopiedWithoutLayer) {
  build(kMixedModel);
  const std::vector<std::string> before = layers(enc);
  Prop_ptr p = invariant("x != 5");
  DrevPropRewriter_ptr rw = DrevPropRewriter_create(p, 1, 0, enc, nullptr);
  Prop_ptr r = Prop_Rewriter_rewrite(rw);
  ASSERT_NE(r, p);
  EXPECT_EQ(Prop_get_expr_core(r), Prop_get_expr_core(p));
  EXPECT_EQ(rw->layer, nullptr);
  EXPECT_EQ(layers(enc), before);
  Prop_set_status(r, Prop_False);
  Prop_Rewriter_update_original_property(rw);
  DrevPropRewriter_destroy(rw);
  EXPECT_EQ(Prop_get_status(p), Prop_False);
  EXPECT_EQ(layers(enc), before);
}

TEST_F(DrevRewriterTest, InputPropertiesGetMonitorsInBothSolversAndLoseThemAfterwards) {
  build(kMixedModel);
  enc2 = DrevEnc_create_default_with_layers(bdd_enc());
  BoolEnc* be = BoolEncClient_get_bool_enc(bdd_enc());
  const std::vector<std::string> before = layers(enc), before_bdd = layers(bdd_enc()), before_bool = layers(be);
  struct Case {
    const char* property;
    int first_violation;  /* -1: holds up to the bound */
  };
  for (const Case& c : {Case{"next(x) > x", -1}, Case{"next(x) = x + 1", 0}, Case{"i | next(b) = b", 1}}) {
    SCOPED_TRACE(c.property);
    Prop_ptr p = invariant(c.property);
    DrevPropRewriter_ptr rw = DrevPropRewriter_create(p, 1, 0, enc, enc2);
    Prop_ptr r = Prop_Rewriter_rewrite(rw);
    ASSERT_NE(rw->layer, nullptr);
    const std::string name = SymbLayer_get_name(rw->layer);
    EXPECT_EQ(Prop_get_type(r), Prop_Invar);
    for (BaseEnc* e : std::vector<BaseEnc*>{enc, enc2, bdd_enc(), be})
      EXPECT_TRUE(BaseEnc_layer_occurs(e, name.c_str())) << name;
    /* the monitors have terms in both solvers */
    EXPECT_EQ(violated_within(r, 4), c.first_violation >= 0);
    if (c.first_violation > 0) {
      EXPECT_FALSE(violated_within(r, c.first_violation - 1));
    }
    if (c.first_violation >= 0) {
      EXPECT_TRUE(violated_within(r, c.first_violation + 1));
    }
    DrevEnc_reset(enc2);
    EXPECT_EQ(DrevEnc_assert_expr(enc2, drev_bmc_get_path_with_init(enc2, Prop_get_scalar_sexp_fsm(r), 2)), 0);
    EXPECT_EQ(DrevEnc_solve(enc2), 1);

    Prop_set_status(r, c.first_violation >= 0 ? Prop_False : Prop_True);
    Prop_Rewriter_update_original_property(rw);
    DrevPropRewriter_destroy(rw);
    EXPECT_EQ(Prop_get_status(p), c.first_violation >= 0 ? Prop_False : Prop_True);
    EXPECT_FALSE(SymbTable_has_layer(st(), name.c_str()));
    EXPECT_EQ(layers(enc), before);
    EXPECT_EQ(layers(enc2), before);
    EXPECT_EQ(layers(bdd_enc()), before_bdd);
    EXPECT_EQ(layers(be), before_bool);
  }
}

}  // namespace
