// Interpolants of linear arithmetic over the rationals and the integers,
// through the environment's groups in the three interpolation systems. Two
// families: random clause sets over variables of which A and B share some, and
// structured ones (an unrolled counter cut at a step, the two halves of a
// job-shop schedule that misses its deadline). z3 judges every interpolant I:
// A and not I unsatisfiable, I and B unsatisfiable, I over shared symbols
// only (floor terms read as to_int, congruences as a mod that is zero).
#include <array>
#include <cctype>
#include <functional>
#include <regex>

#include "../../temp_dir.h"
#include "../../test_paths.h"
#include "itp_test_util.h"

using namespace itp_test;

namespace {

struct Problem {
    std::string name;
    std::vector<const Term *> a, b;
};

void check(Env &e, const Problem &p, const Term *itp)
{
    SCOPED_TRACE(p.name);
    check_interpolant(e.tm, p.a, p.b, itp);
}

// What a test asks of the interpolant of A besides its judgement.
using ItpCheck = std::function<void(Env &, const Problem &, const Term *)>;

// Solves A and B in two groups; when unsat (as z3 agrees), checks the
// interpolant of A (and gives it to also) and that of B (the roles
// exchanged). Returns the verdict. With lemmas_only the integer layer
// answers with its lemmas alone (no equality elimination, no internal
// search), so that cuts are made.
std::string run(const std::function<Problem(Arith &)> &make, bool ints, int mode, std::string *error = nullptr,
                bool lemmas_only = false, const ItpCheck &also = {})
{
    const std::string m = std::to_string(mode);
    std::unique_ptr<Env> env(lemmas_only ? new Env({{"interpolation", "true"},
                                                    {"dpll.interpolation_mode", m},
                                                    {"theory.la.laz_equality_elimination", "false"},
                                                    {"theory.la.laz_internal_branch_and_bound", "false"}})
                                         : new Env({{"interpolation", "true"}, {"dpll.interpolation_mode", m}}));
    Env &e = *env;
    Arith ar(e.tm, ints);
    Problem p = make(ar);
    int ga = e.env->create_itp_group(), gb = e.env->create_itp_group();
    e.env->set_itp_group(ga);
    for (const Term *f : p.a) e.env->assert_formula(f);
    e.env->set_itp_group(gb);
    for (const Term *f : p.b) e.env->assert_formula(f);
    const int r = e.env->solve();
    std::vector<const Term *> all = p.a;
    all.insert(all.end(), p.b.begin(), p.b.end());
    const std::string judged = z3_verdict(&e.tm, all);
    EXPECT_EQ(r == 0 ? "unsat" : r == 1 ? "sat" : "unknown", judged) << p.name;
    if (r != 0 || judged != "unsat") return judged;
    SCOPED_TRACE("mode " + std::to_string(mode));
    try {
        const Term *itp = e.env->get_interpolant({ga});
        check(e, p, itp);
        if (also) also(e, p, itp);
        check(e, Problem{p.name + " swapped", p.b, p.a}, e.env->get_interpolant({gb}));
    } catch (const std::exception &x) {
        if (error)
            *error = x.what();
        else
            ADD_FAILURE() << p.name << ": " << x.what();
    }
    return judged;
}

// Random clauses of one or two atoms: A over x0..x3, B over x2..x5.
Problem random_problem(Arith &ar, unsigned seed)
{
    std::mt19937 rng(seed);
    Problem p{"random seed " + std::to_string(seed), {}, {}};
    const Term *x[6];
    for (int i = 0; i < 6; ++i) x[i] = ar.var("x" + std::to_string(i));
    auto atom = [&](int lo) {
        const Term *u = x[lo + int(rng() % 4)], *v = x[lo + int(rng() % 4)];
        const long c1 = long(rng() % 5) - 2, c2 = long(rng() % 5) - 2, k = long(rng() % 9) - 4;
        const Term *s = ar.lin({{c1 == 0 ? 1 : c1, u}, {c2, v}}, 0);
        switch (rng() % 4) {
        case 0: return ar.leq(s, ar.num(k));
        case 1: return ar.lt(ar.num(k), s);
        // an equation as two bounds: equalities also reach the EUF solver
        case 2: return ar.tm.make_and(ar.leq(s, ar.num(k)), ar.leq(ar.num(k), s));
        default: return ar.tm.make_not(ar.leq(s, ar.num(k)));
        }
    };
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 5; ++i) {
            const Term *c = atom(side * 2);
            if (rng() % 3 == 0) c = ar.tm.make_or(c, atom(side * 2));
            (side ? p.b : p.a).push_back(c);
        }
    }
    return p;
}

