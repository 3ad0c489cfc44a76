// Helpers shared by the model-checking files.
#ifndef CORE_MC_MC_INT_H
#define CORE_MC_MC_INT_H

#include <functional>
#include <map>
#include <utility>

#include "core/cinit/opt.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/mc/mc.h"
#include "core/node/NodePkg.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

inline VamorEnv* mc_env(const BddFsm* fsm) { return fsm->dd->environment(); }
inline OptsHandler* mc_opts(const BddFsm* fsm) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(mc_env(fsm), ENV_OPTS_HANDLER));
}
inline Logger* mc_logger(const BddFsm* fsm) {
  return static_cast<Logger*>(VamorEnv_get_value(mc_env(fsm), ENV_LOGGER));
}
inline ErrorMgr* mc_errmgr(const BddFsm* fsm) {
  return static_cast<ErrorMgr*>(VamorEnv_get_value(mc_env(fsm), ENV_ERROR_MANAGER));
}
inline StreamMgr* mc_streams(const BddFsm* fsm) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(mc_env(fsm), ENV_STREAM_MANAGER));
}
inline NodeMgr_ptr mc_nodes(const BddFsm* fsm) {
  return static_cast<NodeMgr_ptr>(VamorEnv_get_value(mc_env(fsm), ENV_NODE_MGR));
}
inline MasterPrinter_ptr mc_wff_printer(const BddFsm* fsm) { return MasterPrinter_get_wff(mc_env(fsm)); }
inline OptsHandler* mc_opts_env(VamorEnv* env) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
inline StreamMgr* mc_streams_env(VamorEnv* env) {
  return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
}
inline Logger* mc_logger_env(VamorEnv* env) { return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)); }
inline bool mc_verbose_gt(const BddFsm* fsm, int n) { return opt_verbose_level_gt(mc_opts(fsm), n); }
inline bool mc_use_reachable(const BddFsm* fsm) { return opt_use_reachable_states(mc_opts(fsm)); }

/* Owned references over the machine's manager. */
inline BddRef McRef(const BddFsm* fsm, bdd_handle b) { return BddRef(fsm->dd, b); }
inline BddRef McDup(const BddFsm* fsm, bdd_handle b) { return BddRef::dup(fsm->dd, b); }
inline BddRef McTrue(const BddFsm* fsm) { return BddRef(fsm->dd, bdd_true(fsm->dd)); }
inline BddRef McFalse(const BddFsm* fsm) { return BddRef(fsm->dd, bdd_false(fsm->dd)); }

/* Sets the current input line to a node's line for the time of a scope. */
class McLineScope {
 public:
  explicit McLineScope(node_ptr n) : saved_(vamor_yylineno) { vamor_yylineno = node_get_lineno(n); }
  ~McLineScope() { vamor_yylineno = saved_; }

 private:
  int saved_;
};

/* fair states AND reachable states (when that option is on) AND f */
BddRef mc_restrict(BddFsm_ptr fsm, const BddRef& f);

/* One state (state and frozen variables) or one input assignment of a set;
   FALSE for an empty set. */
BddRef mc_pick_one_state(BddFsm_ptr fsm, const BddRef& set);
BddRef mc_pick_one_input(BddFsm_ptr fsm, const BddRef& set);

/* A path of single states that ends in the state `last` and whose earlier
   states lie, from the last step back, in layer(n - 1), ..., layer(0):
   each a predecessor of the one after it, with an input between them that
   takes it there. Newest first, `last` not included: the input before it,
   then its predecessor, ..., down to the state of layer(0). */
std::vector<BddRef> mc_path_back_through_layers(BddFsm_ptr fsm, BddRef last, int n,
                                                const std::function<BddRef(int)>& layer);

/* The values of the subformulas evaluated so far, by (formula, context):
   an explanation evaluates the subformula at every step it takes, and
   nested operators share their subformulas, so one table serves a whole
   explanation (without it AX AX ... p, n deep, costs n^2 images). */
using McEvalMemo = std::map<std::pair<node_ptr, node_ptr>, BddRef>;
/* Mc_eval_spec through `memo` (every subformula met is looked up there
   first and recorded after). */
BddRef mc_eval_spec_memo(BddFsm_ptr fsm, BddEnc_ptr enc, node_ptr n, node_ptr context, McEvalMemo& memo);

#endif
