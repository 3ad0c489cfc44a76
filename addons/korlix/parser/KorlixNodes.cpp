// Constructors and accessors of the hybrid synchronisation nodes.
#include "addons/korlix/parser/korlix_nodes.h"

#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/utils/utils.h"

namespace {

node_ptr normalized(VamorEnv* env, node_ptr n) {
  return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n);
}

node_ptr shared(VamorEnv* env, int type, node_ptr l, node_ptr r) {
  return NodeMgr_find_node(NodeMgr_get(env), type, l, r);
}

node_ptr condition_node(VamorEnv* env, node_ptr condition) {
  return condition == nullptr ? nullptr : shared(env, CONDITION, normalized(env, condition), nullptr);
}

}  // namespace

const char* korlix_node_type_get_name(int type) {
  static const char* const names[] = {nullptr,     "SYNC",   "WEAK",          "EVENTS", "CONDITION",
                                      "CAN_DO",    "EVENT",  "FLOW",          "DER",    "URGENT",
                                      "EXPLICIT_FLOW", "POWER", "COEF_TIMES"};
  if (type < KORLIX_NODE_FIRST || type >= KORLIX_NODE_FIRST + KORLIX_NODE_COUNT) return nullptr;
  return names[type - KORLIX_NODE_FIRST];
}

node_ptr korlix_expr_make_sync(VamorEnv* env, node_ptr p1, node_ptr p2, node_ptr e1, node_ptr e2,
                               node_ptr condition) {
  node_ptr processes = shared(env, CONS, normalized(env, p1), normalized(env, p2));
  node_ptr events = shared(env, CONS, normalized(env, e1), normalized(env, e2));
  return shared(env, SYNC, processes, shared(env, EVENTS, events, condition_node(env, condition)));
}

node_ptr korlix_expr_make_weak(VamorEnv* env, node_ptr p1, node_ptr p2, node_ptr can_do_tuple,
                               node_ptr condition) {
  node_ptr processes = shared(env, CONS, normalized(env, p1), normalized(env, p2));
  return shared(env, WEAK, processes,
                shared(env, CAN_DO, normalized(env, can_do_tuple), condition_node(env, condition)));
}

node_ptr korlix_expr_make_can_do_tuple(VamorEnv* env, node_ptr e1, node_ptr e2, node_ptr x1,
                                       node_ptr x2) {
  node_ptr events = shared(env, CONS, normalized(env, e1), normalized(env, e2));
  node_ptr exprs = shared(env, CONS, normalized(env, x1), normalized(env, x2));
  return shared(env, CONS, events, exprs);
}

node_ptr korlix_expr_sync_get_condition(VamorEnv*, node_ptr n) {
  if (n == nullptr || (node_get_type(n) != SYNC && node_get_type(n) != WEAK))
    UTILS_UNREACHABLE_IN("addons/korlix/parser/KorlixNodes.cpp", "korlix_expr_sync_get_condition");
  node_ptr condition = cdr(cdr(n));
  return condition == nullptr ? nullptr : car(condition);
}
