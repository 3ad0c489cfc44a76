// BiMap: a one-to-one map between nodes kept in both directions, with the
// domain and codomain as NodeLists in insertion order and a one-entry
// look-up cache.
#pragma once

#include "core/node/NodeList.h"
#include "core/utils/assoc.h"

struct BiMap {
  hash_ptr map;          // domain node -> codomain node
  hash_ptr inverse_map;  // codomain node -> domain node
  NodeList_ptr domain;
  NodeList_ptr codomain;
  node_ptr cached_domain;
  node_ptr cached_codomain;
};
typedef BiMap* BiMap_ptr;

struct BiMapIter {
  ListIter_ptr domain_iter;
  ListIter_ptr codomain_iter;
};

BiMap_ptr BiMap_create();
void BiMap_destroy(BiMap_ptr self);
void BiMap_clear(BiMap_ptr self);
void BiMap_put(BiMap_ptr self, node_ptr domain_node, node_ptr codomain_node);
node_ptr BiMap_get(BiMap_ptr self, node_ptr domain_node);
node_ptr BiMap_inverse_get(BiMap_ptr self, node_ptr codomain_node);
bool BiMap_domain_contains(BiMap_ptr self, node_ptr domain_node);
bool BiMap_codomain_contains(BiMap_ptr self, node_ptr codomain_node);
int BiMap_size(BiMap_ptr self);
bool BiMap_is_empty(BiMap_ptr self);
NodeList_ptr BiMap_get_domain(BiMap_ptr self);
NodeList_ptr BiMap_get_codomain(BiMap_ptr self);
hash_ptr BiMap_get_map(BiMap_ptr self);
hash_ptr BiMap_get_inverse_map(BiMap_ptr self);
void BiMap_iter_first(BiMap_ptr self, BiMapIter* iter);
void BiMap_iter_next(BiMap_ptr self, BiMapIter* iter);
bool BiMap_iter_is_end(BiMap_ptr self, const BiMapIter* iter);
node_ptr BiMap_iter_get_domain_node(BiMap_ptr self, const BiMapIter* iter);
node_ptr BiMap_iter_get_codomain_node(BiMap_ptr self, const BiMapIter* iter);

/* Table look-ups made so far, process-wide (for tests of the cache). */
long bi_map_lookup_count();

#define BI_MAP_FOREACH(self, iter) \
  for (BiMap_iter_first(self, &(iter)); !BiMap_iter_is_end(self, &(iter)); BiMap_iter_next(self, &(iter)))
