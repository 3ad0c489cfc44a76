// Floating-point values: the edge cases of the representation and the
// arithmetic, and a randomised comparison of every format's arithmetic with
// MPFR (the oracle, configured to the format's precision and exponent range
// with subnormals).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include <gmp.h>
#include <mpfr.h>

#include "smt/utils/ieee_float.h"
#include "smt/utils/number.h"

namespace {

using drev::IEEEFloat;
using drev::Number;

// The pattern passes through long, which has to be wider than 32 bits for a word with the sign bit
// set, such as 0x80000000, to stay positive. from_bits takes no rounding mode, so the mode is set
// on the finished value. It also throws for the quiet NaN pattern 0x7FC00000, so NaN tests use
// set_nan instead.
IEEEFloat f32(std::uint32_t bits, unsigned rm = 0)
{
    IEEEFloat f = IEEEFloat::from_bits(Number(static_cast<long>(bits)), 8, 23);
    f.set_rounding_mode(rm);
    return f;
}

// Hands back the message of the IEEEFloat::error that fn throws, so a test can compare the exact
// text. If nothing is thrown, the "(no error)" string makes that comparison fail readably.
// Exceptions of other types pass through to the test framework.
std::string expect_error(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const IEEEFloat::error &e) {
        return e.what();
    }
    return "(no error)";
}

TEST(IEEEFloat, RepresentationAndText)
{
    IEEEFloat d;
    EXPECT_EQ(d.to_string(), "[0:0]+0{0}");
    EXPECT_EQ(d.to_decimal_string(), "0");
    EXPECT_EQ(f32(0x3F800000).to_string(), "[8:23]1{0_01111111_00000000000000000000000}");
    EXPECT_EQ(IEEEFloat(8, 23, 0).get_kind(), IEEEFloat::binary32);
    EXPECT_EQ(IEEEFloat(11, 52, 0).get_kind(), IEEEFloat::binary64);
    // One fraction bit more than binary32 is enough to leave the dedicated kinds, which is why (8,
    // 24) serves below as the general counterpart of (8, 23).
    EXPECT_EQ(IEEEFloat(8, 24, 0).get_kind(), IEEEFloat::general);

    IEEEFloat pz(8, 23, 0), nz(8, 23, 0), nan(8, 23, 0);
    nz.set_zero(true);
    nan.set_nan();
    // Comparison ignores the sign of zero, while the bit pattern keeps it. NaN is unordered: each
    // relational operator tested here yields false, even against itself, and compare reports -2 so
    // that it cannot be taken for less, equal or greater.
    EXPECT_TRUE(pz == nz);
    EXPECT_FALSE(nz < pz);
    EXPECT_TRUE(nz <= pz);
    EXPECT_FALSE(nan == nan);
    EXPECT_FALSE(nan < pz);
    EXPECT_FALSE(nan <= pz);
    EXPECT_EQ(nan.compare(pz), -2);
    EXPECT_EQ(pz.compare(nz), 0);
    // negate leaves a NaN's pattern alone, sign bit included, whereas on a zero it flips the sign
    // bit and gives 2^31.
    IEEEFloat n2 = nan;
    n2.negate();
    EXPECT_EQ(n2.get_bits().to_str(), "4286578689"); // 0xFF800001 kept
    IEEEFloat z = pz;
    z.negate();
    EXPECT_EQ(z.get_bits().to_str(), "2147483648");
    EXPECT_EQ(nz.to_decimal_string(), "-0");

    // The largest finite binary32 value has 24 significand bits set and exponent 127, so its
    // lowest bit weighs 2^(127-23) = 2^104. The smallest subnormal is 2^(-126-23) = 2^-149. A
    // rational has no signed zero, so -0 converts to plain 0.
    EXPECT_EQ(f32(0x7F7FFFFF).to_number().to_str(), ((Number::pow2(24) - 1L) * Number::pow2(104)).to_str());
    EXPECT_EQ(f32(1).to_number().to_str(), Number::pow2(149).reciprocal().to_str());
    EXPECT_EQ(f32(0x80000000).to_number().to_str(), "0");

    struct {
        std::uint32_t bits;
        const char *text;
    } texts[] = {{0x3F000000, "0.5"}, {0x3D800000, "0.0625"}, {0x44800000, "1024"}, {0xC0000000, "-2"},
                 {0x41200000, "10"},  {0x3FC00000, "1.5"}};
    for (auto &t : texts) {
        EXPECT_EQ(f32(t.bits).to_decimal_string(), t.text) << t.bits;
    }

    // Only one NaN pattern is shown to be accepted: sign set, exponent all ones, fraction 1, which
    // is 0xFF800001 in binary32. The common quiet NaN 0x7FC00000 is refused with its value in
    // decimal.
    EXPECT_EQ(expect_error([] { IEEEFloat::from_bits(Number(0x7FC00000L), 8, 23); }),
              "invalid bit pattern for IEEEFloat: 2143289344");
    EXPECT_TRUE(IEEEFloat::from_bits(Number(0xFF800001L), 8, 23).is_nan());
    EXPECT_EQ(expect_error([&] { nan.to_number(); }), "can't convert NaN to a Number");
    IEEEFloat inf(8, 23, 0);
    inf.set_inf(false);
    EXPECT_EQ(expect_error([&] { inf.to_number(); }), "can't convert infinity to a Number");
    EXPECT_EQ(expect_error([&] { nan.to_decimal_string(); }), "can't convert NaN to float str");
    EXPECT_EQ(expect_error([&] { inf.to_decimal_string(); }), "can't convert Infinity to float str");
    // The prefix covers the format, the sign and the word Inf up to the brace; the text of the bit
    // fields after it is left unchecked.
    EXPECT_EQ(inf.to_string().substr(0, 11), "[8:23]+Inf{");

    // A general format keeps the same special patterns.
    IEEEFloat q(15, 112, 0);
    q.set_nan();
    // The terms are the all-ones exponent above 112 fraction bits, the fraction 1, and the sign at
    // bit 15 + 112 = 127. This is the same shape as 0xFF800001, scaled to the wider format.
    Number want = (Number::pow2(15) - 1L) * Number::pow2(112) + Number(1L) + Number::pow2(127);
    EXPECT_TRUE(q.get_bits() == want);
    EXPECT_TRUE(q.is_nan());
    EXPECT_FALSE(q.is_inf());
    IEEEFloat qi(15, 112, 0);
    qi.set_inf(true);
    EXPECT_TRUE(qi.is_inf() && qi.is_negative());
}

