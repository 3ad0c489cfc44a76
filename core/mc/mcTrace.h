// Traces built from witness paths (chronological, alternating state and
// input BDDs, oldest state first).
#ifndef CORE_MC_MC_TRACE_H
#define CORE_MC_MC_TRACE_H

#include "core/fsm/bdd/BddFsm.h"
#include "core/trace/Trace.h"

/* A new unregistered trace with one step per state; none for an empty
   path.  The machine gives the encoder and the options. */
Trace_ptr Mc_trace_from_state_input_list(BddFsm_ptr fsm, NodeList_ptr symbols, const char* desc, TraceType type,
                                         node_ptr path);
void Mc_fill_trace_from_state_input_list(BddFsm_ptr fsm, Trace_ptr trace, node_ptr path);
void Mc_fill_trace_step_states(BddFsm_ptr fsm, Trace_ptr trace, TraceIter step, bdd_handle states);
void Mc_fill_trace_step_inputs(BddFsm_ptr fsm, Trace_ptr trace, TraceIter step, bdd_handle inputs);
/* Prints "-- as demonstrated by the following execution sequence", registers
   the trace and prints it with the default plugin; the trace's 1-based
   number. */
int Mc_register_and_print_trace(VamorEnv* env, Trace_ptr trace);

#endif
