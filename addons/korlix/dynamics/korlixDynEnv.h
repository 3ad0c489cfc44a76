// What the dynamics code reaches in an environment: its managers, the
// verbose level, and the stop of the program on an internal inconsistency.
#pragma once

#include "core/node/NodePkg.h"
#include "core/node/node.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace korlix_dyn {

inline ExprMgr* em_of(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
inline NodeMgr* nm_of(VamorEnv* env) { return NodeMgr_get(env); }
inline ErrorMgr* err_of(VamorEnv* env) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
}
inline StreamMgr* streams_of(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline MasterPrinter* wff_of(VamorEnv* env) { return MasterPrinter_get_wff(env); }
inline int verbose_level(VamorEnv* env) {
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  if (opts == nullptr || !OptsHandler_is_option_registered(opts, "verbose_level")) return 0;
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}
inline node_ptr shared(VamorEnv* env, int type, node_ptr a, node_ptr b) {
  return NodeMgr_find_node(nm_of(env), type, a, b);
}

/* The shared literal node of a kind whose value is a text (NUMBER_REAL,
   NUMBER_FRAC). */
inline node_ptr text_literal(VamorEnv* env, int type, const char* text) {
  auto* strings = static_cast<UStringMgr*>(VamorEnv_get_value(env, ENV_STRING_MGR));
  return NodeMgr_find_node(nm_of(env), type, NODE_PTR(ustring_mgr_string_alloc(strings, text)), nullptr);
}

}  // namespace korlix_dyn
