// Equalities implied by every disjunct of a top-level disjunction: the
// shapes that imply one and those that do not, the size limits, a chain
// given from its far end, and every answer judged equivalent to its input
// by z3.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "preprocess_test_util.h"
#include "smt/preprocess/disjunct_equalities.h"
#include "smt/preprocess/toplevel_literals.h"

using namespace drev;
using namespace preprocess_test;

namespace {

// Builds integer formulas over named variables and one unary function f, then compares what comes
// back by pointer. Both the expected conjuncts and the ends shared by neighbouring links rely on
// the term manager giving the same term for the same construction: x(1) made for link 0 must be
// the x(1) of link 1.
struct DisjunctFixture : ::testing::Test {
    Fixture fx;
    // The members below are initialized in declaration order and each uses an earlier one: tm
    // needs fx, ints needs tm, and f needs ints.
    TermManager &tm = fx.tm;
    const Type *ints = tm.get_int_type();
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({ints}, ints));
    const Term *p = fx.boolean("p");

    const Term *v(const std::string &name) { return fx.var(name, ints); }
    const Term *x(int i) { return v("x" + std::to_string(i)); }
    const Term *app(const Term *a)
    {
        TermManager::TermVector args{a};
        return tm.make_term(f, args);
    }
    const Term *eq(const Term *a, const Term *b) { return tm.make_equal(a, b); }
    // a = m = b
    const Term *path(const Term *a, const Term *m, const Term *b) { return tm.make_and(eq(a, m), eq(m, b)); }
    // link i: x_i = y_i = x_(i+1) or x_i = z_i = x_(i+1)
    const Term *link(int i)
    {
        const std::string k = std::to_string(i);
        // x_i = x_(i+1) is never written out; it follows in each disjunct by transitivity, through
        // a middle variable the other disjunct does not have.
        return tm.make_or(path(x(i), v("y" + k), x(i + 1)), path(x(i), v("z" + k), x(i + 1)));
    }
    // the same through f: f(x_i) = y_i, f(y_i) = x_(i+1), or with z_i
    const Term *f_link(int i)
    {
        const std::string k = std::to_string(i);
        const Term *y = v("y" + k), *z = v("z" + k);
        // The ends meet only once f(x_i) = x_i is known. For i = 0, f(x0) = x0 and f(x0) = y0 give
        // y0 = x0, so by congruence f(y0) = x0, and f(y0) = x1 gives x0 = x1. The z0 side runs the
        // same way.
        return tm.make_or(tm.make_and(eq(app(x(i)), y), eq(app(y), x(i + 1))),
                          tm.make_and(eq(app(x(i)), z), eq(app(z), x(i + 1))));
    }
    bool has_conjunct(const Term *formula, const Term *c)
    {
        std::vector<const Term *> cs;
        collect_toplevel_conjuncts(tm, formula, cs);
        return std::find(cs.begin(), cs.end(), c) != cs.end();
    }
};

