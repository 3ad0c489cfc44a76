// Constant folding of the floating-point operators.
#include <utility>

#include "smt/simplify/simplifiers.h"
#include "smt/utils/ieee_float.h"

namespace drev::termsimpl {

namespace {

// The rounding code of a rounding-mode constant, or -1.
int rounding_code(const TermManager &tm, const Term *r)
{
    return tm.fprounding_code(r->get_symbol());
}

// True when `bits` is a NaN pattern of format (e, m).
bool is_nan_pattern(const Number &bits, uint64_t e, uint64_t m)
{
    for (uint64_t i = m; i < e + m; ++i) {
        if (!bits.test_bit(i)) {
            return false;
        }
    }
    return !bv_truncate(bits, m).is_zero();
}

// The floating-point numeral of a pattern; every NaN pattern becomes the one
// NaN numeral of the format, the only NaN the value type accepts.
const Term *fp_numeral(TermManager &tm, const Number &bits, uint64_t e, uint64_t m)
{
    if (is_nan_pattern(bits, e, m)) {
        return tm.make_fp_nan(e, m);
    }
    return tm.make_fp_number(bits, e, m);
}

// The value of a floating-point numeral of format (e, m).
bool fp_value(const TermManager &tm, const Term *t, uint64_t e, uint64_t m, IEEEFloat &out)
{
    Number bits;
    if (!tm.get_number(t->get_symbol(), &bits)) {
        return false;
    }
    if (is_nan_pattern(bits, e, m)) {
        out = IEEEFloat(e, m, 0);
        out.set_nan();
        return true;
    }
    out = IEEEFloat::from_bits(bits, e, m);
    return true;
}

bool fp_format_of(const TermManager &tm, const Term *t, uint64_t &e, uint64_t &m)
{
    return tm.is_fp_type(t->get_type(), &e, &m);
}

const Term *ordered(TermManager &tm, const Symbol *f, Args &args, size_t i)
{
    if (args[i]->get_id() > args[i + 1]->get_id()) {
        std::swap(args[i], args[i + 1]);
    }
    return tm.intern_term(f, args);
}

const Term *boolean(const TermManager &tm, bool v) { return v ? tm.get_true_term() : tm.get_false_term(); }

template <class Pred>
const Term *classify(TermManager &tm, const Symbol *f, Args &args, Pred pred)
{
    uint64_t e = 0, m = 0;
    fp_format_of(tm, args[0], e, m);
    IEEEFloat x;
    if (!fp_value(tm, args[0], e, m, x)) {
        return tm.intern_term(f, args);
    }
    return boolean(tm, pred(x));
}

template <class Pred>
const Term *compare(TermManager &tm, const Args &args, Pred pred)
{
    uint64_t e = 0, m = 0;
    fp_format_of(tm, args[0], e, m);
    IEEEFloat x, y;
    if (!fp_value(tm, args[0], e, m, x) || !fp_value(tm, args[1], e, m, y)) {
        return nullptr;
    }
    return boolean(tm, pred(x, y));
}

} // namespace

const Term *fold_fp_arith(SymbolTag tag, TermManager &tm, uint64_t e, uint64_t m, const Term *r, const Term *x,
                          const Term *y)
{
    int code = rounding_code(tm, r);
    IEEEFloat X, Y;
    if (code < 0 || !fp_value(tm, x, e, m, X) || !fp_value(tm, y, e, m, Y)) {
        return nullptr;
    }
    X.set_rounding_mode(static_cast<unsigned>(code));
    switch (tag) {
    case SymbolTag::FP_ADD: X.add(Y); break;
    case SymbolTag::FP_SUB: X.sub(Y); break;
    case SymbolTag::FP_MUL: X.mul(Y); break;
    case SymbolTag::FP_DIV: X.div(Y); break;
    default: return nullptr;
    }
    return fp_numeral(tm, X.get_bits(), e, m);
}

#define FP_ARITH(Class, recog, tag, commutative)                                                                       \
    const Term *Class::simplify(TermManager &tm, const Symbol *f, Args &args)                                          \
    {                                                                                                                  \
        uint64_t e = 0, m = 0;                                                                                         \
        tm.recog(f, &e, &m);                                                                                           \
        if (const Term *r = fold_fp_arith(SymbolTag::tag, tm, e, m, args[0], args[1], args[2])) {                      \
            return r;                                                                                                  \
        }                                                                                                              \
        return commutative ? ordered(tm, f, args, 1) : tm.intern_term(f, args);                                        \
    }

FP_ARITH(FpAddSimpl, is_fp_add, FP_ADD, true)
FP_ARITH(FpSubSimpl, is_fp_sub, FP_SUB, false)
FP_ARITH(FpMulSimpl, is_fp_mul, FP_MUL, true)
FP_ARITH(FpDivSimpl, is_fp_div, FP_DIV, false)

#undef FP_ARITH

const Term *FpSqrtSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_sqrt(f, &e, &m);
    int code = rounding_code(tm, args[0]);
    IEEEFloat x;
    if (code < 0 || !fp_value(tm, args[1], e, m, x)) {
        return tm.intern_term(f, args);
    }
    x.set_rounding_mode(static_cast<unsigned>(code));
    x.sqrt();
    return fp_numeral(tm, x.get_bits(), e, m);
}

