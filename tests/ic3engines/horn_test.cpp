// The Horn-clause front end: the reader's normal form of clauses, the
// optimiser's passes, the transition system built from them, and the
// verdicts of the engines on small CHC problems, each judged by z3 (the
// engines' invariants re-checked as inductive, counterexamples replayed)
// and compared with z3's Spacer engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ic3_test_util.h"
#include "run_limits.h"
#include "ic3engines/horn_optimizer.h"
#include "ic3engines/horn_parser.h"
#include "ic3engines/horn_system.h"
#include "ic3engines/smt_support.h"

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
        // A body argument used again in the head is replaced there.
        {"(forall ((x Int)) (=> (p x) (q x)))", " AND [(p |.x{1}|)] => (q |.x{2}|)", 0, {"|.x{1}|"}},
        // A bound variable that does not occur is no local.
        {"(forall ((x Int) (u Int)) (=> (p x) false))", " AND [(p |.x{1}|)] => false", 0, {}},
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

// A Boolean constant of the script is a nullary predicate, assumed or
// concluded as any relation (a constant of the constraint would keep
// whatever value it starts with, where the clauses ask for some value under
// which they all hold); a Boolean that the clause binds stays in the
// constraint.
TEST(HornReader, BooleanConstantsAreNullaryPredicates)
{
    Read r(std::string(decls) + "(declare-fun b () Bool)\n(assert (forall ((x Int)) (=> b (p x))))\n"
           "(assert (forall ((x Int)) (=> (p x) b)))\n(assert (forall ((x Int) (c Bool)) (=> (and c (p x)) false)))\n");
    ASSERT_EQ(r.error, "");
    ASSERT_EQ(r.clauses().size(), 3u);
    EXPECT_EQ(r.clauses()[0].to_string(&r.tm, false), " AND [b] => (p |.x{1}|)");
    EXPECT_EQ(r.clauses()[0].constraint, r.tm.get_true_term());
    EXPECT_EQ(r.clauses()[1].to_string(&r.tm, false), " AND [(p |.x{2}|)] => b");
    EXPECT_EQ(r.clauses()[2].to_string(&r.tm, false), " AND [(p |.x{3}|)] => false");
    EXPECT_NE(r.str(r.clauses()[2].constraint).find("|.x{4}|"), std::string::npos);
    // as a value it would be a free constant again
    Read q(std::string(decls) + "(declare-fun b () Bool)\n"
           "(assert (forall ((x Int)) (=> (and (p x) (= b (> x 0))) false)))\n");
    EXPECT_EQ(q.error, "make_horn_clause: relation `b' used inside a term (line: 7)");
}

// By relation, then by atom: the same order for short and long bodies.
TEST(HornReader, BodiesAreSortedByRelation)
{
    for (int n : {4, 17}) {
        std::string vars, atoms;
        for (int i = 0; i < n; ++i) {
            vars += "(v" + std::to_string(i) + " Int)";
            atoms += std::string(i % 3 ? " (p" : " (q") + " v" + std::to_string(i) + ")";
        }
        Read r(std::string(decls) + "(assert (forall (" + vars + ") (=> (and" + atoms + ") false)))\n");
        ASSERT_EQ(r.error, "");
        const auto &b = r.clauses()[0].body;
        ASSERT_EQ(b.size(), size_t(n));
        for (size_t i = 1; i < b.size(); ++i) {
            auto key = [](const Term *t) { return std::make_pair(t->get_symbol()->get_id(), t->get_id()); };
            EXPECT_LT(key(b[i - 1]), key(b[i])) << n;
        }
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
        // a relation below an interpreted operator is neither assumed nor
        // concluded
        {"(forall ((x Int)) (=> (= (p x) (> x 0)) false))", "make_horn_clause: relation `p' used inside a term (line: 6)"},
        {"(forall ((x Int) (y Int)) (=> (and (p x) (= y (ite (q x) 1 0))) (p y)))",
         "make_horn_clause: relation `q' used inside a term (line: 6)"},
    };
    for (const Case &c : cases) {
        Read r(std::string(decls) + "(assert " + c.assertion + ")\n");
        EXPECT_EQ(r.error, c.message) << c.assertion;
    }
}

bool mentions(TermManager &tm, const Term *f, const Term *v)
{
    return !drev::ic3::for_each_var(&tm, f, [&](const Term *u) { return u != v; });
}

// The conjuncts of f (nested binary conjunctions).
std::vector<const Term *> conjuncts(TermManager &tm, const Term *f)
{
    std::vector<const Term *> out, stack{f};
    while (!stack.empty()) {
        const Term *t = stack.back();
        stack.pop_back();
        if (t->get_symbol() == tm.get_and_symbol()) {
            stack.push_back(t->get_arg(1));
            stack.push_back(t->get_arg(0));
        } else if (t != tm.get_true_term()) {
            out.push_back(t);
        }
    }
    return out;
}

const char *pq = "(set-logic HORN)\n(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
                 "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
                 "(assert (forall ((x Int) (y Int) (x1 Int)) (=> (and (p x) (q y) (= x1 (+ x y))) (p x1))))\n"
                 "(assert (forall ((y Int)) (=> (> y 2) (q y))))\n"
                 "(assert (forall ((x Int)) (=> (and (p x) (< x 0)) false)))\n";

// p is recursive, q has the single definition 2: the first round drops
// clause 2 and resolves it into clause 1, whose argument y of q becomes a
// local; the second round finds nothing.
TEST(HornOptimizer, NonRecursiveRelationIsResolvedAway)
{
    Read r(pq);
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 2);
    const auto &in = r.clauses();
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.elim_nonrec(in, out));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].constraint, in[0].constraint);
    EXPECT_EQ(out[2].constraint, in[3].constraint);
    ASSERT_EQ(out[1].body.size(), 1u);
    EXPECT_EQ(out[1].body[0], in[1].body[0]); // p(x)
    EXPECT_EQ(out[1].head, in[1].head);
    const Term *y = in[1].body[1]->get_arg(0);
    EXPECT_TRUE(out[1].locals.contains(y));
    // T(x, y, x') and C(y): the definition's variable renamed to y.
    auto c = conjuncts(r.tm, out[1].constraint);
    EXPECT_NE(std::find(c.begin(), c.end(), in[1].constraint), c.end()) << r.str(out[1].constraint);
    EXPECT_TRUE(mentions(r.tm, out[1].constraint, y));
    EXPECT_FALSE(mentions(r.tm, out[1].constraint, in[2].head->get_arg(0)));
    std::vector<HornClause> again;
    EXPECT_FALSE(opt.elim_nonrec(out, again));
}

