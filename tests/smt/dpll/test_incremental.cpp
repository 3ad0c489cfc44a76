// Random incremental scripts (push, add, solve under assumptions, pop) judged
// by exhaustive enumeration, with the preprocessor off, once per call and at
// every simplification.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <unordered_set>

#include "dpll_test_util.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"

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
    drev::GhostFilter filter(&s);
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
                // model minimisation keeps every assumed value, even one no
                // clause needs
                for (Lit a : assumptions) ASSERT_EQ(s.var_value(a >> 1), drev::dpll::lbool(a & 1)) << "assumption";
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

namespace {

// Answer of a fresh engine without preprocessor on the clauses and units.
bool fresh_answer(int n, const std::vector<std::vector<Lit>> &cls, const std::vector<Lit> &units)
{
    drev::Configuration conf;
    DpllSolver f(conf.dpll);
    for (int i = 0; i < n; ++i) f.new_var();
    for (auto c : cls) f.add_clause(c);
    for (Lit u : units) {
        std::vector<Lit> c{u};
        f.add_clause(c);
    }
    return f.solve_no_assumptions();
}

struct WideRun {
    std::vector<int> answers;
    bool eliminated_under_points = false;  // a run under open points eliminated variables
    bool reeliminated_under_points = false;
};

// Scripts over 10 to 60 variables with short clauses, so that the
// preprocessor eliminates variables while points are open and new clauses
// meet eliminated variables; too wide to enumerate, they are judged by a
// fresh engine without preprocessor.
void run_wide_script(unsigned seed, int mode, WideRun &out)
{
    std::mt19937 rng(seed * 7919u + 13u);
    const int n = 10 + int(rng() % 51);
    drev::Configuration conf_cfg;
    DpllConfig &cfg = conf_cfg.dpll;
    cfg.preprocessor.mode = mode;
    cfg.restart_initial = 10;
    DpllSolver s(cfg);
    for (int i = 0; i < n; ++i) s.new_var();
    std::vector<std::vector<std::vector<Lit>>> frames(1);
    auto random_clause = [&](int len) {
        std::vector<Lit> c;
        for (int k = 0; k < len; ++k) c.push_back(drev::dpll::mk_lit(int(rng() % unsigned(n)), rng() & 1));
        return c;
    };
    auto add = [&](std::vector<Lit> c) {
        frames.back().push_back(c);
        s.add_clause(c);
    };
    // half of the scripts open a point before the first clauses
    if (rng() & 1) {
        s.push();
        frames.emplace_back();
    }
    for (int i = 0; i < n * 2; ++i) add(random_clause(2 + int(rng() % 2)));
    for (int step = 0; step < 150; ++step) {
        unsigned op = rng() % 100;
        if (op < 45) {
            add(random_clause(1 + int(rng() % 3) + (rng() % 4 == 0 ? 0 : 1)));
        } else if (op < 58 && frames.size() < 5) {
            s.push();
            frames.emplace_back();
            // a batch of clauses under the new point
            for (int k = 0, m = int(rng() % unsigned(n / 2)); k < m; ++k) add(random_clause(2 + int(rng() % 2)));
        } else if (op < 68 && frames.size() > 1) {
            s.pop();
            frames.pop_back();
        } else {
            std::vector<Lit> assumptions;
            for (int k = 0, na = int(rng() % 4); k < na; ++k)
                assumptions.push_back(drev::dpll::mk_lit(int(rng() % unsigned(n)), rng() & 1));
            std::vector<std::vector<Lit>> cls;
            for (auto &f : frames) cls.insert(cls.end(), f.begin(), f.end());
            bool expected = fresh_answer(n, cls, assumptions);
            bool got = s.solve(assumptions);
            ASSERT_EQ(got, expected) << "seed " << seed << " mode " << mode << " step " << step;
            out.answers.push_back(got);
            if (const drev::DpllPreprocessor *pp = s.preprocessor(); pp && s.base_level() > 0) {
                if (pp->statistics().eliminated > 0) out.eliminated_under_points = true;
                if (pp->statistics().reeliminated > 0) out.reeliminated_under_points = true;
            }
            if (got) {
                // also the clauses over eliminated variables, through model extension
                for (auto &c : cls) {
                    bool sat = false;
                    for (Lit p : c) sat |= s.var_value(p >> 1) == drev::dpll::lbool(p & 1);
                    ASSERT_TRUE(sat) << "model violates a clause, seed " << seed << " mode " << mode
                                     << " step " << step;
                }
                for (Lit a : assumptions) ASSERT_EQ(s.var_value(a >> 1), drev::dpll::lbool(a & 1));
            } else {
                std::vector<Lit> failed;
                for (Lit c : s.conflict()) {
                    if ((c >> 1) >= n) continue; // a backtrack-point literal
                    failed.push_back(c ^ 1);
                    ASSERT_NE(std::find(assumptions.begin(), assumptions.end(), c ^ 1), assumptions.end())
                        << "seed " << seed << " mode " << mode;
                }
                ASSERT_FALSE(fresh_answer(n, cls, failed))
                    << "failed assumptions are satisfiable, seed " << seed << " mode " << mode << " step " << step;
            }
        }
    }
}

} // namespace

