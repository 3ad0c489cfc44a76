// Equalities of bit-vector slices cut at the slices the formula uses: the
// shapes that are cut (concatenations, extractions of concatenations,
// constants among the pieces, cuts that other extractions of a base make)
// and those left alone, the slices the cut equalities name, and every
// answer judged equivalent to its input by z3.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "preprocess_test_util.h"
#include "smt/preprocess/bv_slices.h"
#include "smt/preprocess/toplevel_literals.h"
#include "smt/utils/number.h"

using namespace drev;
using namespace preprocess_test;

namespace {

struct SliceFixture : ::testing::Test {
    Fixture fx;
    TermManager &tm = fx.tm;

    const Term *eq(const Term *a, const Term *b) { return tm.make_equal(a, b); }
    const Term *ext(uint64_t hi, uint64_t lo, const Term *t) { return tm.make_bv_extract(hi, lo, t); }
    const Term *cat(const Term *a, const Term *b) { return tm.make_bv_concat(a, b); }
    std::vector<const Term *> conjuncts(const Term *f)
    {
        std::vector<const Term *> cs;
        collect_toplevel_conjuncts(tm, f, cs);
        return cs;
    }
};

TEST_F(SliceFixture, EqualitiesOfSlicesAreCutWhereTheFormulaSlices)
{
    const Term *a = fx.bv("a", 64), *v = fx.bv("v", 64), *d = fx.bv("d", 16);
    const Term *x = fx.bv("x", 8), *y = fx.bv("y", 8), *z = fx.bv("z", 8), *w = fx.bv("w", 16);
    const Term *c = fx.bv("c", 4);
    struct Case {
        const char *what;
        const Term *input;
        bool cut;
        std::vector<const Term *> named;  // equalities the output holds at its top level
    };
    const Term *middle_differs = tm.make_not(eq(ext(47, 32, v), ext(31, 16, v)));
    const std::vector<Case> cases = {
        // a[63:16] = v[63:32] . d and a[47:0] = d . v[31:0]: the slices of
        // a and v at 16, 32 and 48 meet in both
        {"overlapping slices of one word",
         tm.make_and(middle_differs, tm.make_and(eq(ext(63, 16, a), cat(ext(63, 32, v), d)),
                                                 eq(ext(47, 0, a), cat(d, ext(31, 0, v))))),
         true,
         {eq(ext(31, 16, a), d), eq(ext(47, 32, a), d), eq(ext(31, 16, a), ext(31, 16, v)),
          eq(ext(47, 32, a), ext(47, 32, v)), eq(ext(63, 48, a), ext(63, 48, v)), eq(ext(15, 0, a), ext(15, 0, v))}},
        {"extraction across a concatenation", eq(ext(11, 4, cat(x, y)), z), true,
         {eq(ext(7, 4, y), ext(3, 0, z)), eq(ext(3, 0, x), ext(7, 4, z))}},
        {"a constant piece", eq(cat(x, tm.make_bv_number(Number(15), 8)), w), true,
         {eq(x, ext(15, 8, w))}},
        {"cuts of another extraction", tm.make_and(eq(cat(x, y), w), eq(ext(5, 2, x), c)), true,
         {eq(ext(1, 0, x), ext(9, 8, w)), eq(ext(5, 2, x), ext(13, 10, w)), eq(ext(7, 6, x), ext(15, 14, w)),
          eq(y, ext(7, 0, w))}},
        {"words without slices", eq(x, z), false, {}},
        {"aligned slices with no cut inside", eq(ext(7, 4, x), ext(3, 0, z)), false, {}},
    };
    Z3Batch z3(tm);
    for (const Case &k : cases) {
        const Term *out = slice_bv_equalities(tm, k.input);
        if (k.cut) {
            EXPECT_NE(out, k.input) << k.what;
        } else {
            EXPECT_EQ(out, k.input) << k.what << ": " << z3.text(out);
        }
        const std::vector<const Term *> top = conjuncts(out);
        for (const Term *n : k.named) {
            EXPECT_NE(std::find(top.begin(), top.end(), n), top.end()) << k.what << ": " << z3.text(n) << " in "
                                                                       << z3.text(out);
        }
        z3.check({tm.make_not(tm.make_iff(k.input, out))}, "unsat", k.what);
    }
    if (drev::test::have_z3()) z3.run();
}

} // namespace
