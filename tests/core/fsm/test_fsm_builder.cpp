// The machine builder: clusters of distinct conjuncts in order, the BDD
// machine judged against the expression machine, the refusal of
// infinite-precision variables, and the property rewriter over monitors.
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/FsmBuilder.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/prop/PropDb.h"
#include "core/prop/PropRewriter.h"
#include "core/trans/bdd/Cluster.h"
#include "core/wff/wffRewrite.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/fsm/model_fixture.h"

namespace {

class FsmBuilderTest : public ModelTest {
 protected:
  FsmBuilder_ptr builder() { return static_cast<FsmBuilder_ptr>(VamorEnv_get_value(env, ENV_FSM_BUILDER)); }
  SexpFsm_ptr env_fsm() { return static_cast<SexpFsm_ptr>(VamorEnv_get_value(env, ENV_SEXP_FSM)); }

  node_ptr parse_next(const char* text) {
    node_ptr res = nullptr;
    EXPECT_EQ(Parser_read_next_expr_from_string(env, text, &res), 0) << text;
    return Compile_FlattenExpr(st(), car(res), nullptr);
  }
  int layers() { return static_cast<int>(NodeList_get_length(SymbTable_get_layers(st()))); }
  // The relations of a cluster list, as BDDs (references kept by the list).
  std::vector<bdd_handle> relations(ClusterList_ptr list) {
    std::vector<bdd_handle> r;
    for (ClusterListIterator_ptr it = ClusterList_begin(list); !ClusterListIterator_is_end(it);
         it = ClusterListIterator_next(it))
      r.push_back(Cluster_get_relation(ClusterList_get_cluster(it)));
    return r;
  }
};

TEST_F(FsmBuilderTest, ClustersOfDistinctConjunctsInOrder) {
  load("MODULE main VAR x : 0..3; y : 0..3;\n");
  struct {
    const char* text;
    std::vector<const char*> clusters;
  } cases[] = {
      {"x = 1 & y = 2 & x = 1", {"x = 1", "y = 2"}},
      {"next(x) = y & TRUE & next(y) = x", {"next(x) = y", "next(y) = x"}},
      {"TRUE", {"TRUE"}},
      {"TRUE & TRUE", {"TRUE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ClusterList_ptr list = FsmBuilder_clusterize_expr(builder(), bdd_enc(), parse_next(c.text));
    std::vector<bdd_handle> got = relations(list);
    ASSERT_EQ(got.size(), c.clusters.size());
    for (size_t i = 0; i < got.size(); ++i) {
      bdd_handle expected = bdd_of(parse_next(c.clusters[i]));
      EXPECT_EQ(got[i], expected) << c.clusters[i];
      bdd_free(dd(), expected);
    }
    ClusterList_destroy(list);
  }
  ClusterList_ptr none = FsmBuilder_clusterize_expr(builder(), bdd_enc(), nullptr);
  EXPECT_EQ(ClusterList_length(none), 1);  // none stands for TRUE after duplicate removal
  ClusterList_destroy(none);
}

// The BDD machine's initial states and transitions are those of the
// expression machine: one image from the initial states is the set the
// next-state assignments give.
TEST_F(FsmBuilderTest, BddMachineMeansTheExpressionMachine) {
  load(kGoldenModel);
  for (int method : {0, 1, 2}) {
    SCOPED_TRACE(method);
    BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder(), bdd_enc(), env_fsm(), method);
    bdd_handle init = BddFsm_get_init(fsm);
    bdd_handle expected_init = bdd_of(parse_next("x = 0 & !b"));
    EXPECT_EQ(init, expected_init);
    bdd_handle any_input = bdd_true(dd());
    bdd_handle image = BddFsm_get_forward_image(fsm, init, any_input);
    bdd_free(dd(), any_input);
    bdd_handle expected_image = bdd_of(parse_next("x = 1 & b"));
    EXPECT_EQ(image, expected_image);
    for (bdd_handle h : {init, expected_init, image, expected_image}) bdd_free(dd(), h);
    BddFsm_destroy(fsm);
  }
}

TEST_F(FsmBuilderTest, InfinitePrecisionVariablesRefuseBddMachines) {
  load("MODULE main VAR x : boolean;\n");
  FlatHierarchy* fh = hierarchy();
  // A machine over an integer variable declared after the model was built.
  SymbLayer_ptr layer = SymbTable_get_layer(st(), "model");
  node_ptr n = NodeMgr_find_node(NodeMgr_get(env), DOT, nullptr, node_env_find_atom(env, "n"));
  SymbLayer_declare_state_var(layer, n, SymbType_create(env, SYMB_TYPE_INTEGER, nullptr));
  Set_t vars = Set_make_singleton(n);
  SexpFsm_ptr fsm = FsmBuilder_create_scalar_sexp_fsm(builder(), fh, vars);
  Set_release(vars);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { FsmBuilder_create_bdd_fsm(builder(), bdd_enc(), fsm, 1); }));
  EXPECT_NE(err.take().find("Impossible to build a BDD FSM with infinite precision variables"), std::string::npos);
  SexpFsm_destroy(fsm);
}

