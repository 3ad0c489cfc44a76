// Discrete networks through the whole pipeline, checked on the monolithic
// machine with the framework's BDD state machine, against the same system
// written by hand as one machine and read by the framework: the reachable
// state counts and every invariant's verdict must agree.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "core/cinit/cinit.h"
#include "core/compile/compile.h"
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
#include "core/fsm/bdd/FairnessList.h"
#include "core/trans/bdd/Cluster.h"
#include "core/trans/bdd/ClusterList.h"
#include "core/trans/bdd/ClusterOptions.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trans/bdd/BddTrans.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "korlix_fixture.h"

namespace {

/* The BDD machine of a hierarchy of constraints (INIT, INVAR, TRANS; the
   corpus has no fairness), one transition part per conjunct of TRANS. */
BddFsm_ptr machine_of(BddEnc_ptr enc, FlatHierarchy* h) {
  DdManager* dd = BddEnc_get_dd_manager(enc);
  // Wraps a converted expression in a BddRef at once, so each BDD this function makes has a holder
  // tied to scope. The nullptr context means the expression must already carry full names, as
  // those of a flat hierarchy do.
  auto bdd_of = [&](node_ptr e) { return BddRef(dd, BddEnc_expr_to_bdd(enc, e, nullptr)); };
  BddRef init = bdd_of(FlatHierarchy_get_init(h));
  BddRef invar = bdd_of(FlatHierarchy_get_invar(h));
  ClusterList_ptr parts = ClusterList_create(dd);
  // Each leaf of the TRANS tree gets a cluster of its own, so TRANS a & b & c gives three parts.
  // The relation stays partitioned, and this function never builds one BDD for the whole
  // conjunction.
  for (node_ptr c : korlix_tree_leaves(FlatHierarchy_get_trans(h))) {
    Cluster_ptr cl = Cluster_create(dd);
    Cluster_set_relation(cl, bdd_of(c).get());
    ClusterList_append_cluster(parts, cl);
  }
  // Each cube is the conjunction of the variables of one kind. Image computation needs the three
  // apart, to know which variables to quantify away and which belong to the next state.
  BddRef s(dd, BddEnc_get_state_vars_cube(enc)), i(dd, BddEnc_get_input_vars_cube(enc)),
      n(dd, BddEnc_get_next_state_vars_cube(enc));
  ClusterOptions_ptr co =
      ClusterOptions_create(static_cast<OptsHandler*>(VamorEnv_get_value(dd->environment(), ENV_OPTS_HANDLER)));
  BddTrans_ptr trans = BddTrans_create(dd, parts, s.get(), i.get(), n.get(), TRANS_TYPE_THRESHOLD, co);
  // The options and the part list were needed only to build the transition relation. They are
  // destroyed here, after BddTrans_create, and must not be used below.
  ClusterOptions_destroy(co);
  ClusterList_destroy(parts);
  // True as the input constraint leaves the inputs free. The two fairness lists are passed as
  // created, with nothing added, so just INIT, INVAR and TRANS shape the machine that is returned.
  BddRef inputs(dd, bdd_true(dd));
  return BddFsm_create(enc, init.get(), invar.get(), inputs.get(), trans, JusticeList_create(dd),
                       CompassionList_create(dd));
}

struct Verdicts {
  // A count is never negative, so -1 marks a result for which no machine was checked: the pipeline
  // left no machine, or the hand-written model was not read.
  double reachable = -1;
  // True means the invariant holds. Properties of other kinds get no entry, so a position here
  // equals the database index only when every property before it is an invariant.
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
  // A layer the symbol table lacks is skipped, so a caller may name layers that exist for some
  // models only. Within one layer the Boolean encoder comes first, because the BDD encoder was
  // created on top of it and relies on its bits.
  for (const char* l : layers)
    if (SymbTable_has_layer(st, l)) {
      BaseEnc_commit_layer(bool_enc, l);
      BaseEnc_commit_layer(enc, l);
    }
  // Works on a copy, which is destroyed below; the caller's hierarchy belongs to its environment
  // or machine and must survive the check.
  FlatHierarchy* h = FlatHierarchy_copy(hierarchy);
  BddFsm_ptr fsm = machine_of(enc, h);
  Verdicts v;
  {
    // The inner block ends the life of every BddRef made in it before the machine and the encoders
    // are destroyed. Moving one of them out of the block would let it outlive the encoder it came
    // from.
    BddRef reachable(dd, BddFsm_get_reachable_states(fsm));
    v.reachable = BddFsm_count_states(fsm, reachable.get());
    auto* db = static_cast<PropDb*>(VamorEnv_get_value(e, ENV_PROP_DB));
    for (int i = 0; i < PropDb_get_size(db); ++i) {
      Prop* p = PropDb_get_prop_at_index(db, i);
      if (Prop_get_type(p) != Prop_Invar) continue;
      // The property is stored as the user wrote it, so it is flattened against this symbol table
      // first; only then do its names match the variables the encoder knows.
      BddRef inv(dd, BddEnc_expr_to_bdd(enc, Compile_FlattenExpr(st, Prop_get_expr(p), nullptr), nullptr));
      // An invariant holds when no reachable state violates it, so the reachable set is
      // intersected with the negated invariant and must come out empty. For "!s3.tok" on the ring,
      // the state with the token at s3 stays in the set and the verdict is false. The inner
      // temporary lives until the end of the full expression, so the negation is still held while
      // bdd_and runs.
      BddRef bad(dd, bdd_and(dd, reachable.get(), BddRef(dd, bdd_not(dd, inv.get())).get()));
      v.invariants.push_back(bad.is_false());
    }
  }
  // Torn down in reverse order of creation: the machine was built over the BDD encoder, and that
  // over the Boolean one.
  BddFsm_destroy(fsm);
  FlatHierarchy_destroy(h);
  BddEnc_destroy(enc);
  BoolEnc_destroy(bool_enc);
  return v;
}

// Fixture that drives the steps as command lines in the shared environment and reduces each
// machine to plain Verdicts, which stay valid after a reset. The networks remain in the
// environment after through_pipeline, so a test that takes a second model or variant through it
// calls VamorCore_reset in between.
class KorlixPipelineVerdicts : public KorlixTest {
 protected:
  // Returns the status of the command: 0 on success; the tests below expect 1 from a step that
  // refuses its input.
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  std::string corpus(const std::string& name) {
    return test_util::source_dir() + "/tests/addons/korlix/corpus_net/" + name;
  }
  /* The network through the pipeline (with the given options of the
     steps), checked on the monolithic machine. */
  Verdicts through_pipeline(const std::string& model, const std::string& a2s = "", const std::string& n2m = "") {
    // EXPECT rather than ASSERT, since a fatal assertion of GoogleTest can only return from a void
    // function. After a failed step the rest still runs, and the null check below guards the
    // machine. The option strings are glued to the command name, so each needs its leading space:
    // " -d" gives "korlix_net2mono -d".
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
    // The child has its own symbol table and property database, so the hand-written model can be
    // read while the parent still holds the network from the pipeline.
    VamorEnv* child = kor_lix_translate_new_child_env(env, nullptr);
    Verdicts v;
    const std::string line = "read_model -i " + corpus(model);
    // Flattening is tried only if the model was read. A failure is recorded without leaving the
    // function, so the child is destroyed on both paths and the default Verdicts are returned.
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
  const std::string path = test_util::source_dir() + "/tests/addons/korlix/models/two_proc.smv";
  ASSERT_EQ(run("korlix_read_model -i " + path), 0);
  ASSERT_EQ(run("korlix_compile_model -d"), 0) << err.take();
  ASSERT_EQ(run("korlix_async2sync_network"), 0) << err.take();
  ASSERT_EQ(run("korlix_net2mono"), 0) << err.take();
  Verdicts v = check(KorlixTranslate_get_net2mono_env(env),
                     SexpFsm_get_hierarchy(KorlixTranslate_get_monolithic_fsm(env)), {"model"});
  EXPECT_EQ(v.reachable, 2);
  // Comparing whole vectors also pins the number of invariants: a property lost or duplicated on
  // the way fails here even if every verdict is true.
  EXPECT_EQ(v.invariants, std::vector<bool>{true});
}

TEST_F(KorlixPipelineVerdicts, CorpusAgreesWithHandWrittenMachines) {
  // A reachable of -1 or an empty invariants list means that no fixed value is expected and only
  // the agreement of the two machines is tested. Where given, the fixed values catch what
  // agreement cannot, such as both sides being wrong in the same way. For the ring, 3 states are
  // the three places of the token.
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
      {"weak.smv", "weak_mono.smv", -1, {true, false}},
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
    // The next case reads another network into the same environment, so the current one is dropped
    // first. Both results are plain values by now, and by_hand has already destroyed its child.
    VamorCore_reset(env);
  }
}

TEST_F(KorlixPipelineVerdicts, DisjunctivePartitioningKeepsTheVerdicts) {
  for (const char* model : {"mutex.smv", "ring.smv", "prodcons.smv", "weak.smv"}) {
    SCOPED_TRACE(model);
    // Both runs start from the same file and differ only in the option of the last step, so any
    // difference in the results comes from the partitioning.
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
  // The parentheses are needed: the preprocessor does not treat braces as grouping, so the comma
  // in {true, false} would split the macro's arguments. The expected values are those of the mutex
  // row in the corpus test.
  EXPECT_EQ(step.invariants, (std::vector<bool>{true, false}));
  EXPECT_EQ(step.reachable, 3);
}

}  // namespace

#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"

namespace {

TEST_F(KorlixPipelineVerdicts, TracesOfTheMonolithicMachineGoBackStepForStep) {
  through_pipeline("ring.smv");
  VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
  ASSERT_NE(mono, nullptr);
  SymbTable* mst = SymbTable_from_env(mono);
  NodeMgr_ptr mnodes = NodeMgr_get(mono);
  // Builds a nested name such as s1.tok: the root context, then the process, then the variable.
  // Atoms are looked up in the environment passed in, so names for this trace are made with mono,
  // and those for the translated trace further down with env.
  auto mono_name = [&](const char* p, const char* v) {
    return Compile_ConcatContexts(mono, Compile_ConcatContexts(mono, nullptr, node_env_find_atom(mono, p)),
                                  node_env_find_atom(mono, v));
  };
  NodeList_ptr language = NodeList_create();
  for (const char* p : {"s1", "s2", "s3"}) NodeList_append(language, mono_name(p, "tok"));
  Trace* trace = Trace_create(mst, "ring run", 0, language, false);
  NodeList_destroy(language);
  // The token goes round: s1, s2, s3, s1 (four steps, three transitions).
  const int holder[] = {0, 1, 2, 0};
  TraceIter step = Trace_first_iter(trace);
  for (int i = 0; i < 4; ++i) {
    // A new trace already has its first step, so only the later states are appended. Four states
    // thus need three appends, and the length, which counts transitions, is 3.
    if (i > 0) step = Trace_append_step(trace);
    int k = 0;
    for (const char* p : {"s1", "s2", "s3"}) {
      // Each state gets a value for all three stations, with TRUE at the holder only. At i = 1 the
      // holder is 1, so s1 is FALSE, s2 TRUE and s3 FALSE.
      Trace_step_put_value(trace, step, mono_name(p, "tok"),
                           NodeMgr_find_node(mnodes, holder[i] == k ? TRUE : FALSE, nullptr, nullptr));
      ++k;
    }
  }
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR));
  const int index = TraceMgr_register_trace(traces, trace);

