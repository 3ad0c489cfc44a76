// The floating-point circuits against the software arithmetic: each
// operation is encoded over numeral operands, the simplifier folds the
// circuit to a numeral, and that pattern must be the one the IEEE value
// class computes (itself checked against the host's floating-point unit for
// binary32 and binary64 under the four directed modes). Corner values (both
// zeros, subnormals, the infinities, NaN, the smallest and largest normal
// numbers, values next to them) and random patterns, in a tiny format,
// Float16, binary32 and binary64.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>

#include "smt/fp/fp_bv_encoder.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/utils/ieee_float.h"

namespace drev::fp {
namespace {

struct Format {
    uint64_t e, m;
};
// a wide exponent over a narrow significand too (the exponent distance of a
// sum is wider than the significand)
const Format kFormats[] = {{3, 4}, {6, 2}, {5, 10}, {8, 23}, {11, 52}};
// the encoder's codes of the five modes are the value class's codes; the
// host has the four others
const unsigned kModes[] = {RM_RNE, RM_RTZ, RM_RTP, RM_RTN, RM_RNA};
const unsigned kHostModes[] = {RM_RNE, RM_RTZ, RM_RTP, RM_RTN};

Number pow2(uint64_t k)
{
    Number p;
    Number::shift_left(Number(1), k, p);
    return p;
}

// The exact rational q rounded to an integer under the mode.
Number round_to_integer(const Number &q, unsigned rm)
{
    const mpz_class n = q.get_num(), d = q.get_den();
    mpz_class t;
    mpz_tdiv_q(t.get_mpz_t(), n.get_mpz_t(), d.get_mpz_t());
    const mpz_class rest = n - t * d;
    if (rest == 0) return Number(t, mpz_class(1));
    const bool neg = n < 0;
    const int half = cmp(2 * abs(rest), d); // -1 below, 0 at, 1 above one half
    bool away = false;
    if (rm == RM_RNE) away = half > 0 || (half == 0 && mpz_odd_p(t.get_mpz_t()));
    if (rm == RM_RTP) away = !neg;
    if (rm == RM_RTN) away = neg;
    if (rm == RM_RNA) away = half >= 0;
    if (away) t += neg ? -1 : 1;
    return Number(t, mpz_class(1));
}

class EncoderTest : public ::testing::Test {
protected:
    TermManager tm;
    StdTermSimplifier simp{tm};
    FpBvEncoder enc{tm};
    std::mt19937_64 rng{20261219};

    EncoderTest()
    {
        tm.set_simplifier(&simp);
        tm.set_simplification_enabled(true);
    }
    ~EncoderTest() override { tm.set_simplifier(nullptr); }

    const Term *rm_term(unsigned code) { return tm.make_fprounding(code); }

    // corner and random patterns of a format (NaN only as the one pattern)
    std::vector<Number> values(const Format &f, int random)
    {
        const uint64_t n = f.e + f.m;
        std::vector<Number> v;
        auto add = [&](const Number &mag, bool neg) {
            Number p = mag;
            if (neg) p += pow2(n);
            v.push_back(p);
        };
        const Number one_exp = pow2(f.m);                                  // smallest normal
        Number max_finite = pow2(n) - pow2(f.m) - Number(1);               // largest finite
        Number inf = pow2(n) - pow2(f.m);                                  // infinity
        Number bias_one;                                                   // 1.0
        Number::shift_left(pow2(f.e - 1) - Number(1), f.m, bias_one);
        for (bool neg : {false, true}) {
            add(Number(0), neg);
            add(Number(1), neg);                  // smallest subnormal
            add(one_exp - Number(1), neg);        // largest subnormal
            add(one_exp, neg);                    // smallest normal
            add(one_exp + Number(1), neg);
            add(bias_one, neg);                   // 1.0
            add(bias_one + Number(1), neg);       // next after 1.0
            add(bias_one + pow2(f.m - 1), neg);   // 1.5
            add(max_finite, neg);
            add(max_finite - Number(1), neg);
            add(inf, neg);
        }
        IEEEFloat nan(f.e, f.m, 0);
        nan.set_nan();
        v.push_back(nan.get_bits());
        for (int i = 0; i < random; ++i) {
            Number p;
            for (uint64_t b = 0; b <= n; ++b)
                if (rng() & 1) p += pow2(b);
            // NaN patterns other than the one NaN are not values
            bool field_ones = true;
            for (uint64_t b = f.m; b < n; ++b) field_ones = field_ones && p.test_bit(b);
            bool frac_zero = true;
            for (uint64_t b = 0; b < f.m; ++b) frac_zero = frac_zero && !p.test_bit(b);
            v.push_back(field_ones && !frac_zero ? nan.get_bits() : p);
        }
        return v;
    }

