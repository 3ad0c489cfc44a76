// Parameter synthesis: the region clauses of "paramic3", "parambmc" and
// "parambmcic3" describe exactly the parameter valuations that a
// brute-force check of every valuation finds safe.
#include <gtest/gtest.h>

#include "ostrel/factory.h"
#include "ostrel/model.h"
#include "ostrel/param_bmc_ic3.h"
#include "test_models.h"

using namespace ostrel;
using namespace test_models;

namespace {

// Three parameters p0..p2 (latches that keep their value, free initially,
// or fixed to `fixed` bit by bit when fixed >= 0) and a 3-bit counter that
// counts on an input while `enable` holds; bad at value 5. `kind` 0: enable
// = (p0 or p1) and not p2; kind 1 (monotone): enable = not p2 and not (p0
// and p1).
aiger_record *param_model(int kind, int fixed, std::vector<unsigned> *param_vars) {
  Builder b;
  unsigned in = b.input();
  std::vector<unsigned> p, q;
  for (int i = 0; i < 3; i++) p.push_back(b.var());
  for (int i = 0; i < 3; i++) q.push_back(b.var());
  unsigned en = kind == 0 ? b.and_(b.or_(p[0], p[1]), p[2] ^ 1) : b.and_(p[2] ^ 1, b.and_(p[0], p[1]) ^ 1);
  en = b.and_(en, in);
  unsigned carry = en;
  for (int i = 0; i < 3; i++) {
    aiger_record_add_latch(b.r, q[size_t(i)], b.xor_(q[size_t(i)], carry), nullptr);
    carry = b.and_(q[size_t(i)], carry);
  }
  for (int i = 0; i < 3; i++) {
    aiger_record_add_latch(b.r, p[size_t(i)], p[size_t(i)], nullptr);
    unsigned reset = fixed < 0 ? p[size_t(i)] : unsigned((fixed >> i) & 1);
    b.r->latches[b.r->num_latches - 1].reset = reset;
  }
  aiger_record_add_bad(b.r, b.eq_const(q, 5), nullptr);
  if (param_vars)
    for (unsigned l : p) param_vars->push_back(l / 2);
  return b.r;
}

// Safe valuations by brute force: one IC3 run per valuation.
std::vector<bool> brute_force(int kind) {
  std::vector<bool> safe;
  for (int v = 0; v < 8; v++) {
    aiger_record *r = param_model(kind, v, nullptr);
    Outcome o = run(r, "ic3");
    EXPECT_TRUE(o.witness_ok);
    safe.push_back(o.status == 0);
    aiger_record_destroy(r);
  }
  return safe;
}

// Valuations that satisfy every region clause.
std::vector<bool> allowed(const std::vector<Cube> &regions, const std::vector<unsigned> &vars) {
  std::vector<bool> ok;
  for (int v = 0; v < 8; v++) {
    bool all = true;
    for (const Cube &c : regions) {
      bool any = false;
      for (AigEdge e : c)
        for (int i = 0; i < 3; i++)
          if (unsigned(aig_var(e)) == vars[size_t(i)]) any |= (((v >> i) & 1) != 0) != aig_is_neg(e);
      all &= any;
    }
    ok.push_back(all);
  }
  return ok;
}

// The region clauses are edges of the model's AIG, so they are read (into
// the valuations they allow) while the model lives.
struct Synthesis {
  int verdict;
  std::vector<bool> allowed;
};

Synthesis synthesise(int kind, const char *alg, std::vector<std::pair<const char *, const char *>> opts,
                     std::vector<unsigned> &vars) {
  vars.clear();
  aiger_record *r = param_model(kind, -1, &vars);
  Model m;
  EXPECT_EQ(m.load_aiger(r), 1);
  aiger_record_destroy(r);
  Options o;
  std::string list = std::to_string(vars[0]) + " " + std::to_string(vars[1]) + " " + std::to_string(vars[2]);
  o.set("-paramic3-params-list", list);
  for (auto &kv : opts) o.set(kv.first, kv.second);
  AigEdge constraints = m.constraints();
  std::unique_ptr<Prover> p(create_prover(alg, o, m, 0));
  EXPECT_TRUE(p);
  const int verdict = p->prove();
  std::vector<Cube> regions;
  EXPECT_TRUE(p->get_invariant(regions));
  EXPECT_EQ(m.constraints(), constraints) << alg << ": the model's constraints were not restored";
  return {verdict, allowed(regions, vars)};
}

TEST(OstrelParam, RegionsEqualTheBruteForceSafeSet) {
  for (int kind : {0, 1}) {
    std::vector<bool> safe = brute_force(kind);
    ASSERT_NE(std::count(safe.begin(), safe.end(), true), 0);
    ASSERT_NE(std::count(safe.begin(), safe.end(), false), 0);
    std::vector<std::vector<std::pair<const char *, const char *>>> variants = {{}, {{"-c", "1"}}};
    if (kind == 1) {
      variants.push_back({{"-paramic3-monotonic", "1"}});
      variants.push_back({{"-paramic3-monotonic", "1"}, {"-paramic3-monotonic-gen", "1"}});
    }
    for (auto &opts : variants) {
      std::vector<unsigned> vars;
      std::string what = "kind " + std::to_string(kind) + (opts.empty() ? "" : std::string(" ") + opts[0].first);
      Synthesis s = synthesise(kind, "paramic3", opts, vars);
      EXPECT_EQ(s.verdict, 1) << what;
      EXPECT_EQ(s.allowed, safe) << what << " paramic3";
      // Bounded synthesis past the depth of every counterexample (5 steps).
      auto bopts = opts;
      bopts.push_back({"-maxdepth", "7"});
      Synthesis b = synthesise(kind, "parambmc", bopts, vars);
      EXPECT_EQ(b.verdict, 2) << what;
      EXPECT_EQ(b.allowed, safe) << what << " parambmc";
      // Too shallow for any counterexample: every valuation stays allowed,
      // and the IC3 phase finds the regions.
      bopts.back().second = "3";
      Synthesis s3 = synthesise(kind, "parambmc", bopts, vars);
      EXPECT_EQ(s3.allowed, std::vector<bool>(8, true)) << what;
      for (const char *d : {"3", "7"}) {
        bopts.back().second = d;
        Synthesis c = synthesise(kind, "parambmcic3", bopts, vars);
        EXPECT_EQ(c.verdict, 1) << what << " depth " << d;
        EXPECT_EQ(c.allowed, safe) << what << " parambmcic3 depth " << d;
      }
    }
  }
}

TEST(OstrelParam, ParameterListErrorsAndParameterFreeViolations) {
  std::vector<unsigned> vars;
  aiger_record *r = param_model(0, -1, &vars);
  Model m;
  ASSERT_EQ(m.load_aiger(r), 1);
  aiger_record_destroy(r);
  for (const char *alg : {"paramic3", "parambmc", "parambmcic3"}) {
    Options o;
    o.set("-paramic3-params-list", "1");  // the input
    try {
      std::unique_ptr<Prover> p(create_prover(alg, o, m, 0));
      ADD_FAILURE() << alg;
    } catch (const Prover::error &e) {
      EXPECT_STREQ(e.what(), "parameter is not a state var") << alg;
    }
    o.set("-paramic3-params-list", "5");  // the counter's low bit
    try {
      std::unique_ptr<Prover> p(create_prover(alg, o, m, 0));
      ADD_FAILURE() << alg;
    } catch (const Prover::error &e) {
      EXPECT_STREQ(e.what(), "parameter is not a frozen var") << alg;
    }
  }
  // Without parameters every counterexample is final; the trace replays.
  aiger_record *u = param_model(0, -1, nullptr);
  for (const char *alg : {"paramic3", "parambmc", "parambmcic3"}) {
    Outcome o = run(u, alg, {{"-maxdepth", "8"}});
    EXPECT_EQ(o.status, 1) << alg;
    EXPECT_TRUE(o.witness_ok) << alg;
  }
  // A repeated id and a non-numeric token: the list stops there.
  Options o;
  std::string list = std::to_string(vars[0]) + " " + std::to_string(vars[0]) + " x " + std::to_string(vars[1]);
  o.set("-paramic3-params-list", list);
  o.set("-maxdepth", "7");
  std::unique_ptr<Prover> p(create_prover("parambmc", o, m, 0));
  p->prove();
  std::vector<Cube> regions;
  p->get_invariant(regions);
  for (const Cube &c : regions)
    for (AigEdge e : c) EXPECT_EQ(unsigned(aig_var(e)), vars[0]);
  aiger_record_destroy(u);
}

// No parameter valuation is safe: the verdict is "violated" with a trace, never a bound passed without a verdict (parambmc
// blocked the last valuation and then found every later bound empty) nor a
// proof over no valuation at all (parambmcic3 gave those empty regions to
// its IC3 phase as a constraint, which then held vacuously).
TEST(OstrelParam, NoSafeValuationIsAViolation) {
  // The counter of param_model counting on its input whatever the
  // parameters, bad at 5 when p0, p1 or the input holds: every valuation
  // fails at step 5, and the solver assigns both parameters in each
  // counterexample.
  Builder b;
  unsigned in = b.input();
  std::vector<unsigned> p, q;
  for (int i = 0; i < 2; i++) p.push_back(b.var());
  for (int i = 0; i < 3; i++) q.push_back(b.var());
  unsigned carry = in;
  for (int i = 0; i < 3; i++) {
    aiger_record_add_latch(b.r, q[size_t(i)], b.xor_(q[size_t(i)], carry), nullptr);
    carry = b.and_(q[size_t(i)], carry);
  }
  for (unsigned l : p) {
    aiger_record_add_latch(b.r, l, l, nullptr);
    b.r->latches[b.r->num_latches - 1].reset = l;
  }
  aiger_record_add_bad(b.r, b.and_(b.eq_const(q, 5), b.or_(b.or_(p[0], p[1]), in)), nullptr);
  const std::string list = std::to_string(p[0] / 2) + " " + std::to_string(p[1] / 2);
  const std::vector<std::pair<const char *, const char *>> cases[] = {
      {{"-a", "parambmc"}, {"-maxdepth", "7"}},
      {{"-a", "parambmc"}},  // no bound: it searched on for ever
      {{"-a", "parambmcic3"}, {"-maxdepth", "7"}},
      {{"-a", "parambmcic3"}, {"-maxdepth", "7"}, {"-paramic3-monotonic", "1"}},
      {{"-a", "paramic3"}},
  };
  for (const auto &c : cases) {
    std::vector<std::pair<const char *, const char *>> opts(c.begin() + 1, c.end());
    opts.push_back({"-paramic3-params-list", list.c_str()});
    std::string what = c[0].second;
    for (auto &o : opts) what += std::string(" ") + o.first + " " + o.second;
    Outcome o;
    {
      StopAfter guard(std::chrono::seconds(20));  // an endless search answers 2
      o = run(b.r, c[0].second, opts);
    }
    EXPECT_EQ(o.status, 1) << what;
    EXPECT_TRUE(o.witness_ok) << what;
  }
  aiger_record_destroy(b.r);
}

}  // namespace