// A counter from 0 that grows by 1 or 2 per step, never beyond 2n by step n:
// A holds the start and the first k steps, B the rest and x_n > 2n.
Problem counter(Arith &ar, int n, int k)
{
    Problem p{"counter n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto x = [&](int i) { return ar.var("c" + std::to_string(i)); };
    p.a.push_back(ar.eq(x(0), ar.num(0)));
    for (int i = 0; i < n; ++i) {
        auto &side = i < k ? p.a : p.b;
        const Term *one = ar.eq(x(i + 1), ar.lin({{1, x(i)}}, 1));
        const Term *two = ar.eq(x(i + 1), ar.lin({{1, x(i)}}, 2));
        side.push_back(ar.tm.make_or(one, two));
    }
    p.b.push_back(ar.lt(ar.num(2 * n), x(n)));
    return p;
}

// Three jobs of two tasks each on two machines; the first machine's tasks
// in A, the second machine's and the deadline in B.
Problem job_shop(Arith &ar, long deadline)
{
    Problem p{"job shop deadline " + std::to_string(deadline), {}, {}};
    const long dur[3][2] = {{2, 3}, {3, 1}, {2, 2}};
    auto s = [&](int j, int m) { return ar.var("s" + std::to_string(j) + std::to_string(m)); };
    for (int j = 0; j < 3; ++j) {
        p.a.push_back(ar.leq(ar.num(0), s(j, 0)));
        // task 0 before task 1 of every job: shared between the halves
        p.b.push_back(ar.leq(ar.lin({{1, s(j, 0)}}, dur[j][0]), s(j, 1)));
    }
    for (int m = 0; m < 2; ++m) {
        for (int i = 0; i < 3; ++i) {
            for (int j = i + 1; j < 3; ++j) {
                const Term *before = ar.leq(ar.lin({{1, s(i, m)}}, dur[i][m]), s(j, m));
                const Term *after = ar.leq(ar.lin({{1, s(j, m)}}, dur[j][m]), s(i, m));
                (m == 0 ? p.a : p.b).push_back(ar.tm.make_or(before, after));
            }
        }
    }
    for (int j = 0; j < 3; ++j) p.b.push_back(ar.leq(ar.lin({{1, s(j, 1)}}, dur[j][1]), ar.num(deadline)));
    return p;
}

} // namespace

TEST(LaInterpolants, RandomRationalAndIntegerProblemsInEveryMode)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (bool ints : {false, true}) {
        int unsat = 0;
        for (unsigned seed = 1; seed <= 40 && unsat < 8; ++seed) {
            for (int mode = 0; mode < 3; ++mode) {
                SCOPED_TRACE(ints ? "QF_LIA" : "QF_LRA");
                std::string v = run([&](Arith &ar) { return random_problem(ar, seed); }, ints, mode);
                if (v != "unsat") break;
                if (mode == 2) ++unsat;
            }
        }
        EXPECT_GE(unsat, 4) << "too few unsatisfiable instances to judge";
    }
}

TEST(LaInterpolants, UnrolledCountersAndJobShopHalves)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    for (bool ints : {false, true}) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(ints ? "QF_LIA" : "QF_LRA");
            for (int k = 1; k < 4; ++k)
                EXPECT_EQ(run([&](Arith &ar) { return counter(ar, 4, k); }, ints, mode), "unsat");
            EXPECT_EQ(run([&](Arith &ar) { return job_shop(ar, 7); }, ints, mode), "unsat");
        }
    }
}

