// The cluster list: cells, copies, supports, the quantification schedule,
// images and counting images, the synchronous product and diagnostics.
#include "core/trans/bdd/ClusterList.h"

#include <algorithm>

#include "core/cinit/opt.h"
#include "core/enc/operators/operators.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"

// Keeps a partitioned relation as a singly linked list of clusters and computes images by folding
// a set through them in order. ClusterList_build_schedule must run after the clusters are final,
// because it stores in each cluster the cubes that the image functions then abstract. The list
// owns its cells and, on destruction, its clusters; copies and the synchronous product duplicate
// clusters so that no two lists share one. BDD and ADD results are new references that the caller
// frees.
ClusterList_ptr ClusterList_create(DdManager* dd) {
  ClusterList_ptr self = new ClusterList();
  self->dd = dd;
  return self;
}

// Deletes the clusters along with the cells, so a cluster must not sit in two lists or be freed by
// whoever added it. Null is accepted.
void ClusterList_destroy(ClusterList_ptr self) {
  if (self == nullptr) return;
  ClusterListCell* c = self->head;
  while (c != nullptr) {
    // The link is read before the cell that holds it is deleted.
    ClusterListCell* next = c->next;
    delete c->cluster;
    delete c;
    c = next;
  }
  delete self;
}

// The list takes over the cluster. The tail pointer makes this constant time, and a null tail
// marks the empty list, where head must be set as well.
void ClusterList_append_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  ClusterListCell* cell = new ClusterListCell{cluster, nullptr};
  if (self->tail == nullptr) {
    self->head = self->tail = cell;
  } else {
    self->tail->next = cell;
    self->tail = cell;
  }
}

void ClusterList_prepend_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  ClusterListCell* cell = new ClusterListCell{cluster, self->head};
  self->head = cell;
  // Only an empty list has a null tail, and then the new cell is both ends.
  if (self->tail == nullptr) self->tail = cell;
}

// Counts by walking the cells, as no length is stored.
int ClusterList_length(const ClusterList* self) {
  int n = 0;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) ++n;
  return n;
}

void ClusterList_reverse(ClusterList_ptr self) {
  ClusterListCell* prev = nullptr;
  ClusterListCell* c = self->head;
  // The old head becomes the tail and is recorded before any link turns. Its own link becomes null
  // in the first round, as prev starts null; an empty list ends with both ends null.
  self->tail = c;
  while (c != nullptr) {
    ClusterListCell* next = c->next;
    c->next = prev;
    prev = c;
    c = next;
  }
  self->head = prev;
}

DdManager* ClusterList_get_dd_manager(const ClusterList* self) { return self->dd; }
ClusterListIterator_ptr ClusterList_begin(const ClusterList* self) { return self->head; }
bool ClusterListIterator_is_end(ClusterListIterator_ptr iter) { return iter == nullptr; }
// Stepping past the end stays at the end instead of failing; reading the cluster of an end
// iterator is not allowed.
ClusterListIterator_ptr ClusterListIterator_next(ClusterListIterator_ptr iter) {
  return iter == nullptr ? nullptr : iter->next;
}
Cluster_ptr ClusterList_get_cluster(ClusterListIterator_ptr iter) { return iter->cluster; }
// Replaces only the pointer: the former cluster is not freed, while the new one will be deleted
// with the list. Cubes are not recomputed.
void ClusterList_set_cluster(ClusterListIterator_ptr iter, Cluster_ptr cluster) { iter->cluster = cluster; }

// Removes each cell whose relation equals the argument's, not just the one holding that pointer.
// Only cells are freed; the clusters live on. Removing A from A, B, A returns 2 and leaves B as
// head and tail.
int ClusterList_remove_cluster(ClusterList_ptr self, Cluster_ptr cluster) {
  int removed = 0;
  ClusterListCell* prev = nullptr;
  ClusterListCell* c = self->head;
  while (c != nullptr) {
    ClusterListCell* next = c->next;
    if (Cluster_is_equal(c->cluster, cluster)) {
      if (prev == nullptr) self->head = next; else prev->next = next;
      // When the last cell goes, the tail falls back to the previous kept cell, or to null if none
      // is left, which later appends rely on.
      if (self->tail == c) self->tail = prev;
      delete c;
      ++removed;
    } else {
      // prev moves only past kept cells, so neighbouring matches unlink correctly.
      prev = c;
    }
    c = next;
  }
  return removed;
}

