#include <algorithm>
#include <gtest/gtest.h>

#include "eval_util.h"
#include "smt/simplify/simplifiers.h"

using namespace drev;
using drev::test::SimplFixture;

namespace {

struct Simpl : ::testing::Test, SimplFixture {};

TEST_F(Simpl, RegistryRefusesSecondSimplifier)
{
    auto *extra = new termsimpl::AndSimpl;
    try {
        simp.register_simplifier(SymbolTag::AND, extra);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "simplification for SymbolTag::AND already registered");
    }
    delete extra;
}

TEST_F(Simpl, ConstantsAndEmptyArgumentsAreNotSimplified)
{
    std::vector<const Term *> none;
    EXPECT_EQ(simp.simplify(tm.make_symbol("k", Int), none), nullptr);
}

TEST_F(Simpl, ArgumentVectorIsLeftInCanonicalOrder)
{
    const Term *x = var("x", Bool), *y = var("y", Bool);
    std::vector<const Term *> args{y, x};
    const Term *r = tm.make_term(tm.get_and_symbol(), args);
    EXPECT_EQ(args, (std::vector<const Term *>{x, y}));
    EXPECT_EQ(r->get_arg(0), x);
    // A constant array reaches no functor and is built as given.
    const Type *arr = tm.make_array_type(Int, Int);
    const Term *c = tm.make_array_const(arr, num(1));
    EXPECT_TRUE(tm.is_array_const(c->get_symbol()));
    EXPECT_EQ(c->get_arg(0), num(1));
}

TEST_F(Simpl, BooleanConnectives)
{
    const Term *x = var("x", Bool), *y = var("y", Bool);
    const Term *nx = tm.make_not(x);
    const Term *T = tm.get_true_term(), *F = tm.get_false_term();
    EXPECT_EQ(tm.make_and(x, x), x);
    EXPECT_EQ(tm.make_or(x, nx), T);
    EXPECT_EQ(tm.make_or(nx, x), T);
    EXPECT_EQ(tm.make_and(x, nx), F);
    EXPECT_EQ(tm.make_iff(x, x), T);
    EXPECT_EQ(tm.make_iff(x, nx), F);
    EXPECT_EQ(tm.make_iff(F, x), nx);
    EXPECT_EQ(tm.make_iff(F, nx), x);
    EXPECT_EQ(tm.make_not(nx), x);
    EXPECT_EQ(tm.make_not(T), F);
    EXPECT_EQ(tm.make_and(y, x), tm.make_and(x, y));
    EXPECT_EQ(tm.make_and(y, x)->get_arg(0), x);
    const Term *a = var("a", Int), *b = var("b", Int);
    EXPECT_EQ(tm.make_term_ite(var("c", Bool), a, a), a);
    EXPECT_EQ(tm.make_term_ite(T, a, b), a);
}

TEST_F(Simpl, EqualCanonicalFormsAreOneTerm)
{
    const Term *x = var("x", Int), *y = var("y", Int);
    const Term *a = tm.make_leq(x, tm.make_plus(y, num(1)));
    const Term *b = tm.make_leq(tm.make_plus(x, tm.make_times(num(-1), y)), num(1));
    const Term *c = tm.make_leq(tm.make_plus(tm.make_times(num(2), x), tm.make_times(num(-2), y)), num(2));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(a->get_arg(1), num(1));
    EXPECT_EQ(tm.term_to_string(a->get_arg(0)), tm.term_to_string(tm.make_plus(x, tm.make_times(num(-1), y))));
}

TEST_F(Simpl, LinearRelations)
{
    const Term *x = var("x", Int), *y = var("y", Int), *z = var("z", Int);
    const Term *T = tm.get_true_term(), *F = tm.get_false_term();
    EXPECT_EQ(tm.make_equal(num(3), num(3)), T);
    EXPECT_EQ(tm.make_equal(num(3), num(4)), F);
    EXPECT_EQ(tm.make_leq(num(4), num(4)), T);
    EXPECT_EQ(tm.make_leq(num(5), num(4)), F);
    const Term *x5 = tm.make_equal(num(5), x);
    EXPECT_EQ(x5->get_arg(0), x);
    EXPECT_EQ(x5->get_arg(1), num(5));
    EXPECT_EQ(tm.make_equal(x, tm.make_number(Number(5, 2))), F);
    EXPECT_EQ(tm.make_equal(tm.make_plus(x, num(1)), num(3)), tm.make_equal(x, num(2)));
    // Integer tightening.
    EXPECT_EQ(tm.make_equal(tm.make_plus(tm.make_times(num(2), x), tm.make_times(num(2), y)), num(3)), F);
    const Term *t1 = tm.make_leq(tm.make_times(num(2), x), num(3));
    EXPECT_EQ(t1->get_arg(0), x);
    EXPECT_EQ(t1->get_arg(1), num(1));
    const Term *t2 = tm.make_leq(tm.make_times(num(-2), x), num(3));
    EXPECT_EQ(t2->get_arg(0), num(-1));
    EXPECT_EQ(t2->get_arg(1), x);
    EXPECT_EQ(tm.make_leq(tm.make_plus(x, tm.make_times(num(-1), x)), num(1)), T);
    const Term *yx = tm.make_leq(y, x);
    EXPECT_EQ(yx->get_arg(0), y);
    EXPECT_EQ(yx->get_arg(1), x);
    const Term *sum = tm.make_equal(x, tm.make_plus(y, z));
    EXPECT_EQ(sum->get_arg(1), num(0));
    // Congruences.
    EXPECT_EQ(tm.make_int_modular_congruence(Number(3), num(7), num(1)), T);
    EXPECT_EQ(tm.make_int_modular_congruence(Number(3), num(7), num(2)), F);
    const Term *c1 = tm.make_int_modular_congruence(Number(3), tm.make_plus(x, num(7)), num(1));
    EXPECT_EQ(c1->get_arg(0), x);
    EXPECT_EQ(c1->get_arg(1), num(0));
    const Term *c2 = tm.make_int_modular_congruence(Number(3), tm.make_times(num(-1), x), num(5));
    EXPECT_EQ(c2->get_arg(1), num(-2));
}

