// Simulation and the "bdd" executors on small models through the shell
// commands: simulated runs re-executed step by step, corrupted runs
// refused, partial traces completed, XML traces written, read and written
// again identically, the current state moved by labels, initial sets too
// large for an int, and interactive choices on a pseudo-terminal up to the
// end of the input.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/compile/compile.h"
#include "core/simulate/simulate.h"
#include "core/trace/traceCmd.h"
#include "tests/core/trace/trace_fixture.h"

namespace {

// Drives the shell commands that simulate, execute, read and print traces, and checks their return
// codes, their messages and the traces they store. Each test starts with ready(), which builds a
// model and registers the commands and both "bdd" executors. The commands of a test share one
// trace manager, so a trace stored by one command is addressed by its number in the next. The
// interactive tests replace the input stream with a PtyInput and put the saved stream back before
// the PtyInput is destroyed.
class SimulateTest : public TraceTest {
 protected:
  void TearDown() override {
    // Takes env, which comes from the base fixture, so it has to run before that fixture's own
    // teardown.
    Simulate_Pkg_quit(env);
    TraceTest::TearDown();
  }
  /* The model built, its status set, the commands and the bdd executors
     registered as the model builder does. */
  bool ready(const std::string& text = kTraceModel) {
    // Nothing is registered when the model does not build; the caller's ASSERT_TRUE then ends the
    // test before a command runs.
    if (!model(text)) return false;
    CompileStatus_ptr s = Compile_get_status(env);
    CompileStatus_set_encode_variables(s);
    CompileStatus_set_build_flat_model(s);
    CompileStatus_set_build_model(s);
    Simulate_add_commands(env);
    Fsm_add_commands(env);
    Trace_add_commands(env);
    TraceMgr_register_complete_trace_executor(mgr, "bdd", "BDD complete trace execution",
                                              BDDCompleteTraceExecutor_create(fsm, enc));
    TraceMgr_register_partial_trace_executor(mgr, "bdd", "BDD partial trace execution",
                                             BDDPartialTraceExecutor_create(fsm, enc));
    return true;
  }
  std::string file(const std::string& p) { return file_text(p); }
  // Commands number traces from 1 and the manager indexes them from 0, so trace(1) is index 0.
  Trace_ptr trace(int number) { return TraceMgr_get_trace_at_index(mgr, number - 1); }
};

TEST_F(SimulateTest, SimulatedRunsReexecuteAndCorruptedOnesFail) {
  ASSERT_TRUE(ready());
  // Each round picks a new initial state and so starts a new trace: the loop leaves traces 1 and 2
  // behind, and the corrupted copies below become 3 and 4.
  for (const char* mode : {"", "-r"}) {
    ASSERT_EQ(cmd(std::string("pick_state ") + mode), 0) << err.take();
    ASSERT_EQ(cmd(std::string("simulate -k 6 ") + mode), 0) << err.take();
    const int n = TraceMgr_get_size(mgr);
    // The length counts transitions, not states: 6 steps join 7 states.
    EXPECT_EQ(Trace_get_length(trace(n)), 6u);
    out.take();
    EXPECT_EQ(cmd("execute_traces -e bdd " + std::to_string(n)), 0) << err.take();
    EXPECT_NE(out.take().find("execution completed successfully.\n6 steps performed."), std::string::npos);
  }
  // x counts modulo 4: a jump from 1 to 3 is no transition of the model
  Trace_ptr bad = Trace_copy(trace(1), nullptr, false);
  // Positions count from 1, so the first three states hold x = 0, 1, 2 and the third is
  // overwritten with 3. Step 1 (0 to 1) still succeeds and step 2 (1 to 3) fails, as the verbose
  // output must show. The change is made in a copy, which leaves trace 1 usable for the next case.
  Trace_step_put_value(bad, Trace_ith_iter(bad, 3), v("x"), num(3));
  TraceMgr_register_trace(mgr, bad);
  out.take();
  EXPECT_EQ(cmd("execute_traces -v -e bdd 3"), 1);
  const std::string text = out.take();
  EXPECT_NE(text.find("-- executing step 1 ... done\n-- executing step 2 ... failed!\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Trace execution failed!"), std::string::npos);
  // a first state that is not initial
  Trace_ptr late = Trace_copy(trace(1), nullptr, false);
  // x starts at 0, so a first state with x = 2 is refused before any step is tried. This message
  // goes to the error stream, unlike the failed step above, which is reported on the output
  // stream.
  Trace_step_put_value(late, Trace_first_iter(late), v("x"), num(2));
  TraceMgr_register_trace(mgr, late);
  err.take();
  EXPECT_EQ(cmd("execute_traces -e bdd 4"), 1);
  EXPECT_NE(err.take().find("Error: starting state is not initial state."), std::string::npos);
  // argument errors
  EXPECT_EQ(cmd("execute_traces 0"), 1);
  // The upper bound 4 is the number of traces stored so far: two simulated and two corrupted.
  EXPECT_NE(err.take().find("\"0\" is not a valid trace number. Acceptable range is 1..4."), std::string::npos);
  EXPECT_EQ(cmd("execute_traces 3x"), 1);
  // The message quotes only what follows the digits, x and not 3x.
  EXPECT_NE(err.take().find("Error: \"x\" is not a valid value"), std::string::npos);
  EXPECT_EQ(cmd("execute_traces -e sat"), 1);
  EXPECT_NE(err.take().find("Error: \"sat\" is not a valid executor"), std::string::npos);
}

TEST_F(SimulateTest, PartialTracesAreCompleted) {
  ASSERT_TRUE(ready());
  ASSERT_EQ(cmd("pick_state"), 0);
  ASSERT_EQ(cmd("simulate -r -k 5"), 0);
  // keep x only: b, __h, f and the inputs are left to the executor
  Trace_ptr partial = Trace_create(st(), "partial", TRACE_TYPE_EXECUTION, language(), false);
  TraceIter s = Trace_first_iter(partial);
  for (TraceIter from = Trace_first_iter(trace(1)); from != TRACE_END_ITER; from = Trace_iter_get_next(from)) {
    // A new trace already has its first step, so a step is appended only from the second source
    // state on. Appending every time would leave an empty first step and shift all values by one.
    if (from != Trace_first_iter(trace(1))) s = Trace_append_step(partial);
    Trace_step_put_value(partial, s, v("x"), Trace_step_get_value(trace(1), from, v("x")));
  }
  TraceMgr_register_trace(mgr, partial);
  out.take();
  ASSERT_EQ(cmd("execute_partial_traces -e bdd 2"), 0) << err.take();
  const std::string text = out.take();
  EXPECT_NE(text.find("-- Trace was successfully completed.\n"), std::string::npos) << text;
  // The completed trace is stored as a new one: 1 is the simulated run, 2 the partial trace, 3 the
  // result.
  ASSERT_NE(text.find("-- New complete trace is stored at 3 index.\n"), std::string::npos) << text << err.take();
  Trace_ptr done = trace(3);
  EXPECT_STREQ(Trace_get_desc(done), "BDD Execution");
  EXPECT_TRUE(Trace_is_complete(done, SexpFsm_get_vars_list(sexp), true)) << err.take();
  // Five steps make six states, and completion may fill in the other variables but must keep each
  // given value of x.
  for (int k = 1; k <= 6; ++k)
    EXPECT_EQ(Trace_step_get_value(done, Trace_ith_iter(done, k), v("x")),
              Trace_step_get_value(partial, Trace_ith_iter(partial, k), v("x")));
  // Running the result through the complete executor checks the filled-in values against the model
  // as well.
  EXPECT_EQ(cmd("execute_traces -e bdd 3"), 0) << err.take();
  // a partial trace the model cannot follow
  Trace_step_put_value(partial, Trace_ith_iter(partial, 2), v("x"), num(3));
  out.take();
  EXPECT_EQ(cmd("execute_partial_traces -e bdd 2"), 1);
  EXPECT_NE(out.take().find("-- Trace could not be completed.\n"), std::string::npos);
  EXPECT_EQ(TraceMgr_get_size(mgr), 3);
}

TEST_F(SimulateTest, XmlThroughTheCommandsIsStable) {
  ASSERT_TRUE(ready());
  ASSERT_EQ(cmd("pick_state"), 0);
  ASSERT_EQ(cmd("simulate -k 5"), 0);
  // Quotes, angle brackets and an ampersand have to be escaped when written and restored when
  // read; otherwise the file would not parse or the second dump would differ from the first.
  Trace_set_desc(trace(1), "sim \"1\" <a> & b");
  // every variable shown, so that the trace read back can be executed
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "traces_hiding_prefix", "zzz"));
  const std::string a = dir + "/a.xml", b = dir + "/b.xml";
  ASSERT_EQ(cmd("show_traces -p 4 -o " + a), 0) << err.take();
  out.take();
  ASSERT_EQ(cmd("read_trace " + a), 0) << err.take();
  EXPECT_EQ(out.take(), "Trace is stored at 2 index \n");
  ASSERT_EQ(cmd("show_traces -p 4 -o " + b), 0);
  EXPECT_EQ(file(a), file(b));
  EXPECT_FALSE(file(a).empty());
  // This runs xmllint through the shell, so a machine without that tool gives a non-zero status
  // and fails the test as well.
  const int rc = std::system(("xmllint --noout " + a).c_str());
  EXPECT_EQ(rc, 0) << "xmllint rejects " << file(a);
  EXPECT_EQ(cmd("execute_traces -e bdd 2"), 0) << err.take();
  // command-line checks of read_trace and show_traces
  EXPECT_EQ(cmd("read_trace"), 1);
  EXPECT_NE(err.take().find("Error: Input XML file has to be provided.\n"), std::string::npos);
  EXPECT_EQ(cmd("read_trace " + a + " " + b), 1);
  EXPECT_NE(err.take().find("Error: Only one input XML file can be specified.\n"), std::string::npos);
  EXPECT_EQ(cmd("read_trace -i " + a + " extra"), 1);
  EXPECT_NE(err.take().find("Error: unknown option is provided to command : extra"), std::string::npos);
  EXPECT_EQ(cmd("read_trace " + dir + "/none.xml"), 1);
  EXPECT_NE(err.take().find("Unable to load trace from XML File"), std::string::npos);
  EXPECT_EQ(cmd("show_traces -p 7"), 1);
  EXPECT_EQ(cmd("show_traces -m -o x"), 1);
  EXPECT_EQ(cmd("show_traces 9"), 1);
  // The text is searched for and not compared whole, because the two commands before it may have
  // left messages of their own in err.
  EXPECT_NE(err.take().find("Invalid trace number (valid values are 1-2).\n"), std::string::npos);
  out.take();
  EXPECT_EQ(cmd("show_traces -t"), 0);
  // Still two traces: the refused read_trace calls above stored nothing.
  EXPECT_EQ(out.take(), "There are 2 traces currently available.\n");
  EXPECT_EQ(cmd("show_traces 1.2"), 0);
  // The label 1.2 selects one state, so the following state must not appear in the output.
  const std::string one = out.take();
  EXPECT_NE(one.find("-> State: 1.2 <-"), std::string::npos);
  EXPECT_EQ(one.find("-> State: 1.3 <-"), std::string::npos);
  EXPECT_EQ(cmd("show_plugins"), 0);
  EXPECT_NE(out.take().find("[D]  0\t BASIC TRACE EXPLAINER - shows changes only\n"), std::string::npos);
}

