// Shared helpers of the compile package's own files.
#ifndef CORE_COMPILE_COMPILE_INT_H
#define CORE_COMPILE_COMPILE_INT_H

#include <functional>

#include "core/cinit/opt.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

class SymbTable;

namespace compile_int {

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

/* Sets the current input line for a scope and restores it on every way
   out, so that an error leaves no stale line behind. */
class LineScope {
 public:
  explicit LineScope(int line) : saved_(vamor_yylineno) { vamor_yylineno = line; }
  ~LineScope() { vamor_yylineno = saved_; }
  LineScope(const LineScope&) = delete;
  LineScope& operator=(const LineScope&) = delete;

 private:
  int saved_;
};

}  // namespace compile_int

class FlatHierarchy;


/* Calls `f` on each formula of the flat hierarchy's state machine, in this
   order: INIT, INVAR, TRANS, the input constraint, JUSTICE, COMPASSION
   (those present), then for every variable of the default layer class the
   assignments v := a, init(v) := b and next(v) := c that exist. */
void compile_foreach_fsm_formula(SymbTable* st, FlatHierarchy* fh, const std::function<void(node_ptr)>& f);

/* The order written after `encode_variables` when "output_order_file" is
   set and "enable_reorder" is off (0, or the write's status). */
int compile_write_order_after_encoding(VamorEnv* env);
void compile_add_order_commands(VamorEnv* env);
/* write_coi_model (compileWriteCoi.cpp). */
void compile_add_coi_commands(VamorEnv* env);

#endif
