// How the arithmetic interpolator sees the arithmetic solver: constraint ids
// become constraint records and atom literals and back, variable ids become
// terms and back. Interpolation also makes constraints and variables of its
// own (the halves of split equalities, the floor terms of integer
// interpolants); those take ids from a negative range, counted down from -2,
// so they never meet the solver's positive ids. -1 names the infinitesimal
// as a variable and the trivially true hypothesis as a constraint.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

#include "smt/dpll/theory_solver.h"
#include "smt/la/id_table.h"
#include "smt/la/linear_combination.h"
#include "smt/la/term_mapper.h"

namespace drev {
class TermManager;
class Term;
} // namespace drev

namespace drev::la {

// A constraint as the solver holds it: lc (relation dir) bound, dir +1 for
// <=, -1 for >=, 0 for =; the bound carries the infinitesimal part of a strict
// bound (delta_coeff: x < c is x <= c - delta).
struct HypothesisFact {
    LinearCombination lc;
    int32_t dir = 0;
    Number bound;
    Number delta_coeff;
};

class ItpLinearTermMapper {
public:
    virtual ~ItpLinearTermMapper() = default;
    virtual Constraint constraint_of_id(int32_t id) = 0;
    virtual Constraint constraint_of_atom(TLit lit) = 0;
    virtual int32_t id_of_atom(TLit lit) = 0;
    virtual TLit atom_of_id(int32_t id) = 0;
    virtual const Term *term_of_var(int32_t v) = 0;
    virtual int32_t var_of_term(const Term *t, bool include_own) = 0;
    virtual int32_t new_constraint_id(TLit lit) = 0;
    virtual int32_t var_for_term(const Term *t) = 0;
    virtual int32_t delta_var() = 0;
    virtual int32_t trivial_constraint_id() = 0;
    // The constraint of a hypothesis (id, half) exactly as the solver's proof
    // steps combine it; false when the solver has no record of the id.
    virtual bool hypothesis_fact(int32_t id, int32_t half, HypothesisFact &out) = 0;
};

class LaItpMapper : public ItpLinearTermMapper {
public:
    // Answers hypothesis_fact from the solver's records; empty: from the
    // atom's linearization.
    using FactSource = std::function<bool(int32_t id, int32_t half, HypothesisFact &out)>;

    LaItpMapper(TermManager *tm, LinearTermMapper *mapper, const IdTable<TheoryEq *> *eqs,
                FactSource facts = {})
        : mgr(tm), linear_mapper(mapper), interface_eqs(eqs), facts(std::move(facts))
    {
    }

    Constraint constraint_of_id(int32_t id) override;
    Constraint constraint_of_atom(TLit lit) override;
    int32_t id_of_atom(TLit lit) override;
    TLit atom_of_id(int32_t id) override;
    const Term *term_of_var(int32_t v) override;
    int32_t var_of_term(const Term *t, bool include_own) override;
    int32_t new_constraint_id(TLit lit) override;
    int32_t var_for_term(const Term *t) override;
    int32_t delta_var() override { return -1; }
    int32_t trivial_constraint_id() override { return -1; }
    bool hypothesis_fact(int32_t id, int32_t half, HypothesisFact &out) override;

    // The fact of a constraint record, by its relation; half picks the side of
    // an equality or a disequality (-1 upper, +1 lower, 0 the whole equality).
    static HypothesisFact fact_of_constraint(const Constraint &c, int32_t half);

private:
    const Term *interface_atom(int32_t id);

    TermManager *mgr;
    LinearTermMapper *linear_mapper;
    const IdTable<TheoryEq *> *interface_eqs;
    FactSource facts;
    int32_t next_constraint_id = -2;
    int32_t next_var_id = -2;
    std::unordered_map<int32_t, const Term *> own_var_terms;
    std::unordered_map<const Term *, int32_t> own_term_vars;
    std::unordered_map<int32_t, TLit> own_constraint_atoms;
    std::unordered_map<TLit, int32_t> own_atom_constraints;
};

} // namespace drev::la