const Term *FpRemSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_rem(f, &e, &m);
    IEEEFloat x, y;
    if (!fp_value(tm, args[0], e, m, x) || !fp_value(tm, args[1], e, m, y)) {
        return tm.intern_term(f, args);
    }
    x.rem(y);
    return fp_numeral(tm, x.get_bits(), e, m);
}

const Term *FpFmaSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_fma(f, &e, &m);
    int code = rounding_code(tm, args[0]);
    IEEEFloat x, y, z;
    if (code < 0 || !fp_value(tm, args[1], e, m, x) || !fp_value(tm, args[2], e, m, y) ||
        !fp_value(tm, args[3], e, m, z)) {
        return tm.intern_term(f, args);
    }
    x.set_rounding_mode(static_cast<unsigned>(code));
    x.fma(y, z);
    return fp_numeral(tm, x.get_bits(), e, m);
}

// the value of a finite numeral; NaN and the infinities have none the
// standard fixes
const Term *FpToRealSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_to_real(f, &e, &m);
    IEEEFloat x;
    if (!fp_value(tm, args[0], e, m, x) || x.is_nan() || x.is_inf()) {
        return tm.intern_term(f, args);
    }
    return tm.make_number(x.to_number());
}

namespace {

// The format of t when it is (fp.to_real x), with x.
const Term *to_real_arg(TermManager &tm, const Term *t, uint64_t &e, uint64_t &m)
{
    return t->get_arity() == 1 && tm.is_fp_to_real(t->get_symbol(), &e, &m) ? t->get_arg(0) : nullptr;
}

// The x of (ite g k (fp.to_real x)) when g says x is NaN or infinite (the
// guard that keeps an unspecified value out): in the else branch x is
// finite. Null for any other guard.
const Term *finite_in_else(TermManager &tm, const Term *g, const Term *u)
{
    uint64_t e = 0, m = 0;
    const Term *x = to_real_arg(tm, u, e, m);
    if (!x) return nullptr;
    const Term *nan = tm.make_fp_isnan(x), *inf = tm.make_fp_isinf(x);
    return g == tm.make_or(nan, inf) || g == tm.make_or(inf, nan) ? x : nullptr;
}

const Term *against(TermManager &tm, const Term *atom, const Term *t, ToRealRelation rel, const Term *bound,
                    const Term *known_finite)
{
    Number r;
    if (!tm.get_number(bound->get_symbol(), &r)) {
        return nullptr;
    }
    // (ite g k (fp.to_real x)), the value guarded from NaN and the
    // infinities: each side on its own, the constant one decided now
    if (tm.is_term_ite(t->get_symbol())) {
        const Term *g = t->get_arg(0);
        Number k;
        for (int side = 1; side <= 2; ++side) {
            const Term *c = t->get_arg(side), *u = t->get_arg(3 - side);
            uint64_t e = 0, m = 0;
            if (!tm.get_number(c->get_symbol(), &k) || !to_real_arg(tm, u, e, m)) {
                continue;
            }
            const bool c_holds = rel == ToRealRelation::EQUAL ? k == r : rel == ToRealRelation::AT_MOST ? k <= r : r <= k;
            Args pair = rel == ToRealRelation::AT_LEAST ? Args{bound, u} : Args{u, bound};
            const Term *u_atom = tm.intern_term(atom->get_symbol(), pair);
            const Term *u_holds = against(tm, u_atom, u, rel, bound, side == 1 ? finite_in_else(tm, g, u) : nullptr);
            const Term *when_c = side == 1 ? g : tm.make_not(g);
            return tm.make_or(tm.make_and(when_c, c_holds ? tm.get_true_term() : tm.get_false_term()),
                              tm.make_and(tm.make_not(when_c), u_holds));
        }
        return nullptr;
    }
    uint64_t e = 0, m = 0;
    const Term *x = to_real_arg(tm, t, e, m);
    if (!x) {
        return nullptr;
    }
    const Term *holds = nullptr;
    if (rel == ToRealRelation::EQUAL) {
        if (r.is_zero()) {
            holds = tm.make_fp_iszero(x);
        } else {
            // r is a value of the format when rounding it loses nothing
            const Term *c = tm.make_fp_from_rational(r, e, m, tm.make_fprounding_even());
            IEEEFloat v;
            if (!fp_value(tm, c, e, m, v)) {
                return nullptr;
            }
            const bool exact = !v.is_nan() && !v.is_inf() && v.to_number() == r;
            holds = exact ? tm.make_equal(x, c) : tm.get_false_term();
        }
    } else if (rel == ToRealRelation::AT_MOST) {
        // past the range the rounding gives an infinity, which compares
        // with finite values as the bound would
        holds = tm.make_fp_le(x, tm.make_fp_from_rational(r, e, m, tm.make_fprounding_minus_inf()));
    } else {
        holds = tm.make_fp_le(tm.make_fp_from_rational(r, e, m, tm.make_fprounding_plus_inf()), x);
    }
    // in both polarities: for a finite x the atom is decided by the bits;
    // the atom itself stays for the NaN and the infinities, whose real
    // value is left open, unless a guard says x is finite
    if (x == known_finite) return holds;
    const Term *finite = tm.make_not(tm.make_or(tm.make_fp_isnan(x), tm.make_fp_isinf(x)));
    return tm.make_or(tm.make_and(finite, holds), tm.make_and(tm.make_not(finite), atom));
}

// (<= a b) or (= a b), of the symbol f, for sides that are each a numeral,
// an fp.to_real or a guarded choice (ite g k (fp.to_real x)). fa and fb are
// the arguments known finite on each side.
const Term *relate(TermManager &tm, const Symbol *f, const Term *a, const Term *b, bool is_eq, const Term *fa,
                   const Term *fb)
{
    Number ka, kb;
    const bool na = tm.get_number(a->get_symbol(), &ka), nb = tm.get_number(b->get_symbol(), &kb);
    if (na && nb) {
        return (is_eq ? ka == kb : ka <= kb) ? tm.get_true_term() : tm.get_false_term();
    }
    Args ab{a, b};
    const Term *atom = tm.intern_term(f, ab);
    if (na || nb) {
        const Term *t = na ? b : a;
        const ToRealRelation rel = is_eq ? ToRealRelation::EQUAL : na ? ToRealRelation::AT_LEAST : ToRealRelation::AT_MOST;
        const Term *r = against(tm, atom, t, rel, na ? a : b, na ? fb : fa);
        return r ? r : atom;
    }
    // a choice on either side: each of its branches on its own
    for (int which = 0; which < 2; ++which) {
        const Term *t = which == 0 ? a : b;
        if (!tm.is_term_ite(t->get_symbol())) continue;
        const Term *g = t->get_arg(0), *then = t->get_arg(1), *other = t->get_arg(2);
        const Term *known = tm.get_number(then->get_symbol(), &ka) ? finite_in_else(tm, g, other) : nullptr;
        auto with = [&](const Term *branch, const Term *finite) {
            return which == 0 ? relate(tm, f, branch, b, is_eq, finite, fb) : relate(tm, f, a, branch, is_eq, fa, finite);
        };
        return tm.make_or(tm.make_and(g, with(then, nullptr)), tm.make_and(tm.make_not(g), with(other, known)));
    }
    uint64_t ea = 0, ma = 0, eb = 0, mb = 0;
    const Term *x = to_real_arg(tm, a, ea, ma), *y = to_real_arg(tm, b, eb, mb);
    if (!x || !y || x != fa || y != fb) return atom;
    // Finite values of one format compare as their reals do (the zeros of
    // both signs are equal in both orders); a format whose every value the
    // other holds is converted into it first, which loses nothing.
    if (ea <= eb && ma <= mb) {
        if (ea != eb || ma != mb) x = tm.make_fp_cast(eb, mb, tm.make_fprounding_even(), x);
    } else if (eb <= ea && mb <= ma) {
        y = tm.make_fp_cast(ea, ma, tm.make_fprounding_even(), y);
    } else {
        return atom;
    }
    return is_eq ? tm.make_fp_equal(x, y) : tm.make_fp_le(x, y);
}

// (ite g k (fp.to_real x)) with g saying x is NaN or infinite
bool guarded_to_real(TermManager &tm, const Term *t)
{
    Number k;
    return tm.is_term_ite(t->get_symbol()) && tm.get_number(t->get_arg(1)->get_symbol(), &k) &&
           finite_in_else(tm, t->get_arg(0), t->get_arg(2));
}

} // namespace

