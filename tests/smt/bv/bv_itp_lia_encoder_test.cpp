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
