// Clause records, printed forms, orders, restart schedules, branching and the
// minimisation of learnt clauses.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sstream>

#include "dpll_test_util.h"
#include "quiet_theory.h"
#include "smt/dpll/orders.h"

using namespace dpll_test;
using drev::Clause;
using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

TEST(DpllClause, SizeLimitAndRecordWords)
{
    std::vector<Lit> big(16777215, 0);
    Clause *c = Clause::create(false, 3, big, false, false);
    EXPECT_EQ(c->size(), 16777215u);
    EXPECT_EQ(c->id(), 3);
    Clause::release(c);
    big.push_back(0);
    try {
        Clause::create(false, 3, big, false, false);
        FAIL();
    } catch (const drev::Exception &e) {
        EXPECT_STREQ(e.what(), "max clause size exceeded (size: 16777216, max: 16777215)");
    }
    // ids beyond 32 bits survive
    uint64_t id = (uint64_t(1) << 40) + 5;
    Clause *d = Clause::create(true, id, std::vector<Lit>{4, 7}, true, true);
    EXPECT_EQ(uint64_t(d->id()), id);
    EXPECT_TRUE(d->extended());
    EXPECT_TRUE(d->learnt());
    EXPECT_TRUE(d->theory());
    EXPECT_EQ(d->guard_var(), -1);
    EXPECT_EQ(d->refcount(), 1u);
    d->retain();
    EXPECT_EQ(d->refcount(), 2u);
    Clause::release(d);
    Clause::release(d);
}

TEST(DpllClause, PrintedForms)
{
    struct Case {
        bool ext, learnt, theory;
        std::vector<Lit> lits;
        int state, guard;
        const char *text;
    } cases[] = {
        {false, true, false, {4, 7}, -1, -1, "C7L(2 ~3 S:A L:-1 lrnt:1)"},
        {false, false, true, {9}, -1, -1, "C7T(~4 S:A L:-1 lrnt:0)"},
        {true, false, false, {0, 3}, 2, 5, "C7(0 ~1 S:I L:5 lrnt:0)"},
        {true, false, false, {0}, 4, -1, "C7(0 S:D L:-1 lrnt:0)"},
        {true, false, false, {0}, 7, -1, "C7(0 S: L:-1 lrnt:0)"},
    };
    for (auto &k : cases) {
        Clause *c = Clause::create(k.ext, 7, k.lits, k.learnt, k.theory);
        if (k.ext) {
            c->set_pp_state(uint32_t(k.state));
            c->set_guard_var(k.guard);
        }
        std::ostringstream os;
        os << *c;
        EXPECT_EQ(os.str(), k.text);
        Clause::release(c);
    }
    std::ostringstream os;
    drev::dpll::write_lits(os, std::vector<Lit>{});
    drev::dpll::write_lits(os << "[", std::vector<Lit>{1, 2}) << "]";
    EXPECT_EQ(os.str(), "[~0 1]");
}

TEST(DpllOrders, LiteralOrderIsAStrictWeakOrdering)
{
    // values and trail positions of 6 variables, assigned and not
    std::vector<drev::dpll::lbool> assigns = {0, 1, 2, 0, 1, 2};
    std::vector<int> pos = {3, 1, -1, 0, 2, -1};
    drev::dpll::LitOrderLt lt{assigns.data(), pos.data()};
    std::vector<Lit> lits;
    for (int v = 0; v < 6; ++v) {
        lits.push_back(mk_lit(v));
        lits.push_back(mk_lit(v, true));
    }
    for (Lit a : lits) {
        EXPECT_FALSE(lt(a, a));
        for (Lit b : lits) {
            if (lt(a, b)) {
                EXPECT_FALSE(lt(b, a));
            }
            for (Lit c : lits) {
                if (lt(a, b) && lt(b, c)) {
                    EXPECT_TRUE(lt(a, c));
                }
            }
            // incomparability only for the same literal
            if (a != b) {
                EXPECT_TRUE(lt(a, b) || lt(b, a));
            }
        }
    }
    // unassigned first, then latest assigned first
    std::sort(lits.begin(), lits.end(), lt);
    EXPECT_EQ(lits[0], mk_lit(2));
    EXPECT_EQ(lits[4], mk_lit(0));
    EXPECT_EQ(lits.back(), mk_lit(3, true));
}

