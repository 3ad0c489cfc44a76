// Craig interpolants of problems over equality and uninterpreted functions,
// through the environment's interpolation groups. z3 judges each one (A
// implies I, I and B unsatisfiable, I over shared symbols); the small cases
// are also compared with the interpolant they must be equivalent to.
#include <functional>

#include "itp_test_util.h"

using namespace itp_test;

namespace {

struct Uf : Env {
    const drev::Type *u;
    explicit Uf(std::initializer_list<std::pair<std::string, std::string>> options)
        : Env(options), u(tm.get_simple_type("U"))
    {
    }
    const Term *c(const std::string &n) { return tm.make_constant(tm.make_symbol(n, u)); }
    const Term *app(const std::string &f, std::vector<const Term *> args)
    {
        TermManager::TypeVector ts(args.size(), u);
        const drev::Symbol *s = tm.make_symbol(f, tm.make_function_type(ts, u));
        return tm.make_uninterpreted_function(s, args);
    }
    const Term *pred(const std::string &p, const Term *x)
    {
        const drev::Symbol *s = tm.make_symbol(p, tm.make_function_type({u}, tm.get_bool_type()));
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(s, args);
    }
    const Term *eq(const Term *a, const Term *b) { return tm.make_equal(a, b); }
    const Term *neq(const Term *a, const Term *b) { return tm.make_not(tm.make_equal(a, b)); }
};

// Solves A and B in two groups; returns the interpolant of A (null when the
// problem is satisfiable, which z3 must confirm).
const Term *interpolate(Uf &e, const Split &s, bool both_ways = true)
{
    auto [r, ga, gb] = solve_split(*e.env, e.tm, s);
    if (r != 0) return nullptr;
    const Term *itp = e.env->get_interpolant({ga});
    check_interpolant(e.tm, s, itp);
    if (both_ways) check_interpolant(e.tm, Split{s.name + " swapped", s.b, s.a}, e.env->get_interpolant({gb}));
    return itp;
}

void expect_equivalent(Uf &e, const Term *x, const Term *y, const std::string &name)
{
    EXPECT_EQ(z3_verdict(&e.tm, {e.tm.make_not(e.tm.make_iff(x, y))}), "unsat")
        << name << ": " << e.tm.term_to_string(x) << " is not equivalent to " << e.tm.term_to_string(y);
}

} // namespace

