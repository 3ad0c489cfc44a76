// Start-up and shutdown of the package in one environment.
#include "addons/qe/qePkg.h"

#include <cstdint>

#include "addons/core/addonsLog.h"
#include "addons/qe/qeOptions.h"
#include "addons/qe/qeWalkers.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/VamorEnv.h"

namespace {

// Key of the dump counter in the environment; both index functions below go through it.
constexpr const char* kOutputIdx = "qe.output_idx";
constexpr const char* kCubesTimer = "qe_drev_mtimer_cubes";

OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }

}  // namespace

// QePkg_quit undoes these steps in reverse order; the options handler must already be in the
// environment.
void QePkg_init(VamorEnv* env) {
  AddonsCore_log_package(env, "Initializing the QE package...\n");
  Qe_register_walkers(env);
  Mtimer_create(env, kCubesTimer);
  Qe_register_options(opts_of(env));
  // the number of the next dumped problem file, held as the value itself
  VamorEnv_set_value(env, kOutputIdx, reinterpret_cast<void*>(static_cast<intptr_t>(1)));
}

void QePkg_quit(VamorEnv* env) {
  AddonsCore_log_package(env, "Quitting the QE package...\n");
  // The number is stored in the pointer itself, so there is no memory to free.
  if (VamorEnv_has_value(env, kOutputIdx)) VamorEnv_remove_value(env, kOutputIdx);
  Qe_unregister_options(opts_of(env));
  if (VamorEnv_has_value(env, kCubesTimer)) Mtimer_destroy(env, kCubesTimer);
  Qe_unregister_walkers(env);
}

// Reading does not consume the number: until it is advanced, repeated calls give the same one, so
// a failed dump's number is used again.
int QePkg_next_output_index(VamorEnv* env) {
  return static_cast<int>(reinterpret_cast<intptr_t>(VamorEnv_get_value(env, kOutputIdx)));
}
void QePkg_advance_output_index(VamorEnv* env) {
  // The integer makes a round trip through the pointer: 1 is read, 2 is stored.
  VamorEnv_set_value(env, kOutputIdx, reinterpret_cast<void*>(static_cast<intptr_t>(QePkg_next_output_index(env) + 1)));
}
