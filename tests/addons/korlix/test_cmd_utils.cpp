// The command utilities (choosing the property to check, the encoders of
// the layer "model", pair lists carried into another environment), the
// symbol, hierarchy and simplification utilities over a framework model,
// and BDDs copied between two environments whose encoders order the
// variables differently.
#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <iterator>
#include <string>
#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTEvaluator.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixModelUtils.h"
#include "addons/korlix/utils/korlixSymbTableView.h"
#include "addons/korlix/utils/korlixSymbUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/flattening/Flattener.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/dd/dd.h"
#include "core/enc/base/BaseEnc.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/fsm/bdd/BddRef.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/printers/printers.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/Olist.h"
#include "core/utils/Pair.h"
#include "core/wff/ExprMgr.h"
#include "korlix_fixture.h"

namespace {

/* ------------------------------------------------------------ -n, -p, -P */

class KorlixCmdUtils : public KorlixTest {
 protected:
  // Returns the command's status, 0 for success, and leaves the check to the caller, who can add
  // the captured error text to the failure.
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  // Builds the discrete network of a model with two instances of one process. The invariant gets
  // property index 0 and the CTL property index 1, and the tests below count on these positions.
  void compile() {
    const std::string path = write_file("m.smv",
                                        "MODULE P\nVAR b : boolean;\nEVENT a;\n"
                                        "MODULE main\nVAR p : P; q : P;\n"
                                        "INVARSPEC NAME inv1 := p.b | !p.b;\n"
                                        "CTLSPEC NAME c1 := AG p.b;\n");
    ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
    ASSERT_EQ(run("korlix_compile_model -d"), 0) << err.take();
    // Drops what the commands printed, so that later checks of err see just the output of the call
    // under test.
    err.take();
  }
  PropDb* db() { return static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB)); }
};

TEST_F(KorlixCmdUtils, PropertyOptionsSelectByIndexFormulaAndName) {
  Prop* prop = nullptr;
  unsigned char selected = 0;
  // Before the network exists: the missing step.
  EXPECT_EQ(korlix_cmd_utils_parse_prop_opt(env, 105, 'n', "0", &prop, &selected,
                                            KORLIX_STATUS_ASYNC_DISCRETE_NETWORK),
            0);
  EXPECT_EQ(err.take(), "The network of (async) discrete processes must be built before!\n\n");
  compile();
  // The size is pinned because the -p rows below add properties, which are then expected at
  // indexes 2 and 3.
  ASSERT_EQ(PropDb_get_size(db()), 2);
  struct Case {
    int type;
    char option;
    const char* text;
    int result;
    int index;            // of the selected property, -1 for none
    const char* message;  // a part of what is printed
  };
  // The order of the rows matters: the first -p row creates property 2 and the second property 3.
  // The CTL property c1 is accepted under types 101 and 102 but refused under 105. A text that
  // does not parse, such as "p.b +", is reported with the same message as an index that does not
  // exist.
  const Case cases[] = {
      {105, 'n', "0", KORLIX_PROP_SELECTED, 0, ""},
      {101, 'n', "1", KORLIX_PROP_SELECTED, 1, ""},
      {105, 'n', "99", 0, -1, "No properties at the given index 99!\n"},
      {105, 'n', "x", 0, -1, "No properties at the given index x!\n"},
      {105, 'P', "inv1", KORLIX_PROP_SELECTED, 0, ""},
      {105, 'P', "c1", 0, -1, "The selected property is not of the correct type!\n"},
      {102, 'P', "c1", KORLIX_PROP_SELECTED, 1, ""},
      {101, 'P', "c1", KORLIX_PROP_SELECTED, 1, ""},
      {105, 'P', "nobody", 0, -1, "No properties at the given index nobody!\n"},
      {105, 'p', "p.b -> q.b", KORLIX_PROP_SELECTED, 2, ""},
      {103, 'p', "G (p.b -> F q.b)", KORLIX_PROP_SELECTED, 3, ""},
      {105, 'p', "p.b +", 0, -1, "No properties at the given index p.b +!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.option) + " " + c.text);
    // Both outputs are reset for each row; a selected flag left at 1 would make the next call
    // refuse its option, as the end of this test shows.
    prop = nullptr;
    selected = 0;
    EXPECT_EQ(korlix_cmd_utils_parse_prop_opt(env, c.type, c.option, c.text, &prop, &selected,
                                              KORLIX_STATUS_ASYNC_DISCRETE_NETWORK),
              c.result);
    const std::string printed = err.take();
    // For a row that succeeds the expected part is empty, which any output contains; the printed
    // text matters for the failing rows.
    EXPECT_TRUE(contains(printed, c.message)) << printed;
    EXPECT_EQ(selected, c.result == KORLIX_PROP_SELECTED ? 1 : 0);
    if (c.index >= 0) {
      // Compared by pointer: the utility hands out the database's own property, also for one it
      // has just added.
      EXPECT_EQ(prop, PropDb_get_prop_at_index(db(), c.index));
      // -p always gives a property of the command's own type
      if (c.option == 'p') {
        EXPECT_EQ(Prop_get_type(prop), c.type);
      }
    }
  }
  // One of -n, -p, -P, once.
  selected = 0;
  // This call leaves selected at 1, so the next one is refused although it names the very same
  // property.
  ASSERT_EQ(korlix_cmd_utils_parse_prop_opt(env, 105, 'n', "0", &prop, &selected,
                                            KORLIX_STATUS_ASYNC_DISCRETE_NETWORK),
            KORLIX_PROP_SELECTED);
  EXPECT_EQ(korlix_cmd_utils_parse_prop_opt(env, 105, 'P', "inv1", &prop, &selected,
                                            KORLIX_STATUS_ASYNC_DISCRETE_NETWORK),
            0);
  EXPECT_EQ(err.take(), "A property to be checked has already be set!\n");
  // Any other option letter is a fault of the calling command.
  EXPECT_EXIT(korlix_cmd_utils_parse_prop_opt(env, 105, 'k', "0", &prop, &selected,
                                              KORLIX_STATUS_ASYNC_DISCRETE_NETWORK),
              testing::ExitedWithCode(4), "korlix_cmd_utils_parse_prop_opt: reached invalid code");
}

TEST_F(KorlixCmdUtils, EncodersOfTheModelLayerAreSetUpAndRemoved) {
  compile();
  // The Boolean, BDD and SMT encoders are made and get the layer; traces
  // show defines through the SMT encoder.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { korlix_cmd_utils_setup_encodings(env); })) << err.take();
  ASSERT_TRUE(VamorEnv_has_value(env, ENV_BOOL_ENCODER));
  ASSERT_TRUE(VamorEnv_has_value(env, ENV_BDD_ENCODER));
  ASSERT_NE(DrevEnc_get_global_encoding(env), nullptr);
  // The pointers are kept to show that the second set-up makes no new encoders, and to ask the
  // same encoders about the layer after the removal.
  auto* bool_enc = static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BOOL_ENCODER));
  auto* bdd_enc = static_cast<BaseEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  DrevEnc* smt = DrevEnc_get_global_encoding(env);
  // The SMT encoder seen as a base encoder, so that one loop can ask the three of them about the
  // layer.
  BaseEnc* smt_enc = DrevEnc_as_base_enc(smt);
  for (BaseEnc* e : {bool_enc, bdd_enc, smt_enc}) EXPECT_TRUE(BaseEnc_layer_occurs(e, "model"));
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
  // The cast gives null for an evaluator of another kind, so the assertion below checks the kind
  // as well as the presence.
  auto* evaluator = dynamic_cast<SMTEvaluator*>(TraceMgr_get_evaluator(traces));
  ASSERT_NE(evaluator, nullptr);
  // The evaluator must refer to the global encoding itself and not to another SMT encoder.
  EXPECT_EQ(evaluator->enc, smt);
  // A second set-up keeps the encoders it finds.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { korlix_cmd_utils_setup_encodings(env); })) << err.take();
  EXPECT_EQ(VamorEnv_get_value(env, ENV_BOOL_ENCODER), bool_enc);
  EXPECT_EQ(VamorEnv_get_value(env, ENV_BDD_ENCODER), bdd_enc);
  EXPECT_EQ(DrevEnc_get_global_encoding(env), smt);
  // Removing takes the layer out of the encoders but keeps the encoders alive, which is why the
  // pointers taken above may still be asked.
  korlix_cmd_utils_remove_encodings(env);
  for (BaseEnc* e : {bool_enc, bdd_enc, smt_enc}) EXPECT_FALSE(BaseEnc_layer_occurs(e, "model"));
  korlix_cmd_utils_remove_encodings(env);  // nothing left to remove
  EXPECT_FALSE(BaseEnc_layer_occurs(bdd_enc, "model"));
}