// Conflicts that only the integers have: parities and residues through a
// shared variable, and bounds between which no multiple of a gcd lies.
TEST(LaInterpolants, IntegerParityResiduesAndGcdBounds)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    using Maker = std::function<Problem(Arith &)>;
    const std::vector<Maker> makers = {
        [](Arith &ar) {
            const Term *x = ar.var("x"), *a = ar.var("a"), *b = ar.var("b");
            return Problem{"x even in A, odd in B", {ar.eq(x, ar.lin({{2, a}}, 0))}, {ar.eq(x, ar.lin({{2, b}}, 1))}};
        },
        [](Arith &ar) {
            const Term *y = ar.var("y"), *a = ar.var("a"), *b = ar.var("b");
            return Problem{"y = 3a + 1 against y = 3b + 2", {ar.eq(y, ar.lin({{3, a}}, 1))},
                           {ar.eq(y, ar.lin({{3, b}}, 2))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a");
            return Problem{"x + y = 2a against x + y = 1",
                           {ar.eq(ar.lin({{1, x}, {1, y}}, 0), ar.lin({{2, a}}, 0))},
                           {ar.eq(ar.lin({{1, x}, {1, y}}, 0), ar.num(1))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *a = ar.var("a"), *b = ar.var("b");
            return Problem{"x = 2a, 1 <= x - 4b <= 1",
                           {ar.eq(x, ar.lin({{2, a}}, 0))},
                           {ar.leq(ar.num(1), ar.lin({{1, x}, {-4, b}}, 0)), ar.leq(ar.lin({{1, x}, {-4, b}}, 0), ar.num(1))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y");
            return Problem{"1 <= 2x - 2y <= 1 split", {ar.leq(ar.num(1), ar.lin({{2, x}, {-2, y}}, 0))},
                           {ar.leq(ar.lin({{2, x}, {-2, y}}, 0), ar.num(1))}};
        },
        [](Arith &ar) {
            const Term *x = ar.var("x"), *y = ar.var("y"), *z = ar.var("z");
            return Problem{"3x + 3y in [1, 2] through z",
                           {ar.eq(z, ar.lin({{3, x}, {3, y}}, 0))},
                           {ar.leq(ar.num(1), z), ar.leq(z, ar.num(2))}};
        },
        // the splits of B's disequalities make atoms of no group over B's
        // and the shared symbols
        [](Arith &ar) {
            Problem p{"four pigeons in three holes", {}, {}};
            const Term *x[4];
            for (int i = 0; i < 4; ++i) x[i] = ar.var("p" + std::to_string(i));
            for (int i = 0; i < 4; ++i) {
                auto &side = i < 2 ? p.a : p.b;
                side.push_back(ar.leq(ar.num(1), x[i]));
                side.push_back(ar.leq(x[i], ar.num(3)));
            }
            for (int i = 0; i < 4; ++i)
                for (int j = i + 1; j < 4; ++j) p.b.push_back(ar.tm.make_not(ar.eq(x[i], x[j])));
            return p;
        },
    };
    for (int mode = 0; mode < 3; ++mode)
        for (const Maker &m : makers) EXPECT_EQ(run(m, true, mode), "unsat");
}

// Cuts of the defining constraints under interpolation: the vertex x = y =
// 1/2 of A's x + y = 1 and B's x = y (as bounds) is refuted by the cut
// 2x = 1, over symbols both groups know, so the lemma on the cut is made; a
// third variable local to A keeps the groups apart. Each interpolant is
// judged by z3.
TEST(LaInterpolants, CutLemmasOverSharedSymbols)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    auto vertex = [](Arith &ar) {
        const Term *x = ar.var("x"), *y = ar.var("y"), *z = ar.var("z");
        const Term *s = ar.lin({{1, x}, {1, y}}, 0), *d = ar.lin({{1, x}, {-1, y}}, 0);
        return Problem{"x + y = 1 in A, x = y in B",
                       {ar.leq(s, ar.num(1)), ar.leq(ar.num(1), s), ar.leq(ar.lin({{1, z}, {1, x}}, 0), ar.num(3))},
                       {ar.leq(d, ar.num(0)), ar.leq(ar.num(0), d)}};
    };
    auto strips = [](Arith &ar) {
        const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a");
        const Term *s = ar.lin({{2, x}, {2, y}}, 0);
        return Problem{"2x + 2y = 2a + 1", {ar.leq(s, ar.lin({{2, a}}, 1)), ar.leq(ar.lin({{2, a}}, 1), s)},
                       {ar.leq(ar.num(0), ar.lin({{1, x}, {-1, y}}, 0))}};
    };
    for (int mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(run(vertex, true, mode, nullptr, true), "unsat");
        EXPECT_EQ(run(strips, true, mode, nullptr, true), "unsat");
    }
}

// Equalities of shared variables in A against a bound of their sum in B,
// the shape of a K-zeno check (the clocks equal to their copies at the
// loop's start, B past the bound): the interpolant is the bound that B
// contradicts, which fixes neither variable, not A's equalities given back.
// The refiners of the abstraction engines take the interpolants' atoms as
// predicates, and equalities order nothing: the heater's K-zeno check from
// x = 100000 (KorlixIc3.KzenoLtlOnTheHeaterFarFromItsConstants) went from
// two seconds to a minute. z3 judges each interpolant and finds a model of
// it where the first equality fails.
TEST(LaInterpolants, SharedEqualitiesOfAGiveTheBoundThatBContradicts)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    auto vars = [](Arith &ar) {
        return std::array<const Term *, 4>{ar.var("t"), ar.var("T"), ar.var("f"), ar.var("F")};
    };
    const std::vector<std::function<Problem(Arith &)>> makers = {
        [&](Arith &ar) {
            auto [t, T, f, F] = vars(ar);
            return Problem{"t = T in A, T < t in B", {ar.eq(t, T)}, {ar.lt(T, t)}};
        },
        [&](Arith &ar) {
            auto [t, T, f, F] = vars(ar);
            return Problem{"t = T and f = F in A, T + F < t + f in B",
                           {ar.eq(t, T), ar.eq(f, F)},
                           {ar.lt(ar.lin({{1, T}, {1, F}}, 0), ar.lin({{1, t}, {1, f}}, 0))}};
        },
        [&](Arith &ar) {
            auto [t, T, f, F] = vars(ar);
            return Problem{"t = T and f <= F in A, T + F < t + f in B",
                           {ar.eq(t, T), ar.leq(f, F)},
                           {ar.lt(ar.lin({{1, T}, {1, F}}, 0), ar.lin({{1, t}, {1, f}}, 0))}};
        },
    };
    const ItpCheck weaker = [](Env &e, const Problem &p, const Term *itp) {
        const Term *first = p.a.front();
        EXPECT_EQ(z3_verdict(&e.tm, {itp, e.tm.make_not(first)}), "sat")
            << p.name << ": the interpolant implies " << e.tm.term_to_string(first) << "\n" << script(&e.tm, {itp});
    };
    for (bool ints : {false, true})
        for (int mode = 0; mode < 3; ++mode)
            for (const auto &m : makers) EXPECT_EQ(run(m, ints, mode, nullptr, false, weaker), "unsat");
}

// Arithmetic with uninterpreted functions: the equality of an A term and a B
// term that arithmetic derives reaches the functions through an interface
// equality mixing both sides, which the arithmetic proof is split at.
TEST(LaInterpolants, MixedWithUninterpretedFunctions)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    using Maker = std::function<Problem(Arith &)>;
    auto fun = [](Arith &ar, const std::string &n) {
        const drev::Type *r = ar.ints ? ar.tm.get_int_type() : ar.tm.get_real_type();
        return ar.tm.make_symbol(n, ar.tm.make_function_type({r}, r));
    };
    auto app = [](Arith &ar, const drev::Symbol *f, const Term *x) {
        TermManager::TermVector args{x};
        return ar.tm.make_uninterpreted_function(f, args);
    };
    const std::vector<Maker> makers = {
        [&](Arith &ar) {
            const Term *a = ar.var("a"), *b = ar.var("b"), *t = ar.var("t"), *c = ar.var("c");
            const drev::Symbol *f = fun(ar, "f");
            return Problem{"a = t = b by bounds, f(a) = c, f(b) != c",
                           {ar.leq(a, t), ar.leq(t, a), ar.eq(app(ar, f, a), c)},
                           {ar.leq(b, t), ar.leq(t, b), ar.tm.make_not(ar.eq(app(ar, f, b), c))}};
        },
        [&](Arith &ar) {
            const Term *a = ar.var("a"), *b = ar.var("b"), *t = ar.var("t"), *c = ar.var("c");
            const drev::Symbol *f = fun(ar, "f");
            return Problem{"a = t + 1, b - 1 = t, f(a) > c, f(b) <= c",
                           {ar.eq(a, ar.lin({{1, t}}, 1)), ar.lt(c, app(ar, f, a))},
                           {ar.eq(ar.lin({{1, b}}, -1), t), ar.leq(app(ar, f, b), c)}};
        },
    };
    for (bool ints : {false, true})
        for (int mode = 0; mode < 3; ++mode)
            for (const Maker &m : makers) {
                SCOPED_TRACE(ints ? "QF_UFLIA" : "QF_UFLRA");
                EXPECT_EQ(run(m, ints, mode), "unsat");
            }
}

// A and B together imply a = b, but A bounds a by different shared terms in
// the two cases of the split (from below by one, from above by another), so
// that neither side implies an equality with one shared term; B supplies the
// missing half. The conflicts reach the functions through the equality.
TEST(LaInterpolants, MixedSplitsOverDifferentSharedTerms)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    using Maker = std::function<Problem(Arith &)>;
    auto app = [](Arith &ar, const std::string &n, const Term *x) {
        const drev::Type *r = ar.ints ? ar.tm.get_int_type() : ar.tm.get_real_type();
        TermManager::TermVector args{x};
        return ar.tm.make_uninterpreted_function(ar.tm.make_symbol(n, ar.tm.make_function_type({r}, r)), args);
    };
    const std::vector<Maker> makers = {
        [&](Arith &ar) {
            const Term *a = ar.var("a"), *b = ar.var("b"), *u = ar.var("u"), *v = ar.var("v"), *c = ar.var("c");
            return Problem{"u <= a <= v, u <= b <= v, v <= u, f(a) != f(b)",
                           {ar.leq(u, a), ar.leq(a, v), ar.eq(app(ar, "f", a), c)},
                           {ar.leq(u, b), ar.leq(b, v), ar.leq(v, u), ar.tm.make_not(ar.eq(app(ar, "f", b), c))}};
        },
        [&](Arith &ar) {
            const Term *a = ar.var("a"), *b = ar.var("b"), *u = ar.var("u"), *v = ar.var("v"), *c = ar.var("c");
            return Problem{"u <= a <= v, v <= b <= u, f(a) = c, f(b) != c",
                           {ar.leq(u, a), ar.leq(a, v), ar.eq(app(ar, "f", a), c)},
                           {ar.leq(v, b), ar.leq(b, u), ar.tm.make_not(ar.eq(app(ar, "f", b), c))}};
        },
        [&](Arith &ar) {
            const Term *a = ar.var("a"), *b = ar.var("b"), *u = ar.var("u"), *v = ar.var("v"), *c = ar.var("c");
            return Problem{"u + 1 <= a <= v - 1, v - 1 <= b <= u + 1, f(a) != c, f(b) = c",
                           {ar.leq(ar.lin({{1, u}}, 1), a), ar.leq(a, ar.lin({{1, v}}, -1)),
                            ar.tm.make_not(ar.eq(app(ar, "f", a), c))},
                           {ar.leq(ar.lin({{1, v}}, -1), b), ar.leq(b, ar.lin({{1, u}}, 1)),
                            ar.eq(app(ar, "f", b), c)}};
        },
        [&](Arith &ar) {
            // the bounds of a through sums of shared terms
            const Term *a = ar.var("a"), *b = ar.var("b"), *u = ar.var("u"), *v = ar.var("v"), *w = ar.var("w");
            const Term *c = ar.var("c");
            return Problem{"u + w <= a <= v + 2w, u + w <= b <= v + 2w, v + w <= u, g(a) = c < g(b)",
                           {ar.leq(ar.lin({{1, u}, {1, w}}, 0), a), ar.leq(a, ar.lin({{1, v}, {2, w}}, 0)),
                            ar.eq(app(ar, "g", a), c)},
                           {ar.leq(ar.lin({{1, u}, {1, w}}, 0), b), ar.leq(b, ar.lin({{1, v}, {2, w}}, 0)),
                            ar.leq(ar.lin({{1, v}, {1, w}}, 0), u), ar.lt(c, app(ar, "g", b))}};
        },
        [&](Arith &ar) {
            // strict bounds of B on the shared terms, the ranges of a and b
            // meeting in one point only through them
            const Term *a = ar.var("a"), *b = ar.var("b"), *u = ar.var("u"), *v = ar.var("v"), *c = ar.var("c");
            return Problem{"u <= a <= v, u <= b <= v, v - u <= 0 by way of B's w",
                           {ar.leq(u, a), ar.leq(a, v), ar.eq(app(ar, "f", a), c)},
                           {ar.leq(u, b), ar.leq(b, v), ar.leq(v, ar.var("w")), ar.leq(ar.var("w"), u),
                            ar.tm.make_not(ar.eq(app(ar, "f", b), c))}};
        },
    };
    for (bool ints : {false, true})
        for (int mode = 0; mode < 3; ++mode)
            for (const Maker &m : makers) {
                SCOPED_TRACE(ints ? "QF_UFLIA" : "QF_UFLRA");
                EXPECT_EQ(run(m, ints, mode), "unsat");
            }
    // halves of a's double: over the reals the cut term is (u + w)/2; over
    // the integers no linear term cuts the equality, which is said
    const Maker halves = [&](Arith &ar) {
        const Term *a = ar.var("a"), *b = ar.var("b"), *u = ar.var("u"), *w = ar.var("w"), *c = ar.var("c");
        const Term *s = ar.lin({{1, u}, {1, w}}, 0);
        return Problem{"2a = u + w = 2b, g(a) = c < g(b)",
                       {ar.leq(s, ar.lin({{2, a}}, 0)), ar.leq(ar.lin({{2, a}}, 0), s), ar.eq(app(ar, "g", a), c)},
                       {ar.leq(s, ar.lin({{2, b}}, 0)), ar.leq(ar.lin({{2, b}}, 0), s), ar.lt(c, app(ar, "g", b))}};
    };
    for (int mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(run(halves, false, mode), "unsat");
        std::string error;
        EXPECT_EQ(run(halves, true, mode, &error), "unsat");
        EXPECT_EQ(error, "no integer term cuts the AB-mixed equality");
    }
}

// Random clauses over arithmetic and a shared function: A relates its a's,
// the shared t's and f of them, B its b's likewise, so that conflicts pass
// through equalities between an a and a b. Every interpolant given is
// judged.
TEST(LaInterpolants, RandomMixedWithUninterpretedFunctions)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    int judged = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        auto make = [seed](Arith &ar) {
            std::mt19937 rng(seed);
            Problem p{"random UF seed " + std::to_string(seed), {}, {}};
            const drev::Type *r = ar.tm.get_real_type();
            const drev::Symbol *f = ar.tm.make_symbol("f", ar.tm.make_function_type({r}, r));
            auto app = [&](const Term *x) {
                TermManager::TermVector args{x};
                return ar.tm.make_uninterpreted_function(f, args);
            };
            const Term *t[2] = {ar.var("t0"), ar.var("t1")};
            for (int side = 0; side < 2; ++side) {
                const std::string n = side ? "b" : "a";
                const Term *v[2] = {ar.var(n + "0"), ar.var(n + "1")};
                auto term = [&]() -> const Term * {
                    switch (rng() % 3) {
                    case 0: return v[rng() % 2];
                    case 1: return t[rng() % 2];
                    default: return app(v[rng() % 2]);
                    }
                };
                for (int i = 0; i < 4; ++i) {
                    const Term *x = term(), *y = term();
                    const long k = long(rng() % 3) - 1;
                    const Term *c = rng() % 2 ? ar.leq(x, ar.lin({{1, y}}, k)) : ar.eq(x, ar.lin({{1, y}}, k));
                    if (rng() % 3 == 0) c = ar.tm.make_or(c, ar.lt(ar.lin({{1, term()}}, k), term()));
                    (side ? p.b : p.a).push_back(c);
                }
            }
            return p;
        };
        for (int mode = 0; mode < 3; ++mode) {
            if (run(make, false, mode) != "unsat") break;
            ++judged;
        }
    }
    EXPECT_GE(judged, 20) << "too few interpolants judged";
}

