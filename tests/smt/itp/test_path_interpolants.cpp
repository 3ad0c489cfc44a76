// The interpolants of the cuts of one refutation, asked one cut after the
// other as the abstraction refiners do (the steps of a path, each in its own
// group, the first k steps on A's side). A theory lemma whose sides do not
// change from one cut to the next keeps its theory interpolant, which is not
// made again: over all cuts of a path each lemma local to a step is made at
// most twice (with its step on B's side, then on A's), where making every
// lemma at every cut cost the number of cuts times the lemmas (on the
// path below, 72 theory interpolants where 23 are made now). The
// interpolants must be those of the cut asked alone, in an environment of
// its own over the same term manager: the same terms. z3 judges each.
#include <functional>

#include "itp_test_util.h"
#include "smt/itp/interpolator.h"

using namespace itp_test;

namespace {

// Steps 0 .. n-1 of a path and a last group: step i chooses p_i or q_i,
// where p_i contradicts itself in its own theory (a lemma local to the
// step) and q_i moves the path one step on; the path cannot end where the
// last group puts it. Every refutation refutes each p_i and sums the moves.
struct PathProblem {
    std::string name;
    std::vector<std::vector<const Term *>> groups;
};

using PathMaker = std::function<PathProblem(TermManager &, int n)>;

const Term *boolean(TermManager &tm, const std::string &name)
{
    return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
}

// x_(i+1) = x_i + 1 from x_0 = 0, and x_n > n; p_i bounds y_i + z_i by 2
// from below and above apart.
PathProblem arithmetic_path(TermManager &tm, int n, bool ints)
{
    Arith r(tm, ints);
    PathProblem p{ints ? "integer steps" : "real steps", {}};
    auto x = [&](int i) { return r.var("x" + std::to_string(i)); };
    for (int i = 0; i < n; ++i) {
        const std::string at = std::to_string(i);
        const Term *pi = boolean(tm, "p" + at), *qi = boolean(tm, "q" + at);
        const Term *y = r.var("y" + at), *z = r.var("z" + at);
        const Term *stuck = tm.make_and(tm.make_and(r.leq(r.num(3), y), r.leq(r.num(0), z)),
                                        r.leq(r.lin({{1, y}, {1, z}}, 0), r.num(2)));
        std::vector<const Term *> g{tm.make_or(pi, qi), tm.make_or(tm.make_not(pi), stuck),
                                    tm.make_or(tm.make_not(qi), r.eq(x(i + 1), r.lin({{1, x(i)}}, 1)))};
        if (i == 0) g.push_back(r.eq(x(0), r.num(0)));
        p.groups.push_back(g);
    }
    p.groups.push_back({r.lt(r.num(n), x(n))});
    return p;
}

// c_(i+1) = g(c_i), and c_n is not g applied n times to c_0; p_i makes a_i
// and b_i equal and f(a_i) and f(b_i) apart.
PathProblem equality_path(TermManager &tm, int n)
{
    const drev::Type *u = tm.get_simple_type("U");
    const drev::Symbol *f = tm.make_symbol("f", tm.make_function_type({u}, u));
    const drev::Symbol *g = tm.make_symbol("g", tm.make_function_type({u}, u));
    auto c = [&](const std::string &name) { return tm.make_constant(tm.make_symbol(name, u)); };
    auto app = [&](const drev::Symbol *h, const Term *x) {
        TermManager::TermVector args{x};
        return tm.make_uninterpreted_function(h, args);
    };
    PathProblem p{"equality steps", {}};
    for (int i = 0; i < n; ++i) {
        const std::string at = std::to_string(i);
        const Term *pi = boolean(tm, "p" + at), *qi = boolean(tm, "q" + at);
        const Term *a = c("a" + at), *b = c("b" + at);
        const Term *stuck = tm.make_and(tm.make_equal(a, b), tm.make_not(tm.make_equal(app(f, a), app(f, b))));
        const Term *step = tm.make_equal(c("c" + std::to_string(i + 1)), app(g, c("c" + at)));
        p.groups.push_back({tm.make_or(pi, qi), tm.make_or(tm.make_not(pi), stuck), tm.make_or(tm.make_not(qi), step)});
    }
    const Term *t = c("c0");
    for (int i = 0; i < n; ++i) t = app(g, t);
    p.groups.push_back({tm.make_not(tm.make_equal(c("c" + std::to_string(n)), t))});
    return p;
}

// The problem's groups asserted in env, in order; the groups made.
std::vector<int> assert_path(drev::Environment &env, const PathProblem &p)
{
    std::vector<int> ids;
    for (const auto &g : p.groups) {
        ids.push_back(env.create_itp_group());
        env.set_itp_group(ids.back());
        for (const Term *f : g) env.assert_formula(f);
    }
    return ids;
}

drev::Configuration path_config(int mode)
{
    return make_config({{"interpolation", "true"}, {"dpll.interpolation_mode", std::to_string(mode)}});
}

} // namespace

