// Module-instance hierarchy nodes: members, assignment records, children
// order, searches, contexts and copies.
#include "core/compile/flattening/flatten_fixture.h"
#include "core/hrc/HrcNode.h"

namespace {

// Exercises hierarchy nodes in two ways: most tests build small trees by hand with the helpers
// below, and the last two compile a model and look at the tree the compiler left in the
// environment. Hand-built nodes belong to the test and are released one by one or, once linked to
// a parent, through HrcNode_destroy_recur on the root. The compiled tree stays with the
// environment. Names are atoms, so many checks compare pointers and the others compare printed
// text.
class HrcNodeTest : public FlattenTest {
 protected:
  // Makes an unattached node. A null instance name stands for the top of a tree, which no parent
  // instantiates; the caller must destroy the node or link it under a parent.
  HrcNode_ptr node(const char* module, const char* instance) {
    HrcNode_ptr n = HrcNode_create(env);
    HrcNode_set_name(n, atom(module));
    HrcNode_set_instance_name(n, instance != nullptr ? atom(instance) : nullptr);
    return n;
  }
  node_ptr assign(const char* v, node_ptr rhs) { return NodeMgr_new_node(nodes(), ASSIGN, atom(v), rhs); }
  // Returns the instance names in the order of the child list, without sorting, so that the tests
  // can check that order.
  std::vector<std::string> child_names(HrcNode_ptr n) {
    std::vector<std::string> names;
    for (SlistIter it = Slist_first_iter(HrcNode_get_child_hrc_nodes(n)); !SlistIter_is_end(it);
         it = SlistIter_next(it))
      names.push_back(print(HrcNode_get_instance_name(static_cast<HrcNode_ptr>(SlistIter_element(it)))));
    return names;
  }
};

TEST_F(HrcNodeTest, FreshNodeIsEmpty) {
  HrcNode_ptr n = HrcNode_create(env);
  EXPECT_EQ(HrcNode_get_symbols_num(n), 0);
  EXPECT_EQ(HrcNode_get_variables_num(n), 0);
  EXPECT_TRUE(OlistIter_is_end(HrcNode_get_state_variables(n)));
  EXPECT_TRUE(OlistIter_is_end(HrcNode_get_ltl_properties(n)));
  // With neither children nor parent, a node is a leaf and a root at once.
  EXPECT_TRUE(HrcNode_is_leaf(n));
  EXPECT_TRUE(HrcNode_is_root(n));
  EXPECT_EQ(HrcNode_get_context(n), nullptr);
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, AssignmentRecordsAllowInitWithNextButNothingMore) {
  HrcNode_ptr n = node("main", nullptr);
  // Asking does not record anything: the answer changes only when an assignment is added or
  // replaced.
  EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("x"), SMALLINIT));
  HrcNode_add_init_assign_expr(n, assign("x", number(0)));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("x"), SMALLINIT));
  EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("x"), NEXT));
  HrcNode_add_next_assign_expr(n, assign("x", number(1)));
  // x now has init and next. An invariant assignment would clash with both, and a second next with
  // the first.
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("x"), INVAR));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("x"), NEXT));
  // Dropping the next assignments leaves init alone: next may come again.
  HrcNode_replace_next_assign_exprs(n, Olist_create());
  EXPECT_TRUE(HrcNode_can_declare_assign(n, atom("x"), NEXT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("x"), SMALLINIT));
  // An invariant assignment excludes every other.
  HrcNode_add_invar_assign_expr(n, assign("y", number(2)));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("y"), NEXT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("y"), SMALLINIT));
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, ListsFilledOrNotCopyAndEmptyAlike) {
  // Lists are made on their first element: a node with a few filled lists
  // and a copy of it keep their own cells, and the lists never filled read
  // as empty in both, through every way of reading or emptying them.
  HrcNode_ptr n = node("m", "i");
  HrcNode_add_state_variable(n, NodeMgr_cons(nodes(), atom("v"), nullptr));
  HrcNode_add_define(n, NodeMgr_cons(nodes(), atom("d"), atom("v")));
  HrcNode_add_trans_expr(n, atom("v"));
  HrcNode_add_next_assign_expr(n, assign("v", atom("d")));
  HrcNode_ptr copy = HrcNode_copy(n);
  for (HrcNode_ptr h : {n, copy}) {
    // The two symbols are the variable v and the define d; the trans expression and the assignment
    // do not count.
    EXPECT_EQ(HrcNode_get_symbols_num(h), 2);
    EXPECT_EQ(HrcNode_get_state_variables_num(h), 1);
    EXPECT_EQ(HrcNode_get_input_variables_num(h), 0);
    EXPECT_TRUE(OlistIter_is_end(HrcNode_get_init_exprs(h)));
    EXPECT_TRUE(OlistIter_is_end(HrcNode_get_compassion_exprs(h)));
    EXPECT_FALSE(OlistIter_is_end(HrcNode_get_trans_exprs(h)));
    EXPECT_FALSE(HrcNode_can_declare_assign(h, atom("v"), NEXT));
    // The record is kept per variable: the next assignment of v does not block one for w.
    EXPECT_TRUE(HrcNode_can_declare_assign(h, atom("w"), NEXT));
    EXPECT_NE(HrcNode_find_define(h, atom("d")), nullptr);
    // The search is limited to one kind: v is a state variable, so asking for it as IVAR finds
    // nothing.
    EXPECT_EQ(HrcNode_find_variable(h, atom("v"), IVAR), nullptr);
  }
  // What is compared are the name and type pairs themselves, not the links of the lists that hold
  // them.
  EXPECT_NE(OlistIter_element(HrcNode_get_state_variables(copy)), OlistIter_element(HrcNode_get_state_variables(n)));
  // The copy never had an input variable, so this removal has to cope with a list that was not
  // made.
  HrcNode_remove_input_variable(copy, nullptr);
  HrcNode_replace_init_assign_exprs(copy, Olist_create());
  HrcNode_replace_next_assign_exprs(copy, Olist_create());
  // Emptying the next assignments of the copy frees v there, while n still refuses: each node has
  // its own assignment record.
  EXPECT_TRUE(HrcNode_can_declare_assign(copy, atom("v"), NEXT));
  EXPECT_FALSE(HrcNode_can_declare_assign(n, atom("v"), NEXT));
  HrcNode_cleanup(copy);
  EXPECT_EQ(HrcNode_get_symbols_num(copy), 0);
  EXPECT_TRUE(HrcNode_can_declare_assign(copy, atom("v"), NEXT));
  // A cleaned node can be filled again, and its assignment record works as on a new one.
  HrcNode_add_invar_assign_expr(copy, assign("v", atom("d")));
  EXPECT_FALSE(HrcNode_can_declare_assign(copy, atom("v"), SMALLINIT));
  HrcNode_destroy(copy);
  HrcNode_destroy(n);
}

