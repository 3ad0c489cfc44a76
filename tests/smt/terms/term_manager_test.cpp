/*
 * Checks the core of TermManager: what a new manager holds, which symbols and types it picks,
 * which input it refuses, and how terms are shared, simplified and printed. Terms and symbols are
 * compared by pointer, because asking twice for the same one must return the same object. Ids and
 * fresh-variable names come from counters, so the order of statements matters in the tests that
 * check them. The operation name, the type-checking switch and the simplifier stay set between
 * calls, so a test resets them where later lines depend on it.
 */
#include "smt/terms/term_manager.h"

#include <gtest/gtest.h>

#include <set>

#include "test_util.h"

using namespace drev;
using drev::test::error_of;
using drev::test::raises_nested;

namespace {

struct TermManagerTest : ::testing::Test, drev::test::TmFixture {};

} // namespace

TEST_F(TermManagerTest, FreshManagerBuiltins)
{
    // The names, accessors and tags are parallel arrays in creation order: entry i must have id i
    // + 1, so "and" at index 3 has id 4. A new built-in has to go into the same place in all
    // three, and the expected size must change with it.
    const char *names[] = {"true",  "false", "not",   "and",    "or",    "iff",           "+_rat",
                           "*_rat", "<=_rat", "=_rat", "+_int", "*_int", "<=_int",        "=_int",
                           "floor", "fprounding_even", "fprounding_zero", "fprounding_plus_inf",
                           "fprounding_minus_inf", "fprounding_away"};
    const Symbol *fields[] = {tm.get_true_symbol(),     tm.get_false_symbol(),    tm.get_not_symbol(),
                              tm.get_and_symbol(),      tm.get_or_symbol(),       tm.get_iff_symbol(),
                              tm.get_rat_plus_symbol(), tm.get_rat_times_symbol(), tm.get_rat_leq_symbol(),
                              tm.get_rat_eq_symbol(),   tm.get_int_plus_symbol(), tm.get_int_times_symbol(),
                              tm.get_int_leq_symbol(),  tm.get_int_eq_symbol(),   tm.get_floor_symbol(),
                              tm.get_fprounding_even_symbol(), tm.get_fprounding_zero_symbol(),
                              tm.get_fprounding_plus_inf_symbol(), tm.get_fprounding_minus_inf_symbol(),
                              tm.get_fprounding_away_symbol()};
    // The rational and integer versions of an operation share one tag, so the tag alone doesn't
    // tell which type the symbol works on. The rounding constants have no tag of their own.
    SymbolTag tags[] = {SymbolTag::TRUE,  SymbolTag::FALSE, SymbolTag::NOT,   SymbolTag::AND,   SymbolTag::OR,
                        SymbolTag::IFF,   SymbolTag::PLUS,  SymbolTag::TIMES, SymbolTag::LEQ,   SymbolTag::EQ,
                        SymbolTag::PLUS,  SymbolTag::TIMES, SymbolTag::LEQ,   SymbolTag::EQ,    SymbolTag::FLOOR,
                        SymbolTag::UNKNOWN, SymbolTag::UNKNOWN, SymbolTag::UNKNOWN, SymbolTag::UNKNOWN,
                        SymbolTag::UNKNOWN};
    ASSERT_EQ(tm.get_signature()->size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // Built-in names are stored between backquotes. Since make_symbol refuses names that start
        // with one, a user symbol can't clash with them, and a plain "and" is not found below.
        std::string stored = std::string("`") + names[i] + "`";
        const Symbol *s = tm.get_signature()->find(stored.c_str());
        // The assertion stops the test before a missing symbol would be dereferenced.
        ASSERT_NE(s, nullptr) << stored;
        EXPECT_EQ(s, fields[i]);
        EXPECT_EQ(s->id, uint64_t(i + 1)) << stored;
        EXPECT_EQ(tm.symbol_tag(s), tags[i]) << stored;
        EXPECT_TRUE(tm.is_interpreted(s));
    }
    EXPECT_EQ(tm.get_signature()->find("and"), nullptr);

    const Type *types[] = {tm.get_bool_type(), tm.get_real_type(), tm.get_int_type(), tm.get_array_ctor(),
                           tm.get_bitvec_ctor(), tm.get_fp_rounding_type(), tm.get_fp_ctor()};
    const char *type_names[] = {"Bool", "Real", "Int", "Array", "BitVec", "FPRounding", "FP"};
    for (int i = 0; i < 7; ++i) {
        // Type ids start at 2 here because the application type already holds id 1.
        EXPECT_EQ(types[i]->id, uint64_t(i + 2));
        EXPECT_EQ(types[i]->name, type_names[i]);
    }
    EXPECT_EQ(tm.get_application_type()->id, 1u);
    // The constants true and false are the only terms in a new table; the other built-ins exist
    // just as symbols until a term uses them.
    EXPECT_EQ(tm.get_true_term()->id, 1u);
    EXPECT_EQ(tm.get_false_term()->id, 2u);
    EXPECT_EQ(tm.get_term_table()->size(), 2u);
    EXPECT_TRUE(tm.is_subtype(Int, Real));
    EXPECT_FALSE(tm.is_subtype(Real, Int));
    // A function type prints its argument types first and its result last, so floor reads as Real
    // to Int.
    EXPECT_EQ(tm.get_and_symbol()->type->to_string(), "<->, Bool, Bool, Bool, >");
    EXPECT_EQ(tm.get_floor_symbol()->type->to_string(), "<->, Real, Int, >");
    EXPECT_FALSE(tm.get_number(tm.get_true_symbol(), nullptr));
    EXPECT_EQ(to_string(SymbolTag::INT_TO_BV), "SymbolTag::INT_TO_BV");
    EXPECT_EQ(to_string(SymbolTag::DISTINCT), "SymbolTag::DISTINCT");
    EXPECT_EQ(to_string(static_cast<SymbolTag>(static_cast<int>(SymbolTag::DISTINCT) + 1)), "");
    EXPECT_EQ(to_string(SymbolTag::UNKNOWN), "SymbolTag::UNKNOWN");
}

