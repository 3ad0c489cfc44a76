/*
 * Tests two operations on a TermManager: copying terms, symbols and types into another manager,
 * and collecting what no root reaches. The copy tests build in the fixture's tm and move the
 * result to dst; they compare by pointer inside one manager, where equal terms are one object, and
 * by printed text across managers. The garbage tests pass roots to collect_garbage, then check
 * table sizes, ids, name lookups and the epoch. Pointers to anything the roots do not reach must
 * not be used after that call. gtest builds a new fixture for each test, so names and ids do not
 * carry over.
 */
#include "smt/terms/term_manager.h"

#include <gtest/gtest.h>

#include "test_util.h"

using namespace drev;
using drev::test::error_of;

namespace {

struct CopyTest : ::testing::Test, drev::test::TmFixture {
    TermManager dst;

    // A term that touches every kind of symbol the copy has to rebuild.
    const Term *rich_term()
    {
        const Term *x = var("x", Int);
        const Term *r = var("r", Real);
        const Type *S = tm.get_simple_type("S");
        const Term *a = var("a", S);
        const Term *b = var("b", S);
        const Term *p = var("p", Bool);
        const Term *bv8 = var("v", tm.make_bv_type(8));
        const Term *f = var("q", tm.make_fp_type(8, 24));
        const Type *arr = tm.make_array_type(Int, tm.make_bv_type(8));
        const Term *m = var("m", arr);
        const Symbol *g = fun("g", {Int, S}, Real);
        TermManager::TermVector gargs{x, a};
        const Term *gx = tm.make_uninterpreted_function(g, gargs);

        // The parts must be well typed, so the widths have to add up. The concat is 16 wide and
        // the extract brings it back to 8. Zero-extending bv8 by 24 gives 32 bits, and an 8:23
        // float read as bits has 1 + 8 + 23 = 32, matching the fp_to_bv on the other side.
        // Sign-extending by 25 gives 33 = 1 + 8 + 24 for the 8:24 float.
        std::vector<const Term *> parts = {
            tm.make_leq(tm.make_plus(gx, r), tm.make_number(Number(3, 4))),
            tm.make_equal(a, b),
            tm.make_equal(tm.make_term_ite(p, x, tm.make_number(Number(5))), x),
            tm.make_int_modular_congruence(Number(7), x, x),
            tm.make_bv_ult(tm.make_bv_add(bv8, tm.make_bv_number(Number(5), 8)),
                           tm.make_bv_extract(7, 0, tm.make_bv_concat(bv8, bv8))),
            tm.make_equal(tm.make_array_read(tm.make_array_write(m, x, bv8), x),
                          tm.make_bv_rotate_left(3, tm.make_bv_not(bv8))),
            tm.make_equal(tm.make_array_const(arr, bv8), m),
            tm.make_fp_lt(tm.make_fp_add(tm.make_fprounding_zero(), f, tm.make_fp_number(Number(1065353216), 8, 24)),
                          tm.make_fp_cast(8, 24, tm.make_fprounding_even(), tm.make_fp_cast(11, 53, tm.make_fprounding_even(), f))),
            tm.make_equal(tm.make_fp_to_bv(32, tm.make_fprounding_zero(), f),
                          tm.make_fp_as_ieeebv(tm.make_fp_from_ubv(8, 23, tm.make_fprounding_zero(),
                                                                   tm.make_bv_zero_extend(24, bv8)))),
            tm.make_equal(tm.make_int_fromsbv(tm.make_int_to_bv(8, tm.make_floor(r))), x),
            tm.make_fp_isnan(tm.make_fp_from_ieeebv(8, 24, tm.make_bv_sign_extend(25, bv8))),
        };
        // Folds the parts into a left-nested conjunction, so each one is reachable from the single
        // term returned. The outer not makes that conjunction argument 0 of the result.
        const Term *t = parts[0];
        for (size_t i = 1; i < parts.size(); ++i) {
            t = tm.make_and(t, parts[i]);
        }
        return tm.make_not(t);
    }
};

} // namespace

