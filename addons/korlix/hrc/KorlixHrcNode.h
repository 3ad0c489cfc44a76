// The hierarchy node of a hybrid module instance: the framework's hierarchy
// node with the module's event declaration and its lists of
// synchronisations, flows, explicit flows and urgency conditions.
#pragma once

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
/* A direct child of the root. */
bool KorlixHrcNode_is_process(KorlixHrcNode* node);
