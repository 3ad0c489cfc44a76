// The Boolean and arithmetic simplifiers against brute-force evaluation: the
// same random formula is built once without and once with simplification,
// and both are evaluated on every assignment of small values.
#include <gtest/gtest.h>

#include <random>

#include "eval_util.h"

using namespace drev;
using drev::test::Assignment;
using drev::test::Evaluator;
using drev::test::SimplFixture;

namespace {

struct RandomArith : ::testing::Test, SimplFixture {
    std::vector<const Term *> ints, reals, bools;
    std::mt19937 rng;

    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    const Term *arith(bool integer, int depth)
    {
        int k = pick(depth > 0 ? 7 : 2);
        switch (k) {
        case 0: {
            if (integer || pick(2)) {
                return ints[pick(static_cast<int>(ints.size()))];
            }
            return reals[pick(static_cast<int>(reals.size()))];
        }
        case 1: {
            long n = pick(7) - 3;
            return integer || pick(2) ? num(n) : tm.make_number(Number(n, 2));
        }
        case 2:
        case 3: {
            const Term *a = arith(integer, depth - 1), *b = arith(integer, depth - 1);
            return tm.make_plus(a, b);
        }
        case 4: {
            const Term *a = num(pick(7) - 3), *b = arith(integer, depth - 1);
            return pick(2) ? tm.make_times(a, b) : tm.make_times(b, a);
        }
        case 5: {
            if (integer) {
                const Term *a = arith(true, depth - 1), *b = arith(true, depth - 1);
                return tm.make_times(a, b);
            }
            return tm.make_floor(arith(false, depth - 1));
        }
        default: {
            const Term *c = formula(depth - 1), *a = arith(integer, depth - 1), *b = arith(integer, depth - 1);
            return tm.make_term_ite(c, a, b);
        }
        }
    }

    const Term *atom(int depth)
    {
        bool integer = pick(3) != 0;
        const Term *a = arith(integer, depth), *b = arith(integer, depth);
        switch (pick(4)) {
        case 0: return tm.make_equal(a, b);
        case 1:
            if (integer) {
                return tm.make_int_modular_congruence(Number(pick(3) + 2), a, b);
            }
            [[fallthrough]];
        default: return tm.make_leq(a, b);
        }
    }

    const Term *formula(int depth)
    {
        int k = pick(depth > 0 ? 7 : 2);
        switch (k) {
        case 0: return bools[pick(static_cast<int>(bools.size()))];
        case 1: return atom(depth);
        case 2: return tm.make_not(formula(depth - 1));
        case 3: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_and(a, b);
        }
        case 4: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_or(a, b);
        }
        case 5: {
            const Term *a = formula(depth - 1), *b = formula(depth - 1);
            return tm.make_iff(a, b);
        }
        default: {
            const Term *a = formula(depth - 1);
            return tm.make_and(a, pick(2) ? tm.make_not(a) : tm.get_true_term());
        }
        }
    }
};

TEST_F(RandomArith, SimplifiedFormulasKeepTheirValue)
{
    for (const char *n : {"x", "y", "z"}) {
        ints.push_back(var(n, Int));
    }
    reals.push_back(var("r", Real));
    reals.push_back(var("s", Real));
    bools.push_back(var("p", Bool));
    bools.push_back(var("q", Bool));
    Evaluator ev(tm);
    const long int_vals[] = {-2, -1, 0, 1, 3};
    const Number real_vals[] = {Number(-3, 2), Number(0), Number(1, 3), Number(2)};
    int changed = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        rng.seed(seed);
        tm.set_simplification_enabled(false);
        const Term *raw = formula(4);
        rng.seed(seed);
        tm.set_simplification_enabled(true);
        const Term *simp_f = formula(4);
        changed += raw != simp_f;
        for (int k = 0; k < 200; ++k) {
            Assignment a;
            for (const Term *t : ints) a[t].num = Number(int_vals[pick(5)]);
            for (const Term *t : reals) a[t].num = real_vals[pick(4)];
            for (const Term *t : bools) a[t].bits = static_cast<uint64_t>(pick(2));
            ASSERT_EQ(ev.eval(raw, a).bits, ev.eval(simp_f, a).bits)
                << "seed " << seed << "\n" << tm.term_to_string(raw) << "\n" << tm.term_to_string(simp_f);
        }
    }
    EXPECT_GT(changed, 1000);
}

} // namespace
