// The term classifier of one theory lemma and the equality-interpolation
// map, one row per edge case: what a fresh (or reset) classifier knows, classification
// by recorded parts (symbols, term-level if-then-elses as wholes, interpreted
// symbols only when strict), the sides of a lemma's atoms by their groups
// and symbols, the split of mixed equalities, the replay of the map into a
// newly installed classifier, and the two dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "smt/dpll/dpll_solver.h"
#include "smt/itp/atom_classifier.h"
#include "smt/itp/term_classifier.h"
#include "smt/terms/term_manager.h"
#include "smt/theory/interface_eq.h"
#include "smt/utils/configuration.h"

using drev::Clause;
using drev::Term;
using drev::TermManager;
using drev::itp::GroupTermClassifier;
using drev::itp::Partition;
using drev::itp::TermClassifier;
namespace itp = drev::itp;

namespace {

// One world holds everything a row needs: terms, a solver that numbers atoms, and groups 0 and 1
// made by the constructor. The rows follow one order: atom() puts atoms into groups, partition()
// picks the A side, and then the GroupTermClassifier is built over groups.
struct LemmaWorld {
    drev::Configuration conf;
    TermManager tm;
    // Members are initialised in declaration order, so conf and tm must stay above solver, which
    // is built from both. They are also destroyed after it.
    drev::DpllSolver solver{conf.dpll, &tm};
    itp::AtomClassifier groups;
    // One type serves all constants and function results, so any two of them can be equated and
    // applications can be nested.
    const drev::Type *u = tm.get_simple_type("U");
    LemmaWorld()
    {
        groups.set_dpll(&solver);
        groups.create_group();
        groups.create_group();
    }
    // Rows build a term anew under the same name instead of keeping it, and count on getting the
    // same symbol and term back.
    const Term *c(const std::string &name) { return tm.make_constant(tm.make_symbol(name, u)); }
    // The symbol's type is put together from the types of the arguments, with U as the result.
    // Rows call this again with the same name and arguments, for instance once to record f(y) and
    // once to look it up.
    const Term *app(const std::string &f, std::vector<const Term *> args)
    {
        TermManager::TypeVector types;
        for (const Term *a : args) types.push_back(a->get_type());
        const drev::Symbol *s = tm.make_symbol(f, tm.make_function_type(types, u));
        TermManager::TermVector v(args.begin(), args.end());
        return tm.make_uninterpreted_function(s, v);
    }
    // The variable comes back through the second argument; -1 is just the starting value.
    int var(const Term *atom)
    {
        int v = -1;
        solver.var_for_term(atom, v);
        return v;
    }
    // an atom of the given groups (none: an atom made during the search)
    int atom(const Term *a, std::initializer_list<int> in)
    {
        const int v = var(a);
        for (int g : in) groups.add_atom(v, g);
        return v;
    }
    // group 0 is A, group 1 is B
    void partition() { groups.set_a_groups({0}); }
    // The caller owns the clause. Rows release it right after add_clause and classify afterwards,
    // so the classifier must have taken what it needs by then.
    Clause *clause(std::initializer_list<drev::dpll::Lit> lits)
    {
        std::vector<drev::dpll::Lit> v(lits);
        return Clause::create(false, 1, v, false, false);
    }
};

// The name is the trace printed with a failure. The check gets a world of its own, so no row sees
// the groups or records of another.
struct ClassifierRow {
    const char *name;
    std::function<void(LemmaWorld &)> check;
};

// Logs what it is told.
class LoggingClassifier : public TermClassifier {
public:
    // The letter in front tells the side, and entries stay in the order of the calls. The map test
    // compares both.
    void add_a_formula(const Term *t) override { log.push_back("A " + drev::term_to_string(t)); }
    void add_b_formula(const Term *t) override { log.push_back("B " + drev::term_to_string(t)); }
    // The map test reads nothing but the log, so atoms are dropped and classify has one fixed
    // answer.
    void add_atom(int) override {}
    Partition classify(const Term *, bool) override { return itp::UNKNOWN; }
    std::vector<std::string> log;
};

} // namespace

