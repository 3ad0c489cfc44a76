// The rules particular to integer arithmetic: branch-and-bound lemmas,
// equations without integer solutions, tightened constraints and the case
// splits of the internal branch and bound.
#include "smt/itp/la_interpolator.h"

#include <map>

#include "smt/la/int_solver_impl.h"
#include "smt/terms/term_manager.h"

namespace drev::la {

using laz::floor_of;

const Term *Interpolator::interpolate_bb_lemma(const laz::LaZBBLemma *lemma)
{
    const TLit lits[3] = {lemma->first_literal, lemma->second_literal, lemma->third_literal};
    int on_a = 0, n = 0;
    TLit a_lit = tlit_Undef, b_lit = tlit_Undef;
    for (TLit l : lits) {
        if (l == tlit_Undef) continue;
        ++n;
        // shared atoms count as B, as the Boolean level resolves on them
        const itp::Partition c = atom_class(tlit_atom(l));
        if (itp::TermClassifier::in_b(c)) {
            b_lit = l;
        } else if (itp::TermClassifier::in_a(c)) {
            ++on_a;
            a_lit = l;
        } else {
            throw error("AB-mixed term in LaZBBLemma");
        }
    }
    if (on_a == n) return mgr->get_false_term();
    if (on_a == 0) return mgr->get_true_term();
    // The conflict is the negation of the clause: with one A literal l, A
    // holds not l; with two, B holds the negation of its one literal.
    if (on_a == 1) return tlit_negated(a_lit) ? tlit_atom(a_lit) : mgr->make_not(tlit_atom(a_lit));
    return literal_term(b_lit);
}

// Whether two facts bound the same row from opposite sides: a row that a
// lower and an upper bound fix to one value enters a refuted equation as the
// two bounds with one multiplier, standing for the equation once.
bool Interpolator::bounds_of_one_row(const HypFact &x, const HypFact &y) const
{
    if (x.dir == 0 || y.dir != -x.dir) return false;
    std::map<int32_t, Number> row;
    for (const auto &t : x.comb->terms)
        if (t.var != delta) row[t.var] = t.coeff;
    size_t n = 0;
    for (const auto &t : y.comb->terms) {
        if (t.var == delta) continue;
        auto it = row.find(t.var);
        if (it == row.end() || it->second != t.coeff) return false;
        ++n;
    }
    return n == row.size();
}

// The equation row = v of a fixed row, from its upper bound row <= b (row < b
// when strict): v is the greatest integer the bound allows.
LinearCombination *Interpolator::fixed_row_equation(const HypFact &upper)
{
    LinearCombination *e = new_comb();
    bool strict = false;
    for (const auto &t : upper.comb->terms) {
        if (t.var == delta) {
            strict = !t.coeff.is_zero();
            continue;
        }
        if (!t.coeff.is_integer()) throw error("a fixed row with fractional coefficients in LaZEqSubProof");
        e->add_term(t.var, t.coeff);
    }
    const Number b = upper.comb->constant() ? -*upper.comb->constant() : Number(0);
    const Number v = strict ? laz::ceil_of(b) - Number(1) : floor_of(b);
    if (!v.is_zero()) e->add_to_constant(-v);
    return e;
}

const Term *Interpolator::interpolate_eq_sub(const laz::LaZEqSubProof *proof)
{
    Number g(1);
    LinearCombination *acc = nullptr;
    bool all_a = true;
    std::vector<const Term *> moved_to_b, moved_to_a;
    const size_t n = proof->constraints.size();
    for (size_t i = 0; i < n; ++i) {
        const Number &k = proof->coefficients[i];
        g = lcm_of(g, k.denominator());
        TLit lit = constraint_literal(proof->constraints[i]);
        if (lit == tlit_Undef) throw error("unknown constraint in LaZEqSubProof");
        const itp::Partition c = atom_class(tlit_atom(lit));
        const bool on_a = !itp::TermClassifier::in_b(c) && itp::TermClassifier::in_a(c);
        HypFact f = hypothesis(proof->constraints[i], 0, "unknown constraint in LaZEqSubProof");
        if (i + 1 < n && proof->coefficients[i + 1] == k) {
            HypFact h = hypothesis(proof->constraints[i + 1], 0, "unknown constraint in LaZEqSubProof");
            if (bounds_of_one_row(f, h)) {
                TLit other = constraint_literal(proof->constraints[i + 1]);
                if (other == tlit_Undef) throw error("unknown constraint in LaZEqSubProof");
                const itp::Partition d = atom_class(tlit_atom(other));
                const bool other_on_a = !itp::TermClassifier::in_b(d) && itp::TermClassifier::in_a(d);
                ++i;
                if (on_a != other_on_a) {
                    // The equation holds on neither side alone. A bound over
                    // shared symbols only changes sides: one of A's joins B,
                    // and A implies it next to the interpolant of the rest;
                    // one of B's joins A, and the interpolant holds under it.
                    const TLit a_lit = on_a ? lit : other, b_lit = on_a ? other : lit;
                    auto shared = [&](TLit l) { return classifier->classify(tlit_atom(l), false) == itp::AB_COMMON; };
                    if (shared(a_lit)) {
                        moved_to_b.push_back(literal_term(a_lit));
                        all_a = false;
                        continue;
                    }
                    if (!shared(b_lit)) throw error("the bounds of a fixed row on both sides in LaZEqSubProof");
                    moved_to_a.push_back(literal_term(b_lit));
                    acc = combine(nullptr, acc, &k, fixed_row_equation(f.dir > 0 ? f : h));
                    continue;
                }
                if (!on_a) {
                    all_a = false;
                    continue;
                }
                acc = combine(nullptr, acc, &k, fixed_row_equation(f.dir > 0 ? f : h));
                continue;
            }
        }
        if (!on_a) {
            all_a = false;
            continue;
        }
        // k * (lhs - bound): an equation enters with its own orientation
        acc = combine(nullptr, acc, &k, f.comb);
    }
    const Term *itp = nullptr;
    if (!acc) {
        itp = mgr->get_true_term();
    } else if (all_a) {
        itp = mgr->get_false_term();
    } else {
        bool fractional = false;
        for (const auto &t : acc->terms) fractional |= !t.coeff.is_integer();
        if (fractional) acc->scale(g);
        itp = equation_to_term(*acc);
    }
    for (const Term *l : moved_to_b) itp = mgr->make_and(l, itp);
    for (const Term *l : moved_to_a) itp = mgr->make_or(mgr->make_not(l), itp);
    return itp;
}

const Term *Interpolator::equation_to_term(const LinearCombination &l)
{
    const Term *s = nullptr;
    Number g(0);
    bool real_shared = false;
    for (const auto &t : l.terms) {
        const Term *x = mapper->term_of_var(t.var);
        if (!x) throw error("unknown variable in LA(Z) Equation");
        if (itp::TermClassifier::in_b(classifier->classify(x, false))) {
            const Term *p = mgr->make_times(mgr->make_number(t.coeff), x);
            s = s ? mgr->make_plus(s, p) : p;
            real_shared |= x->get_type() != mgr->get_int_type();
        } else {
            g = gcd_of(g, t.coeff);
        }
    }
    const Number c = l.constant() ? *l.constant() : Number(0);
    if (!s) {
        if (g.is_zero()) return c.is_zero() ? mgr->get_true_term() : mgr->get_false_term();
        return c.is_zero() || (c / g).is_integer() ? mgr->get_true_term() : mgr->get_false_term();
    }
    const Number k = -c;
    if (g.is_zero()) return mgr->make_equal(s, mgr->make_number(k));
    if (real_shared) {
        // A real variable among the shared ones (rows over both sorts whose
        // sum is over integers alone): no congruence over integers says
        // s = k (mod g), but (s - k) / g being an integer does, as
        // floor((s - k) / g) >= (s - k) / g.
        const Number inv = g.reciprocal();
        const Term *t;
        {
            NoSimplification off(mgr);
            t = mgr->make_times(mgr->make_number(inv), k.is_zero() ? s : mgr->make_plus(s, mgr->make_number(-k)));
        }
        LinearCombination *f = new_comb();
        f->add_term(mapper->var_for_term(mgr->make_floor(t)), Number(1));
        for (const auto &x : l.terms) {
            if (itp::TermClassifier::in_b(classifier->classify(mapper->term_of_var(x.var), false)))
                f->add_term(x.var, -(x.coeff * inv));
        }
        f->add_to_constant(k * inv);
        return comb_to_term(f, true);
    }
    // the remainder of truncating division while both fit in a machine word
    Number q, r;
    int64_t ki, gi;
    if (k.get_int64(ki) && g.get_int64(gi)) {
        r = Number(ki % gi);
    } else {
        mpz_class m;
        mpz_fdiv_r(m.get_mpz_t(), k.get_num().get_mpz_t(), g.get_num().get_mpz_t());
        r = Number(m, mpz_class(1));
    }
    return mgr->make_int_modular_congruence(g, s, mgr->make_number(r));
}

// A tightened constraint: the sum of its sources, divided by the constant
// and rounded to integers. Sources on one side give that side the whole
// step. Where they lie on both sides, the rational shares of A and B add up
// to the step before rounding only: the A share is rounded on its own, as a
// floor term or as a case split over what the rounding may take from it.
void Interpolator::tightening_rule(const laz::LaZTighteningProof *t, std::unordered_set<const Term *> &b_terms)
{
    LinearCombination *all = new_comb(), *a_part = new_comb(), *b_part = new_comb();
    int32_t dir = 0;
    bool any_a = false, any_b = false;
    const size_t n = t->constraints.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t id = t->constraints[i];
        const Number &k = i < t->coefficients.size() ? t->coefficients[i] : Number(1);
        TLit lit = constraint_literal(id);
        if (lit == tlit_Undef) throw error("unknown constraint in LaZTighteningProof");
        HypFact f = hypothesis(id, 0, "unknown constraint in LaZTighteningProof");
        // a lower and an upper bound of one equation, listed together with
        // one multiplier, are that equation
        if (i + 1 < n && i + 1 < t->coefficients.size() && t->coefficients[i + 1] == k) {
            HypFact g = hypothesis(t->constraints[i + 1], 0, "unknown constraint in LaZTighteningProof");
            if (f.dir == -1 && g.dir == 1 && LinearCombinationEqual()(*f.comb, *g.comb)) {
                f.dir = 0;
                ++i;
            }
        }
        const int32_t d = k.sign() * f.dir;
        if (d != 0) {
            if (dir != 0 && d != dir) throw error("a tightening adds opposite inequalities");
            dir = d;
        }
        const itp::Partition c = atom_class(tlit_atom(lit));
        LinearCombination *&side = itp::TermClassifier::in_b(c) ? b_part : a_part;
        if (itp::TermClassifier::in_b(c)) {
            collect_b_atom(tlit_atom(lit), b_terms);
            any_b = true;
        } else if (itp::TermClassifier::in_a(c)) {
            any_a = true;
        } else {
            throw error("AB-mixed term in LaHyp");
        }
        side = combine(nullptr, side, &k, f.comb);
        all = combine(nullptr, all, &k, f.comb);
    }
    // divide and round: E (dir) 0 over integers. A strict source (a real
    // variable's bound, where the sum ties it to integers) leaves the
    // infinitesimal, which the rounding takes up: lhs + c + q·delta <= 0
    // gives lhs <= floor(-c - q·delta), and >= the ceiling.
    const Number inv = t->constant.reciprocal();
    LinearCombination *tight = combine(&inv, all, nullptr, nullptr);
    const Number q = tight->coeff_of(delta);
    if (!q.is_zero()) {
        if (dir == 0) throw error("a strict equation in LaZTighteningProof");
        tight->add_term(delta, -q);
    }
    for (const auto &x : tight->terms)
        if (!x.coeff.is_integer()) throw error("a tightening over a non-integral row");
    const Number c = tight->constant() ? *tight->constant() : Number(0);
    if (!c.is_integer() || !q.is_zero()) {
        tight->clear_head();
        const DeltaValue bound = DeltaValue::make(-c, -q);
        Number rounded = dir > 0 ? -floor_of(bound) : dir < 0 ? -laz::ceil_of(bound) : Number(0);
        if (dir == 0) {
            // an equation without integer solutions: 1 = 0
            tight->terms.clear();
            rounded = Number(1);
        }
        if (!rounded.is_zero()) tight->add_to_constant(rounded);
    }
    Partial &p = partial_of(t);
    p.full = tight;
    p.dir = dir;
    if (!any_b) {
        p.entries.push_back({Number(1), tight, dir});
    } else if (!any_a) {
        p.entries.push_back({Number(1), &zero, 0});
    } else if (dir == 0) {
        // An equation is divided exactly; one that the division refutes
        // leaves A with the residue of its share.
        if (c.is_integer())
            p.entries.push_back({Number(1), combine(&inv, a_part, nullptr, nullptr), 0});
        else
            p.refutation = refuted_equation(a_part);
    } else if (use_floor || !q.is_zero() || !integral_share(a_part)) {
        // The case split needs an A share of integer values and a step
        // without strict sources; with a real variable in the share
        // (shared: an A-local one would not cancel in the sum) or a strict
        // bound on either side, the share is rounded as a floor term.
        tightening_floor(p, a_part, dir, t->constant);
    } else {
        auto shared_only = [&](const LinearCombination *l) {
            for (const auto &x : l->terms) {
                const Term *v = mapper->term_of_var(x.var);
                if (!v || classifier->classify(v, false) != itp::AB_COMMON) return false;
            }
            return true;
        };
        if (shared_only(b_part)) {
            // A together with the B share implies the step: the interpolant
            // becomes conditional on that share
            p.entries.push_back({Number(1), tight, dir});
            const Number m(dir > 0 ? -1 : 1);
            b_parts.push_back(combine(&m, b_part, nullptr, nullptr));
        } else {
            tightening_fresh(p, a_part, all, dir, t->constant);
        }
    }
}

