/*
 * Computes binary32 and binary64 arithmetic on raw bit patterns with integer operations alone. One
 * template holds the algorithms for both widths, and a macro near the end wraps its methods as
 * plain functions for each width. An arithmetic operation typically splits its operands into
 * fields, settles the special operands first, builds a significand whose lowest bit records any
 * nonzero bits that were lost, and hands it to a common step that rounds and packs. Exceptional
 * cases are also reported by setting bits in a flag variable that both widths share. The narrowing
 * conversion ends in the same rounding step.
 */
#include "smt/utils/ieee_soft.h"

#include <array>

namespace drev {

// Sticky: the code here ORs bits in and does not clear them, so the flags of a single operation
// can be told apart only if the variable is zeroed before it.
std::uint8_t ieee_exception_flags = 0;

void ieee_raise_flags(std::uint8_t flags)
{
    ieee_exception_flags |= flags;
}

namespace {

// Leading-zero counts of a byte: 8 for 0, 7 for 1, 6 for 2 and 3, ...
constexpr std::array<std::int8_t, 256> make_clz_table()
{
    std::array<std::int8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int n = 8;
        // Each shift drops one significant bit, so n ends as 8 minus the bit length: i = 5 (binary
        // 101) takes three rounds and gives 5.
        for (int v = i; v != 0; v >>= 1) {
            --n;
        }
        t[i] = static_cast<std::int8_t>(n);
    }
    return t;
}
constexpr std::array<std::int8_t, 256> clz_table = make_clz_table();

// The primary template has no definition, so Soft works only for the two word types specialized
// below. Wide has twice the bits of U, which mul, div, rem and sqrt need for full products and
// scaled dividends.
template <class U>
struct Format;
template <>
struct Format<std::uint32_t> {
    using Wide = std::uint64_t;
    static constexpr int width = 32, exp_bits = 8, frac_bits = 23, bias = 127;
};
template <>
struct Format<std::uint64_t> {
    using Wide = unsigned __int128;
    static constexpr int width = 64, exp_bits = 11, frac_bits = 52, bias = 1023;
};

// The arithmetic of one format. Working significands keep the hidden bit
// just below the top bit (bit W-2) and R rounding bits below the format's
// last bit; the working exponent is one less than the biased exponent, so
// packing by addition lets the hidden bit carry into the exponent field.
template <class U>
struct Soft {
    using F = Format<U>;
    using Wide = typename F::Wide;
    static constexpr int W = F::width;
    static constexpr int MB = F::frac_bits;
    static constexpr int BIAS = F::bias;
    // This is 32 - 2 - 23 = 7 for binary32 and 64 - 2 - 52 = 10 for binary64. Bit W-1 stays free
    // to take the carry out of an addition or a rounding.
    static constexpr int R = W - 2 - MB;
    static constexpr int EMAX = (1 << F::exp_bits) - 1;
    static constexpr U one = 1;
    static constexpr U sign_bit = one << (W - 1);
    static constexpr U quiet_bit = one << (MB - 1);
    static constexpr U frac_mask = (one << MB) - 1;
    static constexpr U hidden = one << MB;
    static constexpr U infinity = static_cast<U>(EMAX) << MB;
    // The single NaN described in ieee_float.h: 0xFF800001 in binary32. Its quiet_bit is clear, so
    // is_snan holds for it.
    static constexpr U default_nan = sign_bit | infinity | 1;

    static U frac(U a) { return a & frac_mask; }
    static int expo(U a) { return static_cast<int>((a >> MB) & static_cast<U>(EMAX)); }
    static bool sgn(U a) { return (a >> (W - 1)) != 0; }
    // The exponent is the working one when sig still holds the hidden bit: pack(false, 126,
    // 0x800000) gives 0x3F800000, which is 1.0. With a bare fraction, e is the biased exponent
    // itself.
    static U pack(bool s, int e, U sig) { return (static_cast<U>(s) << (W - 1)) + (static_cast<U>(e) << MB) + sig; }

    static bool is_nan(U a) { return expo(a) == EMAX && frac(a) != 0; }
    static bool is_snan(U a) { return is_nan(a) && (a & quiet_bit) == 0; }