  // Back through the whole chain onto the user's network.
  KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
  Trace* back = kor_lix_utils_translate_trace(mono, env, trace, map, false);
  EXPECT_EQ(Trace_get_length(back), Trace_get_length(trace));
  EXPECT_EQ(Trace_get_length(back), 3u);
  TraceIter b = Trace_first_iter(back);
  for (int i = 0; i < 4; ++i, b = Trace_iter_get_next(b)) {
    ASSERT_FALSE(TraceIter_is_end(b)) << i;
    int k = 0;
    for (const char* p : {"s1", "s2", "s3"}) {
      node_ptr name = Compile_ConcatContexts(env, Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, p)),
                                             node_env_find_atom(env, "tok"));
      node_ptr v = Trace_step_get_value(back, b, name);
      ASSERT_NE(v, nullptr) << p << " at " << i;
      EXPECT_EQ(node_get_type(v), holder[i] == k ? TRUE : FALSE) << p << " at " << i;
      ++k;
    }
  }
  // After the four states read above the iterator must be at its end, so a translation that added
  // a step is caught too.
  EXPECT_TRUE(TraceIter_is_end(b));
  Trace_destroy(back);

  // Results: a false verdict of an over-approximation becomes unchecked, its
  // counterexample still carried back; a true one stays true.
  VamorEnv* sync = KorlixTranslate_get_async2sync_env(env);
  KorlixTranslateBase* n2m = KorlixTranslate_get_net2mono(env);
  Prop* user = korlix_prop_db_get(sync, 0);
  Prop* checked = korlix_prop_db_get(mono, 0);
  korlix_prop_set_status(checked, 3);
  // A property refers to its trace by index plus one, which leaves 0 free to mean that it has
  // none.
  korlix_prop_set_trace(checked, index + 1);
  auto* sync_traces = static_cast<TraceMgr*>(VamorEnv_get_value(sync, ENV_TRACE_MGR));
  // The copied trace is appended to the manager of the destination, so its index is the old size.
  // With an empty manager, before is 0, the trace sits at index 0 and the property records 1.
  const int before = TraceMgr_get_size(sync_traces);
  // Only the last step is undone here, from the monolithic machine to the synchronous network, so
  // the map of that step is enough. The final true marks the step as an over-approximation: status
  // 3 (false) arrives as 1 (unchecked), while 2 (true) is kept in the second call.
  kor_lix_utils_copy_mc_result(sync, mono, KorlixTranslateBase_get_map(n2m), user, checked, true);
  EXPECT_EQ(korlix_prop_get_status(user), 1);
  EXPECT_EQ(korlix_prop_get_trace(user), before + 1);
  EXPECT_EQ(Trace_get_length(TraceMgr_get_trace_at_index(sync_traces, before)), 3u);
  korlix_prop_set_status(checked, 2);
  korlix_prop_set_trace(checked, 0);
  kor_lix_utils_copy_mc_result(sync, mono, KorlixTranslateBase_get_map(n2m), user, checked, true);
  EXPECT_EQ(korlix_prop_get_status(user), 2);
  EXPECT_EQ(korlix_prop_get_trace(user), before + 1);  // unchanged without a trace
  delete map;
}

}  // namespace

