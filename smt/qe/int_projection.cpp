#include "smt/qe/int_projection.h"

#include <algorithm>
#include <unordered_set>

#include "smt/qe/term_walks.h"

namespace drev::existelim {

namespace {

// Integer arithmetic on Numbers that hold integers; the divisors are
// positive.
Number floor_div(const Number &a, const Number &b)
{
    Number q, r;
    a.divmod(b, q, r);
    if (r.sign() < 0) q -= 1;
    return q;
}

Number ceil_div(const Number &a, const Number &b) { return -floor_div(-a, b); }

// a mod m in [0, m)
Number mod_pos(const Number &a, const Number &m) { return a - m * floor_div(a, m); }

} // namespace

IntProjection::IntProjection(TermManager *tm, bool congruences, bool split_equalities)
    : tm_(tm), congruences_(congruences), split_equalities_(split_equalities), mapper_(tm)
{
}

// t times factor added to lc and constant. False for a term outside linear
// integer arithmetic over numerals: a term that is not an integer, or a
// product of two non-numerals. Any other integer term (a variable, an
// application) is a variable of the combination.
bool IntProjection::linear_form(const Term *t, const Number &factor, la::LinearCombination &lc, Number &constant)
{
    std::vector<std::pair<const Term *, Number>> work{{t, factor}};
    while (!work.empty()) {
        auto [u, k] = std::move(work.back());
        work.pop_back();
        if (u->get_type() != tm_->get_int_type()) {
            mixed_ = true;
            return false;
        }
        const Symbol *s = u->get_symbol();
        Number n;
        if (tm_->get_number(s, &n)) {
            constant += k * n;
        } else if (s == tm_->get_int_plus_symbol()) {
            for (uint64_t i = 0; i < u->get_arity(); ++i) work.push_back({u->get_arg(i), k});
        } else if (s == tm_->get_int_times_symbol()) {
            if (u->get_arity() != 2) return false;
            if (tm_->get_number(u->get_arg(0)->get_symbol(), &n)) {
                work.push_back({u->get_arg(1), k * n});
            } else if (tm_->get_number(u->get_arg(1)->get_symbol(), &n)) {
                work.push_back({u->get_arg(0), k * n});
            } else {
                return false;
            }
        } else {
            lc.add_term(mapper_.var_of_term(u, false), k);
        }
    }
    return true;
}

bool IntProjection::value_of(const la::LinearCombination &lc, Number &out)
{
    out = Number(0);
    for (const auto &t : lc.terms) {
        auto it = var_values_.find(t.var);
        if (it == var_values_.end()) {
            const Term *x = mapper_.term_of_var(t.var), *e = nullptr;
            if (auto at = values_->find(x); at != values_->end()) {
                e = at->second;
            } else {
                // A term that is no variable (an application) is evaluated
                // by substitution, which leaves the values of its subterms
                // in the map: a copy of the model, made once per projection.
                if (!evaluated_) evaluated_ = *values_;
                e = tm_->substitute_map(x, *evaluated_, false, false);
            }
            Number v;
            if (!tm_->get_number(e->get_symbol(), &v) || !v.is_integer()) return false;
            it = var_values_.emplace(t.var, v).first;
        }
        out += t.coeff * it->second;
    }
    return true;
}

bool IntProjection::holds_at_model(const Row &r)
{
    Number v;
    if (!value_of(r.lc, v)) return false;
    switch (r.rel) {
    case Row::le: return v <= r.k;
    case Row::eq: return v == r.k;
    case Row::cong: return mod_pos(v - r.k, r.m).is_zero();
    }
    return false;
}

// An atom of linear integer arithmetic as a row; a negated equality or
// congruence becomes the row of the side (or the residue) the model takes.
bool IntProjection::read_row(const Term *atom, bool negated, Row &out)
{
    const Symbol *s = atom->get_symbol();
    Number m;
    const bool leq = s == tm_->get_int_leq_symbol() || s == tm_->get_rat_leq_symbol();
    const bool congruence = tm_->is_int_mod_congr(s, &m);
    if (!leq && !congruence && !tm_->is_equality(s)) return false;
    if (atom->get_arity() != 2) return false;
    out.lc = la::LinearCombination();
    Number c;
    if (!linear_form(atom->get_arg(0), Number(1), out.lc, c) || !linear_form(atom->get_arg(1), Number(-1), out.lc, c))
        return false;
    // lhs - rhs = lc + c
    out.k = -c;
    Number v;
    if (leq) {
        out.rel = Row::le;
        if (negated) {
            // lc > k: -lc <= -k - 1
            out.lc.scale(Number(-1));
            out.k = -out.k - 1;
        }
        return true;
    }
    if (congruence) {
        out.rel = Row::cong;
        out.m = m;
        if (negated) {
            if (!value_of(out.lc, v)) return false;
            out.k = mod_pos(v, m);
        }
        return true;
    }
    out.rel = negated ? Row::le : Row::eq;
    if (negated) {
        if (!value_of(out.lc, v)) return false;
        if (v < out.k) {
            out.k -= 1;
        } else {
            out.lc.scale(Number(-1));
            out.k = -out.k - 1;
        }
    }
    return true;
}

// Integer coefficients with no common divisor (a bound rounded towards the
// kept side). False when the row has no variable left: then `r.k` tells
// whether it holds (1) or not (0).
bool IntProjection::normalize(Row &r)
{
    Number den(1);
    for (const auto &t : r.lc.terms) den = lcm_of(den, t.coeff.denominator());
    den = lcm_of(den, r.k.denominator());
    if (r.rel == Row::cong) den = lcm_of(den, r.m.denominator());
    if (den != 1) {
        r.lc.scale(den);
        r.k *= den;
        if (r.rel == Row::cong) r.m *= den;
    }
    if (r.lc.terms.empty()) {
        bool holds = r.rel == Row::le ? r.k.sign() >= 0 : r.rel == Row::eq ? r.k.is_zero() : mod_pos(r.k, r.m).is_zero();
        r.k = Number(holds ? 1 : 0);
        return false;
    }
    Number g(0);
    for (const auto &t : r.lc.terms) g = gcd_of(g, t.coeff);
    if (r.rel == Row::cong) {
        g = gcd_of(gcd_of(g, r.k), r.m);
        if (r.m == g) {
            // modulo 1: every value
            r.lc = la::LinearCombination();
            r.k = Number(1);
            return false;
        }
    } else if (r.rel == Row::eq && !mod_pos(r.k, g).is_zero()) {
        r.lc = la::LinearCombination();
        r.k = Number(0);
        return false;
    }
    if (g != 1) {
        r.lc.scale(g.reciprocal());
        r.k = r.rel == Row::le ? floor_div(r.k, g) : r.k / g;
        if (r.rel == Row::cong) r.m /= g;
    }
    if (r.rel == Row::cong) r.k = mod_pos(r.k, r.m);
    return true;
}

bool IntProjection::eliminate(int32_t x, std::vector<Row> &rows)
{
    std::vector<size_t> eqs, lower, upper, congs;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Number &a = rows[i].lc.coeff_of(x);
        if (a.is_zero()) continue;
        switch (rows[i].rel) {
        case Row::eq: eqs.push_back(i); break;
        case Row::cong: congs.push_back(i); break;
        case Row::le: (a.sign() > 0 ? upper : lower).push_back(i); break;
        }
    }
    std::vector<Row> added;
    std::vector<bool> gone(rows.size(), false);
    // scale*x = def + dc
    la::LinearCombination def;
    Number dc(0), scale(1);
    bool substitute_x = true;
    bool unit_eq = false, unit = congs.empty();
    for (size_t i : eqs) unit_eq = unit_eq || rows[i].lc.coeff_of(x).abs() == 1;
    for (size_t i : lower) unit = unit && rows[i].lc.coeff_of(x).abs() == 1;
    for (size_t i : upper) unit = unit && rows[i].lc.coeff_of(x).abs() == 1;
    for (size_t i : eqs) unit = unit && rows[i].lc.coeff_of(x).abs() == 1;
    if (!congruences_ && !unit_eq && !unit) {
        // Every way left would state a congruence: x at its value.
        la::LinearCombination xl;
        xl.add_term(x, Number(1));
        if (!value_of(xl, dc)) return false;
        ++num_model_values;
    } else if (!eqs.empty()) {
        // the equality with the smallest coefficient of x
        size_t best = eqs[0];
        for (size_t i : eqs)
            if (rows[i].lc.coeff_of(x).abs() < rows[best].lc.coeff_of(x).abs()) best = i;
        Row e = rows[best];
        if (e.lc.coeff_of(x).sign() < 0) {
            e.lc.scale(Number(-1));
            e.k = -e.k;
        }
        // a*x + s = k: a*x = k - s, and k - s = 0 (mod a)
        scale = e.lc.coeff_of(x);
        Row s = e;
        s.lc.add_term(x, -scale);
        def = s.lc;
        def.scale(Number(-1));
        dc = e.k;
        if (scale != 1) added.push_back({Row::cong, s.lc, e.k, scale});
        gone[best] = true;
    } else if (congs.empty() && (lower.empty() || upper.empty())) {
        // unbounded on one side: any row of x holds for x far enough out
        substitute_x = false;
        for (size_t i : lower) gone[i] = true;
        for (size_t i : upper) gone[i] = true;
    } else {
        if (unit && lower.size() * upper.size() <= lower.size() + upper.size()) {
            // x >= L (-x + s <= k) and x <= U (x + t <= k'): s + t <= k + k',
            // which over the integers leaves room for an integer x
            substitute_x = false;
            for (size_t l : lower) {
                for (size_t u : upper) {
                    Row r{Row::le, rows[l].lc, rows[l].k + rows[u].k, Number(0)};
                    for (const auto &t : rows[u].lc.terms) r.lc.add_term(t.var, t.coeff);
                    added.push_back(std::move(r));
                }
            }
            for (size_t i : lower) gone[i] = true;
            for (size_t i : upper) gone[i] = true;
        } else {
            Number mx;
            la::LinearCombination xl;
            xl.add_term(x, Number(1));
            if (!value_of(xl, mx)) return false;
            Number period(1);
            for (size_t i : congs) period = lcm_of(period, rows[i].m);
            if (lower.empty() && upper.empty()) {
                // congruences alone: x at its value
                ++num_model_values;
                dc = mx;
            } else {
                ++num_witnesses;
                // A lower bound a*x >= L reads -a*x + s <= k with L = s - k;
                // an upper bound b*x <= U reads b*x + s <= k with U = k - s.
                const bool from_below = !lower.empty();
                size_t best = 0;
                Number best_bound;
                bool first = true;
                for (size_t i : from_below ? lower : upper) {
                    Row &r = rows[i];
                    Number a = r.lc.coeff_of(x).abs(), v;
                    la::LinearCombination s = r.lc;
                    s.add_term(x, -r.lc.coeff_of(x));
                    if (!value_of(s, v)) return false;
                    const Number bound = from_below ? ceil_div(v - r.k, a) : floor_div(r.k - v, a);
                    if (first || (from_below ? best_bound < bound : bound < best_bound)) {
                        best = i;
                        best_bound = bound;
                        first = false;
                    }
                }
                Row &r = rows[best];
                scale = r.lc.coeff_of(x).abs();
                la::LinearCombination s = r.lc;
                s.add_term(x, -r.lc.coeff_of(x));
                Number sv;
                if (!value_of(s, sv)) return false;
                // w: the integer nearest to the bound, on x's side of it,
                // with w = M(x) modulo the period; it lies between the bound
                // and M(x).
                const Number w = from_below ? best_bound + mod_pos(mx - best_bound, period)
                                            : best_bound - mod_pos(best_bound - mx, period);
                // scale*x = L + d (from below, d = scale*w - M(L)) or U - d
                // (from above, d = M(U) - scale*w), d >= 0
                def = s;
                if (from_below) {
                    dc = -r.k + (scale * w - (sv - r.k));
                } else {
                    def.scale(Number(-1));
                    dc = r.k - ((r.k - sv) - scale * w);
                }
                // def + dc = scale*M(x) (mod scale*period): x an integer,
                // equal to M(x) modulo the period
                added.push_back({Row::cong, def, scale * mx - dc, scale * period});
                gone[best] = true;
            }
        }
    }
    if (substitute_x) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (gone[i] || rows[i].lc.coeff_of(x).is_zero()) continue;
            Row &r = rows[i];
            const Number b = r.lc.coeff_of(x);
            r.lc.add_term(x, -b);
            r.lc.scale(scale);
            r.k *= scale;
            if (r.rel == Row::cong) r.m *= scale;
            for (const auto &t : def.terms) r.lc.add_term(t.var, b * t.coeff);
            r.k -= b * dc;
        }
    }
    std::vector<Row> next;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!gone[i]) next.push_back(std::move(rows[i]));
    for (Row &r : added) next.push_back(std::move(r));
    rows.clear();
    for (Row &r : next) {
        if (normalize(r)) {
            rows.push_back(std::move(r));
        } else if (r.k.is_zero()) {
            // a row that fails at the model: not a projection at it
            return false;
        }
    }
    return true;
}

