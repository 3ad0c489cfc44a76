// A model read from text, encoded, and its BDD state machine built
// directly from the flattened hierarchy: INIT, INVAR and TRANS and the
// assignments (one transition part per conjunct and per assigned
// variable), JUSTICE and COMPASSION.  Tests of the state machine and of
// the engines use it in place of the state-machine builder.
#pragma once

#include <string>
#include <vector>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/enc.h"
#include "core/enc/operators/operators.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/node/node_types.h"

class BddFsmTest : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    Dd_package_init(env);
    enc_operators_init();
    dd = DdManager_get(env);
    vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
    bool_enc = BoolEnc_create(st());
    enc = BddEnc_create(st(), bool_enc, vh, nullptr);
  }
  void TearDown() override {
    held.clear();
    BddFsm_destroy(fsm);
    BddEnc_destroy(enc);
    BoolEnc_destroy(bool_enc);
    EXPECT_EQ(dd->dd->checkZeroRef(), 0u) << "handles left referenced";
    enc_operators_quit();
    Dd_package_quit(env);
    FlattenTest::TearDown();
  }

  BddRef ref(bdd_handle b) { return BddRef(dd, b); }
  BddRef bdd_of(node_ptr e, node_ptr ctx = nullptr) { return ref(BddEnc_expr_to_bdd(enc, e, ctx)); }
  BddRef bdd(const std::string& text) { return bdd_of(Compile_FlattenExpr(st(), expr(text), nullptr)); }

  /* Conjuncts of a flat AND tree, left to right. */
  static void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
    if (e == nullptr) return;
    if (node_get_type(e) == AND) {
      conjuncts(car(e), out);
      conjuncts(cdr(e), out);
    } else {
      out.push_back(e);
    }
  }
  /* Elements of a CONS list of fairness expressions. */
  static void elements(node_ptr l, std::vector<node_ptr>& out) {
    for (; l != nullptr; l = cdr(l)) out.push_back(car(l));
  }

  /* Compiles, encodes and builds the machine with `method`. */
  bool build(const std::string& model, int method = TRANS_TYPE_THRESHOLD) {
    if (!compile(model)) {
      ADD_FAILURE() << err.take();
      return false;
    }
    BaseEnc_commit_layer(bool_enc, "model");
    BaseEnc_commit_layer(enc, "model");
    build_fsm(method);
    return true;
  }

  void build_fsm(int method) {
    FlatHierarchy* h = fh();
    NodeMgr_ptr nm = nodes();
    BddRef init = bdd_of(FlatHierarchy_get_init(h));
    BddRef invar = bdd_of(FlatHierarchy_get_invar(h));
    std::vector<BddRef> parts;
    std::vector<node_ptr> cs;
    conjuncts(FlatHierarchy_get_trans(h), cs);
    for (node_ptr c : cs) parts.push_back(bdd_of(c));
    Set_t vars = FlatHierarchy_get_vars(h);
    for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr v = Set_iter_get_member(it);
      auto as_constraint = [&](node_ptr lhs, node_ptr rhs) {
        return bdd_of(NodeMgr_find_node(nm, SETIN, lhs, rhs));
      };
      if (node_ptr a = FlatHierarchy_lookup_assign(h, NodeMgr_find_node(nm, SMALLINIT, v, nullptr)))
        init &= as_constraint(v, a);
      if (node_ptr a = FlatHierarchy_lookup_assign(h, NodeMgr_find_node(nm, NEXT, v, nullptr)))
        parts.push_back(as_constraint(NodeMgr_find_node(nm, NEXT, v, nullptr), a));
      if (node_ptr a = FlatHierarchy_lookup_assign(h, v)) invar &= as_constraint(v, a);
    }
    ClusterList_ptr cl = ClusterList_create(dd);
    for (const BddRef& p : parts) {
      Cluster_ptr c = Cluster_create(dd);
      Cluster_set_relation(c, p.get());
      ClusterList_append_cluster(cl, c);
    }
    BddRef S(dd, BddEnc_get_state_vars_cube(enc)), I(dd, BddEnc_get_input_vars_cube(enc)),
        N(dd, BddEnc_get_next_state_vars_cube(enc));
    ClusterOptions_ptr co = ClusterOptions_create(opts);
    BddTrans_ptr trans = BddTrans_create(dd, cl, S.get(), I.get(), N.get(), method, co);
    ClusterOptions_destroy(co);
    ClusterList_destroy(cl);
    JusticeList_ptr just = JusticeList_create(dd);
    CompassionList_ptr comp = CompassionList_create(dd);
    std::vector<node_ptr> js, ps;
    elements(FlatHierarchy_get_justice(h), js);
    for (node_ptr j : js) JusticeList_append_p(just, bdd_of(j).get());
    elements(FlatHierarchy_get_compassion(h), ps);
    for (node_ptr p : ps) CompassionList_append_p_q(comp, bdd_of(car(p)).get(), bdd_of(cdr(p)).get());
    BddRef inputs(dd, bdd_true(dd));
    fsm = BddFsm_create(enc, init.get(), invar.get(), inputs.get(), trans, just, comp);
  }

  double count(const BddRef& s) { return BddFsm_count_states(fsm, s.get()); }

  DdManager* dd = nullptr;
  VarsHandler* vh = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
  BddFsm_ptr fsm = nullptr;
  std::vector<BddRef> held;
};

/* The model of the project's golden test: an 8-step counter and a
   toggling bit. */
inline const char* kCounterModel =
    "MODULE main\n"
    "VAR x : 0..7; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := (x + 1) mod 8;\n"
    "       init(b) := FALSE; next(b) := !b;\n";
