// IC3 over a localisation abstraction ("aic3") reaches a verdict: every
// refinement teaches the abstract search something, and the verdicts agree
// with berkeley-abc's pdr (counterexamples replayed on the model as read).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "test_models.h"

using namespace test_models;

namespace {

struct AbsRun {
  int status = -1;
  uint64_t refinements = 0;
  bool witness_ok = true;
};

// Proves property 0 with "aic3" and the options, stopped after 20 s at the
// latest (a search that loops answers 2); a counterexample is replayed, an
// invariant checked initial, inductive and strong enough.
AbsRun run_aic3(aiger_record *r, std::vector<std::pair<const char *, const char *>> opts) {
  AbsRun out;
  ostrel_handle *h = ostrel_create();
  EXPECT_EQ(ostrel_set_option(h, "-a", "aic3"), 0);
  for (auto &o : opts) EXPECT_EQ(ostrel_set_option(h, o.first, o.second), 0);
  EXPECT_EQ(ostrel_load_aiger(h, r), 0);
  {
    StopAfter guard(std::chrono::seconds(20));
    out.status = ostrel_prove(h, 0);
  }
  if (char **stats = ostrel_get_stats(h)) {
    for (size_t i = 0; stats[i]; i += 2) {
      if (std::string(stats[i]) == "num_refinements") out.refinements = std::stoull(stats[i + 1]);
      ostrel_free(stats[i]);
      ostrel_free(stats[i + 1]);
    }
    ostrel_free(stats);
  }
  if (out.status == 1) {
    int32_t *w = ostrel_get_witness(h);
    std::vector<std::vector<unsigned>> steps;
    out.witness_ok = w && (witness_check::split_witness(w, false, steps), witness_check::replay_safety(r, 0, steps));
    ostrel_free(w);
  } else if (out.status == 0) {
    int32_t *w = ostrel_get_witness(h);
    std::vector<std::vector<unsigned>> clauses;
    const char *why = "no invariant";
    out.witness_ok = w && (witness_check::split_witness(w, false, clauses),
                           witness_check::check_invariant(r, 0, clauses, &why));
    EXPECT_TRUE(out.witness_ok) << why;
    ostrel_free(w);
  }
  ostrel_destroy(h);
  return out;
}

const std::vector<std::pair<const char *, const char *>> kBmc = {}, kIc3 = {{"-z", "0"}};

// The fixture's abstract search kept meeting one spurious path: its bad cube,
// generalised by the frontier query of a 4-step unrolled property, held
// states that fail before the last step, and the refinement asked for a
// failure at the last step only. The check found the path infeasible through
// latches that were visible already, made nothing visible, and the search
// found the same path again: thousands of refinements a second, no verdict.
TEST(OstrelAbsIC3, RefinementThatNamesNothingIsNotRepeated) {
  aiger_record *r = aiger_record_create();
  const std::string path = test_util::source_dir() + "/tests/ostrel/fixtures/aic3_stalled_refinement.aag";
  ASSERT_EQ(aiger_record_open_and_read(r, path.c_str()), nullptr) << path;
  const int abc = abc_verdict(write_temp(r));
  if (abc >= 0) {
    EXPECT_EQ(abc, 0) << "berkeley-abc";
  }
  for (const auto *opts : {&kBmc, &kIc3}) {
    SCOPED_TRACE(opts->empty() ? "refinement by BMC" : "refinement by IC3");
    auto with_unroll = *opts;
    with_unroll.push_back({"-ic3-unroll", "4"});
    AbsRun o = run_aic3(r, with_unroll);
    EXPECT_EQ(o.status, 0);
    // Each refinement makes a latch visible at some level or adds a lemma:
    // a handful suffice for 8 latches and the few levels of this proof.
    EXPECT_LE(o.refinements, 40u);
  }
  aiger_record_destroy(r);
}

// Refinement by a concrete IC3 where it answered wrongly or crashed; both
// fixtures are violated, so the verdict is judged by replaying the trace (a
// lasso for the justice property).
// - aic3_unrolled_refinement (7 latches, two constraints; violated at step 2,
//   which -ic3-unroll 1 makes the last unrolled step from an initial state):
//   the refining prover, which makes no initial check, blocked the frontier
//   cube of that initial state like any other, and the lemma copied back
//   took the state out of every frame: "holds".
// - aic3_klive_refinement (a free latch that is 0 from step 1 on, justice
//   "not the latch"): the first refinement after a K-liveness step crashed
//   (the refining prover made its own counter latches before it had a frame,
//   and its lemmas over them outlived them in the abstract frames).
TEST(OstrelAbsIC3, RefinementByIC3KeepsUnrolledAndLivenessCounterexamples) {
  const struct {
    const char *fixture;
    std::vector<std::pair<const char *, const char *>> opts;
  } cases[] = {
      {"aic3_unrolled_refinement.aag", {{"-z", "0"}, {"-ic3-unroll", "1"}}},
      {"aic3_klive_refinement.aag", {{"-z", "0"}}},
      {"aic3_klive_refinement.aag", {{"-z", "0"}, {"-ic3-unroll", "2"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.fixture);
    aiger_record *r = aiger_record_create();
    const std::string path = test_util::source_dir() + "/tests/ostrel/fixtures/" + c.fixture;
    ASSERT_EQ(aiger_record_open_and_read(r, path.c_str()), nullptr) << path;
    Outcome o = run(r, "aic3", c.opts);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.witness_ok);
    aiger_record_destroy(r);
  }
}

// Competition models on which the abstraction does not pay: refinements make
// a quarter of the latches visible within a few steps (pdtviseisenberg0: 26
// of 30 after five), and the abstract search, over a weaker transition
// relation, then needed 20 s and twenty times the lemmas of plain IC3 (0.4 s).
// Past that point the prover goes on as plain IC3 on the frames it has, and
// decides each within a second or two.
TEST(OstrelAbsIC3, AbstractionThatDoesNotPayGivesWayToTheConcreteSearch) {
  const std::string dir = bench_dir();
  if (access((dir + "/VERDICTS.tsv").c_str(), R_OK) != 0) GTEST_SKIP() << "benchmark models not present";
  for (const char *name : {"pdtviseisenberg0.aig", "eijkS349.aig", "eijkS832.aig"}) {
    SCOPED_TRACE(name);
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + "/" + name).c_str()), nullptr);
    for (const auto *opts : {&kBmc, &kIc3}) {
      SCOPED_TRACE(opts->empty() ? "refinement by BMC" : "refinement by IC3");
      AbsRun o = run_aic3(r, *opts);
      EXPECT_EQ(o.status, 0);
      EXPECT_TRUE(o.witness_ok);
    }
    aiger_record_destroy(r);
  }
}

