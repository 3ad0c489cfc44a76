/*
 * Pins down the symbol families that TermManager creates on demand for bit-vectors, arrays and
 * floating point, along with its type queries. A make call derives the sizes from its arguments,
 * picks the one symbol for them and applies it; the tests then check the symbol's name, type and
 * tag and read the sizes back through the matching is_ recogniser. Names and error messages are
 * compared as whole strings, so rewording either breaks a test here. Out parameters of the
 * recognisers may be left out.
 */
#include "smt/terms/term_manager.h"

#include <gtest/gtest.h>

#include "test_util.h"

using namespace drev;
using drev::test::error_of;
using drev::test::raises_nested;

namespace {

struct FamiliesTest : ::testing::Test, drev::test::TmFixture {
    const Term *bv(const std::string &name, uint64_t w) { return var(name, tm.make_bv_type(w)); }
    const Term *fp(const std::string &name, uint64_t e, uint64_t m) { return var(name, tm.make_fp_type(e, m)); }
};

} // namespace

TEST_F(FamiliesTest, BitVectorSymbolsAndTerms)
{
    const Term *a = bv("a", 8);
    const Term *b = bv("b", 8);
    const Term *c = bv("c", 16);
    const Term *x = var("x", Int);

    const Term *sum = tm.make_bv_add(a, b);
    EXPECT_STREQ(sum->symbol->name, "`bvadd_8`");
    // A function type prints as the arrow, then the argument types, then the result type last: two
    // operands and a result, all 8 wide.
    EXPECT_EQ(sum->symbol->type->to_string(), "<->, <BitVec, 8, >, <BitVec, 8, >, <BitVec, 8, >, >");
    // The symbol depends on the width alone, not on the operands or their order; another width
    // gets another symbol.
    EXPECT_EQ(tm.make_bv_add(b, a)->symbol, sum->symbol);
    EXPECT_NE(tm.make_bv_add(c, c)->symbol, sum->symbol);
    uint64_t w = 0;
    EXPECT_TRUE(tm.is_bv_add(sum->symbol, &w));
    EXPECT_EQ(w, 8u);
    EXPECT_FALSE(tm.is_bv_sub(sum->symbol));
    EXPECT_FALSE(tm.is_bv_add(a->symbol));
    EXPECT_EQ(tm.symbol_tag(sum->symbol), SymbolTag::BV_ADD);

    // The first operand fixes the width, so the second is the one reported. The name in brackets
    // is the method that was called.
    EXPECT_EQ(error_of([&] { tm.make_bv_add(a, c); }),
              "type error. term c has type <BitVec, 16, >, but <BitVec, 8, > was expected. (make_bv_add)");
    EXPECT_EQ(tm.make_bv_ult(a, b)->get_type(), Bool);
    // bv_comp yields a one-bit vector, unlike the orderings such as bv_ult, which yield Bool.
    EXPECT_EQ(tm.make_bv_comp(a, b)->get_type(), tm.make_bv_type(1));
    EXPECT_EQ(tm.make_int_fromubv(a)->get_type(), Int);
    EXPECT_STREQ(tm.make_int_fromsbv(a)->symbol->name, "`sbv2int_8`");

    // The three wordings of the "not a bit-vector" errors.
    EXPECT_EQ(error_of([&] { tm.make_bv_not(x); }), "type error. term xis not a bit-vector");
    EXPECT_EQ(error_of([&] { tm.make_bv_rotate_left(1, x); }), "type error. term xis not a bit-vector");
    EXPECT_EQ(error_of([&] { tm.make_bv_and(x, a); }), "type error. term x is not a bit vector");
    EXPECT_EQ(error_of([&] { tm.make_int_fromubv(x); }), "type error. term x is not a bit vector");
    EXPECT_EQ(error_of([&] { tm.make_bv_concat(a, x); }), "type error. term x is not  a bit vector");
    EXPECT_TRUE(raises_nested<TermManager::error>([&] { tm.make_bv_concat(a, x); }));

    // The name and the out parameters give the operand widths from left to right, 4 then 8, and
    // the result is their sum, 12.
    const Term *cat = tm.make_bv_concat(bv("n", 4), a);
    EXPECT_STREQ(cat->symbol->name, "`bvconcat_4_8`");
    EXPECT_EQ(cat->get_type(), tm.make_bv_type(12));
    uint64_t w1 = 0, w2 = 0;
    EXPECT_TRUE(tm.is_bv_concat(cat->symbol, &w1, &w2));
    EXPECT_EQ(w1, 4u);
    EXPECT_EQ(w2, 8u);

    // Both ends of the range are included, so the width is msb - lsb + 1: 7 to 4 gives 4 bits and
    // 7 to 7 gives one. The name also ends in the width of the argument, 16.
    const Term *ex = tm.make_bv_extract(7, 4, c);
    EXPECT_STREQ(ex->symbol->name, "`bvextract_7_4_16`");
    EXPECT_EQ(tm.make_bv_extract(7, 7, a)->get_type(), tm.make_bv_type(1));
    uint64_t msb, lsb;
    EXPECT_TRUE(tm.is_bv_extract(ex->symbol, &msb, &lsb, &w));
    EXPECT_EQ(msb + lsb + w, 7u + 4u + 16u);
    // x is an Int, yet the complaint is about the range: 3 < 4 is rejected before the argument's
    // type is looked at.
    EXPECT_EQ(error_of([&] { tm.make_bv_extract(3, 4, x); }), "bv extraction of an empty range: [3:4]");
    EXPECT_FALSE(raises_nested<TermManager::error>([&] { tm.make_bv_extract(3, 4, x); }));
    // The highest bit of an 8-wide vector is 7, so an msb equal to the width is already too large.
    EXPECT_EQ(error_of([&] { tm.make_bv_extract(8, 0, a); }),
              "range too large in bv extraction. arg has width 8, but range is [8:0]");
    EXPECT_EQ(error_of([&] { tm.make_bv_extract(1, 0, x); }), "type error. term x is not a bit-vector");

    // Extending by zero bits is allowed and leaves the width at 8.
    const Term *sx = tm.make_bv_sign_extend(0, a);
    EXPECT_EQ(sx->get_type(), tm.make_bv_type(8));
    // The amount comes before the argument's width in the name, and the result is 3 + 8 = 11 wide.
    // Rotations report their amount first as well.
    EXPECT_STREQ(tm.make_bv_zero_extend(3, a)->symbol->name, "`bvzext_3_8`");
    EXPECT_EQ(tm.make_bv_zero_extend(3, a)->get_type(), tm.make_bv_type(11));
    uint64_t amount;
    EXPECT_TRUE(tm.is_bv_ror(tm.make_bv_rotate_right(5, a)->symbol, &amount, &w));
    EXPECT_EQ(amount, 5u);

    const Term *ib = tm.make_int_to_bv(8, x);
    EXPECT_STREQ(ib->symbol->name, "`int2bv_8`");
    EXPECT_TRUE(tm.is_int_to_bv(ib->symbol, &w));
    const Term *r = var("r", Real);
    EXPECT_EQ(error_of([&] { tm.make_int_to_bv(8, r); }),
              "type error. term r has type Real, but Int was expected. (make_int_to_bv)");
    // With checking off, the call that just failed on a Real goes through. It is switched back on
    // so that the lines after it run checked.
    tm.set_type_checking(false);
    EXPECT_NO_THROW(tm.make_int_to_bv(8, r));
    tm.set_type_checking(true);

    // A width is itself a simple type whose name is the decimal number; that is how it can be a
    // component of the BitVec type.
    EXPECT_EQ(tm.get_width_type(32)->name, "32");
    EXPECT_EQ(tm.make_bv_type(32), tm.make_bv_type(32));
}

