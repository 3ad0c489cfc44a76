// The network BMC engine on the monolithic machines of discrete networks:
// the depths at which each search gives its verdict (known from the models'
// own arguments, see tests/e2e/korlix/bmc), the counterexample's length, a
// failed induction left unchecked, the forward check on a machine with a
// dead end, and the retiming of the state-difference template.
#include <fstream>
#include <sstream>
#include <string>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/bmc/KorlixBmcEngine.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cmd/cmd.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

namespace {

class NetworkBmc : public KorlixTest {
 protected:
  /* The discrete pipeline of a fixture model; the properties of the user's
     model carried into the monolithic environment. */
  void load(const std::string& model, bool avoid_global_stutter = false) {
    std::ifstream in(test_util::source_dir() + "/tests/e2e/korlix/bmc/" + model);
    std::stringstream text;
    text << in.rdbuf();
    const std::string path = write_file(model, text.str());
    for (std::string line : {"korlix_read_model -i " + path, std::string("korlix_compile_model -d"),
                             std::string(avoid_global_stutter ? "korlix_async2sync_network -r"
                                                              : "korlix_async2sync_network"),
                             std::string("korlix_net2mono")})
      ASSERT_EQ(Cmd_execute_command_line(env, line.c_str()), 0) << line << err.take();
    mono = KorlixTranslate_get_net2mono_env(env);
    ASSERT_NE(DrevEnc_get_global_encoding(mono), nullptr) << err.take();
    bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono));
  }
  Prop* prop(int index) {
    KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
    Prop* p = PropDb_get_prop_at_index(static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)), index);
    Prop* t = KorlixTranslate_translate_prop(env, nullptr, map, p);
    KorlixTranslateMap_destroy(map);
    return t;
  }
  /* Runs a fresh engine on property `index`; its status and, for a
     counterexample, the trace's length. */
  struct Result {
    Prop_Status status;
    int length;
  };
  template <class Run>
  Result run(int index, Run&& how) {
    Prop* p = prop(index);
    Prop_set_status(p, Prop_Unchecked);
    Prop_set_trace(p, 0);
    KorlixBmcEngineOpts* opts = KorlixBmcEngineOpts_create();
    KorlixBmcEngine* engine = KorlixBmcEngine_create(bdd, opts, p);
    EXPECT_EQ(how(engine), 0);
    KorlixBmcEngine_destroy(engine);
    KorlixBmcEngineOpts_destroy(opts);
    int length = -1;
    if (Prop_get_trace(p) > 0)
      length = static_cast<int>(Trace_get_length(TraceMgr_get_trace_at_index(
          static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)), Prop_get_trace(p) - 1)));
    return {Prop_get_status(p), length};
  }
  VamorEnv* mono = nullptr;
  BddEnc* bdd = nullptr;
};

TEST_F(NetworkBmc, BmcFindsTheShortestCounterexampleAtItsDepthAndNotBefore) {
  load("heater_d.smv");
  Result r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, 4); });
  EXPECT_EQ(r.status, Prop_Unchecked);
  EXPECT_EQ(r.length, -1);
  r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, 5); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 5);
  // A bound below 0 runs no depth.
  r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, -1); });
  EXPECT_EQ(r.status, Prop_Unchecked);
  // BMC never proves.
  r = run(0, [](KorlixBmcEngine* e) { return KorlixBmcEngine_bmc(e, 8); });
  EXPECT_EQ(r.status, Prop_Unchecked);
}

/* !(on & x = 17) needs three states of P before a violation: backward
   induction proves it at depth 3; at depth 2 the induction fails, which
   leaves the property unchecked (not false). */
TEST_F(NetworkBmc, AFailedInductionLeavesThePropertyUnchecked) {
  load("heater_d.smv");
  for (int kind : {KORLIX_KIND_BACKWARD, KORLIX_KIND_BOTH}) {
    Result r = run(2, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 2, kind); });
    EXPECT_EQ(r.status, Prop_Unchecked) << kind;
    EXPECT_EQ(r.length, -1) << kind;
    r = run(2, [&](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 3, kind); });
    EXPECT_EQ(r.status, Prop_True) << kind;
  }
  // The forward step alone proves only once no simple path of the depth
  // leaves the initial states.
  Result r = run(2, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 20, KORLIX_KIND_FORWARD); });
  EXPECT_EQ(r.status, Prop_True);
  // Induction finds the counterexamples too, at their depth.
  r = run(1, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 20, KORLIX_KIND_BACKWARD); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 5);
}

/* Without stuttering the machine stops in s = 2: no simple path of length
   3 exists, yet s = 1 is reached at depth 1. The forward check looks at
   every depth, so it finds the violation instead of declaring it true. */
TEST_F(NetworkBmc, TheForwardCheckSeesAViolationBeforeADeadEnd) {
  load("dead_end_d.smv", true);
  Result r = run(0, [](KorlixBmcEngine* e) { return KorlixAltBmcEngine_check_forward(e, 5); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 1);
  r = run(0, [](KorlixBmcEngine* e) { return KorlixBmcEngine_kind(e, 5, KORLIX_KIND_FORWARD); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 1);
}

TEST_F(NetworkBmc, TheForwardCheckProvesWhenTheLongestSimplePathEnds) {
  load("tank_d.smv");
  for (int index : {0, 1}) {
    Result r = run(index, [](KorlixBmcEngine* e) { return KorlixAltBmcEngine_check_forward(e, 20); });
    EXPECT_EQ(r.status, Prop_True) << index;
  }
  Result r = run(2, [](KorlixBmcEngine* e) { return KorlixAltBmcEngine_check_forward(e, 20); });
  EXPECT_EQ(r.status, Prop_False);
  EXPECT_EQ(r.length, 4);
}

TEST_F(NetworkBmc, SimplePathsAndTheirRetiming) {
  load("heater_d.smv");
  Prop* p = prop(0);
  KorlixBmcEngineOpts* opts = KorlixBmcEngineOpts_create();
  KorlixBmcEngine* e = KorlixBmcEngine_create(bdd, opts, p);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(mono, ENV_EXPR_MANAGER));
  EXPECT_EQ(e->get_simple_path(3, 3), ExprMgr_true(em));
  node_ptr d01 = e->get_states_differ(0, 1);
  EXPECT_EQ(e->get_simple_path(0, 1), d01);
  // The template over times 0 and 1 moved to 2 and 5, and back.
  node_ptr d25 = e->get_states_differ(2, 5);
  EXPECT_NE(d25, d01);
  EXPECT_EQ(kor_lix_utils_retime_expr(mono, d25, {{2, 0}, {5, 1}}), d01);
  // Other times are left alone.
  node_ptr x7 = ExprMgr_attime(em, ExprMgr_true(em), 7, nullptr);
  EXPECT_EQ(kor_lix_utils_retime_expr(mono, x7, {{0, 3}}), x7);
  KorlixBmcEngine_destroy(e);
  KorlixBmcEngineOpts_destroy(opts);
}

}  // namespace
