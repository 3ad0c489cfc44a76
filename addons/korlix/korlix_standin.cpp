// Minimal definitions of the packages the hybrid add-on starts but that
// other parts of the program provide (the compile and translation packages,
// the verification sub-packages, the add-on core of the SMT add-on, the
// framework's trace commands). They are weak: the real packages' own
// definitions take precedence once they are linked.
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/utils/VamorEnv.h"

#define KORLIX_WEAK __attribute__((weak))

/* The compile package owns the status word. */
KORLIX_WEAK void KorlixCompile_init(VamorEnv* env) {
  if (!VamorEnv_has_value(env, KORLIX_COMPILE_STATUS_KEY))
    VamorEnv_set_value(env, KORLIX_COMPILE_STATUS_KEY, KorlixCompileStatus_create());
}
KORLIX_WEAK void KorlixCompile_quit(VamorEnv* env) {
  if (VamorEnv_has_value(env, KORLIX_COMPILE_STATUS_KEY))
    KorlixCompileStatus_destroy(
        static_cast<KorlixCompileStatus*>(VamorEnv_remove_value(env, KORLIX_COMPILE_STATUS_KEY)));
}
KORLIX_WEAK void KorlixCompile_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixCompile_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixTranslate_add_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixTranslate_remove_commands(VamorEnv*) {}
KORLIX_WEAK void KorlixTranslate_quit(VamorEnv*) {}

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

KORLIX_WEAK void Trace_add_commands(VamorEnv*) {}

/* Nothing to write before the monolithic machine exists. */
KORLIX_WEAK void kor_lix_utils_write_flat_model(VamorEnv*, SymbTable*, const char* const*, int,
                                                SexpFsm*, FILE*, PropDb*) {}

/* The SMT add-on normalises expressions through its solver; without it no
   answer is given rather than a guessed one. */
#include "addons/korlix/utils/korlix_drev_services.h"
#include "core/utils/utils.h"

KORLIX_WEAK node_ptr DrevEnc_normalize_expr(DrevEnc*, node_ptr) {
  UTILS_UNREACHABLE_IN("addons/korlix/korlix_standin.cpp", "DrevEnc_normalize_expr");
}
