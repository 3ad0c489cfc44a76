/* What the property package needs of the engines and machines built beside
   it: the BDD machines and the BDD checks, the LTL check, and the BE
   machines.  Each engine receives the environment and the property and
   writes status, number and trace into it.  The LTL check and the BE
   machines have defaults in propEngineDefaults.cpp for programs that do not
   link them: a check reports that its engine is missing (through the error
   manager), and a BE machine that cannot exist is an internal error. */
#ifndef CORE_PROP_PROP_ENGINES_H
#define CORE_PROP_PROP_ENGINES_H

#include "core/fsm/bdd/BddFsm.h"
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

void Ltl_check_ltl_property(VamorEnv* env, Prop* prop);

#endif
