// Networks of processes: filters, names, event queries, transitions and the
// shared-behaviour test; copying expressions between environments; the
// stuttering network.
#include <string>
#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/printers/printers.h"
#include "korlix_fixture.h"

namespace {

// Tests here go through the shell commands and then read the resulting networks out of env. A
// network query needs a prior compile, because that is what leaves the discrete network in the
// environment.
class KorlixNetworkTest : public KorlixTest {
 protected:
  // Gives back the command's own status: 0 for success, 1 for the failures expected below.
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  // A process name is a context, not a bare atom, so the atom is joined to the null root context
  // first. A name that no process bears still yields a node; it is the lookup that then answers
  // null.
  node_ptr proc(const char* p) { return Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, p)); }
  // EXPECT is used because a gtest ASSERT cannot return from a function with a result. A failed
  // command is therefore recorded and the function goes on, which is why callers check the
  // returned network against null.
  KorlixDiscreteNetwork* compile(const std::string& text) {
    const std::string path = write_file("n.smv", text);
    EXPECT_EQ(run("korlix_read_model -i " + path), 0);
    EXPECT_EQ(run("korlix_compile_model -d"), 0) << err.take();
    return KorlixTranslate_get_discrete_network(env);
  }
  // The printer hands over a heap buffer, so the text is copied into the string before the buffer
  // is freed.
  std::string print(node_ptr n) {
    char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(env), n);
    std::string s = text;
    std::free(text);
    return s;
  }
  // Keeps the set's iteration order, so the expected vectors below depend on that order as well as
  // on the members.
  std::vector<std::string> names(Set_t set) {
    std::vector<std::string> out;
    for (Set_Iterator_t i = Set_get_first(set); !Set_iter_is_end(i); i = Set_iter_next(i))
      out.push_back(print(Set_iter_get_member(i)));
    return out;
  }
};

// Event a is synchronised between p1 and p2 while c stays local to each of them. The counts below
// follow from this: one shared event plus two local ones.
const char* const TWO =
    "MODULE P\nVAR b : boolean;\nEVENT a, c;\nTRANS EVENT = a -> next(b) = !b\n"
    "MODULE main\nVAR p1 : P; p2 : P; x : boolean;\nSYNC p1, p2 EVENTS a, a;\n";

