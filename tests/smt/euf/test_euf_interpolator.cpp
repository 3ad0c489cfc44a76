// The equality interpolator's pieces on hand-made proofs: congruence graphs
// (orientation, parent paths, the rebuild over the conflict's atoms, the
// cut at middle applications), the errors it reports, the splitting of
// conflicts at AB-mixed equalities and the proof text.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "smt/euf/egraph.h"
#include "smt/euf/euf_interpolator.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/theory/interface_eq.h"
#include "../sides_classifier.h"

using namespace drev;
using euf::Interpolator;
using test_util::Sides;

namespace {

struct EufInterpolator : ::testing::Test {
    TermManager tm;
    const Type *u = tm.get_simple_type("U");
    Sides sides{tm};
    euf::Solver egraph{&tm};
    Interpolator itp{&tm, &egraph};
    // a constant of side 1 (A), 2 (B) or 3 (both)
    const Term *c(const std::string &n, int side)
    {
        const Symbol *s = tm.make_symbol(n, u);
        sides.symbols[s] = side;
        return tm.make_constant(s);
    }
    const Term *app(const std::string &f, int side, std::vector<const Term *> args)
    {
        TermManager::TypeVector ts(args.size(), u);
        const Symbol *s = tm.make_symbol(f, tm.make_function_type(ts, u));
        sides.symbols[s] = side;
        return tm.make_uninterpreted_function(s, args);
    }
    const Term *eq(const Term *a, const Term *b) { return tm.make_equal(a, b); }
    // a hypothesis of an atom recorded on a side
    euf::EqHyp *hyp(const Term *a, const Term *b, int side)
    {
        const Term *e = eq(a, b);
        sides.record(e, side);
        return new euf::EqHyp(a, b, e);
    }
    euf::EqTrans *trans(const Term *a, const Term *b, std::vector<euf::EqProof *> steps)
    {
        auto *t = euf::EqTrans::make(a, b, uint32_t(steps.size()));
        for (euf::EqProof *s : steps) t->append(s);
        return t;
    }
    euf::EqCongr *congr(const Term *a, const Term *b, std::vector<euf::EqProof *> args)
    {
        auto *t = euf::EqCongr::make(a, b, uint32_t(args.size()));
        for (euf::EqProof *s : args) t->append(s);
        return t;
    }
    void SetUp() override
    {
        sides.record(tm.get_true_term(), 3);
        itp.set_classifier(&sides);
    }
    std::string root_of(Interpolator::CongruenceGraph &g) { return itp.path_to_string(g.root); }
};

// The truth value of a formula of and, or, not, true and false over atoms
// with the given values.
bool eval(TermManager &tm, const Term *t, const std::map<const Term *, bool> &atoms)
{
    if (auto it = atoms.find(t); it != atoms.end()) return it->second;
    if (t == tm.get_true_term()) return true;
    if (t == tm.get_false_term()) return false;
    switch (tm.symbol_tag(t->get_symbol())) {
    case SymbolTag::NOT: return !eval(tm, t->get_arg(0), atoms);
    case SymbolTag::AND: return eval(tm, t->get_arg(0), atoms) && eval(tm, t->get_arg(1), atoms);
    case SymbolTag::OR: return eval(tm, t->get_arg(0), atoms) || eval(tm, t->get_arg(1), atoms);
    default: ADD_FAILURE() << "unexpected atom " << tm.term_to_string(t); return false;
    }
}

struct Released {
    proof::Proof *p;
    ~Released() { proof::Proof::release(p); }
};

} // namespace

