// The structural quantifier-elimination engine: it works on the Boolean
// structure of a formula, narrows the scope of each existential, splits
// conjunctions into clusters that share no quantified variable, hands each
// cluster to the hybrid or the SMT engine, and combines the partial results
// (optionally kept as BDDs inside the formula).
#pragma once

#include "addons/qe/qeOptions.h"
#include "core/dd/dd.h"
#include "core/node/Set.h"
#include "core/node/node.h"

class VamorEnv;

/* `formula` holds existential nodes; the result is quantifier-free and
   holds no BDD leaf. */
node_ptr Structural_quantifier_elimination(VamorEnv* env, node_ptr formula, StructuralOptions opts);
/* `formula` with every free variable outside `keep_set` quantified, as a
   BDD of the environment's BDD encoder; the caller owns one reference. */
bdd_handle Structural_abstract_to_bdd(VamorEnv* env, Set_t keep_set, node_ptr formula, StructuralOptions opts);
