// Unrolling and problem generators of the SMT bounded engines. Every
// operation is a pure function of the machine and the bound: the ATTIME
// wrappers are constant-time and hash-consed, so an unrolling to bound k of
// a machine of size n costs O(n + k) nodes, and the encoder, which memoises
// per (expression, time), encodes each step once.
#include "addons/drevlin/bmc/drevBmcUtils.h"

#include <string>
#include <vector>

#include "core/bmc/bmcCheck.h"
#include "core/bmc/bmcUtils.h"
#include "core/compile/PredicateNormaliser.h"
#include "core/compile/symb_table/SymbCache.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_types.h"
#include "core/wff/ExprMgr.h"
#include "core/wff/exprWff.h"
#include "core/utils/VamorEnv.h"

namespace {

// The manager is looked up in the encoder's environment on each call, so these functions keep no
// state of their own and everything built under one environment shares its nodes.
ExprMgr* expr_mgr(DrevEnc_ptr enc) {
  return static_cast<ExprMgr*>(VamorEnv_get_value(enc->environment(), ENV_EXPR_MANAGER));
}

SymbTable* symb_table(DrevEnc_ptr enc) { return BaseEnc_get_symb_table(enc); }

/* A missing INIT, INVAR or TRANS counts as TRUE. */
node_ptr or_true(ExprMgr* m, node_ptr e) { return e == nullptr ? ExprMgr_true(m) : e; }

/* Whether the variable is encoded by bits: finite, not a word or integer
   array, and a scalar of the Boolean encoder. Only such variables have a
   mask that excludes bit patterns of no value. */
bool is_bit_encoded(DrevEnc_ptr enc, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(symb_table(enc), var);
  // A symbol without a type is refused before anything inspects the type. Unbounded numbers and
  // arrays follow, since no fixed row of bits holds their values.
  if (type == nullptr || SymbType_is_infinite_precision(type) || SymbType_is_intarray(type) ||
      SymbType_is_wordarray(type))
    return false;
  return BoolEnc_is_var_scalar(BoolEncClient_get_bool_enc(enc), var);
}

/* The conjunction of the masks of the bit-encoded variables of the kinds in
   `mask`; with `next_too`, a non-input variable also contributes
   next(mask). */
node_ptr masks_of(DrevEnc_ptr enc, uint32_t kinds, bool next_too) {
  ExprMgr* m = expr_mgr(enc);
  SymbTable* st = symb_table(enc);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(enc);
  node_ptr result = ExprMgr_true(m);
  SymbTableIter iter;
  // Starting from TRUE, the conjunction grows only by variables that pass is_bit_encoded, so a
  // machine without them yields plain TRUE. A variable of three values needs two bits, hence four
  // patterns, and its mask keeps the solver off the surplus one.
  SYMB_TABLE_FOREACH(st, iter, kinds) {
    node_ptr var = SymbTable_iter_get_symbol(st, &iter);
    if (!is_bit_encoded(enc, var)) continue;
    node_ptr mask = BoolEnc_get_var_mask(bool_enc, var);
    result = ExprMgr_and(m, result, mask);
    // An input has no value in the next state, so next() goes only to the others. Placed at time
    // 2, the mask of a state variable then holds at 2 and at 3.
    if (next_too && !SymbTable_is_symbol_input_var(st, var)) result = ExprMgr_and(m, result, ExprMgr_next(m, mask, st));
  }
  return result;
}

// Inputs are left out of this set, so a constraint on a single state adds no mask for an input at
// that time.
node_ptr state_masks(DrevEnc_ptr enc) { return masks_of(enc, KIND_MASK_STATE_FROZEN, false); }

// Takes the inputs as well, because a transition reads them at its source time.
node_ptr transition_masks(DrevEnc_ptr enc) { return masks_of(enc, KIND_MASK_VARS, true); }

/* (state masks & INVAR), untimed. */
node_ptr invar_untimed(DrevEnc_ptr enc, SexpFsm* fsm) {
  ExprMgr* m = expr_mgr(enc);
  // Kept untimed so that one shared expression serves all times: the callers wrap it as a whole in
  // the time they need.
  return ExprMgr_and(m, state_masks(enc), or_true(m, SexpFsm_get_invar(fsm)));
}

/* v[a] differs from v[b]: xor for the bits of bit-encoded variables,
   disequality otherwise. */
node_ptr differ_at(DrevEnc_ptr enc, node_ptr v, int a, int b) {
  ExprMgr* m = expr_mgr(enc);
  SymbTable* st = symb_table(enc);
  node_ptr va = drev_bmc_expr_at_time(m, v, a), vb = drev_bmc_expr_at_time(m, v, b);
  return ExprMgr_resolve(m, st, node_get_type(v) == BIT ? XOR : NOTEQUAL, va, vb);
}

/* The disjunction over the state variables of "v[j] differs from v[i]". */
node_ptr states_differ(DrevEnc_ptr enc, NodeList_ptr vars, int j, int i) {
  ExprMgr* m = expr_mgr(enc);
  // One differing variable is enough, hence the OR from FALSE. An empty list stays FALSE: without
  // state variables no two times can be told apart.
  node_ptr result = ExprMgr_false(m);
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it))
    result = ExprMgr_or(m, result, differ_at(enc, NodeList_elem_at(vars, it), j, i));
  return result;
}

}  // namespace

