// The BDD transition relation: a forward and a backward cluster list
// behind operation slots.
#include "core/trans/bdd/BddTrans.h"

#include <cstring>

#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

// Builds and runs the transition relation of a BDD state machine. BddTrans_create clusters the
// parts once per direction or copies one clustering, schedules the quantification of both lists,
// and hands the pair to BddTrans_generic_create with functions that know its layout. The public
// BddTrans functions then forward through those slots, passing the opaque pair and, for images, a
// kind that selects the list and whether inputs are abstracted. Names and method values convert
// through one table indexed by method.
static const char* const kMethodNames[] = {"Monolithic", "Threshold", "Iwls95CP"};

const char* PartitionMethod_to_string(PartitionMethod method) {
  // The method is used as an index, so the range is tested first: 1 gives "Threshold", while -1
  // and 3 give "Unknown".
  return method >= 0 && method <= 2 ? kMethodNames[method] : "Unknown";
}

PartitionMethod PartitionMethod_from_string(const char* text) {
  if (text == nullptr) return TRANS_TYPE_INVALID;
  // The matching index is itself the method value, so the table must stay in the order of the
  // enum. The comparison is exact: "Iwls95CP" gives 2, "iwls95cp" gives TRANS_TYPE_INVALID.
  for (int i = 0; i < 3; ++i)
    if (std::strcmp(text, kMethodNames[i]) == 0) return i;
  return TRANS_TYPE_INVALID;
}

BaseTrans_ptr BaseTrans_create(VamorEnv* env, int method) { return new BaseTrans(env, method); }
int BaseTrans_get_type(const BaseTrans* self) { return self->method; }

BddTrans::BddTrans(const BddTrans& other) : BaseTrans(other) {
  // The slots are copied before the client data because the last line clones that data through
  // this object's own copy_fn.
  copy_fn = other.copy_fn;
  destroy_fn = other.destroy_fn;
  image_fn = other.image_fn;
  k_image_fn = other.k_image_fn;
  monolithic_fn = other.monolithic_fn;
  clusters_fn = other.clusters_fn;
  product_fn = other.product_fn;
  print_fn = other.print_fn;
  // The clone gives each object its own client data, so both destructors can run destroy_fn. Null
  // client data stays null and needs no copy_fn.
  transition = other.transition != nullptr ? copy_fn(other.transition) : nullptr;
}

BddTrans::~BddTrans() {
  // The data is opaque here, so only the slot supplied with it can release it; without data the
  // slot is not called and may be null.
  if (transition != nullptr) destroy_fn(transition);
  transition = nullptr;
}

namespace {

/* The client data of the BDD implementation. */
struct ClusterPair {
  ClusterList_ptr forward;
  ClusterList_ptr backward;
};

void* pair_copy(void* t) {
  ClusterPair* p = static_cast<ClusterPair*>(t);
  // Both lists are copied with their clusters, so a later product on one relation leaves its copy
  // unchanged.
  return new ClusterPair{ClusterList_copy(p->forward), ClusterList_copy(p->backward)};
}

void pair_destroy(void* t) {
  ClusterPair* p = static_cast<ClusterPair*>(t);
  ClusterList_destroy(p->forward);
  ClusterList_destroy(p->backward);
  delete p;
}

// The manager serves only to reach the environment's error manager. Being noreturn, it lets the
// two image dispatchers end in a default case that yields no value.
[[noreturn]] void bad_kind(DdManager* dd) {
  ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(dd->environment(), ENV_ERROR_MANAGER)),
                          "impossible code in bdd_trans_clusterlist_compute_image");
}