TEST_F(EufInterpolator, GraphsFollowThePathAndKeepParentsPerArgument)
{
    const Term *a = c("a", 3), *b = c("b", 3), *cc = c("c", 3), *k = c("k", 3);
    {
        // a = c through (a = b) and (c = b): the second step is turned round
        Released p{trans(a, cc, {hyp(a, b, 1), hyp(cc, b, 2)})};
        Interpolator::CongruenceGraph g;
        itp.build_graph(eq(a, cc), static_cast<euf::EqProof *>(p.p), g);
        EXPECT_EQ(root_of(g), "[ (a -- b) (b -- c) ]");
        EXPECT_FALSE(g.color(g.root->edges[0]));
        EXPECT_TRUE(g.color(g.root->edges[1]));
    }
    {
        const Term *ga = app("g", 3, {a, k}), *gb = app("g", 3, {b, k});
        Released p{congr(ga, gb, {hyp(a, b, 1), nullptr})};
        sides.record(eq(ga, gb), 2);
        Interpolator::CongruenceGraph g;
        itp.build_graph(eq(ga, gb), static_cast<euf::EqProof *>(p.p), g);
        EXPECT_EQ(root_of(g), "[ ((g a k) -- (g b k)) ]");
        const std::vector<Interpolator::Path *> *ps = g.parents_of(g.root->edges[0]);
        ASSERT_NE(ps, nullptr);
        ASSERT_EQ(ps->size(), 2u);
        EXPECT_EQ(itp.path_to_string((*ps)[0]), "[ (a -- b) ]");
        EXPECT_EQ((*ps)[1], nullptr);
        std::string text = itp.graph_to_string(g);
        EXPECT_NE(text.find("PARENTS\n((g a k) -- (g b k)) := {\n    [ (a -- b) ]\n    [ ]\n  }\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("EDGE COLORS\n(a -- b) A\n"), std::string::npos) << text;
    }
}

// A congruence over f(b), which no atom of the conflict mentions: the
// equality is proved again from the hypotheses, over the atoms' own terms.
TEST_F(EufInterpolator, CongruencesOutsideTheAtomsAreProvedAgain)
{
    const Term *x = c("x", 3), *y = c("y", 3), *a = c("a", 3), *b = c("b", 3), *cc = c("c", 3);
    const Term *fa = app("f", 3, {a}), *fb = app("f", 3, {b}), *fc = app("f", 3, {cc});
    Released p{trans(x, y,
                     {hyp(x, fa, 1), congr(fa, fb, {hyp(a, b, 1)}), congr(fb, fc, {hyp(b, cc, 2)}), hyp(y, fc, 2)})};
    Interpolator::CongruenceGraph g;
    itp.build_graph(eq(x, y), static_cast<euf::EqProof *>(p.p), g);
    std::string root = root_of(g);
    EXPECT_EQ(root.find("(f b)"), std::string::npos) << root;
    ASSERT_EQ(g.root->edges.size(), 3u) << root;
    EXPECT_EQ(g.root->first(), x);
    EXPECT_EQ(g.root->last(), y);
    const std::vector<Interpolator::Path *> *ps = g.parents_of(g.root->edges[1]);
    ASSERT_NE(ps, nullptr) << root;
    EXPECT_EQ(itp.path_to_string((*ps)[0]), "[ (a -- b) (b -- c) ]");
}

// The congruence ends are looked for under the conflict atom and every
// hypothesis, each end found anywhere (a deep subterm, the second of two
// atoms, the atom of the conflict alone); one missing end is enough to make
// the proof again.
TEST_F(EufInterpolator, CongruenceEndsAreLookedForUnderEveryAtom)
{
    const Term *x = c("x", 3), *y = c("y", 3), *a = c("a", 3), *b = c("b", 3), *cc = c("c", 3);
    const Term *fa = app("f", 3, {a}), *fb = app("f", 3, {b}), *fc = app("f", 3, {cc});
    const Term *gfa = app("g", 3, {fa}), *gfc = app("g", 3, {fc});
    struct Case {
        const char *what;
        const Term *atom;
        std::function<euf::EqProof *()> proof;
        bool named;
    };
    std::vector<Case> cases = {
        {"no congruence", eq(x, y), [&] { return trans(x, y, {hyp(x, a, 1), hyp(a, y, 2)}); }, true},
        {"ends under two hypotheses", eq(x, y),
         [&] { return trans(x, y, {hyp(x, fa, 1), congr(fa, fb, {hyp(a, b, 1)}), hyp(fb, y, 2)}); }, true},
        {"ends deep in hypotheses", eq(x, y),
         [&] { return trans(x, y, {hyp(x, gfa, 1), congr(gfa, gfc, {congr(fa, fc, {hyp(a, cc, 2)})}),
                                   hyp(gfc, y, 2)}); }, true},
        {"ends in the conflict atom alone", eq(fa, fb), [&] { return congr(fa, fb, {hyp(a, b, 1)}); }, true},
        {"an end in no atom", eq(x, y),
         [&] { return trans(x, y, {hyp(x, fa, 1), congr(fa, fb, {hyp(a, b, 1)}), congr(fb, fc, {hyp(b, cc, 2)}),
                                   hyp(y, fc, 2)}); }, false},
    };
    for (const Case &k : cases) {
        Released p{k.proof()};
        std::vector<const Term *> hyps;
        EXPECT_EQ(itp.congruences_named(k.atom, static_cast<euf::EqProof *>(p.p), hyps), k.named) << k.what;
        Interpolator::CongruenceGraph g;
        itp.build_graph(k.atom, static_cast<euf::EqProof *>(p.p), g);
        ASSERT_NE(g.root, nullptr) << k.what;
        // a proof made again keeps off the unnamed application f(b)
        if (k.named) continue;
        for (const Interpolator::CongruenceGraph::ParentEntry &entry : g.parent_entries())
            EXPECT_TRUE(entry.key.lo != fb->get_id() && entry.key.hi != fb->get_id()) << k.what << ": " << root_of(g);
    }
}

// f(a1) -- f(b1) with a1 only in A, b1 only in B: cut at f(c), c shared.
TEST_F(EufInterpolator, MixedCongruencesAreCutAtAMiddleApplication)
{
    const Term *a1 = c("a1", 1), *b1 = c("b1", 2), *cc = c("c", 3);
    const Term *fa = app("f", 3, {a1}), *fb = app("f", 3, {b1});
    Released p{congr(fa, fb, {trans(a1, b1, {hyp(a1, cc, 1), hyp(cc, b1, 2)})})};
    Interpolator::CongruenceGraph g1, g2;
    itp.build_graph(eq(fa, fb), static_cast<euf::EqProof *>(p.p), g1);
    itp.make_colorable(g1, g2);
    EXPECT_EQ(root_of(g2), "[ ((f a1) -- (f c)) ((f c) -- (f b1)) ]");
    EXPECT_FALSE(g2.color(g2.root->edges[0]));
    EXPECT_TRUE(g2.color(g2.root->edges[1]));
    EXPECT_EQ(itp.path_to_string((*g2.parents_of(g2.root->edges[0]))[0]), "[ (a1 -- c) ]");
    EXPECT_EQ(itp.path_to_string((*g2.parents_of(g2.root->edges[1]))[0]), "[ (c -- b1) ]");
}

// The interpolator keeps its paths, graphs and tables from one conflict to
// the next: a run of conflicts of every shape (cut congruences, chains of
// many factors on either side, proofs made again over the conflict's atoms),
// each met twice in the run and a large one between small ones, gets from
// it the interpolant that an interpolator of its own gives.
TEST_F(EufInterpolator, OneInterpolatorOverManyConflictsAnswersAsFreshOnes)
{
    // the terms of each side's conflicts are their own: an atom recorded
    // on both sides would be another conflict
    std::vector<std::function<euf::EqProof *()>> makers;
    for (int side : {1, 2}) {
        const std::string n = std::to_string(side);
        const Term *x = c("x" + n, 3), *y = c("y" + n, 3), *a1 = c("a" + n, 1), *b1 = c("b" + n, 2);
        const Term *cc = c("c" + n, 3), *fa = app("f", 3, {a1}), *fb = app("f", 3, {b1});
        const Term *p = c("p" + n, 3), *q = c("q" + n, 3), *r = c("r" + n, 3);
        const Term *gp = app("g", 3, {p}), *gq = app("g", 3, {q}), *gr = app("g", 3, {r});
        std::vector<const Term *> xs;
        for (int i = 0; i <= 12; ++i) xs.push_back(c("x" + n + "_" + std::to_string(i), 3));
        const Term *xy = eq(x, y), *chain = eq(xs.front(), xs.back()), *pq = eq(p, r);
        for (const Term *atom : {xy, chain, pq}) sides.record(atom, side);
        // x = f(a), f(a) = f(b) through a = c = b, f(b) = y
        makers.push_back([=, this] {
            return new euf::EqNeq(xy, trans(x, y, {hyp(x, fa, 1), congr(fa, fb, {trans(a1, b1, {hyp(a1, cc, 1),
                                                                                                  hyp(cc, b1, 2)})}),
                                                   hyp(fb, y, 2)}));
        });
        // a chain of factors of alternating colors, three edges each
        makers.push_back([=, this] {
            std::vector<euf::EqProof *> steps;
            for (size_t i = 0; i + 1 < xs.size(); ++i) steps.push_back(hyp(xs[i], xs[i + 1], (i / 3) % 2 ? 2 : 1));
            return new euf::EqNeq(chain, trans(xs.front(), xs.back(), steps));
        });
        // g(q) is an end no atom names: the proof is made again
        makers.push_back([=, this] {
            return new euf::EqNeq(pq, trans(p, r, {hyp(p, gp, 1), congr(gp, gq, {hyp(p, q, 1)}),
                                                   congr(gq, gr, {hyp(q, r, 2)}), hyp(r, gr, 2)}));
        });
    }
    std::vector<const Term *> expected;
    for (auto &make : makers) {
        Released proof{make()};
        Interpolator fresh{&tm, &egraph};
        expected.push_back(fresh.get_interpolant(&sides, static_cast<euf::EqProof *>(proof.p)));
        ASSERT_NE(expected.back(), nullptr);
    }
    std::vector<size_t> order;
    for (size_t round = 0; round < 2; ++round)
        for (size_t i = 0; i < makers.size(); ++i) order.push_back(round ? makers.size() - 1 - i : i);
    for (size_t i : order) {
        Released proof{makers[i]()};
        EXPECT_EQ(itp.get_interpolant(&sides, static_cast<euf::EqProof *>(proof.p)), expected[i])
            << "conflict " << i << ": " << tm.term_to_string(expected[i]);
    }
}

TEST_F(EufInterpolator, MiddleTermsOfMixedNumberTypesTakeTheRationalSymbol)
{
    const Term *i = tm.make_constant(tm.make_symbol("i", tm.get_int_type()));
    const Term *r = tm.make_constant(tm.make_symbol("r", tm.get_real_type()));
    const Term *j = tm.make_constant(tm.make_symbol("j", tm.get_int_type()));
    std::vector<const Term *> args{i, j};
    const Term *ij = tm.make_plus(i, j);
    std::vector<const Term *> mixed{i, r};
    const Term *m = itp.make_middle_term(ij->get_symbol(), mixed);
    EXPECT_EQ(m->get_symbol(), tm.get_rat_plus_symbol());
    EXPECT_EQ(itp.make_middle_term(ij->get_symbol(), args)->get_symbol(), ij->get_symbol());
}

TEST_F(EufInterpolator, MalformedConflictsAreRefused)
{
    const Term *a = c("a", 1), *b = c("b", 2);
    auto message = [&](euf::EqProof *p) {
        try {
            itp.get_interpolant(&sides, p);
        } catch (const Interpolator::error &e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(nullptr), "unrecognized proof");
    const Term *one = tm.make_number(Number(1)), *two = tm.make_number(Number(2));
    const Term *r1 = tm.make_constant(tm.make_symbol("r1", tm.get_real_type()));
    const Term *r2 = tm.make_constant(tm.make_symbol("r2", tm.get_real_type()));
    Released rel{new euf::EqNumericRel(two, one, tm.make_leq(r1, r2), nullptr, nullptr)};
    EXPECT_EQ(message(static_cast<euf::EqProof *>(rel.p)), "EqNumericRel unsupported");
    // a disequality atom recorded on neither side
    Released unrec{new euf::EqNeq(eq(a, b), hyp(a, b, 1))};
    sides.recorded.erase(eq(a, b));
    EXPECT_EQ(message(static_cast<euf::EqProof *>(unrec.p)), "AB-mixed term in get_interpolant");
    // a hypothesis recorded on neither side
    const Term *e = eq(b, a);
    sides.record(eq(a, c("z", 3)), 1);
    Released bad{new euf::EqNeq(eq(a, c("z", 3)), new euf::EqHyp(a, c("z", 3), e))};
    EXPECT_EQ(message(static_cast<euf::EqProof *>(bad.p)), "AB-mixed or UNKNOWN basic edge");
    Released null_step{new euf::EqNeq(eq(a, c("z", 3)), trans(a, c("z", 3), {nullptr}))};
    EXPECT_EQ(message(static_cast<euf::EqProof *>(null_step.p)), "Unrecognized proof step");
}

// A conflict (= s t) with s only in A and t only in B, along s, u, v, t
// where u is shared: cut at u, into conflicts over (s = u) and (t = u).
TEST_F(EufInterpolator, MixedConflictsAreSplitAtTheFirstSharedTerm)
{
    for (bool s_in_b : {false, true}) {
        SCOPED_TRACE(s_in_b ? "s on the B side" : "s on the A side");
        Sides local(tm);
        local.record(tm.get_true_term(), 3);
        std::string tag = s_in_b ? "2" : "1";
        const Term *s = c("s" + tag, s_in_b ? 2 : 1), *t = c("t" + tag, s_in_b ? 1 : 2);
        const Term *uu = c("u" + tag, 3), *v = c("v" + tag, s_in_b ? 1 : 2);
        local.symbols = sides.symbols;
        auto h = [&](const Term *x, const Term *y, int side) {
            local.record(eq(x, y), side);
            return new euf::EqHyp(x, y, eq(x, y));
        };
        int s_side = s_in_b ? 2 : 1, t_side = s_in_b ? 1 : 2;
        const Term *atom = eq(s, t);
        Released p{new euf::EqNeq(atom, trans(atom->get_arg(0), atom->get_arg(1),
                                              atom->get_arg(0) == s
                                                  ? std::vector<euf::EqProof *>{h(s, uu, s_side), h(uu, v, t_side),
                                                                                h(v, t, t_side)}
                                                  : std::vector<euf::EqProof *>{h(t, v, t_side), h(v, uu, t_side),
                                                                                h(uu, s, s_side)}))};
        itp::EqItpMap splits(&tm);
        auto [first, second] = itp.split_mixed_proof(&local, static_cast<euf::EqProof *>(p.p), &splits);
        Released r1{first}, r2{second};
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        const Term *x = s_in_b ? t : s, *y = s_in_b ? s : t;
        const itp::EqItpMap::Entry *entry = splits.find(atom);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->a_side, x);
        EXPECT_EQ(entry->b_side, y);
        EXPECT_EQ(entry->shared, uu);
        EXPECT_EQ(static_cast<euf::EqNeq *>(first)->atom(), make_interface_equality(&tm, x, uu));
        EXPECT_EQ(static_cast<euf::EqNeq *>(second)->atom(), make_interface_equality(&tm, y, uu));
        EXPECT_EQ(local.classify_recorded(make_interface_equality(&tm, x, uu)), itp::A_LOCAL);
        EXPECT_EQ(local.classify_recorded(make_interface_equality(&tm, y, uu)), itp::B_LOCAL);
        // each part interpolates; A's part proves x = u from A facts only
        EXPECT_NE(itp.get_interpolant(&local, static_cast<euf::EqProof *>(first)), nullptr);
        EXPECT_NE(itp.get_interpolant(&local, static_cast<euf::EqProof *>(second)), nullptr);
    }
}

TEST_F(EufInterpolator, ConflictsOverSplitAtomsAreProvedAgain)
{
    const Term *a = c("a", 1), *b = c("b", 2), *m = c("m", 3), *d = c("d", 3);
    itp::EqItpMap splits(&tm);
    // unchanged: no split atom below, the atom not mixed
    Released plain{new euf::EqNeq(eq(m, d), hyp(m, d, 2))};
    sides.record(eq(m, d), 2);
    auto [same, none] = itp.split_mixed_proof(&sides, static_cast<euf::EqProof *>(plain.p), &splits);
    EXPECT_EQ(same, plain.p);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(plain.p->refcount(), 2);
    proof::Proof::release(same);
    // (= a b) was cut at m: a conflict resting on it rests on a = m, b = m
    splits.insert(eq(a, b), {a, b, m});
    sides.record(make_interface_equality(&tm, a, m), 1);
    sides.record(make_interface_equality(&tm, b, m), 2);
    sides.record(eq(d, b), 2);
    Released p{new euf::EqNeq(eq(d, b), trans(d, b, {hyp(a, d, 1), hyp(a, b, 3)}))};
    auto [again, second] = itp.split_mixed_proof(&sides, static_cast<euf::EqProof *>(p.p), &splits);
    Released r{again};
    EXPECT_EQ(second, nullptr);
    auto *n = dynamic_cast<euf::EqNeq *>(again);
    ASSERT_NE(n, nullptr);
    EXPECT_NE(again, p.p);
    EXPECT_EQ(n->atom(), eq(d, b));
    std::vector<const Term *> hyps;
    itp.extract_constraints(n->sub(), hyps);
    EXPECT_EQ(std::set<const Term *>(hyps.begin(), hyps.end()),
              (std::set<const Term *>{eq(a, d), make_interface_equality(&tm, a, m), make_interface_equality(&tm, b, m)}));
    // A says d = a = m, B says m = b and d != b: the interpolant says d = m
    const Term *i = itp.get_interpolant(&sides, n);
    const Term *dm = make_interface_equality(&tm, d, m);
    EXPECT_TRUE(eval(tm, i, {{dm, true}}));
    EXPECT_FALSE(eval(tm, i, {{dm, false}}));
    EXPECT_EQ(itp.local_solver()->decision_level(), 0u);
}

TEST_F(EufInterpolator, ProofTextShowsEachStep)
{
    const Term *a = c("a", 3), *b = c("b", 3), *cc = c("c", 3);
    const Term *fab = app("f", 3, {a, b}), *fac = app("f", 3, {a, cc});
    Released p{congr(fab, fac, {nullptr, hyp(b, cc, 1)})};
    std::ostringstream os;
    itp.print_proof_rec(static_cast<euf::EqProof *>(p.p), 0, os);
    EXPECT_EQ(os.str(), "(EQCONGR: <(f a b) : (f a c)>\n (REFL)\n (EQHYP: (= b c)))");
    Released n{new euf::EqNeq(eq(a, b), hyp(a, b, 1))};
    std::ostringstream os2;
    itp.print_proof_rec(static_cast<euf::EqProof *>(n.p), 1, os2);
    EXPECT_EQ(os2.str(), " (EQNEQ: <a : b>\n  (EQHYP: (= a b)))");
}

// A transitivity lemma of two asserted equalities has a refutation only
// while the equality of its ends stays that equality: over integer terms the
// term manager folds x + 7 = y into a bound of x - y, which no equality step
// names, and the expansion makes no such lemma under interpolation (the
// refutation of one would be missing, and the interpolant with it).
TEST_F(EufInterpolator, TransitivityLemmasHoldTheEqualityOfTheirEnds)
{
    StdTermSimplifier simplifier{tm};
    tm.set_simplifier(&simplifier);
    const Type *integer = tm.get_int_type();
    auto ivar = [&](const char *n) { return tm.make_constant(tm.make_symbol(n, integer)); };
    const Term *x = ivar("x"), *y = ivar("y"), *m = ivar("m");
    const Term *p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    const Term *pick = tm.make_term_ite(p, m, y);
    const Term *x7 = tm.make_plus(x, tm.make_number(Number(7)));
    tm.set_simplification_enabled(false);
    const Term *r1 = tm.make_equal(pick, x7), *r2 = tm.make_equal(pick, y);
    tm.set_simplification_enabled(true);
    const Term *folded = tm.make_equal(x7, y);
    EXPECT_FALSE(euf::is_equality_of(&tm, folded, x7, y)) << tm.term_to_string(folded);
    EXPECT_FALSE(euf::is_equality_of(&tm, folded, y, x7));
    EXPECT_EQ(euf::EqDynAck(x7, y, r1, r2).refutation(&tm), nullptr);
    // between two variables the equality stays one, in either order
    const Term *s1 = tm.make_equal(pick, x), *plain = tm.make_equal(x, y);
    EXPECT_TRUE(euf::is_equality_of(&tm, plain, x, y));
    EXPECT_TRUE(euf::is_equality_of(&tm, plain, y, x));
    EXPECT_FALSE(euf::is_equality_of(&tm, plain, x, m));
    Released ok{euf::EqDynAck(x, y, s1, r2).refutation(&tm)};
    ASSERT_NE(ok.p, nullptr);
    auto *neq = dynamic_cast<euf::EqNeq *>(ok.p);
    ASSERT_NE(neq, nullptr);
    EXPECT_EQ(neq->atom(), plain);
    tm.set_simplifier(nullptr);
}
