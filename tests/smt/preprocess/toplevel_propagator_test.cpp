// Top-level propagation: the rules' edge cases, and generated formulas of
// four logics judged by z3 (equisatisfiable, and every model of the result
// extended by the recorded definitions satisfies the input).
#include <gtest/gtest.h>

#include <algorithm>

#include "preprocess_test_util.h"
#include "smt/preprocess/toplevel_propagator.h"

using namespace drev;
using namespace preprocess_test;

namespace {

struct PropagatorFixture : ::testing::Test {
    Fixture fx;
    TermManager &tm = fx.tm;
    RewriteStepList steps;
    ToplevelPropagator tp{&fx.tm, &steps};
    PropagatorFixture() { tpsubst::make_default_rules(tp); }
    const Term *x = fx.var("x", tm.get_int_type());
    const Term *y = fx.var("y", tm.get_int_type());
    const Term *r = fx.var("r", tm.get_real_type());
    const Term *p = fx.boolean("p");
};

TEST_F(PropagatorFixture, EqualitiesAndBooleans)
{
    // x = 5 and (x <= y): x disappears, the definition folds to true.
    const Term *f = tm.make_and(tm.make_equal(x, fx.num(5)), tm.make_leq(x, y));
    EXPECT_EQ(tp.propagate(f, 0), tm.make_leq(fx.num(5), y));
    EXPECT_EQ(tp.lookup(x), fx.num(5));
    EXPECT_EQ(tp.lookup(y), nullptr);
    // A bare Boolean variable and a negated one.
    const Term *q = fx.boolean("q");
    EXPECT_EQ(tp.propagate(tm.make_and(p, tm.make_not(q)), 0), tm.get_true_term());
    EXPECT_EQ(tp.lookup(p), tm.get_true_term());
    EXPECT_EQ(tp.lookup(q), tm.get_false_term());
}

TEST_F(PropagatorFixture, IntegersAreNeverDefinedByReals)
{
    tp.propagate(tm.make_equal(x, r), 0);
    EXPECT_EQ(tp.lookup(x), nullptr);
    EXPECT_EQ(tp.lookup(r), x);
}

TEST_F(PropagatorFixture, CyclesAndProtectedVariables)
{
    // x = y and y = x: one of the two goes, no loop.
    tp.propagate(tm.make_and(tm.make_equal(x, y), tm.make_equal(y, x)), 0);
    EXPECT_NE(tp.lookup(x) == nullptr, tp.lookup(y) == nullptr);
    // a protected variable stays, whichever side it is on.
    const Term *u = fx.var("u", tm.get_int_type());
    const Term *v = fx.var("v", tm.get_int_type());
    tp.protect(u);
    tp.propagate(tm.make_equal(u, v), 0);
    EXPECT_EQ(tp.lookup(u), nullptr);
    EXPECT_EQ(tp.lookup(v), u);
}

TEST_F(PropagatorFixture, LinearEquationsInTheFirstIterationOnly)
{
    const Term *a = fx.var("a", tm.get_real_type());
    const Term *b = fx.var("b", tm.get_real_type());
    // a + b = 5 (built without simplification to keep its shape): b is the pivot.
    tm.set_simplification_enabled(false);
    const Term *eq = tm.make_equal(tm.make_plus(a, b), fx.num(5));
    tm.set_simplification_enabled(true);
    tp.propagate(eq, 1);
    const Term *value = tp.lookup(b);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(evaluate(tm, value, assignment({{a, fx.num(2)}})), fx.num(3));
}

TEST_F(PropagatorFixture, PivotsOfLinearEquations)
{
    const Term *a = fx.var("a", tm.get_int_type());
    const Term *b = fx.var("b", tm.get_int_type());
    const Term *minus_one = fx.num(-1);
    tm.set_simplification_enabled(false);
    const Term *neg_a_plus_b = tm.make_equal(tm.make_plus(tm.make_times(minus_one, a), b), fx.num(3));
    const Term *two_a = tm.make_equal(tm.make_times(fx.num(2), a), fx.num(5));
    tm.set_simplification_enabled(true);
    {
        // -a + b = 3: b is examined first (summands last to first): b := a + 3.
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        p.propagate(neg_a_plus_b, 1);
        ASSERT_NE(p.lookup(b), nullptr);
        EXPECT_EQ(evaluate(tm, p.lookup(b), assignment({{a, fx.num(4)}})), fx.num(7));
    }
    {
        // With b protected, a is the pivot with coefficient -1: a := b - 3.
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        p.protect(b);
        p.propagate(neg_a_plus_b, 1);
        ASSERT_NE(p.lookup(a), nullptr);
        EXPECT_EQ(evaluate(tm, p.lookup(a), assignment({{b, fx.num(10)}})), fx.num(7));
    }
    {
        // 2 * a = 5 has no pivot with coefficient 1 or -1.
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        p.propagate(two_a, 0);
        EXPECT_EQ(p.lookup(a), nullptr);
    }
    {
        // x = f(x): x depends on itself and stays.
        const Term *fx_ = nullptr;
        const Symbol *f = tm.make_symbol("f", tm.make_function_type({tm.get_int_type()}, tm.get_int_type()));
        std::vector<const Term *> args{x};
        fx_ = tm.make_uninterpreted_function(f, args);
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        const Term *g = tm.make_equal(x, fx_);
        EXPECT_EQ(p.propagate(g, 0), g);
        EXPECT_EQ(p.lookup(x), nullptr);
    }
}

TEST_F(PropagatorFixture, LaterFormulasGetTheEquationOfAKnownVariable)
{
    tp.propagate(tm.make_leq(x, y), 0);
    const Term *g = tp.propagate(tm.make_equal(x, fx.num(3)), 0);
    // x occurs in the first formula already: its definition comes back.
    EXPECT_EQ(g, tm.make_equal(x, fx.num(3)));
    // and the step list can take the substitution back.
    steps.pop_to_mark();
    EXPECT_EQ(tp.lookup(x), nullptr);
}

TEST_F(PropagatorFixture, BitVectorRules)
{
    const Term *b8 = fx.bv("b8", 8);
    const Term *b2 = fx.bv("b2", 2);
    const Term *one = fx.bv("one", 1);
    tp.propagate(tm.make_equal(tm.make_bv_zero_extend(2, b2), fx.num(5, 4)), 0);
    EXPECT_EQ(tp.lookup(b2), fx.num(1, 2));
    tp.propagate(tm.make_not(tm.make_equal(one, fx.num(0, 1))), 0);
    EXPECT_EQ(tp.lookup(one), fx.num(1, 1));
    const Term *sel = tm.make_bv_extract(3, 2, b8);
    tp.propagate(tm.make_equal(sel, fx.num(2, 2)), 0);
    const Term *value = tp.lookup(b8);
    ASSERT_NE(value, nullptr);
    const std::string id = std::to_string(sel->id);
    const Term *hi = tm.make_constant(tm.get_signature()->find((".ruw" + id + "_7_4").c_str()));
    const Term *lo = tm.make_constant(tm.get_signature()->find((".ruw" + id + "_1_0").c_str()));
    EXPECT_EQ(evaluate(tm, value, assignment({{hi, fx.num(0xF, 4)}, {lo, fx.num(1, 2)}})), fx.num(0xF9, 8));
}

TEST_F(PropagatorFixture, IterationLimit)
{
    // y = x + 1 and x = 3 and (z <= y): the chain takes two iterations
    // when each variable's value is only substituted once per iteration.
    const Term *z = fx.var("z", tm.get_int_type());
    const Term *f = tm.make_and(tm.make_and(tm.make_leq(z, y), tm.make_equal(y, tm.make_plus(x, fx.num(1)))),
                                tm.make_equal(x, fx.num(3)));
    EXPECT_EQ(tp.propagate(f, 0), tm.make_leq(z, fx.num(4)));
}

// A verification condition asserts the negation of an implication, (not (=>
// (and x = 5 y = x + 1) (<= z y))), or names it by a Boolean first (p = (=>
// ...) and (not p)): the antecedent's equations are top-level facts, found
// through the negated disjunction (and a double negation), and only the
// consequent's negation stays.
TEST_F(PropagatorFixture, DefinitionsUnderANegatedImplication)
{
    const Term *z = fx.var("z", tm.get_int_type());
    const Term *antecedent = tm.make_and(tm.make_equal(x, fx.num(5)), tm.make_equal(y, tm.make_plus(x, fx.num(1))));
    const Term *implication = tm.make_or(tm.make_not(antecedent), tm.make_leq(z, y));
    const Term *expected = tm.make_not(tm.make_leq(z, fx.num(6)));
    const Term *q = fx.boolean("q");
    {
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        EXPECT_EQ(p.propagate(tm.make_not(implication), 0), expected);
        EXPECT_EQ(p.lookup(x), fx.num(5));
        EXPECT_EQ(evaluate(tm, p.lookup(y), assignment({})), fx.num(6));
        EXPECT_EQ(p.lookup(z), nullptr);
    }
    {
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        const Term *named = tm.make_and(tm.make_iff(q, implication), tm.make_not(q));
        EXPECT_EQ(p.propagate(named, 0), expected);
        EXPECT_EQ(p.lookup(q), tm.get_false_term());
        EXPECT_EQ(evaluate(tm, p.lookup(y), assignment({})), fx.num(6));
    }
    {
        // a disjunction that is not negated defines nothing
        ToplevelPropagator p(&tm, nullptr);
        tpsubst::make_default_rules(p);
        p.propagate(implication, 0);
        EXPECT_EQ(p.lookup(x), nullptr);
        EXPECT_EQ(p.lookup(y), nullptr);
    }
}

// x1 = x0 * x0, x2 = x1 * x1, ...: the substituted definitions share their
// arguments, so written out as text they double with every level. The
// propagator must not print them unless its log is shown (it hung here,
// writing 2^40 factors into a string nobody read).
TEST_F(PropagatorFixture, DeeplySharedDefinitionsAreNotPrinted)
{
    const int n = 40;
    std::vector<const Term *> xs{x};
    const Term *f = tm.make_leq(y, x);
    for (int k = 1; k <= n; ++k) {
        xs.push_back(fx.var("x" + std::to_string(k), tm.get_int_type()));
        f = tm.make_and(f, tm.make_equal(xs[k], tm.make_times(xs[k - 1], xs[k - 1])));
    }
    f = tm.make_and(f, tm.make_leq(xs[n], y));
    tp.propagate(f, 0);
    // every definition, evaluated level by level from x = -1, gives 1 from
    // x1 on
    TermMap values = assignment({{x, fx.num(-1)}});
    for (int k = 1; k <= n; ++k) {
        const Term *d = tp.lookup(xs[k]);
        ASSERT_NE(d, nullptr) << k;
        values[xs[k]] = evaluate(tm, d, values);
        EXPECT_EQ(values[xs[k]], fx.num(1)) << k;
    }
}

// Propagates f and queues for z3 that the result is equisatisfiable with f
// and that every model of it, extended by the recorded definitions,
// satisfies f. Answers the number of variables eliminated.
int propagate_and_judge(TermManager &tm, Z3Batch &z3, const Term *f, const std::string &what)
{
    RewriteStepList steps;
    ToplevelPropagator tp(&tm, &steps);
    tpsubst::make_default_rules(tp);
    const Term *g = tp.propagate(f, 0);
    std::vector<const Term *> reconstruction{g};
    int eliminated = 0;
    for (RewriteStep *s : steps) {
        reconstruction.push_back(s->get_var()->get_type() == tm.get_bool_type()
                                     ? tm.make_iff(s->get_var(), s->get_definition())
                                     : tm.make_equal(s->get_var(), s->get_definition()));
        ++eliminated;
    }
    z3.check_same({f}, {g}, what + " (equisatisfiable)");
    reconstruction.push_back(tm.make_not(f));
    z3.check(reconstruction, "unsat", what + " (models extend)");
    return eliminated;
}

// Two top-level bounds a <= b and b <= a between variables and numerals
// define a variable as an equality would; one bound, a bound that is not a
// top-level fact, or bounds on a sum, define none.
TEST_F(PropagatorFixture, OppositeBoundsDefineAVariable)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    const Term *z = fx.var("z", tm.get_int_type());
    const Term *s = fx.var("s", tm.get_real_type());
    const Term *three = fx.num(3);
    const Term *x1 = tm.make_plus(x, fx.num(1));
    const Term *rest = tm.make_leq(z, x);
    auto all = [&](const Term *a, const Term *b, const Term *c) { return tm.make_and(tm.make_and(a, b), c); };
    struct Case {
        const char *name;
        const Term *f;
        int eliminated;
    } cases[] = {
        {"x <= y, y <= x", all(tm.make_leq(x, y), rest, tm.make_leq(y, x)), 1},
        {"x <= 3, 3 <= x", all(tm.make_leq(x, three), rest, tm.make_leq(three, x)), 1},
        // a sum pinned to one value is left to arithmetic
        {"x + 1 <= y, y <= x + 1", all(tm.make_leq(x1, y), rest, tm.make_leq(y, x1)), 0},
        {"reals", all(tm.make_leq(r, s), tm.make_leq(s, r), tm.make_leq(s, fx.num(2))), 1},
        {"unsatisfiable once one", all(tm.make_leq(x, y), tm.make_leq(y, x), tm.make_not(tm.make_leq(y, x1))), 1},
        {"under a negated disjunction",
         tm.make_not(tm.make_or(tm.make_or(tm.make_not(tm.make_leq(x, y)), tm.make_not(tm.make_leq(y, x))), p)), 2},
        {"one direction twice", all(tm.make_leq(x, y), rest, tm.make_leq(x, y)), 0},
        {"one bound in a disjunction", tm.make_and(tm.make_or(tm.make_leq(x, y), p), tm.make_leq(y, x)), 0},
    };
    Z3Batch z3(tm);
    for (const Case &c : cases) {
        EXPECT_EQ(propagate_and_judge(tm, z3, c.f, c.name), c.eliminated) << c.name;
    }
    z3.run();
}

