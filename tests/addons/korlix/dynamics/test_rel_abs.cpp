// The time-aware relational abstraction judged as an over-approximation:
// for sampled states and time steps, the true successor (the exact solution
// of the ODE computed with 300-bit floating point and read back as a
// rational) must satisfy the abstract relation, evaluated exactly; and the
// relation must refuse some wrong successors, so that it says something.
#include <mpfr.h>

#include <functional>
#include <random>

#include "addons/korlix/dynamics/KorlixDynSys.h"
#include "addons/korlix/dynamics/KorlixRelAbs.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "dyn_fixture.h"

namespace {

/* exp, sin and cos of a rational, to 300 bits, as rationals. */
struct Hp {
  mpfr_t a, r;
  Hp() {
    mpfr_init2(a, 300);
    mpfr_init2(r, 300);
  }
  ~Hp() {
    mpfr_clear(a);
    mpfr_clear(r);
  }
  mpq_class apply(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t), const mpq_class& x) {
    mpfr_set_q(a, x.get_mpq_t(), MPFR_RNDN);
    f(r, a, MPFR_RNDN);
    mpq_class out;
    mpfr_get_q(out.get_mpq_t(), r);
    return out;
  }
  mpq_class exp(const mpq_class& x) { return apply(mpfr_exp, x); }
  mpq_class sin(const mpq_class& x) { return apply(mpfr_sin, x); }
  mpq_class cos(const mpq_class& x) { return apply(mpfr_cos, x); }
};

/* (x1, y1, z1) from (x0, y0, z0) after delta. */
typedef std::function<std::vector<mpq_class>(const std::vector<mpq_class>&, const mpq_class&)> Flow;

class RelAbsTest : public DynTest {
 protected:
  void TearDown() override {
    for (KorlixDynSys* s : systems) KorlixDynSys_destroy(s);
    DynTest::TearDown();
  }

  node_ptr abstract(const std::string& flow, std::initializer_list<const char*> vars, int l, int m, int n) {
    Set_t cont = continuous(vars);
    KorlixDynSys* s = KorlixDynSys_create(env, encoder(), ExprMgr_true(korlix_dyn::em_of(env)), cont, delta());
    Set_release(cont);
    systems.push_back(s);
    KorlixConjIter* it = KorlixConjIter_create(flat(flow));
    for (; !KorlixConjIter_is_end(it); KorlixConjIter_next(it)) KorlixDynSys_add_constraint(s, KorlixConjIter_get(it), false);
    KorlixConjIter_destroy(it);
    EXPECT_TRUE(KorlixDynSys_is_linear(s));
    KorlixTranslateFlowBase* d = KorlixRelAbs_create_with_encoder(env, env, layer, delta(), l, m, n, encoder());
    node_ptr r = nullptr;
    EXPECT_TRUE(ErrorMgr_protect(errmgr, [&] { r = KorlixTranslateFlowBase_discretize_sys(d, s); })) << err.take();
    KorlixTranslateFlowBase_destroy(d);
    return r;
  }

  Valuation step(const std::vector<const char*>& vars, const std::vector<mpq_class>& x0, const mpq_class& d,
                 const std::vector<mpq_class>& x1) {
    Valuation val;
    for (size_t i = 0; i < vars.size(); ++i) {
      val.cur[name(vars[i])] = x0[i];
      val.nxt[name(vars[i])] = x1[i];
    }
    val.cur[delta()] = d;
    return val;
  }

  /* Every true successor of the sampled states satisfies r; returns how
     many of the perturbed successors r refuses. */
  int check(node_ptr r, const std::vector<const char*>& vars, const Flow& flow, unsigned seed, int rounds,
            const mpq_class& max_delta) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> mag(-12, 12), sign(0, 4), digits(1, 999);
    std::uniform_int_distribution<int> dd(0, 1000);
    int refused = 0;
    for (int round = 0; round < rounds; ++round) {
      std::vector<mpq_class> x0;
      for (size_t i = 0; i < vars.size(); ++i) {
        // Values from about 1e-4 to 1e4, some zero, both signs: inside and
        // outside the logarithm's range.
        const int s = sign(rng);
        mpq_class v = s == 0 ? mpq_class(0) : mpq_class(digits(rng)) * Q(1, 100);
        const int e = mag(rng) / 3;
        for (int k = 0; k < std::abs(e); ++k) v = e > 0 ? mpq_class(v * 10) : mpq_class(v / 10);
        if (s >= 3) v = -v;
        x0.push_back(v);
      }
      const mpq_class d = max_delta * Q(dd(rng), 1000);
      const std::vector<mpq_class> x1 = flow(x0, d);
      Valuation val = step(vars, x0, d, x1);
      bool ok = false;
      try {
        ok = holds(r, val);
      } catch (const std::exception& ex) {
        ADD_FAILURE() << ex.what();
        return refused;
      }
      if (!ok) {
        std::string state;
        for (size_t i = 0; i < vars.size(); ++i)
          state += std::string(" ") + vars[i] + "=" + std::to_string(x0[i].get_d()) + "->" + std::to_string(x1[i].get_d());
        ADD_FAILURE() << "true successor refused: delta=" << d.get_d() << state;
        return refused;
      }
      // Wrong successors: every variable scaled by 3/2, or moved by 1/7.
      std::vector<mpq_class> bad = x1;
      for (auto& v : bad) v = v * Q(3, 2) + Q(1, 7);
      if (!holds(r, step(vars, x0, d, bad))) ++refused;
    }
    return refused;
  }

  std::vector<KorlixDynSys*> systems;
  Hp hp;
};

