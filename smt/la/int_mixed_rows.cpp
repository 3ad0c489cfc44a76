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
//
// Rows that tie one real variable to integers twice leave, once the real
// columns are eliminated, rows over integer variables alone: equations that
// the integers must solve together (c = 2 + i + j and 2c = 1 + 3m leave
// 2i + 2j - 3m = -3). They can have no integer solution at all, which is a
// conflict of its own; else they make r's lattice coarser than its row says
// (there c = 2 + 3n). A one-shot Diophantine solver solves them, and the
// rewriting of r's integer part over the solution's free parameters gives
// both the true gcd and the multipliers of the integer equations that, added
// to r's row, bring its coefficients to multiples of that gcd: the row so
// combined is again r + Σ c·z = k, on the exact lattice, and is checked as
// above.
//
// The elimination keeps, for each row, the multipliers of the fixed variables
// and rows that it sums: with proofs on, they give the conflict's
// derivation (each bound of r less the equations, divided by g and rounded;
// for equations without integer solution, their sum bounded from both sides,
// divided and rounded).
#include <algorithm>
#include <map>
#include <gmpxx.h>

#include "smt/la/diophantine.h"
#include "smt/la/int_solver_impl.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"

namespace drev::laz {

namespace {

// An equation sum(coeffs) = k, and how it follows from the asserted bounds:
// uses[x]·(x = its value) summed over the fixed variables and rows x is the
// equation up to the definitions of the slacks (a row bounded on both sides
// joins as its definition, an identity that needs no bound).
struct MixedRow {
    std::map<int32_t, Number> coeffs;
    Number k;
    std::map<int32_t, Number> uses;
};

void add_scaled(std::map<int32_t, Number> &to, const std::map<int32_t, Number> &from, const Number &m)
{
    for (const auto &[v, c] : from) {
        Number &slot = to[v];
        slot += m * c;
        if (slot.is_zero()) to.erase(v);
    }
}

// row += m·other
void add_multiple(MixedRow &row, const MixedRow &other, const Number &m)
{
    add_scaled(row.coeffs, other.coeffs, m);
    row.k += m * other.k;
    add_scaled(row.uses, other.uses, m);
}

// A bound on the cost: the elimination is quadratic in the fixed rows, and
// it runs at every check that finds a non-integral model.
constexpr size_t max_mixed_rows = 500;

} // namespace

bool IntSolver::mixed_rows_check(const std::map<int32_t, TightBounds> &bounds)
{
    // Integer problems, the usual case, have no real column at all.
    const std::vector<int32_t> &vars = slacks->get_variables();
    if (vars.size() != mixed_scan_size) {
        for (size_t n = mixed_scan_size; n < vars.size() && !mixed_has_real; ++n)
            mixed_has_real = !slacks->is_slack(vars[n]) && !is_int_var(vars[n]);
        mixed_scan_size = vars.size();
    }
    if (!mixed_has_real) return true;
    // the value of a variable or row that its bounds fix
    auto fixed_value = [&](int32_t v, const TightBounds *&tb, Number &value) {
        auto it = bounds.find(v);
        if (it == bounds.end()) return false;
        const TightBounds &b = it->second;
        if (b.lower_id == 0 || b.upper_id == 0 || !fixed_by_bounds(v, b.lower, b.upper, value)) return false;
        tb = &b;
        return true;
    };
    auto is_real_column = [&](int32_t v) { return slacks->is_slack(v) || !is_int_var(v); };
    std::vector<MixedRow> rows;
    bool any_real = false, any_int = false;
    for (const auto &[s, b] : bounds) {
        if (!slacks->is_slack(s)) continue;
        const TightBounds *fixed = nullptr;
        Number fixed_at;
        const bool is_fixed = fixed_value(s, fixed, fixed_at);
        // A row bounded on both sides is an equation with its slack as a real
        // column, which can then be the variable on a lattice (7 < b + j < 8
        // with b = 2 + i); a row bounded on one side or none says nothing
        // that the elimination could use.
        if (!is_fixed && (b.lower_id == 0 || b.upper_id == 0)) continue;
        const la::LinearCombination &d = slacks->definition_of(s);
        // A row over integer variables alone takes no part in the
        // elimination; fixed, it is one of the integer equations that the
        // rows left without a real column join (i + j fixed to 3 by
        // 7/3 < i + j < 10/3 puts b = 1/2 + i + j at 7/2 exactly).
        if (!is_fixed &&
            std::none_of(d.terms.begin(), d.terms.end(), [&](const auto &t) { return is_real_column(t.var); }))
            continue;
        MixedRow row;
        if (is_fixed) {
            row.k = fixed_at;
            row.uses[s] = Number(1);
        } else {
            row.coeffs[s] = Number(-1);
        }
        if (const Number *c = d.constant()) row.k -= *c;
        for (const auto &t : d.terms) {
            if (t.var == s) continue;
            const TightBounds *tf = nullptr;
            Number at;
            if (fixed_value(t.var, tf, at)) {
                row.k -= t.coeff * at;
                add_scaled(row.uses, {{t.var, Number(1)}}, -t.coeff);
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
    // A real column without a bound on each side is the pivot where there
    // is one: eliminated, it leaves the other rows over bounded columns,
    // whose sums the bounds then bound (below).
    auto bounded = [&](int32_t v) {
        auto it = bounds.find(v);
        return it != bounds.end() && it->second.lower_id != 0 && it->second.upper_id != 0;
    };
    std::vector<int32_t> pivot(rows.size(), 0);
    for (size_t i = 0; i < rows.size(); ++i) {
        int32_t p = 0;
        for (const auto &[v, c] : rows[i].coeffs) {
            if (is_real_column(v) && (p == 0 || !bounded(v))) {
                p = v;
                if (!bounded(v)) break;
            }
        }
        if (p == 0) continue;
        pivot[i] = p;
        const Number inv = rows[i].coeffs.at(p).reciprocal();
        if (inv != Number(1)) {
            for (auto &[v, c] : rows[i].coeffs) c *= inv;
            for (auto &[v, c] : rows[i].uses) c *= inv;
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
    // The conflict of a combination of the rows: the fixed variables and rows
    // it uses, and the bounds given.
    auto report = [&](const MixedRow &row, std::vector<int32_t> ids) {
        std::vector<std::pair<std::vector<int32_t>, Number>> equations;
        for (const auto &[x, m] : row.uses) {
            const TightBounds &xb = bounds.at(x);
            std::vector<int32_t> src{xb.lower_id};
            if (xb.upper_id != xb.lower_id) src.push_back(xb.upper_id);
            ids.insert(ids.end(), src.begin(), src.end());
            equations.emplace_back(std::move(src), m);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        conflict = std::move(ids);
        return equations;
    };
    // The gcd of a row's integer coefficients, zero when it has none.
    auto integer_gcd = [&](const MixedRow &row) {
        Number l(1), G;
        for (const auto &[v, c] : row.coeffs)
            if (!is_real_column(v)) l = lcm_of(l, Number(c.get_den(), mpz_class(1)));
        for (const auto &[v, c] : row.coeffs)
            if (!is_real_column(v)) G = gcd_of(G, c * l);
        return G / l;
    };
    // The rows left without a real column, over integer variables alone.
    std::vector<size_t> integer_rows;
    for (size_t i = 0; i < rows.size(); ++i)
        if (pivot[i] == 0 && !rows[i].coeffs.empty()) integer_rows.push_back(i);
    // Their equations, each scaled to integer coefficients and constant (the
    // solver reads integers only; scales[n]·row integer_rows[n] is equation
    // n + 1 of the solver).
    ScratchFreshVars fresh(mapper->next_var);
    DiophantineSolver system(&fresh, false);
    std::vector<Number> scales;
    if (!integer_rows.empty()) {
        system.set_termination_test(termination);
        bool solvable = true;
        for (size_t n = 0; n < integer_rows.size() && solvable; ++n) {
            const MixedRow &row = rows[integer_rows[n]];
            Number l(row.k.get_den(), mpz_class(1));
            for (const auto &[v, c] : row.coeffs) l = lcm_of(l, Number(c.get_den(), mpz_class(1)));
            scales.push_back(l);
            la::LinearCombination lc;
            for (const auto &[v, c] : row.coeffs) lc.add_term(v, c * l);
            lc.add_to_constant(-(row.k * l));
            solvable = system.add_equation(static_cast<int32_t>(n + 1), lc);
        }
        if (solvable) solvable = system.solve();
        if (!solvable) {
            // Σ m·(equation n) has no integer solution: its coefficients'
            // gcd does not divide its constant. The sum is recomputed over
            // the rows, and judged again, before it is reported.
            std::vector<int32_t> eqs;
            std::vector<Number> multipliers;
            system.get_conflict_explanation(eqs, &multipliers);
            MixedRow sum;
            for (size_t n = 0; n < eqs.size(); ++n) {
                if (eqs[n] < 1 || eqs[n] > static_cast<int32_t>(integer_rows.size())) return true;
                add_multiple(sum, rows[integer_rows[eqs[n] - 1]], multipliers[n] * scales[eqs[n] - 1]);
            }
            const Number g = integer_gcd(sum);
            if (g.is_zero() || (sum.k / g).is_integer() || sum.uses.empty()) return true;
            if (log_visible(4)) say(4, "the mixed rows leave integer equations without integer solution");
            const auto equations = report(sum, {});
            set_conflict_proof(lattice_conflict_proof(equations, {}, {}, g));
            ++stat_mixed_lattice;
            return false;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t r = pivot[i];
        if (r == 0) continue;
        const MixedRow &row = rows[i];
        // The real part of the row: r alone where the row determines r from
        // integers, else r plus other real columns, each bounded on both
        // sides (r4 - r2/2 on a lattice, r2 within bounds: the bounds of r4
        // less those of r2/2 bound the sum). Its bounds are the sums of its
        // columns' bounds, and the conflict and its proof cite them all.
        bool has_int = false, boxed = true;
        std::vector<int32_t> reals;
        for (const auto &[v, c] : row.coeffs) {
            if (!is_real_column(v)) {
                has_int = true;
                continue;
            }
            reals.push_back(v);
            if (!bounded(v)) boxed = false;
        }
        // A row without integer columns fixes its real part, which the
        // rational check has seen to already.
        if (!has_int || !boxed) continue;
        la::DeltaValue part_lo, part_hi;
        std::vector<int32_t> bound_ids;
        BoundSum lower_sum, upper_sum;
        for (int32_t v : reals) {
            const TightBounds &vb = bounds.at(v);
            const Number &a = row.coeffs.at(v);
            const bool up = a.sign() > 0;
            part_lo += (up ? vb.lower : vb.upper) * a;
            part_hi += (up ? vb.upper : vb.lower) * a;
            lower_sum.emplace_back(up ? vb.lower_id : vb.upper_id, a);
            upper_sum.emplace_back(up ? vb.upper_id : vb.lower_id, a);
            bound_ids.push_back(vb.lower_id);
            bound_ids.push_back(vb.upper_id);
        }
        // r's integer part over the free parameters of the integer rows'
        // solution: the multipliers of the rows that the rewriting used, added
        // to r's row, leave the coefficients the gcd of that rewriting has.
        MixedRow combined;
        const MixedRow *lattice_row = &row;
        if (!integer_rows.empty()) {
            // in = den·(the integer part), with integer coefficients
            Number den(1), unused;
            for (const auto &[v, c] : row.coeffs)
                if (!is_real_column(v)) den = lcm_of(den, Number(c.get_den(), mpz_class(1)));
            la::LinearCombination in, out;
            for (const auto &[v, c] : row.coeffs)
                if (!is_real_column(v)) in.add_term(v, c * den);
            std::vector<int32_t> eqs;
            std::vector<Number> multipliers;
            system.substitute(in, out, eqs, &unused, &multipliers);
            if (!eqs.empty()) {
                combined = row;
                for (size_t n = 0; n < eqs.size(); ++n) {
                    if (eqs[n] < 1 || eqs[n] > static_cast<int32_t>(integer_rows.size())) return true;
                    add_multiple(combined, rows[integer_rows[eqs[n] - 1]],
                                 multipliers[n] * scales[eqs[n] - 1] / den);
                }
                lattice_row = &combined;
            }
        }
        const Number g = integer_gcd(*lattice_row);
        // The rewriting cancelled every integer: the real part is a constant
        // where the integers solve their rows, and the rational check sees
        // to it.
        if (g.is_zero()) continue;
        // real part = k + g·n for some integer n: is there one within its bounds?
        const la::DeltaValue k = la::DeltaValue::make(lattice_row->k, 0);
        const Number lo = ceil_of((part_lo - k) * g.reciprocal());
        const Number hi = floor_of((part_hi - k) * g.reciprocal());
        if (lo <= hi) continue;
        if (log_visible(4)) say(4, "real variable ", r, " lies on ", lattice_row->k, " + ", g, "Z, outside its bounds");
        const auto equations = report(*lattice_row, bound_ids);
        set_conflict_proof(lattice_conflict_proof(equations, lower_sum, upper_sum, g));
        ++stat_mixed_lattice;
        return false;
    }
    return true;
}

} // namespace drev::laz
