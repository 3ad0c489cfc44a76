// Start-up and shutdown of the node package: the node manager, the three
// master printers and the master normalizer of an environment.
#include "core/node/NodePkg.h"

#include "core/node/node_env.h"
#include "core/node/printers/printers.h"

#include "core/utils/VamorEnv.h"

#define NODE_MGR_KEY ENV_NODE_MGR

void NodeMgr_init_in_env(VamorEnv* env) {
  node_env_set_value(env, NODE_MGR_KEY, node_init(env));
}

void NodeMgr_quit_in_env(VamorEnv* env) {
  // The manager leaves the environment before it is destroyed, so the key does not point to a dead
  // manager.
  NodeMgr_destroy(static_cast<NodeMgr_ptr>(node_env_remove_value(env, NODE_MGR_KEY)));
}

namespace {

void register_printer(MasterPrinter_ptr master, PrinterBase_ptr printer) {
  MasterNodeWalker_register_walker(master, printer);
}

/* A master printer under the key, with the core printer and the PSL printer
   (unless the environment already holds one). */
void add_model_language_printer(VamorEnv* env, const char* key,
                                PrinterBase_ptr (*create_core)(VamorEnv*, const char*),
                                const char* core_name) {
  if (node_env_has_value(env, key)) return;
  MasterPrinter_ptr master = MasterPrinter_create(env);
  // Stored before any printer is made, so that Node_Pkg_quit can find the master by its key and
  // delete it, with the printers registered so far, if a later step fails.
  node_env_set_value(env, key, master);
  register_printer(master, create_core(env, core_name));
  register_printer(master, PrinterPsl_create(env, "PSL Printer"));
}

}  // namespace

// Order matters: the node manager must be in place before the masters are built inside the guarded
// step, which is given Node_Pkg_quit as its clean-up routine. A master already in the environment
// is kept as it is, so its printers are not registered twice.
void Node_Pkg_init(VamorEnv* env) {
  node_services_install();
  NodeMgr_init_in_env(env);
  node_env_run_guarded(
      env,
      [](VamorEnv* e) {
        add_model_language_printer(e, WFF_PRINTER_KEY, PrinterWffCore_create, "Core Wff Printer");
        add_model_language_printer(e, IWFF_PRINTER_KEY, PrinterIWffCore_create, "Core IWff Printer");
        if (!node_env_has_value(e, SEXP_PRINTER_KEY)) {
          MasterPrinter_ptr sexp = MasterPrinter_create(e);
          node_env_set_value(e, SEXP_PRINTER_KEY, sexp);
          // This master gets the core printer only; the wff and iwff masters also get a PSL
          // printer.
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

// Undoes Node_Pkg_init: the printers and the normalizer go first, the node manager last. Each key
// is tested before removal, so the call also works on a partly built package, and a repeated call
// finds nothing left to do.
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
  // The environment stores untyped pointers, so the cast has to name the type that was put under
  // this key.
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
