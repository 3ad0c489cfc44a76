// What the add-on packages log when they start and stop: one line above
// verbose level 0.
#pragma once

#include "core/opt/OptsHandler.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

inline void AddonsCore_log_package(VamorEnv* env, const char* text) {
  Logger_log_if_verbose(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)),
                        static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)), 1, "%s", text);
}