// The A share C_A >= 0 of the step (C = -dir E), divided by the divisor:
// I + F >= 0 where I has integral coefficients over integer variables and F
// gathers the shared variables with fractional coefficients or of real sort,
// and the constant. A implies I + floor(F) >= 0 since I is an integer; and
// floor(F) <= F, so that B, which implies its own share, still gets the
// whole step from it. floor(F) is over shared symbols and enters the
// combination as one more variable. A strict share, I + F > 0, gives
// I >= floor(-F) + 1, that is I - floor(-F) - 1 >= 0, with -floor(-F) - 1 < F.
void Interpolator::tightening_floor(Partial &p, const LinearCombination *a_part, int32_t dir, const Number &divisor)
{
    const Number k = Number(-dir) / divisor;
    const LinearCombination *ca = combine(&k, a_part, nullptr, nullptr);
    LinearCombination *tc = new_comb();
    std::vector<std::pair<Number, const Term *>> inside;
    Number d(1);
    bool strict = false;
    for (const auto &x : ca->terms) {
        if (x.var == delta) {
            // a non-strict share has no infinitesimal of the other sign
            if (x.coeff.sign() > 0) throw error("a tightening over a non-integral row");
            strict = true;
            continue;
        }
        const Term *v = mapper->term_of_var(x.var);
        if (x.coeff.is_integer() && (!v || v->get_type() == mgr->get_int_type())) {
            tc->add_term(x.var, x.coeff);
            continue;
        }
        if (!v) throw error("unknown variable in LA(Z) Equation");
        // an A-local variable has the step's own, integral, coefficient
        if (!itp::TermClassifier::in_b(classifier->classify(v, false)))
            throw error("a tightening over a non-integral row");
        inside.emplace_back(x.coeff, v);
        d = lcm_of(d, x.coeff.denominator());
    }
    const Number c0 = ca->constant() ? *ca->constant() : Number(0);
    // floor(F), or floor(-F) when strict
    const Number sign(strict ? -1 : 1);
    if (inside.empty()) {
        const Number r = strict ? -floor_of(-c0) - Number(1) : floor_of(c0);
        if (!r.is_zero()) tc->add_to_constant(r);
    } else {
        if (c0.is_integer()) {
            if (!c0.is_zero()) tc->add_to_constant(c0);
        } else {
            inside.emplace_back(c0, nullptr);
            d = lcm_of(d, c0.denominator());
        }
        NoSimplification off(mgr);
        const Term *sum = nullptr;
        for (const auto &[q, v] : inside) {
            const Term *s = v ? mgr->make_times(mgr->make_number(sign * q * d), v) : mgr->make_number(sign * q * d);
            sum = sum ? mgr->make_plus(sum, s) : s;
        }
        const Term *fl = mgr->make_floor(mgr->make_times(mgr->make_number(d.reciprocal()), sum));
        tc->add_term(mapper->var_for_term(fl), sign);
        if (strict) tc->add_to_constant(Number(-1));
    }
    const Number back(-dir);
    p.entries.push_back({Number(1), combine(&back, tc, nullptr, nullptr), dir});
}

