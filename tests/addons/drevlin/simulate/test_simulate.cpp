// Simulation over SMT: picked states and simulated extensions are runs of
// the model (replayed by the SMT executor), state constraints bind the state
// a step leaves and next constraints the one it reaches, deadlocks keep the
// steps found before them, LTL constraints run their tableau in a layer that
// goes at quit, the interactive choice reads the user's answers, and the
// module's state belongs to one environment.
#include <cstdio>
#include <string>
#include <vector>

#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "addons/drevlin/simulate/drevSimulate.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/parser/psl/pslNode.h"
#include "core/utils/StreamMgr.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

// Drives the simulation module and checks the trace it keeps as current for an environment.
// drev_simulate_pick_state() starts that trace with one state, drev_simulate() and
// drev_simulate_unrolled() append steps to it, and current() reads it back. Results are judged by
// the message on err, the number of steps and a replay through a complete executor. Module calls
// have to lie between drev_simulate_init() and drev_simulate_quit(), which the fixture places
// inside the base setup and teardown. Interactive tests call answer() first, so that the prompts
// read from a temporary file.
class DrevSimulateTest : public DrevModelTest {
 protected:
  void SetUp() override {
    DrevModelTest::SetUp();
    drev_simulate_init(env);
  }
  void TearDown() override {
    drev_simulate_quit(env);
    if (input != nullptr) {
      // The stream goes back to stdin before the file is closed, so the manager is not left
      // holding a closed file.
      StreamMgr_set_input_stream(streams, stdin);
      std::fclose(input);
    }
    DrevModelTest::TearDown();
  }
  Trace_ptr current() { return drev_simulate_get_current_trace(env); }
  bool replays(Trace_ptr t) {
    SMTCompleteTraceExecutor* e = SMTCompleteTraceExecutor_create(fsm(), enc);
    TraceExecutor_set_output_stream(e, out.file());
    TraceExecutor_set_error_stream(e, err.file());
    const bool ok = e->execute(t, nullptr);
    SMTCompleteTraceExecutor_destroy(e);
    // Drops the executor's own output so that later checks on out see only simulation text. err is
    // left alone; exact comparisons after a replay rely on a successful one writing nothing there.
    out.take();
    return ok;
  }
  // Replaces the pointer in input without closing the old file, so a test that answers twice
  // closes the first one itself.
  void answer(const std::string& text) {
    input = std::tmpfile();
    std::fputs(text.c_str(), input);
    // Moves back to the start, and is also what C requires between writing to a stream and reading
    // from it.
    std::rewind(input);
    StreamMgr_set_input_stream(streams, input);
  }
  /* G of a state formula */
  Prop_ptr globally(const std::string& text) {
    Prop_ptr p = Prop_create_from_expr(env, NodeMgr_find_node(nm(), G, expr(text), nullptr), Prop_Ltl);
    props.push_back(p);
    return p;
  }
  // TearDown() does not call this. A test that uses globally() calls it once the module is done
  // with the properties, then clears props, because the pointers stay in the vector.
  void TearDownProps() {
    for (Prop_ptr p : props) Prop_destroy(p);
  }

  FILE* input = nullptr;
  std::vector<Prop_ptr> props;
};

