// Limits of bounded variable elimination and model extension over
// eliminated variables.
#include <gtest/gtest.h>

#include "dpll_test_util.h"
#include "smt/dpll/preprocessor.h"

using drev::DpllSolver;
using drev::dpll::Lit;
using drev::dpll::mk_lit;

namespace {

struct ElimSetup {
    drev::Configuration conf;
    std::unique_ptr<DpllSolver> s;
    explicit ElimSetup(int vars)
    {
        conf.dpll.preprocessor.mode = 1;
        s = std::make_unique<DpllSolver>(conf.dpll);
        for (int i = 0; i < vars; ++i) s->new_var();
    }
    void add(std::vector<Lit> c) { s->add_clause(c); }
    drev::DpllPreprocessor &pp() { return *s->preprocessor(); }
};

// clauses with x (var 0) in pos positive and neg negative ones, each with two
// fresh other literals
void occurrences(ElimSetup &st, int pos, int neg, int width = 2)
{
    int next = 1;
    for (int i = 0; i < pos + neg; ++i) {
        std::vector<Lit> c{mk_lit(0, i >= pos)};
        for (int k = 0; k < width; ++k) c.push_back(mk_lit(next++));
        st.add(c);
    }
}

} // namespace

TEST(DpllPreprocessor, EliminationLimits)
{
    struct Case {
        int pos, neg, width;
        bool eliminated;
    } cases[] = {
        {2, 2, 2, true},    // 4 resolvents do not exceed 4 clauses
        {3, 2, 2, false},   // 6 exceed 5
        {11, 11, 1, false}, // both counts above 10
        {1, 1, 10, true},   // resolvent of 20 literals
        {1, 1, 11, false},  // resolvent of 22 literals exceeds the size limit
    };
    for (auto &k : cases) {
        ElimSetup st(1 + (k.pos + k.neg) * k.width);
        occurrences(st, k.pos, k.neg, k.width);
        EXPECT_TRUE(st.pp().eliminate_var(0));
        EXPECT_EQ(st.pp().is_eliminated(0), k.eliminated) << k.pos << "/" << k.neg << "/" << k.width;
        EXPECT_EQ(st.pp().excluded(0), !k.eliminated);
    }
    // 11 positive and 10 negative occurrences are tried (and refused by the
    // clause count), not skipped
    ElimSetup st(1 + 21);
    occurrences(st, 11, 10, 1);
    st.pp().eliminate_var(0);
    EXPECT_EQ(st.pp().statistics().calls, 1u);
    EXPECT_FALSE(st.pp().is_eliminated(0));
}

TEST(DpllPreprocessor, ModelsExtendOverEliminatedVariables)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        dpll_test::Problem p = dpll_test::random_3sat(40, 3.8, seed);
        for (int mode = 1; mode <= 2; ++mode) {
            drev::Configuration conf;
            conf.dpll.preprocessor.mode = mode;
            DpllSolver s(conf.dpll);
            dpll_test::load(s, p);
            bool sat = s.solve_no_assumptions();
            EXPECT_EQ(sat ? 10 : 20, dpll_test::picosat_answer(p)) << seed;
            if (sat) {
                EXPECT_TRUE(dpll_test::satisfies(p.clauses, s.model())) << seed;
            }
            // more clauses over possibly eliminated variables
            std::vector<Lit> c{mk_lit(int(seed % 40)), mk_lit(int((seed * 7) % 40), true)};
            s.add_clause(c);
            p.clauses.push_back({int(seed % 40) + 1, -(int((seed * 7) % 40) + 1)});
            sat = s.solve_no_assumptions();
            EXPECT_EQ(sat ? 10 : 20, dpll_test::picosat_answer(p)) << seed;
            if (sat) {
                EXPECT_TRUE(dpll_test::satisfies(p.clauses, s.model())) << seed;
            }
            p.clauses.pop_back();
        }
    }
}
