// The ordered list of clusters of a partitioned transition relation, with
// the clustering algorithms (monolithic, threshold with or without
// affinity, Iwls95 ordering), the early-quantification schedule, images,
// counting images and the synchronous product.  The list owns its clusters.
#ifndef CORE_TRANS_BDD_CLUSTER_LIST_H
#define CORE_TRANS_BDD_CLUSTER_LIST_H

#include <cstdio>

#include "core/trans/bdd/Cluster.h"

// A null next ends the chain, and a cell doubles as the iterator, so an iterator is good only as
// long as its cell stays in the list.
struct ClusterListCell {
  Cluster_ptr cluster;
  ClusterListCell* next;
};
typedef ClusterListCell* ClusterListIterator_ptr;

// Both head and tail are null at first, and the clustering code takes a null head to mean an empty
// list. Lists built from this one reuse its dd, since relations can be combined only within one
// manager.
struct ClusterList {
  ClusterListCell* head = nullptr;
  ClusterListCell* tail = nullptr;
  DdManager* dd = nullptr;
};
typedef ClusterList* ClusterList_ptr;

ClusterList_ptr ClusterList_create(DdManager* dd);
void ClusterList_destroy(ClusterList_ptr self);
void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster);
void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster);
int ClusterList_length(const ClusterList* self);
void ClusterList_reverse(ClusterList_ptr self);
DdManager* ClusterList_get_dd_manager(const ClusterList* self);

ClusterListIterator_ptr ClusterList_begin(const ClusterList* self);
bool ClusterListIterator_is_end(ClusterListIterator_ptr iter);
ClusterListIterator_ptr ClusterListIterator_next(ClusterListIterator_ptr iter);
Cluster_ptr ClusterList_get_cluster(ClusterListIterator_ptr iter);
void ClusterList_set_cluster(ClusterListIterator_ptr iter, Cluster_ptr cluster);

// The Iwls95 ordering passes a newly built cluster here rather than the pointer stored in the
// list, so a match has to rest on cluster equality, not on the address.
int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster);
ClusterList_ptr ClusterList_copy(const ClusterList* self);
// The caller gets its own reference and must release it with bdd_free; the same goes for
// ClusterList_get_support.
bdd_handle ClusterList_get_monolithic_bdd(const ClusterList* self);
bdd_handle ClusterList_get_support(const ClusterList* self);

void ClusterList_build_schedule(ClusterList_ptr self, bdd_handle state_vars_cube,
                                bdd_handle input_vars_cube);
ClusterList_ptr ClusterList_apply_monolithic(const ClusterList* self);
// Leaves self as it is and returns a new list for the caller to destroy. The size limit is the
// options' threshold field.
ClusterList_ptr ClusterList_apply_threshold(const ClusterList* self, const ClusterOptions* opts);
// Limits cluster size by the options' cluster_size, not by threshold, and orders the clusters
// after merging them.
ClusterList_ptr ClusterList_apply_iwls95_partition(const ClusterList* self, bdd_handle state_vars_cube,
                                                   bdd_handle input_vars_cube,
                                                   bdd_handle next_state_vars_cube,
                                                   const ClusterOptions* opts);
// Merges nothing: it returns copies of the clusters in the order picked, each with its own set of
// state and input variables to quantify.
ClusterList_ptr ClusterList_apply_iwls95_order(const ClusterList* self, bdd_handle state_vars_cube,
                                               bdd_handle input_vars_cube,
                                               bdd_handle next_state_vars_cube,
                                               const ClusterOptions* opts);
void ClusterList_apply_synchronous_product(ClusterList_ptr self, const ClusterList* other);

bdd_handle ClusterList_get_image_state(const ClusterList* self, bdd_handle s);
bdd_handle ClusterList_get_image_state_input(const ClusterList* self, bdd_handle s);
bdd_handle ClusterList_get_k_image_state(const ClusterList* self, bdd_handle s, int k);
bdd_handle ClusterList_get_k_image_state_input(const ClusterList* self, bdd_handle s, int k);

void ClusterList_print_info(const ClusterList* self, FILE* file);
bool ClusterList_check_schedule(const ClusterList* self);
bool ClusterList_check_equality(const ClusterList* self, const ClusterList* other);

#endif
