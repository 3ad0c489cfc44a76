// Proof steps of the arithmetic solver: hypotheses on asserted constraints and
// linear combinations of them (Farkas certificates), implications, refuted
// disequalities and the lemma proofs of the arithmetic adaptor. Steps are
// reference counted and immutable; they are told apart by dynamic_cast.
#pragma once

#include <cstdint>

#include "smt/dpll/proof.h"
#include "smt/dpll/theory_solver.h"
#include "smt/la/linear_combination.h"
#include "smt/utils/number.h"

namespace drev::la {

using drev::proof::Proof;

class LaProof : public Proof {
};

// An asserted constraint used as a premise; sign says which half of an
// equation or disequation (+1 lower, -1 upper, 0 for a bound).
class LaHyp : public LaProof {
public:
    LaHyp(uint32_t id, int32_t sign) : constraint_id(id), sign(sign) {}
    const uint32_t constraint_id;
    const int32_t sign;
};

// coefficient1 * premise1 + coefficient2 * premise2 (a null coefficient is 1).
// Takes over the numbers and one reference on each premise.
class LaComb : public LaProof {
public:
    LaComb(Number *c1, Proof *p1, Number *c2, Proof *p2)
        : coefficient1(c1), coefficient2(c2), premise1(p1), premise2(p2)
    {
    }
    ~LaComb() override;
    Number *const coefficient1;
    Number *const coefficient2;
    Proof *const premise1;
    Proof *const premise2;
};

class LaCombImp : public LaProof {
public:
    LaCombImp(int32_t implied, int32_t sign, Proof *derivation)
        : implied_id(implied), sign(sign), derivation(derivation)
    {
    }
    ~LaCombImp() override;
    const int32_t implied_id;
    const int32_t sign;
    Proof *const derivation;
};

class LaNeq : public LaProof {
public:
    LaNeq(int32_t id, Proof *first, Proof *second) : constraint_id(id), first(first), second(second) {}
    ~LaNeq() override;
    const int32_t constraint_id;
    Proof *const first;
    Proof *const second;
};

class LaFakeHyp : public LaProof {
public:
    LaFakeHyp(int32_t id, int32_t tag, LinearCombination *lc) : constraint_id(id), tag(tag), combination(lc) {}
    ~LaFakeHyp() override;
    const int32_t constraint_id;
    int32_t tag;
    LinearCombination *const combination;
};

class LaUnitLemma : public LaProof {
public:
    explicit LaUnitLemma(TLit l) : literal(l) {}
    const TLit literal;
};

class LaEqSplitLemma : public LaProof {
public:
    LaEqSplitLemma(const Term *eq, const Term *a, const Term *b) : equality(eq), lower(a), upper(b) {}
    const Term *const equality;
    const Term *const lower; // x <= y
    const Term *const upper; // y <= x
};

// The Farkas coefficients of a proof tree: for each hypothesis (constraint id,
// sign) the accumulated multiplier. Used to check certificates in tests and by
// callers that need the plain combination.
struct FarkasEntry {
    uint32_t constraint_id;
    int32_t sign;
    Number coeff;
};
void collect_farkas(const Proof *p, const Number &scale, std::vector<FarkasEntry> &out);

} // namespace drev::la