const Term *fp_to_real_against(TermManager &tm, const Term *atom, const Term *t, ToRealRelation rel, const Term *bound)
{
    return against(tm, atom, t, rel, bound, nullptr);
}

const Term *fp_to_real_pair(TermManager &tm, const Term *atom, bool is_eq)
{
    const Term *a = atom->get_arg(0), *b = atom->get_arg(1);
    if (!guarded_to_real(tm, a) || !guarded_to_real(tm, b)) return nullptr;
    return relate(tm, atom->get_symbol(), a, b, is_eq, nullptr, nullptr);
}

// a rational under a rounding-mode constant
const Term *FpFromRealSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_from_real(f, &e, &m);
    Number q;
    if (rounding_code(tm, args[0]) < 0 || !tm.get_number(args[1]->get_symbol(), &q)) {
        return tm.intern_term(f, args);
    }
    return tm.make_fp_from_rational(q, e, m, args[0]);
}

const Term *FpNegSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_neg(f, &e, &m);
    IEEEFloat x;
    if (!fp_value(tm, args[0], e, m, x)) {
        return tm.intern_term(f, args);
    }
    x.negate();
    return fp_numeral(tm, x.get_bits(), e, m);
}

const Term *fp_equal_to_nan(TermManager &tm, const Term *a, const Term *b)
{
    uint64_t e = 0, m = 0;
    if (!tm.is_fp_type(a->get_type(), &e, &m)) return nullptr;
    Number bits;
    for (auto [t, other] : {std::make_pair(a, b), std::make_pair(b, a)})
        if (tm.get_number(t->get_symbol(), &bits) && is_nan_pattern(bits, e, m)) return tm.make_fp_isnan(other);
    return nullptr;
}

