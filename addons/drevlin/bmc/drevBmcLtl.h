// Bounded LTL over SMT: the tableau of a negation-normal-form LTL formula on
// a path of bound k, without a loop or with the lasso from state k back to
// state l, as an expression over timed variables, and the bounded LTL
// problem (tableau and unrolled model) that the LTL engine asserts.
//
// Without a loop the semantics is pessimistic: G never holds, X at the last
// state is false and an atom over inputs at the last state is false (inputs
// there lead nowhere), so every model of the problem is a real
// counterexample whatever the path's continuation. With a loop l, the
// successor of k-1 is l and state k stands for state l.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node.h"

class SexpFsm;
class VamorEnv;

/* The tableau of f at time t of bound k with loopback l (a step, or the
   no-loopback value). Results are memoised per environment. A past-time
   operator (or any node the future tableau does not know) is a user error. */
node_ptr DrevBmcInt_Tableau_GetAtTime(DrevEnc_ptr enc, node_ptr f, int t, int k, int l);

/* The state at l equals the state at k (frozen variables excepted). */
node_ptr drev_bmc_get_loop_condition(DrevEnc_ptr enc, SexpFsm* fsm, int k, int l);

/* The parts of the problem (see the implementation for their shapes). */
node_ptr drev_bmc_tableau_single_loop(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k, int l);
node_ptr drev_bmc_tableau_no_loop(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k);
node_ptr drev_bmc_tableau_no_loop_if_enabled(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k);
node_ptr drev_bmc_tableau_all_loops(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k);
node_ptr drev_bmc_tableau_loops_from(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k, int l0);
node_ptr drev_bmc_tableau_depth1_all_loops(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr f, int k);

/* The tableau for a loopback value: one loop, no loop, or all loops. */
node_ptr drev_bmc_get_ltl_tableau(SexpFsm* fsm, DrevEnc_ptr enc, node_ptr f, int k, int l);
/* The tableau and the initial path of k transitions. */
node_ptr drev_bmc_gen_ltl_problem(SexpFsm* fsm, DrevEnc_ptr enc, node_ptr f, int k, int l);

/* The memos of the bounded encodings (tableau, SERE ranges) of one
   environment: created on first use, freed at the SMT package's quit. */
void drev_bmc_init_memos(VamorEnv* env);
void drev_bmc_quit_memos(VamorEnv* env);