TEST_F(Simpl, SumsProductsFloor)
{
    const Term *x = var("x", Int), *y = var("y", Int);
    const Term *r = var("r", Real);
    EXPECT_EQ(tm.make_plus(num(0), x), x);
    EXPECT_EQ(tm.make_plus(num(2), num(3)), num(5));
    EXPECT_EQ(tm.make_plus(y, x)->get_arg(0), x);
    EXPECT_EQ(tm.make_times(num(0), x), num(0));
    EXPECT_EQ(tm.make_times(num(1), x), x);
    EXPECT_EQ(tm.make_times(x, num(2))->get_arg(0), num(2));
    EXPECT_EQ(tm.make_floor(x), x);
    EXPECT_EQ(tm.make_floor(tm.make_number(Number(7, 2))), num(3));
    EXPECT_EQ(tm.make_floor(tm.make_number(Number(-7, 2))), num(-4));
    const Term *half = tm.make_number(Number(1, 2));
    const Term *f = tm.make_floor(tm.make_plus(x, tm.make_plus(half, r)));
    EXPECT_EQ(f, tm.make_plus(x, tm.make_floor(tm.make_plus(half, r))));
    // A real sum of integer summands only: the floor is the sum itself.
    std::vector<const Term *> args{x, y};
    const Term *real_sum = tm.intern_term(tm.get_rat_plus_symbol(), args);
    EXPECT_EQ(tm.make_floor(real_sum), tm.make_plus(x, y));
}

TEST_F(Simpl, UninterpretedAndArrays)
{
    const Term *x = var("x", Int);
    const Symbol *f = tm.make_symbol("f", tm.make_function_type({Int}, Int));
    auto app = [&](const Term *a) {
        std::vector<const Term *> v{a};
        return tm.make_uninterpreted_function(f, v);
    };
    EXPECT_EQ(app(tm.make_plus(x, num(1))), app(tm.make_plus(num(1), x)));
    EXPECT_EQ(app(tm.make_plus(tm.make_times(num(2), x), tm.make_times(num(-1), x))), app(x));
    const Type *arr = tm.make_array_type(Int, Int);
    const Term *B = var("B", arr), *i = var("i", Int), *j = var("j", Int);
    const Term *c5 = tm.make_array_const(arr, num(5));
    EXPECT_EQ(tm.make_array_read(c5, i), num(5));
    const Term *v = var("v", Int), *w = var("w", Int), *u = var("u", Int);
    EXPECT_EQ(tm.make_array_write(tm.make_array_write(B, i, w), i, v), tm.make_array_write(B, i, v));
    EXPECT_EQ(tm.make_array_write(tm.make_array_write(tm.make_array_write(B, i, u), i, w), i, v),
              tm.make_array_write(B, i, v));
    const Term *kept = tm.make_array_write(tm.make_array_write(B, j, w), i, v);
    EXPECT_EQ(kept->get_arg(0)->get_arg(1), j);
    EXPECT_EQ(tm.make_array_write(c5, i, num(5)), c5);
    EXPECT_EQ(tm.make_array_write(B, i, tm.make_array_read(B, i)), B);
    // Array values.
    const Term *c0 = tm.make_array_const(arr, num(0));
    const Term *s1 = tm.make_array_write(tm.make_array_write(c0, num(1), num(5)), num(2), num(6));
    const Term *s2 = tm.make_array_write(tm.make_array_write(c0, num(2), num(6)), num(1), num(5));
    EXPECT_EQ(tm.make_equal(s1, s2), tm.get_true_term());
    EXPECT_EQ(tm.make_equal(tm.make_array_write(c0, num(1), num(5)), tm.make_array_write(c0, num(2), num(5))),
              tm.get_false_term());
    EXPECT_TRUE(termsimpl::is_value_term(tm, s1, false));
    EXPECT_FALSE(termsimpl::is_value_term(tm, tm.make_array_write(c0, i, num(5)), false));
}

