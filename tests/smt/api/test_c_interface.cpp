// The C interface over one environment: backtrack points and conflicts,
// assumptions and unsat cores judged by z3, the model store's values, model
// iterators across checks, term text parsing, garbage collection with a
// shared term manager, configuration errors, and errors that are not solver
// exceptions.
#include <malloc.h>
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "smt/api/c_api_internal.h"
#include "smt/api/drev.h"
#include "smt/api/model_store.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/la/la_test_util.h"
#include "smt/preprocess/rewrite_step.h"

namespace {

using Options = std::vector<std::pair<std::string, std::string>>;

struct Env {
    explicit Env(Options options = {})
    {
        cfg = drev_create_config();
        for (auto &[k, v] : options) EXPECT_EQ(drev_set_option(cfg, k.c_str(), v.c_str()), 0) << k;
        env = drev_create_env(cfg);
    }
    ~Env()
    {
        drev_destroy_env(env);
        drev_destroy_config(cfg);
    }
    drev_term parse(const std::string &text)
    {
        drev_term t = drev_parse_term_string(env, text.c_str());
        EXPECT_FALSE(DREV_ERROR_TERM(t)) << text << ": " << drev_last_error_message(env);
        return t;
    }
    void declare(const std::string &name, drev_type t) { drev_declare_function(env, name.c_str(), t); }
    std::string message() const { return drev_last_error_message(env); }
    // An SMT-LIB script asserting the conjunction of the formulas, for an
    // independent judge.
    std::string script(const std::vector<drev_term> &formulas)
    {
        drev_term all = drev_make_true(env);
        for (drev_term f : formulas) all = drev_make_and(env, all, f);
        char *text = drev_smtlib2_term_string(env, all);
        std::string s = text ? text : "";
        drev_free(text);
        // the writer ends the script with its own check-sat
        auto end = s.find("(check-sat)");
        return end == std::string::npos ? s : s.substr(0, end);
    }
    drev_config cfg;
    drev_env env;
};

std::string z3_verdict(const std::string &script)
{
    return la_test::run_oracle("z3", script + "(check-sat)\n");
}

TEST(CInterface, ConflictsLastUntilAPopBelowTheirLevel)
{
    Env e;
    drev_type i = drev_get_integer_type(e.env);
    e.declare("x", i);
    e.declare("y", i);
    ASSERT_EQ(drev_assert_formula(e.env, e.parse("(<= x 3)")), 0);
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
    // push, assert, pop with no check between: nothing reaches the engine
    drev_push_backtrack_point(e.env);
    drev_assert_formula(e.env, e.parse("(<= 10 x)"));
    drev_pop_backtrack_point(e.env);
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
    // a conflict at a level is forgotten when the level goes
    drev_push_backtrack_point(e.env);
    drev_assert_formula(e.env, e.parse("(<= 10 x)"));
    EXPECT_EQ(drev_solve(e.env), DREV_UNSAT);
    drev_assert_formula(e.env, e.parse("(<= y 0)"));
    EXPECT_EQ(drev_solve(e.env), DREV_UNSAT);
    drev_pop_backtrack_point(e.env);
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
    size_t n = 0;
    drev_term *formulas = drev_get_asserted_formulas(e.env, &n);
    ASSERT_NE(formulas, nullptr);
    EXPECT_EQ(n, 1u);
    drev_free(formulas);
}

TEST(CInterface, ShallowIncrementalityLevelsAgreeWithEnginePushes)
{
    for (const char *shallow : {"false", "true"}) {
        Env e(Options{{"shallow_incrementality", shallow}, {"model_generation", "true"}});
        drev_type r = drev_get_rational_type(e.env);
        e.declare("a", r);
        e.declare("b", r);
        drev_assert_formula(e.env, e.parse("(< a b)"));
        std::vector<int> answers;
        drev_push_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(< b 0)"));
        answers.push_back(drev_solve(e.env));
        drev_push_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(< 5 a)"));
        answers.push_back(drev_solve(e.env));
        drev_pop_backtrack_point(e.env);
        answers.push_back(drev_solve(e.env));
        drev_term v = drev_get_model_value(e.env, e.parse("(and (< a b) (< b 0))"));
        EXPECT_TRUE(drev_term_is_true(e.env, v)) << shallow;
        // a check under assumptions sees the formulas of the open levels
        e.declare("s", drev_get_bool_type(e.env));
        drev_term s = e.parse("s");
        answers.push_back(drev_solve_with_assumptions(e.env, &s, 1));
        drev_push_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(< 5 a)"));
        answers.push_back(drev_solve_with_assumptions(e.env, &s, 1));
        drev_pop_backtrack_point(e.env);
        drev_pop_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(< 5 a)"));
        answers.push_back(drev_solve(e.env));
        EXPECT_EQ(answers, (std::vector<int>{1, 0, 1, 1, 0, 1})) << "shallow_incrementality=" << shallow;
    }
}

// An assumed variable's definition and what preprocessing learns inside a
// level: with shallow incrementality the substitution p := (bvult x #x1) made
// in a popped level, and the definition added for assuming p there, outlived
// the pop (the second check answered unsat); with free-input coding, x was
// absorbed by the assertion after the definition had tied it to p, so
// assuming p constrained nothing (the last check answered sat).
TEST(CInterface, AssumedDefinitionsAndFreeInputsFollowTheLevels)
{
    const Options modes[] = {{},
                             {{"shallow_incrementality", "true"}},
                             {{"preprocessor.free_input_propagation", "true"}},
                             {{"shallow_incrementality", "true"}, {"preprocessor.free_input_propagation", "true"}}};
    for (const Options &mode : modes) {
        Options options = mode;
        options.push_back({"model_generation", "true"});
        Env e(options);
        std::string name = mode.empty() ? "default" : mode.back().first;
        e.declare("p", drev_get_bool_type(e.env));
        e.declare("x", drev_get_bv_type(e.env, 4));
        drev_term p = e.parse("p");
        std::vector<int> answers;
        drev_push_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(= p (bvult x #x1))"));
        answers.push_back(drev_solve_with_assumptions(e.env, &p, 1));
        drev_pop_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(= p (bvult #x3 x))"));
        answers.push_back(drev_solve_with_assumptions(e.env, &p, 1));
        if (answers.back() == DREV_SAT) {
            drev_term v = drev_get_model_value(e.env, e.parse("(and p (bvult #x3 x))"));
            ASSERT_FALSE(DREV_ERROR_TERM(v)) << name << ": " << e.message();
            EXPECT_TRUE(drev_term_is_true(e.env, v)) << name;
        }
        drev_assert_formula(e.env, e.parse("(not (bvult #x3 x))"));
        answers.push_back(drev_solve_with_assumptions(e.env, &p, 1));
        answers.push_back(drev_solve(e.env));
        if (answers.back() == DREV_SAT) {
            drev_term v = drev_get_model_value(e.env, e.parse("(and (not p) (bvule x #x3))"));
            ASSERT_FALSE(DREV_ERROR_TERM(v)) << name << ": " << e.message();
            EXPECT_TRUE(drev_term_is_true(e.env, v)) << name;
        }
        EXPECT_EQ(answers, (std::vector<int>{DREV_SAT, DREV_SAT, DREV_UNSAT, DREV_SAT})) << name;
    }
}

TEST(CInterface, FailedAssumptionsAreUnsatUnderZ3)
{
    Env e;
    drev_type b = drev_get_bool_type(e.env), i = drev_get_integer_type(e.env);
    for (const char *n : {"p", "q", "r"}) e.declare(n, b);
    e.declare("x", i);
    drev_term f = e.parse("(and (=> p (<= x 0)) (=> q (<= 5 x)) (=> r (<= x 10)))");
    drev_assert_formula(e.env, f);
    drev_term assumptions[] = {e.parse("r"), e.parse("p"), e.parse("q")};
    ASSERT_EQ(drev_solve_with_assumptions(e.env, assumptions, 3), DREV_UNSAT);
    size_t n = 0;
    drev_term *failed = drev_get_unsat_assumptions(e.env, &n);
    ASSERT_NE(failed, nullptr);
    ASSERT_GE(n, 1u);
    std::vector<drev_term> judged{f};
    for (size_t k = 0; k < n; ++k) judged.push_back(failed[k]);
    drev_free(failed);
    EXPECT_EQ(z3_verdict(e.script(judged)), "unsat") << e.script(judged);
    // the negation of a constant is passed as the negated constant, and
    // comes back as a negation term
    drev_term negated[] = {e.parse("(not p)"), e.parse("q")};
    EXPECT_EQ(drev_solve_with_assumptions(e.env, negated, 2), DREV_SAT);
    drev_term contradictory[] = {e.parse("(not r)"), e.parse("r")};
    ASSERT_EQ(drev_solve_with_assumptions(e.env, contradictory, 2), DREV_UNSAT);
    failed = drev_get_unsat_assumptions(e.env, &n);
    bool saw_negation = false;
    for (size_t k = 0; k < n; ++k) saw_negation |= drev_term_is_not(e.env, failed[k]) != 0;
    drev_free(failed);
    EXPECT_TRUE(saw_negation);
    // an unsatisfiable check under assumptions does not stick
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
    // a conjunction is not a literal
    drev_term bad[] = {e.parse("(and p q)")};
    EXPECT_EQ(drev_solve_with_assumptions(e.env, bad, 1), DREV_UNKNOWN);
    EXPECT_EQ(e.message(), "assumptions can only be literals");
}

// A congruence met in formula after formula, a check after each: one
// encoding serves them all (no second set of its fresh constants), and every
// answer is z3's (the congruence written with mod for it).
TEST(CInterface, ARepeatedCongruenceIsEncodedOnce)
{
    Env e;
    drev_type i = drev_get_integer_type(e.env);
    e.declare("x", i);
    e.declare("y", i);
    mpz_t three;
    mpz_init_set_ui(three, 3);
    drev_term t = drev_make_int_modular_congruence(e.env, three, e.parse("x"), e.parse("y"));
    mpz_clear(three);
    std::vector<drev_term> formulas{
        drev_make_and(e.env, e.parse("(and (<= 0 x 20) (<= 0 y 20))"), drev_make_or(e.env, t, e.parse("(= x 0)"))),
        drev_make_or(e.env, drev_make_not(e.env, t), e.parse("(<= (+ y 1) x)")),
        drev_make_or(e.env, drev_make_not(e.env, t), e.parse("(<= x (+ y 5))")),
        drev_make_or(e.env, drev_make_not(e.env, t), e.parse("(not (= x (+ y 3)))")),
        drev_make_or(e.env, t, e.parse("(<= 1 x)")),
    };
    std::vector<drev_term> asserted;
    std::vector<std::string> answers, judged;
    for (drev_term f : formulas) {
        drev_assert_formula(e.env, f);
        asserted.push_back(f);
        answers.push_back(drev_solve(e.env) == DREV_SAT ? "sat" : "unsat");
        std::string script = e.script(asserted);
        const std::string from = "((_ divisible 3) ";
        for (size_t at = script.find(from); at != std::string::npos; at = script.find(from, at))
            script.replace(at, from.size(), "(divisible3 ");
        if (la_test::have_tool("z3")) {
            judged.push_back(z3_verdict("(define-fun divisible3 ((a Int)) Bool (= (mod a 3) 0))\n" + script));
        }
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"sat", "sat", "sat", "sat", "unsat"}));
    if (!judged.empty()) {
        EXPECT_EQ(judged, answers);
    }
    const std::string name = ".int_mod_x_" + std::to_string(drev_term_id(t));
    EXPECT_FALSE(DREV_ERROR_DECL(drev_find_decl(e.env, name.c_str()))) << name;
    EXPECT_TRUE(DREV_ERROR_DECL(drev_find_decl(e.env, (name + "_0").c_str()))) << name << " encoded again";
}

TEST(CInterface, UnsatCoresAreUnsatUnderZ3)
{
    Env e(Options{{"unsat_core_generation", "1"}});
    drev_type i = drev_get_integer_type(e.env);
    for (const char *n : {"x", "y", "z"}) e.declare(n, i);
    std::vector<std::string> texts = {"(<= x y)", "(<= 0 z)", "(<= y z)", "(<= (+ z 1) x)", "(<= y 7)"};
    std::vector<drev_term> all;
    for (auto &t : texts) {
        all.push_back(e.parse(t));
        drev_assert_formula(e.env, all.back());
    }
    ASSERT_EQ(drev_solve(e.env), DREV_UNSAT);
    size_t n = 0;
    drev_term *core = drev_get_unsat_core(e.env, &n);
    ASSERT_NE(core, nullptr);
    std::vector<drev_term> judged(core, core + n);
    drev_free(core);
    EXPECT_GE(n, 1u);
    EXPECT_LT(n, all.size()); // (<= 0 z) and (<= y 7) take no part
    EXPECT_EQ(z3_verdict(e.script(judged)), "unsat") << e.script(judged);

    // a formula that simplifies to false is a core on its own
    Env f(Options{{"unsat_core_generation", "1"}});
    drev_assert_formula(f.env, drev_make_true(f.env));
    drev_term no = drev_make_false(f.env);
    drev_assert_formula(f.env, no);
    ASSERT_EQ(drev_solve(f.env), DREV_UNSAT);
    core = drev_get_unsat_core(f.env, &n);
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(core[0].impl, no.impl);
    drev_free(core);

    Env g;
    EXPECT_EQ(drev_get_unsat_core(g.env, &n), nullptr);
    EXPECT_EQ(g.message(), "unsat core generation not enabled");
}

TEST(CInterface, ModelValuesOfUninterpretedSortsAndIntegers)
{
    Env e(Options{{"model_generation", "true"}});
    drev_type u = drev_get_simple_type(e.env, "U");
    drev_type i = drev_get_integer_type(e.env);
    for (const char *n : {"a", "b", "c"}) e.declare(n, u);
    for (const char *n : {"m", "n"}) e.declare(n, i);
    drev_assert_formula(e.env, e.parse("(and (not (= a b)) (= b c))"));
    drev_assert_formula(e.env, e.parse("(or (= m n) (= m 1))"));
    ASSERT_EQ(drev_solve(e.env), DREV_SAT);
    drev_term va = drev_get_model_value(e.env, e.parse("a"));
    drev_term vb = drev_get_model_value(e.env, e.parse("b"));
    drev_term vc = drev_get_model_value(e.env, e.parse("c"));
    ASSERT_FALSE(DREV_ERROR_TERM(va));
    char *na = drev_term_repr(va);
    EXPECT_EQ(na[0], '@');
    drev_free(na);
    EXPECT_NE(va.impl, vb.impl);
    EXPECT_EQ(vb.impl, vc.impl);
    // every asserted formula evaluates to true in the model
    size_t count = 0;
    drev_term *formulas = drev_get_asserted_formulas(e.env, &count);
    for (size_t k = 0; k < count; ++k)
        EXPECT_TRUE(drev_term_is_true(e.env, drev_get_model_value(e.env, formulas[k])));
    drev_free(formulas);
    // the iterator lists each term once, and agrees with the values
    drev_model_iterator it = drev_create_model_iterator(e.env);
    std::vector<void *> seen;
    drev_term t, v;
    while (drev_model_iterator_next(it, &t, &v) == 0) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), t.impl), 0);
        seen.push_back(t.impl);
        EXPECT_EQ(drev_get_model_value(e.env, t).impl, v.impl);
    }
    drev_destroy_model_iterator(it);
    EXPECT_EQ(seen.size(), 5u);
}

