// The printers on small traces built through the storage interface: the
// exact text of each layout (defines computed by the evaluator from the
// variables), the printing window, changes only, hidden symbols, sets and
// anonymised names.
#include "tests/core/trace/trace_fixture.h"

namespace {

// Compares the text of the trace printers with exact expectations and checks the manager that
// holds printers, executors, layers and traces. A test builds the model, makes a trace from lists
// of names and values, registers it and prints it through a plugin number or through the manager.
// Output and messages collect in out and err, and take() returns and empties them, so earlier text
// is dropped before an exact comparison.
class PluginTest : public TraceTest {
 protected:
  /* Registered as trace 1; __h has a value but is hidden by the prefix. */
  Trace_ptr three_steps() {
    // Each inner list is one step. An input is stored with the state it leads to, so i = TRUE in
    // the second list is printed as Input 1.2, ahead of State 1.2. f is given once, yet the full
    // layouts repeat it in every state.
    Trace_ptr tr = make({{{"f", "1"}, {"x", "0"}, {"b", "FALSE"}, {"__h", "TRUE"}},
                         {{"i", "TRUE"}, {"x", "1"}, {"b", "TRUE"}},
                         {{"i", "FALSE"}, {"x", "2"}, {"b", "TRUE"}}});
    TraceMgr_register_trace(mgr, tr);
    return tr;
  }
};

TEST_F(PluginTest, LayoutsOfOneTrace) {
  ASSERT_TRUE(model());
  Trace_ptr tr = three_steps();
  struct Case {
    int plugin;
    const char* text;
  };
  // Plugin 0 prints changes only: b stays TRUE from state 1.2 to 1.3 and is left out there, while
  // plugin 1 repeats it. din and dn have no value in the last state, which no step follows. In the
  // tables a dash marks a symbol without a value in that row or column.
  const Case cases[] = {
      {0,
       "Trace Description: T \nTrace Type: Counterexample \n"
       "  -> State: 1.1 <-\n    f = 1\n    x = 0\n    b = FALSE\n    d = 1\n"
       "    din = FALSE\n    dn = FALSE\n"
       "  -> Input: 1.2 <-\n    i = TRUE\n"
       "  -> State: 1.2 <-\n    x = 1\n    b = TRUE\n    d = 2\n"
       "  -> Input: 1.3 <-\n    i = FALSE\n"
       "  -> State: 1.3 <-\n    x = 2\n    d = 3\n"},
      {1,
       "Trace Description: T \nTrace Type: Counterexample \n"
       "  -> State: 1.1 <-\n    f = 1\n    x = 0\n    b = FALSE\n    d = 1\n"
       "    din = FALSE\n    dn = FALSE\n"
       "  -> Input: 1.2 <-\n    i = TRUE\n"
       "  -> State: 1.2 <-\n    f = 1\n    x = 1\n    b = TRUE\n    d = 2\n"
       "    din = FALSE\n    dn = FALSE\n"
       "  -> Input: 1.3 <-\n    i = FALSE\n"
       "  -> State: 1.3 <-\n    f = 1\n    x = 2\n    b = TRUE\n    d = 3\n"},
      {2,
       "Name\tf\tx\tb\td\tdin\ti\t\n"
       "S1\t1\t0\tFALSE\t1\t-\t-\t\n"
       "C2\t-\t-\t-\t-\tFALSE\t-\t\n"
       "I2\t-\t-\t-\t-\t-\tTRUE\t\n"
       "S2\t1\t1\tTRUE\t2\t-\t-\t\n"
       "C3\t-\t-\t-\t-\tFALSE\t-\t\n"
       "I3\t-\t-\t-\t-\t-\tFALSE\t\n"
       "S3\t1\t2\tTRUE\t3\t-\t-\t\n"},
      {3,
       "Step\tS1\tC2\tI2\tS2\tC3\tI3\tS3\t\n"
       "f\t1\t-\t-\t1\t-\t-\t1\n"
       "x\t0\t-\t-\t1\t-\t-\t2\n"
       "b\tFALSE\t-\t-\tTRUE\t-\t-\tTRUE\n"
       "d\t1\t-\t-\t2\t-\t-\t3\n"
       "din\t-\tFALSE\t-\t-\tFALSE\t-\t-\n"
       "i\t-\t-\tTRUE\t-\t-\tFALSE\t-\n"},
      {5,
       "Steps\\Vars\ti\tf\tx\tb\td\tdin\t\n"
       "Step1\t-\t1\t0\tFALSE\t1\t-\t\n"
       "Step2\tTRUE\t1\t1\tTRUE\t2\tFALSE\t\n"
       "Step3\tFALSE\t1\t2\tTRUE\t3\tFALSE\t\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(show(tr, c.plugin), c.text) << "plugin " << c.plugin;
  // Every row of the column table has the header's number of cells.
  std::string table = show(tr, 2);
  size_t start = 0;
  while (start < table.size()) {
    const size_t end = table.find('\n', start);
    const std::string row = table.substr(start, end - start);
    // Seven cells are the row name and the six symbols f, x, b, d, din and i, each closed by a
    // tab.
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 7) << row;
    start = end + 1;
  }
}

TEST_F(PluginTest, WindowAndErrors) {
  ASSERT_TRUE(model());
  Trace_ptr tr = three_steps();
  const std::string w = show(tr, 1, 2, 3);
  EXPECT_EQ(w.find("State: 1.1"), std::string::npos);
  EXPECT_NE(w.find("-> State: 1.2 <-"), std::string::npos);
  EXPECT_NE(w.find("-> State: 1.3 <-"), std::string::npos);
  // Both ends of the window are included, so 2 to 2 prints state 1.2 alone.
  EXPECT_EQ(show(tr, 1, 2, 2).find("State: 1.3"), std::string::npos);
  // an inverted window is refused before anything is printed
  TraceOpt_ptr o = TraceOpt_create(env);
  TraceOpt_set_from_here(o, 3);
  TraceOpt_set_to_here(o, 2);
  out.take();
  // ErrorMgr_protect returns false when the call inside raises an error, which lets the test go on
  // and inspect the message.
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { TracePlugin_action(TraceMgr_get_plugin(mgr, 1), tr, o); }));
  EXPECT_NE(err.take().find("invalid range detected (3-2). Aborting dump"), std::string::npos);
  EXPECT_EQ(out.take(), "");
  TraceOpt_destroy(o);
  // a plugin that is not registered
  EXPECT_EQ(TraceMgr_execute_plugin(mgr, nullptr, 7, 0), 1);
  EXPECT_EQ(err.take(), "Warning: Requested plugin 7 is not available.\n");
}

