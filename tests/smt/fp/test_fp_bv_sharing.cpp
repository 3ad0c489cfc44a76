// A floating-point term shared bit for bit with the bit-vector side: the
// floating-point solvers tie their encoding of the term to the
// combination's bit variables, so bits fixed on the engine decide the
// term's floating-point atoms, and the solvers report the bits they see.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "smt/bv/fpbv_combination.h"
#include "smt/dpll/dpll_solver.h"
#include "smt/fp/fp_bv_eager_solver.h"
#include "smt/fp/fp_bv_lazy_solver.h"
#include "smt/fp/fp_solver_interface.h"
#include "smt/simplify/std_term_simplifier.h"

namespace drev::fp {
namespace {

struct Pattern {
    unsigned bits;
    const char *name;
    bool nan, inf, zero, eq_one;
};
const Pattern kPatterns[] = {
    {0x3C00, "1.0", false, false, false, true},  {0xBC00, "-1.0", false, false, false, false},
    {0x8000, "-0", false, false, true, false},   {0x0000, "+0", false, false, true, false},
    {0x7C00, "+inf", false, true, false, false}, {0xFC00, "-inf", false, true, false, false},
    {0x0001, "subnormal", false, false, false, false},
};

// A Float16 variable x, the four atoms over it and whether each holds under a pattern.
struct Atoms {
    const Term *x, *list[4];
    explicit Atoms(TermManager &tm)
    {
        x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(5, 10)));
        const Term *one = tm.make_fp_number(Number(0x3C00), 5, 10);
        const Term *a[] = {tm.make_fp_isnan(x), tm.make_fp_isinf(x), tm.make_fp_iszero(x), tm.make_fp_equal(x, one)};
        std::copy(std::begin(a), std::end(a), list);
    }
    static bool holds(const Pattern &p, int atom)
    {
        const bool v[] = {p.nan, p.inf, p.zero, p.eq_one};
        return v[atom];
    }
};

// Fixes the combination's bits of t to `bits` by unit clauses on the engine.
void fix_bits(DpllSolver &engine, FpBvDpllCombination &comb, const Term *t, unsigned bits)
{
    std::vector<const Term *> shared;
    comb.get_bit_terms(t, shared);
    ASSERT_EQ(shared.size(), 16u);
    for (unsigned i = 0; i < 16; ++i) {
        std::vector<dpll::Lit> unit{dpll::mk_lit(engine.var_of_term(shared[i]), !((bits >> i) & 1))};
        engine.add_clause(unit);
    }
}

void expect_bits(const std::vector<dpll::lbool> &seen, unsigned bits)
{
    ASSERT_EQ(seen.size(), 16u);
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(seen[i], (bits >> i) & 1 ? dpll::l_True : dpll::l_False) << "bit " << i;
}


// A simplifying term manager, a main engine in one bit-blasting mode, and
// the combination over it with the floating-point side `Solver`.
struct SimplifyingManager {
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    SimplifyingManager()
    {
        tm.set_simplifier(&simplifier);
        tm.set_simplification_enabled(true);
    }
};

template <class Solver>
struct Rig {
    SimplifyingManager manager;
    TermManager &tm = manager.tm;
    Configuration config;
    DpllSolver engine;
    Solver fp;
    FpBvDpllCombination comb;
    Atoms a;
    static Configuration with_mode(int mode)
    {
        Configuration c;
        c.theory.fp.bv_encoding.bit_blast_mode = mode;
        return c;
    }
    static Solver make(FpConfig &c, TermManager *tm, DpllSolver *engine)
    {
        if constexpr (std::is_same_v<Solver, FpBvEagerSolver>) return Solver(c, tm, engine);
        else return Solver(c, tm);
    }
    Rig(int mode, unsigned bits)
        : config(with_mode(mode)), engine(config.dpll, &tm), fp(make(config.theory.fp, &tm, &engine)),
          comb(tm, engine, nullptr), a(tm)
    {
        fp.set_fpbv_combination(&comb);
        comb.set_fp_listener(&fp);
        comb.tell_interface_term(a.x);
        fix_bits(engine, comb, a.x, bits);
    }
};

