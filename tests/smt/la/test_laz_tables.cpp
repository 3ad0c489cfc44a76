// The integer layer's lookup tables: caching of numerals and constraint
// records, replacement of substitution entries and the tables' growth rule.
#include <gtest/gtest.h>

#include <sstream>

#include "smt/la/laz_tables.h"
#include "smt/terms/term_manager.h"

using namespace drev;

namespace {
struct Tables : ::testing::Test {
    TermManager tm;
    la::LinearTermMapper mapper{&tm};
    laz::LookupTables tables{&tm, &mapper};
};
} // namespace

TEST_F(Tables, NumeralsAreCachedByValue)
{
    const Term *a = tables.numeral_of(Number(3, 4));
    const Term *b = tables.numeral_of(Number(6, 8));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, tm.make_number(Number(3, 4)));
    EXPECT_EQ(tables.numeral_cache.size(), 1u);
    // The arbitrary-precision form of an equal value is the same key.
    Number big(3, 4);
    big.to_gmp();
    EXPECT_EQ(tables.numeral_of(big), a);
    EXPECT_EQ(tables.numeral_cache.size(), 1u);
    EXPECT_NE(tables.numeral_of(Number(-7)), a);
    EXPECT_EQ(tables.numeral_cache.size(), 2u);
    // The second request is answered from the table, not by the term
    // manager (which would give the numeral of 3/4 again).
    const Term *planted = tm.make_number(Number(99));
    tables.numeral_cache.find(Number(3, 4))->second = planted;
    EXPECT_EQ(tables.numeral_of(Number(3, 4)), planted);
}

TEST_F(Tables, ConstraintRecordsAreBuiltOnce)
{
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.get_int_type()));
    const Term *atom = tm.make_leq(x, tm.make_number(Number(5)));
    const int32_t id = mapper.register_literal(atom, false, nullptr, true);
    la::Constraint &c = tables.get_constraint(id);
    std::ostringstream os;
    os << c;
    EXPECT_EQ(os.str(), "1*x1 <= 5");
    // Later reads return the stored record itself, not a fresh translation.
    c.bound = Number(9);
    la::Constraint &again = tables.get_constraint(id);
    EXPECT_EQ(&again, &c);
    EXPECT_EQ(again.bound, Number(9));
    EXPECT_EQ(tables.constraint_cache.size(), 1u);
}

TEST_F(Tables, SubstitutionsAndExpansions)
{
    tables.record_substitution(4, 10);
    tables.record_substitution(4, 12);
    EXPECT_EQ(tables.substituted.size(), 1u);
    EXPECT_EQ(tables.substituted.find(4)->second, 12);
    EXPECT_TRUE(tables.expansions_of(12).empty());
    tables.expansions_of(12).push_back(3);
    EXPECT_EQ(tables.expansions_of(12), std::vector<int32_t>{3});
    tables.tightening_records[12] = laz::TighteningRecord{Number(2), {Number(-1, 2)}};
    laz::TighteningRecord copy = tables.tightening_records[12];
    EXPECT_EQ(copy.constant, Number(2));
    EXPECT_EQ(copy.multipliers, std::vector<Number>{Number(-1, 2)});
}

TEST_F(Tables, GrowthRule)
{
    for (int32_t i = 1; i <= 22; ++i) tables.record_substitution(i, i + 100);
    EXPECT_EQ(tables.substituted.bucket_count(), 31u);
    // 22 / 31 exceeds 0.7: the next insertion grows the table first.
    tables.record_substitution(23, 123);
    EXPECT_EQ(tables.substituted.bucket_count(), 73u);
    EXPECT_EQ(tables.substituted.size(), 23u);
}
