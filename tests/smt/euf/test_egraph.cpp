// The e-graph: congruence closure, conflicts and their witnesses,
// backtracking, explanations and the checks that turn misuse into errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "smt/euf/egraph.h"
#include "smt/theory/interface_eq.h"

using namespace drev;

namespace {

struct Fixture {
    TermManager tm;
    const Type *u = tm.get_simple_type("U");
    const Term *c(const std::string &n) { return tm.make_constant(tm.make_symbol(n, u)); }
    const Term *app(const std::string &f, std::vector<const Term *> args)
    {
        TermManager::TypeVector ts(args.size(), u);
        const Symbol *s = tm.make_symbol(f, tm.make_function_type(ts, u));
        return tm.make_uninterpreted_function(s, args);
    }
    const Term *pred(const std::string &p, const Term *x)
    {
        const Symbol *s = tm.make_symbol(p, tm.make_function_type({u}, tm.get_bool_type()));
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(s, args);
    }
    const Term *eq(const Term *a, const Term *b) { return tm.make_equal(a, b); }
    const Term *num(long n) { return tm.make_number(Number(n)); }
    const Term *real(const std::string &n) { return tm.make_constant(tm.make_symbol(n, tm.get_real_type())); }
};

std::set<const Term *> as_set(const std::vector<const Term *> &v) { return {v.begin(), v.end()}; }

} // namespace

TEST(Egraph, CongruenceAndBacktracking)
{
    Fixture f;
    const Term *a = f.c("a"), *b = f.c("b"), *c = f.c("c");
    const Term *fa = f.app("f", {a}), *fb = f.app("f", {b}), *gab = f.app("g", {a, b}), *gba = f.app("g", {b, a});
    euf::Solver g(&f.tm);
    g.set_retell_mode(true);
    const Term *qa = f.pred("q", a), *qb = f.pred("q", b);
    for (const Term *t : {f.eq(a, b), fa, fb, gab, gba, f.eq(fa, fb), qa, qb}) g.add_term(t);
    uint64_t size0 = g.undo_size();
    EXPECT_NE(g.find_representative(fa), g.find_representative(fb));
    g.push_level();
    EXPECT_TRUE(g.assert_atom(qa, true));
    EXPECT_TRUE(g.assert_atom(f.eq(a, b), true));
    EXPECT_EQ(g.find_representative(fa), g.find_representative(fb));
    EXPECT_EQ(g.find_representative(gab), g.find_representative(gba));
    // a term added later joins the class of its congruent partner at once
    g.add_term(f.app("f", {b}));
    const Term *hc = f.app("h", {c});
    g.add_term(hc);
    EXPECT_TRUE(g.has_node(hc));
    // q(b) is now implied true; the equality atom of f(a) and f(b) is not
    // (no transitivity over atoms), and nothing is implied false
    const Term *atom;
    bool negated;
    std::set<const Term *> implied;
    while (g.pop_implied(atom, negated)) {
        EXPECT_FALSE(negated);
        implied.insert(atom);
    }
    EXPECT_TRUE(implied.count(qb));
    EXPECT_FALSE(implied.count(f.eq(fa, fb)));
    std::vector<const Term *> why;
    g.explain_equality(fa, fb, why);
    EXPECT_EQ(why, std::vector<const Term *>{f.eq(a, b)});
    g.backtrack(1);
    EXPECT_NE(g.find_representative(fa), g.find_representative(fb));
    EXPECT_NE(g.find_representative(gab), g.find_representative(gba));
    EXPECT_EQ(g.decision_level(), 0u);
    // h(c) was told inside the level and is told again after it
    EXPECT_TRUE(g.has_node(hc));
    EXPECT_EQ(g.stats().retold, 2u);
    EXPECT_GT(g.undo_size(), size0);
}

