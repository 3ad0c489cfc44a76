// A shortcut for theory interpolators: when the equalities of one side let
// its literals be rewritten into shared vocabulary alone (each non-shared
// variable replaced by a shared term or numeral of its congruence class),
// the rewritten conjunction of A is an interpolant, and so is the negation
// of B's.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/theory/itp_services.h"

namespace drev {
class TermManager;
class Term;
}

namespace drev::itp {

class EqSubstituter {
public:
    // A literal: a term pointer whose lowest bit is set when negated.
    using Literal = uintptr_t;
    EqSubstituter(TermManager *mgr, TermClassifier *classifier) : mgr_(mgr), classifier_(classifier) {}

    // The interpolant by substitution from the A literals, else the negated
    // one from the B literals, else null.
    const Term *run(const std::vector<Literal> &a, const std::vector<Literal> &b);
    // One side's literals over shared vocabulary, or null.
    const Term *rewrite_to_common(const std::vector<Literal> &lits);
    bool accept(const Term *result, const std::vector<Literal> &) const { return result != nullptr; }
    bool is_substitutable(const Term *t) const;

private:
    TermManager *mgr_;
    TermClassifier *classifier_;
};

} // namespace drev::itp
