// Random small systems of integer equations: every verdict of the equation
// solver is judged independently. "Solvable" must come with a solution family
// that satisfies every equation for any integer parameters; "no solution"
// must come with multipliers whose combination of the input equations has no
// integer solution by the gcd test, and no point of an enumerated box may
// satisfy the system.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "smt/la/diophantine.h"
#include "smt/la/fresh_var_provider.h"

using drev::Number;
using drev::la::LinearCombination;
using drev::laz::DiophantineSolver;

namespace {

constexpr int kBoxVars = 3;
constexpr int kBox = 9;

class StackProvider : public drev::laz::FreshVarProvider {
public:
    int32_t new_var() override
    {
        if (!free.empty()) {
            int32_t v = free.back();
            free.pop_back();
            return v;
        }
        return next++;
    }
    void release_var(int32_t id) override { free.push_back(id); }
    int32_t next = 100;
    std::vector<int32_t> free;
};

struct Equation {
    std::vector<int64_t> a;
    int64_t k;
    LinearCombination lc() const
    {
        LinearCombination r;
        for (size_t i = 0; i < a.size(); ++i) r.add_term(static_cast<int32_t>(i + 1), Number(a[i]));
        if (k != 0) r.add_to_constant(Number(k));
        return r;
    }
};

bool box_has_solution(const std::vector<Equation> &eqs)
{
    int64_t x[kBoxVars];
    for (x[0] = -kBox; x[0] <= kBox; ++x[0]) {
        for (x[1] = -kBox; x[1] <= kBox; ++x[1]) {
            for (x[2] = -kBox; x[2] <= kBox; ++x[2]) {
                bool ok = true;
                for (const auto &e : eqs) {
                    int64_t s = e.k;
                    for (int i = 0; i < kBoxVars; ++i) s += e.a[i] * x[i];
                    if (s != 0) {
                        ok = false;
                        break;
                    }
                }
                if (ok) return true;
            }
        }
    }
    return false;
}

Number eval(const LinearCombination &l, const std::map<int32_t, Number> &values)
{
    Number s = l.constant() ? *l.constant() : Number(0);
    for (const auto &t : l.terms) {
        Number p = t.coeff;
        p *= values.at(t.var);
        s += p;
    }
    return s;
}

// The family of solutions: each original variable is a parameter itself or,
// when eliminated, its value expression over the parameters. Every equation
// must vanish for several random choices of the parameters.
void check_family(DiophantineSolver &d, const std::vector<Equation> &eqs, std::mt19937 &rng)
{
    if (eqs.empty()) return;
    d.build_solution_map();
    std::map<int32_t, LinearCombination> value;
    std::set<int32_t> params;
    const int32_t nvars = static_cast<int32_t>(eqs.front().a.size());
    for (int32_t v = 1; v <= nvars; ++v) {
        LinearCombination e;
        if (!d.get_solution(v, e)) e.add_term(v, Number(1));
        for (const auto &t : e.terms) {
            ASSERT_GE(t.var, 0);
            ASSERT_FALSE(d.is_substituted(t.var)) << "value over an eliminated variable";
            ASSERT_TRUE(t.coeff.is_integer());
            params.insert(t.var);
        }
        if (e.constant()) {
            ASSERT_TRUE(e.constant()->is_integer());
        }
        value[v] = e;
    }
    std::uniform_int_distribution<int> pick(-20, 20);
    for (int round = 0; round < 4; ++round) {
        std::map<int32_t, Number> p;
        for (int32_t v : params) p[v] = Number(pick(rng));
        for (const auto &e : eqs) {
            Number s(e.k);
            for (size_t i = 0; i < e.a.size(); ++i) {
                Number x = eval(value[static_cast<int32_t>(i + 1)], p);
                x *= Number(e.a[i]);
                s += x;
            }
            ASSERT_TRUE(s.is_zero());
        }
    }
}

// Σ multiplier·equation has integral coefficients whose gcd does not divide
// its constant: the system has no integer solution.
void check_certificate(const DiophantineSolver &d, const std::vector<Equation> &eqs)
{
    std::vector<int32_t> ids;
    std::vector<Number> mult;
    d.get_conflict_explanation(ids, &mult);
    ASSERT_FALSE(ids.empty());
    ASSERT_EQ(ids.size(), mult.size());
    std::vector<Number> coeff(eqs.front().a.size());
    Number k;
    for (size_t i = 0; i < ids.size(); ++i) {
        ASSERT_GE(ids[i], 1);
        ASSERT_LE(static_cast<size_t>(ids[i]), eqs.size());
        const Equation &e = eqs[ids[i] - 1];
        for (size_t j = 0; j < coeff.size(); ++j) coeff[j] += mult[i] * Number(e.a[j]);
        k += mult[i] * Number(e.k);
    }
    mpz_class g = 0;
    for (auto &c : coeff) {
        ASSERT_TRUE(c.is_integer());
        mpz_gcd(g.get_mpz_t(), g.get_mpz_t(), c.get_num().get_mpz_t());
    }
    if (g == 0) {
        EXPECT_FALSE(k.is_zero());
    } else {
        ASSERT_TRUE(k.is_integer());
        EXPECT_FALSE(mpz_divisible_p(k.get_num().get_mpz_t(), g.get_mpz_t()));
    }
}

std::vector<Equation> random_system(std::mt19937 &rng, int vars = kBoxVars, int max_eqs = 3, int max_coeff = 7)
{
    std::uniform_int_distribution<int> count(1, max_eqs), coeff(-max_coeff, max_coeff), constant(-12, 12),
        zero(0, 3);
    std::vector<Equation> eqs(static_cast<size_t>(count(rng)));
    for (auto &e : eqs) {
        e.a.resize(static_cast<size_t>(vars));
        for (auto &a : e.a) a = zero(rng) == 0 ? 0 : coeff(rng);
        e.k = constant(rng);
    }
    return eqs;
}

// Runs the system through a solver; answers its verdict and checks it.
bool run(DiophantineSolver &d, const std::vector<Equation> &eqs, bool incremental, std::mt19937 &rng)
{
    bool ok = true;
    for (size_t i = 0; i < eqs.size() && ok; ++i) ok = d.add_equation(static_cast<int32_t>(i + 1), eqs[i].lc());
    if (ok && !incremental) ok = d.solve();
    if (ok) {
        check_family(d, eqs, rng);
    } else {
        check_certificate(d, eqs);
    }
    return ok;
}

} // namespace