TEST_F(HrcNodeTest, ChildrenAreAStackAndCopiesKeepTheirOrder) {
  HrcNode_ptr root = node("main", nullptr);
  for (const char* i : {"a", "b", "c"}) HrcNode_add_child_and_set_parent(root, node("m", i));
  // Each child goes in front of the earlier ones, so adding a, b, c reads back as c, b, a. A copy
  // that pushed the children in reading order would turn them round to a, b, c.
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"c", "b", "a"}));
  HrcNode_ptr copy = HrcNode_copy_recur(root);
  EXPECT_EQ(child_names(copy), (std::vector<std::string>{"c", "b", "a"}));
  HrcNode_ptr b = HrcNode_find_hrc_node_by_instance_name(copy, atom("b"));
  ASSERT_NE(b, nullptr);
  // The copied child points to the copied root, so either tree can be destroyed without leaving
  // the other with a dangling parent.
  EXPECT_EQ(HrcNode_get_parent(b), copy);
  HrcNode_destroy_recur(copy);
  HrcNode_cleanup(root);
  // Cleanup drops children and name but keeps the node itself, which still has to be destroyed.
  EXPECT_TRUE(HrcNode_is_leaf(root));
  EXPECT_EQ(HrcNode_get_name(root), nullptr);
  HrcNode_destroy_recur(root);
}

