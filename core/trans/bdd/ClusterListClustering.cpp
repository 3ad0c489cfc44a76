// Clustering of a part list: monolithic, threshold (plain and by
// affinity) and the Iwls95 ordering by benefit.
#include <algorithm>
#include <cfloat>
#include <vector>

#include "core/cinit/opt.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/utils/Heap.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

Logger* logger_of(DdManager* dd) {
  return static_cast<Logger*>(VamorEnv_get_value(dd->environment(), ENV_LOGGER));
}
bool verbose_gt(DdManager* dd, int level) {
  return opt_verbose_level_gt(
      static_cast<OptsHandler*>(VamorEnv_get_value(dd->environment(), ENV_OPTS_HANDLER)), level);
}

// The cluster must hold its own reference to rel, because callers free theirs right after this
// call or pass a relation that still belongs to another cluster. Appending keeps the order in
// which clusters are made; prepending reverses it.
void put_cluster(ClusterList_ptr res, DdManager* dd, bdd_handle rel, bool append) {
  Cluster_ptr c = Cluster_create(dd);
  Cluster_set_relation(c, rel);
  if (append) ClusterList_append_cluster(res, c);
  else ClusterList_prepend_cluster(res, c);
}

/* The highest level (deepest position in the order) of f's variables; 0
   for a constant. */
int highest_level(DdManager* dd, bdd_handle f) {
  int best = 0;
  for (std::uint32_t i : dd->dd->supportIndices(f)) best = std::max(best, dd_level_of_index(dd, static_cast<int>(i)));
  return best;
}

/* Number of variables of a cube (its node count minus one). */
int cube_vars(DdManager* dd, bdd_handle cube) { return bdd_size(dd, cube) - 1; }

}  // namespace

// The result holds exactly one cluster, the conjunction of the whole list.
ClusterList_ptr ClusterList_apply_monolithic(const ClusterList* self) {
  ClusterList_ptr res = ClusterList_create(self->dd);
  bdd_handle mono = ClusterList_get_monolithic_bdd(self);
  put_cluster(res, self->dd, mono, true);
  bdd_free(self->dd, mono);
  return res;
}

/* A cluster keeps growing while both the accumulated conjunction and the
   next part have at most t nodes; a part over t starts a cluster of its
   own. */
static ClusterList_ptr cluster_list_apply_threshold(const ClusterList* self, int t, bool append) {
  DdManager* dd = self->dd;
  ClusterList_ptr res = ClusterList_create(dd);
  // Without this return an empty list would yield one cluster with the relation true, from the
  // final put_cluster.
  if (self->head == nullptr) return res;
  bdd_handle acc = bdd_true(dd);
  bool first = true;
  ClusterListCell* c = self->head;
  while (c != nullptr) {
    bdd_handle p = c->cluster->relation;
    // The first part is taken whatever its size, which guarantees progress: an oversized part is
    // accepted here and closed in the next round.
    if (first) {
      bdd_and_accumulate(dd, &acc, p);
      first = false;
      c = c->next;
    } else if (bdd_size(dd, acc) > t || bdd_size(dd, p) > t) {
      put_cluster(res, dd, acc, append);
      bdd_free(dd, acc);
      acc = bdd_true(dd);
      // c is not advanced, so the part that did not fit is looked at again and starts the new
      // accumulation.
      first = true;
    } else {
      bdd_and_accumulate(dd, &acc, p);
      c = c->next;
    }
  }
  // The loop leaves its last accumulation unwritten, whether it holds one part or several.
  put_cluster(res, dd, acc, append);
  bdd_free(dd, acc);
  return res;
}

namespace {

// A candidate for merging. An entry goes invalid once merged but stays allocated, since pairs in
// the heap may still point to it. The owned flag marks clusters made during merging, as opposed to
// those borrowed from the input list.
struct AffinityEntry {
  bool valid;
  Cluster_ptr cluster;
  bool owned;
};
struct AffinityPair {
  AffinityEntry* a;
  AffinityEntry* b;
};

/* Shared variables over all variables of the two supports, as a quotient
   of cube node counts. */
float affinity(DdManager* dd, Cluster_ptr a, Cluster_ptr b) {
  bdd_handle sa = bdd_support(dd, a->relation), sb = bdd_support(dd, b->relation);
  bdd_handle common = bdd_cube_common(dd, sa, sb), all = bdd_and(dd, sa, sb);
  const double r = static_cast<double>(bdd_size(dd, common)) / static_cast<double>(bdd_size(dd, all));
  for (bdd_handle h : {sa, sb, common, all}) bdd_free(dd, h);
  return static_cast<float>(r);
}

// Pairs the new entry with every valid older one before inserting it, so it is never paired with
// itself. This keeps the rule the merge loop needs: any two valid entries have a pair in the heap.
void register_entry(DdManager* dd, Heap* heap, std::vector<AffinityEntry*>& entries, AffinityEntry* e) {
  for (AffinityEntry* old : entries)
    if (old->valid) Heap_add(heap, new AffinityPair{e, old}, affinity(dd, e->cluster, old->cluster));
  entries.insert(entries.begin(), e);
}

}  // namespace