TEST_F(SimulateTest, CurrentStateMovesByLabels) {
  ASSERT_TRUE(ready());
  out.take();
  EXPECT_EQ(cmd("print_current_state"), 1);
  EXPECT_NE(out.take().find("There is no trace actually stored in the system.\n"), std::string::npos);
  EXPECT_EQ(cmd("simulate"), 1);
  EXPECT_NE(err.take().find("No current state set."), std::string::npos);
  ASSERT_EQ(cmd("pick_state"), 0);
  ASSERT_EQ(cmd("simulate -k 4"), 0);
  // a label naming no stored step is a failure and moves nothing
  out.take();
  EXPECT_EQ(cmd("goto_state 9.9"), 1);
  EXPECT_EQ(err.take(), "The label 9.9 is invalid.\n");
  EXPECT_EQ(cmd("goto_state x"), 1);
  EXPECT_EQ(TraceMgr_get_size(mgr), 1);
  // Going to a state in the middle of trace 1 opens trace 2 with the steps up to that state. Its
  // state 3 is therefore labelled 2.3, its length is 2, and x has counted 0, 1, 2.
  ASSERT_EQ(cmd("goto_state 1.3"), 0);
  EXPECT_NE(out.take().find("-> State 2.3 <-"), std::string::npos);
  EXPECT_EQ(Trace_get_length(trace(2)), 2u);
  out.take();
  ASSERT_EQ(cmd("print_current_state -v"), 0);
  const std::string cur = out.take();
  EXPECT_NE(cur.find("Current state is 2.3\n"), std::string::npos);
  EXPECT_NE(cur.find("x = 2"), std::string::npos) << cur;
  ASSERT_EQ(cmd("simulate -k 1"), 0);
  // The simulation extends the current trace, so the step from x = 2 to x = 3 is found at the end
  // of trace 2.
  EXPECT_EQ(Trace_step_get_value(trace(2), Trace_last_iter(trace(2)), v("x")), num(3));
  // constraints: next() and inputs refused where the state alone is asked
  EXPECT_EQ(cmd("pick_state -c \"next(x) = 1\""), 1);
  EXPECT_EQ(cmd("pick_state -c \"i\""), 1);
  EXPECT_NE(err.take().find("constraints cannot contain input variables"), std::string::npos);
  // x = 2 is a value the model can reach but not one it starts with, so no initial state satisfies
  // the constraint.
  EXPECT_EQ(cmd("pick_state -c \"x = 2\""), 1);
  EXPECT_NE(err.take().find("No trace: constraint and initial state are inconsistent\n"), std::string::npos);
  ASSERT_EQ(cmd("pick_state -s 2.2"), 0);
  EXPECT_EQ(cmd("simulate -k 3 5"), 1);
  EXPECT_NE(err.take().find("conflicts with option -k"), std::string::npos);
  EXPECT_EQ(cmd("simulate -a"), 1);
  // The constraint applies to the target of each step, so b has to be true in the last state
  // whatever the start was.
  ASSERT_EQ(cmd("simulate -t \"next(b)\" 2"), 0);
  Trace_ptr last = trace(TraceMgr_get_size(mgr));
  EXPECT_EQ(Trace_step_get_value(last, Trace_last_iter(last), v("b")), t());
}