// Runs the propagator over generated formulas and has z3 judge each result.
void judge_propagation(Logic logic, unsigned first_seed, int count)
{
    Fixture fx;
    TermManager &tm = fx.tm;
    Z3Batch z3(tm);
    int eliminated = 0;
    for (int i = 0; i < count; ++i) {
        const unsigned seed = first_seed + unsigned(i);
        Generator gen(fx, logic, seed);
        const Term *f = tm.make_and(gen.formula(), gen.formula());
        eliminated += propagate_and_judge(tm, z3, f, std::string(logic_name(logic)) + " seed " + std::to_string(seed));
    }
    EXPECT_GT(eliminated, count / 2) << "the generator should give the propagator work";
    const std::vector<std::string> lines = z3.run();
    EXPECT_GT(std::count(lines.begin(), lines.end(), "sat"), count / 4) << "too few satisfiable cases";
    EXPECT_GT(std::count(lines.begin(), lines.end(), "unsat"), count) << "too few unsatisfiable cases";
}

TEST(PropagatorDifferential, FourLogicsAgainstZ3)
{
    if (!drev::test::have_z3()) {
        GTEST_SKIP() << "z3 not installed";
    }
    judge_propagation(Logic::UF, 100, 60);
    judge_propagation(Logic::LRA, 200, 60);
    judge_propagation(Logic::LIA, 300, 60);
    judge_propagation(Logic::BV, 400, 60);
}

} // namespace
