// The circuits of the floating-point operators: comparisons and
// classification, negation, the four arithmetic operations, conversions
// between formats and from and to bit-vectors. Each inexact operation forms
// its exact result (or one with a sticky bit) and leaves rounding to
// round_and_pack.
#include "smt/fp/fp_bv_encoder.h"
#include "smt/fp/fp_bits.h"

namespace drev::fp {


// mode 0 fp.lt, 1 fp.leq, 2 fp.eq. With one NaN pattern, equal encodings are
// equal values except that the two zeros compare equal; the order of
// encodings of one sign is the order of magnitudes.
const Term *FpBvEncoder::compare(int mode, uint64_t e, uint64_t m, const Term *a, const Term *b)
{
    const uint64_t n = e + m;
    const Term *nan = bor(nan_bit(e, m, a), nan_bit(e, m, b));
    const Term *zeros = band(is_zero_bv(ext(a, n - 1, 0)), is_zero_bv(ext(b, n - 1, 0)));
    const Term *same = eq(a, b);
    if (mode == 2) return band(bor(same, zeros), bnot(nan));
    const Term *sa = test(a, n), *sb = test(b, n);
    const Term *differ = bnot(tm_.make_iff(sa, sb));
    const Term *ordered =
        bor(band(sa, tm_.make_bv_ult(b, a)), band(bnot(sa), tm_.make_bv_ult(a, b)));
    const Term *less = bor(band(differ, sa), band(bnot(differ), ordered));
    if (mode == 0) return band(band(less, bnot(nan)), bnot(zeros));
    return band(bnot(nan), bor(less, bor(zeros, same)));
}

const Term *FpBvEncoder::classify(SymbolTag tag, uint64_t e, uint64_t m, const Term *x)
{
    const Unpacked u = unpack(e, m, x);
    switch (tag) {
    case SymbolTag::FP_ISNAN:
        return u.nan;
    case SymbolTag::FP_ISINF:
        return u.inf;
    case SymbolTag::FP_ISZERO:
        return u.zero;
    default:
        return band(is_zero_bv(ext(x, e + m - 1, m)), bnot(is_zero_bv(ext(x, m - 1, 0))));
    }
}

// The sign flips, except for the NaN, which has a single pattern.
const Term *FpBvEncoder::negate(uint64_t e, uint64_t m, const Term *x)
{
    const uint64_t n = e + m;
    Number top;
    Number::shift_left(Number(1), n, top);
    return ite(nan_bit(e, m, x), x, tm_.make_bv_xor(x, num(n + 1, top)));
}

// The operand with the larger exponent keeps its significand; the other is
// shifted down to it with three extra bits, the last one sticky. The sticky
// bit keeps the low bit of the exact sum or difference odd whenever bits
// were lost, so that it rounds like the exact value.
const Term *FpBvEncoder::add_sub(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y,
                                 bool subtract)
{
    const Unpacked X = unpack(e, m, x), Y = unpack(e, m, y);
    const Term *sy = subtract ? bnot(Y.sign) : Y.sign;
    const Term *unlike = bnot(tm_.make_iff(X.sign, sy));
    const Term *nan = bor(bor(X.nan, Y.nan), band(band(X.inf, Y.inf), unlike));
    const Term *inf = bor(X.inf, Y.inf);
    const Term *inf_sign = bor(band(X.inf, X.sign), band(bnot(X.inf), sy));

    const Term *c = tm_.make_bv_sle(Y.exp, X.exp);
    const Term *eb = ite(c, X.exp, Y.exp), *es = ite(c, Y.exp, X.exp);
    const Term *mb = ite(c, X.mant, Y.mant), *ms = ite(c, Y.mant, X.mant);
    const Term *sb = bor(band(c, X.sign), band(bnot(c), sy));
    return add_aligned(e, m, rm, nan, inf, inf_sign, unlike, eb, es, mb, ms, sb);
}

const Term *FpBvEncoder::add_aligned(uint64_t e, uint64_t m, const Term *rm, const Term *nan, const Term *inf,
                                     const Term *inf_sign, const Term *unlike, const Term *eb, const Term *es,
                                     const Term *mb, const Term *ms, const Term *sb)
{
    const Term *a = zext(tm_.make_bv_concat(mb, num(3, 0)), 2);
    const Term *b = tm_.make_bv_concat(ms, num(3, 0));
    b = zext(sticky_shift_right(b, tm_.make_bv_sub(eb, es)), 2);
    const uint64_t w = width(a);
    const Term *r = ite(unlike, tm_.make_bv_sub(a, b), tm_.make_bv_add(a, b));
    const Term *negative = test(r, w - 1);
    const Term *mag = ite(negative, tm_.make_bv_neg(r), r);
    const Term *sign = tm_.make_iff(sb, bnot(negative));
    // An exact zero: of the operands' sign when they agree (both zeros),
    // otherwise +0, or -0 when rounding toward minus infinity.
    const Term *zero_sign = bor(band(unlike, is_rounding(rm, RM_RTN)), band(bnot(unlike), sb));
    const Term *mag_zero = is_zero_bv(mag);
    sign = bor(band(mag_zero, zero_sign), band(bnot(mag_zero), sign));
    sign = bor(band(inf, inf_sign), band(bnot(inf), sign));
    // the top bit of the (width + 5)-bit magnitude weighs 2^(eb + 2)
    const Term *exp = tm_.make_bv_add(sext(eb, 1), num(width(eb) + 1, 2));
    return round_and_pack(rm, e, m, nan, inf, sign, exp, mag);
}

// The operand's significand shifted up to a leading one, with its exponent
// in a width that holds the shift.
void FpBvEncoder::normalized(uint64_t m, const Unpacked &u, const Term *&exp, const Term *&mant)
{
    exp = sext(u.exp, bit_length(m) + 2);
    mant = u.mant;
    normalize(exp, mant);
}

const Term *FpBvEncoder::multiply(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y)
{
    const Unpacked X = unpack(e, m, x), Y = unpack(e, m, y);
    const Term *nan = bor(bor(X.nan, Y.nan), bor(band(X.zero, Y.inf), band(X.inf, Y.zero)));
    const Term *inf = bor(X.inf, Y.inf);
    const Term *sign = bnot(tm_.make_iff(X.sign, Y.sign));
    // Subnormal operands are normalised first (two narrow shifters instead
    // of one over the product): two significands in [1, 2) give a product
    // in [1, 4), with at most one leading zero, whose top bit weighs
    // 2^(ex + ey + 1).
    const Term *ex, *mx, *ey, *my;
    normalized(m, X, ex, mx);
    normalized(m, Y, ey, my);
    const Term *product = tm_.make_bv_mul(zext(mx, m + 1), zext(my, m + 1));
    const Term *exp = tm_.make_bv_add(tm_.make_bv_add(sext(ex, 1), sext(ey, 1)), num(width(ex) + 1, 1));
    return round_and_pack(rm, e, m, nan, inf, sign, exp, product, 1);
}

// Both significands are normalised first, so the quotient of the padded
// dividend has at least m+4 significant bits; the remainder becomes the
// sticky bit.
const Term *FpBvEncoder::divide(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y)
{
    const Unpacked X = unpack(e, m, x), Y = unpack(e, m, y);
    const Term *nan = bor(bor(X.nan, Y.nan), bor(band(X.zero, Y.zero), band(X.inf, Y.inf)));
    const Term *inf = bor(X.inf, Y.zero);
    const Term *zero = bor(X.zero, Y.inf);
    const Term *sign = bnot(tm_.make_iff(X.sign, Y.sign));
    const Term *ex, *mx, *ey, *my;
    normalized(m, X, ex, mx);
    normalized(m, Y, ey, my);
    const Term *dividend = tm_.make_bv_concat(mx, num(m + 4, 0));
    const Term *divisor = zext(my, m + 4);
    const Term *q = tm_.make_bv_udiv(dividend, divisor);
    const Term *rest = tm_.make_bv_urem(dividend, divisor);
    // the quotient lies in (2^(m+3), 2^(m+5)): its low m+5 bits and the
    // sticky bit, with at most one leading zero; the top one weighs
    // 2^(ex - ey)
    const Term *mant = tm_.make_bv_concat(ext(q, m + 4, 0), bit(bnot(is_zero_bv(rest))));
    mant = ite(zero, num(width(mant), 0), mant);
    const Term *exp = tm_.make_bv_sub(ex, ey);
    return round_and_pack(rm, e, m, nan, inf, sign, exp, mant, 1);
}

const Term *FpBvEncoder::cast(uint64_t e1, uint64_t m1, uint64_t e2, uint64_t m2, const Term *rm, const Term *x)
{
    const Unpacked X = unpack(e1, m1, x);
    return round_and_pack(rm, e2, m2, X.nan, X.inf, X.sign, X.exp, X.mant);
}

const Term *FpBvEncoder::from_bv(uint64_t w, uint64_t e, uint64_t m, const Term *rm, const Term *x, bool is_signed)
{
    const Term *sign = is_signed ? test(x, w - 1) : tm_.get_false_term();
    // the most negative value's magnitude 2^(w-1) still fits as unsigned
    const Term *mag = is_signed ? ite(sign, tm_.make_bv_neg(x), x) : x;
    const Term *exp = num(bit_length(w) + 1, int64_t(w - 1));
    const Term *no = tm_.get_false_term();
    return round_and_pack(rm, e, m, no, no, sign, exp, mag);
}

// Every NaN pattern of the bits reads as the one NaN.
const Term *FpBvEncoder::from_ieee_bits(uint64_t e, uint64_t m, const Term *x)
{
    return ite(nan_bit(e, m, x), num(e + m + 1, nan_pattern(e, m)), x);
}

// The value rounded to an integer, when it fits in w bits (signed or
// unsigned). NaN, the
// infinities and values out of range have no result the standard fixes:
// they give a fresh value, the same for equal arguments, as an
// uninterpreted function of the arguments would.
const Term *FpBvEncoder::to_bv(const Term *t, uint64_t e, uint64_t m, uint64_t w, const Term *rm, const Term *x,
                                bool is_signed)
{
    const Unpacked X = unpack(e, m, x);
    // fixed point with two fraction bits: the significand moved by exp+2-m
    const uint64_t ws = std::max(e + 2, bit_length(m) + 2) + 1;
    const Term *shift = tm_.make_bv_sub(tm_.make_bv_add(sext(X.exp, ws - (e + 2)), num(ws, 2)), num(ws, int64_t(m)));
    const Term *left_shift = tm_.make_bv_slt(shift, num(ws, 0));
    const uint64_t wd = w + m + 4;
    const Term *mant = zext(X.mant, wd - (m + 1));
    const Term *up = tm_.make_bv_lshl(mant, clamp_shift(shift, wd));
    const Term *down = sticky_shift_right(mant, tm_.make_bv_neg(shift));
    const Term *fixed = ite(left_shift, down, up);
    const Term *integer = ext(fixed, wd - 1, 2);
    const Term *inc = round_increment(rm, X.sign, test(fixed, 2), test(fixed, 1), test(fixed, 0));
    const Term *mag = tm_.make_bv_add(zext(integer, 1), zext(bit(inc), wd - 2));
    const uint64_t wc = std::max(e + 2, bit_length(w) + 1) + 1;
    const Term *small = tm_.make_bv_slt(sext(X.exp, wc - (e + 2)), num(wc, int64_t(w)));
    Number limit;
    Number::shift_left(Number(1), w - 1, limit);
    const Term *lim = num(wd - 1, limit);
    // signed: -2^(w-1) <= value < 2^(w-1); unsigned: 0 <= value < 2^w, a
    // negative operand only when it rounds to zero
    const Term *fits =
        is_signed ? bor(band(X.sign, tm_.make_bv_ule(mag, lim)), band(bnot(X.sign), tm_.make_bv_ult(mag, lim)))
                  : bor(band(X.sign, is_zero_bv(mag)), band(bnot(X.sign), tm_.make_bv_ult(mag, num(wd - 1, Number::pow2(w)))));
    const Term *in_range = band(band(bnot(X.nan), bnot(X.inf)), band(small, fits));
    const Term *low = ext(mag, w - 1, 0);
    const Term *value = is_signed ? ite(X.sign, tm_.make_bv_neg(low), low) : low;

    const Term *open = open_value(t, tm_.make_bv_type(w), rm, x, in_range);
    return ite(in_range, value, open);
}

const Term *FpBvEncoder::open_value(const Term *t, const Type *sort, const Term *rm, const Term *x,
                                    const Term *in_range)
{
    const char *prefix = tm_.is_bv_type(sort) ? ".fp.bv" : ".fp.real";
    const Term *open = tm_.make_constant(tm_.make_fresh_symbol(prefix + std::to_string(fresh_++), sort));
    std::vector<OpenConversion> &same = open_conversions_[t->get_symbol()];
    for (const OpenConversion &o : same) {
        const Term *args = rm ? band(eq(o.rm, rm), eq(o.x, x)) : eq(o.x, x);
        side_.push_back(bor(bnot(args), eq(o.open, open)));
    }
    same.push_back({rm, x, in_range, open});
    conversion_trail_.push_back(t->get_symbol());
    return open;
}

// A term that is f(2^(E - bias - m)) for the exponent field E of x, a
// chain of if-then-else over the field values (0 and 1 share the exponent
// 1 - bias; the top field, that of NaN and the infinities, takes it too).
const Term *FpBvEncoder::per_field(uint64_t e, uint64_t m, const Term *x,
                                   const std::function<const Term *(const Number &)> &f)
{
    const Term *field = ext(x, e + m - 1, m);
    const int64_t bias = exponent_bias(e);
    auto scale = [&](int64_t exponent) {
        const int64_t k = exponent - int64_t(m);
        Number c = Number::pow2(static_cast<unsigned long>(k < 0 ? -k : k));
        return k < 0 ? c.reciprocal() : c;
    };
    const Term *value = f(scale(1 - bias));
    const uint64_t top = (uint64_t(1) << e) - 1;
    for (uint64_t k = 2; k < top; ++k) value = ite(eq(field, num(e, int64_t(k))), f(scale(int64_t(k) - bias)), value);
    return value;
}

// Finite values only: (-1)^s M 2^(E - m) with the integer significand M
// of the hidden bit and the fraction field, and E the exponent of the
// field (that of the smallest normal for subnormals). The power is a
// constant for each field value, so the sum over the fields is linear in M.
const Term *FpBvEncoder::to_real(const Term *t, uint64_t e, uint64_t m, const Term *x)
{
    const Unpacked X = unpack(e, m, x);
    const Term *mant = tm_.make_int_fromubv(X.mant);
    const Term *value = per_field(e, m, x, [&](const Number &c) { return tm_.make_times(tm_.make_number(c), mant); });
    value = ite(X.sign, tm_.make_times(tm_.make_number(Number(-1)), value), value);
    const Term *finite = bnot(bor(X.nan, X.inf));
    return ite(finite, value, open_value(t, tm_.get_real_type(), nullptr, x, finite));
}

// The rounded value, built from |r| by comparisons, so that once r has a
// value every bit follows from one comparison: the exponent field E of the
// value truncated toward zero is the largest k with |r| >= 2^(k - bias)
// (bounds on |r| alone); A = |r| / 2^(E - bias - m) is |r| in units of that
// field's step (that of the smallest normal for the subnormals), and the
// truncated integer significand M = floor(A) is found from its top bit
// down, bit j set when A >= (the bits above) + 2^j. Past the largest finite
// value the truncation is that value. The rounded magnitude is the
// truncated one or the next one up, which the increment of its bits gives
// (into the next binade, or to infinity past the largest finite value):
//   toward zero     never
//   away from zero  when inexact (A > M), and always past the range
//   ties to even    when A - M > 1/2, or = 1/2 with M odd; past the range
//   ties away       when A - M >= 1/2; past the range
// The modes toward the infinities are toward zero for one sign and away
// from it for the other. The sign is that of r (0 gives +0).
const Term *FpBvEncoder::from_real(uint64_t e, uint64_t m, const Term *rm, const Term *r)
{
    const uint64_t n = e + m;
    auto real = [&](const Number &c) { return tm_.make_number(c); };
    auto times = [&](const Number &c, const Term *v) { return tm_.make_times(real(c), v); };
    auto le = [&](const Term *a, const Term *b) { return tm_.make_leq(a, b); };
    auto lt = [&](const Term *a, const Term *b) { return bnot(tm_.make_leq(b, a)); };
    auto p2 = [](int64_t k) {
        const Number c = Number::pow2(static_cast<unsigned long>(k < 0 ? -k : k));
        return k < 0 ? c.reciprocal() : c;
    };

    const Term *negative = lt(r, real(Number(0)));
    const Term *a = ite(negative, times(Number(-1), r), r);
    const int64_t bias = exponent_bias(e);
    const uint64_t top = (uint64_t(1) << e) - 1;
    // the field and the scaled magnitude, by the binade |r| lies in
    const Term *field = num(e, 0);
    const Term *scaled = times(p2(int64_t(m) - (1 - bias)), a);
    for (uint64_t k = 1; k < top; ++k) {
        const Term *in = le(real(p2(int64_t(k) - bias)), a);
        field = ite(in, num(e, int64_t(k)), field);
        scaled = ite(in, times(p2(int64_t(m) - (int64_t(k) - bias)), a), scaled);
    }
    // the truncated significand, top bit first
    const Term *prefix = real(Number(0));
    std::vector<const Term *> bits(m + 1);
    for (uint64_t j = m + 1; j-- > 0;) {
        bits[j] = le(tm_.make_plus(prefix, real(p2(int64_t(j)))), scaled);
        prefix = tm_.make_plus(prefix, ite(bits[j], real(p2(int64_t(j))), real(Number(0))));
    }
    const Term *fraction = bit(bits[m - 1]);
    for (uint64_t j = m - 1; j-- > 0;) fraction = tm_.make_bv_concat(fraction, bit(bits[j]));
    const Term *beyond = le(real(p2(bias + 1)), a);
    const Term *truncated =
        ite(beyond, num(n, Number::pow2(static_cast<unsigned long>(n)) - Number::pow2(static_cast<unsigned long>(m)) - Number(1)),
            tm_.make_bv_concat(field, fraction));
    const Term *rest = tm_.make_plus(scaled, times(Number(-1), prefix)); // A - M, in [0, 1) within the range
    const Number half = Number(1) / Number(2);
    const Term *inexact = bor(beyond, lt(real(Number(0)), rest));
    const Term *ties_even =
        bor(beyond, bor(lt(real(half), rest), band(tm_.make_equal(rest, real(half)), bits[0])));
    const Term *ties_away = bor(beyond, le(real(half), rest));
    const Term *up = bor(band(is_rounding(rm, RM_RTP), bnot(negative)), band(is_rounding(rm, RM_RTN), negative));
    const Term *inc = bor(band(is_rounding(rm, RM_RNE), ties_even),
                          bor(band(is_rounding(rm, RM_RNA), ties_away), band(up, inexact)));
    const Term *magnitude = tm_.make_bv_add(truncated, zext(bit(inc), n - 1));
    return tm_.make_bv_concat(bit(negative), magnitude);
}

} // namespace drev::fp
