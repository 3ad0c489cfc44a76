// Liveness-to-safety wrapper: every inner algorithm and encoding agrees with
// the known verdict, lassos replay on the model as read, and the handle's
// model is left as loaded.
#include <gtest/gtest.h>

#include "ostrel/factory.h"
#include "ostrel/l2s.h"
#include "ostrel/model.h"
#include "ostrel/proofsat/dpll_proof_solver.h"
#include "test_models.h"

using namespace ostrel;
using namespace test_models;

namespace {

struct LiveCase {
  aiger_record *r;
  int expected;  // ostrel_prove: 0 holds, 1 violated
  std::string name;
};

std::vector<LiveCase> live_cases() {
  std::vector<LiveCase> cases;
  {  // x follows a free input: x can hold infinitely often.
    Builder b;
    unsigned in = b.input(), x = b.var();
    aiger_record_add_latch(b.r, x, in, nullptr);
    aiger_record_add_justice(b.r, 1, &x, nullptr);
    cases.push_back({b.r, 1, "follow input"});
  }
  {  // y is set after the first step for ever: not-y holds only once.
    Builder b;
    unsigned y = b.var();
    aiger_record_add_latch(b.r, y, 1, nullptr);
    unsigned j = y ^ 1;
    aiger_record_add_justice(b.r, 1, &j, nullptr);
    cases.push_back({b.r, 0, "sticky"});
  }
  {  // Counter modulo 6, justice at value 5: a six-step lasso.
    Builder b;
    std::vector<unsigned> q;
    for (int i = 0; i < 3; i++) q.push_back(b.var());
    unsigned at5 = b.eq_const(q, 5);
    unsigned c1 = q[0];
    unsigned inc1 = b.xor_(q[1], c1), c2 = b.and_(q[1], c1), inc2 = b.xor_(q[2], c2);
    aiger_record_add_latch(b.r, q[0], b.and_(q[0] ^ 1, at5 ^ 1), nullptr);
    aiger_record_add_latch(b.r, q[1], b.and_(inc1, at5 ^ 1), nullptr);
    aiger_record_add_latch(b.r, q[2], b.and_(inc2, at5 ^ 1), nullptr);
    aiger_record_add_justice(b.r, 1, &at5, nullptr);
    cases.push_back({b.r, 1, "mod 6"});
  }
  {  // The same counter saturating at 5: value 5 is reached, then kept, but
     // justice asks for value 4 infinitely often.
    Builder b;
    std::vector<unsigned> q;
    for (int i = 0; i < 3; i++) q.push_back(b.var());
    unsigned at5 = b.eq_const(q, 5), at4 = b.eq_const(q, 4);
    unsigned c1 = q[0];
    unsigned inc1 = b.xor_(q[1], c1), c2 = b.and_(q[1], c1), inc2 = b.xor_(q[2], c2);
    aiger_record_add_latch(b.r, q[0], b.or_(b.and_(q[0] ^ 1, at5 ^ 1), at5), nullptr);
    aiger_record_add_latch(b.r, q[1], b.and_(inc1, at5 ^ 1), nullptr);
    aiger_record_add_latch(b.r, q[2], b.or_(b.and_(inc2, at5 ^ 1), at5), nullptr);
    aiger_record_add_justice(b.r, 1, &at4, nullptr);
    cases.push_back({b.r, 0, "saturating"});
  }
  {  // a toggles from 0; f starts free and is 1 from the second step on;
     // justice always holds. Every lasso loops from step 1 at the earliest:
     // a first state with f = 0 never comes back. IC3's trace left f open in
     // its first cube, took it as 0, and the shadow of f, which starts as f,
     // then disagreed with the cube: the last step came out empty and the
     // lasso looped to step 0.
    Builder b;
    unsigned a = b.var(), f = b.var();
    aiger_record_add_latch(b.r, a, a ^ 1, nullptr);
    aiger_record_add_latch(b.r, f, 1, nullptr);
    aiger_record_set_latch_reset(b.r, f, f);
    unsigned always = 1;
    aiger_record_add_justice(b.r, 1, &always, nullptr);
    cases.push_back({b.r, 1, "free then set"});
  }
  {  // No latches: justice on an input.
    Builder b;
    unsigned in = b.input();
    aiger_record_add_justice(b.r, 1, &in, nullptr);
    cases.push_back({b.r, 1, "no latches"});
  }
  return cases;
}

TEST(OstrelL2S, InnerAlgorithmsAndEncodingsAgree) {
  register_dpll_proof_backend(true);
  std::vector<LiveCase> cases = live_cases();
  const char *algs[] = {"l2s-ic3", "l2s-ind", "l2s-itp", "l2s-itps", "l2s-dar", "l2s-aic3", "l2s-avy"};
  for (LiveCase &c : cases)
    for (const char *alg : algs)
      for (const char *kind : {"0", "1", "2"}) {
        Outcome o = run(c.r, alg, {{"-s", dpll_proof_backend_name()}, {"-l2s-kind", kind}, {"-k", "30"}});
        std::string what = c.name + " " + alg + " kind " + kind;
        // k-induction may stop at its bound without a verdict.
        if (std::string(alg) == "l2s-ind" && o.status == 2) continue;
        EXPECT_EQ(o.status, c.expected) << what;
        EXPECT_TRUE(o.witness_ok) << what;
      }
  for (LiveCase &c : cases) aiger_record_destroy(c.r);
}

// With the save input, the loop of the lasso starts at the last step that
// saved. IC3 checking the property two steps ahead gave a last step with
// half of the shadows' values, and the loop was put at the first step that
// agreed with the rest (step 0, from which no run meets the justice literal
// and comes back); every encoding and unrolling gives a lasso that replays.
TEST(OstrelL2S, LassoOfAnUnrolledSearchReplays) {
  aiger_record *r = aiger_record_create();
  const std::string path = test_util::source_dir() + "/tests/ostrel/fixtures/l2s_unrolled_lasso.aig";
  ASSERT_EQ(aiger_record_open_and_read(r, path.c_str()), nullptr) << path;
  for (const char *kind : {"0", "1", "2"})
    for (const char *unroll : {"0", "1", "2", "3"}) {
      const std::string what = std::string("kind ") + kind + " unroll " + unroll;
      Outcome o = run(r, "l2s-ic3", {{"-l2s-kind", kind}, {"-ic3-unroll", unroll}});
      EXPECT_EQ(o.status, 1) << what;
      EXPECT_TRUE(o.witness_ok) << what;
    }
  aiger_record_destroy(r);
}

TEST(OstrelL2S, RefusesSafetyAndBadEncodings) {
  aiger_record *r = counter(3, 7, 6);
  Model m;
  ASSERT_EQ(m.load_aiger(r), 1);
  aiger_record_destroy(r);
  Options o;
  std::unique_ptr<Prover> p(create_prover("l2s-ic3", o, m, 0));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->prove(), 2);
  EXPECT_TRUE(p->get_stats().empty());
  std::vector<Cube> cex;
  EXPECT_EQ(p->get_counterexample(cex), -2);
  EXPECT_EQ(create_prover("l2s-bmc", o, m, 0), nullptr);
  EXPECT_EQ(create_prover("l2s-", o, m, 0), nullptr);

