// Start-up and shutdown of the node package of an environment, and access
// to what it stores there.
#pragma once

#include "core/node/NodeWalker.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"

void Node_Pkg_init(VamorEnv* env);
void Node_Pkg_quit(VamorEnv* env);

NodeMgr_ptr NodeMgr_get(VamorEnv* env);
MasterPrinter_ptr MasterPrinter_get_wff(VamorEnv* env);
MasterPrinter_ptr MasterPrinter_get_iwff(VamorEnv* env);
MasterPrinter_ptr MasterPrinter_get_sexp(VamorEnv* env);
MasterNormalizer_ptr MasterNormalizer_get(VamorEnv* env);

/* Installs the node package's services for the runtime base (printing
   nodes in messages and streams); Node_Pkg_init does it too. */
void node_services_install();