TEST(IEEEFloat, Neighbours)
{
    IEEEFloat pz(8, 23, 0);
    IEEEFloat v = pz;
    // next_value(true) moves to the next larger value and next_value(false) to the next smaller
    // one. Going up from the largest finite value gives infinity, which then stays put, and going
    // down from infinity returns to 0x7F7FFFFF. The smallest negative subnormal moves up to -0,
    // not +0.
    v.next_value(true);
    EXPECT_EQ(v.get_bits().to_str(), "1");
    v = f32(0x7F7FFFFF);
    v.next_value(true);
    EXPECT_TRUE(v.is_inf() && !v.is_negative());
    v.next_value(true);
    EXPECT_TRUE(v.is_inf());
    v.next_value(false);
    EXPECT_EQ(v.get_bits().to_str(), std::to_string(0x7F7FFFFF));
    v = f32(0x80000001);
    v.next_value(true);
    EXPECT_TRUE(v.is_zero() && v.is_negative());

    v = pz;
    // step treats the two zeros as separate stops: +0 goes down to -0, and -0 goes up to +0 before
    // reaching the pattern 1. next_value passes over that extra stop, as the general format shows
    // further down, where it goes from -0 straight to 1.
    v.step(false);
    EXPECT_TRUE(v.is_zero() && v.is_negative());
    v.step(true);
    EXPECT_TRUE(v.is_zero() && !v.is_negative());
    v.step(true);
    EXPECT_EQ(v.get_bits().to_str(), "1");

    // the same on a general format
    IEEEFloat g(5, 10, 0);
    g.step(false);
    EXPECT_TRUE(g.is_zero() && g.is_negative());
    g.step(false);
    // From -0 the next step down sets the lowest fraction bit under the sign at bit 15, giving
    // 32769.
    EXPECT_EQ(g.get_bits().to_str(), std::to_string((1 << 15) + 1));
    g.next_value(true);
    EXPECT_TRUE(g.is_zero() && g.is_negative());
    g.next_value(true);
    EXPECT_EQ(g.get_bits().to_str(), "1");
    IEEEFloat gi(5, 10, 0);
    gi.set_inf(false);
    gi.next_value(false);
    EXPECT_EQ(gi.get_bits().to_str(), std::to_string(0x7BFF));
    gi.step(true);
    EXPECT_TRUE(gi.is_inf());
}