    // Moves the leading one into the top byte in halving steps and lets the table finish. Zero
    // passes every test and gets 8 from the table, so the result is W.
    static int clz(U a)
    {
        int n = 0;
        if constexpr (W == 64) {
            if (a < (one << 32)) {
                n += 32;
                a <<= 32;
            }
        }
        if (a < (one << (W - 16))) {
            n += 16;
            a <<= 16;
        }
        if (a < (one << (W - 8))) {
            n += 8;
            a <<= 8;
        }
        return n + clz_table[static_cast<unsigned>(a >> (W - 8))];
    }

    // Shifts right but keeps a sticky bit: if any dropped bit was set, bit 0 of the result is set.
    // 20 (10100) by 3 gives 2 with 100 lost, hence 3. Rounding can then still tell an exact tie
    // from a value just above it.
    static U shift_right_jam(U a, int count)
    {
        if (count <= 0) {
            return a;
        }
        // Shifting by W or more is undefined in C++, so larger counts are handled apart and leave
        // only the sticky bit.
        if (count < W) {
            return (a >> count) | static_cast<U>((a << (W - count)) != 0);
        }
        return static_cast<U>(a != 0);
    }

    // Moves the leading one of a nonzero fraction to bit MB, where the hidden bit of a normal
    // number sits, and gives the matching biased exponent, which may be zero or negative. For
    // binary32 a fraction of 1 has shift 31 - 8 = 23, so out is 0x800000 and exp is -22.
    static void normalize_subnormal(U sig, int &exp, U &out)
    {
        int shift = clz(sig) - F::exp_bits;
        out = sig << shift;
        exp = 1 - shift;
    }

    // Expects the leading one at bit W-2 unless the value is meant to be subnormal or zero, with
    // sticky information in the low R bits. The codes tested here are 0 nearest even, 1 toward
    // minus infinity, 2 toward plus infinity and 3 toward zero. This numbering differs from the
    // mode codes of ieee_float.h, so the two must not be mixed.
    static U round_and_pack(bool s, int exp, U sig, ieee_rounding_code rm)
    {
        const U half = one << (R - 1);
        const U mask = (one << R) - 1;
        U inc = half;
        if (rm != 0) {
            if (rm == 3 || (rm == 1 && !s) || (rm == 2 && s)) {
                inc = 0;
            } else {
                inc = mask;
            }
        }
        U rbits = sig & mask;
        // One test sends both rare ends of the range, possible overflow and subnormal results, off
        // the common path.
        if (exp >= EMAX - 2 || exp < 0) {
            // At exp == EMAX - 2 the hidden bit brings the field to EMAX - 1, the largest finite
            // exponent. The value overflows there only if rounding carries into the top bit and
            // would add one more.
            if (exp > EMAX - 2 || (exp == EMAX - 2 && sig + inc >= sign_bit)) {
                ieee_raise_flags(ieee_flag_overflow | ieee_flag_inexact);
                // When the mode rounds this sign toward zero, inc is 0 and the result is the
                // largest finite value instead of infinity: 0x7F800000 - 1 = 0x7F7FFFFF in
                // binary32.
                return pack(s, EMAX, 0) - static_cast<U>(inc == 0);
            }
            if (exp < 0) {
                // Tininess is judged after rounding: with exp == -1, a significand that rounds up
                // to the smallest normal number is not tiny. The test has to come before the shift
                // below changes sig.
                bool tiny = exp < -1 || sig + inc < sign_bit;
                sig = shift_right_jam(sig, -exp);
                exp = 0;
                rbits = sig & mask;
                // Underflow needs a tiny value that is also inexact, so an exact subnormal result
                // raises nothing.
                if (tiny && rbits != 0) {
                    ieee_raise_flags(ieee_flag_underflow);
                }
            }
        }
        if (rbits != 0) {
            ieee_raise_flags(ieee_flag_inexact);
        }
        sig = (sig + inc) >> R;
        // On a tie the increment has already rounded up, so clearing the last bit restores the
        // even neighbour. In binary32, kept bits 4 plus a half become 5 and then 4, while 5 plus a
        // half becomes 6 and stays 6.
        if (rm == 0 && rbits == half) {
            sig &= ~one;
        }
        // Without a hidden bit to carry, a leftover exponent would turn zero into a nonzero
        // number.
        if (sig == 0) {
            exp = 0;
        }
        return pack(s, exp, sig);
    }

