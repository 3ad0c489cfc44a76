/*
 * Keeps node pairs in two hash tables, one for each direction, and in two lists that preserve
 * insertion order. BiMap_put writes all four, which keeps the lists aligned position by position
 * for the iterator. Look-ups in both directions share one remembered pair, compared by pointer,
 * and go to a table only when it does not match. Destroying and clearing both release the same
 * parts, and clearing then builds fresh ones.
 */
#include "core/node/BiMap.h"

#include "core/utils/st.h"

namespace {

// Counts table look-ups over all maps together; answers from the cache are not counted.
long g_lookups = 0;

void make_parts(BiMap_ptr self) {
  self->map = new_assoc();
  self->inverse_map = new_assoc();
  self->domain = NodeList_create();
  self->codomain = NodeList_create();
  // Null marks the cache as empty, since the look-ups refuse to match a null key.
  self->cached_domain = nullptr;
  self->cached_codomain = nullptr;
}

// The freed pointers stay in the struct, so the caller must delete it or call make_parts next.
void free_parts(BiMap_ptr self) {
  free_assoc(self->map);
  free_assoc(self->inverse_map);
  NodeList_destroy(self->domain);
  NodeList_destroy(self->codomain);
}

}  // namespace

BiMap_ptr BiMap_create() {
  BiMap_ptr self = new BiMap();
  make_parts(self);
  return self;
}

void BiMap_destroy(BiMap_ptr self) {
  free_parts(self);
  delete self;
}

// The lists and tables are replaced, so pointers from the getters and running iterators are no
// longer valid afterwards.
void BiMap_clear(BiMap_ptr self) {
  free_parts(self);
  make_parts(self);
}

// The pair should be new on both sides: nothing checks for it, and a repeated put appends to both
// lists again.
void BiMap_put(BiMap_ptr self, node_ptr domain_node, node_ptr codomain_node) {
  insert_assoc(self->map, domain_node, codomain_node);
  insert_assoc(self->inverse_map, codomain_node, domain_node);
  NodeList_append(self->domain, domain_node);
  NodeList_append(self->codomain, codomain_node);
  // Also overwrites a remembered miss for either node, which would otherwise keep answering null
  // after the insertion.
  self->cached_domain = domain_node;
  self->cached_codomain = codomain_node;
}

// A cached miss has a null partner: a null key is therefore never answered
// from the cache (it would find the partner of that miss).
node_ptr BiMap_get(BiMap_ptr self, node_ptr domain_node) {
  if (domain_node != nullptr && domain_node == self->cached_domain) return self->cached_codomain;
  ++g_lookups;
  node_ptr image = static_cast<node_ptr>(find_assoc(self->map, domain_node));
  // Misses are remembered too, so asking again for the same absent node skips the table.
  self->cached_domain = domain_node;
  self->cached_codomain = image;
  return image;
}

node_ptr BiMap_inverse_get(BiMap_ptr self, node_ptr codomain_node) {
  if (codomain_node != nullptr && codomain_node == self->cached_codomain) return self->cached_domain;
  ++g_lookups;
  node_ptr source = static_cast<node_ptr>(find_assoc(self->inverse_map, codomain_node));
  self->cached_domain = source;
  self->cached_codomain = codomain_node;
  return source;
}

bool BiMap_domain_contains(BiMap_ptr self, node_ptr domain_node) {
  // Null stands for absent, so a node paired with null would count as not contained.
  return BiMap_get(self, domain_node) != nullptr;
}

bool BiMap_codomain_contains(BiMap_ptr self, node_ptr codomain_node) {
  return BiMap_inverse_get(self, codomain_node) != nullptr;
}

// Counts distinct codomain nodes, not list entries.
int BiMap_size(BiMap_ptr self) { return st_count(self->inverse_map); }
bool BiMap_is_empty(BiMap_ptr self) { return BiMap_size(self) == 0; }
NodeList_ptr BiMap_get_domain(BiMap_ptr self) { return self->domain; }
NodeList_ptr BiMap_get_codomain(BiMap_ptr self) { return self->codomain; }
hash_ptr BiMap_get_map(BiMap_ptr self) { return self->map; }
hash_ptr BiMap_get_inverse_map(BiMap_ptr self) { return self->inverse_map; }

void BiMap_iter_first(BiMap_ptr self, BiMapIter* iter) {
  iter->domain_iter = NodeList_first_iter(self->domain);
  iter->codomain_iter = NodeList_first_iter(self->codomain);
}

void BiMap_iter_next(BiMap_ptr, BiMapIter* iter) {
  iter->domain_iter = NodeListIter_next(iter->domain_iter);
  iter->codomain_iter = NodeListIter_next(iter->codomain_iter);
}

// Checking one list is enough because both have the same length and advance together.
bool BiMap_iter_is_end(BiMap_ptr, const BiMapIter* iter) { return NodeListIter_is_end(iter->domain_iter); }

node_ptr BiMap_iter_get_domain_node(BiMap_ptr self, const BiMapIter* iter) {
  return NodeList_elem_at(self->domain, iter->domain_iter);
}

node_ptr BiMap_iter_get_codomain_node(BiMap_ptr self, const BiMapIter* iter) {
  return NodeList_elem_at(self->codomain, iter->codomain_iter);
}

long bi_map_lookup_count() { return g_lookups; }