TEST_F(SimulateTest, InitialSetsBeyondAnIntArePicked) {
  // 2^40 initial states: their count does not fit an int
  std::string text = "MODULE main\nVAR\n";
  for (int k = 0; k < 40; ++k) text += "  v" + std::to_string(k) + " : boolean;\n";
  // 40 unconstrained booleans give 1099511627776 initial states, while a 32-bit int ends at
  // 2147483647.
  ASSERT_TRUE(ready(text));
  EXPECT_EQ(cmd("pick_state -r"), 0) << err.take();
  EXPECT_EQ(TraceMgr_get_size(mgr), 1);
}

/* Feeds the simulation's input stream from a pseudo-terminal. */
class PtyInput {
 public:
  PtyInput() {
    // Text written to the master end arrives at the slave end, which is wrapped in a FILE so that
    // it can serve as the input stream.
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    in_ = fdopen(slave_, "r");
  }
  ~PtyInput() {
    // The master may already have been closed by hang_up(). fclose closes slave_ too, because
    // fdopen handed the descriptor to the stream.
    if (master_ >= 0) close(master_);
    std::fclose(in_);
  }
  FILE* stream() const { return in_; }
  // The terminal holds the text until it is read, so answers can be typed before the command that
  // asks for them is started.
  void type(const std::string& text) { EXPECT_EQ(write(master_, text.data(), text.size()), (ssize_t)text.size()); }
  void hang_up() {
    close(master_);
    // The value -1 keeps the destructor from closing the same descriptor number a second time.
    master_ = -1;
  }