TEST(PathInterpolants, LemmasOfUnchangedSidesAreNotInterpolatedAgain)
{
    constexpr int n = 8;
    const std::vector<PathMaker> makers = {
        [](TermManager &tm, int k) { return arithmetic_path(tm, k, false); },
        [](TermManager &tm, int k) { return arithmetic_path(tm, k, true); },
        [](TermManager &tm, int k) { return equality_path(tm, k); },
    };
    for (const PathMaker &make : makers)
        for (int mode = 0; mode < 3; ++mode) {
            drev::Configuration config = path_config(mode);
            drev::Environment env(config);
            TermManager &tm = *env.get_term_manager();
            const PathProblem p = make(tm, n);
            SCOPED_TRACE(p.name + ", mode " + std::to_string(mode));
            const std::vector<int> ids = assert_path(env, p);
            std::vector<const Term *> all;
            for (const auto &g : p.groups) all.insert(all.end(), g.begin(), g.end());
            ASSERT_EQ(z3_verdict(&tm, all), "unsat");
            ASSERT_EQ(env.solve(), 0);

            InterpolantQueries judged;
            std::vector<const Term *> itps;
            std::vector<int> a;
            size_t made_first = 0;
            for (int k = 0; k < n; ++k) {
                a.push_back(ids[k]);
                itps.push_back(env.get_interpolant(a));
                ASSERT_NE(env.lemma_interpolants(), nullptr);
                if (k == 0) made_first = env.lemma_interpolants()->made();
                std::vector<const Term *> sa, sb;
                for (size_t j = 0; j < p.groups.size(); ++j)
                    (j <= size_t(k) ? sa : sb).insert((j <= size_t(k) ? sa : sb).end(), p.groups[j].begin(),
                                                      p.groups[j].end());
                judged.add(tm, sa, sb, itps.back(), "cut " + std::to_string(k));
            }
            judged.judge();
            // The theory lemmas asked for over all cuts: the lemmas local to
            // a step keep their sides but at the cut of their step (with the
            // lemmas over B's symbols taken as clauses of B, they are asked
            // for from that cut on), the lemma that sums the moves changes
            // at every cut. Most of the answers are kept ones.
            const size_t made = env.lemma_interpolants()->made(), reused = env.lemma_interpolants()->reused();
            EXPECT_GE(made_first, 1u);
            EXPECT_LE(2 * made, made + reused) << made << " made, " << reused << " reused";
            EXPECT_GE(made + reused, size_t(n * n / 2));

            // the same cut again: nothing new to make
            env.get_interpolant(a);
            EXPECT_EQ(env.lemma_interpolants()->made(), made);

            // each cut alone, in a new environment over the same terms (the
            // same refutation): the same interpolant
            for (int k = 0; k < n; ++k) {
                drev::Environment alone(config, &tm);
                const std::vector<int> own = assert_path(alone, p);
                ASSERT_EQ(alone.solve(), 0);
                const std::vector<int> upto(own.begin(), own.begin() + k + 1);
                EXPECT_EQ(alone.get_interpolant(upto), itps[k])
                    << "cut " << k << ": " << tm.term_to_string(alone.get_interpolant(upto)) << " against "
                    << tm.term_to_string(itps[k]);
                EXPECT_EQ(alone.lemma_interpolants()->reused(), 0u);
            }
        }
}
