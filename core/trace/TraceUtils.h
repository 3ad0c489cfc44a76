/* Conversions of the assignments of one trace step (selected by an iterator
   mask) into an expression or a BDD, and the computation of the defines of
   a step from the values the trace holds. */
#ifndef CORE_TRACE_TRACE_UTILS_H
#define CORE_TRACE_TRACE_UTILS_H

#include "core/dd/dd.h"
#include "core/node/NodeList.h"
#include "core/trace/Trace.h"

class BddEnc;

node_ptr TraceUtils_step_to_expr(Trace_ptr trace, TraceIter step, TraceIteratorType mask);
node_ptr TraceUtils_step_to_raw_expr(Trace_ptr trace, TraceIter step, TraceIteratorType mask);
bdd_handle TraceUtils_step_to_bdd(Trace_ptr trace, TraceIter step, TraceIteratorType mask,
                                  BddEnc* enc);

/* Stores the state defines of the step and the transitional defines of the
   next step that the trace's values determine and that have no value yet. */
void TraceUtils_complete_step_defines(Trace_ptr trace, TraceIter step);
void TraceUtils_complete_trace_defines(Trace_ptr trace);
/* Appends to `failures` one FAILURE node per define of the step whose stored
   value differs from the computed one; false when there was any. */
bool TraceUtils_check_step_defines(Trace_ptr trace, TraceIter step, NodeList_ptr failures);

#endif