// Rows a row beside them implies, by the same combination: a bound below a
// tighter one, a bound of a combination an equality fixes (both hold at the
// model, so the fixed value lies within the bound), a repeated equality or
// congruence. The kept literals count as rows beside them and stay.
// Without this the substitutions leave the guard x + 1 > 50 of a step as
// x >= 50 beside the successor's x >= 55, which Fourier-Motzkin's
// redundancy test used to drop: larger cubes, longer generalisations.
void IntProjection::drop_subsumed(std::vector<Row> &rows, const std::vector<Literal> &kept)
{
    std::vector<Row> others;
    for (Literal l : kept) {
        Row r;
        if (read_row(literal_atom(l), literal_negated(l), r) && normalize(r)) others.push_back(std::move(r));
    }
    auto implies = [](const Row &o, const Row &r, bool earlier) {
        if (r.rel == Row::le) {
            if (o.rel == Row::eq) return la::equal_terms(o.lc, r.lc) || la::equal_terms(o.lc, r.lc, true);
            if (o.rel == Row::le && la::equal_terms(o.lc, r.lc)) return o.k < r.k || (o.k == r.k && earlier);
            return false;
        }
        // an equality or a congruence, repeated
        return earlier && o.rel == r.rel && o.k == r.k && (r.rel == Row::eq || o.m == r.m) && la::equal_terms(o.lc, r.lc);
    };
    std::vector<bool> gone(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const Row &o : others)
            if (!gone[i] && implies(o, rows[i], true)) gone[i] = true;
        for (size_t j = 0; j < rows.size() && !gone[i]; ++j)
            if (j != i && !gone[j] && implies(rows[j], rows[i], j < i)) gone[i] = true;
    }
    std::vector<Row> left;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!gone[i]) left.push_back(std::move(rows[i]));
    rows = std::move(left);
}

