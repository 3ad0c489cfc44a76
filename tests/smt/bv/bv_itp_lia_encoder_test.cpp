// The bit-vector to linear-integer encoder: the shape of its encodings, and
// equisatisfiability of the encoding with the bit-vector problem on random
// linear problems of widths 1 to 8 (z3 judges both).
#include <gtest/gtest.h>

#include <random>

#include "../itp/itp_test_util.h"
#include "smt/bv/bv_itp_lia_encoder.h"

namespace {

using namespace drev;
using bv::lazy::BvToLiaEncoder;

struct Encoding {
    itp_test::Env e{{{"interpolation", "true"}}};
    TermManager &tm = e.tm;
    TermManager itm;
    BvToLiaEncoder enc{tm, itm};
    const Term *bv(const std::string &name, unsigned w)
    {
        return tm.make_constant(tm.make_symbol(name, tm.make_bv_type(w)));
    }
    const Term *num(unsigned v, unsigned w) { return tm.make_bv_number(Number(v), w); }
    std::string text(const Term *t) { return itm.term_to_string(t); }
};

TEST(BvToLia, EncodingShapes)
{
    Encoding s;
    TermManager &tm = s.tm;
    const Term *x = s.bv("x", 8), *y = s.bv("y", 4);
    const Term *z = s.bv("z", 8);
    // whole extraction: the term's own encoding
    s.enc.encode(tm.make_equal(tm.make_bv_extract(7, 0, x), z));
    EXPECT_EQ(s.enc.encoding_of(tm.make_bv_extract(7, 0, x)), s.enc.encoding_of(x));
    // low nibble: a range variable for [3:0] and one for [7:4]
    const Term *lo = tm.make_bv_extract(3, 0, x);
    auto [main, aside] = s.enc.encode(tm.make_equal(lo, s.num(5, 4)));
    EXPECT_EQ(aside, s.itm.get_true_term());
    ASSERT_NE(s.enc.encoding_of(lo), nullptr);
    EXPECT_EQ(s.enc.source_of(s.enc.encoding_of(lo)), lo);
    EXPECT_NE(s.enc.encoding_of(tm.make_bv_extract(7, 4, x)), nullptr);
    // product by 1: the operand's encoding, by 0: the numeral 0
    s.enc.encode(tm.make_equal(tm.make_bv_mul(z, s.num(1, 8)), x));
    const Term *prod0 = tm.make_bv_mul(z, s.num(0, 8));
    s.enc.encode(tm.make_equal(prod0, x));
    if (const Term *p0 = s.enc.encoding_of(prod0)) {
        Number v;
        EXPECT_TRUE(s.itm.get_number(p0->get_symbol(), &v) && v == Number(0));
    }
    // shifts by 8 or more are 0
    const Term *sh = tm.make_bv_lshl(x, s.num(9, 8));
    s.enc.encode(tm.make_equal(sh, z));
    if (const Term *e = s.enc.encoding_of(sh)) {
        Number v;
        EXPECT_TRUE(s.itm.get_number(e->get_symbol(), &v) && v == Number(0));
    }
    // concatenation: 16 * enc(x) + enc(y), no new variable
    const Term *cat = tm.make_bv_concat(x, y);
    s.enc.encode(tm.make_equal(cat, s.bv("w", 12)));
    ASSERT_NE(s.enc.encoding_of(cat), nullptr);
    EXPECT_EQ(s.enc.source_of(s.enc.encoding_of(cat)), nullptr);
    // reset keeps the variables and numerals only
    s.enc.reset();
    EXPECT_NE(s.enc.encoding_of(x), nullptr);
    EXPECT_EQ(s.enc.encoding_of(cat), nullptr);
}

TEST(BvToLia, EquisatisfiableOnRandomLinearProblems)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(11);
    int sat = 0, unsat = 0;
    for (int round = 0; round < 40; ++round) {
        Encoding s;
        TermManager &tm = s.tm;
        const unsigned w = 1 + rng() % 8;
        std::vector<const Term *> vars;
        for (int i = 0; i < 3; ++i) vars.push_back(s.bv("v" + std::to_string(i), w));
        auto leaf = [&]() { return rng() % 4 ? vars[rng() % 3] : s.num(unsigned(rng() % (1u << w)), w); };
        auto word = [&]() -> const Term * {
            const Term *a = leaf(), *b = leaf();
            switch (rng() % 9) {
            case 0: return tm.make_bv_add(a, b);
            case 1: return tm.make_bv_sub(a, b);
            case 2: return tm.make_bv_mul(a, s.num(unsigned(rng() % (1u << w)), w));
            case 3: return tm.make_bv_not(a);
            case 4: return tm.make_bv_and(a, s.num(unsigned(rng() % (1u << w)), w));
            case 5: return tm.make_bv_xor(a, s.num(unsigned(rng() % (1u << w)), w));
            case 6: return tm.make_bv_neg(a);
            case 7: return tm.make_bv_zero_extend(0, tm.make_bv_extract(w - 1, 0, a));
            default: return a;
            }
        };
        const Term *f = tm.get_true_term();
        for (int i = 0; i < 4; ++i) {
            const Term *l = word(), *r = word();
            const Term *atom = rng() % 3 == 0   ? tm.make_equal(l, r)
                               : rng() % 2 == 0 ? tm.make_bv_ult(l, r)
                                                : tm.make_bv_sle(l, r);
            f = tm.make_and(f, rng() % 4 == 0 ? tm.make_not(atom) : atom);
        }
        if (f == tm.get_true_term() || f == tm.get_false_term()) continue;
        auto [main, aside] = s.enc.encode(f);
        EXPECT_EQ(aside, s.itm.get_true_term());
        const std::string bv_verdict = itp_test::z3_verdict(&tm, {f});
        const std::string lia_verdict = itp_test::z3_verdict(&s.itm, {main});
        EXPECT_EQ(bv_verdict, lia_verdict) << "width " << w << ": " << itp_test::script(&tm, {f}) << itp_test::script(&s.itm, {main});
        (bv_verdict == "sat" ? sat : unsat)++;
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

} // namespace

namespace {

// The signed result of op(x, c) on w bits, as the unsigned word (SMT-LIB:
// division truncates, the remainder has the dividend's sign, the arithmetic
// shift fills with the sign bit).
unsigned signed_result(int op, unsigned x, unsigned c, unsigned w)
{
    const long m = 1L << w;
    auto s = [&](unsigned v) { return v >= (1u << (w - 1)) ? long(v) - m : long(v); };
    long r;
    if (op == 0)
        r = s(x) / s(c);
    else if (op == 1)
        r = s(x) % s(c);
    else
        r = c >= w ? (s(x) < 0 ? -1 : 0) : s(x) >> c;
    return unsigned(((r % m) + m) % m);
}

} // namespace

// op(x, c) = y with x fixed: the encoding admits the bit-vector result and
// nothing else, for every operand and numeral of widths 3 and 4 (a sample for
// 4 bits), negative numerals and the most negative operand included. z3
// answers all queries of one width in one run.
TEST(BvToLia, SignedDivisionRemainderAndShiftAreExact)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    std::mt19937 rng(5);
    for (unsigned w : {3u, 4u}) {
        std::string queries;
        std::vector<std::string> what;
        for (int op = 0; op < 3; ++op) {
            for (unsigned c = 0; c < (op == 2 ? w + 2 : 1u << w); ++c) {
                if (op < 2 && c == 0) continue;
                for (unsigned x = 0; x < (1u << w); ++x) {
                    if (w == 4 && rng() % 4 != 0 && x != 8) continue;
                    const unsigned expected = signed_result(op, x, c, w);
                    for (bool right : {true, false}) {
                        // one encoder per formula: an encoder states each
                        // definition once
                        Encoding s;
                        TermManager &tm = s.tm;
                        const Term *xv = s.bv("x", w), *yv = s.bv("y", w), *cn = s.num(c, w);
                        const Term *t = op == 0 ? tm.make_bv_sdiv(xv, cn) : op == 1 ? tm.make_bv_srem(xv, cn)
                                                                             : tm.make_bv_ashr(xv, cn);
                        const Term *base = tm.make_and(tm.make_equal(t, yv), tm.make_equal(xv, s.num(x, w)));
                        const Term *y_is = tm.make_equal(yv, s.num(expected, w));
                        const Term *f = tm.make_and(base, right ? y_is : tm.make_not(y_is));
                        auto [main, aside] = s.enc.encode(f);
                        (void)aside;
                        queries += itp_test::script(&s.itm, {main}) + "(reset)\n";
                        what.push_back(std::string(op == 0 ? "sdiv" : op == 1 ? "srem" : "ashr") + " width " +
                                       std::to_string(w) + " x " + std::to_string(x) + " c " + std::to_string(c) +
                                       (right ? ": the result excluded" : ": another result admitted"));
                    }
                }
            }
        }
        std::vector<std::string> answers;
        for (const std::string &l : drev::test::run_z3(queries))
            if (l == "sat" || l == "unsat" || l == "unknown") answers.push_back(l);
        ASSERT_EQ(answers.size(), what.size());
        for (size_t i = 0; i < what.size(); ++i) EXPECT_EQ(answers[i], i % 2 == 0 ? "sat" : "unsat") << what[i];
    }
}