    // For results whose leading one may have moved down, as after cancellation. Bit W-1 of sig
    // must be clear, since otherwise the shift count would be negative.
    static U normalize_round_and_pack(bool s, int exp, U sig, ieee_rounding_code rm)
    {
        int shift = clz(sig) - 1;
        return round_and_pack(s, exp - shift, sig << shift, rm);
    }

    // At least one operand must be a NaN. A quiet NaN is preferred to a signaling one, and a NaN
    // to a number. The result always has quiet_bit set, and a signaling operand raises invalid.
    static U propagate_nan(U a, U b)
    {
        bool a_nan = is_nan(a), a_snan = is_snan(a), b_nan = is_nan(b), b_snan = is_snan(b);
        a |= quiet_bit;
        b |= quiet_bit;
        if (a_snan || b_snan) {
            ieee_raise_flags(ieee_flag_invalid);
        }
        if (a_snan) {
            if (!b_snan) {
                return b_nan ? b : a;
            }
        } else if (a_nan) {
            if (b_snan || !b_nan) {
                return a;
            }
        } else {
            return b;
        }
        // Both NaNs of one kind: the larger magnitude, and of equal
        // magnitudes the pattern with the sign bit clear.
        U ma = a << 1, mb = b << 1;
        if (ma < mb) {
            return b;
        }
        if (mb < ma) {
            return a;
        }
        return a < b ? a : b;
    }

    static U quiet_single(U a)
    {
        if (is_snan(a)) {
            ieee_raise_flags(ieee_flag_invalid);
        }
        return a | quiet_bit;
    }

    // Adds magnitudes of a and b and gives the result sign zs. The fractions sit one place lower
    // than the working layout, hidden bit at W-3, so that the sum cannot overflow the word.
    static U add_sigs(U a, U b, bool zs, ieee_rounding_code rm)
    {
        U as = frac(a) << (R - 1), bs = frac(b) << (R - 1);
        int ae = expo(a), be = expo(b);
        int diff = ae - be;
        const U hid = one << (MB + R - 1);
        int ze;
        U zsig;
        if (diff > 0) {
            if (ae == EMAX) {
                return as ? propagate_nan(a, b) : a;
            }
            // A subnormal has no hidden bit and the scale of biased exponent 1, not 0, so the
            // distance is one less than the difference of the fields.
            if (be == 0) {
                --diff;
            } else {
                bs |= hid;
            }
            bs = shift_right_jam(bs, diff);
            ze = ae;
        } else if (diff < 0) {
            if (be == EMAX) {
                // Built from zs rather than returned as b, because in a subtraction b carries the
                // opposite sign.
                return bs ? propagate_nan(a, b) : pack(zs, EMAX, 0);
            }
            if (ae == 0) {
                ++diff;
            } else {
                as |= hid;
            }
            as = shift_right_jam(as, -diff);
            ze = be;
        } else {
            if (ae == EMAX) {
                return (as | bs) ? propagate_nan(a, b) : a;
            }
            if (ae == 0) {
                // The sum of two subnormals is exact. A carry out of the fraction lands in the
                // exponent field and makes a correct normal number: 0x400000 + 0x400000 =
                // 0x800000, the smallest normal of binary32.
                return pack(zs, 0, (as + bs) >> (R - 1));
            }
            // The two hidden bits at W-3 add up to one bit at W-2. The sum is already in the
            // working layout, with ae as the working exponent.
            zsig = (one << (W - 2)) + as + bs;
            return round_and_pack(zs, ae, zsig, rm);
        }
        as |= hid;
        // The hidden bit just ORed into as belongs to the larger operand. When that is b, as has
        // been aligned below that bit, so setting it there gives the same sum. The shift assumes
        // no carry, and the test below undoes it if there was one.
        zsig = (as + bs) << 1;
        --ze;
        if ((zsig >> (W - 1)) != 0) {
            zsig = as + bs;
            ++ze;
        }
        return round_and_pack(zs, ze, zsig, rm);
    }