TEST(DpllOrders, ReduceOrderPutsBinaryClausesLast)
{
    std::vector<Clause *> cs;
    float acts[] = {3, 1, 2, 0.5f, 9};
    unsigned sizes[] = {3, 2, 4, 3, 2};
    bool theory[] = {false, false, true, false, false};
    for (int i = 0; i < 5; ++i) {
        std::vector<Lit> l(sizes[i], 0);
        Clause *c = Clause::create(false, uint64_t(i), l, true, theory[i]);
        c->set_activity(acts[i]);
        cs.push_back(c);
    }
    std::sort(cs.begin(), cs.end(), drev::dpll::ReduceDbLt{1.6f});
    EXPECT_EQ(cs[0]->id(), 3);
    EXPECT_EQ(cs[1]->id(), 0); // 3 < 2 * 1.6
    EXPECT_EQ(cs[2]->id(), 2);
    EXPECT_LE(cs[3]->size(), 2u);
    EXPECT_LE(cs[4]->size(), 2u);
    for (Clause *c : cs) Clause::release(c);
}

// Sorting the keys must give the permutation sorting the clauses gives,
// ties (equal weights, binary clauses) included: the clause database keeps
// the order it sorts, and a different one is a different search.
TEST(DpllOrders, ReduceOrderKeysSortAsClauses)
{
    std::vector<Clause *> cs;
    uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(seed >> 33);
    };
    for (int i = 0; i < 600; ++i) {
        std::vector<Lit> l(2 + next() % 4, 0);
        Clause *c = Clause::create(false, uint64_t(i), l, true, next() % 3 == 0);
        c->set_activity(float(next() % 7) * 0.5f);
        cs.push_back(c);
    }
    const drev::dpll::ReduceDbLt order{1.6f};
    std::vector<Clause *> by_clause = cs;
    std::sort(by_clause.begin(), by_clause.end(), order);
    std::vector<drev::dpll::ReduceDbLt::Key> keys;
    for (Clause *c : cs) keys.push_back(order.key(c));
    std::sort(keys.begin(), keys.end(), order);
    ASSERT_EQ(keys.size(), by_clause.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(keys[i].clause, by_clause[i]) << i;
    for (Clause *c : cs) Clause::release(c);
}

TEST(DpllRestarts, LimitSequences)
{
    EXPECT_EQ(DpllSolver::luby(1), 1u);
    std::vector<uint32_t> l;
    for (uint32_t i = 1; i <= 15; ++i) l.push_back(DpllSolver::luby(i));
    EXPECT_EQ(l, (std::vector<uint32_t>{1, 1, 2, 1, 1, 2, 4, 1, 1, 2, 1, 1, 2, 4, 8}));

    auto limits = [](int strategy, double agility, int n) {
        drev::Configuration conf_cfg;
        DpllConfig &cfg = conf_cfg.dpll;
        cfg.restart_strategy = strategy;
        DpllSolver s(cfg);
        s.set_agility_for_test(agility);
        s.start_restarts();
        std::vector<double> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(s.restart_limit());
            s.next_restart();
        }
        return out;
    };
    EXPECT_EQ(limits(0, 0, 3), (std::vector<double>{200, 300, 450}));
    EXPECT_EQ(limits(1, 0, 7), (std::vector<double>{200, 200, 400, 200, 200, 400, 800}));
    EXPECT_EQ(limits(2, 0.25, 3), (std::vector<double>{200, 400, 1600}));
    EXPECT_EQ(limits(2, 0.1, 5), (std::vector<double>{200, 200, 400, 200, 200}));
    // the doubling unit saturates instead of overflowing
    auto sat = limits(2, 0.25, 40);
    for (double d : sat) EXPECT_LE(d, 2147483647.0);
    EXPECT_EQ(sat.back(), 2147483647.0);

    drev::Configuration conf_cfg;

    DpllConfig &cfg = conf_cfg.dpll;
    cfg.restart_strategy = 3;
    DpllSolver s(cfg);
    s.start_restarts();
    s.set_restart_call_conflicts_for_test(99);
    for (int i = 0; i < 99; ++i) s.push_lbd(50);
    EXPECT_FALSE(s.restart_due(99)); // fewer than 100 entries
    s.push_lbd(50);
    s.set_restart_call_conflicts_for_test(100);
    EXPECT_FALSE(s.restart_due(100)); // 0.7 * 50 < 50
}

