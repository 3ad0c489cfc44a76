// The Horn-clause front end: the reader's normal form of clauses, the
// optimiser's passes, the transition system built from them, and the
// verdicts of the engines on small CHC problems, each judged by z3 (the
// engines' invariants re-checked as inductive, counterexamples replayed)
// and compared with z3's Spacer engine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "ic3_test_util.h"
#include "ic3engines/horn_optimizer.h"
#include "ic3engines/horn_parser.h"
#include "ic3engines/horn_system.h"

namespace {

using drev::Term;
using drev::TermManager;
using drev::ic3::HornClause;
using drev::ic3::Smt2HornParser;

struct Read {
    TermManager tm;
    Smt2HornParser parser{&tm};
    std::string error;
    explicit Read(const std::string &text)
    {
        std::istringstream in(text);
        try {
            parser.read_script(in);
        } catch (const drev::Exception &e) {
            error = e.message();
        }
    }
    const std::vector<HornClause> &clauses() { return parser.clauses(); }
    std::string str(const Term *t) { return drev::ic3::term_text(&tm, t); }
};

const char *decls = "(set-logic HORN)\n(declare-fun inv (Int) Bool)\n(declare-fun p (Int) Bool)\n"
                    "(declare-fun q (Int) Bool)\n(declare-fun p2 (Int Int) Bool)\n";

TEST(HornReader, ModeNeedsTheExactLogicName)
{
    for (const char *logic : {"", "(set-logic QF_LIA)\n", "(set-logic horn)\n"}) {
        Read r(std::string(logic) + "(declare-fun b () Bool)\n(assert b)\n");
        EXPECT_EQ(r.error, "");
        EXPECT_FALSE(r.parser.horn_mode());
        EXPECT_TRUE(r.clauses().empty());
        Read q(std::string(logic) + "(assert (forall ((x Int)) (> x 0)))\n");
        EXPECT_EQ(q.error.rfind("unsupported command: forall", 0), 0u) << q.error;
    }
}

// Each script holds one clause: its text (without constraint), whether it
// has locals, and what the constraint must mention.
TEST(HornReader, ClausesAreNormalised)
{
    struct Case {
        const char *assertion;
        const char *shape;
        size_t locals;
        std::vector<const char *> in_constraint;
    } cases[] = {
        {"(forall ((x Int)) (=> (and (inv x) (< x 10)) (inv (+ x 1))))", " AND [(inv |.x{1}|)] => (inv |.x{2}|)", 0,
         {"(<= 10 |.x{1}|)", "|.x{2}|"}},
        {"(forall ((x Int) (y Int)) (=> (and (p x) (= y 3)) (p y)))", " AND [(p |.x{1}|)] => (p |.x{2}|)", 0, {"3"}},
        {"(forall ((x Int)) (=> (p2 x x) false))", " AND [(p2 |.x{1}| |.x{2}|)] => false", 0, {"|.x{1}|", "|.x{2}|"}},
        {"(forall ((x Int) (z Int) (w Int)) (=> (and (p x) (> z x)) (q x)))", " AND [(p |.x{1}|)] => (q |.x{4}|)", 1,
         {"|.x{2}|"}},
        {"(forall ((x Int)) (=> (> x 0) (p x)))", " => (p |.x{1}|)", 0, {"0"}},
        {"(=> (p 1) (q 2))", " AND [(p |.x{1}|)] => (q |.x{2}|)", 0, {"1", "2"}},
    };
    for (const Case &c : cases) {
        Read r(std::string(decls) + "(assert " + c.assertion + ")\n");
        ASSERT_EQ(r.error, "") << c.assertion;
        ASSERT_EQ(r.clauses().size(), 1u);
        const HornClause &h = r.clauses()[0];
        EXPECT_EQ(h.to_string(&r.tm, false), c.shape) << c.assertion;
        EXPECT_EQ(h.locals.size(), c.locals) << c.assertion;
        std::string k = r.str(h.constraint);
        for (const char *s : c.in_constraint) EXPECT_NE(k.find(s), std::string::npos) << k << " lacks " << s;
    }
}

TEST(HornReader, BooleanConstantsStayInTheConstraint)
{
    Read r(std::string(decls) + "(declare-fun b () Bool)\n(assert (forall ((x Int)) (=> b (p x))))\n");
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.clauses()[0].body.empty());
    EXPECT_NE(r.str(r.clauses()[0].constraint).find("b"), std::string::npos);
}