TEST_F(RelAbsTest, DecayIsOverApproximated) {
  for (auto [l, m, n] : {std::tuple{3, 5, 2}, std::tuple{0, 0, 1}, std::tuple{-1, 1, 1}, std::tuple{1, -3, 0}}) {
    SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(n));
    node_ptr r = abstract("der(x) = -x", {"x"}, l, m, n);
    ASSERT_NE(r, nullptr);
    const int refused = check(
        r, {"x"}, [&](auto& x, auto& d) { return std::vector<mpq_class>{x[0] * hp.exp(-d)}; }, 1, 150, 8);
    EXPECT_GT(refused, 20);
  }
  // Within the range, the step is pinned down to the logarithm bounds: no
  // decay over a unit step is refused.
  node_ptr r = abstract("der(x) = -x", {"x"}, 3, 5, 2);
  EXPECT_FALSE(holds(r, step({"x"}, {Q(2)}, 1, {Q(2)})));
  EXPECT_FALSE(holds(r, step({"x"}, {Q(2)}, 1, {Q(-1)})));
  EXPECT_TRUE(holds(r, step({"x"}, {Q(0)}, 1, {Q(0)})));
}

TEST_F(RelAbsTest, GrowthIsOverApproximated) {
  node_ptr r = abstract("der(x) = 2 * x", {"x"}, 3, 5, 2);
  const int refused = check(
      r, {"x"}, [&](auto& x, auto& d) { return std::vector<mpq_class>{x[0] * hp.exp(2 * d)}; }, 2, 150, 3);
  EXPECT_GT(refused, 20);
}

/* der(x) = y, der(y) = -x: a rotation by delta (eigenvalues +-i, the
   conjugate skipped). */
TEST_F(RelAbsTest, OscillatorIsOverApproximated) {
  for (auto [l, m, n] : {std::tuple{3, 5, 2}, std::tuple{0, 0, 1}, std::tuple{-1, 1, 0}}) {
    SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(n));
    node_ptr r = abstract("der(x) = y & der(y) = -x", {"x", "y"}, l, m, n);
    ASSERT_NE(r, nullptr);
    const int refused = check(
        r, {"x", "y"},
        [&](auto& x, auto& d) {
          const mpq_class c = hp.cos(d), s = hp.sin(d);
          return std::vector<mpq_class>{x[0] * c + x[1] * s, x[1] * c - x[0] * s};
        },
        3, 150, 16);
    EXPECT_GT(refused, 20);
  }
  // A quarter turn that does not turn is refused (two full turns tracked).
  node_ptr r = abstract("der(x) = y & der(y) = -x", {"x", "y"}, 3, 5, 2);
  EXPECT_FALSE(holds(r, step({"x", "y"}, {Q(1), Q(0)}, Q(157, 100), {Q(1), Q(0)})));
}

/* der(x) = -x + y, der(y) = -x - y: eigenvalues -1 +- i, a shrinking
   rotation. */
TEST_F(RelAbsTest, DampedOscillatorIsOverApproximated) {
  for (auto [l, m, n] : {std::tuple{3, 5, 2}, std::tuple{0, 0, 1}, std::tuple{-1, 1, 1}}) {
    SCOPED_TRACE(std::to_string(l) + "," + std::to_string(m) + "," + std::to_string(n));
    node_ptr r = abstract("der(x) = -x + y & der(y) = -x - y", {"x", "y"}, l, m, n);
    ASSERT_NE(r, nullptr);
    const int refused = check(
        r, {"x", "y"},
        [&](auto& x, auto& d) {
          const mpq_class e = hp.exp(-d), c = hp.cos(d), s = hp.sin(d);
          return std::vector<mpq_class>{e * (x[0] * c + x[1] * s), e * (x[1] * c - x[0] * s)};
        },
        4, 150, 10);
    EXPECT_GT(refused, 20);
  }
}