TEST(DpllBranching, PhasesTiesAndEmptyHeap)
{
    {
        drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
        EXPECT_EQ(s.pick_branch_literal(), drev::dpll::lit_Undef);
    }
    drev::Configuration conf_cfg;
    DpllConfig &cfg = conf_cfg.dpll;
    cfg.branching_random_frequency = 0.0;
    {
        DpllSolver s(cfg);
        s.new_var();
        s.new_var();
        EXPECT_EQ(s.pick_branch_literal(), mk_lit(0, true)); // smaller index, negated
    }
    cfg.branching_initial_phase = 1;
    {
        DpllSolver s(cfg);
        s.new_var();
        EXPECT_EQ(s.pick_branch_literal(), mk_lit(0));
    }
    {
        drev::Configuration conf_c2;
        DpllConfig &c2 = conf_c2.dpll;
        c2.branching_random_frequency = 1.0;
        DpllSolver s(c2);
        s.new_var();
        s.set_fixed_phase(0, drev::dpll::l_True);
        EXPECT_EQ(s.pick_branch_literal(), mk_lit(0)); // even in a random decision
        EXPECT_EQ(s.get_statistics().random_decisions, 1u);
    }
    {
        DpllSolver s(cfg);
        s.new_var();
        s.new_var();
        s.set_decision_var(1, false);
        s.add_preferred_var(1);
        // an unassigned preferred variable is taken even without decision flag
        EXPECT_EQ(s.pick_branch_literal(), mk_lit(1));
    }
}

namespace {
struct BumpingSolver : DpllSolver {
    using DpllSolver::bump_var;
    using DpllSolver::DpllSolver;
};
} // namespace

// A variable marked to be branched on last is picked only once no unmarked
// decision variable is unassigned, whatever the activities; activity orders
// the marked ones among themselves; the order holds again after a backtrack
// and for a variable marked while it sits in the heap.
TEST(DpllBranching, VariablesMarkedLastComeAfterTheOthers)
{
    drev::Configuration conf;
    conf.dpll.branching_random_frequency = 0.0;
    const struct {
        const char *name;
        std::vector<int> marked;  // marked last, in this order
        std::vector<int> bumps;   // activity bumps, one per entry
        std::vector<int> picks;   // expected decisions
    } cases[] = {
        {"no mark: activity, then the smaller index", {}, {3, 3, 1}, {3, 1, 0, 2, 4}},
        {"marked with the highest activity", {3}, {3, 3, 1}, {1, 0, 2, 4, 3}},
        {"two marked, ordered by activity", {0, 3}, {0, 3, 3}, {1, 2, 4, 3, 0}},
        {"every variable marked", {0, 1, 2, 3, 4}, {4, 2}, {2, 4, 0, 1, 3}},
    };
    for (const auto &c : cases) {
        for (bool mark_first : {true, false}) {
            BumpingSolver s(conf.dpll);
            for (int i = 0; i < 5; ++i) s.new_var();
            auto mark = [&] {
                for (int v : c.marked) s.set_branch_last(v);
            };
            if (mark_first) mark();
            for (int v : c.bumps) s.bump_var(v);
            if (!mark_first) mark();
            for (int round = 0; round < 2; ++round) {
                std::vector<int> picks;
                for (Lit l = s.pick_branch_literal(); l != drev::dpll::lit_Undef; l = s.pick_branch_literal()) {
                    picks.push_back(l >> 1);
                    s.new_decision_level();
                    s.enqueue(l, nullptr);
                }
                EXPECT_EQ(picks, c.picks) << c.name << (mark_first ? " (marked first)" : " (bumped first)")
                                          << " round " << round;
                s.backtrack_to_level(0);
            }
            for (int v = 0; v < 5; ++v) {
                const bool marked = std::find(c.marked.begin(), c.marked.end(), v) != c.marked.end();
                EXPECT_EQ(s.is_branch_last(v), marked) << c.name << " variable " << v;
            }
        }
    }
}

