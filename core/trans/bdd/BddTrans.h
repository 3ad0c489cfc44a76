// The transition relation a BDD state machine holds: a forward and a
// backward cluster list behind a table of operations, over a small base
// that records the partition method.
#ifndef CORE_TRANS_BDD_BDD_TRANS_H
#define CORE_TRANS_BDD_BDD_TRANS_H

#include <cstdio>

#include "core/trans/bdd/ClusterList.h"

/* The partition methods of the option "partition_method". */
typedef int PartitionMethod;
// Defines the interface through which a state machine computes images without knowing how its
// relation is stored. BaseTrans records the partition method, and BddTrans adds an opaque data
// pointer with the functions that copy, destroy, query and combine it. BddTrans_create fills these
// with a pair of cluster lists, while BddTrans_generic_create accepts any other representation.
// Each object owns its data, so copying clones it and destruction releases it, both through the
// slots.
enum {
  TRANS_TYPE_INVALID = -1,
  TRANS_TYPE_MONOLITHIC = 0,
  TRANS_TYPE_THRESHOLD = 1,
  TRANS_TYPE_IWLS95 = 2,
};
const char* PartitionMethod_to_string(PartitionMethod method);
PartitionMethod PartitionMethod_from_string(const char* text);

/* Image kinds of the image and k-image operations. */
enum TransImageKind {
  // The STATE kinds abstract the inputs along with the state variables, while the STATE_INPUT
  // kinds keep the inputs in the result. These values are passed to the slots as plain ints, so an
  // implementation must handle all four.
  TRANS_IMAGE_FORWARD_STATE = 0,
  TRANS_IMAGE_FORWARD_STATE_INPUT = 1,
  TRANS_IMAGE_BACKWARD_STATE = 2,
  TRANS_IMAGE_BACKWARD_STATE_INPUT = 3,
};

class BaseTrans : public EnvObject {
 public:
  BaseTrans(VamorEnv* env, int method) : EnvObject(env), method(method) {}
  // Each subclass has to override this, or a copy made through the base would drop the subclass's
  // part.
  Object* copy() const override { return new BaseTrans(*this); }
  int method;
};
typedef BaseTrans* BaseTrans_ptr;
BaseTrans_ptr BaseTrans_create(VamorEnv* env, int method);
int BaseTrans_get_type(const BaseTrans* self);

/* Operation slots over opaque client data. */
typedef void* (*BddTransCopyFn)(void* trans);
typedef void (*BddTransDestroyFn)(void* trans);
typedef bdd_handle (*BddTransImageFn)(void* trans, bdd_handle s, int kind);
typedef bdd_handle (*BddTransKImageFn)(void* trans, bdd_handle s, int k, int kind);
typedef bdd_handle (*BddTransMonolithicFn)(void* trans);
// `other` is the client data of the second relation, not a BddTrans, and has to come from the same
// implementation as `trans`.
typedef void (*BddTransProductFn)(void* trans, void* other);
typedef void (*BddTransPrintFn)(void* trans, FILE* file);
// The result passes to the caller, so an implementation returns a list it does not keep.
typedef ClusterList_ptr (*BddTransClustersFn)(void* trans);

class BddTrans : public BaseTrans {
 public:
  BddTrans(VamorEnv* env, int method) : BaseTrans(env, method) {}
  // Written by hand because a memberwise copy would share `transition`, and both destructors would
  // then release it.
  BddTrans(const BddTrans& other);
  ~BddTrans() override;
  Object* copy() const override { return new BddTrans(*this); }

  // Owned by this object and released with destroy_fn. Its real type is known only to the
  // functions in the slots, so data and slots must be set together.
  void* transition = nullptr;
  BddTransCopyFn copy_fn = nullptr;
  BddTransDestroyFn destroy_fn = nullptr;
  BddTransImageFn image_fn = nullptr;
  BddTransKImageFn k_image_fn = nullptr;
  BddTransMonolithicFn monolithic_fn = nullptr;
  BddTransClustersFn clusters_fn = nullptr;
  BddTransProductFn product_fn = nullptr;
  BddTransPrintFn print_fn = nullptr;
};
typedef BddTrans* BddTrans_ptr;

/* The part list stays the caller's; the result owns two new lists. */
BddTrans_ptr BddTrans_create(DdManager* dd, const ClusterList* parts, bdd_handle state_vars_cube,
                             bdd_handle input_vars_cube, bdd_handle next_state_vars_cube,
                             PartitionMethod method, const ClusterOptions* opts);
// The parameter order differs from the order of the fields: `clusters` comes last here. The object
// takes ownership of `transition`.
BddTrans_ptr BddTrans_generic_create(VamorEnv* env, int method, void* transition,
                                     BddTransCopyFn copy, BddTransDestroyFn destroy,
                                     BddTransImageFn image, BddTransKImageFn k_image,
                                     BddTransMonolithicFn monolithic, BddTransProductFn product,
                                     BddTransPrintFn print, BddTransClustersFn clusters);
BddTrans_ptr BddTrans_copy(const BddTrans* self);
void BddTrans_destroy(BddTrans_ptr self);

bdd_handle BddTrans_get_forward_image_state(const BddTrans* self, bdd_handle s);
bdd_handle BddTrans_get_forward_image_state_input(const BddTrans* self, bdd_handle s);
bdd_handle BddTrans_get_backward_image_state(const BddTrans* self, bdd_handle s);
bdd_handle BddTrans_get_backward_image_state_input(const BddTrans* self, bdd_handle s);
bdd_handle BddTrans_get_k_forward_image_state(const BddTrans* self, bdd_handle s, int k);
bdd_handle BddTrans_get_k_forward_image_state_input(const BddTrans* self, bdd_handle s, int k);
bdd_handle BddTrans_get_k_backward_image_state(const BddTrans* self, bdd_handle s, int k);
bdd_handle BddTrans_get_k_backward_image_state_input(const BddTrans* self, bdd_handle s, int k);
bdd_handle BddTrans_get_monolithic_bdd(const BddTrans* self);
/* A copy of the forward clusters, owned by the caller. */
ClusterList_ptr BddTrans_get_forward_clusters(const BddTrans* self);
// Changes self in place and leaves other as it was; the caller still owns both.
void BddTrans_apply_synchronous_product(BddTrans_ptr self, const BddTrans* other);
void BddTrans_print_short_info(const BddTrans* self, FILE* file);

#endif