TEST(FpBvSharing, SharedBitsDecideTheAtomsOfTheEagerSolver)
{
    for (int mode : {0, 1, 2}) {
        for (const Pattern &p : kPatterns) {
            for (int atom = 0; atom < 4; ++atom) {
                SCOPED_TRACE(std::string(p.name) + ", mode " + std::to_string(mode) + ", atom " + std::to_string(atom));
                Rig<FpBvEagerSolver> r(mode, p.bits);
                DpllSolver &engine = r.engine;
                FpBvEagerSolver &fp = r.fp;
                const Atoms &a = r.a;
                ASSERT_EQ(fp.tell_atom(a.list[atom]), std::make_pair(true, true));
                int v = -1;
                engine.var_for_term(a.list[atom], v);
                std::vector<dpll::Lit> assume{dpll::mk_lit(v, false)};
                EXPECT_EQ(engine.solve(assume), Atoms::holds(p, atom));
                assume[0] = dpll::mk_lit(v, true);
                EXPECT_EQ(engine.solve(assume), !Atoms::holds(p, atom));
                // the solver's own bits of x carry the fixed pattern
                std::vector<dpll::lbool> seen;
                fp.get_bit_values(a.x, seen);
                expect_bits(seen, p.bits);
            }
        }
    }
}

// The lazy solver forces its inner bits of a shared term to the main
// engine's values at each check: the verdict follows the pattern, and a
// conflict is made of the assumed atom and bits the engine holds.
TEST(FpBvSharing, SharedBitsDecideTheAtomsOfTheLazySolver)
{
    for (int mode : {0, 1, 2}) {
        for (const Pattern &p : kPatterns) {
            for (int atom = 0; atom < 4; ++atom) {
                for (bool negated : {false, true}) {
                    SCOPED_TRACE(std::string(p.name) + ", mode " + std::to_string(mode) + ", atom " +
                                 std::to_string(atom) + (negated ? ", negated" : ""));
                    Rig<FpBvLazySolver> r(mode, p.bits);
                    DpllSolver &engine = r.engine;
                    FpBvLazySolver &fp = r.fp;
                    const Atoms &a = r.a;
                    ASSERT_TRUE(engine.solve_no_assumptions()); // the bits hold at level 0
                    ASSERT_EQ(fp.tell_atom(a.list[atom]), std::make_pair(true, true));
                    const TLit l = make_tlit(a.list[atom], negated);
                    fp.new_decision_level();
                    fp.assume_literal(l);
                    const bool sat = fp.check(false);
                    EXPECT_EQ(sat, Atoms::holds(p, atom) != negated);
                    if (sat) {
                        std::vector<dpll::lbool> seen;
                        fp.get_bit_values(a.x, seen);
                        expect_bits(seen, p.bits);
                        continue;
                    }
                    std::vector<TLit> conflict;
                    fp.get_conflict(conflict);
                    ASSERT_FALSE(conflict.empty());
                    for (TLit c : conflict) {
                        if (c == l) continue;
                        ASSERT_TRUE(r.comb.is_interface_bit(tlit_atom(c))) << term_head_to_string(tlit_atom(c));
                        const dpll::lbool b = engine.value_var(engine.var_of_term(tlit_atom(c)));
                        EXPECT_EQ(b, tlit_negated(c) ? dpll::l_False : dpll::l_True);
                    }
                }
            }
        }
    }
}

// Without a combination nothing is shared; a term of another type is refused.
TEST(FpBvSharing, EagerSolverSharesOnlyFloatingPointTerms)
{
    SimplifyingManager manager;
    TermManager &tm = manager.tm;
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

// The adaptor in the interval mode takes no part in the combination: it
// reports no bit values, whatever the vector held, so that the combination
// activates a term whose bits the bit-vector side has.
TEST(FpBvSharing, IntervalModeReportsNoBits)
{
    SimplifyingManager manager;
    TermManager &tm = manager.tm;
    Configuration config;
    config.theory.fp.mode = 2;
    DpllSolver engine(config.dpll, &tm);
    FPSolverInterface fp(config.theory.fp, false, &tm, &engine);
    FpBvDpllCombination comb(tm, engine, nullptr);
    fp.set_fpbv_combination(&comb);
    const Term *x = tm.make_constant(tm.make_symbol("x", tm.make_fp_type(5, 10)));
    std::vector<dpll::lbool> seen(16, dpll::l_True);
    fp.get_bit_values(x, seen);
    EXPECT_TRUE(seen.empty());
}

} // namespace
} // namespace drev::fp