TEST_F(FamiliesTest, EveryWidthFamilyNamesTagsAndRecognisers)
{
    // One row per binary operation whose only parameter is the width. A new operation of that
    // shape needs a row here, and is then also checked against all the others.
    struct Row {
        const Term *(TermManager::*make)(const Term *, const Term *);
        bool (TermManager::*is)(const Symbol *, uint64_t *) const;
        const char *name;
        SymbolTag tag;
    } rows[] = {
        {&TermManager::make_bv_and, &TermManager::is_bv_and, "`bvand_8`", SymbolTag::BV_AND},
        {&TermManager::make_bv_or, &TermManager::is_bv_or, "`bvor_8`", SymbolTag::BV_OR},
        {&TermManager::make_bv_xor, &TermManager::is_bv_xor, "`bvxor_8`", SymbolTag::BV_XOR},
        {&TermManager::make_bv_ult, &TermManager::is_bv_ult, "`bvult_8`", SymbolTag::BV_ULT},
        {&TermManager::make_bv_slt, &TermManager::is_bv_slt, "`bvslt_8`", SymbolTag::BV_SLT},
        {&TermManager::make_bv_ule, &TermManager::is_bv_ule, "`bvule_8`", SymbolTag::BV_ULE},
        {&TermManager::make_bv_sle, &TermManager::is_bv_sle, "`bvsle_8`", SymbolTag::BV_SLE},
        {&TermManager::make_bv_comp, &TermManager::is_bv_comp, "`bvcomp_8`", SymbolTag::BV_COMP},
        {&TermManager::make_bv_add, &TermManager::is_bv_add, "`bvadd_8`", SymbolTag::BV_ADD},
        {&TermManager::make_bv_sub, &TermManager::is_bv_sub, "`bvsub_8`", SymbolTag::BV_SUB},
        {&TermManager::make_bv_mul, &TermManager::is_bv_mul, "`bvmul_8`", SymbolTag::BV_MUL},
        {&TermManager::make_bv_udiv, &TermManager::is_bv_udiv, "`bvudiv_8`", SymbolTag::BV_UDIV},
        {&TermManager::make_bv_sdiv, &TermManager::is_bv_sdiv, "`bvsdiv_8`", SymbolTag::BV_SDIV},
        {&TermManager::make_bv_urem, &TermManager::is_bv_urem, "`bvurem_8`", SymbolTag::BV_UREM},
        {&TermManager::make_bv_srem, &TermManager::is_bv_srem, "`bvsrem_8`", SymbolTag::BV_SREM},
        {&TermManager::make_bv_lshl, &TermManager::is_bv_lshl, "`bvlshl_8`", SymbolTag::BV_LSHL},
        {&TermManager::make_bv_lshr, &TermManager::is_bv_lshr, "`bvlshr_8`", SymbolTag::BV_LSHR},
        {&TermManager::make_bv_ashr, &TermManager::is_bv_ashr, "`bvashr_8`", SymbolTag::BV_ASHR},
    };
    const Term *a = bv("a", 8);
    for (const Row &row : rows) {
        const Term *t = (tm.*row.make)(a, a);
        EXPECT_STREQ(t->symbol->name, row.name);
        EXPECT_EQ(tm.symbol_tag(t->symbol), row.tag);
        uint64_t w = 0;
        EXPECT_TRUE((tm.*row.is)(t->symbol, &w)) << row.name;
        EXPECT_EQ(w, 8u);
        // Each recogniser must accept its own symbol and no other, so exactly one of them may say
        // yes. The null pointer stands for a caller that does not want the width.
        int hits = 0;
        for (const Row &other : rows) {
            hits += (tm.*other.is)(t->symbol, nullptr);
        }
        EXPECT_EQ(hits, 1) << row.name;
    }
    // These take one operand, and some an amount too, so they do not fit the row's function type
    // and are checked one by one.
    EXPECT_TRUE(tm.is_bv_not(tm.make_bv_not(a)->symbol));
    EXPECT_TRUE(tm.is_bv_neg(tm.make_bv_neg(a)->symbol));
    EXPECT_TRUE(tm.is_bv_rol(tm.make_bv_rotate_left(2, a)->symbol));
    EXPECT_TRUE(tm.is_bv_sext(tm.make_bv_sign_extend(2, a)->symbol));
    EXPECT_TRUE(tm.is_int_from_ubv(tm.make_int_fromubv(a)->symbol));
    EXPECT_TRUE(tm.is_int_from_sbv(tm.make_int_fromsbv(a)->symbol));
}

