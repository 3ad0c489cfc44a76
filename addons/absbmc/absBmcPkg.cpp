// Start-up and shutdown of the package in one environment.
#include "addons/absbmc/absBmcPkg.h"

#include "addons/core/addonsLog.h"

void AbsBmc_init(VamorEnv* env) { AddonsCore_log_package(env, "Initializing the AbsBmc package...\n"); }
void AbsBmc_quit(VamorEnv* env) { AddonsCore_log_package(env, "Quitting the AbsBmc package...\n"); }
