// Random incremental scripts (push, add, solve under assumptions, pop) judged
// by exhaustive enumeration, with the preprocessor off, once per call and at
// every simplification.
#include <gtest/gtest.h>

#include <random>

#include "dpll_test_util.h"
#include "smt/dpll/ghost_filter.h"

using namespace dpll_test;
using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::Lit;

namespace {

// true when some assignment of n variables satisfies all clauses and units
bool brute_force(int n, const std::vector<std::vector<Lit>> &cls, const std::vector<Lit> &units)
{
    for (uint32_t m = 0; m < (1u << n); ++m) {
        auto val = [&](Lit p) { return bool((m >> (p >> 1)) & 1) != bool(p & 1); };
        bool ok = true;
        for (Lit u : units)
            if (!val(u)) ok = false;
        for (size_t i = 0; ok && i < cls.size(); ++i) {
            bool sat = false;
            for (Lit p : cls[i]) sat |= val(p);
            ok = sat;
        }
        if (ok) return true;
    }
    return false;
}

struct Script {
    int nvars;
    std::vector<std::vector<std::vector<Lit>>> frames; // clause frames per push level
};

// ghost: 0 none, 1 ghost filtering, 2 ghost filtering and model
// minimisation, 3 ghost filtering with a filter set from outside; with either, a model may leave variables unassigned, and the
// checks below count an unassigned literal as not true
void run_script(unsigned seed, int mode, std::vector<int> &answers, int ghost = 0)
{
    std::mt19937 rng(seed);
    const int n = 10;
    drev::Configuration conf_cfg;
    DpllConfig &cfg = conf_cfg.dpll;
    cfg.preprocessor.mode = mode;
    cfg.restart_initial = 10;
    cfg.ghost_filtering = ghost >= 1;
    cfg.minimize_model = ghost == 2;
    DpllSolver s(cfg);
    // ghost 3: the filter installed from outside instead of the engine's own
    drev::dpll::ClauseGhostFilter filter(&s);
    if (ghost == 3) s.set_ghost_filter(&filter);
    for (int i = 0; i < n; ++i) s.new_var();
    std::vector<std::vector<std::vector<Lit>>> frames(1);
    auto active = [&]() {
        std::vector<std::vector<Lit>> all;
        for (auto &f : frames) all.insert(all.end(), f.begin(), f.end());
        return all;
    };
    for (int step = 0; step < 160; ++step) {
        unsigned op = rng() % 100;
        if (op < 55) {
            std::vector<Lit> c;
            int len = 1 + int(rng() % 4);
            if (rng() % 5 == 0) len = 2;
            for (int k = 0; k < len; ++k) c.push_back(drev::dpll::mk_lit(int(rng() % n), rng() & 1));
            frames.back().push_back(c);
            std::vector<Lit> copy = c;
            s.add_clause(copy);
        } else if (op < 65 && frames.size() < 5) {
            s.push();
            frames.emplace_back();
        } else if (op < 75 && frames.size() > 1) {
            s.pop();
            frames.pop_back();
        } else {
            std::vector<Lit> assumptions;
            int na = int(rng() % 4);
            for (int k = 0; k < na; ++k)
                assumptions.push_back(drev::dpll::mk_lit(int(rng() % n), rng() & 1));
            auto cls = active();
            bool expected = brute_force(n, cls, assumptions);
            bool got = s.solve(assumptions);
            ASSERT_EQ(got, expected) << "seed " << seed << " mode " << mode << " step " << step;
            answers.push_back(got);
            if (got) {
                for (auto &c : cls) {
                    bool sat = false;
                    for (Lit p : c) sat |= s.var_value(p >> 1) == drev::dpll::lbool(p & 1);
                    // a partial model leaves a tautology satisfied by any completion
                    for (Lit p : c)
                        for (Lit q : c) sat |= ghost > 0 && p == (q ^ 1);
                    ASSERT_TRUE(sat) << "model violates a clause, seed " << seed << " mode " << mode
                                     << " ghost " << ghost << " step " << step << " clause " << c[0]
                                     << " size " << c.size();
                }
                // model minimisation may drop an assumed value no clause needs
                for (Lit a : assumptions)
                    if (ghost < 2 || s.var_value(a >> 1) != drev::dpll::l_Undef) {
                        ASSERT_EQ(s.var_value(a >> 1), drev::dpll::lbool(a & 1)) << "assumption";
                    }
            } else {
                // the failed assumptions alone are inconsistent with the clauses
                std::vector<Lit> failed;
                for (Lit c : s.conflict()) {
                    if ((c >> 1) >= n) continue; // a backtrack-point literal
                    failed.push_back(c ^ 1);
                    bool was_assumed = false;
                    for (Lit a : assumptions) was_assumed |= a == (c ^ 1);
                    ASSERT_TRUE(was_assumed) << "seed " << seed;
                }
                ASSERT_FALSE(brute_force(n, cls, failed)) << "seed " << seed << " mode " << mode;
            }
        }
    }
}

} // namespace

