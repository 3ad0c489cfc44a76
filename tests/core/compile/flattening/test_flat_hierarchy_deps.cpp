// The flat hierarchy's per-variable constraints and merging, and the
// dependency walkers' filters.
#include "core/compile/flattening/flatten_fixture.h"

namespace {

class FlatHierarchyDeps : public FlattenTest {
 protected:
  node_ptr flat(const std::string& text) { return Compile_FlattenExpr(st(), expr(text), nullptr); }
  std::string deps(const std::string& text, int filter, bool preserve = false) {
    Set_t s = Compile_get_expression_dependencies_by_kind(st(), expr(text), nullptr, filter, preserve);
    std::string r = print_set(s);
    Set_release(s);
    return r;
  }
  node_ptr form(int kind, const char* v) { return NodeMgr_find_node(nodes(), kind, var(v), nullptr); }
};

const char* const kModel =
    "MODULE main\nVAR x : 0..3; y : 0..3; s : boolean; a : array 0..2 of boolean;\n"
    "IVAR i : boolean;\nFROZENVAR f : boolean;\n"
    "DEFINE d := x + y; dd := d + 1;\n"
    "INIT x = 0 & y = 1 & x = y\nINVAR TRUE & FALSE\nTRANS next(x) = x + 1\n";

TEST_F(FlatHierarchyDeps, ConstraintsAreRecordedPerVariableForm) {
  OptsHandler_set_bool_option_value(opts, "disable_syntactic_checks", true);
  ASSERT_TRUE(compile(kModel)) << err.take();
  FlatHierarchy* h = fh();
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(SMALLINIT, "x"))), "(x = 0 & x = y)");
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(SMALLINIT, "y"))), "(y = 1 & x = y)");
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(NEXT, "x"))), "next(x) = x + 1");
  // TRUE is skipped, FALSE kept as a constant INVAR constraint.
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains_by_kind(h, INVAR)), "FALSE");
  // Conjoining a new constraint makes the next lookup compute them again.
  FlatHierarchy_add_trans(h, flat("next(y) = y"));
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(NEXT, "y"))), "next(y) = y");
}

// Clearing the per-variable table makes the next look-up compute it again,
// as conjoining a new constraint does: the table is never read empty.
TEST_F(FlatHierarchyDeps, ClearedConstraintsAreComputedAgain) {
  OptsHandler_set_bool_option_value(opts, "disable_syntactic_checks", true);
  ASSERT_TRUE(compile(kModel)) << err.take();
  FlatHierarchy* h = fh();
  ASSERT_EQ(print(FlatHierarchy_lookup_constrains(h, form(NEXT, "x"))), "next(x) = x + 1");
  FlatHierarchy_clear_var_constraints(h);
  EXPECT_TRUE(FlatHierarchy_has_var_entries(h));
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(SMALLINIT, "x"))), "(x = 0 & x = y)");
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(NEXT, "x"))), "next(x) = x + 1");
  // Cleared and computed at once, as the hybrid flattener does.
  FlatHierarchy_clear_var_constraints(h);
  FlatHierarchy_calculate_vars_constrains(h);
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains(h, form(SMALLINIT, "y"))), "(y = 1 & x = y)");
  EXPECT_EQ(print(FlatHierarchy_lookup_constrains_by_kind(h, INVAR)), "FALSE");
}

TEST_F(FlatHierarchyDeps, MergingJoinsAssignmentsOfOneProcess) {
  ASSERT_TRUE(compile(kModel)) << err.take();
  FlatHierarchy* a = FlatHierarchy_create(st());
  FlatHierarchy* b = FlatHierarchy_create(st());
  node_ptr p = var("p");
  node_ptr e1 = flat("next(x) = 1");
  node_ptr e2 = flat("next(y) = 2");
  FlatHierarchy_set_assign(a, NodeMgr_cons(nodes(), NodeMgr_cons(nodes(), p, e1), nullptr));
  FlatHierarchy_set_assign(b, NodeMgr_cons(nodes(), NodeMgr_cons(nodes(), p, e2), nullptr));
  FlatHierarchy_add_property_name(b, var("prop"));
  FlatHierarchy_mergeinto(a, b);
  node_ptr list = FlatHierarchy_get_assign(a);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(cdr(list), nullptr);
  EXPECT_EQ(print(cdr(car(list))), "(next(x) = 1 & next(y) = 2)");
  EXPECT_FALSE(FlatHierarchy_add_property_name(a, var("prop")));
  FlatHierarchy_destroy(a);
  FlatHierarchy_destroy(b);
}

