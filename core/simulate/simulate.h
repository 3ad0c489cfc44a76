/* Simulation over the BDD state machine: the current state of an
   environment ("esimulatestate"), picking initial states, walking the
   machine in deterministic, random or interactive mode, the "bdd" trace
   executors, and the state-machine and simulation shell commands. */
#ifndef CORE_SIMULATE_SIMULATE_H
#define CORE_SIMULATE_SIMULATE_H

#include <vector>

#include "core/dd/dd.h"
#include "core/trace/TraceLabel.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/utils/object.h"

// Declares a simulation layer that keeps one current state per environment and moves it. Picking
// an initial state or jumping to a trace label sets that state, and a run then walks the machine
// from it. At every choice the candidates are gathered in a SimulateStates, from which the picking
// mode takes a numbered, first or random entry. States and inputs are passed as bdd_handle values,
// so the reference notes on fields and functions decide who must release them.
class BddEnc;
struct BddFsm;
struct OStream;

#define ENV_SIMULATE_STATE "esimulatestate"

/* Picking modes. */
enum Simulation_Mode { Deterministic = 0, Random = 1, Interactive = 2 };

class SimulateState : public Object {
 public:
  SimulateState(DdManager* dd, bdd_handle state, TraceLabel label);
  ~SimulateState() override;
  // The manager that state belongs to; a handle has meaning only together with its own manager, so
  // the two are stored side by side.
  DdManager* dd;
  bdd_handle state;  // referenced
  TraceLabel label;
};
typedef SimulateState* SimulateState_ptr;

SimulateState_ptr SimulateState_create(DdManager* dd, bdd_handle state, TraceLabel label);
void SimulateState_destroy(SimulateState_ptr self);
/* A new reference to the state, or null when state or label is missing. */
bdd_handle SimulateState_get_bdd(const SimulateState* self);
TraceLabel SimulateState_get_trace_label(const SimulateState* self);
void SimulateState_set(SimulateState_ptr self, bdd_handle state, TraceLabel label);
void Simulate_set_current_state(VamorEnv* env, bdd_handle state, TraceLabel label);
// Null while no state has been picked or reached. CommandSimulate refuses to run in that case, and
// CommandPrintCurrentState prints advice instead of a state.
SimulateState_ptr Simulate_get_current_state(VamorEnv* env);

void Simulate_Pkg_init(VamorEnv* env);
void Simulate_Pkg_quit(VamorEnv* env);

/* The candidates of one interactive step. */
struct SimulateStates {
  BddEnc* enc;
  DdManager* dd;
  bdd_handle from;                          // null: initial states
  std::vector<bdd_handle> states;           // referenced
  // Runs parallel to states: inputs[i] holds the inputs that lead from `from` to states[i]. Adding
  // or dropping a state therefore means changing both vectors whenever `from` is set.
  std::vector<std::vector<bdd_handle>> inputs;  // per state; empty when `from` is null
  bool hasInputs = false;
};
typedef SimulateStates* SimulateStates_ptr;

SimulateStates_ptr SimulateStates_create(BddFsm* fsm, BddEnc* enc, bdd_handle from, bdd_handle states,
                                         int count);
void SimulateStates_destroy(SimulateStates_ptr self);
/* Lists the candidates; the highest choice number. */
int SimulateStates_print(SimulateStates_ptr self, bool changes_only, OStream* out);
/* New references (null outputs when the number is out of range). */
void SimulateStates_get_by_number(SimulateStates_ptr self, int number, bdd_handle* state, bdd_handle* input);
void SimulateStates_get_first(SimulateStates_ptr self, bdd_handle* state, bdd_handle* input);
void SimulateStates_get_random(SimulateStates_ptr self, bdd_handle* state, bdd_handle* input);
int SimulateStates_get_number(const SimulateStates* self);
int SimulateStates_get_inputs_number_at(const SimulateStates* self, int i);
// i selects the state and j an input within that state's own list, so the range of j depends on i.
bdd_handle SimulateStates_get_input_at(const SimulateStates* self, int i, int j);
bdd_handle SimulateStates_get_state_at(const SimulateStates* self, int i);
bdd_handle SimulateStates_get_from_state(const SimulateStates* self);

/* Simulation. */
bdd_handle Simulate_get_constraints_from_string(VamorEnv* env, const char* text, BddEnc* enc, bool allow_nexts,
                                                bool allow_inputs);
