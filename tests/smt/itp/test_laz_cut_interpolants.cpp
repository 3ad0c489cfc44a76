// Interpolants of integer problems that the integer layer decides with cuts:
// thin strips (a multiple of a row between two close bounds) in A over the
// shared x, y and an A-local a, and in B over x, y and a B-local b, all in a
// box, so that the rational relaxation has points and the integer problem
// needs branch and bound. A cut that combines rows of both sides mixes a and
// b, so under interpolation the layer splits a defining constraint instead;
// a cut over one side's symbols is split itself. Every setting of the cuts
// (off, always, lemmas only) in every interpolation system: the answer is
// z3's, and z3 judges every interpolant (A and not I unsat, I and B unsat);
// its symbols are checked here to be shared.
#include "itp_test_util.h"

using namespace itp_test;

namespace {

struct Instance {
    std::string name;
    // rows over (x, y, local): coefficients and the range of the row
    struct Strip {
        long cx, cy, cl, lo, hi;
    };
    std::vector<Strip> a, b;
};

// Instances drawn from one seed; z3 decides which are unsatisfiable.
std::vector<Instance> instances()
{
    std::mt19937 rng(58);
    auto coeff = [&]() {
        long c = 0;
        while (c == 0) c = static_cast<long>(rng() % 13) - 6;
        return c;
    };
    std::vector<Instance> out;
    for (int k = 0; k < 24; ++k) {
        Instance in;
        in.name = "strips " + std::to_string(k);
        for (int side = 0; side < 2; ++side) {
            for (int j = 0; j < 2; ++j) {
                const long cx = coeff(), cy = coeff(), cl = coeff();
                const long lo = static_cast<long>(rng() % 21) - 10, w = static_cast<long>(rng() % 4);
                (side ? in.b : in.a).push_back({cx, cy, cl, lo, lo + w});
            }
        }
        out.push_back(in);
    }
    return out;
}

Split make_split(Arith &ar, const Instance &in)
{
    const Term *x = ar.var("x"), *y = ar.var("y"), *a = ar.var("a"), *b = ar.var("b");
    Split s{in.name, {}, {}};
    for (int side = 0; side < 2; ++side) {
        std::vector<const Term *> &fs = side ? s.b : s.a;
        const Term *local = side ? b : a;
        for (const Instance::Strip &r : side ? in.b : in.a) {
            const Term *t = ar.lin({{r.cx, x}, {r.cy, y}, {r.cl, local}}, 0);
            fs.push_back(ar.leq(ar.num(r.lo), t));
            fs.push_back(ar.leq(t, ar.num(r.hi)));
        }
        for (const Term *v : side ? std::vector<const Term *>{b} : std::vector<const Term *>{x, y, a}) {
            fs.push_back(ar.leq(ar.num(-25), v));
            fs.push_back(ar.leq(v, ar.num(25)));
        }
    }
    return s;
}

uint64_t statistic(drev::Environment &env, const std::string &name)
{
    for (const auto &[theory, pairs] : env.get_search_statistics().theories)
        for (const auto &[key, value] : pairs)
            if (key == name) return std::stoull(value);
    return 0;
}

} // namespace

TEST(LazCutInterpolants, EveryCutSettingAndSystemJudgedByZ3)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    // extended lemmas (cuts or splits of defining constraints) made in each
    // setting of the cuts, over all instances
    uint64_t extended[3] = {0, 0, 0};
    size_t refuted = 0;
    for (const Instance &in : instances()) {
        InterpolantQueries q;
        std::string verdict;
        for (int cuts = 0; cuts < 3; ++cuts) {
            for (int mode = 0; mode < 3; ++mode) {
                drev::Configuration config =
                    make_config({{"interpolation", "true"},
                                 {"dpll.interpolation_mode", std::to_string(mode)},
                                 {"theory.la.laz_cuts_from_proofs_mode", std::to_string(cuts)}});
                drev::Environment env(config);
                TermManager &tm = *env.get_term_manager();
                Arith ar(tm, true);
                const Split s = make_split(ar, in);
                const std::string context =
                    s.name + ", cuts " + std::to_string(cuts) + ", interpolation " + std::to_string(mode);
                // the answer is z3's
                const Solved r = solve_split(env, tm, s, &verdict);
                extended[cuts] += statistic(env, "num extended branch and bound lemmas");
                if (r.answer != 0) continue;
                if (cuts == 0 && mode == 0) ++refuted;
                for (int side = 0; side < 2; ++side) {
                    const Term *itp = interpolant_of(env, side ? r.gb : r.ga, context);
                    if (!itp) continue;
                    const std::vector<const Term *> &mine = side ? s.b : s.a, &theirs = side ? s.a : s.b;
                    q.add(tm, mine, theirs, itp, context + (side ? ", B's" : ", A's"));
                }
            }
        }
        q.judge();
    }
    // the table reaches what it is for: refutations, and the cut paths only
    // where cuts are on
    EXPECT_GE(refuted, 5u);
    EXPECT_EQ(extended[0], 0u);
    EXPECT_GT(extended[1], 0u);
    EXPECT_GT(extended[2], 0u);
}

