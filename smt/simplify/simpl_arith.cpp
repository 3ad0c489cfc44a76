// Linear sums, products, floor, and the arithmetic relations.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "smt/simplify/simplifiers.h"

namespace drev::termsimpl {

namespace {

// Rewrites arithmetic terms to one canonical form, so that equal facts become the same interned
// term, and decides those that are constant. The relations first try cheap cases on numerals and
// plain variables; otherwise collect_linear_terms turns the difference of both sides into atoms,
// coefficients and a constant. The simplifier then fixes sign and bound and has build_linear_sum
// write the sum back. The coefficient map must stay unchanged in its keys' meaning between these
// two steps, since the atom vector only names entries in it. Working tables are kept per thread
// and lent to one call at a time.
Number number_floor(const Number &v)
{
    if (v.is_integer()) {
        return v;
    }
    mpz_class q;
    mpz_class n = v.get_num(), d = v.get_den();
    // Rounds towards minus infinity, also below zero: -7/2 gives -4, where plain integer division
    // would give -3.
    mpz_fdiv_q(q.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    return Number(q, mpz_class(1));
}

bool is_plus(const TermManager &tm, const Symbol *s)
{
    return s == tm.get_int_plus_symbol() || s == tm.get_rat_plus_symbol();
}
bool is_times(const TermManager &tm, const Symbol *s)
{
    return s == tm.get_int_times_symbol() || s == tm.get_rat_times_symbol();
}
bool is_int(const TermManager &tm, const Term *t) { return t->get_type() == tm.get_int_type(); }

// Tables kept between calls: every arithmetic atom the parser makes is
// brought to its linear form, most of them a sum of two or three terms, and
// making and freeing two hash tables and a few vectors for each was a third
// of the work. A table that grew past its first bucket array is replaced
// (clearing walks every bucket). Held by one call at a time; a call made
// while they are held has tables of its own.
template <class T>
class Reused {
public:
    // Holds the shared value for one scope. While r_ is set the value is the shared one and busy_
    // keeps others out; with r_ null the lease owns a private value that dies with it. References
    // taken through a lease end with it.
    class Lease {
    public:
        explicit Lease(Reused &r) : r_(r.busy_ ? nullptr : &r)
        {
            if (r_) {
                r_->busy_ = true;
            } else {
                own_.emplace();
            }
        }
        ~Lease()
        {
            if (r_) {
                // The value is emptied on release, not on acquisition, so the next holder can
                // count on empty tables. busy_ falls only after that.
                r_->value_.reset();
                r_->busy_ = false;
            }
        }
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        T &operator*() { return r_ ? r_->value_ : *own_; }
        T *operator->() { return &**this; }

    private:
        Reused *r_;
        std::optional<T> own_;
    };

private:
    T value_;
    bool busy_ = false;
};

// a hash table of terms emptied for its next use
void reset_table(TermNumberMap &m)
{
    constexpr std::uint64_t first_growth = 21; // of 31 buckets, at a load of 0.7
    if (m.size() > first_growth) {
        m = TermNumberMap();
    } else {
        m.clear();
    }
}

// Scratch state of one collect_linear_terms call: order lists the sums and products to expand,
// pending their coefficients gathered so far, seen the atoms in order of first meeting, zero
// coefficients included.
struct LinearWalk {
    std::vector<const Term *> order, seen;
    std::vector<std::pair<const Term *, bool>> stack;
    TermNumberMap pending;
    void reset()
    {
        order.clear();
        seen.clear();
        stack.clear();
        reset_table(pending);
    }
};

struct EqLeqParts {
    std::vector<const Term *> atoms, scratch;
    TermNumberMap coeffs;
    void reset()
    {
        atoms.clear();
        scratch.clear();
        reset_table(coeffs);
    }
};

} // namespace

// A sum shares its subterms (a definition used twice is one term): each
// sum or product by a constant is expanded once, with the coefficient its
// users give it in all, so that the walk is linear in the size of the term
// graph rather than in that of the tree it unfolds to.
void collect_linear_terms(TermManager &tm, const Term *t1, const Term *t2, bool normalise,
                          std::vector<const Term *> &atoms, TermNumberMap &coeffs, Number &constant, bool &all_int)
{
    // Only all_int is set afresh here. The constant, atoms and coeffs are added to, so the caller
    // passes them empty and zero.
    all_int = true;
    Number v, w;
    // The part of a product by a constant that is not the constant, or null
    // for a term that is no product by a constant.
    auto scaled = [&](const Term *u, Number *factor) -> const Term * {
        // With two numerals the factor becomes their product and null is returned; with one, the
        // factor is that numeral and the other argument is returned. Getting u itself back means
        // neither is a numeral, and then the factor has no meaning.
        const bool nx = tm.get_number(u->get_arg(0)->get_symbol(), factor);
        if (nx && tm.get_number(u->get_arg(1)->get_symbol(), &w)) {
            *factor *= w;
            return nullptr;
        }
        if (nx) return u->get_arg(1);
        if (tm.get_number(u->get_arg(1)->get_symbol(), factor)) return u->get_arg(0);
        return u;
    };
    auto expands = [&](const Term *u) {
        const Symbol *s = u->get_symbol();
        if (is_plus(tm, s)) return true;
        if (!is_times(tm, s)) return false;
        Number f;
        // A product of two non-numerals is not linear, so it does not expand and counts as an
        // atom.
        return scaled(u, &f) != u;
    };
    static thread_local Reused<LinearWalk> walks;
    Reused<LinearWalk>::Lease walk(walks);
    // The sums and products below the roots, users before what they use.
    std::vector<const Term *> &order = walk->order;
    TermNumberMap &pending = walk->pending;
    {
        std::vector<std::pair<const Term *, bool>> &stack = walk->stack;
        for (const Term *root : {t1, t2}) {
            if (root && expands(root)) stack.push_back({root, false});
        }
        while (!stack.empty()) {
            auto [u, done] = stack.back();
            stack.pop_back();
            if (done) {
                order.push_back(u);
                continue;
            }
            // A shared term can be pushed by several users before its first visit; the insertion
            // marks that visit and later copies are dropped here.
            if (!pending.insert({u, Number(0)}).second) continue;
            // The second entry comes up again once everything pushed above it is finished, so a
            // term enters order after all it uses. The reversal below turns this into users first.
            stack.push_back({u, true});
            for (size_t i = 0; i < 2; ++i) {
                const Term *a = u->get_arg(i);
                if (expands(a) && pending.find(a) == pending.end()) stack.push_back({a, false});
            }
        }
        std::reverse(order.begin(), order.end());
    }
    std::vector<const Term *> &seen = walk->seen;
    // Adds c times the term u: to a sum still to expand, to the constant or
    // to the coefficient of an atom.
    auto add = [&](const Term *u, const Number &c) {
        if (tm.get_number(u->get_symbol(), &v)) {
            constant += c * v;
            return;
        }
        // A term in pending is not expanded at once: its coefficient only grows here, and the loop
        // over order spends it later.
        auto p = pending.find(u);
        if (p != pending.end()) {
            p->second += c;
            return;
        }
        auto ins = coeffs.insert({u, Number(0)});
        if (ins.second) {
            seen.push_back(u);
        }
        ins.first->second += c;
        if (!is_int(tm, u)) {
            all_int = false;
        }
    };
    // The walk computes t1 - t2, or t1 alone when t2 is null. A term on both sides cancels by
    // itself.
    add(t1, Number(1));
    if (t2) {
        add(t2, Number(-1));
    }
    Number factor;
    for (const Term *u : order) {
        // All users of u come earlier in order, so its coefficient is final. For s + 3 * s with s
        // = x + y, s has gathered 1 + 3 = 4 before it is expanded once, giving 4 to x and 4 to y.
        const Number c = pending.find(u)->second;
        if (is_plus(tm, u->get_symbol())) {
            add(u->get_arg(0), c);
            add(u->get_arg(1), c);
        } else if (const Term *rest = scaled(u, &factor)) {
            add(rest, c * factor);
        } else {
            constant += c * factor;
        }
    }
    for (const Term *u : seen) {
        // Cancelled atoms stay in coeffs with a zero but are left out of atoms, so callers must go
        // by atoms and not by the map.
        if (!coeffs[u].is_zero()) {
            atoms.push_back(u);
        }
    }
    // Sorting by id makes the result independent of the order in which the sum was written.
    std::sort(atoms.begin(), atoms.end(), [](const Term *a, const Term *b) { return a->get_id() < b->get_id(); });
    if (!normalise || atoms.empty()) {
        return;
    }
    // Integer coefficients of machine size (nearly every atom of a
    // difference problem) have no denominators to clear: their gcd divides
    // them without GMP. The coefficients kept are not zero.
    {
        std::int64_t g = 0;
        bool small = true;
        for (const Term *u : atoms) {
            const Number &c = coeffs[u];
            std::int64_t n = 0;
            // INT64_MIN is left to the GMP path because its negation does not fit in 64 bits.
            if (!c.is_integer() || !c.get_int64(n) || n == INT64_MIN) {
                small = false;
                break;
            }
            g = gcd(g, n < 0 ? -n : n);
        }
        if (small) {
            // The constant is divided too and may become a fraction: 2x + 4y - 3 turns into x + 2y
            // - 3/2. The relations use that fraction to tighten or refute integer atoms.
            if (g > 1) {
                const Number G(g);
                for (const Term *u : atoms) {
                    coeffs[u] /= G;
                }
                constant /= G;
            }
            return;
        }
    }
    // First the denominators are cleared by their least common multiple, then the common factor is
    // taken out: 2/3 x + 4/3 y becomes 2x + 4y and then x + 2y. Both scalings are positive, so the
    // direction of an inequality holds.
    mpz_class lcm(1), g(0);
    for (const Term *u : atoms) {
        mpz_class d = coeffs[u].get_den();
        mpz_lcm(lcm.get_mpz_t(), lcm.get_mpz_t(), d.get_mpz_t());
    }
    Number L(lcm, mpz_class(1));
    for (const Term *u : atoms) {
        Number &c = coeffs[u];
        c *= L;
        mpz_class n = c.get_num();
        mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), n.get_mpz_t());
    }
    constant *= L;
    if (g != 0) {
        Number G(g, mpz_class(1));
        for (const Term *u : atoms) {
            coeffs[u] /= G;
        }
        constant /= G;
    }
}