// Relations kept by elim_nonrec: one with two definitions, and one whose
// clause holds the relation itself even behind an atom of a definable one
// (taking it for a definition would drop the states it reaches by
// iteration).
TEST(HornOptimizer, RecursiveOrTwiceDefinedRelationsStay)
{
    Read two("(set-logic HORN)\n(declare-fun q (Int) Bool)\n(declare-fun p (Int) Bool)\n"
             "(assert (forall ((y Int)) (=> (> y 2) (q y))))\n"
             "(assert (forall ((y Int)) (=> (< y 0) (q y))))\n"
             "(assert (forall ((x Int)) (=> (and (q x) (< x 1)) false)))\n");
    Read rec("(set-logic HORN)\n(declare-fun q (Int) Bool)\n(declare-fun p (Int) Bool)\n"
             "(assert (forall ((y Int)) (=> (> y 2) (q y))))\n"
             "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
             "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (q y) (p x) (= z (+ x y))) (p z))))\n"
             "(assert (forall ((x Int)) (=> (and (p x) (> x 7)) false)))\n");
    ASSERT_EQ(two.error, "");
    ASSERT_EQ(rec.error, "");
    drev::Logger log;
    std::vector<HornClause> out;
    drev::ic3::HornClauseOptimizer a(log, &two.tm, true, true, true, 2);
    EXPECT_FALSE(a.elim_nonrec(two.clauses(), out));
    drev::ic3::HornClauseOptimizer b(log, &rec.tm, true, true, true, 2);
    ASSERT_EQ(rec.clauses()[2].body[0]->get_symbol()->get_name(), std::string("q"));
    EXPECT_TRUE(b.elim_nonrec(rec.clauses(), out));
    ASSERT_EQ(out.size(), 3u); // q's definition went, p's clauses stay
    for (const HornClause &c : out) EXPECT_TRUE(!c.head || c.head->get_symbol()->get_name() == std::string("p"));
}

// z = x + 1 AND y = z: only the local z may go; the locals still list it.
// A query without locals is left as it is.
TEST(HornOptimizer, InliningRemovesOnlyLocals)
{
    Read r("(set-logic HORN)\n(declare-fun p (Int) Bool)\n"
           "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (p x) (= z (+ x 1)) (= y z)) (p y))))\n"
           "(assert (forall ((x Int)) (=> (and (p x) (> x 5)) false)))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 1);
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.inline_locals(r.clauses(), out));
    ASSERT_EQ(out.size(), 2u);
    const HornClause &in = r.clauses()[0];
    ASSERT_EQ(in.locals.size(), 1u);
    const Term *z = *in.locals.begin();
    EXPECT_FALSE(mentions(r.tm, out[0].constraint, z)) << r.str(out[0].constraint);
    EXPECT_TRUE(mentions(r.tm, out[0].constraint, in.body[0]->get_arg(0)));
    EXPECT_TRUE(mentions(r.tm, out[0].constraint, in.head->get_arg(0)));
    EXPECT_TRUE(out[0].locals.contains(z));
    EXPECT_EQ(out[1].constraint, r.clauses()[1].constraint);
}

// Two initial clauses merge into one disjunction over the first clause's
// variable; at level 2 a conjunct both share is taken out in front. Query
// clauses with and without locals have different shapes.
TEST(HornOptimizer, CollapseMergesClausesOfOneShape)
{
    Read r("(set-logic HORN)\n(declare-fun p (Int) Bool)\n(declare-fun k () Int)\n"
           "(assert (forall ((x Int)) (=> (and (> k 0) (> x 2)) (p x))))\n"
           "(assert (forall ((y Int)) (=> (and (> k 0) (< y 0)) (p y))))\n"
           "(assert (forall ((x Int)) (=> (and (p x) (= x 1)) false)))\n"
           "(assert (forall ((x Int) (z Int)) (=> (and (p x) (> z x) (< z 0)) false)))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    const Term *k = r.tm.make_constant(r.tm.get_signature()->find("k"));
    for (int level : {1, 2}) {
        drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, level);
        std::vector<HornClause> out;
        EXPECT_TRUE(opt.collapse(r.clauses(), out));
        ASSERT_EQ(out.size(), 3u);
        const Term *x = r.clauses()[0].head->get_arg(0), *y = r.clauses()[1].head->get_arg(0);
        EXPECT_EQ(out[0].head, r.clauses()[0].head);
        EXPECT_FALSE(mentions(r.tm, out[0].constraint, y));
        EXPECT_TRUE(mentions(r.tm, out[0].constraint, x));
        // the bound on k alone, in front
        auto c = conjuncts(r.tm, out[0].constraint);
        bool front = std::any_of(c.begin(), c.end(), [&](const Term *t) {
            return mentions(r.tm, t, k) && !mentions(r.tm, t, x);
        });
        EXPECT_EQ(front, level == 2) << level << ": " << r.str(out[0].constraint);
    }
}

// a b c d e: (d, e) become S1, (c, S1) S2, (b, S2) S3; a later clause with
// the pair (d, e) reuses S1.
TEST(HornOptimizer, LongBodiesBecomeBinarySteps)
{
    Read r("(set-logic HORN)\n(declare-fun a (Int) Bool)\n(declare-fun b (Int) Bool)\n(declare-fun c (Int) Bool)\n"
           "(declare-fun d (Int) Bool)\n(declare-fun e (Int) Bool)\n"
           "(assert (forall ((v Int) (w Int) (x Int) (y Int) (z Int)) (=> (and (a v) (b w) (c x) (d y) (e z)) false)))\n"
           "(assert (forall ((v Int) (y Int) (z Int)) (=> (and (a v) (d y) (e z)) false)))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 2);
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.reduce_clauses(r.clauses(), out));
    ASSERT_EQ(out.size(), 5u);
    ASSERT_EQ(out[0].body.size(), 2u);
    EXPECT_EQ(out[0].body[0], r.clauses()[0].body[0]);
    const Term *s3 = out[0].body[1];
    EXPECT_EQ(s3->get_arity(), 4u);
    EXPECT_EQ(std::string(s3->get_symbol()->get_name()), "..bin{b,..bin{c,..bin{d,e}}}");
    std::vector<std::string> steps;
    for (size_t i = 2; i < out.size(); ++i) {
        EXPECT_EQ(out[i].body.size(), 2u);
        EXPECT_EQ(out[i].constraint, r.tm.get_true_term());
        steps.push_back(out[i].head->get_symbol()->get_name());
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"..bin{d,e}", "..bin{c,..bin{d,e}}", "..bin{b,..bin{c,..bin{d,e}}}"}));
    ASSERT_EQ(out[1].body.size(), 2u);
    EXPECT_EQ(std::string(out[1].body[1]->get_symbol()->get_name()), "..bin{d,e}");
}

// p (Int, Int), q (Int), r (Real): slots Int, Int, Real and two location
// bits; q's argument goes to the first slot and q's atoms carry the cube
// l(0) AND NOT l(1). A single relation is left alone.
TEST(HornOptimizer, CombinationUsesLocationBits)
{
    Read r("(set-logic HORN)\n(declare-fun p (Int Int) Bool)\n(declare-fun q (Int) Bool)\n(declare-fun w (Real) Bool)\n"
           "(assert (forall ((x Int) (y Int) (u Real)) (=> (and (p x y) (q x) (w u)) false)))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 2);
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.combine_relations(r.clauses(), out));
    ASSERT_EQ(out.size(), 1u);
    const HornClause &in = r.clauses()[0];
    const Term *qa = nullptr;
    for (size_t i = 0; i < in.body.size(); ++i) {
        EXPECT_EQ(out[0].body[i]->get_arity(), 5u);
        if (in.body[i]->get_symbol()->get_name() == std::string("q")) qa = out[0].body[i];
    }
    ASSERT_NE(qa, nullptr);
    const Term *qx = nullptr;
    for (const Term *a : in.body)
        if (a->get_symbol()->get_name() == std::string("q")) qx = a->get_arg(0);
    EXPECT_EQ(qa->get_arg(0), qx);
    EXPECT_EQ(qa->get_arg(2)->get_type(), r.tm.get_real_type());
    auto c = conjuncts(r.tm, out[0].constraint);
    EXPECT_NE(std::find(c.begin(), c.end(), qa->get_arg(3)), c.end());
    EXPECT_NE(std::find(c.begin(), c.end(), r.tm.make_not(qa->get_arg(4))), c.end());

    Read one(pq);
    std::vector<HornClause> same;
    drev::ic3::HornClauseOptimizer keep(log, &one.tm, true, true, true, 2);
    std::vector<HornClause> only_p;
    keep.elim_nonrec(one.clauses(), only_p);
    EXPECT_FALSE(keep.combine_relations(only_p, same));
    ASSERT_EQ(same.size(), only_p.size());
    for (size_t i = 0; i < same.size(); ++i) EXPECT_EQ(same[i].constraint, only_p[i].constraint);
}

