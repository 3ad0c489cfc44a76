// Start-up and shutdown of the node packages: nodes with their printers and
// normaliser, node sets, word constants.
#include "core/cinit/cinit.h"

#include "core/node/NodePkg.h"
#include "core/node/Set.h"
#include "core/node/WordNumber.h"
#include "core/wff/exprWff.h"

void cinit_node_packages_init(VamorEnv* env) {
  Node_Pkg_init(env);
  Set_Pkg_init();
  WordNumberMgr_Pkg_init(env);
}

void cinit_node_packages_quit(VamorEnv* env) {
  WordNumberMgr_Pkg_quit(env);
  Set_Pkg_quit();
  Wff_nnf_memo_clear(env);
  Node_Pkg_quit(env);
}