// Whether a share takes integer values only: integer variables, no
// infinitesimal.
bool Interpolator::integral_share(const LinearCombination *share)
{
    for (const auto &x : share->terms) {
        if (x.var == delta) return false;
        const Term *v = mapper->term_of_var(x.var);
        if (v && v->get_type() != mgr->get_int_type()) return false;
    }
    return true;
}

// The same step without floor terms. Scaled by mu so that the shares N_A,
// N_B and the divisor D are integers, the step is N_A + N_B = D T + m with
// T the rounded conclusion and 0 <= m < D what rounding drops. A takes
// (N_A - k) / D and B (N_B - (m - k)) / D for some 0 <= k <= m: with N_A = k
// (mod D) and k < m both hold, A's share because N_A >= 0, B's because then
// N_B = m - k (mod D); k = m holds whenever no smaller k does. The root turns
// k into that case split over shared symbols.
void Interpolator::tightening_fresh(Partial &p, const LinearCombination *a_part, const LinearCombination *all,
                                    int32_t dir, const Number &divisor)
{
    const Number sigma(-dir);
    LinearCombination *ca = combine(&sigma, a_part, nullptr, nullptr);
    const LinearCombination *call = combine(&sigma, all, nullptr, nullptr);
    for (const auto &x : ca->terms)
        if (x.var == delta) throw error("a tightening over a non-integral row");
    const Number mu = lcm_of(lcm_of(common_denominator(*ca), common_denominator(*call)), divisor.denominator());
    const Number c = call->constant() ? *call->constant() : Number(0);
    const Number remainder = mu * (c - divisor * floor_of(c / divisor));
    ca->scale(mu);
    const int32_t k = next_fresh_var++;
    fresh_vars[k] = FreshVar{remainder, ca};
    LinearCombination *share = combine(nullptr, ca, nullptr, nullptr);
    share->add_term(k, Number(-1));
    const Number back = sigma / (mu * divisor);
    p.entries.push_back({Number(1), combine(&back, share, nullptr, nullptr), dir});
}

