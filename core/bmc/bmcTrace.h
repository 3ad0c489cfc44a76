// Counterexample traces from SAT models: the solver's model (signed CNF
// literals) decoded through the BE encoder (variable and time) and the
// Boolean encoder (bits of scalar variables) into the steps of a trace.
// An input's value at time t belongs to step t + 1 (the input leading into
// state t + 1); a frozen variable's to the first step.
#ifndef CORE_BMC_BMC_TRACE_H
#define CORE_BMC_BMC_TRACE_H

#include "core/be/be.h"
#include "core/node/NodeList.h"
#include "core/sat/SatSolver.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"

class BeEnc;
class BoolEnc;

Trace_ptr Bmc_Utils_generate_cntexample(BeEnc* enc, NodeList_ptr symbols, const char* desc, TraceType type,
                                        Slist* model, int k);
void Bmc_Utils_fill_cntexample(BeEnc* enc, Slist* model, int k, Trace_ptr trace);
/* The same for a model whose step 0 is the time frame `offset`; a true
   `loop_var` at a step marks the step the loop returns to, answered (-1:
   no loop). */
int Bmc_Utils_fill_cntexample_frames(BeEnc* enc, Slist* model, int k, Trace_ptr trace, int offset, node_ptr loop_var);
/* The counterexample of simple bounded model checking (frames 0 and 1 are
   its loop state and last-state copy), printed with its loop. */
Trace_ptr sbmc_create_counterexample(BeEnc* enc, TraceMgr_ptr mgr, SatSolver_ptr solver, node_ptr l_var, int k,
                                     const char* desc, NodeList_ptr symbols);
/* The counterexample of a per-bound SBMC problem: steps 0..k, the last
   state repeating the state of `loop_step` (-1: no loop). */
Trace_ptr Sbmc_create_counterexample_at(BeEnc* enc, TraceMgr_ptr mgr, SatSolver_ptr solver, int loop_step, int k,
                                        const char* desc, NodeList_ptr symbols);
Trace_ptr Bmc_Utils_generate_cntexample_from_solver(BeEnc* enc, SatSolver_ptr solver, be_ptr problem, int k,
                                                    const char* desc, NodeList_ptr symbols);
void Bmc_Utils_fill_cntexample_from_solver(BeEnc* enc, SatSolver_ptr solver, int k, Trace_ptr trace);
Trace_ptr Bmc_Utils_generate_and_print_cntexample(BeEnc* enc, TraceMgr_ptr mgr, SatSolver_ptr solver,
                                                  be_ptr problem, int k, const char* desc, NodeList_ptr symbols);
void Bmc_Utils_fill_next_step(Trace_ptr trace, BeEnc* enc, Slist* model);
void bmc_utils_complete_trace(Trace_ptr trace, const BoolEnc* bool_enc);

#endif