// The kind picks the list and the cube together: TRANS_IMAGE_BACKWARD_STATE (2), for example, runs
// the backward list with state and input variables abstracted, while the _INPUT kinds leave the
// inputs in the result.
bdd_handle bdd_trans_clusterlist_compute_image(void* t, bdd_handle s, int kind) {
  ClusterPair* p = static_cast<ClusterPair*>(t);
  switch (kind) {
    case TRANS_IMAGE_FORWARD_STATE: return ClusterList_get_image_state(p->forward, s);
    case TRANS_IMAGE_FORWARD_STATE_INPUT: return ClusterList_get_image_state_input(p->forward, s);
    case TRANS_IMAGE_BACKWARD_STATE: return ClusterList_get_image_state(p->backward, s);
    case TRANS_IMAGE_BACKWARD_STATE_INPUT: return ClusterList_get_image_state_input(p->backward, s);
    default: bad_kind(p->forward->dd);
  }
}

// Must map kinds to lists exactly as the plain image does, since both slots receive the same
// constants.
bdd_handle bdd_trans_clusterlist_compute_k_image(void* t, bdd_handle s, int k, int kind) {
  ClusterPair* p = static_cast<ClusterPair*>(t);
  switch (kind) {
    case TRANS_IMAGE_FORWARD_STATE: return ClusterList_get_k_image_state(p->forward, s, k);
    case TRANS_IMAGE_FORWARD_STATE_INPUT: return ClusterList_get_k_image_state_input(p->forward, s, k);
    case TRANS_IMAGE_BACKWARD_STATE: return ClusterList_get_k_image_state(p->backward, s, k);
    case TRANS_IMAGE_BACKWARD_STATE_INPUT: return ClusterList_get_k_image_state_input(p->backward, s, k);
    default: bad_kind(p->forward->dd);
  }
}

// The forward list is enough: clustering and scheduling change how the conjunction is split and
// ordered, and this product ignores the quantification cubes.
bdd_handle pair_monolithic(void* t) {
  return ClusterList_get_monolithic_bdd(static_cast<ClusterPair*>(t)->forward);
}

// Returns a copy because the pair keeps and later destroys its own list.
ClusterList_ptr pair_forward_clusters(void* t) {
  return ClusterList_copy(static_cast<ClusterPair*>(t)->forward);
}

// Both directions are extended together, so forward and backward images keep describing the same
// relation. The second pair is only read, its clusters being copied.
void pair_product(void* t, void* o) {
  ClusterPair* p = static_cast<ClusterPair*>(t);
  ClusterPair* q = static_cast<ClusterPair*>(o);
  ClusterList_apply_synchronous_product(p->forward, q->forward);
  ClusterList_apply_synchronous_product(p->backward, q->backward);
}

void pair_print(void* t, FILE* file) {
  ClusterPair* p = static_cast<ClusterPair*>(t);
  std::fprintf(file, "Forward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_info(p->forward, file);
  std::fprintf(file, "Backward Partitioning Schedule BDD cluster size (#nodes):\n");
  ClusterList_print_info(p->backward, file);
}

}  // namespace

// Takes over `transition`: the object's destructor releases it through `destroy`. The other
// operations call their slots without a null test, so a slot may be null only if its operation is
// not used.
BddTrans_ptr BddTrans_generic_create(VamorEnv* env, int method, void* transition, BddTransCopyFn copy,
                                     BddTransDestroyFn destroy, BddTransImageFn image,
                                     BddTransKImageFn k_image, BddTransMonolithicFn monolithic,
                                     BddTransProductFn product, BddTransPrintFn print,
                                     BddTransClustersFn clusters) {
  BddTrans_ptr self = new BddTrans(env, method);
  self->transition = transition;
  self->copy_fn = copy;
  self->destroy_fn = destroy;
  self->image_fn = image;
  self->k_image_fn = k_image;
  self->monolithic_fn = monolithic;
  self->product_fn = product;
  self->print_fn = print;
  self->clusters_fn = clusters;
  return self;
}