TEST_F(FlatHierarchyDeps, OrderedVariablesPutDependenciesFirst) {
  ASSERT_TRUE(compile("MODULE main\nVAR a : boolean; b : boolean; c : boolean;\n"
                      "ASSIGN next(a) := b; b := c;\n"))
      << err.take();
  NodeList_ptr order = FlatHierarchy_get_ordered_vars(fh(), nullptr);
  std::vector<std::string> names;
  for (ListIter_ptr it = NodeList_first_iter(order); !NodeListIter_is_end(it); it = NodeListIter_next(it))
    names.push_back(print(NodeList_elem_at(order, it)));
  NodeList_destroy(order);
  auto pos = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
  EXPECT_LT(pos("c"), pos("b"));
  EXPECT_LT(pos("b"), pos("next(a)"));
}

TEST_F(FlatHierarchyDeps, DependencyFilters) {
  OptsHandler_set_bool_option_value(opts, "disable_syntactic_checks", true);
  ASSERT_TRUE(compile(kModel)) << err.take();
  struct Case {
    const char* text;
    int filter;
    bool preserve;
    const char* expected;
  } cases[] = {
      {"next(x)", DEP_FILTER_NEXT, false, "{x}"},
      {"next(x)", DEP_FILTER_CURRENT, false, "{}"},
      {"x", DEP_FILTER_NEXT, false, "{}"},
      {"next(i)", DEP_FILTER_CURRENT | DEP_FILTER_INPUT, true, "{i}"},
      {"next(x) & s", DEP_FILTER_ALL_VARS, true, "{next(x), s}"},
      {"d", DEP_FILTER_ALL_VARS | DEP_FILTER_DEFINES, false, "{x, y, d}"},
      {"dd", DEP_FILTER_ALL_VARS, false, "{x, y}"},
      {"a[x]", DEP_FILTER_ALL_VARS, false, "{a[0], a[1], a[2], x}"},
      {"toint(s)", DEP_FILTER_ALL_VARS, false, "{}"},
      {"case s : x; TRUE : y; esac", DEP_FILTER_ALL_VARS, false, "{s, x, y}"},
      {"f & i", DEP_FILTER_FROZEN, false, "{f}"},
  };
  for (const Case& c : cases) EXPECT_EQ(deps(c.text, c.filter, c.preserve), c.expected) << c.text;
  // Asked twice, the answer is the same (the second from the memo).
  EXPECT_EQ(deps("dd", DEP_FILTER_ALL_VARS), "{x, y}");
}

/* The memo keeps a formula asked without a context under the formula
   itself, so CONTEXT(m, e) asked without one and e asked in context m share
   an entry: both mean e inside m. Asked in either order, each gets the
   variables of its own instance, and another filter does not take the
   entry of the first. */
TEST_F(FlatHierarchyDeps, AFormulaInAContextAndItsContextNodeAgree) {
  ASSERT_TRUE(compile("MODULE M\nVAR v : boolean; w : boolean;\nDEFINE e := v & w;\n"
                      "MODULE main\nVAR m : M; n : M;\n"))
      << err.take();
  auto body = [&](const char* text) {
    node_ptr x = expr(text);
    return node_get_type(x) == CONTEXT ? cdr(x) : x;
  };
  auto ask = [&](node_ptr f, node_ptr context, int filter) {
    Set_t s = Compile_get_expression_dependencies_by_kind(st(), f, context, filter, false);
    std::string r = print_set(s);
    Set_release(s);
    return r;
  };
  auto in = [&](const char* instance, node_ptr f) { return NodeMgr_find_node(nodes(), CONTEXT, var(instance), f); };
  const int all = DEP_FILTER_ALL_VARS, with_defines = DEP_FILTER_ALL_VARS | DEP_FILTER_DEFINES;
  node_ptr e = body("e"), v = body("v");
  EXPECT_EQ(ask(in("m", e), nullptr, all), "{m.v, m.w}");
  EXPECT_EQ(ask(e, var("m"), all), "{m.v, m.w}");
  EXPECT_EQ(ask(e, var("n"), all), "{n.v, n.w}");
  EXPECT_EQ(ask(in("n", e), nullptr, all), "{n.v, n.w}");
  EXPECT_EQ(ask(v, var("n"), all), "{n.v}");
  EXPECT_EQ(ask(in("n", v), nullptr, all), "{n.v}");
  EXPECT_EQ(ask(in("m", e), nullptr, with_defines), "{m.v, m.w, m.e}");
  EXPECT_EQ(ask(e, var("m"), with_defines), "{m.v, m.w, m.e}");
  EXPECT_EQ(ask(in("m", e), nullptr, all), "{m.v, m.w}");
  EXPECT_EQ(ask(in("m", e), nullptr, DEP_FILTER_NEXT), "{}");
}