// The literal (t, neg) with t's negations moved into neg: 1 when it is
// true, 0 when false, -1 when t is an atom.
int IntProjection::open_literal(const Term *&t, bool &neg) const
{
    while (t->get_symbol() == tm_->get_not_symbol()) {
        t = t->get_arg(0);
        neg = !neg;
    }
    if (t != tm_->get_true_term() && t != tm_->get_false_term()) return -1;
    return (t == tm_->get_true_term()) != neg ? 1 : 0;
}

const Term *IntProjection::row_term(const Row &r)
{
    const Term *s = tm_->make_number(Number(0));
    for (const auto &t : r.lc.terms)
        s = tm_->make_plus(s, tm_->make_times(tm_->make_number(t.coeff), mapper_.term_of_var(t.var)));
    const Term *k = tm_->make_number(r.k);
    switch (r.rel) {
    case Row::le: return tm_->make_leq(s, k);
    case Row::eq: return tm_->make_equal(s, k);
    case Row::cong: return tm_->make_int_modular_congruence(r.m, s, k);
    }
    return nullptr;
}

bool IntProjection::project(std::vector<Literal> &lits, const std::vector<const Term *> &vars, const TermMap &values)
{
    values_ = &values;
    var_values_.clear();
    evaluated_.reset();
    std::vector<const Term *> elim;
    for (const Term *v : vars)
        if (v->get_type() == tm_->get_int_type()) elim.push_back(v);
    std::sort(elim.begin(), elim.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
    elim.erase(std::unique(elim.begin(), elim.end()), elim.end());
    auto mentions = [&](const Term *t, const std::vector<const Term *> &vs) {
        for (const Term *v : vs)
            if (occurs(v, t)) return true;
        return false;
    };
    std::vector<Literal> kept;
    std::vector<Row> rows;
    // A variable under a product or an application is out of reach: no
    // projection (the caller keeps the concrete state). One beside a real
    // variable takes its value in the model, there and everywhere else,
    // until every literal left with an integer variable is a row.
    for (;;) {
        kept.clear();
        rows.clear();
        std::vector<const Term *> fixed;
        for (Literal l : lits) {
            const Term *a = literal_atom(l);
            if (!mentions(a, elim)) {
                kept.push_back(l);
                continue;
            }
            Row r;
            mixed_ = false;
            bool ok = read_row(a, literal_negated(l), r);
            // an application or product of the combination's own must not
            // hide a variable to eliminate
            for (size_t i = 0; ok && i < r.lc.terms.size(); ++i) {
                const Term *x = mapper_.term_of_var(r.lc.terms[i].var);
                if (!tm_->is_variable(x->get_symbol()) && mentions(x, elim)) return false;
            }
            if (ok) {
                rows.push_back(std::move(r));
                continue;
            }
            if (!mixed_) return false;
            for (const Term *v : elim)
                if (occurs(v, a) && std::find(fixed.begin(), fixed.end(), v) == fixed.end()) fixed.push_back(v);
        }
        if (fixed.empty()) break;
        TermMap at;
        for (const Term *v : fixed) {
            auto it = values.find(v);
            if (it == values.end()) return false;
            at[v] = it->second;
        }
        num_model_values += unsigned(fixed.size());
        std::vector<Literal> substituted;
        for (Literal l : lits) {
            const Term *a = tm_->substitute_map(literal_atom(l), at, false, false);
            bool neg = literal_negated(l);
            const int fixed_value = open_literal(a, neg);
            if (fixed_value == 0) return false;
            if (fixed_value == 1) continue;
            substituted.push_back(make_literal(a, neg));
        }
        lits = std::move(substituted);
        std::vector<const Term *> rest;
        for (const Term *v : elim)
            if (std::find(fixed.begin(), fixed.end(), v) == fixed.end()) rest.push_back(v);
        elim = std::move(rest);
    }
    {
        std::vector<Row> normal;
        for (Row &r : rows) {
            if (normalize(r)) {
                normal.push_back(std::move(r));
            } else if (r.k.is_zero()) {
                return false;
            }
        }
        rows = std::move(normal);
    }
    // Variables solved by an equality of a unit coefficient go first (they
    // add no congruence); the others in the order of their terms.
    std::vector<int32_t> ids;
    for (const Term *v : elim)
        if (int32_t id = mapper_.var_of_term(v, true)) ids.push_back(id);
    while (!ids.empty()) {
        size_t pick = ids.size();
        for (size_t j = 0; j < ids.size() && pick == ids.size(); ++j)
            for (const Row &r : rows)
                if (r.rel == Row::eq && r.lc.coeff_of(ids[j]).abs() == 1) {
                    pick = j;
                    break;
                }
        if (pick == ids.size()) pick = 0;
        const int32_t x = ids[pick];
        ids.erase(ids.begin() + long(pick));
        if (!eliminate(x, rows)) return false;
    }
    // The projection must hold at the model it is taken at; the
    // subsumption below relies on that.
    for (const Row &r : rows)
        if (!holds_at_model(r)) return false;
    drop_subsumed(rows, kept);
    lits = kept;
    for (const Row &r : rows) {
        const Term *t = row_term(r);
        bool neg = false;
        const int fixed_value = open_literal(t, neg);
        if (fixed_value == 0) return false;
        if (fixed_value == 1) continue;
        if (split_equalities_ && !neg && tm_->is_equality(t->get_symbol())) {
            lits.push_back(make_literal(tm_->make_leq(t->get_arg(0), t->get_arg(1)), false));
            lits.push_back(make_literal(tm_->make_leq(t->get_arg(1), t->get_arg(0)), false));
            continue;
        }
        lits.push_back(make_literal(t, neg));
    }
    return true;
}

} // namespace drev::existelim
