// Moving non-basic interface variables that share a value with another
// interface variable to fresh values, within the bounds of the variable and
// of the rows around it, so that theory combination does not see equalities
// that hold only by accident of the current assignment. A move is kept only
// when every bound still holds and every integer variable that it changes
// stays integral.
#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "smt/la/int_solver_impl.h"
#include "smt/la/simplex.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"

namespace drev::la {

namespace {
struct DeltaLess {
    bool operator()(const DeltaValue &a, const DeltaValue &b) const { return DeltaValue::compare(a, b) < 0; }
};

Number floor_real(const Number &r)
{
    mpz_class q;
    mpz_fdiv_q(q.get_mpz_t(), r.get_num().get_mpz_t(), r.get_den().get_mpz_t());
    return Number(q, mpz_class(1));
}

// The floor of a delta value, as a plain value.
DeltaValue floor_of(const DeltaValue &v)
{
    Number f = floor_real(v.real());
    if (v.real().is_integer() && v.delta().sign() < 0) f -= 1;
    return DeltaValue::make(f, 0);
}

bool integral(const DeltaValue &v) { return !v.is_infinite() && v.delta().is_zero() && v.real().is_integer(); }
} // namespace

void Solver::separate_interface_values(TermManager *tm, LinearTermMapper *mapper)
{
    separate_values([&](int32_t v) {
        const Term *t = mapper->term_of_var(v);
        return t && t->get_type() == tm->get_int_type();
    });
}

void Solver::separate_values(const std::function<bool(int32_t)> &is_int)
{
    auto movable = [&](int32_t v) { return !tableau.is_basic(v) && !tableau.is_eliminated(v); };
    std::unordered_map<int32_t, std::pair<DeltaValue, DeltaValue>> intervals;
    for (int32_t v : interface_vars.items()) {
        if (!movable(v)) continue;
        const DeltaValue val_v = value_at(values, v);
        // At its upper bound, with a lower one, v has no value to move to
        // (its interval ends at its value, and the moves below go from the
        // value upwards): no interval is needed. Most variables are so (four
        // in five on a script of arrays), and their columns' sums were most
        // of the intervals' cost.
        {
            const BoundEntry &own = stack(v).back();
            if (!own.lower.is_infinite() && !own.upper.is_infinite() && own.upper == val_v) continue;
        }
        bool have_lo = false, have_hi = false;
        DeltaValue lo, hi;
        auto lower_to = [&](const DeltaValue &c) {
            if (!have_lo || c > lo) lo = c;
            have_lo = true;
        };
        auto upper_to = [&](const DeltaValue &c) {
            if (!have_hi || c < hi) hi = c;
            have_hi = true;
        };
        if (const Tableau::Column *col = tableau.column(v)) {
            for (const Tableau::Column::Entry &e : col->entries) {
                const int32_t b = e.row;
                const Number &a = tableau.row(b)->coeff_of(v);
                const Number inv = a.reciprocal();
                const DeltaValue &val_b = value_at(values, b);
                const BoundEntry &bb = stack(b).back();
                if (!bb.upper.is_infinite()) {
                    DeltaValue c = val_v + (bb.upper - val_b) * inv;
                    if (a.sign() >= 0) {
                        upper_to(c);
                    } else {
                        lower_to(c);
                    }
                }
                if (!bb.lower.is_infinite()) {
                    DeltaValue c = val_v + (bb.lower - val_b) * inv;
                    if (a.sign() > 0) {
                        lower_to(c);
                    } else {
                        upper_to(c);
                    }
                }
            }
        }
        const BoundEntry &own = stack(v).back();
        if (!own.lower.is_infinite()) lower_to(own.lower);
        if (!own.upper.is_infinite()) upper_to(own.upper);
        if (!have_lo) lo = DeltaValue::minus_infinity();
        if (!have_hi) hi = DeltaValue::plus_infinity();
        if (is_int(v)) {
            if (!lo.is_infinite() && !integral(lo)) lo = floor_of(lo) + DeltaValue::make(Number(1), 0);
            if (!hi.is_infinite() && !integral(hi)) hi = floor_of(hi);
        }
        intervals[v] = {lo, hi};
    }
    std::map<DeltaValue, SortedIntSet, DeltaLess> groups;
    bool first = true;
    DeltaValue min_value, max_value;
    for (int32_t v : interface_vars.items()) {
        const DeltaValue val = value_at(values, v);
        groups[val].insert(v);
        if (first || val < min_value) min_value = val;
        if (first || val > max_value) max_value = val;
        first = false;
    }
    min_value = floor_of(min_value);
    max_value = floor_of(max_value) + DeltaValue::make(Number(1), 0);
    bool changed = false;
    // The eliminated variables whose rows name each variable: a move of v
    // changes the values of v and of the basic variables of its column, and
    // through them only the eliminated variables that depend on those
    // (looking at every eliminated variable after each move made the walk
    // quadratic, a fifth of a run with 750 interface terms and 600
    // eliminated variables). Made at the first move tried (the tableau
    // does not change in this pass), as is each variable's walk: most
    // variables are held by their interval to the value they share and try
    // none (over two passes of a script of arrays, 1 of 2,028 variables
    // tried a move, and the map and the walks were a third of the passes).
    std::unordered_map<int32_t, std::vector<int32_t>> users;
    bool have_users = false;
    clear_value_cache();
    std::vector<int32_t> affected, work;
    std::unordered_set<int32_t> seen;
    auto collect_affected = [&](int32_t v) {
        if (!have_users) {
            for (int32_t x : tableau.eliminated_vars()) {
                for (const auto &t : tableau.eliminated_row(x)->terms) {
                    if (t.var != x) users[t.var].push_back(x);
                }
            }
            have_users = true;
        }
        affected.clear();
        seen.clear();
        work.assign(1, v);
        if (const Tableau::Column *col = tableau.column(v)) {
            for (const Tableau::Column::Entry &e : col->entries) work.push_back(e.row);
        }
        while (!work.empty()) {
            const int32_t w = work.back();
            work.pop_back();
            auto it = users.find(w);
            if (it == users.end()) continue;
            for (int32_t x : it->second) {
                if (!seen.insert(x).second) continue;
                affected.push_back(x);
                work.push_back(x);
            }
        }
    };
    auto forget_affected = [&] {
        for (int32_t x : affected) value_cache.erase(x);
    };
    const DeltaValue one = DeltaValue::make(Number(1), 0);
    const DeltaValue delta1 = DeltaValue::make(Number(0), 1);
    const std::vector<int32_t> vars = interface_vars.items();
    for (int32_t v : vars) {
        if (!movable(v)) continue;
        const DeltaValue old = value_at(values, v);
        auto git = groups.find(old);
        if (git == groups.end() || git->second.size() < 2) continue;
        auto in = intervals.find(v);
        if (in == intervals.end()) continue;
        const auto &[lo, hi] = in->second;
        bool collected = false;
        auto attempt = [&](const DeltaValue &c) {
            if (!collected) collect_affected(v);
            collected = true;
            update(v, c, values);
            bool ok = violated.empty();
            // Integer basic variables around v must stay integral.
            if (ok) {
                if (const Tableau::Column *col = tableau.column(v)) {
                    for (const Tableau::Column::Entry &e : col->entries) {
                        const int32_t b = e.row;
                        if (is_int(b) && !integral(value_at(values, b))) {
                            ok = false;
                            break;
                        }
                    }
                }
            }
            // So must the integer variables taken out of the tableau, whose
            // values follow from their rows (which can name other
            // eliminated variables: those depending on v are followed
            // through them).
            forget_affected();
            if (ok) {
                for (int32_t x : affected) {
                    DeltaValue val;
                    if (is_int(x) && get_value(x, val) && !integral(val)) {
                        ok = false;
                        break;
                    }
                }
            }
            if (!ok) {
                update(v, old, values);
                forget_affected();
                return false;
            }
            groups[old].erase(v);
            groups[c].insert(v);
            changed = true;
            return true;
        };
        if (lo.is_infinite()) {
            DeltaValue c = min_value - one;
            if (attempt(c)) min_value = c;
        } else if (hi.is_infinite()) {
            DeltaValue c = max_value + one;
            if (attempt(c)) max_value = c;
        } else {
            // Upwards from the current value, by whole units for an integer
            // variable and by infinitesimals otherwise (the rational part
            // stays). Candidates are capped for integer variables too: a wide
            // interval whose values all break integrality must not stall the
            // check.
            const bool iv = is_int(v);
            DeltaValue c = old;
            for (int tries = 0; c <= hi && tries < (iv ? 1000 : 100); ++tries, c = c + (iv ? one : delta1)) {
                if (groups.count(c)) continue;
                if (attempt(c)) break;
            }
        }
    }
    for (int32_t v : changed_vars) value_at(saved_values, v) = value_at(values, v);
    changed_vars.clear();
    if (changed) clear_value_cache();
}

} // namespace drev::la

namespace drev::laz {

// The model of the internal search: its relevant variables are those of the
// interface terms, and its integer variables are the problem's and the
// parameters of the equations' solution.
void IntSolver::separate_inner_values(const std::unordered_set<const Term *> &interface_terms)
{
    la::Solver &s = inner->simplex;
    s.interface_vars.clear();
    for (const Term *t : interface_terms) {
        const int32_t v = mapper->var_of_term(t, true);
        la::DeltaValue val;
        if (v != 0 && s.get_value(v, val)) s.interface_vars.insert(v);
    }
    if (s.interface_vars.empty()) return;
    const std::vector<int32_t> &ints = inner->int_vars;
    s.separate_values(
        [&](int32_t v) { return std::binary_search(ints.begin(), ints.end(), v) || is_int_var(v); });
}

} // namespace drev::laz