TEST(IEEEFloat, ArithmeticEdges)
{
    // (1 + 2^-23) + 2^-24 in binary32 ties to the even 1 + 2^-22; exact in (8, 24).
    IEEEFloat a = f32(0x3F800001), b = f32(0x33800000);
    a.add(b);
    EXPECT_EQ(a.get_bits().to_str(), std::to_string(0x3F800002));
    IEEEFloat ga(Number(1L) + Number::pow2(23).reciprocal(), 8, 24, 0);
    ga.add(IEEEFloat(Number::pow2(24).reciprocal(), 8, 24, 0));
    EXPECT_TRUE(ga.to_number() == Number(1L) + Number::pow2(23).reciprocal() + Number::pow2(24).reciprocal());

    // Runs the same rules on binary32 and on a general format. The modes are 0 nearest with ties
    // to even, 1 toward zero, 2 upward and 3 downward, the order in which mpfr_mode lists them.
    for (std::uint64_t m : {23U, 24U}) {
        for (unsigned rm = 0; rm < 4; ++rm) {
            IEEEFloat max(8, m, rm);
            max.next_value(false);
            max.next_value(false); // -min subnormal
            max = IEEEFloat(8, m, rm);
            // One step down from +infinity gives the largest finite value of either format without
            // spelling out its bits.
            max.set_inf(false);
            max.next_value(false);
            IEEEFloat two(Number(2L), 8, m, rm);
            IEEEFloat p = max;
            p.mul(two);
            // Overflow becomes infinity only when the mode rounds away from zero on that side or
            // to nearest. For a positive product that means modes 0 and 2, and the other two stop
            // at the largest finite value. The negated product below mirrors this with modes 0 and
            // 3.
            EXPECT_EQ(p.is_inf(), rm == 0 || rm == 2) << m << " " << rm;
            if (!p.is_inf()) {
                EXPECT_TRUE(p == max);
            }
            IEEEFloat n = max;
            n.negate();
            n.mul(two);
            EXPECT_EQ(n.is_inf(), rm == 0 || rm == 3) << m << " " << rm;
            EXPECT_TRUE(n.is_negative());

            IEEEFloat x(Number(3L, 7L), 8, m, rm);
            IEEEFloat d = x;
            // An exact zero from operands that cancel is +0, except when rounding downward, where
            // it is -0. The sum of -0 and +0 follows the same rule, but -0 plus -0 keeps its sign
            // in each mode.
            d.sub(x);
            EXPECT_TRUE(d.is_zero());
            EXPECT_EQ(d.is_negative(), rm == 3) << m << " " << rm;
            IEEEFloat nz(8, m, rm), pz(8, m, rm);
            nz.set_zero(true);
            IEEEFloat s = nz;
            s.add(pz);
            EXPECT_EQ(s.is_negative(), rm == 3);
            s = nz;
            s.add(nz);
            EXPECT_TRUE(s.is_zero() && s.is_negative());

            IEEEFloat inf(8, m, rm), one(Number(1L), 8, m, rm), zero(8, m, rm);
            inf.set_inf(false);
            IEEEFloat t = inf;
            t.sub(inf);
            EXPECT_TRUE(t.is_nan());
            t = zero;
            t.mul(inf);
            EXPECT_TRUE(t.is_nan());
            t = zero;
            t.div(zero);
            EXPECT_TRUE(t.is_nan());
            t = inf;
            t.div(inf);
            EXPECT_TRUE(t.is_nan());
            Number nan_bits;
            IEEEFloat canonical(8, m, rm);
            canonical.set_nan();
            // An operation that produces NaN must store the same pattern as set_nan, not merely
            // some NaN, because code that compares bits relies on one representation.
            EXPECT_TRUE(t.get_bits() == canonical.get_bits());
            t = one;
            t.div(zero);
            EXPECT_TRUE(t.is_inf() && !t.is_negative());
            t = one;
            t.negate();
            t.div(zero);
            EXPECT_TRUE(t.is_inf() && t.is_negative());
            t = one;
            t.div(inf);
            EXPECT_TRUE(t.is_zero() && !t.is_negative());

            // Half of the smallest subnormal is an exact tie between 0 and that subnormal; for m =
            // 23 it is 2^-150. Nearest picks the even zero, and only upward rounding returns to
            // the subnormal.
            IEEEFloat tiny(8, m, rm);
            tiny.next_value(true);
            IEEEFloat half(Number(1L, 2L), 8, m, rm);
            IEEEFloat h = tiny;
            h.mul(half);
            if (rm == 2) {
                EXPECT_TRUE(h == tiny);
            } else {
                EXPECT_TRUE(h.is_zero() && !h.is_negative());
            }
        }
    }

    // The bits of 1/3 dropped after 23 fraction bits start 101, more than half a unit, so nearest
    // rounds up and truncation lands one pattern lower (0x3EAAAAAB against 0x3EAAAAAA).
    IEEEFloat third(Number(1L, 3L), 8, 23, 0);
    EXPECT_TRUE(Number(1L, 3L) < third.to_number());
    IEEEFloat third_z(Number(1L, 3L), 8, 23, 1);
    EXPECT_TRUE(third_z.to_number() < Number(1L, 3L));
    EXPECT_EQ(third_z.get_bits().to_str(), (third.get_bits() - 1L).to_str());

    // Converting a NaN produces the target format's own NaN pattern instead of shifting the source
    // fraction. With a shift, the single low fraction bit would be lost on the way from 52 to 23
    // bits and the result would read as infinity.
    IEEEFloat nan64(11, 52, 0);
    nan64.set_nan();
    nan64.convert(8, 23);
    EXPECT_EQ(nan64.get_bits().to_str(), std::to_string(0xFF800001U));
    IEEEFloat one32 = f32(0x3F800000);
    one32.convert(15, 112);
    // 1.0 has a zero fraction, so the expected pattern is just the (15, 112) bias, 16383, moved
    // above the fraction.
    EXPECT_TRUE(one32.get_bits() == Number(16383L) * Number::pow2(112));
    IEEEFloat mz = f32(0x80000000);
    mz.convert(15, 112);
    EXPECT_TRUE(mz.is_zero() && mz.is_negative());
    mz.convert(11, 52);
    EXPECT_TRUE(mz.is_zero() && mz.is_negative());
    EXPECT_EQ(mz.get_kind(), IEEEFloat::binary64);

    // Each row gives a value, a rounding mode, a bit count k and the expected integer. to_integer
    // rounds first, then keeps the low k bits of the magnitude under the original sign, so 300
    // with k = 8 gives 300 - 256 = 44. With k = 0 there is no width limit and the mode is ignored:
    // -27/10 truncates to -2, although nearest would give -3.
    struct {
        Number v;
        unsigned rm;
        std::uint64_t k;
        long want;
    } ints[] = {{Number(5L, 2L), 0, 8, 2},   {Number(5L, 2L), 2, 8, 3},   {Number(-5L, 2L), 0, 8, -2},
                {Number(-5L, 2L), 3, 8, -3}, {Number(300L), 0, 8, 44},    {Number(-27L, 10L), 0, 0, -2},
                {Number(7L, 2L), 0, 8, 4},   {Number(1L, 3L), 2, 8, 1},   {Number(-1L, 3L), 1, 8, 0},
                {Number(3L, 4L), 0, 8, 1},   {Number(1L, 2L), 0, 8, 0},   {Number(1L, 1024L), 2, 8, 1}};
    for (auto &c2 : ints) {
        for (std::uint64_t m : {23U, 30U}) {
            IEEEFloat f(c2.v, 8, m, c2.rm);
            EXPECT_EQ(f.to_integer(c2.k).to_str(), std::to_string(c2.want)) << c2.v << " rm " << c2.rm << " m " << m;
        }
    }
    // Subnormals convert to 0 in each mode. This differs from the tiny normal value 1/1024 in the
    // table, which upward rounding turns into 1, and it is why the randomised integer test leaves
    // subnormals out.
    IEEEFloat sub = f32(5);
    for (unsigned rm = 0; rm < 4; ++rm) {
        sub.set_rounding_mode(rm);
        EXPECT_EQ(sub.to_integer(8).to_str(), "0");
    }
}