// The classes are the roots among the terms in the graph, by term id, each
// once, however many terms the manager made besides and however often
// levels add terms and drop them again.
TEST(Egraph, ClassesAreTheRootsOfTheTermsInTheGraph)
{
    Fixture f;
    const Term *a = f.c("a"), *b = f.c("b"), *c = f.c("c");
    for (int i = 0; i < 500; ++i) f.c("unused" + std::to_string(i));
    euf::Solver g(&f.tm);
    std::vector<const Term *> all{a, b, c, f.app("f", {a}), f.app("f", {b}), f.eq(a, b)};
    for (const Term *t : all) g.add_term(t);
    auto classes = [&] {
        std::vector<const Term *> out;
        g.get_classes(out);
        for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1]->get_id(), out[i]->get_id());
        for (const Term *r : out) EXPECT_EQ(g.find_representative(r), r);
        for (const Term *t : all) {
            if (g.has_node(t)) {
                EXPECT_TRUE(std::count(out.begin(), out.end(), g.find_representative(t)));
            }
        }
        return out;
    };
    const std::vector<const Term *> before = classes();
    EXPECT_GE(before.size(), 5u);
    for (int round = 0; round < 3; ++round) {
        g.push_level();
        const Term *fc = f.app("f", {c}), *extra = f.app("h", {fc});
        all.push_back(extra);
        g.add_term(extra);
        EXPECT_TRUE(g.assert_atom(f.eq(a, b), true));
        std::vector<const Term *> inside = classes();
        EXPECT_TRUE(std::count(inside.begin(), inside.end(), g.find_representative(fc)));
        EXPECT_EQ(g.find_representative(a), g.find_representative(b));
        g.backtrack(1);
        EXPECT_FALSE(g.has_node(extra));
        all.pop_back();
        EXPECT_EQ(classes(), before);
    }
}

TEST(Egraph, ConflictsAndTheirExplanations)
{
    Fixture f;
    const Term *x = f.c("x"), *y = f.c("y"), *z = f.c("z");
    const Term *px = f.pred("p", x), *py = f.pred("p", y);
    {
        // p(x) false, p(y) true, then x = y: true and false meet by congruence
        euf::Solver g(&f.tm);
        for (const Term *t : {px, py, f.eq(x, y)}) g.add_term(t);
        EXPECT_TRUE(g.assert_atom(px, false));
        EXPECT_TRUE(g.assert_atom(py, true));
        EXPECT_FALSE(g.assert_atom(f.eq(x, y), true));
        std::vector<const Term *> out;
        bool first_negated = false;
        g.get_conflict_explanation(out, first_negated);
        EXPECT_TRUE(first_negated);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], px);
        EXPECT_EQ(as_set(out), (std::set<const Term *>{px, py, f.eq(x, y)}));
        // calls while inconsistent change nothing but the counters
        uint64_t calls = g.stats().merge_calls;
        EXPECT_FALSE(g.assert_atom(py, true));
        EXPECT_EQ(g.stats().merge_calls, calls + 1);
    }
    {
        // (= x y) false, then x = z and z = y
        euf::Solver g(&f.tm);
        for (const Term *t : {f.eq(x, y), f.eq(x, z), f.eq(z, y)}) g.add_term(t);
        g.assert_atom(f.eq(x, y), false);
        g.assert_atom(f.eq(x, z), true);
        EXPECT_FALSE(g.assert_atom(f.eq(z, y), true));
        std::vector<const Term *> out;
        bool first_negated = false;
        g.get_conflict_explanation(out, first_negated);
        EXPECT_TRUE(first_negated);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0], f.eq(x, y));
    }
    {
        // two numerals in one class; the numeral represents its class
        euf::Solver g(&f.tm);
        const Term *r = f.real("r"), *s = f.real("s"), *one = f.num(1), *two = f.num(2);
        for (const Term *t : {f.eq(r, one), f.eq(s, two), f.eq(r, s)}) g.add_term(t);
        g.assert_atom(f.eq(r, one), true);
        EXPECT_EQ(g.find_representative(r), one);
        g.assert_atom(f.eq(s, two), true);
        EXPECT_FALSE(g.assert_atom(f.eq(r, s), true));
        std::vector<const Term *> out;
        bool first_negated = true;
        g.get_conflict_explanation(out, first_negated);
        EXPECT_FALSE(first_negated);
        EXPECT_EQ(as_set(out), (std::set<const Term *>{f.eq(r, one), f.eq(s, two), f.eq(r, s)}));
    }
}

