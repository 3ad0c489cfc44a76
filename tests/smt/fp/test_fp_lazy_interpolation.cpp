// Interpolants of the lazy bit-blasting floating-point solver: random
// conflicts of A (over x and the shared z) and B (over y and z), refuted by
// the lazy solver, interpolated in each of the six interpolation modes
// through its theory-solver operation. Every interpolant is implied by A,
// contradicts B (both judged by z3) and names no local symbol.
#include <gtest/gtest.h>

#include <gmpxx.h>
#include <random>
#include <unistd.h>

#include "smt/fp/acdcl/fp_interval.h"
#include "smt/fp/acdcl/fp_lazy_bv_interpolator.h"
#include "smt/fp/acdcl/z3_batch.h"
#include "smt/fp/fp_bv_lazy_solver.h"
#include "smt/simplify/std_term_simplifier.h"
#include "smt/sides_classifier.h"

namespace drev::fp {
namespace {

// One rig serves every seed: terms pile up in the same manager, and only the generator is
// reseeded. Members initialise in declaration order, so tm and F must stand above the variables
// built from them.
struct LazyRig {
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    Configuration config;
    // A format of 3 exponent and 5 fraction bits keeps the encodings small, yet holds every
    // numeral of num() exactly: 6.0 is 1.5 * 2^2 and 0.5 is 2^-1.
    const uint64_t E = 3, M = 5;
    const Type *F = tm.make_fp_type(E, M);
    const Term *x = var("x"), *y = var("y"), *z = var("z");
    std::mt19937 rng;

    LazyRig()
    {
        tm.set_simplifier(&simplifier);
        tm.set_simplification_enabled(true);
    }
    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, F)); }
    unsigned pick(unsigned n) { return rng() % n; }
    const Term *num()
    {
        const double values[] = {-3.0, -1.0, 0.0, 0.5, 1.0, 2.0, 6.0};
        return tm.make_fp_number(IEEEFloat::from_rational(Number(mpq_class(values[pick(7)])), E, M, 0).get_bits(), E, M);
    }
    // Passing x or y as local is what keeps the sides apart: an operand is built only from that
    // variable, the shared z and numerals. One draw in four gives a rounded sum, so conflicts also
    // involve arithmetic.
    const Term *operand(const Term *local)
    {
        switch (pick(4)) {
        case 0: return local;
        case 1: return z;
        case 2: return num();
        default: return tm.make_fp_add(tm.make_fprounding_even(), pick(2) ? local : z, num());
        }
    }
    TLit literal(const Term *local)
    {
        const Term *a = operand(local), *b = operand(local);
        const Term *atom;
        switch (pick(5)) {
        case 0: atom = tm.make_fp_lt(a, b); break;
        case 1: atom = tm.make_fp_le(a, b); break;
        case 2: atom = tm.make_fp_equal(a, b); break;
        // Equality of terms differs from make_fp_equal above: NaN equals itself here, and +0 and
        // -0 are distinct. Its left side is drawn anew, leaving a unused.
        case 3: atom = tm.make_equal(pick(2) ? local : z, b); break;
        default: atom = tm.make_fp_isnan(a); break;
        }
        return make_tlit(atom, pick(4) == 0);
    }
};

const Term *formula(TermManager &tm, TLit l) { return tlit_negated(l) ? tm.make_not(tlit_atom(l)) : tlit_atom(l); }

