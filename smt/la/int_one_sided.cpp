// One-sided variables of the private problem. When every constraint that
// mentions an integer variable v bounds it from the same side (all of them
// from above, say), the constraints hold for a small enough v whatever the
// other variables are: they can be left out of the private problem, which
// stays feasible over the integers exactly when the whole problem is, and the
// model then gives v the largest (or smallest) value that satisfies them.
#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "smt/la/int_solver_impl.h"
#include "smt/la/term_mapper.h"
#include "smt/utils/logger.h"

namespace drev::laz {

std::string inner_constraint_text(const InnerConstraint &c)
{
    std::ostringstream os;
    os << c.lc << (c.kind == la::Solver::LOWER ? " >= " : c.kind == la::Solver::UPPER ? " <= " : " = ") << c.bound;
    return os.str();
}

void IntSolver::register_inner(std::vector<InnerConstraint> &pending, const std::set<int32_t> &int_vars)
{
    // Values of the parameters and of integer variables are integral in a
    // model of the search, so the values chosen below are exact.
    auto integral_var = [&](int32_t x) { return dioph->is_fresh_var(x) || is_int_var(x); };
    auto all_integral = [&](const InnerConstraint &c) {
        for (const auto &t : c.lc.terms)
            if (!integral_var(t.var)) return false;
        return true;
    };
    std::vector<int32_t> candidates;
    for (int32_t x : int_vars) {
        if (dioph->is_fresh_var(x)) continue;
        if (config.laz_equality_elimination && dioph->is_substituted(x)) continue;
        candidates.push_back(x);
    }
    // Per candidate, its constraints (in order) and how many of those still
    // in the problem bound it from above, from below, or rule it out (not a
    // bound over integral variables). A candidate is one-sided when one of
    // the first two counts is all there is; leaving a constraint out only
    // updates the counts of its variables, so a round over the candidates
    // costs one test each instead of a pass over every constraint.
    struct Occurrences {
        std::vector<size_t> constraints;
        size_t above = 0, below = 0, other = 0;
    };
    std::unordered_map<int32_t, Occurrences> occ;
    for (int32_t v : candidates) occ.emplace(v, Occurrences());
    std::vector<bool> bound_over_integers(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) {
        const InnerConstraint &c = pending[i];
        bound_over_integers[i] = (c.kind == la::Solver::LOWER || c.kind == la::Solver::UPPER) && all_integral(c);
    }
    // The side from which constraint i, with coefficient a of v, bounds v:
    // +1 above, -1 below, 0 neither.
    auto side_of = [&](size_t i, const Number &a) {
        if (!bound_over_integers[i]) return 0;
        return pending[i].kind == la::Solver::UPPER ? a.sign() : -a.sign();
    };
    auto counter = [](Occurrences &o, int side) -> size_t & {
        return side > 0 ? o.above : side < 0 ? o.below : o.other;
    };
    // (The terms of a combination name distinct variables.)
    for (size_t i = 0; i < pending.size(); ++i) {
        for (const auto &t : pending[i].lc.terms) {
            auto it = occ.find(t.var);
            if (it == occ.end() || t.coeff.is_zero()) continue;
            it->second.constraints.push_back(i);
            ++counter(it->second, side_of(i, t.coeff));
        }
    }
    std::vector<bool> removed(pending.size(), false);
    std::set<int32_t> eliminated;
    size_t total = 0;
    for (bool added = true; added;) {
        added = false;
        for (int32_t v : candidates) {
            if (eliminated.count(v)) continue;
            const Occurrences &o = occ[v];
            if (o.other != 0 || (o.above == 0) == (o.below == 0)) continue;
            const int side = o.above != 0 ? 1 : -1;
            OneSided rec{v, side, {}};
            for (size_t i : o.constraints) {
                if (removed[i]) continue;
                removed[i] = true;
                rec.constraints.push_back(pending[i]);
                for (const auto &t : pending[i].lc.terms) {
                    auto it = occ.find(t.var);
                    if (it != occ.end() && !t.coeff.is_zero()) --counter(it->second, side_of(i, t.coeff));
                }
            }
            if (Logger *l = log(4)) {
                *l << "found " << rec.constraints.size() << " redundant constraints " << "because of var: " << v * side;
                for (const InnerConstraint &c : rec.constraints) *l << "\n   " << c.id;
                *l << LogEndl{};
            }
            total += rec.constraints.size();
            eliminated.insert(v);
            single_eliminations.push_back(std::move(rec));
            added = true;
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        InnerConstraint &c = pending[i];
        if (Logger *l = log(4)) {
            // a copy of one asserted constraint is an original
            const bool original = c.sources.size() == 1 && c.sources[0] == c.id;
            if (removed[i]) {
                *l << "skipping redundant " << (original ? "original " : "") << "constraint: " << c.id
                   << ", linear: " << inner_constraint_text(c) << LogEndl{};
            } else {
                *l << "adding simplified constraint: " << c.id << " (original:";
                for (int32_t s : c.sources) *l << " " << s;
                *l << ")" << ", linear: " << inner_constraint_text(c) << LogEndl{};
            }
        }
        if (!removed[i]) inner->add(std::move(c));
    }
    for (int32_t x : int_vars)
        if (!eliminated.count(x)) inner->int_vars.push_back(x);
    if (Logger *l = log(4)) *l << "internal BB: tot_redundant: " << total << LogEndl{};
}

bool IntSolver::inner_value(int32_t var, la::DeltaValue &out)
{
    auto it = model_values.find(var);
    if (it != model_values.end()) {
        out = la::DeltaValue::make(it->second, 0);
        return true;
    }
    return inner->simplex.get_value(var, out);
}

void IntSolver::fix_one_sided_values()
{
    model_values.clear();
    if (!inner) return;
    for (auto r = single_eliminations.rbegin(); r != single_eliminations.rend(); ++r) {
        bool have = false;
        Number best;
        for (const InnerConstraint &c : r->constraints) {
            // a·v + rest kind bound, read as v <= q (from above) or v >= q.
            Number a;
            la::DeltaValue rest;
            for (const auto &t : c.lc.terms) {
                if (t.var == r->var) {
                    a = t.coeff;
                    continue;
                }
                la::DeltaValue x;
                if (inner_value(t.var, x)) rest += x * t.coeff;
            }
            const la::DeltaValue q = (c.bound - rest) * a.reciprocal();
            const Number candidate = r->sign > 0 ? floor_of(q) : floor_of(q) + Number(1);
            if (!have || (r->sign > 0 ? candidate < best : candidate > best)) best = candidate;
            have = true;
        }
        model_values[r->var] = best;
    }
}

} // namespace drev::laz