 private:
  int master_ = -1, slave_ = -1;
  FILE* in_ = nullptr;
};

TEST_F(SimulateTest, InteractiveChoicesOnAPtyAndEndOfInput) {
  // From x = 0 the input i = TRUE keeps 0 and i = FALSE leads to 1. That gives exactly two
  // candidate states, hence the range 0-1 in the prompt.
  ASSERT_TRUE(ready("MODULE main\nIVAR i : boolean;\nVAR x : 0..3;\n"
                    "ASSIGN init(x) := 0; next(x) := case i : x; TRUE : (x + 1) mod 4; esac;\n"));
  StreamMgr* s = streams;
  FILE* saved = StreamMgr_get_input_stream(s);
  {
    PtyInput pty;
    StreamMgr_set_input_stream(s, pty.stream());
    ASSERT_EQ(cmd("pick_state"), 0);
    // two candidates (x stays, x moves), each reachable through one input
    pty.type("1\n");
    out.take();
    ASSERT_EQ(cmd("simulate -i -k 1"), 0) << err.take();
    const std::string text = out.take();
    EXPECT_NE(text.find("AVAILABLE STATES"), std::string::npos) << text;
    EXPECT_NE(text.find("This state is reachable through:"), std::string::npos) << text;
    EXPECT_NE(text.find("Choose a state from the above (0-1): "), std::string::npos) << text;
    EXPECT_NE(text.find("Chosen state is: 1"), std::string::npos) << text;
    EXPECT_EQ(Trace_get_length(trace(1)), 1u);
    // a wrong answer asks again; then the input ends: the choice is
    // abandoned and the simulation stops instead of prompting forever
    pty.type("7\n");
    pty.hang_up();
    out.take();
    // Running out of input stops the simulation but is not an error of the command, which still
    // returns 0. The trace keeps the length it had from the first choice.
    EXPECT_EQ(cmd("simulate -i -k 3"), 0);
    EXPECT_NE(out.take().find("Choose a state from the above (0-1): "), std::string::npos);
    EXPECT_NE(err.take().find("Can't find a future state. Simulation stopped at step 1."), std::string::npos);
    EXPECT_EQ(Trace_get_length(trace(1)), 1u);
    // The saved stream goes back before the block ends, since the destructor of pty closes the
    // stream that is installed until then.
    StreamMgr_set_input_stream(s, saved);
  }
}

