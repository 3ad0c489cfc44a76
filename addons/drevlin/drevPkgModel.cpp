// The SMT add-on's operations on the environment's SMT model: writing it in
// the solver's input format, and simulating it (picking a first state,
// extending the current trace, telling which constraints hold in its last
// state). Each works on the global SMT encoder and the environment's
// expression state machine, and first checks that the SMT model is built.
#include <cstdio>
#include <string>
#include <vector>

#include "addons/drevlin/drevPkg.h"
#include "addons/drevlin/drevlinWrite.h"
#include "addons/drevlin/exec/drevExecUtils.h"
#include "addons/drevlin/simulate/drevSimulate.h"
#include "core/cinit/opt.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compileCone.h"
#include "core/compile/compileOutput.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/printers/printers.h"
#include "core/opt/OptsHandler.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/array.h"

namespace {

const char* const kWriterLayer = "________DREVLIN_______LAYER_____";

template <typename T>
T* env_value(VamorEnv* env, const char* key) {
  return static_cast<T*>(VamorEnv_get_value(env, key));
}
StreamMgr* streams(VamorEnv* env) { return env_value<StreamMgr>(env, ENV_STREAM_MANAGER); }
FILE* errors(VamorEnv* env) { return StreamMgr_get_error_stream(streams(env)); }
bool verbose(VamorEnv* env) { return opt_verbose_level_gt(env_value<OptsHandler>(env, ENV_OPTS_HANDLER), 0); }
Logger* logger(VamorEnv* env) { return env_value<Logger>(env, ENV_LOGGER); }
SexpFsm* scalar_fsm(VamorEnv* env) { return env_value<SexpFsm>(env, ENV_SEXP_FSM); }

/* The constraint text parsed as a simple expression and flattened; null
   without a text; false after the parse error. */
bool parse_constraint(VamorEnv* env, SymbTable* st, const char* text, node_ptr* out) {
  *out = nullptr;
  if (text == nullptr) return true;
  node_ptr e = Compile_parse_simple_expression(env, st, text);
  if (e == nullptr) {
    StreamMgr_print_error(streams(env), "Parsing error: expected a simple expression.\n");
    return false;
  }
  *out = Compile_FlattenExpr(st, e, nullptr);
  return true;
}

/* The SMT model and the machine the simulation runs on; false after the
   message when either is missing. */
bool simulation_setup(VamorEnv* env, DrevEnc** enc, SexpFsm** fsm) {
  if (DrevPkg_check_smt_model_built(env, errors(env)) != 0) return false;
  *enc = DrevEnc_get_global_encoding(env);
  *fsm = scalar_fsm(env);
  if (*fsm != nullptr) return true;
  StreamMgr_print_error(streams(env), "The scalar FSM has not been built yet.\n");
  return false;
}

void print_current_trace(VamorEnv* env) {
  TraceMgr* mgr = env_value<TraceMgr>(env, ENV_TRACE_MGR);
  const int index = TraceMgr_get_current_trace_number(mgr);
  if (index >= 0) TraceMgr_execute_plugin(mgr, nullptr, TraceMgr_get_default_plugin(mgr), index);
}

}  // namespace

/* The model is written for two steps, so that the file holds the initial
   condition, the invariant at both steps and one transition between them:
   the transition system, not a longer unrolling of it. */
