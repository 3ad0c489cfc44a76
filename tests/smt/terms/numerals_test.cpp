/*
 * Checks how TermManager builds numeral constants: rationals, bit-vector values and floating-point
 * bit patterns, with a symbol name that spells the value and, for the last two, the widths. The
 * tests build a term and read its value back through get_number, so name, type and stored value
 * are checked against one another. Equal numerals must be one shared term, which is why terms are
 * compared by pointer. Refused input is matched by its exact error text, and tests that switch
 * type checking off to lift those refusals switch it on again afterwards.
 */
#include "smt/terms/term_manager.h"

#include <gtest/gtest.h>

#include "test_util.h"

using namespace drev;
using drev::test::error_of;
using drev::test::raises_nested;

namespace {

struct NumeralsTest : ::testing::Test, drev::test::TmFixture {};

} // namespace

TEST_F(NumeralsTest, RationalNumerals)
{
    const Term *three = tm.make_number(Number(3));
    EXPECT_STREQ(three->symbol->name, "3");
    EXPECT_EQ(three->get_type(), Int);
    EXPECT_EQ(tm.make_number(Number(3)), three);
    Number v;
    EXPECT_TRUE(tm.get_number(three->symbol, &v));
    EXPECT_EQ(v, Number(3));
    EXPECT_TRUE(tm.is_interpreted(three->symbol));
    EXPECT_FALSE(tm.is_variable(three->symbol));
    EXPECT_EQ(tm.symbol_tag(three->symbol), SymbolTag::UNKNOWN);

    // The type follows the value: 1/2 is Real, while 4/2 reduces to 2 and so gives the same Int
    // term as Number(2).
    const Term *half = tm.make_number(Number(1, 2));
    EXPECT_STREQ(half->symbol->name, "1/2");
    EXPECT_EQ(half->get_type(), Real);
    EXPECT_EQ(tm.make_number(Number(-7))->get_type(), Int);
    EXPECT_EQ(tm.make_number(Number(4, 2)), tm.make_number(Number(2)));

    // A value far beyond the small form.
    Number big = Number::pow2(200) + Number(1);
    const Term *b = tm.make_number(big);
    EXPECT_EQ(tm.make_number(big), b);
    EXPECT_EQ(b->symbol->name, big.to_str());
}

TEST_F(NumeralsTest, BitVectorNumerals)
{
    // 255 is 2^8 - 1, the largest value that 8 bits can hold; 256 is refused below.
    const Term *t = tm.make_bv_number(Number(255), 8);
    EXPECT_STREQ(t->symbol->name, "255_8");
    EXPECT_EQ(t->get_type(), tm.make_bv_type(8));
    EXPECT_EQ(tm.make_bv_number(Number(255), 8), t);
    Number v;
    EXPECT_TRUE(tm.get_number(t->symbol, &v));
    EXPECT_EQ(v, Number(255));
    // Zero fits even in width 0, because the bound is value < 2^width and 2^0 is 1. By the same
    // rule 2^69 needs 70 bits, so it passes here and fails below with 69.
    EXPECT_NO_THROW(tm.make_bv_number(Number(0), 0));
    EXPECT_NO_THROW(tm.make_bv_number(Number::pow2(63) - Number(1), 64));
    EXPECT_NO_THROW(tm.make_bv_number(Number::pow2(63) - Number(1), 200));
    EXPECT_NO_THROW(tm.make_bv_number(Number::pow2(69), 70));

    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number(256), 8); }), "the number 256 doesn't fit in 8 bits");
    // raises_nested tells two kinds of failure apart: a value that is too large gives false here,
    // a negative one gives true below.
    EXPECT_FALSE(raises_nested<TermManager::error>([&] { tm.make_bv_number(Number(256), 8); }));
    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number::pow2(69), 69); }),
              "the number " + Number::pow2(69).to_str() + " doesn't fit in 69 bits");
    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number(1), 0); }), "the number 1 doesn't fit in 0 bits");
    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number(-1), 8); }),
              "can't make a bv number from a negative number: -1");
    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number(1, 2), 8); }),
              "can't make a bv number from a fractional number: 1/2");
    EXPECT_TRUE(raises_nested<TermManager::error>([&] { tm.make_bv_number(Number(-1), 8); }));
    tm.set_type_checking(false);
    // Without type checking the value is spelled into the name as it stands, sign and fraction
    // included.
    EXPECT_STREQ(tm.make_bv_number(Number(-1), 8)->symbol->name, "-1_8");
    EXPECT_STREQ(tm.make_bv_number(Number(1, 2), 8)->symbol->name, "1/2_8");
    tm.set_type_checking(true);
}