// ---------------------------------------------------------------------------
// MPFR comparison

const mpfr_rnd_t mpfr_mode[4] = {MPFR_RNDN, MPFR_RNDZ, MPFR_RNDU, MPFR_RNDD};

// MPFR set to the format's precision and exponent range.
class FormatScope {
public:
    // MPFR keeps its exponent range as global state, so the old limits are saved here and restored
    // by the destructor. Each MPFR operation that imitates the format has to run while such an
    // object is alive.
    FormatScope(std::uint64_t e, std::uint64_t m)
        : old_min_(mpfr_get_emin()), old_max_(mpfr_get_emax())
    {
        long bias = (1L << (e - 1)) - 1;
        // MPFR significands lie in [1/2, 1), so its exponents are one higher than the IEEE ones.
        // For binary32 the minimum is 2 - 127 - 23 = -148, whose smallest number 0.5 * 2^-148 is
        // the subnormal 2^-149. The maximum, 128, puts the largest finite value just below 2^128.
        mpfr_set_emin(2 - bias - static_cast<long>(m));
        mpfr_set_emax(bias + 1);
    }
    ~FormatScope()
    {
        mpfr_set_emin(old_min_);
        mpfr_set_emax(old_max_);
    }

private:
    mpfr_exp_t old_min_, old_max_;
};