TEST_F(TermManagerTest, TermCreationErrors)
{
    const Term *x = var("x", Int);
    const Term *r = var("r", Real);
    const Term *p = var("p", Bool);
    // p has the right type for a conjunction, so the number of arguments is the only thing wrong.
    TermManager::TermVector one{p};
    EXPECT_EQ(error_of([&] { tm.make_term(tm.get_and_symbol(), one); }),
              "wrong arity for symbol `and`. expected 2, got 1");
    EXPECT_EQ(error_of([&] { tm.make_and(p, x); }),
              "type error. term x has type Int, but Bool was expected. (make_and)");
    EXPECT_TRUE(raises_nested<TermManager::error>([&] { tm.make_and(p, x); }));
    // A check that failed leaves its operation name; the next check without a
    // wrapper starts from it.
    EXPECT_STREQ(tm.get_operation_name(), "make_and");
    // An empty operation name makes the next unwrapped check report its symbol instead, here
    // `not`.
    tm.set_operation_name("");
    TermManager::TermVector args{r};
    EXPECT_EQ(error_of([&] { tm.make_term(tm.get_not_symbol(), args); }),
              "type error. term r has type Real, but Bool was expected. (`not`)");
    const Symbol *f = fun("f", {Int, Int}, Int);
    TermManager::TermVector fa{x, r};
    EXPECT_EQ(error_of([&] { tm.make_uninterpreted_function(f, fa); }),
              "type error. term r has type Real, but Int was expected. (make_uninterpreted_function)");
    // A failed check without a wrapper names the symbol, and the name stays
    // valid after a collection frees the symbol.
    const Symbol *h = fun("h", {Int}, Int);
    tm.set_operation_name("");
    TermManager::TermVector ha{r};
    EXPECT_EQ(error_of([&] { tm.make_term(h, ha); }), "type error. term r has type Real, but Int was expected. (h)");
    // x, r and p are handed to the collection because later lines use them. h is left out and gets
    // freed, so the operation name can't be a pointer into that symbol's own text.
    tm.collect_garbage({x, r, p}, {f}, {});
    EXPECT_STREQ(tm.get_operation_name(), "h");
    // The symbol is the integer sum, yet the message says h: the name left by the earlier failure
    // is still in place.
    EXPECT_EQ(error_of([&] { tm.make_term(tm.get_int_plus_symbol(), fa); }),
              "type error. term r has type Real, but Int was expected. (h)");
    tm.set_operation_name("");
    // The error shows only the head of an application, with each argument as an underscore, so its
    // length doesn't grow with the depth of the term.
    const Term *fx = tm.make_plus(x, x);
    EXPECT_EQ(error_of([&] { tm.make_not(fx); }),
              "type error. term (`+_int` _ _) has type Int, but Bool was expected. (make_not)");
    // Int where Real is expected passes; with checking off anything goes.
    EXPECT_EQ(tm.make_leq(x, r)->symbol, tm.get_rat_leq_symbol());
    tm.set_type_checking(false);
    EXPECT_NO_THROW(tm.make_and(p, x));
    tm.set_type_checking(true);

    EXPECT_EQ(error_of([&] { tm.make_symbol("", Int); }), "Empty name for symbol");
    EXPECT_EQ(error_of([&] { tm.make_symbol("`and`", Int); }), "Symbols can't start with the \"`\" character");
    EXPECT_EQ(error_of([&] { tm.make_fresh_symbol("", Int); }), "Empty name for symbol");
    EXPECT_EQ(error_of([&] { tm.make_symbol("x", Real); }), "A symbol with name `x' already exists, with type: Real");
    EXPECT_TRUE(raises_nested<Signature::error>([&] { tm.make_symbol("x", Real); }));
    // Asking again with the same name and type is no error and returns the existing symbol.
    EXPECT_EQ(tm.make_symbol("x", Int), x->symbol);

    const Type *S = tm.get_simple_type("S");
    EXPECT_EQ(error_of([&] { tm.make_function_type({Bool}, Int); }), "Functions with Bool arguments not supported");
    // Bool is refused as an argument type but accepted as a result, which is how predicates are
    // made.
    EXPECT_NO_THROW(tm.make_function_type({Int}, Bool));
    const Type *fn = tm.make_function_type({Int}, Int);
    EXPECT_EQ(error_of([&] { tm.make_function_type({fn}, Int); }), "Higher-order functions not supported");
    EXPECT_EQ(error_of([&] { tm.make_function_type({Int}, fn); }), "Higher-order functions not supported");
    EXPECT_EQ(error_of([&] { tm.make_compound_type({S, Bool}); }), "Higher-order compound types not supported");
    EXPECT_EQ(error_of([&] { tm.make_compound_type({S, fn}); }), "Higher-order compound types not supported");
    // Bool is refused on either side of an array type, so both orders are tried.
    EXPECT_EQ(error_of([&] { tm.make_array_type(Int, Bool); }), "Arrays with Bool as argument are not supported");
    EXPECT_EQ(error_of([&] { tm.make_array_type(Bool, Int); }), "Arrays with Bool as argument are not supported");
    EXPECT_EQ(error_of([&] { tm.make_array_type(fn, Int); }), "Arrays with functions as arguments are not supported");
    // Booleans are compared with the separate iff symbol, not with an equality.
    EXPECT_EQ(error_of([&] { tm.make_equal(p, p); }), "Equality arguments can't be Boolean");
    EXPECT_EQ(error_of([&] { tm.make_term_ite(p, p, p); }), "Term-ITE arguments can't be Boolean");
    // S and Int have no subtype relation, so there is no common type. Int and Real give Real in
    // either order.
    EXPECT_EQ(error_of([&] { tm.common_supertype(S, Int); }), "unrelated types: S and Int");
    EXPECT_EQ(tm.common_supertype(Int, Real), Real);
    EXPECT_EQ(tm.common_supertype(Real, Int), Real);
    EXPECT_EQ(error_of([&] { tm.make_fresh_variable(fn); }), "Higher-order variables are not supported");
}