TEST(CInterface, IteratorsOfADroppedModelReportTheEnd)
{
    Env e(Options{{"model_generation", "true"}});
    e.declare("p", drev_get_bool_type(e.env));
    drev_assert_formula(e.env, e.parse("p"));
    ASSERT_EQ(drev_solve(e.env), DREV_SAT);
    drev_model_iterator it = drev_create_model_iterator(e.env);
    EXPECT_EQ(drev_model_iterator_has_next(it), 1);
    // a pop that reaches the components drops the model
    drev_push_backtrack_point(e.env);
    drev_assert_formula(e.env, e.parse("(not p)"));
    EXPECT_EQ(drev_solve(e.env), DREV_UNSAT);
    drev_pop_backtrack_point(e.env);
    drev_term t, v;
    EXPECT_EQ(drev_model_iterator_has_next(it), 0);
    EXPECT_EQ(drev_model_iterator_next(it, &t, &v), -1);
    drev_destroy_model_iterator(it);
}

TEST(CInterface, ParseTermStringRefusesUnbalancedText)
{
    Env e;
    e.declare("p", drev_get_bool_type(e.env));
    drev_term p = e.parse("p");
    EXPECT_EQ(e.parse("(and p p)").impl, p.impl);
    // text that would close the reader's command and add commands of its own
    for (const char *text : {"p)) (assert false) ((and p", "p) (", "(and p", ")", "|p"}) {
        EXPECT_TRUE(DREV_ERROR_TERM(drev_parse_term_string(e.env, text))) << text;
        EXPECT_EQ(e.message(), "unbalanced parentheses in term text") << text;
    }
    // parentheses inside quoted symbols and strings do not count
    e.declare("q)", drev_get_bool_type(e.env));
    EXPECT_FALSE(DREV_ERROR_TERM(drev_parse_term_string(e.env, "(or p |q)|)")));
    EXPECT_TRUE(DREV_ERROR_TERM(drev_parse_term_string(e.env, "(or p r)")));
    EXPECT_EQ(e.message(), "unknown symbol: r");
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
}