ClusterList_ptr ClusterList_copy(const ClusterList* self) {
  ClusterList_ptr res = ClusterList_create(self->dd);
  // Clusters are copied with their cubes, so the new list keeps the schedule and needs no rebuild.
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next)
    ClusterList_append_cluster(res, Cluster_copy(c->cluster));
  return res;
}

bdd_handle ClusterList_get_monolithic_bdd(const ClusterList* self) {
  // True is the neutral element of conjunction, so an empty list yields true, a relation without
  // constraints.
  bdd_handle res = bdd_true(self->dd);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next)
    bdd_and_accumulate(self->dd, &res, c->cluster->relation);
  return res;
}

// Supports are cubes, so conjoining them gives the union of the variables: {a, b} and {b, c} give
// {a, b, c}. An empty list gives the true cube, meaning no variables.
bdd_handle ClusterList_get_support(const ClusterList* self) {
  bdd_handle res = bdd_true(self->dd);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    bdd_handle s = bdd_support(self->dd, c->cluster->relation);
    bdd_and_accumulate(self->dd, &res, s);
    bdd_free(self->dd, s);
  }
  return res;
}

/* Walked from the last cluster to the first: a variable is abstracted right
   after the last cluster that mentions it, so the cube of a cluster is the
   quantifiable variables that no later cluster mentions. */
void ClusterList_build_schedule(ClusterList_ptr self, bdd_handle state_vars_cube,
                                bdd_handle input_vars_cube) {
  DdManager* dd = self->dd;
  // The cells link forward only, so the clusters are gathered in a vector to be walked backwards.
  std::vector<Cluster_ptr> cl;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) cl.push_back(c->cluster);
  bdd_handle si = bdd_and(dd, state_vars_cube, input_vars_cube);
  bdd_handle later = bdd_true(dd);
  for (auto it = cl.rbegin(); it != cl.rend(); ++it) {
    // `later` holds the variables of the clusters behind this one. With state cube {x, y},
    // clusters over {x} then {y}, the last one gets {x, y}, and the first gets {x}, since y is
    // still needed.
    bdd_handle q_state = bdd_cube_diff(dd, state_vars_cube, later);
    bdd_handle q_input = bdd_cube_diff(dd, si, later);
    // The setters take their own references, so the local ones are freed right after.
    Cluster_set_quantification_state(*it, q_state);
    Cluster_set_quantification_state_input(*it, q_input);
    bdd_free(dd, q_state);
    bdd_free(dd, q_input);
    bdd_handle s = bdd_support(dd, (*it)->relation);
    // The support is added only after this cluster's cubes are set; adding it sooner would keep
    // the cluster's own variables out of its cubes.
    bdd_and_accumulate(dd, &later, s);
    bdd_free(dd, s);
  }
  bdd_free(dd, later);
  bdd_free(dd, si);
}

static Logger* cluster_logger(DdManager* dd) {
  return static_cast<Logger*>(VamorEnv_get_value(dd->environment(), ENV_LOGGER));
}
static OptsHandler* cluster_opts(DdManager* dd) {
  return static_cast<OptsHandler*>(VamorEnv_get_value(dd->environment(), ENV_OPTS_HANDLER));
}

