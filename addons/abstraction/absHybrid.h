// The hybrid abstraction engine: the theory atoms of INIT, TRANS and the
// predicates become fresh Boolean input variables "a_<n>" of the abstract
// environment, the Boolean abstraction conjoined with the predicate
// definitions is encoded as BDDs there, and the hybrid quantifier
// elimination removes the atom variables, keeping only valuations of the
// atoms the SMT solver finds consistent.
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/node/BiMap.h"
#include "core/node/NodeList.h"

class VamorEnv;
class SexpFsm;
class BddFsm;

#define ABSTRACTION_HYBRID_BA2BDD_TIMER "abstraction_hybrid_ba2bdd"
#define ABSTRACTION_HYBRID_QE_TIMER "abstraction_hybrid_qe"
/* The concrete layer that declares the abstract symbols for the searches
   with backjumping. */
#define ABSTRACTION_HYBRID_ABSTRACT_LAYERS "abstraction_hybrid_abstract_layers"

BddFsm* Abstraction_Hybrid_overapprox_bddfsm_from_sexpfsm(QeHybridOptions hybrid_opts, VamorEnv* concrete_env,
                                                          VamorEnv* abstract_env, BiMap_ptr predicates,
                                                          NodeList_ptr mirrors, SexpFsm* sexp_fsm);