// Builds the sum from the last atom backwards, which nests it to the right: x, y, z give x + (y +
// z). Terms are interned directly, without another round of simplification. An empty atom list
// gives null, so callers handle that case first.
const Term *build_linear_sum(TermManager &tm, const std::vector<const Term *> &atoms, TermNumberMap &coeffs,
                             std::vector<const Term *> &scratch)
{
    const Term *r = nullptr;
    scratch.resize(2);
    for (auto it = atoms.rbegin(); it != atoms.rend(); ++it) {
        const Term *u = *it;
        const Number &c = coeffs[u];
        const Term *p = u;
        if (!(c == 1)) {
            const Term *num = tm.make_number(c);
            // The integer operator is used only when both operands are integers; 1/2 * x is a
            // rational product even for an integer x.
            bool ints = is_int(tm, num) && is_int(tm, u);
            scratch[0] = num;
            scratch[1] = u;
            p = tm.intern_term(ints ? tm.get_int_times_symbol() : tm.get_rat_times_symbol(), scratch);
        }
        if (r) {
            bool ints = is_int(tm, p) && is_int(tm, r);
            scratch[0] = p;
            scratch[1] = r;
            r = tm.intern_term(ints ? tm.get_int_plus_symbol() : tm.get_rat_plus_symbol(), scratch);
        } else {
            r = p;
        }
    }
    return r;
}