// The same through smtlib-solve: an LRA and an LIA script with two groups;
// z3 judges the printed interpolants.
TEST(LaInterpolants, SmtLibScriptsAnswerGetInterpolant)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const std::string dir = test_util::test_scratch_dir();
    struct Case {
        const char *sort, *decls, *a, *b;
    };
    const Case cases[] = {
        {"Real", "(declare-fun x () Real)(declare-fun y () Real)(declare-fun a () Real)(declare-fun b () Real)",
         "(assert (! (<= x a) :interpolation-group A))(assert (! (< a (- y 1)) :interpolation-group A))",
         "(assert (! (<= y b) :interpolation-group B))(assert (! (< b x) :interpolation-group B))"},
        {"Int", "(declare-fun x () Int)(declare-fun a () Int)(declare-fun b () Int)",
         "(assert (! (= x (* 2 a)) :interpolation-group A))",
         "(assert (! (= x (+ (* 4 b) 1)) :interpolation-group B))"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sort);
        const std::string path = dir + "/la_itp" + std::to_string(n++) + ".smt2";
        std::ofstream(path) << "(set-option :produce-interpolants true)\n"
                            << c.decls << "\n"
                            << c.a << "\n"
                            << c.b << "\n(check-sat)\n(get-interpolant (A))\n(get-interpolant (B))\n";
        const std::vector<std::string> lines = output_lines(test_util::bin_dir() + "/smtlib-solve " + path);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "unsat");
        auto strip = [](std::string s) {
            // the assertions without their group annotations
            s = std::regex_replace(s, std::regex(R"(\(! )"), "");
            return std::regex_replace(s, std::regex(R"( :interpolation-group [AB]\))"), "");
        };
        const std::string a = strip(c.a), b = strip(c.b);
        auto z3 = [&](const std::string &body) {
            for (const std::string &l : drev::test::run_z3(for_z3(std::string(c.decls) + body + "(check-sat)\n")))
                if (l == "sat" || l == "unsat") return l;
            return std::string("no answer");
        };
        for (int side = 0; side < 2; ++side) {
            const std::string &itp = lines[size_t(1 + side)];
            const std::string &mine = side ? b : a, &theirs = side ? a : b;
            EXPECT_EQ(z3(mine + "(assert (not " + itp + "))\n"), "unsat") << itp;
            EXPECT_EQ(z3(theirs + "(assert " + itp + ")\n"), "unsat") << itp;
            EXPECT_EQ(itp.find(side ? " b" : " a"), std::string::npos) << "a local symbol in " << itp;
        }
    }
}