TEST(Egraph, NegatedOrderingOverNumerals)
{
    Fixture f;
    const Term *r = f.real("r"), *s = f.real("s");
    for (auto [lo, hi, consistent] : {std::tuple{3L, 5L, false}, std::tuple{5L, 3L, true}}) {
        euf::Solver g(&f.tm);
        const Term *leq = f.tm.make_leq(r, s);
        for (const Term *t : {f.eq(r, f.num(lo)), f.eq(s, f.num(hi)), leq}) g.add_term(t);
        g.assert_atom(f.eq(r, f.num(lo)), true);
        g.assert_atom(f.eq(s, f.num(hi)), true);
        EXPECT_EQ(g.assert_atom(leq, false), consistent) << lo << " " << hi;
        if (consistent) {
            EXPECT_TRUE(g.are_disequal(r, s));
        }
    }
}

TEST(Egraph, MisuseIsAnError)
{
    Fixture f;
    const Term *x = f.c("x"), *y = f.c("y");
    euf::Solver g(&f.tm);
    // a term that was never added
    EXPECT_THROW(g.assert_atom(f.eq(x, y), true), euf::Solver::error);
    // proving a consistent set
    std::vector<const Term *> lits{f.eq(x, y)};
    try {
        g.get_proof(lits);
        FAIL() << "a consistent set was proven";
    } catch (const Exception &e) {
        EXPECT_NE(std::string(e.what()).find("unable to prove inconsistency"), std::string::npos);
    }
    EXPECT_EQ(g.decision_level(), 0u);
    // an inconsistent set gets a proof
    g.set_proofs_enabled(true);
    std::vector<const Term *> bad{f.eq(x, y), f.tm.make_not(f.eq(y, x))};
    euf::EqProof *p = g.get_proof(bad);
    ASSERT_NE(p, nullptr);
    proof::Proof::release(p);
}

// Another theory takes a = b when the e-graph joins them and may imply
// literals from it; explaining a = b later must cite only what was asserted
// before the join, not an equality between members asserted since (a
// shortcut), or the explanation of such a literal names a later one. Every
// explanation must also imply the equality on its own (judged by a fresh
// e-graph).
TEST(Egraph, EqualitiesAreExplainedByWhatJoinedThem)
{
    Fixture f;
    const Term *x = f.c("x"), *y = f.c("y"), *z = f.c("z"), *w = f.c("w");
    const Term *fx = f.app("f", {x}), *fz = f.app("f", {z});
    const struct {
        const char *name;
        std::vector<const Term *> before; // asserted up to the join
        std::vector<const Term *> after;  // asserted since
        const Term *lhs, *rhs;
    } cases[] = {
        {"transitivity, then the equality itself", {f.eq(x, y), f.eq(y, z)}, {f.eq(x, z)}, x, z},
        {"congruence, then the equality of the applications", {f.eq(x, y), f.eq(y, z)}, {f.eq(fx, fz)}, fx, fz},
        {"congruence, then the equality of the arguments", {f.eq(x, y), f.eq(y, z)}, {f.eq(x, z)}, fx, fz},
        // an equality asserted before the join may still shorten the path
        {"an older shortcut", {f.eq(x, y), f.eq(y, z), f.eq(x, z), f.eq(z, w)}, {f.eq(y, w)}, x, w},
    };
    for (const auto &c : cases) {
        euf::Solver g(&f.tm);
        for (const Term *t : {fx, fz}) g.add_term(t);
        for (const auto *atoms : {&c.before, &c.after})
            for (const Term *a : *atoms) g.add_term(a);
        for (const Term *a : c.before) ASSERT_TRUE(g.assert_atom(a, true)) << c.name;
        ASSERT_EQ(g.find_representative(c.lhs), g.find_representative(c.rhs)) << c.name;
        for (const Term *a : c.after) ASSERT_TRUE(g.assert_atom(a, true)) << c.name;
        std::vector<const Term *> why;
        g.explain_equality(c.lhs, c.rhs, why);
        ASSERT_FALSE(why.empty()) << c.name;
        for (const Term *a : why)
            EXPECT_NE(std::find(c.before.begin(), c.before.end(), a), c.before.end())
                << c.name << ": cites " << term_to_string(a);
        euf::Solver judge(&f.tm);
        for (const Term *t : {fx, fz}) judge.add_term(t);
        for (const Term *a : why) {
            judge.add_term(a);
            judge.assert_atom(a, true);
        }
        EXPECT_EQ(judge.find_representative(c.lhs), judge.find_representative(c.rhs)) << c.name;
    }
}

