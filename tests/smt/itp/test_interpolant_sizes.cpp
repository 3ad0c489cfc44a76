// How small the interpolants of small families come out, beside their
// judgement by z3 (A implies I, I and B unsatisfiable, I over shared
// symbols): every interpolation system must give back at most the size the
// family needs, which cvc5 reaches on the same splits. Sizes count the
// distinct subterms of the interpolant.
#include <functional>

#include "itp_test_util.h"

using namespace itp_test;

namespace {

size_t distinct_subterms(const Term *t)
{
    std::set<const Term *> seen;
    for_each_subterm(t, [&](const Term *x) { seen.insert(x); });
    return seen.size();
}

struct SizeCase {
    std::string name;
    bool dyn_ack; // the dynamic Ackermann expansion, as for logics with functions
    std::function<Split(Env &)> make;
    size_t largest; // distinct subterms at most
};

// Diamonds x_i <= y_i <= x_(i+1) or x_i <= z_i <= x_(i+1), each step
// adding a little, closed by x_n < x_0: the first k in A. The paths sum up
// to x_0 + c <= x_k; B refutes x_0 <= x_k already, which is the interpolant
// without its constant.
Split size_lra_diamonds(Env &e, int n, int k)
{
    Arith r(e.tm, false);
    Split s{"real diamonds n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    auto x = [&](int i) { return r.var("x" + std::to_string(i)); };
    for (int i = 0; i < n; ++i) {
        const Term *y = r.var("y" + std::to_string(i)), *z = r.var("z" + std::to_string(i));
        const long step = 1 + i % 3;
        const Term *d = e.tm.make_or(e.tm.make_and(r.leq(r.lin({{1, x(i)}}, step), y), r.leq(y, x(i + 1))),
                                     e.tm.make_and(r.leq(r.lin({{1, x(i)}}, step), z), r.leq(z, x(i + 1))));
        (i < k ? s.a : s.b).push_back(d);
    }
    s.b.push_back(r.lt(x(n), x(0)));
    return s;
}

// Chains of equality diamonds from one start a, the last two ends told
// apart in B: the A half settles where its chain ends get to, a = x0_k and
// a = x1_k in substance, which a proof with many case splits over those two
// equalities states again and again.
Split size_euf_chains(Env &e, int chains, int n, int k)
{
    const drev::Type *u = e.tm.get_simple_type("U");
    auto c = [&](const std::string &name) { return e.tm.make_constant(e.tm.make_symbol(name, u)); };
    Split s{"equality chains " + std::to_string(chains) + "x" + std::to_string(n), {}, {}};
    for (int j = 0; j < chains; ++j)
        for (int i = 0; i < n; ++i) {
            const std::string at = std::to_string(j) + "_" + std::to_string(i);
            const Term *from = i == 0 ? c("a") : c("x" + at);
            const Term *to = c("x" + std::to_string(j) + "_" + std::to_string(i + 1));
            const Term *y = c("y" + at), *z = c("z" + at);
            const Term *d = e.tm.make_or(e.tm.make_and(e.tm.make_equal(from, y), e.tm.make_equal(y, to)),
                                         e.tm.make_and(e.tm.make_equal(from, z), e.tm.make_equal(z, to)));
            (i < k ? s.a : s.b).push_back(d);
        }
    const Term *apart = e.tm.get_false_term();
    for (int j = 0; j < chains; ++j) {
        const Term *p = c("x" + std::to_string(j) + "_" + std::to_string(n));
        const Term *q = c("x" + std::to_string((j + 1) % chains) + "_" + std::to_string(n));
        apart = e.tm.make_or(apart, e.tm.make_not(e.tm.make_equal(p, q)));
    }
    s.b.push_back(apart);
    return s;
}

// A inconsistent by itself (f(a) = b, f(a) != b through an equality), B
// consistent: the interpolant is false, whatever the proof also resolves on.
Split size_a_alone(Env &e)
{
    const drev::Type *u = e.tm.get_simple_type("U");
    auto c = [&](const std::string &name) { return e.tm.make_constant(e.tm.make_symbol(name, u)); };
    const drev::Symbol *f = e.tm.make_symbol("f", e.tm.make_function_type({u}, u));
    auto app = [&](const Term *x) {
        TermManager::TermVector args{x};
        return e.tm.make_uninterpreted_function(f, args);
    };
    Split s{"A alone inconsistent", {}, {}};
    s.a = {e.tm.make_equal(c("c1"), c("c2")), e.tm.make_equal(app(c("c1")), c("c3")),
           e.tm.make_not(e.tm.make_equal(app(c("c2")), c("c3")))};
    s.b = {e.tm.make_equal(c("c3"), app(c("c3"))), e.tm.make_equal(c("c2"), c("c4"))};
    return s;
}

// n + 1 pigeons x_i in 1..n, pairwise apart: the bounds of the first k in
// A, the others' bounds and the distinctness in B. B alone refutes nothing,
// A alone nothing; the lemmas over B's symbols whose A side is only the
// shared bounds hold as clauses of B, and the interpolant says no more than
// the bounds of the first k (the conjunction of A itself). Where each lemma
// took the theory's interpolant, a sum of its A part, pigeon 6 cut in
// halves gave 848 operators.
Split size_pigeons(Env &e, int n, int k)
{
    Arith r(e.tm, true);
    Split s{"pigeons n=" + std::to_string(n) + " k=" + std::to_string(k), {}, {}};
    TermManager::TermVector xs;
    for (int i = 0; i <= n; ++i) {
        const Term *x = r.var("x" + std::to_string(i));
        xs.push_back(x);
        (i < k ? s.a : s.b).push_back(e.tm.make_and(r.leq(r.num(1), x), r.leq(x, r.num(n))));
    }
    s.b.push_back(e.tm.make_pairwise_distinct(xs));
    return s;
}

} // namespace

TEST(InterpolantSizes, SmallFamiliesStayAsSmallAsTheyNeed)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    const std::vector<SizeCase> cases = {
        // (<= x0 x_k): the bound, the sum and two variables at most
        {"real diamonds", false, [](Env &e) { return size_lra_diamonds(e, 10, 5); }, 4},
        {"real diamonds, uneven", false, [](Env &e) { return size_lra_diamonds(e, 9, 3); }, 4},
        // the chain ends at the cut equal, over three constants (a third
        // equality, which the other two imply, may join them)
        {"equality chains", true, [](Env &e) { return size_euf_chains(e, 3, 5, 3); }, 8},
        {"A alone inconsistent", false, [](Env &e) { return size_a_alone(e); }, 1},
        // the bounds of A's pigeons: eight bounds over the four variables
        // and two numerals, and the seven conjunctions joining them
        {"pigeons", false, [](Env &e) { return size_pigeons(e, 6, 4); }, 21},
    };
    for (const SizeCase &c : cases)
        for (const char *mode : {"0", "1", "2"}) {
            std::unique_ptr<Env> e(c.dyn_ack ? new Env({{"interpolation", "true"},
                                                        {"dpll.interpolation_mode", mode},
                                                        {"theory.euf.dyn_ack", "2"},
                                                        {"theory.euf.dyn_ack_limit", "200"}})
                                             : new Env({{"interpolation", "true"}, {"dpll.interpolation_mode", mode}}));
            Env &fresh = *e;
            Split s = c.make(fresh);
            s.name = c.name + ", mode " + mode;
            auto [r, ga, gb] = solve_split(*fresh.env, *fresh.env->get_term_manager(), s);
            ASSERT_EQ(r, 0) << s.name;
            const Term *itp = interpolant_of(*fresh.env, ga, s.name);
            ASSERT_NE(itp, nullptr) << s.name;
            check_interpolant(*fresh.env->get_term_manager(), s, itp);
            EXPECT_LE(distinct_subterms(itp), c.largest)
                << s.name << ": " << script(fresh.env->get_term_manager(), {itp});
        }
}

