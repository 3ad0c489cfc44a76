// Shared helpers of the state-machine package's own files.
#ifndef CORE_FSM_FSM_INT_H
#define CORE_FSM_FSM_INT_H

#include "core/cinit/opt.h"
#include "core/node/node.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

class BoolEncClient;
class SymbLayer;

namespace fsm_int {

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
inline ExprMgr_ptr exprs(VamorEnv* env) {
  return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
}
inline bool verbose_gt(VamorEnv* env, int level) { return opt_verbose_level_gt(opts(env), level); }

/* The source named in the internal-error reports of the package. */
inline constexpr const char* kFsmSource = "core/fsm/SexpFsm";

/* Sets the current input line for a scope and restores it on every way
   out. */
class LineScope {
 public:
  explicit LineScope(int line) : saved_(vamor_yylineno) { vamor_yylineno = line; }
  ~LineScope() { vamor_yylineno = saved_; }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  int saved_;
};

}  // namespace fsm_int

#endif
