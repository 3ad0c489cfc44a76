// Small helpers shared by the scenario checker's files: the managers of an
// environment, the verbosity, a line of texts, numbers and nodes written on
// the error stream, and the refusal of a faulty scenario file.
#pragma once

#include <cstdio>

#include "core/node/node.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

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

/* A fault of the scenario file (read as the input file), told with the
   file and the line of the definition where it lies (none for 0), the
   nodes printed at the format's %N; it ends the command. */
template <class... Nodes>
[[noreturn]] void refuse(VamorEnv* env, int line, const char* fmt, Nodes... nodes) {
  auto* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  vamor_yylineno = line;
  ErrorMgr_start_error(errmgr);
  StreamMgr_nprint_error(streams(env), printer(env), fmt, nodes...);
  ErrorMgr_finish_error(errmgr);
  UTILS_UNREACHABLE_IN("korlixScenarioUtils", "refuse");
}

}  // namespace korlix_scenario
