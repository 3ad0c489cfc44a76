// The environment's normaliser: ite lifting, array rules, contradiction rule.
#include <gtest/gtest.h>

#include "eval_util.h"

using namespace drev;
using drev::test::SimplFixture;

namespace {

// Runs terms through a normaliser loaded with the environment's rewrite rules and compares the
// results by pointer, which relies on the term manager giving equal terms the same address. The
// normaliser gets a pointer to reads, where array rules log pairs, so the fixture keeps both
// together. The base fixture is built first, so tm and the types are ready for the member
// initialisers.
struct EnvRules : ::testing::Test, SimplFixture {
    TermNormalizer norm{tm};
    std::vector<std::pair<const Term *, const Term *>> reads;
    const Type *arr = tm.make_array_type(Int, Int);
    const Term *a = var("a", arr);
    const Term *x = var("x", Int), *y = var("y", Int), *k = var("k", Int);

    EnvRules() { register_rewrite_rules(norm, true, true, &reads); }
    const Term *st(const Term *A, const Term *i, const Term *v) { return tm.make_array_write(A, i, v); }
};

TEST_F(EnvRules, IteLifting)
{
    const Term *p = var("p", Bool);
    const Type *b8 = tm.make_bv_type(8);
    // Both branches are numerals, so the division moves into the ite and folds: 6 / 3 = 2 and 9 /
    // 3 = 3.
    const Term *f = tm.make_equal(tm.make_bv_udiv(tm.make_term_ite(p, bv(6, 8), bv(9, 8)), bv(3, 8)), var("v", b8));
    const Term *r = norm.normalize(f);
    EXPECT_EQ(r, tm.make_equal(tm.make_term_ite(p, bv(2, 8), bv(3, 8)), var("v", b8)));
    // With a variable in one branch the division could not fold there, and the term must come back
    // unchanged.
    const Term *g = tm.make_equal(tm.make_bv_udiv(tm.make_term_ite(p, var("w", b8), bv(9, 8)), bv(3, 8)), var("v", b8));
    EXPECT_EQ(norm.normalize(g), g);
    // concat == numeral splits into two equalities.
    const Term *hi = var("hi", tm.make_bv_type(5)), *lo = var("lo", tm.make_bv_type(3));
    // 0xAB is 10101011 in binary: the upper five bits are 10101 = 0x15 and the lower three are 011
    // = 3.
    const Term *c = tm.make_equal(tm.make_bv_concat(hi, lo), bv(0xAB, 8));
    EXPECT_EQ(norm.normalize(c), tm.make_and(tm.make_equal(hi, bv(0x15, 5)), tm.make_equal(lo, bv(3, 3))));
}

TEST_F(EnvRules, ArrayStoresAndReads)
{
    // built raw: the term manager would fold the overwritten store, and the
    // read at 1 through the store at 2, itself
    tm.set_simplification_enabled(false);
    const Term *s11 = st(st(a, num(1), x), num(1), y);
    const Term *r1 = tm.make_array_read(st(st(a, num(1), x), num(2), y), num(1));
    tm.set_simplification_enabled(true);
    const Term *b = var("b", arr);
    EXPECT_EQ(norm.normalize(tm.make_equal(s11, b)), tm.make_equal(st(a, num(1), y), b));
    // Two stores into the same array at the same index are equal exactly when the stored values
    // are.
    EXPECT_EQ(norm.normalize(tm.make_equal(st(a, k, x), st(a, k, y))), tm.make_equal(x, y));
    EXPECT_EQ(norm.normalize(tm.make_equal(r1, k)), tm.make_equal(x, k));
    const Term *r2 = tm.make_array_read(st(a, num(2), x), k);
    // Whether k equals 2 is unknown, so the read becomes a case split.
    EXPECT_EQ(norm.normalize(tm.make_equal(r2, y)),
              tm.make_equal(tm.make_term_ite(tm.make_equal(k, num(2)), x, tm.make_array_read(a, k)), y));
    size_t before = reads.size();
    // Here the store index is symbolic and the read index a numeral: no split is expected and no
    // new pair in reads.
    const Term *r3 = tm.make_equal(tm.make_array_read(st(a, k, x), num(1)), y);
    EXPECT_EQ(norm.normalize(r3), r3);
    EXPECT_EQ(reads.size(), before);
    EXPECT_GE(before, 2u);
}

TEST_F(EnvRules, Contradiction)
{
    const Term *p = var("p", Bool), *q = var("q", Bool);
    const Term *F = tm.get_false_term();
    // Built raw so that the contradictions survive until the normaliser sees them.
    tm.set_simplification_enabled(false);
    const Term *f1 = tm.make_and(p, tm.make_and(q, tm.make_not(p)));
    // Double negation is no contradiction, so p and not not p must not become false; nor must the
    // disjunction f5.
    const Term *f2 = tm.make_and(p, tm.make_not(tm.make_not(p)));
    const Term *pq = tm.make_or(p, q);
    const Term *f3 = tm.make_and(pq, tm.make_not(pq));
    const Term *apq = tm.make_and(p, q);
    const Term *f4 = tm.make_and(tm.make_not(apq), apq);
    const Term *f5 = tm.make_or(p, tm.make_not(p));
    tm.set_simplification_enabled(true);
    EXPECT_EQ(norm.normalize(f1), F);
    EXPECT_NE(norm.normalize(f2), F);
    EXPECT_EQ(norm.normalize(f3), F);
    EXPECT_EQ(norm.normalize(f4), F);
    EXPECT_NE(norm.normalize(f5), F);
}

} // namespace
