/*
 * Answers lookups in both directions by the sign of the id: negative ids are served from the
 * mapper's own maps, the others from the linear mapper. Constraint ids the linear mapper has no
 * literal for are then tried in the interface equality table. The two new-id methods fill the maps
 * that the lookups read.
 */
#include "smt/itp/la_itp_mapper.h"

#include "smt/itp/la_interpolator.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"

namespace drev::la {

const Term *LaItpMapper::interface_atom(int32_t id)
{
    if (!interface_eqs) return nullptr;
    auto it = interface_eqs->find(id);
    if (it == interface_eqs->end() || !it->second) return nullptr;
    return make_interface_equality(mgr, it->second->lhs, it->second->rhs);
}

Constraint LaItpMapper::constraint_of_id(int32_t id)
{
    if (id < 0) {
        // the mapper's own constraints are known by their atoms
        auto it = own_constraint_atoms.find(id);
        if (it != own_constraint_atoms.end()) return constraint_of_atom(it->second);
        // Unknown ids throw here, while atom_of_id answers tlit_Undef, so a caller that is unsure
        // of an id asks atom_of_id first.
        throw Interpolator::error("unknown constraint in the ItpMapper");
    }
    if (linear_mapper->term_of_constraint(id) != tlit_Undef) return linear_mapper->linearize_constraint(id);
    if (const Term *e = interface_atom(id)) return linear_mapper->linearize(e, false);
    throw Interpolator::error("unknown constraint in the ItpMapper");
}

Constraint LaItpMapper::constraint_of_atom(TLit lit)
{
    return linear_mapper->linearize(tlit_atom(lit), tlit_negated(lit));
}

int32_t LaItpMapper::id_of_atom(TLit lit)
{
    // Zero stands for "no id" in both lookups, and the solver's id wins over an own one for the
    // same literal.
    if (int32_t id = linear_mapper->has_id(lit)) return id;
    auto it = own_atom_constraints.find(lit);
    return it == own_atom_constraints.end() ? 0 : it->second;
}

TLit LaItpMapper::atom_of_id(int32_t id)
{
    if (id < 0) {
        auto it = own_constraint_atoms.find(id);
        return it == own_constraint_atoms.end() ? tlit_Undef : it->second;
    }
    TLit l = linear_mapper->term_of_constraint(id);
    if (l != tlit_Undef) return l;
    if (const Term *e = interface_atom(id)) return make_tlit(e, false);
    return tlit_Undef;
}

const Term *LaItpMapper::term_of_var(int32_t v)
{
    if (v < 0) {
        auto it = own_var_terms.find(v);
        return it == own_var_terms.end() ? nullptr : it->second;
    }
    return linear_mapper->term_of_var(v);
}

int32_t LaItpMapper::var_of_term(const Term *t, bool include_own)
{
    if (int32_t v = linear_mapper->var_of_term(t, true)) return v;
    if (!include_own) return 0;
    auto it = own_term_vars.find(t);
    return it == own_term_vars.end() ? 0 : it->second;
}

int32_t LaItpMapper::new_constraint_id(TLit lit)
{
    const int32_t id = next_constraint_id--;
    own_constraint_atoms[id] = lit;
    // A repeated literal gets a fresh id each time, but emplace keeps the first entry: after ids
    // -2 and -3 for one literal, id_of_atom still finds -2 and both ids lead back to it.
    own_atom_constraints.emplace(lit, id);
    return id;
}

int32_t LaItpMapper::var_for_term(const Term *t)
{
    // Unlike constraint ids, a term keeps one variable for good, so its occurrences in different
    // combinations can cancel.
    auto it = own_term_vars.find(t);
    if (it != own_term_vars.end()) return it->second;
    const int32_t v = next_var_id--;
    own_var_terms[v] = t;
    own_term_vars[t] = v;
    return v;
}

HypothesisFact LaItpMapper::fact_of_constraint(const Constraint &c, int32_t half)
{
    HypothesisFact f;
    f.lc = c.lc;
    f.bound = c.bound;
    switch (c.kind) {
    case 0: // <
        f.dir = 1;
        // x < 5 gives dir 1, bound 5 and delta_coeff -1, read as x <= 5 - delta.
        f.delta_coeff = Number(-1);
        break;
    case 1: f.dir = 1; break;
    case 2: f.dir = half < 0 ? 1 : half > 0 ? -1 : 0; break;
    case 3: // one strict side of a disequality
        // A disequality has no whole form, so half 0 falls to the lower side: lc >= bound + delta.
        f.dir = half < 0 ? 1 : -1;
        f.delta_coeff = Number(half < 0 ? -1 : 1);
        break;
    case 4: f.dir = -1; break;
    default: // >
        f.dir = -1;
        f.delta_coeff = Number(1);
        break;
    }
    return f;
}

bool LaItpMapper::hypothesis_fact(int32_t id, int32_t half, HypothesisFact &out)
{
    if (id > 0 && facts && facts(id, half, out)) return true;
    // Tested first because constraint_of_id throws on an id without an atom; the trivial id -1
    // ends here with false.
    if (atom_of_id(id) == tlit_Undef) return false;
    out = fact_of_constraint(constraint_of_id(id), half);
    return true;
}

} // namespace drev::la
