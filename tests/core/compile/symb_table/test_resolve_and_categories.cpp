// Name resolution (returned by value, so nested resolutions cannot
// overwrite each other), symbol categories and their memo across removal
// and redeclaration, and the derived queries over variable arrays and
// variable types.
#include "core/compile/compile.h"
#include "core/compile/compile_fixture.h"

namespace {

class ResolveTest : public CompileTest {
 protected:
  void SetUp() override {
    CompileTest::SetUp();
    l = SymbTable_create_layer(st, "model", INSERT_DEFAULT);
    SymbLayer_declare_constant(l, atom("on"));
    SymbLayer_declare_state_var(l, name("y"), boolean());
    SymbLayer_declare_input_var(l, name("inp"), boolean());
    SymbLayer_declare_frozen_var(l, name("fz"), integer());
    SymbLayer_declare_state_var(l, name("m.x"), boolean());
    SymbLayer_declare_state_var(l, name("m.on"), boolean());
    SymbLayer_declare_parameter(l, name("m.p"), nullptr, expr("y"));
    SymbLayer_declare_parameter(l, name("m.n.q"), name("m"), expr("p"));  // a chain of parameters
    SymbLayer_declare_variable_array(l, name("a"), SymbType_create_array(boolean(), -1, 1));
    for (int k = -1; k <= 1; ++k) SymbLayer_declare_input_var(l, name("a[" + std::to_string(k) + "]"), boolean());
  }
  std::string resolve(const std::string& text, const std::string& context, std::string* flags = nullptr) {
    ResolvedSymbol rs = SymbTable_resolve_symbol(st, expr(text), context.empty() ? nullptr : name(context));
    if (flags != nullptr) {
      *flags = "";
      if (ResolvedSymbol_is_var(&rs)) *flags += "var ";
      if (ResolvedSymbol_is_define(&rs)) *flags += "define ";
      if (ResolvedSymbol_is_parameter(&rs)) *flags += "param ";
      if (ResolvedSymbol_is_constant(&rs)) *flags += "constant ";
      if (ResolvedSymbol_is_variable_array(&rs)) *flags += "vararray ";
      if (ResolvedSymbol_is_undefined(&rs)) *flags += "undefined ";
      if (ResolvedSymbol_is_ambiguous(&rs)) *flags += "ambiguous ";
    }
    return rs.resolved_name == nullptr ? "nil" : print(rs.resolved_name);
  }
  SymbLayer_ptr l = nullptr;
};

TEST_F(ResolveTest, ResolutionCases) {
  const struct {
    const char* text;
    const char* context;
    const char* resolved;
    const char* flags;
  } rows[] = {
      {"x", "m", "m.x", "var "},
      {"self.x", "m", "m.x", "var "},
      {"m.x", "", "m.x", "var "},
      {"p", "m", "m.p", "param "},
      {"on", "", "on", "constant "},
      {"on", "m", "on", "var constant ambiguous "},  // m.on and the constant on
      {"a", "", "a", "vararray "},
      {"a[-1]", "", "a[-1]", "var "},
      {"y", "m", "m.y", "undefined "},
      {"x + 1", "m", "nil", "undefined "},
  };
  for (const auto& row : rows) {
    std::string flags;
    EXPECT_EQ(resolve(row.text, row.context, &flags), row.resolved) << row.text;
    EXPECT_EQ(flags, row.flags) << row.text;
  }
  // A parameter's actual is read in the instance that passed it, and a chain
  // of parameters is followed to its end: q.z would be y.z.
  EXPECT_EQ(resolve("q.z", "m.n"), "y.z");
  ResolvedSymbol ambiguous = SymbTable_resolve_symbol(st, expr("on"), name("m"));
  char* text = ResolvedSymbol_sprint_error(&ambiguous, printer);
  EXPECT_STREQ(text, "Symbol \"on\" is ambiguous in \"m\"");
  free(text);
  ResolvedSymbol undefined = SymbTable_resolve_symbol(st, expr("y"), name("m"));
  text = ResolvedSymbol_sprint_error(&undefined, printer);
  EXPECT_STREQ(text, "\"m.y\" undefined");
  free(text);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { ResolvedSymbol_throw_error(&undefined, env); }));
  EXPECT_NE(err.take().find("\"m.y\" undefined"), std::string::npos);
}