TEST_F(FamiliesTest, ArraySymbolsAndTerms)
{
    const Type *arr = tm.make_array_type(Int, Real);
    const Term *a = var("a", arr);
    const Term *i = var("i", Int);
    const Term *v = var("v", Real);
    const Term *rd = tm.make_array_read(a, i);
    // Index and element type are both part of the name; Int and Real appear as int and rat, while
    // other types use their printed form, as in `read_<BitVec, 32, >_S`.
    EXPECT_STREQ(rd->symbol->name, "`read_int_rat`");
    EXPECT_EQ(rd->get_type(), Real);
    const Term *wr = tm.make_array_write(a, i, v);
    EXPECT_STREQ(wr->symbol->name, "`write_int_rat`");
    EXPECT_EQ(wr->get_type(), arr);
    const Term *cst = tm.make_array_const(arr, v);
    EXPECT_STREQ(cst->symbol->name, "`const_int_rat`");
    EXPECT_EQ(cst->get_type(), arr);
    for (auto check : {&TermManager::is_array_read, &TermManager::is_array_write, &TermManager::is_array_const}) {
        const Type *index = nullptr, *element = nullptr;
        // Maps the member pointer back to the symbol made for it, so one loop body covers read,
        // write and const.
        const Symbol *s = check == &TermManager::is_array_read    ? rd->symbol
                          : check == &TermManager::is_array_write ? wr->symbol
                                                                  : cst->symbol;
        EXPECT_TRUE((tm.*check)(s, &index, &element));
        EXPECT_EQ(index, Int);
        EXPECT_EQ(element, Real);
    }
    EXPECT_FALSE(tm.is_array_read(wr->symbol));
    const Type *S = tm.get_simple_type("S");
    EXPECT_STREQ(tm.make_array_read_symbol(tm.make_bv_type(32), S)->name, "`read_<BitVec, 32, >_S`");
    EXPECT_EQ(error_of([&] { tm.make_array_read(i, i); }), "type error. term i is not an array");
    // make_array_const is given the array type itself, so this error names a type where
    // make_array_read names a term.
    EXPECT_EQ(error_of([&] { tm.make_array_const(Int, v); }), "type error. type Int is not an array");
    // v is a proper element here, but as an index it is a Real where Int is needed.
    EXPECT_EQ(error_of([&] { tm.make_array_write(a, v, v); }),
              "type error. term v has type Real, but Int was expected. (make_array_write)");
    const Type *I = nullptr, *E = nullptr;
    EXPECT_TRUE(tm.is_array_type(arr, &I, &E));
    EXPECT_FALSE(tm.is_array_type(Int));
}