// Folds `s` through the clusters, abstracting after each one the variables its cube names. Relies
// on the schedule: a variable abstracted while a later cluster still mentions it would give a
// wrong image. With an empty list the result is `s` itself, with nothing abstracted.
static bdd_handle cluster_list_image(const ClusterList* self, bdd_handle s, bool with_inputs) {
  DdManager* dd = self->dd;
  const bool verbose = opt_verbose_level_gt(cluster_opts(dd), 5);
  // The logger is looked up only when it will be used, and node counts are taken only under the
  // same flag, as counting walks each diagram.
  Logger* logger = verbose ? cluster_logger(dd) : nullptr;
  long max_trans = 0, max_cube = 0, max_product = 0;
  // Starts with an own reference, so the loop can free `acc` every round without touching the
  // caller's `s`.
  bdd_handle acc = bdd_dup(dd, s);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    bdd_handle cube = with_inputs ? c->cluster->quant_input : c->cluster->quant_state;
    // Conjoining and abstracting in one operation avoids building the full product first, which is
    // often much larger than the result. A null cube means there is nothing to abstract.
    bdd_handle tmp = cube != nullptr ? bdd_and_abstract(dd, acc, c->cluster->relation, cube)
                                     : bdd_and(dd, acc, c->cluster->relation);
    bdd_free(dd, acc);
    acc = tmp;
    if (verbose) {
      long t = bdd_size(dd, c->cluster->relation), q = cube != nullptr ? bdd_size(dd, cube) : 0,
           p = bdd_size(dd, acc);
      Logger_log(logger, "          Size of intermediate trans   = %10ld (BDD nodes).\n", t);
      Logger_log(logger, "          Size of intermediate EX vars = %10ld (BDD nodes).\n", q);
      Logger_log(logger, "          Size of intermediate product = %10ld (BDD nodes).\n", p);
      max_trans = std::max(max_trans, t);
      max_cube = std::max(max_cube, q);
      max_product = std::max(max_product, p);
    }
  }
  if (verbose) {
    Logger_log(logger, "Max. BDD size for intermediate trans   = %10ld (BDD nodes)\n", max_trans);
    Logger_log(logger, "Max. BDD size for intermediate EX vars = %10ld (BDD nodes)\n", max_cube);
    Logger_log(logger, "Max. BDD size for intermediate product = %10ld (BDD nodes)\n", max_product);
  }
  return acc;
}

// Passing true selects the cube of state and input variables, so no inputs remain in the result;
// the state-input version below passes false and keeps them.
bdd_handle ClusterList_get_image_state(const ClusterList* self, bdd_handle s) {
  return cluster_list_image(self, s, true);
}
bdd_handle ClusterList_get_image_state_input(const ClusterList* self, bdd_handle s) {
  return cluster_list_image(self, s, false);
}

/* Successors are counted with 0-1 ADDs: multiplying by a relation and
   summing over the abstracted variables leaves, at each assignment, the
   number of its successors (or predecessors). */
static bdd_handle cluster_list_k_image(const ClusterList* self, bdd_handle s, int k, bool with_inputs) {
  DdManager* dd = self->dd;
  const bool verbose = opt_verbose_level_gt(cluster_opts(dd), 5);
  Logger* logger = verbose ? cluster_logger(dd) : nullptr;
  long max_product = 0;
  // The set becomes a 0-1 ADD because a BDD can only tell whether a successor exists, while sums
  // need numbers.
  add_handle acc = bdd_to_01_add(dd, s);
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    bdd_handle cube = with_inputs ? c->cluster->quant_input : c->cluster->quant_state;
    add_handle rel = bdd_to_01_add(dd, c->cluster->relation);
    // On 0-1 values the product acts as conjunction; after an abstraction `acc` may hold larger
    // numbers, which a relation value of 1 keeps and 0 clears.
    add_handle prod = add_apply(dd, node_times, acc, rel);
    add_free(dd, rel);
    add_free(dd, acc);
    if (cube != nullptr) {
      acc = add_exist_abstract(dd, prod, cube);
      add_free(dd, prod);
    } else {
      // The reference moves from prod to acc here, so prod must not be freed on this branch.
      acc = prod;
    }
    if (verbose) {
      long p = add_size(dd, acc);
      Logger_log(logger, "          Size of intermediate product = %10ld (ADD nodes).\n", p);
      max_product = std::max(max_product, p);
    }
  }
  if (verbose) Logger_log(logger, "Max. ADD size for intermediate product = %10ld (ADD nodes)\n", max_product);
  // The comparison is strict, so k - 1 keeps the values of at least k: for k = 2, a value of 1 is
  // dropped while 2 and 3 stay. The result is a BDD again.
  bdd_handle res = add_greater_than_to_bdd(dd, acc, k - 1);
  add_free(dd, acc);
  return res;
}