TEST_F(KorlixCmdUtils, PairListsAreCopiedInOrderAndTheInputIsKept) {
  compile();
  // This environment is there once the network is compiled, although no async2sync command has
  // run.
  VamorEnv* other = KorlixTranslate_get_async2sync_env(env);
  ASSERT_NE(other, nullptr);
  // Builds the flat name in the environment it is given. The same text gives a different node in
  // env and in other, so expected values must be built on the side they are compared with.
  auto name = [&](VamorEnv* e, const char* text) { return Compile_ConcatContexts(e, nullptr, node_env_find_atom(e, text)); };
  Olist* lists = Olist_create();
  // Three inner lists with two, no and one pair. The empty one checks that the copy keeps an empty
  // list in its place and does not drop it.
  const std::vector<std::vector<std::pair<const char*, const char*>>> shape = {{{"a", "b"}, {"c", "d"}}, {}, {{"e", "f"}}};
  for (const auto& inner : shape) {
    Olist* l = Olist_create();
    for (const auto& [x, y] : inner) Olist_append(l, Pair_create(name(env, x), name(env, y)));
    Olist_append(lists, l);
  }
  Olist* copy = korlix_cmd_utils_port_pair_lists(env, other, lists);
  ASSERT_EQ(Olist_get_size(copy), 3);
  OlistIter src = Olist_first_iter(lists);
  size_t k = 0;
  // Walks the copy and the source side by side, with k as the position in shape; the size check
  // above ensures that the three stay in step.
  for (OlistIter i = Olist_first_iter(copy); !OlistIter_is_end(i); i = OlistIter_next(i), src = OlistIter_next(src), ++k) {
    auto* inner = static_cast<Olist*>(OlistIter_element(i));
    auto* original = static_cast<Olist*>(OlistIter_element(src));
    // The copy must have inner lists of its own, because both sides are freed separately at the
    // end.
    ASSERT_NE(inner, original);
    ASSERT_EQ(static_cast<size_t>(Olist_get_size(inner)), shape[k].size());
    OlistIter o = Olist_first_iter(original);
    size_t j = 0;
    for (OlistIter p = Olist_first_iter(inner); !OlistIter_is_end(p); p = OlistIter_next(p), o = OlistIter_next(o), ++j) {
      auto* pair = static_cast<Pair*>(OlistIter_element(p));
      auto* before = static_cast<Pair*>(OlistIter_element(o));
      // The copied pair must hold nodes of the target environment, and the source pair its old
      // nodes.
      EXPECT_EQ(static_cast<node_ptr>(Pair_get_first(pair)), name(other, shape[k][j].first));
      EXPECT_EQ(static_cast<node_ptr>(Pair_get_second(pair)), name(other, shape[k][j].second));
      EXPECT_EQ(static_cast<node_ptr>(Pair_get_first(before)), name(env, shape[k][j].first));
    }
  }
  // Freeing the contents and destroying the outer list are two steps, needed for the copy as well
  // as for the source.
  for (Olist* l : {copy, lists}) {
    kor_lix_utils_free_pair_lists(l);
    Olist_destroy(l);
  }
}