TEST_F(CopyTest, RoundTripAndSharing)
{
    const Term *t = rich_term();
    const Term *c = dst.copy_term_from(&tm, t);
    EXPECT_EQ(drev::term_to_string(c), drev::term_to_string(t));
    // A second copy has to find the terms of the first one rather than build twins, so the
    // pointers are equal.
    EXPECT_EQ(dst.copy_term_from(&tm, t), c);
    // Back into the source manager: the very same term.
    EXPECT_EQ(tm.copy_term_from(&dst, c), t);
    // A third, fresh manager agrees too.
    TermManager third;
    EXPECT_EQ(drev::term_to_string(third.copy_term_from(&dst, c)), drev::term_to_string(t));

    EXPECT_EQ(c->get_arg(0)->symbol, dst.get_and_symbol());
    uint64_t w = 0;
    // The symbol is requested from dst directly; the copy used the same width-8 family, and the
    // recogniser must know it by its width.
    const Symbol *add = dst.make_bv_add_symbol(8);
    EXPECT_TRUE(dst.is_bv_add(add, &w));
    Number n;
    // Numerals are found by name: a rational as "3/4", a bit-vector numeral as value and width, so
    // 5 of width 8 is "5_8", apart from the integer 5 that rich_term also uses. Their values must
    // be readable in dst too, not just their names.
    const Symbol *three_quarters = dst.get_signature()->find("3/4");
    ASSERT_NE(three_quarters, nullptr);
    EXPECT_TRUE(dst.get_number(three_quarters, &n));
    EXPECT_EQ(n, Number(3, 4));
    const Symbol *five8 = dst.get_signature()->find("5_8");
    ASSERT_NE(five8, nullptr);
    EXPECT_TRUE(dst.get_number(five8, &n));
    EXPECT_EQ(n, Number(5));
    EXPECT_EQ(dst.get_signature()->find("x")->type, dst.get_int_type());
}

TEST_F(CopyTest, PresetMapAndBatches)
{
    const Term *x = var("x", Int);
    const Symbol *f = fun("f", {Int, Int}, Int);
    TermManager::TermVector args{x, x};
    const Term *fxx = tm.make_uninterpreted_function(f, args);
    const Term *e = dst.make_plus(dst.make_number(Number(1)), dst.make_number(Number(2)));
    TermMap preset;
    // A preset entry stands in for the copy of its key. When the walk meets x it takes e from the
    // map, so no symbol x is created in dst. The size check below shows that the call adds no
    // entries of its own to the caller's map.
    preset[x] = e;
    const Term *c = dst.copy_term_from_cached(&tm, fxx, &preset);
    EXPECT_STREQ(c->symbol->name, "f");
    EXPECT_EQ(c->get_arg(0), e);
    EXPECT_EQ(c->get_arg(1), e);
    EXPECT_EQ(dst.get_signature()->find("x"), nullptr); // never visited
    EXPECT_EQ(preset.size(), 1u);

    TermManager::TermVector out;
    const Term *y = var("y", Int);
    // Results come back in input order, and a repeated input keeps its own slot: fxx fills slots 0
    // and 2 with one pointer. The marks must all be false again afterwards.
    dst.copy_terms_from(&tm, {fxx, y, fxx}, out, true);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], out[2]);
    EXPECT_STREQ(out[1]->symbol->name, "y");
    for (bool b : dst.get_term_marks()) {
        EXPECT_FALSE(b);
    }

    std::vector<const Symbol *> syms;
    // One symbol of each sort: a declared function, a member of a width family and a builtin. The
    // last two must turn out to be the very symbols dst hands out itself.
    dst.copy_symbols_from(&tm, {f, tm.make_bv_mul_symbol(16), tm.get_or_symbol()}, syms);
    EXPECT_EQ(syms[1], dst.make_bv_mul_symbol(16));
    EXPECT_EQ(syms[2], dst.get_or_symbol());
    TermManager::TypeVector types;
    dst.copy_types_from(&tm, {tm.make_array_type(Int, tm.make_fp_type(11, 53)), tm.get_simple_type("U"), Bool}, types);
    EXPECT_EQ(types[0], dst.make_array_type(dst.get_int_type(), dst.make_fp_type(11, 53)));
    // The true argument makes this a pure lookup, so it succeeds only if the copy has already
    // registered U.
    EXPECT_EQ(types[1], dst.get_simple_type("U", true));
    EXPECT_EQ(types[2], dst.get_bool_type());
}

