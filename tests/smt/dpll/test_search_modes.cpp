// The focused and stable modes of the search, target phases, rephasing and
// the local search that rephasing runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dpll_test_util.h"

using namespace dpll_test;
using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::l_False;
using drev::dpll::l_True;
using drev::dpll::lbool;
using drev::dpll::Lit;

namespace {

size_t false_clauses(const Cnf &cnf, const std::vector<lbool> &m)
{
    size_t n = 0;
    for (const auto &c : cnf) n += !satisfies(Cnf{c}, m);
    return n;
}

} // namespace

TEST(DpllSearchModes, ScheduleOfModesAndRestarts)
{
    drev::Configuration conf;
    DpllConfig &cfg = conf.dpll;
    cfg.mode_switch_initial = 100;
    cfg.stable_restart_unit = 10;
    DpllSolver s(cfg);
    s.start_restarts();
    EXPECT_FALSE(s.stable_mode());
    EXPECT_FALSE(s.restart_due(150)); // focused: the geometric limit, 200
    EXPECT_TRUE(s.restart_due(200));
    // the end of the first focused stretch restarts whatever the limit
    s.set_restart_call_conflicts_for_test(100);
    EXPECT_TRUE(s.restart_due(5));
    s.next_run();
    EXPECT_TRUE(s.stable_mode());
    EXPECT_EQ(s.get_statistics().mode_switches, 1u);
    // stable: Luby runs of 10 conflicts, 10, 10, 20, 10, 10, 20, 40
    std::vector<int> limits;
    for (int run = 0; run < 7; ++run) {
        int c = 0;
        while (!s.restart_due(uint64_t(c))) ++c;
        limits.push_back(c);
        s.next_run();
    }
    EXPECT_EQ(limits, (std::vector<int>{10, 10, 20, 10, 10, 20, 40}));
    // the stable stretch is as long as the focused one before it; the next
    // pair is twice as long
    s.set_restart_call_conflicts_for_test(199);
    EXPECT_FALSE(s.restart_due(0));
    s.set_restart_call_conflicts_for_test(200);
    EXPECT_TRUE(s.restart_due(0));
    s.next_run();
    EXPECT_FALSE(s.stable_mode());
    s.set_restart_call_conflicts_for_test(399);
    EXPECT_FALSE(s.restart_due(0));
    s.next_run();
    EXPECT_FALSE(s.stable_mode());
    s.set_restart_call_conflicts_for_test(400);
    EXPECT_TRUE(s.restart_due(0));
    s.next_run();
    EXPECT_TRUE(s.stable_mode());
    EXPECT_EQ(s.get_statistics().mode_switches, 3u);
}

TEST(DpllSearchModes, AnswersWithModesAndRephasingJudgedByCadical)
{
    int sat = 0, unsat = 0;
    for (const auto &[p, expected] : judged_mixed_problems()) {
        ASSERT_TRUE(expected == 10 || expected == 20) << p.name;
        for (bool modes : {false, true}) {
            drev::Configuration conf;
            DpllConfig &cfg = conf.dpll;
            cfg.branching_random_frequency = 0;
            if (modes) {
                cfg.mode_switch_initial = 40;
                cfg.stable_restart_unit = 16;
                cfg.rephase_interval = 30;
            }
            DpllSolver s(cfg);
            load(s, p);
            const bool answer = s.solve_no_assumptions();
            EXPECT_EQ(answer ? 10 : 20, expected) << p.name << (modes ? " with modes" : "");
            if (answer) {
                EXPECT_TRUE(satisfies(p.clauses, s.model())) << p.name << (modes ? " with modes" : "");
            }
            const DpllSolver::Stats st = s.get_statistics();
            if (!modes) {
                // off unless asked for
                EXPECT_EQ(st.mode_switches, 0u) << p.name;
                EXPECT_EQ(st.rephases, 0u) << p.name;
            } else {
                // the first switch at 40 conflicts, walks at 30, 90, ...
                if (st.conflicts > 45) {
                    EXPECT_GE(st.mode_switches, 1u) << p.name;
                }
                if (st.conflicts >= 30) {
                    EXPECT_GE(st.rephases, st.conflicts >= 90 ? 2u : 1u) << p.name;
                }
                (answer ? sat : unsat) += st.rephases > 0;
            }
        }
    }
    // rephasings were seen on both kinds of answer
    EXPECT_GE(sat, 1);
    EXPECT_GE(unsat, 1);
}

TEST(DpllSearchModes, StableModeDecidesByTargetPhases)
{
    const Problem p = random_3sat(120, 4.26, 11);
    for (bool modes : {false, true}) {
        drev::Configuration conf;
        DpllConfig &cfg = conf.dpll;
        cfg.branching_random_frequency = 0;
        if (modes) cfg.mode_switch_initial = 1;
        DpllSolver s(cfg);
        load(s, p);
        ASSERT_EQ(s.solve_with_budget({}, 60, 0, 0), 2);
        EXPECT_EQ(s.stable_mode(), modes);
        // every phase cache entry against the target: the decisions show
        // which of the two they follow
        int with_target = 0;
        for (int v = 0; v < s.num_vars(); ++v) {
            if (s.target_phase(v) == drev::dpll::l_Undef) continue;
            ++with_target;
            s.set_phase(v, lbool(s.target_phase(v) ^ 1));
        }
        // focused searches record no target
        if (!modes) {
            EXPECT_EQ(with_target, 0);
        } else {
            EXPECT_GT(with_target, 0);
        }
        int followed = 0;
        for (Lit l = s.pick_branch_literal(); l != drev::dpll::lit_Undef; l = s.pick_branch_literal()) {
            const int v = drev::dpll::var(l);
            if (s.value_var(v) != drev::dpll::l_Undef || s.target_phase(v) == drev::dpll::l_Undef) continue;
            EXPECT_EQ(lbool(l & 1), s.target_phase(v)) << "variable " << v;
            ++followed;
        }
        if (modes) {
            EXPECT_GT(followed, 0);
        }
    }
}

TEST(DpllSearchModes, WalkFindsModelsAndCountsFalseClauses)
{
    // satisfiable random 3-SAT below the threshold: the walk ends on a model
    // that keeps the values fixed at level 0
    for (unsigned seed : {3u, 8u}) {
        Problem p = random_3sat(150, 3.8, seed);
        p.clauses.push_back({-5});
        ASSERT_EQ(cadical_answer(p), 10) << p.name;
        drev::Configuration conf;
        DpllSolver s(conf.dpll);
        load(s, p);
        ASSERT_EQ(s.value_var(4), l_False);
        std::vector<lbool> values(size_t(s.num_vars()), l_True);
        EXPECT_EQ(s.walk(20000000, values), 0u) << p.name;
        EXPECT_TRUE(satisfies(p.clauses, values)) << p.name;
    }
    // unsatisfiable: the count is that of the clauses the assignment leaves
    // false
    for (const Problem &p : {pigeonhole(6), random_3sat(60, 6.0, 2)}) {
        ASSERT_EQ(cadical_answer(p), 20) << p.name;
        drev::Configuration conf;
        DpllSolver s(conf.dpll);
        load(s, p);
        std::vector<lbool> values(size_t(s.num_vars()), l_False);
        const size_t left = s.walk(200000, values);
        EXPECT_GT(left, 0u) << p.name;
        EXPECT_EQ(left, false_clauses(p.clauses, values)) << p.name;
    }
}