/* ------------------------------------------ utilities on a framework model */

class KorlixSymbUtils : public KorlixTest {
 protected:
  // The utilities are tested in a child of the base fixture's environment; st and em are those of
  // the child, and mixing in nodes of env would break the comparisons by pointer.
  void SetUp() override {
    KorlixTest::SetUp();
    child = kor_lix_translate_new_child_env(env, nullptr);
    st = SymbTable_from_env(child);
    em = static_cast<ExprMgr*>(VamorEnv_get_value(child, ENV_EXPR_MANAGER));
  }
  void TearDown() override {
    // The child goes before the environment it was created from.
    kor_lix_translate_destroy_child_env(child, nullptr);
    KorlixTest::TearDown();
  }
  /* Reads, flattens and encodes a framework model in the child. */
  void load(const std::string& text) {
    const std::string path = write_file("f.smv", text);
    // The order is fixed: flattening needs the parsed model and encoding the flat one. The
    // literals are wrapped in std::string because the elements of a braced list in a range-for
    // must have one type.
    for (std::string line : {"read_model -i " + path, std::string("flatten_hierarchy"), std::string("encode_variables")})
      ASSERT_EQ(Cmd_execute_command_line(child, line.c_str()), 0) << line;
  }
  // Parses an expression and resolves its names to flat ones through st, so the model must be
  // loaded first. The parser returns the expression under a top node, which car takes off.
  node_ptr expr(const char* text) {
    node_ptr parsed = nullptr;
    EXPECT_EQ(Parser_read_simple_expr_from_string(child, text, &parsed), 0) << text;
    return Compile_FlattenExpr(st, car(parsed), nullptr);
  }
  // The flat name of a top-level symbol, declared or not; tests also use it for names they are
  // about to declare.
  node_ptr name(const char* text) { return Compile_ConcatContexts(child, nullptr, node_env_find_atom(child, text)); }
  std::string print(node_ptr n) {
    char* s = MasterPrinter_sprint_node(MasterPrinter_get_wff(child), n);
    std::string text = s;
    std::free(s);
    return text;
  }
  // Set after load, whose last command creates the encoder.
  BddEnc* bdd_enc() { return static_cast<BddEnc*>(VamorEnv_get_value(child, ENV_BDD_ENCODER)); }
  /* Whether two expressions have one meaning (their BDDs are one node). */
  bool equivalent(node_ptr a, node_ptr b) {
    DdManager* dd = BddEnc_get_dd_manager(bdd_enc());
    // Both BDDs come from one manager, where equal functions share one node. BDDs of two managers
    // cannot be compared this way; one has to be carried over first.
    return BddRef(dd, BddEnc_expr_to_bdd(bdd_enc(), a, nullptr)) == BddRef(dd, BddEnc_expr_to_bdd(bdd_enc(), b, nullptr));
  }

  VamorEnv* child = nullptr;
  SymbTable* st = nullptr;
  ExprMgr* em = nullptr;
};

// One variable for each family of types: Boolean, enumeration, range, word and a nested array of 3
// * 2 Booleans. The range goes up to 5, but INVAR excludes 5 and the assignment never produces it:
// 3 leads to 4, and 4 falls to the default branch and back to 0. The next value of n is given as
// an assignment and that of b as a TRANS constraint, so both forms are there to be copied and
// written out.
const char* const FRAMEWORK_MODEL =
    "MODULE main\n"
    "VAR b : boolean; c : {r, g, y}; n : 0..5; w : unsigned word[3];\n"
    "    arr : array 2..4 of array 0..1 of boolean;\n"
    "INIT c = r\n"
    "INVAR n < 5\n"
    "TRANS next(b) = !b\n"
    "ASSIGN next(n) := case n < 4 : n + 1; TRUE : 0; esac;\n";

TEST_F(KorlixSymbUtils, VariableTypesAndArrayElements) {
  load(FRAMEWORK_MODEL);
  // The two sets share n and differ in the second member, Boolean b against enumeration c, so the
  // answers below depend on that member alone.
  Set_t with_bool = Set_add_member(Set_add_member(Set_make_empty(), name("n")), name("b"));
  Set_t without = Set_add_member(Set_add_member(Set_make_empty(), name("n")), name("c"));
  EXPECT_TRUE(kor_lix_utils_set_has_var_of_type(st, with_bool, SymbType_is_boolean));
  EXPECT_FALSE(kor_lix_utils_set_has_var_of_type(st, without, SymbType_is_boolean));
  EXPECT_TRUE(kor_lix_utils_set_has_var_of_type(st, without, SymbType_is_enum));
  // a constant is no variable, whatever its "type"
  Set_t constant = Set_add_member(Set_make_empty(), name("r"));
  EXPECT_FALSE(kor_lix_utils_set_has_var_of_type(st, constant, SymbType_is_enum));
  Set_release(constant);
  Set_release(with_bool);
  Set_release(without);
  // arr[2][0] is a Boolean: reached through the lower bounds
  SymbType* element = kor_lix_utils_get_array_element_type(st, name("arr"));
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(SymbType_is_boolean(element));
  // For a symbol that is no array the function returns the symbol's own type.
  EXPECT_TRUE(SymbType_is_enum(kor_lix_utils_get_array_element_type(st, name("c"))));
}

