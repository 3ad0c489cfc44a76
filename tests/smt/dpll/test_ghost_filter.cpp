// The ghost-literal filter on a real engine's assignment: trail order decides
// ghosts, unfilterable variables are undone per level, and every reference the filter takes to a clause record is given back.
#include <gtest/gtest.h>

#include <vector>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"

using drev::Clause;
using drev::DpllSolver;
using drev::GhostFilter;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

namespace {

struct Fixture {
    drev::Configuration conf;
    DpllSolver s{conf.dpll};
    GhostFilter g{&s};
    std::vector<Clause *> made;
    uint64_t next_id = 1000;

    explicit Fixture(int vars)
    {
        for (int i = 0; i < vars; ++i) s.new_var();
    }
    ~Fixture()
    {
        for (Clause *c : made) Clause::release(c);
    }
    // a clause record held by the fixture (one reference)
    Clause *clause(std::vector<Lit> lits)
    {
        Clause *c = Clause::create(false, next_id++, lits, false, false);
        made.push_back(c);
        return c;
    }
    // assigns the literals in this order, one decision level each
    void assign(std::vector<Lit> lits)
    {
        for (Lit p : lits) {
            s.new_decision_level();
            s.enqueue(p, nullptr);
        }
    }
};

Lit P(int v) { return mk_lit(v, false); }
Lit N(int v) { return mk_lit(v, true); }

} // namespace

TEST(GhostFilter, GhostsFollowTheTrailOrder)
{
    Fixture f(4);
    Clause *ab = f.clause({P(0), P(1)});
    f.g.add_clause(ab);
    f.assign({P(0), P(1)});
    // b became true after a: the clause needs a, not b
    EXPECT_TRUE(f.g.is_ghost_literal(P(1), true));
    EXPECT_FALSE(f.g.is_ghost_literal(P(0), true));

    // a second clause where b's only support comes later
    Clause *bc = f.clause({P(1), N(2)});
    f.g.add_clause(bc);
    f.assign({N(2)});
    EXPECT_FALSE(f.g.is_ghost_literal(P(1), true));
    // ~2 is satisfied by b, assigned before it
    EXPECT_TRUE(f.g.is_ghost_literal(N(2), true));

    // a literal in no clause is a ghost unless its variable is unfilterable
    // and the caller honours that
    f.assign({P(3)});
    EXPECT_TRUE(f.g.is_ghost_literal(P(3), true));
    f.g.add_unfilterable_var(3);
    EXPECT_FALSE(f.g.is_ghost_literal(P(3), true));
    EXPECT_TRUE(f.g.is_ghost_literal(P(3), false));
}

TEST(GhostFilter, ClausesOfBothSignsDecideSatisfiedVariables)
{
    Fixture f(5);
    f.g.add_clause(f.clause({P(0), P(1)}));
    f.g.add_clause(f.clause({N(0), P(2)}));
    f.g.add_clause(f.clause({P(3), N(4), P(2)}));
    EXPECT_FALSE(f.g.is_var_satisfied(0));
    f.assign({P(1)});
    EXPECT_FALSE(f.g.is_var_satisfied(0)); // (~0 2) still open
    f.assign({P(2)});
    EXPECT_TRUE(f.g.is_var_satisfied(0));
    f.g.add_unfilterable_var(0);
    EXPECT_FALSE(f.g.is_var_satisfied(0));
    // 4 occurs only negatively and is the largest variable: the table ends
    // at its negative literal, and the clause holding it is satisfied
    EXPECT_TRUE(f.g.is_var_satisfied(4));
    // 3: its negative sign has a list (inside the table) that is empty
    EXPECT_TRUE(f.g.is_var_satisfied(3));
    // a variable beyond every indexed literal
    Fixture h(3);
    EXPECT_TRUE(h.g.is_var_satisfied(2));
    h.g.add_clause(h.clause({P(2), P(1)}));
    EXPECT_FALSE(h.g.is_var_satisfied(2));
    EXPECT_EQ(h.g.get_occurrences(N(2)), nullptr);
    ASSERT_NE(h.g.get_occurrences(P(2)), nullptr);
    EXPECT_EQ(h.g.get_occurrences(P(2))->size(), 1u);
}

TEST(GhostFilter, LevelsUndoUnfilterableVariables)
{
    Fixture f(3);
    f.g.add_unfilterable_var(1);
    f.g.push();
    // already unfilterable: this level's pop still makes it filterable
    f.g.add_unfilterable_var(1);
    f.g.add_unfilterable_var(2);
    Clause *c = f.clause({P(0), P(2)});
    f.g.add_clause(c);
    EXPECT_EQ(c->refcount(), 3u);
    EXPECT_TRUE(f.g.is_unfilterable(1));
    f.g.pop();
    EXPECT_FALSE(f.g.is_unfilterable(1));
    EXPECT_FALSE(f.g.is_unfilterable(2));
    // the engine did not remove the clause: it stays indexed (the engine
    // removes the clauses its popped point guarded itself)
    EXPECT_EQ(c->refcount(), 3u);
    EXPECT_EQ(f.g.get_occurrences(P(2))->size(), 1u);
    f.g.remove_clause(c);
    EXPECT_EQ(c->refcount(), 1u);
    EXPECT_TRUE(f.g.get_occurrences(P(0))->empty());
    // outside any level additions are final
    f.g.add_unfilterable_var(2);
    f.g.pop();
    EXPECT_TRUE(f.g.is_unfilterable(2));
}

