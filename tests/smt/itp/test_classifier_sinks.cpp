// The classifying clause sinks: interpolation groups of atoms and clause
// records, and the unsat-core store taking over records the engine dropped.
#include <gtest/gtest.h>

#include <algorithm>

#include "smt/itp/classifier_sink.h"
#include "smt/terms/term_manager.h"

using drev::Clause;
using drev::DpllSolver;
using drev::Term;
using drev::TermManager;
using drev::dpll::Lit;

namespace {

struct Atoms {
    drev::Configuration conf;
    TermManager tm;
    DpllSolver solver{conf.dpll, &tm};
    std::vector<const Term *> v;
    explicit Atoms(int n)
    {
        for (int i = 0; i < n; ++i) {
            const drev::Symbol *s = tm.make_symbol("p" + std::to_string(i), tm.get_bool_type());
            TermManager::TermVector none;
            v.push_back(tm.make_term(s, none));
        }
    }
    std::vector<Lit> lits(const Clause *c) { return std::vector<Lit>(c->lits(), c->lits() + c->size()); }
};

} // namespace

TEST(DpllClassifierSink, AtomsAndClausesGoToTheGroupsThatUseThem)
{
    Atoms f(5);
    drev::DpllClauseSink inner(&f.tm, &f.solver, false);
    drev::itp::AtomClassifier cls;
    cls.set_dpll(&f.solver);
    drev::itp::AtomClassifierSink sink(&f.tm, &cls, &inner);
    drev::TseitinCNFGenerator<drev::itp::AtomClassifierSink> gen(&f.tm, &sink);
    const Term *a = f.v[0], *b = f.v[1], *c = f.v[2], *d = f.v[3], *e = f.v[4];

    cls.set_current_group(1);
    // a shared conjunction gets a definitional variable of its own
    const Term *ab = f.tm.make_and(a, b);
    gen.convert(f.tm.make_and(f.tm.make_or(ab, c), f.tm.make_or(f.tm.make_not(ab), d)));
    const size_t after_first = f.solver.clauses().size();
    ASSERT_GT(after_first, 0u);
    EXPECT_EQ(cls.clause_count(1), after_first);

    cls.set_current_group(2);
    gen.convert(f.tm.make_or(f.tm.make_not(b), e));
    EXPECT_EQ(cls.clause_count(1) + cls.clause_count(2), f.solver.clauses().size());
    for (Clause *r : f.solver.clauses()) {
        if (cls.group_has_clause(2, r)) {
            EXPECT_EQ(r->refcount(), 2u); // the engine's and the group's
        }
    }

    // every atom is recorded in each group whose clauses use it, under its
    // own variable index
    auto groups = [&](const Term *t) { return cls.groups_of_var(f.solver.var_of_term(t)); };
    EXPECT_EQ(groups(a), std::vector<int>{1});
    EXPECT_EQ(groups(b), (std::vector<int>{1, 2}));
    EXPECT_EQ(groups(ab), std::vector<int>{1});
    EXPECT_EQ(groups(e), std::vector<int>{2});
    for (int var = 0; var < f.solver.num_vars(); ++var) EXPECT_FALSE(cls.groups_of_var(var).empty()) << var;

    // an atom added explicitly to another group belongs to it as well
    cls.add_atom(f.solver.var_of_term(b), 3);
    EXPECT_EQ(groups(b), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(f.solver.solve({}));
}

TEST(DpllClassifierSink, UnsatCoreStoreTakesOverDroppedRecords)
{
    // with lemma-lifting cores the inner sink is standalone: a clause the
    // engine drops (here satisfied at level 0) still yields a record, and
    // the store becomes its only owner
    Atoms f(3);
    drev::DpllClauseSink inner(&f.tm, &f.solver, true);
    drev::UnsatCoreStore store;
    drev::EnvironmentClassifierSink sink(&f.tm, &inner, nullptr, &store);
    drev::TseitinCNFGenerator<drev::EnvironmentClassifierSink> gen(&f.tm, &sink);
    const Term *a = f.v[0], *b = f.v[1], *c = f.v[2];
    gen.convert(a);
    gen.convert(f.tm.make_or(a, b));
    gen.convert(f.tm.make_or(b, c));
    ASSERT_EQ(store.clauses().size(), 3u);
    const Clause *dropped = store.clauses()[1];
    EXPECT_EQ(f.lits(dropped).size(), 2u);
    EXPECT_EQ(dropped->refcount(), 1u);
    EXPECT_EQ(store.clauses()[2]->refcount(), 2u); // stored by the engine as well
}

TEST(DpllClassifierSink, EnvironmentSinkForwardsToTheClassifierAndTheStore)
{
    Atoms f(4);
    drev::DpllClauseSink inner(&f.tm, &f.solver, false);
    drev::itp::AtomClassifier cls;
    cls.set_dpll(&f.solver);
    drev::UnsatCoreStore store;
    drev::EnvironmentClassifierSink sink(&f.tm, &inner, &cls, &store);
    drev::TseitinCNFGenerator<drev::EnvironmentClassifierSink> gen(&f.tm, &sink);
    cls.set_current_group(7);
    gen.convert(f.tm.make_iff(f.v[0], f.tm.make_or(f.v[1], f.tm.make_and(f.v[2], f.v[3]))));
    EXPECT_EQ(store.clauses().size(), cls.clause_count(7));
    for (Clause *r : store.clauses()) EXPECT_TRUE(cls.group_has_clause(7, r));
    EXPECT_EQ(store.clauses().size(), f.solver.clauses().size());
    for (int var = 0; var < f.solver.num_vars(); ++var) EXPECT_EQ(cls.groups_of_var(var), std::vector<int>{7});

    // without a classifier or a store the sink is the plain one
    Atoms g(2);
    drev::DpllClauseSink plain(&g.tm, &g.solver, false);
    drev::EnvironmentClassifierSink bare(&g.tm, &plain, nullptr, nullptr);
    drev::TseitinCNFGenerator<drev::EnvironmentClassifierSink> gen2(&g.tm, &bare);
    gen2.convert(g.tm.make_and(g.v[0], g.tm.make_not(g.v[1])));
    gen2.convert(g.v[1]);
    EXPECT_FALSE(g.solver.solve({}));
}