TEST_F(KorlixSymbUtils, FunctionsAreDeclaredAgainInAnotherTable) {
  load("MODULE main\nVAR n : 0..3;\nFUN f : integer -> boolean; g : boolean * integer -> integer;\n"
       "INVAR f(n) -> g(TRUE, n) > 0\n");
  VamorEnv* other = kor_lix_translate_new_child_env(env, nullptr);
  // The destination shares the source's nodes: copying into a table of the
  // same environment is what the layer argument allows.
  SymbTable* target = SymbTable_create(child);
  SymbLayer* layer = SymbTable_create_layer(target, "functions", INSERT_LOW);
  kor_lix_utils_copy_functions(st, layer);
  for (const char* fun : {"f", "g"}) {
    SCOPED_TRACE(fun);
    ASSERT_TRUE(SymbTable_is_symbol_function(target, name(fun)));
    NFunction_ptr a = SymbTable_get_function_type(st, name(fun));
    NFunction_ptr b = SymbTable_get_function_type(target, name(fun));
    // The copy must be a new function type with equal contents, since each table keeps its own.
    ASSERT_NE(a, b);
    EXPECT_EQ(NodeList_get_length(NFunction_get_args(a)), NodeList_get_length(NFunction_get_args(b)));
    EXPECT_EQ(SymbType_get_tag(NFunction_get_return_type(a)), SymbType_get_tag(NFunction_get_return_type(b)));
    // The contexts may be compared directly, as both tables live in one environment and share its
    // nodes.
    EXPECT_EQ(SymbTable_get_function_context(target, name(fun)), SymbTable_get_function_context(st, name(fun)));
  }
  EXPECT_EQ(SymbTable_get_functions_num(target), 2);
  SymbTable_destroy(target);
  kor_lix_translate_destroy_child_env(other, nullptr);
}

TEST_F(KorlixSymbUtils, ModelUtilitiesAnswerThroughTheSymbolTable) {
  load(FRAMEWORK_MODEL);
  KorlixSymbTableView view(st);
  // Fresh layers and names.
  SymbTable_create_layer(st, "M_0", INSERT_LOW);
  SymbTable_create_layer(st, "M_1", INSERT_LOW);
  // M_0 and M_1 are taken, so the first free number is 2. The call creates the layer and returns
  // its name.
  EXPECT_EQ(kor_lix_utils_create_fresh_layer(view, "M", INSERT_LOW), "M_2");
  EXPECT_TRUE(SymbTable_has_layer(st, "M_2"));
  // With b from the model and b1 declared here, the next free name after b is b2. The name z is
  // unused and comes back without a number.
  SymbLayer_declare_state_var(SymbTable_get_layer(st, "M_2"), name("b1"),
                              SymbType_create(child, SYMB_TYPE_BOOLEAN, nullptr));
  EXPECT_EQ(print(kor_lix_utils_fresh_name(child, view, nullptr, nullptr, "b")), "b2");
  EXPECT_EQ(print(kor_lix_utils_fresh_name(child, view, nullptr, nullptr, "z")), "z");
  // Frame conditions by the declared types, arrays element by element.
  NodeMgr_ptr nodes = NodeMgr_get(child);
  auto next = [&](node_ptr x) { return NodeMgr_find_node(nodes, NEXT, x, nullptr); };
  // The frame condition says that the variable keeps its value. For a Boolean it is next(b) <-> b,
  // for an enumeration next(c) = c, so the declared type decides the operator.
  node_ptr fb = kor_lix_utils_create_fc(child, view, name("b"), name("b"));
  EXPECT_EQ(node_get_type(fb), IFF) << print(fb);
  EXPECT_EQ(fb, ExprMgr_iff(em, next(name("b")), name("b"))) << print(fb);
  node_ptr fc = kor_lix_utils_create_fc(child, view, name("c"), name("c"));
  EXPECT_EQ(node_get_type(fc), EQUAL) << print(fc);
  EXPECT_EQ(fc, ExprMgr_equal(em, next(name("c")), name("c"), nullptr)) << print(fc);
  node_ptr farr = kor_lix_utils_create_fc(child, view, name("arr"), name("arr"));
  std::vector<node_ptr> conjuncts;
  // The end test sits in the body because the iterator must be destroyed when the end is reached.
  for (KorlixConjIter* i = KorlixConjIter_create(farr);; KorlixConjIter_next(i)) {
    if (KorlixConjIter_is_end(i)) {
      KorlixConjIter_destroy(i);
      break;
    }
    conjuncts.push_back(KorlixConjIter_get(i));
  }
  // arr has 3 outer and 2 inner indexes, so 3 * 2 = 6 conjuncts. With six different elements each
  // found below, the count leaves no room for an extra or doubled one.
  ASSERT_EQ(conjuncts.size(), 6u) << print(farr);
  for (const char* element : {"arr[2][0]", "arr[2][1]", "arr[3][0]", "arr[3][1]", "arr[4][0]", "arr[4][1]"}) {
    node_ptr x = expr(element);
    node_ptr want = ExprMgr_iff(em, next(x), x);
    // Looks for the conjunct anywhere, since the order inside the conjunction is not fixed by this
    // test.
    EXPECT_NE(std::find(conjuncts.begin(), conjuncts.end(), want), conjuncts.end()) << element << " " << print(farr);
  }
  // Arrays of variables: state variables through their elements, expanded
  // in index order.
  EXPECT_TRUE(kor_lix_utils_is_state_var_or_array(child, view, name("arr")));
  // r is a value of c, a constant, and therefore no state variable.
  EXPECT_FALSE(kor_lix_utils_is_state_var_or_array(child, view, name("r")));
  Olist* elements = Olist_create();
  // The elements are appended to the list the caller gives; the list itself stays the caller's to
  // destroy.
  kor_lix_utils_expand_array_symbol(child, view, name("arr"), elements);
  std::vector<std::string> texts;
  for (OlistIter i = Olist_first_iter(elements); !OlistIter_is_end(i); i = OlistIter_next(i))
    texts.push_back(print(static_cast<node_ptr>(OlistIter_element(i))));
  Olist_destroy(elements);
  // The inner index runs fastest: arr[2][0], arr[2][1], then arr[3][0].
  EXPECT_EQ(texts, (std::vector<std::string>{"arr[2][0]", "arr[2][1]", "arr[3][0]", "arr[3][1]", "arr[4][0]",
                                             "arr[4][1]"}));
}