TEST_F(TermManagerTest, EqualityIteAndArithmetic)
{
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    const Term *r = var("r", Real);
    const Type *S = tm.get_simple_type("S");
    const Term *a = var("a", S);
    const Term *b = var("b", S);
    const Term *p = var("p", Bool);

    // One Real argument is enough to select the rational equality; two Int arguments keep the
    // integer one.
    EXPECT_EQ(tm.make_equal(x, r)->symbol, tm.get_rat_eq_symbol());
    EXPECT_EQ(tm.make_equal(x, y)->symbol, tm.get_int_eq_symbol());
    const Term *eab = tm.make_equal(a, b);
    // Types other than Int and Real get an equality symbol of their own, named after the type and
    // reused for every pair of that type.
    EXPECT_STREQ(eab->symbol->name, "`=_S`");
    EXPECT_EQ(tm.make_equal(b, a)->symbol, eab->symbol);
    EXPECT_TRUE(tm.is_equality(eab->symbol));
    EXPECT_EQ(error_of([&] { tm.make_equal(a, x); }),
              "type error. term x has type Int, but S was expected. (make_equal)");

    // The branches are Int and Real, so the result takes their common supertype, Real.
    const Term *ite = tm.make_term_ite(p, x, r);
    EXPECT_STREQ(ite->symbol->name, "`ite_rat`");
    EXPECT_EQ(ite->get_type(), Real);
    const Type *vt = nullptr;
    // The second argument receives the type of the branches, not the Bool of the condition.
    EXPECT_TRUE(tm.is_term_ite(tm.make_term_ite(p, x, y)->symbol, &vt));
    EXPECT_EQ(vt, Int);

    EXPECT_EQ(tm.make_plus(x, y)->symbol, tm.get_int_plus_symbol());
    EXPECT_EQ(tm.make_plus(x, r)->symbol, tm.get_rat_plus_symbol());
    // Arguments keep the order they were given in, which is also why x * y and y * x below are
    // different terms.
    EXPECT_EQ(tm.make_plus(r, x)->get_arg(0), r);
    EXPECT_EQ(tm.make_leq(r, r)->symbol, tm.get_rat_leq_symbol());
    EXPECT_NE(tm.make_times(x, y), tm.make_times(y, x));
    const Term *pp = tm.make_and(p, p);
    EXPECT_EQ(pp->get_arg(0), p);
    EXPECT_EQ(pp->get_arg(1), p);
    EXPECT_EQ(tm.make_floor(r)->get_type(), Int);

    // Each modulus has its own symbol, with the number in the name; is_int_mod_congr reads it
    // back.
    const Symbol *c3 = tm.make_int_modular_congruence_symbol(Number(3));
    EXPECT_EQ(c3, tm.make_int_modular_congruence_symbol(Number(3)));
    EXPECT_STREQ(c3->name, "`int_mod_congr_3`");
    EXPECT_EQ(tm.symbol_tag(c3), SymbolTag::INT_MOD_CONGR);
    Number mod;
    EXPECT_TRUE(tm.is_int_mod_congr(c3, &mod));
    EXPECT_EQ(mod, Number(3));
    // A modulus must be a positive integer. Zero, a negative number and a fraction each break that
    // rule in a different way, and 1 is the smallest value accepted.
    for (auto [n, text] : {std::pair<Number, const char *>{Number(0), "0"}, {Number(-3), "-3"}, {Number(3, 2), "3/2"}}) {
        std::string msg = error_of([&] { tm.make_int_modular_congruence_symbol(n); });
        EXPECT_EQ(msg, std::string("invalid modulus in make_int_modular_congruence_symbol: ") + text);
        EXPECT_FALSE(raises_nested<TermManager::error>([&] { tm.make_int_modular_congruence_symbol(n); }));
    }
    EXPECT_NO_THROW(tm.make_int_modular_congruence_symbol(Number(1)));
    // Congruence has no rational version to fall back on, so a Real argument is an error here,
    // while make_plus would switch symbols.
    EXPECT_EQ(error_of([&] { tm.make_int_modular_congruence(Number(3), x, r); }),
              "type error. term r has type Real, but Int was expected. (make_int_modular_congruence)");
}