/* Constant-rate variables: y stays in the eigen block (a zero eigenvalue),
   z is the last zero row; both are exact. x feeds on z through the offset
   correction of p. */
TEST_F(RelAbsTest, ConstantRatesAreExactAndFeedTheEigenBlock) {
  node_ptr r = abstract("der(x) = -x & der(y) = 1 & der(z) = 2", {"x", "y", "z"}, 3, 5, 2);
  const int refused = check(
      r, {"x", "y", "z"},
      [&](auto& x, auto& d) { return std::vector<mpq_class>{x[0] * hp.exp(-d), x[1] + d, x[2] + 2 * d}; }, 5, 100, 5);
  EXPECT_GT(refused, 20);
  Valuation val = step({"x", "y", "z"}, {Q(1), Q(1), Q(1)}, 2, {hp.exp(-2), Q(3), Q(5)});
  EXPECT_TRUE(holds(r, val));
  val.nxt[name("y")] = Q(301, 100);
  EXPECT_FALSE(holds(r, val));
  val.nxt[name("y")] = 3;
  val.nxt[name("z")] = Q(501, 100);
  EXPECT_FALSE(holds(r, val));

  node_ptr s = abstract("der(x) = -x + z & der(z) = 1", {"x", "z"}, 3, 5, 2);
  const int refused2 = check(
      s, {"x", "z"},
      [&](auto& x, auto& d) {
        return std::vector<mpq_class>{(x[0] - x[1] + 1) * hp.exp(-d) + x[1] + d - 1, x[1] + d};
      },
      6, 150, 6);
  EXPECT_GT(refused2, 20);
}

TEST_F(RelAbsTest, IrrationalEigenvaluesLeaveOnlyTheFrame) {
  node_ptr r = abstract("der(x) = x + y & der(y) = x", {"x", "y"}, 3, 5, 2);
  Valuation val = step({"x", "y"}, {Q(1), Q(2)}, 1, {Q(-40), Q(77)});
  EXPECT_TRUE(holds(r, val));  // no eigenpair: anything moves
  val.cur[delta()] = 0;
  EXPECT_FALSE(holds(r, val));  // but no time, no move
}

}  // namespace

namespace {

/* With -z 0,0,n real eigenvalues keep only their sign conditions. */
TEST_F(RelAbsTest, WithoutLogarithmSegmentsOnlySignsRemain) {
  node_ptr r = abstract("der(x) = -x", {"x"}, 0, 0, 1);
  EXPECT_TRUE(holds(r, step({"x"}, {Q(2)}, 1, {Q(2)})));
  EXPECT_TRUE(holds(r, step({"x"}, {Q(2)}, 1, {Q(1, 1000)})));
  EXPECT_FALSE(holds(r, step({"x"}, {Q(2)}, 1, {Q(3)})));   // |p| grew
  EXPECT_FALSE(holds(r, step({"x"}, {Q(2)}, 1, {Q(-1)})));  // the sign changed
}

/* The second discretisation into the same model numbers its DEFINEs on
   from the lowest free number; the oscillator's conjugate is skipped. */
TEST_F(RelAbsTest, DefinesAreNumberedOnAndConjugatesSkipped) {
  OptsHandler_set_int_option_value(opts, "verbose_level", 1);
  abstract("der(x) = y & der(y) = -x", {"x", "y"}, 3, 5, 2);
  const std::string said = out.take();
  EXPECT_TRUE(contains(said, "The eigenvalue is complex\n")) << said;
  EXPECT_TRUE(contains(said, "Skipped complex conjugate eigenvalue\n")) << said;
  OptsHandler_set_int_option_value(opts, "verbose_level", 0);
  abstract("der(x) = -x", {"x"}, 3, 5, 2);
  for (const char* d : {"__RA_px_0", "__RA_px_1", "__RA_qx_0", "__RA_amplitude_0"})
    EXPECT_TRUE(SymbTable_is_symbol_define(st, name(d))) << d;
  EXPECT_FALSE(SymbTable_is_symbol_define(st, name("__RA_px_2")));
  err.take();
}

}  // namespace