TEST(CInterface, GarbageCollectionIsRefusedWhileTheTermManagerIsShared)
{
    Env e;
    e.declare("x", drev_get_integer_type(e.env));
    drev_term keep = e.parse("(<= x 4)");
    drev_assert_formula(e.env, e.parse("(<= 5 x)"));
    drev_env shared = drev_create_shared_env(e.cfg, e.env);
    ASSERT_FALSE(DREV_ERROR_ENV(shared));
    EXPECT_EQ(drev_gc_env(e.env, &keep, 1), -1);
    EXPECT_NE(e.message().find("shared"), std::string::npos);
    // a term of one environment is asserted in the other
    EXPECT_EQ(drev_assert_formula(shared, keep), 0);
    EXPECT_EQ(drev_solve(shared), DREV_SAT);
    drev_destroy_env(shared);
    // alone again: collection runs, kept terms and assertions survive
    EXPECT_EQ(drev_gc_env(e.env, &keep, 1), 0);
    EXPECT_EQ(e.parse("(<= x 4)").impl, keep.impl);
    drev_assert_formula(e.env, keep);
    EXPECT_EQ(drev_solve(e.env), DREV_UNSAT);
    EXPECT_EQ(drev_gc_env(e.env, nullptr, 0), 0);
}

// Collection gives the ids of dead terms to new ones: the record of terms
// already scanned for what no solver decides must not let a new term that
// took a scanned term's id pass unscanned. A function over floating point
// is refused ("unknown"); before, the reused ids let it through to the
// search.
TEST(CInterface, TermsMadeAfterCollectionAreScannedForRefusal)
{
    Env e;
    drev_type b = drev_get_bool_type(e.env);
    for (const char *n : {"p", "q", "r", "s"}) e.declare(n, b);
    drev_push_backtrack_point(e.env);
    drev_assert_formula(e.env, e.parse("(and (or p q) (or (not p) r) (or (not q) s) (or (not r) (not s) p))"));
    ASSERT_EQ(drev_solve(e.env), DREV_SAT);
    drev_pop_backtrack_point(e.env);
    ASSERT_EQ(drev_gc_env(e.env, nullptr, 0), 0);
    drev_type fp = drev_get_fp_type(e.env, 8, 24);
    drev_type i = drev_get_integer_type(e.env);
    e.declare("x", fp);
    e.declare("f", drev_get_function_type(e.env, &fp, 1, i));
    drev_assert_formula(e.env, e.parse("(and (= (f x) 1) (= (f x) 2))"));
    EXPECT_EQ(drev_solve(e.env), DREV_UNKNOWN) << e.message();
    EXPECT_NE(e.message().find("floating-point term not supported"), std::string::npos) << e.message();
}