    // Subtracts magnitudes, with zs the sign of a. It is flipped when b has the larger magnitude,
    // so the difference taken is never negative. The fractions start at the full R shift because
    // no carry can occur.
    static U sub_sigs(U a, U b, bool zs, ieee_rounding_code rm)
    {
        U as = frac(a) << R, bs = frac(b) << R;
        int ae = expo(a), be = expo(b);
        int diff = ae - be;
        const U hid = one << (W - 2);
        U zsig;
        int ze;
        if (diff > 0) {
            if (ae == EMAX) {
                return as ? propagate_nan(a, b) : a;
            }
            if (be == 0) {
                --diff;
            } else {
                bs |= hid;
            }
            bs = shift_right_jam(bs, diff);
            as |= hid;
            zsig = as - bs;
            ze = ae;
        } else if (diff < 0) {
            if (be == EMAX) {
                return bs ? propagate_nan(a, b) : pack(!zs, EMAX, 0);
            }
            if (ae == 0) {
                ++diff;
            } else {
                as |= hid;
            }
            as = shift_right_jam(as, -diff);
            bs |= hid;
            zsig = bs - as;
            ze = be;
            zs = !zs;
        } else {
            if (ae == EMAX) {
                if (as | bs) {
                    return propagate_nan(a, b);
                }
                ieee_raise_flags(ieee_flag_invalid);
                return default_nan;
            }
            // Two subnormals share the scale of biased exponent 1, so both exponents are raised to
            // it before ze is taken.
            if (ae == 0) {
                ae = 1;
                be = 1;
            }
            if (bs < as) {
                zsig = as - bs;
                ze = ae;
            } else if (as < bs) {
                zsig = bs - as;
                ze = be;
                zs = !zs;
            } else {
                // An exact zero difference is +0, except toward minus infinity, where it is -0.
                return pack(rm == 1, 0, 0);
            }
        }
        return normalize_round_and_pack(zs, ze - 1, zsig, rm);
    }

    static U add(U a, U b, ieee_rounding_code rm)
    {
        bool as = sgn(a);
        return as == sgn(b) ? add_sigs(a, b, as, rm) : sub_sigs(a, b, as, rm);
    }

    static U sub(U a, U b, ieee_rounding_code rm)
    {
        bool as = sgn(a);
        return as == sgn(b) ? sub_sigs(a, b, as, rm) : add_sigs(a, b, as, rm);
    }

    static U mul(U a, U b, ieee_rounding_code rm)
    {
        U as = frac(a), bs = frac(b);
        int ae = expo(a), be = expo(b);
        bool zs = sgn(a) != sgn(b);
        if (ae == EMAX) {
            if (as || (be == EMAX && bs)) {
                return propagate_nan(a, b);
            }
            if ((static_cast<U>(be) | bs) == 0) {
                ieee_raise_flags(ieee_flag_invalid);
                return default_nan;
            }
            return pack(zs, EMAX, 0);
        }
        if (be == EMAX) {
            if (bs) {
                return propagate_nan(a, b);
            }
            if ((static_cast<U>(ae) | as) == 0) {
                ieee_raise_flags(ieee_flag_invalid);
                return default_nan;
            }
            return pack(zs, EMAX, 0);
        }
        if (ae == 0) {
            if (as == 0) {
                return pack(zs, 0, 0);
            }
            normalize_subnormal(as, ae, as);
        }
        if (be == 0) {
            if (bs == 0) {
                return pack(zs, 0, 0);
            }
            normalize_subnormal(bs, be, bs);
        }
        int ze = ae + be - BIAS;
        as = (as | hidden) << R;
        bs = (bs | hidden) << (R + 1);
        Wide p = static_cast<Wide>(as) * bs;
        // With hidden bits at W-2 and W-1 the leading one of the product is at bit W-3 or W-2 of
        // the upper word. The lower word only matters as sticky.
        U zsig = static_cast<U>(p >> W) | static_cast<U>(static_cast<U>(p) != 0);
        // Tests bit W-2. For 1.0 * 1.0 in binary32, ze starts at 127 and the upper word is 2^29,
        // so it is shifted to 2^30 and ze becomes 126, which packs to biased 127.
        if (((zsig << 1) >> (W - 1)) == 0) {
            zsig <<= 1;
            --ze;
        }
        return round_and_pack(zs, ze, zsig, rm);
    }

