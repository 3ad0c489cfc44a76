// Clustering parameters of the partitioned transition relation, read once
// from the option handler for one construction.
#ifndef CORE_TRANS_BDD_CLUSTER_OPTIONS_H
#define CORE_TRANS_BDD_CLUSTER_OPTIONS_H

#include <cstdio>

class OptsHandler;

// ClusterOptions_create overwrites every field but the weights, so the initial values of the
// others count only for a record built directly.
struct ClusterOptions {
  // Limit in BDD nodes for ClusterList_apply_threshold.
  int threshold = 1000;
  bool affinity = true;
  bool preorder = false;
  // When false, new clusters are put in front, so the threshold result comes out in reverse order
  // of creation.
  bool append_clusters = true;
  int cluster_size = 1000;
  // Weights for the benefit in the Iwls95 ordering.
  int w1 = 6, w2 = 1, w3 = 1, w4 = 2;
};
typedef ClusterOptions* ClusterOptions_ptr;

ClusterOptions_ptr ClusterOptions_create(OptsHandler* opts);
void ClusterOptions_destroy(ClusterOptions_ptr self);
int ClusterOptions_get_threshold(const ClusterOptions* self);
bool ClusterOptions_is_affinity(const ClusterOptions* self);
bool ClusterOptions_is_iwls95_preorder(const ClusterOptions* self);
bool ClusterOptions_clusters_appended(const ClusterOptions* self);
int ClusterOptions_get_cluster_size(const ClusterOptions* self);
int ClusterOptions_get_w1(const ClusterOptions* self);
int ClusterOptions_get_w2(const ClusterOptions* self);
int ClusterOptions_get_w3(const ClusterOptions* self);
int ClusterOptions_get_w4(const ClusterOptions* self);
void ClusterOptions_print(const ClusterOptions* self, FILE* file);

#endif