TEST(DiophantineRandom, VerdictsAgainstEnumerationAndCertificates)
{
    std::mt19937 rng(20261217);
    int solvable = 0, refused = 0;
    for (int round = 0; round < 400; ++round) {
        const std::vector<Equation> eqs = random_system(rng);
        SCOPED_TRACE(round);
        const bool in_box = box_has_solution(eqs);
        for (bool incremental : {false, true}) {
            StackProvider fresh;
            DiophantineSolver d(&fresh, incremental);
            const bool ok = run(d, eqs, incremental, rng);
            if (in_box) {
                EXPECT_TRUE(ok) << "a solution exists in the box";
            }
            (ok ? solvable : refused) += 1;
            if (HasFatalFailure()) return;
        }
    }
    // Both verdicts must have been exercised for the comparison to mean much.
    EXPECT_GT(solvable, 100);
    EXPECT_GT(refused, 100);
}

// Popping the last equation leaves the solver as if it had never been added:
// same verdict and a valid family for the remaining equations, and the fresh
// ids it used come back.
TEST(DiophantineRandom, PopRestoresThePreviousSystem)
{
    std::mt19937 rng(77);
    for (int round = 0; round < 300; ++round) {
        std::vector<Equation> eqs = random_system(rng);
        if (eqs.size() < 2) continue;
        SCOPED_TRACE(round);
        StackProvider fresh;
        DiophantineSolver d(&fresh, true);
        bool ok = true;
        size_t added = 0;
        for (; added < eqs.size() && ok; ++added) ok = d.add_equation(static_cast<int32_t>(added + 1), eqs[added].lc());
        const int32_t top = d.top_equation_id();
        ASSERT_EQ(top, static_cast<int32_t>(added));
        ASSERT_EQ(d.pop(), top);
        std::vector<Equation> rest(eqs.begin(), eqs.begin() + static_cast<long>(added - 1));
        StackProvider fresh2;
        DiophantineSolver ref(&fresh2, true);
        const bool expected = rest.empty() || run(ref, rest, true, rng);
        ASSERT_TRUE(expected) << "earlier equations were accepted";
        ASSERT_TRUE(d.solve());
        check_family(d, rest, rng);
        if (HasFatalFailure()) return;
        // The fresh variables still in use are exactly those below the free stack.
        for (int32_t v : fresh.free) EXPECT_FALSE(d.is_fresh_var(v));
    }
}

