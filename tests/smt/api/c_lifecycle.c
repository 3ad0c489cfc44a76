/* A C program over the solver's C interface: the life cycle of
 * configurations and environments, error values and messages, backtrack
 * points, models and their iterators, the termination callback and the
 * version banner. Prints one line per failed check and exits with the
 * number of failures. */
#include <stdio.h>
#include <string.h>

#include "smt/api/drev.h"

static int failures = 0;

/* A failed check is counted and the function goes on, so later checks still run. The do/while (0)
   makes the macro a single statement that takes a semicolon, also under an if without braces. */
#define CHECK(cond)                                                                                                   \
    do {                                                                                                              \
        if (!(cond)) {                                                                                                \
            printf("%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                           \
            ++failures;                                                                                               \
        }                                                                                                             \
    } while (0)

#define CHECK_MESSAGE(env, text) CHECK(strcmp(drev_last_error_message(env), (text)) == 0)

/* Shared by the callback, which raises it, and test_termination, which reads it. It is never
   reset. */
static int polls = 0;

/* Asks to stop at every poll, and counts the polls. */
static int stop_always(void *data)
{
    (void)data;
    ++polls;
    return 1;
}

static drev_term int_const(drev_env env, const char *name)
{
    return drev_make_constant(env, drev_declare_function(env, name, drev_get_integer_type(env)));
}

static drev_term bool_const(drev_env env, const char *name)
{
    return drev_make_constant(env, drev_declare_function(env, name, drev_get_bool_type(env)));
}

/* x <= 3 and x >= 1 and (p or x = 2) */
static drev_term small_problem(drev_env env)
{
    /* Satisfiable with x in 1..3: either p holds, or x is 2. The tests rely on the upper bound 3
       to build a contradiction, and on x and p being its only two constants. */
    drev_term x = int_const(env, "x"), p = bool_const(env, "p");
    drev_term three = drev_make_number(env, "3"), one = drev_make_number(env, "1"), two = drev_make_number(env, "2");
    drev_term f = drev_make_and(env, drev_make_leq(env, x, three), drev_make_leq(env, one, x));
    return drev_make_and(env, f, drev_make_or(env, p, drev_make_equal(env, x, two)));
}

static void test_config_destroyed_env_works(void)
{
    drev_config cfg = drev_create_config();
    CHECK(!DREV_ERROR_CONFIG(cfg));
    /* Options go into the configuration before the environment is created from it. This one is
       needed for the model value read further down. */
    CHECK(drev_set_option(cfg, "model_generation", "true") == 0);
    CHECK(drev_set_option(cfg, "no.such.key", "1") == -1);
    drev_env env = drev_create_env(cfg);
    /* Destroyed before the environment is used, so everything below shows that the environment
       does not need the configuration to stay alive. */
    drev_destroy_config(cfg);
    CHECK(!DREV_ERROR_ENV(env));
    CHECK(strcmp(drev_last_error_message(env), "") == 0);
    drev_term f = small_problem(env);
    CHECK(drev_assert_formula(env, f) == 0);
    CHECK(drev_solve(env) == DREV_SAT);
    /* f was asserted, so it must evaluate to true in whatever model the solver found. */
    drev_term v = drev_get_model_value(env, f);
    CHECK(!DREV_ERROR_TERM(v) && drev_term_is_true(env, v));
    drev_destroy_env(env);
}

static void test_error_messages(void)
{
    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    drev_type arr = drev_get_array_type(env, drev_get_bool_type(env), drev_get_integer_type(env));
    CHECK(DREV_ERROR_TYPE(arr));
    CHECK_MESSAGE(env, "Arrays with Bool as argument are not supported");
    drev_term n = drev_make_bv_number(env, "17", 8, 8);
    CHECK(DREV_ERROR_TERM(n));
    CHECK_MESSAGE(env, "unsupported base for number: 8");
    CHECK(drev_pop_backtrack_point(env) == -1);
    CHECK_MESSAGE(env, "no backtrack points to pop");
    /* a success keeps the last message */
    CHECK(drev_push_backtrack_point(env) == 0);
    /* The message alone does not tell whether the latest call failed; a caller has to look at the
       returned value first. */
    CHECK_MESSAGE(env, "no backtrack points to pop");
    CHECK(drev_num_backtrack_points(env) == 1);
    CHECK(drev_pop_backtrack_point(env) == 0);
    CHECK(drev_num_backtrack_points(env) == 0);
    /* the function type needs arguments: error value, message unchanged */
    drev_type ft = drev_get_function_type(env, NULL, 0, drev_get_integer_type(env));
    CHECK(DREV_ERROR_TYPE(ft));
    CHECK_MESSAGE(env, "no backtrack points to pop");
    /* Here the environment goes first and the configuration second, the reverse of the previous
       test; both orders are covered. */
    drev_destroy_env(env);
    drev_destroy_config(cfg);
    /* null handles are ignored */
    drev_env none = {NULL};
    drev_config no_config = {NULL};
    drev_destroy_env(none);
    drev_destroy_config(no_config);
}

static void test_push_pop_and_models(void)
{
    drev_config cfg = drev_create_config();
    drev_set_option(cfg, "model_generation", "true");
    drev_env env = drev_create_env(cfg);
    /* small_problem declares x again by name. The unsatisfiable answer below depends on both
       declarations giving the same constant, since 10 <= x has to clash with x <= 3. */
    drev_term x = int_const(env, "x");
    drev_term f = small_problem(env);
    drev_assert_formula(env, f);
    CHECK(drev_push_backtrack_point(env) == 0);
    /* Asserted above the backtrack point, so the pop removes it and leaves the first formula,
       which is satisfiable again. */
    drev_assert_formula(env, drev_make_leq(env, drev_make_number(env, "10"), x));
    CHECK(drev_solve(env) == DREV_UNSAT);
    CHECK(drev_pop_backtrack_point(env) == 0);
    CHECK(drev_solve(env) == DREV_SAT);

    /* Needs the model of the satisfiable check just before it. */
    drev_model_iterator it = drev_create_model_iterator(env);
    CHECK(!DREV_ERROR_MODEL_ITERATOR(it));
    int pairs = 0;
    drev_term t, v;
    while (drev_model_iterator_has_next(it)) {
        CHECK(drev_model_iterator_next(it, &t, &v) == 0);
        ++pairs;
    }
    /* p gets a pair too, although x = 2 would satisfy the formula with p either way. */
    CHECK(pairs == 2); /* x and p */
    /* Stepping past the end is reported as -1, and the iterator still has to be destroyed. */
    CHECK(drev_model_iterator_next(it, &t, &v) == -1);
    drev_destroy_model_iterator(it);

    /* an iterator whose model a later check dropped reports the end */
    it = drev_create_model_iterator(env);
    CHECK(drev_model_iterator_has_next(it) == 1);
    /* The answer is the same as before, but the check replaces the model, which is enough to end
       the iterator made from the earlier one. */
    CHECK(drev_solve(env) == DREV_SAT);
    CHECK(drev_model_iterator_has_next(it) == 0);
    CHECK(drev_model_iterator_next(it, &t, &v) == -1);
    drev_destroy_model_iterator(it);

    /* after an unsatisfiable check there is no model */
    drev_push_backtrack_point(env);
    /* This point is not popped again; the environment is destroyed with it open. */
    drev_assert_formula(env, drev_make_false(env));
    CHECK(drev_solve(env) == DREV_UNSAT);
    CHECK(DREV_ERROR_TERM(drev_get_model_value(env, x)));
    /* The option was set above, so this text is also what a caller gets when the last check left
       no model. */
    CHECK_MESSAGE(env, "model generation not enabled");
    drev_destroy_env(env);
    drev_destroy_config(cfg);
}

static void test_termination(void)
{
    drev_config cfg = drev_create_config();
    drev_env env = drev_create_env(cfg);
    drev_assert_formula(env, small_problem(env));
    /* The callback returns 1 at its first poll, so the solver gives up on a problem it could
       otherwise answer. */
    CHECK(drev_set_termination_test(env, stop_always, NULL) == 0);
    CHECK(drev_solve(env) == DREV_UNKNOWN);
    /* Shows that the callback was really called, so the unknown result is not put down to it by
       the message alone. */
    CHECK(polls > 0);
    CHECK_MESSAGE(env, "user-requested termination");
    /* without the callback the next check answers */
    CHECK(drev_set_termination_test(env, NULL, NULL) == 0);
    /* The assertions survive the interrupted check, and the same environment can be solved again
       without asserting anything anew. */
    CHECK(drev_solve(env) == DREV_SAT);
    drev_destroy_env(env);
    drev_destroy_config(cfg);
}

static void test_version(void)
{
    /* The string belongs to the caller, who returns it with drev_free, not with free. */
    char *v = drev_get_version();
    CHECK(v != NULL);
    if (v) {
        /* 17 is the length of the prefix with its trailing space, so the version number after it
           is left unchecked. */
        CHECK(strncmp(v, "Drevlin5 version ", 17) == 0);
        CHECK(strstr(v, ", 64-bit)") != NULL);
        drev_free(v);
    }
}

/* Each test that needs an environment creates and destroys its own, so a failure in one leaves no
   solver state for the next. */
int main(void)
{
    test_config_destroyed_env_works();
    test_error_messages();
    test_push_pop_and_models();
    test_termination();
    test_version();
    if (failures == 0) printf("all checks passed\n");
    return failures;
}