/* ---------------------------------------------------------------- timing */

node_ptr drev_bmc_expr_at_time(ExprMgr* mgr, node_ptr e, int t) { return ExprMgr_attime(mgr, e, t, nullptr); }

node_ptr drev_bmc_expr_next(ExprMgr* mgr, node_ptr e) { return ExprMgr_next(mgr, e, nullptr); }

node_ptr drev_bmc_expr_and_interval(ExprMgr* mgr, node_ptr e, int a, int b) {
  node_ptr result = ExprMgr_true(mgr);
  // Earlier times are nested innermost, so extending an interval from b to b + 1 reuses the node
  // already built for a..b and adds just one ATTIME and one AND.
  for (int t = a; t <= b; ++t) result = ExprMgr_and(mgr, result, drev_bmc_expr_at_time(mgr, e, t));
  return result;
}

node_ptr drev_bmc_expr_or_interval(ExprMgr* mgr, node_ptr e, int a, int b) {
  /* built from the right, so that e[a] is the outermost left operand */
  node_ptr result = ExprMgr_false(mgr);
  // For a = 1 and b = 3 this builds e[3], then e[2] | e[3], then e[1] | (e[2] | e[3]).
  for (int t = b; t >= a; --t) result = ExprMgr_or(mgr, drev_bmc_expr_at_time(mgr, e, t), result);
  return result;
}

/* -------------------------------------------------------- model at a time */

NodeList_ptr drev_bmc_fsm_state_vars(DrevEnc_ptr enc, SexpFsm* fsm) {
  SymbTable* st = symb_table(enc);
  // The caller owns this list and must destroy it, as the generators below do. Frozen and input
  // variables are filtered out: the former cannot change, the latter are not part of the state.
  NodeList_ptr result = NodeList_create();
  NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(vars, it);
    if (SymbTable_is_symbol_state_var(st, v)) NodeList_append(result, v);
  }
  return result;
}

node_ptr drev_bmc_get_var_masks(DrevEnc_ptr enc, uint32_t kinds, bool next_too) {
  return masks_of(enc, kinds, next_too);
}

node_ptr drev_bmc_get_trans_at_time(DrevEnc_ptr enc, SexpFsm* fsm, int t) {
  ExprMgr* m = expr_mgr(enc);
  // TRANS at t relates times t and t + 1. Neither INVAR nor a mask comes with it, so the step
  // constraints conjoin those themselves.
  return drev_bmc_expr_at_time(m, or_true(m, SexpFsm_get_trans(fsm)), t);
}

