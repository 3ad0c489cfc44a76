// A compiled model with the environment's decision-diagram package, a
// Boolean encoder and a BDD encoder of layer "model".
#pragma once

#include <string>

#include "core/compile/flattening/flatten_fixture.h"
#include "core/dd/VarsHandler.h"
#include "core/dd/dd.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bdd/OrdGroups.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/enc/operators/operators.h"

class EncTest : public FlattenTest {
 protected:
  void SetUp() override {
    FlattenTest::SetUp();
    // A manager of the test's own in place of the core's (freed first).
    Dd_package_quit(env);
    Dd_package_init(env);
    enc_operators_init();
    dd = DdManager_get(env);
    vh = static_cast<VarsHandler*>(VamorEnv_get_value(env, ENV_DD_VARS_HANDLER));
  }
  void TearDown() override {
    if (enc != nullptr) BddEnc_destroy(enc);
    if (bool_enc != nullptr) BoolEnc_destroy(bool_enc);
    enc_operators_quit();
    Dd_package_quit(env);
    FlattenTest::TearDown();
  }
  /* Compiles the model and encodes its layer (with an initial order when
     groups are given). */
  void encode(const std::string& model, OrdGroups_ptr groups = nullptr) {
    ASSERT_TRUE(compile(model)) << err.take();
    bool_enc = BoolEnc_create(st());
    BaseEnc_commit_layer(bool_enc, "model");
    enc = BddEnc_create(st(), bool_enc, vh, groups);
    BaseEnc_commit_layer(enc, "model");
  }

  DdManager* dd = nullptr;
  VarsHandler* vh = nullptr;
  BoolEnc_ptr bool_enc = nullptr;
  BddEnc_ptr enc = nullptr;
};
