// Floating-point folds against the host FPU (binary32 and binary64).
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>

#include "eval_util.h"

using namespace drev;
using drev::test::SimplFixture;

namespace {

// Host results and folded terms meet as bit patterns here. Googletest builds a new fixture object
// per test, so the generator starts from seed 7 in each test and the sampled operands repeat from
// run to run.
struct FpFold : ::testing::Test, SimplFixture {
    std::mt19937_64 rng{7};

    // The code must pick the same mode here as in host_mode: 0 nearest even, 1 toward zero, 2 up,
    // 3 down. If the two orders drift apart, the host rounds one way and the fold another.
    const Term *rounding(int code)
    {
        switch (code) {
        case 0: return tm.make_fprounding_even();
        case 1: return tm.make_fprounding_zero();
        case 2: return tm.make_fprounding_plus_inf();
        default: return tm.make_fprounding_minus_inf();
        }
    }
    static int host_mode(int code)
    {
        // The array is indexed without a range check, so code must stay in 0 to 3, while rounding
        // maps any other code to downward.
        const int modes[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
        return modes[code];
    }

    // The specials arrive as bit patterns, because signed zeros, infinities and subnormals are
    // easier to name exactly that way than as literals.
    template <class F, class U>
    std::vector<F> samples(const std::vector<U> &specials)
    {
        std::vector<F> out;
        for (U u : specials) {
            F f;
            std::memcpy(&f, &u, sizeof f);
            out.push_back(f);
        }
        // Random bits rather than random values spread the samples over the exponents, and they
        // may also produce NaNs. For a 32-bit U the cast keeps the low half of the drawn word.
        for (int k = 0; k < 24; ++k) {
            U u = static_cast<U>(rng());
            F f;
            std::memcpy(&f, &u, sizeof f);
            out.push_back(f);
        }
        // Values close to each other, so that rounding matters.
        out.push_back(F(1) / F(3));
        out.push_back(F(2) / F(3));
        out.push_back(F(1e-3));
        return out;
    }

    template <class F, class U>
    const Term *fp_term(F v, uint64_t e, uint64_t m)
    {
        // A NaN goes through make_fp_nan whatever its payload, since the terms have one NaN
        // numeral per format. The other values keep their exact bits, including the sign of a
        // zero.
        if (std::isnan(v)) {
            return tm.make_fp_nan(e, m);
        }
        U u;
        std::memcpy(&u, &v, sizeof u);
        return tm.make_fp_number(Number(u), e, m);
    }

    template <class F, class U>
    void expect_value(const Term *t, F expected, const std::string &what)
    {
        // The payload of a host NaN is not compared; the result only has to be the very NaN term
        // of the format, which is a pointer comparison.
        if (std::isnan(expected)) {
            uint64_t e = sizeof(F) == 4 ? 8 : 11, m = sizeof(F) == 4 ? 23 : 52;
            EXPECT_EQ(t, tm.make_fp_nan(e, m)) << what;
            return;
        }
        Number n;
        ASSERT_TRUE(tm.get_number(t->get_symbol(), &n)) << what;
        U u;
        std::memcpy(&u, &expected, sizeof u);
        // Comparing bits instead of floating-point values tells -0 from +0, which == would treat
        // as equal.
        EXPECT_EQ(n, Number(u)) << what << " got " << n << " expected " << Number(u);
    }

    template <class F, class U>
    void check_format(uint64_t e, uint64_t m, const std::vector<U> &specials)
    {
        std::vector<F> vals = samples<F, U>(specials);
        for (F a : vals) {
            for (F b : vals) {
                const Term *ta = fp_term<F, U>(a, e, m), *tb = fp_term<F, U>(b, e, m);
                for (int code = 0; code < 4; ++code) {
                    const Term *r = rounding(code);
                    // The volatile operands and results keep the compiler from computing the
                    // operations ahead of time or moving them across the fesetround calls, where
                    // they would round in the wrong mode.
                    volatile F x = a, y = b;
                    std::fesetround(host_mode(code));
                    volatile F sum = x + y, diff = x - y, prod = x * y, quot = x / y;
                    // The mode goes back to nearest before the folds are called, so that they and
                    // the test framework run in the default mode; the four host results are
                    // already stored by then.
                    std::fesetround(FE_TONEAREST);
                    expect_value<F, U>(tm.make_fp_add(r, ta, tb), sum, "add");
                    expect_value<F, U>(tm.make_fp_sub(r, ta, tb), diff, "sub");
                    expect_value<F, U>(tm.make_fp_mul(r, ta, tb), prod, "mul");
                    expect_value<F, U>(tm.make_fp_div(r, ta, tb), quot, "div");
                    // An ASSERT inside expect_value returns only from that function, so the
                    // failure has to be looked up here. The first bad pair ends the sweep instead
                    // of flooding the output with thousands of repeats.
                    if (::testing::Test::HasFailure()) {
                        ADD_FAILURE() << a << " " << b << " mode " << code;
                        return;
                    }
                }
                // The host operators supply the IEEE rules for the comparisons: a NaN operand
                // makes all three false, and +0 equals -0 although their terms differ.
                EXPECT_EQ(tm.make_fp_equal(ta, tb), a == b ? tm.get_true_term() : tm.get_false_term());
                EXPECT_EQ(tm.make_fp_lt(ta, tb), a < b ? tm.get_true_term() : tm.get_false_term());
                EXPECT_EQ(tm.make_fp_le(ta, tb), a <= b ? tm.get_true_term() : tm.get_false_term());
            }
            const Term *ta = fp_term<F, U>(a, e, m);
            auto truth = [&](bool v) { return v ? tm.get_true_term() : tm.get_false_term(); };
            EXPECT_EQ(tm.make_fp_isnan(ta), truth(std::isnan(a)));
            EXPECT_EQ(tm.make_fp_isinf(ta), truth(std::isinf(a)));
            EXPECT_EQ(tm.make_fp_iszero(ta), truth(a == 0));
            EXPECT_EQ(tm.make_fp_issubnormal(ta), truth(std::fpclassify(a) == FP_SUBNORMAL));
            if (!std::isnan(a)) {
                expect_value<F, U>(tm.make_fp_neg(ta), -a, "neg");
            }
        }
    }
};

TEST_F(FpFold, Binary32ArithmeticMatchesHost)
{
    // The patterns are both zeros, both infinities, the smallest and largest subnormal, the
    // largest finite value, 1, -1 and 2^-24. The last is half a unit in the last place of 1, so 1
    // + 2^-24 is an exact tie: nearest even gives 1, upward gives 0x3F800001.
    check_format<float, uint32_t>(8, 23, {0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x00000001u,
                                          0x007FFFFFu, 0x7F7FFFFFu, 0x3F800000u, 0xBF800000u, 0x33800000u});
}

TEST_F(FpFold, Binary64ArithmeticMatchesHost)
{
    // The last pattern is 2^-53, which forms the same kind of tie with 1 in binary64 as 2^-24 does
    // in binary32.
    check_format<double, uint64_t>(11, 52, {0x0ull, 0x8000000000000000ull, 0x7FF0000000000000ull,
                                            0xFFF0000000000000ull, 0x1ull, 0x3FF0000000000000ull,
                                            0x7FEFFFFFFFFFFFFFull, 0x3CA0000000000000ull});
}

TEST_F(FpFold, ConversionsMatchHost)
{
    // 1e40 overflows binary32, -1e-40 becomes subnormal there, and 16777217 is 2^24 + 1, halfway
    // between two binary32 values. The halves are ties for the conversion to integers.
    const double ds[] = {0.0, -0.0, 1.0 / 3, -2.5, 3.5, 1e40, -1e-40, 123456789.123, 16777217.0, 0.5, 1.5};
    for (double d : ds) {
        const Term *td = fp_term<double, uint64_t>(d, 11, 52);
        for (int code = 0; code < 4; ++code) {
            volatile double x = d;
            std::fesetround(host_mode(code));
            volatile float f = static_cast<float>(x);
            // nearbyint follows the current rounding mode, so it has to run before the mode is
            // reset.
            volatile double r = std::nearbyint(x);
            std::fesetround(FE_TONEAREST);
            expect_value<float, uint32_t>(tm.make_fp_cast(8, 23, rounding(code), td), f, "cast");
            // The bound leaves out 1e40, whose cast to int64_t would be undefined.
            if (std::fabs(d) < 1e9) {
                const Term *bv32 = tm.make_fp_to_bv(32, rounding(code), td);
                // Going through int64_t wraps negative results to two's complement: -2.5 toward
                // zero is -2, expected as 0xFFFFFFFE. Rounding -1e-40 downward gives -1, hence
                // 0xFFFFFFFF.
                uint32_t expect = d == 0 || std::fabs(d) < 0x1p-1022 ? 0u
                                                                       : static_cast<uint32_t>(static_cast<int64_t>(r));
                EXPECT_EQ(value(bv32), Number(expect)) << d << " mode " << code;
            }
        }
        // to nearest with ties away from zero, which the host has as
        // std::round only (the ties of ds went toward zero)
        if (std::fabs(d) < 1e9) {
            const Term *bv32 = tm.make_fp_to_bv(32, tm.make_fprounding_away(), td);
            EXPECT_EQ(value(bv32), Number(static_cast<uint32_t>(static_cast<int64_t>(std::round(d))))) << d << " ties away";
        }
    }
    // 16777217 and -16777219 need 25 significant bits and lie halfway between neighbouring
    // binary32 values. The minimum is written as a difference because 2147483648 does not fit an
    // int.
    const int32_t ints[] = {0, 1, -1, 255, 16777217, -16777219, 2147483647, -2147483647 - 1};
    for (int32_t i : ints) {
        for (int code = 0; code < 4; ++code) {
            volatile int32_t vi = i;
            volatile uint32_t vu = static_cast<uint32_t>(i);
            std::fesetround(host_mode(code));
            volatile float fs = static_cast<float>(vi), fu = static_cast<float>(vu);
            std::fesetround(FE_TONEAREST);
            // One bit pattern serves both conversions. For -1 the signed one gives -1.0, while the
            // unsigned one sees 4294967295 and yields 2^32 to nearest but 4294967040 toward zero.
            const Term *n = bv(static_cast<long>(static_cast<uint32_t>(i)), 32);
            expect_value<float, uint32_t>(tm.make_fp_from_sbv(8, 23, rounding(code), n), fs, "from_sbv");
            expect_value<float, uint32_t>(tm.make_fp_from_ubv(8, 23, rounding(code), n), fu, "from_ubv");
        }
    }
}

TEST_F(FpFold, EdgeCases)
{
    const Term *rne = tm.make_fprounding_even();
    const Term *pinf = tm.make_fp_plus_inf(8, 23), *minf = tm.make_fp_minus_inf(8, 23);
    Number n;
    ASSERT_TRUE(tm.get_number(tm.make_fp_add(rne, pinf, minf)->get_symbol(), &n));
    // Infinity minus infinity has no value, and this pins the bits that stand for NaN: all
    // exponent bits set and a nonzero fraction.
    EXPECT_EQ(n, Number(0xFF800001L));
    ASSERT_TRUE(tm.get_number(
        tm.make_fp_add(rne, tm.make_fp_plus_inf(11, 52), tm.make_fp_minus_inf(11, 52))->get_symbol(), &n));
    EXPECT_EQ(n, Number(0xFFF0000000000001UL));
    // Unfolded: the operands are ordered.
    const Term *rm = var("rm", tm.get_fp_rounding_type());
    const Term *x = var("x", tm.make_fp_type(8, 23)), *y = var("y", tm.make_fp_type(8, 23));
    EXPECT_EQ(tm.make_fp_add(rm, x, y), tm.make_fp_add(rm, y, x));
    EXPECT_EQ(tm.make_fp_mul(rne, y, x), tm.make_fp_mul(rne, x, y));
    // Any NaN pattern read from a bit-vector becomes the NaN numeral.
    const Term *nan_bits = bv(0x7FC00000L, 32);
    const Term *nan = tm.make_fp_from_ieeebv(8, 23, nan_bits);
    EXPECT_EQ(nan, tm.make_fp_nan(8, 23));
    EXPECT_EQ(tm.make_fp_isnan(nan), tm.get_true_term());
    // Both operands are the same term, yet the answer is false. A shortcut that folds equality of
    // identical operands to true would be wrong for NaN.
    EXPECT_EQ(tm.make_fp_equal(nan, nan), tm.get_false_term());
    const Term *one = tm.make_fp_from_ieeebv(8, 23, bv(0x3F800000L, 32));
    EXPECT_EQ(tm.make_fp_as_ieeebv(one), bv(0x3F800000L, 32));
    // The 8-bit 255 is read as signed and so becomes -1.0; the next check takes -1.0 back to 255.
    EXPECT_EQ(tm.make_fp_from_sbv(8, 23, rne, bv(255, 8)), tm.make_fp_from_ieeebv(8, 23, bv(0xBF800000L, 32)));
    EXPECT_EQ(tm.make_fp_to_bv(8, tm.make_fprounding_zero(), tm.make_fp_from_ieeebv(8, 23, bv(0xBF800000L, 32))),
              bv(255, 8));
}

} // namespace
