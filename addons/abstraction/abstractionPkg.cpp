// Start-up and shutdown of the package in one environment.
#include "addons/abstraction/abstractionPkg.h"

#include "addons/core/addonsLog.h"

void AbstractionPkg_init(VamorEnv* env) { AddonsCore_log_package(env, "Initializing the Abstraction package...\n"); }
void AbstractionPkg_quit(VamorEnv* env) { AddonsCore_log_package(env, "Quitting the Abstraction package...\n"); }
