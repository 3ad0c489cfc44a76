// Shared helpers of the property package's own files.
#ifndef CORE_PROP_PROP_INT_H
#define CORE_PROP_PROP_INT_H

#include "core/cinit/opt.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

// Gives the package short ways to reach the services held in the environment: errors, streams,
// options, log and formula printer. Each call looks its service up afresh by key, so nothing is
// cached and the service must be registered before use.
class Prop;

namespace prop_int {

// The cast is unchecked, here and in the helpers below: the value under the key must really have
// the named type.
inline ErrorMgr* errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
inline StreamMgr* streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline OptsHandler_ptr opts(VamorEnv* env) {
  return static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
inline Logger* logger(VamorEnv* env) {
  return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
}
inline MasterPrinter* wff_printer(VamorEnv* env) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
}
// Reads the options handler at each call.
inline bool verbose_gt(VamorEnv* env, int level) { return opt_verbose_level_gt(opts(env), level); }
inline bool verbose_ge(VamorEnv* env, int level) { return opt_verbose_level_ge(opts(env), level); }

/* The source named in the internal-error reports of the package. */
inline constexpr const char* kPropSource = "core/prop/Prop";

}  // namespace prop_int

#endif
