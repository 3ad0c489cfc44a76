// Discrete networks through the whole pipeline, checked on the monolithic
// machine with the framework's BDD state machine, against the same system
// written by hand as one machine and read by the framework: the reachable
// state counts and every invariant's verdict must agree.
#include <string>
#include <utility>
#include <vector>

#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cinit/cinit.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/dd/VarsHandler.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/bool/BoolEnc.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/ltl/ltl.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trans/bdd/BddTrans.h"
#include "korlix_fixture.h"

namespace {

struct Verdicts {
  double reachable = -1;
  std::vector<bool> invariants;  // in the database's order
};

/* Builds the BDD machine of a hierarchy of `e` over the given layers and
   checks every invariant of the environment's property database. */
Verdicts check(VamorEnv* e, FlatHierarchy* hierarchy, const std::vector<const char*>& layers) {
  SymbTable* st = SymbTable_from_env(e);
  DdManager* dd = DdManager_get(e);
  auto* vh = static_cast<VarsHandler*>(VamorEnv_get_value(e, ENV_DD_VARS_HANDLER));
  BoolEnc_ptr bool_enc = BoolEnc_create(st);
  BddEnc_ptr enc = BddEnc_create(st, bool_enc, vh, nullptr);
  for (const char* l : layers)
    if (SymbTable_has_layer(st, l)) {
      BaseEnc_commit_layer(bool_enc, l);
      BaseEnc_commit_layer(enc, l);
    }
  FlatHierarchy* h = FlatHierarchy_copy(hierarchy);
  BddFsm_ptr fsm = Ltl_hierarchy_to_bdd_fsm(enc, h, TRANS_TYPE_THRESHOLD);
  Verdicts v;
  {
    BddRef reachable(dd, BddFsm_get_reachable_states(fsm));
    v.reachable = BddFsm_count_states(fsm, reachable.get());
    auto* db = static_cast<PropDb*>(VamorEnv_get_value(e, ENV_PROP_DB));
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      Prop* p = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(p) != Prop_Invar) continue;
      BddRef inv(dd, BddEnc_expr_to_bdd(enc, Compile_FlattenExpr(st, Prop_get_expr(p), nullptr), nullptr));
      BddRef bad(dd, bdd_and(dd, reachable.get(), BddRef(dd, bdd_not(dd, inv.get())).get()));
      v.invariants.push_back(bad.is_false());
    }
  }
  BddFsm_destroy(fsm);
  FlatHierarchy_destroy(h);
  BddEnc_destroy(enc);
  BoolEnc_destroy(bool_enc);
  return v;
}

class KorlixPipelineVerdicts : public KorlixTest {
 protected:
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  std::string corpus(const std::string& name) {
    return std::string(std::getenv("KORLIX_SOURCE_DIR")) + "/tests/addons/korlix/corpus_net/" + name;
  }
  /* The network through the pipeline (with the given options of the
     steps), checked on the monolithic machine. */
  Verdicts through_pipeline(const std::string& model, const std::string& a2s = "", const std::string& n2m = "") {
    EXPECT_EQ(run("korlix_read_model -i " + corpus(model)), 0) << err.take();
    EXPECT_EQ(run("korlix_compile_model -d"), 0) << err.take();
    EXPECT_EQ(run("korlix_async2sync_network" + a2s), 0) << err.take();
    EXPECT_EQ(run("korlix_net2mono" + n2m), 0) << err.take();
    VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
    SexpFsm* fsm = KorlixTranslate_get_monolithic_fsm(env);
    if (mono == nullptr || fsm == nullptr) return {};
    return check(mono, SexpFsm_get_hierarchy(fsm), {"model", "korlix_reserved_symbols_layer"});
  }
  /* The hand-written machine read by the framework in an environment of
     its own. */
  Verdicts by_hand(const std::string& model) {
    VamorEnv* child = kor_lix_translate_new_child_env(env, nullptr);
    Verdicts v;
    const std::string line = "read_model -i " + corpus(model);
    if (Cmd_execute_command_line(child, line.c_str()) == 0 &&
        Cmd_execute_command_line(child, "flatten_hierarchy") == 0)
      v = check(child, static_cast<FlatHierarchy*>(VamorEnv_get_value(child, ENV_FLAT_HIERARCHY)), {"model"});
    else
      ADD_FAILURE() << model << " was not read";
    kor_lix_translate_destroy_child_env(child, nullptr);
    return v;
  }
};

TEST_F(KorlixPipelineVerdicts, TwoProcessesKeepTheirBitsEqual) {
  const std::string path = std::string(std::getenv("KORLIX_SOURCE_DIR")) + "/tests/addons/korlix/models/two_proc.smv";
  ASSERT_EQ(run("korlix_read_model -i " + path), 0);
  ASSERT_EQ(run("korlix_compile_model -d"), 0) << err.take();
  ASSERT_EQ(run("korlix_async2sync_network"), 0) << err.take();
  ASSERT_EQ(run("korlix_net2mono"), 0) << err.take();
  Verdicts v = check(KorlixTranslate_get_net2mono_env(env),
                     SexpFsm_get_hierarchy(KorlixTranslate_get_monolithic_fsm(env)), {"model"});
  EXPECT_EQ(v.reachable, 2);
  EXPECT_EQ(v.invariants, std::vector<bool>{true});
}

TEST_F(KorlixPipelineVerdicts, CorpusAgreesWithHandWrittenMachines) {
  struct Case {
    const char* network;
    const char* machine;
    double reachable;
    std::vector<bool> invariants;
  };
  const Case cases[] = {
      {"mutex.smv", "mutex_mono.smv", 3, {true, false}},
      {"prodcons.smv", "prodcons_mono.smv", -1, {}},
      {"ring.smv", "ring_mono.smv", 3, {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.network);
    const Verdicts pipeline = through_pipeline(c.network);
    const Verdicts hand = by_hand(c.machine);
    EXPECT_EQ(pipeline.reachable, hand.reachable);
    EXPECT_EQ(pipeline.invariants, hand.invariants);
    if (c.reachable >= 0) {
      EXPECT_EQ(pipeline.reachable, c.reachable);
    }
    if (!c.invariants.empty()) {
      EXPECT_EQ(pipeline.invariants, c.invariants);
    }
    VamorCore_reset(env);
  }
}

TEST_F(KorlixPipelineVerdicts, DisjunctivePartitioningKeepsTheVerdicts) {
  for (const char* model : {"mutex.smv", "ring.smv", "prodcons.smv"}) {
    SCOPED_TRACE(model);
    const Verdicts conjunctive = through_pipeline(model);
    VamorCore_reset(env);
    const Verdicts disjunctive = through_pipeline(model, "", " -d");
    VamorCore_reset(env);
    EXPECT_EQ(conjunctive.reachable, disjunctive.reachable);
    EXPECT_EQ(conjunctive.invariants, disjunctive.invariants);
  }
}

TEST_F(KorlixPipelineVerdicts, NoGlobalStutterAndStepSemantics) {
  // Without interleaving conditions both users may move in one step, still
  // never both in the critical section (the lock is shared).
  const Verdicts step = through_pipeline("mutex.smv", " -s -r");
  EXPECT_EQ(step.invariants, (std::vector<bool>{true, false}));
  EXPECT_EQ(step.reachable, 3);
}

}  // namespace
