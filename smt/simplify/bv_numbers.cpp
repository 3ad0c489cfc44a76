/*
 * Encodes, reduces and combines integers of unbounded size as bit-vector values; the width comes
 * in as a parameter wherever a result depends on it.
 */
#include "smt/simplify/bv_numbers.h"

namespace drev {

// Adds 2^w once, so -1 at width 8 becomes 255. A non-negative value comes back unreduced even if
// it needs more than w bits.
Number bv_unsigned(const Number &v, uint64_t w)
{
    Number r(v);
    if (r.sign() < 0) {
        r += Number::pow2(w);
    }
    return r;
}

bool number_greater(const Number &n, long k) { return Number(k) < n; }

void apply_bitwise(const Number &a, const Number &b, WordOp word, GmpOp gmp, Number &out)
{
    std::int64_t x = 0, y = 0;
    if (a.is_integer() && b.is_integer() && a.get_int64(x) && b.get_int64(y)) {
        // The round trip through uint64_t keeps the two's complement pattern, which agrees with
        // how GMP treats negative operands: -1 & 5 is 5 on both paths.
        uint64_t r = word(static_cast<uint64_t>(x), static_cast<uint64_t>(y));
        out = static_cast<std::int64_t>(r);
        return;
    }
    mpz_class za = a.get_num(), zb = b.get_num(), zr;
    gmp(zr.get_mpz_t(), za.get_mpz_t(), zb.get_mpz_t());
    out = Number(zr, mpz_class(1));
}

Number bv_and(const Number &a, const Number &b)
{
    Number r;
    apply_bitwise(a, b, word_and, mpz_and, r);
    return r;
}

Number bv_or(const Number &a, const Number &b)
{
    Number r;
    apply_bitwise(a, b, word_or, mpz_ior, r);
    return r;
}

Number bv_xor(const Number &a, const Number &b)
{
    Number r;
    apply_bitwise(a, b, word_xor, mpz_xor, r);
    return r;
}

Number operator<<(const Number &v, std::size_t k)
{
    Number r;
    Number::shift_left(v, k, r);
    return r;
}

Number operator>>(const Number &v, std::size_t k)
{
    Number r;
    Number::shift_right(v, k, r);
    return r;
}

Number bv_truncate(const Number &v, uint64_t w)
{
    if (v.sign() >= 0 && v.fits_in_bits(w)) {
        return v;
    }
    Number q, r;
    v.divmod(Number::pow2(w), q, r);
    // Moves a negative remainder into the range 0 to 2^w - 1: at width 4, a remainder of -3
    // becomes 13.
    if (r.sign() < 0) {
        r += Number::pow2(w);
    }
    return r;
}

Number bv_all_ones(uint64_t w) { return Number::pow2(w) - 1; }

bool bv_bit(const Number &v, uint64_t i) { return v.test_bit(i); }

} // namespace drev
