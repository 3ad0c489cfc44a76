/*
 * Checks how TermManager replaces subterms, given as two parallel lists, as a map, or as lists
 * with a cache kept between calls. Results are compared by pointer, since equal terms are shared.
 * The walks touch state that belongs to the manager, namely the type-checking switch and the term
 * marks, and the tests require it to be restored both after success and after an error.
 */
#include "smt/terms/term_manager.h"

#include <gtest/gtest.h>

#include "test_util.h"

using namespace drev;
using drev::test::error_of;

namespace {

// The fixture base is constructed before these members, so var and the types are ready for the
// initializers.
struct SubstitutionTest : ::testing::Test, drev::test::TmFixture {
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    const Term *r = var("r", Real);
};

} // namespace

TEST_F(SubstitutionTest, IsSimultaneous)
{
    const Term *sum = tm.make_plus(x, y);
    EXPECT_EQ(tm.substitute(sum, {x}, {y}), tm.make_plus(y, y));
    // Replacing one after the other would turn x + y into y + y and then x + x; the swap must give
    // y + x.
    EXPECT_EQ(tm.substitute(sum, {x, y}, {y, x}), tm.make_plus(y, x));
    EXPECT_EQ(tm.substitute(sum, {}, {}), sum);
    // The replacement is not substituted again.
    const Term *one = tm.make_number(Number(1));
    // The replacement x + 1 contains the key x, so entering it again would never end.
    const Term *x1 = tm.make_plus(x, one);
    const Term *t = tm.make_times(x, tm.make_plus(x, y));
    EXPECT_EQ(tm.substitute(t, {x}, {x1}), tm.make_times(x1, tm.make_plus(x1, y)));
    // A replaced term is not entered, even when its arguments are keys too.
    EXPECT_EQ(tm.substitute(sum, {sum, x}, {y, y}), y);
    // A term listed twice takes its last replacement.
    EXPECT_EQ(tm.substitute(sum, {x, x}, {one, y}), tm.make_plus(y, y));
}

TEST_F(SubstitutionTest, TypesAndErrors)
{
    const Term *rr = tm.make_plus(r, r);
    // Int for Real is fine; the rebuilt term keeps its symbol.
    const Term *xx = tm.substitute(rr, {r}, {x});
    EXPECT_EQ(xx->symbol, tm.get_rat_plus_symbol());
    EXPECT_EQ(xx->get_arg(0), x);
    // Only the narrower type may stand in for the wider one: Int for Real passes, Real for Int
    // doesn't.
    EXPECT_EQ(error_of([&] { tm.substitute(x, {x}, {r}); }), "substitution between terms of incompatible types");
    EXPECT_EQ(error_of([&] { tm.substitute(x, {x, y}, {y}); }), "Incompatible arguments to substitute");
    tm.set_type_checking(false);
    EXPECT_EQ(tm.substitute(x, {x}, {r}), r);
    tm.set_type_checking(true);

    TermMap map;
    map[x] = r;
    EXPECT_EQ(error_of([&] { tm.substitute_map(tm.make_plus(x, y), map, false, true); }),
              "substitution between terms of incompatible types");
    EXPECT_TRUE(tm.get_type_checking());
}

TEST_F(SubstitutionTest, SharedMarksAreLeftClearAlsoOnError)
{
    const Term *p = var("p", Bool);
    const Term *t = tm.make_and(p, tm.make_leq(x, tm.make_plus(x, y)));
    TermMap map;
    map[x] = y;
    EXPECT_EQ(tm.substitute_map(t, map, true, false), tm.make_and(p, tm.make_leq(y, tm.make_plus(y, y))));
    for (bool b : tm.get_term_marks()) {
        EXPECT_FALSE(b);
    }
    // The map now caches every visited subterm.
    EXPECT_EQ(map.find(p)->second, p);
    EXPECT_TRUE(map.contains(tm.make_plus(x, y)));

    // check_types refuses a Bool in place of an Int before the walk.
    TermMap bad;
    bad[y] = p;
    // With the manager's own checking off, the refusal can come only from the check_types
    // argument. The switch must still be off after the error.
    tm.set_type_checking(false);
    EXPECT_EQ(error_of([&] { tm.substitute_map(tm.make_plus(x, y), bad, true, true); }),
              "substitution between terms of incompatible types");
    EXPECT_FALSE(tm.get_type_checking());
    tm.set_type_checking(true);
    for (bool b : tm.get_term_marks()) {
        EXPECT_FALSE(b);
    }
}

TEST_F(SubstitutionTest, ErrorInsideWalkRestoresState)
{
    // Throws while a term is being rebuilt, so the error starts in the middle of the walk.
    struct Refuse : TermSimplifier {
        const Term *simplify(const Symbol *, std::vector<const Term *> &) override
        {
            throw TermManager::error("refused");
        }
    } refuse;
    const Term *t = tm.make_plus(tm.make_plus(x, y), y);
    tm.set_simplifier(&refuse);
    tm.set_simplification_enabled(true);
    TermMap map;
    map[x] = y;
    EXPECT_EQ(error_of([&] { tm.substitute_map(t, map, true, false); }), "refused");
    // The simplifier lives on this test's stack, so the manager must let go of it before the test
    // returns.
    tm.set_simplifier(nullptr);
    EXPECT_TRUE(tm.get_type_checking());
    for (bool b : tm.get_term_marks()) {
        EXPECT_FALSE(b);
    }
    EXPECT_EQ(map.size(), 1u); // the constant y failed first: no image was made
}

TEST_F(SubstitutionTest, CacheBuildsSharedSubtermsOnce)
{
    // Counts the terms the manager is asked to build; returning null lets it build each one as
    // usual.
    struct Count : TermSimplifier {
        int calls = 0;
        const Term *simplify(const Symbol *, std::vector<const Term *> &) override
        {
            ++calls;
            return nullptr;
        }
    } count;
    const Term *shared = tm.make_plus(x, y);
    const Term *a = tm.make_times(shared, x);
    const Term *b = tm.make_leq(shared, y);
    tm.set_simplifier(&count);
    tm.set_simplification_enabled(true);
    TermMap cache;
    // x is a key and needs no building, so (x + y) * x costs three calls.
    tm.substitute_cached(a, {x}, {y}, cache, true);
    int after_first = count.calls; // y, shared and a rebuilt
    EXPECT_EQ(after_first, 3);
    // The images of y and x + y come from the cache. They hold only for x replaced by y, so a
    // cache must not be reused with other lists.
    tm.substitute_cached(b, {x}, {y}, cache, true);
    EXPECT_EQ(count.calls, after_first + 1); // only b itself
    tm.set_simplifier(nullptr);
}
