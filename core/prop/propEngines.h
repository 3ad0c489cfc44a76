/* What the property package needs of the machines and engines built beside
   it: copying and destroying the BDD and BE machines, their symbol tables,
   and the checking engine of each property kind.  Each engine receives the
   environment and the property and writes status, number and trace into
   it.  Until a program links the engines, the defaults in
   propEngineDefaults.cpp report that the engine is missing (through the
   error manager); copying a machine that cannot exist is an internal
   error. */
#ifndef CORE_PROP_PROP_ENGINES_H
#define CORE_PROP_PROP_ENGINES_H

struct BddFsm;
class BeFsm;
class BddEnc;
class BeEnc;
class BoolSexpFsm;
class Prop;
class SymbTable;
class VamorEnv;

BddFsm* BddFsm_copy(const BddFsm* self);
void BddFsm_destroy(BddFsm* self);
BeFsm* BeFsm_copy(BeFsm* self);
void BeFsm_destroy(BeFsm* self);
BddEnc* BddFsm_get_bdd_encoding(const BddFsm* self);
BeEnc* BeFsm_get_be_encoding(const BeFsm* self);
BeFsm* BeFsm_create_from_sexp_fsm(BeEnc* enc, BoolSexpFsm* fsm);

void Mc_check_ctl_property(VamorEnv* env, Prop* prop);
void Mc_check_ag_only_property(VamorEnv* env, Prop* prop);
void Mc_check_invariant_property(VamorEnv* env, Prop* prop);
void Mc_check_compute_property(VamorEnv* env, Prop* prop);
void Ltl_check_ltl_property(VamorEnv* env, Prop* prop);

#endif