// A negated equality between classes an older one holds apart adds nothing;
// the classes stay apart as long as the older assertion stands, and the
// conflicts that follow cite it.
TEST(Egraph, NegatedEqualityBetweenClassesAlreadyApart)
{
    Fixture f;
    const Term *x = f.c("x"), *y = f.c("y"), *u = f.c("u"), *v = f.c("v");
    const Term *xy = f.eq(x, y), *xu = f.eq(x, u), *yv = f.eq(y, v), *uv = f.eq(u, v);
    euf::Solver g(&f.tm);
    g.set_eq_atom_propagation(true);
    for (const Term *t : {xy, xu, yv, uv}) g.add_term(t);
    g.push_level();
    ASSERT_TRUE(g.assert_atom(xy, false));
    g.push_level();
    ASSERT_TRUE(g.assert_atom(xu, true));
    ASSERT_TRUE(g.assert_atom(yv, true));
    const uint64_t before = g.undo_size();
    g.push_level();
    ASSERT_TRUE(g.assert_atom(uv, false));
    EXPECT_TRUE(g.disequality_table_consistent());
    EXPECT_TRUE(g.are_disequal(u, v));
    // u = v now contradicts x != y through the older record
    g.backtrack(1);
    EXPECT_EQ(g.undo_size(), before);
    ASSERT_FALSE(g.assert_equality(u, v, true));
    std::vector<const Term *> why;
    bool first_negated = false;
    g.get_conflict_explanation(why, first_negated);
    EXPECT_EQ(as_set(why), (std::set<const Term *>{xy, xu, yv, make_interface_equality(&f.tm, u, v)}));
    g.backtrack(1);
    // without the joins, u and v are apart only by their own assertion
    EXPECT_FALSE(g.are_disequal(u, v));
    ASSERT_TRUE(g.assert_atom(uv, false));
    EXPECT_TRUE(g.are_disequal(u, v));
    EXPECT_TRUE(g.disequality_table_consistent());
    g.backtrack(1);
    EXPECT_FALSE(g.are_disequal(u, v));
    EXPECT_FALSE(g.are_disequal(x, y));
}

