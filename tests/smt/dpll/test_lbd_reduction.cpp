// The reduction of learnt clauses by literal block distance: which clauses a
// reduction keeps and which go, the marks analysis leaves on the clauses it
// resolves with, the schedule, and the answers of searches that reduce so
// (models checked against the clauses, refutations judged by cadical).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "dpll_test_util.h"

using namespace dpll_test;
using drev::Clause;
using drev::DpllConfig;
using drev::DpllSolver;

namespace {

struct LearntRecord {
    const Clause *clause;
    unsigned lbd;
    bool used;
    bool locked;
};

std::vector<LearntRecord> learnt_records(const DpllSolver &s)
{
    std::vector<LearntRecord> r;
    for (const Clause *c : s.learnts()) r.push_back({c, c->lbd(), s.clause_used(c), s.locked(c)});
    return r;
}

// An engine that holds glue clauses besides its problem, as one queried
// under assumptions holds theory explanations: learnt clauses of LBD 2 over
// variables of their own, which no reduction removes.
class GlueHolder : public DpllSolver
{
public:
    using DpllSolver::DpllSolver;
    void add_glue(int n)
    {
        for (int i = 0; i < n; ++i) {
            std::vector<drev::dpll::Lit> lits{drev::dpll::mk_lit(new_var()), drev::dpll::mk_lit(new_var())};
            Clause *c = Clause::create(false, take_clause_id(), lits, true, false);
            c->set_lbd(2);
            learnts_.push_back(c);
            attach_clause(c);
        }
    }
    size_t glue_held() const
    {
        size_t n = 0;
        for (const Clause *c : learnts_) n += c->lbd() == 1 || c->lbd() == 2;
        return n;
    }
};

} // namespace

TEST(DpllLbdReduction, KeepsLowLbdUsedClausesAndTheBetterHalf)
{
    const Problem p = parity_chain(20, true, 5);
    drev::Configuration conf;
    DpllConfig &cfg = conf.dpll;
    cfg.branching_random_frequency = 0;
    DpllSolver s(cfg);
    // no reduction of its own during the searches below
    s.set_lbd_reduction(1000000, 0);
    load(s, p);
    ASSERT_EQ(s.solve_with_budget({}, 500, 0, 0), 2);
    // every new clause is marked: the first reduction keeps them all and
    // takes the marks off
    const std::vector<LearntRecord> first = learnt_records(s);
    ASSERT_GT(first.size(), 100u);
    for (const LearntRecord &r : first) EXPECT_TRUE(r.used);
    EXPECT_EQ(s.reduce_db_by_lbd(), 0);
    ASSERT_EQ(s.learnts().size(), first.size());
    for (const Clause *c : s.learnts()) EXPECT_FALSE(s.clause_used(c));
    // a second search marks the old clauses its analyses resolve with
    ASSERT_EQ(s.solve_with_budget({}, 300, 0, 0), 2);
    const std::set<const Clause *> old(s.learnts().begin(), s.learnts().begin() + long(first.size()));
    const std::vector<LearntRecord> before = learnt_records(s);
    size_t old_used = 0;
    for (const LearntRecord &r : before) old_used += r.used && old.count(r.clause);
    EXPECT_GT(old_used, 0u);
    // the candidates: LBD above 2, not used, not locked; half of them go, those
    // of the highest LBD
    std::vector<LearntRecord> candidates;
    for (const LearntRecord &r : before)
        if (r.lbd > 2 && !r.used && !r.locked) candidates.push_back(r);
    ASSERT_GT(candidates.size(), 10u);
    const int removed = s.reduce_db_by_lbd();
    EXPECT_EQ(size_t(removed), candidates.size() - candidates.size() / 2);
    EXPECT_EQ(s.learnts().size(), before.size() - size_t(removed));
    const std::set<const Clause *> after(s.learnts().begin(), s.learnts().end());
    unsigned kept_max = 0, gone_min = 1000;
    for (const LearntRecord &r : before) {
        const bool kept = after.count(r.clause) != 0;
        if (r.lbd <= 2 || r.used || r.locked) {
            EXPECT_TRUE(kept) << "LBD " << r.lbd << (r.used ? ", used" : "");
        } else if (kept) {
            kept_max = std::max(kept_max, r.lbd);
        } else {
            gone_min = std::min(gone_min, r.lbd);
        }
    }
    EXPECT_LE(kept_max, gone_min);
    for (const Clause *c : s.learnts()) EXPECT_FALSE(s.clause_used(c));
    EXPECT_EQ(s.get_statistics().reductions, 2u);
}

TEST(DpllLbdReduction, ScheduleAndMarksOnlyWhenAskedFor)
{
    const Problem p = parity_chain(22, true, 7);
    for (bool by_lbd : {false, true}) {
        drev::Configuration conf;
        DpllConfig &cfg = conf.dpll;
        cfg.branching_random_frequency = 0;
        DpllSolver s(cfg);
        if (by_lbd) s.set_lbd_reduction(100, 50);
        load(s, p);
        ASSERT_EQ(s.solve_with_budget({}, 1000, 0, 0), 2);
        const DpllSolver::Stats st = s.get_statistics();
        ASSERT_EQ(st.conflicts, 1000u);
        size_t marked = 0;
        for (const Clause *c : s.learnts()) marked += s.clause_used(c);
        if (!by_lbd) {
            // the reduction by activity waits for 3,000 conflicts here, and
            // no clause is marked
            EXPECT_EQ(st.reductions, 0u);
            EXPECT_EQ(marked, 0u);
        } else {
            // due after 100, 250, 450 and 700 conflicts (the next at 1,000)
            EXPECT_EQ(st.reductions, 4u);
            EXPECT_GT(marked, 0u);
            // the clauses learnt since the last reduction are all kept
            EXPECT_LT(s.learnts().size(), 1000u);
        }
    }
}