TEST_F(KorlixNetworkTest, FiltersNamesAndEvents) {
  KorlixDiscreteNetwork* net = compile(TWO);
  ASSERT_NE(net, nullptr);
  auto* n = reinterpret_cast<KorlixNetwork*>(net);
  // The filter acts as a bit mask: 1 selects the named processes, 2 the main process, and 3 = 1 |
  // 2 both, with the main process first.
  auto walk = [&](int filter) {
    std::vector<std::string> out;
    KorlixNetworkIter it;
    for (KorlixNetworkIter_init(&it, n, filter); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
      node_ptr name = KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it));
      // The main process has a null name, which is replaced by a marker instead of being printed.
      out.push_back(name == nullptr ? "<main>" : print(name));
    }
    return out;
  };
  EXPECT_EQ(walk(1), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(walk(2), (std::vector<std::string>{"<main>"}));
  EXPECT_EQ(walk(3), (std::vector<std::string>{"<main>", "p1", "p2"}));
  EXPECT_EQ(KorlixNetwork_count_named_processes(n), 2);
  // Null is the main process's name, so this lookup must succeed, while an unused name gives null.
  EXPECT_NE(KorlixNetwork_get_process(n, nullptr), nullptr);
  EXPECT_EQ(KorlixNetwork_get_process(n, proc("nobody")), nullptr);

  auto* async = reinterpret_cast<KorlixNetworkAsync*>(net);
  KorlixNetworkProcess* p1 = KorlixNetwork_get_process(n, proc("p1"));
  Set_t all = KorlixNetworkAsync_get_process_events(async, p1);
  Set_t local = KorlixNetworkAsync_get_local_events(async, p1);
  EXPECT_EQ(names(all), (std::vector<std::string>{"a", "c"}));
  // Local events are those in no synchronisation: {a, c} without the synchronised a leaves {c}.
  EXPECT_EQ(names(local), (std::vector<std::string>{"c"}));
  // Both queries hand their set to the caller, who has to release it.
  Set_release(all);
  Set_release(local);
  // The main process only reads its own variable x: no shared behaviour.
  EXPECT_FALSE(KorlixNetwork_has_shared_behaviors(n));

  // Transitions for an event are memoised per expression.
  auto* dp = static_cast<KorlixDiscreteProcess*>(p1);
  node_ptr t1 = KorlixNetworkAsync_get_event_transition(async, dp, node_env_find_atom(env, "a"));
  node_ptr t2 = KorlixNetworkAsync_get_event_transition(async, dp, node_env_find_atom(env, "a"));
  // Node identity is compared, not text: the second request must return the stored node.
  EXPECT_EQ(t1, t2);
  EXPECT_TRUE(contains(print(t1), "p1.EVENT = a")) << print(t1);

  // Partitions: one for the synchronised pair, one for each local event.
  Olist* parts = KorlixDiscreteNetwork_get_disj_events(net);
  // The pair (p1.a, p2.a) makes one partition, c of p1 and c of p2 make one each: 1 + 2 = 3.
  EXPECT_EQ(Olist_get_size(parts), 3);
  auto* first = static_cast<Olist*>(OlistIter_element(Olist_first_iter(parts)));
  // The synchronised partition comes first and has one entry for each of its two processes.
  EXPECT_EQ(Olist_get_size(first), 2);
  // The inner lists are reached through the outer one, so they are freed before it is destroyed.
  kor_lix_utils_free_pair_lists(parts);
  Olist_destroy(parts);
}

// The counterpart of the check on TWO, where main declares x and constrains nothing: here main's
// TRANS restricts the next value of p.b, a variable owned by p.
TEST_F(KorlixNetworkTest, AMainProcessConstrainingAProcessSharesBehaviour) {
  KorlixDiscreteNetwork* net = compile(
      "MODULE P\nVAR b : boolean;\nEVENT a;\nMODULE main\nVAR p : P;\nTRANS next(p.b) = p.b\n");
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(KorlixNetwork_has_shared_behaviors(reinterpret_cast<KorlixNetwork*>(net)));
}

TEST_F(KorlixNetworkTest, StutteringNetworkRenamesTheEventVariables) {
  ASSERT_NE(compile(TWO), nullptr);
  ASSERT_EQ(KorlixTranslate_build_stuttering_network(env), 0) << err.take();
  KorlixDiscreteNetwork* stutter = KorlixTranslate_get_stuttering_network(env);
  ASSERT_NE(stutter, nullptr);
  auto* async = reinterpret_cast<KorlixNetworkAsync*>(stutter);
  const std::string event = print(KorlixNetworkAsync_get_event_var_name(async));
  // The renamed variables are looked up in env's own symbol table, the one that serves the
  // original network, so the two networks cannot both use the name EVENT.
  EXPECT_NE(event, "EVENT");
  SymbTable* st = SymbTable_from_env(env);
  node_ptr renamed = KorlixNetworkAsync_get_process_event_var(async, proc("p1"));
  ASSERT_TRUE(SymbTable_is_symbol_input_var(st, renamed)) << print(renamed);
  // The added value is expected at the head of the enumeration, ahead of the model's own events.
  EXPECT_EQ(print(car(SymbType_get_enum_type_values(SymbTable_get_var_type(st, renamed)))), "stutter");
  // The synchronisation survives the translation: p1 doing a is still paired with p2 doing a.
  EXPECT_EQ(print(KorlixNetworkAsync_get_partner_event(async, proc("p1"), node_env_find_atom(env, "a"), proc("p2"))),
            "a");
}

