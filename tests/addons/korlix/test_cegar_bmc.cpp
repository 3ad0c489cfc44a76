// Abstraction-based BMC through its API: the abstraction object (duplicates,
// predicates of later steps, mirrors alone, atoms), the partition of the
// interpolation groups of a path, the option codes, and on hybrid models
// every counterexample replayed by the SMT trace executor on the machine the
// property is checked with, its last state shown to violate the property by
// a solver of its own.
#include <string>
#include <vector>

#include "addons/absbmc/absbmc.h"
#include "addons/absbmc/absbmcAbstraction.h"
#include "addons/absbmc/absbmcGroupCtx.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/node/node_types.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/wff/ExprMgr.h"
#include "korlix_mono_fixture.h"
#include "korlix_replay.h"

namespace {

// Tests the abstraction object directly in env, where plain names are enough and no model is
// loaded, and the partition and the whole check on the monolithic machine in mono. The helpers
// turn the library's iterators and lists into vectors, so that one assertion compares a whole
// sequence with its order. Nodes are compared by pointer, which works because the node manager
// returns the same node for the same parts.
class AbsBmcApi : public KorlixMonoTest {
 protected:
  NodeMgr_ptr nodes() { return static_cast<NodeMgr_ptr>(VamorEnv_get_value(env, ENV_NODE_MGR)); }
  ExprMgr* exprs() { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
  // The flat form of a top-level name, a DOT with no left side. Nothing is declared; the
  // abstraction object takes the name as it is.
  node_ptr atom(const char* name) { return NodeMgr_find_node(nodes(), DOT, nullptr, node_env_find_atom(env, name)); }
  // Collects what one iteration kind yields at the current step. Kind 0 gives predicates and kind
  // 2 mirrors; kind 1 gives a mirror too when there is no predicate.
  std::vector<node_ptr> iterate(const AbsBmcAbstraction* a, int kind) {
    std::vector<node_ptr> v;
    AbsBmcAbstractionIter it;
    for (AbsBmc_Abstraction_gen_iter(a, &it, kind, 0); !AbsBmc_Abstraction_iter_is_end(&it);
         AbsBmc_Abstraction_iter_next(&it))
      v.push_back(AbsBmc_Abstraction_iter_get(&it));
    return v;
  }
  // Takes the list over and destroys it, so a call returning a new list can be passed in directly.
  // A list given to this helper must not be used again.
  std::vector<node_ptr> elements(NodeList_ptr l) {
    std::vector<node_ptr> v;
    ListIter_ptr it;
    NODE_LIST_FOREACH(l, it) v.push_back(NodeList_elem_at(l, it));
    NodeList_destroy(l);
    return v;
  }
};

TEST_F(AbsBmcApi, APredicateIsStoredOnceAndOnlyAtItsFirstStep) {
  AbsBmcAbstraction* a = AbsBmc_Abstraction_create(env);
  node_ptr x = atom("x"), y = atom("y");
  // The abstraction starts at step 0, so this predicate belongs to the first set, and adding it
  // again changes nothing.
  AbsBmc_Abstraction_add_pred(a, AbsBmc_make_pred(env, x, 0));
  AbsBmc_Abstraction_add_pred(a, AbsBmc_make_pred(env, x, 0));
  EXPECT_EQ(AbsBmc_Abstraction_get_num_predicates(a), 1u);
  AbsBmc_Abstraction_next_step(a);
  AbsBmc_Abstraction_add_pred(a, AbsBmc_make_pred(env, x, 1));  // an earlier set has it
  EXPECT_EQ(AbsBmc_Abstraction_get_num_predicates(a), 1u);
  // A predicate above the current step is kept but not iterated until the
  // step reaches it.
  AbsBmc_Abstraction_add_pred(a, AbsBmc_make_pred(env, y, 3));
  // The count includes y, added for step 3, while the iteration at step 1 still shows x alone.
  EXPECT_EQ(AbsBmc_Abstraction_get_num_predicates(a), 2u);
  EXPECT_EQ(iterate(a, 0).size(), 1u);
  // Two more steps go from 1 to 3, the step of y, and the iteration now shows both.
  AbsBmc_Abstraction_next_step(a);
  AbsBmc_Abstraction_next_step(a);
  EXPECT_EQ(iterate(a, 0).size(), 2u);
  // A predicate holds from its own step onwards: y, added at 3, is there at 4 but not at 2.
  EXPECT_TRUE(AbsBmc_Abstraction_has_predicate(a, y, 4));
  EXPECT_FALSE(AbsBmc_Abstraction_has_predicate(a, y, 3 - 1));
  NodeList_ptr candidates = NodeList_create();
  NodeList_append(candidates, x);
  NodeList_append(candidates, atom("z"));
  // At step 3 the abstraction knows x since step 0, so z alone is new. The result is a list of its
  // own, freed by elements, while candidates is freed here.
  NodeList_ptr fresh = AbsBmc_Abstraction_filter_new(a, candidates, AbsBmc_Abstraction_get_step(a));
  EXPECT_EQ(elements(fresh), std::vector<node_ptr>{atom("z")});
  NodeList_destroy(candidates);
  AbsBmc_Abstraction_destroy(a);
}

TEST_F(AbsBmcApi, MirrorsAloneAreIteratedAndAtomsAreCollectedOnce) {
  AbsBmcAbstraction* a = AbsBmc_Abstraction_create(env);
  EXPECT_FALSE(AbsBmc_Abstraction_is_nonempty(a));
  node_ptr m = AbsBmc_make_mirror(env, atom("v"));
  AbsBmc_Abstraction_add_mirror(a, m);
  EXPECT_TRUE(AbsBmc_Abstraction_is_nonempty(a));
  EXPECT_EQ(iterate(a, 2), std::vector<node_ptr>{m});
  EXPECT_EQ(iterate(a, 0).size(), 0u);
  EXPECT_EQ(iterate(a, 1), std::vector<node_ptr>{m});
  ExprMgr* em = exprs();
  // A constant formula counts as its own atom, so the result is TRUE and not an empty list.
  EXPECT_EQ(elements(AbsBmc_Abstraction_collect_atoms(a, ExprMgr_true(em))), std::vector<node_ptr>{ExprMgr_true(em)});
  node_ptr x = atom("x");
  // Atoms are read off the syntax: x & !x is not reduced to FALSE, and x is listed once although
  // it occurs twice.
  node_ptr contradiction = NodeMgr_find_node(nodes(), AND, x, NodeMgr_find_node(nodes(), NOT, x, nullptr));
  EXPECT_EQ(elements(AbsBmc_Abstraction_collect_atoms(a, contradiction)), std::vector<node_ptr>{x});
  node_ptr y = atom("y");
  node_ptr mixed = NodeMgr_find_node(nodes(), IMPLIES, NodeMgr_find_node(nodes(), OR, y, x), x);
  // The order is that of the first occurrence from left to right: (y | x) -> x gives y, then x.
  EXPECT_EQ(elements(AbsBmc_Abstraction_collect_atoms(a, mixed)), (std::vector<node_ptr>{y, x}));
  // The return value is the number of predicates added, here y and x at step 0.
  EXPECT_EQ(AbsBmc_Abstraction_add_atoms(a, mixed, 0), 2);
  EXPECT_EQ(AbsBmc_Abstraction_get_num_predicates(a), 2u);
  AbsBmc_Abstraction_destroy(a);
}

// Code 0 means "not recognised", also for the empty text and for a known letter followed by more.
// The name functions go the other way and return null for a code outside their range.
TEST_F(AbsBmcApi, OptionLettersAreWholeWords) {
  EXPECT_EQ(AbsBmc_parse_refinement_method("a"), 1);
  EXPECT_EQ(AbsBmc_parse_refinement_method("m"), 2);
  EXPECT_EQ(AbsBmc_parse_refinement_method("h"), 3);
  EXPECT_EQ(AbsBmc_parse_refinement_method("ab"), 0);
  EXPECT_EQ(AbsBmc_parse_refinement_method(""), 0);
  EXPECT_EQ(AbsBmc_parse_kind_method("f"), 1);
  EXPECT_EQ(AbsBmc_parse_kind_method("n"), 3);
  EXPECT_EQ(AbsBmc_parse_kind_method("fb"), 0);
  EXPECT_STREQ(AbsBmc_refinement_method_name(3), "h");
  EXPECT_EQ(AbsBmc_refinement_method_name(4), nullptr);
  EXPECT_EQ(AbsBmc_kind_method_name(0), nullptr);
  AbsBmcOptions o;
  AbsBmc_init_options(&o);
  EXPECT_EQ(o.bound, -1);
  EXPECT_EQ(o.refinement_method, 0);
}

// The partition puts the groups of a path in time order: the first 3i + 1
// entries speak of times 0..2i.
TEST_F(AbsBmcApi, ThePartitionOrdersThePathsGroupsByTime) {
  load("heater_d.smv");
  BddEnc* bdd = DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono));
  static const DrevEncConfigEntry itp[] = {{"interpolation", "true"}, {nullptr, nullptr}};
  // A separate encoder with interpolation switched on. Both group contexts are made on it, so it
  // is destroyed after them.
  DrevEnc* enc = DrevEnc_copy_with_config(bdd, true, itp);
  AbsBmcGroupCtx* path = AbsBmcGroupCtx_create(enc, false);
  AbsBmcGroupCtx* sim = AbsBmcGroupCtx_create(enc, false);
  // The path's groups run from 10 to 15 and the simulation's from 20 to 22, so a number in the
  // result shows where it came from.
  for (int g = 10; g < 16; ++g) AbsBmcGroupCtx_add_group(path, g, nullptr);  // eq0 tr1 eq1 tr2 eq2 tr3
  for (int g = 20; g < 23; ++g) AbsBmcGroupCtx_add_group(sim, g, nullptr);   // ceq0 ceq1 ceq2
  // For i = 0 the length is 3 * 0 + 1 = 1: just the extra group 7.
  EXPECT_EQ(AbsBmcGroupCtx_get_itp_partition(path, sim, 0, 7), std::vector<int>{7});
  // For i = 2 there are 7 entries: group 7, then for each of two steps the path's equality and
  // transition followed by the simulation's equality, 10 11 20 and 12 13 21.
  EXPECT_EQ(AbsBmcGroupCtx_get_itp_partition(path, sim, 2, 7), (std::vector<int>{7, 10, 11, 20, 12, 13, 21}));
  // Equality groups sit at the even positions of the path: number 2 is at position 4, which holds
  // 14. Number 3 would need position 6, past the six groups, so the answer is -1.
  EXPECT_EQ(AbsBmcGroupCtx_get_eqabs_group(path, 2), 14);
  EXPECT_EQ(AbsBmcGroupCtx_get_eqabs_group(path, 3), -1);
  AbsBmcGroupCtx_clear(path);
  EXPECT_EQ(AbsBmcGroupCtx_get_eqabs_group(path, 0), -1);
  AbsBmcGroupCtx_destroy(sim);
  AbsBmcGroupCtx_destroy(path);
  DrevEnc_destroy(enc);
}

