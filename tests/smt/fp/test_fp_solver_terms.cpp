// Which floating-point atoms the bit-blasting solvers take, which terms are
// alien to them, and which formulas they decide alone (no term shared with
// another theory); everything else must be lowered before preprocessing, or
// one variable would get two unrelated encodings.
#include <gtest/gtest.h>

#include "smt/fp/fp_solver_terms.h"

namespace drev::fp {
namespace {

class FpSolverTermsTest : public ::testing::Test {
protected:
    TermManager tm;
    const Type *f32 = tm.make_fp_type(8, 23);
    const Term *x = var("x", f32), *y = var("y", f32);
    // A variable rounding mode, unlike the constant rne. With b and p, the fixture has a variable
    // of each sort the predicates must tell apart.
    const Term *r = var("r", tm.get_fp_rounding_type());
    const Term *b = var("b", tm.make_bv_type(8));
    const Term *p = var("p", tm.get_bool_type());
    const Term *rne = tm.make_fprounding_even();

    const Term *var(const char *name, const Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
};

TEST_F(FpSolverTermsTest, AtomsAndAlienTerms)
{
    const Term *sum = tm.make_fp_add(r, x, y);
    EXPECT_TRUE(is_fp_atom(tm, tm.make_fp_lt(sum, y)));
    EXPECT_TRUE(is_fp_atom(tm, tm.make_fp_isnan(x)));
    EXPECT_TRUE(is_fp_atom(tm, tm.make_equal(x, sum)));
    EXPECT_TRUE(is_fp_atom(tm, tm.make_equal(r, rne)));
    // The sort of the two sides decides, not what lies beneath: this equality contains x but
    // compares bit-vectors, so it is no floating-point atom. The rounding-mode equality above is
    // one.
    EXPECT_FALSE(is_fp_atom(tm, tm.make_equal(b, tm.make_fp_to_bv(8, rne, x))));
    EXPECT_FALSE(is_fp_atom(tm, p));

    EXPECT_FALSE(is_fp_alien_term(tm, x));
    EXPECT_FALSE(is_fp_alien_term(tm, sum));
    EXPECT_FALSE(is_fp_alien_term(tm, rne));
    EXPECT_FALSE(is_fp_alien_term(tm, tm.make_equal(x, y)));
    // A conversion is alien although its argument is floating point, because its result is a
    // bit-vector.
    EXPECT_TRUE(is_fp_alien_term(tm, tm.make_fp_to_bv(8, rne, x)));
    EXPECT_TRUE(is_fp_alien_term(tm, tm.make_fp_as_ieeebv(x)));
    // An equivalence is an equality between Booleans, so it is alien even with a floating-point
    // atom on one side.
    EXPECT_TRUE(is_fp_alien_term(tm, tm.make_iff(p, tm.make_fp_isnan(x))));
    EXPECT_TRUE(is_fp_alien_term(tm, b));
}

TEST_F(FpSolverTermsTest, FormulasTheSolversDecideAlone)
{
    const Term *lt = tm.make_fp_lt(tm.make_fp_mul(r, x, y), y);
    // The condition is itself a floating-point atom, so the solvers can encode the choice. The
    // case below with p as condition has the same shape and is refused, as p belongs to the
    // Boolean part.
    const Term *choice = tm.make_term_ite(tm.make_fp_isnan(y), x, y);
    // The result is floating point, but the argument b is a bit-vector that another theory could
    // also constrain. That makes any atom over it shared.
    const Term *from_bv = tm.make_fp_from_sbv(8, 23, rne, b);
    const Term *to_bv = tm.make_equal(b, tm.make_fp_to_bv(8, rne, x));
    struct Case {
        const char *what;
        const Term *formula;
        bool alone;
    } cases[] = {
        {"comparison under a free mode", lt, true},
        {"Boolean structure over atoms", tm.make_or(tm.make_not(lt), tm.make_fp_iszero(x)), true},
        {"an if-then-else on a floating-point condition", tm.make_fp_le(choice, x), true},
        {"no floating point", tm.make_equal(b, b), true},
        {"a bit-vector converted to floating point", tm.make_fp_lt(from_bv, x), false},
        {"floating point converted to a bit-vector", to_bv, false},
        {"either of them in a conjunction", tm.make_and(lt, to_bv), false},
        {"an if-then-else on a Boolean variable", tm.make_fp_le(tm.make_term_ite(p, x, y), x), false},
        {"the bits of a value", tm.make_equal(tm.make_fp_as_ieeebv(x), tm.make_bv_number(Number(0), 32)), false},
    };
    // The label is printed on failure, to tell which row of the table disagreed.
    for (const Case &c : cases) EXPECT_EQ(fp_formula_is_unshared(tm, c.formula), c.alone) << c.what;
    // the solvers' own guard names the shared subterm
    EXPECT_EQ(fp_unshared_violation(tm, tm.make_fp_lt(from_bv, x)), b);
    // Null means no violation, which agrees with the table accepting lt. For a refused formula the
    // answer is the offending subterm itself: b above, not the conversion around it.
    EXPECT_EQ(fp_unshared_violation(tm, lt), nullptr);
}

} // namespace
} // namespace drev::fp
