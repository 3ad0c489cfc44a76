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

/* The global encoder is built with the SMT BMC utilities' constructor; until
   they are linked, creating it is where a user meets their absence: said
   through the error manager, so the command stops and the shell goes on. */
KORLIX_WEAK void DrevEnc_init_global_encoding(VamorEnv* env) {
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The SMT encoder is not available in this build.\n");
}

/* The trace evaluator over the SMT encoder cannot be reached without one. */
#define KORLIX_NO_ENCODER(name) UTILS_UNREACHABLE_IN("addons/korlix/korlix_standin.cpp", name)
KORLIX_WEAK void DrevEnc_install_trace_evaluator(VamorEnv*, DrevEnc*) {
  KORLIX_NO_ENCODER("DrevEnc_install_trace_evaluator");
}

/* The untiming translator belongs to the hybrid-to-discrete translation. */
#include "addons/korlix/translate/korlixTranslate.h"
KORLIX_WEAK KorlixTranslateBase* KorlixHyb2Disc_create(VamorEnv*, VamorEnv*, KorlixHybridNetwork*, const void*) {
  return nullptr;
}


/* What the dynamics ask of the hybrid add-on's SMT set-up, of the SMT
   add-on's model enumeration and of the flag utilities. */
#include "addons/korlix/dynamics/korlixDynServices.h"
#include "core/compile/symb_table/SymbTable.h"
KORLIX_WEAK DrevEnc* kor_lix_utils_create_drev_enc(SymbTable* st, bool, bool, bool, const char*) {
  VamorEnv* env = SymbTable_get_environment(st);
  ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                        "The SMT encoder is not available in this build.\n");
}
KORLIX_WEAK void kor_lix_utils_destroy_drev_enc(DrevEnc*) { KORLIX_NO_ENCODER("kor_lix_utils_destroy_drev_enc"); }
KORLIX_WEAK int drev_models_enumerate(DrevEnc*, Set_t, int (*)(NodeList_ptr, void*), void*) {
  KORLIX_NO_ENCODER("drev_models_enumerate");
}
KORLIX_WEAK node_ptr kor_lix_flags_utils_declare_flag_with_name(SymbTable*, SymbLayer*, const char*, int) {
  UTILS_UNREACHABLE_IN("addons/korlix/korlix_standin.cpp", "kor_lix_flags_utils_declare_flag_with_name");
}