TEST(CInterface, EnvironmentCreationFailureSaysWhy)
{
    drev_config cfg = drev_parse_config_string("no.such.key = 1\n");
    ASSERT_FALSE(DREV_ERROR_CONFIG(cfg));
    testing::internal::CaptureStderr();
    drev_env env = drev_create_env(cfg);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(DREV_ERROR_ENV(env));
    EXPECT_NE(err.find("drev_create_env"), std::string::npos) << err;
    EXPECT_NE(err.find("no.such.key"), std::string::npos) << err;
    drev_destroy_config(cfg);
    EXPECT_TRUE(DREV_ERROR_CONFIG(drev_parse_config_string("[]\n")));
    EXPECT_TRUE(DREV_ERROR_CONFIG(drev_parse_config_string(nullptr)));
}

TEST(CInterface, NumeralsAndTexts)
{
    Env e;
    drev_term a = drev_make_bv_number(e.env, "255", 8, 10);
    EXPECT_EQ(drev_make_bv_number(e.env, "ff", 8, 16).impl, a.impl);
    EXPECT_EQ(drev_make_bv_number(e.env, "FF", 8, 16).impl, a.impl);
    EXPECT_EQ(drev_make_bv_number(e.env, "11111111", 8, 2).impl, a.impl);
    EXPECT_TRUE(DREV_ERROR_TERM(drev_make_bv_number(e.env, "12", 8, 2)));
    EXPECT_EQ(e.message(), "bad value for number in base 2: 12");
    drev_term big = drev_make_number(e.env, "123456789012345678901234567890");
    mpq_t q;
    mpq_init(q);
    ASSERT_EQ(drev_term_to_number(e.env, big, q), 0);
    char *digits = mpq_get_str(nullptr, 10, q);
    EXPECT_STREQ(digits, "123456789012345678901234567890");
    free(digits);
    EXPECT_EQ(drev_term_to_number(e.env, drev_make_true(e.env), q), -1);
    mpq_clear(q);
    drev_decl p = drev_declare_function(e.env, "p", drev_get_bool_type(e.env));
    char *repr = drev_decl_repr(p);
    char *type = drev_type_repr(drev_get_bool_type(e.env));
    EXPECT_EQ(std::string(repr), std::string("p:") + type);
    drev_free(repr);
    drev_free(type);
    char *version = drev_get_version();
    EXPECT_EQ(std::string(version).rfind("Drevlin5 version ", 0), 0u);
    drev_free(version);
}

