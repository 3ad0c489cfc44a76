// A node environment with the expression manager (and the logic recognizer
// it creates) started.
#pragma once

#include "core/node/node_fixture.h"
#include "core/wff/ExprMgr.h"

class ExprEnvTest : public NodeEnvTest {
 protected:
  void SetUp() override {
    NodeEnvTest::SetUp();
    ExprMgr_Pkg_init(env);
    em = static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  }
  void TearDown() override {
    ExprMgr_Pkg_quit(env);
    NodeEnvTest::TearDown();
  }
  ExprMgr_ptr em = nullptr;
};
