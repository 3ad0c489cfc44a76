// The BE state machine record, its copies and the synchronous product.
#include "core/fsm/be/BeFsm.h"

#include "core/enc/be/BeEnc.h"
#include "core/node/NodePkg.h"

// Holds a state machine as plain pointers to expressions and a fairness list that it does not own,
// so create, copy and destroy touch only the record itself. The product builds new conjunctions in
// the BE manager of self's encoder, hence both machines must use that manager.
BeFsm_ptr BeFsm_create(BeEnc* encoder, be_ptr init, be_ptr invar, be_ptr trans, node_ptr fairness_list) {
  auto* self = new BeFsm;
  self->encoder = encoder;
  self->init = init;
  self->invar = invar;
  self->trans = trans;
  self->fairness = fairness_list;
  return self;
}

BeFsm_ptr BeFsm_copy(BeFsm* self) { return new BeFsm(*self); }

void BeFsm_destroy(BeFsm_ptr self) { delete self; }

BeEnc* BeFsm_get_be_encoding(const BeFsm* self) { return self->encoder; }
be_ptr BeFsm_get_init(const BeFsm* self) { return self->init; }
be_ptr BeFsm_get_invar(const BeFsm* self) { return self->invar; }
be_ptr BeFsm_get_trans(const BeFsm* self) { return self->trans; }
node_ptr BeFsm_get_fairness_list(const BeFsm* self) { return self->fairness; }

void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm* other) {
  Be_Manager* be = BeEnc_get_be_manager(self->encoder);
  NodeMgr_ptr nodes = NodeMgr_get(self->encoder->environment());
  // New cells are put in front of self's list and no existing cell is changed, so copies that
  // share the old list still see it as it was.
  for (node_ptr l = other->fairness; l != nullptr; l = cdr(l))
    self->fairness = NodeMgr_cons(nodes, car(l), self->fairness);
  self->init = Be_And(be, self->init, other->init);
  self->trans = Be_And(be, self->trans, other->trans);
  self->invar = Be_And(be, self->invar, other->invar);
}