node_ptr drev_bmc_get_invar_at_time(DrevEnc_ptr enc, SexpFsm* fsm, int t) {
  return drev_bmc_expr_at_time(expr_mgr(enc), invar_untimed(enc, fsm), t);
}

node_ptr drev_bmc_init_at(DrevEnc_ptr enc, SexpFsm* fsm, int t) {
  ExprMgr* m = expr_mgr(enc);
  // INVAR and the masks join before the time is set, so all three land on t. SBMC calls this with
  // t = 2, where its path begins.
  return drev_bmc_expr_at_time(m, ExprMgr_and(m, or_true(m, SexpFsm_get_init(fsm)), invar_untimed(enc, fsm)), t);
}

node_ptr drev_bmc_get_init0(DrevEnc_ptr enc, SexpFsm* fsm) { return drev_bmc_init_at(enc, fsm, 0); }

node_ptr drev_bmc_get_raw_init0(DrevEnc_ptr enc, SexpFsm* fsm) {
  ExprMgr* m = expr_mgr(enc);
  return drev_bmc_expr_at_time(m, or_true(m, SexpFsm_get_init(fsm)), 0);
}

node_ptr drev_bmc_trans_at(DrevEnc_ptr enc, SexpFsm* fsm, int j, int k) {
  ExprMgr* m = expr_mgr(enc);
  // Nothing lies between equal or reversed times. A path of bound 0 relies on this: only its
  // initial state remains.
  if (k <= j) return ExprMgr_true(m);
  node_ptr invar = or_true(m, SexpFsm_get_invar(fsm));
  node_ptr step = ExprMgr_and(m, or_true(m, SexpFsm_get_trans(fsm)), invar);
  // INVAR is needed at both ends of a step: the interval stops at k - 1, so without next(INVAR)
  // the state at time k would be free of it. For j = 0 and k = 3 the step is placed at 0, 1 and 2
  // and speaks of states 0 to 3.
  step = ExprMgr_and(m, step, drev_bmc_expr_next(m, invar));
  step = ExprMgr_and(m, step, transition_masks(enc));
  return drev_bmc_expr_and_interval(m, step, j, k - 1);
}

node_ptr drev_bmc_get_path_no_init(DrevEnc_ptr enc, SexpFsm* fsm, int k) { return drev_bmc_trans_at(enc, fsm, 0, k); }

node_ptr drev_bmc_get_path_with_init(DrevEnc_ptr enc, SexpFsm* fsm, int k) {
  return ExprMgr_and(expr_mgr(enc), drev_bmc_get_path_no_init(enc, fsm, k), drev_bmc_get_init0(enc, fsm));
}

node_ptr drev_bmc_get_fairness(DrevEnc_ptr enc, SexpFsm* fsm, int k, int l) {
  ExprMgr* m = expr_mgr(enc);
  VamorEnv* env = enc->environment();
  node_ptr list = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  node_ptr result = ExprMgr_true(m);
  if (Bmc_Utils_IsNoLoopback(l)) {
    // Fairness asks for visits without end, which a path that does not loop cannot show; with no
    // constraints the result stays TRUE.
    if (list != nullptr) result = ExprMgr_false(m);
  } else {
    // Time k repeats time l, so the loop body is l..k-1. With k = 4 and l = 2 a constraint c
    // becomes c[2] | c[3]; with l = k the interval is empty and a single constraint makes the
    // result FALSE.
    for (node_ptr c = list; c != nullptr; c = cdr(c))
      result = ExprMgr_and(m, result, drev_bmc_expr_or_interval(m, car(c), l, k - 1));
  }
  // Only the list is released; its formulas live on inside the result.
  NodeMgr_free_list(ExprMgr_get_node_manager(m), list);
  return result;
}