// Runs f with a termination test that stops at the first poll.
TEST(CInterface, InterruptedSearchRebuildsAndAnswersNext)
{
    for (const char *shallow : {"false", "true"}) {
        Env e(Options{{"shallow_incrementality", shallow}, {"model_generation", "true"}});
        drev_type r = drev_get_rational_type(e.env);
        e.declare("a", r);
        e.declare("b", r);
        drev_assert_formula(e.env, e.parse("(or (< a b) (< b a))"));
        drev_push_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(< a 0)"));
        static int calls;
        calls = 0;
        auto stop = [](void *) -> int { return ++calls > 0; };
        drev_set_termination_test(e.env, stop, nullptr);
        EXPECT_EQ(drev_solve(e.env), DREV_UNKNOWN);
        EXPECT_EQ(e.message(), "user-requested termination");
        drev_set_termination_test(e.env, nullptr, nullptr);
        // the rebuilt components hold the whole stack, levels included
        EXPECT_EQ(drev_solve(e.env), DREV_SAT) << shallow;
        EXPECT_TRUE(drev_term_is_true(e.env, drev_get_model_value(e.env, e.parse("(< a 0)"))));
        drev_assert_formula(e.env, e.parse("(< 0 a)"));
        EXPECT_EQ(drev_solve(e.env), DREV_UNSAT) << shallow;
        drev_pop_backtrack_point(e.env);
        EXPECT_EQ(drev_solve(e.env), DREV_SAT) << shallow;
        // a test installed before the rebuild keeps working after it
        drev_set_termination_test(e.env, stop, nullptr);
        drev_push_backtrack_point(e.env);
        drev_assert_formula(e.env, e.parse("(< b 0)"));
        EXPECT_EQ(drev_solve(e.env), DREV_UNKNOWN) << shallow;
        EXPECT_EQ(drev_solve(e.env), DREV_UNKNOWN) << shallow;
    }
}

