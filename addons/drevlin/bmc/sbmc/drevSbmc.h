// Simple bounded model checking (SBMC) of LTL properties over the SMT
// solver, with past operators, by the incremental zig-zag loop: the
// constraints that stay valid for every larger bound are asserted once in
// one encoder, and only the few that hold for the current bound alone are
// asserted inside a backtrack point popped after the check.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node.h"

class Prop;
class SexpFsm;
class VamorEnv;
struct ItemList;

/* The SBMC run on a fresh encoder over the environment's BDD encoder, under
   a recovery point: 1 when an error was raised inside (the encoder is still
   destroyed, the property keeps its status), else 0. The verdict is the
   property's status and trace. */
int drev_sbmc_check_ltl_incr(VamorEnv* env, Prop* prop, int max_k, bool virtual_unrolling, bool completeness);
/* drev_sbmc_check_ltl_incr on each property of the list in order; the first
   non-zero result is returned at once. */
int drev_sbmc_check_ltl_incr_list(VamorEnv* env, ItemList* props, int max_k, bool virtual_unrolling,
                                  bool completeness);
/* The run itself on the given encoder; always 0. */
int Drev_Sbmc_zigzag_incr(VamorEnv* env, DrevEnc_ptr enc, Prop* prop, int max_k, bool virtual_unrolling,
                          bool completeness);

/* The formula whose witness the run searches: the negation normal form of
   the negated property, with G F j for every propositional justice
   constraint j of the property's machine. */
node_ptr drev_sbmc_formula_to_check(VamorEnv* env, Prop* prop);

/* The run counter of an environment: every run's variables carry its value
   as a prefix ("0_#LTL_l", then "1_#LTL_l", ...). */
int drev_sbmc_run_counter_get(VamorEnv* env);
void drev_sbmc_run_counter_reset(VamorEnv* env);
