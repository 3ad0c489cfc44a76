// IC3 over SMT on untimed hybrid models (tests/e2e/korlix/bmc/*_h.smv),
// concrete (mode 0) and with implicit predicate abstraction (mode 1): every
// verdict is
// the one the model's comment argues (and SMT BMC finds the same shortest
// violations, tests/e2e/test_korlix_bmc_hybrid.cpp); every counterexample
// is a path of the monolithic machine, replayed by the SMT trace executor,
// no shorter than the shortest one; every proof is re-done on the written
// model of the property and its invariant judged inductive by z3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/ic3/ic3Smt.h"
#include "korlix_ic3_judge.h"
#include "korlix_mono_fixture.h"

namespace {

struct HybridModel {
  const char* file;
  std::vector<int> shortest;  // 0 for a true invariant
};

const HybridModel kModels[] = {
    {"heater_h.smv", {0, 1, 2}},
    {"tank_h.smv", {0, 3}},
    {"train_gate_h.smv", {0, 4}},
    {"train_gate_unsafe_h.smv", {3}},
    {"fischer2_h.smv", {0}},
    {"fischer2_unsafe_h.smv", {8}},
    // Its bounded integer top is encoded by bits: the model has term
    // if-then-else, which the engines take as defined variables.
    {"ball_h.smv", {0, 10}},
};

class Ic3HybridTest : public KorlixMonoTest, public ::testing::WithParamInterface<HybridModel> {};

TEST_P(Ic3HybridTest, VerdictsAndReplayedCounterexamples) {
  const HybridModel& m = GetParam();
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    TearDown();
    SetUp();
    load(m.file, false, true);
    for (size_t i = 0; i < m.shortest.size(); ++i) {
      SCOPED_TRACE(i);
      Prop* p = prop(static_cast<int>(i));
      Ic3SmtOptions o;
      Ic3_options_init(&o, mono);
      o.build_trace = true;
      o.engine_mode = static_cast<uint8_t>(mode);
      ASSERT_EQ(Ic3_smt_check_invar(mono, p, &o, nullptr, nullptr), 0) << out.take() << err.take();
      if (m.shortest[i] == 0) {
        EXPECT_EQ(Prop_get_status(p), Prop_True) << out.take() << err.take();
        // The same model, written for the engines and read back: the proof's
        // invariant holds initially, is kept by the transitions and implies
        // the property (z3).
        EXPECT_EQ(korlix_ic3_judge_written_model(mono, p, mode), 0);
        continue;
      }
      ASSERT_EQ(Prop_get_status(p), Prop_False) << out.take() << err.take();
      ASSERT_GT(Prop_get_trace(p), 0);
      const int steps = korlix_ic3_replay_trace(env, mono, p);
      EXPECT_GE(steps, m.shortest[i]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HybridModels, Ic3HybridTest, ::testing::ValuesIn(kModels),
                         [](const ::testing::TestParamInfo<HybridModel>& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (c == '.' || c == '_') c = 'X';
                           return name;
                         });

}  // namespace
