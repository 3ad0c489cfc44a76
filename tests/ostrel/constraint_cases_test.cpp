// Small circuits shrunk from random differential runs against berkeley-abc:
// invariant constraints that end paths or read inputs, counterexamples whose
// violation depends on values a prover leaves open or comes before the step
// a prover looked for. Every prover that
// decides safety must give abc's verdict on each, with a counterexample that
// every execution agreeing with it replays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel/proofsat/dpll_proof_solver.h"
#include "test_models.h"

using namespace test_models;

namespace {

// berkeley-abc's pdr with the reader that keeps free initial values and the
// constraints folded into the latches: 0 safe, 1 unsafe, -1 no answer.
int abc_folded_verdict(const std::string &path) {
  std::string out;
  run_program({"berkeley-abc", "-c", "&r " + path + "; &put; fold; pdr"}, out);
  if (out.find("Property proved") != std::string::npos) return 0;
  if (out.find("was asserted") != std::string::npos) return 1;
  return -1;
}

// The values a safety trace leaves open: inputs of each step, latches of
// step 0. A trace without any replays in a simulator with unknown values
// exactly as in the circuit; one with open values may not (x AND NOT x).
std::string open_values(aiger_record *r, const std::vector<std::vector<unsigned>> &steps) {
  std::string open;
  auto given = [&](size_t k, unsigned lit) {
    for (unsigned l : steps[k])
      if (l / 2 == lit / 2) return true;
    return false;
  };
  for (size_t k = 0; k < steps.size(); k++) {
    for (unsigned i = 0; i < r->num_inputs; i++)
      if (!given(k, r->inputs[i].lit)) open += " input " + std::to_string(r->inputs[i].lit) + "@" + std::to_string(k);
    if (k == 0)
      for (unsigned i = 0; i < r->num_latches; i++)
        if (!given(0, r->latches[i].lit)) open += " latch " + std::to_string(r->latches[i].lit) + "@0";
  }
  return open;
}

struct Case {
  const char *fixture;
  const char *fault;
  const char *ic3_unroll = nullptr;  // "-ic3-unroll" of ic3 and aic3
};

// What each fixture once made a prover do.
const Case kCases[] = {
    {"constraint_reads_input", "itp, itps and dar answered safe: the transition held the next state's "
                               "constraint to the current inputs"},
    {"constraint_fails_after_bad", "dar failed and avy answered safe: their last transition asked for a "
                                   "successor meeting the constraint"},
    {"constraint_ends_paths", "ic3 and aic3 answered unsafe with a trace on which the constraint fails: "
                              "lifted obligations dropped the literals that keep it true"},
    {"constraint_never_bad", "ic3 and aic3 answered unsafe, the constraint undetermined on their trace"},
    {"constraint_blocks_bad_step", "ic3 and aic3 failed: a lifted bad cube met the initial states though no "
                                   "initial state fails"},
    {"constraint_needs_input", "ic3 and aic3 failed as on constraint_blocks_bad_step, on an unsafe circuit"},
    {"open_input_decides", "the ic3 trace left out the input that ternary simulation needs"},
    {"open_free_latch_decides", "the ic3 trace left out the free initial value that ternary simulation needs"},
    {"constraint_false_initially", "itps failed at its second bound: the proof back end answered the query of "
                                   "a clause set already contradictory with no refutation"},
    {"bad_cube_fails_early", "ic3 and aic3 wrote no trace: the completion of their last steps asked for a "
                             "failure at step K only", "2"},
    {"constraint_ends_unrolling", "itps failed (unsatisfiable solve without a proof): the proof solver had "
                                  "met the empty clause and given its refutation away"},
    {"dar_leaf_bound_unused.aig", "dar failed (no proof node 0): its forward interpolant came out true, an "
                                  "assumption's variable missing from its partition's variables"},
    {"dar_backward_meets_forward", "dar failed (no proof node): a backward interpolant met the forward "
                                   "element it was drawn against, and the next pair query had no refutation"},
    {"dar_backward_meets_forward_2", "dar failed as on dar_backward_meets_forward, on a circuit with more "
                                     "latches"},
};

const char *proof_backend() {
  static bool done = (ostrel::register_dpll_proof_backend(true), true);
  (void)done;
  return ostrel::dpll_proof_backend_name();
}

TEST(OstrelConstraintCases, EveryProverGivesAbcsVerdictWithAReplayingTrace) {
  int judged = 0;
  for (const Case &c : kCases) {
    SCOPED_TRACE(std::string(c.fixture) + " (" + c.fault + ")");
    aiger_record *r = aiger_record_create();
    // (a fixture without a suffix is ASCII AIGER)
    const std::string name = c.fixture;
    const std::string path = test_util::source_dir() + "/tests/ostrel/fixtures/" + name +
                             (name.find('.') == std::string::npos ? ".aag" : "");
    ASSERT_EQ(aiger_record_open_and_read(r, path.c_str()), nullptr) << path;
    const int abc = abc_folded_verdict(write_temp(r));
    if (abc < 0) {
      aiger_record_destroy(r);
      continue;
    }
    judged++;
    for (const char *alg : {"ic3", "aic3", "ind", "bmc", "itp", "itps", "dar", "avy"}) {
      SCOPED_TRACE(alg);
      std::vector<std::pair<const char *, const char *>> opts;
      const std::string a = alg;
      if (a == "itp" || a == "itps" || a == "dar" || a == "avy") opts.push_back({"-s", proof_backend()});
      // (BMC cannot prove these safe: bounded)
      if (a == "bmc") opts.push_back({"-maxdepth", "12"});
      if (c.ic3_unroll && (a == "ic3" || a == "aic3")) opts.push_back({"-ic3-unroll", c.ic3_unroll});
      Outcome o = run(r, alg, opts);
      if (a == "bmc" && abc == 0) {
        EXPECT_EQ(o.status, 2);
        continue;
      }
      // (Avy takes no initial states that read inputs, as a constraint that
      // reads one makes them: it leaves those undecided)
      if (a == "avy" && o.status == 2) continue;
      EXPECT_EQ(o.status, abc);
      EXPECT_TRUE(o.witness_ok);
      if (o.status == 1) {
        EXPECT_EQ(open_values(r, o.steps), "");
      }
    }
    aiger_record_destroy(r);
  }
  if (judged == 0) GTEST_SKIP() << "berkeley-abc is not installed";
}

}  // namespace
