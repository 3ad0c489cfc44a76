/*
 * Exercises drev::Number, a rational held either in machine words (the small form) or in arbitrary
 * precision, with GMP as the reference for most results. Fixed tables pin the word edges, parsing,
 * bit operations and division, while seeded random sweeps build an mpq_class first, derive a
 * Number from it, run the same operation on both and hand the pair to expect_value. Gen supplies
 * those operands and sometimes picks the arbitrary-precision constructor, so both forms meet in
 * one expression. One test swaps GMP's global memory functions for counting ones and must put them
 * back before it ends.
 */
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gmp.h>
#include <gmpxx.h>

#include "smt/utils/exception.h"
#include "smt/utils/number.h"

namespace {

using drev::Number;

const long max64 = LONG_MAX;
const long min64 = LONG_MIN;

// q is passed to to_mpq without mpq_init, so to_mpq has to initialise it. The mpq_class takes its
// own copy, which is why q can be cleared before returning.
mpq_class to_q(const Number &n)
{
    mpq_t q;
    drev::to_mpq(q, n);
    mpq_class r(q);
    mpq_clear(q);
    return r;
}

// Same value, lowest terms, and the small form never holds -2^63.
void expect_value(const Number &n, const mpq_class &want, const std::string &what)
{
    // want must already be canonical, because its text and parts are compared literally: 2/4 would
    // not match a Number printing 1/2.
    EXPECT_EQ(n.to_str(), want.get_str()) << what;
    // The parts are checked again through GMP, so a wrong numerator or denominator shows up
    // independently of what to_str prints.
    mpq_class got = to_q(n);
    EXPECT_EQ(got.get_num(), want.get_num()) << what;
    EXPECT_EQ(got.get_den(), want.get_den()) << what;
    if (n.is_small()) {
        // -2^63 is excluded because its negation does not fit a signed 64-bit word; the small
        // range is symmetric, from -max64 to max64.
        EXPECT_NE(n.get_num(), mpz_class(min64)) << what;
    }
}

// Goes through the constructor taking GMP integers instead of the one taking machine words. q
// should be canonical, as its two parts are handed over as they are.
Number big_form(const mpq_class &q)
{
    return Number(q.get_num_mpz_t(), q.get_den_mpz_t());
}

TEST(Number, OverflowEdges)
{
    Number x(max64);
    EXPECT_TRUE(x.is_small());
    x += Number(1L);
    EXPECT_FALSE(x.is_small());
    EXPECT_EQ(x.to_str(), "9223372036854775808");
    // The value is back at 2^63 - 1, which a word can hold, yet the result stays in the large
    // form: subtraction does not shrink it. Equality and hash therefore have to depend on the
    // value and not on the form, or equal numbers would land in different hash buckets.
    x -= 1L;
    EXPECT_FALSE(x.is_small());
    EXPECT_TRUE(x == Number(max64));
    EXPECT_TRUE(Number(max64) == x);
    EXPECT_EQ(x.hash(), Number(max64).hash());

    Number y(-max64);
    y -= 1L;
    EXPECT_FALSE(y.is_small());
    EXPECT_EQ(y.to_str(), "-9223372036854775808");
    EXPECT_FALSE(Number(min64).is_small());
    Number z = Number::from_str("-9223372036854775808");
    EXPECT_FALSE(z.is_small());
    EXPECT_TRUE(z == y);
    EXPECT_TRUE(Number::from_str("9223372036854775807").is_small());
    EXPECT_FALSE(Number::from_str("9223372036854775808").is_small());
    // from_fraction with a -2^63 word still ends in lowest terms
    EXPECT_EQ(Number(min64, 2L).to_str(), "-4611686018427387904");
    // The sign moves to the numerator, which leaves a denominator of 2^63, one more than a signed
    // word can hold.
    EXPECT_EQ(Number(1L, min64).to_str(), "-1/9223372036854775808");
}

// Sums, differences and products of two machine integers take a short path
// inline; at the edge of the word they must fall back (a result of -2^63 is
// never held in the small form) and agree with GMP, with either operand held
// in the arbitrary-precision form too.
TEST(Number, IntegerShortPathsAtTheWordEdges)
{
    // 2^62 doubled is 2^63, just past the positive limit, while -2^62 doubled is -2^63, which fits
    // a long but not the small form. Further down the table, 3037000499 squared is
    // 9223372030926249001 and still fits, whereas 3037000500 squared is 9223372037000250000 and
    // does not.
    const long half = 1L << 62;
    const struct {
        long a, b;
    } cases[] = {
        {max64, 1},    {max64, -1},   {-max64, -1},  {-max64, 1},    {min64 + 1, -1}, {half, 2},
        {-half, 2},    {half, -2},    {-half, -2},   {max64, max64}, {max64, 0},      {0, -max64},
        {3037000499L, 3037000499L},   {-3037000500L, 3037000500L},   {7, -6},         {0, 0},
    };
    for (const auto &c : cases) {
        const mpq_class qa(mpz_class(c.a)), qb(mpz_class(c.b));
        const std::string ctx = std::to_string(c.a) + " , " + std::to_string(c.b);
        for (int form = 0; form < 3; ++form) {
            // 0: both small; 1: the left operand arbitrary-precision; 2: the right one.
            const Number a = form == 1 ? big_form(qa) : Number(c.a);
            const Number b = form == 2 ? big_form(qb) : Number(c.b);
            const std::string what = ctx + " form " + std::to_string(form);
            // Each operator works on its own copy, so a and b keep their form and value for the
            // checks that follow.
            Number sum = a, diff = a, prod = a;
            sum += b;
            diff -= b;
            prod *= b;
            expect_value(sum, qa + qb, "add " + what);
            expect_value(diff, qa - qb, "sub " + what);
            expect_value(prod, qa * qb, "mul " + what);
            EXPECT_EQ(a.sign(), sgn(qa)) << what;
            EXPECT_EQ(b.is_zero(), qb == 0) << what;
            const Number copy = a;
            expect_value(copy, qa, "copy " + what);
        }
    }
}

TEST(Number, LowestTerms)
{
    // Results are compared as text, so an unreduced fraction fails. For example 1/6 + 1/10 is
    // 16/60 and must print as 4/15, and 4/-6 must come out as -2/3 with the sign on the numerator.
    struct Case {
        Number a, b;
        char op;
        const char *want;
    } cases[] = {
        {Number(1L, 2L), Number(1L, 2L), '+', "1"},  {Number(1L, 6L), Number(1L, 6L), '-', "0"},
        {Number(2L, 3L), Number(3L, 2L), '*', "1"},  {Number(2L, 3L), Number(0L), '*', "0"},
        {Number(3L, 4L), Number(-3L, 2L), '/', "-1/2"}, {Number(1L, 6L), Number(1L, 10L), '+', "4/15"},
        {Number(-5L), Number(7L), '-', "-12"},       {Number(4L, -6L), Number(0L), '+', "-2/3"},
    };
    for (auto &c : cases) {
        Number r = c.a;
        switch (c.op) {
        case '+': r += c.b; break;
        case '-': r -= c.b; break;
        case '*': r *= c.b; break;
        case '/': r /= c.b; break;
        }
        EXPECT_EQ(r.to_str(), c.want) << c.a << c.op << c.b;
        if (r.sign() == 0) {
            // Zero must have denominator 1; a leftover such as 0/6 would not count as an integer.
            EXPECT_TRUE(r.is_integer());
        }
    }
    // Multiplying by zero does bring a value back to the small form, unlike the subtraction in
    // OverflowEdges.
    Number big = big_form(mpq_class(5));
    big *= Number(0L);
    EXPECT_TRUE(big.is_small());
    EXPECT_EQ(big.to_str(), "0");
}

TEST(Number, Ordering)
{
    EXPECT_TRUE(Number(1L, 3L) < Number(1L, 2L));
    EXPECT_TRUE(Number(-1L, 2L) < Number(0L));
    EXPECT_FALSE(Number(0L) < Number(0L));
    // Comparing these by cross-multiplication needs (2^62 + 1) * 5 and (2^62 - 1) * 3, and both
    // exceed a signed 64-bit word. A comparison that wrapped could give the wrong order.
    Number a(static_cast<long>((1ULL << 62) + 1), 3L), b(static_cast<long>((1ULL << 62) - 1), 5L);
    EXPECT_TRUE(b < a);
    EXPECT_FALSE(a < b);
    EXPECT_EQ(a.compare(b), 1);
    EXPECT_EQ(b.compare(a), -1);
    EXPECT_EQ(a.compare(a), 0);
    EXPECT_TRUE(a >= b);
    EXPECT_TRUE(a >= a);
}

TEST(Number, Gcd)
{
    // The result is non-negative whatever the signs, and a zero operand yields the magnitude of
    // the other, so gcd(0, 0) is 0.
    EXPECT_EQ(drev::gcd(-4, 6), 2);
    EXPECT_EQ(drev::gcd(0, 5), 5);
    EXPECT_EQ(drev::gcd(0, 0), 0);
    EXPECT_EQ(drev::gcd(-7, 0), 7);
    EXPECT_EQ(drev::gcd(1000, 1023), 1);
    EXPECT_EQ(drev::gcd(1000, 1023), 1); // memo hit
    EXPECT_EQ(drev::gcd(1024 * 3, 1024 * 6), 3072);
    std::int64_t out = 5;
    // checked_mul returns true on overflow and then leaves out alone, hence the 5 that survives.
    // 2^32 * 2^31 is 2^63, one past the limit.
    EXPECT_TRUE(drev::checked_mul(out, 1L << 32, 1L << 31));
    EXPECT_EQ(out, 5);
    EXPECT_TRUE(drev::checked_mul(out, -(1L << 32), 1L << 31)); // magnitude 2^63
    EXPECT_FALSE(drev::checked_mul(out, max64, -1));
    EXPECT_EQ(out, -max64);
    // The one quotient of two words that overflows: -2^63 / -1 would be 2^63. Ordinary division
    // truncates toward zero, so -7 / 2 gives -3.
    EXPECT_TRUE(drev::checked_div(out, min64, -1));
    EXPECT_FALSE(drev::checked_div(out, -7, 2));
    EXPECT_EQ(out, -3);
}

// The word-level gcd and product against std::gcd and 128-bit products, on
// values of every magnitude (small ones, powers of two, near the word limits).
TEST(Number, GcdAndCheckedMulAgreeWithWideArithmetic)
{
    std::mt19937_64 rng(29);
    // Draws a magnitude from one of four ranges, sometimes scales it, then picks a sign. Uniform
    // 64-bit values alone would nearly always overflow when multiplied and would seldom share
    // large factors.
    auto pick = [&]() -> std::int64_t {
        std::int64_t v;
        switch (rng() % 4) {
        case 0: v = std::int64_t(rng() % 2048); break;
        case 1: v = std::int64_t(rng() >> (rng() % 64)); break;
        case 2: v = std::int64_t(1) << (rng() % 63); break;
        default: v = max64 - std::int64_t(rng() % 4); break;
        }
        // scaled and shifted now and then: more shared factors, more products
        // just past the limit
        if (rng() % 3 == 0) v = std::int64_t((std::uint64_t(v) * (rng() % 48 + 1)) >> (rng() % 8));
        // Clearing the top bit keeps v within 0..max64, so the result is never -2^63. std::gcd
        // needs the absolute values of its arguments to be representable.
        v = std::int64_t(std::uint64_t(v) & std::uint64_t(max64));
        return (rng() & 1) ? -v : v;
    };
    for (int i = 0; i < 20000; ++i) {
        std::int64_t a = pick(), b = pick();
        EXPECT_EQ(drev::gcd(a, b), std::gcd(a, b)) << a << " " << b;
        __int128 wide = __int128(a) * __int128(b);
        // The lower bound is -max64 and not min64: a product of exactly -2^63 has to be reported
        // as overflow.
        bool over = wide > __int128(max64) || wide < -__int128(max64);
        // 11 is a marker; when the product overflows, out must still hold it afterwards.
        std::int64_t out = 11;
        EXPECT_EQ(drev::checked_mul(out, a, b), over) << a << " * " << b;
        EXPECT_EQ(out, over ? std::int64_t(11) : std::int64_t(wide)) << a << " * " << b;
    }
}

TEST(Number, FromStrAndPrinting)
{
    struct Case {
        const char *text, *want;
    } ok[] = {{"3/6", "1/2"}, {"0.50", "1/2"}, {"-1.5", "-3/2"}, {"007", "7"}, {"", "0"},
              {"-", "0"},     {"-.5", "-1/2"}, {"12.50", "25/2"}, {"-0", "0"},
              {"123456789012345678901234567890", "123456789012345678901234567890"},
              {"-4/-6", "2/3"}, {"-3/4", "-3/4"}};
    for (auto &c : ok) {
        EXPECT_EQ(Number::from_str(c.text).to_str(), c.want) << c.text;
    }
    // Each of these must throw, and the message must end with the rejected text unchanged. A zero
    // denominator is refused even when the numerator is zero too.
    for (const char *bad : {"1/0", "abc", "1.2.3", "1e5", "0.0/0"}) {
        try {
            Number::from_str(bad);
            // Reached only if from_str accepted the text; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << bad;
        } catch (const drev::Exception &e) {
            EXPECT_EQ(std::string(e.what()), std::string("invalid argument to Number::from_str: ") + bad);
        }
    }
    EXPECT_EQ(Number(3L).to_str(), "3");
    EXPECT_EQ(Number(-3L, 4L).to_str(), "-3/4");
    EXPECT_EQ(big_form(mpq_class(42)).to_str(), "42");
    EXPECT_EQ(big_form(mpq_class(-3, 4)).to_str(), "-3/4");
    // the GMP constructors keep the small form only within 32 bits
    EXPECT_TRUE(Number(mpz_class(INT32_MAX), mpz_class(2)).is_small());
    EXPECT_FALSE(Number(mpz_class(static_cast<long>(INT32_MAX) + 1), mpz_class(1)).is_small());
    // 2^32 fits a 64-bit word, but this fraction still ends in the large form, while the integer
    // text 9223372036854775807 in OverflowEdges stays small.
    EXPECT_FALSE(Number::from_str("1/4294967296").is_small());
}

TEST(Number, BitOperations)
{
    EXPECT_TRUE(Number::pow2(61).is_small());
    EXPECT_TRUE(Number::pow2(62).is_small());
    EXPECT_FALSE(Number::pow2(63).is_small());
    EXPECT_EQ(Number::pow2(63).to_str(), "9223372036854775808");
    Number p = big_form(mpq_class(1));
    // This overload writes into an existing Number, so the old value 1 has to be replaced
    // completely.
    Number::pow2(3, p);
    EXPECT_EQ(p.to_str(), "8");

    Number z;
    z.set_bit(63, true);
    EXPECT_FALSE(z.is_small());
    EXPECT_EQ(z.to_str(), "9223372036854775808");
    Number s(5L);
    // Clearing a bit that is already clear must change nothing, not even the form, though bit 70
    // lies outside the word. Setting bit 1 then turns binary 101 into 111, which is 7.
    s.set_bit(70, false);
    EXPECT_TRUE(s.is_small());
    EXPECT_EQ(s.to_str(), "5");
    s.set_bit(1, true);
    EXPECT_EQ(s.to_str(), "7");

    EXPECT_EQ(Number(1L).leading_zeros(8), 7U);
    EXPECT_EQ(Number(0L).leading_zeros(8), 8U);
    // 300 needs 9 bits, more than the width of 8, so the count stops at 0 and does not wrap below
    // it.
    EXPECT_EQ(Number(300L).leading_zeros(8), 0U);

    // ULONG_MAX means that no such bit exists, as in GMP. Negative values act as two's complement
    // with endless leading ones, so -1 has no clear bit.
    EXPECT_EQ(Number(0L).scan1(0), ULONG_MAX);
    EXPECT_EQ(Number(-1L).scan0(0), ULONG_MAX);
    EXPECT_EQ(Number(12L).scan1(0), 2U);
    EXPECT_EQ(Number(7L).scan0(0), 3U);
    EXPECT_EQ(Number(7L).scan0(64), 64U); // a non-negative word has clear bits above 63
    EXPECT_TRUE(Number(5L).fits_in_bits(3));
    EXPECT_FALSE(Number(8L).fits_in_bits(3));
    EXPECT_TRUE(Number(max64).fits_in_bits(64));

    Number t(0xFFL);
    t.truncate_bits(4);
    EXPECT_EQ(t.to_str(), "15");
    Number out;
    Number::shift_left(Number(1L), 62, out);
    EXPECT_TRUE(out.is_small());
    Number::shift_left(Number(1L), 63, out);
    EXPECT_FALSE(out.is_small());
    // Source and destination are the same object, so the shift must not overwrite its input before
    // it has finished reading it.
    Number::shift_right(out, 63, out);
    EXPECT_EQ(out.to_str(), "1");
    Number::pow2_minus(64, Number(1L), out);
    EXPECT_EQ(out.to_str(), "18446744073709551615");
}

TEST(Number, DivmodUsesOneRuleInBothForms)
{
    // Quotient truncated toward zero, remainder with the dividend's sign, in
    // the small and in the arbitrary-precision form alike.
    const long pairs[][2] = {{7, 2}, {-7, 2}, {7, -2}, {-7, -2}, {6, 3}, {-6, 3}, {0, 5}};
    for (auto &pr : pairs) {
        Number q1, r1, q2, r2;
        Number(pr[0]).divmod(Number(pr[1]), q1, r1);
        big_form(mpq_class(pr[0])).divmod(big_form(mpq_class(pr[1])), q2, r2);
        EXPECT_EQ(q1.to_str(), std::to_string(pr[0] / pr[1]));
        EXPECT_EQ(r1.to_str(), std::to_string(pr[0] % pr[1]));
        EXPECT_TRUE(q1 == q2) << pr[0] << "/" << pr[1];
        EXPECT_TRUE(r1 == r2) << pr[0] << "%" << pr[1];
    }
}

// ---------------------------------------------------------------------------
// Randomised cross-check against GMP rationals.

class Gen {
public:
    // The seed fixes the random sequence and every draw advances it, so adding or moving a call
    // changes all the operands that come later in that test.
    explicit Gen(unsigned seed) : rng_(seed) {}