TEST_F(KorlixSymbUtils, PropertiesGoToTheFrontOfTheirLists) {
  load(FRAMEWORK_MODEL);
  auto* db = static_cast<PropDb*>(VamorEnv_get_value(child, ENV_PROP_DB));
  // Indexes below are counted from this size, so the test does not depend on the database being
  // empty.
  const int before = PropDb_get_size(db);
  // The result is negative when the text cannot be added. The four properties land at before + 0
  // to before + 3: invariant, CTL, invariant, LTL.
  ASSERT_GE(PropDb_prop_parse_and_add(db, st, "b | !b", Prop_Invar, nullptr), 0);
  ASSERT_GE(PropDb_prop_parse_and_add(db, st, "AG n < 5", Prop_Ctl, nullptr), 0);
  ASSERT_GE(PropDb_prop_parse_and_add(db, st, "n < 3", Prop_Invar, nullptr), 0);
  ASSERT_GE(PropDb_prop_parse_and_add(db, st, "G F b", Prop_Ltl, nullptr), 0);
  ASSERT_EQ(PropDb_get_size(db), before + 4);
  FlatHierarchy* h = FlatHierarchy_create(st);
  kor_lix_utils_copy_prop_to_hierarchy(child, db, h);
  // invariants last first; one CTL and one LTL property, each as
  // (kind, formula, name)
  node_ptr inv = FlatHierarchy_get_invarspec(h);
  ASSERT_EQ(node_list_length(inv), 2);
  EXPECT_EQ(node_get_type(car(inv)), INVARSPEC);
  // car(inv) is the INVARSPEC node and its car the formula. The invariant added last, at before +
  // 2, comes first, and the one at before + 0 second.
  EXPECT_EQ(car(car(inv)), Prop_get_expr(PropDb_get_prop_at_index(db, before + 2)));
  EXPECT_EQ(car(car(cdr(inv))), Prop_get_expr(PropDb_get_prop_at_index(db, before)));
  ASSERT_EQ(node_list_length(FlatHierarchy_get_spec(h)), 1);
  EXPECT_EQ(node_get_type(car(FlatHierarchy_get_spec(h))), SPEC);
  ASSERT_EQ(node_list_length(FlatHierarchy_get_ltlspec(h)), 1);
  EXPECT_EQ(node_get_type(car(FlatHierarchy_get_ltlspec(h))), LTLSPEC);
  FlatHierarchy_destroy(h);
  // Any other kind of property is a fault of the caller.
  PropDb_add(db, Prop_create_from_expr(child, expr("n"), Prop_Compute));
  // A new hierarchy for the failing call. That call runs in a child process, so h2 is still
  // untouched here and has to be destroyed afterwards.
  FlatHierarchy* h2 = FlatHierarchy_create(st);
  EXPECT_EXIT(kor_lix_utils_copy_prop_to_hierarchy(child, db, h2), testing::ExitedWithCode(4),
              "kor_lix_utils_copy_prop_to_hierarchy: reached invalid code");
  FlatHierarchy_destroy(h2);
}

