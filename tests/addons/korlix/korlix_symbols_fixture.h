// The hybrid add-on's fixture with the environment's symbol table and
// expression managers at hand, flat names by text and the printed text of
// a node.
#pragma once

#include <cstdlib>
#include <string>

#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

class KorlixSymbolsTest : public KorlixTest {
 protected:
  void SetUp() override {
    KorlixTest::SetUp();
    st = SymbTable_from_env(env);
    em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
    nm = NodeMgr_get(env);
  }
  /* The flat name of a top-level symbol. */
  node_ptr flat(const char* name) { return Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, name)); }
  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string r = s != nullptr ? s : "<null>";
    std::free(s);
    return r;
  }

  SymbTable* st = nullptr;
  ExprMgr* em = nullptr;
  NodeMgr_ptr nm = nullptr;
};
