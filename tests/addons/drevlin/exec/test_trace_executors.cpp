// The SMT trace executors replay traces built from solver models, refuse
// traces with one value changed, complete partial traces (also piecewise,
// restarting at fully given states) into runs the complete executor then
// accepts, and leave the encoder they were given as they found it. The SMT
// evaluator folds define values the expression manager leaves open.
#include <random>
#include <string>
#include <vector>

#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/drevlin/exec/SMTEvaluator.h"
#include "addons/drevlin/exec/SMTPartialTraceExecutor.h"
#include "core/node/node_types.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

// Runs one complete and two partial trace executors over traces taken from solver models of a
// single machine. ready() must come first, since it builds the model and creates the executors;
// run_of() then solves a random path and turns it into a trace. Tests change one value in a copy
// or thin the trace with keep_only(), and replays() lets the complete executor judge a run. The
// executors share the fixture's encoder and write to its out and err, so earlier text is drained
// with take() before a message is compared exactly.
class DrevExecTest : public DrevModelTest {
 protected:
  // The executors were created from the fixture's machine and encoder, so they go before the base
  // teardown. The null checks cover a test that stops before ready() has created them.
  void TearDown() override {
    if (complete != nullptr) SMTCompleteTraceExecutor_destroy(complete);
    for (auto* p : {partial, partial_restart})
      if (p != nullptr) SMTPartialTraceExecutor_destroy(p);
    DrevModelTest::TearDown();
  }
  void ready(const std::string& model = kMixedModel) {
    build(model);
    complete = SMTCompleteTraceExecutor_create(fsm(), enc);
    // The last argument is the restart flag, read back later as e->restart.
    partial = SMTPartialTraceExecutor_create(fsm(), enc, false);
    partial_restart = SMTPartialTraceExecutor_create(fsm(), enc, true);
    for (TraceExecutor* e : std::vector<TraceExecutor*>{complete, partial, partial_restart}) {
      TraceExecutor_set_output_stream(e, out.file());
      TraceExecutor_set_error_stream(e, err.file());
    }
  }
  /* A run of k transitions of the model under random inputs. */
  Trace_ptr run_of(int k, std::mt19937& rng) {
    node_ptr f = drev_bmc_get_path_with_init(enc, fsm(), k);
    // Fixes the input at times 0 to k - 1 with one random bit each; time k gets none because no
    // transition leaves the last state. With k = 0 only the initial condition is solved.
    for (int t = 0; t < k; ++t) f = ExprMgr_and(em(), f, rng() % 2 ? at("i", t) : ExprMgr_not(em(), at("i", t)));
    // The trace is read from the model this call leaves in enc, so no other query may come between
    // the two.
    EXPECT_EQ(solve(f), 1);
    return Drev_create_trace_from_drev_model(enc, SexpFsm_get_symbols_list(fsm()), TRACE_TYPE_CNTEXAMPLE, "T", k);
  }
  // Steps count from 0 here but Trace_ith_iter counts from 1, hence the + 1. A failed ASSERT
  // leaves only this helper, not the calling test.
  void put(Trace_ptr t, int step, const std::string& var, const std::string& value) {
    ASSERT_TRUE(Trace_step_put_value(t, Trace_ith_iter(t, static_cast<unsigned>(step) + 1), expr(var), expr(value)));
  }
  /* The trace's values with only the listed variables kept. */
  Trace_ptr keep_only(Trace_ptr t, const std::vector<std::string>& vars) {
    // The new trace declares the full symbol list, not just the kept variables, so a test can add
    // values for others later.
    Trace_ptr p = Trace_create(st(), "P", TRACE_TYPE_CNTEXAMPLE, SexpFsm_get_symbols_list(fsm()), false);
    for (int s = 0; s < steps(t); ++s) {
      // A new trace already has its first step, so a source of 6 steps needs 5 appends.
      if (s > 0) Trace_append_step(p);
      for (const std::string& v : vars)
        if (node_ptr val = Trace_step_get_value(t, Trace_ith_iter(t, s + 1), expr(v)))
          Trace_step_put_value(p, Trace_ith_iter(p, s + 1), expr(v), val);
    }
    return p;
  }
  bool replays(Trace_ptr t, int* n = nullptr) {
    // The start value -2 differs from the -1 reported for a non-initial first state, so a count
    // that was never written stays visible.
    int steps_done = -2;
    const bool ok = complete->execute(t, &steps_done);
    if (n != nullptr) *n = steps_done;
    return ok;
  }

  SMTCompleteTraceExecutor* complete = nullptr;
  SMTPartialTraceExecutor* partial = nullptr;
  SMTPartialTraceExecutor* partial_restart = nullptr;
};