    const Term *fp_num(const Format &f, const Number &bits) { return tm.make_fp_number(bits, f.e, f.m); }

    // the operation over numerals built without folding, then encoded
    template <class Build>
    const Term *encoded(Build build)
    {
        tm.set_simplification_enabled(false);
        const Term *t = build();
        tm.set_simplification_enabled(true);
        return enc.encode(t);
    }

    Number bv_value(const Term *t)
    {
        Number v;
        EXPECT_TRUE(tm.get_number(t->get_symbol(), &v)) << "not folded: " << term_head_to_string(t);
        return v;
    }

    bool truth(const Term *t)
    {
        EXPECT_TRUE(t == tm.get_true_term() || t == tm.get_false_term()) << term_head_to_string(t);
        return t == tm.get_true_term();
    }

    std::string show(const Format &f, const Number &a)
    {
        return IEEEFloat::from_bits(a, f.e, f.m).to_string();
    }
};

TEST_F(EncoderTest, ArithmeticFoldsToTheSoftwareResult)
{
    for (const Format &f : kFormats) {
        const std::vector<Number> vals = values(f, f.e == 3 ? 40 : 14);
        for (unsigned rm : kModes) {
            for (const Number &a : vals) {
                for (const Number &b : vals) {
                    for (int op = 0; op < 4; ++op) {
                        const Term *x = fp_num(f, a), *y = fp_num(f, b);
                        const Term *r = encoded([&] {
                            switch (op) {
                            case 0:
                                return tm.make_fp_add(rm_term(rm), x, y);
                            case 1:
                                return tm.make_fp_sub(rm_term(rm), x, y);
                            case 2:
                                return tm.make_fp_mul(rm_term(rm), x, y);
                            default:
                                return tm.make_fp_div(rm_term(rm), x, y);
                            }
                        });
                        IEEEFloat u = IEEEFloat::from_bits(a, f.e, f.m);
                        u.set_rounding_mode(rm);
                        IEEEFloat v = IEEEFloat::from_bits(b, f.e, f.m);
                        switch (op) {
                        case 0:
                            u.add(v);
                            break;
                        case 1:
                            u.sub(v);
                            break;
                        case 2:
                            u.mul(v);
                            break;
                        default:
                            u.div(v);
                            break;
                        }
                        ASSERT_EQ(bv_value(r), u.get_bits())
                            << "op " << op << " rm " << rm << " format " << f.e << "," << f.m << ": " << show(f, a)
                            << ", " << show(f, b);
                    }
                }
            }
        }
    }
}

// The square root, the fused multiply-add and the remainder, circuit
// against the software arithmetic (itself judged by the host below). The
// fused operation takes each pair of operands with one addend of a shorter
// list (corners and a few random patterns) in turn; the remainder, which
// has no mode, is checked once per pair, over fewer pairs in the widest
// formats (its division runs over the whole exponent range).
TEST_F(EncoderTest, RootFusedAndRemainderFoldToTheSoftwareResult)
{
    for (const Format &f : kFormats) {
        const std::vector<Number> vals = values(f, f.e == 3 ? 40 : 10);
        const std::vector<Number> addends = values(f, 5);
        for (unsigned rm : kModes) {
            size_t turn = rm;
            for (const Number &a : vals) {
                const Term *x = fp_num(f, a);
                IEEEFloat root = IEEEFloat::from_bits(a, f.e, f.m);
                root.set_rounding_mode(rm);
                root.sqrt();
                ASSERT_EQ(bv_value(encoded([&] { return tm.make_fp_sqrt(rm_term(rm), x); })), root.get_bits())
                    << "sqrt rm " << rm << " format " << f.e << "," << f.m << ": " << show(f, a);
                for (const Number &b : vals) {
                    const Term *y = fp_num(f, b);
                    if (rm == RM_RNE && (f.e <= 5 || b == vals[7] || ((b == vals[1] || b == vals[19]) && f.e < 11))) {
                        IEEEFloat r = IEEEFloat::from_bits(a, f.e, f.m);
                        r.rem(IEEEFloat::from_bits(b, f.e, f.m));
                        ASSERT_EQ(bv_value(encoded([&] { return tm.make_fp_rem(x, y); })), r.get_bits())
                            << "rem format " << f.e << "," << f.m << ": " << show(f, a) << ", " << show(f, b);
                    }
                    if (f.e == 11 && b != vals[5] && b != vals[1]) continue;
                    const Number &c = addends[turn++ % addends.size()];
                    const Term *z = fp_num(f, c);
                    IEEEFloat u = IEEEFloat::from_bits(a, f.e, f.m);
                    u.set_rounding_mode(rm);
                    u.fma(IEEEFloat::from_bits(b, f.e, f.m), IEEEFloat::from_bits(c, f.e, f.m));
                    ASSERT_EQ(bv_value(encoded([&] { return tm.make_fp_fma(rm_term(rm), x, y, z); })), u.get_bits())
                        << "fma rm " << rm << " format " << f.e << "," << f.m << ": " << show(f, a) << ", "
                        << show(f, b) << ", " << show(f, c);
                }
            }
        }
    }
}

TEST_F(EncoderTest, ComparisonsClassesAndNegation)
{
    for (const Format &f : kFormats) {
        const std::vector<Number> vals = values(f, 10);
        for (const Number &a : vals) {
            const IEEEFloat u = IEEEFloat::from_bits(a, f.e, f.m);
            const Term *x = fp_num(f, a);
            EXPECT_EQ(truth(encoded([&] { return tm.make_fp_isnan(x); })), u.is_nan());
            EXPECT_EQ(truth(encoded([&] { return tm.make_fp_isinf(x); })), u.is_inf());
            EXPECT_EQ(truth(encoded([&] { return tm.make_fp_iszero(x); })), u.is_zero());
            EXPECT_EQ(truth(encoded([&] { return tm.make_fp_issubnormal(x); })), u.is_subnormal());
            IEEEFloat neg = u;
            neg.negate();
            EXPECT_EQ(bv_value(encoded([&] { return tm.make_fp_neg(x); })), neg.get_bits()) << show(f, a);
            for (const Number &b : vals) {
                const IEEEFloat v = IEEEFloat::from_bits(b, f.e, f.m);
                const Term *y = fp_num(f, b);
                const int c = u.compare(v);
                EXPECT_EQ(truth(encoded([&] { return tm.make_fp_lt(x, y); })), c == -1) << show(f, a) << show(f, b);
                EXPECT_EQ(truth(encoded([&] { return tm.make_fp_le(x, y); })), c == -1 || c == 0);
                EXPECT_EQ(truth(encoded([&] { return tm.make_fp_equal(x, y); })), c == 0);
                // = is identity of values: the NaN equals itself, the zeros differ
                EXPECT_EQ(truth(encoded([&] { return tm.make_equal(x, y); })), a == b);
            }
        }
    }
}

TEST_F(EncoderTest, ConversionsBetweenFormats)
{
    for (const Format &f : kFormats) {
        const std::vector<Number> vals = values(f, 30);
        for (const Format &g : kFormats) {
            for (unsigned rm : kModes) {
                for (const Number &a : vals) {
                    const Term *x = fp_num(f, a);
                    const Term *r = encoded([&] { return tm.make_fp_cast(g.e, g.m, rm_term(rm), x); });
                    IEEEFloat u = IEEEFloat::from_bits(a, f.e, f.m);
                    u.set_rounding_mode(rm);
                    u.convert(g.e, g.m);
                    ASSERT_EQ(bv_value(r), u.get_bits())
                        << f.e << "," << f.m << " -> " << g.e << "," << g.m << " rm " << rm << ": " << show(f, a);
                }
            }
        }
    }
}

TEST_F(EncoderTest, ConversionsFromBitVectors)
{
    for (const Format &f : kFormats) {
        for (uint64_t w : {1u, 3u, 8u, 16u, 33u, 64u}) {
            std::vector<Number> ints = {Number(0), Number(1), pow2(w) - Number(1), pow2(w - 1)};
            if (w > 1) ints.push_back(pow2(w - 1) - Number(1));
            for (int i = 0; i < 12; ++i) {
                Number p;
                for (uint64_t b = 0; b < w; ++b)
                    if (rng() & 1) p += pow2(b);
                ints.push_back(p);
            }
            for (unsigned rm : kModes) {
                for (const Number &k : ints) {
                    for (bool is_signed : {false, true}) {
                        const Term *x = tm.make_bv_number(k, w);
                        const Term *r = encoded([&] {
                            return is_signed ? tm.make_fp_from_sbv(f.e, f.m, rm_term(rm), x)
                                             : tm.make_fp_from_ubv(f.e, f.m, rm_term(rm), x);
                        });
                        Number q = k;
                        if (is_signed && k.test_bit(w - 1)) q -= pow2(w);
                        const IEEEFloat u = IEEEFloat::from_rational(q, f.e, f.m, rm);
                        ASSERT_EQ(bv_value(r), u.get_bits()) << "w " << w << " signed " << is_signed << " rm " << rm;
                    }
                }
            }
        }
    }
}

// fp.to_sbv and fp.to_ubv in range give the rounded integer; out of range
// (and for NaN and the infinities) the value is left open: a fresh variable.
TEST_F(EncoderTest, ConversionToBitVectors)
{
    for (const bool is_unsigned : {false, true}) {
        for (const Format &f : kFormats) {
            const std::vector<Number> vals = values(f, 30);
            for (uint64_t w : {2u, 5u, 8u, 32u}) {
                for (unsigned rm : kModes) {
                    for (const Number &a : vals) {
                        const Term *x = fp_num(f, a);
                        const Term *r = encoded([&] {
                            return is_unsigned ? tm.make_fp_to_ubv(w, rm_term(rm), x) : tm.make_fp_to_bv(w, rm_term(rm), x);
                        });
                        IEEEFloat u = IEEEFloat::from_bits(a, f.e, f.m);
                        bool in_range = false;
                        Number k;
                        if (!u.is_nan() && !u.is_inf()) {
                            k = round_to_integer(u.to_number(), rm);
                            in_range = is_unsigned ? k >= Number(0) && k < pow2(w)
                                                   : k >= Number(0) - pow2(w - 1) && k < pow2(w - 1);
                        }
                        Number got;
                        const bool folded = tm.get_number(r->get_symbol(), &got);
                        ASSERT_EQ(folded, in_range) << show(f, a) << " w " << w << " rm " << rm << " u " << is_unsigned;
                        if (!in_range) continue;
                        Number expect = k < Number(0) ? k + pow2(w) : k;
                        ASSERT_EQ(got, expect) << show(f, a) << " w " << w << " rm " << rm << " u " << is_unsigned;
                    }
                }
            }
        }
    }
}

// The table of conversions to integers under each mode, signed and
// unsigned; an unsigned conversion of a value that rounds below zero is open.
TEST_F(EncoderTest, ConversionToIntegerTable)
{
    const Format f{8, 23};
    struct Row {
        double value;
        long rne, rtz, rtp, rtn;
    };
    const Row rows[] = {{2.5, 2, 2, 3, 2},   {-2.5, -2, -2, -2, -3}, {3.5, 4, 3, 4, 3},  {0.25, 0, 0, 1, 0},
                        {-0.25, 0, 0, 0, -1}, {0.75, 1, 0, 1, 0},    {-0.0, 0, 0, 0, 0}, {7.0, 7, 7, 7, 7},
                        {-0.75, -1, 0, 0, -1}, {200.0, 200, 200, 200, 200}};
    for (const Row &row : rows) {
        float v = float(row.value);
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        const Term *x = fp_num(f, Number(int64_t(bits)));
        const long expect[] = {row.rne, row.rtz, row.rtp, row.rtn};
        for (unsigned rm : kHostModes) {
            SCOPED_TRACE(std::to_string(row.value) + " rm " + std::to_string(rm));
            const Term *s = encoded([&] { return tm.make_fp_to_bv(8, rm_term(rm), x); });
            const Term *u = encoded([&] { return tm.make_fp_to_ubv(8, rm_term(rm), x); });
            Number got;
            // 200 does not fit in 8 signed bits
            if (expect[rm] > 127) {
                EXPECT_FALSE(tm.get_number(s->get_symbol(), &got));
            } else {
                EXPECT_EQ(bv_value(s), Number(expect[rm] < 0 ? 256 + expect[rm] : expect[rm]));
            }
            if (expect[rm] < 0) {
                EXPECT_FALSE(tm.get_number(u->get_symbol(), &got));
            } else {
                EXPECT_EQ(bv_value(u), Number(expect[rm]));
            }
        }
    }
}

// The value class against the host for the native formats, so that the
// comparisons above rest on an independent judge.
TEST_F(EncoderTest, SoftwareArithmeticAgreesWithTheHost)
{
    const int host_modes[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    const Format f{8, 23};
    const std::vector<Number> vals = values(f, 60);
    for (unsigned rm : kHostModes) {
        for (const Number &a : vals) {
            for (const Number &b : vals) {
                int64_t ia = 0, ib = 0;
                a.get_int64(ia);
                b.get_int64(ib);
                uint32_t ua = uint32_t(ia), ub = uint32_t(ib);
                float fa, fb;
                std::memcpy(&fa, &ua, 4);
                std::memcpy(&fb, &ub, 4);
                std::fesetround(host_modes[rm]);
                volatile float sum = fa + fb, prod = fa * fb, quot = fa / fb;
                std::fesetround(FE_TONEAREST);
                IEEEFloat s = IEEEFloat::from_bits(a, 8, 23), p = s, q = s;
                const IEEEFloat v = IEEEFloat::from_bits(b, 8, 23);
                s.set_rounding_mode(rm);
                p.set_rounding_mode(rm);
                q.set_rounding_mode(rm);
                s.add(v);
                p.mul(v);
                q.div(v);
                for (auto [host, soft] : {std::pair<float, IEEEFloat *>{sum, &s}, {prod, &p}, {quot, &q}}) {
                    if (std::isnan(host)) {
                        EXPECT_TRUE(soft->is_nan());
                        continue;
                    }
                    uint32_t hb;
                    std::memcpy(&hb, &host, 4);
                    EXPECT_EQ(soft->get_bits(), Number(int64_t(hb)));
                }
            }
        }
    }
}

// The host's fma and sqrt of the patterns a, b, c under the mode, and its
// remainder of a and b to nearest: each pattern and whether it is a NaN.
template <class F, class W>
void host_fma_rem_sqrt(int mode, uint64_t a, uint64_t b, uint64_t c, uint64_t &fma, bool &fma_nan, uint64_t &rem, bool &rem_nan,
          uint64_t &root, bool &root_nan)
{
    F x, y, z;
    const W wa = W(a), wb = W(b), wc = W(c);
    std::memcpy(&x, &wa, sizeof(W));
    std::memcpy(&y, &wb, sizeof(W));
    std::memcpy(&z, &wc, sizeof(W));
    std::fesetround(mode);
    volatile F fused = std::fma(x, y, z), sq = std::sqrt(x);
    std::fesetround(FE_TONEAREST);
    volatile F rest = std::remainder(x, y);
    auto word = [](F v, uint64_t &out, bool &nan) {
        W w;
        std::memcpy(&w, &v, sizeof(W));
        out = w;
        nan = std::isnan(v);
    };
    word(fused, fma, fma_nan);
    word(rest, rem, rem_nan);
    word(sq, root, root_nan);
}

// The square root, the fused multiply-add and the remainder of the value
// class against the host's sqrt, fma and remainder (binary32 and binary64,
// the four modes of the host; the remainder is exact and has no mode: the
// host's is taken to nearest, since the C library's gives +0 for an exact
// zero of a negative dividend toward minus infinity).
TEST_F(EncoderTest, RootFusedAndRemainderAgreeWithTheHost)
{
    const int host_modes[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    auto word = [](const Number &n) { return uint64_t(n.get_num().get_ui()); };
    auto same = [&](const IEEEFloat &soft, uint64_t host, bool host_nan) {
        return host_nan ? soft.is_nan() : word(soft.get_bits()) == host;
    };
    for (const Format &f : {Format{8, 23}, Format{11, 52}}) {
        const bool single = f.e == 8;
        const std::vector<Number> vals = values(f, 24);
        for (unsigned rm : kHostModes) {
            for (const Number &a : vals) {
                for (const Number &b : vals) {
                    for (const Number &c : {vals[0], vals[5], vals[11], vals[20], vals.back()}) {
                        const uint64_t wa = word(a), wb = word(b), wc = word(c);
                        uint64_t hf = 0, hr = 0, hs = 0;
                        bool nf, nr, ns;
                        if (single) {
                            host_fma_rem_sqrt<float, uint32_t>(host_modes[rm], wa, wb, wc, hf, nf, hr, nr, hs, ns);
                        } else {
                            host_fma_rem_sqrt<double, uint64_t>(host_modes[rm], wa, wb, wc, hf, nf, hr, nr, hs, ns);
                        }
                        IEEEFloat u = IEEEFloat::from_bits(a, f.e, f.m), r = u, s = u;
                        const IEEEFloat v = IEEEFloat::from_bits(b, f.e, f.m), w = IEEEFloat::from_bits(c, f.e, f.m);
                        u.set_rounding_mode(rm);
                        s.set_rounding_mode(rm);
                        u.fma(v, w);
                        r.rem(v);
                        s.sqrt();
                        const std::string what = show(f, a) + ", " + show(f, b) + ", " + show(f, c) + " rm " + std::to_string(rm);
                        EXPECT_TRUE(same(u, hf, nf)) << "fma " << what << ": " << u.to_string();
                        EXPECT_TRUE(same(r, hr, nr)) << "rem " << what << ": " << r.to_string();
                        EXPECT_TRUE(same(s, hs, ns)) << "sqrt " << what << ": " << s.to_string();
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace drev::fp
