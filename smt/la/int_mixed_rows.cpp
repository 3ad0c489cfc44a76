// The lattice check of real variables that the fixed rows tie to integers.
//
// A real variable can be as integral as an integer one: with b = 2 + i and
// c = b + j (i, j integers) c is 2 + i + j, so 7 < c < 8 has no solution.
// Branching cannot find that out: every branch on i or j leaves b and c free
// to follow, and on unbounded i and j the branches never end. The fixed rows
// (rows held at one value by their bounds) are equations, and so is each row
// bounded on both sides, with its slack as one more real column; Gauss-Jordan
// elimination over their real columns leaves, for each real variable that the
// equations determine from integer variables alone, a row
//   r + c1·z1 + ... + cn·zn = k      (z the integer variables),
// so r lies on the lattice k + g·Z with g the gcd of the ci. A real variable
// is determined so exactly when its unit vector lies in the row space of the
// real columns, which is exactly when its pivot row has no other real column
// left (whatever the order of the pivots). When r's bounds hold no point of
// the lattice, the fixed rows' bounds and r's bounds conflict.
#include <algorithm>
#include <map>
#include <gmpxx.h>

#include "smt/la/int_solver_impl.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"

namespace drev::laz {

namespace {

// An equation sum(coeffs) = k, with the asserted bounds that make it hold.
// The rows are added to one another over and over, and each addition
// appends the other row's sources: they are made unique whenever they have
// doubled since they last were, which keeps them near twice the distinct
// ones at a cost of a sort per doubling.
struct MixedRow {
    std::map<int32_t, Number> coeffs;
    Number k;
    std::vector<int32_t> sources;
    size_t unique_size = 0;
};

void make_unique(std::vector<int32_t> &ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// row += m·other
void add_multiple(MixedRow &row, const MixedRow &other, const Number &m)
{
    for (const auto &[v, c] : other.coeffs) {
        Number &slot = row.coeffs[v];
        slot += m * c;
        if (slot.is_zero()) row.coeffs.erase(v);
    }
    row.k += m * other.k;
    row.sources.insert(row.sources.end(), other.sources.begin(), other.sources.end());
    if (row.sources.size() > std::max<size_t>(64, 2 * row.unique_size)) {
        make_unique(row.sources);
        row.unique_size = row.sources.size();
    }
}

// A bound on the cost: the elimination is quadratic in the fixed rows, and
// it runs at every check that finds a non-integral model.
constexpr size_t max_mixed_rows = 500;

} // namespace

bool IntSolver::mixed_rows_check(const std::map<int32_t, TightBounds> &bounds)
{
    // A conflict of this check has no proof step of its own.
    if (proofs()) return true;
    // Integer problems, the usual case, have no real column at all.
    const std::vector<int32_t> &vars = slacks->get_variables();
    if (vars.size() != mixed_scan_size) {
        for (size_t n = mixed_scan_size; n < vars.size() && !mixed_has_real; ++n)
            mixed_has_real = !slacks->is_slack(vars[n]) && !is_int_var(vars[n]);
        mixed_scan_size = vars.size();
    }
    if (!mixed_has_real) return true;
    auto fixed_value = [&](int32_t v, const TightBounds *&tb) {
        auto it = bounds.find(v);
        if (it == bounds.end()) return false;
        const TightBounds &b = it->second;
        if (b.lower_id == 0 || b.upper_id == 0 || b.lower != b.upper || !b.lower.delta().is_zero()) return false;
        tb = &b;
        return true;
    };
    auto is_real_column = [&](int32_t v) { return slacks->is_slack(v) || !is_int_var(v); };
    std::vector<MixedRow> rows;
    bool any_real = false, any_int = false;
    for (const auto &[s, b] : bounds) {
        if (!slacks->is_slack(s)) continue;
        const TightBounds *fixed = nullptr;
        const bool is_fixed = fixed_value(s, fixed);
        // A row bounded on both sides is an equation with its slack as a real
        // column, which can then be the variable on a lattice (7 < b + j < 8
        // with b = 2 + i); a row bounded on one side or none says nothing
        // that the elimination could use.
        if (!is_fixed && (b.lower_id == 0 || b.upper_id == 0)) continue;
        const la::LinearCombination &d = slacks->definition_of(s);
        // A row over integer variables alone takes no part in the elimination.
        if (std::none_of(d.terms.begin(), d.terms.end(), [&](const auto &t) { return is_real_column(t.var); }))
            continue;
        MixedRow row;
        if (is_fixed) {
            row.k = fixed->lower.real();
            row.sources = {fixed->lower_id, fixed->upper_id};
        } else {
            row.coeffs[s] = Number(-1);
        }
        if (const Number *c = d.constant()) row.k -= *c;
        for (const auto &t : d.terms) {
            if (t.var == s) continue;
            const TightBounds *tf = nullptr;
            if (fixed_value(t.var, tf)) {
                row.k -= t.coeff * tf->lower.real();
                row.sources.push_back(tf->lower_id);
                row.sources.push_back(tf->upper_id);
                continue;
            }
            Number &slot = row.coeffs[t.var];
            slot += t.coeff;
            if (slot.is_zero()) row.coeffs.erase(t.var);
        }
        for (const auto &[v, c] : row.coeffs) (is_real_column(v) ? any_real : any_int) = true;
        rows.push_back(std::move(row));
        if (rows.size() > max_mixed_rows) return true;
    }
    // Only rows that mix the two sorts can tie a real variable to integers.
    if (!any_real || !any_int) return true;
    // Gauss-Jordan over the real columns: each row gets a pivot of its own,
    // eliminated from every other row.
    std::vector<int32_t> pivot(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        int32_t p = 0;
        for (const auto &[v, c] : rows[i].coeffs) {
            if (is_real_column(v)) {
                p = v;
                break;
            }
        }
        if (p == 0) continue;
        pivot[i] = p;
        const Number inv = rows[i].coeffs.at(p).reciprocal();
        if (inv != Number(1)) {
            for (auto &[v, c] : rows[i].coeffs) c *= inv;
            rows[i].k *= inv;
        }
        for (size_t j = 0; j < rows.size(); ++j) {
            if (j == i) continue;
            auto it = rows[j].coeffs.find(p);
            if (it == rows[j].coeffs.end()) continue;
            const Number m = -it->second;
            add_multiple(rows[j], rows[i], m);
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t r = pivot[i];
        if (r == 0) continue;
        const MixedRow &row = rows[i];
        // The integer columns' coefficients, scaled to integers: g = G / L.
        Number l(1);
        bool determined = true, has_int = false;
        for (const auto &[v, c] : row.coeffs) {
            if (v == r) continue;
            if (is_real_column(v)) {
                determined = false;
                break;
            }
            has_int = true;
            l = lcm_of(l, Number(c.get_den(), mpz_class(1)));
        }
        // A row without integer columns fixes r, which the rational check
        // has seen to already.
        if (!determined || !has_int) continue;
        auto b = bounds.find(r);
        if (b == bounds.end() || b->second.lower_id == 0 || b->second.upper_id == 0) continue;
        Number G;
        for (const auto &[v, c] : row.coeffs)
            if (v != r) G = gcd_of(G, c * l);
        const Number g = G / l;
        // r = k + g·n for some integer n: is there one within the bounds?
        const la::DeltaValue k = la::DeltaValue::make(row.k, 0);
        const Number lo = ceil_of((b->second.lower - k) * g.reciprocal());
        const Number hi = floor_of((b->second.upper - k) * g.reciprocal());
        if (lo <= hi) continue;
        std::vector<int32_t> ids = row.sources;
        ids.push_back(b->second.lower_id);
        ids.push_back(b->second.upper_id);
        make_unique(ids);
        if (log_visible(4)) say(4, "real variable ", r, " lies on ", row.k, " + ", g, "Z, outside its bounds");
        conflict = std::move(ids);
        ++stat_mixed_lattice;
        return false;
    }
    return true;
}

} // namespace drev::laz