// An outer loop o(i, x) around an inner one n(i, j, x): n has more
// arguments and is placed first; o's x, which both clauses between the
// loops copy, goes to n's slot of x and not to the next free slot (n's j),
// and i stays in n's slot of i. The slot between them is a filler of o's.
TEST(HornOptimizer, CombinationKeepsCopiedArgumentsInTheirSlots)
{
    Read r("(set-logic HORN)\n(declare-fun o (Int Int) Bool)\n(declare-fun n (Int Int Int) Bool)\n"
           "(assert (forall ((i Int) (x Int)) (=> (and (o i x) (< i 3)) (n i 0 x))))\n"
           "(assert (forall ((i Int) (j Int) (x Int)) (=> (and (n i j x) (< j 2)) (n i (+ j 1) x))))\n"
           "(assert (forall ((i Int) (j Int) (x Int)) (=> (and (n i j x) (>= j 2)) (o (+ i 1) x))))\n");
    ASSERT_EQ(r.error, "");
    drev::Logger log;
    drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, true, 2);
    std::vector<HornClause> out;
    EXPECT_TRUE(opt.combine_relations(r.clauses(), out));
    ASSERT_EQ(out.size(), 3u);
    int seen = 0;
    for (size_t c = 0; c < out.size(); ++c) {
        const HornClause &in = r.clauses()[c];
        std::vector<std::pair<const Term *, const Term *>> atoms; // (input atom, combined atom)
        for (size_t b = 0; b < in.body.size(); ++b) atoms.emplace_back(in.body[b], out[c].body[b]);
        atoms.emplace_back(in.head, out[c].head);
        for (const auto &[a, combined] : atoms) {
            ASSERT_EQ(combined->get_arity(), 4u); // three slots, one location bit
            if (a->get_symbol()->get_name() == std::string("o")) {
                EXPECT_EQ(combined->get_arg(0), a->get_arg(0));
                EXPECT_EQ(combined->get_arg(2), a->get_arg(1)) << r.str(combined);
                EXPECT_NE(combined->get_arg(1), a->get_arg(1));
                ++seen;
            } else {
                for (uint64_t k = 0; k < 3; ++k) EXPECT_EQ(combined->get_arg(k), a->get_arg(k));
            }
        }
    }
    EXPECT_EQ(seen, 2);
}

// What each level runs: 0 neither inlining nor resolution, 1 inlining, 2
// both (q's definition resolved away, the local z substituted).
TEST(HornOptimizer, LevelsChooseThePasses)
{
    const char *text = "(set-logic HORN)\n(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
                       "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
                       "(assert (forall ((y Int)) (=> (> y 2) (q y))))\n"
                       "(assert (forall ((x Int) (y Int) (z Int) (x1 Int)) "
                       "(=> (and (p x) (q y) (= z (+ x y)) (= x1 z)) (p x1))))\n";
    for (int level : {0, 1, 2}) {
        Read r(text);
        ASSERT_EQ(r.error, "");
        drev::Logger log;
        drev::ic3::HornClauseOptimizer opt(log, &r.tm, true, true, false, level);
        opt.optimize(r.clauses());
        const auto &k = opt.clauses();
        const Term *z = *r.clauses()[2].locals.begin();
        const HornClause &t = k.back();
        EXPECT_EQ(k.size(), level == 2 ? 2u : 3u) << level;
        EXPECT_EQ(mentions(r.tm, t.constraint, z), level == 0) << level;
    }
}

TEST(HornSystem, ShapesThatAreNoTransitionSystem)
{
    struct Case {
        const char *clauses;
        const char *message;
    } cases[] = {
        // refused at the line of the clause, or for the whole script at its
        // last line
        {"", "transition relation not found (line: 2)"},
        {"(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
         "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (p x) (p y) (= z (+ x y))) (p z))))",
         "non-unary clause found (line: 4)"},
        {"(assert (forall ((x Int)) (=> (= x 0) (p x))))"
         "(assert (forall ((x Int) (y Int)) (=> (and (p x) (= y (+ x 1))) (p y))))"
         "(assert (forall ((x Int)) (=> (and (p x) (> x 5)) false)))\n"
         "(assert (forall ((x Int) (z Int)) (=> (and (p x) (> z x) (< z 0)) false)))",
         "multiple bad not collapsed (line: 4)"},
    };
    for (const Case &c : cases) {
        ic3_test::Session s;
        std::string text = std::string("(set-logic HORN)\n(declare-fun p (Int) Bool)\n") + c.clauses + "\n";
        EXPECT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), -1) << c.clauses;
        EXPECT_EQ(s.error(), c.message);
    }
}