/* Trees of & and |: the members in the order of their first occurrence,
   left to right; a prefix or operand met before is taken from the memo; a
   term shared at every level (2^60 paths) and a 200,000-long chain each
   answer at once and without running out of stack. */
TEST_F(FlatHierarchyDeps, ConjunctionTreesAsOneList) {
  OptsHandler_set_bool_option_value(opts, "disable_syntactic_checks", true);
  ASSERT_TRUE(compile(kModel)) << err.take();
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"s & (x = 1 & (y = 2 | s))", "{s, x, y}"},
      {"(y = 1 & x = 2) & (s & y = 3)", "{y, x, s}"},
      {"(next(x) = 1 | (s | f)) | i", "{x, s, f, i}"},
      {"d = 1 & (s | dd = 2) & x = 0", "{x, y, s}"},
      {"(s & x = 1) | (s & x = 1) | y = 0", "{s, x, y}"},
  };
  for (const Case& c : cases) EXPECT_EQ(deps(c.text, DEP_FILTER_ALL_VARS), c.expected) << c.text;
  // A prefix asked alone first comes from the memo inside the longer chain.
  EXPECT_EQ(deps("y = 1 & s", DEP_FILTER_ALL_VARS), "{y, s}");
  EXPECT_EQ(deps("(y = 1 & s) & x = 2", DEP_FILTER_ALL_VARS), "{y, s, x}");

  node_ptr shared = flat("x = 1 | s");
  for (int i = 0; i < 60; ++i) shared = NodeMgr_find_node(nodes(), AND, shared, shared);
  Set_t s = Compile_get_expression_dependencies_by_kind(st(), shared, nullptr, DEP_FILTER_ALL_VARS, false);
  EXPECT_EQ(print_set(s), "{x, s}");
  Set_release(s);

  node_ptr chain = flat("y = 0");
  node_ptr link = flat("x = 1");
  for (int i = 0; i < 200000; ++i) {
    node_ptr operand = i == 100000 ? flat("s") : link;
    chain = i % 2 == 0 ? NodeMgr_find_node(nodes(), AND, operand, chain) : NodeMgr_find_node(nodes(), AND, chain, operand);
  }
  s = Compile_get_expression_dependencies_by_kind(st(), chain, nullptr, DEP_FILTER_ALL_VARS, false);
  EXPECT_EQ(print_set(s), "{x, s, y}");
  Set_release(s);
}

TEST_F(FlatHierarchyDeps, ExpressionsParsedFromText) {
  ASSERT_TRUE(compile("MODULE main\nVAR x : 0..3; b : boolean;\n")) << err.take();
  EXPECT_EQ(print(Compile_parse_next_expression(env, st(), "next(x) = x")), "next(x) = x");
  EXPECT_EQ(print(Compile_parse_simple_expression(env, st(), nullptr)), "TRUE");
  EXPECT_EQ(Compile_parse_simple_expression(env, st(), "next(x) = x"), nullptr);
  EXPECT_NE(err.take().find("Parsing error: formula must be \"simple expression\".\n"), std::string::npos);
  EXPECT_EQ(Compile_parse_next_expression(env, st(), "b + x"), nullptr);
  EXPECT_NE(err.take().find("Type System Violation\n"), std::string::npos);
  // The flat model passes its own type check; an ill-typed constraint does not.
  EXPECT_TRUE(ErrorMgr_protect(errmgr(), [&] { FlatHierarchy_type_check(fh()); }));
  FlatHierarchy_add_invar(fh(), NodeMgr_find_node(nodes(), PLUS, var("b"), var("x")));
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { FlatHierarchy_type_check(fh()); }));
  EXPECT_NE(err.take().find("Type System Violation"), std::string::npos);
}

}  // namespace