// Greedy merging: the two clusters with the highest affinity are joined first, and their product
// competes again as a new candidate. Input clusters are only read; the result holds new ones.
static ClusterList_ptr cluster_list_apply_threshold_affinity(const ClusterList* self, int t, bool append) {
  DdManager* dd = self->dd;
  ClusterList_ptr res = ClusterList_create(dd);
  Heap* heap = Heap_create();
  std::vector<AffinityEntry*> entries;  // most recently registered first
  // Counts the valid entries. While it is above 1 the heap must still hold a usable pair, so the
  // pop in the loop does not meet an empty heap.
  int n = 0;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    // A part already over the limit goes straight to the result and takes no part in merging, so
    // it comes out before all merged clusters.
    if (bdd_size(dd, c->cluster->relation) > t) {
      put_cluster(res, dd, c->cluster->relation, append);
      continue;
    }
    register_entry(dd, heap, entries, new AffinityEntry{true, c->cluster, false});
    ++n;
  }
  while (n > 1) {
    AffinityPair* p = static_cast<AffinityPair*>(Heap_pop_max(heap));
    // Pairs are not removed from the heap when one of their entries is merged; they are dropped
    // here when popped. n stays the same because no candidate was used up.
    if (!p->a->valid || !p->b->valid) {
      delete p;
      continue;
    }
    bdd_handle r = bdd_and(dd, p->a->cluster->relation, p->b->cluster->relation);
    // Both sources are spent whatever the size of the product. Their conjunction already lives in
    // r, so clusters made here can be destroyed now, while borrowed ones stay with the input list.
    for (AffinityEntry* e : {p->a, p->b}) {
      e->valid = false;
      if (e->owned) {
        Cluster_destroy(e->cluster);
        e->cluster = nullptr;
      }
    }
    delete p;
    // An oversized product is still kept as a cluster, but is not merged further. From n = 5 this
    // leaves 3 candidates; a product within t replaces its two sources and leaves 4.
    if (bdd_size(dd, r) > t) {
      put_cluster(res, dd, r, append);
      n -= 2;
    } else {
      Cluster_ptr nc = Cluster_create(dd);
      Cluster_set_relation(nc, r);
      register_entry(dd, heap, entries, new AffinityEntry{true, nc, true});
      n -= 1;
    }
    bdd_free(dd, r);
  }
  // n can also end at 0, when the last two candidates gave an oversized product or no part was
  // within the limit. Otherwise one candidate is left that was not yet written out.
  if (n == 1) {
    auto it = std::find_if(entries.begin(), entries.end(), [](AffinityEntry* e) { return e->valid; });
    if (it == entries.end()) {
      std::fprintf(stdout, "Affinity Optimized Inconsistency!!!\n");
      UTILS_UNREACHABLE_IN("core/trans/bdd/ClusterList", "cluster_list_apply_threshold_affinity");
    }
    put_cluster(res, dd, (*it)->cluster->relation, append);
  }
  // The pairs still in the heap now point to freed entries, so the drain that follows may delete
  // the pairs but must not look inside them.
  for (AffinityEntry* e : entries) {
    if (e->owned && e->cluster != nullptr) Cluster_destroy(e->cluster);
    delete e;
  }
  while (!Heap_is_empty(heap)) delete static_cast<AffinityPair*>(Heap_pop_max(heap));
  Heap_destroy(heap);
  return res;
}

// sized_by is the list whose length decides the method, so the partition is judged by its input
// even when a preordered list is clustered. Affinity starts by scoring every pair of candidates,
// up to 4950 for 100 parts; from 101 parts on the linear pass is used.
static ClusterList_ptr threshold_dispatch(const ClusterList* self, const ClusterList* sized_by, int t,
                                          const ClusterOptions* opts) {
  const bool append = ClusterOptions_clusters_appended(opts);
  if (ClusterList_length(sized_by) <= 100 && ClusterOptions_is_affinity(opts))
    return cluster_list_apply_threshold_affinity(self, t, append);
  return cluster_list_apply_threshold(self, t, append);
}

ClusterList_ptr ClusterList_apply_threshold(const ClusterList* self, const ClusterOptions* opts) {
  return threshold_dispatch(self, self, ClusterOptions_get_threshold(opts), opts);
}

