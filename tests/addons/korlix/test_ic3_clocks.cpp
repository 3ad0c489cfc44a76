// The IC3 check without the clocks that only count elapsed time (every
// process's `time` of the untimed model): a table of true and false
// invariants of Fischer's protocol and of the train and the gate, each
// checked through korlix's IC3 path (the clocks taken out) and judged on the
// whole system written for the engines (the clocks kept): the judge's
// proof is checked inductive by z3, its counterexample checked step by step
// by z3, and korlix's counterexample, its clocks restored, replayed on the
// monolithic machine by the SMT trace executor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/ic3/ic3Smt.h"
#include "addons/ic3/ic3SmtClocks.h"
#include "korlix_ic3_judge.h"
#include "korlix_mono_fixture.h"

namespace {

// bench/fischer/gen_fischer.py 2 --hybrid (a = 1 < b = 2), with more
// properties. [1] a process in its critical section holds the lock; [2]
// it entered after waiting b; [3] the other process cannot be requesting
// then (it tried before the lock was taken, so it wrote within a, before
// the entry). [4] to [6]: the critical section is reached, a process may
// wait longer than b, the second process may take the lock.
const char* const kFischer2 = R"(
MODULE Proc(a, b)
VAR loc : {idle, req, wait, crit}; x : continuous;
EVENT try, set, enter, leave;
INIT loc = idle & x = 0
INVAR loc = req -> x <= a
FLOW der(x) = 1
TRANS EVENT = try -> (loc = idle & next(loc) = req & next(x) = 0)
TRANS EVENT = set -> (loc = req & x <= a & next(loc) = wait & next(x) = 0)
TRANS EVENT = enter -> (loc = wait & x >= b & next(loc) = crit & next(x) = x)
TRANS EVENT = leave -> (loc = crit & next(loc) = idle & next(x) = 0)
MODULE Lock
VAR id : 0 .. 2;
EVENT free1, free2, set1, set2, is1, is2, reset1, reset2;
INIT id = 0
TRANS EVENT = free1 -> (id = 0 & next(id) = id)
TRANS EVENT = set1 -> next(id) = 1
TRANS EVENT = is1 -> (id = 1 & next(id) = id)
TRANS EVENT = reset1 -> next(id) = 0
TRANS EVENT = free2 -> (id = 0 & next(id) = id)
TRANS EVENT = set2 -> next(id) = 2
TRANS EVENT = is2 -> (id = 2 & next(id) = id)
TRANS EVENT = reset2 -> next(id) = 0
MODULE main
VAR lock : Lock;
    p1 : Proc(1, 2);
    p2 : Proc(1, 2);
SYNC p1, lock EVENTS try, free1;
SYNC p1, lock EVENTS set, set1;
SYNC p1, lock EVENTS enter, is1;
SYNC p1, lock EVENTS leave, reset1;
SYNC p2, lock EVENTS try, free2;
SYNC p2, lock EVENTS set, set2;
SYNC p2, lock EVENTS enter, is2;
SYNC p2, lock EVENTS leave, reset2;
INVARSPEC !(p1.loc = crit & p2.loc = crit)
INVARSPEC p1.loc = crit -> lock.id = 1
INVARSPEC p1.loc = crit -> p1.x >= 2
INVARSPEC p1.loc = crit -> p2.loc != req
INVARSPEC p1.loc != crit
INVARSPEC p1.loc = wait -> p1.x <= 2
INVARSPEC lock.id != 2
)";

// tests/e2e/korlix/bmc/train_gate_h.smv with more properties: [2] the
// train's and the gate's clocks are reset together and never differ; [3]
// the train may wait far as long as it likes, [4] the gate may be down
// before the train enters.
const char* const kTrainGate = R"(
MODULE Train(min_wait)
VAR pos : {far, near, inside}; t : continuous;
EVENT approach, enter, leave;
INIT pos = far & t = 0
FLOW der(t) = 1
TRANS EVENT = approach -> (pos = far & next(pos) = near & next(t) = 0)
TRANS EVENT = enter -> (pos = near & t >= min_wait & next(pos) = inside & next(t) = t)
TRANS EVENT = leave -> (pos = inside & next(pos) = far & next(t) = 0)
MODULE Gate
VAR g : {up, lowering, down}; c : continuous;
EVENT lower, closed, raise;
INIT g = up & c = 0
INVAR g = lowering -> c <= 2
FLOW der(c) = 1
TRANS EVENT = lower -> (g = up & next(g) = lowering & next(c) = 0)
TRANS EVENT = closed -> (g = lowering & next(g) = down & next(c) = c)
TRANS EVENT = raise -> (g = down & next(g) = up & next(c) = 0)
MODULE main
VAR train : Train(5); gate : Gate;
SYNC train, gate EVENTS approach, lower;
SYNC train, gate EVENTS leave, raise;
INVARSPEC train.pos = inside -> gate.g = down
INVARSPEC train.pos != inside
INVARSPEC train.t = gate.c
INVARSPEC train.t <= 5
INVARSPEC train.pos = near -> gate.g != down
)";

struct ClockCase {
  const char* name;
  const char* text;
  size_t clocks;            // the processes' time variables
  std::vector<bool> holds;  // per property
};

const ClockCase kCases[] = {
    {"fischer2", kFischer2, 3, {true, true, true, true, false, false, false}},
    {"train_gate", kTrainGate, 2, {true, false, true, false, false}},
};

class Ic3ClocksTest : public KorlixMonoTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(Ic3ClocksTest, VerdictsWithoutTheClocksAgreeWithTheWholeSystem) {
  const ClockCase& c = GetParam();
  load_text(std::string(c.name) + ".smv", c.text, false, true);
  for (size_t i = 0; i < c.holds.size(); ++i) {
    SCOPED_TRACE(i);
    Prop* p = prop(static_cast<int>(i));
    {
      // The clocks are what the check takes out, and nothing else.
      Ic3SmtModel m(mono, p, false, true);
      ASSERT_NE(m.clocks, nullptr);
      EXPECT_EQ(m.clocks->size(), c.clocks);
    }
    // The judge: the whole system (clocks kept), concrete IC3.
    EXPECT_EQ(korlix_ic3_judge_written_model(mono, p, 0), c.holds[i] ? 0 : 1);
    for (int mode : {0, 1}) {
      SCOPED_TRACE(mode);
      Prop_set_status(p, Prop_Unchecked);
      Ic3SmtOptions o;
      Ic3_options_init(&o, mono);
      o.build_trace = true;
      o.engine_mode = static_cast<uint8_t>(mode);
      ASSERT_EQ(Ic3_smt_check_invar(mono, p, &o, nullptr, nullptr), 0) << out.take() << err.take();
      if (c.holds[i]) {
        EXPECT_EQ(Prop_get_status(p), Prop_True) << out.take() << err.take();
        continue;
      }
      ASSERT_EQ(Prop_get_status(p), Prop_False) << out.take() << err.take();
      EXPECT_GT(korlix_ic3_replay_trace(env, mono, p), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Ic3ClocksTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

}  // namespace
