// Small helpers the abstraction engines share: expressions flattened and
// normalised in an environment, conjunctions that skip absent parts, and
// the managers of an environment.
#pragma once

#include "addons/abstraction/utils/AbstractionUtils.h"
#include "core/compile/flattening/Flattener.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/fsm/bdd/FairnessList.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace abstraction {

inline ExprMgr_ptr exprs(VamorEnv* env) { return static_cast<ExprMgr_ptr>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
inline ErrorMgr* errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
template <class T>
T* value(VamorEnv* env, const char* key) {
  return static_cast<T*>(VamorEnv_get_value(env, key));
}

inline node_ptr normalise(VamorEnv* env, node_ptr e) {
  return e == nullptr ? nullptr : MasterNormalizer_normalize_node(MasterNormalizer_get(env), e);
}
/* Flattened with DEFINEs expanded, then normalised. */
inline node_ptr flat_norm(VamorEnv* env, node_ptr e) {
  return e == nullptr ? nullptr : normalise(env, Compile_FlattenExprExpandDefines(SymbTable_from_env(env), e, nullptr));
}
/* a & b, where an absent part is skipped. */
inline node_ptr conj(VamorEnv* env, node_ptr a, node_ptr b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return ExprMgr_and(exprs(env), a, b);
}

/* Runs a named environment timer around a scope, also when the scope is
   left through the error manager. */
class ScopedTimer {
 public:
  ScopedTimer(VamorEnv* env, const char* name) : env_(env), name_(name) { EnvTimer_start(env_, name_); }
  ~ScopedTimer() { EnvTimer_stop(env_, name_); }
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;

 private:
  VamorEnv* env_;
  const char* name_;
};

/* The abstract machine of an engine's abstract INIT and TRANS, with no
   fairness; takes the two BDDs. */
inline BddFsm* abstract_fsm(VamorEnv* abstract_env, bdd_handle init, bdd_handle trans) {
  DdManager* dd = DdManager_get(abstract_env);
  BddFsm* fsm = Abstraction_bddfsm_from_init_trans(abstract_env, init, trans, JusticeList_create(dd),
                                                   CompassionList_create(dd));
  bdd_free(dd, init);
  bdd_free(dd, trans);
  return fsm;
}

}  // namespace abstraction