// Applications in a printed term, each let-bound term counted once and the
// let itself as one; numerals such as (- 5) are no applications.
static size_t printed_size(const std::string &text)
{
    struct Node {
        std::string atom;
        std::vector<Node> items;
    };
    std::vector<Node> stack(1);
    const std::regex token(R"(\(|\)|[^\s()]+)");
    for (std::sregex_iterator it(text.begin(), text.end(), token), end; it != end; ++it) {
        if (it->str() == "(") {
            stack.emplace_back();
        } else if (it->str() == ")" && stack.size() > 1) {
            Node done = std::move(stack.back());
            stack.pop_back();
            stack.back().items.push_back(std::move(done));
        } else {
            stack.back().items.push_back(Node{it->str(), {}});
        }
    }
    std::function<size_t(const Node &)> count = [&](const Node &t) -> size_t {
        if (t.items.empty()) return 0;
        const std::string &head = t.items[0].atom;
        size_t n = 1;
        if (head == "let" && t.items.size() == 3) {
            for (const Node &binding : t.items[1].items)
                if (binding.items.size() == 2) n += count(binding.items[1]);
            return n + count(t.items[2]);
        }
        if (head == "-" && t.items.size() == 2 && !t.items[1].atom.empty() &&
            std::isdigit(static_cast<unsigned char>(t.items[1].atom[0])))
            return 0;
        for (size_t i = 1; i < t.items.size(); ++i) n += count(t.items[i]);
        return n;
    };
    size_t n = 0;
    for (const Node &t : stack[0].items) n += count(t);
    return n;
}