// The conflicts the interpolator meets, each with the interpolant it must
// give up to equivalence: the disequality on either side, premises through
// congruences, and congruences that must be cut at a middle application.
TEST(EufInterpolants, SmallConflictsGiveTheExpectedInterpolants)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    struct Case {
        const char *name;
        std::function<Split(Uf &)> make;
        std::function<const Term *(Uf &)> expected; // null: only judged
    };
    std::vector<Case> cases = {
        {"disequality in B, path A then B",
         [](Uf &e) {
             return Split{"", {e.eq(e.c("a"), e.c("b"))}, {e.eq(e.c("b"), e.c("c")), e.neq(e.c("a"), e.c("c"))}};
         },
         [](Uf &e) { return e.eq(e.c("a"), e.c("b")); }},
        {"disequality in A, middle in B",
         [](Uf &e) {
             return Split{"",
                          {e.neq(e.c("x"), e.c("y")), e.eq(e.c("x"), e.c("u"))},
                          {e.eq(e.c("u"), e.c("v")), e.eq(e.c("v"), e.c("y"))}};
         },
         [](Uf &e) { return e.neq(e.c("u"), e.c("y")); }},
        {"A-only function, B premise",
         [](Uf &e) {
             const Term *a = e.c("a"), *b = e.c("b");
             return Split{"",
                          {e.eq(e.c("x"), e.app("f", {a})), e.eq(e.app("f", {b}), e.c("y"))},
                          {e.eq(a, b), e.neq(e.c("x"), e.c("y"))}};
         },
         [](Uf &e) {
             return e.tm.make_or(e.neq(e.c("a"), e.c("b")), e.eq(e.c("x"), e.c("y")));
         }},
        {"disequality in A, no B edge on the main path",
         [](Uf &e) {
             const Term *a = e.c("a"), *b = e.c("b");
             return Split{"",
                          {e.neq(e.c("x"), e.c("y")), e.eq(e.c("x"), e.app("f", {a})), e.eq(e.app("f", {b}), e.c("y"))},
                          {e.eq(a, b)}};
         },
         [](Uf &e) { return e.neq(e.c("a"), e.c("b")); }},
        {"congruence cut at a middle application (predicate)",
         [](Uf &e) {
             const Term *a1 = e.c("a1"), *b1 = e.c("b1"), *c = e.c("c");
             return Split{"",
                          {e.eq(a1, c), e.pred("p", e.app("f", {a1}))},
                          {e.eq(c, b1), e.tm.make_not(e.pred("p", e.app("f", {b1})))}};
         },
         [](Uf &e) { return e.pred("p", e.app("f", {e.c("c")})); }},
        {"congruence cut at a middle application (terms)",
         [](Uf &e) {
             const Term *a1 = e.c("a1"), *b1 = e.c("b1"), *c = e.c("c"), *d = e.c("d");
             return Split{"",
                          {e.eq(a1, c), e.eq(e.app("f", {a1}), e.c("x")), e.eq(e.c("x"), d)},
                          {e.eq(c, b1), e.eq(e.app("f", {b1}), e.c("y")), e.neq(e.c("y"), d)}};
         },
         [](Uf &e) { return e.eq(e.app("f", {e.c("c")}), e.c("d")); }},
        {"binary function, one argument the same",
         [](Uf &e) {
             const Term *a = e.c("a"), *b = e.c("b"), *k = e.c("k");
             return Split{"",
                          {e.eq(a, e.c("m")), e.eq(e.c("x"), e.app("g", {a, k}))},
                          {e.eq(e.c("m"), b), e.neq(e.c("x"), e.app("g", {b, k}))}};
         },
         nullptr},
        {"A-only function over a B path",
         [](Uf &e) {
             const Term *p = e.c("p"), *q = e.c("q");
             return Split{"",
                          {e.neq(e.app("h", {p}), e.app("h", {q}))},
                          {e.eq(p, e.c("r")), e.eq(e.c("r"), q)}};
         },
         [](Uf &e) { return e.neq(e.c("p"), e.c("q")); }},
        {"Boolean atoms",
         [](Uf &e) {
             const Term *a = e.c("a"), *b = e.c("b");
             return Split{"", {e.pred("p", a), e.eq(a, e.c("s"))}, {e.eq(e.c("s"), b), e.tm.make_not(e.pred("p", b))}};
         },
         [](Uf &e) { return e.pred("p", e.c("s")); }},
    };
    for (const Case &k : cases) {
        for (const char *mode : {"0", "1", "2"}) {
            Uf e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}});
            Split s = k.make(e);
            s.name = std::string(k.name) + ", mode " + mode;
            const Term *itp = interpolate(e, s);
            ASSERT_NE(itp, nullptr) << s.name;
            if (k.expected) expect_equivalent(e, itp, k.expected(e), s.name);
        }
    }
}