// A read passes down the stores whose index its own differs from by the
// terms alone and takes the element of a store at an index equal to its own
// the same way: numerals of different values, and one base plus constants
// (over 32-bit vectors modulo 2^32, nested additions and the numeral on
// either side; over integers the canonical sum). It stops at the first
// store it cannot decide.
TEST_F(Simpl, ReadsPassStoresAtIndicesToldApart)
{
    const Type *w32 = tm.make_bv_type(32), *b8 = tm.make_bv_type(8);
    const Type *barr = tm.make_array_type(w32, b8), *iarr = tm.make_array_type(Int, Int);
    const Term *M = var("M", barr), *B = var("B", iarr);
    const Term *p = var("p", w32), *q = var("q", w32), *i = var("i", Int), *j = var("j", Int);
    const Term *u = var("u", b8), *v = var("v", b8), *e = var("e", Int), *g = var("g", Int);
    auto n32 = [&](uint64_t k) { return tm.make_bv_number(Number(k), 32); };
    auto add = [&](const Term *x, const Term *y) { return tm.make_bv_add(x, y); };
    auto st = [&](const Term *a, const Term *k, const Term *x) { return tm.make_array_write(a, k, x); };
    auto rd = [&](const Term *a, const Term *k) { return tm.make_array_read(a, k); };
    // the raw read, as the term manager would build it without the rule
    auto raw = [&](const Term *a, const Term *k) {
        tm.set_simplification_enabled(false);
        const Term *r = tm.make_array_read(a, k);
        tm.set_simplification_enabled(true);
        return r;
    };
    auto rawst = [&](const Term *a, const Term *k, const Term *x) {
        tm.set_simplification_enabled(false);
        const Term *r = tm.make_array_write(a, k, x);
        tm.set_simplification_enabled(true);
        return r;
    };
    const Term *K5 = tm.make_array_const(iarr, num(5));
    const struct {
        const char *name;
        const Term *read, *expected;
    } cases[] = {
        {"numerals apart", rd(st(M, n32(1), v), n32(2)), rd(M, n32(2))},
        {"numeral equal below another", rd(st(st(M, n32(2), u), n32(1), v), n32(2)), u},
        {"variable index undecided", rd(st(M, p, v), n32(1)), raw(st(M, p, v), n32(1))},
        {"stops at the first undecided", rd(st(st(M, n32(1), u), q, v), n32(2)), raw(st(st(M, n32(1), u), q, v), n32(2))},
        {"passes down to the undecided", rd(st(st(M, q, u), n32(1), v), n32(2)), raw(st(M, q, u), n32(2))},
        {"offsets apart", rd(st(M, add(p, n32(1)), v), add(p, n32(2))), rd(M, add(p, n32(2)))},
        {"base against an offset", rd(st(M, p, v), add(n32(3), p)), rd(M, add(n32(3), p))},
        {"nested offsets equal", rd(st(M, add(p, n32(2)), v), add(n32(1), add(p, n32(1)))), v},
        {"offsets equal past the wrap", rd(st(M, add(p, n32(4294967295)), v), add(add(p, n32(1)), n32(4294967294))), v},
        {"offsets apart past the wrap", rd(st(M, add(p, n32(4294967295)), v), add(p, n32(1))), rd(M, add(p, n32(1)))},
        {"two bases undecided", rd(st(M, add(p, n32(1)), v), add(q, n32(2))), raw(st(M, add(p, n32(1)), v), add(q, n32(2)))},
        {"integer numerals", rd(st(st(B, num(3), e), num(1), g), num(3)), e},
        {"integer offsets apart", rd(st(B, tm.make_plus(i, num(1)), e), tm.make_plus(num(2), i)), rd(B, tm.make_plus(i, num(2)))},
        {"integer offsets equal", rd(st(B, tm.make_plus(i, num(1)), e), tm.make_plus(num(1), i)), e},
        {"integer bases undecided", rd(st(B, j, e), tm.make_plus(i, num(1))), raw(st(B, j, e), tm.make_plus(i, num(1)))},
        {"down to a constant array", rd(st(st(K5, num(1), e), num(2), g), num(7)), num(5)},
    };
    for (const auto &c : cases) EXPECT_EQ(c.read, c.expected) << c.name << ": " << tm.term_to_string(c.read);
    // A store of what the array holds at its index already, by the same
    // terms, is the array itself; a store that may change an element stays.
    const Term *ra2 = rd(M, n32(2));
    const struct {
        const char *name;
        const Term *store, *expected;
    } writes[] = {
        {"read of the array below", st(st(M, n32(1), v), n32(2), ra2), st(M, n32(1), v)},
        {"read below offsets apart", st(st(M, add(p, n32(1)), v), p, rd(M, p)), st(M, add(p, n32(1)), v)},
        {"element at an equal offset", st(st(st(M, add(p, n32(2)), u), add(p, n32(7)), v), add(p, n32(2)), u),
         st(st(M, add(p, n32(2)), u), add(p, n32(7)), v)},
        {"constant element below", st(st(K5, num(1), e), num(2), num(5)), st(K5, num(1), e)},
        {"numeral against an offset kept", st(st(M, add(p, n32(2)), u), n32(7), rd(M, n32(7))),
         rawst(st(M, add(p, n32(2)), u), n32(7), rd(M, n32(7)))},
        {"undecided store between kept", st(st(M, q, v), n32(2), ra2), rawst(st(M, q, v), n32(2), ra2)},
    };
    for (const auto &c : writes) EXPECT_EQ(c.store, c.expected) << c.name << ": " << tm.term_to_string(c.store);
}

// Exclusive-or cancels a term met twice at the top, whatever the sides;
// nested deeper, or with different terms, it stays.
TEST_F(Simpl, ExclusiveOrCancelsATermMetTwice)
{
    const Type *b8 = tm.make_bv_type(8);
    const Term *u = var("u", b8), *v = var("v", b8), *z = var("z", b8);
    auto x = [&](const Term *a, const Term *b) { return tm.make_bv_xor(a, b); };
    const Term *zero = tm.make_bv_number(Number(0), 8);
    EXPECT_EQ(x(u, u), zero);
    EXPECT_EQ(x(u, x(u, v)), v);
    EXPECT_EQ(x(u, x(v, u)), v);
    EXPECT_EQ(x(x(u, v), u), v);
    EXPECT_EQ(x(x(v, u), u), v);
    // the swap u ^= v; v ^= u; u ^= v
    const Term *u1 = x(u, v), *v1 = x(v, u1), *u2 = x(u1, v1);
    EXPECT_EQ(v1, u);
    EXPECT_EQ(u2, v);
    const Term *kept = x(u, x(v, z));
    EXPECT_TRUE(tm.is_bv_xor(kept->get_symbol()));
    EXPECT_EQ(kept->get_arg(0), u);
    const Term *deeper = x(u, x(v, x(u, z)));
    EXPECT_EQ(deeper->get_arg(0), u);
    EXPECT_EQ(tm.make_bv_xor(tm.make_bv_number(Number(5), 8), tm.make_bv_number(Number(3), 8)),
              tm.make_bv_number(Number(6), 8));
}