void Simulate_choose_next(VamorEnv* env, BddFsm* fsm, bdd_handle from, bdd_handle next_states, int mode,
                          bool display_all, bdd_handle* input, bdd_handle* state);
// Takes only a set of states: with no source state there is no transition, hence no input to
// report as Simulate_choose_next does.
bdd_handle Simulate_choose_state(VamorEnv* env, BddFsm* fsm, bdd_handle states, int mode, bool display_all);
/* The walk s0, i1, s1, ..., each a new reference. */
std::vector<bdd_handle> Simulate_multiple_steps(VamorEnv* env, BddFsm* fsm, bdd_handle constraint,
                                                bool time_shift, int mode, int n, bool display_all);
// time_shift says how constraint was written: CommandSimulate passes true for -c, where next is
// not allowed, and false for -t, where it is. Without either option the caller passes the true BDD
// rather than null. The result becomes the status of the shell command.
int Simulate_run(VamorEnv* env, bool time_shift, int mode, int steps, bool display_all, bool printrace,
                 bool only_changes, bdd_handle constraint);
int Simulate_choose_one_state(VamorEnv* env, BddFsm* fsm, int mode, bool display_all, bdd_handle constraint);
// CommandPickState fills in at most one of label and constraint: a checked label comes with a null
// constraint, and otherwise label is TRACE_LABEL_INVALID and constraint may still be null, meaning
// no restriction was given.
int Simulate_pick_state(VamorEnv* env, TraceLabel label, int mode, bool display_all, bool verbose,
                        bdd_handle constraint);
// CommandGotoState checks that label names a stored step before it calls this.
int Simulate_goto_state(VamorEnv* env, TraceLabel label);
TraceLabel Simulate_goto_state_from_string(VamorEnv* env, TraceMgr_ptr mgr, const char* text, int* trace_no);
int Simulate_print_current_state(VamorEnv* env, bool brief);

/* The "bdd" trace executors. */
class BDDCompleteTraceExecutor : public CompleteTraceExecutor {
 public:
  BDDCompleteTraceExecutor(BddFsm* fsm, BddEnc* enc);
  // Answers with a bool and gives the step count through n_steps, while the partial executor below
  // returns a trace.
  bool execute(Trace_ptr trace, int* n_steps) override;
  // Since fsm and enc are borrowed, both must outlive the executor; the same holds for the partial
  // one.
  BddFsm* fsm;  // borrowed
  BddEnc* enc;  // borrowed
};
class BDDPartialTraceExecutor : public PartialTraceExecutor {
 public:
  BDDPartialTraceExecutor(BddFsm* fsm, BddEnc* enc);
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* n_steps) override;
  BddFsm* fsm;  // borrowed
  BddEnc* enc;  // borrowed
};
BDDCompleteTraceExecutor* BDDCompleteTraceExecutor_create(BddFsm* fsm, BddEnc* enc);
void BDDCompleteTraceExecutor_destroy(BDDCompleteTraceExecutor* self);
BDDPartialTraceExecutor* BDDPartialTraceExecutor_create(BddFsm* fsm, BddEnc* enc);
void BDDPartialTraceExecutor_destroy(BDDPartialTraceExecutor* self);

/* Shell commands. */
void Simulate_add_commands(VamorEnv* env);
void Simulate_remove_commands(VamorEnv* env);
void Fsm_add_commands(VamorEnv* env);
void Fsm_remove_commands(VamorEnv* env);

// All the commands share this signature because Cmd_add_command registers them by function
// pointer; argv[0] is the command name and the int is the status.
int CommandSimulate(VamorEnv* env, int argc, char** argv);
int CommandPickState(VamorEnv* env, int argc, char** argv);
int CommandGotoState(VamorEnv* env, int argc, char** argv);
int CommandPrintCurrentState(VamorEnv* env, int argc, char** argv);
int CommandCheckFsm(VamorEnv* env, int argc, char** argv);
int CommandPrintReachableStates(VamorEnv* env, int argc, char** argv);
int CommandComputeReachable(VamorEnv* env, int argc, char** argv);
int CommandPrintFairStates(VamorEnv* env, int argc, char** argv);
int CommandPrintFairTransitions(VamorEnv* env, int argc, char** argv);
int CommandDumpFsm(VamorEnv* env, int argc, char** argv);

#endif
