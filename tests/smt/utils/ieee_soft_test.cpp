// The software binary32/binary64 arithmetic against the host FPU: results bit
// for bit (NaN results by NaN-ness, since the host's NaN choice differs) and
// the five exception flags, in all four rounding modes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "smt/utils/ieee_soft.h"

namespace {

using namespace drev;

// Indexed by ieee_rounding_code: 0 nearest, 1 downward, 2 upward, 3 toward zero. IEEEFloat numbers
// its modes differently, with 1 toward zero and 3 downward, so the codes of the two cannot be
// swapped.
const int host_modes[4] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// Copies the bytes, because reading an integer through a float pointer would break the aliasing
// rules and a plain cast would convert the number instead of keeping its bits.
float f_of(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
double d_of(std::uint64_t u)
{
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}
// The overloads for float and double let expect_same compare host results of either width by
// pattern, which tells -0 from +0.
std::uint32_t bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
std::uint64_t bits(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

// Translates the host's sticky flags into the library's flag bits so that the two can be compared
// as one number. It must run right after the host operation, before other floating-point work can
// raise more flags.
std::uint8_t host_flags()
{
    int f = std::fetestexcept(FE_ALL_EXCEPT);
    std::uint8_t r = 0;
    if (f & FE_INVALID) r |= ieee_flag_invalid;
    if (f & FE_DIVBYZERO) r |= ieee_flag_divbyzero;
    if (f & FE_OVERFLOW) r |= ieee_flag_overflow;
    if (f & FE_UNDERFLOW) r |= ieee_flag_underflow;
    if (f & FE_INEXACT) r |= ieee_flag_inexact;
    return r;
}

// Random operands that reach every class: specials, subnormals, values close
// to each other (cancellation, ties) and plain random patterns.
template <class U, int MB, int EB>
class Operands {
public:
    explicit Operands(unsigned seed) : rng_(seed) {}
    U next()
    {
        constexpr int W = sizeof(U) * 8;
        const U sign = U(1) << (W - 1);
        // All exponent bits set above an empty fraction, which for binary32 is 0x7F800000. Adding
        // fraction bits to it makes a NaN: the lowest bit alone gives a signalling one, the top
        // fraction bit a quiet one.
        const U inf = ((U(1) << EB) - 1) << MB;
        switch (rng_() % 10) {
        case 0: {
            const U specials[] = {0, sign, inf, inf | sign, inf | 1, inf | (U(1) << (MB - 1)), 1, sign | 1,
                                  inf - 1, (inf - 1) | sign, U(1) << MB, (U(1) << MB) - 1,
                                  U((U(1) << (EB - 1)) - 1) << MB /* 1.0 */};
            return specials[rng_() % (sizeof specials / sizeof specials[0])];
        }
        case 1: // subnormal
            // The fraction may come out as 0, so a signed zero is possible too. This case and the
            // specials do not update last_, so the near-value case keeps working from an ordinary
            // operand.
            return (U(rng_()) & ((U(1) << MB) - 1)) | (rng_() % 2 ? sign : 0);
        case 2: case 3: { // near the last value: shares its exponent, few significand bits differ
            // Flips a single bit from 0 to MB. Bits below MB stay in the fraction, while bit MB is
            // the lowest exponent bit and moves the value to an adjacent exponent. Flipping the
            // sign half the time makes both additions and subtractions cancel.
            U v = last_ ^ (U(1) << (rng_() % (MB + 1)));
            if (rng_() % 2) v ^= sign;
            return last_ = v;
        }
        case 4: { // short significands (ties and exact results)
            // The modulus leaves out the all-ones exponent, so this case yields neither infinity
            // nor NaN. Only the top four fraction bits can be set, which makes exact products and
            // halfway cases common.
            U exp = U(rng_() % ((U(1) << EB) - 1));
            U frac = (U(rng_()) & 0xF) << (MB - 4);
            return last_ = (exp << MB) | frac | (rng_() % 2 ? sign : 0);
        }
        case 5: { // exponents near the middle (normal arithmetic without overflow)
            // Exponents run from bias - 20 to bias + 19, for binary32 from 107 to 146, so
            // magnitudes lie between 2^-20 and 2^20.
            U bias = (U(1) << (EB - 1)) - 1;
            U exp = bias - 20 + U(rng_() % 40);
            return last_ = (exp << MB) | (U(rng_()) & ((U(1) << MB) - 1)) | (rng_() % 2 ? sign : 0);
        }
        default:
            if constexpr (sizeof(U) == 4) {
                return last_ = static_cast<U>(rng_());
            } else {
                return last_ = static_cast<U>(rng_());
            }
        }
    }

private:
    std::mt19937_64 rng_;
    // The operand most recently stored by the cases that remember one. It starts at 0, so an early
    // near-value draw may give a value with just one bit set.
    U last_ = 0;
};

// When the host returns NaN, any NaN of ours passes. Otherwise the patterns must be identical,
// which also fails a NaN of ours against a host number. The flags have to agree in both cases.
template <class U, class H>
void expect_same(U ours, std::uint8_t our_flags, H host, std::uint8_t hf, bool ours_nan, bool host_nan,
                 const std::string &ctx)
{
    if (host_nan) {
        EXPECT_TRUE(ours_nan) << ctx;
    } else {
        EXPECT_EQ(ours, bits(host)) << ctx;
    }
    // Cast to int because std::uint8_t would be printed as a character in the failure message.
    EXPECT_EQ(static_cast<int>(our_flags), static_cast<int>(hf)) << ctx;
}

// EXPR is written in terms of the volatile locals a and b. They keep the compiler from evaluating
// the operation at compile time, where the rounding mode and flags set by the caller would have no
// effect. Storing into the volatile r forces the result to be computed and rounded to T before the
// function returns.
#define HOST_BINOP(NAME, T, EXPR)                                                                                   \
    T NAME(T x, T y)                                                                                                \
    {                                                                                                               \
        volatile T a = x, b = y;                                                                                    \
        volatile T r = (EXPR);                                                                                      \
        return r;                                                                                                   \
    }
HOST_BINOP(hadd32, float, a + b)
HOST_BINOP(hsub32, float, a - b)
HOST_BINOP(hmul32, float, a * b)
HOST_BINOP(hdiv32, float, a / b)
HOST_BINOP(hrem32, float, std::remainder(static_cast<float>(a), static_cast<float>(b)))
HOST_BINOP(hadd64, double, a + b)
HOST_BINOP(hsub64, double, a - b)
HOST_BINOP(hmul64, double, a * b)
HOST_BINOP(hdiv64, double, a / b)
HOST_BINOP(hrem64, double, std::remainder(static_cast<double>(a), static_cast<double>(b)))

float hsqrt32(float x) { volatile float a = x; volatile float r = std::sqrt(static_cast<float>(a)); return r; }
double hsqrt64(double x) { volatile double a = x; volatile double r = std::sqrt(static_cast<double>(a)); return r; }
// std::rint follows the current rounding mode and raises inexact when the value changes, which is
// what the flag comparison needs; std::nearbyint would not raise it.
float hrint32(float x) { volatile float a = x; volatile float r = std::rint(static_cast<float>(a)); return r; }
double hrint64(double x) { volatile double a = x; volatile double r = std::rint(static_cast<double>(a)); return r; }

// Operands arrive widened to 64 bits, and the size of T decides whether the low 32 bits or the
// whole word form the value.
template <class T>
T reinterpret_arg(std::uint64_t u)
{
    if constexpr (sizeof(T) == 4) {
        return f_of(static_cast<std::uint32_t>(u));
    } else {
        return d_of(u);
    }
}

// Runs the software operation and the host operation on the same pairs in each of the four modes
// and compares result and flags. U, MB, EB and T are given by the caller, and the two callables
// are deduced. The seed is fixed, so a failure can be repeated.
template <class U, int MB, int EB, class T, class Soft, class Host>
void check_binary(const char *name, Soft soft, Host host, bool (*is_nan)(U), int count)
{
    Operands<U, MB, EB> gen(42);
    for (int mode = 0; mode < 4; ++mode) {
        for (int i = 0; i < count; ++i) {
            U a = gen.next(), b = gen.next();
            // The software flags accumulate across calls, so they are cleared before the operation
            // and read before anything else can touch them.
            ieee_exception_flags = 0;
            U ours = soft(a, b, static_cast<ieee_rounding_code>(mode));
            std::uint8_t of = ieee_exception_flags;
            // The order matters: set the mode, clear the flags, run the host operation, read its
            // flags, then go back to nearest. Restoring the mode last keeps the formatting and the
            // test framework from running under a directed mode.
            std::fesetround(host_modes[mode]);
            std::feclearexcept(FE_ALL_EXCEPT);
            T h = host(sizeof(U) == 4 ? T(f_of(static_cast<std::uint32_t>(a))) : T(d_of(a)),
                       sizeof(U) == 4 ? T(f_of(static_cast<std::uint32_t>(b))) : T(d_of(b)));
            std::uint8_t hf = host_flags();
            std::fesetround(FE_TONEAREST);
            // The first letter of the name selects the remainder checks; no other operation passed
            // to this function starts with r. The comparison is true for both zeros, so either one
            // takes the dividend's sign: a remainder of 0 for -4 and 2 becomes -0.
            if (name[0] == 'r' && h == 0) {
                // The C library's remainder does not always give a zero the
                // sign of the dividend, as IEEE 754 requires.
                h = std::copysign(T(0), reinterpret_arg<T>(a));
            }
            char ctx[128];
            std::snprintf(ctx, sizeof ctx, "%s mode %d a=%#llx b=%#llx", name, mode, static_cast<unsigned long long>(a),
                          static_cast<unsigned long long>(b));
            expect_same(ours, of, h, hf, is_nan(ours), std::isnan(h), ctx);
            // Stops at the first mismatch instead of printing thousands. HasFailure looks at the
            // whole running test, so once one operation has failed, the later checks in the same
            // test end after their first pair.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

template <class U, int MB, int EB, class T, class Soft, class Host>
void check_unary(const char *name, Soft soft, Host host, bool (*is_nan)(U), int count)
{
    Operands<U, MB, EB> gen(7);
    for (int mode = 0; mode < 4; ++mode) {
        for (int i = 0; i < count; ++i) {
            U a = gen.next();
            // Clears the sign on even rounds so that at least half the square roots are of
            // non-negative operands. The odd rounds keep the sign drawn and so also reach the
            // invalid case.
            if (i % 2 == 0) {
                a &= ~(U(1) << (sizeof(U) * 8 - 1)); // mostly non-negative for sqrt
            }
            ieee_exception_flags = 0;
            U ours = soft(a, static_cast<ieee_rounding_code>(mode));
            std::uint8_t of = ieee_exception_flags;
            std::fesetround(host_modes[mode]);
            std::feclearexcept(FE_ALL_EXCEPT);
            T h = host(reinterpret_arg<T>(a));
            std::uint8_t hf = host_flags();
            std::fesetround(FE_TONEAREST);
            char ctx[128];
            std::snprintf(ctx, sizeof ctx, "%s mode %d a=%#llx", name, mode, static_cast<unsigned long long>(a));
            expect_same(ours, of, h, hf, is_nan(ours), std::isnan(h), ctx);
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// Operand sets per rounding mode, so a checked operation runs four times this many.
constexpr int N = 60000;

TEST(IeeeSoft, Binary32AgainstHost)
{
    // 23 and 8 are the fraction and exponent widths of binary32, and they must match the integer
    // type, since Operands builds its masks from them. The name is more than a label: a leading r
    // switches on the zero-sign correction in check_binary.
    check_binary<std::uint32_t, 23, 8, float>("add32", ieee32_add, hadd32, ieee32_is_nan, N);
    check_binary<std::uint32_t, 23, 8, float>("sub32", ieee32_sub, hsub32, ieee32_is_nan, N);
    check_binary<std::uint32_t, 23, 8, float>("mul32", ieee32_mul, hmul32, ieee32_is_nan, N);
    check_binary<std::uint32_t, 23, 8, float>("div32", ieee32_div, hdiv32, ieee32_is_nan, N);
    check_binary<std::uint32_t, 23, 8, float>("rem32", ieee32_rem, hrem32, ieee32_is_nan, N);
    check_unary<std::uint32_t, 23, 8, float>("sqrt32", ieee32_sqrt, hsqrt32, ieee32_is_nan, N);
    check_unary<std::uint32_t, 23, 8, float>("rint32", ieee32_round_to_integral, hrint32, ieee32_is_nan, N);
}

TEST(IeeeSoft, Binary64AgainstHost)
{
    // binary64 has 52 fraction and 11 exponent bits; the same seeds and checks are used as for
    // binary32.
    check_binary<std::uint64_t, 52, 11, double>("add64", ieee64_add, hadd64, ieee64_is_nan, N);
    check_binary<std::uint64_t, 52, 11, double>("sub64", ieee64_sub, hsub64, ieee64_is_nan, N);
    check_binary<std::uint64_t, 52, 11, double>("mul64", ieee64_mul, hmul64, ieee64_is_nan, N);
    check_binary<std::uint64_t, 52, 11, double>("div64", ieee64_div, hdiv64, ieee64_is_nan, N);
    check_binary<std::uint64_t, 52, 11, double>("rem64", ieee64_rem, hrem64, ieee64_is_nan, N);
    check_unary<std::uint64_t, 52, 11, double>("sqrt64", ieee64_sqrt, hsqrt64, ieee64_is_nan, N);
    check_unary<std::uint64_t, 52, 11, double>("rint64", ieee64_round_to_integral, hrint64, ieee64_is_nan, N);
}

TEST(IeeeSoft, ConversionsAgainstHost)
{
    Operands<std::uint64_t, 52, 11> g64(3);
    Operands<std::uint32_t, 23, 8> g32(5);
    for (int mode = 0; mode < 4; ++mode) {
        for (int i = 0; i < N; ++i) {
            std::uint64_t d = g64.next();
            if (i % 3 == 0) { // land in binary32's range, subnormals included
                // Keeps the sign and fraction and replaces the exponent. Because i is a multiple
                // of 3 here, i % 300 runs from 0 to 297, giving exponents from -160 to 137. That
                // starts below binary32's smallest subnormal, 2^-149, and ends above its largest
                // exponent, 127, so underflow and overflow are both reached.
                d = (d & 0x800FFFFFFFFFFFFFULL) | (static_cast<std::uint64_t>(1023 - 160 + i % 300) << 52);
            }
            ieee_exception_flags = 0;
            std::uint32_t ours = ieee64_to_ieee32(d, static_cast<ieee_rounding_code>(mode));
            std::uint8_t of = ieee_exception_flags;
            std::fesetround(host_modes[mode]);
            std::feclearexcept(FE_ALL_EXCEPT);
            volatile double hd = d_of(d);
            // The narrowing happens between volatile objects, so it is carried out at run time
            // under the mode just set.
            volatile float hf = static_cast<float>(hd);
            std::uint8_t flags = host_flags();
            std::fesetround(FE_TONEAREST);
            expect_same(ours, of, static_cast<float>(hf), flags, ieee32_is_nan(ours), std::isnan(hf),
                        "to32 mode " + std::to_string(mode) + " " + std::to_string(d));

            std::uint32_t f = g32.next();
            ieee_exception_flags = 0;
            // Each binary32 value fits binary64 exactly, so widening takes no mode and the host
            // stays at nearest. The flags are still compared, since a signalling NaN raises
            // invalid.
            std::uint64_t wide = ieee32_to_ieee64(f);
            of = ieee_exception_flags;
            std::feclearexcept(FE_ALL_EXCEPT);
            volatile float vf = f_of(f);
            volatile double vd = vf;
            flags = host_flags();
            expect_same(wide, of, static_cast<double>(vd), flags, ieee64_is_nan(wide), std::isnan(vd),
                        "to64 " + std::to_string(f));
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

TEST(IeeeSoft, ComparisonsAgainstHost)
{
    Operands<std::uint32_t, 23, 8> g(11);
    for (int i = 0; i < N; ++i) {
        // Each fifth pair is a value and its negation. This brings in +0 against -0, which must
        // compare equal, and pairs of NaNs, which must not.
        std::uint32_t a = g.next(), b = i % 5 == 0 ? a ^ 0x80000000U : g.next();
        volatile float x = f_of(a), y = f_of(b);
        struct {
            bool ours, host;
            std::uint8_t of, hf;
        } r[4];
        ieee_exception_flags = 0;
        r[0].ours = ieee32_equal(a, b);
        r[0].of = ieee_exception_flags;
        std::feclearexcept(FE_ALL_EXCEPT);
        // Equality raises invalid only for signalling NaNs, while < and <= raise it for quiet ones
        // too, so the flags are compared separately for each operator. The volatile operands keep
        // each comparison between the clearing and the reading of the flags.
        r[0].host = x == y;
        r[0].hf = host_flags();
        ieee_exception_flags = 0;
        r[1].ours = ieee32_less(a, b);
        r[1].of = ieee_exception_flags;
        std::feclearexcept(FE_ALL_EXCEPT);
        r[1].host = x < y;
        r[1].hf = host_flags();
        ieee_exception_flags = 0;
        r[2].ours = ieee32_less_equal(a, b);
        r[2].of = ieee_exception_flags;
        std::feclearexcept(FE_ALL_EXCEPT);
        r[2].host = x <= y;
        r[2].hf = host_flags();
        ieee_exception_flags = 0;
        r[3].ours = ieee32_less_quiet(a, b);
        r[3].of = ieee_exception_flags;
        std::feclearexcept(FE_ALL_EXCEPT);
        // The quiet form of less: it gives the same answer as < but does not raise invalid for a
        // quiet NaN.
        r[3].host = __builtin_isless(x, y);
        r[3].hf = host_flags();
        for (int k = 0; k < 4; ++k) {
            ASSERT_EQ(r[k].ours, r[k].host) << k << " " << a << " " << b;
            ASSERT_EQ(r[k].of, r[k].hf) << k << " " << a << " " << b;
        }
        ieee_exception_flags = 0;
        // Widening is exact and keeps the order, so the binary64 comparison must agree with the
        // binary32 one. Its flags are discarded, because the widening itself may already have
        // raised invalid.
        bool le64 = ieee64_less_equal(ieee32_to_ieee64(a), ieee32_to_ieee64(b));
        ieee_exception_flags = 0;
        ASSERT_EQ(le64, r[2].host);
    }
}

TEST(IeeeSoft, EdgeCases)
{
    const std::uint32_t one = 0x3F800000, max32 = 0x7F7FFFFF;
    const std::uint32_t eps24 = 0x33800000; // 2^-24
    ieee_exception_flags = 0;
    // 1 + 2^-24 lies exactly halfway between 1 and the next value, 1 + 2^-23. Ties go to the even
    // pattern, which is 1, and upward rounding takes the next one.
    EXPECT_EQ(ieee32_add(one, eps24, 0), one);
    EXPECT_EQ(ieee_exception_flags, ieee_flag_inexact);
    EXPECT_EQ(ieee32_add(one, eps24, 2), one + 1);

    const std::uint32_t two = 0x40000000;
    for (int mode = 0; mode < 4; ++mode) {
        ieee_exception_flags = 0;
        std::uint32_t r = ieee32_mul(max32, two, static_cast<ieee_rounding_code>(mode));
        // Twice the largest value overflows: nearest and upward give infinity, downward and toward
        // zero stay at the largest finite value. Overflow is reported together with inexact in
        // each mode.
        EXPECT_EQ(r, (mode == 0 || mode == 2) ? 0x7F800000U : max32) << mode;
        EXPECT_EQ(ieee_exception_flags, ieee_flag_overflow | ieee_flag_inexact);
        // (+0) + (-0): -0 only toward minus infinity
        EXPECT_EQ(ieee32_add(0, 0x80000000U, static_cast<ieee_rounding_code>(mode)), mode == 1 ? 0x80000000U : 0U);
        EXPECT_EQ(ieee32_add(0x80000000U, 0x80000000U, static_cast<ieee_rounding_code>(mode)), 0x80000000U);
    }

    ieee_exception_flags = 0;
    std::uint32_t nan = ieee32_mul(0, 0x7F800000U, 0);
    // The default NaN has the top fraction bit clear, so it counts as signalling. Using it as an
    // operand therefore raises invalid again, and the result is the same NaN with bit 22 set:
    // 0xFF800001 becomes 0xFFC00001.
    EXPECT_EQ(nan, 0xFF800001U);
    EXPECT_EQ(ieee_exception_flags, ieee_flag_invalid);
    EXPECT_TRUE(ieee32_is_signaling_nan(nan));
    ieee_exception_flags = 0;
    EXPECT_EQ(ieee32_add(nan, one, 0), 0xFFC00001U);
    EXPECT_EQ(ieee_exception_flags, ieee_flag_invalid);

    // two quiet NaNs: the larger magnitude; of equal magnitudes the positive one
    EXPECT_EQ(ieee32_add(0x7FC00001U, 0xFFC00002U, 0), 0xFFC00002U);
    EXPECT_EQ(ieee32_add(0xFFC00005U, 0x7FC00005U, 0), 0x7FC00005U);
    // a signalling NaN and a quiet one: the quiet operand
    EXPECT_EQ(ieee32_add(0x7F800005U, 0x7FC00001U, 0), 0x7FC00001U);
    // A single signalling NaN next to a number is returned with its quiet bit set and the rest of
    // its payload kept.
    EXPECT_EQ(ieee32_add(1, 0x7F800005U, 0), 0x7FC00005U);

    ieee_exception_flags = 0;
    // A nonzero finite value over zero is an exact infinity and raises only divbyzero, while 0/0
    // has no value and raises only invalid.
    EXPECT_EQ(ieee32_div(one, 0, 0), 0x7F800000U);
    EXPECT_EQ(ieee_exception_flags, ieee_flag_divbyzero);
    ieee_exception_flags = 0;
    EXPECT_EQ(ieee32_div(0, 0, 0), 0xFF800001U);
    EXPECT_EQ(ieee_exception_flags, ieee_flag_invalid);

    // The remainder uses the quotient rounded to nearest, ties to even. 5/2 = 2.5 gives 2 and
    // leaves 5 - 4 = 1; 7/2 = 3.5 gives 4 and leaves 7 - 8 = -1, so the result can have the
    // opposite sign to the dividend.
    EXPECT_EQ(ieee32_rem(0x40A00000U /*5*/, two, 0), one);
    EXPECT_EQ(ieee32_rem(0x40E00000U /*7*/, two, 0), 0xBF800000U); // -1
    EXPECT_EQ(ieee32_round_to_integral(0x40200000U /*2.5*/, 0), two);
    // Rounding -0.3 upward gives zero, which keeps the operand's sign.
    EXPECT_EQ(ieee32_round_to_integral(0xBE99999AU /*-0.3*/, 2), 0x80000000U);

    ieee_exception_flags = 0;
    EXPECT_TRUE(ieee32_equal(0x80000000U, 0));
    EXPECT_FALSE(ieee32_less(0x80000000U, 0));
    EXPECT_EQ(ieee_exception_flags, 0);
    // With quiet NaN operands the ordering comparison raises invalid and plain equality stays
    // silent. ieee32_equal_signaling gives the same answer as equality but does raise it.
    EXPECT_FALSE(ieee32_less_equal(0x7FC00000U, 0x7FC00000U));
    EXPECT_EQ(ieee_exception_flags, ieee_flag_invalid);
    ieee_exception_flags = 0;
    EXPECT_FALSE(ieee32_equal(0x7FC00000U, 0x7FC00000U));
    EXPECT_EQ(ieee_exception_flags, 0);
    EXPECT_FALSE(ieee32_equal_signaling(0x7FC00000U, 0x7FC00000U));
    EXPECT_EQ(ieee_exception_flags, ieee_flag_invalid);

    ieee_exception_flags = 0;
    // A binary32 subnormal becomes a normal binary64 number and returns unchanged. The narrowing
    // is exact, so even a subnormal result raises neither underflow nor inexact.
    EXPECT_EQ(ieee64_to_ieee32(ieee32_to_ieee64(0x00000123U), 0), 0x00000123U);
    EXPECT_EQ(ieee_exception_flags, 0);

    EXPECT_EQ(ieee32_default_nan(), 0xFF800001U);
    EXPECT_EQ(ieee64_default_nan(), 0xFFF0000000000001ULL);
    EXPECT_EQ(ieee32_infinity(), 0x7F800000U);
    EXPECT_EQ(ieee64_infinity(), 0x7FF0000000000000ULL);
    // Negation here flips the sign bit of a NaN as well, unlike IEEEFloat::negate, which leaves
    // NaNs unchanged.
    EXPECT_EQ(ieee32_negate(0x7FC00000U), 0xFFC00000U);
    EXPECT_EQ(ieee64_with_sign(1, true), 0x8000000000000001ULL);
    EXPECT_TRUE(ieee64_is_subnormal(1));
    EXPECT_TRUE(ieee64_is_zero(0x8000000000000000ULL));
    EXPECT_TRUE(ieee32_is_infinity(0xFF800000U));
    EXPECT_TRUE(ieee32_sign(0x80000000U));
}

} // namespace