node_ptr drev_bmc_get_states_equal(DrevEnc_ptr enc, NodeList_ptr vars, int a, int b) {
  ExprMgr* m = expr_mgr(enc);
  SymbTable* st = symb_table(enc);
  node_ptr result = ExprMgr_true(m);
  for (ListIter_ptr it = NodeList_first_iter(vars); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(vars, it);
    // The counterpart of differ_at, with the same split between bits and other variables. An empty
    // list leaves TRUE, so any two times then count as equal.
    node_ptr eq = ExprMgr_resolve(m, st, node_get_type(v) == BIT ? IFF : EQUAL, drev_bmc_expr_at_time(m, v, a),
                                  drev_bmc_expr_at_time(m, v, b));
    result = ExprMgr_and(m, result, eq);
  }
  return result;
}

node_ptr drev_bmc_get_simple_path_step(DrevEnc_ptr enc, SexpFsm* fsm, int k) {
  ExprMgr* m = expr_mgr(enc);
  node_ptr result = ExprMgr_true(m);
  if (k <= 0) return result;
  NodeList_ptr vars = drev_bmc_fsm_state_vars(enc, fsm);
  // Only pairs that involve time k are made. A caller that adds the results for 1, 2 and 3 in turn
  // gets all pairs among states 0 to 3, which is 1 + 2 + 3 = 6 comparisons.
  for (int i = 0; i < k; ++i) result = ExprMgr_and(m, result, states_differ(enc, vars, k, i));
  NodeList_destroy(vars);
  return result;
}

/* ------------------------------------------------------- step constraints */

node_ptr drev_bmc_get_step_constraint(DrevEnc_ptr enc, SexpFsm* fsm, int k) {
  if (k == 0) return drev_bmc_get_init0(enc, fsm);
  // INVAR at k - 1 is not repeated, as the constraint for k - 1 gave it already. Adding k = 0, 1,
  // 2 in order yields init0, then TRANS[0] & invar(1), then TRANS[1] & invar(2).
  return ExprMgr_and(expr_mgr(enc), drev_bmc_get_trans_at_time(enc, fsm, k - 1), drev_bmc_get_invar_at_time(enc, fsm, k));
}

node_ptr drev_bmc_get_transition(DrevEnc_ptr enc, SexpFsm* fsm, int k) {
  if (k == 0) return drev_bmc_get_init0(enc, fsm);
  ExprMgr* m = expr_mgr(enc);
  // Restates INVAR and the masks at k - 1, so this transition is complete even when no earlier
  // step has been asserted.
  return ExprMgr_and(m, drev_bmc_get_invar_at_time(enc, fsm, k - 1), drev_bmc_get_step_constraint(enc, fsm, k));
}

node_ptr drev_bmc_get_unrolling_step(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int k) {
  if (k == 0) return drev_bmc_get_init0(enc, fsm);
  ExprMgr* m = expr_mgr(enc);
  // P is assumed at the previous time only, which suits a caller that has ruled out a violation
  // there; P at time k is left open.
  return ExprMgr_and(m, drev_bmc_get_step_constraint(enc, fsm, k), drev_bmc_expr_at_time(m, P, k - 1));
}

node_ptr drev_bmc_get_zigzag_step(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int k) {
  // Bound 0 admits any state that meets INVAR, not just an initial one, so the steps can serve an
  // inductive argument.
  if (k < 1) return drev_bmc_get_invar_at_time(enc, fsm, 0);
  ExprMgr* m = expr_mgr(enc);
  return ExprMgr_and(m, drev_bmc_get_transition(enc, fsm, k), drev_bmc_expr_at_time(m, P, k - 1));
}

node_ptr drev_bmc_get_dual_step(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int k) {
  if (k == 0) return drev_bmc_get_invar_at_time(enc, fsm, 0);
  ExprMgr* m = expr_mgr(enc);
  node_ptr step = ExprMgr_and(m, drev_bmc_get_step_constraint(enc, fsm, k), drev_bmc_expr_at_time(m, P, k - 1));
  // For k = 2 the result holds TRANS[1], INVAR with its masks at 2, P[1], and state 2 different
  // from states 0 and 1.
  return ExprMgr_and(m, step, drev_bmc_get_simple_path_step(enc, fsm, k));
}

