/* What the property package needs of the engines and machines built beside
   it: the BDD machines and the BDD checks (CTL, LTL, invariants, COMPUTE),
   and the BE machines.  Each engine receives the environment and the
   property and writes status, number and trace into it.  The BE machines
   have defaults in propEngineDefaults.cpp for programs that do not link
   them: a BE machine that cannot exist is an internal error, and one that
   is asked for is an error of the request. */
#ifndef CORE_PROP_PROP_ENGINES_H
#define CORE_PROP_PROP_ENGINES_H

#include "core/fsm/bdd/BddFsm.h"
#include "core/ltl/ltl.h"
#include "core/mc/mcCheck.h"

class BeEnc;
class BeFsm;
class BoolSexpFsm;
class Prop;
class VamorEnv;

BeFsm* BeFsm_copy(BeFsm* self);
void BeFsm_destroy(BeFsm* self);
BeEnc* BeFsm_get_be_encoding(const BeFsm* self);
BeFsm* BeFsm_create_from_sexp_fsm(BeEnc* enc, BoolSexpFsm* fsm);
void BeFsm_apply_synchronous_product(BeFsm* self, BeFsm* other);

#endif