TEST(DpllIncremental, WideScriptsEliminateUnderOpenPoints)
{
    const unsigned runs = 150;
    unsigned elim[3] = {0, 0, 0}, reelim[3] = {0, 0, 0};
    for (unsigned seed = 1; seed <= runs; ++seed) {
        WideRun r[3];
        for (int mode = 0; mode <= 2; ++mode) {
            run_wide_script(seed, mode, r[mode]);
            if (HasFatalFailure()) return;
            elim[mode] += r[mode].eliminated_under_points;
            reelim[mode] += r[mode].reeliminated_under_points;
        }
        EXPECT_EQ(r[0].answers, r[1].answers) << seed;
        EXPECT_EQ(r[0].answers, r[2].answers) << seed;
    }
    // the preprocessor really works under points in most scripts
    for (int mode = 1; mode <= 2; ++mode) {
        EXPECT_GE(elim[mode], runs / 2) << "mode " << mode;
        EXPECT_GE(reelim[mode], runs / 10) << "mode " << mode;
        std::printf("mode %d: elimination under points in %u of %u scripts, re-elimination in %u\n", mode,
                    elim[mode], runs, reelim[mode]);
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

// A push after a solve assumes the older points again, each on its own
// level. g, a variable the search never decides, is implied by the first
// point alone: (g or ~b1) arrives after the solve. Deciding d then conflicts
// under the first point only, and the learnt clause sends the search back to
// its level. Had the points' levels been opened before the first was
// propagated, g would have been implied at the second point's level, undone
// by that backjump while the first point stayed, and never implied again:
// the answer sat with g unassigned and its clause unsatisfied. The same
// script without the first solve runs beside it.
TEST(DpllIncremental, PointsImplyAtTheirOwnLevels)
{
    for (bool solve_between : {true, false}) {
        drev::Configuration conf0;
        conf0.dpll.branching_initial_phase = 1;
        conf0.dpll.branching_random_frequency = 0;
        DpllSolver s{conf0.dpll};
        const int g = s.new_var(), d = s.new_var(), x = s.new_var();
        s.set_decision_var(g, false);
        s.set_decision_var(x, false);
        s.push();
        if (solve_between) {
            ASSERT_TRUE(s.solve_no_assumptions());
        }
        std::vector<std::vector<Lit>> clauses = {{drev::dpll::mk_lit(g)},
                                                 {drev::dpll::mk_lit(d, true), drev::dpll::mk_lit(x)},
                                                 {drev::dpll::mk_lit(d, true), drev::dpll::mk_lit(x, true)}};
        for (auto c : clauses) s.add_clause(c);
        s.push();
        ASSERT_TRUE(s.solve_no_assumptions()) << solve_between;
        EXPECT_EQ(s.var_value(g), drev::dpll::l_True) << solve_between;
        EXPECT_EQ(s.var_value(d), drev::dpll::l_False) << solve_between;
        EXPECT_GE(s.get_statistics().conflicts, 1u) << solve_between;
    }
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


// Scripts that once went wrong with the preprocessor working under open
// points, in a compact form: "c lits 0" a clause, "s lits 0" a solve under
// the assumptions, "(" push, ")" pop. Each solve is judged by a fresh engine
// without preprocessor, and models must satisfy every clause of the level.
TEST(DpllIncremental, PreprocessorUnderPointsFixtures)
{
    struct Case {
        const char *what;
        int nvars;
        const char *script;
    };
    const Case cases[] = {
        {"a conflict among level-0 literals found under a point outlives its pop", 10,
         "c 8 -7 0 s 7 0 c 7 0 c -8 0 ( s 7 0 ) s 7 1 -9 0"},
        {"a one-literal resolvent false under the outer point is asserted after the inner pop", 58,
         "( c -53 32 0 c 18 33 0 c -33 -32 0 c 53 -31 0 c -9 -6 0 c 6 45 0 c -45 -32 0 "
         "c 53 31 0 c -18 9 0 ( s -41 38 0 ( ) ) s 0"},
        {"pending units of a failed run outlive the clauses' other lists", 48,
         "( c -31 5 0 c -6 1 0 c -5 -17 0 c 29 13 -34 0 c -7 27 8 0 c 6 -7 0 c 29 31 0 "
         "c -29 13 0 c 1 10 0 c -27 18 -48 0 c -18 -18 0 c 40 6 -43 0 c -15 -5 0 c -8 18 0 "
         "c 17 10 -34 0 c 34 17 15 0 c -29 7 0 c 5 43 0 c -10 -13 0 c -1 48 0 ( c 48 -31 -18 0 "
         "s 15 -38 0 ) ) s 0"},
        {"a clause re-added while true above false literals is watched on the true one", 10,
         "c -9 -8 2 0 s -2 -2 -7 0 c 8 0 ( c -2 -8 0 ( c -9 -8 -8 0 s 0 ( ) ) c 9 0 s -3 0"},
        {"a point found false at level 0 when a pop propagates again stays a conflict", 10,
         "c -6 4 0 c 6 -9 0 s 5 0 c -3 0 c 9 3 0 ( c -2 0 s 0 c -4 0 ( s -2 0 ) s -1 -10 -10 0"},
        {"a restored variable keeps its resolvents, one of which subsumed a clause", 40,
         "c 33 22 0 c 11 -22 0 c 23 -11 0 c 40 14 0 c -35 -35 28 0 c -6 5 10 0 c -18 -28 0 "
         "c 34 34 0 c -17 -24 -34 0 c 17 6 0 c 32 -26 0 c -30 14 0 c -11 3 20 0 c -5 24 0 "
         "c -14 -26 -23 0 c -32 -38 0 c 35 17 0 c 16 -10 0 c -3 15 0 c -8 -16 0 c 5 -22 -20 0 "
         "c -4 -29 0 c -5 -39 0 c 25 -17 0 c 38 -39 -15 0 c 4 4 2 0 c -4 -38 -25 0 "
         "c -40 18 30 0 c 3 22 8 0 c 39 -4 0 c -6 -11 20 0 c 16 -32 0 c 26 -23 -2 0 "
         "c -4 -26 29 0 ( c -40 38 0 c 3 -33 0 c 23 -32 0 s 9 0 ( ) s -3 0 s -26 12 -28 0 ) "
         "s 23 29 0"},
        {"a pop re-assumes the remaining points one level at a time and finds the conflict under them", 16,
         "c -11 0 ( c -8 0 s -5 0 ( ( ) c 12 8 11 0 ( c 8 -12 0 ( s -3 0 ) ( s 13 16 0"},
        {"a clause that becomes active again leaves no stale occurrence behind", 13,
         "( c -2 13 0 c 9 -2 0 c 7 -4 -8 0 c 1 -13 0 c 13 1 3 0 c -10 7 8 0 c -13 6 0 c -7 -4 -5 0 "
         "c -1 -11 0 c 11 7 3 0 c 10 -3 0 c -9 -6 0 s -4 5 13 0 c 13 1 0 s -12 7 0 c 11 4 2 0 s 0"},
    };
    for (const Case &cs : cases)
        for (int mode = 1; mode <= 2; ++mode) {
            drev::Configuration conf_cfg;
            DpllConfig &cfg = conf_cfg.dpll;
            cfg.preprocessor.mode = mode;
            cfg.restart_initial = 10;
            DpllSolver s(cfg);
            for (int i = 0; i < cs.nvars; ++i) s.new_var();
            std::vector<std::vector<std::vector<Lit>>> frames(1);
            std::istringstream in(cs.script);
            std::string tok;
            while (in >> tok) {
                if (tok == "(") {
                    s.push();
                    frames.emplace_back();
                    continue;
                }
                if (tok == ")") {
                    s.pop();
                    frames.pop_back();
                    continue;
                }
                std::vector<Lit> lits;
                for (int d; in >> d && d != 0;) lits.push_back(drev::dpll::from_dimacs(d));
                if (tok == "c") {
                    frames.back().push_back(lits);
                    s.add_clause(lits);
                    continue;
                }
                std::vector<std::vector<Lit>> cls;
                for (auto &f : frames) cls.insert(cls.end(), f.begin(), f.end());
                bool got = s.solve(lits);
                ASSERT_EQ(got, fresh_answer(cs.nvars, cls, lits)) << cs.what << ", mode " << mode;
                for (auto &c : cls) {
                    bool sat = !got;
                    for (Lit p : c) sat |= s.var_value(p >> 1) == drev::dpll::lbool(p & 1);
                    ASSERT_TRUE(sat) << cs.what << ", mode " << mode;
                }
            }
        }
}

// Clauses removed in one batch (remove_clauses: the way an IC3 frame drops
// the lemmas that others subsume) leave the solver together, and every
// other clause stays watched: each removed clause holds a kept one, so the
// answers stay those of the kept clauses, judged by enumeration after each
// removal. Many of the clauses share one literal, as a frame's clauses
// share its activation literal, so that their removals meet in one watch
// list. They are removed after searches that learnt from them; one that is
// the reason of a literal at level 0 stays (the count removed tells).
TEST(DpllIncremental, BatchRemovalKeepsTheOtherClauses)
{
    const int n = 10;
    const Lit act = drev::dpll::mk_lit(n - 1, true); // not act: in every guarded clause
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        drev::Configuration conf;
        DpllConfig &cfg = conf.dpll;
        cfg.preprocessor.mode = 0;
        DpllSolver s(cfg);
        for (int i = 0; i < n; ++i) s.new_var();
        std::vector<std::vector<Lit>> kept;
        auto judge = [&](int round) {
            for (int q = 0; q < 6; ++q) {
                std::vector<Lit> assumptions{act ^ 1};
                for (int k = int(rng() % 4); k > 0; --k)
                    assumptions.push_back(drev::dpll::mk_lit(int(rng() % (n - 1)), rng() & 1));
                const bool got = s.solve(assumptions);
                ASSERT_EQ(got, brute_force(n, kept, assumptions)) << "seed " << seed << " round " << round;
                if (!got) continue;
                for (auto &c : kept) {
                    bool sat = false;
                    for (Lit p : c) sat |= s.var_value(p >> 1) == drev::dpll::lbool(p & 1);
                    ASSERT_TRUE(sat) << "seed " << seed << " round " << round;
                }
            }
        };
        for (int round = 0; round < 8; ++round) {
            std::unordered_set<drev::Clause *> doomed;
            for (int k = 0; k < 6; ++k) {
                std::vector<Lit> c{act};
                for (int len = 2 + int(rng() % 3); len > 0; --len)
                    c.push_back(drev::dpll::mk_lit(int(rng() % (n - 1)), rng() & 1));
                std::vector<Lit> copy = c;
                s.add_clause(copy);
                kept.push_back(c);
                // clauses that this one subsumes, to be removed
                for (int w = 1 + int(rng() % 4); w > 0; --w) {
                    std::vector<Lit> wider = c;
                    wider.push_back(drev::dpll::mk_lit(int(rng() % (n - 1)), rng() & 1));
                    if (drev::Clause *d = s.add_clause(wider)) doomed.insert(d);
                }
            }
            judge(round);
            const std::vector<drev::Clause *> before(s.clauses().begin(), s.clauses().end());
            const int removed = s.remove_clauses(doomed);
            const std::vector<drev::Clause *> after(s.clauses().begin(), s.clauses().end());
            std::unordered_set<drev::Clause *> left(after.begin(), after.end());
            // the removed ones left the list, none of the others did
            ASSERT_EQ(size_t(removed), before.size() - after.size()) << "seed " << seed;
            for (drev::Clause *c : before) {
                if (!doomed.count(c)) {
                    ASSERT_TRUE(left.count(c)) << "seed " << seed << " round " << round;
                }
            }
            judge(round);
        }
    }
}