TEST(DpllIncremental, RandomScriptsAgreeAcrossPreprocessorModes)
{
    for (unsigned seed = 1; seed <= 150; ++seed) {
        std::vector<int> a0, a1, a2;
        run_script(seed, 0, a0);
        run_script(seed, 1, a1);
        run_script(seed, 2, a2);
        EXPECT_EQ(a0, a1) << seed;
        EXPECT_EQ(a0, a2) << seed;
    }
}

// Ghost filtering leaves variables unassigned whose clauses are all
// satisfied; every script clause must still be satisfied by the partial model.
TEST(DpllIncremental, GhostFilteringKeepsAnswersAndModels)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::vector<int> plain;
        run_script(seed, 0, plain);
        for (int mode = 0; mode <= 2; ++mode)
            for (int ghost = 1; ghost <= 3; ++ghost) {
                std::vector<int> a;
                run_script(seed, mode, a, ghost);
                EXPECT_EQ(plain, a) << seed << " mode " << mode << " ghost " << ghost;
            }
    }
}

TEST(DpllIncremental, FalseAssumptionThenSatisfiableWithout)
{
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    load(s, Problem{"p", 3, {{1, 2}, {-1, 3}, {-2, 3}}});
    std::vector<Lit> as = {drev::dpll::from_dimacs(-3), drev::dpll::from_dimacs(2)};
    EXPECT_FALSE(s.solve(as));
    // the conflict holds the negations of failed assumptions
    for (Lit c : s.conflict()) EXPECT_TRUE(c == drev::dpll::from_dimacs(3) || c == drev::dpll::from_dimacs(-2));
    EXPECT_TRUE(s.solve_no_assumptions());
}

TEST(DpllIncremental, PushAfterSolveReassumesEveryPoint)
{
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    for (int i = 0; i < 4; ++i) s.new_var();
    s.push();
    s.push();
    EXPECT_TRUE(s.solve_no_assumptions());
    s.push();
    EXPECT_EQ(s.decision_level(), 3);
    EXPECT_EQ(s.base_level(), 3);
    s.pop();
    EXPECT_EQ(s.decision_level(), 2);
}

TEST(DpllIncremental, PopOfPointForcedFalseAtLevelZero)
{
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    for (int i = 0; i < 3; ++i) s.new_var();
    std::vector<Lit> c1 = {drev::dpll::mk_lit(0)};
    s.add_clause(c1);
    int b = s.push();
    // a clause over old variables that forces the point false at level 0 once
    // learnt: (~x0) under the point
    std::vector<Lit> c2 = {drev::dpll::mk_lit(0, true)};
    s.add_clause(c2);
    EXPECT_FALSE(s.solve_no_assumptions());
    EXPECT_FALSE(s.solve_no_assumptions());
    EXPECT_EQ(s.pop(), b);
    EXPECT_TRUE(s.solve_no_assumptions());
    EXPECT_EQ(s.var_value(0), drev::dpll::l_True);
    // clauses added after the push are gone, those before it stay
    std::vector<Lit> c3 = {drev::dpll::mk_lit(0, true)};
    s.add_clause(c3);
    EXPECT_FALSE(s.solve_no_assumptions());
}

TEST(DpllIncremental, BudgetStopsAtTheBaseLevel)
{
    Problem p = pigeonhole(8);
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    load(s, p);
    EXPECT_EQ(s.solve_with_budget({}, 10, 0, 0), 2);
    EXPECT_EQ(s.decision_level(), 0);
    EXPECT_GE(s.get_statistics().conflicts, 10u);
    EXPECT_LE(s.get_statistics().conflicts, 11u);
}

// Once the first decision satisfies the only clause, the other variables
// matter to no clause: they are postponed and stay unassigned in the model,
// and model minimisation drops nothing the clause needs.
TEST(DpllIncremental, GhostVariablesStayUnassigned)
{
    for (bool minimize : {false, true}) {
        drev::Configuration conf_cfg;
        DpllConfig &cfg = conf_cfg.dpll;
        cfg.ghost_filtering = true;
        cfg.minimize_model = minimize;
        cfg.branching_initial_phase = 1;
        cfg.branching_random_frequency = 0;
        DpllSolver s(cfg);
        for (int i = 0; i < 3; ++i) s.new_var();
        std::vector<Lit> c{drev::dpll::mk_lit(0), drev::dpll::mk_lit(1), drev::dpll::mk_lit(2)};
        s.add_clause(c);
        ASSERT_TRUE(s.solve({}));
        int assigned = 0;
        for (int v = 0; v < 3; ++v) assigned += s.var_value(v) == drev::dpll::l_True;
        for (int v = 0; v < 3; ++v) EXPECT_NE(s.var_value(v), drev::dpll::l_False);
        EXPECT_EQ(assigned, 1) << minimize;
    }
}