/* ------------------------------------------------------ problem generators */

node_ptr drev_bmc_get_base_condition(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P) {
  ExprMgr* m = expr_mgr(enc);
  node_ptr start = ExprMgr_and(m, drev_bmc_get_init0(enc, fsm), drev_bmc_get_invar_at_time(enc, fsm, 0));
  return ExprMgr_implies(m, start, drev_bmc_expr_at_time(m, P, 0));
}

node_ptr drev_bmc_get_step_condition(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P) {
  ExprMgr* m = expr_mgr(enc);
  // No initial condition enters, so time 0 stands for any state allowed by INVAR in which P holds.
  node_ptr pre = ExprMgr_and(m, drev_bmc_get_path_no_init(enc, fsm, 1), drev_bmc_expr_at_time(m, P, 0));
  return ExprMgr_implies(m, pre, drev_bmc_expr_at_time(m, P, 1));
}

node_ptr drev_bmc_gen_induction_problem(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P) {
  ExprMgr* m = expr_mgr(enc);
  // One query covers both halves: a model breaks either the base or the step. A satisfiable answer
  // therefore does not show P false, since the step may fail from a state that is never reached.
  return ExprMgr_not(
      m, ExprMgr_and(m, drev_bmc_get_base_condition(enc, fsm, P), drev_bmc_get_step_condition(enc, fsm, P)));
}

node_ptr drev_bmc_gen_falsification_problem(DrevEnc_ptr enc, SexpFsm* fsm, node_ptr P, int from, int to) {
  ExprMgr* m = expr_mgr(enc);
  // With from = 0 the interval is 0..-1, hence TRUE. For from = 2 and to = 3 the problem asks for
  // P[0] & P[1] and for !P[2] | !P[3] on one path of three transitions.
  node_ptr kept = drev_bmc_expr_and_interval(m, P, 0, from - 1);
  node_ptr violated = drev_bmc_expr_or_interval(m, ExprMgr_not(m, P), from, to);
  return ExprMgr_and(m, ExprMgr_and(m, drev_bmc_get_path_with_init(enc, fsm, to), kept), violated);
}

void drev_bmc_gen_fair_path_problem(SexpFsm* fsm, DrevEnc_ptr enc, int k, node_ptr* out) {
  ExprMgr* m = expr_mgr(enc);
  // A loop needs at least one transition, so bound 0 has no lasso.
  if (k == 0) {
    *out = ExprMgr_false(m);
    return;
  }
  NodeList_ptr vars = drev_bmc_fsm_state_vars(enc, fsm);
  node_ptr loops = ExprMgr_false(m);
  for (int i = 0; i < k; ++i) {
    // Each candidate joins the fairness of i..k-1 with the equality of states k and i. The OR
    // leaves the choice of the loop start to the solver: k = 2 offers 0 and 1.
    node_ptr loop = ExprMgr_and(m, drev_bmc_get_fairness(enc, fsm, k, i), drev_bmc_get_states_equal(enc, vars, k, i));
    loops = ExprMgr_or(m, loops, loop);
  }
  NodeList_destroy(vars);
  *out = ExprMgr_and(m, drev_bmc_get_path_with_init(enc, fsm, k), loops);
}

