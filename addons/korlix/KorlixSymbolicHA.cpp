// The symbolic hybrid automaton of a hybrid process.
#include "addons/korlix/KorlixSymbolicHA.h"

#include "core/utils/Pair.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* expr_mgr(const KorlixSymbolicHA* ha) {
  return static_cast<ExprMgr*>(VamorEnv_get_value(ha->environment(), ENV_EXPR_MANAGER));
}

void destroy_pairs(Olist* list) {
  for (OlistIter i = Olist_first_iter(list); !OlistIter_is_end(i); i = OlistIter_next(i))
    Pair_destroy(static_cast<Pair*>(OlistIter_element(i)));
  Olist_destroy(list);
}

}  // namespace

KorlixSymbolicHA::KorlixSymbolicHA(VamorEnv* env) : EnvObject(env) {
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  init = invar = trans = flow = explicit_flow = justice = compassion = ExprMgr_true(em);
  urgent = ExprMgr_false(em);
  // The lists stay null (empty to the Olist functions) until filled: a
  // network holds an automaton per process.
  init_assigns = invar_assigns = next_assigns = nullptr;
  for (Olist*& p : props) p = nullptr;
  predicates = mirrors = nullptr;
}

KorlixSymbolicHA::~KorlixSymbolicHA() {
  destroy_pairs(init_assigns);
  destroy_pairs(invar_assigns);
  destroy_pairs(next_assigns);
  for (Olist* p : props) Olist_destroy(p);
  Olist_destroy(predicates);
  Olist_destroy(mirrors);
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
  ha->urgent = ExprMgr_or(expr_mgr(ha), ha->urgent, e);
}

OlistIter KorlixSymbolicHAAssignIter_get_first(KorlixSymbolicHA* ha, int kind) {
  switch (kind) {
    case 1: return Olist_first_iter(ha->init_assigns);
    case 2: return Olist_first_iter(ha->invar_assigns);
    case 4: return Olist_first_iter(ha->next_assigns);
    default: UTILS_UNREACHABLE_IN("KorlixSymbolicHA", "KorlixSymbolicHAAssignIter_get_first");
  }
}

OlistIter KorlixSymbolicHAPropIter_get_first(KorlixSymbolicHA* ha, int kind) {
  for (int i = 0; i < 5; ++i)
    if (kind == 1 << i) return Olist_first_iter(ha->props[i]);
  UTILS_UNREACHABLE_IN("KorlixSymbolicHA", "KorlixSymbolicHAPropIter_get_first");
}

OlistIter KorlixSymbolicHA_get_predicates(KorlixSymbolicHA* ha) { return Olist_first_iter(ha->predicates); }
OlistIter KorlixSymbolicHA_get_mirrors(KorlixSymbolicHA* ha) { return Olist_first_iter(ha->mirrors); }

void KorlixSymbolicHA_set_dyn_classes(KorlixSymbolicHA* ha, Set_t classes) {
  if (ha->dyn_classes != nullptr) Set_release(ha->dyn_classes);
  ha->dyn_classes = Set_copy(classes);
}
