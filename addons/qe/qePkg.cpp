// Start-up and shutdown of the package in one environment.
#include "addons/qe/qePkg.h"

#include "addons/core/addonsLog.h"

void QePkg_init(VamorEnv* env) { AddonsCore_log_package(env, "Initializing the QE package...\n"); }
void QePkg_quit(VamorEnv* env) { AddonsCore_log_package(env, "Quitting the QE package...\n"); }