TEST_F(FamiliesTest, FloatingPointSymbolsAndTerms)
{
    const Term *x = fp("x", 8, 24);
    const Term *y = fp("y", 8, 24);
    // The rounding mode is an ordinary term passed as the first operand, which is why FPRounding
    // leads the argument types of fp_add.
    const Term *r = tm.make_fprounding_even();
    const Term *n = var("n", Int);

    const Term *sum = tm.make_fp_add(r, x, y);
    EXPECT_STREQ(sum->symbol->name, "`fpadd_8_24`");
    EXPECT_EQ(sum->symbol->type->to_string(), "<->, FPRounding, <FP, 8:24, >, <FP, 8:24, >, <FP, 8:24, >, >");
    EXPECT_EQ(tm.make_fp_add(r, y, x)->symbol, sum->symbol);
    EXPECT_EQ(tm.make_fp_type(8, 24), tm.make_fp_type(8, 24));
    uint64_t e = 0, m = 0, e2 = 0, m2 = 0, w = 0;
    EXPECT_TRUE(tm.is_fp_add(sum->symbol, &e, &m));
    EXPECT_EQ(e, 8u);
    EXPECT_EQ(m, 24u);
    EXPECT_TRUE(tm.is_fp_type(x->get_type(), &e, &m));

    // Only the target format is passed in; the source format comes from x. The name and the out
    // parameters list the source first: 8, 24, then 11, 53.
    const Term *cast = tm.make_fp_cast(11, 53, r, x);
    EXPECT_STREQ(cast->symbol->name, "`fpcast__8_24_11_53`");
    EXPECT_EQ(cast->symbol->type->to_string(), "<->, FPRounding, <FP, 8:24, >, <FP, 11:53, >, >");
    EXPECT_TRUE(tm.is_fp_cast(cast->symbol, &e, &m, &e2, &m2));
    EXPECT_EQ(std::vector<uint64_t>({e, m, e2, m2}), std::vector<uint64_t>({8, 24, 11, 53}));

    const Term *tobv = tm.make_fp_to_bv(32, r, x);
    EXPECT_STREQ(tobv->symbol->name, "`fptobv__8_24_32`");
    EXPECT_TRUE(tm.is_fp_to_bv(tobv->symbol, &e, &m, &w));
    EXPECT_EQ(std::vector<uint64_t>({e, m, w}), std::vector<uint64_t>({8, 24, 32}));
    const Term *b32 = var("b", tm.make_bv_type(32));
    const Term *fromsbv = tm.make_fp_from_sbv(8, 24, r, b32);
    // Source before target again: the vector's width 32, then the float's 8 and 24. For fp_to_bv
    // the order is therefore the reverse, format first and width last.
    EXPECT_STREQ(fromsbv->symbol->name, "`fpfromsbv__32_8_24`");
    EXPECT_TRUE(tm.is_fp_from_sbv(fromsbv->symbol, &w, &e, &m));
    EXPECT_EQ(std::vector<uint64_t>({w, e, m}), std::vector<uint64_t>({32, 8, 24}));
    EXPECT_STREQ(tm.make_fp_from_ubv(8, 24, r, b32)->symbol->name, "`fpfromubv__32_8_24`");
    EXPECT_FALSE(tm.is_fp_from_sbv(tm.make_fp_from_ubv(8, 24, r, b32)->symbol));

    // The bit pattern takes one bit more than the two sizes together: 1 + 8 + 24 = 33. The way
    // back insists on exactly that width, so b32 is refused below.
    const Term *asbv = tm.make_fp_as_ieeebv(x);
    EXPECT_STREQ(asbv->symbol->name, "`fpasbv__8_24_33`");
    EXPECT_EQ(asbv->get_type(), tm.make_bv_type(33));
    const Term *b33 = var("c", tm.make_bv_type(33));
    EXPECT_STREQ(tm.make_fp_from_ieeebv(8, 24, b33)->symbol->name, "`fpfromieeebv__33_8_24`");
    EXPECT_EQ(error_of([&] { tm.make_fp_from_ieeebv(8, 24, b32); }),
              "type error. term b is not of the correct BV type");
    EXPECT_EQ(error_of([&] { tm.make_fp_neg(n); }), "type error. term n is not a FP");
    EXPECT_EQ(error_of([&] { tm.make_fp_add(r, x, n); }),
              "type error. term n has type Int, but <FP, 8:24, > was expected. (make_fp_add)");
    EXPECT_EQ(error_of([&] { tm.make_fp_from_ubv(8, 24, r, n); }), "type error. term n is not a BV");
    EXPECT_STREQ(tm.make_fp_isnan(tm.make_fp_neg(fp("d", 11, 52)))->symbol->name, "`fpisnan_11_52`");
    EXPECT_EQ(tm.make_fp_lt(x, y)->get_type(), Bool);

    const Term *modes[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf()};
    // Starting j after i compares each pair once, six in all.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            EXPECT_NE(modes[i], modes[j]);
        }
    }
    EXPECT_EQ(tm.make_fprounding_zero(), modes[1]);
    EXPECT_TRUE(tm.is_fprounding_plus_inf(modes[2]->symbol));
    EXPECT_TRUE(tm.is_fp_rounding_type(modes[3]->get_type()));
}

