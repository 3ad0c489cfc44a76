// Proof objects of the integer layer: what the rational proof steps cannot
// say. An integer-infeasible combination of equations, a constraint the layer
// derived itself by substituting equations and tightening, a split of the
// internal branch and bound, and the bare conflict record used when nothing
// more specific was recorded. Immutable, reference counted, told apart by
// dynamic_cast.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/la/la_proof.h"
#include "smt/la/term_mapper.h"
#include "smt/utils/number.h"

namespace drev::laz {

using drev::proof::Proof;

class LaZConflict : public dpll::proof::TheoryProof {
public:
    explicit LaZConflict(const std::vector<int32_t> &c) : TheoryProof(nullptr, nullptr), conflict(c) {}
    const std::vector<int32_t> conflict;
};

// Σ coefficients[i] · equation constraints[i] has no integer solution.
class LaZEqSubProof : public dpll::proof::TheoryProof {
public:
    LaZEqSubProof(const std::vector<int32_t> &ids, const std::vector<Number> &coeffs)
        : TheoryProof(nullptr, nullptr), constraints(ids), coefficients(coeffs)
    {
    }
    const std::vector<int32_t> constraints;
    const std::vector<Number> coefficients;
};

// A constraint obtained by adding coefficients[i] times equation
// constraints[i] and dividing by `constant` (then rounding the bound); `id`
// names it inside the translated proof only.
class LaZTighteningProof : public la::LaProof {
public:
    LaZTighteningProof(const std::vector<int32_t> &ids, const std::vector<Number> &coeffs, const Number &k,
                       int32_t id)
        : constraints(ids), coefficients(coeffs), constant(k), id(id)
    {
    }
    const std::vector<int32_t> constraints;
    const std::vector<Number> coefficients;
    const Number constant;
    const int32_t id;
};

// Both branches of a split refuted. Takes over one reference on each child
// (the caller adds it). The branch constraints are copied so that a reader
// that never saw them (they are not input atoms) can register them.
class LaZInternalBBProof : public dpll::proof::TheoryProof {
public:
    LaZInternalBBProof(int32_t left_id, const la::Constraint &left, Proof *left_proof, int32_t right_id,
                       const la::Constraint &right, Proof *right_proof)
        : TheoryProof(nullptr, nullptr), left_proof(left_proof), right_proof(right_proof), left_id(left_id),
          right_id(right_id), left_constraint(left), right_constraint(right)
    {
    }
    ~LaZInternalBBProof() override;
    Proof *const left_proof;
    Proof *const right_proof;
    const int32_t left_id;
    const int32_t right_id;
    const la::Constraint left_constraint;
    const la::Constraint right_constraint;
};

// The clause of a branch-and-bound lemma (two or three literals; a null
// third literal for two).
class LaZBBLemma : public dpll::proof::TheoryProof {
public:
    LaZBBLemma(TLit first, TLit second, TLit third)
        : TheoryProof(nullptr, nullptr), first_literal(first), second_literal(second), third_literal(third)
    {
    }
    const TLit first_literal;
    const TLit second_literal;
    const TLit third_literal;
};

class LookupTables;

// Rewrites a rational simplex proof over derived constraints: every
// hypothesis on a constraint that has an expansion becomes a tightening leaf
// (shared where the hypothesis node is shared), with a temporary id from the
// mapper's constraint counter; the counter is back at its old value
// afterwards. Consumes one reference of p; the result has one for the caller.
// Throws drev::Exception on a step it does not know; the caller then keeps
// its reference.
Proof *translate_proof(Proof *p, LookupTables &tables, la::LinearTermMapper &mapper);

} // namespace drev::laz