// Stores at different numerals commute: chains that write the same elements
// at the same numerals, in any order, are one term, the smallest index
// innermost; a store at its own numeral again overwrites the one below
// whatever stands between them at other numerals. A store at a variable
// index is passed by none: the numerals on either side of it stay on their
// side. Each chain is also checked by its content: the element that the
// outermost store at each index gives, read down the chain.
TEST_F(Simpl, StoresAtNumeralsCommute)
{
    const Type *arr = tm.make_array_type(Int, Int);
    const Term *B = var("B", arr), *i = var("i", Int);
    auto elem = [&](int k) { return var("e" + std::to_string(k), Int); };
    // an entry (k, e): a store at numeral k of element e; k = 0 stands for
    // a store at i
    using Chain = std::vector<std::pair<int, int>>;
    auto build = [&](const Chain &c) {
        const Term *a = B;
        for (auto [k, e] : c) a = tm.make_array_write(a, k ? num(k) : i, elem(e));
        return a;
    };
    // the stores of a chain from the outside in, as (index, element)
    auto content = [&](const Term *a) {
        std::vector<std::pair<const Term *, const Term *>> out;
        for (; tm.is_array_write(a->get_symbol()); a = a->get_arg(0)) out.emplace_back(a->get_arg(1), a->get_arg(2));
        EXPECT_EQ(a, B);
        return out;
    };
    const struct {
        const char *name;
        Chain a, b;
        bool same;
    } cases[] = {
        {"two stores swapped", {{1, 1}, {2, 2}}, {{2, 2}, {1, 1}}, true},
        {"three stores reversed", {{1, 1}, {2, 2}, {3, 3}}, {{3, 3}, {2, 2}, {1, 1}}, true},
        {"negative and positive numerals", {{-4, 1}, {7, 2}, {0, 3}}, {{7, 2}, {-4, 1}, {0, 3}}, true},
        {"overwrite through other numerals", {{1, 1}, {2, 2}, {3, 3}, {1, 4}}, {{3, 3}, {1, 4}, {2, 2}}, true},
        {"an overwrite keeps the outer element", {{1, 1}, {2, 2}, {1, 4}}, {{1, 1}, {2, 2}}, false},
        {"numerals on both sides of a variable index", {{2, 2}, {1, 1}, {0, 9}, {4, 4}, {3, 3}},
         {{1, 1}, {2, 2}, {0, 9}, {3, 3}, {4, 4}}, true},
        {"no numeral passes a variable index", {{1, 1}, {0, 9}, {2, 2}}, {{2, 2}, {0, 9}, {1, 1}}, false},
        {"different elements at one numeral", {{1, 1}, {2, 2}}, {{2, 1}, {1, 2}}, false},
    };
    for (const auto &c : cases) {
        const Term *x = build(c.a), *y = build(c.b);
        EXPECT_EQ(x == y, c.same) << c.name;
        for (const auto &[chain, t] : {std::pair{&c.a, x}, std::pair{&c.b, y}}) {
            // the element of each index: the last store to it in build order
            std::vector<std::pair<const Term *, const Term *>> last;
            for (auto [k, e] : *chain) {
                const Term *idx = k ? num(k) : i;
                auto it = std::find_if(last.begin(), last.end(), [&](const auto &p) { return p.first == idx; });
                if (it != last.end()) last.erase(it);
                last.emplace_back(idx, elem(e));
            }
            auto got = content(t);
            EXPECT_EQ(got.size(), last.size()) << c.name;
            for (const auto &[idx, e] : last) {
                auto it = std::find_if(got.begin(), got.end(), [&](const auto &p) { return p.first == idx; });
                ASSERT_NE(it, got.end()) << c.name;
                EXPECT_EQ(it->second, e) << c.name;
            }
            // numerals between two variable-index stores (none here past
            // one) appear innermost-smallest
            for (size_t k = 0; k + 1 < got.size(); ++k) {
                Number outer, inner;
                if (tm.get_number(got[k].first->get_symbol(), &outer) &&
                    tm.get_number(got[k + 1].first->get_symbol(), &inner)) {
                    EXPECT_TRUE(inner < outer) << c.name;
                }
            }
        }
    }
    // A chain built in descending order: each store sinks down a run of at
    // most a bounded length, a longer run is left in the order it was
    // built, and the content stays.
    const Term *a = B;
    for (int k = 200; k >= 1; --k) a = tm.make_array_write(a, num(k), elem(k));
    auto got = content(a);
    ASSERT_EQ(got.size(), 200u);
    std::vector<bool> seen(201, false);
    for (const auto &[idx, e] : got) {
        Number v;
        ASSERT_TRUE(tm.get_number(idx->get_symbol(), &v));
        std::int64_t k = 0;
        ASSERT_TRUE(v.get_int64(k));
        ASSERT_TRUE(k >= 1 && k <= 200);
        EXPECT_FALSE(seen[size_t(k)]);
        seen[size_t(k)] = true;
        EXPECT_EQ(e, elem(k));
    }
}