// A literal the engine has assigned and will assert next is not reported
// back with its value; the other value (a conflict the engine must hear of)
// still is, and a new level reports the literal again.
TEST(Egraph, ExpectedLiteralsAreNotReportedBack)
{
    Fixture f;
    const Term *x = f.c("x"), *y = f.c("y"), *z = f.c("z");
    const Term *xy = f.eq(x, y), *yz = f.eq(y, z), *xz = f.eq(x, z);
    euf::Solver g(&f.tm);
    g.set_eq_atom_propagation(true);
    for (const Term *t : {xy, yz, xz}) g.add_term(t);
    auto reports = [&g]() {
        std::set<std::pair<const Term *, bool>> out;
        const Term *atom;
        bool negated;
        while (g.pop_implied(atom, negated)) out.insert({atom, negated});
        return out;
    };
    using Reports = std::set<std::pair<const Term *, bool>>;
    struct Case {
        const char *name;
        bool expected_value;     // the value xz is expected with
        bool yz_value;           // x = y is asserted true, then y = z with this value
        Reports wanted;          // what the e-graph reports after both
    };
    const std::vector<Case> cases = {
        // each asserted atom is expected too, so only xz could be reported
        {"same value", true, true, {}},
        {"other value", true, false, {{xz, true}}},
        {"false expected, implied false", false, false, {}},
        {"false expected, implied true", false, true, {{xz, false}}},
    };
    for (const Case &c : cases) {
        g.push_level();
        g.expect_literal(xy, true);
        g.expect_literal(yz, c.yz_value);
        g.expect_literal(xz, c.expected_value);
        ASSERT_TRUE(g.assert_atom(xy, true)) << c.name;
        ASSERT_TRUE(g.assert_atom(yz, c.yz_value)) << c.name;
        EXPECT_EQ(reports(), c.wanted) << c.name;
        g.backtrack(1);
        // a new level forgets what was expected
        g.push_level();
        ASSERT_TRUE(g.assert_atom(xy, true)) << c.name;
        ASSERT_TRUE(g.assert_atom(yz, c.yz_value)) << c.name;
        EXPECT_TRUE(reports().count({xz, !c.yz_value})) << c.name;
        g.backtrack(1);
    }
}

TEST(Egraph, ExplanationsOfImpliedLiteralsKeepTheState)
{
    Fixture f;
    const Term *x = f.c("x"), *y = f.c("y"), *z = f.c("z");
    const Term *px = f.pred("p", x), *pz = f.pred("p", z);
    euf::Solver g(&f.tm);
    for (const Term *t : {px, pz, f.eq(x, y), f.eq(y, z)}) g.add_term(t);
    g.assert_atom(px, false);
    g.assert_atom(f.eq(x, y), true);
    g.assert_atom(f.eq(y, z), true);
    uint64_t size = g.undo_size();
    std::vector<const Term *> out;
    bool first_negated = false;
    g.explain_since(pz, true, size, out, first_negated);
    EXPECT_EQ(g.undo_size(), size);
    EXPECT_TRUE(g.is_consistent());
    EXPECT_TRUE(first_negated);
    EXPECT_EQ(as_set(out), (std::set<const Term *>{px, f.eq(x, y), f.eq(y, z)}));
    EXPECT_EQ(out[0], px);
}

TEST(InterfaceEquality, OrientationAndConstants)
{
    Fixture f;
    const Term *x = f.real("x"), *y = f.real("y"), *three = f.num(3);
    EXPECT_EQ(make_interface_equality(&f.tm, x, x), f.tm.get_true_term());
    EXPECT_EQ(make_interface_equality(&f.tm, three, f.num(4)), f.tm.get_false_term());
    EXPECT_EQ(make_interface_equality(&f.tm, three, f.num(3)), f.tm.get_true_term());
    const Term *e1 = make_interface_equality(&f.tm, three, x), *e2 = make_interface_equality(&f.tm, x, three);
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(e1->get_arg(0), x);
    const Term *e3 = make_interface_equality(&f.tm, y, x), *e4 = make_interface_equality(&f.tm, x, y);
    EXPECT_EQ(e3, e4);
    EXPECT_LT(e3->get_arg(0)->get_id(), e3->get_arg(1)->get_id());
    // the manager's simplifier and flag come back, also when construction fails
    TermSimplifier mine;
    f.tm.set_simplifier(&mine);
    f.tm.set_simplification_enabled(false);
    const Term *p = f.tm.make_constant(f.tm.make_symbol("pb", f.tm.get_bool_type()));
    EXPECT_THROW(make_interface_equality(&f.tm, p, p == x ? y : f.tm.get_true_term()), Exception);
    EXPECT_EQ(f.tm.get_simplifier(), &mine);
    EXPECT_FALSE(f.tm.get_simplification_enabled());
    f.tm.set_simplifier(nullptr);
}