TEST_F(TermManagerTest, FreshNamesAndHashConsing)
{
    tm.make_symbol("v", Int);
    tm.make_symbol("v_0", Int);
    // The plain name is tried first and then the suffixes _0, _1 and so on. With v and v_0 taken
    // the result is v_1, while w is still free and stays as it is.
    EXPECT_STREQ(tm.make_fresh_symbol("v", Int)->name, "v_1");
    EXPECT_STREQ(tm.make_fresh_symbol("w", Int)->name, "w");

    const Term *f1 = tm.make_fresh_variable(Int);
    // Fresh variables are named by a quote and a running number, and count as a separate kind from
    // ordinary variables.
    EXPECT_STREQ(f1->symbol->name, "'1");
    EXPECT_TRUE(tm.is_fresh_variable(f1->symbol));
    EXPECT_FALSE(tm.is_variable(f1->symbol));
    const Type *fn = tm.make_function_type({Int}, Int);
    EXPECT_ANY_THROW(tm.make_fresh_variable(fn));
    // The refused call above still used up number 2, so this variable is '3.
    EXPECT_STREQ(tm.make_fresh_variable(Int)->symbol->name, "'3");
    // This takes the name that comes next. The manager reports the clash instead of skipping to
    // '5.
    tm.make_symbol("'4", Int);
    EXPECT_EQ(error_of([&] { tm.make_fresh_variable(Int); }),
              "impossible to create variable '4, because there's already a symbol with the same name");

    const Term *x = var("x", Int);
    // Read after x exists, so the next new term must get exactly this id. Building x + x again
    // uses no id, so the product gets next + 1.
    uint64_t next = tm.get_term_table()->next_id();
    const Term *s1 = tm.make_plus(x, x);
    EXPECT_EQ(s1->id, next);
    EXPECT_EQ(tm.make_plus(x, x), s1);
    EXPECT_EQ(tm.make_times(x, x)->id, next + 1);

    // Applications of four and more arguments are shared like the others.
    const Symbol *g = fun("g", {Int, Int, Int, Int, Int}, Int);
    TermManager::TermVector args{x, x, s1, x, s1};
    const Term *g1 = tm.make_uninterpreted_function(g, args);
    // A second vector with equal contents shows that sharing depends on the arguments, not on the
    // vector that carries them.
    TermManager::TermVector args2{x, x, s1, x, s1};
    EXPECT_EQ(tm.make_uninterpreted_function(g, args2), g1);
    // The head form hides the arguments; the free function term_to_string below writes out the
    // whole term, repeating the shared sum.
    EXPECT_EQ(term_head_to_string(g1), "(g _ _ _ _ _)");
    EXPECT_EQ(drev::term_to_string(g1), "(g x x (`+_int` x x) x (`+_int` x x))");
    EXPECT_EQ(term_head_to_string(x), "x");
    EXPECT_TRUE(tm.is_uninterpreted_function(g));
    EXPECT_TRUE(tm.is_variable(x->symbol));
    EXPECT_FALSE(tm.is_uninterpreted_function(tm.get_and_symbol()));
    EXPECT_EQ(tm.find_term_by_id(s1->id), s1);
    // An id that no term has gives null, not an error.
    EXPECT_EQ(tm.find_term_by_id(100000), nullptr);
}

