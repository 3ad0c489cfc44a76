// NodeList: a doubly linked list of nodes that tells in constant time
// whether, and how often, a node is in it. Links come from one pool shared by
// every NodeList of the process.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/node/node.h"
#include "core/utils/assoc.h"

class MasterPrinter;

struct NodeListIter_TAG {
  NodeListIter_TAG* prev;
  NodeListIter_TAG* next;
  node_ptr element;
};
typedef NodeListIter_TAG NodeListIter;
typedef NodeListIter_TAG* ListIter_ptr;

class NodeList {
 public:
  NodeListIter* first;
  NodeListIter* last;
  int64_t size;
  // element -> number of occurrences, 0 reading as absent; null while the
  // list is short enough to be searched
  hash_ptr occurrences;
};
typedef NodeList* NodeList_ptr;

typedef bool (*NodeListPred)(node_ptr element, void* arg);
typedef bool (*NodeListFilter)(node_ptr element);
typedef node_ptr (*NodeListMapper)(node_ptr element);
typedef bool (*NodeListDisposer)(node_ptr element, void* arg);
typedef bool (*NodeListForeachFun)(NodeList_ptr list, ListIter_ptr iter, void* arg);

NodeList_ptr NodeList_create();
NodeList_ptr NodeList_create_with_elem(node_ptr n);
NodeList_ptr NodeList_create_from_list(node_ptr cons_list);
NodeList_ptr NodeList_copy(NodeList_ptr self);
NodeList_ptr NodeList_filter(NodeList_ptr self, NodeListFilter pred);
NodeList_ptr NodeList_map(NodeList_ptr self, NodeListMapper fun);
void NodeList_destroy(NodeList_ptr self);
void NodeList_append(NodeList_ptr self, node_ptr n);
/* Appends n when the list does not hold it (one search of the table of
   occurrences); whether it was appended. */
bool NodeList_append_if_absent(NodeList_ptr self, node_ptr n);
void NodeList_prepend(NodeList_ptr self, node_ptr n);
void NodeList_insert_after(NodeList_ptr self, ListIter_ptr iter, node_ptr n);
void NodeList_insert_before(NodeList_ptr self, ListIter_ptr iter, node_ptr n);
node_ptr NodeList_remove_elem_at(NodeList_ptr self, ListIter_ptr iter);
int NodeList_remove_elems(NodeList_ptr self, NodeList_ptr other, NodeListDisposer disposer,
                          void* arg);
void NodeList_concat(NodeList_ptr self, NodeList_ptr other);
void NodeList_concat_unique(NodeList_ptr self, NodeList_ptr other);
void NodeList_reverse(NodeList_ptr self);
void NodeList_sort(NodeList_ptr self, int (*compare)(const void*, const void*));
int64_t NodeList_get_length(NodeList_ptr self);
bool NodeList_is_empty(NodeList_ptr self);
bool NodeList_belongs_to(NodeList_ptr self, node_ptr n);
int NodeList_count_elem(NodeList_ptr self, node_ptr n);
ListIter_ptr NodeList_search(NodeList_ptr self, NodeListPred pred, void* arg);
int NodeList_foreach(NodeList_ptr self, NodeListForeachFun fun, void* arg);
ListIter_ptr NodeList_first_iter(NodeList_ptr self);
ListIter_ptr NodeListIter_next(ListIter_ptr iter);
bool NodeListIter_is_end(ListIter_ptr iter);
ListIter_ptr NodeListIter_end();
node_ptr NodeList_elem_at(NodeList_ptr self, ListIter_ptr iter);
void NodeList_print_nodes(NodeList_ptr self, MasterPrinter* printer, FILE* out);
void node_list_test_append_ints(NodeList_ptr self, int n, ...);
int NodeList_test();

/* Pool statistics, for tests: chunks allocated and NodeLists alive. */
int64_t node_list_pool_chunk_count();
int64_t node_list_pool_live_lists();

#define NODE_LIST_FOREACH(list, iter) \
  for (iter = NodeList_first_iter(list); !NodeListIter_is_end(iter); iter = NodeListIter_next(iter))