// Owns one MPFR number of m + 1 bits, the extra bit being the leading one that the format does not
// store. The destructor frees the storage, so instances are used as locals and passed on through x
// rather than copied.
struct Mp {
    mpfr_t x;
    explicit Mp(std::uint64_t m) { mpfr_init2(x, static_cast<mpfr_prec_t>(m + 1)); }
    ~Mp() { mpfr_clear(x); }
};

// Loads a finite, infinite or NaN value exactly.
void load(mpfr_t out, const IEEEFloat &f)
{
    if (f.is_nan()) {
        mpfr_set_nan(out);
    } else if (f.is_inf()) {
        mpfr_set_inf(out, f.is_negative() ? -1 : 1);
    } else if (f.is_zero()) {
        // Zero needs its own branch because the rational used for other finite values cannot carry
        // the sign.
        mpfr_set_zero(out, f.is_negative() ? -1 : 1);
    } else {
        mpq_t q;
        // q arrives uninitialised, so to_mpq is relied on to initialise it, and mpq_clear below
        // releases it. The ternary result of 0 proves that nothing was rounded, which holds only
        // if the caller's precision and exponent range can take the value.
        drev::to_mpq(q, f.to_number());
        int t = mpfr_set_q(out, q, MPFR_RNDN);
        EXPECT_EQ(t, 0);
        mpq_clear(q);
    }
}

// t must be the ternary value of the operation that produced r, because it records which way r was
// already rounded. mpfr_check_range comes first and returns an updated t. mpfr_subnormalize then
// uses it to round to the fewer bits of a subnormal without the error of rounding twice.
void finish(mpfr_t r, int t, mpfr_rnd_t rnd)
{
    t = mpfr_check_range(r, t, rnd);
    mpfr_subnormalize(r, t, rnd);
}