TEST_F(FamiliesTest, TypeRecognisersAndCardinality)
{
    Number n;
    EXPECT_TRUE(tm.get_type_cardinality(Bool, &n));
    EXPECT_EQ(n, Number(2));
    EXPECT_TRUE(tm.get_type_cardinality(tm.make_bv_type(8), &n));
    EXPECT_EQ(n, Number(256));
    EXPECT_TRUE(tm.get_type_cardinality(tm.get_fp_rounding_type(), &n));
    EXPECT_EQ(n, Number(4));
    // A marker value: for these types the call must return false and leave n alone.
    n = Number(7);
    for (const Type *t : {Int, Real, tm.make_array_type(Int, Int), tm.get_simple_type("S")}) {
        EXPECT_FALSE(tm.get_type_cardinality(t, &n));
    }
    EXPECT_EQ(n, Number(7));
    // Here false does not mean that n was left alone: it now holds 2^33, from the 33 bits of the
    // pattern. Callers have to go by the return value and not by whether n changed.
    EXPECT_FALSE(tm.get_type_cardinality(tm.make_fp_type(8, 24), &n));
    EXPECT_EQ(n, Number::pow2(33));
    // 2^100 does not fit a 64-bit integer, so the count must be computed in Number.
    EXPECT_TRUE(tm.get_type_cardinality(tm.make_bv_type(100), &n));
    EXPECT_EQ(n, Number::pow2(100));

    std::vector<const Type *> args;
    const Type *res = nullptr;
    EXPECT_FALSE(tm.is_function_type(Int));
    EXPECT_FALSE(tm.is_function_type(tm.make_bv_type(8)));
    // The arrow followed by a single type has a result but no arguments, and that does not count
    // as a function type.
    EXPECT_FALSE(tm.is_function_type(tm.get_universe()->get_compound_type({tm.get_application_type(), Int})));
    EXPECT_TRUE(tm.is_function_type(tm.get_int_plus_symbol()->type, &args, &res));
    EXPECT_EQ(args, (std::vector<const Type *>{Int, Int}));
    EXPECT_EQ(res, Int);

    EXPECT_EQ(tm.get_simple_type("Q", true), nullptr);
    // Asking twice shows that a lookup with true does not create the type as a side effect.
    EXPECT_EQ(tm.get_simple_type("Q", true), nullptr);
    const Type *q = tm.get_simple_type("Q");
    EXPECT_EQ(tm.get_simple_type("Q"), q);
    // Once forgotten, the name is unknown to lookups again.
    tm.forget_simple_type(q);
    EXPECT_EQ(tm.get_simple_type("Q", true), nullptr);

    TypeSet set;
    const Type *arr = tm.make_array_type(Int, tm.make_bv_type(8));
    TermManager::collect_types(arr, set);
    // Constructors and widths are types too, so the walk gathers the array type, its constructor,
    // Int, the 8-wide vector type, the BitVec constructor and the width 8.
    EXPECT_EQ(set.size(), 6u);
    for (const Type *t : {arr, tm.get_array_ctor(), Int, tm.make_bv_type(8), tm.get_bitvec_ctor(),
                          tm.get_width_type(8)}) {
        EXPECT_TRUE(set.contains(t));
    }
    // Collecting into a set that already holds them must add nothing.
    TermManager::collect_types(arr, set);
    EXPECT_EQ(set.size(), 6u);
}
