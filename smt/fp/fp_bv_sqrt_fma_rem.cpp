// The circuits of the square root, the fused multiply-add and the
// remainder. The root and the fused operation form an exact result (or one
// with a sticky bit) and leave rounding to round_and_pack, as the four
// arithmetic operations do; the remainder is always exact.
#include "smt/fp/fp_bv_encoder.h"
#include "smt/fp/fp_bits.h"

namespace drev::fp {

namespace {

// if-then-else of Boolean terms (the term if-then-else takes no Booleans)
const Term *choose(TermManager &tm, const Term *c, const Term *a, const Term *b)
{
    return tm.make_or(tm.make_and(c, a), tm.make_and(tm.make_not(c), b));
}

} // namespace

// The significand is normalised and, with an odd exponent, doubled, so
// that the root of M * 2^(E - m) is the root of an integer radicand times
// 2^(E/2): M * 2^(m+6) has 2m+8 bits and a root of m+4, found two radicand
// bits at a time by the restoring digit recurrence; a remainder left over
// is the sticky bit.
const Term *FpBvEncoder::square_root(uint64_t e, uint64_t m, const Term *rm, const Term *x)
{
    const Unpacked X = unpack(e, m, x);
    const Term *nan = bor(X.nan, band(X.sign, bnot(X.zero)));
    const Term *ex, *mx;
    normalized(m, X, ex, mx);
    const uint64_t we = width(ex);
    const Term *odd = test(ex, 0);
    const Term *M = ite(odd, tm_.make_bv_concat(mx, num(1, 0)), zext(mx, 1));
    const Term *even_exp = ite(odd, tm_.make_bv_sub(ex, num(we, 1)), ex);
    const Term *exp = sext(ext(even_exp, we - 1, 1), 1);
    const Term *radicand = tm_.make_bv_concat(M, num(m + 6, 0));
    // after the j-th step the root has j bits and the remainder is at most
    // twice the root: m+8 bits hold the remainder shifted by two
    const uint64_t W = m + 8;
    const Term *rest = num(W, 0), *root = num(W, 0);
    for (uint64_t i = m + 4; i-- > 0;) {
        rest = tm_.make_bv_concat(ext(rest, W - 3, 0), ext(radicand, 2 * i + 1, 2 * i));
        const Term *trial = tm_.make_bv_concat(ext(root, W - 3, 0), num(2, 1));
        const Term *fits = bnot(tm_.make_bv_ult(rest, trial));
        rest = ite(fits, tm_.make_bv_sub(rest, trial), rest);
        root = tm_.make_bv_concat(ext(root, W - 2, 0), bit(fits));
    }
    const Term *mant = tm_.make_bv_concat(ext(root, m + 3, 0), bit(bnot(is_zero_bv(rest))));
    return round_and_pack(rm, e, m, nan, X.inf, X.sign, exp, mant, 1);
}

// x * y + z with one rounding. The exact product (2m+2 bits, normalised to
// a leading one) and z (normalised, widened to the same width) are added as
// add_sub adds two operands: the one with the larger exponent keeps its
// significand, the other is shifted down to it with three extra bits, the
// last one sticky (add_aligned). A zero product or a zero z never takes the larger
// exponent, so that the other operand comes through unshifted.
const Term *FpBvEncoder::fused_multiply_add(uint64_t e, uint64_t m, const Term *rm, const Term *x, const Term *y,
                                            const Term *z)
{
    const Unpacked X = unpack(e, m, x), Y = unpack(e, m, y), Z = unpack(e, m, z);
    const Term *ps = bnot(tm_.make_iff(X.sign, Y.sign));
    const Term *pinf = bor(X.inf, Y.inf);
    const Term *pzero = bor(X.zero, Y.zero);
    const Term *unlike = bnot(tm_.make_iff(ps, Z.sign));
    const Term *nan = bor(bor(X.nan, bor(Y.nan, Z.nan)), bor(band(X.inf, Y.zero), band(X.zero, Y.inf)));
    nan = bor(nan, band(band(pinf, Z.inf), unlike));
    const Term *inf = bor(pinf, Z.inf);
    const Term *inf_sign = choose(tm_, pinf, ps, Z.sign);

    const Term *ex, *mx, *ey, *my, *ez, *mz;
    normalized(m, X, ex, mx);
    normalized(m, Y, ey, my);
    normalized(m, Z, ez, mz);
    // the product's top bit weighs 2^(ex + ey + 1), z's top bit 2^ez
    const uint64_t we = width(ex) + 1;
    const Term *product = tm_.make_bv_mul(zext(mx, m + 1), zext(my, m + 1));
    const Term *ep = tm_.make_bv_add(tm_.make_bv_add(sext(ex, 1), sext(ey, 1)), num(we, 1));
    normalize(ep, product, 1);
    const Term *zs = tm_.make_bv_concat(mz, num(m + 1, 0));
    ez = sext(ez, we - width(ez));

    const Term *c = bor(band(bnot(pzero), bor(Z.zero, tm_.make_bv_sle(ez, ep))), band(pzero, Z.zero));
    const Term *eb = ite(c, ep, ez), *es = ite(c, ez, ep);
    const Term *mb = ite(c, product, zs), *ms = ite(c, zs, product);
    const Term *sb = choose(tm_, c, ps, Z.sign);
    return add_aligned(e, m, rm, nan, inf, inf_sign, unlike, eb, es, mb, ms, sb);
}

// x - n y with n the integer nearest to x / y, ties to even; exact. With
// normalised significands and d = ex - ey, the restoring division of
// |2x| by |y| runs d + 2 steps (none when d < -1: |x| < |y| / 2 and the
// result is x); its last two quotient bits t1 t0 and remainder R give
// |x| - floor(|x/y|) |y| = (t0 my + R) / 2 units of 2^(ey-m), and n rounds
// up when t0 is set and R is not zero or t1 is set, which leaves
// (my - R) / 2 units of the other sign. The steps are unrolled for the
// largest d of the format; a step past d + 2 leaves the division as it is.
const Term *FpBvEncoder::remainder(uint64_t e, uint64_t m, const Term *x, const Term *y)
{
    const Unpacked X = unpack(e, m, x), Y = unpack(e, m, y);
    const Term *nan = bor(bor(X.nan, Y.nan), bor(X.inf, Y.zero));
    const Term *ex, *mx, *ey, *my;
    normalized(m, X, ex, mx);
    normalized(m, Y, ey, my);
    const uint64_t we = width(ex) + 1;
    const Term *d = tm_.make_bv_sub(sext(ex, 1), sext(ey, 1));
    // the quotient x / y is below 1/2 in magnitude
    const Term *small = tm_.make_bv_slt(d, num(we, -1));
    const Term *steps = tm_.make_bv_add(d, num(we, 2));
    // the largest d: the largest normal exponent less the smallest
    // exponent of a normalised subnormal
    const int64_t bias = exponent_bias(e);
    const uint64_t most = uint64_t(bias - (1 - bias - int64_t(m))) + 2;
    const uint64_t wr = m + 2;
    const Term *D = zext(my, 1);
    const Term *R = zext(mx, 1);
    const Term *t0 = tm_.get_false_term(), *t1 = tm_.get_false_term();
    for (uint64_t i = 0; i < most; ++i) {
        const Term *shifted = i == 0 ? R : tm_.make_bv_concat(ext(R, wr - 2, 0), num(1, 0));
        const Term *fits = bnot(tm_.make_bv_ult(shifted, D));
        const Term *next = ite(fits, tm_.make_bv_sub(shifted, D), shifted);
        if (i == 0) {
            R = next;
            t0 = fits;
            continue;
        }
        const Term *active = tm_.make_bv_slt(num(we, int64_t(i)), steps);
        R = ite(active, next, R);
        t1 = choose(tm_, active, t0, t1);
        t0 = choose(tm_, active, fits, t0);
    }
    const Term *up = band(t0, bor(bnot(is_zero_bv(R)), t1));
    const Term *down_mag = tm_.make_bv_add(ite(t0, D, num(wr, 0)), R);
    const Term *mag = ite(up, tm_.make_bv_sub(D, R), down_mag);
    const Term *sign = choose(tm_, is_zero_bv(mag), X.sign, tm_.make_iff(X.sign, bnot(up)));
    const Term *no = tm_.get_false_term();
    // mag counts halves of 2^(ey-m): its top bit (m+1) weighs 2^ey
    const Term *exact = round_and_pack(rounding_code(RM_RNE), e, m, no, no, sign, ey, mag);
    const Term *keep = bor(bor(small, X.zero), Y.inf);
    return ite(nan, num(e + m + 1, nan_pattern(e, m)), ite(keep, x, exact));
}

} // namespace drev::fp
