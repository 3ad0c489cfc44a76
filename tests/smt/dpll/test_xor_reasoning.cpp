// Parity constraints read off clauses and eliminated: the constraints found
// are the ones encoded (and no others), a refutation only of what cadical
// refutes, every implied unit and equivalence judged implied by cadical, and
// the effect on the chains that the search alone refutes only after many
// conflicts.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "dpll_test_util.h"
#include "smt/dpll/xor_reasoning.h"
#include "test_paths.h"

using namespace dpll_test;
using drev::dpll::reason_about_xors;

namespace {

// x_vars[0] ^ ... = rhs as the 2^(k-1) clauses that exclude the assignments of
// the other parity
void add_xor_clauses(Problem &p, const std::vector<int> &vars, bool rhs)
{
    const size_t k = vars.size();
    for (uint32_t s = 0; s < (uint32_t(1) << k); ++s) {
        // the clause excludes the assignment that makes each literal false:
        // variable i true where literal i is negated
        if (bool(__builtin_popcount(s) & 1) == rhs) continue;
        std::vector<int> c;
        for (size_t i = 0; i < k; ++i) c.push_back(s >> i & 1 ? -vars[i] : vars[i]);
        p.clauses.push_back(c);
    }
}

// A random system of xors of 1-5 of nv variables with random clauses beside
// (which hide no xor: three literals over variables of their own); the xor
// count goes to `encoded`.
Problem xor_system(int nv, int nx, int extra, unsigned seed, size_t &encoded)
{
    std::mt19937 rng(seed);
    Problem p{"xors-" + std::to_string(seed), nv, {}};
    std::set<std::vector<int>> sets;
    encoded = 0;
    for (int i = 0; i < nx; ++i) {
        const int k = 1 + int(rng() % 5);
        std::set<int> vs;
        while (int(vs.size()) < k) vs.insert(1 + int(rng() % unsigned(nv)));
        std::vector<int> vars(vs.begin(), vs.end());
        // one constraint per variable set: two of opposite sums would be
        // found as two, both read as stated
        if (!sets.insert(vars).second) continue;
        std::shuffle(vars.begin(), vars.end(), rng);
        add_xor_clauses(p, vars, rng() & 1);
        ++encoded;
    }
    for (int i = 0; i < extra; ++i) {
        std::vector<int> c;
        for (int j = 0; j < 3; ++j) {
            const int v = ++p.nvars;
            c.push_back(rng() & 1 ? v : -v);
        }
        p.clauses.push_back(c);
    }
    std::shuffle(p.clauses.begin(), p.clauses.end(), rng);
    return p;
}

} // namespace

TEST(XorReasoning, FindsTheEncodedConstraintsAndOnlyDeducesImpliedOnes)
{
    int refuted = 0, consistent = 0, implied = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        size_t encoded = 0;
        // from under- to over-determined systems
        const int nv = 14, nx = 4 + int(seed % 16);
        Problem p = xor_system(nv, nx, 6, seed, encoded);
        const auto f = reason_about_xors(p.clauses, p.nvars, 1000000);
        EXPECT_EQ(f.constraints, encoded) << p.name;
        const int answer = cadical_answer(p);
        ASSERT_TRUE(answer == 10 || answer == 20) << p.name;
        // the xors are all there is to refute: the extra clauses have
        // variables of their own
        EXPECT_EQ(f.refuted, answer == 20) << p.name;
        if (f.refuted) {
            ++refuted;
            continue;
        }
        ++consistent;
        for (const auto &c : f.implied) {
            Problem q = p;
            q.name = p.name + "-implied";
            for (int l : c) q.clauses.push_back({-l});
            EXPECT_EQ(cadical_answer(q), 20) << p.name << ": an implied clause of " << c.size();
            ++implied;
        }
    }
    EXPECT_GT(refuted, 0);
    EXPECT_GT(consistent, 0);
    EXPECT_GT(implied, 0);
}

