// Generators of the abstract path encoding.
#include "addons/absbmc/absbmcGen.h"

#include "addons/absbmc/absbmcAbstraction.h"
#include "addons/absbmc/absbmcUtils.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "core/node/node_types.h"

namespace {

ExprMgr* exprs_of(DrevEnc* enc) { return absbmc_exprs(enc->environment()); }
SymbTable* st_of(DrevEnc* enc) { return BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)); }

}  // namespace

// Step s starts at the far end of the previous jump: s = 1 goes from time 1 to 2, s = 2 from 3 to
// 4. s must be at least 1, as 0 would give time -1.
node_ptr Drev_AbsBmc_Gen_Trans_At_Step(DrevEnc* enc, SexpFsm* fsm, int s) {
  return drev_bmc_trans_at(enc, fsm, 2 * s - 1, 2 * s);
}

// INVAR is added because the last state, 2k+1, has no outgoing transition that would impose it.
node_ptr Drev_AbsBmc_Gen_Prop_At_Step(DrevEnc* enc, SexpFsm* fsm, node_ptr e, int s) {
  ExprMgr* m = exprs_of(enc);
  return ExprMgr_and(m, drev_bmc_get_invar_at_time(enc, fsm, 2 * s + 1), drev_bmc_expr_at_time(m, e, 2 * s + 1));
}

node_ptr drev_bmc_loop_condition(DrevEnc* enc, SexpFsm* fsm, int a, int b) {
  NodeList_ptr vars = drev_bmc_fsm_state_vars(enc, fsm);
  node_ptr eq = drev_bmc_get_states_equal(enc, vars, a, b);
  NodeList_destroy(vars);
  return eq;
}

node_ptr Drev_AbsBmc_Gen_Concrete_Eq_At_Step(DrevEnc* enc, SexpFsm* fsm, int s) {
  return drev_bmc_loop_condition(enc, fsm, 2 * s, 2 * s + 1);
}

node_ptr Drev_AbsBmc_Gen_Pred_Eq(DrevEnc* enc, node_ptr e, int a, int b) {
  ExprMgr* m = exprs_of(enc);
  return ExprMgr_iff(m, drev_bmc_expr_at_time(m, e, a), drev_bmc_expr_at_time(m, e, b));
}

// Mirrors are included whatever r is; with step 3 and r = 2, the predicates of sets 2 and 3 and
// the whole mirror set take part. An empty abstraction gives TRUE, so the jump is unconstrained.
node_ptr Drev_AbsBmc_Gen_EqAbs_From_Ref_Count(DrevEnc* enc, const AbsBmcAbstraction* abs, int a, int b, int r) {
  ExprMgr* m = exprs_of(enc);
  node_ptr result = ExprMgr_true(m);
  AbsBmcAbstractionIter it;
  for (AbsBmc_Abstraction_gen_iter(abs, &it, 2, r); !AbsBmc_Abstraction_iter_is_end(&it);
       AbsBmc_Abstraction_iter_next(&it)) {
    node_ptr n = AbsBmc_Abstraction_iter_get(&it);
    node_ptr eq;
    if (node_get_type(n) == PRED) {
      if (AbsBmc_pred_get_step(n) > abs->step) continue;
      eq = Drev_AbsBmc_Gen_Pred_Eq(enc, AbsBmc_pred_get_expr(n), a, b);
    } else if (node_get_type(n) == MIRROR) {
      // A mirror needn't be Boolean, so the equality is resolved through the symbol table instead
      // of built as an iff.
      eq = ExprMgr_resolve(m, st_of(enc), EQUAL, drev_bmc_expr_at_time(m, car(n), a),
                           drev_bmc_expr_at_time(m, car(n), b));
    } else {
      absbmc_invalid_code(enc->environment(), __FILE__, __LINE__, "Drev_AbsBmc_Gen_EqAbs_From_Ref_Count");
    }
    result = ExprMgr_and(m, result, eq);
  }
  return result;
}

node_ptr Drev_AbsBmc_Gen_EqAbs(DrevEnc* enc, const AbsBmcAbstraction* abs, int a, int b) {
  return Drev_AbsBmc_Gen_EqAbs_From_Ref_Count(enc, abs, a, b, 0);
}

// For k = 2 the pairs are 0/2, 0/4 and 2/4, so the formula grows quadratically with k. k = 0 gives
// TRUE. With an empty abstraction and k of 1 or more it is FALSE, since there is just one abstract
// state.
node_ptr Drev_AbsBmc_Gen_Simple_Path(DrevEnc* enc, const AbsBmcAbstraction* abs, int k) {
  ExprMgr* m = exprs_of(enc);
  node_ptr result = ExprMgr_true(m);
  for (int i = 1; i <= k; ++i)
    for (int j = 0; j < i; ++j)
      result = ExprMgr_and(m, result, ExprMgr_not(m, Drev_AbsBmc_Gen_EqAbs(enc, abs, 2 * j, 2 * i)));
  return result;
}
