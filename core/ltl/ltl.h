// LTL by BDDs: the negated formula becomes a tableau module, flattened
// into a temporary layer; its machine, composed with the model's, has a
// fair path from an initial state exactly when the property fails.
#ifndef CORE_LTL_LTL_H
#define CORE_LTL_LTL_H

#include "core/fsm/bdd/BddFsm.h"

class Prop;
class FlatHierarchy;

void Ltl_check_ltl_property(VamorEnv* env, Prop* prop);
/* Registers check_ltlspec. */
void Ltl_add_commands(VamorEnv* env);
/* Whether the flattened formula holds on the machine; when it fails and a
   path is asked for, a chronological counterexample (state, input, ...,
   a lasso) over the model's variables. */
bool Ltl_check_formula(VamorEnv* env, BddFsm_ptr model, node_ptr formula, node_ptr* cex_path);

/* Translates the formula (in the context) with the translator into the
   next "ltl_spec_<n>" module, flattens it into the layer and merges it into
   the hierarchy.  Nothing for the constant TRUE. */
typedef node_ptr (*LtlTranslator)(VamorEnv* env, unsigned int n, node_ptr formula);
void Ltl_spec_to_hierarchy(VamorEnv* env, node_ptr formula, node_ptr context, LtlTranslator translator,
                           SymbLayer_ptr layer, FlatHierarchy* hierarchy);

/* The states from which a path fair under justice and compassion exists
   (forward pruning over the monolithic relation), and a lasso through
   them: a chronological state-input list, its loop closing on a state
   already on it. */
bdd_handle ltl_compassion_feasible_states(BddFsm_ptr fsm);
node_ptr ltl_compassion_witness(BddFsm_ptr fsm, bdd_handle feasible);
/* A shortest path of single states (newest first) from a state of `from`
   to a state of `target` under `relation`, at least one step; null when
   the target cannot be reached. */
node_ptr ltl_path_to_set(BddFsm_ptr fsm, bdd_handle from, bdd_handle target, bdd_handle relation);

#endif