// Runs of numeral stores too long for the store simplifier to sort as they
// are built (it sorts a run only while a store passes few others) are sorted
// at an equality of arrays: two chains of 300 stores at shuffled numerals,
// with a store at a variable in the middle and an overwrite, are one array
// when they write the same elements, and stay apart when an element, the
// side of the variable's store or the overwritten element differ. The sorted
// chain keeps the content: the element of each index is the outermost
// store's.
TEST_F(Simpl, LongShuffledNumeralRunsMeetAtAnEquality)
{
    const Type *arr = tm.make_array_type(Int, Int);
    const Term *B = var("B", arr), *i = var("i", Int);
    auto elem = [&](int k) { return var("e" + std::to_string(k), Int); };
    uint64_t state = 12345;
    auto shuffled = [&](int low, int high) {
        std::vector<int> ks;
        for (int k = low; k <= high; ++k) ks.push_back(k);
        for (size_t k = ks.size(); k > 1; --k) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            std::swap(ks[k - 1], ks[(state >> 33) % k]);
        }
        return ks;
    };
    // (numeral, element) from the inside out; numeral 0 is the store at i
    using Chain = std::vector<std::pair<int, int>>;
    auto chain = [&](int first_elem_of_1) {
        Chain c;
        c.push_back({1, first_elem_of_1});
        for (int k : shuffled(2, 150)) c.push_back({k, k});
        c.push_back({0, 0});
        for (int k : shuffled(151, 300)) c.push_back({k, k});
        return c;
    };
    auto build = [&](const Chain &c) {
        const Term *a = B;
        for (auto [k, e] : c) a = tm.make_array_write(a, k ? num(k) : i, elem(e));
        return a;
    };
    const Chain base = chain(1);
    Chain overwritten = chain(7);
    overwritten.insert(overwritten.begin() + 40, {1, 1});
    Chain other_elem = chain(1);
    other_elem[200].second = 999;
    Chain other_side = chain(1);
    // the store at 151 moves below the store at i
    auto at151 = std::find_if(other_side.begin(), other_side.end(), [](const auto &p) { return p.first == 151; });
    other_side.erase(at151);
    other_side.insert(other_side.begin() + 10, {151, 151});
    const Term *x = build(base);
    const struct {
        const char *name;
        const Chain &c;
        bool equal;
    } cases[] = {
        {"the same stores in another order", chain(1), true},
        {"an overwrite of the element below", overwritten, true},
        {"one element differs", other_elem, false},
        {"a store on the other side of the variable's", other_side, false},
    };
    for (const auto &c : cases) {
        const Term *y = build(c.c);
        ASSERT_NE(x, y) << c.name << ": sorted as built, the test shows nothing";
        const Term *eq = tm.make_equal(x, y);
        EXPECT_EQ(eq == tm.get_true_term(), c.equal) << c.name;
        EXPECT_NE(eq, tm.get_false_term()) << c.name;
        // the content of the sorted chain: per index, the last store in
        // build order
        std::vector<const Term *> want(301, nullptr);
        for (auto [k, e] : c.c) want[size_t(k)] = elem(e);
        const Term *t = termsimpl::sort_numeral_runs(tm, y);
        size_t stores = 0;
        for (; tm.is_array_write(t->get_symbol()); t = t->get_arg(0), ++stores) {
            const Term *idx = t->get_arg(1);
            if (idx == i) {
                EXPECT_EQ(t->get_arg(2), want[0]) << c.name;
                continue;
            }
            Number v;
            ASSERT_TRUE(tm.get_number(idx->get_symbol(), &v)) << c.name;
            std::int64_t k = 0;
            ASSERT_TRUE(v.get_int64(k));
            EXPECT_EQ(t->get_arg(2), want[size_t(k)]) << c.name << " at " << k;
        }
        EXPECT_EQ(t, B) << c.name;
        EXPECT_EQ(stores, 301u) << c.name;
    }
}

// Array values over a bit-vector index sort whose stores, on one side or the
// other, cover every index: the defaults hold nowhere, so arrays over two
// different constant arrays may be equal (store(store(K(0), 0, 1), 1, 1) is
// K(1) over a 1-bit index); an index left out holds the two defaults.
TEST_F(Simpl, ArrayValuesOverACoveredIndexSort)
{
    auto value = [&](uint64_t width, long dflt, std::vector<std::pair<long, long>> stores) {
        const Term *a = tm.make_array_const(tm.make_array_type(tm.make_bv_type(width), tm.make_bv_type(1)),
                                            tm.make_bv_number(Number(dflt), 1));
        for (auto [i, x] : stores)
            a = tm.make_array_write(a, tm.make_bv_number(Number(i), width), tm.make_bv_number(Number(x), 1));
        return a;
    };
    const Term *T = tm.get_true_term(), *F = tm.get_false_term();
    const struct {
        const char *name;
        const Term *a, *b, *equal;
    } cases[] = {
        {"both indices stored with the other default", value(1, 0, {{0, 1}, {1, 1}}), value(1, 1, {}), T},
        {"one index left with the default", value(1, 0, {{0, 1}}), value(1, 1, {}), F},
        {"stores on both sides cover", value(1, 0, {{1, 1}}), value(1, 1, {{0, 0}}), T},
        {"stores on both sides cover, one index differs", value(1, 0, {{1, 1}}), value(1, 1, {{1, 0}}), F},
        {"every index stored over each default", value(1, 0, {{0, 1}, {1, 0}}), value(1, 1, {{1, 0}, {0, 1}}), T},
        {"2-bit index, two indices left", value(2, 0, {{0, 1}, {1, 1}}), value(2, 1, {}), F},
        {"2-bit index, one index left", value(2, 0, {{0, 1}, {1, 1}, {2, 1}}), value(2, 1, {}), F},
        {"2-bit index, every index stored", value(2, 0, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}), value(2, 1, {}), T},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tm.make_equal(c.a, c.b), c.equal) << c.name;
        EXPECT_EQ(tm.make_equal(c.b, c.a), c.equal) << c.name;
    }
}

