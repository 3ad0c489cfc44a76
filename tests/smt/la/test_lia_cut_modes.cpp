// Integer problems under every setting of the cuts from proofs (off, in the
// internal search and the lemmas, in the lemmas only), through smtlib-solve:
// thin strips in a box (the lemmas decide), over free variables (the
// internal search decides, and branches on recurring cuts when they are
// always on), and with equations and disequalities (equality elimination,
// and disequalities that live in the split atoms of equalities). Every
// answer agrees with z3 and cvc5; every model is integral and satisfies the
// input (judged by z3 with the model's values asserted).
#include <gtest/gtest.h>

#include <random>

#include "la_test_util.h"

namespace {

using la_test::inum;

std::string decls(int n) { return la_test::int_decls(n); }

// lo <= Σ c_i x_i <= lo + width over every variable, coefficients in
// [-6, 6] without 0.
std::string strip(std::mt19937 &rng, int n, long width)
{
    std::string row = "(+";
    for (int i = 0; i < n; ++i) {
        long c = static_cast<long>(rng() % 12) - 6;
        if (c >= 0) ++c;
        row += " (* " + inum(c) + " x" + std::to_string(i) + ")";
    }
    row += ")";
    const long lo = static_cast<long>(rng() % 31) - 15;
    return "(<= " + inum(lo) + " " + row + " " + inum(lo + width) + ")";
}

enum class Shape { Boxed, Free, FreeApart, EquationsAndDisequalities };

la_test::Family make(std::mt19937 &rng, Shape shape, int n)
{
    la_test::Family f{"QF_LIA", decls(n), {}};
    // with the equations, fewer and wider strips: as many models as refutations
    const bool eqs = shape == Shape::EquationsAndDisequalities;
    for (int k = 0; k < n - (eqs ? 2 : 1); ++k)
        f.asserts.push_back(strip(rng, n, static_cast<long>(rng() % 3) + (eqs ? 3 : 0)));
    switch (shape) {
    case Shape::Boxed:
        for (int i = 0; i < n; ++i) f.asserts.push_back("(<= (- 20) x" + std::to_string(i) + " 20)");
        break;
    case Shape::Free:
        f.asserts.push_back("(<= (- 30) x0)");
        break;
    case Shape::FreeApart:
        // false equalities: their disequalities live only in the split
        // atoms, which the internal search must keep
        f.asserts.push_back("(<= (- 30) x0)");
        f.asserts.push_back("(not (= x0 x1))");
        f.asserts.push_back("(<= 0 (- x0 x1) 1)");
        f.asserts.push_back("(not (= (+ x1 x2) (* 2 x3)))");
        f.asserts.push_back("(<= (- 1) (- (+ x1 x2) (* 2 x3)) 0)");
        break;
    case Shape::EquationsAndDisequalities:
        f.asserts.push_back("(= (+ x0 (* 3 x1)) " + inum(static_cast<long>(rng() % 9) - 4) + ")");
        f.asserts.push_back("(distinct x" + std::to_string(n - 1) + " x" + std::to_string(n - 2) + ")");
        f.asserts.push_back("(or (= x0 x2) (distinct (+ x1 x2) 1))");
        for (int i = 0; i < n; ++i) f.asserts.push_back("(<= (- 40) x" + std::to_string(i) + " 40)");
        break;
    }
    return f;
}

class LiaCutModes : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    }
};

} // namespace

TEST_F(LiaCutModes, EveryShapeUnderEverySetting)
{
    struct Row {
        const char *name;
        Shape shape;
        int rounds;
    };
    std::mt19937 rng(58);
    // searches that branched on a recurring cut, per setting
    int cut_branches[3] = {0, 0, 0};
    for (const Row &r : {Row{"boxed", Shape::Boxed, 6}, Row{"free", Shape::Free, 6}, Row{"apart", Shape::FreeApart, 6},
                         Row{"equations", Shape::EquationsAndDisequalities, 6}}) {
        for (int round = 0; round < r.rounds; ++round) {
            const la_test::Family f = make(rng, r.shape, 4 + round % 3);
            for (int mode = 0; mode < 3; ++mode) {
                // the internal search with a small limit in every other
                // round, so that searches give up and the lemmas take over
                std::string options = "-o theory.la.laz_cuts_from_proofs_mode=" + std::to_string(mode);
                if (round % 2) options += " -o theory.la.laz_internal_branch_and_bound_limit=3";
                la_test::check_instance(f, std::string(r.name) + " round " + std::to_string(round) + ", cuts " +
                                               std::to_string(mode),
                                        true, true, options);
                if (r.shape != Shape::Free) continue;
                const std::string log =
                    la_test::run_ours(f.script(false) + "(check-sat)\n", false, "-o verbosity=4 " + options);
                if (log.find("LAZ - internal BB: branching on unsat proof: ") != std::string::npos) ++cut_branches[mode];
            }
        }
    }
    // only a search with the cuts always on branches on them
    EXPECT_EQ(cut_branches[0], 0);
    EXPECT_GT(cut_branches[1], 0);
    EXPECT_EQ(cut_branches[2], 0);
}