TEST_F(DrevExecTest, ModelRunsReplayAndRunsWithOneValueChangedDoNot) {
  ready();
  // The fixed seed gives the same input sequence on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("bound " + std::to_string(k));
    Trace_ptr t = run_of(k, rng);
    int n = 0;
    out.take();
    EXPECT_TRUE(replays(t, &n)) << err.take();
    EXPECT_EQ(n, k);
    EXPECT_NE(out.take().find("-- Trace execution completed succesfully(" + std::to_string(k) + " steps performed).\n"),
              std::string::npos);
    /* one value changed at the last step: the integer, the enumeration, the
       real clock or the input that leads there */
    struct Change {
      const char* var;
      std::string value;
    };
    const std::string x = value(t, k, "x");
    // Each change breaks the last transition. A step adds 1 or 2 to x, so x + 3 is out of reach; c
    // has one possible successor; r is k / 2, at most 2 here; and flipping i contradicts the
    // growth of x.
    for (const Change& c : {Change{"x", std::to_string(std::stoi(x) + 3)}, Change{"c", value(t, k, "c") == "p" ? "q" : "p"},
                            Change{"r", "7.5"}, Change{"i", value(t, k, "i") == "TRUE" ? "FALSE" : "TRUE"}}) {
      Trace_ptr bad = Trace_copy(t, nullptr, false);
      put(bad, k, c.var, c.value);
      out.take();
      EXPECT_FALSE(replays(bad, &n)) << c.var;
      // The transitions before the changed step still count. For k = 1 this gives 0, which is
      // distinct from the -1 of a bad first state.
      EXPECT_EQ(n, k - 1) << c.var;
      EXPECT_NE(out.take().find("-- Trace execution failed!(" + std::to_string(k - 1) + " steps performed).\n"),
                std::string::npos)
          << c.var;
      Trace_destroy(bad);
    }
    /* a first state that is not initial */
    Trace_ptr bad = Trace_copy(t, nullptr, false);
    put(bad, 0, "x", "1");
    EXPECT_FALSE(replays(bad, &n));
    EXPECT_EQ(n, -1);
    // err is not drained between the replays above and this point, so the exact match also shows
    // that refusing a later step writes nothing there.
    EXPECT_EQ(err.take(), "Error: starting state is not initial state\n");
    Trace_destroy(bad);
    Trace_destroy(t);
  }
}

TEST_F(DrevExecTest, OneStepTracesHaveNoTransitions) {
  ready();
  std::mt19937 rng(3);
  Trace_ptr t = run_of(0, rng);
  // Starts at a value the executor does not report, so the 0 below must have been written by it.
  int n = -5;
  out.take();
  EXPECT_TRUE(replays(t, &n));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(err.take(), "Warning: trace has no transitions.\n");
  EXPECT_NE(out.take().find("-- Trace execution completed succesfully(0 steps performed).\n"), std::string::npos);
  Trace_destroy(t);
}

TEST_F(DrevExecTest, ExecutionsLeaveTheGivenEncoderAlone) {
  ready();
  std::mt19937 rng(5);
  Trace_ptr t = run_of(3, rng);
  /* another user of the encoder: an unsatisfiable query below a backtrack point */
  DrevEnc_reset(enc);
  ASSERT_EQ(DrevEnc_assert_expr(enc, at("x = 3", 0)), 0);
  ASSERT_EQ(DrevEnc_push_backtrack_point(enc), 0);
  // Contradicts x = 3 from the level below, so enc stays unsatisfiable until the pop. An executor
  // that solved on top of these assertions would refuse the valid trace.
  ASSERT_EQ(DrevEnc_assert_expr(enc, at("x = 4", 0)), 0);
  const int depth = DrevEnc_get_backtrack_depth(enc);
  EXPECT_TRUE(replays(t));
  Trace_ptr p = keep_only(t, {"x"});
  Trace_ptr done = partial->execute(p, SexpFsm_get_symbols_list(fsm()), nullptr);
  // Not an ASSERT, so the encoder checks and the clean-up still run when no trace comes back; the
  // later null check belongs to this.
  EXPECT_NE(done, nullptr);
  EXPECT_EQ(DrevEnc_get_backtrack_depth(enc), depth);
  EXPECT_EQ(DrevEnc_solve(enc), 0) << "the other user's assertions are still there";
  ASSERT_EQ(DrevEnc_pop_backtrack_point(enc), 0);
  // Only x = 3 at time 0 remains. A leftover initial condition, x = 0 at time 0, would clash with
  // it and make this 0.
  EXPECT_EQ(DrevEnc_solve(enc), 1);
  if (done != nullptr) Trace_destroy(done);
  Trace_destroy(p);
  Trace_destroy(t);
}

