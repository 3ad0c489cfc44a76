// Equality substitution of the Fourier-Motzkin projection: before any
// inequality is combined, every equality that mentions a variable to
// eliminate is solved for one of its variables (one to eliminate when it can)
// and substituted away, so the variables it defines leave without a
// Fourier-Motzkin step.
#include <algorithm>

#include "smt/qe/fm_elim.h"

namespace drev::existelim {

namespace {

using Constraint = la::Constraint;

// Fewer entries first, then the entries (the smaller variable at the first
// difference), then the smaller bound.
bool equality_before(const Constraint *a, const Constraint *b)
{
    const auto &ta = a->lc.terms, &tb = b->lc.terms;
    if (ta.size() != tb.size()) return ta.size() < tb.size();
    for (size_t i = 0; i < ta.size(); ++i)
        if (ta[i].var != tb[i].var) return ta[i].var < tb[i].var;
    return a->bound < b->bound;
}

// The first entry of `e` whose variable has a definition, skipping `except`.
int32_t first_defined(const Constraint &e, const FMElim::SubstitutionMap &map, int32_t except)
{
    for (const auto &t : e.lc.terms)
        if (t.var != except && !t.coeff.is_zero() && map.contains(t.var)) return t.var;
    return 0;
}

} // namespace

void FMElim::substitute_definition(Constraint &e, int32_t x, const Constraint &def)
{
    const Number a = e.lc.coeff_of(x);
    if (a.is_zero()) return;
    e.lc.substitute(x, def.lc);
    e.bound += a * def.bound;
}

bool FMElim::solve_equalities(std::vector<Constraint *> &equalities, SubstitutionMap &map)
{
    std::stable_sort(equalities.begin(), equalities.end(), equality_before);
    for (const Constraint *eq : equalities) {
        Constraint e = *eq;
        // Substituting may bring in variables defined earlier still: scan
        // again from the start until no defined variable is left.
        for (int32_t x; (x = first_defined(e, map, 0)) != 0;) substitute_definition(e, x, map.find(x)->second);
        if (e.lc.terms.empty()) continue;
        // Prefer a variable to eliminate; among the candidates the first with
        // a unit coefficient (no fractions), else the last one.
        int32_t pivot = 0;
        for (int pass = 0; pass < 2 && pivot == 0; ++pass) {
            for (const auto &t : e.lc.terms) {
                if (pass == 0 && !elim_ids_.count(t.var)) continue;
                if (t.coeff.is_zero()) continue;
                pivot = t.var;
                if (t.coeff == 1 || t.coeff == -1) break;
            }
        }
        // an integer solved with a fraction (or for a term that need not be
        // an integer): its divisibility is lost
        if (int_elim_ids_.count(pivot)) {
            for (const auto &t : e.lc.terms)
                if (!t.coeff.is_integer() || mapper_.term_of_var(t.var)->get_type() != tm_->get_int_type())
                    integer_exact_ = false;
            if (!e.bound.is_integer() || e.lc.coeff_of(pivot).abs() != 1) integer_exact_ = false;
        }
        Number factor = e.lc.coeff_of(pivot).reciprocal();
        factor.negate();
        for (auto &t : e.lc.terms) t.coeff *= factor;
        e.bound *= factor;
        e.kind = 2;
        map[pivot] = std::move(e);
    }
    equalities.clear();
    return !map.empty();
}

FMElim::Constraint *FMElim::apply_substitutions(Constraint *c, SubstitutionMap &map)
{
    bool any = false;
    for (const auto &t : c->lc.terms) any = any || map.contains(t.var);
    if (!any) return c;
    Constraint *nc = new_constraint();
    nc->kind = c->kind;
    for (const auto &t : c->lc.terms) {
        auto it = map.find(t.var);
        if (it == map.end()) {
            nc->lc.add_term(t.var, t.coeff);
            continue;
        }
        const Constraint &def = it->second;
        for (const auto &d : def.lc.terms)
            if (d.var != t.var) nc->lc.add_term(d.var, t.coeff * d.coeff);
        nc->bound += t.coeff * def.bound;
    }
    nc->bound += c->bound;
    return nc;
}

bool FMElim::definition_to_term(int32_t x, const Constraint &def, SubstitutionMap &map, const Term *&out)
{
    Constraint d = def;
    for (int32_t y; (y = first_defined(d, map, x)) != 0;) substitute_definition(d, y, map.find(y)->second);
    for (const auto &t : d.lc.terms)
        if (t.var != x && elim_ids_.count(t.var)) return false;
    out = constraint_to_term(d);
    return out != nullptr;
}

} // namespace drev::existelim
