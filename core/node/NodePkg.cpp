// Start-up and shutdown of the node package: the node manager, the three
// master printers and the master normalizer of an environment.
#include "core/node/NodePkg.h"

#include "core/node/node_env.h"
#include "core/node/printers.h"

#include "core/utils/VamorEnv.h"

#define NODE_MGR_KEY ENV_NODE_MGR

void NodeMgr_init_in_env(VamorEnv* env) {
  node_env_set_value(env, NODE_MGR_KEY, node_init(env));
}

void NodeMgr_quit_in_env(VamorEnv* env) {
  NodeMgr_destroy(static_cast<NodeMgr_ptr>(node_env_remove_value(env, NODE_MGR_KEY)));
}

namespace {

void register_printer(MasterPrinter_ptr master, PrinterBase_ptr printer) {
  MasterNodeWalker_register_walker(master, printer);
}

}  // namespace

void Node_Pkg_init(VamorEnv* env) {
  node_services_install();
  NodeMgr_init_in_env(env);
  node_env_run_guarded(
      env,
      [](VamorEnv* e) {
        if (!node_env_has_value(e, WFF_PRINTER_KEY)) {
          MasterPrinter_ptr wff = MasterPrinter_create(e);
          node_env_set_value(e, WFF_PRINTER_KEY, wff);
          register_printer(wff, PrinterWffCore_create(e, "Core Wff Printer"));
          register_printer(wff, PrinterPsl_create(e, "PSL Printer"));
        }
        if (!node_env_has_value(e, IWFF_PRINTER_KEY)) {
          MasterPrinter_ptr iwff = MasterPrinter_create(e);
          node_env_set_value(e, IWFF_PRINTER_KEY, iwff);
          register_printer(iwff, PrinterIWffCore_create(e, "Core IWff Printer"));
          register_printer(iwff, PrinterPsl_create(e, "PSL Printer"));
        }
        if (!node_env_has_value(e, SEXP_PRINTER_KEY)) {
          MasterPrinter_ptr sexp = MasterPrinter_create(e);
          node_env_set_value(e, SEXP_PRINTER_KEY, sexp);
          register_printer(sexp, PrinterSexpCore_create(e, "Core Sexp Printer"));
        }
        if (!node_env_has_value(e, NORMALIZER_KEY)) {
          MasterNormalizer_ptr norm = MasterNormalizer_create(e);
          node_env_set_value(e, NORMALIZER_KEY, norm);
          MasterNodeWalker_register_walker(norm, NormalizerCore_create(e, "Core Normalizer"));
          MasterNodeWalker_register_walker(norm, NormalizerPsl_create(e, "Psl Normalizer"));
        }
      },
      Node_Pkg_quit);
}

void Node_Pkg_quit(VamorEnv* env) {
  for (const char* key : {WFF_PRINTER_KEY, IWFF_PRINTER_KEY, SEXP_PRINTER_KEY}) {
    if (node_env_has_value(env, key)) {
      delete static_cast<MasterPrinter_ptr>(node_env_remove_value(env, key));
    }
  }
  if (node_env_has_value(env, NORMALIZER_KEY)) {
    delete static_cast<MasterNormalizer_ptr>(node_env_remove_value(env, NORMALIZER_KEY));
  }
  if (node_env_has_value(env, NODE_MGR_KEY)) NodeMgr_quit_in_env(env);
}

NodeMgr_ptr NodeMgr_get(VamorEnv* env) { return node_env_get_node_mgr(env); }

MasterPrinter_ptr MasterPrinter_get_wff(VamorEnv* env) {
  return static_cast<MasterPrinter_ptr>(node_env_get_value(env, WFF_PRINTER_KEY));
}
MasterPrinter_ptr MasterPrinter_get_iwff(VamorEnv* env) {
  return static_cast<MasterPrinter_ptr>(node_env_get_value(env, IWFF_PRINTER_KEY));
}
MasterPrinter_ptr MasterPrinter_get_sexp(VamorEnv* env) {
  return static_cast<MasterPrinter_ptr>(node_env_get_value(env, SEXP_PRINTER_KEY));
}
MasterNormalizer_ptr MasterNormalizer_get(VamorEnv* env) {
  return static_cast<MasterNormalizer_ptr>(node_env_get_value(env, NORMALIZER_KEY));
}