    static U div(U a, U b, ieee_rounding_code rm)
    {
        U as = frac(a), bs = frac(b);
        int ae = expo(a), be = expo(b);
        bool zs = sgn(a) != sgn(b);
        if (ae == EMAX) {
            if (as) {
                return propagate_nan(a, b);
            }
            if (be == EMAX) {
                if (bs) {
                    return propagate_nan(a, b);
                }
                ieee_raise_flags(ieee_flag_invalid);
                return default_nan;
            }
            return pack(zs, EMAX, 0);
        }
        if (be == EMAX) {
            return bs ? propagate_nan(a, b) : pack(zs, 0, 0);
        }
        if (be == 0) {
            if (bs == 0) {
                if ((static_cast<U>(ae) | as) == 0) {
                    ieee_raise_flags(ieee_flag_invalid);
                    return default_nan;
                }
                ieee_raise_flags(ieee_flag_divbyzero);
                return pack(zs, EMAX, 0);
            }
            normalize_subnormal(bs, be, bs);
        }
        if (ae == 0) {
            if (as == 0) {
                return pack(zs, 0, 0);
            }
            normalize_subnormal(as, ae, as);
        }
        int ze = ae - be + BIAS - 2;
        as = (as | hidden) << R;
        bs = (bs | hidden) << (R + 1);
        // Halving as when the quotient of the significands is at least 1 keeps as below bs, so the
        // quotient fits in U with its leading one at bit W-2. No bit is lost, since the low R bits
        // of as are zero.
        if (bs <= as + as) {
            as >>= 1;
            ++ze;
        }
        Wide n = static_cast<Wide>(as) << W;
        U q = static_cast<U>(n / bs);
        // A nonzero remainder becomes the sticky bit, which keeps a truncated quotient from
        // looking like an exact value or a tie.
        U zsig = q | static_cast<U>(n % bs != 0);
        return round_and_pack(zs, ze, zsig, rm);
    }

    // IEEE remainder, exact: a - n*b with n the integer nearest a/b (ties to
    // even). Formed as (A * 2^d) mod B on the integer significands.
    static U rem(U a, U b, ieee_rounding_code rm)
    {
        U as = frac(a), bs = frac(b);
        int ae = expo(a), be = expo(b);
        if (ae == EMAX) {
            if (as || (be == EMAX && bs)) {
                return propagate_nan(a, b);
            }
            ieee_raise_flags(ieee_flag_invalid);
            return default_nan;
        }
        if (be == EMAX) {
            return bs ? propagate_nan(a, b) : a;
        }
        if (be == 0) {
            if (bs == 0) {
                ieee_raise_flags(ieee_flag_invalid);
                return default_nan;
            }
            normalize_subnormal(bs, be, bs);
        }
        if (ae == 0) {
            if (as == 0) {
                return a;
            }
            normalize_subnormal(as, ae, as);
        }
        U A = as | hidden, B = bs | hidden;
        int d = ae - be;
        // Here |a| is below |b| / 2, so the nearest integer quotient is 0 and a is already the
        // remainder.
        if (d < -1) {
            return a;
        }
        U r, modulus;
        bool q_odd;
        int scale;
        // The quotient is 0 or 1. Doubling B expresses the divisor in units of a's last place, so
        // A needs no shift that could lose a bit.
        if (d == -1) {
            r = A;
            modulus = B << 1;
            q_odd = false;
            scale = ae;
        } else {
            U q = A / B;
            r = A % B;
            int left = d;
            // Long division that brings down up to W zero bits a round. r < B keeps both the
            // shifted value and the quotient chunk in range. Earlier chunks may be overwritten
            // because only the parity of the whole quotient is needed, and the last chunk holds
            // it.
            while (left > 0) {
                int k = left < W ? left : W;
                Wide t = static_cast<Wide>(r) << k;
                q = static_cast<U>(t / B);
                r = static_cast<U>(t % B);
                left -= k;
            }
            q_odd = (q & 1) != 0;
            modulus = B;
            scale = be;
        }
        bool zs = sgn(a);
        // Past half the divisor, or at half with an odd quotient, the next integer is nearer or
        // even. For 5 rem 3 the truncated quotient is 1 with remainder 2; as 4 > 3, the result
        // becomes 3 - 2 = 1 with the sign flipped, -1.
        if (2 * r > modulus || (2 * r == modulus && q_odd)) {
            r = modulus - r;
            zs = !zs;
        }
        if (r == 0) {
            return pack(sgn(a), 0, 0);
        }
        // This exponent gives bit 0 of r the weight of the last place at scale. The remainder fits
        // the format, so rounding changes nothing in any mode.
        return normalize_round_and_pack(zs, scale - MB + W - 3, r, rm);
    }

