// A distinct over many terms kept as one term (TermManager::make_distinct,
// which the printers use so that its size stays that of its operands) means
// nothing to the search, which read it as a free predicate: three equal
// integers under it came out sat. The solver refuses it where it is
// asserted; its pairwise expansion is decided.
#include <gtest/gtest.h>

#include <stdexcept>

#include "smt/api/environment.h"

namespace {

using drev::Term;
using drev::TermManager;

TEST(DistinctTerm, OneTermDistinctIsRefusedAndItsExpansionDecided)
{
    drev::Configuration config;
    drev::Environment env(config);
    TermManager &tm = *env.get_term_manager();
    auto var = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, tm.get_int_type())); };
    const Term *x = var("x"), *y = var("y"), *z = var("z");
    env.assert_formula(tm.make_equal(x, y));
    env.assert_formula(tm.make_equal(y, z));
    // under a connective too, not only at the top
    const Term *inside = tm.make_and(tm.make_distinct({x, y, z}), tm.make_equal(x, z));
    for (const Term *f : {tm.make_distinct({x, y, z}), inside})
        EXPECT_THROW(env.assert_formula(f), std::exception);
    std::vector<const Term *> asserted;
    env.get_asserted_formulas(asserted);
    EXPECT_EQ(asserted.size(), 2u) << "a refused formula is not kept";
    EXPECT_EQ(env.solve(), 1) << "x = y = z alone is satisfiable";
    env.assert_formula(tm.expand_distinct(tm.make_distinct({x, y, z})));
    EXPECT_EQ(env.solve(), 0) << "x = y = z is not pairwise distinct";
}

} // namespace
