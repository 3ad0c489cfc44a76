// Equalities implied by every disjunct of a top-level disjunction: when each
// disjunct of (or D1 .. Dk), with the formula's top-level equalities and
// disequalities, puts two terms of the disjunction into one congruence
// class, the formula implies their equality, and it is added as a new
// top-level conjunct. A chain of "diamonds"
//
//   (or (and (= x0 y0) (= y0 x1)) (and (= x0 z0) (= z0 x1)))  ...
//
// states x_i = x_(i+1) only through a choice per diamond: the search picks
// a side of every diamond and learns conflicts that each name one path
// through them, exponentially many in the number of diamonds. With the
// implied x_i = x_(i+1) at the top level the chain collapses before search.
//
// The added equalities are sound by congruence closure alone (they hold in
// every model of the formula, so the formula keeps its models) and are
// between terms the disjunction already holds, so no atom grows out of the
// formula's own vocabulary. The work is bounded: disjunctions with few
// disjuncts and few literals only, and a few passes over them.
#pragma once

#include "smt/terms/term.h"

namespace drev {

class TermManager;
class TerminationTest;

// The formula with the equalities that its top-level disjunctions imply
// conjoined to it (the formula itself when there are none).
const Term *add_disjunct_equalities(TermManager &tm, const Term *formula, TerminationTest *termination = nullptr);

} // namespace drev
