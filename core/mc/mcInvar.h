// Invariant checking by BDDs.
#ifndef CORE_MC_MC_INVAR_H
#define CORE_MC_MC_INVAR_H

#include "core/fsm/bdd/BddFsm.h"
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
int check_invariant_forward_backward(BddFsm_ptr fsm, bdd_handle p, int strategy, int fb_heuristic,
                                     node_ptr* cex_path);
void print_invariant_result(VamorEnv* env, Prop_ptr prop);
/* 0, or 1 when the check ended in an error; the options come back. */
int check_invar_with_params(VamorEnv* env, Prop_ptr prop, const InvarCheckParams* params);

bool heuristic_always_forward(int, int, int, int, int);
bool heuristic_always_backward(int, int, int, int, int);
bool heuristic_never_stop(int, int, int, int, int);

#endif
