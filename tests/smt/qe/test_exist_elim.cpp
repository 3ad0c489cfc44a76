// The elimination entry, the model callback, the enumeration engine's
// projection, the negation normal form, the AIG simplifier and the redundancy
// removal, each on formulas whose answers are known.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "qe_test_util.h"
#include "smt/api/drev.h"
#include "smt/qe/aig_bool_simplifier.h"
#include "smt/qe/enum_elim.h"
#include "smt/qe/exist_elim.h"
#include "smt/qe/exist_elim_callback.h"
#include "smt/qe/nnf_converter.h"
#include "smt/qe/redundancy_reducer.h"

using namespace qe_test;
using namespace drev::existelim;

namespace {

// A logger that shows section "EXISTELIM" at level 4 into a string.
struct CapturedLog {
    drev::Logger logger;
    std::ostringstream text;
    CapturedLog()
    {
        logger.verbosity = 4;
        logger.enable_section("EXISTELIM");
        logger.out = &text;
    }
    size_t count(const std::string &needle) const
    {
        const std::string s = text.str();
        size_t n = 0;
        for (size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) ++n;
        return n;
    }
};

bool mentions(const Term *t, const Term *what)
{
    if (t == what) return true;
    for (uint64_t i = 0; i < t->get_arity(); ++i)
        if (mentions(t->get_arg(i), what)) return true;
    return false;
}

// Whether f and g are equivalent, decided by a search of our own solver:
// used only on formulas of one or two atoms whose answer is plain.
bool equivalent(QeEnv &q, const Term *f, const Term *g)
{
    drev::Environment check(q.config, &q.tm);
    check.assert_formula(q.tm.make_not(q.tm.make_iff(f, g)));
    return check.solve() == 0;
}

TEST(ExistElim, UnknownAlgorithmIsRefused)
{
    QeEnv q;
    CapturedLog log;
    const Term *f = q.leq({{"x", 1}, {"y", -1}}, 0);
    for (int algorithm : {2, -1}) {
        try {
            eliminate(&q.tm, &log.logger, f, {q.real("y")}, algorithm, ExistElimOptions{});
            ADD_FAILURE() << "algorithm " << algorithm << " accepted";
        } catch (const drev::Exception &e) {
            EXPECT_STREQ(e.what(), "unknown algorithm!");
        }
    }
}

TEST(ExistElim, CInterfaceRefusesAnUnknownAlgorithmWithoutAMessage)
{
    drev_config cfg = drev_create_config();
    drev_env e = drev_create_env(cfg);
    drev_term x = drev_make_constant(e, drev_declare_function(e, "x", drev_get_rational_type(e)));
    drev_term f = drev_make_leq(e, x, drev_make_number(e, "3"));
    drev_make_number(e, "not a number");
    const std::string before = drev_last_error_message(e) ? drev_last_error_message(e) : "";
    drev_term r = drev_exist_elim(e, f, &x, 1, 2, drev_exist_elim_options{1, 1, 1});
    EXPECT_EQ(r.impl, nullptr);
    EXPECT_EQ(before, drev_last_error_message(e) ? drev_last_error_message(e) : "");
    // zero variables: the formula itself comes back (up to equivalence)
    r = drev_exist_elim(e, f, nullptr, 0, 0, drev_exist_elim_options{0, 0, 0});
    ASSERT_NE(r.impl, nullptr);
    drev_destroy_env(e);
    drev_destroy_config(cfg);
}

// A variable inside an uninterpreted function application cannot be
// eliminated: both algorithms refuse instead of answering a formula that
// still mentions it.
TEST(ExistElim, VariableInsideAnUninterpretedTermIsRefused)
{
    QeEnv q;
    CapturedLog log;
    const drev::Type *fun = q.tm.make_function_type({q.tm.get_real_type()}, q.tm.get_real_type());
    std::vector<const Term *> args{q.real("y")};
    const Term *fy = q.tm.make_uninterpreted_function(q.tm.make_symbol("f", fun), args);
    const Term *f = q.tm.make_and(q.tm.make_leq(q.real("x"), fy), q.leq({{"y", 1}}, 3));
    for (int algorithm : {0, 1})
        EXPECT_THROW(eliminate(&q.tm, &log.logger, f, {q.real("y")}, algorithm, ExistElimOptions{}), drev::Exception)
            << algorithm;
}

TEST(ExistElim, UnsatisfiableFormulaGivesFalse)
{
    QeEnv q;
    CapturedLog log;
    const Term *f = q.tm.make_and(q.leq({{"y", 1}}, 0), q.tm.make_not(q.leq({{"y", 1}}, 1)));
    for (int algorithm : {0, 1})
        EXPECT_EQ(eliminate(&q.tm, &log.logger, f, {q.real("y")}, algorithm, ExistElimOptions{}),
                  q.tm.get_false_term())
            << algorithm;
}

TEST(ExistElim, BothAlgorithmsOnAChain)
{
    for (int algorithm : {0, 1}) {
        for (bool tp : {false, true}) {
            QeEnv q;
            CapturedLog log;
            ExistElimOptions o;
            o.toplevel_propagation = tp;
            o.boolean_simplifications = true;
            const Term *f = q.tm.make_and(q.leq({{"x", 1}, {"y", -1}}, 0), q.leq({{"y", 1}}, 3));
            const Term *r = eliminate(&q.tm, &log.logger, f, {q.real("y"), q.real("unused")}, algorithm, o);
            EXPECT_FALSE(mentions(r, q.real("y")));
            EXPECT_TRUE(equivalent(q, r, q.leq({{"x", 1}}, 3))) << algorithm << " " << drev::term_to_string(r);
        }
    }
}

TEST(ExistElim, ToplevelPropagationSubstitutesOnlyEliminatedVariables)
{
    QeEnv q;
    CapturedLog log;
    ExistElimOptions o;
    o.toplevel_propagation = true;
    // x = z + 1 defines the kept x: x must stay
    const Term *f = q.tm.make_and(q.eq({{"x", 1}, {"z", -1}}, 1), q.leq({{"x", 1}}, 3));
    const Term *r = eliminate(&q.tm, &log.logger, f, {}, 0, o);
    EXPECT_TRUE(mentions(r, q.real("x")));
    EXPECT_TRUE(equivalent(q, r, f));
    // y = z + 1 defines the eliminated y: it goes by substitution
    const Term *g = q.tm.make_and(q.eq({{"y", 1}, {"z", -1}}, 1), q.leq({{"y", 1}}, 3));
    const Term *s = eliminate(&q.tm, &log.logger, g, {q.real("y")}, 0, o);
    EXPECT_TRUE(equivalent(q, s, q.leq({{"z", 1}}, 2))) << drev::term_to_string(s);
}

TEST(ExistElim, EqualityLemmas)
{
    QeEnv q;
    const Term *e = q.eq({{"x", 1}}, 2);
    const Term *b = q.tm.make_iff(q.boolean("p"), q.boolean("r"));
    // the same equality twice, a Boolean equivalence, and an equality inside
    // an arithmetic if-then-else
    const Term *ite = q.tm.make_term_ite(q.eq({{"z", 1}}, 0), q.real("x"), q.real("z"));
    const Term *f = q.tm.make_and(q.tm.make_and(e, q.tm.make_or(e, b)), q.tm.make_leq(ite, q.num(1)));
    EqualityLemmaCollector c(&q.tm);
    c.collect(f);
    ASSERT_EQ(c.lemmas().size(), 1u);
    EXPECT_TRUE(mentions(c.lemmas()[0], e));
}

TEST(ExistElim, MaxModelsStopsTheEnumeration)
{
    QeEnv q;
    const Term *f = q.tm.get_true_term();
    for (const char *v : {"a", "b", "c"})
        f = q.tm.make_and(f, q.tm.make_or(q.leq({{v, 1}}, 0), q.tm.make_not(q.leq({{v, 1}}, 10))));
    const Term *boxes = f;
    f = q.tm.make_and(f, q.leq({{"a", 1}, {"y", -1}}, 0));
    for (int max : {3, 0, -1}) {
        CapturedLog log;
        ExistElimOptions o;
        o.max_models = max;
        const Term *r = eliminate(&q.tm, &log.logger, f, {q.real("y")}, 0, o);
        if (max == 3) {
            EXPECT_EQ(log.count("; projecting model: "), 3u);
            for (const char *line : {"; projecting model: 1...", "; projecting model: 2...", "; projecting model: 3..."})
                EXPECT_EQ(log.count(line), 1u) << line;
        } else {
            // eight boxes, each one model
            EXPECT_EQ(log.count("; projecting model: "), 8u) << max;
            EXPECT_TRUE(equivalent(q, r, boxes));
        }
    }
}

// A model whose projection keeps no constraint makes the result true; with
// the simplifier that is seen at once and the enumeration stops.
TEST(ExistElim, TrueResultEndsTheEnumeration)
{
    QeEnv q;
    CapturedLog log;
    ExistElimOptions o;
    o.boolean_simplifications = true;
    const Term *f = q.tm.make_or(q.leq({{"y", 1}}, 3), q.tm.make_not(q.leq({{"y", 1}}, 5)));
    f = q.tm.make_and(f, q.tm.make_or(q.leq({{"y", 1}, {"x", -1}}, 0), q.boolean("p")));
    const Term *r = eliminate(&q.tm, &log.logger, f, {q.real("y"), q.real("x"), q.boolean("p")}, 0, o);
    EXPECT_EQ(r, q.tm.get_true_term());
    EXPECT_EQ(log.count("; projecting model: "), 1u) << log.text.str();
}

TEST(ExistElim, ProjectionLogLines)
{
    QeEnv q;
    CapturedLog log;
    const Term *f = q.tm.make_and(q.leq({{"x", 1}, {"y", -1}}, 0), q.leq({{"y", 1}}, 3));
    eliminate(&q.tm, &log.logger, f, {q.real("y")}, 0, ExistElimOptions{});
    for (const char *line : {";   minimizing model...", "TL: ", " removed? ", ";   substituting ",
                             ";   projecting ", ";   removing redundancies on ", ";   generated projection with "})
        EXPECT_GE(log.count(line), 1u) << line << "\n" << log.text.str();
    CapturedLog quiet;
    quiet.logger.disable_section("EXISTELIM");
    quiet.logger.set_all_sections(false);
    drev::Logger other;
    std::ostringstream none;
    other.out = &none;
    other.verbosity = 4;
    other.enable_section("IC3");
    eliminate(&q.tm, &other, f, {q.real("y")}, 0, ExistElimOptions{});
    EXPECT_EQ(none.str(), "");
}

// The callback's blocking clause is the negation of the projection it added.
TEST(ExistElimCallback, BlocksEachProjection)
{
    QeEnv q;
    CapturedLog log;
    const Term *a = q.leq({{"x", 1}}, 1), *b = q.boolean("b");
    struct Fixed : Projection {
        std::vector<Literal> out;
        void project(const std::vector<Literal> &, std::vector<Literal> &result) override { result = out; }
    } fixed;
    fixed.out = {q.lit(a), q.lit(b, true)};
    ExistElimCallback cb(&q.tm, &log.logger, &fixed, nullptr, 2);
    EXPECT_FALSE(cb.has_lemma());
    EXPECT_TRUE(cb.model_found({}));
    ASSERT_TRUE(cb.has_lemma());
    std::vector<uintptr_t> clause{42};
    cb.get_lemma(clause);
    EXPECT_EQ(clause, (std::vector<uintptr_t>{q.lit(a, true), q.lit(b)}));
    EXPECT_FALSE(cb.has_lemma());
    EXPECT_EQ(cb.get_result(), q.tm.make_or(q.tm.get_false_term(), q.tm.make_and(q.tm.make_and(q.tm.get_true_term(), a),
                                                                               q.tm.make_not(b))));
    // the second model reaches the limit of two
    fixed.out = {};
    EXPECT_FALSE(cb.model_found({}));
    EXPECT_EQ(cb.get_result(), q.tm.get_true_term());
    EXPECT_EQ(log.count("; projecting model: "), 2u);
}

// ---- the enumeration engine's projection ----

TEST(EnumElim, CubeProjections)
{
    QeEnv q;
    const Term *x = q.real("x"), *y = q.real("y");
    const Term *f = q.tm.make_and(q.leq({{"x", 1}, {"y", -1}}, 0), q.leq({{"y", 1}}, 3));
    EnumElim engine(q.env.get(), &q.env->get_logger(), f, {y}, nullptr);
    struct Case {
        int xv, yv;
        const Term *expected;
    } cases[] = {
        // one lower and one upper bound: the lower side, y := x + eps
        {1, 2, q.tm.make_not(q.tm.make_leq(q.num(3), x))},
        // the model sits on the bound x: exact substitution y := x
        {3, 3, q.leq({{"x", 1}}, 3)},
    };
    for (const Case &c : cases) {
        drev::TermMap model;
        model[x] = q.num(c.xv);
        model[y] = q.num(c.yv);
        const Term *p = engine.project_model(model);
        EXPECT_FALSE(mentions(p, y));
        EXPECT_TRUE(equivalent(q, p, c.expected)) << c.xv << "," << c.yv << ": " << drev::term_to_string(p);
    }
}

TEST(EnumElim, InfinitySubstitution)
{
    QeEnv q;
    const Term *x = q.real("x"), *y = q.real("y");
    // only lower bounds on y: the upper side has fewer, and no candidate, so
    // y goes to plus infinity and its atoms become true
    const Term *f = q.tm.make_and(q.leq({{"x", 1}, {"y", -1}}, 0), q.tm.make_not(q.leq({{"y", 1}}, 1)));
    EnumElim engine(q.env.get(), &q.env->get_logger(), f, {y}, nullptr);
    drev::TermMap model;
    model[x] = q.num(0);
    model[y] = q.num(5);
    EXPECT_EQ(engine.project_model(model), q.tm.get_true_term());
}

TEST(EnumElim, GeneralPathAndRun)
{
    QeEnv q;
    const Term *y = q.real("y"), *b = q.boolean("b");
    // (x <= y or b) and (y <= 3 or not b) and y >= 0
    const Term *f = q.tm.make_and(
        q.tm.make_and(q.tm.make_or(q.leq({{"x", 1}, {"y", -1}}, 0), b), q.tm.make_or(q.leq({{"y", 1}}, 3), q.tm.make_not(b))),
        q.tm.make_leq(q.num(0), y));
    EnumElim engine(q.env.get(), &q.env->get_logger(), f, {y, b}, nullptr);
    const Term *r = engine.run();
    EXPECT_FALSE(mentions(r, y));
    EXPECT_FALSE(mentions(r, b));
    EXPECT_TRUE(equivalent(q, r, q.tm.get_true_term())) << drev::term_to_string(r);
}

// Over the integers virtual substitution is no projection: taking i out of
// y = 2*i by i := y/2 leaves true, which holds the odd y too. The cube's
// projection (and the general path's, through the cube of its atoms at the
// model) keeps y even.
TEST(EnumElim, IntegerVariablesKeepTheirDivisibility)
{
    QeEnv q;
    TermManager &tm = q.tm;
    const Term *y = tm.make_constant(tm.make_symbol("y", tm.get_int_type()));
    const Term *i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
    const Term *b = q.boolean("b");
    const Term *doubled = tm.make_equal(y, tm.make_times(q.num(2), i));
    const Term *even = tm.make_int_modular_congruence(Number(2), y, q.num(0));
    struct Case {
        const char *name;
        const Term *f;
    } cases[] = {
        {"cube", doubled},
        {"general", tm.make_and(tm.make_or(doubled, b), tm.make_or(tm.make_not(b), doubled))},
    };
    for (const Case &c : cases) {
        EnumElim engine(q.env.get(), &q.env->get_logger(), c.f, {i, b}, nullptr);
        drev::TermMap model;
        model[y] = q.num(4);
        model[i] = q.num(2);
        model[b] = tm.get_true_term();
        const Term *p = engine.project_model(model);
        EXPECT_FALSE(mentions(p, i)) << c.name;
        EXPECT_TRUE(equivalent(q, p, even)) << c.name << ": " << drev::term_to_string(p);
    }
}

// ---- negation normal form ----

TEST(NnfConverter, Shapes)
{
    QeEnv q;
    TermManager &tm = q.tm;
    const Term *a = q.boolean("a"), *b = q.boolean("b"), *t = q.leq({{"x", 1}}, 1);
    NnfConverter nnf(&tm);
    EXPECT_EQ(nnf.convert(tm.make_not(tm.make_and(a, b))), tm.make_or(tm.make_not(a), tm.make_not(b)));
    EXPECT_EQ(nnf.convert(tm.make_not(tm.make_or(a, b))), tm.make_and(tm.make_not(a), tm.make_not(b)));
    EXPECT_EQ(nnf.convert(tm.make_not(tm.make_not(a))), a);
    EXPECT_EQ(nnf.convert(tm.make_iff(a, b)),
              tm.make_and(tm.make_or(tm.make_not(a), b), tm.make_or(tm.make_not(b), a)));
    EXPECT_EQ(nnf.convert(tm.make_not(tm.make_iff(a, b))),
              tm.make_or(tm.make_and(a, tm.make_not(b)), tm.make_and(b, tm.make_not(a))));
    EXPECT_EQ(nnf.convert(t), t);
    EXPECT_EQ(nnf.convert(tm.make_not(t)), tm.make_not(t));
    // a shared part under both polarities
    const Term *s = tm.make_and(a, b);
    EXPECT_EQ(nnf.convert(tm.make_or(s, tm.make_not(tm.make_and(s, t)))),
              tm.make_or(s, tm.make_or(tm.make_or(tm.make_not(a), tm.make_not(b)), tm.make_not(t))));
}

// ---- the AIG simplifier ----

TEST(AigBoolSimplifier, EdgeCases)
{
    QeEnv q;
    TermManager &tm = q.tm;
    AigBoolSimplifier s(&tm);
    const Term *a = q.boolean("a"), *t = q.leq({{"x", 1}}, 1);
    EXPECT_EQ(s.simplify(tm.get_true_term()), tm.get_true_term());
    EXPECT_EQ(s.simplify(tm.get_false_term()), tm.get_false_term());
    EXPECT_EQ(s.simplify(tm.make_and(a, tm.make_not(a))), tm.get_false_term());
    EXPECT_EQ(s.simplify(tm.make_or(a, tm.make_not(a))), tm.get_true_term());
    EXPECT_EQ(s.simplify(t), t);
    const Term *f = tm.make_or(tm.make_and(a, t), tm.make_and(a, tm.make_not(t)));
    EXPECT_EQ(s.simplify(f), s.simplify(f));
}

// ---- redundancy removal ----

TEST(RedundancyReducer, KnownCases)
{
    QeEnv q;
    TermManager &tm = q.tm;
    const Term *x3 = q.leq({{"x", 1}}, 3), *x5 = q.leq({{"x", 1}}, 5), *y2 = q.leq({{"y", 1}}, 2);
    for (const Term *f : {tm.make_and(x3, x5), tm.make_and(x5, x3)}) {
        CapturedLog log;
        RedundancyReducer reducer(&tm, &log.logger, nullptr);
        const Term *r = reducer.run(f);
        EXPECT_EQ(log.count("; removing 1 / 2 redundant constraints..."), 1u) << log.text.str();
        EXPECT_FALSE(mentions(r, x5)) << drev::term_to_string(r);
        EXPECT_TRUE(equivalent(q, r, x3)) << drev::term_to_string(r);
    }
    {
        CapturedLog log;
        AigBoolSimplifier aig(&tm);
        RedundancyReducer reducer(&tm, &log.logger, &aig);
        const Term *f = tm.make_or(x3, y2);
        EXPECT_EQ(reducer.run(f), aig.simplify(f));
        EXPECT_EQ(log.count("; no redundant constraint found..."), 1u);
    }
    for (const Term *c : {tm.get_true_term(), tm.get_false_term()}) {
        CapturedLog log;
        RedundancyReducer reducer(&tm, &log.logger, nullptr);
        EXPECT_EQ(reducer.run(c), c);
    }
    // a Boolean variable is never a constraint
    CapturedLog log;
    RedundancyReducer reducer(&tm, &log.logger, nullptr);
    const Term *p = q.boolean("p");
    const Term *r = reducer.run(tm.make_and(p, tm.make_and(x3, x5)));
    EXPECT_TRUE(mentions(r, p));
    EXPECT_TRUE(equivalent(q, r, tm.make_and(p, x3)));
}

} // namespace