  std::vector<LiveCase> cases = live_cases();
  Model live;
  ASSERT_EQ(live.load_aiger(cases[0].r), 1);
  // A kind outside 0 to 2 is refused as an option value; set in the
  // options by a caller, it leaves the verdict unknown.
  for (int bad : {3, -1}) {
    EXPECT_THROW(o.set("-l2s-kind", std::to_string(bad)), Options::error) << bad;
    EXPECT_EQ(o.l2s_kind, 0) << bad;
    o.l2s_kind = bad;
    std::unique_ptr<Prover> q(create_prover("l2s-ic3", o, live, 0));
    EXPECT_EQ(q->prove(), 2) << bad;
    o.l2s_kind = 0;
  }
  // The wrapper works on its own copy: the model keeps its latches.
  o.set("-l2s-kind", "0");
  size_t latches = live.latches().size(), props = live.properties().size();
  std::unique_ptr<Prover> q(create_prover("l2s-ic3", o, live, 0));
  EXPECT_EQ(q->prove(), 0);
  EXPECT_EQ(q->prove(), 0);
  EXPECT_EQ(live.latches().size(), latches);
  EXPECT_EQ(live.properties().size(), props);
  for (LiveCase &c : cases) aiger_record_destroy(c.r);
}

}  // namespace