TEST_F(Simpl, IntegerBitVectorConversions)
{
    const Term *b255 = bv(255, 8);
    EXPECT_EQ(tm.make_int_fromubv(b255), num(255));
    EXPECT_EQ(tm.make_int_fromsbv(b255), num(-1));
    EXPECT_EQ(tm.make_int_fromsbv(bv(127, 8)), num(127));
    EXPECT_EQ(tm.make_int_to_bv(8, num(300)), bv(44, 8));
    EXPECT_EQ(tm.make_int_to_bv(8, num(-1)), bv(255, 8));
    EXPECT_EQ(tm.make_int_to_bv(8, num(-256)), bv(0, 8));
    EXPECT_EQ(tm.make_int_to_bv(8, num(-257)), bv(255, 8));
    const Term *y = var("y", tm.make_bv_type(8));
    EXPECT_EQ(tm.make_int_to_bv(16, tm.make_int_fromsbv(y)), tm.make_bv_sign_extend(8, y));
    EXPECT_EQ(tm.make_int_to_bv(16, tm.make_int_fromubv(y)), tm.make_bv_zero_extend(8, y));
    const Term *y16 = var("y16", tm.make_bv_type(16));
    const Term *narrow = tm.make_int_to_bv(8, tm.make_int_fromubv(y16));
    EXPECT_TRUE(tm.is_int_to_bv(narrow->get_symbol()));
}

TEST_F(Simpl, BitVectorFoldCornerCasesAtWidth8)
{
    struct Case {
        const Term *(TermManager::*op)(const Term *, const Term *);
        long a, b, expected;
    };
    const Case cases[] = {
        {&TermManager::make_bv_udiv, 7, 0, 255},    {&TermManager::make_bv_urem, 7, 0, 7},
        {&TermManager::make_bv_sdiv, 249, 2, 253},  {&TermManager::make_bv_sdiv, 7, 254, 253},
        {&TermManager::make_bv_sdiv, 249, 254, 3},  {&TermManager::make_bv_sdiv, 128, 255, 128},
        {&TermManager::make_bv_sdiv, 5, 0, 255},    {&TermManager::make_bv_sdiv, 249, 0, 1},
        {&TermManager::make_bv_srem, 249, 2, 255},  {&TermManager::make_bv_srem, 7, 254, 1},
        {&TermManager::make_bv_srem, 249, 0, 249},  {&TermManager::make_bv_add, 200, 100, 44},
        {&TermManager::make_bv_mul, 16, 16, 0},     {&TermManager::make_bv_lshl, 1, 7, 128},
        {&TermManager::make_bv_lshl, 1, 8, 0},      {&TermManager::make_bv_lshl, 1, 200, 0},
        {&TermManager::make_bv_lshr, 128, 7, 1},    {&TermManager::make_bv_ashr, 128, 1, 192},
        {&TermManager::make_bv_ashr, 128, 9, 255},  {&TermManager::make_bv_ashr, 127, 8, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ((tm.*c.op)(bv(c.a, 8), bv(c.b, 8)), bv(c.expected, 8)) << c.a << " " << c.b;
    }
    EXPECT_EQ(tm.make_bv_urem(bv(7, 8), bv(0, 8)), bv(7, 8));
    EXPECT_EQ(tm.make_bv_sub(bv(3, 4), bv(5, 4)), bv(14, 4));
    EXPECT_EQ(tm.make_bv_slt(bv(255, 8), bv(0, 8)), tm.get_true_term());
    EXPECT_EQ(tm.make_bv_sle(bv(128, 8), bv(127, 8)), tm.get_true_term());
    EXPECT_EQ(tm.make_bv_comp(bv(3, 8), bv(3, 8)), bv(1, 1));
    EXPECT_EQ(tm.make_bv_rotate_left(1, bv(129, 8)), bv(3, 8));
    EXPECT_EQ(tm.make_bv_rotate_right(1, bv(129, 8)), bv(192, 8));
    EXPECT_EQ(tm.make_bv_rotate_left(9, bv(129, 8)), bv(3, 8));
    EXPECT_EQ(tm.make_bv_concat(bv(1, 4), bv(2, 4)), bv(18, 8));
    EXPECT_EQ(tm.make_bv_extract(7, 4, bv(171, 8)), bv(10, 4));
    EXPECT_EQ(tm.make_bv_sign_extend(4, bv(8, 4)), bv(248, 8));
    // Wide values fold exactly.
    Number big = Number::pow2(100) - 1;
    EXPECT_EQ(tm.make_bv_add(tm.make_bv_number(big, 100), tm.make_bv_number(Number(1), 100)),
              tm.make_bv_number(Number(0), 100));
    EXPECT_EQ(tm.make_bv_lshl(tm.make_bv_number(Number(1), 100), tm.make_bv_number(Number(99), 100)),
              tm.make_bv_number(Number::pow2(99), 100));
    EXPECT_EQ(tm.make_bv_ashr(tm.make_bv_number(Number::pow2(99), 100), tm.make_bv_number(Number(1), 100)),
              tm.make_bv_number(Number::pow2(99) + Number::pow2(98), 100));
}

TEST_F(Simpl, BitVectorRulesAtCreation)
{
    const Type *b8 = tm.make_bv_type(8), *b16 = tm.make_bv_type(16);
    const Term *x = var("x", b8), *y = var("y", b8), *t = var("t", b16);
    EXPECT_EQ(tm.make_bv_ule(x, x), tm.get_true_term());
    EXPECT_EQ(tm.make_bv_ule(x, y), tm.make_not(tm.make_bv_ult(y, x)));
    EXPECT_EQ(tm.make_bv_ult(x, bv(0, 8)), tm.get_false_term());
    EXPECT_EQ(tm.make_bv_ult(x, bv(1, 8)), tm.make_equal(x, bv(0, 8)));
    EXPECT_EQ(tm.make_bv_slt(x, bv(0, 8)), tm.make_equal(tm.make_bv_extract(7, 7, x), bv(1, 1)));
    EXPECT_EQ(tm.make_bv_mul(t, tm.make_bv_number(Number(8), 16)),
              tm.make_bv_lshl(t, tm.make_bv_number(Number(3), 16)));
    EXPECT_EQ(tm.make_bv_sub(x, x), bv(0, 8));
    EXPECT_EQ(tm.make_bv_or(x, tm.make_bv_not(x)), bv(255, 8));
    EXPECT_EQ(tm.make_equal(tm.make_bv_add(x, y), x), tm.make_equal(y, bv(0, 8)));
    // The sound form of (x - y) == (y - z).
    const Term *z = var("z", b8);
    const Term *lhs = tm.make_bv_sub(x, y), *rhs = tm.make_bv_sub(y, z);
    EXPECT_NE(tm.make_equal(lhs, rhs), tm.make_equal(x, z));
    // Rotations: amounts reduced, also huge ones, without deep nesting.
    const Term *n4 = var("n4", tm.make_bv_type(4));
    EXPECT_EQ(tm.make_bv_rotate_left(13, n4), tm.make_bv_rotate_left(1, n4));
    EXPECT_EQ(tm.make_bv_rotate_left(4, n4), n4);
    EXPECT_EQ(tm.make_bv_rotate_left(2, tm.make_bv_rotate_left(3, n4)), tm.make_bv_rotate_left(1, n4));
    EXPECT_EQ(tm.make_bv_rotate_right(40000001, var("b1", tm.make_bv_type(1))), var("b1", tm.make_bv_type(1)));
    EXPECT_EQ(tm.make_bv_rotate_left(10000002, n4), tm.make_bv_rotate_left(2, n4));
    // Division of a term by itself is not folded to 1.
    EXPECT_TRUE(tm.is_bv_sdiv(tm.make_bv_sdiv(x, x)->get_symbol()));
}

} // namespace

