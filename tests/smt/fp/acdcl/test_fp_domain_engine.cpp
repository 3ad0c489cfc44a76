// The interval domain (order, histories, the trail and its undo), clause
// propagation and the propagation limits of the engine, the decision
// heuristic, and the search's restart schedule and conflicts.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <gmpxx.h>
#include <sstream>

#include "smt/fp/acdcl/fp_acdcl_solver.h"

namespace drev::fp {
namespace {

class Domain : public ::testing::Test {
protected:
    TermManager tm;
    const Type *F = tm.make_fp_type(8, 23);
    const Term *x = var("x"), *y = var("y");
    const Term *rne = tm.make_fprounding_even();
    FpBoundPool pool{tm};

    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, F)); }
    IEEEFloat v(double d) { return IEEEFloat(Number(mpq_class(d)), 8, 23, 0); }
    IEEEFloat nan() { return fp_nan(8, 23); }
    IEEEFloat inf(bool neg) { return fp_inf(8, 23, neg); }
    IEEEFloat zero(bool neg) { return fp_zero(8, 23, neg); }
};

TEST_F(Domain, OrderAndHistories)
{
    EXPECT_TRUE(total_less(zero(true), zero(false)));
    EXPECT_FALSE(total_less(zero(false), zero(true)));
    EXPECT_FALSE(total_less(v(1), v(1)));
    EXPECT_TRUE(total_less(nan(), inf(true)));
    for (double d : {-1e30, -1.0, 0.0, 2.5})
        EXPECT_FALSE(total_less(v(d), nan()));
    // the order: NaN, -inf, negatives by decreasing magnitude, -0, +0, ..., +inf
    const IEEEFloat chain[] = {nan(), inf(true), v(-2), v(-1), zero(true), zero(false), v(1), v(2), inf(false)};
    for (size_t i = 0; i + 1 < std::size(chain); ++i) EXPECT_TRUE(total_less(chain[i], chain[i + 1])) << i;
    // the machine-word comparison of binary32 and binary64 values agrees
    // with the order of the patterns as numbers
    std::mt19937_64 rng(54);
    for (uint64_t w : {8u, 11u}) {
        const uint64_t m = w == 8 ? 23 : 52;
        std::vector<IEEEFloat> vals{fp_nan(w, m), fp_inf(w, m, false), fp_inf(w, m, true), fp_zero(w, m, false),
                                    fp_zero(w, m, true)};
        for (int i = 0; i < 60; ++i) {
            // finite patterns, a quarter of them subnormal
            const uint64_t mask = w == 8 ? 0x7F7FFFFFULL : 0x7FEFFFFFFFFFFFFFULL;
            IEEEFloat r = IEEEFloat::from_bits(Number(long((rng() % 4 == 0 ? rng() % 64 : rng()) & mask)), w, m);
            if (rng() & 1) r.negate();
            vals.push_back(r);
        }
        // the order on the patterns as numbers
        auto reference = [](const IEEEFloat &a, const IEEEFloat &b) {
            if (a.is_nan() != b.is_nan()) return a.is_nan();
            if (a.is_negative() != b.is_negative()) return a.is_negative();
            return a.is_negative() ? b.get_bits() < a.get_bits() : a.get_bits() < b.get_bits();
        };
        for (const IEEEFloat &a : vals)
            for (const IEEEFloat &b : vals) {
                ASSERT_EQ(total_less(a, b), reference(a, b)) << a.to_string() << " " << b.to_string();
                ASSERT_EQ(same_value(a, b), a.get_bits() == b.get_bits());
            }
    }

    FpValueDomain d(pool);
    const FpVarDomain &dx = d.entry(x);
    EXPECT_TRUE(same_value(dx.lower(), nan()));
    EXPECT_TRUE(same_value(dx.upper(), inf(false)));
    const Term *c = tm.make_fp_from_rational(Number(mpq_class(1.5)), 8, 23, rne);
    EXPECT_TRUE(d.entry(c).is_singleton());
    EXPECT_TRUE(same_value(d.entry(c).lower(), v(1.5)));
    EXPECT_EQ(d.domain_text(d.entry(c)).back(), '1');

    // a lower bound NaN changes nothing; -inf excludes NaN
    d.push_bound(pool.allocate(x, true, nan()));
    EXPECT_EQ(d.entry(x).flags.size(), 1u);
    d.push_bound(pool.allocate(x, true, inf(true)));
    EXPECT_TRUE(same_value(d.entry(x).lower(), inf(true)));
    EXPECT_EQ(d.entry(x).flags.size(), 2u);
    // upper -0 after lower +0: empty, the conflict variable is x
    d.push_bound(pool.allocate(x, true, zero(false)));
    d.push_bound(pool.allocate(x, false, zero(true)));
    EXPECT_EQ(d.conflict_variable(), x);
    for (int i = 0; i < 4; ++i) pool.release(d.pop_bound());
    EXPECT_EQ(d.conflict_variable(), nullptr);
    EXPECT_TRUE(same_value(d.entry(x).lower(), nan()));
    EXPECT_TRUE(same_value(d.entry(x).upper(), inf(false)));
    EXPECT_EQ(d.entry(x).flags.size(), 1u);
}

