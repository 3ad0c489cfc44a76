// The SMT add-on package: life cycle, options and the SMT-model flag.
#include "addons/drevlin/drevPkg.h"

#include "addons/drevlin/bmc/drevBmcLtl.h"
#include <utility>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/drevlin/exec/SMTEvaluator.h"
#include "addons/drevlin/exec/SMTPartialTraceExecutor.h"
#include "addons/drevlin/simulate/drevSimulate.h"
#include "core/bmc/bmc.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileStages.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/compile/type_checking/TypeChecker.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_types.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/parser/parser.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/eval/BaseEvaluator.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

const char* const OPT_NATIVE_WORD_SUPPORT = "drev_native_word_support";
const char* const OPT_DUMP_FORMAT = "drev_dump_format";
const char* const OPT_INITIALIZED = "__drev_options_initialized__";
const char* const OPT_DUMP_FRAC_AS_FLOAT = "drev_dump_frac_as_float";

OptsHandler* opts_of(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
StreamMgr* streams_of(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

void log_if_verbose(VamorEnv* env, const char* text) {
  if (opt_verbose_level_gt(opts_of(env), 0))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "%s", text);
}

TraceMgr* trace_mgr_of(VamorEnv* env) { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }

/* Destroys the global encoder, first giving the trace manager back the
   framework's evaluator when its evaluator works over that encoder. */
void release_global_encoding(VamorEnv* env) {
  DrevEnc* enc = DrevEnc_get_global_encoding(env);
  if (enc == nullptr) return;
  if (TraceMgr* traces = trace_mgr_of(env)) {
    auto* smt = dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces));
    if (smt != nullptr && smt->enc == enc) TraceMgr_set_evaluator(traces, BaseEvaluator_create());
  }
  DrevEnc_quit_global_encoding(env);
}

/* Whether the trace manager's "smt" executors are those of the encoder. */
bool smt_executors_over(VamorEnv* env, DrevEnc* enc) {
  TraceMgr* traces = trace_mgr_of(env);
  if (traces == nullptr || enc == nullptr) return false;
  auto* complete = dynamic_cast<SMTCompleteTraceExecutor*>(TraceMgr_get_complete_trace_executor(traces, "smt"));
  return complete != nullptr && complete->enc == enc;
}

/* Registers the SMT trace executors over the encoder and the environment's
   expression machine (they replace any registered under their names). */
void register_smt_executors(VamorEnv* env, DrevEnc* enc) {
  TraceMgr* traces = trace_mgr_of(env);
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  if (traces == nullptr || fsm == nullptr) return;
  TraceMgr_register_complete_trace_executor(traces, "smt", "SMT complete trace execution",
                                            SMTCompleteTraceExecutor_create(fsm, enc));
  TraceMgr_register_partial_trace_executor(traces, "smt", "SMT partial trace execution (no restart)",
                                           SMTPartialTraceExecutor_create(fsm, enc, false));
  TraceMgr_register_partial_trace_executor(traces, "smt_r", "SMT partial trace execution (restart)",
                                           SMTPartialTraceExecutor_create(fsm, enc, true));
}

/* What the package keeps per environment besides the global encoder: the
   numbering of the encoders' determinisation layers and the state of the
   SMT simulation. The memos of the SMT LTL tableau and SERE ranges are set
   up and released here too once that engine is part of the program. */
void init_engine_state(VamorEnv* env) {
  drev_enc_reset_det_layer_counter(env);
  drev_simulate_init(env);
  drev_bmc_init_memos(env);
}

/* The simulation's layer goes from the global encoder before the encoder
   itself goes. */
void quit_engine_state(VamorEnv* env) {
  drev_bmc_quit_memos(env);
  drev_simulate_quit(env);
  drev_enc_reset_det_layer_counter(env);
}

}  // namespace

/* ------------------------------------------------------------- package life */

void DrevPkg_init(VamorEnv* env) {
  if (VamorEnv_get_flag(env, DREV_PKG_INITIALIZED)) return;
  log_if_verbose(env, "Initializing the Drevlin package...\n");
  DrevPkg_init_options(env);
  init_engine_state(env);
  VamorEnv_set_flag(env, DREV_PKG_INITIALIZED, true);
}

void DrevPkg_quit(VamorEnv* env) {
  if (!VamorEnv_get_flag(env, DREV_PKG_INITIALIZED)) return;
  log_if_verbose(env, "Quitting the Drevlin package...\n");
  quit_engine_state(env);
  VamorEnv_remove_flag(env, DREV_PKG_INITIALIZED);
  DrevPkg_reset_smt_model_built(env);
  release_global_encoding(env);
}

void DrevPkg_init_options(VamorEnv* env) {
  OptsHandler* opts = opts_of(env);
  if (OptsHandler_is_option_registered(opts, OPT_INITIALIZED) &&
      OptsHandler_get_bool_option_value(opts, OPT_INITIALIZED))
    return;
  static const Opts_EnumRec dump_formats[] = {{"drevlin", DREV_DUMP_DREVLIN}, {"smtlib", DREV_DUMP_SMTLIB}};
  OptsHandler_register_bool_option(opts, OPT_NATIVE_WORD_SUPPORT, true, true);
  OptsHandler_register_enum_option(opts, OPT_DUMP_FORMAT, "drevlin", dump_formats, 2, true);
  OptsHandler_register_bool_option(opts, OPT_INITIALIZED, true, false);
  OptsHandler_register_bool_option(opts, OPT_DUMP_FRAC_AS_FLOAT, false, true);
  Bmc_init_opt(env);
}