// Mixed, the heap ignores the marks and takes the highest activity of either
// group first (the smaller index on equal activity); unmixed again, the marks
// hold once more. Variables are inserted and taken in both settings.
TEST(DpllBranching, MixedHeapIgnoresTheMarks)
{
    const drev::LargeVector<double> act = {1, 5, 3, 5, 0, 2};
    const drev::LargeVector<uint8_t> last = {0, 1, 0, 0, 1, 1};
    const struct {
        const char *name;
        bool mixed;
        std::vector<int> order;
    } cases[] = {
        {"marks kept: unmarked by activity, then marked", false, {3, 2, 0, 1, 5, 4}},
        {"marks ignored: activity over both groups", true, {1, 3, 2, 5, 0, 4}},
    };
    for (const auto &c : cases) {
        drev::dpll::VarOrderHeap h(act, last);
        for (int v = 5; v >= 0; --v) h.insert(v);
        h.set_mixed(c.mixed);
        EXPECT_EQ(h.mixed(), c.mixed) << c.name;
        std::vector<int> order;
        while (!h.empty()) order.push_back(h.remove_top());
        EXPECT_EQ(order, c.order) << c.name;
        // switched back and forth with variables queued
        for (int v = 0; v < 6; ++v) h.insert(v);
        h.set_mixed(!c.mixed);
        h.set_mixed(c.mixed);
        order.clear();
        while (!h.empty()) order.push_back(h.remove_top());
        EXPECT_EQ(order, c.order) << c.name << " (switched while queued)";
    }
}

// Random decisions keep the marks too: with every decision random, over 40
// seeds, the marked variables are still decided after all the others, and
// both groups are drawn in more than one order.
TEST(DpllBranching, RandomDecisionsTakeMarkedVariablesLast)
{
    std::set<std::vector<int>> orders;
    for (int seed = 1; seed <= 40; ++seed) {
        drev::Configuration conf;
        conf.random_seed = seed;
        conf.dpll.branching_random_frequency = 1.0;
        DpllSolver s(conf.dpll);
        for (int i = 0; i < 8; ++i) s.new_var();
        for (int v : {0, 2, 5, 7}) s.set_branch_last(v);
        std::vector<int> picks;
        for (Lit l = s.pick_branch_literal(); l != drev::dpll::lit_Undef; l = s.pick_branch_literal()) {
            picks.push_back(l >> 1);
            s.new_decision_level();
            s.enqueue(l, nullptr);
        }
        ASSERT_EQ(picks.size(), 8u);
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(s.is_branch_last(picks[k]), k >= 4) << "seed " << seed << " decision " << k;
        orders.insert(picks);
    }
    EXPECT_GT(orders.size(), 4u);
}

namespace {
// A theory side that only says which variables are theory atoms.
class AtomMarks : public QuietTheory {
public:
    explicit AtomMarks(std::vector<bool> marks) : marks_(std::move(marks)) {}
    bool is_theory_var(int v) const override { return marks_.at(size_t(v)); }

private:
    std::vector<bool> marks_;
};
} // namespace

// Random decisions flip a coin for the polarity of a plain Boolean variable
// but keep the cached phase of a theory atom: every decision is random here,
// so over 40 seeds the coin shows both faces for the Boolean variable while
// the atom (cached phase false) is decided negated every time.
TEST(DpllBranching, RandomDecisionsKeepTheCachedPhaseOfTheoryAtoms)
{
    for (bool atom : {true, false}) {
        int positive = 0, negative = 0;
        for (int seed = 1; seed <= 40; ++seed) {
            drev::Configuration conf;
            conf.random_seed = seed;
            conf.dpll.branching_random_frequency = 1.0;
            AtomMarks marks({atom});
            DpllSolver s(conf.dpll);
            s.set_theory_manager(&marks);
            s.new_var();
            Lit l = s.pick_branch_literal();
            ASSERT_EQ(l >> 1, 0);
            (l & 1 ? negative : positive) += 1;
            EXPECT_EQ(s.get_statistics().random_decisions, 1u);
        }
        if (atom) {
            EXPECT_EQ(positive, 0) << "a random decision flipped a theory atom";
        } else {
            EXPECT_GT(positive, 0);
            EXPECT_GT(negative, 0);
        }
    }
}