// Where every symbol of B occurs in A, not B is an interpolant, and where
// every symbol of A occurs in B, A is one: get-interpolant answers the
// smaller of such a side and the refutation's interpolant. Three variables
// that take 0 or 10 (A, with w beside them, which B does not know) never
// sum to 15 (B): the refutation cases over the bounds of the sum (six
// inequalities under a negation, nine applications printed) where not B is
// one negated equation; asked for B's interpolant, it splits the equation
// in two bounds where the equation itself is one. Each answer has at most
// the size of the side's. Under an assumption the formulas need not be
// unsatisfiable: B holds only where p does, A does not imply not B (p
// false satisfies both), and the refutation's interpolant stays. z3
// judges every answer (the assumption taken with the other side); none
// names w.
TEST(LaInterpolants, SidesWhoseSymbolsAreAllSharedAreInterpolants)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const std::string decls = "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
                              "(declare-fun w () Int)(declare-fun p () Bool)";
    const std::vector<std::string> values{"(or (= x 0) (= x 10))", "(or (= y 0) (= y 10))", "(or (= z 0) (= z 10))"};
    struct Case {
        const char *name;
        std::vector<std::string> a, b;
        const char *check, *assumed;
        // the side's interpolant for A and for B, where it is the smaller
        const char *side_interpolant[2];
    };
    const Case cases[] = {
        {"check-sat", {"(or (= w x) (= w y))"}, {"(= (+ x y z) 15)"}, "(check-sat)", "", {"(not (= (+ x y z) 15))",
                                                                                           "(= (+ x y z) 15)"}},
        {"check-sat-assuming", {"(or p (= w x))"}, {"(=> p (= (+ x y z) 15))"}, "(check-sat-assuming (p))", "p",
         {nullptr, nullptr}},
    };
    auto asserted = [](const std::vector<std::string> &fs, const char *group) {
        std::string out;
        for (const std::string &f : fs)
            out += group ? "(assert (! " + f + " :interpolation-group " + group + "))\n" : "(assert " + f + ")\n";
        return out;
    };
    auto z3 = [&](const std::string &body) {
        for (const std::string &l : drev::test::run_z3("(set-logic QF_LIA)\n" + decls + body + "(check-sat)\n"))
            if (l == "sat" || l == "unsat") return l;
        return std::string("no answer");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> a = values;
        a.insert(a.end(), c.a.begin(), c.a.end());
        const std::string path = test_util::test_scratch_dir() + "/shared_sides.smt2";
        std::ofstream(path) << "(set-option :produce-interpolants true)\n(set-logic QF_LIA)\n"
                            << decls << "\n"
                            << asserted(a, "A") << asserted(c.b, "B") << c.check
                            << "\n(get-interpolant (A))\n(get-interpolant (B))\n";
        const std::vector<std::string> lines = output_lines(test_util::bin_dir() + "/smtlib-solve " + path);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "unsat");
        const std::string assumed = *c.assumed ? std::string("(assert ") + c.assumed + ")\n" : "";
        for (size_t k = 0; k < 2; ++k) {
            SCOPED_TRACE(k ? "interpolant of B" : "interpolant of A");
            const std::vector<std::string> &mine = k ? c.b : a, &theirs = k ? a : c.b;
            const std::string &itp = lines[1 + k];
            EXPECT_EQ(z3(asserted(mine, nullptr) + "(assert (not " + itp + "))\n"), "unsat") << itp;
            EXPECT_EQ(z3(asserted(theirs, nullptr) + assumed + "(assert " + itp + ")\n"), "unsat") << itp;
            EXPECT_FALSE(std::regex_search(itp, std::regex(R"(\bw\b)"))) << "a local symbol in " << itp;
            if (const char *side = c.side_interpolant[k]) {
                EXPECT_LE(printed_size(itp), printed_size(side)) << itp;
            }
        }
    }
}