bool DrevPkg_get_native_word_support(OptsHandler* opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_NATIVE_WORD_SUPPORT);
}
bool DrevPkg_get_dump_frac_as_float(OptsHandler* opts) {
  return OptsHandler_get_bool_option_value(opts, OPT_DUMP_FRAC_AS_FLOAT);
}
int DrevPkg_get_dump_format(OptsHandler* opts) { return OptsHandler_get_enum_option_value(opts, OPT_DUMP_FORMAT); }

/* -------------------------------------------------------------- SMT model */

int DrevPkg_check_smt_model_built(VamorEnv* env, FILE* out) {
  if (VamorEnv_has_flag(env, ENV_DREV_IS_BUILT) && VamorEnv_get_flag(env, ENV_DREV_IS_BUILT)) return 0;
  if (out != nullptr) std::fprintf(out, "SMT model not built. Use the 'go_drev' command.\n");
  return 1;
}

void DrevPkg_set_smt_model_built(VamorEnv* env) {
  // A stale encoder (of a model built before) would be lost under the new
  // one; a rebuild starts from nothing, and executors over the old encoder
  // are made again over the new one.
  const bool executors = smt_executors_over(env, DrevEnc_get_global_encoding(env));
  release_global_encoding(env);
  DrevEnc_init_global_encoding(env);
  if (executors) register_smt_executors(env, DrevEnc_get_global_encoding(env));
  VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, true);
}

int DrevPkg_build_smt_model(VamorEnv* env, bool force) {
  CompileStatus_ptr status = Compile_get_status(env);
  const std::pair<bool, const char*> steps[] = {{!CompileStatus_get_read_model(status), "read_model"},
                                                {!CompileStatus_get_flatten_hierarchy(status), "flatten_hierarchy"},
                                                {!CompileStatus_get_encode_variables(status), "encode_variables"}};
  for (const auto& [missing, command] : steps)
    if (missing && Cmd_execute_command_line(env, command) != 0) return 1;
  if (DrevPkg_check_smt_model_built(env, nullptr) != 0) DrevPkg_set_smt_model_built(env);
  DrevEnc* enc = DrevEnc_get_global_encoding(env);
  DrevPkg_install_smt_evaluator(env, enc);
  OptsHandler* opts = opts_of(env);
  if (!opt_cone_of_influence(opts) || force) {
    // The executors run over the expression machine of the whole model.
    if (VamorEnv_get_value(env, ENV_SEXP_FSM) == nullptr && Cmd_execute_command_line(env, "build_flat_model") != 0)
      return 1;
    register_smt_executors(env, enc);
  } else if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)),
               "Construction of DREV model is delayed due to use of COI\n");
  }
  return 0;
}

void DrevPkg_reset_smt_model_built(VamorEnv* env) { VamorEnv_set_flag(env, ENV_DREV_IS_BUILT, false); }

void DrevPkg_install_smt_evaluator(VamorEnv* env, DrevEnc* enc) {
  if (TraceMgr* traces = trace_mgr_of(env)) TraceMgr_set_evaluator(traces, SMTEvaluator_create(enc));
}

/* ------------------------------------------------------ normalisation */

namespace {

ErrorMgr* errmgr_of(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

/* The expression normalised through a temporary encoder made over the
   environment's BDD encoder (which must exist), destroyed on every way out;
   false when an error report came back. */
bool normalize_through_temporary(VamorEnv* env, const DrevEncConfigEntry* config, node_ptr expr, node_ptr* result) {
  auto* bdd = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  DrevEnc* enc = DrevEnc_copy_with_config(bdd, false, config);
  const bool ok = ErrorMgr_protect(errmgr_of(env), [&] { *result = DrevEnc_normalize_expr(enc, expr); });
  DrevEnc_destroy(enc);
  return ok;
}

}  // namespace

node_ptr DrevPkg_normalize_expr(VamorEnv* env, node_ptr expr, const DrevEncConfigEntry* config) {
  // The framework's message names the missing step; the error stops the
  // caller, which has no expression to go on with.
  if (Compile_check_if_encoding_was_built(env, StreamMgr_get_error_stream(streams_of(env))) != 0)
    ErrorMgr_exit(errmgr_of(env), 1);
  node_ptr result = nullptr;
  if (!normalize_through_temporary(env, config, expr, &result)) ErrorMgr_exit(errmgr_of(env), 1);
  return result;
}

int DrevPkg_normalize_expr_command(VamorEnv* env, SymbTable* st, const char* text) {
  StreamMgr* streams = streams_of(env);
  FILE* errs = StreamMgr_get_error_stream(streams);
  if (Compile_check_if_encoding_was_built(env, errs) != 0) return 1;
  node_ptr parsed = nullptr;
  if (text == nullptr || Parser_read_simple_expr_from_string(env, text, &parsed) != 0 || parsed == nullptr ||
      node_get_type(parsed) != SIMPWFF)
    return 1;
  node_ptr expr = nullptr;
  SymbType_ptr type = nullptr;
  if (!ErrorMgr_protect(errmgr_of(env), [&] {
        expr = Compile_FlattenExpr(st, car(parsed), nullptr);
        type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), expr, nullptr);
      }))
    return 1;
  const bool words = DrevPkg_get_native_word_support(opts_of(env));
  auto* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  if (type == nullptr || !(SymbType_is_boolean(type) || (words && SymbType_is_word(type)))) {
    std::fprintf(errs, "Cannot normalize expression '");
    MasterPrinter_print_node(printer, errs, expr);
    std::fprintf(errs, "'\n");
    return 1;
  }
  node_ptr result = nullptr;
  if (!normalize_through_temporary(env, nullptr, expr, &result)) return 1;
  FILE* out = StreamMgr_get_output_stream(streams);
  std::fprintf(out, "Normalized expression:");
  MasterPrinter_print_node(printer, out, result);
  std::fprintf(out, "\n\n");
  return 0;
}