// Each round scores every remaining cluster against the others, moves the one with the highest
// benefit to the result, and starts again, because removing a cluster changes which variables the
// rest still share.
ClusterList_ptr ClusterList_apply_iwls95_order(const ClusterList* self, bdd_handle S, bdd_handle I,
                                               bdd_handle N, const ClusterOptions* opts) {
  DdManager* dd = self->dd;
  ClusterList_ptr work = ClusterList_create(dd);
  // work borrows the cluster pointers of self, so its cells may be removed but its clusters must
  // not be destroyed.
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) ClusterList_append_cluster(work, c->cluster);
  ClusterList_ptr result = ClusterList_create(dd);
  bdd_handle SI = bdd_and(dd, S, I);
  while (work->head != nullptr) {
    bdd_handle supp = ClusterList_get_support(work);
    bdd_handle X = bdd_cube_common(dd, supp, SI);
    bdd_handle Z = bdd_cube_common(dd, supp, N);
    // x and z are node counts, one above the number of variables, so they are at least 1; v, w and
    // y below are plain variable counts and can be 0.
    const double x = bdd_size(dd, X), z = bdd_size(dd, Z);
    const double M = highest_level(dd, X);
    std::vector<ClusterIwls95_ptr> temp;
    for (ClusterListCell* c = work->head; c != nullptr; c = c->next) {
      bdd_handle C = bdd_support(dd, c->cluster->relation);
      bdd_handle V = bdd_cube_common(dd, C, SI);
      bdd_handle W = bdd_cube_common(dd, C, N);
      bdd_handle O = bdd_true(dd);
      // O gathers the support of all other remaining clusters. Clusters equal to c are skipped,
      // which leaves out c itself but also any duplicate of it.
      for (ClusterListCell* d = work->head; d != nullptr; d = d->next) {
        if (Cluster_is_equal(d->cluster, c->cluster)) continue;
        bdd_handle sd = bdd_support(dd, d->cluster->relation);
        bdd_and_accumulate(dd, &O, sd);
        bdd_free(dd, sd);
      }
      // Q holds the state and input variables that no other remaining cluster mentions. If c uses
      // {s1,s2,i1} and the others use {s2,n1}, then Q is {s1,i1}, so v = 2 and w = 3.
      bdd_handle Q = bdd_cube_diff(dd, V, O);
      const double v = cube_vars(dd, Q), w = cube_vars(dd, V), y = cube_vars(dd, W);
      const double m = highest_level(dd, V);
      ClusterIwls95_ptr ic = ClusterIwls95_create(dd, opts, v, w, x, y, z, m, M);
      // The scored cluster needs the original relation both to be matched in work when removed and
      // to be a full cluster once copied into the result.
      Cluster_set_relation(ic, c->cluster->relation);
      Cluster_set_quantification_state(ic, c->cluster->quant_state);
      Cluster_set_quantification_state_input(ic, Q);
      temp.push_back(ic);
      for (bdd_handle h : {C, V, W, O, Q}) bdd_free(dd, h);
    }
    /* Strictly larger only: among equal benefits the earliest wins. */
    ClusterIwls95_ptr best = nullptr;
    // Starts at the lowest finite double so that a negative benefit can be chosen too.
    double best_benefit = -DBL_MAX;
    for (ClusterIwls95_ptr ic : temp) {
      if (ic->benefit > best_benefit) {
        best_benefit = ic->benefit;
        best = ic;
      }
    }
    ClusterList_remove_cluster(work, best);
    // A copy is stored because every scored cluster, best included, is deleted just below.
    ClusterList_append_cluster(result, Cluster_copy(best));
    for (ClusterIwls95_ptr ic : temp) delete ic;
    for (bdd_handle h : {supp, X, Z}) bdd_free(dd, h);
  }
  bdd_free(dd, SI);
  delete work;  // no cell left; the clusters are not ours
  return result;
}

// Runs an optional preorder, then the threshold merge, then the final order. Preordering matters
// to the linear merge because that joins neighbours only.
ClusterList_ptr ClusterList_apply_iwls95_partition(const ClusterList* self, bdd_handle S, bdd_handle I,
                                                   bdd_handle N, const ClusterOptions* opts) {
  DdManager* dd = self->dd;
  Logger* logger = logger_of(dd);
  ClusterList_ptr r = nullptr;
  if (ClusterOptions_is_iwls95_preorder(opts)) {
    if (verbose_gt(dd, 1)) Logger_log(logger, "...Performing clusters preordering...");
    r = ClusterList_apply_iwls95_order(self, S, I, N, opts);
    if (verbose_gt(dd, 1)) Logger_log(logger, "...done\n");
  }
  if (verbose_gt(dd, 2)) Logger_log(logger, "Applying threshold to clusters...");
  ClusterList_ptr s =
      threshold_dispatch(r != nullptr ? r : self, self, ClusterOptions_get_cluster_size(opts), opts);
  ClusterList_destroy(r);
  if (verbose_gt(dd, 1)) Logger_log(logger, "done\nOrdering clusters...");
  // Merging has changed the supports, so benefits are worked out afresh even if the parts were
  // preordered.
  ClusterList_ptr result = ClusterList_apply_iwls95_order(s, S, I, N, opts);
  if (verbose_gt(dd, 1)) Logger_log(logger, "...done\n");
  ClusterList_destroy(s);
  return result;
}