// The checks are void lambdas, so a failed ASSERT in one leaves that row alone and the loop goes
// on with the next.
TEST(TermClassifier, EdgeCases)
{
    const ClassifierRow rows[] = {
        {"a fresh classifier knows true on both sides, false only as an interpreted symbol",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *t = w.tm.get_true_term(), *f = w.tm.get_false_term();
             EXPECT_EQ(k.classify_recorded(t), itp::AB_COMMON);
             EXPECT_EQ(k.classify(t, true), itp::AB_COMMON);
             // Not strict, false is skipped as interpreted. No part is left to speak against
             // either side, which gives AB_COMMON. Strict, it counts and is recorded nowhere.
             EXPECT_EQ(k.classify(f, false), itp::AB_COMMON);
             EXPECT_EQ(k.classify(f, true), itp::UNKNOWN);
             EXPECT_EQ(k.classify_recorded(f), itp::UNKNOWN);
         }},
        {"interpreted symbols and numerals alone are common unless strict",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *one = w.tm.make_number(drev::Number(1)), *two = w.tm.make_number(drev::Number(2));
             const Term *t = w.tm.make_leq(w.tm.make_plus(one, two), two);
             // 1 + 2 <= 2 consists of numerals, + and <= alone, and nothing has been recorded.
             // Without strictness no part counts; with it, the first part found on neither side
             // decides.
             EXPECT_EQ(k.classify(t, false), itp::AB_COMMON);
             EXPECT_EQ(k.classify(t, true), itp::UNKNOWN);
         }},
        {"parts on one side each: mixed; a part on neither side: unknown, also when mixed already",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *x = w.c("x"), *y = w.c("y"), *z = w.c("z");
             const Term *fxy = w.app("f", {x, y}), *gxy = w.app("g", {x, y});
             // A now holds =, f and x, and B holds =, f and y. So f and = are common, x and y have
             // one side each, and g, h and z have none.
             k.add_a_formula(w.tm.make_equal(x, w.app("f", {x, x})));
             k.add_b_formula(w.tm.make_equal(y, w.app("f", {y, y})));
             EXPECT_EQ(k.classify(x, true), itp::A_LOCAL);
             EXPECT_EQ(k.classify(y, true), itp::B_LOCAL);
             // y keeps the term from being all A's and x keeps it from being all B's, while f is
             // on both sides and decides nothing.
             EXPECT_EQ(k.classify(fxy, true), itp::AB_MIXED);
             EXPECT_EQ(k.classify(gxy, true), itp::UNKNOWN) << "g recorded on neither side";
             // f(x, y) alone is mixed, but h and z are on neither side, and unknown outranks
             // mixed. An implementation that stops at the first mixed argument would fail here.
             EXPECT_EQ(k.classify(w.app("h", {fxy, z}), true), itp::UNKNOWN);
             EXPECT_EQ(k.classify(w.app("f", {x, x}), true), itp::A_LOCAL);
             // = is interpreted: strictness decides whether it counts
             EXPECT_EQ(k.classify(w.tm.make_equal(x, x), false), itp::A_LOCAL);
             // Strict, the = counts too, but both recorded formulas contain it. It is common, and
             // x alone settles the class.
             EXPECT_EQ(k.classify(w.tm.make_equal(x, x), true), itp::A_LOCAL);
         }},
        {"a term-level if-then-else counts as recorded or not, whatever its parts",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *x = w.c("x"), *y = w.c("y"), *p = w.tm.make_equal(x, y);
             // The two terms differ in the order of their branches alone, so their parts are the
             // same and nothing but the identity of the whole term can tell them apart.
             const Term *ite = w.tm.make_term_ite(p, x, y), *other = w.tm.make_term_ite(p, y, x);
             k.add_a_formula(w.tm.make_equal(ite, x));
             k.add_b_formula(w.tm.make_equal(y, y));
             EXPECT_EQ(k.classify(ite, false), itp::A_LOCAL) << "y is B's, but the branches play no part";
             EXPECT_EQ(k.classify(other, false), itp::UNKNOWN) << "x and y are recorded, the whole term is not";
             // The = is on both sides, the if-then-else is A's as a whole and y is B's, hence
             // mixed.
             EXPECT_EQ(k.classify(w.tm.make_equal(ite, y), true), itp::AB_MIXED);
         }},
        {"a term never recorded as a subterm is unknown to classify_recorded",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *x = w.c("x"), *y = w.c("y");
             k.add_a_formula(w.tm.make_equal(x, w.app("f", {y})));
             k.add_b_formula(w.tm.make_equal(y, y));
             EXPECT_EQ(k.classify_recorded(w.app("f", {y})), itp::A_LOCAL);
             EXPECT_EQ(k.classify_recorded(y), itp::AB_COMMON);
             // f and x are both symbols of A, yet f(x) occurs in no recorded formula. The lookup
             // of whole terms therefore fails where classification by parts, on the next line,
             // succeeds.
             EXPECT_EQ(k.classify_recorded(w.app("f", {x})), itp::UNKNOWN);
             EXPECT_EQ(k.classify(w.app("f", {x}), true), itp::A_LOCAL);
         }},
        {"an atom of an A and a B group is recorded on both sides",
         [](LemmaWorld &w) {
             const Term *x = w.c("x"), *y = w.c("y"), *z = w.c("z");
             const Term *both = w.tm.make_equal(x, w.app("k", {y}));
             const int v = w.atom(both, {0, 1});
             const int vy = w.atom(w.tm.make_equal(y, z), {0});
             w.partition();
             GroupTermClassifier k(&w.groups);
             // The second literal is negated. Its atom is recorded on A all the same, as the
             // answer for z shows.
             Clause *c = w.clause({drev::dpll::mk_lit(v), drev::dpll::mk_lit(vy, true)});
             k.add_clause(c, false);
             Clause::release(c);
             EXPECT_EQ(k.classify_recorded(both), itp::AB_COMMON);
             EXPECT_EQ(k.classify(w.app("k", {y}), true), itp::AB_COMMON);
             EXPECT_EQ(k.classify(z, true), itp::A_LOCAL);
             // The shared atom put = and x on both sides. z is A's alone, so A covers every part
             // and B does not.
             EXPECT_EQ(k.classify(w.tm.make_equal(x, z), true), itp::A_LOCAL);
             // This lookup takes a symbol, not a term: x came in with the shared atom, z with A's
             // atom, and the last symbol with none.
             EXPECT_EQ(k.classify_by_symbol_sets(x->get_symbol()), itp::AB_COMMON);
             EXPECT_EQ(k.classify_by_symbol_sets(z->get_symbol()), itp::A_LOCAL);
             EXPECT_EQ(k.classify_by_symbol_sets(w.c("never")->get_symbol()), itp::UNKNOWN);
         }},
        {"an atom of no group goes by the symbols of the groups, B first",
         [](LemmaWorld &w) {
             const Term *x = w.c("x"), *y = w.c("y"), *s = w.c("s");
             w.atom(w.tm.make_equal(x, s), {0});
             w.atom(w.tm.make_equal(y, s), {1});
             // Neither atom has a group. The symbols of x = x are covered by A alone. Those of s =
             // s are covered by both sides, and the tie goes to B.
             const int va = w.atom(w.tm.make_equal(x, x), {}), vs = w.atom(w.tm.make_equal(s, s), {});
             w.partition();
             GroupTermClassifier k(&w.groups);
             k.add_atom(va);
             k.add_atom(vs);
             EXPECT_EQ(k.classify(x, true), itp::A_LOCAL);
             EXPECT_EQ(k.classify(s, true), itp::B_LOCAL) << "covered by both sides: recorded on B";
         }},
        {"a lemma's mixed atom leaves its subterms that both sides cover on both sides; labels are skipped",
         [](LemmaWorld &w) {
             const Term *x = w.c("x"), *y = w.c("y"), *s = w.c("s");
             const Term *fs = w.app("f", {s});
             w.atom(w.tm.make_equal(x, fs), {0});
             w.atom(w.tm.make_equal(y, fs), {1});
             // Neither side covers this atom: x is A's, y is B's and g is in no group. Going down
             // into its subterms finds f(s) and s, which both sides cover.
             const int mixed = w.atom(w.tm.make_equal(w.app("g", {x, fs}), y), {});
             const Term *label = w.tm.make_constant(w.tm.make_symbol("label", w.tm.get_bool_type()));
             const int vl = w.var(label);
             // Pushing the variable is what makes it a label. Its literal is then passed over in
             // the clause, although it looks like any other Boolean atom.
             w.groups.push(vl);
             w.partition();
             GroupTermClassifier k(&w.groups);
             Clause *c = w.clause({drev::dpll::mk_lit(mixed, true), drev::dpll::mk_lit(vl)});
             k.add_clause(c, false);
             Clause::release(c);
             EXPECT_EQ(k.classify_recorded(fs), itp::AB_COMMON);
             EXPECT_EQ(k.classify(s, true), itp::AB_COMMON);
             EXPECT_EQ(k.classify(x, true), itp::UNKNOWN) << "A's alone: recorded nowhere";
             EXPECT_EQ(k.classify(label, true), itp::UNKNOWN) << "the label is no atom of the lemma";
         }},
        {"with the split flag a positive mixed equality is split, a negative one is not",
         [](LemmaWorld &w) {
             const Term *x = w.c("x"), *y = w.c("y"), *x2 = w.c("x2"), *y2 = w.c("y2");
             w.atom(w.tm.make_equal(x, x2), {0});
             w.atom(w.tm.make_equal(y, y2), {1});
             // Both equalities have one end in each side's symbols. In the clause the first is
             // positive, so y goes to B and x to A. The second is negated and stays whole, which
             // leaves x2 and y2 unrecorded.
             const int pos = w.atom(w.tm.make_equal(y, x), {}), neg = w.atom(w.tm.make_equal(x2, y2), {});
             w.partition();
             GroupTermClassifier k(&w.groups);
             Clause *c = w.clause({drev::dpll::mk_lit(pos), drev::dpll::mk_lit(neg, true)});
             k.add_clause(c, true);
             Clause::release(c);
             EXPECT_EQ(k.classify(x, true), itp::A_LOCAL);
             EXPECT_EQ(k.classify(y, true), itp::B_LOCAL);
             EXPECT_EQ(k.classify(x2, true), itp::UNKNOWN);
             EXPECT_EQ(k.classify(y2, true), itp::UNKNOWN);
         }},
        {"split_equality_atom puts r on A when l is not A's, whatever r is",
         [](LemmaWorld &w) {
             const Term *x = w.c("x"), *y = w.c("y"), *z = w.c("z"), *t = w.c("t");
             w.atom(w.tm.make_equal(x, x), {0});
             w.atom(w.tm.make_equal(y, t), {1});
             // y is known to B alone, so the left end goes to B and the right end to A, without
             // asking whether A knows z.
             const int v = w.atom(w.tm.make_equal(y, z), {});
             const int own = w.atom(w.tm.make_equal(x, w.c("w")), {0});
             // t = y is another atom than the y = t of group 1, as the order of the sides counts.
             // It belongs to no group, and what stops the split is that B's symbols cover it.
             const int covered = w.atom(w.tm.make_equal(t, y), {});
             w.partition();
             GroupTermClassifier k(&w.groups);
             EXPECT_TRUE(k.split_equality_atom(v));
             EXPECT_EQ(k.classify(z, true), itp::A_LOCAL) << "z is in no group, yet on A";
             EXPECT_EQ(k.classify(y, true), itp::B_LOCAL);
             EXPECT_FALSE(k.split_equality_atom(own)) << "an atom of a group";
             EXPECT_FALSE(k.split_equality_atom(covered)) << "covered by B's symbols";
         }},
        {"in_a, in_b and partition names by value alone",
         [](LemmaWorld &) {
             // With the values named below, in_a holds for 0 and 2, and in_b for 1 and 2. The
             // mixed value 3 is in neither, nor are numbers outside the enumeration.
             for (int32_t p : {-1, 0, 1, 2, 3, 4, 5, 99}) {
                 EXPECT_EQ(TermClassifier::in_a(p), p == itp::A_LOCAL || p == itp::AB_COMMON) << p;
                 EXPECT_EQ(TermClassifier::in_b(p), p == itp::B_LOCAL || p == itp::AB_COMMON) << p;
             }
             EXPECT_EQ(itp::partition_name(0), "A_LOCAL");
             EXPECT_EQ(itp::partition_name(1), "B_LOCAL");
             EXPECT_EQ(itp::partition_name(2), "AB_COMMON");
             EXPECT_EQ(itp::partition_name(3), "AB_MIXED");
             for (int32_t p : {4, 5, -1}) EXPECT_EQ(itp::partition_name(p), "UNKNOWN") << p;
         }},
        {"an A formula that is an atom joins the A atoms of the atom classifier",
         [](LemmaWorld &w) {
             const Term *x = w.c("x"), *y = w.c("y");
             const Term *e = w.tm.make_equal(x, y);
             // The empty list gives the equality a solver variable but no group, so is_a_atom
             // starts out false.
             const int v = w.atom(e, {});
             w.partition();
             GroupTermClassifier k(&w.groups);
             EXPECT_FALSE(w.groups.is_a_atom(v));
             // Recording is not confined to the term classifier: it also changes the atom
             // classifier that k points to, which is state shared with whoever else uses groups.
             k.add_a_formula(e);
             EXPECT_TRUE(w.groups.is_a_atom(v));
             EXPECT_FALSE(w.groups.is_b_atom(v));
         }},
        {"a reset classifier answers as a fresh one; a formula recorded again lands on its new side alone",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *x = w.c("x"), *y = w.c("y"), *p = w.tm.make_equal(x, y);
             const Term *ite = w.tm.make_term_ite(p, x, y), *fx = w.app("f", {x});
             const Term *e = w.tm.make_equal(fx, ite);
             k.add_a_formula(e);
             k.add_b_formula(w.tm.make_equal(y, y));
             // This makes sure there was something to forget; otherwise the checks after reset()
             // would pass on a classifier that had recorded nothing.
             ASSERT_EQ(k.classify(fx, true), itp::A_LOCAL);
             k.reset();
             const Term *t = w.tm.get_true_term(), *f = w.tm.get_false_term();
             // A reset must bring back the record of true on both sides, not merely empty the
             // sets.
             EXPECT_EQ(k.classify_recorded(t), itp::AB_COMMON);
             EXPECT_EQ(k.classify(f, false), itp::AB_COMMON);
             EXPECT_EQ(k.classify(f, true), itp::UNKNOWN);
             for (const Term *u : {x, y, fx, ite, e}) {
                 SCOPED_TRACE(drev::term_to_string(u));
                 EXPECT_EQ(k.classify(u, true), itp::UNKNOWN);
                 EXPECT_EQ(k.classify_recorded(u), itp::UNKNOWN);
             }
             // the same formula again, now on B: its parts (the if-then-else
             // as a whole, not its branches) are B's only
             k.add_b_formula(e);
             EXPECT_EQ(k.classify(fx, true), itp::B_LOCAL);
             EXPECT_EQ(k.classify(ite, false), itp::B_LOCAL);
             EXPECT_EQ(k.classify_recorded(ite), itp::B_LOCAL);
             EXPECT_EQ(k.classify(y, true), itp::UNKNOWN) << "a branch of the if-then-else is no part";
             k.add_a_formula(w.tm.make_equal(y, y));
             // f and x came with e on B, and y has just been put on A. Had the old A record of
             // f(x) survived the reset, f and x would be common and the answer would be A_LOCAL.
             EXPECT_EQ(k.classify(w.tm.make_equal(fx, y), true), itp::AB_MIXED);
         }},
        {"a swapped copy classifies as its source with A-local and B-local exchanged, and keeps its own records",
         [](LemmaWorld &w) {
             w.partition();
             GroupTermClassifier k(&w.groups);
             const Term *x = w.c("x"), *y = w.c("y"), *s = w.c("s"), *z = w.c("z");
             const Term *p = w.tm.make_equal(x, s);
             const Term *ite = w.tm.make_term_ite(p, x, y);
             // A gets =, f, x, s and the whole if-then-else; B gets =, f, y and s. That leaves x
             // and y on one side each, s and f common, and z nowhere.
             k.add_a_formula(w.tm.make_equal(w.app("f", {x, s}), ite));
             k.add_b_formula(w.tm.make_equal(w.app("f", {y, s}), s));
             const std::unique_ptr<TermClassifier> copy = k.swapped_copy();
             // Common, mixed and unknown do not depend on which side is called A, so they map to
             // themselves.
             auto swap = [](Partition c) { return c == itp::A_LOCAL ? itp::B_LOCAL : c == itp::B_LOCAL ? itp::A_LOCAL : c; };
             const Term *terms[] = {w.tm.get_true_term(), w.tm.get_false_term(), x, y, s, z, ite,
                                    w.app("f", {x, s}), w.app("f", {x, y}), w.app("f", {s, s}), w.app("f", {z, s}),
                                    w.tm.make_equal(ite, s)};
             std::set<Partition> seen;
             for (const Term *t : terms) {
                 SCOPED_TRACE(drev::term_to_string(t));
                 for (bool strict : {false, true}) {
                     EXPECT_EQ(copy->classify(t, strict), swap(k.classify(t, strict)));
                     seen.insert(k.classify(t, strict));
                 }
                 EXPECT_EQ(copy->classify_recorded(t), swap(k.classify_recorded(t)));
             }
             // Guards the comparison itself: x gives A_LOCAL, y B_LOCAL, s AB_COMMON, f(x, y)
             // AB_MIXED and z UNKNOWN. If the terms were changed so that a class dropped out, the
             // swap would no longer be tested for it.
             EXPECT_EQ(seen.size(), 5u) << "every class among the cases";
             EXPECT_EQ(copy->classify_recorded(w.tm.get_true_term()), itp::AB_COMMON);
             // what the copy records later is its own
             copy->add_a_formula(w.tm.make_equal(z, z));
             EXPECT_EQ(copy->classify(z, true), itp::A_LOCAL);
             EXPECT_EQ(k.classify(z, true), itp::UNKNOWN);
         }},
    };
    for (const ClassifierRow &r : rows) {
        SCOPED_TRACE(r.name);
        LemmaWorld w;
        r.check(w);
    }
}