const Term *PlusSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number va, vb;
    bool na = numeral_value(tm, args[0], va), nb = numeral_value(tm, args[1], vb);
    if (na && nb) {
        return tm.make_number(va + vb);
    }
    if (na && va.is_zero()) {
        return args[1];
    }
    if (nb && vb.is_zero()) {
        return args[0];
    }
    // Operands are ordered by id so that x + y and y + x are one term.
    if (args[0]->get_id() > args[1]->get_id()) {
        std::swap(args[0], args[1]);
    }
    return tm.intern_term(f, args);
}

const Term *TimesSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number va, vb;
    bool na = numeral_value(tm, args[0], va), nb = numeral_value(tm, args[1], vb);
    if (na && nb) {
        return tm.make_number(va * vb);
    }
    if (na != nb) {
        const Number &v = na ? va : vb;
        const Term *other = na ? args[1] : args[0];
        if (v.is_zero()) {
            return tm.make_number(Number(0));
        }
        if (v == 1) {
            return other;
        }
        // A lone numeral goes first, whatever the ids. This is also the shape build_linear_sum
        // makes.
        if (nb) {
            std::swap(args[0], args[1]);
        }
    } else if (args[0]->get_id() > args[1]->get_id()) {
        std::swap(args[0], args[1]);
    }
    return tm.intern_term(f, args);
}

