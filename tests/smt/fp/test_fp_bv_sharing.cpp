// A floating-point term shared bit for bit with the bit-vector side: the
// eager floating-point solver ties its encoding of the term to the
// combination's bit variables, so bits fixed on the engine decide the
// term's floating-point atoms, and the solver reports the bits it sees.
#include <gtest/gtest.h>

#include "smt/bv/fpbv_combination.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/fp/fp_bv_eager_solver.h"
#include "smt/simplify/std_term_simplifier.h"

namespace drev::fp {
namespace {

TEST(FpBvSharing, SharedBitsDecideTheAtomsOfTheEagerSolver)
{
    struct Pattern {
        unsigned bits;
        const char *name;
        bool nan, inf, zero, eq_one;
    } patterns[] = {
        {0x3C00, "1.0", false, false, false, true},  {0xBC00, "-1.0", false, false, false, false},
        {0x8000, "-0", false, false, true, false},   {0x0000, "+0", false, false, true, false},
        {0x7C00, "+inf", false, true, false, false}, {0xFC00, "-inf", false, true, false, false},
        {0x0001, "subnormal", false, false, false, false},
    };
    for (int mode : {0, 1, 2}) {
        for (const Pattern &p : patterns) {
            for (int atom = 0; atom < 4; ++atom) {
                SCOPED_TRACE(std::string(p.name) + ", mode " + std::to_string(mode) + ", atom " + std::to_string(atom));
                TermManager tm;
                StdTermSimplifier simplifier{tm};
                tm.set_simplifier(&simplifier);
                tm.set_simplification_enabled(true);
                Configuration config;
                config.theory.fp.bv_encoding.bit_blast_mode = mode;
                DpllSolver engine(config.dpll, &tm);
                FpBvEagerSolver fp(config.theory.fp, &tm, &engine);
                FpBvDpllCombination comb(tm, engine, nullptr);
                fp.set_fpbv_combination(&comb);
                comb.set_fp_listener(&fp);
                const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(5, 10)));
                const Term *one = tm.make_fp_number(Number(0x3C00), 5, 10);
                const Term *atoms[] = {tm.make_fp_isnan(x), tm.make_fp_isinf(x), tm.make_fp_iszero(x),
                                       tm.make_fp_equal(x, one)};
                const bool expected[] = {p.nan, p.inf, p.zero, p.eq_one};
                comb.tell_interface_term(x);
                std::vector<const Term *> shared;
                comb.get_bit_terms(x, shared);
                ASSERT_EQ(shared.size(), 16u);
                for (unsigned i = 0; i < 16; ++i) {
                    std::vector<dpll::Lit> unit{dpll::mk_lit(engine.var_of_term(shared[i]), !((p.bits >> i) & 1))};
                    engine.add_clause(unit);
                }
                ASSERT_EQ(fp.tell_atom(atoms[atom]), std::make_pair(true, true));
                int v = -1;
                engine.var_for_term(atoms[atom], v);
                std::vector<dpll::Lit> assume{dpll::mk_lit(v, false)};
                EXPECT_EQ(engine.solve(assume), expected[atom]);
                assume[0] = dpll::mk_lit(v, true);
                EXPECT_EQ(engine.solve(assume), !expected[atom]);
                // the solver's own bits of x carry the fixed pattern
                std::vector<dpll::lbool> seen;
                fp.get_bit_values(x, seen);
                ASSERT_EQ(seen.size(), 16u);
                for (unsigned i = 0; i < 16; ++i)
                    EXPECT_EQ(seen[i], (p.bits >> i) & 1 ? dpll::l_True : dpll::l_False) << "bit " << i;
            }
        }
    }
}

// Without a combination nothing is shared; a term of another type is refused.
TEST(FpBvSharing, EagerSolverSharesOnlyFloatingPointTerms)
{
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    tm.set_simplifier(&simplifier);
    tm.set_simplification_enabled(true);
    Configuration config;
    DpllSolver engine(config.dpll, &tm);
    FpBvEagerSolver fp(config.theory.fp, &tm, &engine);
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(5, 10)));
    fp.add_fpbv_term(x);
    std::vector<dpll::lbool> seen;
    fp.get_bit_values(x, seen);
    EXPECT_TRUE(seen.empty());
    FpBvDpllCombination comb(tm, engine, nullptr);
    fp.set_fpbv_combination(&comb);
    const Term *b = tm.make_constant(tm.make_symbol("b", tm.make_bv_type(4)));
    EXPECT_THROW(fp.add_fpbv_term(b), TheorySolver::error);
}

} // namespace
} // namespace drev::fp