TEST_F(KorlixSymbUtils, HierarchyConstraintsAndTheFlatModel) {
  load(FRAMEWORK_MODEL);
  auto* fh = static_cast<FlatHierarchy*>(VamorEnv_get_value(child, ENV_FLAT_HIERARCHY));
  // The copy is a new hierarchy on the same table holding the same constraint nodes, so the
  // comparisons below are by pointer.
  FlatHierarchy* copy = kor_lix_utils_copy_hierarchy_constraints(fh);
  EXPECT_EQ(FlatHierarchy_get_symb_table(copy), st);
  EXPECT_EQ(FlatHierarchy_get_init(copy), FlatHierarchy_get_init(fh));
  EXPECT_EQ(FlatHierarchy_get_invar(copy), FlatHierarchy_get_invar(fh));
  EXPECT_EQ(FlatHierarchy_get_trans(copy), FlatHierarchy_get_trans(fh));
  EXPECT_EQ(FlatHierarchy_get_input(copy), FlatHierarchy_get_input(fh));
  EXPECT_EQ(FlatHierarchy_get_assign(copy), FlatHierarchy_get_assign(fh));
  // Two empty hierarchies would pass the comparisons above with null on both sides; this shows
  // that there was something to copy.
  EXPECT_NE(FlatHierarchy_get_init(copy), nullptr);
  // Destroys the copy alone. The original belongs to the environment, which still needs it to
  // build the machine.
  FlatHierarchy_destroy(copy);

  // The machine written over all its layers (the Boolean one included),
  // with its constraints.
  ASSERT_EQ(Cmd_execute_command_line(child, "build_flat_model"), 0);
  auto* fsm = static_cast<SexpFsm*>(VamorEnv_get_value(child, ENV_SEXP_FSM));
  ASSERT_NE(fsm, nullptr);
  const std::string path = dir + "/written.smv";
  FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  kor_lix_utils_write_fsm_flat_model(fsm, out);
  // Closing the file flushes it; read earlier, the text could be cut off.
  std::fclose(out);
  std::ifstream in(path);
  // The extra parentheses around the first iterator keep the line from being read as the
  // declaration of a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The parts cover the list of layers, a declaration and one constraint of each kind: c = r as
  // INIT, n < 5 as INVAR and next(b) = !b for the transitions.
  for (const char* part : {"-- Dumped layers are: model model_bool \n\nMODULE main\n", "c : {r, g, y};",
                           "INIT\n c = r", "INVAR\n n < 5", "next(b) = !b"})
    EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
  // The assignment the machine keeps among its constraints is written as an
  // expression, and the written model reads back.
  EXPECT_FALSE(contains(text, "TRANS\n next(n) :=")) << text;
  // The written model is read into a new environment, because the child already holds the model it
  // came from.
  VamorEnv* again = kor_lix_translate_new_child_env(env, nullptr);
  for (std::string line : {"read_model -i " + path, std::string("flatten_hierarchy"), std::string("encode_variables"),
                           std::string("build_flat_model")})
    EXPECT_EQ(Cmd_execute_command_line(again, line.c_str()), 0) << line << "\n" << text;
  kor_lix_translate_destroy_child_env(again, nullptr);
}

TEST_F(KorlixSymbUtils, DomainsRuleOutImpossibleEqualities) {
  load(FRAMEWORK_MODEL);
  hash_ptr domains = new_assoc();
  // The domain narrows c to r and g. The declared type still has y, so what changes below comes
  // from the domain and not from the type.
  Set_t values = Set_add_member(Set_add_member(Set_make_empty(), expr("r")), expr("g"));
  insert_assoc(domains, name("c"), values);
  struct Case {
    const char* in;
    const char* out;
  };
  // y is outside the domain, so c = y becomes FALSE whichever side c is on. From there the
  // connectives collapse: FALSE | b is b, and !FALSE & b is b too. c = r stays because c may also
  // be g; a value inside the domain proves nothing by itself.
  const Case cases[] = {
      {"c = y", "FALSE"},
      {"y = c", "FALSE"},
      {"c = r", "c = r"},
      {"c = y | b", "b"},
      {"!(c = y) & b", "b"},
      {"n = 3", "n = 3"},  // no domain for n
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(print(kor_lix_utils_simplify_with_domains(st, domains, expr(c.in))), c.out);
  }
  // No expression gives no expression, so callers may pass an absent constraint.
  EXPECT_EQ(kor_lix_utils_simplify_with_domains(st, domains, nullptr), nullptr);
  // The test made the set and releases it itself, apart from the table that refers to it.
  Set_release(values);
  free_assoc(domains);
}

TEST_F(KorlixSymbUtils, WellFormednessConstantsAndInlining) {
  load(FRAMEWORK_MODEL);
  EXPECT_TRUE(kor_lix_utils_is_wellformed(st, expr("c = r & b"), nullptr, INVARSPEC));
  // Adding 1 to an enumeration value has no type, so the expression is refused.
  EXPECT_FALSE(kor_lix_utils_is_wellformed(st, expr("c + 1 = b"), nullptr, INVARSPEC));
  // Drops the output of the refused check.
  err.take();

  // New values become constants of the layer "model"; the type lists them.
  NodeMgr_ptr nodes = NodeMgr_get(child);
  node_ptr fresh = node_env_find_atom(child, "k9");
  // The name must be unknown beforehand, or the test below would pass without a declaration having
  // been made.
  ASSERT_FALSE(SymbTable_is_symbol_constant(st, fresh));
  // An enumeration written as a SCALAR node over the list k9, r. The first value is new and the
  // second is already a constant of the model, so both cases go through one call.
  node_ptr scalar = NodeMgr_find_node(
      nodes, SCALAR, NodeMgr_cons(nodes, fresh, NodeMgr_cons(nodes, expr("r"), nullptr)), nullptr);
  SymbType* type = kor_lix_utils_declare_constants(st, scalar);
  EXPECT_TRUE(SymbTable_is_symbol_constant(st, fresh));
  EXPECT_TRUE(SymbLayer_is_symbol_in_layer(SymbTable_get_layer(st, "model"), fresh));
  ASSERT_TRUE(SymbType_is_enum(type));
  // Both values are in the type, the new one and the one known before.
  EXPECT_EQ(node_list_length(SymbType_get_enum_type_values(type)), 2);
  // The type is handed to the caller, who destroys it.
  SymbType_destroy(type);

  // Inlining keeps the meaning (judged by the BDDs of both) and uses what it
  // learns: b = c = r never needs b later.
  for (const char* text : {"(c = r) & ((c = r) -> b)", "(n = 2) & (n + 1 = 3 -> b)", "b & (b -> c = g)", "n < 3 | b"}) {
    SCOPED_TRACE(text);
    node_ptr e = expr(text);
    // Example: in (n = 2) & (n + 1 = 3 -> b) the first part fixes n to 2, the condition becomes 3
    // = 3, and b is left as a plain conjunct.
    node_ptr inlined = kor_lix_utils_inline_expr(st, e);
    ASSERT_NE(inlined, nullptr);
    // The comparison is by meaning and not by text, so the inliner may give the result any form.
    EXPECT_TRUE(equivalent(e, inlined)) << print(inlined);
  }
}

