// Running executors over registered traces.
#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/trace/traceInt.h"

using namespace trace_int;

// Runs an executor on one trace or on a range of the trace manager's traces, giving 0 for success
// and 1 for failure. A complete trace is refused unless it passes the completeness check against
// the model's variables. A partial trace skips that check, and the run found for it is registered
// as a new trace. Ranges stop at the first failure.
int TraceMgr_execute_complete_trace(VamorEnv* env, Trace_ptr trace, CompleteTraceExecutor* executor) {
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  if (fsm == nullptr || !Trace_is_complete(trace, SexpFsm_get_vars_list(fsm), true)) {
    StreamMgr_print_error(streams(env), "Error: cannot execute incomplete trace.\n");
    return 1;
  }
  if (opts(env) != nullptr && get_verbose_level(opts(env)) > 0)
    Logger_log(logger(env), "Executing trace of length %d\n", Trace_get_length(trace));
  return CompleteTraceExecutor_execute(executor, trace, nullptr) ? 0 : 1;
}

int TraceMgr_execute_partial_trace(VamorEnv* env, Trace_ptr trace, PartialTraceExecutor* executor,
                                   NodeList_ptr language) {
  if (opts(env) != nullptr && get_verbose_level(opts(env)) > 0)
    Logger_log(logger(env), "Executing trace of length %d\n", Trace_get_length(trace));
  Trace_ptr result = PartialTraceExecutor_execute(executor, trace, language, nullptr);
  // No run was found, so nothing is registered.
  if (result == nullptr) return 1;
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  const int index = TraceMgr_register_trace(mgr, result);
  // The manager counts from 0 and the user from 1: index 4 is reported as 5.
  StreamMgr_print_output(streams(env), "-- New complete trace is stored at %d index.\n", index + 1);
  return 0;
}

int TraceMgr_execute_complete_traces(TraceMgr_ptr self, CompleteTraceExecutor* executor, int first, int last) {
  // Bounds are 1-based and inclusive: 2 to 3 reads indexes 1 and 2. An empty range returns 0.
  for (int i = first; i <= last; ++i)
    if (TraceMgr_execute_complete_trace(self->environment(), TraceMgr_get_trace_at_index(self, i - 1), executor) != 0)
      return 1;
  return 0;
}

int TraceMgr_execute_partial_traces(TraceMgr_ptr self, PartialTraceExecutor* executor, int first, int last) {
  VamorEnv* env = self->environment();
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(env, ENV_SEXP_FSM));
  if (fsm == nullptr) return 1;
  NodeList_ptr language = SexpFsm_get_symbols_list(fsm);
  // When a trace fails, those already registered for earlier ones stay in the manager.
  for (int i = first; i <= last; ++i)
    if (TraceMgr_execute_partial_trace(env, TraceMgr_get_trace_at_index(self, i - 1), executor, language) != 0)
      return 1;
  return 0;
}
