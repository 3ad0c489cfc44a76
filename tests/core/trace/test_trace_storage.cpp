// Trace storage and whole-trace operations: sections, the transitional
// defines that belong to the transition entering a step, frozen values,
// loops thawed and frozen, copy, equality, concatenation, completeness and
// labels.
#include "tests/core/trace/trace_fixture.h"

#include "core/trace/TraceLabel.h"

namespace {

// Exercises the trace storage interface on the fixture's small model, from single values up to
// whole traces and the labels that name their steps. Each test calls model() first, since
// language() and the values built later read the machines it creates. Traces come either from
// Trace_create, filled step by step, or from make(), which turns a table of rows into steps.
// Messages gather in err until take() empties it, so a check on a message depends on what was
// taken before. A test destroys its traces itself, except those registered with the manager.
TEST_F(TraceTest, NewTraceAndLanguageSections) {
  ASSERT_TRUE(model());
  Trace_ptr tr = Trace_create(st(), nullptr, TRACE_TYPE_CNTEXAMPLE, language(), false);
  // Length counts transitions, not steps: a new trace already has its first step, yet its length
  // is 0.
  EXPECT_EQ(Trace_get_length(tr), 0u);
  EXPECT_EQ(Trace_get_id(tr), -1);
  EXPECT_TRUE(Trace_is_thawed(tr));
  EXPECT_STREQ(Trace_get_desc(tr), "<generic trace>");
  EXPECT_EQ(Trace_ith_iter(tr, 1), Trace_first_iter(tr));
  EXPECT_EQ(Trace_ith_iter(tr, 2), TRACE_END_ITER);
  EXPECT_TRUE(Trace_is_empty(tr));
  // The category follows from what the body of a define reads: d reads x alone, din mixes i with
  // b, and dn applies next() to x.
  const std::map<std::string, SymbolCategory> expected = {
      {"f", SYMBOL_FROZEN_VAR},   {"x", SYMBOL_STATE_VAR},           {"i", SYMBOL_INPUT_VAR},
      {"d", SYMBOL_STATE_DEFINE}, {"din", SYMBOL_STATE_INPUT_DEFINE}, {"dn", SYMBOL_NEXT_DEFINE}};
  for (const auto& [name, cat] : expected) {
    ASSERT_TRUE(Trace_symbol_in_language(tr, v(name))) << name;
    EXPECT_EQ(trace_symbol_get_category(tr, v(name)), cat) << name;
  }
  EXPECT_STREQ(trace_symb_category_to_string(SYMBOL_STATE_INPUT_NEXT_DEFINE), "state-input-next define");
  for (unsigned c = SYMBOL_FROZEN_VAR; c <= SYMBOL_STATE_INPUT_NEXT_DEFINE; ++c)
    EXPECT_EQ(trace_section_to_category(trace_category_to_section(static_cast<SymbolCategory>(c))), c);
  // Constants have no section of their own and are filed with the state defines.
  EXPECT_EQ(trace_category_to_section(SYMBOL_CONSTANT), TRACE_SECTION_STATE_DEFINE);
  Trace_destroy(tr);
}

TEST_F(TraceTest, TransitionalDefinesLiveOnTheEnteringTransition) {
  ASSERT_TRUE(model());
  Trace_ptr tr = Trace_create(st(), "T", TRACE_TYPE_CNTEXAMPLE, language(), false);
  TraceIter s1 = Trace_first_iter(tr);
  // The first step has no entering transition: storing a transitional
  // define there is refused and nothing is written.
  EXPECT_FALSE(Trace_step_put_value(tr, s1, v("din"), f()));
  EXPECT_FALSE(Trace_step_put_value(tr, s1, v("dn"), t()));
  // The symbol is in the language but holds no value here, which reads as null and raises no
  // error.
  EXPECT_EQ(Trace_step_get_value(tr, s1, v("din")), nullptr);
  EXPECT_EQ(Trace_step_get_value(tr, s1, v("i")), nullptr);
  node_ptr s, val;
  int n = 0;
  // The macro declares the iterator and fills s and val; the body only counts, so 0 means that
  // nothing was visited.
  TRACE_STEP_FOREACH(tr, s1, TRACE_ITER_TRANSITIONAL, it, s, val)++ n;
  EXPECT_EQ(n, 0);
  TraceIter s2 = Trace_append_step(tr);
  EXPECT_TRUE(Trace_step_put_value(tr, s2, v("din"), f()));
  EXPECT_EQ(Trace_step_get_value(tr, s2, v("din")), f());
  // The value sits in the block of the step before and is not a value of
  // the first step's entering transition.
  EXPECT_EQ(Trace_step_get_value(tr, s1, v("din")), nullptr);
  // A frozen value stored through any step is the trace's.
  TraceIter s3 = Trace_append_step(tr);
  EXPECT_TRUE(Trace_step_put_value(tr, s3, v("f"), num(1)));
  EXPECT_EQ(Trace_step_get_value(tr, s1, v("f")), num(1));
  // Outside the language: refused, not an error; an ill-typed value is
  // stored and reported false.
  EXPECT_FALSE(Trace_step_put_value(tr, s1, v("nosuch"), t()));
  // Here false does not mean that nothing was written: b is boolean, yet the 7 is read back below.
  EXPECT_FALSE(Trace_step_put_value(tr, s1, v("b"), num(7)));
  // Empties the captured stream, so that the next check sees only the message of its own call.
  err.take();
  EXPECT_EQ(Trace_step_get_value(tr, s1, v("b")), num(7));
  // Reading a symbol outside the language and a null step are errors.
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Trace_step_get_value(tr, s1, v("nosuch")); }));
  EXPECT_NE(err.take().find("symbol not in language"), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Trace_step_get_value(tr, nullptr, v("x")); }));
  EXPECT_NE(err.take().find("invalid iterator."), std::string::npos);
  Trace_destroy(tr);
}

