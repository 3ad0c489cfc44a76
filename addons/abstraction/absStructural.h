// The structural abstraction engine: the abstraction by structural
// quantifier elimination, in the abstract environment.
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/node/BiMap.h"
#include "core/node/NodeList.h"

class VamorEnv;
class SexpFsm;
class BddFsm;

BddFsm* Abstraction_Structural_overapprox_bddfsm_from_sexpfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                              BiMap_ptr predicates, NodeList_ptr mirrors,
                                                              SexpFsm* sexp_fsm, StructuralOptions structural_opts);
