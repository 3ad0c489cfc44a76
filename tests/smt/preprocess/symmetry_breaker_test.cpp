// The symmetry breaker: the sets of interchangeable constants it finds (and
// those it must not find, where one occurrence or the shape of the formula
// breaks the symmetry), and, over random formulas closed under chosen groups
// of permutations, that the clauses it adds keep the formula satisfiable
// exactly when it was, judged by z3.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "preprocess_test_util.h"
#include "smt/parsers/smtlib2_parser.h"
#include "smt/preprocess/symmetry_breaker.h"
#include "smt/theory/theory_test_util.h"

using namespace drev;
using namespace preprocess_test;

namespace {

const Term *read(TermManager &tm, const std::string &text)
{
    SmtLib2Parser reader(&tm, false);
    std::istringstream in(text);
    return reader.parse_conjunction(in);
}

// The sets found, each as the sorted names of its members, sorted.
std::set<std::set<std::string>> named_classes(const std::vector<std::vector<const Term *>> &sets)
{
    std::set<std::set<std::string>> out;
    for (const auto &set : sets) {
        std::set<std::string> names;
        for (const Term *c : set) names.insert(c->get_symbol()->get_name());
        out.insert(names);
    }
    return out;
}

std::string pigeons(int n, int holes, const std::string &extra = "")
{
    return theory_test::pigeon_script(n, holes, extra);
}

using Classes = std::set<std::set<std::string>>;

TEST(SymmetryBreaker, FindsTheInterchangeableSetsAndOnlyThose)
{
    const std::string u = "(declare-sort U 0)(declare-sort V 0)(declare-fun f (U U) U)(declare-fun g (U) Bool)"
                          "(declare-fun a () U)(declare-fun b () U)(declare-fun c () U)(declare-fun d () U)"
                          "(declare-fun x () V)(declare-fun y () V)(declare-fun q (V) U)";
    struct Case {
        const char *what;
        std::string script;
        Classes expected;
    } cases[] = {
        {"pigeons and holes", pigeons(5, 4), {{"p0", "p1", "p2", "p3", "p4"}, {"k0", "k1", "k2", "k3"}}},
        {"a hole singled out by one occurrence", pigeons(5, 4, "(assert (not (= (h p0) k0)))"),
         {{"p1", "p2", "p3", "p4"}, {"k1", "k2", "k3"}}},
        // the same heads at the same places, but only a rotation maps the
        // formula onto itself: no transposition does
        {"a cycle", u + "(assert (g (f a b)))(assert (g (f b c)))(assert (g (f c a)))", {}},
        // pairs swapped together: (a b) and (c d) are symmetries, (a c) is not
        {"two pairs", u + "(assert (g (f a b)))(assert (g (f b a)))(assert (not (g (f c d))))(assert (not (g (f d c))))",
         {{"a", "b"}, {"c", "d"}}},
        // the arguments of equalities and the operands of disjunctions in
        // any order, nested as they come
        {"commutative operators",
         u + "(assert (or (= a b) (g c)))(assert (or (g a) (= c b)))(assert (or (= c a) (g b)))"
             "(assert (or (and (g a) (g b)) (g c)))(assert (or (g a) (and (g c) (g b))))"
             "(assert (or (and (g c) (g a)) (g b)))(assert (not (= (f a b) (f b a))))"
             "(assert (not (= (f c b) (f b c))))(assert (not (= (f a c) (f c a))))",
         {{"a", "b", "c"}}},
        // an argument place of a non-commutative function tells them apart
        {"argument places", u + "(assert (g (f a c)))(assert (g (f c b)))(assert (not (= a b)))", {}},
        // constants of different sorts never mix, whatever their places
        {"two sorts", u + "(assert (distinct (q x) (q y) a b))", {{"x", "y"}, {"a", "b"}}},
        {"no symmetry", u + "(assert (g (f a b)))(assert (not (g a)))", {}},
    };
    for (const Case &c : cases) {
        Fixture fx;
        const Term *f = read(fx.tm, c.script);
        SymmetryBreaker breaker(fx.tm);
        EXPECT_EQ(named_classes(breaker.find_classes(f)), c.expected) << c.what;
        EXPECT_FALSE(breaker.stats().gave_up) << c.what;
    }
}

TEST(SymmetryBreaker, PigeonClausesUseOneNewHoleEach)
{
    Fixture fx;
    TermManager &tm = fx.tm;
    const Term *f = read(tm, pigeons(6, 5));
    SymmetryBreaker breaker(tm);
    const Term *g = breaker.strengthen(f);
    // five holes: the clauses of four pigeons; the fifth would be the
    // formula's own clause
    EXPECT_EQ(breaker.stats().clauses, 4u);
    // the pigeons are interchangeable too, but no clause says a term
    // equals one of them: only the holes are checked
    EXPECT_EQ(breaker.stats().classes, 1u);
    ASSERT_NE(g, f);
    // the unit clause: some pigeon is in some hole
    std::vector<const Term *> conjuncts, stack{g};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (t->get_symbol() == tm.get_and_symbol()) {
            for (uint64_t i = 0; i < t->get_arity(); ++i) stack.push_back(t->get_arg(i));
        } else {
            conjuncts.push_back(t);
        }
    }
    int units = 0;
    for (const Term *c : conjuncts)
        if (tm.is_equality(c->get_symbol())) ++units;
    EXPECT_EQ(units, 1);
    // with as many holes as pigeons the formula is satisfiable, and stays so
    Z3Batch z3(tm);
    z3.check({g}, "unsat", "6 pigeons, 5 holes");
    const Term *sat = read(tm, pigeons(5, 5));
    SymmetryBreaker again(tm);
    z3.check({again.strengthen(sat)}, "sat", "5 pigeons, 5 holes");
    EXPECT_EQ(again.stats().clauses, 4u);
    z3.run();
}

