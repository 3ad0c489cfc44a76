// The value of a floating-point term from the values of its leaves: an
// operation over valued leaves folds to the numeral the software
// arithmetic gives, a predicate to its truth value; a leaf or a rounding
// mode without a value gives none; the term manager's simplification
// setting survives the evaluation.
#include <gtest/gtest.h>

#include <gmpxx.h>

#include "smt/fp/acdcl/fp_model_eval.h"
#include "smt/simplify/std_term_simplifier.h"

namespace drev::fp {
namespace {

struct EvalRig : ::testing::Test {
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    const uint64_t E = 8, M = 23;
    const Type *F = tm.make_fp_type(E, M);
    const Term *x = var("x"), *y = var("y");
    const Term *r = tm.make_constant(tm.make_symbol("r", tm.get_fp_rounding_type()));
    const Term *rne = tm.make_fprounding_even(), *rtz = tm.make_fprounding_zero();
    std::unordered_map<const Term *, IEEEFloat, TermIdHash> values;

    EvalRig() { tm.set_simplifier(&simplifier); }
    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, F)); }
    static IEEEFloat value(const char *q) { return IEEEFloat::from_rational(Number(mpq_class(q)), 8, 23, 0); }
    const Term *numeral(const IEEEFloat &v) { return tm.make_fp_number(v.get_bits(), E, M); }
};

TEST_F(EvalRig, OperationsFoldToTheSoftwareArithmetic)
{
    values.emplace(x, value("3/2"));
    values.emplace(y, value("1/3"));
    // 1/3 is not exact: the sum rounds, and the two modes give the two
    // neighbours of 11/6
    auto sum = [&](unsigned mode) {
        IEEEFloat a = value("3/2");
        a.set_rounding_mode(mode);
        a.add(value("1/3"));
        return numeral(a);
    };
    struct {
        const Term *term;
        const Term *expected;
    } cases[] = {
        {tm.make_fp_add(rne, x, y), sum(0)},
        {tm.make_fp_add(rtz, x, y), sum(1)},
        {tm.make_fp_mul(rne, x, x), numeral(value("9/4"))},
        {tm.make_fp_lt(y, x), tm.get_true_term()},
        {tm.make_fp_lt(tm.make_fp_add(rne, x, y), x), tm.get_false_term()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(tm.term_to_string(c.term));
        EXPECT_EQ(evaluate_in_model(tm, values, c.term), c.expected);
    }
    EXPECT_NE(evaluate_in_model(tm, values, cases[0].term), evaluate_in_model(tm, values, cases[1].term));
    // evaluation turns simplification on for itself only
    EXPECT_FALSE(tm.get_simplification_enabled());
}

TEST_F(EvalRig, MissingValuesGiveNone)
{
    values.emplace(x, value("1"));
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({F}, F));
    TermManager::TermVector args{x};
    const Term *fx = tm.make_uninterpreted_function(f, args);
    EXPECT_EQ(evaluate_in_model(tm, values, tm.make_fp_add(rne, x, y)), nullptr);
    EXPECT_EQ(evaluate_in_model(tm, values, tm.make_fp_add(rne, x, fx)), nullptr);
    // a rounding-mode variable takes its value from the rounding map only
    const Term *sum = tm.make_fp_add(r, x, x);
    EXPECT_EQ(evaluate_in_model(tm, values, sum), nullptr);
    std::unordered_map<const Term *, const Term *, TermIdHash> modes{{r, rtz}};
    EXPECT_EQ(evaluate_in_model(tm, values, sum, &modes), numeral(value("2")));
    // a valued term is its value whatever is below it
    values.emplace(fx, value("5"));
    EXPECT_EQ(evaluate_in_model(tm, values, tm.make_fp_add(rne, x, fx)), numeral(value("6")));
}

} // namespace
} // namespace drev::fp