// Transition systems of single-relation clause sets, each proved by the
// concrete engine and judged: the number of state variables says what the
// builder made state (the relation's arguments, then the free variables of
// init and bad, and the script's constants, which keep their value).
TEST(HornSystem, StateVariablesAndVerdicts)
{
    const char *counter = "(declare-fun p (Int Int) Bool)\n"
                          "(assert (forall ((x Int) (y Int)) (=> (and (= x 0) (= y 0)) (p x y))))\n"
                          "(assert (forall ((x Int) (y Int) (x1 Int) (y1 Int)) "
                          "(=> (and (p x y) (= x1 (+ x 1)) (= y1 y)) (p x1 y1))))\n";
    const char *fixed = "(declare-fun v () Int)\n(declare-fun p (Int) Bool)\n(assert (= v 3))\n"
                        "(assert (forall ((x Int)) (=> (= x v) (p x))))\n"
                        "(assert (forall ((x Int) (x1 Int)) (=> (and (p x) (= x1 x)) (p x1))))\n";
    struct Case {
        std::string text;
        int level;
        int state_vars;
        int verdict;
    } cases[] = {
        {std::string(counter) + "(assert (forall ((x Int) (y Int)) (=> (and (p x y) (< x y)) false)))", 2, 2, 0},
        {std::string(counter) + "(assert (forall ((x Int) (y Int)) (=> (and (p x y) (> x 3)) false)))", 2, 2, 1},
        // Without an initial clause no state is initial.
        {"(declare-fun p (Int) Bool)\n(assert (forall ((x Int) (y Int)) (=> (and (p x) (= y (+ x 1))) (p y))))\n"
         "(assert (forall ((x Int)) (=> (and (p x) (> x 5)) false)))",
         2, 1, 0},
        // Combinational: the query speaks of no relation; init and trans
        // are not used, and z is state with a free next copy.
        {std::string(counter) + "(assert (forall ((z Int)) (=> (and (> z 0) (< z 1)) false)))", 2, 1, 0},
        {"(declare-fun p (Int) Bool)\n(assert (forall ((z Int)) (=> (and (> z 0) (< z 2)) false)))", 2, 1, 1},
        // The fact v = 3: at level 2 propagated into the formulas, at level
        // 1 conjoined, v then a state variable that keeps its value.
        {std::string(fixed) + "(assert (forall ((x Int)) (=> (and (p x) (not (= x 3))) false)))", 2, 1, 0},
        {std::string(fixed) + "(assert (forall ((x Int)) (=> (and (p x) (not (= x 3))) false)))", 1, 2, 0},
        {std::string(fixed) + "(assert (forall ((x Int)) (=> (and (p x) (= x 3)) false)))", 1, 2, 1},
        // s, defined once, is resolved into p's initial clause, whose
        // arguments are then equal to renamed copies of s's variables:
        // inlined again, they do not become state variables of their own.
        {"(declare-fun s (Int Int) Bool)\n(declare-fun p (Int Int) Bool)\n"
         "(assert (forall ((x Int) (y Int)) (=> (and (<= 0 x) (< x y)) (s x y))))\n"
         "(assert (forall ((x Int) (y Int)) (=> (s x y) (p x y))))\n"
         "(assert (forall ((x Int) (y Int) (x1 Int)) (=> (and (p x y) (< x y) (= x1 (+ x 1))) (p x1 y))))\n"
         "(assert (forall ((x Int) (y Int)) (=> (and (p x y) (> x y)) false)))",
         2, 2, 0},
    };
    for (const Case &c : cases) {
        ic3_test::Session s;
        ASSERT_EQ(drev_ic3_set_option(s.h, "horn.optimization_level", std::to_string(c.level).c_str()), 0);
        std::string text = "(set-logic HORN)\n" + c.text + "\n";
        ASSERT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), 0) << s.error() << "\n" << c.text;
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        EXPECT_EQ(drev_ic3_num_state_vars(s.h), c.state_vars) << c.text;
        ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << s.error() << "\n" << c.text;
        if (c.verdict == 0) {
            ic3_test::check_invariant(s, 0);
        } else {
            ic3_test::check_counterexample(s, 0);
        }
    }
}

// Level 2 trims the state: f and b keep their initial values (folded into
// the formulas, the property then states them), m is chosen afresh by
// every step and never read (dropped, its next copy an input). The
// invariant of the trimmed system must be one of the untrimmed system of
// level 1 too; a counterexample is replayed on the trimmed one. When f is
// kept only on one branch it is no constant and must stay.
TEST(HornSystem, ConstantAndUnreadStateIsTrimmed)
{
    const char *head = "(set-logic HORN)\n(declare-fun p (Int Int Int Bool) Bool)\n"
                       "(assert (forall ((x Int) (f Int) (m Int) (b Bool)) (=> (and (= x 0) (= f 0) b) (p x f m b))))\n";
    const char *step = "(assert (forall ((x Int) (f Int) (m Int) (b Bool) (x1 Int) (f1 Int) (m1 Int) (b1 Bool)) "
                       "(=> (and (p x f m b) (<= 0 m1) (<= m1 2) (= x1 (ite (or (= f 1) (not b)) (- x 5) (+ x m1))) "
                       "%s (= b1 b)) (p x1 f1 m1 b1))))\n";
    const char *query = "(assert (forall ((x Int) (f Int) (m Int) (b Bool)) (=> (and (p x f m b) %s) false)))\n";
    struct Case {
        const char *keep_f, *bad;
        int state_vars, verdict;
    } cases[] = {
        {"(= f1 f)", "(< x 0)", 3, 0},
        {"(= f1 f)", "(> x 3)", 3, 1},
        {"(= f1 (ite (> x 2) 1 f))", "(< x 0)", 3, 1},
    };
    auto fill = [](const char *fmt, const char *arg) {
        std::string s = fmt;
        return s.replace(s.find("%s"), 2, arg);
    };
    for (const Case &c : cases) {
        std::string text = std::string(head) + fill(step, c.keep_f) + fill(query, c.bad);
        ic3_test::Session trimmed, plain;
        ASSERT_EQ(drev_ic3_set_option(plain.h, "horn.optimization_level", "1"), 0);
        for (ic3_test::Session *s : {&trimmed, &plain}) {
            ASSERT_EQ(drev_ic3_read_model_string(s->h, text.c_str()), 0) << s->error() << "\n" << text;
        }
        ASSERT_EQ(drev_ic3_init(plain.h, 1), 0) << plain.error();
        ASSERT_EQ(drev_ic3_init(trimmed.h, 1), 0) << trimmed.error();
        EXPECT_EQ(drev_ic3_num_state_vars(plain.h), 4) << text;
        EXPECT_EQ(drev_ic3_num_state_vars(trimmed.h), c.state_vars) << text;
        ASSERT_EQ(drev_ic3_prove(trimmed.h, 0), c.verdict) << trimmed.error() << "\n" << text;
        if (c.verdict == 0) {
            ic3_test::check_invariant(trimmed, 0, &plain);
        } else {
            ic3_test::check_counterexample(trimmed, 0);
        }
    }
}

