// The derived sets of a BDD state machine, shared by its copies through a
// reference counter: fair states and pairs, reachable layers, no-successor
// and deadlock states, pairs with a successor and the monolithic relation.
#ifndef CORE_FSM_BDD_BDD_FSM_CACHE_H
#define CORE_FSM_BDD_BDD_FSM_CACHE_H

#include <vector>

#include "core/dd/dd.h"

struct BddFsmCache {
  int* rc;  // shared counter
  DdManager* dd;
  bdd_handle fair_states = nullptr;
  bdd_handle fair_state_input_pairs = nullptr;
  bdd_handle revfair_states = nullptr;
  bdd_handle revfair_state_input_pairs = nullptr;
  bool reachable_computed = false;
  /* layer i: the states reachable in at most i steps (owned). */
  std::vector<bdd_handle> layers;
  int layer_count = -1;  // -1: nothing computed
  bdd_handle given_reachable = nullptr;
  bdd_handle not_successor_states = nullptr;
  bdd_handle deadlock_states = nullptr;
  bdd_handle legal_state_input = nullptr;
  bdd_handle monolithic_trans = nullptr;
};
typedef BddFsmCache* BddFsmCache_ptr;

BddFsmCache_ptr BddFsmCache_create(DdManager* dd);
BddFsmCache_ptr BddFsmCache_soft_copy(BddFsmCache_ptr self);
BddFsmCache_ptr BddFsmCache_hard_copy(const BddFsmCache* self);
void BddFsmCache_destroy(BddFsmCache_ptr self);
void BddFsmCache_reset_not_reachable(BddFsmCache_ptr self);
void BddFsmCache_copy_reachable_states(BddFsmCache_ptr self, const BddFsmCache* other);
/* `layers` holds the last layer first; the cache takes new references. */
void BddFsmCache_set_reachables(BddFsmCache_ptr self, const std::vector<bdd_handle>& last_first,
                                int count, bool completed);
void BddFsmCache_set_reachable_states(BddFsmCache_ptr self, bdd_handle states);

#endif
