// The entry through which the abstraction manager asks for an abstraction:
// dispatch on the engine of the configuration (SMT, BDD, hybrid,
// structural), each machine construction timed by "abstraction_timer_make";
// and the BDD engine, which quantifies the non-mirror concrete variables
// from the concrete clusters and the predicate definitions by early
// quantification.
//
// Every function takes the concrete and the abstract environment, the
// manager's predicate map (concrete predicate -> abstract variable) and the
// list of mirror nodes; results live in the abstract environment.
#pragma once

#include "addons/abstraction/abstractionOpts.h"
#include "core/dd/dd.h"
#include "core/node/BiMap.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"

class VamorEnv;
class SexpFsm;
class BddFsm;
class ClusterList;

node_ptr Abstraction_overapprox_expr_from_expr(VamorEnv* concrete_env, VamorEnv* abstract_env, BiMap_ptr predicates,
                                               NodeList_ptr mirrors, node_ptr expr, AbstractionOpts opts);
/* Only the BDD engine reads a BDD machine. */
BddFsm* Abstraction_overapprox_bddfsm_from_bddfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                  BiMap_ptr predicates, NodeList_ptr mirrors, BddFsm* bdd_fsm,
                                                  AbstractionOpts opts);
/* The SMT, hybrid and structural engines read an expression machine. */
BddFsm* Abstraction_overapprox_bddfsm_from_sexpfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                   BiMap_ptr predicates, NodeList_ptr mirrors, SexpFsm* sexp_fsm,
                                                   AbstractionOpts opts);

/* The BDD engine. */
BddFsm* Abstraction_Bdd_overapprox_bddfsm_from_bddfsm(VamorEnv* concrete_env, VamorEnv* abstract_env,
                                                      BiMap_ptr predicates, NodeList_ptr mirrors, BddFsm* bdd_fsm);
/* The abstraction of the conjunction of `clusters` (concrete), as a BDD of
   the abstract encoder (the caller frees it). */
bdd_handle Abstraction_Bdd_expr_from_expr(VamorEnv* concrete_env, VamorEnv* abstract_env, BiMap_ptr predicates,
                                          NodeList_ptr mirrors, const ClusterList* clusters);

#define ABSTRACTION_TIMER_MAKE "abstraction_timer_make"