TEST_F(Domain, BoundsNegationAndClauses)
{
    FpBoundElement e;
    e.word = bound_word(x, true);
    e.value = v(1);
    FpBoundElement n = e;
    ASSERT_TRUE(negate_element(n));
    IEEEFloat below = v(1);
    below.step(false);
    EXPECT_FALSE(n.is_lower());
    EXPECT_TRUE(same_value(n.value, below));
    // the bounds that always hold have no complement
    FpBoundElement always = e;
    always.value = nan();
    EXPECT_FALSE(negate_element(always));
    EXPECT_TRUE(pool.implies(&pool.false_element, &e));
    EXPECT_TRUE(pool.implies(&e, &pool.true_element));

    // x >= 1 or x >= 3 or y <= 2: the weaker x bound stays
    std::vector<FpBoundElement *> clause = {pool.allocate(x, true, v(1)), pool.allocate(x, true, v(3)),
                                            pool.allocate(y, false, v(2))};
    simplify_clause(clause);
    ASSERT_EQ(clause.size(), 2u);
    EXPECT_TRUE(same_value(clause[0]->value, v(1)));
    EXPECT_EQ(clause[1]->term(), y);
}

TEST_F(Domain, ClausePropagationAndLimits)
{
    FpPropagationEngine eng(tm, true);
    FpDomainMap map;
    auto set = [&](const Term *t, const IEEEFloat &lo, const IEEEFloat &hi) {
        FpVarDomain &d = map[t];
        d = FpVarDomain();
        d.lowers.push_back(lo);
        d.uppers.push_back(hi);
        d.flags.push_back(false);
    };
    set(x, v(0), v(10));
    set(y, v(0), v(10));
    FpBoundsConstraint c;
    FpBoundElement e1{bound_word(x, false), v(-1)}, e2{bound_word(y, false), v(5)};
    c.push_back(e1); // false
    c.push_back(e2); // undefined: becomes y <= 5
    EXPECT_TRUE(eng.propagate(map, &c, 1, true));
    ASSERT_TRUE(eng.changed_domains.count(y));
    EXPECT_TRUE(same_value(eng.changed_domains.at(y).upper(), v(5)));
    FpBoundsConstraint all_false;
    all_false.push_back(e1);
    EXPECT_FALSE(eng.propagate(map, &all_false, 1, true));
    FpBoundsConstraint empty;
    EXPECT_FALSE(eng.propagate(map, &empty, 1, true));
    FpBoundsConstraint two;
    two.push_back(e2);
    two.push_back(FpBoundElement{bound_word(x, true), v(3)});
    EXPECT_TRUE(eng.propagate(map, &two, 1, true));
    EXPECT_TRUE(eng.changed_domains.empty());

    // x < y: with limit 2 the same variable stops three propagations in a
    // row; the fourth deduction about it is refused
    const FpTLitConstraint lt(make_tlit(tm.make_fp_lt(x, y), false));
    eng.set_single_propagation_limit(2);
    set(x, v(0), v(10));
    set(y, v(0), v(10));
    for (int i = 0; i < 4; ++i) {
        set(y, v(0), v(10 - i)); // each round lowers y, so x < y cuts x again
        EXPECT_TRUE(eng.propagate(map, &lt, 1, true));
        if (i < 3) {
            ASSERT_TRUE(eng.changed_domains.count(x)) << i;
            map[x] = eng.changed_domains.at(x);
        } else {
            EXPECT_FALSE(eng.changed_domains.count(x));
        }
    }
}