// Lot sizing in the style of a MIPLIB relaxation, cut under its optimum:
// per period two setup bits choose a cost among four constants and the
// production that setup allows, stock carries demand across the periods,
// and the total cost is bounded. A holds the setups, B the balances and the
// bound. Under proofs the row conflicts once named the bounds in force
// (c = 70) where the search without proofs names weaker asserted ones
// (c >= 40, true at a lower level): twelve periods took over half a minute
// and now take a few seconds, under the time limit below. z3 judges the
// interpolant of eight periods (that of twelve is too large for it to
// judge quickly); neither names a setup bit.
TEST(LaInterpolants, LotSizingRelaxationsUnderTheirOptimum)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    struct Case {
        int periods, bound;
        std::vector<std::array<int, 4>> costs;
        std::vector<int> demand;
        bool judged;
    };
    const Case cases[] = {
        {8, 440,
         {{0, 80, 100, 110}, {0, 40, 70, 110}, {0, 10, 20, 80}, {0, 10, 70, 110}, {0, 40, 50, 80},
          {0, 20, 60, 100}, {0, 10, 100, 110}, {0, 10, 90, 110}},
         {14, 28, 37, 35, 34, 12, 18, 13},
         true},
        {12, 686,
         {{0, 40, 70, 110}, {0, 10, 20, 80}, {0, 10, 70, 110}, {0, 40, 50, 80}, {0, 20, 60, 100},
          {0, 10, 100, 110}, {0, 10, 90, 110}, {0, 40, 70, 110}, {0, 10, 40, 90}, {0, 80, 90, 110},
          {0, 40, 60, 110}, {0, 40, 80, 110}},
         {14, 28, 37, 35, 34, 12, 18, 13, 25, 34, 24, 25},
         false},
    };
    const int capacity[4] = {0, 30, 60, 90};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.periods);
        std::ostringstream decls, a, b, total;
        for (int i = 0; i < c.periods; ++i) {
            const std::string n = std::to_string(i);
            decls << "(declare-fun c" << n << " () Real)(declare-fun p" << n << " () Real)(declare-fun s" << n
                  << " () Real)(declare-fun u" << n << " () Bool)(declare-fun v" << n << " () Bool)\n";
            for (int k = 0; k < 4; ++k) {
                a << "(=> (and " << (k & 1 ? "" : "(not ") << "u" << n << (k & 1 ? "" : ")") << " "
                  << (k & 2 ? "" : "(not ") << "v" << n << (k & 2 ? "" : ")") << ") (and (= c" << n << " "
                  << c.costs[size_t(i)][size_t(k)] << ") (<= p" << n << " " << capacity[k] << ")))\n";
            }
            a << "(and (>= p" << n << " 0) (>= s" << n << " 0) (<= s" << n << " 100))\n";
            b << "(= (+ " << (i ? "s" + std::to_string(i - 1) : std::string("0")) << " p" << n << ") (+ s" << n
              << " " << c.demand[size_t(i)] << "))\n";
            total << " c" << n;
        }
        for (int i = 0; i < c.periods; ++i) total << " (* 2 s" << i << ")";
        for (int i = 0; i < c.periods; ++i) total << " p" << i;
        b << "(<= (+" << total.str() << ") " << c.bound << ")\n";
        auto asserted = [](const std::string &formulas, const char *group) {
            std::istringstream in(formulas);
            std::string out, f;
            while (std::getline(in, f))
                out += group ? "(assert (! " + f + " :interpolation-group " + group + "))\n" : "(assert " + f + ")\n";
            return out;
        };
        const std::string path = test_util::test_scratch_dir() + "/lot_sizing" + std::to_string(c.periods) + ".smt2";
        std::ofstream(path) << "(set-option :produce-interpolants true)\n(set-logic QF_LRA)\n"
                            << decls.str() << asserted(a.str(), "A") << asserted(b.str(), "B")
                            << "(check-sat)\n(get-interpolant (A))\n";
        // the interpolant is a single long line
        std::string out;
        if (FILE *p = popen(("timeout 15 " + test_util::bin_dir() + "/smtlib-solve " + path).c_str(), "r")) {
            char buf[1 << 16];
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
            pclose(p);
        }
        std::istringstream lines(out);
        std::string verdict, itp;
        std::getline(lines, verdict);
        std::getline(lines, itp);
        ASSERT_EQ(verdict, "unsat") << "no answer within the time limit";
        ASSERT_FALSE(itp.empty());
        ASSERT_EQ(itp.rfind("(error", 0), std::string::npos) << itp;
        // scanned by hand: the regex engine recurses along the text, and the
        // long interpolant runs to megabytes
        auto names_setup_bit = [](const std::string &t) {
            for (size_t i = 1; i + 1 < t.size(); ++i) {
                if ((t[i] != 'u' && t[i] != 'v') || (t[i - 1] != ' ' && t[i - 1] != '(')) continue;
                size_t j = i + 1;
                while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
                if (j > i + 1 && (j == t.size() || t[j] == ' ' || t[j] == ')')) return true;
            }
            return false;
        };
        EXPECT_FALSE(names_setup_bit(itp)) << "a setup bit in the interpolant";
        if (!c.judged) continue;
        auto z3 = [&](const std::string &body) {
            for (const std::string &l :
                 drev::test::run_z3("(set-logic QF_LRA)\n" + decls.str() + body + "(check-sat)\n"))
                if (l == "sat" || l == "unsat") return l;
            return std::string("no answer");
        };
        EXPECT_EQ(z3(asserted(a.str(), nullptr) + "(assert (not " + itp + "))\n"), "unsat");
        EXPECT_EQ(z3(asserted(b.str(), nullptr) + "(assert " + itp + ")\n"), "unsat");
    }
}