TEST(SymmetryBreaker, LimitsStopTheAnalysisSafely)
{
    Fixture fx;
    const Term *f = read(fx.tm, pigeons(8, 7));
    SymmetryBreaker::Limits tight;
    tight.max_terms = 20;
    SymmetryBreaker breaker(fx.tm, tight);
    EXPECT_EQ(breaker.strengthen(f), f);
    EXPECT_TRUE(breaker.stats().gave_up);
}

// Random clauses over constants c0..c3 (pairwise distinct) and d0, d1 of U,
// closed under a group of permutations of the c's: all of them, those of
// c0..c2, or a group that moves every c but holds fewer permutations (the
// rotations, the symmetries of a square, the double transpositions). Each c
// then occurs alike, and only the invariance checks tell the groups apart.
// Terms of U are said to equal one of the c's the group moves, so that the
// breaker has clauses to add; the literals tie the d's to the c's, so that a
// clause of a set that is not interchangeable makes a satisfiable formula
// unsatisfiable. The formula with the clauses must be satisfiable exactly
// when the formula is.
TEST(SymmetryBreaker, ClausesKeepSatisfiabilityJudgedByZ3)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Fixture fx;
    TermManager &tm = fx.tm;
    Z3Batch z3(tm);
    const std::vector<std::vector<std::vector<int>>> groups = {
        {{1, 0, 2, 3}, {1, 2, 3, 0}}, // all permutations
        {{1, 0, 2, 3}, {1, 2, 0, 3}}, // those of c0..c2
        {{1, 2, 3, 0}},               // rotations
        {{1, 2, 3, 0}, {0, 3, 2, 1}}, // the square's
        {{1, 0, 3, 2}, {2, 3, 0, 1}}, // double transpositions
    };
    std::vector<int> sets_found(groups.size(), 0), with_clauses(groups.size(), 0);
    std::vector<const Term *> formulas, strengthened_formulas;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        const std::string tag = std::to_string(seed);
        const Type *u = tm.get_simple_type("U" + tag);
        std::vector<const Term *> c, d;
        for (int i = 0; i < 4; ++i) c.push_back(fx.var("c" + std::to_string(i) + "_" + tag, u));
        for (int i = 0; i < 2; ++i) d.push_back(fx.var("d" + std::to_string(i) + "_" + tag, u));
        const Symbol *f = tm.make_symbol("f_" + tag, tm.make_function_type({u}, u));
        const Symbol *g = tm.make_symbol("g_" + tag, tm.make_function_type({u, u}, u));
        const Symbol *p = tm.make_symbol("P_" + tag, tm.make_function_type({u}, tm.get_bool_type()));
        auto pick = [&](size_t n) { return size_t(rng() % n); };
        auto apply = [&](const Symbol *s, std::vector<const Term *> args) {
            return tm.make_uninterpreted_function(s, args);
        };
        std::function<const Term *(int)> term = [&](int depth) -> const Term * {
            size_t r = pick(10);
            if (depth == 0 || r < 5) return r % 3 == 0 ? d[pick(2)] : c[pick(4)];
            if (r < 8) return apply(f, {term(depth - 1)});
            return apply(g, {term(depth - 1), term(depth - 1)});
        };
        auto literal = [&]() {
            size_t r = pick(8);
            const Term *a = r < 4   ? tm.make_equal(pick(2) ? d[pick(2)] : apply(f, {d[pick(2)]}), c[pick(4)])
                            : r < 5 ? apply(p, {term(2)})
                                    : tm.make_equal(term(2), term(2));
            return pick(3) == 0 ? tm.make_not(a) : a;
        };
        const size_t group = seed % groups.size();
        const Term *base = tm.get_true_term();
        for (int k = 0; k < 3; ++k) base = tm.make_and(base, tm.make_or(literal(), literal()));
        // the closure of the clauses under the group's generators
        std::vector<const Term *> from(c.begin(), c.end());
        std::set<const Term *> images{base};
        std::vector<const Term *> todo{base};
        while (!todo.empty()) {
            const Term *t = todo.back();
            todo.pop_back();
            for (const auto &gen : groups[group]) {
                std::vector<const Term *> to;
                for (int i = 0; i < 4; ++i) to.push_back(c[gen[i]]);
                const Term *image = tm.substitute(t, from, to);
                if (images.insert(image).second) todo.push_back(image);
            }
        }
        std::vector<const Term *> sorted(images.begin(), images.end());
        std::sort(sorted.begin(), sorted.end(), [](const Term *x, const Term *y) { return x->get_id() < y->get_id(); });
        const Term *formula = tm.get_true_term();
        for (const Term *t : sorted) formula = tm.make_and(formula, t);
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) formula = tm.make_and(formula, tm.make_not(tm.make_equal(c[i], c[j])));
        // terms each equal to one of the c's the group moves (a clause the
        // group fixes), and terms over those c's, one for each
        const int moved = group == 1 ? 3 : 4;
        std::vector<const Term *> said{d[0], d[1], apply(f, {d[0]}), apply(g, {d[1], d[0]})};
        if (seed % 3 == 0)
            for (int i = 0; i < moved; ++i) said.push_back(apply(f, {c[i]}));
        for (const Term *t : said) {
            const Term *clause = tm.get_false_term();
            for (int i = 0; i < moved; ++i) clause = tm.make_or(clause, tm.make_equal(t, c[i]));
            formula = tm.make_and(formula, clause);
        }
        SymmetryBreaker breaker(tm);
        const Term *strengthened = breaker.strengthen(formula);
        EXPECT_FALSE(breaker.stats().gave_up) << "seed " << tag;
        // the c's moved by the group form a set exactly for the full groups
        // (a set that the random clauses happen to leave whole is possible,
        // but rare)
        SymmetryBreaker finder(tm);
        for (const auto &set : finder.find_classes(formula))
            if (std::find(set.begin(), set.end(), c[0]) != set.end() && int(set.size()) == moved) ++sets_found[group];
        if (breaker.stats().clauses > 0) ++with_clauses[group];
        z3.check_same({formula}, {strengthened}, "seed " + tag + " group " + std::to_string(group));
    }
    z3.run();
    const int per_group = 200 / int(groups.size());
    EXPECT_GE(sets_found[0], per_group * 9 / 10);
    EXPECT_GE(sets_found[1], per_group * 9 / 10);
    EXPECT_GE(with_clauses[0], per_group * 9 / 10);
    for (size_t group = 2; group < groups.size(); ++group)
        EXPECT_LE(sets_found[group], per_group / 4) << "group " << group;
}

} // namespace