TEST_F(TermManagerTest, NumeralNamesAreReservedForNumerals)
{
    // A user symbol under a numeral's name would later be taken for the numeral.
    for (const char *name : {"5", "-3", "1/2", "5_8", "1065353216_8_23", "007"}) {
        // The shape of the name decides, not its value: 007 is refused although make_number would
        // write 7. Up to three groups of digits joined by underscores look like a bit-vector or
        // floating-point numeral.
        EXPECT_EQ(error_of([&] { tm.make_symbol(name, Int); }),
                  std::string("Symbol name ") + name + " is reserved: it is the name of a numeral")
            << name;
    }
    // Each of these just misses a numeral's shape, by a letter, a dot, an empty group or, in
    // 5_8_9_10, one group too many.
    for (const char *name : {"x5", "5x", "1.5", "_5", "5_", "5_8_9_10", "-", "1/x", "a_1"}) {
        EXPECT_NO_THROW(tm.make_symbol(name, Int)) << name;
    }
    // A fresh name goes through the same check and isn't rescued by adding a suffix.
    EXPECT_ANY_THROW(tm.make_fresh_symbol("12", Int));
    // The reservation binds only user symbols; make_number can still create the name 5.
    const Term *five = tm.make_number(Number(5));
    EXPECT_STREQ(five->symbol->name, "5");
    EXPECT_TRUE(tm.get_number(five->symbol, nullptr));
}