    // Finds the root one binary digit at a time, using only shifts and subtraction; n ends as the
    // remainder. For n = 10, bit starts at 4, res goes 4 and then 3, and 1 is left, so the root is
    // 3 and not exact.
    static Wide isqrt(Wide n, bool &exact)
    {
        Wide res = 0;
        Wide bit = static_cast<Wide>(1) << (2 * W - 2);
        while (bit > n) {
            bit >>= 2;
        }
        while (bit != 0) {
            if (n >= res + bit) {
                n -= res + bit;
                res = (res >> 1) + bit;
            } else {
                res >>= 1;
            }
            bit >>= 2;
        }
        exact = n == 0;
        return res;
    }

    static U sqrt(U a, ieee_rounding_code rm)
    {
        U as = frac(a);
        int ae = expo(a);
        bool s = sgn(a);
        if (ae == EMAX) {
            if (as) {
                return quiet_single(a);
            }
            if (!s) {
                return a;
            }
            ieee_raise_flags(ieee_flag_invalid);
            return default_nan;
        }
        if (s) {
            if ((static_cast<U>(ae) | as) == 0) {
                return a;
            }
            ieee_raise_flags(ieee_flag_invalid);
            return default_nan;
        }
        if (ae == 0) {
            if (as == 0) {
                return a;
            }
            normalize_subnormal(as, ae, as);
        }
        U A = as | hidden;
        int e = ae - BIAS - MB; // a = A * 2^e
        // The exponent must be even to be halved exactly. For a = 4 in binary32, A = 2^23 and e =
        // -21 become 2^24 and -22.
        if (e % 2 != 0) {
            A <<= 1;
            e -= 1;
        }
        // Scale so that the root has W-2 or W-1 bits: enough for the
        // format's precision, a guard bit and a sticky bit.
        constexpr int s_shift = (2 * W - 4 - (MB + 2) + 1) / 2 * 2;
        bool exact;
        Wide root = isqrt(static_cast<Wide>(A) << s_shift, exact);
        U q = static_cast<U>(root) | static_cast<U>(!exact);
        // s_shift is even, so the division is exact. For a = 4, s_shift is 36 and the root of 2^60
        // is 2^30, with exponent (-22 - 36) / 2 = -29, which gives 2.
        return normalize_round_and_pack(false, (e - s_shift) / 2 + BIAS + W - 3, q, rm);
    }

