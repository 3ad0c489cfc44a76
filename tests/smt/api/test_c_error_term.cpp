// The error term handed back into the C interface. A failed construction or
// model query returns it, and a caller that does not test every result passes
// it on: the queries that cannot fail answer "no" (0, or the error value of
// their handle type), every other function fails with its error value and a
// stored message, and the environment stays usable. Each row of the tables
// used to dereference the null term.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "smt/api/drev.h"

namespace {

// Owns a config and the environment built from it, with one declared symbol for each kind of term
// the tables need: a Boolean, an integer, a 4-bit vector, an array and a floating-point value. It
// is handed on by reference, because a copy would destroy both handles a second time.
struct Env {
    // The flag decides whether model values can be read. With false, drev_get_model_value fails
    // even after a satisfiable check, which is how failed_model_value gets its error term; with
    // true, a test can read the value of p at its end.
    explicit Env(bool models)
    {
        // The option has to be on the config before drev_create_env reads it below. The result is
        // tested with EXPECT, since the fatal ASSERT macros of googletest do not compile in a
        // constructor.
        cfg = drev_create_config();
        EXPECT_EQ(drev_set_option(cfg, "model_generation", models ? "true" : "false"), 0);
        env = drev_create_env(cfg);
        drev_declare_function(env, "p", drev_get_bool_type(env));
        drev_declare_function(env, "i", drev_get_integer_type(env));
        drev_declare_function(env, "x", drev_get_bv_type(env, 4));
        // Index and element are both 4 bits wide, the type of x, so the tables below can use x as
        // the index of a read and as the value of a write.
        drev_declare_function(env, "a", drev_get_array_type(env, drev_get_bv_type(env, 4), drev_get_bv_type(env, 4)));
        drev_declare_function(env, "y", drev_get_fp_type(env, 5, 11));
    }
    ~Env()
    {
        // Reverse order of creation, so the config outlives the environment made from it.
        drev_destroy_env(env);
        drev_destroy_config(cfg);
    }
    // Reads a term over the constructor's symbols, or over those a test declared before the call.
    // A text that does not parse marks the test failed but still returns the error term, since
    // ASSERT cannot be used in a function that returns a value.
    drev_term parse(const char *text)
    {
        drev_term t = drev_parse_term_string(env, text);
        EXPECT_FALSE(DREV_ERROR_TERM(t)) << text << ": " << drev_last_error_message(env);
        return t;
    }
    // Returns a copy, so a text kept by a test does not change when a later call stores another
    // message.
    std::string message() const { return drev_last_error_message(env); }
    drev_config cfg;
    drev_env env;
};

// The error term as a caller meets it: the value of a model query that failed.
drev_term failed_model_value(Env &e)
{
    // Needs an Env built with false, else the value of p is available and the expectation below
    // fails. It leaves p asserted in the environment, which callers have to reckon with if they
    // solve again.
    drev_term p = e.parse("p");
    drev_assert_formula(e.env, p);
    // The check has to be satisfiable, so that the failing query after it fails for want of model
    // generation and not for want of a model.
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
    drev_term v = drev_get_model_value(e.env, p);
    EXPECT_TRUE(DREV_ERROR_TERM(v));
    return v;
}

using Test1 = int (*)(drev_env, drev_term);
using TestOut = int (*)(drev_env, drev_term, size_t *);

} // namespace