void drev_bmc_gen_een_sorensson_problems(SexpFsm* fsm, DrevEnc_ptr enc, node_ptr P, int k, node_ptr* base,
                                         node_ptr* step, node_ptr* extra) {
  ExprMgr* m = expr_mgr(enc);
  node_ptr init0 = drev_bmc_get_init0(enc, fsm);
  node_ptr path = drev_bmc_get_path_no_init(enc, fsm, k);
  // Taken before the loop below strengthens the path with P, because this problem asks about
  // initial paths whether or not P holds on them.
  node_ptr extra_problem = extra != nullptr ? ExprMgr_and(m, init0, path) : nullptr;
  for (int i = 0; i < k; ++i) {
    path = ExprMgr_and(m, path, drev_bmc_expr_at_time(m, P, i));
    if (extra != nullptr)
      extra_problem = ExprMgr_and(m, extra_problem, ExprMgr_not(m, drev_bmc_init_at(enc, fsm, i + 1)));
  }
  // Shared by the base and the step problem. For k = 2 it is the path of two transitions with
  // P[0], P[1] and !P[2]; the base adds init0, the step adds the distinct states.
  node_ptr body = ExprMgr_and(m, path, ExprMgr_not(m, drev_bmc_expr_at_time(m, P, k)));
  /* the first k states pairwise distinct; the state at time k takes no
     part, since the step problem must reach a violation from any loop-free
     prefix */
  NodeList_ptr vars = drev_bmc_fsm_state_vars(enc, fsm);
  node_ptr simple = ExprMgr_true(m);
  // For k = 3 the pairs are (1,0), (2,0) and (2,1). For k = 0 or 1 there is no pair and the
  // condition stays TRUE.
  for (int j = 1; j < k; ++j)
    for (int i = 0; i < j; ++i) simple = ExprMgr_and(m, simple, states_differ(enc, vars, j, i));
  NodeList_destroy(vars);
  *base = ExprMgr_and(m, init0, body);
  *step = ExprMgr_and(m, body, simple);
  if (extra != nullptr) *extra = ExprMgr_and(m, extra_problem, simple);
}

/* ------------------------------------------------------------ normalisation */

node_ptr drev_bmc_normalise_formula(SymbTable* st, node_ptr e) {
  PredicateNormaliser_ptr normaliser = PredicateNormaliser_create(st);
  node_ptr normalised = PredicateNormaliser_normalise_expr(normaliser, e);
  PredicateNormaliser_destroy(normaliser);
  // The negation normal form comes last and callers depend on it: SBMC's init_vector raises an
  // internal error on IMPLIES, IFF, XOR and XNOR.
  return Wff_to_nnf(SymbTable_get_environment(st), normalised);
}

/* ------------------------------------------------------ encoder constructors */

DrevEnc_ptr DrevEnc_copy_with_config(BddEnc* bdd_enc, bool interpolation, const DrevEncConfigEntry* config) {
  // Frozen variables are made time-independent here; a caller that wants otherwise must use
  // DrevEnc_create_with_layers directly.
  return DrevEnc_create_with_layers(bdd_enc, interpolation, true, config);
}

DrevEnc_ptr DrevEnc_create_with_layers(BddEnc* bdd_enc, bool interpolation, bool frozen_time_independent,
                                       const DrevEncConfigEntry* config) {
  DrevEnc_ptr enc = DrevEnc_create(bdd_enc, interpolation, frozen_time_independent, config);
  BoolEnc* bool_enc = BoolEncClient_get_bool_enc(bdd_enc);
  /* a copy of the names: committing may touch the Boolean encoder's list */
  const std::vector<std::string> names(BaseEnc_get_committed_layer_names(bool_enc).begin(),
                                       BaseEnc_get_committed_layer_names(bool_enc).end());
  // Layers whose name marks them as the Boolean encoder's own are skipped; the others are
  // committed in the order of the list.
  for (const std::string& name : names)
    if (!BoolEnc_is_bool_layer_name(name.c_str())) BaseEnc_commit_layer(DrevEnc_as_base_enc(enc), name.c_str());
  return enc;
}

DrevEnc_ptr DrevEnc_create_default_with_layers(BddEnc* bdd_enc) {
  // Static, so the table outlives this call however long the encoder refers to it.
  static const DrevEncConfigEntry empty[] = {{nullptr, nullptr}};
  return DrevEnc_copy_with_config(bdd_enc, false, empty);
}