// Wider systems with larger coefficients (long chains of splits and fresh
// variables), judged by certificates alone; one one-shot solver serves every
// batch through reset, and both modes must agree.
TEST(DiophantineRandom, LargerSystemsCertifiedInBothModes)
{
    std::mt19937 rng(4242);
    StackProvider shared_fresh;
    DiophantineSolver one_shot(&shared_fresh, false);
    int refused = 0;
    for (int round = 0; round < 300; ++round) {
        const std::vector<Equation> eqs = random_system(rng, 5, 4, 60);
        SCOPED_TRACE(round);
        one_shot.reset();
        const bool a = run(one_shot, eqs, false, rng);
        StackProvider fresh;
        DiophantineSolver incremental(&fresh, true);
        const bool b = run(incremental, eqs, true, rng);
        EXPECT_EQ(a, b);
        refused += !a;
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(refused, 20);
    EXPECT_LT(refused, 280);
}


// The rewrite of a combination over the solution (what the bounds of the
// integer layer go through) agrees with the solution family at random
// parameters, in = g·out, and names no eliminated variable: checked after
// every equation added and after pops, so that definitions resolved before an
// elimination or a pop cannot be served stale. Wide rows with large
// coefficients make the long chains of splits that such definitions follow.
TEST(DiophantineRandom, SubstitutionAgreesWithTheFamilyAcrossAddsAndPops)
{
    std::mt19937 rng(5813);
    std::uniform_int_distribution<int> pick(-20, 20), small(-9, 9);
    int checked = 0;
    for (int round = 0; round < 150; ++round) {
        const int nvars = 6;
        const std::vector<Equation> eqs = random_system(rng, nvars, 4, 3000);
        SCOPED_TRACE(round);
        StackProvider fresh;
        DiophantineSolver d(&fresh, true);
        auto check = [&](size_t live) {
            if (!d.is_consistent() || !d.solve()) return;
            d.build_solution_map();
            for (int probe = 0; probe < 3; ++probe) {
                LinearCombination in, out;
                for (int32_t v = 1; v <= nvars; ++v) in.add_term(v, Number(small(rng)));
                in.add_to_constant(Number(small(rng)));
                std::vector<int32_t> eq_ids;
                Number g;
                d.substitute(in, out, eq_ids, &g, nullptr);
                for (int32_t id : eq_ids) ASSERT_LE(static_cast<size_t>(id), live) << "a popped equation was used";
                std::map<int32_t, Number> p;
                std::map<int32_t, LinearCombination> value;
                for (int32_t v = 1; v <= nvars; ++v) {
                    LinearCombination e;
                    if (!d.get_solution(v, e)) e.add_term(v, Number(1));
                    value[v] = e;
                    for (const auto &t : e.terms) p.emplace(t.var, Number(pick(rng)));
                }
                for (const auto &t : out.terms) {
                    ASSERT_FALSE(d.is_substituted(t.var)) << "rewrite over an eliminated variable";
                    p.emplace(t.var, Number(pick(rng)));
                }
                Number lhs = in.constant() ? *in.constant() : Number(0);
                for (const auto &t : in.terms) lhs += t.coeff * eval(value[t.var], p);
                Number rhs = g.is_zero() ? Number(0) : g * eval(out, p);
                if (g.is_zero() && out.constant()) rhs = *out.constant();
                ASSERT_EQ(lhs, rhs) << drev::laz::to_string(in) << " -> " << drev::laz::to_string(out);
                ++checked;
            }
        };
        size_t live = 0;
        for (; live < eqs.size(); ++live) {
            if (!d.add_equation(static_cast<int32_t>(live + 1), eqs[live].lc())) break;
            check(live + 1);
            if (HasFatalFailure()) return;
        }
        // The refuted or last equation and the one below it leave again.
        for (int k = 0; k < 2 && d.top_equation_id() != 0; ++k) {
            const int32_t top = d.top_equation_id();
            d.pop();
            live = static_cast<size_t>(top - 1);
            check(live);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(checked, 500);
}
