// Rewritings of the transition system held by the model manager, each
// equisatisfiable for the property it serves:
// - k-liveness: a counter of the steps in which the signal of a liveness
//   property is false, so that the property holds when the counter stays
//   below some bound k; with k-zeno the counted steps are those entered
//   after time went beyond a bound since the last counted one;
// - initial reset: a single initial state from which the first step
//   establishes the given init;
// - simple property: the property becomes one state variable tracking it;
// - predicate labels: each predicate of the abstraction that is a Boolean
//   combination becomes a state variable tracking it, as the property does;
// - functional: the next state comes from one fresh input per state
//   variable, with a validity flag for the paths that respect init and
//   trans.
// The auxiliary variables have names beginning with ".". Each rewriting of
// the last three kinds adds a witness builder that maps witnesses back.
#pragma once

#include "ic3engines/smt_model_manager.h"

namespace drev::ic3 {

void set_kzeno_bound(SmtModelManager &m, int prop_index, const Term *bound);
void encode_klive(SmtModelManager &m, int prop_index, bool kzeno, bool fixed_bound);
KLiveData get_klive_data(const SmtModelManager &m, int prop_index);
// NOT (counter <= k): the bad states of k-liveness at bound k, as the
// property (counter <= k).
const Term *next_klive_bound(SmtModelManager &m, int prop_index, int k);

void encode_initial_reset(SmtModelManager &m);
void encode_simple_property(SmtModelManager &m, int prop_index);
void encode_predicate_labels(SmtModelManager &m);
void encode_functional(SmtModelManager &m);

// The Boolean atoms of a formula, each counted once.
size_t count_atoms(const SmtModelManager &m, const Term *f);

} // namespace drev::ic3