    static U round_to_integral(U a, ieee_rounding_code rm)
    {
        int ae = expo(a);
        // From this exponent on the last fraction bit weighs at least 1, so a finite value is
        // already an integer.
        if (ae >= BIAS + MB) {
            if (ae == EMAX && frac(a)) {
                return quiet_single(a);
            }
            return a;
        }
        // Magnitudes below 1 have no integer bit in the pattern and are settled by case. The sign
        // is kept even when the result is zero.
        if (ae <= BIAS - 1) {
            if ((a << 1) == 0) {
                return a;
            }
            ieee_raise_flags(ieee_flag_inexact);
            bool s = sgn(a);
            switch (rm) {
            case 0:
                // Only magnitudes above one half round to 1; exactly one half is a tie and goes to
                // the even 0.
                if (ae == BIAS - 1 && frac(a) != 0) {
                    return pack(s, BIAS, 0);
                }
                break;
            case 1:
                return s ? pack(true, BIAS, 0) : 0;
            case 2:
                return s ? sign_bit : pack(false, BIAS, 0);
            default:
                break;
            }
            return pack(s, 0, 0);
        }
        // The pattern bit that weighs 1. For exponent BIAS it is the lowest bit of the exponent
        // field, and carries from the fraction into that field give the next power of two.
        U last = one << (BIAS + MB - ae);
        U rmask = last - 1;
        U z = a;
        if (rm == 0) {
            z += last >> 1;
            // No fraction bits left after adding a half means a tie, so the unit bit is cleared to
            // reach the even integer. In binary32 2.5 is 0x40200000; adding 0x200000 gives 3.0,
            // and clearing bit 22 gives 2.0.
            if ((z & rmask) == 0) {
                z &= ~last;
            }
        } else if (rm != 3) {
            // True when the directed mode points away from zero for this sign: positive under code
            // 2, negative under code 1. Adding rmask then raises any nonzero fraction to the next
            // integer.
            if (sgn(z) != (rm == 2)) {
                z += rmask;
            }
        }
        z &= ~rmask;
        if (z != a) {
            ieee_raise_flags(ieee_flag_inexact);
        }
        return z;
    }

    // A signaling comparison raises invalid for any NaN, a quiet one only for a signaling NaN. The
    // comparisons below call this first, as their word tests mean nothing for NaNs.
    static bool unordered(U a, U b, bool signaling)
    {
        if (!is_nan(a) && !is_nan(b)) {
            return false;
        }
        if (signaling || is_snan(a) || is_snan(b)) {
            ieee_raise_flags(ieee_flag_invalid);
        }
        return true;
    }

    static bool both_zero(U a, U b) { return ((a | b) << 1) == 0; }

    static bool equal(U a, U b, bool signaling)
    {
        if (unordered(a, b, signaling)) {
            return false;
        }
        return a == b || both_zero(a, b);
    }

    static bool less_equal(U a, U b, bool signaling)
    {
        if (unordered(a, b, signaling)) {
            return false;
        }
        bool as = sgn(a), bs = sgn(b);
        if (as != bs) {
            return as || both_zero(a, b);
        }
        // For equal signs the words order like the magnitudes, so the unsigned result is inverted
        // for negative values. Equality is tested first because the inversion would get it wrong
        // for less as well.
        return a == b || (as != (a < b));
    }

    static bool less(U a, U b, bool signaling)
    {
        if (unordered(a, b, signaling)) {
            return false;
        }
        bool as = sgn(a), bs = sgn(b);
        if (as != bs) {
            return as && !both_zero(a, b);
        }
        return a != b && (as != (a < b));
    }
};

using S32 = Soft<std::uint32_t>;
using S64 = Soft<std::uint64_t>;

} // namespace

// The plain equal is quiet, while the plain less and less_equal are signaling; the suffixes select
// the other behaviour. round_and_pack takes the working layout of Soft, so its exp is one less
// than the biased exponent.
#define DREV_IEEE_DEFINE(P, U, S)                                                                                   \
    U P##_add(U a, U b, ieee_rounding_code rm) { return S::add(a, b, rm); }                                         \
    U P##_sub(U a, U b, ieee_rounding_code rm) { return S::sub(a, b, rm); }                                         \
    U P##_mul(U a, U b, ieee_rounding_code rm) { return S::mul(a, b, rm); }                                         \
    U P##_div(U a, U b, ieee_rounding_code rm) { return S::div(a, b, rm); }                                         \
    U P##_rem(U a, U b, ieee_rounding_code rm) { return S::rem(a, b, rm); }                                         \
    U P##_sqrt(U a, ieee_rounding_code rm) { return S::sqrt(a, rm); }                                               \
    U P##_round_to_integral(U a, ieee_rounding_code rm) { return S::round_to_integral(a, rm); }                     \
    bool P##_equal(U a, U b) { return S::equal(a, b, false); }                                                      \
    bool P##_equal_signaling(U a, U b) { return S::equal(a, b, true); }                                             \
    bool P##_less_equal(U a, U b) { return S::less_equal(a, b, true); }                                             \
    bool P##_less(U a, U b) { return S::less(a, b, true); }                                                         \
    bool P##_less_equal_quiet(U a, U b) { return S::less_equal(a, b, false); }                                      \
    bool P##_less_quiet(U a, U b) { return S::less(a, b, false); }                                                  \
    bool P##_is_nan(U a) { return S::is_nan(a); }                                                                   \
    bool P##_is_signaling_nan(U a) { return S::is_snan(a); }                                                        \
    bool P##_is_infinity(U a) { return (a << 1) == (S::infinity << 1); }                                            \
    bool P##_is_zero(U a) { return (a << 1) == 0; }                                                                 \
    bool P##_is_subnormal(U a) { return S::expo(a) == 0 && S::frac(a) != 0; }                                       \
    bool P##_sign(U a) { return S::sgn(a); }                                                                        \
    U P##_negate(U a) { return a ^ S::sign_bit; }                                                                   \
    U P##_with_sign(U a, bool s) { return s ? (a | S::sign_bit) : (a & ~S::sign_bit); }                             \
    U P##_default_nan() { return S::default_nan; }                                                                  \
    U P##_infinity() { return S::infinity; }                                                                        \
    U P##_propagate_nan(U a, U b) { return S::propagate_nan(a, b); }                                                \
    U P##_round_and_pack(bool sign, int exp, U sig, ieee_rounding_code rm) { return S::round_and_pack(sign, exp, sig, rm); }