namespace {

// Random conflicts over constants c0..c2 and unary f and binary g: A uses
// its own constant a, B its own b and function h, both share the rest; the
// literals are mostly equalities, some disjunctions of two.
Split random_uf(Uf &e, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<const Term *> shared;
    for (int i = 0; i < 3; ++i) shared.push_back(e.c("c" + std::to_string(i)));
    auto term = [&](bool side_b, int depth) {
        std::function<const Term *(int)> mk = [&](int d) -> const Term * {
            int k = d == 0 ? pick(3) : pick(6);
            if (k < 2) return shared[size_t(pick(int(shared.size())))];
            if (k == 2) return e.c(side_b ? "b" : "a");
            if (k == 3) return e.app("f", {mk(d - 1)});
            if (k == 4) return e.app("g", {mk(d - 1), mk(d - 1)});
            return e.app(side_b ? "h" : "k", {mk(d - 1)});
        };
        return mk(depth);
    };
    auto literal = [&](bool side_b) {
        const Term *x = term(side_b, 2), *y = term(side_b, 1);
        return pick(3) == 0 ? e.neq(x, y) : e.eq(x, y);
    };
    Split s{"random uf seed " + std::to_string(seed), {}, {}};
    for (int side = 0; side < 2; ++side) {
        auto &out = side ? s.b : s.a;
        int n = 6 + pick(4);
        for (int i = 0; i < n; ++i) {
            const Term *l = literal(side);
            if (pick(4) == 0) l = e.tm.make_or(l, literal(side));
            out.push_back(l);
        }
    }
    return s;
}

// Diamonds x0 .. xn: each step goes through y_i or through z_i; A holds the
// first k diamonds, B the rest and x0 != xn.
Split diamonds(Uf &e, int n, int k)
{
    Split s{"diamonds n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto x = [&](int i) { return e.c("x" + std::to_string(i)); };
    for (int i = 0; i < n; ++i) {
        const Term *y = e.c("y" + std::to_string(i)), *z = e.c("z" + std::to_string(i));
        const Term *d = e.tm.make_or(e.tm.make_and(e.eq(x(i), y), e.eq(y, x(i + 1))),
                                     e.tm.make_and(e.eq(x(i), z), e.eq(z, x(i + 1))));
        (i < k ? s.a : s.b).push_back(d);
    }
    s.b.push_back(e.neq(x(0), x(n)));
    return s;
}

// Two unrolled function chains from equal starts: x_{i+1} = f(x_i) and
// y_{i+1} = f(y_i) (every third step through g with a constant of the side);
// A holds the start and the first k steps, B the rest and x_n != y_n.
Split chains(Uf &e, int n, int k)
{
    Split s{"function chains n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto v = [&](const char *p, int i) { return e.c(p + std::to_string(i)); };
    s.a.push_back(e.eq(v("x", 0), v("y", 0)));
    for (int i = 0; i < n; ++i) {
        auto &side = i < k ? s.a : s.b;
        const Term *k_i = e.c(i < k ? "ka" : "kb");
        auto step = [&](const Term *t) { return i % 3 == 2 ? e.app("g", {t, k_i}) : e.app("f", {t}); };
        side.push_back(e.eq(v("x", i + 1), step(v("x", i))));
        side.push_back(e.eq(v("y", i + 1), step(v("y", i))));
    }
    s.b.push_back(e.neq(v("x", n), v("y", n)));
    return s;
}

} // namespace

TEST(EufInterpolants, RandomProblemsInEveryMode)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int unsat = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        const char *mode = seed % 3 == 0 ? "0" : seed % 3 == 1 ? "1" : "2";
        Uf e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode},
              {"dpll.proof_simplification", seed % 2 ? "true" : "false"}});
        if (interpolate(e, random_uf(e, seed))) ++unsat;
    }
    // the generator must give the interpolator work
    EXPECT_GE(unsat, 15);
}

TEST(EufInterpolants, DiamondsAndFunctionChains)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    std::vector<std::function<Split(Uf &)>> makers = {
        [](Uf &e) { return diamonds(e, 6, 3); },  [](Uf &e) { return diamonds(e, 8, 1); },
        [](Uf &e) { return diamonds(e, 8, 7); },  [](Uf &e) { return chains(e, 6, 3); },
        [](Uf &e) { return chains(e, 9, 4); },    [](Uf &e) { return chains(e, 9, 8); },
    };
    for (const char *mode : {"0", "1", "2"})
        for (auto &make : makers) {
            Uf e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}});
            Split s = make(e);
            s.name += std::string(", mode ") + mode;
            EXPECT_NE(interpolate(e, s), nullptr) << s.name;
        }
}