// ic3-check answers as CHC solvers do, with the exit status of a verdict;
// without -m through its portfolio of engines.
TEST(HornSystem, Ic3CheckAnswersSatAndUnsat)
{
    const char *safe = "(set-logic HORN)\n(declare-fun p (Int) Bool)\n"
                       "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
                       "(assert (forall ((x Int) (y Int)) (=> (and (p x) (= y (+ x 2))) (p y))))\n"
                       "(assert (forall ((x Int)) (=> (and (p x) (= (mod x 2) 1)) false)))\n(check-sat)\n";
    std::string unsafe = std::string(safe);
    unsafe.replace(unsafe.find("(= (mod x 2) 1)"), 15, "(= (div x 4) 3)");
    std::string dir = test_util::test_scratch_dir();
    std::ofstream(dir + "/safe.smt2") << safe;
    std::ofstream(dir + "/unsafe.smt2") << unsafe;
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *out;
    } cases[] = {
        {{dir + "/safe.smt2"}, 0, "sat\n"},
        {{dir + "/unsafe.smt2"}, 1, "unsat\n"},
        {{"-m", "1", dir + "/safe.smt2"}, 0, "sat\n"},
        {{"-m", "4", dir + "/unsafe.smt2"}, 1, "unsat\n"},
        {{"-m", "4", "-o", "bmc.max_k=3", dir + "/unsafe.smt2"}, 2, "unknown\n"},
        // Every engine of the portfolio bounded below the depth of the
        // violation: undecided once the last prover has ended.
        {{"-o", "bmc.max_k=1", "-o", "ic3core.max_frames=1", dir + "/unsafe.smt2"}, 2, "unknown\n"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv{test_util::bin_dir() + "/ic3-check"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out;
        EXPECT_EQ(dpll_test::run_program(argv, &out), c.status) << c.args.back();
        EXPECT_EQ(out, c.out) << c.args.back();
    }
}

struct Problem {
    const char *name;
    std::string text;
};

std::string nested_fill(const std::string &write, const std::string &bad)
{
    return "(declare-fun start (Int Int Int Int Int) Bool)\n"
           "(declare-fun outer (Int Int Int Int Int Int) Bool)\n"
           "(declare-fun inner (Int Int Int Int Int Int Int) Bool)\n"
           "(declare-fun done (Int Int Int Int Int) Bool)\n"
           "(assert (forall ((m Int) (n Int) (x Int) (y Int) (v Int)) "
           "(=> (and (<= 0 x) (< x m) (<= 0 y) (< y n)) (start m n x y v))))\n"
           "(assert (forall ((m Int) (n Int) (x Int) (y Int) (v Int)) (=> (start m n x y v) (outer m n 0 x y v))))\n"
           "(assert (forall ((m Int) (n Int) (i Int) (x Int) (y Int) (v Int)) "
           "(=> (and (outer m n i x y v) (< i m)) (inner m n i 0 x y v))))\n"
           "(assert (forall ((m Int) (n Int) (i Int) (x Int) (y Int) (v Int)) "
           "(=> (and (outer m n i x y v) (>= i m)) (done m n x y v))))\n"
           "(assert (forall ((m Int) (n Int) (i Int) (j Int) (x Int) (y Int) (v Int) (w Int)) "
           "(=> (and (inner m n i j x y v) (< j n) (= w (ite " + write + " 7 v))) (inner m n i (+ j 1) x y w))))\n"
           "(assert (forall ((m Int) (n Int) (i Int) (j Int) (x Int) (y Int) (v Int)) "
           "(=> (and (inner m n i j x y v) (>= j n)) (outer m n (+ i 1) x y v))))\n"
           "(assert (forall ((m Int) (n Int) (x Int) (y Int) (v Int)) (=> (and (done m n x y v) " + bad + ") false)))\n";
}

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
    // y is odd once c = 1: the step to c = 2 needs y = 2*i, whose
    // predecessors are the even y (a congruence, not a bound); in the
    // unsafe one y = 2*i + 1.
    {"lia_odd_safe",
     "(declare-fun inv (Int Int) Bool)\n"
     "(assert (forall ((c Int) (y Int)) (=> (= c 0) (inv c y))))\n"
     "(assert (forall ((c Int) (y Int) (c1 Int) (y1 Int)) "
     "(=> (and (inv c y) (= c 0) (= c1 1) (= y1 (+ (* 2 y) 1))) (inv c1 y1))))\n"
     "(assert (forall ((c Int) (y Int) (i Int) (c1 Int) (y1 Int)) "
     "(=> (and (inv c y) (= c 1) (= y (* 2 i)) (= c1 2)) (inv c1 y1))))\n"
     "(assert (forall ((c Int) (y Int)) (=> (and (inv c y) (> c 1)) false)))\n"},
    {"lia_odd_unsafe",
     "(declare-fun inv (Int Int) Bool)\n"
     "(assert (forall ((c Int) (y Int)) (=> (= c 0) (inv c y))))\n"
     "(assert (forall ((c Int) (y Int) (c1 Int) (y1 Int)) "
     "(=> (and (inv c y) (= c 0) (= c1 1) (= y1 (+ (* 2 y) 1))) (inv c1 y1))))\n"
     "(assert (forall ((c Int) (y Int) (i Int) (c1 Int) (y1 Int)) "
     "(=> (and (inv c y) (= c 1) (= y (+ (* 2 i) 1)) (= c1 2)) (inv c1 y1))))\n"
     "(assert (forall ((c Int) (y Int)) (=> (and (inv c y) (> c 1)) false)))\n"},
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
    // q is resolved away into a second initial clause of p; p is then the
    // only relation left (4, 6, 8, ... and 6, 8, ...: 7 is never reached,
    // 8 is).
    {"lia_resolved_fact_safe",
     "(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
     "(assert (forall ((y Int)) (=> (= y 5) (q y))))\n"
     "(assert (forall ((y Int) (x Int)) (=> (and (q y) (= x (+ y 1))) (p x))))\n"
     "(assert (forall ((x Int) (x1 Int)) (=> (and (p x) (= x1 (+ x 2))) (p x1))))\n"
     "(assert (forall ((x Int)) (=> (and (p x) (= x 7)) false)))\n"},
    {"lia_resolved_fact_unsafe",
     "(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
     "(assert (forall ((y Int)) (=> (= y 5) (q y))))\n"
     "(assert (forall ((y Int) (x Int)) (=> (and (q y) (= x (+ y 1))) (p x))))\n"
     "(assert (forall ((x Int) (x1 Int)) (=> (and (p x) (= x1 (+ x 2))) (p x1))))\n"
     "(assert (forall ((x Int)) (=> (and (p x) (= x 8)) false)))\n"},
    // No relation is recursive: resolution leaves the initial states and
    // the query, and no step (q holds 3..5 after one move from p's 1..3).
    {"lia_no_loop_safe",
     "(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (and (>= x 1) (<= x 3)) (p x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (p x) (= y (+ x 2))) (q y))))\n"
     "(assert (forall ((y Int)) (=> (and (q y) (> y 5)) false)))\n"},
    {"lia_no_loop_unsafe",
     "(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (and (>= x 1) (<= x 3)) (p x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (p x) (= y (+ x 2))) (q y))))\n"
     "(assert (forall ((y Int)) (=> (and (q y) (> y 4)) false)))\n"},
    // r has no clause of its own: once q is resolved away (and p, which
    // nothing reads), the query over r is all that is left, and it cannot
    // be reached.
    {"lia_undefined_relation_safe",
     "(declare-fun p (Int) Bool)\n(declare-fun q (Int) Bool)\n(declare-fun r (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (r x) (= y (+ x 1))) (q y))))\n"
     "(assert (forall ((y Int)) (=> (and (q y) (> y 0)) false)))\n"},
    // Real equalities and a disequality as the property: the portfolio's
    // solvers split rational equalities into two bounds, so a cube may hold
    // a negated equality whose split is a lemma of the search.
    {"lra_disequality_safe",
     "(declare-fun p (Real Real) Bool)\n"
     "(assert (forall ((x Real) (y Real)) (=> (and (= x 0.0) (= y 0.0)) (p x y))))\n"
     "(assert (forall ((x Real) (y Real) (x1 Real) (y1 Real)) (=> (and (p x y) (or (and (= x1 (+ x 2.0)) (= y1 x)) "
     "(and (= x1 x) (= y1 (+ y 1.0))))) (p x1 y1))))\n"
     "(assert (forall ((x Real) (y Real)) (=> (and (p x y) (= x 1.0)) false)))\n"},
    {"lra_disequality_unsafe",
     "(declare-fun p (Real Real) Bool)\n"
     "(assert (forall ((x Real) (y Real)) (=> (and (= x 0.0) (= y 0.0)) (p x y))))\n"
     "(assert (forall ((x Real) (y Real) (x1 Real) (y1 Real)) (=> (and (p x y) (or (and (= x1 (+ x 2.0)) (= y1 x)) "
     "(and (= x1 x) (= y1 (+ y 1.0))))) (p x1 y1))))\n"
     "(assert (forall ((x Real) (y Real)) (=> (and (p x y) (= y 3.0) (not (= x 2.0))) false)))\n"},
    {"lia_bool_argument_unsafe",
     "(declare-fun p (Int Bool) Bool)\n"
     "(assert (forall ((x Int) (b Bool)) (=> (and (= x 0) b) (p x b))))\n"
     "(assert (forall ((x Int) (b Bool) (x1 Int) (b1 Bool)) (=> (and (p x b) (= x1 (ite b (+ x 1) x)) (= b1 (not b))) (p x1 b1))))\n"
     "(assert (forall ((x Int) (b Bool)) (=> (and (p x b) (> x 0) (not b)) false)))\n"},
    // Nullary predicates, alone, in queries and in rule bodies beside a
    // relation with arguments, recursive or resolved away.
    {"nullary_chain_unsat",
     "(declare-fun a () Bool)\n"
     "(declare-fun b () Bool)\n"
     "(assert a)\n"
     "(assert (=> a b))\n"
     "(assert (=> b false))\n"},
    {"nullary_chain_sat",
     "(declare-fun a () Bool)\n"
     "(declare-fun b () Bool)\n"
     "(assert (=> a b))\n"
     "(assert (=> b false))\n"},
    {"nullary_cycle_unsat",
     "(declare-fun a () Bool)\n"
     "(declare-fun b () Bool)\n"
     "(assert a)\n"
     "(assert (=> a b))\n"
     "(assert (=> b a))\n"
     "(assert (=> b false))\n"},
    {"nullary_cycle_sat",
     "(declare-fun a () Bool)\n"
     "(declare-fun b () Bool)\n"
     "(assert (=> a b))\n"
     "(assert (=> b a))\n"
     "(assert (=> b false))\n"},
    {"nullary_query_safe",
     "(declare-fun inv (Int) Bool)\n"
     "(declare-fun err () Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 10) (= y (+ x 2))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (or (= x 3) (= x 7))) err)))\n"
     "(assert (=> err false))\n"},
    {"nullary_query_unsafe",
     "(declare-fun inv (Int) Bool)\n"
     "(declare-fun err () Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 10) (= y (+ x 2))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (= x 3)) err)))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (= x 8)) err)))\n"
     "(assert (=> err false))\n"},
    {"nullary_guard_safe",
     "(declare-fun go () Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert go)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and go (inv x) (< x 5) (= y (+ x 1))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (> x 5)) false)))\n"},
    {"nullary_guard_unsafe",
     "(declare-fun go () Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert go)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and go (inv x) (< x 5) (= y (+ x 1))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) go (>= x 5)) false)))\n"},
    // A relation that no clause concludes is empty: the clauses that
    // assume it hold whatever else they say (a guarded step, a guarded
    // query, a relation with arguments beside the state), and they go
    // before the translation, which takes one atom a body.
    {"unconcluded_guard_safe",
     "(declare-fun go () Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and go (inv x) (= y (+ x 1))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (> x 0)) false)))\n"},
    {"unconcluded_guard_unsafe",
     "(declare-fun go () Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and go (inv x) (= y (+ x 1))) (inv y))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 3) (= y (+ x 2))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (= x 4)) false)))\n"},
    {"unconcluded_guarded_query_safe",
     "(declare-fun stop () Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (= y (+ x 1))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) stop (= x 2)) false)))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (< x 0)) false)))\n"},
    {"unconcluded_relation_unsafe",
     "(declare-fun r (Int) Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (inv x))))\n"
     "(assert (forall ((x Int) (y Int) (z Int)) (=> (and (inv x) (r z) (= y (+ x z))) (inv y))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (inv x) (< x 6) (= y (+ x 3))) (inv y))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (= x 6)) false)))\n"},
    // go is empty, so is done, which only go concludes: nothing is left
    {"unconcluded_chain_sat",
     "(declare-fun go () Bool)\n"
     "(declare-fun done () Bool)\n"
     "(declare-fun inv (Int) Bool)\n"
     "(assert (forall ((x Int)) (=> (and go (= x 0)) (inv x))))\n"
     "(assert (forall ((x Int)) (=> (and (inv x) (= x 0)) done)))\n"
     "(assert (=> done false))\n"},
    {"nullary_recursive_done_unsafe",
     "(declare-fun p (Int) Bool)\n"
     "(declare-fun done () Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (p x) (< x 3) (= y (+ x 1))) (p y))))\n"
     "(assert (forall ((x Int)) (=> (and (p x) (= x 3)) done)))\n"
     "(assert (=> done done))\n"
     "(assert (=> done false))\n"},
    {"nullary_recursive_done_safe",
     "(declare-fun p (Int) Bool)\n"
     "(declare-fun done () Bool)\n"
     "(assert (forall ((x Int)) (=> (= x 0) (p x))))\n"
     "(assert (forall ((x Int) (y Int)) (=> (and (p x) (< x 3) (= y (+ x 1))) (p y))))\n"
     "(assert (forall ((x Int)) (=> (and (p x) (= x 5)) done)))\n"
     "(assert (=> done done))\n"
     "(assert (=> done false))\n"},
    // A cell (x, y) written inside two nested loops over i < m and j < n
    // and read after them: four relations, of which start and done are
    // resolved away; outer and inner are combined, and the array's
    // variables are copied between them at every move between the loops.
    // In the unsafe one the write skips the row i = 0.
    {"lia_nested_fill_safe", nested_fill("(and (= i x) (= j y))", "(not (= v 7))")},
    {"lia_nested_fill_unsafe", nested_fill("(and (= i x) (= j y) (> i 0))", "(not (= v 7)) (> m 1)")},
};

