/* Trace executors: replay traces on the model.  A complete executor checks
   that a trace that gives every variable at every step is a run of the
   model; a partial executor looks for a run agreeing with a trace that
   gives only some values and returns it as a new trace. */
#ifndef CORE_TRACE_EXEC_TRACE_EXECUTOR_H
#define CORE_TRACE_EXEC_TRACE_EXECUTOR_H

#include <cstdio>

#include "core/trace/Trace.h"
#include "core/utils/object.h"

class TraceExecutor : public EnvObject {
 public:
  explicit TraceExecutor(VamorEnv* env) : EnvObject(env) {}
  int verbosity = 0;
  FILE* out = nullptr;  // null: the stream manager's output stream
  FILE* err = nullptr;  // null: the stream manager's error stream
};
typedef TraceExecutor* TraceExecutor_ptr;

int TraceExecutor_get_verbosity(const TraceExecutor* self);
void TraceExecutor_set_verbosity(TraceExecutor_ptr self, int verbosity);
FILE* TraceExecutor_get_output_stream(const TraceExecutor* self);
void TraceExecutor_set_output_stream(TraceExecutor_ptr self, FILE* out);
FILE* TraceExecutor_get_error_stream(const TraceExecutor* self);
void TraceExecutor_set_error_stream(TraceExecutor_ptr self, FILE* err);
bool TraceExecutor_check_defines(TraceExecutor_ptr self, Trace_ptr trace);

class CompleteTraceExecutor : public TraceExecutor {
 public:
  explicit CompleteTraceExecutor(VamorEnv* env) : TraceExecutor(env) {}
  /* True when the trace is a run of the model; the number of executed
     transitions goes to n_steps (-1 when the first state is not initial). */
  virtual bool execute(Trace_ptr trace, int* n_steps);
};
typedef CompleteTraceExecutor* CompleteTraceExecutor_ptr;

class PartialTraceExecutor : public TraceExecutor {
 public:
  explicit PartialTraceExecutor(VamorEnv* env) : TraceExecutor(env) {}
  /* The completed trace (owned by the caller), or null. */
  virtual Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* n_steps);
};
typedef PartialTraceExecutor* PartialTraceExecutor_ptr;

CompleteTraceExecutor_ptr CompleteTraceExecutor_create(VamorEnv* env);
void CompleteTraceExecutor_destroy(CompleteTraceExecutor_ptr self);
bool CompleteTraceExecutor_execute(CompleteTraceExecutor_ptr self, Trace_ptr trace, int* n_steps);
void PartialTraceExecutor_destroy(PartialTraceExecutor_ptr self);
Trace_ptr PartialTraceExecutor_execute(PartialTraceExecutor_ptr self, Trace_ptr trace,
                                       NodeList_ptr language, int* n_steps);

bool complete_trace_executor_check_loopbacks(CompleteTraceExecutor_ptr self, Trace_ptr trace);
bool partial_trace_executor_check_loopbacks(PartialTraceExecutor_ptr self, Trace_ptr partial,
                                            Trace_ptr complete);
bool partial_trace_executor_is_complete_state(Trace_ptr trace, TraceIter step);

#endif
