/* Trace labels: "trace.state" names of a step.  A label is a shared DOT
   node whose children are NUMBER nodes holding the 0-based trace index and
   the 0-based state index. */
#ifndef CORE_TRACE_TRACE_LABEL_H
#define CORE_TRACE_TRACE_LABEL_H

#include "core/node/node.h"

class VamorEnv;
typedef node_ptr TraceLabel;
#define TRACE_LABEL_INVALID static_cast<TraceLabel>(nullptr)

TraceLabel TraceLabel_create(VamorEnv* env, int trace_index, int state_index);
/* The label of a text "T.S" (T 1-based, S 1-based and possibly negative), or
   null when the text does not have that form. */
TraceLabel TraceLabel_create_from_string(VamorEnv* env, const char* text);
int TraceLabel_get_trace(TraceLabel self);
int TraceLabel_get_state(TraceLabel self);

#endif
