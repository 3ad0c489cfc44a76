// Proofs of the interval search. Every conflict of the search is justified
// by a DAG of reference-counted nodes, each proving a clause of interval
// literals: hypotheses (an assumed theory literal), lemmas (a clause valid
// in floating-point arithmetic by itself: the explanation of a propagation,
// or an implication between two bounds of one variable) and resolution
// chains over them.
//
// An interval literal is two words. A bound literal (var set) states
// "var >= c" in the total order of the interval domain (NaN lowest, -0 just
// below +0), c a numeral; bit 0 of the atom word negates it. An upper bound
// "x <= v" is written as the negation of "x >= next(v)", so that a bound and
// the complement of its negation are the same literal word for word: the
// resolution of the proofs compares words only, never values.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/dpll/theory_solver.h"
#include "smt/fp/acdcl/fp_interval.h"

namespace drev::fp {

struct FpIntervalLit {
    const Term *var = nullptr;
    uintptr_t atom = 0;

    bool is_bound() const { return var != nullptr; }
    bool negated() const { return atom & 1; }
    const Term *atom_term() const { return reinterpret_cast<const Term *>(atom & ~uintptr_t(1)); }
    FpIntervalLit operator~() const { return {var, atom ^ 1}; }
    bool operator==(const FpIntervalLit &o) const { return var == o.var && atom == o.atom; }
    bool operator!=(const FpIntervalLit &o) const { return !(*this == o); }

    // The formula: a theory literal as it is; a bound through fp.leq (with
    // "not x = -0" for a bound at +0, true for a bound at NaN). The
    // negation flag is in bit 0 of the result.
    uintptr_t to_term(TermManager &tm) const;
    // the formula as a plain term (the negation applied)
    const Term *to_formula(TermManager &tm) const;
    std::string terms_text() const;
    std::string ids_text() const;
};

// Negated literals first, then theory literals before bounds, then by
// creation numbers.
bool literal_less(const FpIntervalLit &a, const FpIntervalLit &b);
// Hash of a literal sequence (the lemma cache).
uint64_t clause_key(const std::vector<FpIntervalLit> &lits);
// The value just above v in the domain's order (NaN to -infinity; -0 to
// +0); +infinity has none and gives NaN, so that "x <= +infinity" becomes
// the literal "x >= NaN": both always hold.
IEEEFloat order_next(const IEEEFloat &v);
// The literal of a bound element, positive or negated.
FpIntervalLit element_literal(TermManager &tm, const FpBoundElement &e, bool negated);
inline FpIntervalLit theory_literal(TLit l) { return {nullptr, l}; }

class FpIntervalProof : public proof::Proof {
public:
    virtual void print(std::ostream &, int /*indent*/, bool /*with_terms*/) const {}
};

class FpIntervalHyp : public FpIntervalProof {
public:
    explicit FpIntervalHyp(TLit l) : literal(l) {}
    void print(std::ostream &os, int indent, bool with_terms) const override;
    const TLit literal;
};

class FpIntervalLemma : public FpIntervalProof {
public:
    explicit FpIntervalLemma(std::vector<FpIntervalLit> l) : literals(std::move(l)) {}
    void print(std::ostream &os, int indent, bool with_terms) const override;
    const std::vector<FpIntervalLit> literals;
};

struct FpResolutionStep {
    FpIntervalLit pivot;
    FpIntervalProof *antecedent = nullptr;
};

// first, resolved in turn with every step's antecedent on its pivot (the
// clause so far holds the negated pivot, the antecedent the pivot). Owns
// one reference to first and to every antecedent.
class FpIntervalRes : public FpIntervalProof {
public:
    FpIntervalRes(FpIntervalProof *first, FpIntervalLit pivot, FpIntervalProof *antecedent) : first(first)
    {
        steps.push_back({pivot, antecedent});
    }
    explicit FpIntervalRes(FpIntervalProof *f) : first(f) {}
    ~FpIntervalRes() override;
    void print(std::ostream &os, int indent, bool with_terms) const override;
    FpIntervalProof *first;
    std::vector<FpResolutionStep> steps;
};

// A conflict among the rounding-mode literals alone: the equalities that
// join two different rounding constants (or a term and a constant it is
// told to differ from).
class FpRoundingEqProof : public FpIntervalProof {
public:
    explicit FpRoundingEqProof(std::vector<TLit> l) : literals(std::move(l)) {}
    const std::vector<TLit> literals;
};

// An interval proof that rests on the rounding modes given by equalities:
// the proof is valid under those equalities (its atoms).
class FpIntervalSymbolicRounding : public FpIntervalProof {
public:
    // takes the caller's reference to p
    FpIntervalSymbolicRounding(FpIntervalProof *p, std::vector<const Term *> atoms)
        : interval_proof(p), rounding_atoms(std::move(atoms))
    {
    }
    ~FpIntervalSymbolicRounding() override { proof::Proof::release(interval_proof); }
    FpIntervalProof *const interval_proof;
    const std::vector<const Term *> rounding_atoms;
};

// ---- diagnostics (debugging aids; nothing calls them while solving) ----

void print_proof(const FpIntervalProof *p, bool with_terms);
void dump_proof(const FpIntervalProof *p);
void print_clause(std::ostream &os, const std::vector<FpIntervalLit> &clause);
// Sorts in literal order and keeps one copy of each literal.
void normalize_clause(std::vector<FpIntervalLit> &clause);
// The clause the proof derives; false (and why in *error) when a
// resolution step does not apply or a node is not an interval node.
bool derive_clause(const FpIntervalProof *p, std::vector<FpIntervalLit> &out, std::string *error = nullptr);
// Whether the proof derives exactly the expected clause (normalised in
// place), or the empty clause when there is none; a mismatch is written to
// os ("ERROR, expected: ..., GOT: ...").
bool check_proof(const FpIntervalProof *p, std::vector<FpIntervalLit> *expected, std::ostream &os);
bool check_proof(const FpIntervalProof *p, std::vector<FpIntervalLit> *expected = nullptr);
// The lemmas below p, each once, in order of first visit.
std::vector<const FpIntervalLemma *> collect_lemmas(const FpIntervalProof *p);
// The clause of a lemma as one formula (false for the empty clause).
const Term *lemma_formula(TermManager &tm, const FpIntervalLemma &lemma);
// Writes "iclemma_<i>.smt2" for the i-th lemma into the directory: a
// script asserting the negated clause, unsat exactly when the lemma is
// valid. Returns the number of files written.
size_t dump_lemmas(TermManager &tm, const FpIntervalProof *p, const std::string &directory = ".");

} // namespace drev::fp
