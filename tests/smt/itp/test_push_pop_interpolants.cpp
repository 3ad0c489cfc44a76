// Interpolants of a solver used incrementally, as a refiner does: groups
// hold formulas of the base level and of pushed levels at once, levels are
// popped and pushed again, groups made at a popped level are filled anew.
// After every unsatisfiable answer each prefix of the groups is taken as A;
// z3 judges every interpolant I against the formulas that stand at that
// moment: A and not I unsatisfiable, I and B unsatisfiable, I over the
// symbols the standing A and B share.
#include "itp_test_util.h"

using namespace itp_test;

namespace {

// The environment with a record of which formulas stand in which group.
class Refiner {
public:
    // Over the integers the interpolants split cases instead of taking
    // floors (z3 reads its own to_int slowly).
    Refiner(int mode, bool shallow, bool ints = false)
        : e_(ints ? Env({{"interpolation", "true"},
                         {"dpll.interpolation_mode", std::to_string(mode)},
                         {"shallow_incrementality", shallow ? "true" : "false"},
                         {"theory.la.interpolation_laz_use_floor", "false"}})
                  : Env({{"interpolation", "true"},
                         {"dpll.interpolation_mode", std::to_string(mode)},
                         {"shallow_incrementality", shallow ? "true" : "false"}})),
          ar_(e_.tm, ints)
    {
    }
    Env &env() { return e_; }
    Arith &ar() { return ar_; }

    int group()
    {
        groups_ = e_.env->create_itp_group() + 1;
        return groups_ - 1;
    }
    void assert_in(int g, const Term *f)
    {
        e_.env->set_itp_group(g);
        e_.env->assert_formula(f);
        levels_.back().push_back({g, f});
    }
    void push()
    {
        e_.env->push_backtrack_point();
        levels_.emplace_back();
    }
    void pop()
    {
        e_.env->pop_backtrack_point();
        levels_.pop_back();
    }

    // Solves; the answer must be z3's. When unsatisfiable, checks the
    // interpolant of every proper prefix of the groups (and of every group
    // alone, so that A is not always a prefix).
    std::string solve_and_check(const std::string &what)
    {
        SCOPED_TRACE(what);
        std::vector<const Term *> all;
        for (const auto &level : levels_)
            for (const auto &[g, f] : level) all.push_back(f);
        const int r = e_.env->solve();
        const std::string judged = z3_verdict(&e_.tm, all);
        EXPECT_EQ(r == 0 ? "unsat" : r == 1 ? "sat" : "unknown", judged);
        if (r != 0 || judged != "unsat") return judged;
        std::vector<std::vector<int>> sides;
        for (int n = 1; n < groups_; ++n) {
            std::vector<int> prefix;
            for (int g = 0; g < n; ++g) prefix.push_back(g);
            sides.push_back(prefix);
            sides.push_back({n});
        }
        for (const std::vector<int> &a_groups : sides) check_side(a_groups);
        return judged;
    }

private:
    void check_side(const std::vector<int> &a_groups)
    {
        std::string text = "A groups";
        for (int g : a_groups) text += " " + std::to_string(g);
        SCOPED_TRACE(text);
        std::vector<const Term *> a, b;
        for (const auto &level : levels_)
            for (const auto &[g, f] : level)
                (std::find(a_groups.begin(), a_groups.end(), g) != a_groups.end() ? a : b).push_back(f);
        const Term *itp = nullptr;
        try {
            itp = e_.env->get_interpolant(a_groups);
        } catch (const std::exception &x) {
            ADD_FAILURE() << x.what();
            return;
        }
        check_interpolant(e_.tm, a, b, itp);
    }

    Env e_;
    Arith ar_;
    int groups_ = 0;
    std::vector<std::vector<std::pair<int, const Term *>>> levels_{1};
};

// A thermostat over the reals: x climbs by one below 10 and drops to 0 at 10
// or above. x_i is x after i steps.
struct Thermostat {
    Arith &ar;
    const Term *x(int i) { return ar.var("x" + std::to_string(i)); }
    const Term *init() { return ar.eq(x(0), ar.num(0)); }
    const Term *step(int i)
    {
        TermManager &tm = ar.tm;
        const Term *climb = tm.make_and(ar.lt(x(i), ar.num(10)), ar.eq(x(i + 1), ar.lin({{1, x(i)}}, 1)));
        const Term *drop = tm.make_and(ar.leq(ar.num(10), x(i)), ar.eq(x(i + 1), ar.num(0)));
        return tm.make_or(climb, drop);
    }
    const Term *above(int i, long k) { return ar.lt(ar.num(k), x(i)); }
    const Term *at_least(int i, long k) { return ar.leq(ar.num(k), x(i)); }
};

struct Setting {
    int mode;
    bool shallow;
};
const Setting settings[] = {{0, false}, {1, false}, {2, false}, {0, true}, {1, true}, {2, true}};

std::string name(const Setting &s)
{
    return "mode " + std::to_string(s.mode) + (s.shallow ? ", shallow" : "");
}

} // namespace

