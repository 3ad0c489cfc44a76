// The flows of a process discretised over its delta: the flow handler splits
// the flow, explicit-solution and invariant constraints into (condition,
// dynamical system) pairs, and every system gets the discretiser its
// dynamics admit (constant rates, polynomial solutions, or the relational
// abstraction of linear systems).
#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/korlix/dynamics/KorlixDynHandler.h"
#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/KorlixRelAbs.h"
#include "addons/korlix/dynamics/KorlixTranslateFlow.h"
#include "addons/korlix/dynamics/korlixDynServices.h"
#include "addons/korlix/dynamics/korlixDynUtils.h"
#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixHyb2Disc.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

bool has_class(Set_t classes, int c) { return Set_is_member(classes, NODE_FROM_INT(c)); }

/* Destroys the handler (and releases the frozen variable set) on every way
   out: an unsupported dynamics ends the step through the error manager. */
struct HandlerGuard {
  KorlixDynHandler* handler = nullptr;
  Set_t vars = nullptr;
  ~HandlerGuard() {
    if (handler != nullptr) KorlixDynHandler_destroy(handler);
    if (vars != nullptr) Set_release(vars);
  }
};

}  // namespace

void kor_lix_hyb2disc_free_smt_context(KorlixHyb2Disc* self) {
  if (self->smt_context != nullptr) kor_lix_utils_destroy_drev_enc(self->smt_context);
  self->smt_context = nullptr;
}

node_ptr kor_lix_hyb2disc_discretize_flows(KorlixHyb2Disc* self, KorlixHybridProcess* process, Set_t vars,
                                           node_ptr src_delta, node_ptr dst_delta) {
  VamorEnv* src = self->src_env;
  VamorEnv* dst = self->dst_env;
  SymbTable* src_st = SymbTable_from_env(src);
  ExprMgr* em = expr_mgr(dst);
  KorlixSymbolicHA* ha = KorlixHybridProcess_get_automaton(process);
  const KorlixUntimeOpts* opts = KorlixHyb2Disc_get_untime_options(self);
  const bool rel_abs = KorlixUntimeOpts_use_relational_abstraction(opts);

  HandlerGuard guard;
  guard.vars = Set_is_empty(vars) ? Set_copy(vars) : Set_freeze(Set_copy(vars));
  node_ptr invariant = Compile_FlattenExprExpandDefines(src_st, KorlixSymbolicHA_get_invar(ha), nullptr);
  guard.handler = KorlixDynHandler_create(src, self->smt_context, KorlixSymbolicHA_get_flow(ha),
                                          KorlixSymbolicHA_get_explicit_flow(ha), invariant, guard.vars, src_delta);
  KorlixDynHandler* handler = guard.handler;
  Set_t classes = KorlixDynHandler_get_dyn_classes(handler);
  KorlixSymbolicHA_set_dyn_classes(ha, classes);
  if (!KorlixDynHandler_is_lha(handler)) {
    if (has_class(classes, 8) || has_class(classes, 9))
      ErrorMgr_report_error(errmgr(src), KORLIX_NONLINEAR_DYNAMICS_MSG);
    if (rel_abs && (has_class(classes, 4) || has_class(classes, 7)))
      ErrorMgr_report_error(errmgr(src),
                            "The system dynamic is linear with SYMBOLIC parameters or it has polynomial explicit-time "
                            "solutions.\nWe cannot handle this kind of dynamics with relational abstraction.\n");
    // Only a flow that is not constant-rate needs the solver (to find the
    // consistent combinations of its modes): the encoder stack is made the
    // first time one does.
    handler->encoder = KorlixHyb2Disc_get_smt_context(self);
  } else {
    handler->encoder_on_demand = [self] { return KorlixHyb2Disc_get_smt_context(self); };
  }
  KorlixDynHandler_build_dyn_systems(handler);

  node_ptr flows = ExprMgr_true(em);
  // One constant-rate discretiser serves every such system of the process
  // (it keeps the zero-delta frame they share); the others are made for
  // their system.
  struct DiscretiserGuard {
    KorlixTranslateFlowBase* d = nullptr;
    ~DiscretiserGuard() {
      if (d != nullptr) KorlixTranslateFlowBase_destroy(d);
    }
  } lha;
  for (KorlixDynHandlerIter it = KorlixDynHandler_iter_first(handler); !KorlixDynHandlerIter_is_end(it);
       it = KorlixDynHandlerIter_next(it)) {
    KorlixDynSys* system = KorlixDynHandlerIter_get_dyn_sys(it);
    KorlixTranslateFlowBase* discretiser;
    if (KorlixDynSys_is_lha(system)) {
      if (lha.d == nullptr) lha.d = KorlixTranslateLhaFlow_create(src, dst, dst_delta);
      discretiser = lha.d;
    } else if (!rel_abs && KorlixDynSys_has_poly_solution(system)) {
      discretiser = KorlixTranslatePolyFlow_create(src, dst, dst_delta, false);
    } else if (rel_abs && KorlixDynSys_is_linear(system)) {
      discretiser = KorlixRelAbs_create(src, dst, SymbTable_get_layer(SymbTable_from_env(dst), "model"), dst_delta,
                                        KorlixUntimeOpts_get_rel_abs_l(opts), KorlixUntimeOpts_get_rel_abs_m(opts),
                                        KorlixUntimeOpts_get_rel_abs_n(opts));
    } else {
      // At the line of the location's first flow: the process's flows are
      // one expression to the untiming, without a line of their own.
      KorlixLineScope at(KorlixDynSys_get_line(system));
      ErrorMgr_report_error(errmgr(src), "KorLIX cannot handle precisely the system dynamic.\n");
    }
    node_ptr relation;
    {
      DiscretiserGuard owned{discretiser != lha.d ? discretiser : nullptr};
      relation = KorlixTranslateFlowBase_discretize_sys(discretiser, system);
    }
    node_ptr condition = e2e_port_expr(src, dst, KorlixDynHandlerIter_get_condition(it));
    flows = ExprMgr_and(em, flows, ExprMgr_implies(em, condition, relation));
  }
  return flows;
}