namespace {

// Uninterpreted functions over the reals or the integers.
struct UfArith : Env {
    bool ints;
    const drev::Type *num_type;
    UfArith(std::initializer_list<std::pair<std::string, std::string>> options, bool integers)
        : Env(options), ints(integers), num_type(integers ? tm.get_int_type() : tm.get_real_type())
    {
    }
    const Term *v(const std::string &n) { return tm.make_constant(tm.make_symbol(n, num_type)); }
    const Term *k(long n) { return tm.make_number(drev::Number(n)); }
    const Term *app(const std::string &f, const Term *x)
    {
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(tm.make_symbol(f, tm.make_function_type({num_type}, num_type)), args);
    }
    const Term *sum(const Term *x, const Term *y) { return tm.make_plus(x, y); }
    const Term *leq(const Term *x, const Term *y) { return tm.make_leq(x, y); }
    const Term *eq(const Term *x, const Term *y) { return tm.make_equal(x, y); }
    const Term *neq(const Term *x, const Term *y) { return tm.make_not(tm.make_equal(x, y)); }
};

// Arithmetic makes x (only A's) and w (only B's) equal through the shared
// z, and f(x), f(w) must then be equal: theory combination needs the
// AB-mixed interface equality x = w, split at z.
Split mixed_interface(UfArith &e)
{
    const Term *x = e.v("x"), *z = e.v("z"), *w = e.v("w"), *p = e.v("p"), *q = e.v("q");
    return Split{"interface equality through z",
                 {e.leq(x, z), e.leq(z, x), e.eq(p, e.app("f", x))},
                 {e.leq(z, w), e.leq(w, z), e.eq(q, e.app("f", w)), e.neq(p, q)}};
}

// A chain u_{i+1} = f(u_i) + 1 on A's side and v_{i+1} = f(v_i) + 1 on B's
// from starts that arithmetic makes equal, and ends that B keeps apart.
Split arith_chains(UfArith &e, int n, int k)
{
    Split s{"arithmetic chains n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto u = [&](const char *p, int i) { return e.v(p + std::to_string(i)); };
    s.a.push_back(e.leq(u("u", 0), e.sum(u("v", 0), e.k(0))));
    s.b.push_back(e.leq(u("v", 0), u("u", 0)));
    for (int i = 0; i < n; ++i) {
        auto &side = i < k ? s.a : s.b;
        side.push_back(e.eq(u("u", i + 1), e.sum(e.app("f", u("u", i)), e.k(1))));
        side.push_back(e.eq(u("v", i + 1), e.sum(e.app("f", u("v", i)), e.k(1))));
    }
    s.b.push_back(e.tm.make_not(e.leq(u("u", n), u("v", n))));
    return s;
}

// Random literals over A's a1, a2, B's b1, b2 and the shared s1, s2 with a
// shared f and a g of each side's own: bounds, sums and applications.
Split random_uf_arith(UfArith &e, unsigned seed)
{
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    Split s{"random uf+arith seed " + std::to_string(seed), {}, {}};
    for (int side = 0; side < 2; ++side) {
        std::vector<const Term *> vars = {e.v("s1"), e.v("s2"), e.v(side ? "b1" : "a1"), e.v(side ? "b2" : "a2")};
        const char *own = side ? "gb" : "ga";
        auto term = [&]() -> const Term * {
            const Term *x = vars[size_t(pick(4))];
            switch (pick(5)) {
            case 0: return e.app("f", x);
            case 1: return e.app(own, x);
            case 2: return e.sum(x, e.k(pick(3) - 1));
            default: return x;
            }
        };
        auto &out = side ? s.b : s.a;
        int n = 5 + pick(4);
        for (int i = 0; i < n; ++i) {
            const Term *x = term(), *y = term();
            switch (pick(4)) {
            case 0: out.push_back(e.leq(x, y)); break;
            case 1: out.push_back(e.neq(x, y)); break;
            default: out.push_back(e.eq(x, y)); break;
            }
        }
    }
    return s;
}

const Term *interpolate_arith(UfArith &e, const Split &s)
{
    auto [r, ga, gb] = solve_split(*e.env, e.tm, s);
    if (r != 0) return nullptr;
    const Term *itp = e.env->get_interpolant({ga});
    check_interpolant(e.tm, s, itp);
    check_interpolant(e.tm, Split{s.name + " swapped", s.b, s.a}, e.env->get_interpolant({gb}));
    return itp;
}

} // namespace

TEST(EufInterpolants, WithArithmeticAndMixedInterfaceEqualities)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    // Rational equalities kept whole (as the model checker's engines ask)
    // and split into two bounds (the default).
    for (bool ints : {false, true})
        for (bool split : {false, true})
            for (const char *mode : {"0", "1", "2"}) {
                std::vector<std::function<Split(UfArith &)>> makers = {
                    mixed_interface, [](UfArith &e) { return arith_chains(e, 4, 2); },
                    [](UfArith &e) { return arith_chains(e, 6, 1); }};
                for (auto &make : makers) {
                    UfArith e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode},
                               {"theory.la.split_rat_eq", split ? "true" : "false"}},
                              ints);
                    Split s = make(e);
                    const bool mixed = s.name == "interface equality through z";
                    s.name += std::string(ints ? " (int)" : " (real)") + (split ? ", split" : "") + ", mode " + mode;
                    const Term *itp = interpolate_arith(e, s);
                    EXPECT_NE(itp, nullptr) << s.name;
                    // x = w cut at z: A's part says p = f(z)
                    const Term *expected = e.eq(e.v("p"), e.app("f", e.v("z")));
                    if (mixed && itp) {
                        EXPECT_EQ(z3_verdict(&e.tm, {e.tm.make_not(e.tm.make_iff(itp, expected))}), "unsat")
                            << s.name << ": " << e.tm.term_to_string(itp);
                    }
                }
            }
}