TEST(CErrorTerm, QueriesThatCannotFailAnswerNo)
{
    // Model generation is off here, as failed_model_value requires.
    Env e(false);
    const drev_term err = failed_model_value(e);
    // The label is used only in failure output. A new yes/no query is covered by adding a row, as
    // long as it takes the environment and one term and returns int; queries with out parameters
    // go through the checks further down.
    const std::vector<std::pair<const char *, Test1>> tests = {
        {"true", drev_term_is_true},
        {"false", drev_term_is_false},
        {"number", drev_term_is_number},
        {"and", drev_term_is_and},
        {"or", drev_term_is_or},
        {"not", drev_term_is_not},
        {"iff", drev_term_is_iff},
        {"leq", drev_term_is_leq},
        {"plus", drev_term_is_plus},
        {"times", drev_term_is_times},
        {"floor", drev_term_is_floor},
        {"equal", drev_term_is_equal},
        {"atom", drev_term_is_atom},
        {"constant", drev_term_is_constant},
        {"boolean_constant", drev_term_is_boolean_constant},
        {"uf", drev_term_is_uf},
        {"term_ite", drev_term_is_term_ite},
        {"array_read", drev_term_is_array_read},
        {"array_write", drev_term_is_array_write},
        {"array_const", drev_term_is_array_const},
        {"bv_concat", drev_term_is_bv_concat},
        {"bv_or", drev_term_is_bv_or},
        {"bv_xor", drev_term_is_bv_xor},
        {"bv_and", drev_term_is_bv_and},
        {"bv_not", drev_term_is_bv_not},
        {"bv_add", drev_term_is_bv_add},
        {"bv_sub", drev_term_is_bv_sub},
        {"bv_mul", drev_term_is_bv_mul},
        {"bv_neg", drev_term_is_bv_neg},
        {"bv_udiv", drev_term_is_bv_udiv},
        {"bv_urem", drev_term_is_bv_urem},
        {"bv_sdiv", drev_term_is_bv_sdiv},
        {"bv_srem", drev_term_is_bv_srem},
        {"bv_ult", drev_term_is_bv_ult},
        {"bv_uleq", drev_term_is_bv_uleq},
        {"bv_slt", drev_term_is_bv_slt},
        {"bv_sleq", drev_term_is_bv_sleq},
        {"bv_lshl", drev_term_is_bv_lshl},
        {"bv_lshr", drev_term_is_bv_lshr},
        {"bv_ashr", drev_term_is_bv_ashr},
        {"bv_comp", drev_term_is_bv_comp},
        {"int_from_ubv", drev_term_is_int_from_ubv},
        {"int_from_sbv", drev_term_is_int_from_sbv},
        {"int_to_bv", drev_term_is_int_to_bv},
        {"fp_equal", drev_term_is_fp_equal},
        {"fp_lt", drev_term_is_fp_lt},
        {"fp_leq", drev_term_is_fp_leq},
        {"fp_neg", drev_term_is_fp_neg},
        {"fp_add", drev_term_is_fp_add},
        {"fp_sub", drev_term_is_fp_sub},
        {"fp_mul", drev_term_is_fp_mul},
        {"fp_div", drev_term_is_fp_div},
        {"fp_cast", drev_term_is_fp_cast},
        {"fp_to_bv", drev_term_is_fp_to_bv},
        {"fp_to_ubv", drev_term_is_fp_to_ubv},
        {"fp_from_ubv", drev_term_is_fp_from_ubv},
        {"fp_from_sbv", drev_term_is_fp_from_sbv},
        {"fp_from_ieeebv", drev_term_is_fp_from_ieeebv},
        {"fp_as_ieeebv", drev_term_is_fp_as_ieeebv},
        {"fp_isnan", drev_term_is_fp_isnan},
        {"fp_isinf", drev_term_is_fp_isinf},
        {"fp_iszero", drev_term_is_fp_iszero},
        {"fp_issubnormal", drev_term_is_fp_issubnormal},
        {"fp_roundingmode_even", drev_term_is_fp_roundingmode_even},
        {"fp_roundingmode_zero", drev_term_is_fp_roundingmode_zero},
        {"fp_roundingmode_plus_inf", drev_term_is_fp_roundingmode_plus_inf},
        {"fp_roundingmode_minus_inf", drev_term_is_fp_roundingmode_minus_inf},
    };
    // The exact value 0 is required, so a query that reported the error term as -1 would fail
    // here: a caller testing the result for truth would take -1 for yes.
    for (auto &[name, test] : tests) EXPECT_EQ(test(e.env, err), 0) << name;
    // the tests with out values write nothing
    const std::vector<std::pair<const char *, TestOut>> with_amount = {
        {"bv_rol", drev_term_is_bv_rol},
        {"bv_ror", drev_term_is_bv_ror},
        {"bv_zext", drev_term_is_bv_zext},
        {"bv_sext", drev_term_is_bv_sext},
    };
    for (auto &[name, test] : with_amount) {
        // 77 is a marker unlike 0, so a query that cleared its out value before answering no would
        // be caught. It is set afresh for each row.
        size_t amount = 77;
        EXPECT_EQ(test(e.env, err, &amount), 0) << name;
        EXPECT_EQ(amount, 77u) << name;
    }
    // The same marker for the query with two out values: 77 + 77 = 154 when neither was written.
    size_t msb = 77, lsb = 77;
    EXPECT_EQ(drev_term_is_bv_extract(e.env, err, &msb, &lsb), 0);
    EXPECT_EQ(msb + lsb, 154u);
    mpz_t modulus;
    // GMP numbers are initialised and cleared by the caller, here as in real use. The start value
    // 77 again shows whether the query wrote to it.
    mpz_init_set_ui(modulus, 77);
    EXPECT_EQ(drev_term_is_int_modular_congruence(e.env, err, modulus), 0);
    EXPECT_EQ(mpz_get_ui(modulus), 77u);
    mpz_clear(modulus);
    mpq_t q;
    mpq_init(q);
    // This one converts instead of answering yes or no, so its error value is -1 and not the 0 of
    // the tests above.
    EXPECT_EQ(drev_term_to_number(e.env, err, q), -1);
    mpq_clear(q);
    // accessors: no id (ids start at 1), no arguments, the error declaration and type
    EXPECT_EQ(drev_term_id(err), 0u);
    // The counterpart for a real term: because its id is not 0, a caller can tell the error term
    // by id alone.
    EXPECT_NE(drev_term_id(e.parse("p")), 0u);
    // With an arity of 0 a loop over the arguments does not run at all. The next check asks for
    // argument 0 regardless, an index already past the end, and expects the error term back.
    EXPECT_EQ(drev_term_arity(err), 0u);
    EXPECT_TRUE(DREV_ERROR_TERM(drev_term_get_arg(err, 0)));
    EXPECT_TRUE(DREV_ERROR_DECL(drev_term_get_decl(err)));
    EXPECT_TRUE(DREV_ERROR_TYPE(drev_term_get_type(err)));
    // The text of the error term is a null pointer, not an empty string, so a caller has to test
    // it before printing.
    EXPECT_EQ(drev_term_repr(err), nullptr);
    // and the same queries still answer for real terms
    EXPECT_EQ(drev_term_is_true(e.env, drev_make_true(e.env)), 1);
    // These positive checks keep the test from passing with queries that answer 0 to everything.
    // The constant #x3 has four bits, the width of x, as bvult needs operands of equal width.
    EXPECT_EQ(drev_term_is_bv_ult(e.env, e.parse("(bvult x #x3)")), 1);
    size_t amount = 0;
    // The amount reported is the number of bits added, 3, and not the width of the result, which
    // is 4 + 3 = 7.
    EXPECT_EQ(drev_term_is_bv_zext(e.env, e.parse("((_ zero_extend 3) x)"), &amount), 1);
    EXPECT_EQ(amount, 3u);
}