// Problem i in a mode (with options set first) agrees with Spacer, and
// its invariant or counterexample is judged.
void agree_with_spacer(int mode, size_t i, const std::vector<std::pair<const char *, const char *>> &options)
{
    std::string text = "(set-logic HORN)\n" + problems[i].text;
    // Spacer's answer: z3 reads its engine from the command line.
    std::string path = test_util::test_scratch_dir() + "/chc_" + std::to_string(mode) + "_" + std::to_string(i) + ".smt2";
    std::ofstream(path) << text << "(check-sat)\n";
    std::string out;
    dpll_test::run_program({"z3", "fp.engine=spacer", path}, &out);
    auto l = ic3_test::lines(out);
    ASSERT_FALSE(l.empty());
    ic3_test::Session s;
    for (const auto &o : options) ASSERT_EQ(drev_ic3_set_option(s.h, o.first, o.second), 0) << o.first;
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

class HornVerdicts : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

TEST_P(HornVerdicts, AgreeWithSpacerAndAreJudged)
{
    auto [mode, i] = GetParam();
    // The concrete SMT engine does not finish on these real-valued loops
    // (its cubes are points of the reals); the abstraction engine does.
    if (mode == 0 && std::string(problems[i].name).rfind("lra", 0) == 0) GTEST_SKIP() << "concrete engine over LRA";
    agree_with_spacer(mode, i, {});
}

// The provers as ic3-check's portfolio runs them on Horn problems: the
// abstraction engine also from a reset state before the initial states,
// and every engine's solvers splitting rational equalities into bounds.
TEST(HornSystem, PortfolioSettingsAgreeWithSpacer)
{
    const std::pair<const char *, const char *> split{"drevlin.theory.la.split_rat_eq", "true"},
        reset{"tarmel.add_initial_reset", "true"};
    const struct {
        int mode;
        std::vector<std::pair<const char *, const char *>> options;
    } provers[] = {{1, {reset}}, {1, {split}}, {1, {split, reset}}, {0, {split}}, {5, {split}}};
    for (const auto &p : provers) {
        for (size_t i = 0; i < std::size(problems); ++i) {
            SCOPED_TRACE(std::string(problems[i].name) + " mode " + std::to_string(p.mode) + " with " +
                         std::to_string(p.options.size()) + " options");
            if (p.mode == 0 && std::string(problems[i].name).rfind("lra", 0) == 0) continue;
            agree_with_spacer(p.mode, i, p.options);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Problems, HornVerdicts,
                         ::testing::Combine(::testing::Values(0, 1, 5), ::testing::Range<size_t>(0, std::size(problems))),
                         [](const auto &info) {
                             return std::string(problems[std::get<1>(info.param)].name) + "_mode" +
                                    std::to_string(std::get<0>(info.param));
                         });

// The engine's count of solver calls from its statistics (-1 without).
// A counter of the engine's statistics (-1 when it has none of that name).
long stat(drev_ic3_handle *h, const std::string &name)
{
    char **st = drev_ic3_get_stats(h);
    if (!st) return -1;
    long value = -1;
    for (size_t k = 0; st[k]; k += 2) {
        if (st[k] == name) value = std::atol(st[k + 1]);
        std::free(st[k]);
        std::free(st[k + 1]);
    }
    std::free(st);
    return value;
}

long solve_calls(drev_ic3_handle *h)
{
    return stat(h, "num_solve_calls");
}

// The nested loops above, and the array fill of the benchmark folder of
// the same shape, by each prover: with outer's variables in the slots
// where inner holds them, and the locals that resolving start leaves
// inlined, each proves them safe in a few hundred solver calls (under 500
// on the fixture, 300 on the benchmark). With the variables shifted
// between the slots at each move between the loops and those locals made
// state, the concrete engine and CTIGAR did not end within 20 frames and
// the abstraction took 15,878 calls on the fixture, 7,402 on the
// benchmark. The invariants are re-checked by z3 as inductive.
TEST(HornSystem, NestedLoopsKeepTheirVariablesInPlace)
{
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const Problem &p : problems)
        if (p.name == std::string("lia_nested_fill_safe")) inputs.emplace_back(p.name, "(set-logic HORN)\n" + p.text);
    ASSERT_EQ(inputs.size(), 1u);
    std::string dir = ic3_test::chc_dir();
    if (!dir.empty()) {
        const char *file = "hcai__array_fill2_abstracted.smt2";
        std::ifstream in(dir + "/" + file);
        inputs.emplace_back(file, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        ASSERT_FALSE(inputs.back().second.empty());
    }
    for (const auto &[name, text] : inputs) {
        for (int mode : {0, 1, 5}) {
            SCOPED_TRACE(name + " mode " + std::to_string(mode));
            ic3_test::Session s;
            ASSERT_EQ(drev_ic3_set_option(s.h, "ic3core.max_frames", "20"), 0);
            ASSERT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), 0) << s.error();
            ASSERT_EQ(drev_ic3_init(s.h, mode), 0) << s.error();
            ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
            ic3_test::check_invariant(s, 0);
            long calls = solve_calls(s.h);
            EXPECT_GE(calls, 0);
            EXPECT_LT(calls, 1500);
        }
    }
}

} // namespace