TEST_F(TraceTest, LoopsThawedFrozenAndForced) {
  ASSERT_TRUE(model());
  // Rows 1 and 3 agree on x and b, so step 1 can close a loop with the last step, while step 2
  // differs from it.
  Trace_ptr tr = make({{{"x", "0"}, {"b", "FALSE"}}, {{"x", "1"}, {"b", "TRUE"}}, {{"x", "0"}, {"b", "FALSE"}}});
  TraceIter s1 = Trace_ith_iter(tr, 1), s2 = Trace_ith_iter(tr, 2), s3 = Trace_ith_iter(tr, 3);
  EXPECT_TRUE(Trace_step_is_loopback(tr, s1));
  EXPECT_FALSE(Trace_step_is_loopback(tr, s2));
  EXPECT_FALSE(Trace_step_is_loopback(tr, s3)) << "the last step is never a loopback";
  Trace_freeze(tr);
  EXPECT_FALSE(Trace_step_is_loopback(tr, s1)) << "frozen: only explicit marks count";
  err.take();
  // The warning does not stop the mark from being set.
  Trace_step_force_loopback(tr, s2);
  EXPECT_EQ(err.take(), "WARNING: state not a loopback state\n");
  EXPECT_TRUE(Trace_step_is_loopback(tr, s2));
  Trace_set_type(tr, TRACE_TYPE_SIMULATION);
  EXPECT_FALSE(Trace_step_is_loopback(tr, s2)) << "simulations have no loops";
  Trace_destroy(tr);
}

