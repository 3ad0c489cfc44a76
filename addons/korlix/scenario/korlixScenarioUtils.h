// Small helpers shared by the scenario checker's files: the managers of an
// environment, the verbosity, and a line of texts, numbers and nodes
// written on the error stream.
#pragma once

#include <cstdio>

#include "core/node/node.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

class ExprMgr;
class SymbTable;

namespace korlix_scenario {

inline ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
inline SymbTable* symbols(VamorEnv* env) { return static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }
inline StreamMgr* streams(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline MasterPrinter* printer(VamorEnv* env) {
  return static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
}
inline int verbose_level(VamorEnv* env) {
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  return OptsHandler_get_int_option_value(opts, "verbose_level");
}

/* Writes a line made of texts, numbers and nodes on the error stream when
   `on` is set. */
struct Log {
  VamorEnv* env;
  bool on;
  Log& operator<<(const char* text) {
    if (on) std::fputs(text, StreamMgr_get_error_stream(streams(env)));
    return *this;
  }
  Log& operator<<(node_ptr n) {
    if (on) MasterPrinter_print_node(printer(env), StreamMgr_get_error_stream(streams(env)), n);
    return *this;
  }
  Log& operator<<(int v) {
    if (on) std::fprintf(StreamMgr_get_error_stream(streams(env)), "%d", v);
    return *this;
  }
};

}  // namespace korlix_scenario
