// An environment started with every add-on (so with the abstraction
// package and its manager), a finite model read and encoded, and helpers
// over the manager, its abstract environment and the model's machines.
#pragma once

#include <string>

#include "addons/abstraction/AbstractionMgr.h"
#include "addons/abstraction/utils/AbstractionUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "core/enc/bool/BoolEnc.h"
#include "addons/addons_env.h"
#include "core/compile/compileCone.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/wff/ExprMgr.h"

class AbstractionTest : public AddonsEnvTest {
 protected:
  AbstractionMgr* mgr() { return Abstraction_get_mgr(env); }
  VamorEnv* abs_env() { return AbstractionMgr_get_abstract_env(mgr()); }
  SymbTable* st(VamorEnv* e) { return SymbTable_from_env(e); }
  BddEnc* bdd_enc(VamorEnv* e) { return static_cast<BddEnc*>(VamorEnv_get_value(e, ENV_BDD_ENCODER)); }
  DdManager* dd(VamorEnv* e) { return BddEnc_get_dd_manager(bdd_enc(e)); }
  ExprMgr_ptr em(VamorEnv* e) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(e, ENV_EXPR_MANAGER)); }

  /* A model read, flattened, encoded and built as BDD machine. */
  void load(const std::string& model) { load(true, model); }
  void load(bool bdd_machine, const std::string& model) {
    ASSERT_EQ(read_model(model), 0) << err.take();
    ASSERT_EQ(Cmd_execute_command_line(env, "encode_variables"), 0) << err.take();
    if (bdd_machine) {
      ASSERT_EQ(Cmd_execute_command_line(env, "build_model"), 0) << err.take();
    }
  }
  /* A concrete expression, flattened and normalised. */
  node_ptr expr(const std::string& text) {
    node_ptr e = Compile_parse_next_expression(env, st(env), text.c_str());
    EXPECT_NE(e, nullptr) << text << "\n" << err.take();
    if (e == nullptr) return nullptr;
    return MasterNormalizer_normalize_node(MasterNormalizer_get(env), Compile_FlattenExpr(st(env), e, nullptr));
  }
  std::string print(VamorEnv* e, node_ptr n) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(e), n);
    std::string s = text;
    std::free(text);
    return s;
  }
  std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};