    // Mixes magnitudes on purpose: tiny values, the word limits, full words, 31-bit values whose
    // products still fit a word, products of up to 128 bits, and powers of two up to 2^62.
    mpz_class integer()
    {
        switch (rng_() % 7) {
        case 0: return mpz_class(static_cast<long>(rng_() % 21) - 10);
        case 1: return mpz_class(static_cast<long>(rng_() % 2001) - 1000);
        case 2: { // near the 64-bit boundaries
            long v = max64 - static_cast<long>(rng_() % 4);
            // v lies between max64 - 3 and max64. Negated and lowered by one it can reach -2^63,
            // which fits a long but not the small form.
            return mpz_class(rng_() % 2 ? v : -v) + (rng_() % 3 == 0 ? -1 : 0);
        }
        case 3: return mpz_class(static_cast<long>(rng_() >> 1)) * (rng_() % 2 ? 1 : -1);
        case 4: return mpz_class(static_cast<long>(rng_() >> 33)) * (rng_() % 2 ? 1 : -1);
        case 5: {
            mpz_class z(static_cast<unsigned long>(rng_()));
            z *= static_cast<unsigned long>(rng_());
            // Negating an mpz_class gives an expression object, so the explicit conversion lets
            // both branches have the same type.
            return rng_() % 2 ? z : mpz_class(-z);
        }
        default: return mpz_class(static_cast<long>(1L << (rng_() % 63)));
        }
    }