TEST(GhostFilter, RecordsRemovedInsideLevelsAreReleasedExactlyOnce)
{
    Fixture f(4);
    Clause *before = f.clause({P(0), P(1)});
    Clause *inner = f.clause({P(1), N(2), P(3)});
    f.g.add_clause(before);
    f.g.push();
    f.g.add_clause(inner);
    EXPECT_EQ(inner->refcount(), 4u);
    // removed inside the level it was added in: out of the lists at once,
    // kept alive for the pop by one deferred reference
    f.g.remove_clause(inner);
    EXPECT_EQ(inner->refcount(), 2u);
    EXPECT_TRUE(f.g.get_occurrences(P(3))->empty());
    f.g.push();
    // no level entry names `before`: it needs no deferred reference
    f.g.remove_clause(before);
    EXPECT_EQ(before->refcount(), 1u);
    EXPECT_EQ(f.g.deferred_count(), 1u);
    f.g.pop();
    // the outer level's entry still names `inner`
    EXPECT_EQ(inner->refcount(), 2u);
    f.g.pop();
    EXPECT_EQ(inner->refcount(), 1u);
    EXPECT_EQ(f.g.deferred_count(), 0u);
    // not put back into the lists
    EXPECT_TRUE(f.g.get_occurrences(P(0))->empty());

    // removing a clause the filter never indexed changes no count
    Clause *stray = f.clause({P(0)});
    f.g.push();
    f.g.remove_clause(stray);
    EXPECT_EQ(stray->refcount(), 1u);
    EXPECT_EQ(f.g.deferred_count(), 0u);
    f.g.pop();
    EXPECT_EQ(stray->refcount(), 1u);
}

TEST(GhostFilter, DestructorGivesBackEveryReference)
{
    drev::Configuration conf;
    DpllSolver s(conf.dpll);
    for (int i = 0; i < 3; ++i) s.new_var();
    std::vector<Lit> l1{P(0), P(0), N(1)}, l2{P(1), P(2)};
    Clause *c1 = Clause::create(false, 1, l1, false, false);
    Clause *c2 = Clause::create(false, 2, l2, false, false);
    {
        GhostFilter g(&s);
        g.add_clause(c1); // a repeated literal is indexed twice
        EXPECT_EQ(g.get_occurrences(P(0))->size(), 2u);
        g.push();
        g.add_clause(c2);
        g.remove_clause(c2); // deferred while the level is open
        EXPECT_EQ(c1->refcount(), 4u);
        EXPECT_EQ(c2->refcount(), 2u);
    }
    EXPECT_EQ(c1->refcount(), 1u);
    EXPECT_EQ(c2->refcount(), 1u);
    Clause::release(c1);
    Clause::release(c2);
}

TEST(GhostFilter, RecordIndexedTwiceInsideALevelIsSettledOnce)
{
    // a strengthened clause is taken out and indexed again: two level
    // entries, one deferred reference
    Fixture f(3);
    GhostFilter &g = f.g;
    size_t before = drev::dpll::ClauseArena::usage().words_in_use;
    std::vector<Lit> lits{P(0), N(1), P(2)};
    Clause *c = Clause::create(false, 7, lits, false, false);
    g.push();
    g.add_clause(c);
    g.remove_clause(c);
    g.add_clause(c);
    g.remove_clause(c);
    EXPECT_EQ(g.deferred_count(), 1u);
    Clause::release(c); // the engine lets go; only the filter holds it
    g.pop();
    EXPECT_EQ(g.deferred_count(), 0u);
    EXPECT_EQ(drev::dpll::ClauseArena::usage().words_in_use, before);
}

TEST(GhostFilter, SecondRemovalKeepsTheDeferredReference)
{
    Fixture f(2);
    GhostFilter &g = f.g;
    size_t before = drev::dpll::ClauseArena::usage().words_in_use;
    std::vector<Lit> lits{P(0), P(1)};
    Clause *c = Clause::create(false, 9, lits, false, false);
    g.push();
    g.add_clause(c);
    g.remove_clause(c);
    EXPECT_EQ(c->refcount(), 2u);
    // told twice (two owners let go of it): the level entry still names it
    g.remove_clause(c);
    EXPECT_EQ(c->refcount(), 2u);
    EXPECT_EQ(g.deferred_count(), 1u);
    Clause::release(c);
    g.pop();
    EXPECT_EQ(g.deferred_count(), 0u);
    EXPECT_EQ(drev::dpll::ClauseArena::usage().words_in_use, before);
}

TEST(GhostFilter, RecordNamedOnTwoLevelsLivesUntilTheOuterPop)
{
    Fixture f(3);
    GhostFilter &g = f.g;
    size_t before = drev::dpll::ClauseArena::usage().words_in_use;
    std::vector<Lit> lits{P(0), N(1), N(2)};
    Clause *c = Clause::create(false, 11, lits, false, false);
    g.push();
    g.add_clause(c);
    g.push();
    g.remove_clause(c); // indexed afresh on the inner level
    g.add_clause(c);
    g.remove_clause(c);
    Clause::release(c);
    g.pop();
    // the outer entry still names the record: it must still be readable
    EXPECT_EQ(g.deferred_count(), 1u);
    EXPECT_EQ(c->refcount(), 1u);
    EXPECT_EQ(c->size(), 3u);
    g.pop();
    EXPECT_EQ(g.deferred_count(), 0u);
    EXPECT_EQ(drev::dpll::ClauseArena::usage().words_in_use, before);
}
