/* The storage of one trace step, shared by the trace package's files.

   `defines[0]` holds the state defines of this step; `defines[1..6]` hold
   sections 5 to 10 of the transition that leaves this step, so the next
   step reaches them through its `prev` link. */
#ifndef CORE_TRACE_TRACE_STEP_H
#define CORE_TRACE_TRACE_STEP_H

#include "core/trace/Trace.h"

struct TraceStep {
  node_ptr* state = nullptr;
  node_ptr* input = nullptr;
  bool loopback = false;
  node_ptr* defines[7] = {};
  TraceStep* next = nullptr;
  TraceStep* prev = nullptr;
};

/* A value array of the section: every slot empty, then the end marker. */
node_ptr* trace_values_new(const Trace* t, TraceSection section);
TraceStep* trace_step_new(Trace_ptr t);
void trace_step_free(TraceStep* s);
/* Where the values of a section live for the step; null when there is no
   place (transitional sections at the first step). */
node_ptr** trace_step_section_slot(Trace_ptr t, TraceIter step, TraceSection section);

#endif
