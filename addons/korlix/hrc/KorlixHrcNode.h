// The hierarchy node of a hybrid module instance: the framework's hierarchy
// node with the module's event declaration and its lists of
// synchronisations, flows, explicit flows and urgency conditions.
#pragma once

#include <string>

#include "core/hrc/HrcNode.h"

class KorlixHrcNode : public HrcNode {
 public:
  explicit KorlixHrcNode(VamorEnv* env);
  ~KorlixHrcNode() override;

  node_ptr event_decl = nullptr;  // EVENT(list of event constants), not owned
  // Made on the first element, like the framework node's lists.
  Olist* syncs;                   // SYNC and WEAK nodes
  Olist* flows;
  Olist* explicit_flows;
  Olist* urgents;

  // Flat names of the instance that declaring, checking and flattening all
  // ask for, each made by the first of them and kept (see the functions).
  node_ptr context = nullptr;  // null for main
  // The instance name normalised, when its declaration normalised it
  // already: the context is joined from it with no look-up of the name.
  node_ptr flat_instance_name = nullptr;
  node_ptr time_name = nullptr;
  node_ptr delta_name = nullptr;
  node_ptr event_name = nullptr;
};

KorlixHrcNode* KorlixHrcNode_create(VamorEnv* env);
void KorlixHrcNode_destroy(KorlixHrcNode* node);
/* The node and its whole subtree. */
void KorlixHrcNode_destroy_recur(KorlixHrcNode* node);

void KorlixHrcNode_set_event_decl(KorlixHrcNode* node, node_ptr decl);
node_ptr KorlixHrcNode_get_event_decl(const KorlixHrcNode* node);
void KorlixHrcNode_add_sync(KorlixHrcNode* node, node_ptr sync);
void KorlixHrcNode_add_flow(KorlixHrcNode* node, node_ptr flow);
void KorlixHrcNode_add_explicit_flow(KorlixHrcNode* node, node_ptr flow);
void KorlixHrcNode_add_urgent(KorlixHrcNode* node, node_ptr urgent);
OlistIter KorlixHrcNode_get_syncs(KorlixHrcNode* node);
OlistIter KorlixHrcNode_get_flows(KorlixHrcNode* node);
OlistIter KorlixHrcNode_get_explicit_flows(KorlixHrcNode* node);
OlistIter KorlixHrcNode_get_urgents(KorlixHrcNode* node);
bool KorlixHrcNode_is_root(KorlixHrcNode* node);
/* The flat name of the instance (null for main): its parent's context
   joined with its instance name, made on the first call. */
node_ptr KorlixHrcNode_get_context(KorlixHrcNode* node);
/* The instance name in normal form, given by whoever normalised it. */
void KorlixHrcNode_set_flat_instance_name(KorlixHrcNode* node, node_ptr name);
/* The instance's time, delta and EVENT variables in its context, each made
   on the first call. */
node_ptr KorlixHrcNode_get_time_name(KorlixHrcNode* node);
node_ptr KorlixHrcNode_get_delta_name(KorlixHrcNode* node);
node_ptr KorlixHrcNode_get_event_name(KorlixHrcNode* node);
/* A direct child of the root. */
bool KorlixHrcNode_is_process(KorlixHrcNode* node);
/* Instances of one module standing at the same kind of place (a process, or
   below one) whose actual parameters are all numbers or truth values come
   out alike up to their own name: their names reach only their own symbols,
   the constants and those values, so checking or flattening one serves for
   the others. Such an instance gets a key naming the module, the place and
   the values, the same for all of them, and the answer is true; the root
   and any other instance (an actual parameter with a name or an operator in
   it) answer false. */
bool KorlixHrcNode_uniform_key(KorlixHrcNode* node, std::string& key);