TEST_F(PluginTest, SetsDefinesOffAndAnonymisedNames) {
  ASSERT_TRUE(model());
  Trace_ptr tr = make({{{"x", "0"}, {"b", "FALSE"}}});
  // Replaces the single value 0 by a set, which is printed as its members without braces.
  Trace_step_put_value(tr, Trace_first_iter(tr), v("x"), val("{1, 2}"));
  TraceMgr_register_trace(mgr, tr);
  EXPECT_NE(show(tr, 1).find("    x = 1, 2\n"), std::string::npos);
  TraceOpt_ptr o = TraceOpt_create(env);
  TraceOpt_set_show_defines(o, false);
  TraceOpt_set_obfuscate(o, true);
  out.take();
  ASSERT_EQ(TracePlugin_action(TraceMgr_get_plugin(mgr, 1), tr, o), 0);
  const std::string text = out.take();
  TraceOpt_destroy(o);
  EXPECT_EQ(text.find(" x = "), std::string::npos) << text;
  EXPECT_EQ(text.find(" d = "), std::string::npos) << "defines off";
  // The two remaining assignments are x and b under substitute names; a third would mean that a
  // define was still printed.
  EXPECT_EQ(std::count(text.begin(), text.end(), '='), 2) << text;
}

TEST_F(PluginTest, ManagerDefaultsVisibilityExecutorsAndLayers) {
  ASSERT_TRUE(model());
  EXPECT_EQ(TraceMgr_get_plugin_size(mgr), 7);
  EXPECT_EQ(TraceMgr_get_internal_plugins_number(mgr), 7);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_TRACE_XML_DUMPER), reinterpret_cast<void*>(5));
  NodeMgr_ptr nm = nodes();
  node_ptr hidden = NodeMgr_find_node(nm, DOT, var("m"), atom("__x"));
  node_ptr shown = NodeMgr_find_node(nm, DOT, var("m"), atom("x"));
  node_ptr elem_b = NodeMgr_find_node(nm, ARRAY, NodeMgr_find_node(nm, DOT, var("a"), atom("b")), number(2));
  // The prefix is looked for in the last part of a name: m.__x is hidden although m itself has no
  // prefix.
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr, hidden));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr, shown));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "traces_regexp", "^y"));
  EXPECT_FALSE(TraceMgr_is_visible_symbol(mgr, shown));
  // The pattern is matched against the last part too. Tested as m.yes, the name would not match
  // ^y.
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr, NodeMgr_find_node(nm, DOT, var("m"), atom("yes"))));
  ASSERT_TRUE(OptsHandler_set_option_value(opts, "traces_regexp", "^b$"));
  EXPECT_TRUE(TraceMgr_is_visible_symbol(mgr, elem_b)) << "a.b[2] is tested under the name b";
  ASSERT_TRUE(OptsHandler_reset_option_value(opts, "traces_regexp"));

  EXPECT_FALSE(OptsHandler_set_option_value(opts, "default_trace_plugin", "7"));
  EXPECT_NE(err.take().find("Error: Plugin 7 is not currently available\n"), std::string::npos);
  // The refused value leaves the default at plugin 0.
  EXPECT_EQ(TraceMgr_get_default_plugin(mgr), 0);

  auto* sat = CompleteTraceExecutor_create(env);
  auto* bdd = CompleteTraceExecutor_create(env);
  TraceMgr_register_complete_trace_executor(mgr, "sat", "S", sat);
  TraceMgr_register_complete_trace_executor(mgr, "bdd", "B", bdd);
  // "bdd" is the default although "sat" was registered first.
  EXPECT_EQ(TraceMgr_get_default_complete_trace_executor(mgr), bdd);
  TraceMgr_register_complete_trace_executor(mgr, "sat", "S2", CompleteTraceExecutor_create(env));
  // Registering "sat" again replaces its entry: the list still has two names, and the description
  // is the new one.
  EXPECT_EQ(TraceMgr_get_complete_trace_executor_ids(mgr), (std::vector<std::string>{"bdd", "sat"}));
  EXPECT_STREQ(TraceMgr_get_complete_trace_executor_desc(mgr, "sat"), "S2");

  TraceMgr_register_layer(mgr, "model");
  TraceMgr_register_layer(mgr, "model");
  // Registering a layer twice counts once, so a single unregister removes it. Unregistering a name
  // that was not registered raises an error.
  EXPECT_EQ(TraceMgr_get_layers(mgr).size(), 1u);
  TraceMgr_unregister_layer(mgr, "model");
  EXPECT_FALSE(TraceMgr_is_layer_registered(mgr, "model"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { TraceMgr_unregister_layer(mgr, "never"); }));
  err.take();

  // the tenth registered trace gets index 9 and id 10
  for (int k = 0; k < 10; ++k) {
    Trace_ptr tr = make({{{"x", "0"}}});
    EXPECT_EQ(TraceMgr_register_trace(mgr, tr), k);
    EXPECT_EQ(Trace_get_id(tr), k + 1);
  }
}

