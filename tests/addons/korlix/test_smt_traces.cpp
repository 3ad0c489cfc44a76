// Traces from the SMT solver's models and the interleaving of per-process
// traces: counterexamples as long as the model (never beyond it), layers
// registered only while printing, and merged traces that keep every step of
// every process.
#include <string>
#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixSmtTraceUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/node/printers/printers.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

namespace {

class KorlixSmtTraceTest : public KorlixTest {
 protected:
  void TearDown() override {
    if (enc != nullptr) kor_lix_utils_destroy_drev_enc(enc);
    KorlixTest::TearDown();
  }
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  /* The two-process network of "go" (synchronised) and "idle" (local), and
     an SMT encoder over its symbols. */
  void compile() {
    const std::string path = write_file("m.smv",
                                        "MODULE P\nVAR s : boolean;\nEVENT go, idle;\n"
                                        "MODULE main\nVAR p1 : P; p2 : P;\nSYNC p1, p2 EVENTS go, go;\n");
    ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
    ASSERT_EQ(run("korlix_compile_model -d"), 0) << err.take();
    st = SymbTable_from_env(env);
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { enc = kor_lix_utils_create_drev_enc(st, false, false, false, nullptr); }))
        << err.take();
    em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
    network = reinterpret_cast<KorlixNetworkAsync*>(KorlixTranslate_get_discrete_network(env));
    ASSERT_NE(network, nullptr);
  }
  node_ptr name(const char* process, const char* var) {
    node_ptr p = Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, process));
    return var == nullptr ? p : Compile_ConcatContexts(env, p, node_env_find_atom(env, var));
  }
  TraceMgr* mgr() { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }
  /* A registered trace of one process over its own variables: one step per
     event, s alternating from FALSE. Its index plus 1. */
  int process_trace(const char* p, const std::vector<const char*>& events) {
    NodeList_ptr symbols = NodeList_create();
    NodeList_append(symbols, name(p, "s"));
    NodeList_append(symbols, name(p, "EVENT"));
    Trace* t = Trace_create(st, p, TRACE_TYPE_CNTEXAMPLE, symbols, false);
    NodeList_destroy(symbols);
    for (size_t k = 0; k < events.size(); ++k) {
      TraceIter step = k == 0 ? Trace_first_iter(t) : Trace_append_step(t);
      Trace_step_put_value(t, step, name(p, "s"), k % 2 == 0 ? ExprMgr_false(em) : ExprMgr_true(em));
      Trace_step_put_value(t, step, name(p, "EVENT"), node_env_find_atom(env, events[k]));
    }
    return TraceMgr_register_trace(mgr(), t) + 1;
  }
  /* The merged trace's event values, one "p1/p2" pair per step. */
  std::vector<std::string> merged_events(int p1_trace, int p2_trace) {
    hash_ptr table = new_assoc();
    insert_assoc(table, name("p1", nullptr), reinterpret_cast<void*>(static_cast<intptr_t>(p1_trace)));
    insert_assoc(table, name("p2", nullptr), reinterpret_cast<void*>(static_cast<intptr_t>(p2_trace)));
    const int index = kor_lix_utils_scenario_trace(enc, network, table);
    free_assoc(table);
    Trace* merged = TraceMgr_get_trace_at_index(mgr(), index);
    EXPECT_STREQ(Trace_get_desc(merged), "SCENARIO FEASIBILITY Counterexample");
    std::vector<std::string> steps;
    auto text = [&](node_ptr v) {
      if (v == nullptr) return std::string("-");
      char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), v);
      std::string r = s;
      free(s);
      return r;
    };
    for (TraceIter s = Trace_first_iter(merged); !TraceIter_is_end(s); s = Trace_iter_get_next(s))
      steps.push_back(text(Trace_step_get_value(merged, s, name("p1", "EVENT"))) + "/" +
                      text(Trace_step_get_value(merged, s, name("p2", "EVENT"))));
    return steps;
  }

  SymbTable* st = nullptr;
  ExprMgr* em = nullptr;
  DrevEnc* enc = nullptr;
  KorlixNetworkAsync* network = nullptr;
};

TEST_F(KorlixSmtTraceTest, CounterexampleStopsAtTheModelsLastStep) {
  compile();
  node_ptr s = name("p1", "s");
  DrevEnc_declare_vars_up_to_time(enc, 2);
  for (int t = 0; t <= 2; ++t) {
    node_ptr v = ExprMgr_attime(em, s, t, st);
    ASSERT_EQ(DrevEnc_assert_expr(enc, t == 1 ? ExprMgr_not(em, v) : v), 0);
  }
  ASSERT_EQ(DrevEnc_solve(enc), 1);
  // A layer registered before printing is unregistered afterwards.
  TraceMgr_register_layer(mgr(), "model");
  const int before = TraceMgr_get_size(mgr());
  kor_lix_utils_print_drev_counterexample(enc, 10);
  EXPECT_FALSE(TraceMgr_is_layer_registered(mgr(), "model"));
  ASSERT_EQ(TraceMgr_get_size(mgr()), before + 1);
  Trace* t = TraceMgr_get_trace_at_index(mgr(), before);
  EXPECT_EQ(Trace_get_length(t), 2u);
  EXPECT_STREQ(Trace_get_desc(t), "DREV BMC Counterexample");
  const std::string text = out.take();
  EXPECT_EQ(text.rfind("-- as demonstrated by the following execution sequence\n", 0), 0u) << text;
  EXPECT_TRUE(contains(text, "p1.s = FALSE")) << text;
  EXPECT_FALSE(contains(text, ".4 <-")) << text;
  // The unregistered trace over the committed layers holds every step.
  Trace* all = kor_lix_utils_trace_from_drev_model(nullptr, enc, st, "d");
  EXPECT_EQ(Trace_get_length(all), 2u);
  EXPECT_EQ(Trace_step_get_value(all, Trace_iter_get_next(Trace_first_iter(all)), s), ExprMgr_false(em));
  Trace_destroy(all);
}

TEST_F(KorlixSmtTraceTest, MergedTraceKeepsThePartnersLastSteps) {
  compile();
  // p1 ends on a "go" that p2 joins; p2 then still does an "idle" of its
  // own, which must not be lost.
  const std::vector<std::string> steps =
      merged_events(process_trace("p1", {"idle", "go"}), process_trace("p2", {"idle", "go", "idle"}));
  EXPECT_EQ(steps, (std::vector<std::string>{"idle/idle", "go/go", "stutter/idle"}));
}

TEST_F(KorlixSmtTraceTest, MergedTraceInterleavesLocalStepsAndWaitsForPartners) {
  compile();
  // Local steps move each process by one step; p1's "go" waits (stutter)
  // while p2 is not at its "go".
  EXPECT_EQ(merged_events(process_trace("p1", {"idle", "go", "idle"}), process_trace("p2", {"idle", "idle", "go"})),
            (std::vector<std::string>{"idle/idle", "stutter/idle", "go/go", "idle/stutter"}));
  // One step each: the joined first steps, then one step of stutters.
  EXPECT_EQ(merged_events(process_trace("p1", {"idle"}), process_trace("p2", {"go"})),
            (std::vector<std::string>{"idle/go", "stutter/stutter"}));
}

TEST_F(KorlixSmtTraceTest, AMergeThatCannotMoveEnds) {
  compile();
  // p1 waits at "go" for a partner that never gets there: the merge ends
  // instead of repeating stutter steps.
  EXPECT_EQ(merged_events(process_trace("p1", {"idle", "go"}), process_trace("p2", {"idle"})),
            (std::vector<std::string>{"idle/idle", "stutter/stutter"}));
}

}  // namespace