TEST_F(KorlixSymbUtils, DeclarationsOfEveryKindAreCopiedIntoAnotherEnvironment) {
  load("MODULE M(p)\nVAR v : boolean;\nDEFINE dv := v & p;\n"
       "MODULE main\nCONSTANTS k1, k2;\n"
       "VAR b : boolean; c : {r, g}; n : 2..5; w : unsigned word[3]; s : signed word[4];\n"
       "    arr : array 1..2 of array 0..1 of boolean; m : M(b);\n"
       "FROZENVAR f : boolean;\nIVAR i : boolean;\nDEFINE d := b & f;\nMDEFINE md := [b, f];\n"
       "FUN fn : boolean * unsigned word[3] -> boolean;\n");
  VamorEnv* other = kor_lix_translate_new_child_env(env, nullptr);
  SymbTable* dst = SymbTable_from_env(other);
  SymbLayer* layer = SymbTable_create_layer(dst, "copy", INSERT_LOW);
  // A name the destination has already keeps its own declaration.
  SymbLayer_declare_constant(layer, e2e_port_expr(child, other, name("b")));
  // Copies the symbols of the source table into one layer of the destination. It must come after
  // the clashing constant b is declared there, since that case needs the name taken first.
  e2e_declare_all_symbols(st, dst, layer);
  // Names the first matching kind. The order of the tests decides for a symbol that matches more
  // than one, and using the same function on both tables keeps the comparison fair.
  auto kind = [](SymbTable* t, node_ptr x) {
    return std::string(SymbTable_is_symbol_define(t, x)            ? "define"
                       : SymbTable_is_symbol_constant(t, x)        ? "constant"
                       : SymbTable_is_symbol_frozen_var(t, x)      ? "frozen"
                       : SymbTable_is_symbol_state_var(t, x)       ? "state"
                       : SymbTable_is_symbol_input_var(t, x)       ? "input"
                       : SymbTable_is_symbol_function(t, x)        ? "function"
                       : SymbTable_is_symbol_parameter(t, x)       ? "parameter"
                       : SymbTable_is_symbol_array_define(t, x)    ? "array define"
                       : SymbTable_is_symbol_variable_array(t, x)  ? "variable array"
                                                                   : "none");
  };
  // The text of a type, the same in both environments when it was copied
  // faithfully.
  std::function<std::string(SymbType*)> type_text = [&](SymbType* t) -> std::string {
    // Starts with the type's tag, so two types of different families differ at once; the lines
    // below add what the tag does not tell.
    std::string out = std::to_string(static_cast<int>(SymbType_get_tag(t)));
    if (SymbType_is_word(t)) out += "w" + std::to_string(SymbType_get_word_width(t));
    // Calls itself for the element type, so a nested array is described to the bottom: for arr the
    // bounds [1..2], then [0..1], then the tag of a Boolean.
    if (SymbType_get_tag(t) == SYMB_TYPE_ARRAY)
      out += "[" + std::to_string(SymbType_get_array_lower_bound(t)) + ".." +
             std::to_string(SymbType_get_array_upper_bound(t)) + "]" + type_text(SymbType_get_array_subtype(t));
    // Enumeration values are compared by their text and in order, because the two environments
    // hold different nodes for them.
    if (SymbType_is_enum(t))
      for (node_ptr l = SymbType_get_enum_type_values(t); l != nullptr; l = cdr(l)) out += " " + print(car(l));
    return out;
  };
  // Collects the kinds met on the way, so that a walk over too few symbols cannot pass as a
  // success.
  std::set<std::string> kinds;
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_ALL) {
    node_ptr x = SymbTable_iter_get_symbol(st, &iter);
    // The counterpart of the symbol in the other environment; the destination table must be asked
    // with this node and not with x.
    node_ptr y = e2e_port_expr(child, other, x);
    const std::string text = print(x);
    SCOPED_TRACE(text);
    ASSERT_TRUE(SymbTable_is_symbol_declared(dst, y));
    // b was declared as a constant beforehand and must still be one, so comparing it with the
    // source's state variable makes no sense. The kind "state" is still collected from the other
    // variables.
    if (text == "b") {
      EXPECT_EQ(kind(dst, y), "constant");
      continue;
    }
    EXPECT_EQ(kind(dst, y), kind(st, x));
    kinds.insert(kind(st, x));
    if (SymbTable_is_symbol_var(st, x)) {
      EXPECT_EQ(type_text(SymbTable_get_var_type(dst, y)), type_text(SymbTable_get_var_type(st, x)));
    } else if (SymbTable_is_symbol_variable_array(st, x)) {
      // An array of variables has a type function of its own; its elements are compared as
      // variables when the walk reaches them.
      EXPECT_EQ(type_text(SymbTable_get_variable_array_type(dst, y)),
                type_text(SymbTable_get_variable_array_type(st, x)));
    } else if (SymbTable_is_symbol_define(st, x)) {
      // The copied body must be the node that porting the source body gives, so names inside it
      // refer to the destination's symbols.
      EXPECT_EQ(SymbTable_get_define_body(dst, y), e2e_port_expr(child, other, SymbTable_get_define_body(st, x)));
      EXPECT_EQ(SymbTable_get_define_context(dst, y), e2e_port_expr(child, other, SymbTable_get_define_context(st, x)));
    } else if (SymbTable_is_symbol_function(st, x)) {
      NFunction_ptr a = SymbTable_get_function_type(st, x);
      NFunction_ptr b = SymbTable_get_function_type(dst, y);
      // Functions are compared by the number of arguments and the full text of the return type.
      EXPECT_EQ(NodeList_get_length(NFunction_get_args(b)), NodeList_get_length(NFunction_get_args(a)));
      EXPECT_EQ(type_text(NFunction_get_return_type(b)), type_text(NFunction_get_return_type(a)));
    }
  }
  // Every kind the model declares was met.
  for (const char* k : {"define", "constant", "frozen", "state", "input", "function", "parameter", "array define",
                        "variable array"})
    EXPECT_EQ(kinds.count(k), 1u) << k;
  // A continuous variable has no counterpart in a discrete environment.
  SymbType* continuous = SymbType_create(child, SYMB_TYPE_CONTINUOUS, nullptr);
  EXPECT_EXIT(e2e_port_type(child, other, continuous), testing::ExitedWithCode(4), "e2e_port_type: reached invalid code");
  SymbType_destroy(continuous);
  // Layers: copied by name with their symbols, a skipped layer left out.
  VamorEnv* third = kor_lix_translate_new_child_env(env, nullptr);
  SymbTable* t3 = SymbTable_from_env(third);
  // The layers to skip are given as names, nodes of the source environment.
  Set_t skip = Set_add_member(Set_make_empty(), node_env_find_atom(child, "model_bool"));
  e2e_copy_layers(st, t3, skip, nullptr, false);
  EXPECT_TRUE(SymbTable_has_layer(t3, "model"));
  EXPECT_FALSE(SymbTable_has_layer(t3, "model_bool"));
  // Declarations come along with the layer: n is a state variable in the new table without being
  // declared there by hand.
  EXPECT_TRUE(SymbTable_is_symbol_state_var(t3, e2e_port_expr(child, third, name("n"))));
  Set_release(skip);
  kor_lix_translate_destroy_child_env(third, nullptr);
  kor_lix_translate_destroy_child_env(other, nullptr);
}