TEST_F(PluginTest, ShowTracesRangesFromTheCommandManagerSide) {
  ASSERT_TRUE(model());
  // Called for its side effect of registering trace 1, which the calls below address by number.
  Trace_ptr tr = three_steps();
  (void)tr;
  TraceOpt_ptr o = TraceOpt_create(env);
  out.take();
  // a negative from-step that still lies before step 1 is refused
  EXPECT_EQ(TraceMgr_show_traces(mgr, 1, false, 1, o, 1, -10, 0), 1);
  EXPECT_EQ(err.take(), "Invalid starting state specified: -6\n");
  EXPECT_EQ(TraceMgr_show_traces(mgr, 1, false, 1, o, 1, 5, 0), 1);
  EXPECT_EQ(err.take(), "Invalid starting state specified: 5\n");
  EXPECT_EQ(TraceMgr_show_traces(mgr, 1, false, 1, o, 1, 3, 2), 1);
  EXPECT_EQ(err.take(), "Invalid state range specified: 3:2\n");
  // 1.-1 prints the last state alone
  EXPECT_EQ(TraceMgr_show_traces(mgr, 1, false, 1, o, 1, -1, 0), 0);
  const std::string text = out.take();
  EXPECT_NE(text.find("Trace number: 1"), std::string::npos);
  EXPECT_NE(text.find("-> State: 1.3 <-"), std::string::npos);
  EXPECT_EQ(text.find("-> State: 1.2 <-"), std::string::npos);
  TraceOpt_destroy(o);
}

}  // namespace
