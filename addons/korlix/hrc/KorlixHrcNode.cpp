// Hierarchy nodes of hybrid module instances.
#include "addons/korlix/hrc/KorlixHrcNode.h"

#include "core/compile/compile.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"

// The four lists start null and are made only when a first element is added, so an instance
// without flows or urgency conditions allocates nothing for them.
KorlixHrcNode::KorlixHrcNode(VamorEnv* env)
    : HrcNode(env), syncs(nullptr), flows(nullptr), explicit_flows(nullptr), urgents(nullptr) {}

KorlixHrcNode::~KorlixHrcNode() {
  Olist_destroy(syncs);
  Olist_destroy(flows);
  Olist_destroy(explicit_flows);
  Olist_destroy(urgents);
  // The declaration is only borrowed, so the pointer is dropped and nothing is freed through it.
  event_decl = nullptr;
}

KorlixHrcNode* KorlixHrcNode_create(VamorEnv* env) { return new KorlixHrcNode(env); }
void KorlixHrcNode_destroy(KorlixHrcNode* node) { delete node; }

void KorlixHrcNode_destroy_recur(KorlixHrcNode* node) {
  // Every node of a hybrid hierarchy is a KorlixHrcNode; the framework's
  // recursive destruction goes through the virtual destructor.
  HrcNode_destroy_recur(node);
}

void KorlixHrcNode_set_event_decl(KorlixHrcNode* node, node_ptr decl) { node->event_decl = decl; }
node_ptr KorlixHrcNode_get_event_decl(const KorlixHrcNode* node) { return node->event_decl; }
// The address of the field is passed, not its value, because the first append has to store the new
// list in the node.
void KorlixHrcNode_add_sync(KorlixHrcNode* node, node_ptr sync) { Olist_append_made(&node->syncs, sync); }
void KorlixHrcNode_add_flow(KorlixHrcNode* node, node_ptr flow) { Olist_append_made(&node->flows, flow); }
void KorlixHrcNode_add_explicit_flow(KorlixHrcNode* node, node_ptr flow) {
  Olist_append_made(&node->explicit_flows, flow);
}
void KorlixHrcNode_add_urgent(KorlixHrcNode* node, node_ptr urgent) { Olist_append_made(&node->urgents, urgent); }
OlistIter KorlixHrcNode_get_syncs(KorlixHrcNode* node) { return Olist_first_iter(node->syncs); }
OlistIter KorlixHrcNode_get_flows(KorlixHrcNode* node) { return Olist_first_iter(node->flows); }
OlistIter KorlixHrcNode_get_explicit_flows(KorlixHrcNode* node) { return Olist_first_iter(node->explicit_flows); }
OlistIter KorlixHrcNode_get_urgents(KorlixHrcNode* node) { return Olist_first_iter(node->urgents); }
bool KorlixHrcNode_is_root(KorlixHrcNode* node) { return HrcNode_get_parent(node) == nullptr; }

// Works upwards by recursion and keeps the result at each level. For b inside a inside main, a
// gets its own name joined to a null context, then b gets a.b. The root has no parent, so its
// context stays null.
node_ptr KorlixHrcNode_get_context(KorlixHrcNode* node) {
  if (node->context == nullptr) {
    auto* parent = static_cast<KorlixHrcNode*>(HrcNode_get_parent(node));
    if (parent != nullptr) {
      // The join normalises the name: the same shared atom either way.
      node_ptr name = node->flat_instance_name != nullptr ? node->flat_instance_name : HrcNode_get_instance_name(node);
      node->context = Compile_ConcatContexts(node->environment(), KorlixHrcNode_get_context(parent), name);
    }
  }
  return node->context;
}

// Call this before the first request for the context: a context already made is kept and would not
// pick up the new name.
void KorlixHrcNode_set_flat_instance_name(KorlixHrcNode* node, node_ptr name) { node->flat_instance_name = name; }

namespace {

/* The name in the instance's context. The context is normalised (a join
   of normalised names) and an atom is shared: the name is their DOT node,
   as a join would make and normalise it. */
node_ptr name_in_context(KorlixHrcNode* node, const char* name) {
  VamorEnv* env = node->environment();
  // For main the context is null, so the DOT node has a null left side.
  return NodeMgr_find_node(NodeMgr_get(env), DOT, KorlixHrcNode_get_context(node), node_env_find_atom(env, name));
}

}  // namespace

node_ptr KorlixHrcNode_get_time_name(KorlixHrcNode* node) {
  if (node->time_name == nullptr) node->time_name = name_in_context(node, "time");
  return node->time_name;
}

node_ptr KorlixHrcNode_get_delta_name(KorlixHrcNode* node) {
  if (node->delta_name == nullptr) node->delta_name = name_in_context(node, "delta");
  return node->delta_name;
}

node_ptr KorlixHrcNode_get_event_name(KorlixHrcNode* node) {
  if (node->event_name == nullptr) node->event_name = name_in_context(node, "EVENT");
  return node->event_name;
}
// The root itself fails the first test, and an instance two or more levels down fails the second.
bool KorlixHrcNode_is_process(KorlixHrcNode* node) {
  HrcNode* parent = HrcNode_get_parent(node);
  return parent != nullptr && HrcNode_get_parent(parent) == nullptr;
}

// On false the key may be untouched or half built, so callers must use it only when the answer is
// true.
bool KorlixHrcNode_uniform_key(KorlixHrcNode* node, std::string& key) {
  if (KorlixHrcNode_is_root(node)) return false;
  key = std::to_string(node_get_id(HrcNode_get_name(node)));
  // The letter keeps a process apart from a deeper instance of the same module, and ends the id
  // before the values begin.
  key += KorlixHrcNode_is_process(node) ? 'p' : 'i';
  for (OlistIter it = HrcNode_get_actual_parameters(node); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr actual = car(static_cast<node_ptr>(OlistIter_element(it)));
    if (actual == nullptr) return false;
    switch (node_get_type(actual)) {
      // The leading space separates the values: 1, 23 and 12, 3 would otherwise give the same key.
      // A process of the module with id 42 and actual parameters 3 and TRUE gets "42p 3 T".
      case NUMBER: key += ' ' + std::to_string(NODE_TO_INT(car(actual))); break;
      case TRUE: key += " T"; break;
      case FALSE: key += " F"; break;
      // A name or an operator depends on where the instance stands, so one such parameter rules
      // out sharing.
      default: return false;
    }
  }
  return true;
}
