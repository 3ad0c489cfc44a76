// The environment's global SMT encoder ("+<_drev_enc"): built over the
// environment's BDD encoder with the model's layers committed.
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drevEncInt.h"

void DrevEnc_init_global_encoding(VamorEnv* env) {
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  Logger* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "\nInitializing global drevlin encoding...\n");
  BddEnc* bdd = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  if (bdd == nullptr)
    ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                          "The SMT encoding needs the variables encoded first (encode_variables).");
  DrevEnc_ptr enc = DrevEnc_create_default_with_layers(bdd);
  // a rebuild replaces the encoder it finds
  DrevEnc_quit_global_encoding(env);
  VamorEnv_set_value(env, ENV_DREV_ENC, enc);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Global drevlin encoding initialized.\n");
}