TEST(DpllEngine, StatisticsAndRemoveLastVar)
{
    Problem p = pigeonhole(5);
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    load(s, p);
    EXPECT_FALSE(s.solve_no_assumptions());
    auto st = s.get_statistics();
    EXPECT_EQ(st.checks, 1u);
    EXPECT_GE(st.restarts, 1u);
    EXPECT_GT(st.conflicts, 0u);
    EXPECT_GT(st.decisions, 0u);
    EXPECT_GE(st.propagations, st.decisions);
    EXPECT_GE(st.watched_visits, st.binary_visits);
    EXPECT_FALSE(s.solve_no_assumptions());
    EXPECT_EQ(s.get_statistics().checks, 1u); // answered from the recorded conflict

    DpllSolver t{conf0.dpll};
    t.new_var();
    int n = t.num_vars();
    t.new_var();
    EXPECT_EQ(t.remove_last_var(), n);
    EXPECT_EQ(t.var_value(0), drev::dpll::l_Undef);
}

TEST(DpllEngine, AddClauseEdgeCases)
{
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    for (int i = 0; i < 4; ++i) s.new_var();
    std::vector<Lit> taut = {mk_lit(0), mk_lit(0, true), mk_lit(1)};
    EXPECT_EQ(s.add_clause(taut), nullptr);
    std::vector<Lit> c = {mk_lit(2), mk_lit(3), mk_lit(2)};
    Clause *st = s.add_clause(c);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->size(), 2u);
    std::vector<Lit> unit = {mk_lit(1, true)};
    EXPECT_EQ(s.add_clause(unit), nullptr); // kept as an assignment only
    std::vector<Lit> empty;
    s.add_clause(empty);
    EXPECT_EQ(s.top_level_conflict(), 0);
    EXPECT_FALSE(s.solve_no_assumptions());
}

// At the base level the engine sorts the caller's vector where it stands but
// takes no literal out of it: a record that drops a repeated or false literal
// is built from the kept ones, and a clause that is not stored (satisfied or
// a tautology) leaves the vector whole, as the formula converter's
// standalone sink builds its own record of such a clause from it.
TEST(DpllEngine, BaseLevelClauseKeepsTheCallersLiterals)
{
    struct Case {
        const char *name;
        std::vector<Lit> lits;
        std::vector<Lit> stored; // empty: no record
    };
    // variable 0 is false and variable 1 true at level 0
    const std::vector<Case> cases = {
        {"unchanged", {mk_lit(4), mk_lit(2), mk_lit(3)}, {mk_lit(2), mk_lit(3), mk_lit(4)}},
        {"repeated", {mk_lit(3), mk_lit(2), mk_lit(3)}, {mk_lit(2), mk_lit(3)}},
        {"false", {mk_lit(3), mk_lit(0), mk_lit(2)}, {mk_lit(2), mk_lit(3)}},
        {"repeated false", {mk_lit(0), mk_lit(5), mk_lit(0), mk_lit(4)}, {mk_lit(4), mk_lit(5)}},
        {"satisfied", {mk_lit(4), mk_lit(1), mk_lit(5), mk_lit(4)}, {}},
        {"tautology", {mk_lit(5), mk_lit(2), mk_lit(5, true), mk_lit(0)}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        drev::Configuration conf;
        DpllSolver s{conf.dpll};
        for (int i = 0; i < 6; ++i) s.new_var();
        std::vector<Lit> u0 = {mk_lit(0, true)}, u1 = {mk_lit(1)};
        s.add_clause(u0);
        s.add_clause(u1);
        std::vector<Lit> lits = c.lits;
        Clause *st = s.add_clause(lits);
        std::vector<Lit> given = c.lits;
        std::sort(given.begin(), given.end());
        EXPECT_EQ(lits, given);
        if (c.stored.empty()) {
            EXPECT_EQ(st, nullptr);
        } else {
            ASSERT_NE(st, nullptr);
            std::vector<Lit> got(st->lits(), st->lits() + st->size());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.stored);
        }
    }
}