// Every function that builds from, asserts, solves with, evaluates, prints or
// walks a term, given the error term in one of its term places, fails with
// its error value and (where the function keeps messages) says why.
TEST(CErrorTerm, OtherFunctionsFailWithTheirErrorValue)
{
    // Models are on, for two reasons: get_model_value in the second table has to fail because of
    // the error term and not because of the option, and the last check reads the value of p.
    Env e(true);
    const drev_term p = e.parse("p"), i = e.parse("i"), x = e.parse("x"), a = e.parse("a"), y = e.parse("y");
    // the error term of a failed construction
    const drev_term err = drev_make_bv_extract(e.env, 1, 2, x);
    // The extraction above asks for high bit 1 and low bit 2, an empty range, so no term can be
    // built. Everything below depends on having the error term, hence the fatal ASSERT.
    ASSERT_TRUE(DREV_ERROR_TERM(err));
    const std::string other = e.message();
    // Compared for equality with the stored message, so a change of wording in the interface has
    // to be made here too.
    const std::string why = "the error term was given where a term is needed";
    const drev_term rm = drev_make_fp_roundingmode_even(e.env);
    // Not const and kept in a variable, because its address serves as the argument type list of
    // length one in the next line.
    drev_type bv4 = drev_get_bv_type(e.env, 4);
    drev_decl f = drev_declare_function(e.env, "f", drev_get_function_type(e.env, &bv4, 1, bv4));
    ASSERT_FALSE(DREV_ERROR_DECL(f));
    // The modulus for the int_modular_congruence row. The row's lambda holds it by reference, so
    // it must stay initialised until the loop over the makers is done.
    mpz_t three;
    mpz_init_set_ui(three, 3);

    // each builder with the given argument in one term place; every one of
    // them builds a term with the real argument there
    using Make = std::function<drev_term(drev_term)>;
    // A row is a label, a builder with one term place left open, and a real term of the type that
    // place needs. Labels name the place where a builder has several. The numeric arguments must
    // fit the real term: fp_from_ieeebv with widths 2 and 1 takes the 4-bit x because sign,
    // exponent and significand come to 1 + 2 + 1 = 4 bits. Builders taking an argument array get
    // the address of the lambda's own parameter as an array of one.
    const std::vector<std::tuple<const char *, Make, drev_term>> makers = {
        {"not", [&](drev_term t) { return drev_make_not(e.env, t); }, p},
        {"and", [&](drev_term t) { return drev_make_and(e.env, p, t); }, p},
        {"or", [&](drev_term t) { return drev_make_or(e.env, t, p); }, p},
        {"iff", [&](drev_term t) { return drev_make_iff(e.env, p, t); }, p},
        {"equal", [&](drev_term t) { return drev_make_equal(e.env, t, i); }, i},
        {"leq", [&](drev_term t) { return drev_make_leq(e.env, i, t); }, i},
        {"plus", [&](drev_term t) { return drev_make_plus(e.env, t, i); }, i},
        {"times", [&](drev_term t) { return drev_make_times(e.env, i, t); }, i},
        {"floor", [&](drev_term t) { return drev_make_floor(e.env, t); }, i},
        {"term_ite condition", [&](drev_term t) { return drev_make_term_ite(e.env, t, i, i); }, p},
        {"term_ite else", [&](drev_term t) { return drev_make_term_ite(e.env, p, i, t); }, i},
        {"array_read", [&](drev_term t) { return drev_make_array_read(e.env, a, t); }, x},
        {"array_write array", [&](drev_term t) { return drev_make_array_write(e.env, t, x, x); }, a},
        {"array_write value", [&](drev_term t) { return drev_make_array_write(e.env, a, x, t); }, x},
        {"array_const", [&](drev_term t) { return drev_make_array_const(e.env, drev_term_get_type(a), t); }, x},
        {"bv_concat", [&](drev_term t) { return drev_make_bv_concat(e.env, x, t); }, x},
        {"bv_extract", [&](drev_term t) { return drev_make_bv_extract(e.env, 2, 1, t); }, x},
        {"bv_or", [&](drev_term t) { return drev_make_bv_or(e.env, t, x); }, x},
        {"bv_xor", [&](drev_term t) { return drev_make_bv_xor(e.env, x, t); }, x},
        {"bv_and", [&](drev_term t) { return drev_make_bv_and(e.env, t, x); }, x},
        {"bv_not", [&](drev_term t) { return drev_make_bv_not(e.env, t); }, x},
        {"bv_lshl", [&](drev_term t) { return drev_make_bv_lshl(e.env, x, t); }, x},
        {"bv_lshr", [&](drev_term t) { return drev_make_bv_lshr(e.env, t, x); }, x},
        {"bv_ashr", [&](drev_term t) { return drev_make_bv_ashr(e.env, x, t); }, x},
        {"bv_add", [&](drev_term t) { return drev_make_bv_add(e.env, t, x); }, x},
        {"bv_sub", [&](drev_term t) { return drev_make_bv_sub(e.env, x, t); }, x},
        {"bv_neg", [&](drev_term t) { return drev_make_bv_neg(e.env, t); }, x},
        {"bv_mul", [&](drev_term t) { return drev_make_bv_mul(e.env, t, x); }, x},
        {"bv_udiv", [&](drev_term t) { return drev_make_bv_udiv(e.env, x, t); }, x},
        {"bv_urem", [&](drev_term t) { return drev_make_bv_urem(e.env, t, x); }, x},
        {"bv_sdiv", [&](drev_term t) { return drev_make_bv_sdiv(e.env, x, t); }, x},
        {"bv_srem", [&](drev_term t) { return drev_make_bv_srem(e.env, t, x); }, x},
        {"bv_ult", [&](drev_term t) { return drev_make_bv_ult(e.env, x, t); }, x},
        {"bv_uleq", [&](drev_term t) { return drev_make_bv_uleq(e.env, t, x); }, x},
        {"bv_slt", [&](drev_term t) { return drev_make_bv_slt(e.env, x, t); }, x},
        {"bv_sleq", [&](drev_term t) { return drev_make_bv_sleq(e.env, t, x); }, x},
        {"bv_comp", [&](drev_term t) { return drev_make_bv_comp(e.env, x, t); }, x},
        {"bv_rol", [&](drev_term t) { return drev_make_bv_rol(e.env, 1, t); }, x},
        {"bv_ror", [&](drev_term t) { return drev_make_bv_ror(e.env, 1, t); }, x},
        {"bv_zext", [&](drev_term t) { return drev_make_bv_zext(e.env, 1, t); }, x},
        {"bv_sext", [&](drev_term t) { return drev_make_bv_sext(e.env, 1, t); }, x},
        {"int_from_ubv", [&](drev_term t) { return drev_make_int_from_ubv(e.env, t); }, x},
        {"int_from_sbv", [&](drev_term t) { return drev_make_int_from_sbv(e.env, t); }, x},
        {"int_to_bv", [&](drev_term t) { return drev_make_int_to_bv(e.env, 4, t); }, i},
        {"fp_equal", [&](drev_term t) { return drev_make_fp_equal(e.env, y, t); }, y},
        {"fp_lt", [&](drev_term t) { return drev_make_fp_lt(e.env, t, y); }, y},
        {"fp_leq", [&](drev_term t) { return drev_make_fp_leq(e.env, y, t); }, y},
        {"fp_neg", [&](drev_term t) { return drev_make_fp_neg(e.env, t); }, y},
        {"fp_add rounding", [&](drev_term t) { return drev_make_fp_add(e.env, t, y, y); }, rm},
        {"fp_sub", [&](drev_term t) { return drev_make_fp_sub(e.env, rm, y, t); }, y},
        {"fp_mul", [&](drev_term t) { return drev_make_fp_mul(e.env, rm, t, y); }, y},
        {"fp_div", [&](drev_term t) { return drev_make_fp_div(e.env, rm, y, t); }, y},
        {"fp_cast", [&](drev_term t) { return drev_make_fp_cast(e.env, 8, 24, rm, t); }, y},
        {"fp_to_bv rounding", [&](drev_term t) { return drev_make_fp_to_bv(e.env, 4, t, y); }, rm},
        {"fp_to_ubv rounding", [&](drev_term t) { return drev_make_fp_to_ubv(e.env, 4, t, y); }, rm},
        {"fp_from_ubv", [&](drev_term t) { return drev_make_fp_from_ubv(e.env, 5, 11, rm, t); }, x},
        {"fp_from_sbv rounding", [&](drev_term t) { return drev_make_fp_from_sbv(e.env, 5, 11, t, x); }, rm},
        {"fp_from_ieeebv", [&](drev_term t) { return drev_make_fp_from_ieeebv(e.env, 2, 1, t); }, x},
        {"fp_as_ieeebv", [&](drev_term t) { return drev_make_fp_as_ieeebv(e.env, t); }, y},
        {"fp_isnan", [&](drev_term t) { return drev_make_fp_isnan(e.env, t); }, y},
        {"fp_isinf", [&](drev_term t) { return drev_make_fp_isinf(e.env, t); }, y},
        {"fp_iszero", [&](drev_term t) { return drev_make_fp_iszero(e.env, t); }, y},
        {"fp_issubnormal", [&](drev_term t) { return drev_make_fp_issubnormal(e.env, t); }, y},
        {"fp_rat_number", [&](drev_term t) { return drev_make_fp_rat_number(e.env, "1/2", 5, 11, t); }, rm},
        {"int_modular_congruence",
         [&](drev_term t) { return drev_make_int_modular_congruence(e.env, three, i, t); }, i},
        {"make_function", [&](drev_term t) { return drev_make_function(e.env, f, &t); }, x},
        {"make_term", [&](drev_term t) { return drev_make_term(e.env, f, &t); }, x},
        {"copy_term", [&](drev_term t) { return drev_copy_term(e.env, t, e.env); }, x},
    };
    for (auto &[name, make, good] : makers) {
        // The real argument goes first. Its success shows that the other arguments of the row are
        // good, so the failure that follows can only come from the error term.
        EXPECT_FALSE(DREV_ERROR_TERM(make(good))) << name << ": " << e.message();
        // Fails on purpose, to store a different message. Without it the text left by the row
        // before would satisfy the comparison below even if this builder stored nothing.
        drev_make_bv_extract(e.env, 1, 2, x);
        EXPECT_TRUE(DREV_ERROR_TERM(make(err))) << name;
        EXPECT_EQ(e.message(), why) << name;
    }
    // Only now, after the last call of a maker that reads it.
    mpz_clear(three);

    // the functions answering an int: their error value (-1; 1 for the term
    // writers), with the message stored
    FILE *file = tmpfile();
    // The error term comes second, behind a good one, so a function that looks only at the head of
    // its list does not pass.
    drev_term in_list[2] = {p, err};
    // a key and a value per formula
    char *annotations[4] = {const_cast<char *>("named"), const_cast<char *>("n1"), const_cast<char *>("named"),
                            const_cast<char *>("n2")};
    // The same two names as in the annotations, for the functions that take names and terms as
    // separate arrays.
    char *names[2] = {const_cast<char *>("n1"), const_cast<char *>("n2")};
    // This callback and the next capture nothing, which is what lets a lambda convert to the plain
    // function pointer a C interface takes.
    auto visit = [](drev_env, drev_term, int, void *) { return 0; };
    auto on_model = [](drev_term *, int, void *) { return 1; };
    using Call = std::function<long()>;
    // The results differ in type, so each call is brought to a long. Where a function returns its
    // status, the last column is that status, such as -1 or DREV_UNKNOWN. Where it returns a
    // string or a term, the lambda itself tests for null or the error term, and the 1 in the last
    // column means that the test held. The 1 of the term writers, by contrast, is their own return
    // value.
    const std::vector<std::tuple<const char *, Call, long>> calls = {
        {"assert_formula", [&] { return long(drev_assert_formula(e.env, err)); }, -1},
        {"add_preferred_for_branching", [&] { return long(drev_add_preferred_for_branching(e.env, err)); }, -1},
        {"solve_with_assumptions", [&] { return long(drev_solve_with_assumptions(e.env, in_list, 2)); }, DREV_UNKNOWN},
        {"get_model_value", [&] { return long(DREV_ERROR_TERM(drev_get_model_value(e.env, err))); }, 1},
        {"visit_term", [&] { return long(drev_visit_term(e.env, err, visit, nullptr)); }, -1},
        {"all_sat", [&] { return long(drev_all_sat(e.env, in_list, 2, on_model, nullptr)); }, -1},
        {"diversify",
         [&] {
             return long(drev_diversify(
                 e.env, in_list, 2, [](drev_model_iterator, void *) { return 1; }, nullptr));
         },
         -1},
        {"gc_env", [&] { return long(drev_gc_env(e.env, in_list, 2)); }, -1},
        {"write_smtlib2_term_file", [&] { return long(drev_write_smtlib2_term_file(e.env, err, file)); }, 1},
        {"write_smtlib2_term_file_ext",
         [&] { return long(drev_write_smtlib2_term_file_ext(e.env, err, "QF_BV", 1, file)); }, 1},
        {"write_smtlib1_term_file", [&] { return long(drev_write_smtlib1_term_file(e.env, err, file)); }, 1},
        {"write_smtlib2_script_file",
         [&] { return long(drev_write_smtlib2_script_file(e.env, 2, in_list, annotations, file)); }, -1},
        {"write_named_smtlib2_script_file",
         [&] { return long(drev_write_named_smtlib2_script_file(e.env, 2, names, in_list, file)); }, -1},
        {"smtlib2_term_string", [&] { return long(drev_smtlib2_term_string(e.env, err) == nullptr); }, 1},
        {"smtlib2_term_string_ext",
         [&] { return long(drev_smtlib2_term_string_ext(e.env, err, "QF_BV", 1) == nullptr); }, 1},
        {"smtlib1_term_string_unnamed",
         [&] { return long(drev_smtlib1_term_string_unnamed(e.env, err) == nullptr); }, 1},
        {"smtlib2_term_text", [&] { return long(drev_smtlib2_term_text(e.env, err) == nullptr); }, 1},
        {"smtlib2_script_string",
         [&] { return long(drev_smtlib2_script_string(e.env, 2, in_list, annotations) == nullptr); }, 1},
        {"named_smtlib2_script_string",
         [&] { return long(drev_named_smtlib2_script_string(e.env, 2, names, in_list) == nullptr); }, 1},
    };
    for (auto &[name, call, expected] : calls) {
        // Replaces the stored message again, so that each row has to store the expected one
        // itself.
        drev_make_bv_extract(e.env, 1, 2, x);
        EXPECT_EQ(call(), expected) << name;
        EXPECT_EQ(e.message(), why) << name;
    }
    // The writer rows use the file through a reference, so it is closed after the loop. Closing
    // also removes it, as it came from tmpfile.
    fclose(file);

    // the Boolean solver keeps no message: -1 alone
    drev_bool_solver bs = drev_bool_solver_create(e.env);
    // Fatal, because the calls below would otherwise work on a solver that was not created.
    ASSERT_NE(bs.impl, nullptr);
    EXPECT_EQ(drev_bool_solver_assert(bs, err), -1);
    EXPECT_EQ(drev_bool_solver_add_term(bs, err), -1);
    EXPECT_EQ(drev_bool_solver_push_assumption(bs, err, 1), -1);
    EXPECT_EQ(drev_bool_solver_pop_assumption(bs, err), -1);
    EXPECT_EQ(drev_bool_solver_value(bs, err), -1);
    // nothing of the failed calls stayed behind: p alone is satisfiable
    EXPECT_EQ(drev_bool_solver_assert(bs, p), 0);
    // The assumption agrees with the assertion before it, so the solver has to answer 1,
    // satisfiable, and give p the value 1, true. A leftover contradicting p from the failed calls
    // would change that answer.
    EXPECT_EQ(drev_bool_solver_push_assumption(bs, p, 1), 0);
    EXPECT_EQ(drev_bool_solver_solve(bs, nullptr), 1);
    EXPECT_EQ(drev_bool_solver_value(bs, p), 1);
    drev_bool_solver_destroy(bs);

    // the environment goes on: nothing was asserted by the failed calls
    drev_assert_formula(e.env, e.parse("(not p)"));
    // Satisfiable only if p is not asserted in the environment. This also shows that asserting p
    // in the Boolean solver above stayed inside that solver.
    ASSERT_EQ(drev_solve(e.env), DREV_SAT);
    // The assertion forces p to false, so the model query has one right answer, and it works again
    // after having failed on the error term.
    EXPECT_EQ(drev_term_is_false(e.env, drev_get_model_value(e.env, p)), 1);
}