// Classes asked for between recordings, against their definition by parts:
// random terms nested in one another (shared subterms, a term-level
// if-then-else among them) are recorded one by one on either side, and
// after each recording every term is classified again, strictly and not.
// A class kept from before a recording, or one put together wrongly from
// the arguments' classes, shows as a disagreement.
TEST(TermClassifier, ClassesFollowEachRecording)
{
    // The test keeps a simple model beside the classifier, feeds both the same recordings and
    // compares them after each one. The model works every class out from the sets again and
    // remembers no answers.
    LemmaWorld w;
    w.partition();
    GroupTermClassifier k(&w.groups);
    // The fixed seed makes a failure repeatable.
    std::mt19937 rnd(11);
    std::vector<const Term *> terms;
    for (int i = 0; i < 6; ++i) terms.push_back(w.c("k" + std::to_string(i)));
    const Term *cond = w.tm.make_equal(terms[0], terms[1]);
    terms.push_back(w.tm.make_term_ite(cond, terms[2], terms[3]));
    // Arguments are drawn from the terms made so far, which nests them and shares subterms. With
    // three unary names and one binary, the same symbols soon turn up on both sides. In all there
    // are 6 + 1 + 40 = 47 terms, possibly with repeats.
    for (int i = 0; i < 40; ++i) {
        const Term *a = terms[rnd() % terms.size()], *b = terms[rnd() % terms.size()];
        terms.push_back(rnd() % 2 ? w.app("f" + std::to_string(rnd() % 3), {a}) : w.app("g", {a, b}));
    }
    // which parts each side holds, as recorded so far
    std::set<const drev::Symbol *> symbols[2];
    // Index 0 is A and 1 is B, here and in symbols. Whole terms are kept because an if-then-else
    // is looked up as a whole; the other terms are judged by symbols.
    std::set<const Term *> recorded[2];
    std::function<void(const Term *, int)> record = [&](const Term *t, int side) {
        recorded[side].insert(t);
        // Stopping here keeps the condition and the branches out of the sets: recording the
        // if-then-else must not make k0 to k3 known.
        if (w.tm.is_term_ite(t->get_symbol())) return;
        symbols[side].insert(t->get_symbol());
        for (uint64_t i = 0; i < t->get_arity(); ++i) record(t->get_arg(i), side);
    };
    record(w.tm.get_true_term(), 0);
    record(w.tm.get_true_term(), 1);
    // With g on both sides and k0 on A alone, g(k0, k4) is UNKNOWN while k4 is recorded nowhere,
    // AB_MIXED once k4 is on B alone, and A_LOCAL once it is on A. If no part counts, both flags
    // stay true and the answer is AB_COMMON.
    auto expected = [&](const Term *t, bool strict) {
        bool all_a = true, all_b = true, nowhere = false;
        std::function<void(const Term *)> parts = [&](const Term *u) {
            if (w.tm.is_term_ite(u->get_symbol())) {
                const bool a = recorded[0].count(u), b = recorded[1].count(u);
                nowhere |= !a && !b;
                all_a &= a;
                all_b &= b;
                return;
            }
            // Skipping an interpreted symbol skips the symbol only; its arguments are still
            // visited below.
            if (strict || !w.tm.is_interpreted(u->get_symbol())) {
                const bool a = symbols[0].count(u->get_symbol()), b = symbols[1].count(u->get_symbol());
                nowhere |= !a && !b;
                all_a &= a;
                all_b &= b;
            }
            for (uint64_t i = 0; i < u->get_arity(); ++i) parts(u->get_arg(i));
        };
        parts(t);
        // The order of the tests matters: a part on neither side wins over everything else, and
        // the case of both sides must come before the two single ones.
        return nowhere ? itp::UNKNOWN : all_a && all_b ? itp::AB_COMMON : all_a ? itp::A_LOCAL
                                     : all_b           ? itp::B_LOCAL
                                                       : itp::AB_MIXED;
    };
    std::vector<const Term *> order = terms;
    // After shuffling, a large term may be recorded before or after its own subterms, and on
    // another side. The terms vector keeps its order for the checks.
    std::shuffle(order.begin(), order.end(), rnd);
    for (size_t step = 0; step < order.size(); ++step) {
        const int side = int(rnd() % 2);
        if (side == 0)
            k.add_a_formula(order[step]);
        else
            k.add_b_formula(order[step]);
        // The model has to take the same term on the same side before the comparison, or the two
        // would be one step apart.
        record(order[step], side);
        // Asking for all terms each time gives the classifier the chance to keep answers that the
        // next recording makes stale. The ASSERT stops at the first disagreement, where the step
        // number is most useful.
        for (const Term *t : terms)
            for (bool strict : {true, false})
                ASSERT_EQ(k.classify(t, strict), expected(t, strict))
                    << "after " << step + 1 << " recordings, " << (strict ? "strict: " : "") << w.tm.term_to_string(t);
    }
}