TEST_F(CopyTest, NameClashSurfacesInMakeTerm)
{
    const Term *x = var("x", Int);
    const Term *p = tm.make_leq(x, x);
    // Takes the name x in dst with another type. The copy ends up with this Bool symbol, and the
    // conflict shows only when it becomes an argument of the integer comparison, which is why the
    // message names `<=_int`.
    dst.make_symbol("x", dst.get_bool_type());
    EXPECT_EQ(error_of([&] { dst.copy_term_from(&tm, p); }),
              "type error. term x has type Bool, but Int was expected. (`<=_int`)");
}

namespace {

struct GcTest : ::testing::Test, drev::test::TmFixture {
    // Ids start at 1, so without gaps the next id is the size plus one: 2 terms give 3 and 20
    // symbols give 21. Adding a builtin symbol, term or type changes these numbers.
    void expect_only_builtins()
    {
        EXPECT_EQ(tm.get_term_table()->size(), 2u);
        EXPECT_EQ(tm.get_signature()->size(), 20u);
        EXPECT_EQ(tm.get_term_table()->next_id(), 3u);
        EXPECT_EQ(tm.get_signature()->next_id(), 21u);
        EXPECT_EQ(tm.get_universe()->next_id(), 9u);
    }
};

} // namespace

TEST_F(GcTest, NoRootsLeavesOnlyTheBuiltins)
{
    TermManager fresh;
    uint64_t fresh_types = fresh.get_universe()->size();
    const Term *x = var("x", Int);
    const Term *bv = var("b", tm.make_bv_type(8));
    tm.make_bv_add(bv, bv);
    tm.make_fp_neg(var("f", tm.make_fp_type(8, 24)));
    tm.make_equal(var("s", tm.get_simple_type("S")), var("t", tm.get_simple_type("S")));
    tm.make_int_modular_congruence(Number(4), x, x);
    tm.make_number(Number(12));
    tm.make_fresh_variable(Int);
    uint64_t epoch = tm.get_gc_epoch();
    tm.collect_garbage({}, {}, {});
    EXPECT_EQ(tm.get_gc_epoch(), epoch + 1);
    expect_only_builtins();
    EXPECT_EQ(tm.get_universe()->size(), fresh_types);
    EXPECT_EQ(tm.get_simple_type("S", true), nullptr);
    // Collecting again with nothing left to drop must leave the same state.
    tm.collect_garbage({}, {}, {});
    expect_only_builtins();
    // Everything can be made again, under the ids given out first.
    const Term *x2 = var("x", Int);
    EXPECT_EQ(x2->id, 3u);
    EXPECT_EQ(x2->symbol->id, 21u);
    EXPECT_STREQ(tm.make_bv_add(var("b", tm.make_bv_type(8)), var("c", tm.make_bv_type(8)))->symbol->name,
                 "`bvadd_8`");
}

TEST_F(GcTest, RootsKeptSymbolsAndTypes)
{
    const Term *x = var("x", Int);
    const Term *b = var("b", tm.make_bv_type(8));
    const Term *sum = tm.make_bv_add(b, tm.make_bv_number(Number(3), 8));
    const Term *dead = tm.make_bv_mul(b, b);
    const Symbol *mul = dead->symbol;
    (void)mul;
    const Term *n12 = tm.make_number(Number(12));
    const Term *n13 = tm.make_number(Number(13));
    (void)n13;
    const Symbol *kept = tm.make_symbol("k", Real);
    const Type *U = tm.get_simple_type("U");
    tm.get_simple_type("V");
    // sum keeps b, the numeral, their types and the `bvadd_8` symbol alive through its structure;
    // k and U survive only because they are listed. From here on x, dead, mul and n13 may not be
    // followed.
    tm.collect_garbage({sum, n12}, {kept}, {U});

    EXPECT_EQ(tm.make_bv_add(b, tm.make_bv_number(Number(3), 8)), sum);
    EXPECT_EQ(tm.make_number(Number(12)), n12); // the cache was emptied and refilled
    EXPECT_EQ(tm.get_signature()->find("k"), kept);
    EXPECT_EQ(tm.get_signature()->find("x"), nullptr);
    EXPECT_EQ(tm.get_signature()->find("13"), nullptr);
    EXPECT_EQ(tm.get_simple_type("U", true), U);
    EXPECT_EQ(tm.get_simple_type("V", true), nullptr);
    // The dropped family symbol left both maps; it is made anew.
    const Symbol *mul2 = tm.make_bv_mul_symbol(8);
    uint64_t w = 0;
    EXPECT_TRUE(tm.is_bv_mul(mul2, &w));
    EXPECT_EQ(w, 8u);
    Number v;
    const Term *n13b = tm.make_number(Number(13));
    EXPECT_TRUE(tm.get_number(n13b->symbol, &v));
    EXPECT_EQ(v, Number(13));
    // Ids continue after the largest survivor.
    uint64_t largest = 0;
    for (const Term *t : *tm.get_term_table()) {
        largest = std::max(largest, t->id);
    }
    EXPECT_EQ(tm.get_term_table()->next_id(), largest + 1);
    (void)x;
}

