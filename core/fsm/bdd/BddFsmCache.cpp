// The shared cache of a BDD state machine's derived sets.
#include "core/fsm/bdd/BddFsmCache.h"

// Keeps the BDD sets derived from a machine in one record that several machine copies can share. A
// soft copy hands back the same record and raises its counter, while a hard copy builds a separate
// record with its own counter and its own BDD references. Destroy drops one holder, and the last
// one out frees everything. The reachability data (layers, their count, the completed flag and the
// given set) is handled apart from the other sets, so either group can be replaced on its own.
static bdd_handle dup_or_null(DdManager* dd, bdd_handle b) { return b != nullptr ? bdd_dup(dd, b) : nullptr; }
static void release(DdManager* dd, bdd_handle* b) {
  if (*b != nullptr) bdd_free(dd, *b);
  *b = nullptr;
}

BddFsmCache_ptr BddFsmCache_create(DdManager* dd) {
  BddFsmCache_ptr self = new BddFsmCache();
  self->rc = new int(1);
  self->dd = dd;
  return self;
}

// Returns the same pointer, so whatever one holder stores here is seen by the others. Each soft
// copy must be matched by one destroy.
BddFsmCache_ptr BddFsmCache_soft_copy(BddFsmCache_ptr self) {
  ++*self->rc;
  return self;
}

static void clear_layers(BddFsmCache_ptr self) {
  for (bdd_handle b : self->layers) bdd_free(self->dd, b);
  self->layers.clear();
}

BddFsmCache_ptr BddFsmCache_hard_copy(const BddFsmCache* self) {
  BddFsmCache_ptr res = BddFsmCache_create(self->dd);
  DdManager* dd = self->dd;
  res->fair_states = dup_or_null(dd, self->fair_states);
  res->fair_state_input_pairs = dup_or_null(dd, self->fair_state_input_pairs);
  res->revfair_states = dup_or_null(dd, self->revfair_states);
  res->revfair_state_input_pairs = dup_or_null(dd, self->revfair_state_input_pairs);
  res->reachable_computed = self->reachable_computed;
  // Each layer gets a reference of its own, because both caches will free their layers
  // independently.
  for (bdd_handle b : self->layers) res->layers.push_back(bdd_dup(dd, b));
  res->layer_count = self->layer_count;
  res->given_reachable = dup_or_null(dd, self->given_reachable);
  res->not_successor_states = dup_or_null(dd, self->not_successor_states);
  res->deadlock_states = dup_or_null(dd, self->deadlock_states);
  res->legal_state_input = dup_or_null(dd, self->legal_state_input);
  res->monolithic_trans = dup_or_null(dd, self->monolithic_trans);
  return res;
}

// Leaves the reachability fields alone. Release also nulls each handle, so a second call finds
// nothing to free.
void BddFsmCache_reset_not_reachable(BddFsmCache_ptr self) {
  DdManager* dd = self->dd;
  for (bdd_handle* b : {&self->fair_states, &self->fair_state_input_pairs, &self->revfair_states,
                        &self->revfair_state_input_pairs, &self->not_successor_states, &self->deadlock_states,
                        &self->legal_state_input, &self->monolithic_trans})
    release(dd, b);
}

void BddFsmCache_destroy(BddFsmCache_ptr self) {
  if (self == nullptr) return;
  // With two holders the first destroy takes the counter from 2 to 1 and stops here; the second
  // reaches 0 and frees the contents.
  if (--*self->rc > 0) return;
  BddFsmCache_reset_not_reachable(self);
  clear_layers(self);
  release(self->dd, &self->given_reachable);
  delete self->rc;
  delete self;
}

void BddFsmCache_copy_reachable_states(BddFsmCache_ptr self, const BddFsmCache* other) {
  // Equal counters mean the same record, and clearing it would destroy the very layers about to be
  // copied.
  if (self->rc == other->rc) return;
  clear_layers(self);
  release(self->dd, &self->given_reachable);
  for (bdd_handle b : other->layers) self->layers.push_back(bdd_dup(self->dd, b));
  self->layer_count = other->layer_count;
  self->reachable_computed = other->reachable_computed;
  self->given_reachable = dup_or_null(self->dd, other->given_reachable);
}

void BddFsmCache_set_reachables(BddFsmCache_ptr self, const std::vector<bdd_handle>& last_first, int count,
                                bool completed) {
  clear_layers(self);
  // Walking backwards turns last-first input into index order: {L2, L1, L0} is stored as L0, L1,
  // L2.
  for (auto it = last_first.rbegin(); it != last_first.rend(); ++it) self->layers.push_back(bdd_dup(self->dd, *it));
  self->layer_count = count;
  self->reachable_computed = completed;
}

void BddFsmCache_set_reachable_states(BddFsmCache_ptr self, bdd_handle states) {
  release(self->dd, &self->given_reachable);
  self->given_reachable = bdd_dup(self->dd, states);
}
