// Every algorithm name builds a prover; IC3 over a localisation abstraction
// agrees with IC3 and gives invariants that check on the concrete model.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "ostrel/factory.h"
#include "ostrel/model.h"
#include "ostrel/proofsat/dpll_proof_solver.h"
#include "test_models.h"

using namespace ostrel;
using namespace test_models;

namespace {

TEST(OstrelProvers, EveryAlgorithmNameBuildsAProver) {
  register_dpll_proof_backend(true);
  aiger_record *r = counter(3, 7, 6);
  Model m;
  ASSERT_EQ(m.load_aiger(r), 1);
  aiger_record_destroy(r);
  Options o;
  o.set("-s", dpll_proof_backend_name());
  for (const std::string &name : algorithm_names()) {
    std::unique_ptr<Prover> p(create_prover(name, o, m, 0));
    EXPECT_TRUE(p) << name;
  }
  EXPECT_EQ(create_prover("ic4", o, m, 0), nullptr);
}

// Proves property 0 and, on a proof, checks the invariant the prover gives
// on the model as read: initial, inductive, and excluding the bad states.
void check_with_invariant(aiger_record *r, const char *alg, std::vector<std::pair<const char *, const char *>> opts,
                          int expected, const std::string &what) {
  ostrel_handle *h = ostrel_create();
  ASSERT_EQ(ostrel_set_option(h, "-a", alg), 0);
  for (auto &kv : opts) ASSERT_EQ(ostrel_set_option(h, kv.first, kv.second), 0);
  ASSERT_EQ(ostrel_load_aiger(h, r), 0);
  int st = ostrel_prove(h, 0);
  EXPECT_EQ(st, expected) << what;
  int32_t *w = ostrel_get_witness(h);
  ASSERT_NE(w, nullptr) << what;
  std::vector<std::vector<unsigned>> lists;
  if (st == 1) {
    witness_check::split_witness(w, false, lists);
    EXPECT_TRUE(witness_check::replay_safety(r, 0, lists)) << what;
  } else if (st == 0) {
    witness_check::split_witness(w, false, lists);
    const char *why = "";
    EXPECT_TRUE(witness_check::check_invariant(r, 0, lists, &why)) << what << ": " << why;
  }
  ostrel_free(w);
  ostrel_destroy(h);
}

TEST(OstrelAbsIC3, AgreesWithIc3AndInvariantsCheck) {
  std::vector<ModelCase> fams = {{counter(4, 11, 14), 0, "counter4 safe"}, {counter(4, 15, 14), 1, "counter4 unsafe"},
                           {shift(6, true), 0, "shift6 safe"},       {shift(5, false), 1, "shift5 unsafe"},
                           {mutex(true), 0, "mutex safe"},           {mutex(false), 1, "mutex unsafe"}};
  for (ModelCase &f : fams) {
    ASSERT_EQ(run(f.r, "ic3").status, f.expected) << f.name;
    for (const char *ref : {"1", "0"})
      for (const char *unroll : {"4", "0"})
        check_with_invariant(f.r, "aic3", {{"-aic3-ref-bmc", ref}, {"-ic3-unroll", unroll}}, f.expected,
                             f.name + " ref-bmc " + ref + " unroll " + unroll);
    check_with_invariant(f.r, "aic3", {{"-m", "0"}}, f.expected, f.name + " one solver per level");
  }
  for (ModelCase &f : fams) aiger_record_destroy(f.r);
}

// Also over a proof solver whose chains outgrow their bound within the
// first queries: avy then labels from the first query of every frame on,
// and carries the labels from frame to frame with the solver's derived
// clauses, or starts them afresh.
TEST(OstrelAvy, InvariantsCheckOnTheModelAsRead) {
  register_dpll_proof_backend(true);
  static DpllProofSolverFactory tiny_bound(true, 16);
  register_sat_solver_factory("dpll-proof-tiny-bound", &tiny_bound);
  std::vector<ModelCase> fams = {{counter(4, 11, 14), 0, "counter4 safe"}, {shift(6, true), 0, "shift6 safe"},
                           {mutex(true), 0, "mutex safe"},           {counter(4, 15, 14), 1, "counter4 unsafe"},
                           {counter(6, 62, 63), 0, "counter6 safe"}};
  for (ModelCase &f : fams) {
    for (const char *backend : {dpll_proof_backend_name(), "dpll-proof-tiny-bound"})
      check_with_invariant(f.r, "avy", {{"-s", backend}}, f.expected, f.name + " over " + backend);
    aiger_record_destroy(f.r);
  }
}

TEST(OstrelAbsIC3, StatisticsAndModelLeftAsGiven) {
  aiger_record *r = mutex(true);
  Model m;
  ASSERT_EQ(m.load_aiger(r), 1);
  aiger_record_destroy(r);
  size_t latches = m.latches().size();
  for (const char *ref : {"1", "0"}) {
    Options o;
    o.set("-aic3-ref-bmc", ref);
    std::unique_ptr<Prover> p(create_prover("aic3", o, m, 0));
    EXPECT_EQ(p->prove(), 1);
    auto s = p->get_stats();
    ASSERT_GE(s.size(), 6u);
    EXPECT_EQ(s.back().first, "memory_used_mb");
    EXPECT_EQ(s[s.size() - 6].first, "num_refinements");
    EXPECT_EQ(s[s.size() - 2].first, "avg_refinement_vars");
    EXPECT_LE(std::stoul(s[s.size() - 4].second), std::stoul(s[s.size() - 3].second));  // min <= max
    EXPECT_EQ(m.latches().size(), latches);
  }
}

}  // namespace

