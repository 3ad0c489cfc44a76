// The SMT abstraction engine: it works in the concrete environment, where
// each predicate variable v is declared for the call as v' with the
// definition v' <-> p. With the solver's existential elimination ("fm",
// "lw") every variable that is neither a mirror nor a v' is eliminated; with
// "allsmt" the models of the formula and the definitions are enumerated,
// projected onto the mirrors and the v'.
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/node/BiMap.h"
#include "core/node/NodeList.h"
#include "core/node/node.h"

class VamorEnv;
class SexpFsm;
class BddFsm;

#define ABSTRACTION_DREV_INIT_CUBES "abstraction_drev_mtimer_init_cubes"
#define ABSTRACTION_DREV_TRANS_CUBES "abstraction_drev_mtimer_trans_cubes"

/* The abstraction of a concrete expression, as an abstract expression. */
node_ptr Abstraction_Drev_expr_from_expr(QeDrevOptions drev_opts, VamorEnv* concrete_env, VamorEnv* abstract_env,
                                         BiMap_ptr predicates, NodeList_ptr mirrors, node_ptr expr);
BddFsm* Abstraction_Drev_overapprox_bddfsm_from_sexpfsm(QeDrevOptions drev_opts, VamorEnv* concrete_env,
                                                        VamorEnv* abstract_env, BiMap_ptr predicates,
                                                        NodeList_ptr mirrors, SexpFsm* sexp_fsm);
