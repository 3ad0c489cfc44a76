// The symbolic hybrid automaton of a hybrid process.
#include "addons/korlix/KorlixSymbolicHA.h"

#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Stores the formulas of a hybrid automaton and builds them up one constraint at a time. The
// adders replace a field with its old formula combined with the new one: urgent grows by
// disjunction, the other formulas by conjunction. The getters return the formula as accumulated so
// far. The set of dynamic classes is held separately, released when it is replaced and when the
// automaton is destroyed.
ExprMgr* expr_mgr(const KorlixSymbolicHA* ha) {
  return static_cast<ExprMgr*>(VamorEnv_get_value(ha->environment(), ENV_EXPR_MANAGER));
}

}  // namespace

KorlixSymbolicHA::KorlixSymbolicHA(VamorEnv* env) : EnvObject(env) {
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  // True is neutral for conjunction, so a getter called before any add returns a formula that
  // constrains nothing, not null.
  init = invar = trans = flow = explicit_flow = justice = compassion = ExprMgr_true(em);
  // False is neutral for disjunction: with no condition added, urgent holds nowhere.
  urgent = ExprMgr_false(em);
}

KorlixSymbolicHA::~KorlixSymbolicHA() {
  if (dyn_classes != nullptr) Set_release(dyn_classes);
}

KorlixSymbolicHA* KorlixSymbolicHA_create(VamorEnv* env) { return new KorlixSymbolicHA(env); }
void KorlixSymbolicHA_destroy(KorlixSymbolicHA* ha) { delete ha; }

node_ptr KorlixSymbolicHA_get_init(const KorlixSymbolicHA* ha) { return ha->init; }
node_ptr KorlixSymbolicHA_get_invar(const KorlixSymbolicHA* ha) { return ha->invar; }
node_ptr KorlixSymbolicHA_get_trans(const KorlixSymbolicHA* ha) { return ha->trans; }
node_ptr KorlixSymbolicHA_get_flow(const KorlixSymbolicHA* ha) { return ha->flow; }
node_ptr KorlixSymbolicHA_get_explicit_flow(const KorlixSymbolicHA* ha) { return ha->explicit_flow; }
node_ptr KorlixSymbolicHA_get_urgent(const KorlixSymbolicHA* ha) { return ha->urgent; }
node_ptr KorlixSymbolicHA_get_justice(const KorlixSymbolicHA* ha) { return ha->justice; }
node_ptr KorlixSymbolicHA_get_compassion(const KorlixSymbolicHA* ha) { return ha->compassion; }

// The field name is pasted into the function name and also selects the member, so the two must
// match. Adding A and then B to invar gives (true and A) and B.
#define KORLIX_HA_CONJOIN(field)                                      \
  void KorlixSymbolicHA_add_##field(KorlixSymbolicHA* ha, node_ptr e) { \
    ha->field = ExprMgr_and(expr_mgr(ha), ha->field, e);              \
  }
KORLIX_HA_CONJOIN(init)
KORLIX_HA_CONJOIN(invar)
KORLIX_HA_CONJOIN(trans)
KORLIX_HA_CONJOIN(flow)
KORLIX_HA_CONJOIN(explicit_flow)
KORLIX_HA_CONJOIN(justice)
KORLIX_HA_CONJOIN(compassion)
#undef KORLIX_HA_CONJOIN

void KorlixSymbolicHA_add_urgent(KorlixSymbolicHA* ha, node_ptr e) {
  // One added condition is enough to make urgent hold. A conjunction would stay false forever from
  // the initial false.
  ha->urgent = ExprMgr_or(expr_mgr(ha), ha->urgent, e);
}

// The lists are always empty (see the class): a null list is an empty one
// to the Olist functions.
OlistIter KorlixSymbolicHAAssignIter_get_first(KorlixSymbolicHA*, int kind) {
  // Exactly one kind per call: 1, 2 or 4. A combination such as 3 is rejected.
  if (kind != 1 && kind != 2 && kind != 4)
    UTILS_UNREACHABLE_IN("KorlixSymbolicHA", "KorlixSymbolicHAAssignIter_get_first");
  return Olist_first_iter(nullptr);
}

OlistIter KorlixSymbolicHAPropIter_get_first(KorlixSymbolicHA*, int kind) {
  // The accepted kinds are the single bits 1, 2, 4, 8 and 16; 0, 3 or 32 match none and reach the
  // unreachable report.
  for (int i = 0; i < 5; ++i)
    if (kind == 1 << i) return Olist_first_iter(nullptr);
  UTILS_UNREACHABLE_IN("KorlixSymbolicHA", "KorlixSymbolicHAPropIter_get_first");
}

OlistIter KorlixSymbolicHA_get_predicates(KorlixSymbolicHA*) { return Olist_first_iter(nullptr); }
OlistIter KorlixSymbolicHA_get_mirrors(KorlixSymbolicHA*) { return Olist_first_iter(nullptr); }

void KorlixSymbolicHA_set_dyn_classes(KorlixSymbolicHA* ha, Set_t classes) {
  if (ha->dyn_classes != nullptr) Set_release(ha->dyn_classes);
  // The automaton keeps the result of Set_copy as its own, and the destructor releases it.
  ha->dyn_classes = Set_copy(classes);
}
