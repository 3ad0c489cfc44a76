// The abstraction front end: one entry for expressions and two for
// machines, each dispatching on the configured engine.
#include "addons/abstraction/abstraction.h"

#include "addons/abstraction/absCommon.h"
#include "addons/abstraction/absHybrid.h"
#include "addons/abstraction/absStructural.h"
#include "addons/abstraction/drev/absDrev.h"
#include "addons/qe/utils/EnvTimer.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

// Selects the abstraction engine from opts.engine and passes the environments, predicate map and
// mirrors through unchanged. The three entries accept different engines: expressions go to SMT or
// BDD, a BDD machine to BDD, and an expression machine to SMT, hybrid or structural. Any other
// pairing ends in an error call instead of falling back to another engine. The BDD case for
// expressions is the one with work of its own, as it has to convert into and out of BDDs.
constexpr const char* kSource = "addons/abstraction/abstraction";

}  // namespace

node_ptr Abstraction_overapprox_expr_from_expr(VamorEnv* concrete_env, VamorEnv* abstract_env, BiMap_ptr predicates,
                                               NodeList_ptr mirrors, node_ptr expr, AbstractionOpts opts) {
  switch (opts.engine) {
    case ABSTRACTION_ENGINE_DREV:
      return Abstraction_Drev_expr_from_expr(opts.drev_opts, concrete_env, abstract_env, predicates, mirrors, expr);
    case ABSTRACTION_ENGINE_BDD: {
      // The clusters are built with the concrete encoder, since expr is over concrete variables.
      // The result is read with the abstract one.
      auto* enc = static_cast<BddEnc*>(VamorEnv_get_value(concrete_env, ENV_BDD_ENCODER));
      auto* builder = static_cast<FsmBuilder*>(VamorEnv_get_value(concrete_env, ENV_FSM_BUILDER));
      ClusterList* clusters = FsmBuilder_clusterize_expr(builder, enc, expr);
      bdd_handle b = Abstraction_Bdd_expr_from_expr(concrete_env, abstract_env, predicates, mirrors, clusters);
      auto* aenc = static_cast<BddEnc*>(VamorEnv_get_value(abstract_env, ENV_BDD_ENCODER));
      // The conversion to an expression must happen before the BDD is freed. This function owns
      // both the BDD and the clusters and releases them here; the returned node is independent of
      // them.
      node_ptr result = BddEnc_bdd_to_expr(aenc, b);
      bdd_free(BddEnc_get_dd_manager(aenc), b);
      ClusterList_destroy(clusters);
      return result;
    }
    // No return or break follows, so this case relies on the error call not coming back.
    case ABSTRACTION_ENGINE_HYBRID:
      // the hybrid engine abstracts whole machines only
      ErrorMgr_report_error(static_cast<ErrorMgr*>(VamorEnv_get_value(concrete_env, ENV_ERROR_MANAGER)),
                            "the hybrid abstraction engine does not abstract single expressions\n");
    // The structural engine also ends up here, since it has no case of its own for single
    // expressions.
    default:
      Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_overapprox_expr_from_expr");
  }
}

BddFsm* Abstraction_overapprox_bddfsm_from_bddfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                  BiMap_ptr predicates, NodeList_ptr mirrors, BddFsm* bdd_fsm,
                                                  AbstractionOpts opts) {
  // The timer runs until the scope is left, so the engine call in the return statement is included
  // in the measured time.
  abstraction::ScopedTimer timer(concrete_env, ABSTRACTION_TIMER_MAKE);
  if (opts.engine != ABSTRACTION_ENGINE_BDD)
    Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_overapprox_bddfsm_from_bddfsm");
  return Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(concrete_env, abstract_env, predicates, mirrors, bdd_fsm);
}

BddFsm* Abstraction_overapprox_bddfsm_from_sexpfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                   BiMap_ptr predicates, NodeList_ptr mirrors, SexpFsm* sexp_fsm,
                                                   AbstractionOpts opts) {
  // Declared ahead of the switch so that one timer covers whichever engine is chosen. The same
  // timer name is used for BDD machines, so the time of both entries is booked under it.
  abstraction::ScopedTimer timer(concrete_env, ABSTRACTION_TIMER_MAKE);
  switch (opts.engine) {
    case ABSTRACTION_ENGINE_DREV:
      return Abstraction_Drev_overapprox_bddfsm_from_sexpfsm(opts.drev_opts, concrete_env, abstract_env, predicates,
                                                             mirrors, sexp_fsm);
    case ABSTRACTION_ENGINE_HYBRID:
      return Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(opts.hybrid_opts, concrete_env, abstract_env,
                                                               predicates, mirrors, sexp_fsm);
    case ABSTRACTION_ENGINE_STRUCTURAL:
      return Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(concrete_env, abstract_env, predicates, mirrors,
                                                                   sexp_fsm, opts.structural_opts);
    // The BDD engine arrives here, because it starts from a BDD machine and has its own entry
    // above. A new engine that reads expression machines needs a case in this switch.
    default:
      Utils_reached_invalid_code(kSource, __LINE__, "Abstraction_overapprox_bddfsm_from_sexpfsm");
  }
}