// An equation of A and B sources whose sum, divided, has no integer
// solution: A's share L = 0 gives the residue of its shared part modulo the
// coefficients of A's own variables, all multiples of the divisor, and the
// shares' residues cannot add up to a multiple of it.
const Term *Interpolator::refuted_equation(const LinearCombination *a_part)
{
    LinearCombination *l = combine(nullptr, a_part, nullptr, nullptr);
    l->scale(common_denominator(*l));
    return equation_to_term(*l);
}

// The root's combination L >= 0 with the fresh variables of case-split
// tightenings: one disjunct per assignment of values 0 ... m to them, the
// last variable fastest. A value below its remainder holds with the residue
// of the variable's A share (N_A = value modulo the coefficients of A's own
// variables, or N_A = value when there are none); the remainder itself needs
// no condition.
const Term *Interpolator::eliminate_fresh_vars(const LinearCombination &sum)
{
    struct Value {
        Number coeff, value, remainder;
        const Term *common;  // the shared part of N_A
        Number modulus;      // gcd of A's own coefficients in N_A, 0: equality
        Number gcd_all;      // gcd of all coefficients of N_A
        Number offset;       // minus N_A's constant
    };
    std::vector<Value> values;
    LinearCombination rest;
    for (const auto &t : sum.terms) {
        auto it = fresh_vars.find(t.var);
        if (it == fresh_vars.end()) {
            rest.add_term(t.var, t.coeff);
            continue;
        }
        Value v{t.coeff, Number(0), it->second.remainder, nullptr, Number(0), Number(0), Number(0)};
        const LinearCombination &m = *it->second.a_part;
        for (const auto &x : m.terms) {
            const Term *u = mapper->term_of_var(x.var);
            if (!u) throw error("unknown variable in LA(Z) Equation");
            v.gcd_all = gcd_of(v.gcd_all, x.coeff);
            if (itp::TermClassifier::in_b(classifier->classify(u, false))) {
                const Term *p = mgr->make_times(mgr->make_number(x.coeff), u);
                v.common = v.common ? mgr->make_plus(v.common, p) : p;
            } else {
                v.modulus = gcd_of(v.modulus, x.coeff);
            }
        }
        if (!v.common) v.common = mgr->make_number(Number(0));
        v.offset = m.constant() ? -*m.constant() : Number(0);
        values.push_back(v);
    }
    if (const Number *k = sum.constant()) rest.add_to_constant(*k);
    if (values.empty()) return comb_to_term(&sum, true);
    // the rest with coprime integral coefficients, its strictness apart
    const Number strict = rest.coeff_of(delta);
    if (!strict.is_zero()) rest.add_term(delta, -strict);
    Number den(1), g(0);
    for (const auto &t : rest.terms) den = lcm_of(den, t.coeff.denominator());
    for (const auto &t : rest.terms) g = gcd_of(g, t.coeff * den);
    const Number s = g.is_zero() ? Number(1) : den / g;
    rest.scale(s);
    const Term *z = comb_to_term(&rest, false);
    Number zn;
    const bool z_numeral = mgr->get_number(z->get_symbol(), &zn);
    Number cases(1);
    for (const Value &v : values) cases *= v.remainder + Number(1);
    if (Number(kMaxFreshCases) < cases) throw error("too many cases in eliminating the variables of tightenings");
    const Term *result = nullptr;
    for (;;) {
        Number acc(0);
        const Term *conj = nullptr;
        bool possible = true;
        {
            NoSimplification off(mgr);
            for (const Value &v : values) {
                acc += v.coeff * v.value;
                if (v.value >= v.remainder) continue;
                const Number y = v.value + v.offset;
                if (v.gcd_all.is_zero() ? !y.is_zero() : !(y / v.gcd_all).is_integer()) {
                    possible = false;
                    break;
                }
                Number n;
                if (mgr->get_number(v.common->get_symbol(), &n)) {
                    const Number diff = n - y;
                    if (v.modulus.is_zero() ? !diff.is_zero() : !(diff / v.modulus).is_integer()) {
                        possible = false;
                        break;
                    }
                    continue;
                }
                const Term *atom = v.modulus.is_zero()
                                       ? mgr->make_equal(v.common, mgr->make_number(y))
                                       : mgr->make_int_modular_congruence(v.modulus, v.common, mgr->make_number(y));
                conj = conj ? mgr->make_and(conj, atom) : atom;
            }
        }
        if (possible) {
            // rest + acc >= 0 (> 0 when strict), scaled: -acc s <= z
            const Number b = -(acc * s);
            const Term *main;
            if (z_numeral)
                main = (strict.sign() < 0 ? b < zn : b <= zn) ? mgr->get_true_term() : mgr->get_false_term();
            else if (strict.sign() < 0)
                main = mgr->make_not(mgr->make_leq(z, mgr->make_number(b)));
            else
                main = mgr->make_leq(mgr->make_number(b), z);
            const Term *d = conj ? mgr->make_and(conj, main) : main;
            result = result ? mgr->make_or(result, d) : d;
        }
        // the next assignment, the last variable fastest
        size_t j = values.size();
        while (j > 0 && values[j - 1].value >= values[j - 1].remainder) values[--j].value = Number(0);
        if (j == 0) break;
        values[j - 1].value += Number(1);
    }
    return result;
}