// Room reserved for the variables ahead changes nothing the search does:
// the same statistics and the same model as variables made one by one.
TEST(DpllEngine, ReservedVariablesSearchTheSame)
{
    const std::vector<Problem> problems = {random_3sat(120, 4.26, 1), random_3sat(120, 4.26, 2),
                                           random_3sat(150, 3.8, 3), pigeonhole(5)};
    for (const Problem &p : problems) {
        SCOPED_TRACE(p.name);
        drev::Configuration conf;
        DpllSolver one{conf.dpll}, reserved{conf.dpll};
        load(one, p);
        reserved.reserve_vars(p.nvars + 7);
        load(reserved, p);
        const bool sat = one.solve_no_assumptions();
        EXPECT_EQ(reserved.solve_no_assumptions(), sat);
        const DpllSolver::Stats a = one.get_statistics(), b = reserved.get_statistics();
        EXPECT_EQ(a.decisions, b.decisions);
        EXPECT_EQ(a.propagations, b.propagations);
        EXPECT_EQ(a.conflicts, b.conflicts);
        EXPECT_EQ(a.restarts, b.restarts);
        EXPECT_EQ(a.watched_visits, b.watched_visits);
        EXPECT_EQ(one.model(), reserved.model());
        EXPECT_EQ(one.learnts().size(), reserved.learnts().size());
    }
}

TEST(DpllEngine, TrailDump)
{
    drev::Configuration conf0;
    DpllSolver s{conf0.dpll};
    for (int i = 0; i < 3; ++i) s.new_var();
    std::vector<Lit> u = {mk_lit(0)};
    s.add_clause(u);
    // a theory clause is not simplified: it becomes the reason of ~1
    std::vector<Lit> c = {mk_lit(0, true), mk_lit(1, true)};
    s.add_clause(c, true);
    s.new_decision_level();
    s.enqueue(mk_lit(2), nullptr);
    std::ostringstream os;
    s.print_trail(os, false);
    EXPECT_EQ(os.str(), "----- 0 -----\n 0: <NULL>\n~1: <NULL> <- C0T(~1 ~0 S:A L:-1 lrnt:0)\n"
                        "----- 1 -----\n 2: <NULL>\n\n");
}

TEST(DpllEngine, DecisionLinksFollowAndAreUndoneByPop)
{
    drev::Configuration conf;
    DpllSolver s(conf.dpll);
    int a = s.new_var();
    s.push();
    int b = s.new_var();
    int c = s.new_var();
    s.link_decision_var(b, a);
    s.link_decision_var(c, b);
    s.set_decision_var(a, false);
    EXPECT_FALSE(s.is_decision_var(b));
    EXPECT_FALSE(s.is_decision_var(c));
    s.set_decision_var(a, true);
    EXPECT_TRUE(s.is_decision_var(c));
    s.pop();
    // the links recorded since the push are gone with its variables
    EXPECT_EQ(s.num_vars(), 1);
    s.set_decision_var(a, false);
    EXPECT_FALSE(s.is_decision_var(a));
}

