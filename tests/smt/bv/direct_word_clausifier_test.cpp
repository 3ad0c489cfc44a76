// The direct word clausifier. Every operator at widths 1-4 is judged on all
// input pairs: numerals must fold to constant bits with no clause, and over
// variables the clauses must be an exact encoding (unit propagation from the
// input bits fixes the result bits to the reference value, without conflict).
#include <gtest/gtest.h>

#include "smt/bv/bv_test_util.h"
#include "smt/bv/direct_word_clausifier.h"

using namespace bv_test;

namespace {

std::uint64_t word_of(const std::vector<int> &bits, std::map<int, int> &value)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const int b = bits[i];
        int val = b == 1 ? 1 : b == -1 ? -1 : (b < 0 ? -value[-b] : value[b]);
        EXPECT_NE(val, 0) << "bit " << i << " not fixed by propagation";
        if (val == 1) v |= std::uint64_t(1) << i;
    }
    return v;
}

} // namespace

TEST(WordClausifier, OperatorTablesOnNumerals)
{
    for (unsigned w = 1; w <= 5; ++w) {
        Env env;
        WordClausifier c(env.tm);
        for (Op op : all_ops) {
            for (std::uint64_t a = 0; a < (1u << w); ++a) {
                for (std::uint64_t b = 0; b < (1u << w); ++b) {
                    const Term *t = build(env.tm, op, env.num(a, w), env.num(b, w));
                    RecordingSink sink;
                    c.bit_blast(t, sink);
                    std::map<int, int> none;
                    ASSERT_TRUE(propagate(sink.clauses, none));
                    ASSERT_EQ(word_of(*c.find_bits(t), none), reference(op, a, b, w))
                        << name(op) << " w=" << w << " a=" << a << " b=" << b;
                    // Signed comparisons always define a variable for their
                    // result; everything else folds completely.
                    if (op != Op::slt && op != Op::sle) {
                        EXPECT_TRUE(sink.clauses.empty()) << name(op);
                    }
                }
            }
        }
    }
}

TEST(WordClausifier, OperatorTablesOnVariables)
{
    for (unsigned w = 1; w <= 4; ++w) {
        Env env;
        WordClausifier c(env.tm);
        // One sink for the clausifier's life, so variables stay distinct;
        // each operator is judged on the clauses it added.
        RecordingSink all;
        const Term *x = env.var("x", w), *y = env.var("y", w);
        for (Op op : all_ops) {
            const Term *t = build(env.tm, op, x, y);
            const std::size_t first = all.clauses.size();
            c.bit_blast(t, all);
            RecordingSink sink;
            sink.clauses.assign(all.clauses.begin() + static_cast<long>(first), all.clauses.end());
            const auto &bx = *c.find_bits(x), &by = *c.find_bits(y), &bt = *c.find_bits(t);
            for (std::uint64_t a = 0; a < (1u << w); ++a) {
                for (std::uint64_t b = 0; b < (1u << w); ++b) {
                    std::map<int, int> value;
                    for (unsigned i = 0; i < w; ++i) {
                        value[bx[i]] = ((a >> i) & 1) ? 1 : -1;
                        value[by[i]] = ((b >> i) & 1) ? 1 : -1;
                    }
                    ASSERT_TRUE(propagate(sink.clauses, value)) << name(op) << " a=" << a << " b=" << b;
                    ASSERT_TRUE(all_assigned(sink.clauses, value)) << name(op) << " a=" << a << " b=" << b;
                    ASSERT_EQ(word_of(bt, value), reference(op, a, b, w))
                        << name(op) << " w=" << w << " a=" << a << " b=" << b;
                }
            }
        }
        // The multiplier by a numeral.
        for (std::uint64_t k = 0; k < (1u << w); ++k) {
            const Term *t = env.tm.make_bv_mul(env.num(k, w), y);
            const std::size_t first = all.clauses.size();
            c.bit_blast(t, all);
            RecordingSink sink;
            sink.clauses.assign(all.clauses.begin() + static_cast<long>(first), all.clauses.end());
            const auto &by = *c.find_bits(y), &bt = *c.find_bits(t);
            for (std::uint64_t b = 0; b < (1u << w); ++b) {
                std::map<int, int> value;
                for (unsigned i = 0; i < w; ++i) value[by[i]] = ((b >> i) & 1) ? 1 : -1;
                ASSERT_TRUE(propagate(sink.clauses, value));
                ASSERT_EQ(word_of(bt, value), reference(Op::mul_const, k, b, w)) << "k=" << k << " b=" << b;
            }
        }
    }
}