namespace {

/* Only constant rates: the eigen block is empty (LAPACK is not asked for an
   order of 0) and every variable gets its exact step. */
TEST_F(RelAbsTest, ConstantRatesAloneLeaveAnEmptyEigenBlock) {
  node_ptr r = abstract("der(x) = 2", {"x"}, 3, 5, 2);
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(holds(r, step({"x"}, {Q(1)}, Q(3, 2), {Q(4)})));
  EXPECT_FALSE(holds(r, step({"x"}, {Q(1)}, Q(3, 2), {Q(5)})));
}

TEST_F(RelAbsTest, TheAbstractDiscretiserHasNoOperations) {
  KorlixTranslateFlowBase* base = KorlixTranslateFlowBase_create(env, env, delta());
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { KorlixTranslateFlowBase_discretize_sys(base, nullptr); }));
  EXPECT_TRUE(contains(err.take(), "KorlixTranslateFlowBase: Pure virtual method not implemented"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { KorlixTranslateFlowBase_translate_constraint(base, nullptr); }));
  err.take();
  KorlixTranslateFlowBase_destroy(base);
}

}  // namespace

namespace {

/* With KORLIX_RELABS_DBG set, each real eigenvalue's rate, p(x) and
   relation (DEFINEs expanded) go to that file. */
TEST_F(RelAbsTest, TheDebugFileGetsEachRealEigenvalue) {
  const std::string path = dir + "/relabs.dbg";
  ASSERT_TRUE(OptsHandler_register_user_option(opts, "KORLIX_RELABS_DBG", path.c_str()));
  abstract("der(x) = -x", {"x"}, 3, 5, 2);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(contains(text, "--EV\n")) << text;
  EXPECT_TRUE(contains(text, "--p(x)\n")) << text;
  EXPECT_TRUE(contains(text, "--abs\n")) << text;
  EXPECT_FALSE(contains(text, "__RA_")) << text;  // expanded
}

}  // namespace

namespace {

/* e^(A d) x0 by its Taylor series in exact rationals, stopped when a term
   is below 1e-45 in every entry (the terms then only shrink). */
std::vector<mpq_class> linear_flow(const std::vector<std::vector<long>>& a, const std::vector<mpq_class>& x0,
                                   const mpq_class& d) {
  const size_t n = x0.size();
  std::vector<mpq_class> sum = x0, term = x0;
  const mpq_class tiny(mpz_class(1), mpz_class("1000000000000000000000000000000000000000000000"));
  for (int k = 1; k < 400; ++k) {
    std::vector<mpq_class> next(n, mpq_class(0));
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j) next[i] += a[i][j] * term[j];
    bool small = true;
    for (size_t i = 0; i < n; ++i) {
      next[i] = next[i] * d / k;
      // Rounded to 2^-200 to keep the numbers small; far below the
      // tolerance that matters.
      mpz_class scaled = next[i].get_num() * (mpz_class(1) << 200) / next[i].get_den();
      next[i] = mpq_class(scaled, mpz_class(1) << 200);
      next[i].canonicalize();
      sum[i] += next[i];
      small = small && abs(next[i]) < tiny;
    }
    term = next;
    if (small && k > 30) break;
  }
  return sum;
}

/* Mixed systems whose numerically first complex eigenvalue has a negative
   imaginary part: the conjugate with the positive one, which turns the way
   the sectors are numbered, is abstracted in its place. */
TEST_F(RelAbsTest, MixedSystemsWithTheNegativeMemberFirstAreOverApproximated) {
  struct Case {
    const char* flow;
    std::vector<std::vector<long>> a;
    mpq_class max_delta;
  } cases[] = {
      // eigenvalues 1 +- 3i and 1
      {"der(x) = -x - 2 * y - 3 * z & der(y) = 2 * x + 3 * y + 3 * z & der(z) = 3 * x + z",
       {{-1, -2, -3}, {2, 3, 3}, {3, 0, 1}}, Q(3, 2)},
      // eigenvalues -2 +- i and 0
      {"der(x) = -2 * x + y & der(y) = -x - 3 * y + z & der(z) = -x - 3 * y + z",
       {{-2, 1, 0}, {-1, -3, 1}, {-1, -3, 1}}, Q(4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flow);
    OptsHandler_set_int_option_value(opts, "verbose_level", 1);
    node_ptr r = abstract(c.flow, {"x", "y", "z"}, 3, 5, 2);
    OptsHandler_set_int_option_value(opts, "verbose_level", 0);
    const std::string said = out.take();
    err.take();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(contains(said, "The eigenvalue is complex\n")) << said;
    const int refused = check(
        r, {"x", "y", "z"}, [&](auto& x, auto& d) { return linear_flow(c.a, x, d); }, 7, 60, c.max_delta);
    EXPECT_GT(refused, 10);
  }
}

}  // namespace
