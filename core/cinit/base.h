// The runtime services the start-up and the command interpreter stand on.
#pragma once

#include <utility>

#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/cmd/cmdGetopt.h"

// Runs `work` under a recovery point of the environment's error manager:
// true when a report resumed there (the work was abandoned).
template <class F>
bool cinit_run_protected(VamorEnv* env, F&& work) {
  auto* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  return !ErrorMgr_protect(errmgr, std::forward<F>(work));
}
