// Top-level literal propagation: a literal among the top-level conjuncts of
// a formula holds in every model of the formula, so inside the other
// conjuncts its atom can be replaced by the literal's value. The literals
// themselves stay, so the formula keeps its models and no rewrite step is
// needed for them. Repeated while the rewritten conjuncts bring new literals
// to the top level.
//
// Theory atoms are what the variable rules of the top-level propagator
// cannot take away: an asserted comparison of products, say, and its
// complement inside a disjunction. Folded here, such a formula becomes false
// before any atom reaches a theory solver, where a bit-blaster would have
// built the circuits of every atom first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

class TermManager;
class TerminationTest;

// The formula with every atom that a top-level literal fixes replaced by its
// value outside that literal; `max_rounds` bounds the repetitions. The term
// manager's simplifier folds the connectives that the replacement decides.
const Term *propagate_toplevel_literals(TermManager &tm, const Term *formula, int max_rounds = 8,
                                        TerminationTest *termination = nullptr);

// The conjuncts of f through conjunctions, negated disjunctions and double
// negations, each distinct one once (into `out`, cleared first). False when
// the walk passes `limit` terms (`out` then holds those met so far).
bool collect_toplevel_conjuncts(TermManager &tm, const Term *f, std::vector<const Term *> &out,
                                size_t limit = SIZE_MAX);
// The same as (term, negated) pairs, of f itself negated when `negated`:
// no term is made, so a caller that only looks leaves the term manager as
// it was (new terms would shift the ids that later orders follow).
bool collect_toplevel_literals(TermManager &tm, const Term *f, bool negated,
                               std::vector<std::pair<const Term *, bool>> &out, size_t limit = SIZE_MAX);

} // namespace drev