TEST_F(KorlixNetworkTest, StutteringNetworkIsBuiltOnceAndAFailureIsReported) {
  // Before the discrete network exists: the step's message.
  EXPECT_EQ(KorlixTranslate_build_stuttering_network(env), 1);
  EXPECT_TRUE(contains(err.take(), "The network of (async) discrete processes must be built before!\n\n"));
  ASSERT_NE(compile(TWO), nullptr);
  ASSERT_EQ(KorlixTranslate_build_stuttering_network(env), 0) << err.take();
  KorlixDiscreteNetwork* first = KorlixTranslate_get_stuttering_network(env);
  KorlixTranslateBase* translator = KorlixTranslate_get_async2stutter(env);
  // Asked again, the network (and the translator with its map) stays.
  ASSERT_EQ(KorlixTranslate_build_stuttering_network(env), 0) << err.take();
  // Pointers are compared, so a rebuild that gave an equal but new network would fail here.
  EXPECT_EQ(KorlixTranslate_get_stuttering_network(env), first);
  EXPECT_EQ(KorlixTranslate_get_async2stutter(env), translator);
  // The whole mask is compared, so building the stuttering network must add no status bit of its
  // own.
  EXPECT_EQ(KorlixCompileStatus_get(korlix_compile_status(env)), uint32_t{KORLIX_STATUS_MODEL_READ |
                                                                          KORLIX_STATUS_ASYNC_DISCRETE_NETWORK});
}

TEST_F(KorlixNetworkTest, StutteringTranslationErrorsEndTheStepNotTheProgram) {
  // A process with a compassion constraint cannot be translated: the error
  // comes back to the step, which fails (twice alike) and leaves nothing.
  ASSERT_NE(compile("MODULE P\nVAR b : boolean;\nEVENT a;\nCOMPASSION (b, !b)\n"
                    "MODULE main\nVAR p : P; q : P;\n"),
            nullptr);
  // The second round shows that the first failure left no half-built network or translator that a
  // later call would take for a finished one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(KorlixTranslate_build_stuttering_network(env), 1);
    EXPECT_TRUE(contains(err.take(), "Compassion constraints are not handled in the ASYNC2SYNC translation!"));
    EXPECT_EQ(KorlixTranslate_get_stuttering_network(env), nullptr);
    EXPECT_EQ(KorlixTranslate_get_async2stutter(env), nullptr);
  }
  // The shell goes on.
  EXPECT_EQ(run("korlix_async2sync_network"), 1);
}

TEST_F(KorlixNetworkTest, ExpressionsCopiedBetweenEnvironments) {
  ASSERT_NE(compile(TWO), nullptr);
  VamorEnv* other = KorlixTranslate_get_async2sync_env(env);
  ASSERT_NE(other, nullptr);
  // The expression mixes a dotted name, next, a word constant and a fraction, so the copy meets
  // several kinds of node. It is parsed, normalised, copied and printed but not type checked, so y
  // need not be declared in TWO.
  ASSERT_EQ(parse("p1.b & next(x) = 0ud4_9 & y < f'3/4", KORLIX_PARSE_EXPRESSION), 0);
  // The parser leaves its result in korlix_parsed_tree. It is normalised in env first, as the
  // checks below compare nodes by pointer.
  node_ptr e = MasterNormalizer_normalize_node(MasterNormalizer_get(env), korlix_parsed_tree);
  // Into its own environment: the very node.
  EXPECT_EQ(e2e_port_expr(env, env, e), e);
  node_ptr copy = e2e_port_expr(env, other, e);
  char* text = MasterPrinter_sprint_node(MasterPrinter_get_wff(other), copy);
  // Nodes of two environments cannot be compared by pointer, so each is printed by its own
  // environment's printer and the texts are compared.
  EXPECT_EQ(std::string(text), print(e));
  std::free(text);
  // Copies are hash-consed in the destination: copying twice gives one node.
  EXPECT_EQ(e2e_port_expr(env, other, e), copy);
}

}  // namespace
