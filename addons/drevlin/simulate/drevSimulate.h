// Simulation over SMT: a trace of the model built one state at a time. A
// state is picked under a constraint, the current trace is extended under a
// state or next-state constraint and optionally an LTL or PSL constraint
// whose tableau runs alongside the model, the user may choose among several
// successors, and the constraints of a list that can be met from a state are
// told apart.
//
// The module's state (the current trace, the tableau machine of the last
// constraint property and its symbol layer) belongs to one environment: a
// child environment or a reset starts with none, and no node of one
// environment is ever looked up in another's. Each operation works in a
// private encoder with the layers of the encoder it is given, whose other
// users thus keep their assertions.
#pragma once

#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodeList.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"

class SexpFsm;
class SymbLayer;
class SymbTable;
class VamorEnv;

/* Modes of simulation; 2 lets the user choose the states. */
enum { DREV_SIMULATE_DETERMINISTIC = 0, DREV_SIMULATE_RANDOM = 1, DREV_SIMULATE_INTERACTIVE = 2 };

/* The module's state of the environment: created empty by init, released
   by quit (the current trace is forgotten, the constraint machine destroyed,
   the simulation layer removed, also from the SMT encoder it was committed
   to: quit comes before that encoder is destroyed). */
void drev_simulate_init(VamorEnv* env);
void drev_simulate_quit(VamorEnv* env);

void drev_simulate_set_current_trace(VamorEnv* env, Trace_ptr trace);
Trace_ptr drev_simulate_get_current_trace(VamorEnv* env);

/* A first state satisfying INIT, INVAR and the constraint, registered as
   the current trace; its index in the trace manager, -1 when there is none. */
int drev_simulate_pick_state(SexpFsm* M, DrevEnc_ptr E, node_ptr constraint, int mode, bool show_all);
/* Extends the current trace by `steps` transitions, one solve per step,
   under the constraint (on the successor when `is_next`) and the tableau of
   `constraint_prop` when given. */
void drev_simulate(SexpFsm* M, DrevEnc_ptr E, node_ptr constraint, bool is_next, Prop_ptr constraint_prop, int steps,
                   int mode, bool show_all);
/* The same with the whole extension unrolled in one solver, step by step. */
void drev_simulate_unrolled(SexpFsm* M, DrevEnc_ptr E, node_ptr constraint, bool is_next, Prop_ptr constraint_prop,
                            int steps);
/* Whether each constraint (a next-expression) can be met by a transition
   from `from` (null: the initial states), in order. */
std::vector<bool> drev_simulate_check_feasible_constraints(SexpFsm* M, DrevEnc_ptr E, NodeList_ptr constraints,
                                                           node_ptr from);
/* The user's choice among up to "shown_states" states of the solver's
   models at time t; the chosen trace over times 0..t. */
Trace_ptr drev_simulate_interactive_step(SexpFsm* M, DrevEnc_ptr E, int t, bool show_all);
/* The expression with every state variable moved to the next state. */
node_ptr drev_simulate_shift_state_to_next(DrevEnc_ptr E, node_ptr expr);
/* Removes the simulation layer from E (may be null), the BDD and Boolean
   encoders and the symbol table, and forgets it. */
void drev_simulate_remove_layer(VamorEnv* env, DrevEnc_ptr E);
/* The property whose tableau constrains the simulation. */
Prop_ptr drev_simulate_constraint_property(Prop_ptr prop, SymbLayer* layer);
/* The tableau machine of the property, its variables in the layer. */
SexpFsm* drev_simulate_build_tableau_fsm(Prop_ptr prop, SymbTable* st, SymbLayer* layer);
