// Minimal definitions of the packages the hybrid add-on starts but that
// other parts of the program provide (the verification sub-packages, the
// add-on core of the SMT add-on, the SMT encoder, the untiming translator).
// They are weak: a real definition takes precedence only when its object
// file is linked for some other reason, so a stand-in must go as soon as
// the real package exists (else it may silently win).
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/utils/VamorEnv.h"

#define KORLIX_WEAK __attribute__((weak))

/* The verification sub-packages only mark that they started. */
KORLIX_WEAK void KorlixBmc_init(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_bmc_init", true); }
KORLIX_WEAK void KorlixBmc_quit(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_bmc_init", false); }
KORLIX_WEAK void KorlixBmc_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixBmc_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixLtl_init(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_ltl_init", true); }
KORLIX_WEAK void KorlixLtl_quit(VamorEnv* env) { VamorEnv_set_flag(env, "env_korlix_is_ltl_init", false); }
KORLIX_WEAK void KorlixLtl_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixLtl_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixScenario_init(VamorEnv* env) {
  VamorEnv_set_flag(env, "env_korlix_is_scen_init", true);
}
KORLIX_WEAK void KorlixScenario_quit(VamorEnv* env) {
  VamorEnv_set_flag(env, "env_korlix_is_scen_init", false);
}
KORLIX_WEAK void KorlixScenario_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixScenario_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_init(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_quit(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixCmd_remove_commands(VamorEnv*) {}


/* The SMT encoder: until it is linked, creating one is where a user meets
   its absence, said through the error manager so that the command stops
   and the shell goes on; no encoder ever exists, so the operations on one
   cannot be reached. */
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/enc/drev_compat.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"

KORLIX_WEAK void DrevEnc_init_global_encoding(VamorEnv* env) {
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The SMT encoder is not available in this build.\n");
}
KORLIX_WEAK DrevEnc_ptr DrevEnc_get_global_encoding(VamorEnv* env) {
  return static_cast<DrevEnc_ptr>(VamorEnv_get_value(env, ENV_DREV_ENC));
}
KORLIX_WEAK void DrevEnc_quit_global_encoding(VamorEnv*) {}
KORLIX_WEAK void drev_enc_reset_det_layer_counter(VamorEnv* env) {
  VamorEnv_set_value(env, ENV_DREV_ENC_DET_LAYER_NUM, PTR_FROM_INT(1));
}
#define KORLIX_NO_ENCODER(name) UTILS_UNREACHABLE_IN("addons/korlix/korlix_standin.cpp", name)
KORLIX_WEAK DrevEnc_ptr DrevEnc_create_default_with_layers(BddEnc*) {
  KORLIX_NO_ENCODER("DrevEnc_create_default_with_layers");
}
KORLIX_WEAK DrevEnc_ptr DrevEnc_copy_with_config(BddEnc*, bool, const DrevEncConfigEntry*) {
  KORLIX_NO_ENCODER("DrevEnc_copy_with_config");
}
KORLIX_WEAK void DrevEnc_destroy(DrevEnc_ptr) { KORLIX_NO_ENCODER("DrevEnc_destroy"); }
KORLIX_WEAK node_ptr DrevEnc_normalize_expr(DrevEnc_ptr, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_normalize_expr"); }
KORLIX_WEAK BaseEnc* DrevEnc_as_base_enc(DrevEnc_ptr) { KORLIX_NO_ENCODER("DrevEnc_as_base_enc"); }
KORLIX_WEAK node_ptr DrevEnc_simplify_expr(DrevEnc_ptr, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_simplify_expr"); }
KORLIX_WEAK node_ptr DrevEnc_add_var_masks(DrevEnc_ptr, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_add_var_masks"); }
KORLIX_WEAK node_ptr DrevEnc_get_asserted_formulas(DrevEnc_ptr) { KORLIX_NO_ENCODER("DrevEnc_get_asserted_formulas"); }
KORLIX_WEAK BddEnc* DrevEnc_get_bdd_encoding(const DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_get_bdd_encoding"); }
KORLIX_WEAK drev_term DrevEnc_expr_to_term(DrevEnc_ptr, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_expr_to_term"); }
KORLIX_WEAK node_ptr DrevEnc_term_to_expr(DrevEnc_ptr, drev_term) { KORLIX_NO_ENCODER("DrevEnc_term_to_expr"); }
KORLIX_WEAK drev_env DrevEnc_get_solver_env(const DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_get_solver_env"); }
KORLIX_WEAK char* drev_compat_term_to_native_string(drev_env, drev_term) {
  KORLIX_NO_ENCODER("drev_compat_term_to_native_string");
}
KORLIX_WEAK int drev_compat_add_theory(drev_env, int) { KORLIX_NO_ENCODER("drev_compat_add_theory"); }
KORLIX_WEAK void drev_enc_set_api_trace_file_name(const char*) { KORLIX_NO_ENCODER("drev_enc_set_api_trace_file_name"); }

/* The untiming translator belongs to the hybrid-to-discrete translation. */
#include "addons/korlix/translate/korlixTranslate.h"
KORLIX_WEAK KorlixTranslateBase* KorlixHyb2Disc_create(VamorEnv*, VamorEnv*, KorlixHybridNetwork*, const void*) {
  return nullptr;
}

