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

/* The add-on core starts the SMT add-on and the others around the hybrid
   package; until it is linked, only the hybrid package starts. */
KORLIX_WEAK void AddonsCore_init(VamorEnv* env) { Korlix_init(env); }
KORLIX_WEAK void AddonsCore_quit(VamorEnv* env) { Korlix_quit(env); }


/* The SMT add-on normalises expressions through its solver; without it no
   answer is given rather than a guessed one. */
#include "addons/korlix/utils/korlix_drev_services.h"
#include "core/utils/utils.h"

#include "core/utils/ErrorMgr.h"

/* Creating the encoder is where a user meets its absence: said through the
   error manager, so the command stops and the shell goes on. */
KORLIX_WEAK void DrevEnc_init_global_encoding(VamorEnv* env) {
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The SMT encoder is not available in this build.\n");
}

/* The operations on an encoder cannot be reached without one. */
#define KORLIX_NO_ENCODER(name) UTILS_UNREACHABLE_IN("addons/korlix/korlix_standin.cpp", name)
KORLIX_WEAK node_ptr DrevEnc_normalize_expr(DrevEnc*, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_normalize_expr"); }
KORLIX_WEAK BaseEnc* DrevEnc_as_base_enc(DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_as_base_enc"); }
KORLIX_WEAK void DrevEnc_install_trace_evaluator(VamorEnv*, DrevEnc*) {
  KORLIX_NO_ENCODER("DrevEnc_install_trace_evaluator");
}
KORLIX_WEAK node_ptr DrevEnc_simplify_expr(DrevEnc*, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_simplify_expr"); }
KORLIX_WEAK node_ptr DrevEnc_add_var_masks(DrevEnc*, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_add_var_masks"); }
KORLIX_WEAK node_ptr DrevEnc_get_asserted_formulas(DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_get_asserted_formulas"); }
KORLIX_WEAK BddEnc* DrevEnc_get_bdd_encoding(DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_get_bdd_encoding"); }

/* What the dynamics ask of the SMT add-on. */
#include "addons/korlix/dynamics/korlixDynServices.h"
#include "core/compile/symb_table/SymbTable.h"
KORLIX_WEAK DrevEnc* kor_lix_utils_create_drev_enc(SymbTable* st, bool, bool, bool, const char*) {
  VamorEnv* env = SymbTable_get_environment(st);
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The SMT encoder is not available in this build.\n");
}
KORLIX_WEAK void kor_lix_utils_destroy_drev_enc(DrevEnc*) { KORLIX_NO_ENCODER("kor_lix_utils_destroy_drev_enc"); }
KORLIX_WEAK void DrevEnc_reset(DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_reset"); }
KORLIX_WEAK int DrevEnc_assert_expr(DrevEnc*, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_assert_expr"); }
KORLIX_WEAK int drev_models_enumerate(DrevEnc*, Set_t, int (*)(NodeList_ptr, void*), void*) {
  KORLIX_NO_ENCODER("drev_models_enumerate");
}

/* The relational abstraction belongs to the dynamics. */
class KorlixTranslateFlowBase;
class SymbLayer;
KORLIX_WEAK KorlixTranslateFlowBase* KorlixRelAbs_create(VamorEnv* src_env, VamorEnv*, SymbLayer*, node_ptr, int, int,
                                                         int) {
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(src_env, ENV_ERROR_MANAGER)),
                        "The relational abstraction is not available in this build.\n");
}

/* The SMT-LIB dump of the result utilities reaches the encoder. */
#include "smt/api/drev.h"
KORLIX_WEAK drev_term DrevEnc_expr_to_term(DrevEnc*, node_ptr) { KORLIX_NO_ENCODER("DrevEnc_expr_to_term"); }
KORLIX_WEAK drev_env DrevEnc_get_solver_env(const DrevEnc*) { KORLIX_NO_ENCODER("DrevEnc_get_solver_env"); }

/* The RAHD printer belongs to the outside-solver drivers. */
class NodeWalker;
KORLIX_WEAK NodeWalker* KorlixPrinterRAHD_create(VamorEnv* env, const char*) {
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The RAHD printer is not available in this build.\n");
}