TEST_F(SimulateTest, TooManyStatesAskForConstraintsUntilTheInputEnds) {
  std::string text = "MODULE main\nVAR\n";
  for (int k = 0; k < 6; ++k) text += "  v" + std::to_string(k) + " : boolean;\n";
  ASSERT_TRUE(ready(text));
  // With at most 4 states shown, the 64 initial states of six booleans are too many. The first
  // constraint leaves 8, still too many; next(v3) is refused and asked for again; v3 & v4 leaves
  // 2, which differ in v5 and can be listed.
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "shown_states", "4"));
  FILE* saved = StreamMgr_get_input_stream(streams);
  {
    PtyInput pty;
    StreamMgr_set_input_stream(streams, pty.stream());
    // narrowed by constraints down to 2 states, then state 0 is chosen
    pty.type("v0 & v1 & v2\nnext(v3)\nv3 & v4\n0\n");
    out.take();
    ASSERT_EQ(cmd("pick_state -i"), 0) << err.take();
    const std::string t1 = out.take();
    // 64 is printed with one significant digit, which gives 6e+01.
    EXPECT_NE(t1.find("Too many (6e+01) future states to visualize."), std::string::npos) << t1;
    EXPECT_NE(t1.find("Too many (8) future states to visualize."), std::string::npos) << t1;
    EXPECT_NE(t1.find("Chosen state is: 0"), std::string::npos) << t1;
    EXPECT_NE(err.take().find("Try again"), std::string::npos) << "next() is refused";
    pty.hang_up();
    // Without a chosen state there is nothing to start a trace from, so this command fails,
    // whereas an interactive simulate that meets the end of input returns 0.
    EXPECT_EQ(cmd("pick_state -i"), 1) << "end of input abandons the choice";
    StreamMgr_set_input_stream(streams, saved);
  }
}

}  // namespace