namespace {

struct Linear : ::testing::Test, SimplFixture {};

TEST_F(Linear, CollectAndBuild)
{
    const Term *x = var("x", Int), *y = var("y", Int), *z = var("z", Int);
    std::vector<const Term *> atoms;
    TermNumberMap coeffs;
    Number k;
    bool all_int = false;
    // (x + 2y) - (y + 3)
    tm.set_simplification_enabled(false);
    const Term *lhs = tm.make_plus(x, tm.make_times(num(2), y));
    const Term *rhs = tm.make_plus(y, num(3));
    tm.set_simplification_enabled(true);
    termsimpl::collect_linear_terms(tm, lhs, rhs, false, atoms, coeffs, k, all_int);
    ASSERT_EQ(atoms, (std::vector<const Term *>{x, y}));
    EXPECT_EQ(coeffs[x], Number(1));
    EXPECT_EQ(coeffs[y], Number(1));
    EXPECT_EQ(k, Number(-3));
    EXPECT_TRUE(all_int);
    // (1/2)x + (1/3)y - 1, normalised: 3, 2 and -6.
    atoms.clear();
    coeffs.clear();
    k = 0;
    tm.set_simplification_enabled(false);
    const Term *q = tm.make_plus(tm.make_times(tm.make_number(Number(1, 2)), x),
                                 tm.make_times(tm.make_number(Number(1, 3)), y));
    tm.set_simplification_enabled(true);
    termsimpl::collect_linear_terms(tm, q, num(1), true, atoms, coeffs, k, all_int);
    EXPECT_EQ(coeffs[x], Number(3));
    EXPECT_EQ(coeffs[y], Number(2));
    EXPECT_EQ(k, Number(-6));
    // x - x cancels.
    atoms.clear();
    coeffs.clear();
    k = 0;
    termsimpl::collect_linear_terms(tm, x, x, true, atoms, coeffs, k, all_int);
    EXPECT_TRUE(atoms.empty());
    EXPECT_TRUE(all_int);
    // Real atoms clear all-int.
    atoms.clear();
    coeffs.clear();
    termsimpl::collect_linear_terms(tm, x, var("r", Real), true, atoms, coeffs, k, all_int);
    EXPECT_FALSE(all_int);
    // x + ((-1 * y) + (2 * z))
    coeffs.clear();
    coeffs[x] = 1;
    coeffs[y] = -1;
    coeffs[z] = 2;
    std::vector<const Term *> scratch;
    const Term *s = termsimpl::build_linear_sum(tm, {x, y, z}, coeffs, scratch);
    EXPECT_EQ(s->get_arg(0), x);
    EXPECT_EQ(s->get_arg(1)->get_arg(0)->get_arg(0), num(-1));
    EXPECT_EQ(s->get_arg(1)->get_arg(1)->get_arg(0), num(2));
    EXPECT_EQ(termsimpl::build_linear_sum(tm, {}, coeffs, scratch), nullptr);
}

// The linear walk and the relation simplifier keep their tables from one
// call to the next: a call must find them empty whatever came before, a
// sum of 40 terms included (its tables outgrow their first bucket array and
// are replaced). The same relation made again is the same term, and the
// same walk gives the same atoms and coefficients.
TEST_F(Linear, TablesKeptBetweenCallsLeaveNothingBehind)
{
    const Term *x = var("x", Int), *y = var("y", Int);
    std::vector<const Term *> vars;
    for (int i = 0; i < 40; ++i) vars.push_back(var(("v" + std::to_string(i)).c_str(), Int));
    tm.set_simplification_enabled(false);
    const Term *lhs = tm.make_plus(x, tm.make_times(num(2), y));
    const Term *rhs = tm.make_plus(y, num(3));
    const Term *big = vars[0];
    for (size_t i = 1; i < vars.size(); ++i) big = tm.make_plus(big, tm.make_times(num(long(i % 3) + 1), vars[i]));
    tm.set_simplification_enabled(true);
    auto walk = [&](const Term *a, const Term *b) {
        std::vector<const Term *> atoms;
        TermNumberMap coeffs;
        Number k;
        bool all_int = false;
        termsimpl::collect_linear_terms(tm, a, b, true, atoms, coeffs, k, all_int);
        std::string out;
        for (const Term *u : atoms) out += tm.term_to_string(u) + "*" + coeffs[u].to_str() + " ";
        return out + "k=" + k.to_str();
    };
    const std::string small = walk(lhs, rhs);
    EXPECT_EQ(small, "x*1 y*1 k=-3");
    const Term *eq = tm.make_equal(lhs, rhs);
    const Term *leq = tm.make_leq(rhs, lhs);
    const std::string wide = walk(big, x);
    EXPECT_EQ(std::count(wide.begin(), wide.end(), '*'), 41) << wide;
    const Term *big_eq = tm.make_equal(big, x);
    EXPECT_EQ(walk(lhs, rhs), small);
    EXPECT_EQ(tm.make_equal(lhs, rhs), eq);
    EXPECT_EQ(tm.make_leq(rhs, lhs), leq);
    EXPECT_EQ(tm.make_equal(big, x), big_eq);
    EXPECT_EQ(walk(big, x), wide);
}

// Normalised integer coefficients lose their common factor, in machine words
// and past them (2^70), with the constant divided alike; a constant with a
// denominator stays exact.
TEST_F(Linear, IntegerCoefficientsAreDividedByTheirGcd)
{
    const Term *x = var("x", Int), *y = var("y", Int);
    const Number big(mpz_class("1180591620717411303424"), mpz_class(1)); // 2^70
    struct Case {
        Number a, b, rhs;        // a*x + b*y = rhs
        Number ca, cb, constant; // after normalising
    };
    const Case cases[] = {
        {4, -6, 10, 2, -3, -5},
        {-6, -9, 3, -2, -3, -1},
        {3, 5, 7, 3, 5, -7},
        {2, 4, Number(1, 2), 1, 2, Number(-1, 4)},
        {big, big * 2, big, 1, 2, -1},
        {big, 3, 0, big, 3, 0},
    };
    for (const Case &c : cases) {
        tm.set_simplification_enabled(false);
        const Term *lhs = tm.make_plus(tm.make_times(tm.make_number(c.a), x), tm.make_times(tm.make_number(c.b), y));
        tm.set_simplification_enabled(true);
        std::vector<const Term *> atoms;
        TermNumberMap coeffs;
        Number k;
        bool all_int = false;
        termsimpl::collect_linear_terms(tm, lhs, tm.make_number(c.rhs), true, atoms, coeffs, k, all_int);
        SCOPED_TRACE(c.a.to_str() + " x + " + c.b.to_str() + " y = " + c.rhs.to_str());
        ASSERT_EQ(atoms, (std::vector<const Term *>{x, y}));
        EXPECT_EQ(coeffs[x], c.ca);
        EXPECT_EQ(coeffs[y], c.cb);
        EXPECT_EQ(k, c.constant);
        EXPECT_TRUE(all_int);
    }
}

// A sum whose halves are one shared term, 100 levels deep (a chain of
// definitions, each the sum of the one before with itself, then 3 times the
// last, minus y): the tree it unfolds to has 2^100 leaves, the graph 100
// sums, and the coefficients are exact.
TEST_F(Linear, SharedSubtermsAreExpandedOnce)
{
    const Term *x = var("x", Int), *y = var("y", Int);
    tm.set_simplification_enabled(false);
    const Term *t = tm.make_plus(x, num(1));
    for (int i = 0; i < 100; ++i) {
        t = tm.make_plus(t, t);
    }
    t = tm.make_plus(tm.make_times(t, num(3)), tm.make_times(num(-1), y));
    tm.set_simplification_enabled(true);
    std::vector<const Term *> atoms;
    TermNumberMap coeffs;
    Number k;
    bool all_int = false;
    termsimpl::collect_linear_terms(tm, t, t, false, atoms, coeffs, k, all_int);
    EXPECT_TRUE(atoms.empty()) << "t - t cancels";
    coeffs.clear();
    k = 0;
    termsimpl::collect_linear_terms(tm, t, y, false, atoms, coeffs, k, all_int);
    const Number big = Number(mpz_class(3) << 100, mpz_class(1));
    ASSERT_EQ(atoms, (std::vector<const Term *>{x, y}));
    EXPECT_EQ(coeffs[x], big);
    EXPECT_EQ(coeffs[y], Number(-2));
    EXPECT_EQ(k, big);
    EXPECT_TRUE(all_int);
}

TEST_F(Linear, CongruenceKeepsCoefficients)
{
    const Term *x = var("x", Int);
    const Term *c = tm.make_int_modular_congruence(Number(6), tm.make_times(num(2), x), num(4));
    EXPECT_EQ(c->get_arg(1), num(4));
    EXPECT_EQ(c->get_arg(0), tm.make_times(num(2), x));
    const Term *d = tm.make_int_modular_congruence(Number(3), x, num(5));
    EXPECT_EQ(d->get_arg(1), num(2));
}

TEST_F(Linear, ValueTerms)
{
    const Type *S = tm.get_simple_type("S");
    const Term *at = var("@v1", S), *plain = var("v2", S);
    EXPECT_TRUE(termsimpl::is_value_term(tm, at, true));
    EXPECT_FALSE(termsimpl::is_value_term(tm, at, false));
    EXPECT_FALSE(termsimpl::is_value_term(tm, plain, true));
    EXPECT_TRUE(termsimpl::is_value_term(tm, tm.make_fprounding_zero(), false));
    EXPECT_TRUE(termsimpl::is_value_term(tm, tm.get_true_term(), false));
    EXPECT_FALSE(termsimpl::is_value_term(tm, var("i", Int), false));
}

} // namespace