const Term *FpCastSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e1 = 0, m1 = 0, e2 = 0, m2 = 0;
    tm.is_fp_cast(f, &e1, &m1, &e2, &m2);
    // a conversion into the operand's own format is exact in every mode
    if (e1 == e2 && m1 == m2) return args[1];
    int code = rounding_code(tm, args[0]);
    IEEEFloat x;
    if (code < 0 || !fp_value(tm, args[1], e1, m1, x)) {
        return tm.intern_term(f, args);
    }
    x.set_rounding_mode(static_cast<unsigned>(code));
    x.convert(e2, m2);
    return fp_numeral(tm, x.get_bits(), e2, m2);
}

const Term *FpEqSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    if (const Term *r = compare(tm, args, [](const IEEEFloat &x, const IEEEFloat &y) { return x == y; })) {
        return r;
    }
    return ordered(tm, f, args, 0);
}

const Term *FpLtSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *r = compare(tm, args, [](const IEEEFloat &x, const IEEEFloat &y) { return x < y; });
    return r ? r : tm.intern_term(f, args);
}

const Term *FpLeSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    const Term *r = compare(tm, args, [](const IEEEFloat &x, const IEEEFloat &y) { return x <= y; });
    return r ? r : tm.intern_term(f, args);
}

const Term *FpIsNaNSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    return classify(tm, f, args, [](const IEEEFloat &x) { return x.is_nan(); });
}