// The sally om1_with_relays systems (safe) through ic3-check's portfolio:
// bounded model checking beside the provers unrolled them to 0.7 and 1.2
// GB (z3's Spacer takes 70 and 110 MB, each prover below 50 MB), and it is
// now stopped once it holds twice the largest prover's memory; the
// answers are z3's, and the peak is that of the largest process.
TEST(HornCorpus, PortfolioMemoryStaysNearTheProvers)
{
    std::string dir = ic3_test::chc_dir();
    if (dir.empty()) GTEST_SKIP() << "no CHC benchmark folder";
    for (const char *file : {"sally-om__om1_with_relays_general_3_3_agreement.smt2",
                             "sally-om__om1_with_relays_general_3_4_agreement.smt2"}) {
        std::string out;
        long peak_kb = 0;
        EXPECT_EQ(dpll_test::run_program({"timeout", "120", test_util::bin_dir() + "/ic3-check", dir + "/" + file}, &out,
                                         "", &peak_kb),
                  0)
            << file;
        EXPECT_EQ(out, "sat\n") << file;
        if (test_peak_memory_is_ours()) {
            EXPECT_LT(peak_kb, 200 * 1024) << file;
        }
    }
}

// How the portfolio shares the processor on the benchmark folder, each
// answer z3's (the column "expected" of TIMES.tsv): a problem that the
// lead decides at once starts neither the prover from the reset state nor
// CTIGAR; a deep unsafe system (z3 takes seconds) falls to bounded model
// checking within its first share; on safe systems that take the lead
// most of a second or more, bounded model checking (where its memory
// stays small, simple_startup2.2) and the abstraction are held to their
// shares again and again, and a prover wins. Bounded model checking
// gets its first share only for depths near the one the lead has shown
// free of counterexamples: on fourslot, whose unrolling it would take
// several depths past the lead's proof within that share, it ends no
// deeper than two past the lead, and it takes no more than its share of
// the lead's time. That it is held before the lead ends depends on the
// load (on a loaded machine the lead can end before bounded model
// checking has used its share): unless it was held, each reading of its
// processor time was below its share at the lead's time then.
TEST(HornCorpus, PortfolioSharesTheProcessorWithItsLead)
{
    std::string dir = ic3_test::chc_dir();
    if (dir.empty()) GTEST_SKIP() << "no CHC benchmark folder";
    std::map<std::string, std::string> expected;
    {
        std::ifstream tsv(dir + "/TIMES.tsv");
        for (std::string line; std::getline(tsv, line);) {
            std::istringstream f(line);
            std::string name, arith, shape, preds, answer;
            if (f >> name >> arith >> shape >> preds >> answer) expected[name] = answer;
        }
    }
    const std::string reset = "1 drevlin.theory.la.split_rat_eq=true tarmel.add_initial_reset=true";
    struct Case {
        const char *file;
        const char *winner; // where one engine must win
        std::vector<std::string> held, not_started;
        bool refuter_near_lead = false;
    } cases[] = {
        {"xslia__const_mod_1.smt2", nullptr, {}, {reset, "5"}},
        {"aevalunsafe__s_split_29.smt2", "4", {}, {reset, "5"}},
        {"sally-tta__simple_startup2.2.smt2", nullptr, {"4", "1"}, {"5"}},
        {"sally-om__om1_with_relays_general_3_3_agreement.smt2", nullptr, {"1"}, {"5"}},
        {"sally-misc__fourslot.smt2", "0", {}, {reset, "5"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(expected.count(c.file));
        ic3_test::PortfolioRun run = ic3_test::run_portfolio({dir + "/" + c.file}, "corpus");
        EXPECT_EQ(run.out, expected[c.file] + "\n");
        EXPECT_EQ(run.status, expected[c.file] == "sat" ? 0 : 1);
        const std::string winner = run.winner();
        if (c.winner) {
            EXPECT_EQ(winner, c.winner);
        } else {
            EXPECT_NE(winner, "4");
            EXPECT_NE(winner, "");
        }
        for (const std::string &e : c.held) EXPECT_GT(run.holds[e], 0) << e;
        for (const std::string &e : c.not_started) EXPECT_EQ(run.outcome[e], "not started") << e;
        if (c.refuter_near_lead) {
            // It works at most two depths past the lead's on its first
            // share, and its share of a tenth takes it no further by the
            // time the lead ends (with the first share at any depth it
            // showed depths 9 to 13 where the lead showed 8). Its first
            // 0.05 s are at any depth: where the lead proves fourslot in a
            // tenth of a second, bounded model checking gets to depth 12
            // within them on an idle processor of its own, and is held
            // after them (at most a poll of 20 ms later, the figures
            // rounded to a hundredth).
            ASSERT_TRUE(run.depth.count("4") && run.depth.count("0"));
            EXPECT_GE(run.depth["0"], 0);
            EXPECT_TRUE(run.depth["4"] <= run.depth["0"] + 2 || run.cpu["4"] <= 0.05 + 0.1 * run.cpu["0"] + 0.03)
                << "bounded model checking showed depth " << run.depth["4"] << " where the lead showed "
                << run.depth["0"] << ", in " << run.cpu["4"] << " s beside the lead's " << run.cpu["0"] << " s";
            // Its share: 0.3 s at once, then a tenth of the lead's time
            // (the report's figures are rounded to a hundredth).
            ASSERT_TRUE(run.cpu.count("4") && run.cpu.count("0"));
            EXPECT_TRUE(run.holds["4"] > 0 || run.cpu["4"] <= 0.3 + 0.1 * run.cpu["0"] + 0.01)
                << "bounded model checking took " << run.cpu["4"] << " s beside the lead's " << run.cpu["0"]
                << " s and was never held";
        }
    }
}

// The quick problems of the benchmark folder, each through the engine that
// decides it in well under a second (bounded model checking for the unsafe
// ones), and two sally systems through the portfolio's prover from the
// reset state, whose solvers split rational equalities (the invariant of
// scenario2_revised_strict, about ten seconds, is one of unit clauses
// found by hard queries): the answers are z3's, and every verdict is judged
// by z3 (the invariant re-checked as inductive, also on the system before
// its state was trimmed, the counterexample replayed).
TEST(HornCorpus, QuickProblemsAreJudged)
{
    std::string dir = ic3_test::chc_dir();
    if (dir.empty()) GTEST_SKIP() << "no CHC benchmark folder";
    struct Case {
        const char *file;
        int mode;
        int verdict;
        // As the portfolio's prover from the reset state runs (its solvers
        // splitting rational equalities).
        bool reset_split = false;
    } cases[] = {
        {"llreve__loop__break_single.smt2", 1, 0},
        {"sally-misc__frolloc_lifo_prop1.smt2", 1, 0},
        {"xslia__const_mod_1.smt2", 1, 0},
        {"sally-approx__approx.4.smt2", 1, 0},
        {"aevalunsafe__s_split_14.smt2", 4, 1},
        {"llreve__faulty__nested-while!.smt2", 4, 1},
        {"sally-ak__scenario2_strict.smt2", 4, 1},
        {"sally-om__om1_with_relays_validity_two_faulty_relays.smt2", 4, 1},
        {"sally-uapprox__scenario3_convergence.smt2", 4, 1},
        {"sally-ak__scenario2_sanity_check.smt2", 1, 0, true},
        {"sally-ak__scenario2_revised_strict.smt2", 1, 0, true},
    };
    const std::pair<const char *, const char *> reset_split[] = {{"tarmel.add_initial_reset", "true"},
                                                                 {"drevlin.theory.la.split_rat_eq", "true"}};
    for (const Case &c : cases) {
        std::ifstream in(dir + "/" + c.file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << c.file;
        ic3_test::Session s;
        if (c.reset_split) {
            for (const auto &o : reset_split) ASSERT_EQ(drev_ic3_set_option(s.h, o.first, o.second), 0) << o.first;
        }
        ASSERT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), 0) << c.file << ": " << s.error();
        ASSERT_EQ(drev_ic3_init(s.h, c.mode), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), c.verdict) << c.file << ": " << s.error();
        if (c.verdict == 0) {
            // Also against the untrimmed system of level 1 (these files
            // have one relation, so the levels differ only in the trimming).
            ic3_test::Session plain;
            ASSERT_EQ(drev_ic3_set_option(plain.h, "horn.optimization_level", "1"), 0);
            ASSERT_EQ(drev_ic3_read_model_string(plain.h, text.c_str()), 0) << c.file << ": " << plain.error();
            ASSERT_EQ(drev_ic3_init(plain.h, c.mode), 0) << plain.error();
            ic3_test::check_invariant(s, 0, &plain);
        } else {
            ic3_test::check_counterexample(s, 0);
        }
    }
}