TEST_F(FsmBuilderTest, MissingTransOrderFileIsNamed) {
  load(kGoldenModel);
  ASSERT_EQ(run("set trans_order_file " + dir + "/none.ord"), 0);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { FsmBuilder_create_bdd_fsm(builder(), bdd_enc(), env_fsm(), 1); }));
  const std::string e = err.take();
  EXPECT_NE(e.find("While opening the specified trans ordering file:\n"), std::string::npos) << e;
  EXPECT_NE(e.find("none.ord"), std::string::npos) << e;
}

// An invariant over next-state variables becomes one over monitors of a
// layer of its own (bound one step later, so that no state is left without
// a successor); its BDD machine decides it as the original would be; the
// layer goes with the rewriter.
TEST_F(FsmBuilderTest, RewriterMonitorsNextStateInvariants) {
  load(kGoldenModel);
  ASSERT_EQ(run("build_model"), 0) << err.take();
  PropDb_ptr db = static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB));
  struct {
    const char* text;
    bool rewritten;
    Prop_Status verdict;
  } cases[] = {{"next(x) = (x + 1) mod 8", true, Prop_True},
               {"next(b) = b", true, Prop_False},
               {"x < 8", false, Prop_True}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int index = PropDb_prop_parse_and_add(db, st(), c.text, Prop_Invar, nullptr);
    ASSERT_GE(index, 0) << err.take();
    Prop_ptr p = PropDb_get_prop_at_index(db, index);
    Prop_set_environment_fsms(env, p);
    const int layers_before = layers();
    Prop_Rewriter_ptr r = Prop_Rewriter_create(p, WFF_REWRITE_METHOD_DEADLOCK_FREE, 0, PROP_REWRITER_BDD_FSM, bdd_enc());
    Prop_ptr q = Prop_Rewriter_rewrite(r);
    EXPECT_EQ(Prop_get_index(q), -1);
    EXPECT_EQ(Prop_get_type(q), Prop_Invar);
    EXPECT_EQ(layers() > layers_before, c.rewritten);
    EXPECT_EQ(Prop_has_input_or_next_vars(st(), q), false);
    Prop_verify(q);
    EXPECT_EQ(Prop_get_status(q), c.verdict);
    Prop_Rewriter_update_original_property(r);
    EXPECT_EQ(Prop_get_status(p), c.verdict);
    Prop_Rewriter_destroy(r);
    EXPECT_EQ(layers(), layers_before);
  }
  out.take();
}

// LTL over next values through the BDD LTL check: the monitors are read one
// step later (X m), the verdict reaches the property itself, and a check
// that an error ends still copies the verdict back and removes the layer
// (the scope of the rewriter), leaving the property unchecked.
TEST_F(FsmBuilderTest, RewriterScopeOfLtlOverNextValues) {
  load(kGoldenModel);
  ASSERT_EQ(run("build_model"), 0) << err.take();
  PropDb_ptr db = static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB));
  const struct {
    const char* text;
    Prop_Status verdict;
  } cases[] = {{"G (next(x) != x)", Prop_True}, {"G (b -> next(x) = 0)", Prop_False}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int index = PropDb_prop_parse_and_add(db, st(), c.text, Prop_Ltl, nullptr);
    ASSERT_GE(index, 0) << err.take();
    Prop_ptr p = PropDb_get_prop_at_index(db, index);
    const int layers_before = layers();
    Prop_verify(p);
    EXPECT_EQ(Prop_get_status(p), c.verdict) << out.take() << err.take();
    EXPECT_EQ(layers(), layers_before);
  }
  const int index = PropDb_prop_parse_and_add(db, st(), "G (next(b) != b)", Prop_Ltl, nullptr);
  Prop_ptr p = PropDb_get_prop_at_index(db, index);
  Prop_set_environment_fsms(env, p);
  const int layers_before = layers();
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] {
    PropRewriterScope rw(Prop_Rewriter_create(p, WFF_REWRITE_METHOD_DEADLOCK_FREE, 0, PROP_REWRITER_BDD_FSM,
                                              bdd_enc()));
    Prop_ptr q = Prop_Rewriter_rewrite(rw.get());
    EXPECT_EQ(Prop_get_type(q), Prop_Ltl);
    EXPECT_GT(layers(), layers_before);
    ErrorMgr_report_error(errmgr, "stopped in the middle of the check");
  }));
  EXPECT_EQ(layers(), layers_before);
  EXPECT_EQ(Prop_get_status(p), Prop_Unchecked);
  err.take();
  out.take();
}

}  // namespace