TEST(CInterface, AllSatAndDiversification)
{
    Env e(Options{{"model_generation", "true"}});
    drev_type b = drev_get_bool_type(e.env), i = drev_get_integer_type(e.env);
    for (const char *n : {"p", "q", "r"}) e.declare(n, b);
    e.declare("x", i);
    drev_assert_formula(e.env, e.parse("(and (or p q) (=> r (<= x 0)) (=> (not r) (<= 2 x)) (<= x 3) (<= (- 1) x))"));
    drev_term important[] = {e.parse("p"), e.parse("q")};
    static int models;
    models = 0;
    auto count_models = [](drev_term *, int size, void *) {
        ++models;
        return size == 2 ? 1 : 0;
    };
    // p or q has three models over p and q
    EXPECT_EQ(drev_all_sat(e.env, important, 2, count_models, nullptr), 3);
    EXPECT_EQ(models, 3);
    // every model is blocked now: a plain check answers at once
    EXPECT_EQ(drev_solve(e.env), DREV_UNSAT);
    auto stop = [](drev_term *, int, void *) { return 0; };
    Env f;
    f.declare("p", drev_get_bool_type(f.env));
    f.declare("q", drev_get_bool_type(f.env));
    drev_assert_formula(f.env, f.parse("(or p q)"));
    EXPECT_EQ(drev_all_sat(f.env, nullptr, 0, stop, nullptr), -1);
    EXPECT_EQ(f.message(), "AllSat hook returned false, aborting");

    // diversification over x: one model per value of x in [-1, 0] and [2, 3]
    Env d(Options{{"model_generation", "true"}});
    d.declare("x", drev_get_integer_type(d.env));
    d.declare("r", drev_get_bool_type(d.env));
    drev_assert_formula(d.env, d.parse("(and (=> r (<= x 0)) (=> (not r) (<= 2 x)) (<= x 3) (<= (- 1) x))"));
    drev_term diversifiers[] = {d.parse("x")};
    static std::vector<std::string> seen;
    seen.clear();
    auto record = [](drev_model_iterator it, void *) {
        drev_term t, v;
        while (drev_model_iterator_next(it, &t, &v) == 0) {
            char *tn = drev_term_repr(t), *vn = drev_term_repr(v);
            if (std::string(tn) == "x") seen.push_back(vn);
            drev_free(tn);
            drev_free(vn);
        }
        return 1;
    };
    EXPECT_EQ(drev_diversify(d.env, diversifiers, 1, record, nullptr), 4);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    // the blocking clauses stay asserted
    EXPECT_EQ(drev_solve(d.env), DREV_UNSAT);
}

// A free-coding step whose definition has no value calculator: the build
// fails, and every later query raises the same failure instead of reading a
// half-built store.
class UncomputableStep : public drev::RewriteStep {
public:
    UncomputableStep(const drev::Term *var, const drev::Term *def) : var_(var), def_(def) {}
    void undo() override {}
    const drev::Term *get_var() override { return var_; }
    const drev::Term *get_definition() override { return def_; }
    drev::RewriteStep *clone() const override { return new UncomputableStep(var_, def_); }
    void destroy() override { delete this; }
    bool inverts_definition() override { return true; }

private:
    const drev::Term *var_, *def_;
};

TEST(ModelStore, AFailedBuildIsRememberedByEveryQuery)
{
    drev::TermManager tm;
    drev::Configuration config;
    drev::DpllSolver dpll(config.dpll, &tm);
    const drev::Type *u = tm.get_simple_type("U");
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", u));
    const drev::Symbol *p = tm.make_symbol("P", tm.make_function_type({u}, tm.get_bool_type()));
    drev::TermManager::TermVector args{x};
    const drev::Term *px = tm.make_uninterpreted_function(p, args);
    const drev::Term *v = tm.make_constant(tm.make_symbol(".free_1_", tm.get_bool_type()));
    drev::RewriteStepList steps;
    steps.add(UncomputableStep(v, px));
    drev::ModelStore store(&tm, &steps, nullptr, &dpll, nullptr, nullptr);
    store.add_assertion(tm.make_or(v, tm.make_not(v)));
    std::string first;
    try {
        store.build();
        FAIL() << "the build should fail";
    } catch (const drev::Exception &e) {
        first = e.message();
    }
    EXPECT_TRUE(store.is_built());
    for (int round = 0; round < 2; ++round) {
        EXPECT_THROW(store.get_value(v), drev::ModelStore::error);
        EXPECT_THROW(store.begin(), drev::ModelStore::error);
        try {
            store.build();
        } catch (const drev::Exception &e) {
            EXPECT_EQ(e.message(), first);
        }
    }
}

// The store's e-graph keeps as representative an interpreted term only when
// the other class does not occur in it, looked up through the
// representatives. Here the read b[i] joins the read at i's value, b[#x00],
// which is made later and so is younger than x xor b[i]; then x xor b[i]
// joins them (x being 0). The search that stopped at terms older than the
// one sought never reached b[#x00] below the xor, kept the xor as the
// representative of its own argument's class, and evaluation pushed it for
// ever: the child, which needs a few milliseconds, is ended by an alarm
// then. Now the read represents the class and the xor evaluates to it.
// Answers 0 when it does; another number tells which step went wrong.
int evaluate_xor_over_joined_reads()
{
    drev::TermManager tm;
    drev::Configuration config;
    drev::DpllSolver dpll(config.dpll, &tm);
    const drev::Type *w8 = tm.make_bv_type(8), *w1 = tm.make_bv_type(1);
    const drev::Term *i = tm.make_constant(tm.make_symbol("i", w8));
    const drev::Term *x = tm.make_constant(tm.make_symbol("x", w1));
    const drev::Term *b = tm.make_constant(tm.make_symbol("b", tm.make_array_type(w8, w1)));
    const drev::Term *read = tm.make_array_read(b, i);
    const drev::Term *sum = tm.make_bv_xor(x, read);
    drev::ModelStore store(&tm, nullptr, nullptr, &dpll, nullptr, nullptr);
    store.get_normalized(sum);
    store.assert_literal(tm.make_equal(i, tm.make_bv_number(drev::Number(0), 8)), true);
    store.assert_literal(tm.make_equal(x, tm.make_bv_number(drev::Number(0), 1)), true);
    // evaluating the read makes the read at the value and joins the two
    const drev::Term *at_value = store.get_normalized(read);
    if (at_value != tm.make_array_read(b, tm.make_bv_number(drev::Number(0), 8))) return 2;
    if (at_value->get_id() < sum->get_id()) return 3;
    store.assert_literal(tm.make_equal(sum, read), true);
    return store.get_normalized(sum) == at_value ? 0 : 4;
}

