// The tableau of simple bounded model checking (non-incremental): an LTL
// formula with future and past operators, in negation normal form, as one
// BE over the steps 0..k of a path that, read as a lasso under the given
// loopback, satisfies the formula at step 0. Past operators see the loop
// unrolled as often as the formula's past depth; eventualities of the last
// unrolling are settled over the loop. With all loopbacks the loop is
// chosen by the selector variable `loop_var`: its value at step j says that
// state j equals state k, so the path continues from step k at step j+1.
#ifndef CORE_BMC_SBMC_TABLEAU_H
#define CORE_BMC_SBMC_TABLEAU_H

#include "core/be/be.h"
#include "core/node/node.h"

class BeEnc;

/* The formula at step 0 of bound k; with all loopbacks also the loop
   constraints (at most one selector, and the state it selects equals state
   k). A single loopback l (0 <= l < k) reads the loop as closing from step
   k back to step l+1; the caller adds that state l equals state k. */
be_ptr formulaMap(BeEnc* enc, node_ptr loop_var, node_ptr formula, int k, int l);
/* The number of nested past operators on the deepest path of the formula. */
unsigned bmc_past_depth(VamorEnv* env, node_ptr formula);
/* (v at step l) <=> (v at step k) for every current-state variable. */
be_ptr sbmc_loop_condition(BeEnc* enc, int k, int l);

#endif