// An entry {l, r, shared} stands for two halves: l = shared is told to A and r = shared to B. The
// test counts these messages through inserts, overwriting and changes of classifier.
TEST(TermClassifier, EqItpMapTellsTheInstalledClassifier)
{
    LemmaWorld w;
    const Term *a = w.c("a"), *b = w.c("b"), *m = w.c("m"), *n = w.c("n");
    const Term *k1 = w.tm.make_equal(a, b), *k2 = w.tm.make_equal(b, a);
    itp::EqItpMap map(&w.tm);
    LoggingClassifier first, second;
    // Expected texts are built with make_interface_equality, so they follow whatever form that
    // function gives an equality.
    auto eq = [&](const Term *x, const Term *y) { return drev::term_to_string(drev::make_interface_equality(&w.tm, x, y)); };
    // Inserted while no classifier is installed, so the two halves can reach the log only by the
    // replay in set_classifier.
    map.insert(k1, {a, b, m});
    map.set_classifier(&first);
    EXPECT_EQ(first.log, (std::vector<std::string>{"A " + eq(a, m), "B " + eq(b, m)}));
    map.set_classifier(&first);
    EXPECT_EQ(first.log.size(), 2u) << "installing the installed one adds nothing";
    map.insert(k2, {b, a, n});
    // The two replayed halves plus b = n for A and a = n for B.
    EXPECT_EQ(first.log.size(), 4u);
    // overwriting: the new halves are told, the old ones stay told
    map.insert(k1, {a, b, n});
    ASSERT_EQ(first.log.size(), 6u);
    EXPECT_EQ(first.log[4], "A " + eq(a, n));
    EXPECT_EQ(map.find(k1)->shared, n);
    map.set_classifier(nullptr);
    map.set_classifier(&second);
    // Two entries with two halves each. The replay works from the present contents, so the
    // overwritten halves with m, which the first log still holds, are not among them.
    EXPECT_EQ(second.log.size(), 4u) << "every entry's two halves, once each";
    std::ostringstream out;
    map.dump(out);
    const std::string text = out.str();
    // rfind with position 0 can match at the start alone, so this is a test for a prefix.
    EXPECT_EQ(text.rfind("BEGING EQ ITP MAP\n", 0), 0u) << text;
    // k1 shows n, the shared term of the later insert. Each entry is searched for separately, so
    // their order in the dump is left open.
    EXPECT_NE(text.find(w.tm.term_to_string(k1) + " ->\n    A: a\n    B: b\n    C: n\n"), std::string::npos) << text;
    EXPECT_NE(text.find(w.tm.term_to_string(k2) + " ->\n    A: b\n    B: a\n    C: n\n"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 15), "END EQ ITP MAP\n") << text;
}