// Each run assumes literals at levels 1, 2, ... and ends in one conflict at
// the last level; the clause learnt from it is compared with the clause that
// recursive minimisation must give. Literal r below is walked first (or only)
// under x, whose walk then fails through g: r must still count as following
// from the clause when z, implied by r alone, is looked at, and y, which
// needs g, must stay. A second run over the same variables learns a clause
// in which nothing follows: marks left over from the first would drop z.
TEST(DpllAnalysis, LearntClausesAreMinimisedThroughSharedReasons)
{
    struct Run {
        std::vector<int> assumptions;
        std::vector<int> learnt; // expected, DIMACS
    };
    struct Case {
        const char *name;
        int nvars;
        Cnf clauses;
        std::vector<Run> runs;
    };
    // a1..a4 = 1..4
    const int u = 5, r = 6, z = 7, g = 8, x = 9, y = 10, t = 11, w = 12, t2 = 13, w2 = 14, v = 15;
    // second case: k at level 0, s at level 2, h1..h3 a chain at level 3
    const int k = 5, s = 6, p = 7, h1 = 8, h2 = 9, h3 = 10, x2 = 11, y2 = 12, m = 13, t3 = 14, w3 = 15;
    const std::vector<Case> cases = {
        {"removable reasons met on a failed walk",
         15,
         {{-1, u},                                           // level 1: u
          {-2, v}, {-2, g}, {-u, -v, r}, {-r, z},            // level 2: v, g, r, z
          {x, -r, -g}, {-g, y},                              // and x, y
          {-3, t}, {-t, -x, -y, w}, {-t, -z, -u, -v, -w},
          {-4, t2}, {-t2, -z, w2}, {-t2, -w2, -x}},
         {{{1, 2, 3}, {-t, -u, -v, -x, -y}}, {{1, 2, 4}, {-t2, -x, -z}}}},
        {"failed chains, a level no clause literal has, and level zero",
         15,
         {{k}, {-2, s}, {-1, p},
          {-3, h1}, {-h1, h2}, {-h2, h3},
          {x2, -h3, -p, -k, -s}, {y2, -h2}, {m, -p, -k},
          {-4, t3}, {-t3, -x2, -y2, w3}, {-t3, -w3, -p, -m}},
         {{{1, 2, 3, 4}, {-t3, -x2, -y2, -p}}}},
    };
    for (const Case &c : cases) {
        drev::Configuration conf;
        conf.dpll.branching_random_frequency = 0;
        DpllSolver solver(conf.dpll);
        load(solver, Problem{c.name, c.nvars, c.clauses});
        for (const Run &run : c.runs) {
            const size_t before = solver.learnts().size();
            std::vector<Lit> assumptions;
            for (int a : run.assumptions) assumptions.push_back(drev::dpll::from_dimacs(a));
            EXPECT_FALSE(solver.solve(assumptions)) << c.name;
            ASSERT_EQ(solver.learnts().size(), before + 1) << c.name;
            const Clause &learnt = *solver.learnts().back();
            std::vector<int> got;
            for (uint32_t i = 0; i < learnt.size(); ++i) got.push_back(drev::dpll::to_dimacs(learnt[i]));
            std::vector<int> expected = run.learnt;
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << c.name << ", run " << run.assumptions.back();
        }
    }
}

namespace {

// shows the watch lists: per literal, the clause of each entry in order
class WatchProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    std::vector<std::vector<const Clause *>> lists() const
    {
        std::vector<std::vector<const Clause *>> out(watches_.size());
        for (size_t l = 0; l < watches_.size(); ++l)
            for (const Watcher &w : watches_[l]) out[l].push_back(w.clause());
        return out;
    }
};

} // namespace

// Reducing the learnt clauses takes every removed clause off both of its
// watch lists and leaves the other entries in their order (the search
// depends on it); the search goes on to the right answer afterwards.
TEST(DpllEngineParts, LearntReductionKeepsTheOrderOfTheWatchesLeft)
{
    for (const Problem &p : {pigeonhole(8), random_3sat(200, 4.26, 7), parity_chain(16, true, 3)}) {
        const int expected = picosat_answer(p);
        ASSERT_TRUE(expected == 10 || expected == 20) << p.name;
        drev::Configuration conf;
        WatchProbe s(conf.dpll);
        load(s, p);
        int answer = 2; // 0 sat, 1 unsat, 2 budget spent
        int reductions = 0;
        for (int round = 0; round < 12 && answer == 2; ++round) {
            answer = s.solve_with_budget({}, 300, 0, 0);
            if (answer != 2 || s.learnts().empty()) continue;
            const auto before = s.lists();
            const size_t learnt_before = s.learnts().size();
            std::set<const Clause *> kept(s.clauses().begin(), s.clauses().end());
            const int removed = s.reduce_db();
            kept.insert(s.learnts().begin(), s.learnts().end());
            EXPECT_EQ(s.learnts().size() + size_t(removed), learnt_before) << p.name;
            reductions += removed > 0;
            const auto after = s.lists();
            ASSERT_EQ(after.size(), before.size());
            for (size_t l = 0; l < before.size(); ++l) {
                std::vector<const Clause *> left;
                for (const Clause *c : before[l])
                    if (kept.count(c)) left.push_back(c);
                ASSERT_EQ(after[l], left) << p.name << " literal " << l << " round " << round;
            }
        }
        EXPECT_GT(reductions, 0) << p.name;
        if (answer == 2) answer = s.solve_with_budget({}, 0, 0, 0); // to the end
        ASSERT_NE(answer, 2) << p.name;
        EXPECT_EQ(answer == 0 ? 10 : 20, expected) << p.name;
        if (answer == 0) {
            EXPECT_TRUE(satisfies(p.clauses, s.model())) << p.name;
        }
    }
}
