// The classifying clause sinks: interpolation groups of atoms and clause
// records, and the unsat-core store taking over records the engine dropped.
#include <gtest/gtest.h>

#include <algorithm>

#include "smt/dpll/classifier_sink.h"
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

TEST(DpllClassifierSink, AtomsAndClausesGoToTheGroupCurrentAtTheirFirstUse)
{
    Atoms f(5);
    drev::DpllClauseSink inner(&f.tm, &f.solver, false);
    drev::itp::AtomClassifier cls;
    drev::itp::AtomClassifierSink sink(&f.tm, &cls, &inner);
    drev::TseitinCNFGenerator<drev::itp::AtomClassifierSink> gen(&f.tm, &sink);
    const Term *a = f.v[0], *b = f.v[1], *c = f.v[2], *d = f.v[3], *e = f.v[4];

    cls.set_current_group(1);
    // a shared conjunction gets a definitional variable of its own
    const Term *ab = f.tm.make_and(a, b);
    gen.convert(f.tm.make_and(f.tm.make_or(ab, c), f.tm.make_or(f.tm.make_not(ab), d)));
    const size_t after_first = f.solver.clauses().size();
    ASSERT_GT(after_first, 0u);
    EXPECT_EQ(cls.clauses_of_group(1).size(), after_first);

    cls.set_current_group(2);
    gen.convert(f.tm.make_or(f.tm.make_not(b), e));
    EXPECT_EQ(cls.clauses_of_group(1).size() + cls.clauses_of_group(2).size(), f.solver.clauses().size());
    for (Clause *r : cls.clauses_of_group(2)) EXPECT_EQ(r->refcount(), 2u); // the engine's and the group's

    // every variable was classified under its own index, once, in the
    // group that first used its atom
    for (int var = 0; var < f.solver.num_vars(); ++var) {
        SCOPED_TRACE(var);
        EXPECT_EQ(cls.atom_of_var(var), f.solver.term_of_var(var));
        ASSERT_EQ(cls.groups_of_var(var).size(), 1u);
    }
    auto group = [&](const Term *t) { return cls.groups_of_var(f.solver.var_of_term(t)).at(0); };
    EXPECT_EQ(group(a), 1);
    EXPECT_EQ(group(b), 1);
    EXPECT_EQ(group(ab), 1);
    EXPECT_EQ(group(e), 2);

    // an atom added explicitly to another group belongs to both, each once
    cls.add_atom(b, f.solver.var_of_term(b), 3);
    cls.add_atom(b, f.solver.var_of_term(b), 3);
    EXPECT_EQ(cls.groups_of_var(f.solver.var_of_term(b)), (std::vector<int>{1, 3}));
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
    drev::UnsatCoreStore store;
    drev::EnvironmentClassifierSink sink(&f.tm, &inner, &cls, &store);
    drev::TseitinCNFGenerator<drev::EnvironmentClassifierSink> gen(&f.tm, &sink);
    cls.set_current_group(7);
    gen.convert(f.tm.make_iff(f.v[0], f.tm.make_or(f.v[1], f.tm.make_and(f.v[2], f.v[3]))));
    EXPECT_EQ(store.clauses(), cls.clauses_of_group(7));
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