// Concrete IC3 (mode 0) on sally approx.4, whose invariant says that at most
// one process is faulty and that the good ones agree within eps: the lemmas
// of the first frames must be about the processes' flags and init's bounds
// for most of them to go up a frame, or every frame blocks the same bad
// states again with lemmas over the transition's atoms. The blocking queries
// assumed a cube's literals in the order of their nodes, whose final
// conflicts kept the transition's atoms: 2,864 solver calls and 119 lemmas
// where the engine before the shared core took 638 and 35. On
// simple_startup2.2 (6,490 calls so) generalization also tried every
// literal whose drop had failed again after each later drop: 4,960 calls
// with the order of the terms, 3,613 once each (3,179 with the drops in
// the reverse order of the terms). The interpolants of approx.4 keep only
// literals of their cubes after the third (75 of its 78 blocked cubes were
// interpolated for that, several blocking queries' worth each): after a
// long run of such interpolants most cubes are left to the dropping alone.
// Those of simple_startup2.2 bring atoms of their own often enough that
// every cube is still interpolated: its lemmas are made of such atoms
// (without interpolants it took 4,357 solver calls where it takes 1,571).
// The invariants are re-checked by z3 as inductive.
TEST(HornCorpus, ConcreteLemmasOfTheFirstFramesGoUp)
{
    std::string dir = ic3_test::chc_dir();
    if (dir.empty()) GTEST_SKIP() << "no CHC benchmark folder";
    const struct {
        const char *file;
        long max_calls;
        // the cubes replaced by an interpolant's, at most and at least
        long max_itp, min_itp;
    } cases[] = {{"sally-approx__approx.4.smt2", 2000, 50, 1}, {"sally-tta__simple_startup2.2.smt2", 2000, 1000, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        std::ifstream in(dir + "/" + c.file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        ic3_test::Session s;
        ASSERT_EQ(drev_ic3_read_model_string(s.h, text.c_str()), 0) << s.error();
        ASSERT_EQ(drev_ic3_init(s.h, 0), 0) << s.error();
        ASSERT_EQ(drev_ic3_prove(s.h, 0), 0) << s.error();
        ic3_test::check_invariant(s, 0);
        long calls = solve_calls(s.h);
        ASSERT_GE(calls, 0);
        EXPECT_LT(calls, c.max_calls);
        const long itp = stat(s.h, "num_smt_generalizations");
        EXPECT_LE(itp, c.max_itp);
        EXPECT_GE(itp, c.min_itp);
    }
}