TEST(XorReasoning, ContradictoryChainsAreRefutedWithoutSearch)
{
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Problem unsat = parity_chain(28, true, seed);
        ASSERT_EQ(cadical_answer(unsat), 20);
        const auto f = reason_about_xors(unsat.clauses, unsat.nvars, 1000000);
        // two chains of 27 definitions and the two units
        EXPECT_EQ(f.constraints, 2u * 27 + 2) << unsat.name;
        EXPECT_TRUE(f.refuted) << unsat.name;
        // what the elimination saves: the search alone needs many conflicts
        drev::Configuration conf;
        drev::DpllSolver s(conf.dpll);
        load(s, unsat);
        EXPECT_FALSE(s.solve_no_assumptions());
        EXPECT_GT(s.get_statistics().conflicts, 1000u) << unsat.name;
        // a budget too small for the chains' group leaves them alone
        EXPECT_FALSE(reason_about_xors(unsat.clauses, unsat.nvars, 10).refuted);

        // one chain with some inputs pinned: satisfiable, nothing refuted;
        // what it deduces holds in a model
        const Problem sat = parity_chain(28, false, seed);
        const auto g = reason_about_xors(sat.clauses, sat.nvars, 1000000);
        EXPECT_FALSE(g.refuted) << sat.name;
        Problem with = sat;
        with.clauses.insert(with.clauses.end(), g.implied.begin(), g.implied.end());
        EXPECT_EQ(cadical_answer(with), 10) << sat.name;
    }
}

TEST(XorReasoning, IncompleteClauseSetsAndTautologiesAreNoConstraints)
{
    // three of the four clauses of a ^ b ^ c = 0, a tautology and clauses
    // with a repeated literal over the same variables
    Problem p{"partial", 3, {{-1, 2, 3}, {1, -2, 3}, {1, 2, -3}, {1, -1, 2}, {3, 3, -1}, {-3, -3, 1}}};
    const auto f = reason_about_xors(p.clauses, p.nvars, 1000);
    EXPECT_EQ(f.constraints, 0u);
    EXPECT_FALSE(f.refuted);
    EXPECT_TRUE(f.implied.empty());
    // completed, it is one constraint; with a unit on each of a and b the
    // elimination gives c = a ^ b as a unit
    p.clauses.push_back({-1, -2, -3});
    p.clauses.push_back({1});
    p.clauses.push_back({-2});
    const auto g = reason_about_xors(p.clauses, p.nvars, 1000);
    EXPECT_EQ(g.constraints, 3u);
    ASSERT_EQ(g.implied.size(), 1u);
    EXPECT_EQ(g.implied[0], std::vector<int>{3});
}

// dimacs-solve eliminates the parity constraints before its search unless
// told not to: contradictory chains are answered without a conflict, and on a
// satisfiable chain the implied clauses it adds leave a model of the input.
TEST(XorReasoning, DimacsSolveEliminatesBeforeItsSearch)
{
    const std::string exe = test_util::bin_dir() + "/dimacs-solve";
    const Problem unsat = parity_chain(24, true, 2);
    const std::string f1 = write_cnf(unsat, "unsat");
    std::string out;
    EXPECT_EQ(run_program({exe, "--stats", f1}, &out), 20);
    EXPECT_NE(out.find("c parity constraints: 48 (contradictory)"), std::string::npos) << out;
    EXPECT_EQ(out.find("c conflicts"), std::string::npos) << out;
    EXPECT_EQ(run_program({exe, "--xor", "0", "--stats", f1}, &out), 20);
    EXPECT_EQ(out.find("c parity constraints"), std::string::npos) << out;
    EXPECT_EQ(out.find("c conflicts: 0\n"), std::string::npos) << out;

    // a satisfiable chain whose elimination gives units: every input pinned
    // but the last (the chain pins 1, 4, 7 and 10), so that input and every
    // link of the chain are implied
    Problem sat = parity_chain(12, false, 3);
    for (int v = 1; v < 12; ++v)
        if (v % 3 != 1) sat.clauses.push_back({v % 2 ? v : -v});
    const std::string f2 = write_cnf(sat, "sat");
    EXPECT_EQ(run_program({exe, "--stats", f2}, &out), 10);
    EXPECT_EQ(out.find("c implied by them: 0 clauses"), std::string::npos) << out;
    EXPECT_TRUE(satisfies(sat.clauses, printed_model(out, sat.nvars))) << out;
}
