// The read-over-write search driven directly: a lemma for a write and a read
// names an index term that a read has, never a class representative that no
// read names, and a read whose index is in the write index's class gets no
// lemma (the write lemma settles it). Naming the representative made the
// lemma's reads depend on the merge order: a read of a at a term nobody read,
// and a new instance for every representative the class came to have.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "arr_fixture.h"
#include "smt/arr/arr_solver_interface.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/configuration.h"

using namespace drev;

namespace {

using arr_test::Fixture;

// True when t is s or has s among its subterms.
bool mentions(const Term *t, const Term *s)
{
    if (t == s) return true;
    for (uint64_t k = 0; k < t->get_arity(); ++k)
        if (mentions(t->get_arg(k), s)) return true;
    return false;
}

// The terms of both tests: b = store(a, i, v) and x = b[j], with index
// equalities that the test adds.
struct RowScene : Fixture {
    EufSolverInterface euf{config.theory.euf, &tm};
    ArrSolverInterface s{config.theory.arr, &tm, &euf};
    const Term *a = c("a", arr), *b = c("b", arr), *i = c("i", u), *j = c("j", u), *k = c("k", u),
               *m = c("m", u), *v = c("v", e), *x = c("x", e);
    const Term *w = tm.make_array_write(a, i, v);

    // Tells and asserts the two equalities above and the given ones, then
    // returns the read-over-write lemmas (two-literal clauses) of complete
    // checks until one queues nothing.
    std::vector<std::vector<TLit>> row_lemmas(std::vector<const Term *> atoms)
    {
        atoms.insert(atoms.begin(), {tm.make_equal(b, w), tm.make_equal(x, tm.make_array_read(b, j))});
        for (const Term *t : atoms) {
            euf.tell_atom(t);
            s.tell_atom(t);
        }
        for (const Term *t : atoms) EXPECT_TRUE(euf.assume_literal(make_tlit(t, false)));
        EXPECT_TRUE(euf.check(false));
        std::vector<std::vector<TLit>> out;
        for (int round = 0; round < 20 && s.check(false) && s.has_lemma(); ++round) {
            while (s.has_lemma()) {
                std::vector<TLit> clause;
                s.get_next_lemma(clause);
                if (clause.size() == 2) out.push_back(clause);
            }
        }
        return out;
    }
};

} // namespace

TEST(ArrRowIndex, LemmaNamesTheReadIndexNotTheClassRepresentative)
{
    // k = m first: the larger class of k and m survives the union with j's,
    // whichever side the equality names first
    for (bool flip : {false, true}) {
        RowScene f;
        const auto lemmas =
            f.row_lemmas({f.tm.make_equal(f.k, f.m), flip ? f.tm.make_equal(f.k, f.j) : f.tm.make_equal(f.j, f.k)});
        ASSERT_NE(f.euf.get_egraph()->find_representative(f.j), f.j) << "flip " << flip;
        ASSERT_EQ(lemmas.size(), 1u) << "flip " << flip;
        std::vector<const Term *> got;
        for (TLit l : lemmas[0]) {
            EXPECT_FALSE(tlit_negated(l));
            EXPECT_FALSE(mentions(tlit_atom(l), f.k) || mentions(tlit_atom(l), f.m))
                << f.tm.term_to_string(tlit_atom(l));
            got.push_back(tlit_atom(l));
        }
        std::vector<const Term *> want = {
            f.tm.make_equal(f.i, f.j),
            f.tm.make_equal(f.tm.make_array_read(f.a, f.j), f.tm.make_array_read(f.w, f.j))};
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "flip " << flip;
    }
}

TEST(ArrRowIndex, NoLemmaForAReadAtTheWriteIndexClass)
{
    // j = k and k = i: the read of b at j is the written element
    for (bool flip : {false, true}) {
        RowScene f;
        const auto lemmas = f.row_lemmas({flip ? f.tm.make_equal(f.k, f.j) : f.tm.make_equal(f.j, f.k),
                                          flip ? f.tm.make_equal(f.i, f.k) : f.tm.make_equal(f.k, f.i)});
        EXPECT_TRUE(lemmas.empty()) << "flip " << flip;
    }
}