TEST(ModelStore, AnInterpretedTermNeverRepresentsItsOwnArgument)
{
    EXPECT_EXIT((alarm(10), std::_Exit(evaluate_xor_over_joined_reads())), testing::ExitedWithCode(0), "");
}

TEST(ModelStore, RegisteringACalculatorTwiceFails)
{
    drev::TermManager tm;
    drev::Configuration config;
    drev::DpllSolver dpll(config.dpll, &tm);
    drev::ModelStore store(&tm, nullptr, nullptr, &dpll, nullptr, nullptr);
    try {
        auto calcs = drev::adhoccalculator::make_calculators(&tm, &store, nullptr);
        ASSERT_FALSE(calcs.empty());
        store.register_calculator(calcs.front().first, std::move(calcs.front().second));
        FAIL() << "a second calculator for one tag was accepted";
    } catch (const drev::Exception &e) {
        EXPECT_NE(e.message().find(" already registered"), std::string::npos);
        EXPECT_EQ(e.message().rfind("AdHoc calculations for SymbolTag::", 0), 0u) << e.message();
    }
}

} // namespace

namespace {

TEST(CInterfaceSmtLib, ReadersAndWriters)
{
    Env e;
    // no assertion reads as true; one as itself
    EXPECT_TRUE(drev_term_is_true(e.env, drev_read_smtlib2_string(e.env, "(set-logic QF_LIA)")));
    drev_term one = drev_read_smtlib2_string(e.env, "(declare-fun x () Int)(assert (<= x 2))");
    ASSERT_FALSE(DREV_ERROR_TERM(one));
    EXPECT_EQ(one.impl, e.parse("(<= x 2)").impl);
    // the same through a file, read from its current position
    FILE *f = tmpfile();
    fputs("(assert (<= 1 x))(assert (<= x 2))", f);
    rewind(f);
    drev_term both = drev_read_smtlib2_file(e.env, f);
    fclose(f);
    EXPECT_EQ(both.impl, e.parse("(and (<= 1 x) (<= x 2))").impl);
    EXPECT_TRUE(DREV_ERROR_TERM(drev_read_smtlib2_string(e.env, "(assert (<= y 2))")));
    EXPECT_EQ(e.message(), "unknown symbol: y");
    // named terms and annotations
    size_t n = 0;
    char **names = nullptr;
    drev_term *terms = nullptr;
    ASSERT_EQ(drev_read_smtlib2_assertions_string(e.env, "(assert (! (<= x 0) :named a))", &n, &names, &terms), 0);
    ASSERT_EQ(n, 1u);
    EXPECT_STREQ(names[0], "a");
    EXPECT_EQ(terms[0].impl, e.parse("(<= x 0)").impl);
    drev_free(names[0]);
    drev_free(names);
    drev_free(terms);
    char **annotations = nullptr;
    ASSERT_EQ(drev_read_named_smtlib2_string(e.env, "(assert (! (<= x 0) :named a))", &n, &terms, &annotations), 0);
    ASSERT_EQ(n, 1u);
    EXPECT_STREQ(annotations[0], "named");
    EXPECT_STREQ(annotations[1], "a");
    drev_free(annotations[0]);
    drev_free(annotations[1]);
    drev_free(annotations);
    drev_free(terms);
    // a written script reads back to the same formula
    char *text = drev_smtlib2_term_string_ext(e.env, both, "QF_LIA", 1);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text).rfind("(set-logic QF_LIA)", 0), 0u) << text;
    Env other;
    drev_term back = drev_read_smtlib2_string(other.env, text);
    drev_free(text);
    ASSERT_FALSE(DREV_ERROR_TERM(back)) << other.message();
    // written from the other environment and read into the first one, it is
    // the very term we started from
    char *again = drev_smtlib2_term_string(other.env, back);
    EXPECT_EQ(drev_read_smtlib2_string(e.env, again).impl, both.impl) << again;
    drev_free(again);
}

