// Start-up and shutdown of the node package of an environment, and access
// to what it stores there.
#pragma once

#include "core/node/NodeWalker.h"
#include "core/node/printers.h"

void Node_Pkg_init(VamorEnv_TAG* env);
void Node_Pkg_quit(VamorEnv_TAG* env);

NodeMgr_ptr NodeMgr_get(VamorEnv_TAG* env);
MasterPrinter_ptr MasterPrinter_get_wff(VamorEnv_TAG* env);
MasterPrinter_ptr MasterPrinter_get_iwff(VamorEnv_TAG* env);
MasterPrinter_ptr MasterPrinter_get_sexp(VamorEnv_TAG* env);
MasterNormalizer_ptr MasterNormalizer_get(VamorEnv_TAG* env);
