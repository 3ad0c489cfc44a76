/* What the trace package's files share: the managers of an environment. */
#ifndef CORE_TRACE_TRACE_INT_H
#define CORE_TRACE_TRACE_INT_H

#include "core/cinit/opt.h"
#include "core/node/node.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace trace_int {

// Typed access to the managers registered in an environment: each accessor looks one up by its key
// and casts the untyped result. The cast checks nothing, so a key and the type it is cast to must
// stay in step with whatever registered the value.
inline ErrorMgr* errmgr(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
inline OptsHandler_ptr opts(VamorEnv* env) {
  return static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
inline Logger* logger(VamorEnv* env) {
  return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
}
inline StreamMgr* streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline NodeMgr_ptr nodes(VamorEnv* env) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR));
}
inline MasterPrinter_ptr wff_printer(VamorEnv* env) {
  return static_cast<MasterPrinter_ptr>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
}
// True only when the options handler exists, its verbose level reaches `level` and a logger is
// present, so a caller that gets true may use logger(env) without a null test. The order matters:
// the handler is tested before its level is read.
inline bool verbose_at_least(VamorEnv* env, int level) {
  OptsHandler_ptr o = opts(env);
  return o != nullptr && get_verbose_level(o) >= level && logger(env) != nullptr;
}
/* The node printed by the wff printer (an owned std::string). */
std::string sprint(VamorEnv* env, node_ptr n);

}  // namespace trace_int

#endif