// The error declaration (what a failed declaration or look-up returns) handed
// back: the declaration queries answer their error values, the builders over
// a declaration fail with their error term and a message, and each row used
// to dereference the null declaration.
TEST(CErrorDecl, QueriesAnswerNoAndBuildersFail)
{
    Env e(false);
    // The name is not among those Env declares, so the look-up fails and yields the error
    // declaration.
    const drev_decl err = drev_find_decl(e.env, "undeclared");
    ASSERT_TRUE(DREV_ERROR_DECL(err));
    drev_type bv4 = drev_get_bv_type(e.env, 4);
    const drev_decl f = drev_declare_function(e.env, "f", drev_get_function_type(e.env, &bv4, 1, bv4));
    const drev_decl x = drev_find_decl(e.env, "x");
    // Both real declarations are needed as the good counterpart in the checks below, so the test
    // stops here without them.
    ASSERT_FALSE(DREV_ERROR_DECL(f));
    ASSERT_FALSE(DREV_ERROR_DECL(x));

    // queries: the error value for the error declaration, the real answer
    // for a declaration (the id of a real one is never 0)
    EXPECT_EQ(drev_decl_id(err), 0u);
    EXPECT_NE(drev_decl_id(f), 0u);
    EXPECT_EQ(drev_decl_get_arity(err), 0u);
    EXPECT_EQ(drev_decl_get_arity(f), 1u);
    EXPECT_TRUE(DREV_ERROR_TYPE(drev_decl_get_arg_type(err, 0)));
    EXPECT_TRUE(drev_type_equals(drev_decl_get_arg_type(f, 0), bv4));
    // f has one argument, so index 0 is the last valid one. Index 1 is past the end and gives the
    // error type for a real declaration too.
    EXPECT_TRUE(DREV_ERROR_TYPE(drev_decl_get_arg_type(f, 1)));
    EXPECT_TRUE(DREV_ERROR_TYPE(drev_decl_get_return_type(err)));
    EXPECT_TRUE(drev_type_equals(drev_decl_get_return_type(f), bv4));
    EXPECT_EQ(drev_decl_get_tag(e.env, err), 0);
    // The declaration is taken from a parsed term, since bvnot is built in and not declared by the
    // test. The exact number is checked, so renumbering the tags breaks this line, and it differs
    // from the 0 given for the error declaration.
    EXPECT_EQ(drev_decl_get_tag(e.env, drev_term_get_decl(e.parse("(bvnot x)"))), 16);
    // Null again and not an empty string, as for the text of the error term.
    EXPECT_EQ(drev_decl_get_name(err), nullptr);
    EXPECT_EQ(drev_decl_repr(err), nullptr);

    // builders: each builds with the real declaration, fails with the error one
    drev_term arg = e.parse("x");
    using Build = std::function<drev_term(drev_decl)>;
    // make_constant is paired with x, which takes no arguments, and the other two with f, which
    // takes the single 4-bit argument that arg supplies. They receive its address as an array of
    // length one.
    const std::vector<std::tuple<const char *, Build, drev_decl>> builders = {
        {"make_constant", [&](drev_decl d) { return drev_make_constant(e.env, d); }, x},
        {"make_term", [&](drev_decl d) { return drev_make_term(e.env, d, &arg); }, f},
        {"make_function", [&](drev_decl d) { return drev_make_function(e.env, d, &arg); }, f},
    };
    for (auto &[name, build, good] : builders) {
        // The real declaration first, which shows that arg suits it and that the next failure is
        // due to the declaration alone.
        EXPECT_FALSE(DREV_ERROR_TERM(build(good))) << name << ": " << e.message();
        EXPECT_TRUE(DREV_ERROR_TERM(build(err))) << name;
        // A wording of its own, distinct from the message for the error term, so a caller can tell
        // which kind of handle was bad.
        EXPECT_EQ(e.message(), "the error declaration was given where a declaration is needed") << name;
    }
    // the environment goes on
    drev_assert_formula(e.env, e.parse("(= (f x) x)"));
    // Uses both f and x after the failures. The formula has a model, for instance x = 0 with f
    // mapping 0 to 0, so any other answer means that the environment was disturbed.
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
}
