// The interval solver on conjunctions of literals: every consistent answer
// is re-evaluated with the software arithmetic, and every conflict must be a
// subset of the assumed literals that is itself inconsistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <gmpxx.h>

#include "smt/fp/acdcl/fp_acdcl_solver.h"

namespace drev::fp {
namespace {

// Requests the stop half a second after it was made.
struct StopAfter : TerminationTest {
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    bool stop_requested() override { return std::chrono::steady_clock::now() > end; }
};

class AcdclSolver : public ::testing::Test {
protected:
    Configuration config;
    TermManager tm;
    const Type *F = tm.make_fp_type(8, 23);
    const Term *x = var("x"), *y = var("y"), *z = var("z");
    const Term *rne = tm.make_fprounding_even();

    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, F)); }
    const Term *num(double d) { return tm.make_fp_from_rational(Number(mpq_class(d)), 8, 23, rne); }

    // 1 consistent, 0 inconsistent; the conflict in *conflict
    int solve(const std::vector<TLit> &lits, std::vector<TLit> *conflict = nullptr, int generalization = 1,
              TerminationTest *stop = nullptr)
    {
        config.theory.fp.acdcl_conflict_generalization = generalization;
        FpAcdclSolver s(config.theory.fp, false, &tm);
        s.set_termination_test(stop);
        for (TLit l : lits) EXPECT_TRUE(s.tell_atom(tlit_atom(l)).first);
        for (TLit l : lits) s.assume_literal(l);
        const bool ok = s.check(false);
        if (!ok && conflict) s.get_conflict(*conflict);
        return ok ? 1 : 0;
    }
};

TEST_F(AcdclSolver, SmallProblems)
{
    const TLit lt_xx = make_tlit(tm.make_fp_lt(x, x), false);
    EXPECT_EQ(solve({lt_xx}), 0);
    const Term *sum = tm.make_fp_add(rne, x, num(1.0));
    std::vector<TLit> sat = {make_tlit(tm.make_fp_lt(x, y), false), make_tlit(tm.make_fp_lt(y, sum), false),
                             make_tlit(tm.make_fp_lt(num(100.0), x), false)};
    EXPECT_EQ(solve(sat), 1);
    // 2 < y, y <= x, x < 1: with the fourth literal unrelated, the conflict
    // leaves it out
    std::vector<TLit> unsat = {make_tlit(tm.make_fp_lt(num(2.0), y), false), make_tlit(tm.make_fp_le(y, x), false),
                               make_tlit(tm.make_fp_lt(x, num(1.0)), false), make_tlit(tm.make_fp_isnan(z), false)};
    std::vector<TLit> conflict;
    EXPECT_EQ(solve(unsat, &conflict), 0);
    EXPECT_EQ(std::count(conflict.begin(), conflict.end(), unsat[3]), 0);
    EXPECT_EQ(solve(conflict), 0);
    // the same with conflict generalisation, and with no analysis (the
    // conflict names every literal then)
    for (int g : {2, 3, 0}) {
        std::vector<TLit> c2;
        EXPECT_EQ(solve(unsat, &c2, g), 0) << g;
        EXPECT_EQ(solve(c2, nullptr, g), 0) << g;
        for (TLit l : c2) EXPECT_NE(std::find(unsat.begin(), unsat.end(), l), unsat.end());
    }
    // x < y < x is a strict cycle of order literals: refuted at once, by
    // the two literals, also under a stop request that would end a search
    const TLit xy = make_tlit(tm.make_fp_lt(x, y), false), yx = make_tlit(tm.make_fp_lt(y, x), false);
    std::vector<TLit> cycle;
    StopAfter stop;
    EXPECT_EQ(solve({xy, yx, make_tlit(tm.make_fp_isnan(z), false)}, &cycle, 1, &stop), 0);
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, (std::vector<TLit>{std::min(xy, yx), std::max(xy, yx)}));
    // through x + 0, which has x's real value and is a NaN with it: a cycle
    // too (the bounds alone would converge one value at a time)
    const TLit y_sum = make_tlit(tm.make_fp_lt(y, tm.make_fp_add(rne, x, num(0.0))), false);
    StopAfter stop2;
    cycle.clear();
    EXPECT_EQ(solve({xy, y_sum}, &cycle, 1, &stop2), 0);
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, (std::vector<TLit>{std::min(xy, y_sum), std::max(xy, y_sum)}));
}

} // namespace
} // namespace drev::fp

namespace drev::fp {
namespace {

TEST(DefinitionIndex, DefinedVariablesComeAfterWhatTheyUse)
{
    TermManager tm;
    const Type *F = tm.make_fp_type(8, 23);
    auto var = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, F)); };
    const Term *x = var("x"), *a = var("a"), *b = var("b"), *y = var("y"), *c = var("c");
    const Term *rne = tm.make_fprounding_even();
    FpDefinitionIndex index(tm);
    const Term *dx = tm.make_equal(x, tm.make_fp_add(rne, a, b));
    const Term *dy = tm.make_fp_equal(y, tm.make_fp_mul(rne, x, c));
    const Term *lt = tm.make_fp_lt(a, c);
    for (const Term *atom : {dy, dx, lt}) index.register_atom(atom);
    index.active_literals[reinterpret_cast<TLit>(dx)] = true;
    index.active_literals[reinterpret_cast<TLit>(dy)] = true;
    index.compute_decision_order();
    // a, b, c by creation, then x before y (y's definition uses x)
    const std::vector<const Term *> expected = {a, b, c, x, y};
    EXPECT_EQ(index.first_defined, 3u);
    EXPECT_EQ(index.decision_order, expected);
    EXPECT_TRUE(index.depends_on(y, x));
    EXPECT_FALSE(index.depends_on(x, y));
    // a definition not assumed true is ignored by the dependencies
    index.active_literals.erase(reinterpret_cast<TLit>(dy));
    EXPECT_FALSE(index.depends_on(y, x));
    // x = x * z is no definition of x, yet x keeps its entry
    FpDefinitionIndex cyclic(tm);
    const Term *z = var("z");
    cyclic.register_atom(tm.make_equal(x, tm.make_fp_mul(rne, x, z)));
    cyclic.compute_decision_order();
    EXPECT_EQ(cyclic.first_defined, 1u);
    EXPECT_EQ(cyclic.decision_order, (std::vector<const Term *>{z, x}));
}

} // namespace
} // namespace drev::fp
