// Interpolants of bit-vector problems through the environment with the lazy
// bit-vector solver, in every bit-vector interpolation mode, judged by z3:
// A implies I, I and B are unsatisfiable, I uses only shared symbols.
#include <gtest/gtest.h>

#include <functional>

#include "../itp/itp_test_util.h"

namespace {

using namespace itp_test;
using drev::Number;

const Term *bv(Env &e, const std::string &name, unsigned w)
{
    return e.tm.make_constant(e.tm.make_symbol(name, e.tm.make_bv_type(w)));
}

// A w-bit counter from 0 over n steps that must not equal `bad` at the end:
// A holds the start and the first k steps, B the rest and the bad value.
Split word_counter(Env &e, unsigned w, unsigned n, unsigned k, unsigned bad)
{
    TermManager &tm = e.tm;
    Split s{"counter w=" + std::to_string(w) + " n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto x = [&](unsigned i) { return bv(e, "c" + std::to_string(i), w); };
    s.a.push_back(tm.make_equal(x(0), tm.make_bv_number(Number(0), w)));
    for (unsigned i = 0; i < n; ++i)
        (i < k ? s.a : s.b).push_back(tm.make_equal(x(i + 1), tm.make_bv_add(x(i), tm.make_bv_number(Number(1), w))));
    s.b.push_back(tm.make_equal(x(n), tm.make_bv_number(Number(bad), w)));
    return s;
}

// A ripple of two additions in A; B denies the regrouped sum.
Split adder(Env &e)
{
    TermManager &tm = e.tm;
    const Term *a = bv(e, "a", 5), *b = bv(e, "b", 5), *c = bv(e, "c", 5), *s = bv(e, "s", 5), *t = bv(e, "t", 5);
    return {"adder",
            {tm.make_equal(s, tm.make_bv_add(a, b)), tm.make_equal(t, tm.make_bv_add(s, c))},
            {tm.make_not(tm.make_equal(t, tm.make_bv_add(a, tm.make_bv_add(b, c))))}};
}

// 13 as a product of two 4-bit factors above 1, split in halves.
Split factoring(Env &e)
{
    TermManager &tm = e.tm;
    const Term *x = bv(e, "x", 4), *y = bv(e, "y", 4), *p = bv(e, "p", 8);
    const Term *prod = tm.make_bv_mul(tm.make_bv_zero_extend(4, x), tm.make_bv_zero_extend(4, y));
    return {"factoring 13",
            {tm.make_equal(p, prod), tm.make_bv_ult(tm.make_bv_number(Number(1), 4), x)},
            {tm.make_bv_ult(tm.make_bv_number(Number(1), 4), y), tm.make_equal(p, tm.make_bv_number(Number(13), 8))}};
}

// A's atoms over symbols B knows as well: m = x * y in A, B fixes y to one
// and denies m = x. The A atom must stay an A literal in the conflict (the
// Boolean level resolves on it as one), or the conflict's A part is empty.
Split shared_vocabulary(Env &e)
{
    TermManager &tm = e.tm;
    const Term *x = bv(e, "x", 4), *y = bv(e, "y", 4), *m = bv(e, "m", 4);
    return {"m = x * y against y = 1, m != x",
            {tm.make_equal(m, tm.make_bv_mul(x, y))},
            {tm.make_equal(y, tm.make_bv_number(Number(1), 4)), tm.make_not(tm.make_equal(m, x))}};
}

// The product against its sum of shifted partial products, cut at m.
Split shift_and_add(Env &e)
{
    TermManager &tm = e.tm;
    const unsigned w = 3;
    const Term *x = bv(e, "x", w), *y = bv(e, "y", w), *m = bv(e, "m", w);
    const Term *zero = tm.make_bv_number(Number(0), w), *sum = zero;
    for (unsigned i = 0; i < w; ++i) {
        const Term *bit = tm.make_equal(tm.make_bv_extract(i, i, y), tm.make_bv_number(Number(1), 1));
        const Term *shifted = tm.make_bv_lshl(x, tm.make_bv_number(Number(long(i)), w));
        sum = tm.make_bv_add(sum, tm.make_term_ite(bit, shifted, zero));
    }
    return {"m = x * y against shift and add", {tm.make_equal(m, tm.make_bv_mul(x, y))},
            {tm.make_not(tm.make_equal(m, sum))}};
}

const std::vector<std::function<Split(Env &)>> &makers()
{
    static const std::vector<std::function<Split(Env &)>> all = {
        [](Env &e) { return word_counter(e, 4, 5, 2, 9); }, [](Env &e) { return word_counter(e, 5, 6, 3, 2); },
        [](Env &e) { return adder(e); }, [](Env &e) { return factoring(e); }, shared_vocabulary, shift_and_add};
    return all;
}

// Solves the split in e and has z3 judge the interpolants of both sides.
void judge(Env &e, const std::function<Split(Env &)> &make, const std::string &setting)
{
    Split s = make(e);
    SCOPED_TRACE(s.name + ", " + setting);
    auto [r, ga, gb] = solve_split(*e.env, e.tm, s);
    ASSERT_EQ(r, 0);
    check_interpolant(e.tm, s, e.env->get_interpolant({ga}));
    check_interpolant(e.tm, Split{s.name + " swapped", s.b, s.a}, e.env->get_interpolant({gb}));
}

TEST(BvInterpolation, LazySolverInEveryMode)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const char *mode : {"0", "1", "2", "3", "4"})
        for (const auto &make : makers()) {
            Env e({{"interpolation", "true"}, {"theory.bv.eager", "false"}, {"theory.bv.interpolation_mode", mode}});
            judge(e, make, std::string("mode ") + mode);
        }
}

// With "theory.bv.eager" left at its default (and set), interpolation takes
// the lazy solver: the eager one's bit-blasted clauses belong to no group.
TEST(BvInterpolation, EagerSettingInterpolatesThroughTheLazySolver)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const auto &make : makers()) {
        Env by_default({{"interpolation", "true"}});
        judge(by_default, make, "default");
        Env eager({{"interpolation", "true"}, {"theory.bv.eager", "true"}});
        judge(eager, make, "eager set");
    }
}

} // namespace