TEST_F(KorlixSymbUtils, BddsCopiedBetweenEnvironmentsKeepTheirMeaning) {
  // The same variables declared in opposite orders: the two encoders order
  // (and number) them differently.
  load(FRAMEWORK_MODEL);
  VamorEnv* other = kor_lix_translate_new_child_env(env, nullptr);
  // The variables of the shared model in reverse order. Constraints are left out, since just the
  // encodings are compared.
  const std::string path = write_file("g.smv",
                                      "MODULE main\n"
                                      "VAR arr : array 2..4 of array 0..1 of boolean; w : unsigned word[3];\n"
                                      "    n : 0..5; c : {r, g, y}; b : boolean;\n");
  for (std::string line : {"read_model -i " + path, std::string("flatten_hierarchy"), std::string("encode_variables")})
    ASSERT_EQ(Cmd_execute_command_line(other, line.c_str()), 0) << line;
  // Each environment has its own encoder and its own BDD manager; a BDD must be held and compared
  // with the manager it belongs to.
  auto* dst_enc = static_cast<BddEnc*>(VamorEnv_get_value(other, ENV_BDD_ENCODER));
  DdManager* src_dd = BddEnc_get_dd_manager(bdd_enc());
  DdManager* dst_dd = BddEnc_get_dd_manager(dst_enc);
  // The formulas reach variables of each declared type, and TRUE and b & !b give the two constant
  // BDDs. The xor depends on its three parts at once, so a variable carried to the wrong place
  // would change the result.
  for (const char* text : {"b", "(b & !arr[2][1]) | c = y", "n = 3 | (n = 5 & b)", "w > 0ud3_4 & c != g", "TRUE",
                           "b & !b", "arr[4][0] xor arr[3][1] xor (n < 2)"}) {
    SCOPED_TRACE(text);
    node_ptr e = expr(text);
    BddRef src(src_dd, BddEnc_expr_to_bdd(bdd_enc(), e, nullptr));
    // The ported BDD lives in the destination's manager, so it is wrapped with dst_dd although it
    // was made from a source BDD.
    BddRef ported(dst_dd, e2e_port_bdd(child, other, src.get()));
    // The destination's own BDD of the same formula.
    BddRef direct(dst_dd, BddEnc_expr_to_bdd(dst_enc, e2e_port_expr(child, other, e), nullptr));
    // Equal functions share one node in a manager, so this says that porting the BDD and porting
    // the formula lead to the same function, whatever the two variable orders are.
    EXPECT_TRUE(ported == direct);
    // and as many states satisfy it on both sides
    EXPECT_EQ(BddEnc_count_states_of_bdd(bdd_enc(), src.get()), BddEnc_count_states_of_bdd(dst_enc, ported.get()));
  }
  kor_lix_translate_destroy_child_env(other, nullptr);
}

}  // namespace