int DrevPkg_write_smt_model(VamorEnv* env, BeFsm* fsm, const char* filename) {
  if (DrevPkg_check_smt_model_built(env, errors(env)) != 0) return 1;
  if (verbose(env)) Logger_log(logger(env), "Writing SMT model into file \"%s\"..", filename ? filename : "stdout");
  // written aside: a model cut short (a full disk) must not take the name
  CompileOutput output(env, filename != nullptr ? filename : "");
  if (!output.open(false)) {
    std::fprintf(errors(env), "Unable to open file \"%s\".\n", filename);
    return 1;
  }
  FILE* out = output.file();
  DrevEnc* enc = DrevEnc_get_global_encoding(env);
  SymbTable* st = BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc));
  SymbLayer* layer = SymbTable_create_layer(st, kWriterLayer, INSERT_LOW);
  // The layers of the model are those its Boolean-expression encoding holds.
  const std::vector<const char*>& committed = BaseEnc_get_committed_layer_names(BeFsm_get_be_encoding(fsm));
  array_t* names = array_alloc(const char*, static_cast<int>(committed.size()));
  for (const char* n : committed)
    if (std::string(n) != kWriterLayer) array_insert_last(const char*, names, n);
  auto* flat = env_value<FlatHierarchy>(env, ENV_FLAT_HIERARCHY);
  SexpFsm* sexp = scalar_fsm(env);
  FlatHierarchy* H = sexp != nullptr ? SexpFsm_get_hierarchy(sexp) : flat;
  const bool ok = ErrorMgr_protect(env_value<ErrorMgr>(env, ENV_ERROR_MANAGER), [&] {
    drevlin_write_model(out, out, enc, layer, names, nullptr, nullptr, H, 0, 2);
  });
  array_free(names);
  SymbTable_remove_layer(st, layer);
  if (verbose(env)) Logger_log(logger(env), ".. done.\n");
  if (!ok) return 1;
  if (!output.commit(false)) {
    std::fprintf(errors(env), "Unable to write file \"%s\".\n", output.shown_name());
    return 1;
  }
  return 0;
}

int DrevPkg_pick_state(VamorEnv* env, const char* constraint, int mode, bool show_all, bool print_trace) {
  DrevEnc* enc = nullptr;
  SexpFsm* fsm = nullptr;
  if (!simulation_setup(env, &enc, &fsm)) return 1;
  node_ptr c = nullptr;
  if (!parse_constraint(env, BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)), constraint, &c)) return 1;
  if (drev_simulate_pick_state(fsm, enc, c, mode, show_all) < 0) {
    StreamMgr_print_error(streams(env), c != nullptr ? "No trace: constraint and initial state are inconsistent\n"
                                                     : "No trace: initial state is inconsistent\n");
    return 1;
  }
  if (print_trace) print_current_trace(env);
  return 0;
}

int DrevPkg_simulate(VamorEnv* env, const char* constraint, bool is_next, int steps, int mode, bool show_all,
                     bool print_trace) {
  DrevEnc* enc = nullptr;
  SexpFsm* fsm = nullptr;
  if (!simulation_setup(env, &enc, &fsm)) return 1;
  Trace_ptr trace = drev_simulate_get_current_trace(env);
  if (trace == nullptr) {
    StreamMgr_print_error(streams(env), "No current trace: a state must be picked first.\n");
    return 1;
  }
  node_ptr c = nullptr;
  if (!parse_constraint(env, BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)), constraint, &c)) return 1;
  const unsigned before = Trace_get_length(trace);
  drev_simulate(fsm, enc, c, is_next, nullptr, steps, mode, show_all);
  if (print_trace) print_current_trace(env);
  // a deadlock before the last step asked for is a failure
  return Trace_get_length(trace) - before == static_cast<unsigned>(steps) ? 0 : 1;
}

void DrevPkg_print_constraints(VamorEnv* env, NodeList_ptr constraints, FILE* out, bool verbose_table) {
  DrevEnc* enc = nullptr;
  SexpFsm* fsm = nullptr;
  if (!simulation_setup(env, &enc, &fsm)) return;
  Trace_ptr trace = drev_simulate_get_current_trace(env);
  if (trace == nullptr) {
    StreamMgr_print_error(streams(env), "No current trace: a state must be picked first.\n");
    return;
  }
  node_ptr last = drev_exec_step(trace, Trace_last_iter(trace), TRACE_ITER_SF_VARS);
  const std::vector<bool> truth = drev_simulate_check_feasible_constraints(fsm, enc, constraints, last);
  auto* printer = env_value<MasterPrinter>(env, ENV_WFF_PRINTER);
  if (verbose_table) std::fprintf(out, "#num\ttruth\tconstraint\n");
  int i = 0;
  for (ListIter_ptr it = NodeList_first_iter(constraints); !NodeListIter_is_end(it); it = NodeListIter_next(it), ++i) {
    if (!verbose_table) {
      std::fprintf(out, "%d", truth[static_cast<size_t>(i)] ? 1 : 0);
      continue;
    }
    std::fprintf(out, "%d\t%d\t", i, truth[static_cast<size_t>(i)] ? 1 : 0);
    MasterPrinter_print_node(printer, out, NodeList_elem_at(constraints, it));
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\n");
}