// A theory learns the e-graph's unions from the equality atoms asserted and
// the equalities the propagator tells: over random unions and backtracks,
// those in force must join every class the e-graph holds (a theory told
// less would miss an equality of two of its terms), and every pair told
// must lie in one class, with an explanation from the asserted atoms.
TEST(Egraph, ToldEqualitiesJoinEveryClass)
{
    for (uint32_t seed = 1; seed <= 25; ++seed) {
        Fixture f;
        // integers: the sort whose unions tell the classes' roots
        const Type *z = f.tm.get_int_type();
        auto app = [&](const std::string &n, std::vector<const Term *> args) {
            TermManager::TypeVector ts(args.size(), z);
            return f.tm.make_uninterpreted_function(f.tm.make_symbol(n, f.tm.make_function_type(ts, z)), args);
        };
        std::vector<const Term *> consts, terms;
        for (int i = 0; i < 6; ++i) consts.push_back(f.tm.make_constant(f.tm.make_symbol("a" + std::to_string(i), z)));
        terms = consts;
        for (const Term *x : consts) {
            terms.push_back(app("f", {x}));
            terms.push_back(app("f", {app("f", {x})}));
            for (const Term *y : consts) terms.push_back(app("g", {x, y}));
        }
        struct Recorder : euf::EqPropagator {
            euf::Solver *g = nullptr;
            std::vector<std::pair<std::pair<const Term *, const Term *>, uint64_t>> told;
            void propagate(const Term *a, const Term *b, uint64_t) override
            {
                told.push_back({{a, b}, g->decision_level()});
            }
        } rec;
        euf::Solver g(&f.tm);
        g.set_retell_mode(true);
        rec.g = &g;
        g.set_propagator(&rec);
        for (const Term *t : terms) g.add_term(t);
        std::vector<std::pair<const Term *, uint64_t>> asserted;
        uint32_t state = seed * 2654435761u;
        auto draw = [&](uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        for (int step = 0; step < 40; ++step) {
            if (g.decision_level() > 0 && draw(4) == 0) {
                g.backtrack(1);
                std::erase_if(rec.told, [&](const auto &e) { return e.second > g.decision_level(); });
                std::erase_if(asserted, [&](const auto &e) { return e.second > g.decision_level(); });
            } else {
                g.push_level();
                // mostly constants: their unions bring the congruences
                const std::vector<const Term *> &pool = draw(3) == 0 ? terms : consts;
                const Term *x = pool[draw(uint32_t(pool.size()))], *y = pool[draw(uint32_t(pool.size()))];
                if (x == y) continue;
                const Term *e = f.eq(x, y);
                g.add_term(e);
                ASSERT_TRUE(g.assert_atom(e, true));
                asserted.push_back({e, g.decision_level()});
            }
            std::map<const Term *, const Term *> parent;
            std::function<const Term *(const Term *)> find = [&](const Term *t) {
                auto it = parent.find(t);
                if (it == parent.end() || it->second == t) return t;
                return it->second = find(it->second);
            };
            auto join = [&](const Term *x, const Term *y) { parent[find(x)] = find(y); };
            std::set<const Term *> atoms;
            for (const auto &[e, lvl] : asserted) {
                join(e->get_arg(0), e->get_arg(1));
                atoms.insert(e);
            }
            for (const auto &[p, lvl] : rec.told) {
                ASSERT_EQ(g.find_representative(p.first), g.find_representative(p.second)) << "seed " << seed;
                std::vector<const Term *> why;
                g.explain_equality(p.first, p.second, why);
                EXPECT_FALSE(why.empty());
                for (const Term *w : why) EXPECT_TRUE(atoms.count(w)) << "seed " << seed;
                join(p.first, p.second);
            }
            for (const Term *s : terms) {
                for (const Term *t : terms) {
                    if (s < t && g.find_representative(s) == g.find_representative(t)) {
                        ASSERT_EQ(find(s), find(t)) << "seed " << seed << " step " << step << ": "
                                                    << f.tm.term_to_string(s) << " and " << f.tm.term_to_string(t);
                    }
                }
            }
        }
    }
}