bdd_handle ClusterList_get_k_image_state(const ClusterList* self, bdd_handle s, int k) {
  return cluster_list_k_image(self, s, k, true);
}
bdd_handle ClusterList_get_k_image_state_input(const ClusterList* self, bdd_handle s, int k) {
  return cluster_list_k_image(self, s, k, false);
}

// Appends copies of other's clusters and reschedules the whole list, because a variable that was
// last used in self may now appear in a cluster behind it.
void ClusterList_apply_synchronous_product(ClusterList_ptr self, const ClusterList* other) {
  DdManager* dd = self->dd;
  bdd_handle sq = bdd_true(dd), siq = bdd_true(dd);
  for (const ClusterList* l : {static_cast<const ClusterList*>(self), other}) {
    for (ClusterListCell* c = l->head; c != nullptr; c = c->next) {
      // The variables to abstract are recovered by joining the existing cubes, so both lists need
      // to have been scheduled before this call.
      if (c->cluster->quant_state != nullptr) bdd_and_accumulate(dd, &sq, c->cluster->quant_state);
      if (c->cluster->quant_input != nullptr) bdd_and_accumulate(dd, &siq, c->cluster->quant_input);
    }
  }
  // The second cube covers state and inputs together, so removing the state part leaves the
  // inputs: {s, t, i} without {s, t} gives {i}. ClusterList_build_schedule expects the two apart.
  bdd_handle iq = bdd_cube_diff(dd, siq, sq);
  for (ClusterListCell* c = other->head; c != nullptr; c = c->next)
    ClusterList_append_cluster(self, Cluster_copy(c->cluster));
  ClusterList_build_schedule(self, sq, iq);
  bdd_free(dd, sq);
  bdd_free(dd, siq);
  bdd_free(dd, iq);
}

void ClusterList_print_info(const ClusterList* self, FILE* file) {
  int i = 1;
  // Numbering starts at 1 and follows the order in which images apply the clusters.
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next, ++i)
    std::fprintf(file, "cluster %d\t:\tsize %d\n", i, bdd_size(self->dd, c->cluster->relation));
}

bool ClusterList_check_schedule(const ClusterList* self) {
  DdManager* dd = self->dd;
  for (ClusterListCell* c = self->head; c != nullptr; c = c->next) {
    bdd_handle supp = bdd_support(dd, c->cluster->relation);
    for (ClusterListCell* d = c->next; d != nullptr; d = d->next) {
      if (d->cluster->quant_input == nullptr) continue;
      bdd_handle common = bdd_cube_common(dd, supp, d->cluster->quant_input);
      const bool clash = !bdd_is_true(dd, common);
      bdd_free(dd, common);
      if (clash) {
        bdd_free(dd, supp);
        return false;
      }
    }
    bdd_free(dd, supp);
  }
  return true;
}

// Compares what the lists mean, not how they are split: different clusterings of one relation are
// equal, and cubes are ignored. Building both full conjunctions can be costly.
bool ClusterList_check_equality(const ClusterList* self, const ClusterList* other) {
  bdd_handle a = ClusterList_get_monolithic_bdd(self);
  bdd_handle b = ClusterList_get_monolithic_bdd(other);
  // Handle comparison decides equality because BDDs are canonical, which requires both lists to
  // use the same manager.
  const bool eq = a == b;
  bdd_free(self->dd, a);
  bdd_free(self->dd, b);
  return eq;
}