TEST_F(DrevSimulateTest, PickedAndSimulatedRunsReplay) {
  build(kMixedModel);
  const int index = drev_simulate_pick_state(fsm(), enc, expr("f = 2"), DREV_SIMULATE_DETERMINISTIC, false);
  ASSERT_GE(index, 0);
  ASSERT_NE(current(), nullptr);
  EXPECT_EQ(TraceMgr_get_trace_at_index(traces(), index), current());
  EXPECT_EQ(steps(current()), 1);
  EXPECT_EQ(value(current(), 0, "f"), "2");
  EXPECT_STREQ(Trace_get_desc(current()), "DREV Simulation");
  err.take();
  // The flag after the constraint tells whether it binds the reached state, and the number is the
  // count of steps to add: 1 picked state and 4 steps give 5.
  drev_simulate(fsm(), enc, nullptr, false, nullptr, 4, DREV_SIMULATE_DETERMINISTIC, false);
  EXPECT_EQ(err.take(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(steps(current()), 5);
  EXPECT_TRUE(replays(current()));
  // Extends the same trace, from 5 steps to 8.
  drev_simulate_unrolled(fsm(), enc, nullptr, false, nullptr, 3);
  EXPECT_EQ(err.take(), "Simulation is SAT (can be extended)\n");
  EXPECT_EQ(steps(current()), 8);
  EXPECT_TRUE(replays(current()));
  /* nothing satisfies this constraint initially */
  EXPECT_EQ(drev_simulate_pick_state(fsm(), enc, expr("x = 1"), DREV_SIMULATE_DETERMINISTIC, false), -1);
  // A failed pick also drops the previous current trace.
  EXPECT_EQ(current(), nullptr);
}

TEST_F(DrevSimulateTest, StateConstraintsBindTheLeavingStateNextConstraintsTheReachedOne) {
  build(kMixedModel);
  ASSERT_GE(drev_simulate_pick_state(fsm(), enc, nullptr, DREV_SIMULATE_DETERMINISTIC, false), 0);
  err.take();
  /* x = 0 holds where the first step leaves, never again */
  drev_simulate(fsm(), enc, expr("x = 0"), false, nullptr, 3, DREV_SIMULATE_DETERMINISTIC, false);
  // The number names the step that could not be taken, so step 2 means one step was added. That
  // step reached x = 1 or 2, from which x = 0 no longer allows leaving.
  EXPECT_EQ(err.take(), "Simulation is UNSAT (deadlock found at step 2)\n");
  EXPECT_EQ(steps(current()), 2);
  /* the last state violates it now: nothing is appended */
  drev_simulate(fsm(), enc, expr("x = 0"), false, nullptr, 3, DREV_SIMULATE_DETERMINISTIC, false);
  EXPECT_EQ(err.take(), "Simulation is UNSAT (deadlock found at step 1)\n");
  EXPECT_EQ(steps(current()), 2);
  /* a bound on the successor: the first step must add one, no second fits */
  const int x = int_value(current(), 1, "x");
  // The bound is a number fixed before the call. With x = 1 it reads x < 3: the first step can
  // only reach 2, and a second would reach at least 3.
  drev_simulate(fsm(), enc, expr("x < " + std::to_string(x + 2)), true, nullptr, 5, DREV_SIMULATE_DETERMINISTIC, false);
  EXPECT_EQ(err.take(), "Simulation is UNSAT (deadlock found at step 2)\n");
  EXPECT_EQ(steps(current()), 3);
  EXPECT_EQ(int_value(current(), 2, "x"), x + 1);
  // An input is stored in the step it leads to, so this is the choice that added 1.
  EXPECT_EQ(value(current(), 2, "i"), "TRUE");
  EXPECT_TRUE(replays(current()));
}

TEST_F(DrevSimulateTest, UnrolledDeadlocksKeepTheStepsBeforeThem) {
  build(kMixedModel);
  ASSERT_GE(drev_simulate_pick_state(fsm(), enc, nullptr, DREV_SIMULATE_DETERMINISTIC, false), 0);
  err.take();
  /* x < 3 at every state a step leaves: steps from x = 0, 1, 2 at most */
  drev_simulate_unrolled(fsm(), enc, expr("x < 3"), false, nullptr, 6);
  EXPECT_EQ(err.take(), "Simulation is UNSAT (deadlock found at step 4)\n");
  EXPECT_EQ(steps(current()), 4);
  // Three steps fit only along x = 0, 1, 2. Starting with +2 would allow just one more step, from
  // x = 2, so the unrolled search must not settle for that path.
  EXPECT_EQ(value(current(), 2, "x"), "2");
  EXPECT_TRUE(replays(current()));
}

TEST_F(DrevSimulateTest, LtlConstraintsRunTheirTableauInALayerOfTheirOwn) {
  build(kMixedModel);
  ASSERT_GE(drev_simulate_pick_state(fsm(), enc, nullptr, DREV_SIMULATE_DETERMINISTIC, false), 0);
  err.take();
  drev_simulate_unrolled(fsm(), enc, nullptr, false, globally("x < 4"), 6);
  const std::string e = err.take();
  // Only the start of the message is matched, since the step depends on the increments chosen. Six
  // steps can never fit, as x would be at least 6.
  EXPECT_NE(e.find("Simulation is UNSAT (deadlock found at step"), std::string::npos) << e;
  ASSERT_GE(steps(current()), 2);
  for (int s = 0; s < steps(current()); ++s) EXPECT_LT(int_value(current(), s, "x"), 4) << "step " << s;
  EXPECT_TRUE(SymbTable_has_layer(st(), "DrevSimLayer_1"));
  EXPECT_TRUE(BaseEnc_layer_occurs(enc, "DrevSimLayer_1"));
  // Called by hand so that the removal of the layer can be seen in the symbol table and in both
  // encoders.
  drev_simulate_quit(env);
  EXPECT_FALSE(SymbTable_has_layer(st(), "DrevSimLayer_1"));
  EXPECT_FALSE(BaseEnc_layer_occurs(enc, "DrevSimLayer_1"));
  EXPECT_FALSE(BaseEnc_layer_occurs(bdd_enc(), "DrevSimLayer_1"));
  // Also gives the quit in TearDown() an initialised module to close.
  drev_simulate_init(env);
  EXPECT_EQ(current(), nullptr) << "a restarted module has no current trace";
  TearDownProps();
  props.clear();
}

TEST_F(DrevSimulateTest, ConstraintPropertiesStartOneStepLater) {
  build(kMixedModel);
  SymbLayer* layer = SymbTable_create_layer(st(), "sim_test", INSERT_LOW);
  node_ptr phi = expr("x < 4");
  struct Case {
    node_ptr expr;
    Prop_Type type;
  };
  node_ptr sere = psl_node_make_sere(nm(), psl_node_make_sere_concat(nm(), expr("b"), expr("!b")));
  for (const Case& c : {Case{ExprMgr_true(em()), Prop_Ltl}, Case{phi, Prop_Ltl}, Case{phi, Prop_Psl}, Case{sere, Prop_Psl}}) {
    Prop_ptr p = Prop_create_from_expr(env, c.expr, c.type);
    // The result is a property of its own, so both it and the source are destroyed below.
    Prop_ptr r = drev_simulate_constraint_property(p, layer);
    EXPECT_EQ(Prop_get_type(r), c.type);
    node_ptr e = Prop_get_expr(r);
    // The cases are told apart by node pointer; TRUE comes back unchanged, without a next
    // operator.
    if (c.expr == ExprMgr_true(em())) {
      EXPECT_EQ(e, c.expr);
    } else if (c.expr == sere) {
      /* the end marker is a fresh Boolean state variable of the layer */
      EXPECT_EQ(node_get_type(e), NOT);
      node_ptr end = expr("__sere_end_0__");
      EXPECT_TRUE(SymbLayer_is_variable_in_layer(layer, end));
      EXPECT_TRUE(SymbTable_is_symbol_state_var(st(), end));
    } else {
      EXPECT_EQ(node_get_type(e), c.type == Prop_Psl ? static_cast<int>(PSL_X_S) : static_cast<int>(X));
      EXPECT_EQ(car(e), phi);
    }
    Prop_destroy(r);
    Prop_destroy(p);
  }
  // Comes after the loop because the property built from the sequence refers to a variable of this
  // layer.
  SymbTable_remove_layer(st(), layer);
}

TEST_F(DrevSimulateTest, FeasibleConstraintsFromAState) {
  build(kMixedModel);
  NodeList_ptr cs = NodeList_create();
  for (const char* c : {"next(x) = 1", "next(x) = 2", "next(x) = 3", "next(c) = q & next(b)"}) NodeList_append(cs, expr(c));
  // With no state given, the check starts from the initial states, x = 0 and c = p. Constraints
  // are tried one by one: next(x) = 1 and next(x) = 2 exclude each other, yet both are feasible.
  EXPECT_EQ(drev_simulate_check_feasible_constraints(fsm(), enc, cs, nullptr), (std::vector<bool>{true, true, false, true}));
  // From x = 2 the successors are 3 and 4, and c moves from q to s, so only the third constraint
  // can hold.
  EXPECT_EQ(drev_simulate_check_feasible_constraints(fsm(), enc, cs, expr("x = 2 & c = q")),
            (std::vector<bool>{false, false, true, false}));
  NodeList_destroy(cs);
  node_ptr shifted = drev_simulate_shift_state_to_next(enc, expr("x = 1 & i"));
  EXPECT_NE(print(shifted).find("next(x)"), std::string::npos);
  EXPECT_EQ(print(shifted).find("next(i)"), std::string::npos) << "inputs stay";
  EXPECT_TRUE(valid(ExprMgr_iff(em(), drev_bmc_expr_at_time(em(), shifted, 0), at("next(x) = 1 & i", 0))));
}

TEST_F(DrevSimulateTest, InteractiveChoicesReadTheUsersAnswers) {
  build(kMixedModel);
  /* three initial states, one per frozen value */
  OptsHandler_set_option_value(opts, "shown_states", "3");
  // 7 lies outside 0-2 and makes the prompt appear again; 2 is then accepted.
  answer("7\n2\n");
  out.take();
  ASSERT_GE(drev_simulate_pick_state(fsm(), enc, nullptr, DREV_SIMULATE_INTERACTIVE, false), 0);
  const std::string o = out.take();
  EXPECT_NE(o.find("\n***************  AVAILABLE STATES  *************\n"), std::string::npos) << o;
  EXPECT_NE(o.find("\nChoose a state from the above (0-2): Choose a state from the above (0-2): "), std::string::npos) << o;
  EXPECT_NE(o.find("\nChosen state is: 2\n"), std::string::npos) << o;
  EXPECT_EQ(o.find("3) ---"), std::string::npos);
  /* unchanged values are shown once */
  size_t n = 0;
  // The three states agree on x = 0. Searching on from p + 1 counts every occurrence, so a repeat
  // under a later state would raise n.
  for (size_t p = o.find("   x = 0\n"); p != std::string::npos; p = o.find("   x = 0\n", p + 1)) ++n;
  EXPECT_EQ(n, 1u) << o;
  EXPECT_EQ(steps(current()), 1);

  // With one state shown there is nothing to choose, although x could grow by 1 or 2, so the
  // prompt asks only for Return.
  OptsHandler_set_option_value(opts, "shown_states", "1");
  std::fclose(input);
  input = nullptr;
  answer("\n");
  drev_simulate(fsm(), enc, nullptr, false, nullptr, 1, DREV_SIMULATE_INTERACTIVE, false);
  EXPECT_NE(out.take().find("There's only one available state. Press Return to Proceed."), std::string::npos);
  EXPECT_EQ(steps(current()), 2);
  EXPECT_TRUE(replays(current()));
}

TEST_F(DrevSimulateTest, TheModulesStateBelongsToOneEnvironment) {
  build(kMixedModel);
  ASSERT_GE(drev_simulate_pick_state(fsm(), enc, nullptr, DREV_SIMULATE_DETERMINISTIC, false), 0);
  ASSERT_NE(current(), nullptr);
  VamorEnv* other = VamorEnv_create();
  drev_simulate_init(other);
  // The first environment has a current trace at this point, so a state shared between
  // environments would show up here.
  EXPECT_EQ(drev_simulate_get_current_trace(other), nullptr);
  drev_simulate_quit(other);
  VamorEnv_destroy(other);
  // Quitting the other environment must not clear this one's trace.
  EXPECT_NE(current(), nullptr);
}

}  // namespace