void Interpolator::register_branch_constraint(int32_t id, const Constraint &c)
{
    const Term *s = mgr->make_number(Number(0));
    for (const auto &t : c.lc.terms) {
        const Term *x = mapper->term_of_var(t.var);
        if (!x) throw error("unknown variable in a branch constraint");
        s = mgr->make_plus(s, mgr->make_times(mgr->make_number(t.coeff), x));
    }
    const Term *b = mgr->make_number(c.bound);
    const Term *atom = c.kind == 1 ? mgr->make_leq(s, b) : c.kind == 4 ? mgr->make_leq(b, s) : nullptr;
    branch_atoms[id] = atom ? make_tlit(atom, false) : tlit_Undef;
    branch_constraints[id] = c;
}

const Term *Interpolator::interpolate_internal_bb(proof::Proof *root)
{
    std::unordered_map<const proof::Proof *, const Term *> memo;
    std::vector<proof::Proof *> stack{root};
    struct Done {
        Interpolator *self;
        ~Done()
        {
            self->internal_bb = false;
            self->branch_atoms.clear();
            self->branch_constraints.clear();
        }
    } done{this};
    while (!stack.empty()) {
        proof::Proof *p = stack.back();
        if (memo.count(p)) {
            stack.pop_back();
            continue;
        }
        auto *bb = dynamic_cast<laz::LaZInternalBBProof *>(p);
        if (!bb) {
            stack.pop_back();
            memo[p] = interpolate_tree(p);
            continue;
        }
        if (!memo.count(bb->left_proof) || !memo.count(bb->right_proof)) {
            if (!memo.count(bb->right_proof)) stack.push_back(bb->right_proof);
            if (!memo.count(bb->left_proof)) stack.push_back(bb->left_proof);
            register_branch_constraint(bb->left_id, bb->left_constraint);
            register_branch_constraint(bb->right_id, bb->right_constraint);
            continue;
        }
        stack.pop_back();
        // A branch atom is new: it belongs to the side whose symbols it uses,
        // B first (a shared split may serve either side's refutation).
        itp::Partition c[2];
        for (int i = 0; i < 2; ++i) {
            TLit l = constraint_literal(i ? bb->right_id : bb->left_id);
            c[i] = l == tlit_Undef ? itp::UNKNOWN : atom_class(tlit_atom(l));
            if (c[i] == itp::UNKNOWN) throw error("impossible to classify BB constraint in LaZInternalBBProof");
        }
        const Term *il = memo[bb->left_proof], *ir = memo[bb->right_proof];
        if (itp::TermClassifier::in_b(c[0]) && itp::TermClassifier::in_b(c[1]))
            memo[p] = mgr->make_and(il, ir);
        else if (itp::TermClassifier::in_a(c[0]) && itp::TermClassifier::in_a(c[1]))
            memo[p] = mgr->make_or(il, ir);
        else
            throw error("incompatible BB constraints in LaZInternalBBProof");
    }
    return memo[root];
}

} // namespace drev::la