TEST(FpLazyInterpolation, InterpolantsOfEveryModeAreJudgedByZ3)
{
    // Only the judging needs z3. Its absence is acted on at the end, so the symbol checks and the
    // counts run on any machine.
    const bool z3 = access("/usr/bin/z3", X_OK) == 0;
    ASSERT_FALSE(test_util::test_scratch_dir().empty());
    LazyRig r;
    Z3Batch batch{r.tm};
    size_t problems = 0, interpolants = 0;
    for (unsigned seed = 1; seed <= 400 && problems < 30; ++seed) {
        r.rng.seed(seed);
        std::vector<TLit> a, b;
        // One to three literals. The bound is drawn once, in the initialiser, because literal()
        // draws from the same generator.
        for (unsigned i = 0, n = 1 + r.pick(3); i < n; ++i) a.push_back(r.literal(r.x));
        for (unsigned i = 0, n = 1 + r.pick(3); i < n; ++i) b.push_back(r.literal(r.y));
        // now and then a literal of z alone asserted on both sides
        if (seed % 5 == 0) {
            const TLit shared = make_tlit(r.tm.make_fp_lt(r.z, r.num()), false);
            a.push_back(shared);
            b.push_back(shared);
        }
        std::vector<TLit> all = a;
        all.insert(all.end(), b.begin(), b.end());
        test_util::Sides sides(r.tm);
        // The marks combine as bits: 1 for A, 2 for B, and 3 for z, which occurs in both.
        sides.symbols = {{r.x->get_symbol(), 1}, {r.y->get_symbol(), 2}, {r.z->get_symbol(), 3}};
        const Term *fa = r.tm.get_true_term(), *fb = r.tm.get_true_term();
        for (TLit l : a) {
            fa = r.tm.make_and(fa, formula(r.tm, l));
            sides.add_a_formula(tlit_atom(l));
        }
        for (TLit l : b) {
            fb = r.tm.make_and(fb, formula(r.tm, l));
            sides.add_b_formula(tlit_atom(l));
        }
        // A seed counts as one problem however many of the six modes refute it.
        bool counted = false;
        for (int mode = 0; mode < 6; ++mode) {
            r.config.theory.fp.interpolation_mode = mode;
            // A fresh solver for each mode, so nothing learnt under one mode reaches the next.
            FpBvLazySolver lazy(r.config.theory.fp, &r.tm);
            for (TLit l : all) lazy.tell_atom(tlit_atom(l));
            // The literals are assumed above level 0, which lets backtrack(0) below retract them.
            lazy.new_decision_level();
            for (TLit l : all) lazy.assume_literal(l);
            if (lazy.check(false)) break; // consistent: no interpolant
            if (!counted) ++problems;
            counted = true;
            proof::Proof *p = lazy.get_conflict_proof();
            ASSERT_NE(dynamic_cast<FpBvProof *>(p), nullptr);
            // Stays null when interpolation throws. Both handlers fall through, so the proof is
            // still released and the solver backtracked before the mode is skipped.
            const Term *i = nullptr;
            try {
                i = lazy.get_interpolant(&sides, p);
            } catch (const FpLazyBvInterpolator::error &e) {
                // the interval solver gives up where the bit-blasting one
                // refuted: never with an interpolant that is wrong
                EXPECT_STREQ(e.what(), "Impossible to get an unsat proof with ACDCL") << seed;
            } catch (const TheorySolver::error &) {
            }
            proof::Proof::release(p);
            lazy.backtrack(0);
            if (!i) continue;
            ++interpolants;
            const std::string label = "@seed " + std::to_string(seed) + " mode " + std::to_string(mode);
            batch.add(r.tm.make_and(fa, r.tm.make_not(i)), label + ": A implies I");
            batch.add(r.tm.make_and(fb, i), label + ": I and B");
            walk_terms(i, [&](const Term *t) {
                EXPECT_TRUE(t != r.x && t != r.y) << label << " " << term_to_string(i);
                return true;
            });
        }
    }
    std::cout << problems << " conflicts, " << interpolants << " interpolants\n";
    EXPECT_GE(problems, 20u);
    // Guards against modes that refuse too often, since a refusal alone fails nothing. With 30
    // conflicts there are at most 180 attempts, and more than 150 must give an interpolant.
    EXPECT_GT(interpolants, 5 * problems);
    if (!z3) GTEST_SKIP() << "z3 not installed";
    batch.expect_all_unsat();
}

} // namespace
} // namespace drev::fp
