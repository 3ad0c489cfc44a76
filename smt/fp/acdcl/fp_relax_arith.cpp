/*
 * Maps floating-point values to consecutive integers and back, and picks a point between two
 * bounds either by value or by position in that order. The integer route also covers NaN, which
 * ordinary arithmetic cannot halve.
 */
#include "smt/fp/acdcl/fp_relax_arith.h"

namespace drev::fp {

namespace {
mpz_class sign_bit(uint64_t e, uint64_t m)
{
    mpz_class s;
    mpz_ui_pow_ui(s.get_mpz_t(), 2, e + m);
    return s;
}
} // namespace

mpz_class order_key(const IEEEFloat &v)
{
    if (v.is_nan()) return order_key(fp_inf(v.get_e(), v.get_m(), true)) - 1;
    mpz_class bits = v.get_bits().get_num();
    if (!v.is_negative()) return bits;
    // Removing the sign bit leaves the magnitude pattern: magnitude 5 becomes -6, and
    // from_order_key turns -6 back into 5 plus the sign bit. The extra 1 keeps -0 apart from +0.
    return -(bits - sign_bit(v.get_e(), v.get_m())) - 1;
}

IEEEFloat from_order_key(const mpz_class &k, uint64_t e, uint64_t m)
{
    if (k >= 0) return IEEEFloat::from_bits(Number(k, mpz_class(1)), e, m);
    if (k < order_key(fp_inf(e, m, true))) return fp_nan(e, m);
    return IEEEFloat::from_bits(Number(mpz_class(-k - 1 + sign_bit(e, m)), mpz_class(1)), e, m);
}

void divide_by_integer(Number &x, long n) { x *= Number(1L, n); }

IEEEFloat relax_midpoint(IEEEFloat a, IEEEFloat b)
{
    if (a.is_nan() || b.is_nan()) return bits_midpoint(a, b);
    if (a < b) std::swap(a, b);
    const uint64_t e = a.get_e(), m = a.get_m();
    if (a.is_inf() && b.is_inf()) return fp_zero(e, m, false);
    if (a.is_inf()) a = largest_finite(e, m);
    // Rounding down applies to the subtraction, the halving and the addition: 5 and 1 give 4, then
    // 2, then 3.
    a.set_rounding_mode(3);
    if (b.is_inf()) {
        b = largest_finite(e, m);
        b.negate();
    }
    a.sub(b);
    if (a.is_inf()) return fp_zero(e, m, false);
    a.div(IEEEFloat::from_rational(Number(2L), e, m, 3));
    a.add(b);
    return a;
}

IEEEFloat bits_midpoint(const IEEEFloat &a, const IEEEFloat &b)
{
    const uint64_t e = a.get_e(), m = a.get_m();
    if (a.is_zero() && b.is_zero() && a.is_negative() != b.is_negative()) return fp_zero(e, m, false);
    const mpz_class ka = order_key(a), kb = order_key(b);
    mpz_class d = kb > ka ? mpz_class(kb - ka) : mpz_class(ka - kb);
    mpz_fdiv_q_2exp(d.get_mpz_t(), d.get_mpz_t(), 1);
    if (kb < ka) return from_order_key(kb + d, e, m);
    // Neighbouring positions such as 5 and 6 have half distance 0; the minimum of 1 makes the step
    // reach 6 instead of staying.
    if (d < 1) d = 1;
    return from_order_key(ka + d, e, m);
}

} // namespace drev::fp
