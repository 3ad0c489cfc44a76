// Unpacking of encodings and the shared back end of every inexact operation:
// normalisation, the step into the subnormal range, rounding under a
// rounding mode, overflow and packing.
#include "smt/fp/fp_bv_encoder.h"
#include "smt/fp/fp_bits.h"

namespace drev::fp {


const Term *FpBvEncoder::nan_bit(uint64_t e, uint64_t m, const Term *x)
{
    const uint64_t n = e + m;
    return band(eq(ext(x, n - 1, m), num(e, low_ones(e))), bnot(is_zero_bv(ext(x, m - 1, 0))));
}

FpBvEncoder::Unpacked FpBvEncoder::unpack(uint64_t e, uint64_t m, const Term *x)
{
    const uint64_t n = e + m;
    Unpacked u;
    const Term *field = ext(x, n - 1, m);
    const Term *frac = ext(x, m - 1, 0);
    const Term *field_zero = is_zero_bv(field);
    const Term *field_ones = eq(field, num(e, low_ones(e)));
    const Term *frac_zero = is_zero_bv(frac);
    u.sign = test(x, n);
    u.nan = band(field_ones, bnot(frac_zero));
    u.inf = band(field_ones, frac_zero);
    u.zero = band(field_zero, frac_zero);
    u.mant = tm_.make_bv_concat(bit(bnot(field_zero)), frac);
    // a subnormal number has the exponent of the smallest normal one
    const int64_t bias = exponent_bias(e);
    u.exp = ite(field_zero, num(e + 2, 1 - bias), tm_.make_bv_sub(zext(field, 2), num(e + 2, bias)));
    return u;
}

const Term *FpBvEncoder::is_rounding(const Term *rm, unsigned code) { return eq(rm, rounding_code(code)); }

const Term *FpBvEncoder::round_increment(const Term *rm, const Term *sign, const Term *last, const Term *round,
                                         const Term *sticky)
{
    const Term *inexact = bor(round, sticky);
    const Term *inc = band(is_rounding(rm, RM_RNE), band(round, bor(last, sticky)));
    inc = bor(inc, band(is_rounding(rm, RM_RTP), band(bnot(sign), inexact)));
    inc = bor(inc, band(is_rounding(rm, RM_RTN), band(sign, inexact)));
    inc = bor(inc, band(is_rounding(rm, RM_RNA), round));
    return inc;
}

// Binary search for the leading one: at each stage, from the largest power
// of two below the width down to 1, a significand whose top s bits are all
// zero moves up by s. The stages add up to any count below the width.
void FpBvEncoder::normalize(const Term *&exp, const Term *&mant, uint64_t limit)
{
    const uint64_t w = width(mant);
    const uint64_t we = width(exp);
    if (limit > 0) {
        for (uint64_t i = 0; i < limit && w > 1; ++i) {
            const Term *top_zero = bnot(test(mant, w - 1));
            mant = ite(top_zero, tm_.make_bv_concat(ext(mant, w - 2, 0), num(1, 0)), mant);
            exp = ite(top_zero, tm_.make_bv_sub(exp, num(we, 1)), exp);
        }
        return;
    }
    uint64_t s = 1;
    while (s * 2 <= w - 1) s *= 2;
    for (; s >= 1 && w > 1; s /= 2) {
        const Term *top_zero = is_zero_bv(ext(mant, w - 1, w - s));
        mant = ite(top_zero, tm_.make_bv_concat(ext(mant, w - 1 - s, 0), num(s, 0)), mant);
        exp = ite(top_zero, tm_.make_bv_sub(exp, num(we, int64_t(s))), exp);
        if (s == 1) break;
    }
}

const Term *FpBvEncoder::sticky_shift_right(const Term *x, const Term *amount)
{
    const uint64_t w = width(x);
    const Term *a = clamp_shift(amount, w);
    const Term *shifted = tm_.make_bv_lshr(x, a);
    // the bits below the amount, by a mask: a shifter of a constant costs
    // far less than shifting the result back
    const Term *ones = num(w, low_ones(w));
    const Term *below = tm_.make_bv_and(x, tm_.make_bv_not(tm_.make_bv_lshl(ones, a)));
    const Term *lost = bnot(is_zero_bv(below));
    return tm_.make_bv_or(shifted, zext(bit(lost), w - 1));
}

const Term *FpBvEncoder::round_and_pack(const Term *rm, uint64_t e, uint64_t m, const Term *nan, const Term *inf,
                                        const Term *sign, const Term *exp, const Term *mant, uint64_t limit)
{
    const uint64_t n = e + m;
    uint64_t wm = width(mant);
    const uint64_t we = width(exp);
    // Wide enough for the normalisation shift and for both range tests to
    // see the exact exponent.
    const uint64_t W = std::max(we, e + 1) + bit_length(wm) + 2;
    exp = sext(exp, W - we);
    const Term *zero_in = is_zero_bv(mant);
    // a guard and a round position below the kept bits, exactly zero
    if (wm < m + 3) {
        mant = tm_.make_bv_concat(mant, num(m + 3 - wm, 0));
        wm = m + 3;
    }
    normalize(exp, mant, limit);
    // Only the kept bits and the round bit matter beyond whether anything
    // below them is set: the rest folds into one sticky bit, which no
    // later shift moves into the round position.
    if (wm > m + 3) {
        const Term *low = bit(bnot(is_zero_bv(ext(mant, wm - m - 3, 0))));
        mant = tm_.make_bv_concat(ext(mant, wm - 1, wm - m - 2), low);
        wm = m + 3;
    }

    // below the normal range: shift down to the smallest exponent, keeping
    // what falls out as a sticky bit
    const int64_t bias = exponent_bias(e);
    const Term *emin = num(W, 1 - bias);
    const Term *tiny = tm_.make_bv_slt(exp, emin);
    mant = ite(tiny, sticky_shift_right(mant, tm_.make_bv_sub(emin, exp)), mant);
    exp = ite(tiny, emin, exp);

    // round to m+1 bits
    const Term *kept = ext(mant, wm - 1, wm - m - 1);
    const Term *last = test(mant, wm - m - 1);
    const Term *round = test(mant, wm - m - 2);
    const Term *sticky = bnot(is_zero_bv(ext(mant, wm - m - 3, 0)));
    const Term *inc = round_increment(rm, sign, last, round, sticky);
    const Term *sum = tm_.make_bv_add(zext(kept, 1), zext(bit(inc), m + 1));
    const Term *carry = test(sum, m + 1);
    const Term *sig = ite(carry, ext(sum, m + 1, 1), ext(sum, m, 0));
    exp = ite(carry, tm_.make_bv_add(exp, num(W, 1)), exp);

    // a subnormal result that rounded up into the hidden bit is the smallest
    // normal number: the hidden bit decides the exponent field
    const Term *hidden = test(sig, m);
    const Term *too_large = band(hidden, tm_.make_bv_slt(num(W, bias), exp));
    const Term *field = ite(hidden, ext(tm_.make_bv_add(exp, num(W, bias)), e - 1, 0), num(e, 0));
    const Term *sbit = bit(sign);
    const Term *finite = tm_.make_bv_concat(sbit, tm_.make_bv_concat(field, ext(sig, m - 1, 0)));

    Number inf_bits;
    Number::shift_left(low_ones(e), m, inf_bits);
    Number max_bits;
    Number::shift_left(low_ones(e - 1), m + 1, max_bits);
    max_bits += low_ones(m);
    const Term *infinity = tm_.make_bv_concat(sbit, num(n, inf_bits));
    const Term *largest = tm_.make_bv_concat(sbit, num(n, max_bits));
    // rounding away from the largest finite number gives the infinity
    const Term *to_inf = bor(bor(is_rounding(rm, RM_RNE), is_rounding(rm, RM_RNA)),
                             bor(band(is_rounding(rm, RM_RTP), bnot(sign)), band(is_rounding(rm, RM_RTN), sign)));
    const Number nan_bits = nan_pattern(e, m);

    const Term *r = ite(too_large, ite(to_inf, infinity, largest), finite);
    r = ite(zero_in, tm_.make_bv_concat(sbit, num(n, 0)), r);
    r = ite(inf, infinity, r);
    return ite(nan, num(n + 1, nan_bits), r);
}

} // namespace drev::fp