// Small random models (8 latches, 2 inputs, 30 gates): about one in six is
// safe. aic3 with either refinement agrees with berkeley-abc on each.
aiger_record *random_model(uint32_t seed) {
  uint64_t s = seed * 0x9E3779B97F4A7C15ULL + 1;
  auto next = [&s](uint32_t m) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return uint32_t(s >> 33) % m;
  };
  Builder b;
  std::vector<unsigned> pool;
  for (int i = 0; i < 2; i++) pool.push_back(b.input());
  std::vector<unsigned> latches;
  for (int i = 0; i < 8; i++) latches.push_back(b.var());
  pool.insert(pool.end(), latches.begin(), latches.end());
  const size_t leaves = pool.size();
  for (int g = 0; g < 30; g++) {
    unsigned x = pool[next(uint32_t(pool.size()))] ^ next(2), y = pool[next(uint32_t(pool.size()))] ^ next(2);
    if (x >> 1 == y >> 1) continue;
    pool.push_back(b.and_(x, y));
  }
  for (unsigned l : latches) aiger_record_add_latch(b.r, l, pool[next(uint32_t(pool.size()))] ^ next(2), nullptr);
  const size_t gates = pool.size() - leaves;
  aiger_record_add_bad(b.r, (gates ? pool[leaves + next(uint32_t(gates))] : pool[0]) ^ next(2), nullptr);
  return b.r;
}

TEST(OstrelAbsIC3, VerdictsAgreeWithAbcOnRandomModels) {
  int safe = 0, checked = 0;
  for (uint32_t seed = 1; seed <= 60; seed++) {
    aiger_record *r = random_model(seed);
    const std::string path = write_temp(r);
    const int abc = abc_verdict(path);
    if (abc < 0) {
      aiger_record_destroy(r);
      continue;
    }
    checked++;
    safe += abc == 0;
    for (const auto *opts : {&kBmc, &kIc3}) {
      AbsRun o = run_aic3(r, *opts);
      EXPECT_EQ(o.status, abc) << "seed " << seed << (opts->empty() ? " -z 1" : " -z 0");
      EXPECT_TRUE(o.witness_ok) << "seed " << seed;
    }
    aiger_record_destroy(r);
  }
  if (checked == 0) GTEST_SKIP() << "berkeley-abc is not installed";
  EXPECT_GT(safe, 0);
  EXPECT_LT(safe, checked);
}

}  // namespace