const Term *FpIsInfSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    return classify(tm, f, args, [](const IEEEFloat &x) { return x.is_inf(); });
}

const Term *FpIsZeroSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    return classify(tm, f, args, [](const IEEEFloat &x) { return x.is_zero(); });
}

const Term *FpIsSubnormalSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    return classify(tm, f, args, [](const IEEEFloat &x) { return x.is_subnormal(); });
}

const Term *FpFromIEEEBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_from_ieeebv(f, &e, &m);
    Number n;
    if (!numeral_value(tm, args[0], n)) {
        return tm.intern_term(f, args);
    }
    return fp_numeral(tm, n, e, m);
}

const Term *FpAsIEEEBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0;
    tm.is_fp_as_ieeebv(f, &e, &m);
    Number n;
    if (!numeral_value(tm, args[0], n)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(n, e + m + 1);
}

namespace {

const Term *from_integer(TermManager &tm, const Symbol *f, Args &args, bool is_signed)
{
    uint64_t w = 0, e = 0, m = 0;
    if (is_signed) {
        tm.is_fp_from_sbv(f, &w, &e, &m);
    } else {
        tm.is_fp_from_ubv(f, &w, &e, &m);
    }
    int code = rounding_code(tm, args[0]);
    Number n;
    if (code < 0 || !numeral_value(tm, args[1], n)) {
        return tm.intern_term(f, args);
    }
    if (is_signed && w > 0 && n.test_bit(w - 1)) {
        n -= Number::pow2(w);
    }
    IEEEFloat x(n, e, m, static_cast<unsigned>(code));
    return fp_numeral(tm, x.get_bits(), e, m);
}

} // namespace

const Term *FpFromSBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    return from_integer(tm, f, args, true);
}

const Term *FpFromUBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    return from_integer(tm, f, args, false);
}

namespace {

// The exact value q rounded to an integer under rounding code `code`.
Number round_to_integer(const Number &q, int code)
{
    const mpz_class n = q.get_num(), d = q.get_den();
    mpz_class t;
    mpz_tdiv_q(t.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    const mpz_class rest = n - t * d;
    if (rest != 0) {
        const bool negative = n < 0;
        const int half = cmp(2 * abs(rest), d);
        bool away = false;
        // the codes: 0 to nearest (ties to even), 1 toward zero, 2 toward
        // +oo, 3 toward -oo, 4 to nearest (ties away from zero)
        if (code == 0) away = half > 0 || (half == 0 && mpz_odd_p(t.get_mpz_t()));
        if (code == 2) away = !negative;
        if (code == 3) away = negative;
        if (code == 4) away = half >= 0;
        if (away) t += negative ? -1 : 1;
    }
    return Number(t, mpz_class(1));
}

} // namespace

// Folds only a value whose rounded integer fits in the width (signed, or
// unsigned for the unsigned conversion): for NaN, the infinities and values
// out of range the result is left open, so the term stays (a fixed value
// would decide formulas that hold for some value but not for that one).
const Term *FpToBvSimpl::simplify(TermManager &tm, const Symbol *f, Args &args)
{
    uint64_t e = 0, m = 0, w = 0;
    const bool is_unsigned = tm.is_fp_to_ubv(f, &e, &m, &w);
    if (!is_unsigned) tm.is_fp_to_bv(f, &e, &m, &w);
    int code = rounding_code(tm, args[0]);
    IEEEFloat x;
    if (code < 0 || w == 0 || !fp_value(tm, args[1], e, m, x) || x.is_nan() || x.is_inf()) {
        return tm.intern_term(f, args);
    }
    const Number i = round_to_integer(x.to_number(), code);
    const Number low = is_unsigned ? Number(0) : Number(0) - Number::pow2(w - 1);
    const Number limit = Number::pow2(is_unsigned ? w : w - 1);
    if (i < low || !(i < limit)) {
        return tm.intern_term(f, args);
    }
    return tm.make_bv_number(bv_unsigned(i, w), w);
}

} // namespace drev::termsimpl
