// Traces of the monolithic machine read back on the hybrid model through the
// pipeline's composite map: continuous variables, the elements of
// continuous arrays and the discrete variables keep their values, and every
// step stays (n steps in, n steps out), for every time semantics.
#include <string>
#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/translate/KorlixHyb2Disc.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "core/enc/base/BaseEnc.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodeList.h"
#include "core/node/NodePkg.h"
#include "core/trace/Trace.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

namespace {

// Drives the translation pipeline by shell commands, once per time semantics, and checks what it
// leaves behind in the environment. The first test goes all the way to the monolithic machine,
// writes a trace there by hand and translates it back through the composite map to compare it
// value by value. The second stops after the untiming step and looks at the translator's SMT
// encoder. Each command works on the result of the one before, so their order is fixed. The hybrid
// and monolithic models live in separate environments, so names and numbers are built in the one
// they are compared in.
class KorlixUntimeTraceTest : public KorlixTest, public ::testing::WithParamInterface<const char*> {
 protected:
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  // Builds the name with the node manager of the given environment, because nodes are compared by
  // address. A negative index gives the variable itself, any other the array element: "p", "c", 1
  // gives p.c[1].
  node_ptr var(VamorEnv* e, const char* process, const char* name, int index = -1) {
    node_ptr p = Compile_ConcatContexts(e, nullptr, node_env_find_atom(e, process));
    node_ptr v = Compile_ConcatContexts(e, p, node_env_find_atom(e, name));
    if (index < 0) return v;
    return NodeMgr_find_node(NodeMgr_get(e), ARRAY, v,
                             NodeMgr_find_node(NodeMgr_get(e), NUMBER, NODE_FROM_INT(index), nullptr));
  }
};

TEST_P(KorlixUntimeTraceTest, MonolithicTraceReadsBackWithEveryStepAndContinuousValue) {
  const std::string path = test_util::source_dir() + "/tests/e2e/korlix/untime/features.smv";
  ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
  ASSERT_EQ(run("korlix_compile_model"), 0) << err.take();
  ASSERT_EQ(run(std::string("korlix_untime_network ") + GetParam()), 0) << err.take();
  ASSERT_EQ(run("korlix_async2sync_network"), 0) << err.take();
  ASSERT_EQ(run("korlix_net2mono"), 0) << err.take();
  VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
  ASSERT_NE(mono, nullptr);
  SymbTable* mst = SymbTable_from_env(mono);
  ExprMgr* mem = static_cast<ExprMgr*>(VamorEnv_get_value(mono, ENV_EXPR_MANAGER));

  // A trace of the monolithic machine with distinct values at every step.
  NodeList_ptr symbols = NodeList_create();
  // The order matters: position i here is compared with position i of the hybrid list further
  // down.
  std::vector<node_ptr> continuous = {var(mono, "p", "x"), var(mono, "p", "c", 0), var(mono, "p", "c", 1)};
  for (node_ptr v : continuous) {
    ASSERT_TRUE(SymbTable_is_symbol_state_var(mst, v));
    NodeList_append(symbols, v);
  }
  node_ptr k = var(mono, "p", "k");
  NodeList_append(symbols, k);
  Trace* t = Trace_create(mst, "mono", TRACE_TYPE_CNTEXAMPLE, symbols, false);
  NodeList_destroy(symbols);
  const int n = 5;
  for (int step = 0; step < n; ++step) {
    // A new trace already has its first step, so five steps need only four appends.
    TraceIter it = step == 0 ? Trace_first_iter(t) : Trace_append_step(t);
    // The value 10 * step + i differs for every pair of step and variable, so a lost step or
    // swapped variables would show: step 3 gives 30, 31 and 32.
    for (size_t i = 0; i < continuous.size(); ++i)
      Trace_step_put_value(t, it, continuous[i], ExprMgr_number(mem, 10 * step + static_cast<int>(i)));
    // k runs through 0, 1, 2, 3, 0.
    Trace_step_put_value(t, it, k, ExprMgr_number(mem, step % 4));
  }

  KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
  Trace* back = kor_lix_utils_translate_trace(mono, env, t, map, false);
  ASSERT_EQ(Trace_get_length(back), Trace_get_length(t));
  std::vector<node_ptr> hybrid = {var(env, "p", "x"), var(env, "p", "c", 0), var(env, "p", "c", 1)};
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  int step = 0;
  for (TraceIter it = Trace_first_iter(back); !TraceIter_is_end(it); it = Trace_iter_get_next(it), ++step) {
    // The expected numbers come from the hybrid environment's expression manager, since the
    // translated trace must hold nodes of that environment.
    for (size_t i = 0; i < hybrid.size(); ++i)
      EXPECT_EQ(Trace_step_get_value(back, it, hybrid[i]), ExprMgr_number(em, 10 * step + static_cast<int>(i)))
          << "step " << step << " variable " << i;
    EXPECT_EQ(Trace_step_get_value(back, it, var(env, "p", "k")), ExprMgr_number(em, step % 4)) << step;
  }
  // Counts the steps actually walked, so that a loop ending early cannot pass unnoticed.
  EXPECT_EQ(step, n);
  // The arrays themselves are mapped too, so a source-side lookup of the
  // whole array finds its copy.
  EXPECT_EQ(KorlixTranslateMap_get_src2dst_expr(map, var(env, "p", "c")), var(mono, "p", "c"));
  // The map belongs to the caller and is deleted only after its last lookup.
  delete map;
  Trace_destroy(back);
  Trace_destroy(t);
}

TEST_P(KorlixUntimeTraceTest, TheTranslatorsSmtContextIsMadeOnceOverTheHybridSymbols) {
  const std::string path = test_util::source_dir() + "/tests/e2e/korlix/untime/heater.smv";
  ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
  ASSERT_EQ(run("korlix_compile_model"), 0) << err.take();
  ASSERT_EQ(run(std::string("korlix_untime_network ") + GetParam()), 0) << err.take();
  auto* t = static_cast<KorlixHyb2Disc*>(KorlixTranslate_get_hyb2disc(env));
  ASSERT_NE(t, nullptr);
  DrevEnc* enc = KorlixHyb2Disc_get_smt_context(t);
  ASSERT_NE(enc, nullptr);
  // A second request returns the same encoder, so callers share its state.
  EXPECT_EQ(KorlixHyb2Disc_get_smt_context(t), enc);
  EXPECT_EQ(BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)), SymbTable_from_env(env));
  // The hybrid variables can be encoded only if their layer has been added to the encoder.
  EXPECT_TRUE(BaseEnc_layer_occurs(DrevEnc_as_base_enc(enc), "model"));
}

// Each string is the option part of the untiming command; two tests with three strings make six
// runs.
INSTANTIATE_TEST_SUITE_P(TimeSemantics, KorlixUntimeTraceTest, ::testing::Values("-m timed", "-m timed -d -n",
                                                                                 "-m timestamps"));

}  // namespace