namespace {

// Safety algorithms with the options that select them fully.
const std::vector<std::pair<const char *, std::vector<std::pair<const char *, const char *>>>> kSafetyAlgs = {
    {"aic3", {}},
    {"itp", {{"-s", "dpll-proof"}}},
    {"itps", {{"-s", "dpll-proof"}}},
    {"dar", {{"-s", "dpll-proof"}}},
    {"avy", {{"-s", "dpll-proof"}}},
    {"paramic3", {}},
};

// The verdict does not depend on simplifying the model first, and the
// counterexamples replay on the model as read.
TEST(OstrelProvers, VerdictsKeepUnderSimplification) {
  register_dpll_proof_backend(true);
  std::vector<ModelCase> fams = {{counter(4, 11, 14), 0, "counter4 safe"},
                           {counter(4, 15, 14), 1, "counter4 unsafe"},
                           {shift(5, true), 0, "shift5 safe"},
                           {shift(5, false), 1, "shift5 unsafe"}};
  const std::vector<std::pair<const char *, const char *>> simpl = {
      {"-p", "1"}, {"-t", "2"}, {"-d", "2"}, {"-e", "1"}};
  for (ModelCase &f : fams) {
    for (auto &alg : kSafetyAlgs)
      for (auto &s : simpl) {
        auto opts = alg.second;
        opts.push_back(s);
        Outcome o = run(f.r, alg.first, opts);
        EXPECT_EQ(o.status, f.expected) << f.name << " " << alg.first << " " << s.first;
        EXPECT_TRUE(o.witness_ok) << f.name << " " << alg.first << " " << s.first;
      }
    aiger_record_destroy(f.r);
  }
}

// Two proofs on one handle give the same verdict for every algorithm, also
// when a proof in between ends by an error (an interpolation prover without
// a proof-keeping back end).
TEST(OstrelProvers, RepeatedProofsAndErrorsLeaveTheModelAsLoaded) {
  register_dpll_proof_backend(true);
  aiger_record *safe = mutex(true);
  Builder live;
  unsigned in = live.input(), x = live.var();
  aiger_record_add_latch(live.r, x, in, nullptr);
  aiger_record_add_justice(live.r, 1, &x, nullptr);
  for (aiger_record *r : {safe, live.r}) {
    bool is_live = r == live.r;
    ostrel_handle *h = ostrel_create();
    ASSERT_EQ(ostrel_load_aiger(h, r), 0);
    for (const std::string &name : algorithm_names()) {
      if (is_live != (name.rfind("l2s-", 0) == 0) && name != "ic3") continue;
      ASSERT_EQ(ostrel_set_option(h, "-a", name.c_str()), 0);
      ASSERT_EQ(ostrel_set_option(h, "-s", "dpll-proof"), 0);
      ASSERT_EQ(ostrel_set_option(h, "-k", "12"), 0);
      int first = ostrel_prove(h, 0);
      // Bounded searches cannot prove; k-induction may stop at its bound.
      bool bounded = name == "bmc" || name == "parambmc" || (name.find("ind") != std::string::npos && first == 2);
      EXPECT_EQ(first, is_live ? 1 : bounded ? 2 : 0) << name;
      ASSERT_EQ(ostrel_set_option(h, "-s", "minisat"), 0);
      if (name.find("itp") != std::string::npos || name.find("dar") != std::string::npos ||
          name.find("avy") != std::string::npos) {
        EXPECT_EQ(ostrel_prove(h, 0), -1) << name;
      }
      ASSERT_EQ(ostrel_set_option(h, "-s", "dpll-proof"), 0);
      EXPECT_EQ(ostrel_prove(h, 0), first) << name << " again";
    }
    ostrel_destroy(h);
  }
  aiger_record_destroy(safe);
  aiger_record_destroy(live.r);
}

// Provers without a depth bound stop between SAT calls once interrupted.
struct InterruptAt : Prover::SearchBoundCallback {
  int at;
  explicit InterruptAt(int a) : at(a) {}
  void operator()(int bound) override {
    if (bound >= at) interrupt_flag().store(true);
  }
};

TEST(OstrelProvers, UnboundedSearchesStopWhenInterrupted) {
  register_dpll_proof_backend(true);
  aiger_record *r = counter(6, 62, 63);  // safe
  Model m;
  ASSERT_EQ(m.load_aiger(r), 1);
  aiger_record_destroy(r);
  std::vector<unsigned> none;
  for (const char *alg : {"bmc", "parambmc", "parambmcic3"}) {
    Options o;
    std::unique_ptr<Prover> p(create_prover(alg, o, m, 0));
    InterruptAt cb(5);
    p->set_search_bound_callback(&cb);
    if (std::string(alg) == "parambmcic3") interrupt_flag().store(true);
    EXPECT_EQ(p->prove(), 2) << alg;
    interrupt_flag().store(false);
  }
  for (const char *alg : {"itp", "itps", "dar", "avy", "aic3", "paramic3"}) {
    Options o;
    o.set("-s", "dpll-proof");
    std::unique_ptr<Prover> p(create_prover(alg, o, m, 0));
    interrupt_flag().store(true);
    EXPECT_EQ(p->prove(), 2) << alg;
    interrupt_flag().store(false);
  }
}

}  // namespace