TEST_F(TraceTest, CopyEqualityConcatenationAndCompleteness) {
  ASSERT_TRUE(model());
  const std::vector<std::map<std::string, std::string>> rows = {
      {{"f", "1"}, {"x", "0"}, {"b", "FALSE"}}, {{"i", "TRUE"}, {"x", "1"}, {"b", "TRUE"}},
      {{"i", "FALSE"}, {"x", "2"}, {"b", "FALSE"}}};
  Trace_ptr a = make(rows), b = make(rows);
  EXPECT_TRUE(Trace_equals(a, b));
  // The value agrees with the model, as x is 1 at step 2 and d is x + 1; only b now stores it.
  Trace_step_put_value(b, Trace_ith_iter(b, 2), v("d"), num(2));
  EXPECT_TRUE(Trace_equals(a, b)) << "defines are not compared";
  Trace_step_put_value(b, Trace_ith_iter(b, 1), v("f"), num(0));
  EXPECT_FALSE(Trace_equals(a, b)) << "frozen values are";

  // The copy runs up to and including the given step, here just the first; a null iterator copies
  // the whole trace.
  Trace_ptr head = Trace_copy(a, Trace_first_iter(a), false);
  EXPECT_EQ(Trace_get_length(head), 0u);
  EXPECT_EQ(Trace_step_get_value(head, Trace_first_iter(head), v("x")), num(0));
  EXPECT_STREQ(Trace_get_desc(head), "T");
  Trace_ptr whole = Trace_copy(a, nullptr, false);
  EXPECT_TRUE(Trace_equals(a, whole));

  // head . (a without its first step) == a
  Trace_ptr tail = Trace_copy(a, nullptr, false);
  // The first step of tail coincides with the last of head, so the lengths add up: 0 + 2 = 2. The
  // call consumes tail and nulls the pointer, hence no Trace_destroy for it below.
  Trace_concat(head, &tail);
  EXPECT_EQ(tail, nullptr);
  EXPECT_TRUE(Trace_equals(head, a));
  EXPECT_EQ(Trace_get_length(head), 2u);

  // a registered trace cannot be appended
  TraceMgr_register_trace(mgr, whole);
  Trace_ptr reg = whole;
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Trace_concat(head, &reg); }));
  EXPECT_NE(err.take().find("Cannot concatenate a registered trace"), std::string::npos);

  NodeList_ptr vars = SexpFsm_get_vars_list(sexp);
  // The rows never mention __h, and the message names the first step where it is missing.
  EXPECT_FALSE(Trace_is_complete(a, vars, true)) << "__h has no value";
  EXPECT_NE(err.take().find("Trace is missing a value for variable at step 1 : __h"), std::string::npos);
  // Step 1 gives no i, because an input belongs to the transition entering a step; step 2 has to
  // give it.
  Trace_ptr full = make({{{"f", "1"}, {"x", "0"}, {"b", "FALSE"}, {"__h", "TRUE"}},
                         {{"i", "TRUE"}, {"x", "1"}, {"b", "TRUE"}, {"__h", "TRUE"}}});
  EXPECT_TRUE(Trace_is_complete(full, vars, true)) << "no input asked at the first step";
  Trace_destroy(a);
  Trace_destroy(b);
  Trace_destroy(head);
  Trace_destroy(full);
}

TEST_F(TraceTest, LabelsFromText) {
  ASSERT_TRUE(model());
  struct Case {
    const char* text;
    // The marker is -9 because small negative numbers are real results, such as the state -2
    // below.
    int trace, state;  // -9: rejected
  };
  // Both parts are stored one lower than written: "2.3" gives 1 and 2, and "1.-1" gives 0 and -2.
  const Case cases[] = {{"2.3", 1, 2},  {" 2 . 3 ", 1, 2}, {"1.-1", 0, -2}, {"2", -9, 0},
                        {"2.", -9, 0},  {"a.3", -9, 0},    {"2.3x", -9, 0}, {"99999999999.1", -9, 0}};
  for (const Case& c : cases) {
    TraceLabel l = TraceLabel_create_from_string(env, c.text);
    if (c.trace == -9) {
      EXPECT_EQ(l, TRACE_LABEL_INVALID) << c.text;
    } else {
      // Stops the test here, so the getters below are not called on an invalid label.
      ASSERT_NE(l, TRACE_LABEL_INVALID) << c.text;
      EXPECT_EQ(TraceLabel_get_trace(l), c.trace) << c.text;
      EXPECT_EQ(TraceLabel_get_state(l), c.state) << c.text;
    }
  }
  // labels resolved by the manager: 1.-1 names the last step
  Trace_ptr tr = make({{{"x", "0"}}, {{"x", "1"}}, {{"x", "2"}}});
  // It is the first trace registered in this test's manager, so the labels below reach it as trace
  // 1.
  TraceMgr_register_trace(mgr, tr);
  TraceLabel last = TraceLabel_create_from_string(env, "1.-1");
  EXPECT_TRUE(TraceMgr_is_valid_trace_label(mgr, last));
  EXPECT_EQ(TraceMgr_get_iterator_from_label(mgr, last), Trace_last_iter(tr));
  // The trace has three steps, so 4 is past its end.
  EXPECT_FALSE(TraceMgr_is_valid_trace_label(mgr, TraceLabel_create_from_string(env, "1.4")));
  EXPECT_FALSE(TraceMgr_is_valid_trace_label(mgr, TraceLabel_create_from_string(env, "2.1")));
  // Steps are written from 1, so 0 names none and is not taken as counting from the end.
  EXPECT_FALSE(TraceMgr_is_valid_trace_label(mgr, TraceLabel_create_from_string(env, "1.0")));
}

}  // namespace