TEST_F(NumeralsTest, FloatingPointNumeralPatterns)
{
    // The number is the bit pattern, not the value: 1.0 has exponent field 127 and significand 0,
    // so 127 * 2^23 = 1065353216.
    const Term *one = tm.make_fp_number(Number(1065353216), 8, 23);
    EXPECT_STREQ(one->symbol->name, "1065353216_8_23");
    EXPECT_EQ(one->get_type(), tm.make_fp_type(8, 23));
    EXPECT_EQ(tm.make_fp_number(Number(1065353216), 8, 23), one);
    // The pattern has 1 + 8 + 23 = 32 bits, sign included, so 2^32 is the first number that is too
    // large.
    EXPECT_EQ(error_of([&] { tm.make_fp_number(Number::pow2(32), 8, 23); }),
              "the number 4294967296 doesn't fit in 32 bits");
    EXPECT_EQ(error_of([&] { tm.make_fp_number(Number(-1), 8, 23); }),
              "can't make a FP number from a negative number: -1");
    EXPECT_EQ(error_of([&] { tm.make_fp_number(Number(1, 3), 8, 23); }),
              "can't make a FP number from a fractional number: 1/3");
    // Only one NaN pattern per format: sign set, exponent all ones, significand 1.
    EXPECT_EQ(error_of([&] { tm.make_fp_number(Number(0x7FC00000L), 8, 23); }),
              "invalid bit pattern for IEEEFloat: 2143289344");
    EXPECT_TRUE(raises_nested<TermManager::error>([&] { tm.make_fp_number(Number(0x7FC00000L), 8, 23); }));
    EXPECT_NO_THROW(tm.make_fp_number(Number(0xFF800001L), 8, 23));
    // An infinity also has an exponent of all ones, but its significand is 0, so the NaN rule
    // doesn't apply.
    EXPECT_NO_THROW(tm.make_fp_number(Number(0x7F800000L), 8, 23)); // +inf
    tm.set_type_checking(false);
    EXPECT_NO_THROW(tm.make_fp_number(Number(0x7FC00000L), 8, 23));
    tm.set_type_checking(true);
}

TEST_F(NumeralsTest, NameTakenWithAnotherType)
{
    // Only the signature itself can put another symbol under a numeral name.
    tm.get_signature()->declare("5", Bool);
    tm.get_signature()->declare("7_8", Int);
    tm.get_signature()->declare("1_2_3", Int);
    // The message reports the type of the symbol that was found, not the type the numeral needs.
    EXPECT_EQ(error_of([&] { tm.make_number(Number(5)); }),
              "a symbol for 5 already exists, but it has the wrong type: Bool");
    EXPECT_EQ(error_of([&] { tm.make_bv_number(Number(7), 8); }),
              "a symbol for 7_8 already exists, but it has the wrong type: Int");
    EXPECT_EQ(error_of([&] { tm.make_fp_number(Number(1), 2, 3); }),
              "a symbol for 1_2_3 already exists, but it has the wrong type: Int");
    EXPECT_TRUE(raises_nested<TermManager::error>([&] { tm.make_number(Number(5)); }));
}

TEST_F(NumeralsTest, FloatingPointSpecialValuesAndRounding)
{
    const Term *nan = tm.make_fp_nan(8, 23);
    EXPECT_EQ(tm.make_fp_nan(8, 23), nan);
    Number bits;
    EXPECT_TRUE(tm.get_number(nan->symbol, &bits));
    EXPECT_EQ(bits, Number(0xFF800001L));
    Number plus, minus;
    tm.get_number(tm.make_fp_plus_inf(8, 23)->symbol, &plus);
    tm.get_number(tm.make_fp_minus_inf(8, 23)->symbol, &minus);
    EXPECT_EQ(plus, Number(0x7F800000L));
    // Minus infinity is 0xFF800000 and plus infinity 0x7F800000, so the difference is 2^31.
    EXPECT_EQ(minus - plus, Number::pow2(31)); // only the sign bit differs

    const Term *third_zero = tm.make_fp_from_rational(Number(1, 3), 8, 23, tm.make_fprounding_zero());
    tm.get_number(third_zero->symbol, &bits);
    // 1/3 has an endless binary significand. Rounding to zero cuts it off and ends in A; the part
    // cut off is more than half a unit, so rounding to nearest below goes up and ends in B.
    EXPECT_EQ(bits, Number(0x3EAAAAAAL));
    const Term *third_even = tm.make_fp_from_rational(Number(1, 3), 8, 23, tm.make_fprounding_even());
    tm.get_number(third_even->symbol, &bits);
    EXPECT_EQ(bits, Number(0x3EAAAAABL));
    EXPECT_EQ(third_even->get_type(), tm.make_fp_type(8, 23));
    // A variable has the right type but names no known rounding mode, so the conversion can't pick
    // one.
    const Term *r = var("r", tm.get_fp_rounding_type());
    EXPECT_EQ(error_of([&] { tm.make_fp_from_rational(Number(1, 3), 8, 23, r); }), "unsupported rounding mode: r");
    // A wide format goes through the general representation.
    const Term *wide = tm.make_fp_from_rational(Number(1), 15, 112, tm.make_fprounding_even());
    tm.get_number(wide->symbol, &bits);
    // For 1.0 the exponent field equals the bias, 2^14 - 1 for 15 bits, shifted above the 112
    // significand bits.
    EXPECT_EQ(bits, (Number::pow2(14) - Number(1)) * Number::pow2(112));
}
