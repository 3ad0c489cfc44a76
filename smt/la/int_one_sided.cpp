// One-sided variables of the private problem. When every constraint that
// mentions an integer variable v bounds it from the same side (all of them
// from above, say), the constraints hold for a small enough v whatever the
// other variables are: they can be left out of the private problem, which
// stays feasible over the integers exactly when the whole problem is, and the
// model then gives v the largest (or smallest) value that satisfies them.
#include <algorithm>

#include "smt/la/int_solver_impl.h"
#include "smt/la/term_mapper.h"
#include "smt/utils/logger.h"

namespace drev::laz {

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
    std::vector<bool> removed(pending.size(), false);
    std::set<int32_t> eliminated;
    size_t total = 0;
    for (bool added = true; added;) {
        added = false;
        for (int32_t v : candidates) {
            if (eliminated.count(v)) continue;
            int side = 0;
            bool ok = true;
            std::vector<size_t> mine;
            for (size_t i = 0; i < pending.size() && ok; ++i) {
                if (removed[i]) continue;
                const InnerConstraint &c = pending[i];
                const Number &a = c.lc.coeff_of(v);
                if (a.is_zero()) continue;
                if ((c.kind != la::Solver::LOWER && c.kind != la::Solver::UPPER) || !all_integral(c)) {
                    ok = false;
                    break;
                }
                const int s = c.kind == la::Solver::UPPER ? a.sign() : -a.sign();
                if (side == 0) side = s;
                if (s != side) ok = false;
                mine.push_back(i);
            }
            if (!ok || mine.empty()) continue;
            OneSided rec{v, side, {}};
            for (size_t i : mine) {
                removed[i] = true;
                rec.constraints.push_back(pending[i]);
            }
            if (Logger *l = log(4)) *l << "found " << mine.size() << " redundant constraints " << "because of var: " << v * side << LogEndl{};
            total += mine.size();
            eliminated.insert(v);
            single_eliminations.push_back(std::move(rec));
            added = true;
        }
    }
    for (size_t i = 0; i < pending.size(); ++i)
        if (!removed[i]) inner->add(std::move(pending[i]));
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