namespace {

TEST_F(KorlixPipelineVerdicts, AFailingStepChangesNothingAndCanBeRepeated) {
  const std::string model = write_file("ctl.smv",
                                       "MODULE P\nVAR b : boolean;\nEVENT a;\n"
                                       "MODULE main\nVAR p : P; q : P;\nSPEC AG p.b\n");
  ASSERT_EQ(run("korlix_read_model -i " + model), 0);
  ASSERT_EQ(run("korlix_compile_model -d"), 0) << err.take();
  VamorEnv* before = KorlixTranslate_get_async2sync_env(env);
  // The second attempt shows that the first left nothing behind: it must fail with the same
  // messages rather than trip over symbols already declared in the destination. Taking the error
  // text on each pass keeps the two attempts apart.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(run("korlix_async2sync_network"), 1);
    const std::string e = err.take();
    EXPECT_TRUE(contains(e, "The following property is not currently supported by the async2sync process")) << e;
    EXPECT_TRUE(contains(e, "Unhandled property type")) << e;
    // The status bit must stay clear, because later steps rely on it; net2mono refuses to run at
    // the end of this test for lack of the synchronous network.
    EXPECT_EQ(KorlixCompileStatus_get(korlix_compile_status(env)) & KORLIX_STATUS_SYNC_DISCRETE_NETWORK, 0u);
    // The half-translated destination was replaced by a fresh one.
    VamorEnv* now = KorlixTranslate_get_async2sync_env(env);
    EXPECT_NE(now, nullptr);
    EXPECT_FALSE(SymbTable_has_layer(SymbTable_from_env(now), "model"));
    EXPECT_EQ(KorlixTranslate_get_async2sync(env), nullptr);
    (void)before;
  }
  EXPECT_EQ(run("korlix_net2mono"), 1);
  EXPECT_TRUE(contains(err.take(), "The network of (sync) discrete processes must be built before!"));
}

}  // namespace

