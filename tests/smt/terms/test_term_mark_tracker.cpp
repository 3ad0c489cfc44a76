// The visit-mark record of a term walk: a reset clears exactly the marks of
// the listed terms, and only when the marks are shared with later walks.
#include <gtest/gtest.h>

#include "smt/terms/term_manager.h"
#include "smt/terms/term_mark_tracker.h"
#include "smt/terms/term_walker.h"

using namespace drev;

namespace {

// The term manager's terms, whatever their ids, listed by fake id: the
// tracker reads nothing of a term but its id.
struct FakeTerms {
    std::vector<std::unique_ptr<uint64_t[]>> store;
    const Term *with_id(uint64_t id)
    {
        store.push_back(std::make_unique<uint64_t[]>(2));
        store.back()[0] = id;
        return reinterpret_cast<const Term *>(store.back().get());
    }
};

} // namespace

TEST(TermMarkTracker, ResetClearsExactlyTheListedTerms)
{
    FakeTerms f;
    const Term *t5 = f.with_id(5), *t32 = f.with_id(32), *t1 = f.with_id(1);
    TermBits bits;
    for (uint64_t b : {10u, 11u, 64u, 65u, 2u, 3u, 4u, 5u}) set_bit(bits, b);
    std::vector<const Term *> listed{t5, t32, t5};
    listed.reserve(16);
    TermMarkTracker own{false, &bits, &listed};
    own.reset();
    EXPECT_TRUE(test_bit(bits, 10) && test_bit(bits, 11) && test_bit(bits, 64));
    EXPECT_EQ(listed.size(), 3u);
    TermMarkTracker shared{true, &bits, &listed};
    shared.reset();
    for (uint64_t b : {10u, 11u, 64u, 65u}) EXPECT_FALSE(test_bit(bits, b)) << b;
    // id 1 (bits 2, 3) and id 2 (bits 4, 5) share word 0 with id 5: untouched
    for (uint64_t b : {2u, 3u, 4u, 5u}) EXPECT_TRUE(test_bit(bits, b)) << b;
    EXPECT_TRUE(listed.empty());
    EXPECT_GE(listed.capacity(), 16u);
    shared.reset();
    EXPECT_TRUE(test_bit(bits, 2));
    (void)t1;
}

// A walk over the term manager's shared marks hands them back clear, also
// when its visitor raises.
TEST(TermMarkTracker, WalksOverSharedMarksLeaveThemClear)
{
    TermManager tm;
    const Type *u = tm.get_simple_type("U");
    const Term *a = tm.make_constant(tm.make_symbol("a", u)), *b = tm.make_constant(tm.make_symbol("b", u));
    const Term *e = tm.make_equal(a, b);
    struct Visitor : TermDagVisitor {
        int finished = 0;
        bool raise = false;
        bool enter(const Term *) override { return false; }
        void finish(const Term *) override
        {
            if (raise) throw std::runtime_error("stop");
            ++finished;
        }
    };
    for (bool raise : {false, true}) {
        Visitor v;
        v.raise = raise;
        try {
            TermDagWalker w(v, &tm.get_term_marks());
            w.walk(e, false);
        } catch (const std::runtime_error &) {
            EXPECT_TRUE(raise);
        }
        for (const Term *t : {a, b, e}) {
            EXPECT_FALSE(test_bit(tm.get_term_marks(), 2 * t->get_id()));
            EXPECT_FALSE(test_bit(tm.get_term_marks(), 2 * t->get_id() + 1));
        }
        if (!raise) {
            EXPECT_EQ(v.finished, 3);
        }
    }
}
