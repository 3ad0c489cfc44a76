// The floating-point theory adaptor and the lazy solver as the theory
// manager drives them: the adaptor builds the solver "theory.fp.mode" names;
// the lazy solver does no work on partial checks, answers a complete check
// over the assumed literals with a conflict made of them, and values the
// variables of a consistent one (the values satisfy the atoms).
#include <gtest/gtest.h>

#include "smt/dpll/dpll_solver.h"
#include "smt/fp/acdcl/fp_acdcl_solver.h"
#include "smt/fp/fp_bv_eager_solver.h"
#include "smt/fp/fp_bv_lazy_solver.h"
#include "smt/fp/fp_solver_interface.h"
#include "smt/simplify/std_term_simplifier.h"

namespace drev::fp {
namespace {

struct Rig {
    TermManager tm;
    StdTermSimplifier simplifier{tm};
    Configuration config;
    const Type *f16 = tm.make_fp_type(5, 10);
    const Term *x = var("x"), *y = var("y");
    Rig()
    {
        tm.set_simplifier(&simplifier);
        tm.set_simplification_enabled(true);
    }
    const Term *var(const char *name) { return tm.make_constant(tm.make_symbol(name, f16)); }
};

TEST(FpSolvers, AdaptorBuildsTheSolverOfTheMode)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Rig r;
        r.config.theory.fp.mode = mode;
        DpllSolver engine(r.config.dpll, &r.tm);
        FPSolverInterface fp(r.config.theory.fp, false, &r.tm, &engine);
        EXPECT_STREQ(fp.get_name(), "fp");
        TheorySolver *inner = &fp.inner();
        EXPECT_EQ(dynamic_cast<FpBvLazySolver *>(inner) != nullptr, mode == 0);
        EXPECT_EQ(dynamic_cast<FpBvEagerSolver *>(inner) != nullptr, mode == 1);
        EXPECT_EQ(dynamic_cast<FpAcdclSolver *>(inner) != nullptr, mode == 2);
        const Term *lt = r.tm.make_fp_lt(r.x, r.tm.make_fp_add(r.tm.make_fprounding_even(), r.x, r.y));
        int v = 0;
        engine.var_for_term(lt, v);
        const int before = engine.num_vars();
        EXPECT_EQ(fp.tell_atom(lt), std::make_pair(true, true));
        // only the eager solver bit-blasts into the main engine
        EXPECT_EQ(engine.num_vars() > before, mode == 1);
        // a bit-vector atom is not floating point's
        const Term *b = r.tm.make_constant(r.tm.make_symbol("b", r.tm.make_bv_type(4)));
        EXPECT_EQ(fp.tell_atom(r.tm.make_bv_ult(b, b)), std::make_pair(false, false));
    }
}

TEST(FpSolvers, LazySolverChecksTheAssumedLiterals)
{
    Rig r;
    FpBvLazySolver lazy(r.config.theory.fp, &r.tm);
    const Term *a = r.tm.make_fp_lt(r.x, r.y), *b = r.tm.make_fp_lt(r.y, r.x), *nan = r.tm.make_fp_isnan(r.x);
    for (const Term *t : {a, b, nan}) EXPECT_EQ(lazy.tell_atom(t), std::make_pair(true, true));
    lazy.new_decision_level();
    lazy.assume_literal(make_tlit(a, false));
    lazy.assume_literal(make_tlit(b, false));
    // partial checks do nothing
    EXPECT_TRUE(lazy.check(true));
    EXPECT_EQ(lazy.check_count(), 0u);
    // x < y and y < x: the conflict is the two literals
    EXPECT_FALSE(lazy.check(false));
    std::vector<TLit> conflict;
    lazy.get_conflict(conflict);
    std::sort(conflict.begin(), conflict.end());
    std::vector<TLit> both{make_tlit(a, false), make_tlit(b, false)};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(conflict, both);
    // a backtrack beyond the open levels changes nothing
    lazy.backtrack(3);
    EXPECT_FALSE(lazy.check(false));
    lazy.backtrack(0);
    lazy.new_decision_level();
    lazy.assume_literal(make_tlit(a, false));
    lazy.assume_literal(make_tlit(nan, true));
    EXPECT_TRUE(lazy.check(false));
    EXPECT_EQ(lazy.check_count(), 3u);
    lazy.build_model();
    const Term *vx = lazy.get_model_value(r.x), *vy = lazy.get_model_value(r.y);
    ASSERT_NE(vx, nullptr);
    ASSERT_NE(vy, nullptr);
    // the values fold the atoms to true
    EXPECT_EQ(r.tm.make_fp_lt(vx, vy), r.tm.get_true_term());
    EXPECT_EQ(r.tm.make_fp_isnan(vx), r.tm.get_false_term());
    bool calls = false;
    for (const auto &[name, value] : lazy.get_statistics()) {
        EXPECT_EQ(name.rfind("fpbv ", 0), 0u) << name;
        if (name == "fpbv calls") calls = value == "3";
    }
    EXPECT_TRUE(calls);
}

} // namespace
} // namespace drev::fp