const Term *FloorSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *x = args[0];
    if (is_int(tm, x)) {
        return x;
    }
    Number v;
    if (numeral_value(tm, x, v)) {
        return tm.make_number(number_floor(v));
    }
    if (!is_plus(tm, x->get_symbol())) {
        return tm.intern_term(f, args);
    }
    // Uses floor(i + r) = i + floor(r) for integer i: nested sums are opened and their integer
    // parts gathered in I, the others in R. An integer subterm is taken whole, even if it is a
    // sum.
    std::vector<const Term *> stack{x->get_arg(0), x->get_arg(1)};
    const Term *I = nullptr, *R = nullptr;
    while (!stack.empty()) {
        const Term *s = stack.back();
        stack.pop_back();
        if (is_int(tm, s)) {
            I = I ? tm.make_plus(I, s) : s;
        } else if (is_plus(tm, s->get_symbol())) {
            stack.push_back(s->get_arg(0));
            stack.push_back(s->get_arg(1));
        } else {
            R = R ? tm.make_plus(R, s) : s;
        }
    }
    // Without an integer part there is nothing to pull out of the floor.
    if (!I) {
        return tm.intern_term(f, args);
    }
    if (!R) {
        // Every summand is an integer: the sum is its own floor.
        return I;
    }
    const Term *F;
    // The remaining parts may have folded to a numeral: 1/2 and 1 from I = i aside, a rest of 3/2
    // gives i + 1.
    if (numeral_value(tm, R, v)) {
        F = tm.make_number(number_floor(v));
    } else {
        Args fa{R};
        F = tm.intern_term(tm.get_floor_symbol(), fa);
    }
    return tm.make_plus(I, F);
}

