// The environment services the abstraction-based BMC files share.
#pragma once

#include "core/cinit/opt.h"
#include "core/node/node.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/ExprTime.h"

// Typed access to the services an environment stores as untyped pointers under fixed keys. Each
// getter makes one lookup and one cast, without creating or checking anything, so the package
// behind a key must have been set up first. The verbosity test reads its level through the options
// getter, which lets callers skip costly printing.
class OptsHandler;

inline NodeMgr_ptr absbmc_nodes(VamorEnv* env) { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
inline ExprMgr* absbmc_exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
inline MasterPrinter* absbmc_wff_printer(VamorEnv* env) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
}
inline StreamMgr* absbmc_streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline ErrorMgr* absbmc_errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
inline Logger* absbmc_logger(VamorEnv* env) { return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)); }
inline OptsHandler* absbmc_options(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
inline bool absbmc_verbose_ge(VamorEnv* env, int level) { return opt_verbose_level_ge(absbmc_options(env), level); }

/* "%s:%d:%s: reached invalid code\n", exit status 4. */
[[noreturn]] inline void absbmc_invalid_code(VamorEnv*, const char* file, int line, const char* function) {
  // File, line and function are passed in by the caller, so the message names the place that
  // failed rather than this helper.
  Utils_reached_invalid_code(file, line, function);
}
