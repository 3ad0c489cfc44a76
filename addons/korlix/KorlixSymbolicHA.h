// The symbolic hybrid automaton of one hybrid process: its discrete part
// (initial condition, invariant, transition relation, fairness) and its
// continuous part (flow, explicit solutions, urgency) as shared expressions
// over the process's flattened variables.
#pragma once

#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/object.h"

class KorlixSymbolicHA : public EnvObject {
 public:
  explicit KorlixSymbolicHA(VamorEnv* env);
  ~KorlixSymbolicHA() override;

  node_ptr init;
  node_ptr invar;
  node_ptr trans;
  node_ptr flow;
  node_ptr explicit_flow;
  node_ptr urgent;
  node_ptr justice;
  node_ptr compassion;
  // The assignment pairs, the five property lists, the predicates and the
  // mirrors have no adder (the flattener turns assignments into
  // constraints, the compiler refuses PRED and MIRROR sections, the
  // properties go to the property database): they are always empty, and
  // take no room in an automaton (a network holds one per process).
  Set_t dyn_classes = nullptr;
};

KorlixSymbolicHA* KorlixSymbolicHA_create(VamorEnv* env);
void KorlixSymbolicHA_destroy(KorlixSymbolicHA* ha);

node_ptr KorlixSymbolicHA_get_init(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_invar(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_trans(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_flow(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_explicit_flow(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_urgent(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_justice(const KorlixSymbolicHA* ha);
node_ptr KorlixSymbolicHA_get_compassion(const KorlixSymbolicHA* ha);

/* Conjoin the expression to the formula of that name (simplifying
   constructors: TRUE leaves it unchanged); add_urgent disjoins. */
void KorlixSymbolicHA_add_init(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_invar(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_trans(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_flow(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_explicit_flow(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_justice(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_compassion(KorlixSymbolicHA* ha, node_ptr e);
void KorlixSymbolicHA_add_urgent(KorlixSymbolicHA* ha, node_ptr e);

/* Iterators over the assignment pairs of kind 1 (init), 2 (invariant) or 4
   (next), over the property lists of kind 1, 2, 4, 8 or 16, and over the
   predicates and mirrors. Any other kind is an internal error. */
OlistIter KorlixSymbolicHAAssignIter_get_first(KorlixSymbolicHA* ha, int kind);
OlistIter KorlixSymbolicHAPropIter_get_first(KorlixSymbolicHA* ha, int kind);
OlistIter KorlixSymbolicHA_get_predicates(KorlixSymbolicHA* ha);
OlistIter KorlixSymbolicHA_get_mirrors(KorlixSymbolicHA* ha);
void KorlixSymbolicHA_set_dyn_classes(KorlixSymbolicHA* ha, Set_t classes);
