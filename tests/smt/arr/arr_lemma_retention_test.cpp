// The lazy-instantiation adaptor driven directly: a lemma that the engine
// deleted (retract_lemma) and that a later check finds again is handed out
// as permanent, so that it is not deleted and found a second time; lemmas
// found for the first time stay retractable.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "arr_fixture.h"
#include "smt/arr/arr_solver_interface.h"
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