namespace {

TEST_F(KorlixPipelineVerdicts, PropertiesAreTranslatedOnceAlongTheChain) {
  through_pipeline("mutex.smv");
  VamorEnv* sync = KorlixTranslate_get_async2sync_env(env);
  VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
  ASSERT_NE(sync, nullptr);
  ASSERT_NE(mono, nullptr);
  const int sizes[] = {korlix_prop_db_size(env), korlix_prop_db_size(sync), korlix_prop_db_size(mono)};
  EXPECT_EQ(sizes[0], 2);
  EXPECT_EQ(sizes[1], 2);
  EXPECT_EQ(sizes[2], 2);
  KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
  // A property the steps translated already: found through the maps.
  Prop* known = KorlixTranslate_translate_prop(env, nullptr, map, korlix_prop_db_get(env, 1));
  EXPECT_EQ(known, korlix_prop_db_get(mono, 1));
  EXPECT_EQ(korlix_prop_db_size(mono), 2);
  // A property added later is translated on demand into every database.
  const int index = korlix_prop_db_create_and_add(
      env, SymbTable_from_env(env),
      Compile_ConcatContexts(env, Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, "l")),
                             node_env_find_atom(env, "busy")),
      105);
  ASSERT_GE(index, 0);
  // One call fills both databases, as the translation passes through the synchronous network on
  // its way to the machine. Each held two properties, so the new one lands at index 2 and both
  // sizes become 3.
  Prop* fresh = KorlixTranslate_translate_prop(env, nullptr, map, korlix_prop_db_get(env, index));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(korlix_prop_db_size(sync), 3);
  EXPECT_EQ(korlix_prop_db_size(mono), 3);
  EXPECT_EQ(korlix_prop_db_get(mono, 2), fresh);
  EXPECT_EQ(korlix_prop_get_type(fresh), 105);
  delete map;
}

}  // namespace

