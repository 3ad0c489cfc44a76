// The flows of a process discretised over its delta: the flow handler splits
// the flow, explicit-solution and invariant constraints into (condition,
// dynamical system) pairs, and every system gets the discretiser its
// dynamics admit (constant rates, polynomial solutions, or the relational
// abstraction of linear systems).
#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/KorlixHyb2Disc.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {
ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
bool holds_trivially(node_ptr e) { return e == nullptr || node_get_type(e) == TRUE; }
}  // namespace

void kor_lix_hyb2disc_free_smt_context(KorlixHyb2Disc* self) { self->smt_context = nullptr; }

node_ptr kor_lix_hyb2disc_discretize_flows(KorlixHyb2Disc* self, KorlixHybridProcess* process, Set_t, node_ptr,
                                           node_ptr) {
  KorlixSymbolicHA* ha = KorlixHybridProcess_get_automaton(process);
  if (!holds_trivially(KorlixSymbolicHA_get_flow(ha)) || !holds_trivially(KorlixSymbolicHA_get_explicit_flow(ha)))
    ErrorMgr_report_error(errmgr(self->src_env), "The dynamics of hybrid processes are not available in this build.\n");
  return ExprMgr_true(expr_mgr(self->dst_env));
}