    mpq_class rational()
    {
        mpz_class n = integer();
        // About a third of the results are whole numbers by design, which keeps the integer paths
        // in play.
        mpz_class d = rng_() % 3 == 0 ? mpz_class(1) : integer();
        if (d == 0) {
            d = 1;
        }
        mpq_class q(n, d);
        // integer() can return a negative or a common-factor denominator, and GMP's rational
        // arithmetic expects reduced operands with a positive denominator.
        q.canonicalize();
        return q;
    }

    // The Number of q, in the small form when it fits, or forced into the
    // arbitrary-precision form.
    Number number(const mpq_class &q)
    {
        // A quarter of the values that would fit words go to big_form anyway. -2^63 passes
        // fits_slong_p, so the word constructor has to cope with it as well.
        if (rng_() % 4 == 0 || !q.get_num().fits_slong_p() || !q.get_den().fits_slong_p()) {
            return big_form(q);
        }
        return Number(q.get_num().get_si(), q.get_den().get_si());
    }

    // n must not be zero. The result lies in 0..n-1.
    unsigned long below(unsigned long n) { return rng_() % n; }

private:
    std::mt19937_64 rng_;
};

TEST(Number, RandomArithmeticAgainstGmp)
{
    Gen g(2024);
    for (int i = 0; i < 40000; ++i) {
        mpq_class qa = g.rational(), qb = g.rational();
        Number a = g.number(qa), b = g.number(qb);
        std::string ctx = qa.get_str() + " , " + qb.get_str();

        expect_value(a + b, qa + qb, "add " + ctx);
        expect_value(a - b, qa - qb, "sub " + ctx);
        expect_value(a * b, qa * qb, "mul " + ctx);
        if (qb != 0) {
            expect_value(a / b, qa / qb, "div " + ctx);
            expect_value(b.reciprocal(), 1 / qb, "recip " + ctx);
        }
        expect_value(-a, -qa, "neg " + ctx);
        expect_value(a.abs(), abs(qa), "abs " + ctx);
        Number self = a;
        // Both operands are the same object, so the operator must not read its right side after it
        // has begun changing the left.
        self += self;
        expect_value(self, qa + qa, "self add " + ctx);
        self = a;
        self *= self;
        expect_value(self, qa * qa, "self mul " + ctx);

        EXPECT_EQ(a == b, qa == qb) << ctx;
        EXPECT_EQ(a < b, qa < qb) << ctx;
        EXPECT_EQ(b < a, qb < qa) << ctx;
        EXPECT_EQ(a >= b, qa >= qb) << ctx;
        // compare must return exactly -1, 0 or 1, whereas GMP's cmp promises only a sign, so the
        // expected value is normalised first.
        EXPECT_EQ(a.compare(b), cmp(qa, qb) < 0 ? -1 : cmp(qa, qb) > 0 ? 1 : 0) << ctx;
        EXPECT_EQ(a.sign(), sgn(qa)) << ctx;

        Number other = big_form(qa);
        EXPECT_TRUE(other == a) << ctx;
        EXPECT_EQ(other.hash(), a.hash()) << ctx;
        expect_value(Number::from_str(a.to_str()), qa, "text " + ctx);

        // Starting from b makes the assignment overwrite a value that may be in the other form.
        Number assigned = b;
        assigned = a;
        expect_value(assigned, qa, "assign " + ctx);
    }
}

// a += x * y in one step against GMP and against the three steps it stands
// for (a copy of x, a product, a sum): the same value and the same form, in
// every mix of small and large operands, zeros among them, next to the word's
// edges, and with x or y being a itself.
TEST(Number, AddProductIsTheSumOfTheProduct)
{
    Gen g(4711);
    const mpq_class edges[] = {mpq_class(0), mpq_class(1), mpq_class(-1), mpq_class(LONG_MAX), mpq_class(LONG_MIN + 1L),
                               mpq_class(mpz_class(1) << 31), mpq_class(3, 7)};
    int large = 0;
    for (int i = 0; i < 40000; ++i) {
        mpq_class q[3];
        // About one operand in eight comes from the edge table, so zeros and word limits also meet
        // each other and not only random values.
        for (auto &v : q) v = g.below(8) == 0 ? edges[g.below(std::size(edges))] : g.rational();
        Number a = g.number(q[0]), x = g.number(q[1]), y = g.number(q[2]);
        const std::string ctx = q[0].get_str() + " + " + q[1].get_str() + " * " + q[2].get_str();
        // the one step on a copy of a, the three on another; an operand
        // may be that copy itself
        auto both = [&](bool x_self, bool y_self, const mpq_class &want, const char *what) {
            Number fused = a, steps = a;
            // With x_self or y_self set, the destination is also a factor, so add_product has to
            // use the old value: with a = 2 and y = 3, a += a * y must give 8.
            fused.add_product(x_self ? fused : x, y_self ? fused : y);
            // p is copied before steps changes, and the product is finished before the sum, so
            // this route never reads a half-updated operand.
            Number p = x_self ? steps : x;
            p *= y_self ? steps : y;
            steps += p;
            expect_value(fused, want, what + ctx);
            EXPECT_EQ(fused.is_small(), steps.is_small()) << what << ctx;
            return fused.is_small();
        };
        large += !both(false, false, q[0] + q[1] * q[2], "fused ");
        both(true, false, q[0] + q[0] * q[2], "self left ");
        both(false, true, q[0] + q[1] * q[0], "self right ");
    }
    // Proves that the sweep really produced large results; without this floor a change to Gen
    // could quietly leave that path untested.
    EXPECT_GT(large, 5000);
}

// Sums of fractions over one denominator and products with an integer factor
// take their own short paths; both are judged by GMP, also next to overflow.
TEST(Number, SharedDenominatorsAndIntegerFactorsAgainstGmp)
{
    Gen g(77);
    int shared = 0;
    for (int i = 0; i < 40000; ++i) {
        mpz_class d = g.integer();
        if (d == 0) d = 3;
        mpq_class qa(g.integer(), d), qb(g.integer(), d);
        qa.canonicalize();
        qb.canonicalize();
        // Reduction can split a common denominator: 1/6 and 2/6 become 1/6 and 1/3. Only pairs
        // that still share one are counted, leaving out integers, and the check after the loop
        // demands enough of them.
        if (qa.get_den() == qb.get_den() && qa.get_den() != 1) ++shared;
        Number a = g.number(qa), b = g.number(qb);
        std::string ctx = qa.get_str() + " , " + qb.get_str();
        expect_value(a + b, qa + qb, "add " + ctx);
        expect_value(a - b, qa - qb, "sub " + ctx);
        EXPECT_EQ(a.compare(b), cmp(qa, qb) < 0 ? -1 : cmp(qa, qb) > 0 ? 1 : 0) << ctx;
        Number neg = a;
        neg -= a;
        expect_value(neg, mpq_class(0), "self sub " + ctx);
        mpq_class qk(g.integer());
        Number k = g.number(qk);
        expect_value(a * k, qa * qk, "mul int right " + ctx);
        expect_value(k * b, qk * qb, "mul int left " + ctx);
    }
    EXPECT_GT(shared, 10000);
}

TEST(Number, RandomIntegerOperationsAgainstGmp)
{
    Gen g(99);
    for (int i = 0; i < 30000; ++i) {
        mpz_class za = g.integer(), zb = g.integer();
        Number a = g.number(mpq_class(za)), b = g.number(mpq_class(zb));
        std::string ctx = za.get_str() + " , " + zb.get_str();
        if (zb != 0) {
            Number q, r;
            a.divmod(b, q, r);
            mpz_class wq, wr;
            // The tdiv family truncates toward zero, the same rule that
            // DivmodUsesOneRuleInBothForms sets for divmod.
            mpz_tdiv_qr(wq.get_mpz_t(), wr.get_mpz_t(), za.get_mpz_t(), zb.get_mpz_t());
            expect_value(q, mpq_class(wq), "divmod q " + ctx);
            expect_value(r, mpq_class(wr), "divmod r " + ctx);
        }
        Number out;
        a.bit_and(b, out);
        expect_value(out, mpq_class(mpz_class(za & zb)), "and " + ctx);

        // k runs from 0 to 129, so positions inside the word, at its edge and well past it are all
        // tried.
        unsigned long k = g.below(130);
        EXPECT_EQ(a.test_bit(k), mpz_tstbit(za.get_mpz_t(), k) != 0) << ctx << " bit " << k;
        EXPECT_EQ(a.scan1(k), mpz_scan1(za.get_mpz_t(), k)) << ctx << " scan1 " << k;
        EXPECT_EQ(a.scan0(k), mpz_scan0(za.get_mpz_t(), k)) << ctx << " scan0 " << k;

        Number::shift_left(a, k, out);
        expect_value(out, mpq_class(mpz_class(za << k)), "shl " + ctx);
        Number::shift_right(a, k, out);
        mpz_class fq;
        // Right shift rounds down and not toward zero: -5 shifted by 1 is -3. Truncating division
        // would give -2.
        mpz_fdiv_q_2exp(fq.get_mpz_t(), za.get_mpz_t(), k);
        expect_value(out, mpq_class(fq), "shr " + ctx);

        Number sb = a;
        bool v = g.below(2) != 0;
        sb.set_bit(k, v);
        mpz_class want = za;
        if (v) {
            mpz_setbit(want.get_mpz_t(), k);
        } else {
            mpz_clrbit(want.get_mpz_t(), k);
        }
        expect_value(sb, mpq_class(want), "set_bit " + ctx);

        Number tr = a;
        tr.truncate_bits(k);
        mpz_class m;
        // The floor remainder is never negative, so truncating keeps the low k bits of the two's
        // complement form: -1 cut to 4 bits is 15.
        mpz_fdiv_r_2exp(m.get_mpz_t(), za.get_mpz_t(), k);
        expect_value(tr, mpq_class(m), "truncate " + ctx);

        Number::pow2_minus(k, a, out);
        expect_value(out, mpq_class(mpz_class(mpz_class(1) << k) - za), "pow2_minus " + ctx);

        std::int64_t w = 0;
        bool fits = a.get_int64(w);
        // get_int64 must succeed for the whole signed range, -2^63 included, although that value
        // is never held in the small form.
        EXPECT_EQ(fits, za.fits_slong_p()) << ctx;
        if (fits) {
            EXPECT_EQ(w, za.get_si()) << ctx;
        }
        if (za >= 0) {
            // mpz_sizeinbase returns 1 for zero, so zero is given length 0 by hand. For 5 the
            // length is 3, which leaves 5 leading zeros in a width of 8.
            unsigned long len = za == 0 ? 0 : mpz_sizeinbase(za.get_mpz_t(), 2);
            EXPECT_EQ(a.fits_in_bits(k), len <= k) << ctx;
            EXPECT_EQ(a.leading_zeros(k), len <= k ? k - len : 0) << ctx;
        }
    }
}

} // namespace