namespace {

// Seven jobs of three tasks each on three machines, started at x_t >= 0,
// ending by a makespan x21 <= 36, one below the load of the busiest
// machine; A holds the bounds, the task orders within the jobs and four of
// the pairs on machine 0 kept apart, B the other pairs and the makespan.
// Every variable is shared. The refutation rests on some seven hundred
// lemmas over A's symbols with literals on both sides.
Split size_jobshop7(Env &e)
{
    Arith r(e.tm, true);
    const int dur[21] = {1, 9, 3, 3, 1, 4, 9, 4, 5, 5, 5, 9, 1, 9, 7, 1, 2, 3, 4, 2, 2};
    const int machine[21] = {1, 0, 2, 0, 1, 2, 1, 0, 2, 0, 1, 2, 0, 2, 1, 0, 1, 2, 2, 1, 0};
    auto x = [&](int i) { return r.var("x" + std::to_string(i)); };
    // x_s + d_s <= x_t
    auto before = [&](int s, int t) { return r.leq(r.lin({{1, x(s)}}, dur[s]), x(t)); };
    Split s{"jobshop 7", {}, {}};
    for (int t = 0; t < 21; ++t) {
        s.a.push_back(r.leq(r.num(0), x(t)));
        s.a.push_back(r.leq(r.lin({{1, x(t)}}, dur[t]), x(21)));
    }
    for (int j = 0; j < 7; ++j)
        for (int k = 0; k < 2; ++k) s.a.push_back(before(3 * j + k, 3 * j + k + 1));
    size_t apart = 0;
    for (int m = 0; m < 3; ++m)
        for (int p = 0; p < 21; ++p)
            for (int q = p + 1; q < 21; ++q) {
                if (machine[p] != m || machine[q] != m) continue;
                (apart++ < 4 ? s.a : s.b).push_back(e.tm.make_or(before(p, q), before(q, p)));
            }
    s.b.push_back(r.leq(x(21), r.num(36)));
    return s;
}

} // namespace

// A refutation of many lemmas over A's symbols: the interpolant drawn from
// the theory's interpolants of the lemmas comes from the refutation found
// again from its leaves, as the one that takes the lemmas as clauses of A
// does. From the search's own refutation it held 2,040 distinct subterms.
TEST(InterpolantSizes, ManyLemmasTakeTheTheoryInterpolantOfTheReducedRefutation)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    Env e({{"interpolation", "true"}});
    Split s = size_jobshop7(e);
    auto [r, ga, gb] = solve_split(*e.env, e.tm, s);
    ASSERT_EQ(r, 0);
    const Term *itp = interpolant_of(*e.env, ga, s.name);
    ASSERT_NE(itp, nullptr);
    check_interpolant(e.tm, s, itp);
    EXPECT_LE(distinct_subterms(itp), 1500u);
}