BddTrans_ptr BddTrans_create(DdManager* dd, const ClusterList* parts, bdd_handle S, bdd_handle I,
                             bdd_handle N, PartitionMethod method, const ClusterOptions* opts) {
  ClusterList_ptr forward = nullptr, backward = nullptr;
  switch (method) {
    case TRANS_TYPE_MONOLITHIC:
      forward = ClusterList_apply_monolithic(parts);
      // One clustering serves both directions, but a separate copy is needed because each list
      // gets its own schedule below and the pair destroys each list on its own.
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_THRESHOLD:
      forward = ClusterList_apply_threshold(parts, opts);
      backward = ClusterList_copy(forward);
      break;
    case TRANS_TYPE_IWLS95:
      forward = ClusterList_apply_iwls95_partition(parts, S, I, N, opts);
      /* Current and next state exchanged: the order suits backward images. */
      backward = ClusterList_apply_iwls95_partition(parts, N, I, S, opts);
      break;
    default:
      UTILS_UNREACHABLE_IN("core/trans/bdd/BddTrans", "BddTrans_create");
  }
  // Scheduling follows clustering because the cubes depend on the final clusters and their order.
  // A forward image abstracts current state and inputs, leaving next state variables; a backward
  // image abstracts next state and inputs, leaving current ones.
  ClusterList_build_schedule(forward, S, I);
  ClusterList_build_schedule(backward, N, I);
  return BddTrans_generic_create(dd->environment(), method, new ClusterPair{forward, backward}, pair_copy,
                                 pair_destroy, bdd_trans_clusterlist_compute_image,
                                 bdd_trans_clusterlist_compute_k_image, pair_monolithic, pair_product,
                                 pair_print, pair_forward_clusters);
}

// Goes through the virtual copy, which clones the client data with copy_fn; the cast holds because
// BddTrans overrides it to build a BddTrans.
BddTrans_ptr BddTrans_copy(const BddTrans* self) { return static_cast<BddTrans_ptr>(self->copy()); }
void BddTrans_destroy(BddTrans_ptr self) { delete self; }

// This and the seven functions below differ only in the kind they pass, and the k versions in the
// slot they use. Each hands the client data and `s` over unchanged.
bdd_handle BddTrans_get_forward_image_state(const BddTrans* self, bdd_handle s) {
  return self->image_fn(self->transition, s, TRANS_IMAGE_FORWARD_STATE);
}
bdd_handle BddTrans_get_forward_image_state_input(const BddTrans* self, bdd_handle s) {
  return self->image_fn(self->transition, s, TRANS_IMAGE_FORWARD_STATE_INPUT);
}
bdd_handle BddTrans_get_backward_image_state(const BddTrans* self, bdd_handle s) {
  return self->image_fn(self->transition, s, TRANS_IMAGE_BACKWARD_STATE);
}
bdd_handle BddTrans_get_backward_image_state_input(const BddTrans* self, bdd_handle s) {
  return self->image_fn(self->transition, s, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}
bdd_handle BddTrans_get_k_forward_image_state(const BddTrans* self, bdd_handle s, int k) {
  return self->k_image_fn(self->transition, s, k, TRANS_IMAGE_FORWARD_STATE);
}
bdd_handle BddTrans_get_k_forward_image_state_input(const BddTrans* self, bdd_handle s, int k) {
  return self->k_image_fn(self->transition, s, k, TRANS_IMAGE_FORWARD_STATE_INPUT);
}
bdd_handle BddTrans_get_k_backward_image_state(const BddTrans* self, bdd_handle s, int k) {
  return self->k_image_fn(self->transition, s, k, TRANS_IMAGE_BACKWARD_STATE);
}
bdd_handle BddTrans_get_k_backward_image_state_input(const BddTrans* self, bdd_handle s, int k) {
  return self->k_image_fn(self->transition, s, k, TRANS_IMAGE_BACKWARD_STATE_INPUT);
}
bdd_handle BddTrans_get_monolithic_bdd(const BddTrans* self) { return self->monolithic_fn(self->transition); }
ClusterList_ptr BddTrans_get_forward_clusters(const BddTrans* self) {
  return self->clusters_fn(self->transition);
}
// Both objects must hold client data of the same layout, because self's product_fn receives
// other's data and interprets it by its own type.
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans* other) {
  self->product_fn(self->transition, other->transition);
}
void BddTrans_print_short_info(const BddTrans* self, FILE* file) { self->print_fn(self->transition, file); }