TEST(DpllLbdReduction, AnswersJudgedByCadical)
{
    int sat = 0, unsat = 0;
    for (const auto &[p, expected] : judged_mixed_problems()) {
        ASSERT_TRUE(expected == 10 || expected == 20) << p.name;
        // with Luby restarts and rephasing as the SAT benchmark runs it, and
        // with the engine's default restarts
        for (bool luby : {false, true}) {
            drev::Configuration conf;
            DpllConfig &cfg = conf.dpll;
            cfg.branching_random_frequency = 0;
            if (luby) {
                cfg.restart_strategy = 1;
                cfg.rephase_interval = 100;
            }
            DpllSolver s(cfg);
            s.set_lbd_reduction(60, 20);
            load(s, p);
            const bool answer = s.solve_no_assumptions();
            EXPECT_EQ(answer ? 10 : 20, expected) << p.name << (luby ? " with Luby restarts" : "");
            if (answer) {
                EXPECT_TRUE(satisfies(p.clauses, s.model())) << p.name;
            }
            if (s.get_statistics().conflicts > 200) {
                EXPECT_GT(s.get_statistics().reductions, 0u) << p.name;
            }
            (answer ? sat : unsat) += 1;
        }
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

// The driver's schedule of the reduction by activity: the engine's own first
// reduction comes after as many conflicts of a call as there are clauses (at
// least 3,000), so a call of fewer keeps every clause it learns; on the
// schedule the learnt clauses stay near its first interval, in one call and
// over many calls, and the answers stay right.
TEST(DpllReductionSchedule, BoundsTheLearntClausesWithinAndAcrossCalls)
{
    const Problem p = pigeonhole(8);
    ASSERT_EQ(cadical_answer(p), 20);
    drev::Configuration conf;
    conf.dpll.branching_random_frequency = 0;
    DpllSolver plain(conf.dpll), scheduled(conf.dpll);
    scheduled.set_reduction_schedule(200, 50);
    load(plain, p);
    load(scheduled, p);
    ASSERT_EQ(plain.solve_with_budget({}, 2500, 0, 0), 2);
    ASSERT_EQ(scheduled.solve_with_budget({}, 2500, 0, 0), 2);
    EXPECT_EQ(plain.get_statistics().reductions, 0u);
    EXPECT_GT(plain.learnts().size(), 2000u);
    EXPECT_GT(scheduled.get_statistics().reductions, 3u);
    EXPECT_LT(scheduled.learnts().size(), 1000u);
    // calls of 150 conflicts each, below the first interval: the bound on
    // the clauses held still applies at the start of each
    for (int call = 0; call < 20; ++call) {
        ASSERT_EQ(scheduled.solve_with_budget({}, 150, 0, 0), 2);
        EXPECT_LT(scheduled.learnts().size(), 1000u) << "call " << call;
    }
    EXPECT_FALSE(scheduled.solve_no_assumptions());
    // the same on the judged table, models checked
    for (const auto &[q, expected] : judged_mixed_problems()) {
        DpllSolver s(conf.dpll);
        s.set_reduction_schedule(100, 20);
        load(s, q);
        const bool answer = s.solve_no_assumptions();
        EXPECT_EQ(answer ? 10 : 20, expected) << q.name;
        if (answer) {
            EXPECT_TRUE(satisfies(q.clauses, s.model())) << q.name;
        }
    }
}

// Glue clauses beyond the bound on the learnt clauses: a reduction removes
// none of them, so they must not make one due. Only the first reduction,
// before any was counted, finds nothing to remove; the others are due to the
// clauses learnt from the search and remove some, within each call and over
// many calls, and the answers stay right.
TEST(DpllReductionSchedule, GlueClausesDoNotMakeAReductionDue)
{
    const Problem p = pigeonhole(8);
    ASSERT_EQ(cadical_answer(p), 20);
    drev::Configuration conf;
    conf.dpll.branching_random_frequency = 0;
    GlueHolder s(conf.dpll);
    s.set_reduction_schedule(200, 50);
    load(s, p);
    s.add_glue(3000);
    // calls of 150 conflicts, below the first interval: only the bound can
    // make a reduction due
    for (int call = 0; call < 20; ++call) {
        ASSERT_EQ(s.solve_with_budget({}, 150, 0, 0), 2);
        EXPECT_LE(s.get_statistics().idle_reductions, 1u) << "call " << call;
        EXPECT_LT(s.learnts().size() - s.glue_held(), 1000u) << "call " << call;
    }
    const DpllSolver::Stats st = s.get_statistics();
    EXPECT_GT(st.reductions, st.idle_reductions);
    EXPECT_GE(s.glue_held(), 3000u);
    EXPECT_FALSE(s.solve_no_assumptions());
    // to the end, on the schedule of the conflicts as well: a reduction due
    // on it may find only glue among the least active clauses (never bumped,
    // they sort first), but not one after the other
    const DpllSolver::Stats end = s.get_statistics();
    EXPECT_LT(10 * end.idle_reductions, end.reductions);
    // the judged table, models checked
    for (const auto &[q, expected] : judged_mixed_problems()) {
        GlueHolder g(conf.dpll);
        g.set_reduction_schedule(100, 20);
        load(g, q);
        g.add_glue(1000);
        const bool answer = g.solve_no_assumptions();
        EXPECT_EQ(answer ? 10 : 20, expected) << q.name;
        if (answer) {
            EXPECT_TRUE(satisfies(q.clauses, g.model())) << q.name;
        }
        EXPECT_LE(g.get_statistics().idle_reductions, 1u) << q.name;
    }
}