DREV_IEEE_DEFINE(ieee32, std::uint32_t, S32)
DREV_IEEE_DEFINE(ieee64, std::uint64_t, S64)

#undef DREV_IEEE_DEFINE

std::uint64_t ieee32_to_ieee64(std::uint32_t a)
{
    std::uint32_t sig = S32::frac(a);
    int exp = S32::expo(a);
    bool s = S32::sgn(a);
    if (exp == S32::EMAX) {
        if (sig) {
            if (S32::is_snan(a)) {
                ieee_raise_flags(ieee_flag_invalid);
            }
            // The fraction moves up by 52 - 23 = 29 bits, which keeps the payload, and the
            // constant sets the quiet bit.
            return (static_cast<std::uint64_t>(s) << 63) | 0x7FF8000000000000ULL | (static_cast<std::uint64_t>(sig) << 29);
        }
        return S64::pack(s, S64::EMAX, 0);
    }
    if (exp == 0) {
        if (sig == 0) {
            return S64::pack(s, 0, 0);
        }
        S32::normalize_subnormal(sig, exp, sig);
        --exp; // the hidden bit now in sig carries into the exponent when packing
    }
    // Widening is exact and needs no mode. 0x380 is the bias difference 1023 - 127 = 896. The
    // smallest subnormal has exp -23 here, so the field is 873 plus the carried hidden bit, 874,
    // which stands for 2^-149.
    return S64::pack(s, exp + 0x380, static_cast<std::uint64_t>(sig) << 29);
}

std::uint32_t ieee64_to_ieee32(std::uint64_t a, ieee_rounding_code rm)
{
    std::uint64_t sig = S64::frac(a);
    int exp = S64::expo(a);
    bool s = S64::sgn(a);
    if (exp == S64::EMAX) {
        if (sig) {
            if (S64::is_snan(a)) {
                ieee_raise_flags(ieee_flag_invalid);
            }
            return (static_cast<std::uint32_t>(s) << 31) | 0x7FC00000U | static_cast<std::uint32_t>(sig >> 29);
        }
        return S32::pack(s, S32::EMAX, 0);
    }
    // Moves the 52 fraction bits to bits 0 to 29, just below the binary32 hidden bit at 30. The
    // sticky bit keeps even the smallest binary64 subnormal from becoming zero here.
    std::uint32_t zsig = static_cast<std::uint32_t>(S64::shift_right_jam(sig, 22));
    // Only a true zero skips this and packs as a signed zero. A binary64 subnormal also gets the
    // hidden bit, which does no harm: its exponent of -897 reduces the whole significand to the
    // sticky bit.
    if (exp != 0 || zsig != 0) {
        zsig |= 0x40000000U;
        // The bias difference 896 plus one for the working exponent: 1.0 goes from 1023 to 126.
        exp -= 0x381;
    }
    return S32::round_and_pack(s, exp, zsig, rm);
}

} // namespace drev