// A knapsack cut in halves: B opens facilities (a bit each) within a budget
// and fixes each facility's capacity variable t at minus its capacity when
// open, at 0 when closed; A ships at most the capacities and asks for more
// than the budget (capacity and cost are equal, so no choice suffices). The
// search refutes one set of closed facilities after another, each by a
// theory lemma whose A part sums the capacities of a different set, and the
// theory's interpolants of those lemmas were as many new inequalities over
// several t (hundreds here, thousands on a MIPLIB relaxation). The lemmas
// are over A's symbols: the interpolant is now built over the bounds of
// single variables that the formulas hold. z3 judges it. (The other way
// round the lemmas name A's shipments, which B does not know, and the
// theory's interpolants stay: z3 answers unknown on those.)
TEST(LaInterpolants, KnapsackHalvesGetInterpolantsOverTheirOwnBounds)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const std::vector<long> sizes = {13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61, 67};
    const long budget = 200;
    for (const char *mode : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("mode ") + mode);
        Env e({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}});
        Arith ar(e.tm, false);
        TermManager &tm = e.tm;
        Problem p{"knapsack", {}, {}};
        const Term *shipped = ar.num(0), *spent = ar.num(0);
        for (size_t k = 0; k < sizes.size(); ++k) {
            const std::string n = std::to_string(k);
            const Term *t = ar.var("t" + n), *x = ar.var("x" + n), *s = ar.var("s" + n);
            const Term *open = e.var("open" + n);
            p.a.push_back(ar.leq(ar.num(0), x));
            p.a.push_back(ar.leq(ar.lin({{1, x}, {1, t}}, 0), ar.num(0)));
            p.a.push_back(ar.leq(ar.num(-sizes[k]), t));
            shipped = tm.make_plus(shipped, x);
            p.b.push_back(
                tm.make_or(tm.make_not(open), tm.make_and(ar.eq(t, ar.num(-sizes[k])), ar.eq(s, ar.num(sizes[k])))));
            p.b.push_back(tm.make_or(open, tm.make_and(ar.eq(t, ar.num(0)), ar.eq(s, ar.num(0)))));
            spent = tm.make_plus(spent, s);
        }
        p.a.push_back(ar.leq(ar.num(budget + 1), shipped));
        p.b.push_back(ar.leq(spent, ar.num(budget)));
        int ga = e.env->create_itp_group(), gb = e.env->create_itp_group();
        e.env->set_itp_group(ga);
        for (const Term *f : p.a) e.env->assert_formula(f);
        e.env->set_itp_group(gb);
        for (const Term *f : p.b) e.env->assert_formula(f);
        ASSERT_EQ(e.env->solve(), 0);
        const Term *itp = interpolant_of(*e.env, ga, p.name);
        ASSERT_NE(itp, nullptr);
        check(e, p, itp);
        // no atom relates two variables
        for_each_subterm(itp, [&](const Term *u) {
            if (u->get_arity() == 0 || u->get_type() != tm.get_bool_type()) return;
            bool arith = false;
            for (uint64_t i = 0; i < u->get_arity(); ++i) arith |= u->get_arg(i)->get_type() != tm.get_bool_type();
            if (!arith) return;
            std::set<const drev::Symbol *> vars;
            symbols_of(&tm, u, vars);
            EXPECT_LE(vars.size(), 1u) << "a new inequality " << tm.term_to_string(u);
        });
    }
}
