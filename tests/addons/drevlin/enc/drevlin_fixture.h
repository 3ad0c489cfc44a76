// A flattened, encoded model in a framework environment, with an SMT
// encoder over its BDD encoder and helpers that parse expressions, run
// encoder calls under a recovery point and read the solver's answers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/model_fixture.h"
#include "core/wff/ExprMgr.h"

class DrevEncTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    drev_enc_reset_det_layer_counter(env);
  }
  void TearDown() override {
    if (enc != nullptr) DrevEnc_destroy(enc);
    enc = nullptr;
    // the environment runs the core packages only: the global encoder that
    // the SMT package would free at its quit goes here
    DrevEnc_quit_global_encoding(env);
    ModelTest::TearDown();
  }

  /* Reads and encodes the model, then builds an encoder with every
     non-Boolean layer of the Boolean encoder committed. */
  void build(const std::string& model, bool frozen_time_independent = true) {
    load(model);
    if (HasFatalFailure()) return;
    enc = make_encoder(frozen_time_independent);
  }
  DrevEnc* make_encoder(bool frozen_time_independent = true, const DrevEncConfigEntry* config = nullptr) {
    DrevEnc* e = DrevEnc_create(bdd_enc(), false, frozen_time_independent, config);
    BoolEnc* be = BoolEncClient_get_bool_enc(bdd_enc());
    for (const char* name : BaseEnc_get_committed_layer_names(be))
      if (!BoolEnc_is_bool_layer_name(name)) BaseEnc_commit_layer(e, name);
    return e;
  }

  NodeMgr* nm() { return static_cast<NodeMgr*>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
  ExprMgr* em() { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

  /* A flattened expression of the model ("next expression" syntax). */
  node_ptr expr(const std::string& text) {
    node_ptr e = Compile_parse_next_expression(env, st(), text.c_str());
    EXPECT_NE(e, nullptr) << text << "\n" << err.take();
    return e == nullptr ? nullptr : Compile_FlattenExpr(st(), e, nullptr);
  }
  node_ptr var(const std::string& name) { return expr(name); }

  /* Runs the work under a recovery point: false when an error report
     returned there (its text is then in err). */
  template <class F>
  bool guarded(F&& work) {
    return ErrorMgr_protect(errmgr, std::forward<F>(work));
  }

  node_ptr next_of(node_ptr e) { return NodeMgr_find_node(nm(), NEXT, e, nullptr); }
  node_ptr at(node_ptr e, int k) {
    return NodeMgr_find_node(nm(), ATTIME, e, NodeMgr_find_node(nm(), NUMBER, NODE_FROM_INT(k), nullptr));
  }

  /* Whether the solver finds the conjunction of the expressions
     satisfiable, checked in a backtrack point of its own. */
  bool satisfiable(std::initializer_list<node_ptr> es) {
    DrevEnc_push_backtrack_point(enc);
    for (node_ptr e : es) DrevEnc_assert_expr(enc, e);
    const bool sat = DrevEnc_solve(enc) == 1;
    DrevEnc_pop_backtrack_point(enc);
    return sat;
  }

  bool declared(const std::string& name) {
    return !DREV_ERROR_DECL(drev_find_decl(DrevEnc_get_solver_env(enc), name.c_str()));
  }

  DrevEnc* enc = nullptr;
};