TEST_F(GcTest, EpochTellsCachesThatIdsAreReused)
{
    // A cache keyed by term id, as solver components keep them.
    HashMap<uint64_t, std::string> cache;
    uint64_t cache_epoch = tm.get_gc_epoch();
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    const Term *old = tm.make_plus(x, y);
    cache[old->id] = drev::term_to_string(old);
    uint64_t old_id = old->id;
    // old was made last, so dropping it moves the next id back to its own. If x and y are 3 and 4,
    // old was 5, and x * y now becomes 5 while the cache still holds the text of x + y under 5.
    tm.collect_garbage({x, y}, {}, {});
    const Term *fresh = tm.make_times(x, y);
    EXPECT_EQ(fresh->id, old_id); // the id is given out again...
    EXPECT_NE(tm.get_gc_epoch(), cache_epoch); // ...and the epoch says so
    if (tm.get_gc_epoch() != cache_epoch) {
        cache.clear();
    }
    EXPECT_FALSE(cache.contains(fresh->id));
}

TEST_F(GcTest, DeepChainIsMarkedCopiedAndPrinted)
{
    // Deep enough that a walk with one call frame per level would risk overflowing the stack.
    // Marking, copying, printing and substituting all have to get through this chain.
    const int depth = 500000;
    const Term *x = var("x", Int);
    const Term *one = tm.make_number(Number(1));
    const Term *t = x;
    for (int i = 0; i < depth; ++i) {
        t = tm.make_plus(t, one);
    }
    tm.make_times(x, x); // garbage
    tm.collect_garbage({t}, {}, {});
    EXPECT_EQ(tm.get_term_table()->size(), 2u + 2u + depth);

    TermManager dst;
    const Term *c = dst.copy_term_from(&tm, t);
    EXPECT_EQ(dst.get_term_table()->size(), tm.get_term_table()->size());
    std::string text = drev::term_to_string(c);
    // Each level wraps the text in 12 characters, the pattern with its inner term left out, and
    // the innermost x adds one: 500000 * 12 + 1 = 6000001.
    EXPECT_EQ(text.size(), size_t(depth) * std::string("(`+_int`  1)").size() + 1);
    EXPECT_EQ(text.substr(0, 12), "(`+_int` (`+");
    EXPECT_EQ(text.substr(text.size() - 6), " 1) 1)");
    EXPECT_EQ(tm.copy_term_from(&dst, c), t);
    const Term *s = tm.substitute(t, {x}, {one});
    EXPECT_EQ(s->get_arg(1), one);
    EXPECT_EQ(dst.term_to_string(c).substr(0, 9), "(`+_int` ");
}

TEST_F(CopyTest, SharedSubtermsAreRebuiltOnceThroughTheDestination)
{
    struct Count : TermSimplifier {
        int calls = 0;
        const Term *simplify(const Symbol *, std::vector<const Term *> &) override
        {
            ++calls;
            // Returning null declines to simplify, so the term is built as it stands and only the
            // count changes.
            return nullptr;
        }
    } count;
    const Term *x = var("x", Int);
    const Term *shared = tm.make_plus(x, x);
    const Term *t = tm.make_leq(tm.make_times(shared, shared), shared);
    dst.set_simplifier(&count);
    dst.set_simplification_enabled(true);
    const Term *c = dst.copy_term_from(&tm, t);
    // Without sharing, the three uses of the sum would cost three calls each, and with the product
    // and the comparison that makes 11 instead of 4.
    EXPECT_EQ(count.calls, 4); // x, the sum, the product, the comparison
    EXPECT_EQ(c->get_arg(1), c->get_arg(0)->get_arg(0));
    // count is a local while dst belongs to the fixture and outlives it, so it must be unhooked
    // before the body ends.
    dst.set_simplifier(nullptr);
}
