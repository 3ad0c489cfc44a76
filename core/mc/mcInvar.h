// Invariant checking by BDDs.
#ifndef CORE_MC_MC_INVAR_H
#define CORE_MC_MC_INVAR_H

#include <functional>
#include <vector>

#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/trace/Trace.h"

class Prop;
typedef Prop* Prop_ptr;

/* The settings of one check_invar command; -1 means unset. */
struct InvarCheckParams {
  int strategy = -1;
  int fb_heuristic = -1;
  int bddbmc_heuristic = -1;
  int threshold = -1;
  int bmc_length = -1;
};
void InvarCheckParams_init(InvarCheckParams* self);
bool InvarCheckParams_is_complete(const InvarCheckParams* self);
void InvarCheckParams_from_options(InvarCheckParams* self, VamorEnv* env);

/* Strategies: 0 forward, 1 backward, 2 forward-backward, 3 bdd-bmc. With a
   trace out-parameter the counterexample is handed back unregistered. */
int check_invariant(VamorEnv* env, Prop_ptr prop, int strategy, Trace_ptr* out_trace, bool quiet);
void Mc_check_invariant_with_strategy(VamorEnv* env, Prop_ptr prop, int strategy, Trace_ptr* out_trace, bool quiet);
/* With the strategy of "check_invar_strategy", printing nothing; with no
   trace out-parameter no counterexample is built. */
void Mc_check_invariant_quietly(VamorEnv* env, Prop_ptr prop, Trace_ptr* out_trace);
void print_invariant_result(VamorEnv* env, Prop_ptr prop);
/* 0, or 1 when the check ended in an error; the options come back. */
int check_invar_with_params(VamorEnv* env, Prop_ptr prop, const InvarCheckParams* params);

/* A rule of the search, asked at each turn with the backward frontier O,
   the forward frontier F and the forward and backward reached sets R and
   B: the direction rules answer true for a backward step, the stopping
   rules true to go on with BDD steps. The options give their settings. */
typedef bool (*InvarRule)(BddFsm_ptr fsm, bdd_handle O, bdd_handle F, bdd_handle R, bdd_handle B, int turn);
bool heuristic_always_forward(BddFsm_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int);
bool heuristic_always_backward(BddFsm_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int);
bool heuristic_never_stop(BddFsm_ptr, bdd_handle, bdd_handle, bdd_handle, bdd_handle, int);
/* "zigzag": backward on odd turns; "smallest": backward when R has no more
   nodes than B. */
bool forward_backward_heuristic(BddFsm_ptr fsm, bdd_handle O, bdd_handle F, bdd_handle R, bdd_handle B, int turn);
/* "steps": go on while the turn is below the threshold; "size": while the
   nodes of R and B together are below it. */
bool stopping_heuristic(BddFsm_ptr fsm, bdd_handle O, bdd_handle F, bdd_handle R, bdd_handle B, int turn);
/* The direction and stopping rules of a strategy code. */
void invar_strategy_rules(int strategy, InvarRule* direction, InvarRule* go_on);

/* What the BDD search leaves to bounded model checking when its stopping
   rule ends the BDD steps: the forward layer before the newest and the
   backward one before the newest (FALSE when there is none), and both
   frontiers. Borrowed. */
struct InvarGap {
  bdd_handle prev_forward;
  bdd_handle prev_backward;
  bdd_handle frontier;
  bdd_handle bad_frontier;
};
/* Decides the gap: 0 no bad state is reachable, 1 one is (then, with
   counterexamples on, `middle` holds a path from a frontier state to a
   bad-frontier state as chronological state and input sets, states first
   and last), 2 undecided. */
using InvarHandOver = std::function<int(const InvarGap& gap, std::vector<BddRef>& middle)>;

/* The bdd-bmc hand-over of a property checked on `fsm`: bounded model
   checking with "bmc_invar_alg" on the gap (see InvarHandOver). An
   undecided check stores the algorithm's trace, when it gives one, as the
   property's. No SAT solver, or an unknown algorithm, is an error. */
int Mc_invariant_bmc_gap(VamorEnv* env, Prop_ptr prop, BddFsm_ptr fsm, const InvarGap& gap,
                         std::vector<BddRef>& middle);

/* The search: 0 false, 1 true, 2 undecided (after a hand-over). With a
   path slot and counterexamples on, a violation leaves the chronological
   state/input path from an initial state to a bad state there. */
int check_invariant_forward_backward(BddFsm_ptr fsm, bdd_handle p, InvarRule direction, InvarRule go_on,
                                     const InvarHandOver* bmc, node_ptr* cex_path);

#endif