TEST(HornReader, BodiesAreSortedByRelation)
{
    std::string s = std::string(decls) + "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (q x) (p y) (q z) (p x)) false)))\n";
    Read r(s);
    ASSERT_EQ(r.error, "");
    const auto &b = r.clauses()[0].body;
    ASSERT_EQ(b.size(), 4u);
    for (size_t i = 1; i < b.size(); ++i) {
        EXPECT_LE(b[i - 1]->get_symbol()->get_id(), b[i]->get_symbol()->get_id());
    }
}

TEST(HornReader, Refusals)
{
    struct Case {
        const char *assertion;
        const char *message;
    } cases[] = {
        {"(forall ((x Int)) (or (p x) (q x)))", "make_horn_clause: clause is not horn (line: 6)"},
        {"(exists ((x Int)) (p x))", "quantifiers found in the constraint part of a clause"},
        {"5", "make_horn_clause: term is not of Bool type (line: 6)"},
    };
    for (const Case &c : cases) {
        Read r(std::string(decls) + "(assert " + c.assertion + ")\n");
        EXPECT_EQ(r.error, c.message) << c.assertion;
    }
}

// p recursive, q defined once: resolution drops q's definition and takes
// its constraint into the transition clause.
TEST(HornOptimizer, NonRecursiveRelationIsResolvedAway)
{
    Read r("(set-logic HORN)\n(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
           "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
           "(assert (forall ((x Int) (y Int) (x1 Int)) (=> (and (p x) (q y) (= x1 (+ x y))) (p x1))))\n"
           "(assert (forall ((y Int)) (=> (> y 2) (q y))))\n"
           "(assert (forall ((x Int)) (=> (and (p x) (< x 0)) false)))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 2);
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.elim_nonrec(r.clauses(), out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1].body.size(), 1u);
    EXPECT_EQ(out[1].body[0]->get_symbol(), r.clauses()[0].head->get_symbol());
    EXPECT_NE(r.str(out[1].constraint).find("2"), std::string::npos) << r.str(out[1].constraint);
    EXPECT_EQ(out[1].locals.size(), 1u); // q's argument
    std::vector<HornClause> again;
    EXPECT_FALSE(opt.elim_nonrec(out, again));
}

TEST(HornOptimizer, CombinationUsesLocationBits)
{
    Read r("(set-logic HORN)\n(declare-fun p (Int Int) Bool)\n(declare-fun q (Int) Bool)\n(declare-fun w (Real) Bool)\n"
           "(assert (forall ((x Int) (y Int)) (=> (and (p x y) (q x) (w 1.0)) false)))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 2);
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.combine_relations(r.clauses(), out));
    ASSERT_EQ(out.size(), 1u);
    for (const Term *a : out[0].body) EXPECT_EQ(a->get_arity(), 5u); // Int, Int, Real and two location bits
}

TEST(HornSystem, ShapesThatAreNoTransitionSystem)
{
    struct Case {
        const char *clauses;
        const char *message;
    } cases[] = {
        {"", "transition relation not found"},
        {"(assert (forall ((x Int) (y Int) (z Int)) (=> (and (p x) (p y) (= z (+ x y))) (p z))))",
         "non-unary clause found"},
        {"(assert (forall ((x Int)) (=> (= x 0) (p x))))"
         "(assert (forall ((x Int) (y Int)) (=> (and (p x) (= y (+ x 1))) (p y))))"
         "(assert (forall ((x Int)) (=> (and (p x) (> x 5)) false)))"
         "(assert (forall ((x Int) (z Int)) (=> (and (p x) (> z x) (< z 0)) false)))",
         "multiple bad not collapsed"},
    };
    for (const Case &c : cases) {
        ic3_test::Session s;
        std::string text = std::string("(set-logic HORN)\n(declare-fun p (Int) Bool)\n") + c.clauses + "\n";
        EXPECT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), -1) << c.clauses;
        EXPECT_EQ(s.error(), c.message);
    }
}

struct Problem {
    const char *name;
    const char *text;
};