const Term *EqLeqSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *a = args[0], *b = args[1];
    if (a == b) {
        return tm.get_true_term();
    }
    const Type *ta = a->get_type();
    if (ta != int_ && ta != real_) {
        // (the floating-point search bounds a NaN result by its predicate,
        // not by an equality with the numeral)
        if (tm.is_equality(f))
            if (const Term *nan = fp_equal_to_nan(tm, a, b)) return nan;
        return generic_.simplify(tm, f, args);
    }
    bool is_eq = tm.is_equality(f);
    Number va, vb;
    bool na = numeral_value(tm, a, va), nb = numeral_value(tm, b, vb);
    if (na && nb) {
        bool r = is_eq ? va == vb : va <= vb;
        return r ? tm.get_true_term() : tm.get_false_term();
    }
    bool ua = !tm.is_interpreted(a->get_symbol()), ub = !tm.is_interpreted(b->get_symbol());
    // An equality between variables, or a variable and a numeral, is already linear, so it is only
    // put in order and the tables are not touched.
    if (is_eq && (ua || na) && (ub || nb)) {
        if (ua && ub) {
            if (a->get_id() > b->get_id()) {
                std::swap(args[0], args[1]);
            }
            return tm.intern_term(f, args);
        }
        if (na) {
            std::swap(args[0], args[1]);
        }
        // Read after the swap, so that this is the variable on whichever side it stood.
        const Term *var = args[0];
        Number v = na ? va : vb;
        if (is_int(tm, var) && !v.is_integer()) {
            return tm.get_false_term();
        }
        return tm.intern_term(f, args);
    }
    static thread_local Reused<EqLeqParts> reused_parts;
    Reused<EqLeqParts>::Lease parts(reused_parts);
    std::vector<const Term *> &atoms = parts->atoms;
    TermNumberMap &coeffs = parts->coeffs;
    Number K;
    bool all_int = true;
    // From here a - b is the sum of the atoms plus K, scaled to integer coefficients without a
    // common factor.
    collect_linear_terms(tm, a, b, true, atoms, coeffs, K, all_int);
    if (atoms.empty()) {
        // The relation has become K = 0 or K <= 0, which is tested on -K.
        Number R = -K;
        bool r = is_eq ? R.is_zero() : R.sign() >= 0;
        return r ? tm.get_true_term() : tm.get_false_term();
    }
    bool flipped = false;
    Number R;
    // The first coefficient is made positive so that a relation and its negated form meet in one
    // term. Negating turns sum <= -K into sum >= K, which flipped records; an equality has no
    // direction to keep.
    if (coeffs[atoms[0]].sign() < 0) {
        for (const Term *u : atoms) {
            coeffs[u].negate();
        }
        R = K;
        flipped = true;
    } else {
        R = -K;
    }
    // Integer atoms with integer coefficients have an integer sum, so a fractional bound can be
    // rounded inwards or refutes an equality. 2x = 3 is false, 2x <= 3 becomes x <= 1, and 3 <= 2x
    // has the bound 3/2 rounded up, as floor plus one, to 2 <= x.
    if (all_int && !R.is_integer()) {
        if (is_eq) {
            return tm.get_false_term();
        }
        R = number_floor(R);
        if (flipped) {
            R += 1;
        }
    }
    if (atoms.size() == 1) {
        // The normalised coefficient of a lone atom is 1 by now, since the common factor was its
        // own size.
        R /= coeffs[atoms[0]];
        const Term *num = tm.make_number(R);
        // A lower bound is written with the numeral on the left, as only <= is available.
        if (flipped && !is_eq) {
            args[0] = num;
            args[1] = atoms[0];
        } else {
            args[0] = atoms[0];
            args[1] = num;
        }
        const Term *atom = tm.intern_term(f, args);
        const ToRealRelation rel =
            is_eq ? ToRealRelation::EQUAL : flipped ? ToRealRelation::AT_LEAST : ToRealRelation::AT_MOST;
        // A null result means that no special form was found and the plain atom stands.
        if (const Term *solved = fp_to_real_against(tm, atom, atoms[0], rel, num)) {
            return solved;
        }
        return atom;
    }
    // x - y against zero is written as x against y, without a sum. When flipped, x - y >= 0
    // becomes y <= x.
    if (atoms.size() == 2 && R.is_zero() && coeffs[atoms[1]] == -coeffs[atoms[0]]) {
        if (flipped && !is_eq) {
            args[0] = atoms[1];
            args[1] = atoms[0];
        } else {
            args[0] = atoms[0];
            args[1] = atoms[1];
        }
        const Term *atom = tm.intern_term(f, args);
        if (const Term *solved = fp_to_real_pair(tm, atom, is_eq)) {
            return solved;
        }
        return atom;
    }
    std::vector<const Term *> &scratch = parts->scratch;
    const Term *s = build_linear_sum(tm, atoms, coeffs, scratch);
    const Term *num = tm.make_number(R);
    if (flipped && !is_eq) {
        args[0] = num;
        args[1] = s;
    } else {
        args[0] = s;
        args[1] = num;
    }
    return tm.intern_term(f, args);
}

const Term *IntModCongrSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    Number m;
    tm.is_int_mod_congr(f, &m);
    Number va, vb, q, r;
    if (numeral_value(tm, args[0], va) && numeral_value(tm, args[1], vb)) {
        (va - vb).divmod(m, q, r);
        return r.is_zero() ? tm.get_true_term() : tm.get_false_term();
    }
    std::vector<const Term *> atoms;
    TermNumberMap coeffs;
    Number K;
    bool all_int = true;
    // No normalising here: dividing by a common factor is wrong modulo m. 2x is congruent to 2
    // modulo 4 for x = 3, but x is not congruent to 1.
    collect_linear_terms(tm, args[0], args[1], false, atoms, coeffs, K, all_int);
    if (atoms.empty()) {
        K.divmod(m, q, r);
        return r.is_zero() ? tm.get_true_term() : tm.get_false_term();
    }
    // The sum is congruent to -K, or its negation to K, so exactly one side changes sign. With
    // modulus 5, 7 against x gives -x + 7, then x against 7, and the remainder 2 is stored.
    if (coeffs[atoms[0]].sign() < 0) {
        for (const Term *u : atoms) {
            coeffs[u].negate();
        }
    } else {
        K.negate();
    }
    K.divmod(m, q, r);
    std::vector<const Term *> scratch;
    const Term *s = build_linear_sum(tm, atoms, coeffs, scratch);
    args[0] = s;
    args[1] = tm.make_number(r);
    return tm.intern_term(f, args);
}

} // namespace drev::termsimpl
