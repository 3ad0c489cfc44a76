// The two sides of a theory equality and its explanation, in one place for
// the arithmetic code.
#pragma once

#include <vector>

#include "smt/dpll/theory_solver.h"

namespace drev {

inline const Term *eq_lhs(const TheoryEq &e) { return e.lhs; }
inline const Term *eq_rhs(const TheoryEq &e) { return e.rhs; }
inline bool explain_eq(const TheoryEq &e, std::vector<TLit> &out, proof::Proof **proof)
{
    if (proof) *proof = nullptr;
    return e.explain(out, proof);
}

} // namespace drev
