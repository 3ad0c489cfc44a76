// The bases of the trace executors and their consistency checks.
#include "core/trace/exec/TraceExecutor.h"

#include "core/trace/TraceStep.h"
#include "core/trace/TraceUtils.h"
#include "core/trace/traceInt.h"
#include "core/utils/utils.h"

using namespace trace_int;

// Holds the settings and dispatch shared by the trace executors, and the checks that can be run on
// their traces. The free functions forward to the virtual execute methods, whose base versions end
// in UTILS_UNREACHABLE, so a usable executor overrides them. The loopback check walks two traces
// side by side, and the define check relies on the evaluation in TraceUtils. Findings are printed
// to the executor's error stream and also returned as a bool.
int TraceExecutor_get_verbosity(const TraceExecutor* self) { return self->verbosity; }
void TraceExecutor_set_verbosity(TraceExecutor_ptr self, int verbosity) { self->verbosity = verbosity; }
FILE* TraceExecutor_get_output_stream(const TraceExecutor* self) {
  // The fallback is looked up on each call, so an executor without its own stream follows a change
  // in the stream manager.
  return self->out != nullptr ? self->out : StreamMgr_get_output_stream(streams(self->environment()));
}
void TraceExecutor_set_output_stream(TraceExecutor_ptr self, FILE* out) { self->out = out; }
FILE* TraceExecutor_get_error_stream(const TraceExecutor* self) {
  return self->err != nullptr ? self->err : StreamMgr_get_error_stream(streams(self->environment()));
}
void TraceExecutor_set_error_stream(TraceExecutor_ptr self, FILE* err) { self->err = err; }

bool CompleteTraceExecutor::execute(Trace_ptr, int*) { UTILS_UNREACHABLE("trace/exec/TraceExecutor.cpp"); }
Trace_ptr PartialTraceExecutor::execute(Trace_ptr, NodeList_ptr, int*) {
  UTILS_UNREACHABLE("trace/exec/TraceExecutor.cpp");
}

CompleteTraceExecutor_ptr CompleteTraceExecutor_create(VamorEnv* env) { return new CompleteTraceExecutor(env); }
void CompleteTraceExecutor_destroy(CompleteTraceExecutor_ptr self) { delete self; }
// The TraceMgr_execute functions pass a null n_steps, so implementations must accept it.
bool CompleteTraceExecutor_execute(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* n_steps) {
  return self->execute(trace, n_steps);
}
void PartialTraceExecutor_destroy(PartialTraceExecutor_ptr self) { delete self; }
Trace_ptr PartialTraceExecutor_execute(PartialTraceExecutor_ptr self, Trace_ptr trace, NodeList_ptr language,
                                       int* n_steps) {
  return self->execute(trace, language, n_steps);
}

namespace {

// Only the state variables of the first trace are compared, by node pointer. A variable outside
// the language of the second trace makes the states differ.
bool same_state(Trace_ptr a, TraceIter sa, Trace_ptr b, TraceIter sb) {
  node_ptr v;
  NodeList_ptr vars = Trace_get_s_vars(a);
  for (ListIter_ptr i = NodeList_first_iter(vars); !NodeListIter_is_end(i); i = NodeListIter_next(i)) {
    v = NodeList_elem_at(vars, i);
    if (!Trace_symbol_in_language(b, v)) return false;
    if (Trace_step_get_value(a, sa, v) != Trace_step_get_value(b, sb, v)) return false;
  }
  return true;
}

// The walked trace supplies the loopback flags and the other one the states. A partial trace may
// lack values, so its flags are judged on the completed trace; a complete trace is passed as both.
bool check_loops(TraceExecutor_ptr self, Trace_ptr walked, Trace_ptr against) {
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "now checking loopbacks...\n");
  int n = 1;
  TraceIter b = Trace_first_iter(against);
  for (TraceIter a = Trace_first_iter(walked); a != TRACE_END_ITER; a = Trace_iter_get_next(a), ++n) {
    // A trace with fewer steps than the walked one fails here without a message; extra steps are
    // accepted.
    if (b == TRACE_END_ITER) return false;
    // A loopback step must have the same state as the last step. With four steps and a flag on
    // step 2, states 2 and 4 of the second trace are compared.
    if (Trace_step_is_loopback(walked, a) && !same_state(against, b, against, Trace_last_iter(against))) {
      std::fprintf(TraceExecutor_get_error_stream(self),
                   "*** Error ***\nInconsistent loopback information found at step %d.\n", n);
      return false;
    }
    b = Trace_iter_get_next(b);
  }
  return true;
}

}  // namespace

bool complete_trace_executor_check_loopbacks(CompleteTraceExecutor_ptr self, Trace_ptr trace) {
  return check_loops(self, trace, trace);
}

bool partial_trace_executor_check_loopbacks(PartialTraceExecutor_ptr self, Trace_ptr partial, Trace_ptr complete) {
  return check_loops(self, partial, complete);
}

bool partial_trace_executor_is_complete_state(Trace_ptr trace, TraceIter step) {
  node_ptr s;
  // Only state and frozen variables count; missing inputs or defines do not make a state
  // incomplete.
  TRACE_SYMBOLS_FOREACH(trace, TRACE_ITER_SF_VARS, it, s)
  if (!Trace_step_is_assigned(trace, step, s)) return false;
  return true;
}

bool TraceExecutor_check_defines(TraceExecutor_ptr self, Trace_ptr trace) {
  VamorEnv* env = self->environment();
  if (verbose_at_least(env, 4)) Logger_log(logger(env), "checking defines...\n");
  bool ok = true;
  int n = 1;
  // The walk goes on after a mismatch, so one call reports the inconsistencies of the whole trace.
  for (TraceIter s = Trace_first_iter(trace); s != TRACE_END_ITER; s = Trace_iter_get_next(s), ++n) {
    // A fresh list for each step keeps messages under their own step number. Transitional defines
    // are listed under the step being left: a mismatch between steps 2 and 3 appears under step 2.
    NodeList_ptr failures = NodeList_create();
    if (!TraceUtils_check_step_defines(trace, s, failures)) {
      FILE* err = TraceExecutor_get_error_stream(self);
      std::fprintf(err, "*** Warning ***\nInconsistencies detected while analyzing the trace (step %d)\n\n", n);
      for (ListIter_ptr i = NodeList_first_iter(failures); !NodeListIter_is_end(i); i = NodeListIter_next(i))
        std::fprintf(err, "%s\n", ErrorMgr_failure_get_message(errmgr(env), NodeList_elem_at(failures, i)));
      ok = false;
    }
    NodeList_destroy(failures);
  }
  return ok;
}