TEST_F(DisjunctFixture, ImpliedEqualitiesJoinTheTopLevel)
{
    enum Expect { SAME, ADDS, FALSE };
    struct Case {
        std::string what;
        const Term *input;
        Expect expect;
        const Term *added = nullptr; // a conjunct the answer must have
    };
    const Term *x0 = x(0), *x1 = x(1), *y0 = v("y0"), *z0 = v("z0"), *w0 = v("w0");
    const Term *x0_x1 = eq(x0, x1);
    // Disjunction of n paths from x0 to x1 through m0 to m(n-1), nested to the left. wide(16)
    // starts with m0 and adds m1 to m15.
    auto wide = [&](int n) {
        const Term *d = path(x0, v("m0"), x1);
        for (int k = 1; k < n; ++k) d = tm.make_or(d, path(x0, v("m" + std::to_string(k)), x1));
        return d;
    };
    // A disjunct that cannot hold has no say: x0 = z0 = w0 with w0 different from x0 leaves only
    // the y0 path, and so does z0 different from x0 at the top level. Numerals join the ends when
    // they agree (3 and 3) and keep them apart when they differ (3 and 4). One disjunct that does
    // not link x0 to x1, such as p alone, is enough to leave the formula as it was.
    std::vector<Case> cases = {
        {"two paths", link(0), ADDS, x0_x1},
        {"three paths", tm.make_or(link(0), path(x0, w0, x1)), ADDS, x0_x1},
        {"negated conjunction", tm.make_not(tm.make_and(tm.make_not(path(x0, y0, x1)), tm.make_not(path(x0, z0, x1)))),
         ADDS, x0_x1},
        {"a Boolean beside the equalities", tm.make_or(tm.make_and(p, path(x0, y0, x1)), tm.make_and(tm.make_not(p), path(x0, z0, x1))),
         ADDS, x0_x1},
        {"through f, f(x0) = x0 known", tm.make_and(eq(app(x0), x0), f_link(0)), ADDS, x0_x1},
        {"through f alone", f_link(0), SAME},
        {"a path through a numeral", tm.make_or(path(x0, y0, x1), tm.make_and(eq(x0, fx.num(3)), eq(x1, fx.num(3)))),
         ADDS, x0_x1},
        {"two numerals", tm.make_or(path(x0, y0, x1), tm.make_and(eq(x0, fx.num(3)), eq(x1, fx.num(4)))), SAME},
        {"a path that contradicts itself",
         tm.make_or(path(x0, y0, x1), tm.make_and(eq(x0, z0), tm.make_and(eq(z0, w0), tm.make_not(eq(w0, x0))))), ADDS,
         x0_x1},
        {"a path that contradicts the top level", tm.make_and(tm.make_not(eq(z0, x0)), link(0)), ADDS, x0_x1},
        {"every path contradicts the top level", tm.make_and(tm.make_not(x0_x1), link(0)), FALSE},
        {"a path to another end", tm.make_or(path(x0, y0, x1), path(x0, z0, w0)), SAME},
        {"a path of one equality", tm.make_or(path(x0, y0, x1), eq(x0, z0)), SAME},
        {"a path without an equality", tm.make_or(path(x0, y0, x1), p), SAME},
        {"16 paths", wide(16), ADDS, x0_x1},
        {"17 paths (past the limit)", wide(17), SAME},
    };
    // A chain of 12 links through f given from its far end: each link
    // implies its equality only once the one before it is known.
    {
        const Term *chain = tm.get_true_term();
        // Counting down puts link 11 in first and link 0 last, with the fact that starts the chain
        // added after them all. Link 0 gives x1 = x0, hence f(x1) = x1, which link 1 needs, and so
        // on up to x12.
        for (int i = 11; i >= 0; --i) chain = tm.make_and(chain, f_link(i));
        chain = tm.make_and(chain, eq(app(x0), x0));
        cases.push_back({"12 links from the far end", tm.make_and(chain, tm.make_not(eq(x0, x(12)))), FALSE});
        // x11 = x12 depends on the eleven equalities before it, so finding it shows the whole
        // chain was followed.
        cases.push_back({"12 links from the far end, open", chain, ADDS, eq(x(11), x(12))});
    }
    Z3Batch z3(tm);
    for (const Case &c : cases) {
        const Term *out = add_disjunct_equalities(tm, c.input);
        switch (c.expect) {
        case SAME: EXPECT_EQ(out, c.input) << c.what << ": " << z3.text(out); break;
        case FALSE: EXPECT_EQ(out, tm.get_false_term()) << c.what << ": " << z3.text(out); break;
        case ADDS:
            EXPECT_NE(out, c.input) << c.what;
            if (c.added) {
                EXPECT_TRUE(has_conjunct(out, c.added)) << c.what << ": " << z3.text(out);
            }
            break;
        }
        // Full equivalence is asked for, not just equal satisfiability: no assignment may tell
        // input and answer apart, so an added equality has to follow from the input.
        z3.check({tm.make_not(tm.make_iff(c.input, out))}, "unsat", c.what);
    }
    // The checks of the answer's shape above hold without z3; only the equivalence queries need
    // it.
    if (drev::test::have_z3()) z3.run();
}

} // namespace