TEST_F(Domain, DecisionHeuristic)
{
    FpValueDomain d(pool);
    std::vector<const Term *> order{x};
    FpDecisionHeuristic h(d, order, 1);
    d.entry(x);
    // NaN first, then the infinities, then splits
    FpBoundElement *b = h.decide();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->is_lower());
    EXPECT_TRUE(same_value(b->value, inf(true)));
    d.push_bound(b);
    b = h.decide();
    EXPECT_TRUE(b->is_lower());
    IEEEFloat most_negative = largest_finite(8, 23);
    most_negative.negate();
    EXPECT_TRUE(same_value(b->value, most_negative));
    d.push_bound(b);
    b = h.decide();
    EXPECT_FALSE(b->is_lower());
    EXPECT_TRUE(same_value(b->value, largest_finite(8, 23)));
    d.push_bound(b);
    // the split bound lies strictly inside the interval
    b = h.decide();
    const FpVarDomain &dx = d.entry(x);
    EXPECT_TRUE(b->is_lower() ? total_less(dx.lower(), b->value) : total_less(b->value, dx.upper()));
    pool.release(b);
    // [-0, -0] is fixed, [-0, +0] is not
    d.push_bound(pool.allocate(x, true, zero(true)));
    d.push_bound(pool.allocate(x, false, zero(false)));
    EXPECT_FALSE(h.is_fixed(x));
    d.push_bound(pool.allocate(x, false, zero(true)));
    EXPECT_TRUE(h.is_fixed(x));
    EXPECT_EQ(h.decide(), nullptr);
}

// Stops the search once the log shows five restarts (or after 20 s).
struct StopAfterRestarts : TerminationTest {
    const std::ostringstream &log;
    explicit StopAfterRestarts(const std::ostringstream &l) : log(l) {}
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool stop_requested() override
    {
        const std::string t = log.str();
        size_t n = 0;
        for (size_t p = t.find("restarting after "); p != std::string::npos; p = t.find("restarting after ", p + 1)) ++n;
        return n >= 5 || std::chrono::steady_clock::now() > end;
    }
};

TEST_F(Domain, RestartScheduleAndConflictLiterals)
{
    // x < y < x * 1 keeps the search busy with conflicts (no cycle of the
    // literals: x * 1 is another term than x): the restarts come
    // after 10, 15, 22, 33, 49 conflicts (the log counts all of them)
    Configuration config;
    // the schedule does not depend on how explanations are generalised
    config.theory.fp.acdcl_conflict_generalization = 1;
    Logger log;
    std::ostringstream text;
    log.out = &text;
    log.verbosity = 2;
    log.set_all_sections(true);
    FpAcdclSolver s(config.theory.fp, false, &tm);
    s.set_logger(&log);
    StopAfterRestarts stop(text);
    s.set_termination_test(&stop);
    const Term *a = tm.make_fp_lt(x, y),
               *b = tm.make_fp_lt(y, tm.make_fp_mul(rne, x, tm.make_fp_from_rational(Number(1), 8, 23, rne)));
    s.tell_atom(a);
    s.tell_atom(b);
    s.assume_literal(make_tlit(a, false));
    s.assume_literal(make_tlit(b, false));
    EXPECT_THROW(s.check(false), TerminationTest::terminated);
    std::vector<long> at;
    std::istringstream in(text.str());
    std::string line;
    const std::string key = "restarting after ";
    while (std::getline(in, line))
        if (line.find(key) != std::string::npos) at.push_back(std::stol(line.substr(line.find(key) + key.size())));
    const std::vector<long> expected = {10, 25, 47, 80, 129};
    ASSERT_GE(at.size(), expected.size()) << text.str().substr(0, 2000);
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(at[i], expected[i]);
}

} // namespace
} // namespace drev::fp
