// Unrolling of an expression state machine over discrete time steps for the
// SMT bounded engines, and the problems they solve (falsification, one-step
// induction, temporal induction, fair paths).
//
// Nothing here talks to the solver: every result is an ordinary shared
// expression in which each variable carries its time through an ATTIME node
// (e[t] below), built with the expression manager's simplifying
// constructors, so TRUE and FALSE operands vanish. The engines hand the
// results to DrevEnc_assert_expr, which declares each variable at each time
// on demand. The encoder argument is used only to reach the environment and
// the Boolean encoder (for the masks of bit-encoded variables).
#pragma once

#include <cstdint>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"

class ExprMgr;
class SexpFsm;
class SymbTable;

/* ------------------------------------------------------ timed expressions */

/* e[t]; constants stay untimed. */
node_ptr drev_bmc_expr_at_time(ExprMgr* mgr, node_ptr e, int t);
/* next(e). */
node_ptr drev_bmc_expr_next(ExprMgr* mgr, node_ptr e);
/* ((e[a] & e[a+1]) & ...) & e[b]; TRUE when b < a. */
node_ptr drev_bmc_expr_and_interval(ExprMgr* mgr, node_ptr e, int a, int b);
/* e[a] | (e[a+1] | (... | e[b])); FALSE when b < a. */
node_ptr drev_bmc_expr_or_interval(ExprMgr* mgr, node_ptr e, int a, int b);

/* -------------------------------------------------------- model at a time */

/* A new list of the machine's state variables, in the machine's order. */
NodeList_ptr drev_bmc_fsm_state_vars(DrevEnc_ptr enc, SexpFsm* fsm);
/* The conjunction of the Boolean-encoding masks of the bit-encoded variables
   of the symbol kinds in `kinds`, untimed; with `next_too` a non-input
   variable also contributes next(mask). */
node_ptr drev_bmc_get_var_masks(DrevEnc_ptr enc, uint32_t kinds, bool next_too);
/* TRANS[t]. */
node_ptr drev_bmc_get_trans_at_time(DrevEnc_ptr enc, SexpFsm* fsm, int t);
/* (state masks & INVAR)[t]. */
node_ptr drev_bmc_get_invar_at_time(DrevEnc_ptr enc, SexpFsm* fsm, int t);
/* (INIT & state masks & INVAR)[t]. */
node_ptr drev_bmc_init_at(DrevEnc_ptr enc, SexpFsm* fsm, int t);
node_ptr drev_bmc_get_init0(DrevEnc_ptr enc, SexpFsm* fsm);
/* INIT[0] alone, without INVAR and masks. */
node_ptr drev_bmc_get_raw_init0(DrevEnc_ptr enc, SexpFsm* fsm);
/* The transitions from time j to time k: the conjunction over j..k-1 of
   (TRANS & INVAR & next(INVAR) & transition masks); TRUE when k <= j. */
node_ptr drev_bmc_trans_at(DrevEnc_ptr enc, SexpFsm* fsm, int j, int k);
node_ptr drev_bmc_get_path_no_init(DrevEnc_ptr enc, SexpFsm* fsm, int k);
node_ptr drev_bmc_get_path_with_init(DrevEnc_ptr enc, SexpFsm* fsm, int k);
/* The fairness of a path of bound k looping back to l (the propositional
   justice constraints, each met somewhere in l..k-1); with no loopback
   FALSE unless there are no constraints. */
node_ptr drev_bmc_get_fairness(DrevEnc_ptr enc, SexpFsm* fsm, int k, int l);
/* The conjunction over `vars` of v[a] iff v[b] (bits) or v[a] = v[b]. */
node_ptr drev_bmc_get_states_equal(DrevEnc_ptr enc, NodeList_ptr vars, int a, int b);
/* The state at time k differs from each state at times 0..k-1. */
node_ptr drev_bmc_get_simple_path_step(DrevEnc_ptr enc, SexpFsm* fsm, int k);

/* ------------------------------------------------------- step constraints */
/* For k = 0 every one of these is init0 (the zig-zag and dual steps:
   invar(0)); see the implementation for k > 0. */
node_ptr drev_bmc_get_step_constraint(DrevEnc_ptr enc, SexpFsm* fsm, int k);
node_ptr drev_bmc_get_transition(DrevEnc_ptr enc, SexpFsm* fsm, int k);
node_ptr drev_bmc_get_unrolling_step(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int k);
node_ptr drev_bmc_get_zigzag_step(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int k);
node_ptr drev_bmc_get_dual_step(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int k);

/* ------------------------------------------------------ problem generators */

/* (init0 & invar(0)) -> P[0]. */
node_ptr drev_bmc_get_base_condition(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P);
/* (path of one transition & P[0]) -> P[1]. */
node_ptr drev_bmc_get_step_condition(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P);
/* Unsatisfiable exactly when one-step induction proves P. */
node_ptr drev_bmc_gen_induction_problem(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P);
/* An initial path of `to` transitions keeping P before `from` and violating
   it somewhere in from..to. */
node_ptr drev_bmc_gen_falsification_problem(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int from, int to);
/* Stores in *out an initial fair lasso of bound k (FALSE for k = 0). */
void drev_bmc_gen_fair_path_problem(SexpFsm* fsm, DrevEnc_ptr enc, int k, node_ptr* out);
/* The base, step and (when `extra` is not null) extra-step problems of
   temporal induction at bound k. */
void drev_bmc_gen_een_sorensson_problems(SexpFsm* fsm, DrevEnc_ptr enc, node_ptr P, int k, node_ptr* base,
                                         node_ptr* step, node_ptr* extra);

/* ------------------------------------------------------------ normalisation */

/* The predicate-normalised negation normal form of e. */
node_ptr drev_bmc_normalise_formula(SymbTable* st, node_ptr e);