namespace {

// The counter and the saved function pointers are globals because GMP's memory hooks are plain
// functions that carry no context argument. Frees are not counted.
std::size_t gmp_allocations = 0;
void *(*gmp_alloc)(std::size_t);
void *(*gmp_realloc)(void *, std::size_t, std::size_t);
void (*gmp_free)(void *, std::size_t);

void *count_alloc(std::size_t n)
{
    ++gmp_allocations;
    return gmp_alloc(n);
}
void *count_realloc(void *p, std::size_t o, std::size_t n)
{
    ++gmp_allocations;
    return gmp_realloc(p, o, n);
}

TEST(Number, SmallValuesNeverReachGmp)
{
    // The originals must be saved before the hooks are installed, since the counting functions
    // forward to them. Forwarding also keeps blocks allocated earlier valid for realloc and free.
    mp_get_memory_functions(&gmp_alloc, &gmp_realloc, &gmp_free);
    mp_set_memory_functions(count_alloc, count_realloc, gmp_free);
    gmp_allocations = 0;
    Number acc(1L, 3L);
    for (long i = 1; i < 2000; ++i) {
        Number x(i % 97 - 48, i % 13 + 1);
        acc += x;
        acc *= Number(1L, i % 7 + 1);
        acc -= Number(i);
        // x is zero whenever i % 97 is 48, and the division has to be skipped then.
        if (x.sign() != 0) {
            acc /= x;
        }
        (void)(acc < x);
        (void)Number::from_str(std::to_string(i));
        // Restarting from an integer each round stops the denominator from growing until acc
        // leaves the small form, which would allocate for a legitimate reason.
        acc = Number(acc.is_small() ? i : 1L);
    }
    // The count is read and GMP's own functions are restored before any expectation runs, so later
    // tests do not go through the counters.
    std::size_t seen = gmp_allocations;
    mp_set_memory_functions(gmp_alloc, gmp_realloc, gmp_free);
    EXPECT_TRUE(acc.is_small());
    EXPECT_EQ(seen, 0U);
}

} // namespace