// Each counterexample on the hybrid models (the shortest ones of SMT BMC)
// replays on the monolithic machine, whatever simulation and reduction.
TEST_F(AbsBmcApi, HybridCounterexamplesReplayOnTheMonolithicMachine) {
  // One expectation: property number index of the model is violated, and its trace has the given
  // length.
  struct Case {
    const char* model;
    int index;
    int length;
  };
  const Case cases[] = {{"heater_h.smv", 1, 1}, {"heater_h.smv", 2, 2}, {"tank_h.smv", 1, 3},
                        {"train_gate_h.smv", 1, 4}, {"fischer2_unsafe_h.smv", 0, 8}};
  for (bool incremental : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.model) + (incremental ? " incremental" : ""));
      // Gives the next case a new environment. gtest's own SetUp and TearDown around the test keep
      // the calls paired.
      TearDown();
      SetUp();
      load(c.model, false, true);
      Prop* p = prop(c.index);
      AbsBmcOptions o;
      AbsBmc_init_options(&o);
      // Longer than the longest expected trace, 8 steps, so the bound does not cut a search short.
      o.bound = 12;
      o.refinement_method = ABSBMC_REFINE_HYBRID;
      o.kind_method = ABSBMC_KIND_FULL;
      o.reduce_predicates = 1;
      o.incremental_simulation = incremental;
      ASSERT_EQ(AbsBmc_cegar_check_invar(mono, p, nullptr, &o), 0) << err.take();
      ASSERT_EQ(Prop_get_status(p), Prop_False) << out.take();
      TraceMgr* traces = static_cast<TraceMgr*>(VamorEnv_get_value(mono, ENV_TRACE_MGR));
      // The property counts traces from 1 and the trace manager from 0, hence the subtraction.
      Trace* t = TraceMgr_get_trace_at_index(traces, Prop_get_trace(p) - 1);
      ASSERT_EQ(static_cast<int>(Trace_get_length(t)), c.length);
      // The replay has to use the machine the property was checked with; it belongs to mono, whose
      // global encoding the replay takes.
      SexpFsm* fsm = Prop_get_sexp_fsm_for_check(mono, p);
      const KorlixReplay r = korlix_replay_on_machine(mono, fsm, t, Prop_get_expr_core(p));
      EXPECT_TRUE(r.executed) << err.take() << out.take();
      EXPECT_EQ(r.steps, c.length);
      EXPECT_TRUE(r.last_state_violates) << "the last state satisfies the property";
    }
  }
}

}  // namespace
