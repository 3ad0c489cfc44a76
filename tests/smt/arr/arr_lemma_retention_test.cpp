// The lazy-instantiation adaptor driven directly: a lemma that the engine
// deleted (retract_lemma) and that a later check finds again is handed out
// as permanent, so that it is not deleted and found a second time; lemmas
// found for the first time stay retractable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "arr_fixture.h"
#include "smt/arr/arr_solver.h"
#include "smt/arr/arr_solver_interface.h"
#include "smt/arr/lemma_reads.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

using namespace drev;

namespace {

using arr_test::Fixture;

// Runs complete checks until one queues nothing; the clauses handed out
// (literals sorted) with their flags.
std::map<std::vector<TLit>, std::pair<uint64_t, uint8_t>> drain(ArrSolverInterface &s)
{
    std::map<std::vector<TLit>, std::pair<uint64_t, uint8_t>> out;
    for (int round = 0; round < 20; ++round) {
        EXPECT_TRUE(s.check(false));
        if (!s.has_lemma()) break;
        while (s.has_lemma()) {
            std::vector<TLit> clause;
            TheoryLemmaInfo info = s.get_next_lemma(clause);
            std::sort(clause.begin(), clause.end());
            EXPECT_TRUE(out.insert({clause, {info.handle, info.flags}}).second) << "a lemma handed out twice";
        }
    }
    EXPECT_FALSE(s.has_lemma());
    return out;
}

} // namespace

TEST(ArrLemmaRetention, RetractedLemmasFoundAgainArePermanent)
{
    for (bool permanent_option : {false, true}) {
        Fixture f;
        f.config.theory.arr.permanent_lemma_inst = permanent_option;
        EufSolverInterface euf(f.config.theory.euf, &f.tm);
        ArrSolverInterface s(f.config.theory.arr, &f.tm, &euf);
        const Term *a = f.c("a", f.arr), *i = f.c("i", f.u), *j = f.c("j", f.u), *v = f.c("v", f.e),
                   *x = f.c("x", f.e);
        // x = read(write(a, i, v), j): a write lemma and a read-over-write lemma
        const Term *atom = f.tm.make_equal(x, f.tm.make_array_read(f.tm.make_array_write(a, i, v), j));
        euf.tell_atom(atom);
        s.tell_atom(atom);
        const auto first = drain(s);
        ASSERT_EQ(first.size(), 2u);
        const uint8_t fresh_flags = permanent_option ? 1 : 17;
        for (const auto &[clause, info] : first) EXPECT_EQ(info.second, fresh_flags);
        // the engine deletes one of them: only that one comes back, now for good
        const auto deleted = first.begin();
        s.retract_lemma(deleted->second.first);
        const auto second = drain(s);
        ASSERT_EQ(second.size(), 1u);
        EXPECT_EQ(second.begin()->first, deleted->first);
        EXPECT_EQ(second.begin()->second.second, 1);
        // the other one, deleted only now, comes back permanent as well
        s.retract_lemma(std::next(first.begin())->second.first);
        const auto third = drain(s);
        ASSERT_EQ(third.size(), 1u);
        EXPECT_EQ(third.begin()->first, std::next(first.begin())->first);
        EXPECT_EQ(third.begin()->second.second, 1);
    }
}

// A registered write holds its read at its own index in the table of reads
// (the write lemma's read, built as it stands: the term manager would
// resolve it into the element). After the term manager collected its
// garbage, a new write may take the id and the address of one that was
// freed, and must be registered with its own read, not the freed write's.
TEST(ArrLemmaRetention, OwnIndexReadsOfWritesMadeAfterAGarbageCollection)
{
    Fixture f;
    EufSolverInterface euf(f.config.theory.euf, &f.tm);
    ArrSolverInterface s(f.config.theory.arr, &f.tm, &euf);
    ASSERT_TRUE(f.config.theory.arr.auto_wr_lemma);
    arr::Solver *solver = s.array_solver();
    ASSERT_NE(solver, nullptr);
    const Term *a = f.c("a", f.arr), *i = f.c("i", f.u), *j = f.c("j", f.u), *k = f.c("k", f.u),
               *v = f.c("v", f.e), *w = f.c("w", f.e), *x = f.c("x", f.e);
    auto own_read_registered = [&](const Term *write) {
        const Term *own = arr::read_of_write(f.tm, write, write->get_arg(1));
        auto it = solver->reads_map().find(write);
        return it != solver->reads_map().end() && it->second.find(own) != it->second.end();
    };
    const Term *w1 = f.tm.make_array_write(a, i, v);
    const Term *atom1 = f.tm.make_equal(x, f.tm.make_array_read(w1, j));
    euf.tell_atom(atom1);
    solver->tell_atom(atom1);
    EXPECT_TRUE(own_read_registered(w1));
    solver->remove_atom(atom1);
    EXPECT_EQ(solver->reads_map().find(w1), solver->reads_map().end());
    // a told atom twice, removed once: the write keeps its read
    solver->tell_atom(atom1);
    solver->tell_atom(atom1);
    solver->remove_atom(atom1);
    EXPECT_TRUE(own_read_registered(w1));
    solver->remove_atom(atom1);
    for (int round = 0; round < 3; ++round) {
        f.tm.collect_garbage({a, i, j, k, v, w, x}, {}, {});
        // writes over other indices and elements, made after the collection
        const Term *index = round % 2 ? k : j, *element = round % 2 ? w : x;
        const Term *w2 = f.tm.make_array_write(a, index, element);
        const Term *atom2 = f.tm.make_equal(v, f.tm.make_array_read(w2, i));
        solver->tell_atom(atom2);
        EXPECT_TRUE(own_read_registered(w2)) << "round " << round;
        solver->remove_atom(atom2);
        EXPECT_EQ(solver->reads_map().find(w2), solver->reads_map().end()) << "round " << round;
    }
}
