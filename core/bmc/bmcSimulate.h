// Simulation with a SAT solver over the BE state machine: picking a first
// state (or a state of an existing trace), extending the current
// simulation trace by k steps in one problem or step by step with an
// incremental solver (optionally choosing among candidate successors), and
// checking which next-state constraints can be met from a state.
#ifndef CORE_BMC_BMC_SIMULATE_H
#define CORE_BMC_BMC_SIMULATE_H

#include <vector>

#include "core/be/be.h"
#include "core/node/NodeList.h"
#include "core/sat/SatSolver.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/Olist.h"

class VamorEnv;
class BeFsm;
class BeEnc;
class BddEnc;

/* Modes of the simulation. */
enum { BMC_SIM_DETERMINISTIC = 0, BMC_SIM_RANDOM = 1, BMC_SIM_INTERACTIVE = 2 };

/* The current simulation trace (owned by the trace manager) and its index
   there (-1: none). */
void Bmc_Simulate_set_current_trace(VamorEnv* env, Trace_ptr trace, int index);
Trace_ptr Bmc_Simulate_get_current_trace(VamorEnv* env);
int Bmc_Simulate_get_current_trace_index(VamorEnv* env);

/* A first state satisfying INIT, INVAR and the constraint, registered as a
   new simulation trace that becomes the current one; -1 when there is
   none (the current trace is then reset). */
int Bmc_pick_state_from_constr(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, be_ptr constraint, int mode,
                               bool display_all);
/* The command's pick: from a trace label (copying that trace up to the
   labelled step) or from the constraint; 0 done, 1 no state. */
int Bmc_Simulate_pick_state(VamorEnv* env, const TraceLabel* label, be_ptr constraint, int mode, bool display_all,
                            bool print);
/* k steps in one problem appended to the current trace; 0, or 1 when no
   solver is available. `simple`: the constraint is over current-state
   variables and applies to each new state. */
int Bmc_Simulate(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, be_ptr constraint, bool simple, int k, bool print,
                 bool changes_only, int mode);
/* Step by step with one incremental solver; the number of the last step
   attempted (it failed when the model deadlocked), -1 for no step or no
   solver. */
int Bmc_StepWiseSimulation(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, TraceMgr_ptr mgr, int steps,
                           be_ptr constraint, bool simple, bool print, bool changes_only, int mode, bool display_all);
/* One bool per next-expression constraint (in order): whether a
   transition from `from_state` (null: an initial state) satisfies it. The
   caller frees the list. */
Olist_ptr Bmc_simulate_check_feasible_constraints(VamorEnv* env, BeFsm* fsm, BddEnc* bdd_enc, Olist_ptr constraints,
                                                  be_ptr from_state);
/* Parses the texts (taken off `texts`), checks them from the last state of
   the current trace and prints the answers; 1 on a parse error. */
int Bmc_Simulate_check_feasible_constraints_print(VamorEnv* env, Olist_ptr texts, Olist_ptr bes, Olist_ptr exprs,
                                                  bool table);
/* Shows the candidate states (the last step of each trace with the inputs
   leading there when `next_state`, else the first; unchanged values hidden
   unless `display_all`) and reads the user's choice from the input stream:
   its index (0 at the end of the input). */
int Bmc_Simulate_show_and_choose_state(VamorEnv* env, const std::vector<Trace_ptr>& candidates, bool next_state,
                                       bool display_all);
/* The interactive choice among up to "shown_states" candidates of the
   solver's model (a successor with `next_state`, else a first state). */
Trace_ptr bmc_simulate_choose_state(SatSolver_ptr solver, BeEnc* enc, BddEnc* bdd_enc, NodeList_ptr symbols,
                                    bool next_state, bool display_all);

#endif