// Small CHC problems: one or several relations, LIA and LRA, safe and
// unsafe (the answers are Spacer's, checked below).
const Problem problems[] = {
    {"lia_counter_safe",
     "(declare-fun inv (Int Int) Bool)\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (= x 0) (= y 0)) (inv x y))))\n"
     "(assert (forall ((x Int) (y Int) (x1 Int) (y1 Int)) (=> (and (inv x y) (= x1 (+ x 1)) (= y1 (+ y 2))) (inv x1 y1))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x y) (> x y)) false)))\n"},
    {"lia_counter_unsafe",
     "(declare-fun inv (Int Int) Bool)\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (= x 0) (= y 0)) (inv x y))))\n"
     "(assert (forall ((x Int) (y Int) (x1 Int) (y1 Int)) (=> (and (inv x y) (= x1 (+ x 1)) (= y1 (+ y 2))) (inv x1 y1))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x y) (> y 7)) false)))\n"},
    {"lra_two_loops_safe",
     "(declare-fun l1 (Real) Bool)\n(declare-fun l2 (Real) Bool)\n"
     "(assert (forall ((x Real)) (=> (= x 0.0) (l1 x))))\n"
     "(assert (forall ((x Real) (x1 Real)) (=> (and (l1 x) (< x 10.0) (= x1 (+ x 0.5))) (l1 x1))))\n"
     "(assert (forall ((x Real) (y Real)) (=> (and (l1 x) (>= x 10.0) (= y x)) (l2 y))))\n"
     "(assert (forall ((y Real) (y1 Real)) (=> (and (l2 y) (> y 0.0) (= y1 (- y 1.0))) (l2 y1))))\n"
     "(assert (forall ((y Real)) (=> (and (l2 y) (< y (- 1.0))) false)))\n"},
    {"lra_two_loops_unsafe",
     "(declare-fun l1 (Real) Bool)\n(declare-fun l2 (Real) Bool)\n"
     "(assert (forall ((x Real)) (=> (= x 0.0) (l1 x))))\n"
     "(assert (forall ((x Real) (x1 Real)) (=> (and (l1 x) (< x 10.0) (= x1 (+ x 0.5))) (l1 x1))))\n"
     "(assert (forall ((x Real) (y Real)) (=> (and (l1 x) (>= x 10.0) (= y x)) (l2 y))))\n"
     "(assert (forall ((y Real) (y1 Real)) (=> (and (l2 y) (> y 0.0) (= y1 (- y 3.0))) (l2 y1))))\n"
     "(assert (forall ((y Real)) (=> (and (l2 y) (< y (- 1.5))) false)))\n"},
    {"lia_defined_step_safe",
     "(declare-fun p (Int) Bool)\n(declare-fun step (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 1) (p x))))\n"
     "(assert (forall ((d Int)) (=> (and (>= d 1) (<= d 3)) (step d))))\n"
     "(assert (forall ((x Int) (d Int) (x1 Int)) (=> (and (p x) (step d) (= x1 (+ x d))) (p x1))))\n"
     "(assert (forall ((x Int)) (=> (and (p x) (<= x 0)) false)))\n"},
    {"lia_bool_argument_unsafe",
     "(declare-fun p (Int Bool) Bool)\n"
     "(assert (forall ((x Int) (b Bool)) (=> (and (= x 0) b) (p x b))))\n"
     "(assert (forall ((x Int) (b Bool) (x1 Int) (b1 Bool)) (=> (and (p x b) (= x1 (ite b (+ x 1) x)) (= b1 (not b))) (p x1 b1))))\n"
     "(assert (forall ((x Int) (b Bool)) (=> (and (p x b) (> x 0) (not b)) false)))\n"},
};

class HornVerdicts : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

TEST_P(HornVerdicts, AgreeWithSpacerAndAreJudged)
{
    auto [mode, i] = GetParam();
    // The concrete SMT engine does not finish on these real-valued loops
    // (its cubes are points of the reals); the abstraction engine does.
    if (mode == 0 && std::string(problems[i].name).rfind("lra", 0) == 0) GTEST_SKIP() << "concrete engine over LRA";
    std::string text = std::string("(set-logic HORN)\n") + problems[i].text;
    std::string spacer = ic3_test::z3_output(text + "(check-sat)\n");
    // z3 reads its engine from the command line; the script runs it here.
    std::string path = test_util::test_scratch_dir() + "/chc_" + std::to_string(mode) + "_" + std::to_string(i) + ".smt2";
    std::ofstream(path) << text << "(check-sat)\n";
    std::string out;
    dpll_test::run_program({"z3", "fp.engine=spacer", path}, &out);
    auto l = ic3_test::lines(out);
    ASSERT_FALSE(l.empty());
    (void)spacer;
    ic3_test::Session s;
    ASSERT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), 0) << s.error();
    ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
    int r = drev_ic3_prove(s.h, 0);
    ASSERT_TRUE(r == 0 || r == 1) << s.error();
    EXPECT_EQ(r == 0 ? "sat" : "unsat", l.back()) << problems[i].name;
    if (r == 0) {
        ic3_test::check_invariant(s, 0);
    } else {
        ic3_test::check_counterexample(s, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Problems, HornVerdicts,
                         ::testing::Combine(::testing::Values(0, 1), ::testing::Range<size_t>(0, std::size(problems))),
                         [](const auto &info) {
                             return std::string(problems[std::get<1>(info.param)].name) + "_mode" +
                                    std::to_string(std::get<0>(info.param));
                         });

} // namespace