TEST_F(DrevExecTest, PartialTracesAreCompletedIntoRuns) {
  ready();
  std::mt19937 rng(7);
  Trace_ptr t = run_of(5, rng);
  for (SMTPartialTraceExecutor* e : {partial, partial_restart}) {
    SCOPED_TRACE(e->restart ? "restart" : "no restart");
    /* only x given: inputs and the other variables are found */
    Trace_ptr p = keep_only(t, {"x"});
    int n = -1;
    out.take();
    Trace_ptr done = e->execute(p, SexpFsm_get_symbols_list(fsm()), &n);
    ASSERT_NE(done, nullptr) << out.take() << err.take();
    EXPECT_EQ(n, 5);
    EXPECT_EQ(out.take(), e->restart ? "-- Trace was succesfully completed.\n" : "-- Trace was successfully completed.\n");
    EXPECT_EQ(Trace_get_type(done), TRACE_TYPE_EXECUTION);
    EXPECT_STREQ(Trace_get_desc(done), "SMT Execution");
    EXPECT_EQ(steps(done), 6);
    for (int s = 0; s <= 5; ++s) EXPECT_EQ(value(done, s, "x"), value(t, s, "x"));
    /* x determines the inputs: +1 under i, +2 otherwise */
    for (int s = 1; s <= 5; ++s) EXPECT_EQ(value(done, s, "i"), value(t, s, "i"));
    EXPECT_TRUE(replays(done)) << out.take() << err.take();
    Trace_destroy(done);
    Trace_destroy(p);
  }
  Trace_destroy(t);
}

TEST_F(DrevExecTest, RestartsAtFullyGivenStatesConcatenateTheSegments) {
  ready();
  std::mt19937 rng(9);
  Trace_ptr t = run_of(4, rng);
  Trace_ptr p = keep_only(t, {"x"});
  /* step 2 gives every state and frozen variable */
  for (const char* v : {"r", "c", "b", "f"}) {
    // Iterator 3 is step 2. Together with x, already kept, these four values make the state
    // complete; the input stays open.
    node_ptr val = Trace_step_get_value(t, Trace_ith_iter(t, 3), expr(v));
    ASSERT_NE(val, nullptr) << v;
    Trace_step_put_value(p, Trace_ith_iter(p, 3), expr(v), val);
  }
  // The step messages checked below need this; at the default level the completion message is the
  // whole output, as the previous test compares.
  TraceExecutor_set_verbosity(partial_restart, 1);
  out.take();
  int n = 0;
  Trace_ptr done = partial_restart->execute(p, SexpFsm_get_symbols_list(fsm()), &n);
  ASSERT_NE(done, nullptr) << out.take() << err.take();
  const std::string o = out.take();
  EXPECT_NE(o.find("-- executing step 2 ... ok\n-- complete state found, performing restart.\n"), std::string::npos) << o;
  EXPECT_EQ(n, 4);
  // The segments cover steps 0 to 2 and 2 to 4. The shared state must appear once, giving 5 steps
  // and not 6.
  EXPECT_EQ(steps(done), 5);
  EXPECT_TRUE(replays(done)) << out.take() << err.take();
  Trace_destroy(done);
  Trace_destroy(p);
  Trace_destroy(t);
}

TEST_F(DrevExecTest, PartialTracesThatNoRunFollowsAreRefused) {
  ready();
  std::mt19937 rng(13);
  Trace_ptr t = run_of(3, rng);
  for (SMTPartialTraceExecutor* e : {partial, partial_restart}) {
    /* not initial */
    Trace_ptr p = keep_only(t, {"x"});
    put(p, 0, "x", "4");
    out.take();
    EXPECT_EQ(e->execute(p, SexpFsm_get_symbols_list(fsm()), nullptr), nullptr);
    EXPECT_EQ(err.take(), "Error: starting state is not initial state\n");
    EXPECT_EQ(out.take(), "-- Trace could not be completed.\n");
    Trace_destroy(p);
    /* x cannot grow by 5 in one step */
    p = keep_only(t, {"x"});
    // With x = 2 at step 1 this asks for 7 at step 2, while the largest possible successor is 4.
    // The first state stays initial, so the refusal comes from a transition.
    put(p, 2, "x", std::to_string(std::stoi(value(t, 1, "x")) + 5));
    EXPECT_EQ(e->execute(p, SexpFsm_get_symbols_list(fsm()), nullptr), nullptr);
    EXPECT_EQ(out.take(), "-- Trace could not be completed.\n");
    Trace_destroy(p);
  }
  Trace_destroy(t);
}

TEST_F(DrevExecTest, EvaluatorFoldsWhatTheExpressionManagerLeavesOpen) {
  ready();
  SMTEvaluator* ev = SMTEvaluator_create(enc);
  BaseEvaluator_set_context(ev, st(), nullptr);
  node_ptr sum = BaseEvaluator_eval(ev, expr("0.5 + 0.25"));
  ASSERT_NE(sum, nullptr);
  EXPECT_NE(node_get_type(sum), PLUS) << print(sum);
  // Checked for validity and not by node, so the form in which the evaluator writes the fraction
  // does not matter.
  EXPECT_TRUE(valid(ExprMgr_equal(em(), sum, expr("0.75"), st()))) << print(sum);
  // Integers and Booleans are compared by pointer, which relies on equal constants sharing one
  // node.
  EXPECT_EQ(BaseEvaluator_eval(ev, expr("2 + 3")), ExprMgr_number(em(), 5));
  EXPECT_EQ(BaseEvaluator_eval(ev, expr("TRUE & FALSE")), ExprMgr_false(em()));
  SMTEvaluator_destroy(ev);
}

}  // namespace