// A script of named formulas keeps every formula: one assertion each, in
// order, carrying its name (it used to assert only "true").
TEST(CInterfaceSmtLib, NamedScriptsAssertEveryFormula)
{
    Env e;
    e.declare("x", drev_get_integer_type(e.env));
    drev_term terms[] = {e.parse("(<= x 1)"), e.parse("(<= 3 x)"), e.parse("(<= x 1)")};
    char a[] = "a", b[] = "b", c[] = "c";
    char *names[] = {a, b, c};
    char *text = drev_named_smtlib2_script_string(e.env, 3, names, terms);
    ASSERT_NE(text, nullptr) << e.message();
    std::string script = text;
    drev_free(text);
    EXPECT_EQ(script.find("(assert true)"), std::string::npos) << script;
    char *one = drev_named_smtlib2_script_string(e.env, 1, names, terms);
    ASSERT_NE(one, nullptr);
    if (la_test::have_tool("z3")) {
        EXPECT_EQ(z3_verdict(script), "unsat") << script;
        EXPECT_EQ(z3_verdict(one), "sat") << one;
    }
    drev_free(one);
    // two distinct formulas read back with their names, in order
    char *two = drev_named_smtlib2_script_string(e.env, 2, names, terms);
    ASSERT_NE(two, nullptr);
    size_t n = 0;
    drev_term *back = nullptr;
    char **annotations = nullptr;
    Env other;
    ASSERT_EQ(drev_read_named_smtlib2_string(other.env, two, &n, &back, &annotations), 0) << other.message() << two;
    ASSERT_EQ(n, 2u) << two;
    drev_free(two);
    for (size_t k = 0; k < n; ++k) {
        EXPECT_STREQ(annotations[2 * k + 1], names[k]);
        drev_free(annotations[2 * k]);
        drev_free(annotations[2 * k + 1]);
    }
    EXPECT_EQ(back[0].impl, other.parse("(<= x 1)").impl);
    EXPECT_EQ(back[1].impl, other.parse("(<= 3 x)").impl);
    drev_free(annotations);
    drev_free(back);
}

} // namespace

namespace {

TEST(CInterfaceInterpolation, GroupsSurviveARebuildAndAFalseGroupDecides)
{
    Env e(Options{{"interpolation", "true"}});
    e.declare("p", drev_get_bool_type(e.env));
    EXPECT_EQ(drev_assert_formula(e.env, e.parse("p")), -1);
    EXPECT_EQ(e.message(), "Interpolation enabled, but no interpolation group set");
    EXPECT_EQ(drev_create_itp_group(e.env), 0);
    EXPECT_EQ(drev_create_itp_group(e.env), 1);
    EXPECT_EQ(drev_set_itp_group(e.env, 2), -1);
    EXPECT_EQ(e.message(), "Invalid interpolation group");
    ASSERT_EQ(drev_set_itp_group(e.env, 1), 0);
    drev_assert_formula(e.env, e.parse("p"));
    // an interrupted search rebuilds the components; group 1 stays current
    auto stop = [](void *) { return 1; };
    drev_set_termination_test(e.env, stop, nullptr);
    EXPECT_EQ(drev_solve(e.env), DREV_UNKNOWN);
    drev_set_termination_test(e.env, nullptr, nullptr);
    EXPECT_EQ(drev_solve(e.env), DREV_SAT);
    EXPECT_EQ(drev_assert_formula(e.env, e.parse("(not p)")), 0);
    ASSERT_EQ(drev_solve(e.env), DREV_UNSAT);
    // a formula of group 0 that is false on its own decides the interpolant
    Env f(Options{{"interpolation", "true"}});
    drev_create_itp_group(f.env);
    drev_create_itp_group(f.env);
    drev_set_itp_group(f.env, 0);
    drev_assert_formula(f.env, drev_make_false(f.env));
    ASSERT_EQ(drev_solve(f.env), DREV_UNSAT);
    int a0[] = {0}, a1[] = {1};
    EXPECT_TRUE(drev_term_is_false(f.env, drev_get_interpolant(f.env, a0, 1)));
    EXPECT_TRUE(drev_term_is_true(f.env, drev_get_interpolant(f.env, a1, 1)));
    Env g;
    EXPECT_EQ(drev_create_itp_group(g.env), -1);
    EXPECT_EQ(g.message(), "Interpolation not enabled in this environment");
}

} // namespace

// The value of a numeral is assigned to the caller's initialised rational:
// reading many values into one rational must not grow the heap (it leaked
// one limb per call when the rational was initialised a second time).
TEST(CInterface, NumeralValuesAreAssignedWithoutLeaking)
{
    Env e;
    drev_term small = drev_make_number(e.env, "7/3");
    drev_term big = drev_make_number(e.env, "123456789012345678901234567890");
    mpq_t q;
    mpq_init(q);
    ASSERT_EQ(drev_term_to_number(e.env, small, q), 0);
    ASSERT_EQ(drev_term_to_number(e.env, big, q), 0);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(drev_term_to_number(e.env, i % 2 ? small : big, q), 0);
    }
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + 4096) << "heap grew by " << after - before << " bytes";
    EXPECT_EQ(mpz_cmp_ui(mpq_numref(q), 7), 0);
    EXPECT_EQ(mpz_cmp_ui(mpq_denref(q), 3), 0);
    mpq_clear(q);
}