namespace {

// Six thin strips and two equations over x0 ... x7 (gen_lia.py strips 8 106),
// the first four assertions A, the rest B. The equations' solution gives x7
// = 4t + 2 over a parameter t (from 4x0 - 7x7 - 4x5 = 6): the private
// problem of the internal branch and bound holds that solution equation, and
// its refutations name it as the combination of the equations it is (no
// division by 4, which would leave 4x0 - 7x7 - 4x5 = 6 with fractions).
Split strips_with_equations(Arith &ar)
{
    std::vector<const Term *> x;
    for (int i = 0; i < 8; ++i) x.push_back(ar.var("x" + std::to_string(i)));
    auto row = [&](std::vector<long> c) {
        std::vector<std::pair<long, const Term *>> t;
        for (size_t i = 0; i < c.size(); ++i)
            if (c[i] != 0) t.push_back({c[i], x[i]});
        return ar.lin(t, 0);
    };
    const long strips[6][9] = {{-3, -2, 8, -1, -3, -7, -5, 7, 0}, {1, -3, 9, 0, 2, -7, 6, 0, 4},
                               {9, 3, -2, 1, -4, 6, 0, -4, -9}, {1, -6, 3, 0, 4, -4, 8, 9, 0},
                               {-4, 9, -6, 3, -3, -1, 0, -5, 3}, {1, 5, 3, 5, 9, 2, 5, -6, 19}};
    std::vector<const Term *> all;
    for (const auto &s : strips) {
        const Term *t = row({s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]});
        all.push_back(ar.tm.make_and(ar.leq(ar.num(s[8]), t), ar.leq(t, ar.num(s[8] + 1))));
    }
    all.push_back(ar.eq(row({4, 0, 0, 0, 0, -4, 0, -7}), ar.num(6)));
    all.push_back(ar.eq(row({-1, -3, 0, 0, 4, 0, 0, 0}), ar.num(-7)));
    return {"strips 8 106", {all.begin(), all.begin() + 4}, {all.begin() + 4, all.end()}};
}

} // namespace

// The integer layer refutes it in its internal branch and bound; every
// interpolation system, with and without floor
// terms, must interpolate both groups, and z3 judges every interpolant.
TEST(LazCutInterpolants, RewritesOverEquationParametersInterpolate)
{
    if (!drev::test::have_z3()) GTEST_SKIP() << "z3 not installed";
    InterpolantQueries q;
    std::string verdict;
    for (const char *floor : {"true", "false"}) {
        for (int mode = 0; mode < 3; ++mode) {
            drev::Configuration config = make_config({{"interpolation", "true"},
                                                      {"dpll.interpolation_mode", std::to_string(mode)},
                                                      {"theory.la.interpolation_laz_use_floor", floor}});
            drev::Environment env(config);
            TermManager &tm = *env.get_term_manager();
            Arith ar(tm, true);
            const Split s = strips_with_equations(ar);
            const std::string context = s.name + ", interpolation " + std::to_string(mode) + ", floor " + floor;
            const Solved r = solve_split(env, tm, s, &verdict);
            EXPECT_EQ(r.answer, 0) << context;
            if (r.answer != 0) continue;
            for (int side = 0; side < 2; ++side) {
                const Term *itp = interpolant_of(env, side ? r.gb : r.ga, context);
                if (!itp) continue;
                q.add(tm, side ? s.b : s.a, side ? s.a : s.b, itp, context + (side ? ", B's" : ", A's"));
            }
        }
    }
    q.judge();
}
