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
    // A manager of the test's own in place of the core's (freed first).
    Dd_package_quit(env);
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

  /* The hierarchy with its assignments turned into constraints (one
     transition conjunct per assigned variable), built as the tableau
     machines are. */
  void build_fsm(int method) {
    FlatHierarchy* h = FlatHierarchy_copy(fh());
    NodeMgr_ptr nm = nodes();
    auto conj = [&](node_ptr a, node_ptr b) { return a == nullptr ? b : NodeMgr_find_node(nm, AND, a, b); };
    node_ptr init = FlatHierarchy_get_init(h), invar = FlatHierarchy_get_invar(h), trans = FlatHierarchy_get_trans(h);
    Set_t vars = FlatHierarchy_get_vars(h);
    for (Set_Iterator_t it = Set_get_first(vars); !Set_iter_is_end(it); it = Set_iter_next(it)) {
      node_ptr v = Set_iter_get_member(it);
      node_ptr nv = NodeMgr_find_node(nm, NEXT, v, nullptr);
      if (node_ptr a = FlatHierarchy_lookup_assign(h, NodeMgr_find_node(nm, SMALLINIT, v, nullptr)))
        init = conj(init, NodeMgr_find_node(nm, SETIN, v, a));
      if (node_ptr a = FlatHierarchy_lookup_assign(h, nv)) trans = conj(trans, NodeMgr_find_node(nm, SETIN, nv, a));
      if (node_ptr a = FlatHierarchy_lookup_assign(h, v)) invar = conj(invar, NodeMgr_find_node(nm, SETIN, v, a));
    }
    FlatHierarchy_set_init(h, init);
    FlatHierarchy_set_invar(h, invar);
    FlatHierarchy_set_trans(h, trans);
    fsm = BddFsm_create_from_hierarchy(enc, h, method);
    FlatHierarchy_destroy(h);
  }

  double count(const BddRef& s) { return BddFsm_count_states(fsm, s.get()); }

  /* A fresh environment holding `model` with its machine built by
     `method`: the tests that go through many models call it per model. */
  void SetUpModel(const std::string& model, int method) {
    TearDown();
    fsm = nullptr;
    SetUp();
    ASSERT_TRUE(build(model, method));
  }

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