TEST(TermClassifier, DumpListsBothSides)
{
    LemmaWorld w;
    w.partition();
    GroupTermClassifier k(&w.groups);
    const Term *x = w.c("x"), *y = w.c("y");
    const Term *fx = w.app("f", {x});
    k.add_a_formula(fx);
    k.add_b_formula(y);
    std::ostringstream out;
    k.dump(out);
    const std::string text = out.str();
    // The four headings cut the text into sections, and their positions serve as the bounds for
    // the searches below.
    const size_t a = text.find("SYMBOLS OF A:\n"), ta = text.find("TERMS OF A:\n"), b = text.find("\nSYMBOLS OF B:\n"),
                 tb = text.find("TERMS OF B:\n");
    ASSERT_EQ(text.rfind("BEGIN TCLASSIFIER DUMP\nSYMBOLS OF A:\n", 0), 0u) << text;
    ASSERT_TRUE(a < ta && ta < b && b < tb) << text;
    EXPECT_EQ(text.substr(text.size() - 21), "END TCLASSIFIER DUMP\n") << text;
    // Finds the first match at or after from. If that one starts at to or later, the section has
    // none, so one search is enough.
    auto within = [&](const std::string &line, size_t from, size_t to) {
        const size_t at = text.find(line, from);
        return at != std::string::npos && at < to;
    };
    EXPECT_TRUE(within("  f\n", a, ta)) << text;
    EXPECT_TRUE(within("  x\n", a, ta)) << text;
    EXPECT_TRUE(within("  <" + std::to_string(fx->get_id()) + ">  " + drev::term_to_string(fx) + "\n", ta, b)) << text;
    // The bound tb matters: the line of the term y also ends in two spaces and y, and would match
    // if the search ran on into the terms.
    EXPECT_TRUE(within("  y\n", b, tb)) << text;
    EXPECT_TRUE(within("  <" + std::to_string(y->get_id()) + ">  y\n", tb, text.size())) << text;
    // The range runs to the end, so it covers B's terms as well as its symbols: a line for the
    // term x would end in the same characters.
    EXPECT_FALSE(within("  x\n", b, text.size())) << text;
}