namespace {

// Every benchmark model with the new provers, 5 s each: a verdict must be
// the known one and its witness must check; running out of time is no
// verdict. About ten minutes: opt-in with the other slow suites.
TEST(OstrelSlow, NewProversOnBenchmarkModels) {
  if (!std::getenv("KORLIX_SLOW")) GTEST_SKIP() << "set KORLIX_SLOW=1 (ctest -L slow)";
  register_dpll_proof_backend(false);
  const std::string dir = test_models::bench_dir();
  std::ifstream verdicts(dir + "/VERDICTS.tsv");
  if (!verdicts) GTEST_SKIP() << "benchmark models not present";
  std::string name, verdict;
  while (verdicts >> name >> verdict) {
    if (name == "file") continue;
    aiger_record *r = aiger_record_create();
    ASSERT_EQ(aiger_record_open_and_read(r, (dir + "/" + name).c_str()), nullptr) << name;
    const int expected = verdict == "safe" ? 0 : 1;
    for (auto &alg : kSafetyAlgs) {
      if (std::string(alg.first) == "paramic3") continue;
      Outcome o{2, true, {}};
      {
        StopAfter w(std::chrono::seconds(5));
        o = run(r, alg.first, alg.second);
      }
      if (o.status == 2) continue;
      EXPECT_EQ(o.status, expected) << name << " " << alg.first;
      EXPECT_TRUE(o.witness_ok) << name << " " << alg.first;
    }
    aiger_record_destroy(r);
  }
}

}  // namespace
