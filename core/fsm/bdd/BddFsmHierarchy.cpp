// The BDD machine of a flattened hierarchy given by constraints (INIT,
// INVAR, TRANS, JUSTICE, COMPASSION), one transition part per conjunct of
// its TRANS: how the LTL checker builds the machine of a tableau.
#include <vector>

#include "core/compile/FlatHierarchy.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/node/node_types.h"
#include "core/utils/VamorEnv.h"

namespace {

// Turns the constraints of a flattened hierarchy into a complete BDD machine. The transition
// formula is split at its top-level ANDs, each conjunct becomes one cluster, and the clusters are
// combined into a partitioned relation with the chosen method. The fairness lists are then
// translated entry by entry and handed over with the rest. Splitting (a & b) & c yields a, b, c in
// that order, and a null formula yields no conjuncts.
void conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  if (e == nullptr) return;
  if (node_get_type(e) == AND) {
    conjuncts(car(e), out);
    conjuncts(cdr(e), out);
  } else {
    out.push_back(e);
  }
}

}  // namespace

BddFsm_ptr BddFsm_create_from_hierarchy(BddEnc_ptr enc, FlatHierarchy* h, int method) {
  DdManager* dd = BddEnc_get_dd_manager(enc);
  auto bdd_of = [&](node_ptr e) { return BddRef(dd, BddEnc_expr_to_bdd(enc, e, nullptr)); };
  BddRef init = bdd_of(FlatHierarchy_get_init(h));
  BddRef invar = bdd_of(FlatHierarchy_get_invar(h));
  ClusterList_ptr parts = ClusterList_create(dd);
  std::vector<node_ptr> cs;
  conjuncts(FlatHierarchy_get_trans(h), cs);
  for (node_ptr c : cs) {
    Cluster_ptr cl = Cluster_create(dd);
    Cluster_set_relation(cl, bdd_of(c).get());
    ClusterList_append_cluster(parts, cl);
  }
  BddRef S(dd, BddEnc_get_state_vars_cube(enc)), I(dd, BddEnc_get_input_vars_cube(enc)),
      N(dd, BddEnc_get_next_state_vars_cube(enc));
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(dd->environment(), ENV_OPTS_HANDLER));
  ClusterOptions_ptr co = ClusterOptions_create(opts);
  // The cluster list must be filled before this call; the list and the options are destroyed only
  // once the relation has been built.
  BddTrans_ptr trans = BddTrans_create(dd, parts, S.get(), I.get(), N.get(), method, co);
  ClusterOptions_destroy(co);
  ClusterList_destroy(parts);
  JusticeList_ptr just = JusticeList_create(dd);
  for (node_ptr l = FlatHierarchy_get_justice(h); l != nullptr; l = cdr(l)) JusticeList_append_p(just, bdd_of(car(l)).get());
  CompassionList_ptr comp = CompassionList_create(dd);
  // Each list entry is a pair: its car is the p formula and its cdr the q formula.
  for (node_ptr l = FlatHierarchy_get_compassion(h); l != nullptr; l = cdr(l))
    CompassionList_append_p_q(comp, bdd_of(car(car(l))).get(), bdd_of(cdr(car(l))).get());
  // The inputs are left unconstrained, so the constant true is passed. The machine references the
  // three BDDs itself, so the local handles may expire on return, but it takes over trans and both
  // lists, which are therefore not destroyed here.
  BddRef inputs(dd, bdd_true(dd));
  return BddFsm_create(enc, init.get(), invar.get(), inputs.get(), trans, just, comp);
}