namespace {

/* The value of station p's token at a step of a trace of the user's
   network (the values are TRUE or FALSE nodes). */
int token(VamorEnv* e, Trace* t, TraceIter step, const char* p) {
  node_ptr name = Compile_ConcatContexts(e, Compile_ConcatContexts(e, nullptr, node_env_find_atom(e, p)),
                                         node_env_find_atom(e, "tok"));
  node_ptr v = Trace_step_get_value(t, step, name);
  // A missing value and a value that is not Boolean both give -1, so the caller can tell an
  // incomplete trace from a token that is absent (0).
  return v == nullptr ? -1 : node_get_type(v) == TRUE ? 1 : node_get_type(v) == FALSE ? 0 : -1;
}

/* The event station p performs in the step that leads into `step` ("" for
   none). */
std::string event(VamorEnv* e, Trace* t, TraceIter step, const char* p) {
  node_ptr name = Compile_ConcatContexts(e, Compile_ConcatContexts(e, nullptr, node_env_find_atom(e, p)),
                                         node_env_find_atom(e, "EVENT"));
  node_ptr v = Trace_step_get_value(t, step, name);
  // The event is stored with the state it leads into. For a pass from state i-1 to state i it is
  // therefore read at i, for the sender and the receiver alike.
  return v == nullptr ? "" : node_env_atom_text(v);
}

TEST_F(KorlixPipelineVerdicts, ACounterexampleOfTheMachineIsPrintedOnTheUsersNetwork) {
  through_pipeline("ring.smv");
  VamorEnv* mono = KorlixTranslate_get_net2mono_env(env);
  ASSERT_NE(mono, nullptr);
  // The framework's BDD engine refutes "!s3.tok" on the monolithic machine,
  // and its counterexample replays there.
  ASSERT_EQ(Cmd_execute_command_line(mono, "build_model"), 0);
  ASSERT_EQ(Cmd_execute_command_line(mono, "check_invar -n 1"), 0);
  Prop* checked = korlix_prop_db_get(mono, 1);
  ASSERT_EQ(korlix_prop_get_status(checked), 3);
  ASSERT_GT(korlix_prop_get_trace(checked), 0);
  EXPECT_EQ(Cmd_execute_command_line(mono, "execute_traces -e bdd"), 0);

  // The verdict and the trace come back to the user's property.
  Prop* user = korlix_prop_db_get(env, 1);
  KorlixTranslateCompositeMap* map = KorlixTranslate_get_dst_map(env);
  // Here the map covers the whole chain, from the machine to the user's network. The final false
  // says that the result is exact, so the false verdict is kept, unlike in the over-approximation
  // case above.
  kor_lix_utils_copy_mc_result(env, mono, map, user, checked, false);
  delete map;
  EXPECT_EQ(korlix_prop_get_status(user), 3);
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  ASSERT_GT(korlix_prop_get_trace(user), 0);
  Trace* back = TraceMgr_get_trace_at_index(traces, korlix_prop_get_trace(user) - 1);
  ASSERT_NE(back, nullptr);
  Trace* original = TraceMgr_get_trace_at_index(static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR)),
                                                korlix_prop_get_trace(checked) - 1);
  EXPECT_EQ(Trace_get_length(back), Trace_get_length(original));

  // Replayed on the ring: the token starts at s1, moves only to the next
  // station (or stays while the ring stutters), and reaches s3 at the end.
  const char* stations[] = {"s1", "s2", "s3"};
  // Holds the station that had the token in the previous state; -1 means that no state has been
  // read yet, and the first one must then show s1.
  int holder = -1;
  int steps = 0;
  for (TraceIter i = Trace_first_iter(back); !TraceIter_is_end(i); i = Trace_iter_get_next(i), ++steps) {
    int now = -1;
    for (int k = 0; k < 3; ++k) {
      const int v = token(env, back, i, stations[k]);
      ASSERT_NE(v, -1) << stations[k] << " at " << steps;
      if (v == 1) {
        // Together with the check after the loop over the stations, this requires exactly one
        // token in each state.
        ASSERT_EQ(now, -1) << "two tokens at " << steps;
        now = k;
      }
    }
    ASSERT_NE(now, -1) << "no token at " << steps;
    if (holder == -1) {
      EXPECT_EQ(now, 0);
    } else {
      // The modulo closes the ring: from station 2 the next is (2 + 1) % 3 = 0. An unchanged
      // holder is accepted as a stutter, and no event is demanded for it.
      EXPECT_TRUE(now == holder || now == (holder + 1) % 3) << holder << " -> " << now;
      // a pass is the sender's "send" synchronised with the receiver's "recv"
      if (now != holder) {
        EXPECT_EQ(event(env, back, i, stations[holder]), "send") << steps;
        EXPECT_EQ(event(env, back, i, stations[now]), "recv") << steps;
      }
    }
    holder = now;
  }
  EXPECT_EQ(holder, 2);

  // Printed with the default plugin: the states over the user's names.
  out.take();
  EXPECT_EQ(kor_lix_utils_print_trace_with_plugin(env, back, nullptr, -1), 0);
  const std::string text = out.take();
  EXPECT_TRUE(contains(text, "-> State: 1.1 <-")) << text;
  EXPECT_TRUE(contains(text, "s1.tok = TRUE")) << text;
  EXPECT_TRUE(contains(text, "s3.tok = TRUE")) << text;
  // States are numbered from 1, so the last one is 1.steps and 1.(steps + 1) must not appear. An
  // input carries the number of the state it leads into, which is why the first input looked for
  // is 1.2.
  EXPECT_TRUE(contains(text, "-> State: 1." + std::to_string(steps) + " <-")) << text;
  EXPECT_FALSE(contains(text, "-> State: 1." + std::to_string(steps + 1) + " <-")) << text;
  EXPECT_TRUE(contains(text, "-> Input: 1.2 <-")) << text;
  EXPECT_TRUE(contains(text, "s1.EVENT = send")) << text;

  // With the XML plugin and options of our own: a document xmllint accepts,
  // one <node> per state.
  const std::string xml = dir + "/back.xml";
  FILE* f = std::fopen(xml.c_str(), "w");
  ASSERT_NE(f, nullptr);
  TraceOpt* options = TraceOpt_create(env);
  TraceOpt_set_output_stream(options, f);
  EXPECT_EQ(kor_lix_utils_print_trace_with_plugin(env, back, options, 4), 0);
  TraceOpt_destroy(options);
  // The file must be closed before it is read back: until then part of the document may still sit
  // in the stream's buffer.
  std::fclose(f);
  std::ifstream in(xml);
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Runs xmllint through the shell, so the tool must be installed where the test runs. A zero
  // result means the document is well formed; --noout keeps it from being echoed.
  EXPECT_EQ(std::system(("xmllint --noout '" + xml + "'").c_str()), 0) << doc;
  size_t nodes = 0;
  // Each search starts one character past the last match, or it would find the same tag again.
  // Closing tags and longer names such as <nodes> do not match the searched text.
  for (size_t at = doc.find("<node>"); at != std::string::npos; at = doc.find("<node>", at + 1)) ++nodes;
  EXPECT_EQ(nodes, static_cast<size_t>(steps)) << doc;
  EXPECT_TRUE(contains(doc, "s3.tok")) << doc;
}

}  // namespace