::testing::AssertionResult same(const IEEEFloat &ours, mpfr_t want)
{
    // MPFR's NaN has no pattern to compare, so any NaN of ours matches here; the arithmetic test
    // checks the bits itself.
    if (mpfr_nan_p(want)) {
        return ours.is_nan() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "want NaN, got " << ours;
    }
    if (mpfr_inf_p(want)) {
        if (ours.is_inf() && ours.is_negative() == (mpfr_signbit(want) != 0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "want infinity, got " << ours;
    }
    if (mpfr_zero_p(want)) {
        if (ours.is_zero() && ours.is_negative() == (mpfr_signbit(want) != 0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "want zero " << mpfr_signbit(want) << ", got " << ours;
    }
    // Must precede the rational comparison, since to_number throws for NaN and infinity.
    if (ours.is_nan() || ours.is_inf()) {
        return ::testing::AssertionFailure() << "want finite, got " << ours;
    }
    // Both sides are compared as exact rationals, so the check adds no rounding of its own.
    mpq_t q;
    mpq_init(q);
    mpfr_get_q(q, want);
    Number w{mpq_class(q)};
    mpq_clear(q);
    if (w == ours.to_number()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "want " << w << ", got " << ours.to_number() << " " << ours;
}

// Generates reproducible operands for one format. Plain random bits would seldom reach the ends of
// the exponent range in wide formats, so exponents and fractions are drawn from weighted classes.
class Patterns {
public:
    Patterns(std::uint64_t e, std::uint64_t m, unsigned seed) : e_(e), m_(m), rng_(seed) {}
    IEEEFloat next(unsigned rm)
    {
        Number frac, exp;
        long bias = (1L << (e_ - 1)) - 1;
        switch (rng_() % 8) {
        case 0: exp = Number(0L); break;                                                   // zero or subnormal
        case 1: exp = Number((1L << e_) - 1); break;                                       // infinity or NaN
        // Gives the three largest finite exponents: for e = 8, from 252 to 254. The next case
        // gives 1 to 3, just above the subnormals, and the default draws bias - 8 to bias + 7, or
        // 119 to 134.
        case 2: exp = Number(static_cast<long>(rng_() % 3) + ((1L << e_) - 4)); break;   // near overflow
        case 3: exp = Number(static_cast<long>(rng_() % 3) + 1); break;                    // near the subnormals
        default: exp = Number(bias - 8 + static_cast<long>(rng_() % 16)); break;           // middle
        }
        // The middle range is too wide for small formats. With e = 3 the bias is 3, so it runs
        // from -5 to 10 while only 0 to 7 fit, and such a draw is replaced by one from 1 to 2^e -
        // 1.
        if (exp < Number(0L) || !(exp < Number(1L << e_))) {
            exp = Number(static_cast<long>(rng_() % ((1UL << e_) - 1)) + 1);
        }
        switch (rng_() % 4) {
        // Values 0 to 3 fit even the two fraction bits of format (4, 2) and put set bits at the
        // low end. The next case fills only the top three bits, which favours exact results and
        // ties; with fewer than three bits it falls through to a random fraction.
        case 0: frac = Number(static_cast<long>(rng_() % 4)); break;
        case 1:
            if (m_ >= 3) {
                Number::shift_left(Number(static_cast<long>(rng_() % 8)), m_ - 3, frac);
                break;
            }
            [[fallthrough]];
        default:
            frac = Number();
            // Collects 32 bits per round and then cuts the surplus: 112 bits take four rounds, 128
            // bits in all.
            for (std::uint64_t i = 0; i < m_; i += 32) {
                Number::shift_left(frac, 32, frac);
                frac += Number(static_cast<long>(rng_() & 0xFFFFFFFFU));
            }
            frac.truncate_bits(m_);
            break;
        }
        Number bits;
        Number::shift_left(exp, m_, bits);
        bits += frac;
        if (rng_() % 2) {
            bits.set_bit(e_ + m_, true);
        }
        IEEEFloat f(e_, m_, rm);
        // An all-ones exponent with a nonzero fraction is a NaN, and from_bits rejects foreign NaN
        // patterns, so such draws become the canonical NaN. from_bits also sets no rounding mode,
        // hence the assignment after the branch.
        if (exp == Number((1L << e_) - 1) && frac.sign() != 0) {
            f.set_nan();
        } else {
            f = IEEEFloat::from_bits(bits, e_, m_);
        }
        f.set_rounding_mode(rm);
        return f;
    }

private:
    std::uint64_t e_, m_;
    std::mt19937_64 rng_;
};

struct Fmt {
    std::uint64_t e, m;
};
// Mixes general formats with binary32 and binary64. The tiny ones, (3, 4) and (4, 2), overflow and
// underflow often, and (15, 112) and (11, 64) need significands wider than a 64-bit word.
const Fmt formats[] = {{8, 24}, {5, 10}, {3, 4}, {4, 2}, {15, 112}, {11, 64}, {6, 60}, {8, 23}, {11, 52}};

TEST(IEEEFloat, ArithmeticAgainstMpfr)
{
    for (const Fmt &fmt : formats) {
        FormatScope scope(fmt.e, fmt.m);
        Patterns gen(fmt.e, fmt.m, static_cast<unsigned>(fmt.e * 1000 + fmt.m));
        int count = fmt.m > 60 ? 600 : 2000;
        for (unsigned rm = 0; rm < 4; ++rm) {
            mpfr_rnd_t rnd = mpfr_mode[rm];
            for (int i = 0; i < count; ++i) {
                IEEEFloat a = gen.next(rm), b = gen.next(rm);
                Mp x(fmt.m), y(fmt.m), r(fmt.m);
                load(x.x, a);
                load(y.x, b);
                // Pairs each in-place member operation with the MPFR function for the same
                // operands, so adding an operation takes one more row.
                struct Op {
                    const char *name;
                    void (IEEEFloat::*ours)(const IEEEFloat &);
                    int (*theirs)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);
                } ops[] = {{"add", &IEEEFloat::add, mpfr_add},
                           {"sub", &IEEEFloat::sub, mpfr_sub},
                           {"mul", &IEEEFloat::mul, mpfr_mul},
                           {"div", &IEEEFloat::div, mpfr_div}};
                for (const Op &op : ops) {
                    // The operations overwrite their left operand, so each works on a fresh copy
                    // and a stays valid for the next operation and for the failure message.
                    IEEEFloat c = a;
                    (c.*op.ours)(b);
                    int t = op.theirs(r.x, x.x, y.x, rnd);
                    finish(r.x, t, rnd);
                    ASSERT_TRUE(same(c, r.x)) << op.name << " (" << fmt.e << "," << fmt.m << ") rm " << rm << " "
                                              << a << " " << b;
                    if (c.is_nan()) {
                        IEEEFloat canonical(fmt.e, fmt.m, rm);
                        canonical.set_nan();
                        ASSERT_TRUE(c.get_bits() == canonical.get_bits());
                    }
                }
            }
        }
    }
}

TEST(IEEEFloat, ConversionsAgainstMpfr)
{
    std::mt19937_64 rng(5);
    for (const Fmt &from : formats) {
        for (const Fmt &to : formats) {
            Patterns gen(from.e, from.m, static_cast<unsigned>(from.m * 7 + to.m));
            for (unsigned rm = 0; rm < 4; ++rm) {
                for (int i = 0; i < 60; ++i) {
                    IEEEFloat a(from.e, from.m, rm);
                    {
                        FormatScope scope(from.e, from.m);
                        a = gen.next(rm);
                    }
                    // The source value must be loaded exactly before the target's limits apply,
                    // hence the extra precision and the widest exponent range. If the FormatScope
                    // below were created first, a binary64 value beyond binary32's range would
                    // already be changed on loading, and the conversion would no longer be the
                    // only rounding step.
                    Mp x(from.m + 200);
                    mpfr_set_emin(mpfr_get_emin_min());
                    mpfr_set_emax(mpfr_get_emax_max());
                    load(x.x, a);
                    FormatScope scope(to.e, to.m);
                    Mp r(to.m);
                    int t = mpfr_set(r.x, x.x, mpfr_mode[rm]);
                    finish(r.x, t, mpfr_mode[rm]);
                    IEEEFloat c = a;
                    c.convert(to.e, to.m);
                    ASSERT_TRUE(same(c, r.x)) << "convert " << a << " to (" << to.e << "," << to.m << ") rm " << rm;
                    // convert has to reselect the kind as well as the widths, or later operations
                    // would treat the value as one of its old format.
                    EXPECT_EQ(c.get_kind(), IEEEFloat::select_representation(to.e, to.m));
                }
            }
        }
    }
    (void)rng;
}

TEST(IEEEFloat, FromRationalRoundsTheExactQuotientOnce)
{
    std::mt19937_64 rng(17);
    for (const Fmt &fmt : formats) {
        FormatScope scope(fmt.e, fmt.m);
        for (unsigned rm = 0; rm < 4; ++rm) {
            for (int i = 0; i < 400; ++i) {
                // numerators and denominators wider than the significand
                mpz_class n(static_cast<unsigned long>(rng())), d(static_cast<unsigned long>(rng() | 1));
                if (i % 3 == 0) {
                    n *= static_cast<unsigned long>(rng());
                    d *= static_cast<unsigned long>(rng() | 1);
                }
                // Replaces the wide operands with small ones, where exact quotients and ties are
                // more likely. The denominator is at least 1 here, and the others are made odd, so
                // none is zero.
                if (i % 5 == 0) {
                    n = static_cast<long>(rng() % 1000);
                    d = static_cast<long>(rng() % 1000 + 1);
                }
                if (rng() % 2) {
                    n = -n;
                }
                // Scales by a power of two between 2^-40 and 2^39 to spread the exponents. A scale
                // of 0 or less shifts the denominator instead, which keeps both parts integers.
                int scale = static_cast<int>(rng() % 80) - 40;
                if (scale > 0) {
                    n <<= static_cast<unsigned>(scale);
                } else {
                    d <<= static_cast<unsigned>(-scale);
                }
                mpq_class q(n, d);
                // GMP's rational functions expect lowest terms, and the shifts above leave common
                // factors of two.
                q.canonicalize();
                IEEEFloat f(Number(q), fmt.e, fmt.m, rm);
                Mp r(fmt.m);
                int t = mpfr_set_q(r.x, q.get_mpq_t(), mpfr_mode[rm]);
                finish(r.x, t, mpfr_mode[rm]);
                ASSERT_TRUE(same(f, r.x)) << q.get_str() << " (" << fmt.e << "," << fmt.m << ") rm " << rm;
            }
        }
    }
    // A case where rounding numerator and denominator first goes wrong:
    // (2^24 + 1) / (2^24 + 3) in binary32.
    Number q = Number(static_cast<long>((1L << 24) + 1), static_cast<long>((1L << 24) + 3));
    // Neither part fits 24 bits. Rounded separately to even they become 2^24 and 2^24 + 4, a
    // quotient near 1 - 2^-22, while the true one is near 1 - 2^-23. Values just below 1 are 2^-24
    // apart, so the early rounding would miss by about two units.
    IEEEFloat f(q, 8, 23, 0);
    FormatScope scope(8, 23);
    Mp r(23);
    mpq_t mq;
    drev::to_mpq(mq, q);
    finish(r.x, mpfr_set_q(r.x, mq, MPFR_RNDN), MPFR_RNDN);
    mpq_clear(mq);
    EXPECT_TRUE(same(f, r.x));
}

TEST(IEEEFloat, ToIntegerAgainstMpfr)
{
    for (const Fmt &fmt : formats) {
        Patterns gen(fmt.e, fmt.m, 3);
        for (unsigned rm = 0; rm < 4; ++rm) {
            for (int i = 0; i < 300; ++i) {
                IEEEFloat a = gen.next(rm);
                // NaN and infinity have no integer value. Subnormals give 0 in each mode, whereas
                // MPFR would round a positive one up to 1 in mode 2.
                if (a.is_nan() || a.is_inf() || a.is_zero() || a.is_subnormal()) {
                    continue;
                }
                Mp x(fmt.m + 10);
                mpfr_set_emin(mpfr_get_emin_min());
                mpfr_set_emax(mpfr_get_emax_max());
                load(x.x, a);
                mpz_class z;
                mpfr_get_z(z.get_mpz_t(), x.x, mpfr_mode[rm]);
                mpz_class mag = abs(z);
                mpz_class mod;
                // The remainder is taken from the magnitude and the sign put back, to match
                // to_integer: -65537 gives -1. A floor remainder of the negative number itself
                // would give 65535.
                mpz_fdiv_r_2exp(mod.get_mpz_t(), mag.get_mpz_t(), 16);
                if (z < 0) {
                    mod = -mod;
                }
                EXPECT_EQ(a.to_integer(16).to_str(), mod.get_str()) << a << " rm " << rm;
                // A width of 0 asks for the whole integer truncated toward zero, so the expected
                // value uses MPFR_RNDZ whatever rm is.
                mpz_class tz;
                mpfr_get_z(tz.get_mpz_t(), x.x, MPFR_RNDZ);
                EXPECT_EQ(a.to_integer(0).to_str(), tz.get_str()) << a;
            }
        }
    }
}

TEST(IEEEFloat, DecimalTextOfWideSignificandsIsExact)
{
    // Values with 64 or more significand bits print every digit: the text
    // reads back as the same rational.
    for (const Fmt &fmt : {Fmt{15, 112}, Fmt{11, 64}, Fmt{15, 63}}) {
        // The format (15, 63) sits at the boundary: its 63 stored bits and the leading one make
        // exactly 64.
        Patterns gen(fmt.e, fmt.m, 9);
        for (int i = 0; i < 200; ++i) {
            IEEEFloat a = gen.next(0);
            if (a.is_nan() || a.is_inf()) {
                continue;
            }
            std::string text = a.to_decimal_string();
            Number back = Number::from_str(text);
            EXPECT_TRUE(back == a.to_number()) << text;
        }
    }
    // Each binary fraction has a finite decimal expansion, and 2^-100 needs 100 digits after the
    // point, so a text cut short would differ from this string.
    IEEEFloat x(Number(1L) + Number::pow2(100).reciprocal(), 15, 112, 0);
    EXPECT_EQ(x.to_decimal_string(), "1.0000000000000000000000000000007888609052210118054117285652827862296732064351090230047702"
                                     "789306640625");
    // Narrow formats keep GMP's digits.
    EXPECT_EQ(f32(0x3DCCCCCD).to_decimal_string().substr(0, 12), "0.1000000014");
}

} // namespace