TEST(WordClausifier, GatesFold)
{
    Env env;
    WordClausifier c(env.tm);
    RecordingSink sink;
    const int x = sink.new_variable(), y = sink.new_variable();
    EXPECT_EQ(c.bit_or(sink, x, -x), 1);
    EXPECT_EQ(c.bit_and(sink, x, -x), -1);
    EXPECT_EQ(c.bit_xor(sink, x, x), -1);
    EXPECT_EQ(c.bit_xor(sink, x, -x), 1);
    EXPECT_EQ(c.bit_ite(sink, x, 1, -1), x);
    EXPECT_EQ(c.bit_ite(sink, x, -1, 1), -x);
    EXPECT_EQ(c.bit_ite(sink, x, y, y), y);
    EXPECT_TRUE(sink.clauses.empty());
    // No sharing below the term level: two ANDs, two variables, six clauses.
    const int a1 = c.bit_and(sink, x, y), a2 = c.bit_and(sink, x, y);
    EXPECT_NE(a1, a2);
    EXPECT_EQ(sink.clauses.size(), 6u);
    EXPECT_GT(c.bit_ite(sink, x, 1, y), y); // not folded: a fresh variable
    EXPECT_EQ(WordClausifier::bits_text({1, -1, 0, 5, -6}), "[ ~4, 3, ?, F, T ]");
    EXPECT_EQ(WordClausifier::bits_text({}), "[ ]");
}

TEST(WordClausifier, NamedBehaviour)
{
    Env env;
    TermManager &tm = env.tm;
    WordClausifier c(tm);
    RecordingSink sink;
    const Term *x = env.var("x", 4), *y = env.var("y", 4);
    const Term *sum = tm.make_bv_add(x, y);
    c.bit_blast(x, sink);
    const std::size_t base = c.trail_size();
    c.bit_blast(sum, sink);
    EXPECT_EQ(c.trail_size(), base + 2); // sum recorded before its new subterm y
    const std::size_t clauses = sink.clauses.size();
    c.bit_blast(sum, sink);
    EXPECT_EQ(sink.clauses.size(), clauses);
    c.retract(sum);
    EXPECT_TRUE(c.is_bit_blasted(x));
    EXPECT_FALSE(c.is_bit_blasted(y));
    EXPECT_FALSE(c.is_bit_blasted(sum));

    // define_equality of x and ¬x is false with no clause.
    const std::size_t n = sink.clauses.size();
    EXPECT_FALSE(c.encode_equality(9, x, tm.make_bv_not(x), sink));
    EXPECT_EQ(sink.clauses.size(), n);

    // A shared EQ atom is defined on the sink's own literal; BV_COMP never asks.
    RecordingSink named;
    const Term *eq = tm.make_equal(x, y);
    named.named[eq] = 40;
    WordClausifier c2(tm);
    EXPECT_EQ(c2.clausify_atom(eq, named), 40);
    const Term *comp = tm.make_bv_comp(x, y);
    named.named[comp] = 41;
    EXPECT_NE(c2.clausify_atom(comp, named), 41);

    // Width-70 numeral 5: T, F, T, then F.
    std::vector<int> bits;
    c.bit_blast(tm.make_bv_number(Number(5), 70), sink);
    ASSERT_TRUE(c.get_bit_literals(tm.make_bv_number(Number(5), 70), bits));
    ASSERT_EQ(bits.size(), 70u);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], -1);
    EXPECT_EQ(bits[2], 1);
    for (std::size_t i = 3; i < 70; ++i) EXPECT_EQ(bits[i], -1);

    // Fresh copies are tied to the bits in both directions.
    std::vector<int> copy;
    RecordingSink s3;
    EXPECT_TRUE(c.make_bit_copies(x, copy, s3));
    EXPECT_EQ(copy.size(), 4u);
    EXPECT_EQ(s3.clauses.size(), 8u);

    // Unsupported terms are refused.
    const Term *r = tm.make_constant(tm.make_symbol("r", tm.get_real_type()));
    EXPECT_THROW(c.clausify_atom(tm.make_equal(r, r), sink), WordClausifier::error);
}
