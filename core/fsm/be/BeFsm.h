// The BE state machine: the transition system in the form bounded model
// checking unrolls. INIT, INVAR and TRANS are Boolean expressions of a BE
// encoder over untimed variables (TRANS relates current-state to
// next-state variables), and the propositional justice constraints are a
// cons list of BEs. The BEs belong to the encoder's BE manager; the
// fairness list is shared by a machine and its copies and is never freed
// by BeFsm_destroy.
#ifndef CORE_FSM_BE_BE_FSM_H
#define CORE_FSM_BE_BE_FSM_H

#include "core/be/be.h"
#include "core/node/node.h"

class BeEnc;
class BoolSexpFsm;

class BeFsm {
 public:
  BeEnc* encoder = nullptr; /* not owned */
  be_ptr init = nullptr;
  be_ptr invar = nullptr;
  be_ptr trans = nullptr;
  node_ptr fairness = nullptr; /* cons list of BEs; shared with copies */
};
typedef BeFsm* BeFsm_ptr;

BeFsm_ptr BeFsm_create(BeEnc* encoder, be_ptr init, be_ptr invar, be_ptr trans, node_ptr fairness_list);
/* The machine of a boolean expression machine: its propositional justice
   constraints (temporal ones are dropped with a warning), TRANS, INVAR and
   INIT converted to BEs; compassion is not carried over. */
BeFsm_ptr BeFsm_create_from_sexp_fsm(BeEnc* encoder, BoolSexpFsm* bfsm);
BeFsm_ptr BeFsm_copy(BeFsm* self);
void BeFsm_destroy(BeFsm_ptr self);

BeEnc* BeFsm_get_be_encoding(const BeFsm* self);
be_ptr BeFsm_get_init(const BeFsm* self);
be_ptr BeFsm_get_invar(const BeFsm* self);
be_ptr BeFsm_get_trans(const BeFsm* self);
node_ptr BeFsm_get_fairness_list(const BeFsm* self);

/* Conjoins other's INIT, TRANS and INVAR into self's and puts other's
   fairness BEs in front of self's (in reverse order). */
void BeFsm_apply_synchronous_product(BeFsm_ptr self, const BeFsm* other);

#endif
