/*
 * Builds what a run asserts and where it asserts it: a fresh encoder configured like a given one,
 * the assignments of a trace step, and the machine's one-step relation.
 */
#include "addons/drevlin/exec/drevExecUtils.h"

#include <string>
#include <vector>

#include "core/fsm/sexp/SexpFsm.h"
#include "core/trace/TraceUtils.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

DrevEncHolder drev_exec_private_encoder(DrevEnc_ptr like) {
  DrevEncHolder enc(DrevEnc_create(DrevEnc_get_bdd_encoding(like), false, DrevEnc_get_frozen_time_independence(like),
                                   nullptr));
  // Set before the layers are committed, so their variables meet the setting already in place.
  DrevEnc_set_native_word_support(enc.get(), DrevEnc_get_native_word_support(like));
  const std::vector<std::string> names(BaseEnc_get_committed_layer_names(like).begin(),
                                       BaseEnc_get_committed_layer_names(like).end());
  for (const std::string& name : names) BaseEnc_commit_layer(DrevEnc_as_base_enc(enc.get()), name.c_str());
  return enc;
}

node_ptr drev_exec_step(Trace_ptr trace, TraceIter step, unsigned sections) {
  return TraceUtils_step_to_expr(trace, step, static_cast<TraceIteratorType>(sections));
}

node_ptr drev_exec_transition(DrevEnc_ptr enc, SexpFsm* fsm) {
  ExprMgr* m = static_cast<ExprMgr*>(VamorEnv_get_value(enc->environment(), ENV_EXPR_MANAGER));
  SymbTable* st = BaseEnc_get_symb_table(enc);
  node_ptr invar = SexpFsm_get_invar(fsm) != nullptr ? SexpFsm_get_invar(fsm) : ExprMgr_true(m);
  node_ptr trans = SexpFsm_get_trans(fsm) != nullptr ? SexpFsm_get_trans(fsm) : ExprMgr_true(m);
  // INVAR is needed on both sides: without the next() part, a transition into a state that
  // violates it would still have a model.
  return ExprMgr_and(m, ExprMgr_and(m, invar, trans), ExprMgr_next(m, invar, st));
}
