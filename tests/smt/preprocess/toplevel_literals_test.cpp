// Top-level literal propagation: the shapes of conjunction it sees through,
// contradictions it folds to false, and generated formulas of four logics
// (with literals planted at the top level) judged equivalent by z3.
#include <gtest/gtest.h>

#include "preprocess_test_util.h"
#include "smt/preprocess/toplevel_literals.h"

using namespace drev;
using namespace preprocess_test;

namespace {

struct LiteralFixture : ::testing::Test {
    Fixture fx;
    TermManager &tm = fx.tm;
    const Term *x = fx.bv("x", 8);
    const Term *y = fx.bv("y", 8);
    const Term *z = fx.bv("z", 8);
    const Term *p = fx.boolean("p");
    const Term *lt_xy = tm.make_bv_ult(x, y);
    const Term *lt_yz = tm.make_bv_slt(y, z);
    const Term *eq_xz = tm.make_equal(x, z);
};

TEST_F(LiteralFixture, FixedAtomsFoldTheOtherConjuncts)
{
    struct Case {
        const char *what;
        const Term *input;
        const Term *expected; // null: only equivalence is checked
    };
    const Term *f = tm.get_false_term();
    const Term *nlt = tm.make_not(lt_xy);
    const Case cases[] = {
        {"complement in a disjunction", tm.make_and(lt_xy, tm.make_or(nlt, tm.make_not(lt_yz))),
         tm.make_and(lt_xy, tm.make_not(lt_yz))},
        {"all disjuncts complemented", tm.make_and(tm.make_and(lt_xy, lt_yz), tm.make_or(nlt, tm.make_not(lt_yz))), f},
        {"negated literal", tm.make_and(nlt, tm.make_or(lt_xy, eq_xz)), tm.make_and(nlt, eq_xz)},
        {"literal and its negation", tm.make_and(lt_xy, tm.make_and(eq_xz, nlt)), f},
        {"under a negated disjunction", tm.make_not(tm.make_or(tm.make_not(lt_xy), tm.make_and(lt_xy, eq_xz))),
         tm.make_and(lt_xy, tm.make_not(eq_xz))},
        // a literal brought to the top by the first round fixes more in the second
        {"two rounds", tm.make_and(lt_xy, tm.make_and(tm.make_or(nlt, eq_xz), tm.make_or(tm.make_not(eq_xz), lt_yz))),
         nullptr},
        {"term-level condition", tm.make_and(lt_xy, tm.make_equal(tm.make_term_ite(lt_xy, x, y), z)),
         tm.make_and(lt_xy, eq_xz)},
        {"Boolean constant", tm.make_and(p, tm.make_or(tm.make_not(p), lt_xy)), tm.make_and(p, lt_xy)},
        {"no literal", tm.make_or(lt_xy, eq_xz), tm.make_or(lt_xy, eq_xz)},
        {"literal alone", lt_xy, lt_xy},
    };
    Z3Batch z3(tm);
    for (const Case &c : cases) {
        const Term *out = propagate_toplevel_literals(tm, c.input);
        if (c.expected) {
            EXPECT_EQ(out, c.expected) << c.what << ": " << z3.text(out);
        }
        z3.check({tm.make_not(tm.make_iff(c.input, out))}, "unsat", c.what);
    }
    if (drev::test::have_z3()) z3.run();
}

TEST_F(LiteralFixture, TwoRoundsReachTheEnd)
{
    // lt_xy makes eq_xz a top-level literal, which then fixes the last part.
    const Term *in = tm.make_and(lt_xy, tm.make_and(tm.make_or(tm.make_not(lt_xy), eq_xz),
                                                    tm.make_or(tm.make_not(eq_xz), lt_yz)));
    const Term *once = propagate_toplevel_literals(tm, in, 1);
    EXPECT_NE(once, propagate_toplevel_literals(tm, once, 1));
    const Term *out = propagate_toplevel_literals(tm, in);
    EXPECT_EQ(out, tm.make_and(tm.make_and(lt_xy, eq_xz), lt_yz)) << Z3Batch(tm).text(out);
}

TEST(ToplevelLiterals, GeneratedFormulasKeepTheirModels)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (Logic logic : {Logic::UF, Logic::LRA, Logic::LIA, Logic::BV}) {
        Fixture fx;
        Z3Batch z3(fx.tm);
        int changed = 0;
        for (unsigned seed = 1; seed <= 60; ++seed) {
            Generator gen(fx, logic, seed);
            // literals at the top, over atoms the rest of the formula may share
            const Term *in = gen.formula();
            for (int i = 0; i < 2; ++i) {
                const Term *a = gen.atom(1);
                const Term *l = gen.pick(2) ? a : fx.tm.make_not(a);
                const Term *other = gen.pick(2) ? a : fx.tm.make_not(a);
                in = fx.tm.make_and(l, fx.tm.make_and(in, fx.tm.make_or(other, gen.boolean(1))));
            }
            const Term *out = propagate_toplevel_literals(fx.tm, in);
            changed += out != in;
            z3.check({fx.tm.make_not(fx.tm.make_iff(in, out))}, "unsat",
                     std::string(logic_name(logic)) + " seed " + std::to_string(seed));
        }
        EXPECT_GT(changed, 20) << logic_name(logic);
        z3.run();
    }
}

} // namespace
