// Solver models turned into values, assignments and traces: a trace of
// bound k has k + 1 steps, input values are stored in the step after the
// state they leave, the values follow the model's transitions, absent
// values read as the type's default, and model enumerations give every
// projected model once.
#include <string>
#include <vector>

#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/node/node_types.h"
#include "core/utils/StreamMgr.h"
#include "tests/addons/drevlin/drev_model_fixture.h"

namespace {

class DrevModelsTest : public DrevModelTest {
 protected:
  /* Solves the initial path of bound k with the input fixed at each time
     0..k-1 by `inputs`; true when satisfiable. */
  bool path_with_inputs(int k, const std::vector<bool>& inputs) {
    node_ptr f = drev_bmc_get_path_with_init(enc, fsm(), k);
    for (int t = 0; t < k; ++t) f = ExprMgr_and(em(), f, inputs[t] ? at("i", t) : ExprMgr_not(em(), at("i", t)));
    return solve(f) == 1;
  }
};

TEST_F(DrevModelsTest, TracesHoldBoundPlusOneStepsAndInputsOneStepLate) {
  build(kMixedModel);
  const std::vector<bool> inputs = {true, false, false, true, true};
  for (int k : {0, 1, 2, 5}) {
    SCOPED_TRACE("bound " + std::to_string(k));
    ASSERT_TRUE(path_with_inputs(k, inputs));
    Trace_ptr t = Drev_create_trace_from_drev_model(enc, SexpFsm_get_symbols_list(fsm()), TRACE_TYPE_CNTEXAMPLE,
                                                    "DREV BMC Counterexample", k);
    ASSERT_EQ(steps(t), k + 1);
    EXPECT_EQ(value(t, 0, "i"), "-") << "no input leads into the first state";
    const char* cycle[] = {"p", "q", "s"};
    int x = 0;
    for (int s = 0; s <= k; ++s) {
      EXPECT_EQ(int_value(t, s, "x"), x) << "step " << s;
      EXPECT_EQ(value(t, s, "c"), cycle[s % 3]) << "step " << s;
      EXPECT_EQ(value(t, s, "f"), value(t, 0, "f")) << "frozen values never change";
      if (s > 0) {
        /* the input of time s - 1 is stored in step s, and b copies it */
        EXPECT_EQ(value(t, s, "i"), inputs[s - 1] ? "TRUE" : "FALSE") << "step " << s;
        EXPECT_EQ(value(t, s, "b"), inputs[s - 1] ? "TRUE" : "FALSE") << "step " << s;
      } else {
        EXPECT_EQ(value(t, s, "b"), "FALSE");
      }
      /* the model read directly agrees, also through next() */
      EXPECT_EQ(drev_bmc_model_value_at(enc, expr("x"), s), ExprMgr_number(em(), x));
      if (s > 0) {
        EXPECT_EQ(drev_bmc_model_value_at(enc, expr("next(x)"), s - 1), ExprMgr_number(em(), x));
      }
      if (s < k) x += inputs[s] ? 1 : 2;
    }
    /* the real clock advances by halves: r = s/2 */
    node_ptr r_last = Trace_step_get_value(t, Trace_last_iter(t), expr("r"));
    ASSERT_NE(r_last, nullptr);
    EXPECT_TRUE(valid(ExprMgr_equal(em(), ExprMgr_times(em(), r_last, ExprMgr_number(em(), 2)),
                                    ExprMgr_number(em(), k), st())))
        << print(r_last);
    Trace_destroy(t);
  }
}

TEST_F(DrevModelsTest, RegisteredAndPrintedCounterexamples) {
  build(kMixedModel);
  ASSERT_TRUE(path_with_inputs(2, {true, true}));
  const int before = TraceMgr_get_size(traces());
  const int index = drev_bmc_register_trace(fsm(), enc, TRACE_TYPE_SIMULATION, "DREV Simulation", 2);
  EXPECT_EQ(index, before);
  Trace_ptr registered = TraceMgr_get_trace_at_index(traces(), index);
  EXPECT_EQ(steps(registered), 3);
  EXPECT_EQ(Trace_get_type(registered), TRACE_TYPE_SIMULATION);
  out.take();
  Trace_ptr cex = drev_bmc_print_counterexample(enc, 2);
  const std::string printed = out.take();
  EXPECT_EQ(printed.rfind("-- as demonstrated by the following execution sequence\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("x = 2"), std::string::npos) << printed;
  EXPECT_EQ(TraceMgr_get_trace_at_index(traces(), TraceMgr_get_size(traces()) - 1), cex);
  EXPECT_STREQ(Trace_get_desc(cex), "DREV BMC Counterexample");
  /* over state and frozen variables only: the input is not in its language */
  EXPECT_FALSE(Trace_symbol_in_language(cex, expr("i")));
  EXPECT_EQ(int_value(cex, 2, "x"), 2);
}

TEST_F(DrevModelsTest, AbsentValuesReadAsTheTypeDefault) {
  build(std::string(kMixedModel) + "VAR w : unsigned word[5]; sw : signed word[3];\nASSIGN next(w) := w + 0ud5_1;\n");
  struct Case {
    const char* var;
    const char* expected;
  };
  for (const Case& c : {Case{"b", "FALSE"}, Case{"x", "0"}, Case{"r", "0.0"}, Case{"w", "0ud5_0"}, Case{"sw", "0sd3_0"}}) {
    node_ptr v = drev_model_extract_var_assign(enc, expr(c.var), drev_term{});
    ASSERT_NE(v, nullptr) << c.var;
    EXPECT_EQ(print(v), c.expected) << c.var;
  }
  /* words read back from the model with their width */
  ASSERT_EQ(solve(ExprMgr_and(em(), drev_bmc_get_path_with_init(enc, fsm(), 2), at("w = 0ud5_30", 0))), 1);
  Trace_ptr t = Drev_create_trace_from_drev_model(enc, SexpFsm_get_symbols_list(fsm()), TRACE_TYPE_CNTEXAMPLE, "T", 2);
  EXPECT_EQ(value(t, 0, "w"), "0ud5_30");
  EXPECT_EQ(value(t, 1, "w"), "0ud5_31");
  EXPECT_EQ(value(t, 2, "w"), "0ud5_0");
  Trace_destroy(t);
}

TEST_F(DrevModelsTest, AssignmentsReadNextVariablesAtTimeOne) {
  build(kMixedModel);
  ASSERT_TRUE(path_with_inputs(1, {false}));
  NodeList_ptr vars = NodeList_create();
  for (const char* v : {"x", "next(x)", "c", "next(c)"}) NodeList_append(vars, expr(v));
  node_ptr a = drev_model_get_assignment(enc, vars);
  NodeList_destroy(vars);
  node_ptr expected = ExprMgr_and(em(), ExprMgr_and(em(), expr("x = 0"), expr("next(x) = 2")),
                                  ExprMgr_and(em(), expr("c = p"), expr("next(c) = q")));
  EXPECT_TRUE(valid(ExprMgr_iff(em(), drev_bmc_expr_at_time(em(), a, 0), drev_bmc_expr_at_time(em(), expected, 0))))
      << print(a);
}

int count_models(NodeList_ptr model, void* data) {
  static_cast<std::vector<int>*>(data)->push_back(static_cast<int>(NodeList_get_length(model)));
  return 1;
}

TEST_F(DrevModelsTest, EnumerationGivesEveryProjectedModelOnce) {
  build("MODULE main\nVAR a : boolean; b : boolean; c : {p, q, s};\nINIT !a\n");
  /* an enumeration blocks every model it finds: each one starts afresh */
  auto start = [&] {
    DrevEnc_reset(enc);
    DrevEnc_declare_vars_up_to_time(enc, 0);
    ASSERT_EQ(DrevEnc_assert_expr(enc, drev_bmc_get_init0(enc, fsm())), 0);
  };
  start();
  Set_t important = Set_add_member(Set_add_member(Set_make_empty(), at("a", 0)), at("b", 0));
  std::vector<int> sizes;
  EXPECT_EQ(drev_models_enumerate_timed(enc, important, count_models, &sizes), 2);
  EXPECT_EQ(sizes, (std::vector<int>{2, 2}));
  Set_release(important);

  /* over a, b and the two bits of c: a false, b free, c one of three */
  NodeList_ptr vars = NodeList_create();
  for (const char* v : {"a", "b", "c"}) NodeList_append(vars, expr(v));
  start();
  node_ptr all = drev_models_to_timed_expr(enc, vars, 0);
  EXPECT_TRUE(valid(ExprMgr_iff(em(), all, drev_bmc_get_init0(enc, fsm())))) << print(all);
  start();
  bdd_handle bdd = drev_models_to_bdd(enc, vars);
  node_ptr mask = BoolEnc_get_var_mask(BoolEncClient_get_bool_enc(enc), expr("c"));
  bdd_handle expected = bdd_of(ExprMgr_and(em(), expr("!a"), mask));
  EXPECT_EQ(bdd, expected);
  bdd_free(dd(), bdd);
  bdd_free(dd(), expected);
  NodeList_destroy(vars);
}

}  // namespace