// The tree is main with children outer and other, and inner below outer; outer and inner are both
// instances of M.
TEST_F(HrcNodeTest, SearchesAndContexts) {
  HrcNode_ptr root = node("main", nullptr);
  HrcNode_ptr outer = node("M", "outer");
  HrcNode_ptr inner = node("M", "inner");
  HrcNode_ptr other = node("N", "other");
  HrcNode_add_child_and_set_parent(root, outer);
  HrcNode_add_child_and_set_parent(outer, inner);
  HrcNode_add_child_and_set_parent(root, other);
  // Below a match the search does not go on.
  Olist* found = HrcNode_find_hrc_nodes_by_mod_type(root, NodeMgr_share_node(nodes(), atom("M")));
  ASSERT_EQ(Olist_get_size(found), 1);
  EXPECT_EQ(OlistIter_element(Olist_first_iter(found)), outer);
  // The list belongs to the caller; the nodes in it stay part of the tree.
  Olist_destroy(found);
  // The context is the path of instance names below the root. Names are shared nodes, so that of
  // outer can be compared by pointer.
  EXPECT_EQ(HrcNode_get_context(outer), var("outer"));
  EXPECT_EQ(print(HrcNode_get_context(inner)), "outer.inner");
  EXPECT_EQ(HrcNode_get_root(inner), root);
  HrcNode_add_input_variable(other, NodeMgr_cons(nodes(), atom("i"), nullptr));
  EXPECT_NE(HrcNode_find_variable_any_kind(other, atom("i")), nullptr);
  EXPECT_EQ(HrcNode_find_variable(other, atom("i"), VAR), nullptr);
  HrcNode_destroy_recur(root);
}

TEST_F(HrcNodeTest, FlatteningFillsTheHierarchy) {
  ASSERT_TRUE(compile("MODULE m(p)\nVAR v : boolean;\nASSIGN init(v) := p; next(v) := !v;\n"
                      "MODULE main\nVAR a : m(TRUE); b : m(a.v); x : boolean;\nINVARSPEC x\n"))
      << err.take();
  auto* root = static_cast<HrcNode_ptr>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(print(HrcNode_get_name(root)), "main");
  // Declared as a then b, the instances read back most recent first.
  EXPECT_EQ(child_names(root), (std::vector<std::string>{"b", "a"}));
  // Only x counts here: a and b became child nodes, not variables of main.
  EXPECT_EQ(HrcNode_get_state_variables_num(root), 1);
  HrcNode_ptr b = HrcNode_find_hrc_node_by_instance_name(root, atom("b"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(HrcNode_get_actual_parameters_num(b), 1);
  // Each actual parameter is a pair whose car is the expression, here a.v as seen from main.
  EXPECT_EQ(print(car(static_cast<node_ptr>(OlistIter_element(HrcNode_get_actual_parameters(b))))), "a.v");
  // The assignment is written in m but recorded on the node of the instance, under the local name
  // v.
  EXPECT_FALSE(HrcNode_can_declare_assign(b, atom("v"), NEXT));
}

TEST_F(HrcNodeTest, ProcessesMakeTheHierarchyUnusable) {
  ASSERT_TRUE(compile("MODULE p\nVAR v : boolean;\nMODULE main\nVAR a : process p; b : process p;\n"))
      << err.take();
  // Compilation succeeds and yet no hierarchy is stored, so code that reads this value must be
  // ready for null.
  EXPECT_EQ(VamorEnv_get_value(env, ENV_HRC_HIERARCHY), nullptr);
  EXPECT_NE(out.take().find("The HRC hierarchy will not be usable."), std::string::npos);
}

}  // namespace