TEST_F(TermManagerTest, SimplifierHook)
{
    // Changes the arguments in place and returns null, which tells the manager to build the term
    // from the arguments as they now are.
    struct Swap : TermSimplifier {
        int calls = 0;
        const Term *simplify(const Symbol *, std::vector<const Term *> &args) override
        {
            ++calls;
            if (args.size() == 2) {
                std::swap(args[0], args[1]);
            }
            return nullptr;
        }
    } swap;
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    tm.set_simplifier(&swap);
    EXPECT_EQ(tm.make_plus(x, y)->get_arg(0), x); // simplification is off
    tm.set_simplification_enabled(true);
    // The same request as before now gives y + x, because the hook ran before the term was looked
    // up or built.
    EXPECT_EQ(tm.make_plus(x, y)->get_arg(0), y);
    EXPECT_EQ(swap.calls, 1);
    EXPECT_ANY_THROW(tm.make_not(x)); // the checks come first
    EXPECT_EQ(swap.calls, 1);
    // The base class leaves the arguments alone, so the order is x, y again.
    TermSimplifier pass;
    tm.set_simplifier(&pass);
    // This finds the term built before simplification was enabled.
    EXPECT_EQ(tm.make_plus(x, y)->get_arg(0), x);
    tm.set_simplifier(nullptr);
}

TEST_F(TermManagerTest, DebugText)
{
    const Term *x = var("x", Int);
    const Term *y = var("y", Int);
    const Term *p = var("p", Bool);
    EXPECT_EQ(tm.term_to_string(tm.make_plus(x, y)), "(`+_int` x y)");
    // The variables of the sum above are written out, while the Bool arguments here appear as
    // underscores.
    EXPECT_EQ(tm.term_to_string(tm.make_and(p, p)), "(`and` _ _)");
    EXPECT_EQ(tm.term_to_string(tm.make_not(tm.make_and(p, p))), "(`not` (`and` _ _))");
    const Term *ite = tm.make_term_ite(p, x, y);
    // An ITE shows its id in angle brackets, so that different ones can be told apart although
    // their arguments are hidden.
    EXPECT_EQ(tm.term_to_string(ite), "(`ite_int`<" + std::to_string(ite->id) + "> _ _ _)");
    const Term *t = x;
    // Builds twelve nested sums, more than the printer will follow. The ten outer ones are written
    // in full, the eleventh shows only its head, and the innermost doesn't appear at all.
    for (int i = 0; i < 12; ++i) {
        t = tm.make_plus(t, y);
    }
    std::string s = tm.term_to_string(t);
    std::string expected;
    for (int i = 0; i < 10; ++i) {
        expected += "(`+_int` ";
    }
    expected += "(`+_int` _ _)";
    // Closes the ten outer sums, each with its own right argument y.
    for (int i = 0; i < 10; ++i) {
        expected += " y)";
    }
    EXPECT_EQ(s, expected);
}