TEST(EufInterpolants, RandomWithArithmetic)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int unsat = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        bool ints = seed % 2 == 0;
        const char *mode = seed % 3 == 0 ? "0" : seed % 3 == 1 ? "1" : "2";
        UfArith e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}}, ints);
        Split s = random_uf_arith(e, seed);
        s.name += ints ? " (int)" : " (real)";
        if (interpolate_arith(e, s)) ++unsat;
    }
    EXPECT_GE(unsat, 10);
}

// With dynamic Ackermann expansion the search learns congruence and
// transitivity lemmas of the equality solver; the interpolants stay right.
TEST(EufInterpolants, RandomProblemsWithDynamicAckermannLemmas)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int unsat = 0;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        const char *dyn = seed % 2 ? "1" : "2";
        Uf e({{"interpolation", "true"}, {"theory.euf.dyn_ack", dyn}, {"theory.euf.dyn_ack_threshold", "1"}});
        if (interpolate(e, random_uf(e, seed))) ++unsat;
    }
    EXPECT_GE(unsat, 5);
}

namespace {

// Diamonds x0 .. xn as above, with a predicate instead of the final
// disequality: A holds p(x0) and the first k diamonds, B the rest and not
// p(xn). Every conflict ends in a congruence of p, so the search learns the
// predicate lemmas of the expansion, and with all congruences the
// transitivity lemmas of the diamonds' two-step paths.
Split predicate_diamonds(Uf &e, int n, int k)
{
    Split s = diamonds(e, n, k);
    s.name = "predicate diamonds n=" + std::to_string(n) + " k=" + std::to_string(k);
    s.b.pop_back();
    s.a.push_back(e.pred("p", e.c("x0")));
    s.b.push_back(e.tm.make_not(e.pred("p", e.c("x" + std::to_string(n)))));
    return s;
}

} // namespace

// Problems whose refutations rest on lemmas of the expansion (predicate
// congruences, transitivity of two asserted equalities) in both modes of
// the expansion and all interpolation systems, with integers through the
// functions too; z3 judges every interpolant.
TEST(EufInterpolants, DynamicAckermannPredicateAndTransitivityLemmas)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const char *dyn : {"1", "2"})
        for (const char *mode : {"0", "1", "2"}) {
            std::vector<std::function<Split(Uf &)>> makers = {
                [](Uf &e) { return predicate_diamonds(e, 5, 2); },
                [](Uf &e) { return predicate_diamonds(e, 7, 6); },
                [](Uf &e) { return diamonds(e, 6, 3); },
                [](Uf &e) { return chains(e, 6, 3); },
            };
            for (auto &make : makers) {
                Uf e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}, {"theory.euf.dyn_ack", dyn},
                      {"theory.euf.dyn_ack_threshold", "1"}});
                Split s = make(e);
                s.name += std::string(", dyn_ack ") + dyn + ", mode " + mode;
                EXPECT_NE(interpolate(e, s), nullptr) << s.name;
            }
            for (int n : {3, 5}) {
                UfArith e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}, {"theory.euf.dyn_ack", dyn},
                           {"theory.euf.dyn_ack_threshold", "1"}},
                          true);
                Split s = arith_chains(e, n, 1);
                s.name += std::string(", dyn_ack ") + dyn + ", mode " + mode;
                EXPECT_NE(interpolate_arith(e, s), nullptr) << s.name;
            }
        }
}

