// The two interfaces every existential-elimination algorithm is written
// against: a projection of one model (a conjunction of literals) onto the
// variables that are kept, and a Boolean simplifier of the formulas they build.
//
// A literal here is a term pointer whose lowest bit is a negation flag, the
// same encoding the all-SMT enumeration reports its models in.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/terms/term.h"

namespace drev::existelim {

using Literal = uintptr_t;

inline Literal make_literal(const Term *atom, bool negated)
{
    return reinterpret_cast<uintptr_t>(atom) | uintptr_t(negated ? 1 : 0);
}
inline const Term *literal_atom(Literal l) { return reinterpret_cast<const Term *>(l & ~uintptr_t(1)); }
inline bool literal_negated(Literal l) { return (l & 1) != 0; }

class Projection {
public:
    virtual ~Projection() = default;
    // Fills `result` (emptied first) with literals over the kept variables
    // whose conjunction is the projection of the conjunction of `model`.
    virtual void project(const std::vector<Literal> &model, std::vector<Literal> &result) = 0;
};

class BoolSimplifier {
public:
    virtual ~BoolSimplifier() = default;
    // An equivalent formula over the same atoms.
    virtual const Term *simplify(const Term *t) = 0;
};

} // namespace drev::existelim
