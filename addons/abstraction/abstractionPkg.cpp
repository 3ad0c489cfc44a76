// Start-up and shutdown of the package in one environment.
#include "addons/abstraction/abstractionPkg.h"

#include "addons/abstraction/AbstractionMgr.h"
#include "addons/abstraction/absHybrid.h"
#include "addons/abstraction/abstraction.h"
#include "addons/abstraction/drev/absDrev.h"
#include "addons/core/addonsLog.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/utils/VamorEnv.h"

namespace {

OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }

}  // namespace

void Abstraction_init(VamorEnv* env) {
  AddonsCore_log_package(env, "Initializing the Abstraction package...\n");
  // The environment holds the manager from here on; Abstraction_quit takes it out again and
  // destroys it.
  VamorEnv_set_value(env, ABSTRACTION_MGR_KEY, AbstractionMgr_create(env));
  // Reads the options handler from the environment, so that must be in place before this call.
  Abstraction_init_opts(opts_of(env));
  EnvTimer_create(env, ABSTRACTION_TIMER_MAKE);
  // These two lists receive one snapshot each per machine abstracted with the "allsmt" engine, one
  // for INIT and one for TRANS.
  MtimerList_create(env, ABSTRACTION_DREV_INIT_CUBES);
  MtimerList_create(env, ABSTRACTION_DREV_TRANS_CUBES);
  EnvTimer_create(env, ABSTRACTION_HYBRID_BA2BDD_TIMER);
  EnvTimer_create(env, ABSTRACTION_HYBRID_QE_TIMER);
}

void Abstraction_quit(VamorEnv* env) {
  AddonsCore_log_package(env, "Quitting the Abstraction package...\n");
  // Undoes Abstraction_init; each timer or list created there needs its matching destroy call
  // here, under the same key.
  Abstraction_quit_opts(opts_of(env));
  EnvTimer_destroy(env, ABSTRACTION_HYBRID_BA2BDD_TIMER);
  EnvTimer_destroy(env, ABSTRACTION_HYBRID_QE_TIMER);
  MtimerList_destroy(env, ABSTRACTION_DREV_INIT_CUBES);
  MtimerList_destroy(env, ABSTRACTION_DREV_TRANS_CUBES);
  EnvTimer_destroy(env, ABSTRACTION_TIMER_MAKE);
  // Goes last. The stored pointer is first removed from the environment and then destroyed, so no
  // dangling entry stays behind under the key.
  AbstractionMgr_destroy(static_cast<AbstractionMgr*>(VamorEnv_remove_value(env, ABSTRACTION_MGR_KEY)));
}

void Abstraction_print_make_timer(VamorEnv* env, FILE* file) { EnvTimer_print(env, ABSTRACTION_TIMER_MAKE, file); }
void Abstraction_Drev_print_timers(VamorEnv* env, FILE* file) {
  MtimerList_print(env, ABSTRACTION_DREV_INIT_CUBES, file);
  MtimerList_print(env, ABSTRACTION_DREV_TRANS_CUBES, file);
}
// Requires Abstraction_init to have run, since the timers are found by key.
void Abstraction_Hybrid_print_timers(VamorEnv* env, FILE* file) {
  EnvTimer_print(env, ABSTRACTION_HYBRID_BA2BDD_TIMER, file);
  EnvTimer_print(env, ABSTRACTION_HYBRID_QE_TIMER, file);
}