// Diamonds say x_i = x_(i+1) only through a choice per diamond; without the
// atom of that equality the search refutes the paths through them one by
// one, 2^n of them. With proofs (interpolation) as without, the transitivity
// lemmas of two asserted equalities chained in a conflict give the search
// those atoms: a chain of 16 diamonds took more than 60,000 conflicts when
// the explanations with proofs recorded no chains. The interpolant, x0 = x_k
// in substance, is judged by z3 in every system.
TEST(EufInterpolants, LongDiamondChainsLearnTransitivityWithProofs)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const char *mode : {"0", "1", "2"}) {
        Uf e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}, {"theory.euf.dyn_ack", "2"},
              {"theory.euf.dyn_ack_limit", "200"}});
        Split s = diamonds(e, 16, 9);
        s.name += std::string(", mode ") + mode;
        EXPECT_NE(interpolate(e, s, false), nullptr) << s.name;
        EXPECT_LT(e.env->get_search_statistics().dpll.conflicts, 5000u) << s.name;
    }
}

namespace {

// Diamonds over integer sums: each step from x_i to x_(i+1) goes through
// an application of its own, equal to x_i + 7 and to x_(i+1) (the two
// equalities made as they are written, not folded into bounds), through
// f(y_i) or through g(z_i); B holds h(x_0 + 7 n) != h(x_n). The explanations
// chain x_i + 7 = f(y_i) = x_(i+1), whose ends the term manager folds into a
// bound over x_i - x_(i+1): no equality step names that bound.
Split sum_diamonds(UfArith &e, int n, int k)
{
    Split s{"sum diamonds n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto x = [&](int i) { return e.v("x" + std::to_string(i)); };
    e.tm.set_simplification_enabled(false);
    for (int i = 0; i < n; ++i) {
        const Term *step = e.sum(x(i), e.k(7));
        const Term *fy = e.app("f", e.v("y" + std::to_string(i))), *gz = e.app("g", e.v("z" + std::to_string(i)));
        const Term *d = e.tm.make_or(e.tm.make_and(e.eq(fy, step), e.eq(fy, x(i + 1))),
                                     e.tm.make_and(e.eq(gz, step), e.eq(gz, x(i + 1))));
        (i < k ? s.a : s.b).push_back(d);
    }
    e.tm.set_simplification_enabled(true);
    s.b.push_back(e.neq(e.app("h", e.sum(x(0), e.k(7 * n))), e.app("h", x(n))));
    return s;
}

} // namespace

// With all congruences the expansion makes transitivity lemmas of two
// asserted equalities chained in a conflict, under interpolation only where
// the equality of the chain's ends stays that equality: a folded one (a bound
// over the difference of two sums) follows from the premises only by
// arithmetic, the lemma would have no equality proof, and the interpolation
// ended in "unrecognized proof". z3 judges every interpolant.
TEST(EufInterpolants, TransitivityLemmasOverFoldedSums)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (const char *mode : {"0", "1", "2"})
        for (int n : {3, 6})
            for (int k : {1, n / 2}) {
                UfArith e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}, {"theory.euf.dyn_ack", "2"},
                           {"theory.euf.dyn_ack_threshold", "1"}},
                          true);
                Split s = sum_diamonds(e, n, k);
                s.name += std::string(", mode ") + mode;
                EXPECT_NE(interpolate_arith(e, s), nullptr) << s.name;
            }
}