namespace {

TEST(Number, MachineIntegersOfEveryType)
{
    // An unsigned value above max64 must keep its magnitude: read as a signed word, ~0ULL would
    // turn into -1.
    EXPECT_EQ(Number(~0ULL).to_str(), "18446744073709551615");
    EXPECT_FALSE(Number(~0ULL).is_small());
    EXPECT_TRUE(Number(3U).is_small());
    EXPECT_TRUE(Number(static_cast<short>(-4)) == -4);
    EXPECT_TRUE(Number(~0ULL) == ~0ULL);
    EXPECT_FALSE(Number(5L) == ~0ULL);
    Number x = drev::Number::pow2(70);
    // Assigning a machine integer replaces a value in the large form, so nothing of 2^70 may
    // remain.
    x = std::size_t{7};
    EXPECT_EQ(x.to_str(), "7");
    x = ~0UL;
    EXPECT_EQ(x.to_str(), "18446744073709551615");
    // Adding 1 to 2^64 - 1 carries past 64 bits to 2^64, a sum that unsigned word arithmetic would
    // wrap to 0.
    x += 1U;
    EXPECT_EQ(x.to_str(), "18446744073709551616");
    x -= std::int64_t{16};
    EXPECT_TRUE(x == Number::pow2(64) - 16);
}

} // namespace