/* A resolution made while another one's result is still in use (as the
   type checker does when a parameter's actual is typed) leaves the first
   result as it was. */
TEST_F(ResolveTest, NestedResolutionsDoNotOverwriteEachOther) {
  ResolvedSymbol outer = SymbTable_resolve_symbol(st, expr("p"), name("m"));
  ASSERT_TRUE(ResolvedSymbol_is_parameter(&outer));
  node_ptr actual = SymbTable_get_flatten_actual_parameter(st, ResolvedSymbol_get_resolved_name(&outer));
  ResolvedSymbol inner = SymbTable_resolve_symbol(st, actual, nullptr);
  EXPECT_TRUE(ResolvedSymbol_is_var(&inner));
  EXPECT_EQ(print(ResolvedSymbol_get_resolved_name(&inner)), "y");
  EXPECT_TRUE(ResolvedSymbol_is_parameter(&outer));
  EXPECT_FALSE(ResolvedSymbol_is_var(&outer));
  EXPECT_EQ(print(ResolvedSymbol_get_resolved_name(&outer)), "m.p");
}

TEST_F(ResolveTest, CategoriesOfSymbolsAndDefines) {
  SymbLayer_declare_define(l, name("ds"), nullptr, expr("y & fz > 0"));
  SymbLayer_declare_define(l, name("di"), nullptr, expr("!inp"));
  SymbLayer_declare_define(l, name("dsi"), nullptr, expr("y & inp"));
  SymbLayer_declare_define(l, name("dc"), nullptr, expr("3 + 4"));
  SymbLayer_declare_define(l, name("dn"), nullptr, expr("next(y)"));
  SymbLayer_declare_define(l, name("dsn"), nullptr, expr("ds -> next(y)"));
  SymbLayer_declare_define(l, name("dall"), nullptr, expr("dsi & dn"));
  const struct {
    const char* name;
    const char* category;
  } rows[] = {
      {"on", "constant"},           {"y", "state variable"},        {"inp", "input variable"},
      {"fz", "frozen variable"},    {"ds", "state define"},         {"di", "input define"},
      {"dsi", "state input define"}, {"dc", "constant"},             {"dn", "next define"},
      {"dsn", "state next define"}, {"dall", "state input next define"}, {"a", "variable array"},
      {"m.p", "invalid"},           {"nothing", "invalid"},
  };
  for (const auto& row : rows) {
    node_ptr n = std::string(row.name) == "on" ? atom("on") : name(row.name);
    EXPECT_STREQ(SymbTable_sprint_category(st, n), row.category) << row.name;
  }
  array_t* layers = array_alloc(char*, 1);
  array_insert_last(const char*, layers, "model");
  NodeList_ptr state = SymbTable_get_layers_state_symbols(st, layers);
  std::string names;
  for (ListIter_ptr it = NodeList_first_iter(state); !NodeListIter_is_end(it); it = NodeListIter_next(it))
    names += print(NodeList_elem_at(state, it)) + " ";
  EXPECT_EQ(names, "y fz m.x m.on ds dc dsn ");
  NodeList_destroy(state);
  array_free(layers);
}

/* A DEFINE removed and declared again is classified afresh, and so is every
   DEFINE that depended on what was removed. */
TEST_F(ResolveTest, CategoryMemoFollowsRedeclaration) {
  SymbLayer_declare_define(l, name("d"), nullptr, expr("y"));
  SymbLayer_declare_define(l, name("e"), nullptr, expr("!d"));
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("d")), SYMBOL_STATE_DEFINE);
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("e")), SYMBOL_STATE_DEFINE);
  SymbLayer_remove_define(l, name("d"));
  SymbLayer_declare_define(l, name("d"), nullptr, expr("inp"));
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("d")), SYMBOL_INPUT_DEFINE);
  // e's flattened body is memoised with its record, but e's category is not
  // kept beyond a removal: its body refers to d, which changed.
  SymbLayer_remove_define(l, name("e"));
  SymbLayer_declare_define(l, name("e"), nullptr, expr("!d"));
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("e")), SYMBOL_INPUT_DEFINE);
}