// Base-level formulas in groups that the pushed levels fill further; after
// the pop the groups take new pieces at a new level, and a group made at the
// popped level is used again.
TEST(PushPopInterpolants, GroupsFilledAcrossLevelsKeepTheirBaseFormulas)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const Setting &s : settings) {
        SCOPED_TRACE(name(s));
        Refiner r(s.mode, s.shallow);
        Thermostat t{r.ar()};
        const int g0 = r.group(), g1 = r.group(), g2 = r.group();
        r.assert_in(g0, t.init());
        r.assert_in(g1, t.step(0));
        r.assert_in(g2, t.step(1));
        r.push();
        r.assert_in(g1, t.at_least(1, 0));
        const int g3 = r.group();
        r.assert_in(g2, t.at_least(2, 0));
        r.assert_in(g3, t.above(2, 2));
        EXPECT_EQ(r.solve_and_check("first level"), "unsat");
        r.pop();
        EXPECT_EQ(r.solve_and_check("base after the pop"), "sat");
        r.push();
        r.assert_in(g1, t.above(1, -1));
        r.assert_in(g3, t.step(2));
        const int g4 = r.group();
        r.assert_in(g4, t.above(3, 3));
        EXPECT_EQ(r.solve_and_check("second level"), "unsat");
        r.pop();
        EXPECT_EQ(r.solve_and_check("base after the second pop"), "sat");
    }
}

// An unrolling that deepens by one step per round: each round pushes, adds
// the next step and the bad state x > 10 in groups of their own, strengthens
// every earlier group by a bound that holds there, solves and pops. Two
// levels are open in the odd rounds.
TEST(PushPopInterpolants, DeepeningUnrollingRefutedAtEveryDepth)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const Setting &s : settings) {
        SCOPED_TRACE(name(s));
        Refiner r(s.mode, s.shallow);
        Thermostat t{r.ar()};
        std::vector<int> step_group{r.group()};
        r.assert_in(step_group[0], t.init());
        for (int k = 1; k <= 5; ++k) {
            SCOPED_TRACE("depth " + std::to_string(k));
            step_group.push_back(r.group());
            r.push();
            r.assert_in(step_group[size_t(k)], t.step(k - 1));
            const bool nested = k % 2 == 1;
            if (nested) r.push();
            for (int i = 1; i < k; ++i) r.assert_in(step_group[size_t(i)], t.at_least(i, 0));
            const int bad = r.group();
            r.assert_in(bad, t.above(k, 10));
            EXPECT_EQ(r.solve_and_check("refuted"), "unsat");
            if (nested) r.pop();
            r.pop();
            // the step stays for the next round, at the base level
            r.assert_in(step_group[size_t(k)], t.step(k - 1));
        }
    }
}

// An atom of a base-level formula that a popped level also put into another
// group: after the pop it belongs to its base group alone, so the other
// side's symbols must not count it (else the interpolant may name x0 or y,
// which the standing B never mentions).
TEST(PushPopInterpolants, AtomsSharedAtAPoppedLevelLeaveTheOtherGroup)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const Setting &s : settings) {
        SCOPED_TRACE(name(s));
        Refiner r(s.mode, s.shallow);
        Arith &ar = r.ar();
        const Term *x0 = ar.var("x0"), *x1 = ar.var("x1"), *y = ar.var("y");
        const int ga = r.group(), gb = r.group();
        r.assert_in(ga, ar.leq(y, x0));
        r.assert_in(ga, ar.leq(x0, ar.num(0)));
        r.assert_in(ga, ar.leq(x1, y));
        r.assert_in(gb, ar.leq(ar.num(1), ar.lin({{2, x1}}, 0)));
        r.push();
        r.assert_in(gb, r.env().tm.make_or(ar.leq(y, x0), ar.leq(x1, ar.num(7))));
        EXPECT_EQ(r.solve_and_check("level with the shared atom"), "unsat");
        r.pop();
        EXPECT_EQ(r.solve_and_check("after the pop"), "unsat");
    }
}

// Integer bounds at the base level rewritten over equations that pushed
// levels bring and take away: 1 <= x + 3b <= 2 against x = k·a has no
// integer point for k a multiple of 3, as the rewrites over the equation's
// solution, rounded, show; with x = 3a + 1 it has one until x + 3b = 1 is
// excluded as well. The rewrites kept from an earlier check must follow the
// equations in force, or the interpolants would be judged against formulas
// that no longer stand.
TEST(PushPopInterpolants, IntegerRewritesFollowTheEquationsInForce)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    // (The interpolation systems differ above the integer layer: two of
    // them, each with both kinds of incrementality, keep the z3 runs few.)
    for (const Setting &s : {settings[0], settings[2], settings[3], settings[5]}) {
        SCOPED_TRACE(name(s));
        Refiner r(s.mode, s.shallow, true);
        Arith &ar = r.ar();
        const Term *x = ar.var("x"), *a = ar.var("a"), *b = ar.var("b");
        const Term *row = ar.lin({{1, x}, {3, b}}, 0);
        const int gb = r.group(), ga = r.group(), gc = r.group();
        r.assert_in(gb, ar.leq(ar.num(1), row));
        r.assert_in(gb, ar.leq(row, ar.num(2)));
        for (long k : {3, 6}) {
            r.push();
            r.assert_in(ga, ar.eq(x, ar.lin({{k, a}}, 0)));
            EXPECT_EQ(r.solve_and_check("x = " + std::to_string(k) + "a"), "unsat");
            r.pop();
            r.push();
            r.assert_in(ga, ar.eq(x, ar.lin({{3, a}}, 1)));
            EXPECT_EQ(r.solve_and_check("x = 3a + 1"), "sat");
            r.push();
            r.assert_in(gc, r.env().tm.make_not(ar.eq(row, ar.num(1))));
            EXPECT_EQ(r.solve_and_check("x = 3a + 1, x + 3b != 1"), "unsat");
            r.pop();
            EXPECT_EQ(r.solve_and_check("x = 3a + 1 again"), "sat");
            r.pop();
        }
    }
}