/* A circular DEFINE is reported each time it is classified, and leaves no
   mark behind that would make a later, sound DEFINE look circular. */
TEST_F(ResolveTest, CircularDefinesAreReportedAndLeaveNoMark) {
  SymbLayer_declare_define(l, name("p1"), nullptr, expr("y & p2"));
  SymbLayer_declare_define(l, name("p2"), nullptr, expr("!p1"));
  SymbLayer_declare_define(l, name("ok"), nullptr, expr("y | ok2"));
  SymbLayer_declare_define(l, name("ok2"), nullptr, expr("fz > 0"));
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { SymbTable_get_symbol_category(st, name("p1")); }));
    EXPECT_NE(err.take().find("recursively defined: "), std::string::npos);
  }
  EXPECT_EQ(SymbTable_get_symbol_category(st, name("ok")), SYMBOL_STATE_DEFINE);
  EXPECT_EQ(err.take(), "");
}

TEST_F(ResolveTest, VariableArraysAndTypeQueries) {
  EXPECT_EQ(print(SymbTable_get_variable_array_first_element(st, name("a"))), "a[-1]");
  EXPECT_EQ(print(SymbTable_get_variable_array_last_element(st, name("a"))), "a[1]");
  EXPECT_TRUE(SymbTable_is_input_variable_array(st, name("a")));
  EXPECT_FALSE(SymbTable_is_state_variable_array(st, name("a")));
  EXPECT_TRUE(SymbTable_is_array_access_in_range(st, name("a[1]")));
  EXPECT_TRUE(SymbTable_is_array_access_out_of_range(st, name("a[2]")));
  EXPECT_EQ(SymbTable_get_array_access_base(st, name("a[0]")), name("a"));
  EXPECT_TRUE(SymbTable_is_symbol_bool_var(st, name("y")));
  EXPECT_FALSE(SymbTable_is_var_finite(st, name("fz")));
  EXPECT_TRUE(SymbTable_contains_infinite_precision_vars(st));
  EXPECT_FALSE(SymbTable_contains_word_vars(st));
  SymbLayer_declare_state_var(l, name("w"), uword(3));
  EXPECT_TRUE(SymbTable_contains_word_vars(st));
  Set_t tags = SymbTable_get_var_type_tags(st);
  EXPECT_EQ(Set_get_size(tags), 3);  // boolean, integer, word
  Set_release(tags);
}

// The join of a context and a name as the parser wrote it (nodes of their
// own, not shared) is the shared flat name, and it leaves no other shared
// node behind: only a name never seen before adds its atom and its DOT node.
TEST_F(ResolveTest, JoinsOfWrittenNamesAddOnlyTheirFlatName) {
  auto written_atom = [&](const char* text) { return NodeMgr_new_node(nodemgr, ATOM, atom(text)->left, nullptr); };
  node_ptr m = name("m");
  node_ptr written_m = NodeMgr_new_node(nodemgr, DOT, nullptr, written_atom("m"));
  struct Case {
    node_ptr context, name;
  };
  for (const Case& c : {Case{m, written_atom("x")}, Case{written_m, written_atom("x")},
                        Case{m, NodeMgr_new_node(nodemgr, DOT, nullptr, written_atom("x"))},
                        Case{written_m, NodeMgr_new_node(nodemgr, DOT, nullptr, written_atom("x"))}}) {
    const uint64_t before = nodemgr->shared_count();
    EXPECT_EQ(Compile_ConcatContexts(env, c.context, c.name), name("m.x"));
    EXPECT_EQ(nodemgr->shared_count(), before);
  }
  const uint64_t before = nodemgr->shared_count();
  node_ptr fresh = Compile_ConcatContexts(env, written_m, written_atom("never_seen"));
  EXPECT_EQ(nodemgr->shared_count(), before + 2);
  EXPECT_EQ(fresh, name("m.never_seen"));
  EXPECT_EQ(Compile_ConcatContexts(env, nullptr, NodeMgr_new_node(nodemgr, NUMBER, NODE_FROM_INT(3), nullptr)),
            find(DOT, nullptr, number(3)));
}

}  // namespace
