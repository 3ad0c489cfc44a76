// Flattening a module-instance hierarchy again, into a fresh table.
#include "core/compile/flattening/flatten_fixture.h"
#include "core/hrc/HrcFlattener.h"
#include "core/fsm/sexp/SexpFsm.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Compiles small SMV models, takes the instance tree that compilation left under
// ENV_HRC_HIERARCHY, and flattens that tree a second time into a symbol table created by the test.
// The compiler's own result, fh(), is the reference for the variables and the next assignments.
// Calls that may raise a model error run inside ErrorMgr_protect, which tells whether the block
// ran to its end. Whatever is built over a fresh table (flat hierarchy, machine or flattener) is
// destroyed before that table.
class HrcFlattenerTest : public FlattenTest {};

// The instance b takes a.big as its parameter, so a define of one instance has to be resolved
// inside the assignments of another.
TEST_F(HrcFlattenerTest, TheHierarchyFlattensLikeTheModel) {
  ASSERT_TRUE(compile("MODULE m(p)\nVAR v : 0..3;\nDEFINE big := v > 1;\n"
                      "ASSIGN init(v) := 0; next(v) := case p : (v + 1) mod 4; TRUE : v; esac;\n"
                      "INVARSPEC NAME inner := v < 4\n"
                      "MODULE main\nVAR go : boolean; a : m(go); b : m(a.big);\nINIT go\n"
                      "JUSTICE a.big\nLTLSPEC G F b.big\n"))
      << err.take();
  // The tree is borrowed from the environment: the tests flatten it but do not destroy it.
  auto* root = static_cast<HrcNode_ptr>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  SymbTable_ptr fresh = SymbTable_create(env);
  FlatHierarchy* h = nullptr;
  // The result leaves the lambda through h. After an error h is still null, and the ASSERT ends
  // the test before it is used.
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { h = HrcFlattener_flatten_hierarchy_to_flat(env, root, fresh, nullptr); }))
      << err.take();
  // The same variables and the same assignments as the compiler's own flattening.
  // (children are visited most recent first: the order of the variables differs)
  EXPECT_TRUE(Set_equals(FlatHierarchy_get_vars(h), FlatHierarchy_get_vars(fh())))
      << print_set(FlatHierarchy_get_vars(h)) << " vs " << print_set(FlatHierarchy_get_vars(fh()));
  for (const char* v : {"a.v", "b.v"}) {
    // std::string(v, 1) keeps the first character, so "a.v" gives instance a and the name a.v;
    // wrapped in NEXT it is the key of the assignment.
    node_ptr name = NodeMgr_find_node(nodes(), DOT, var(std::string(v, 1)), atom("v"));
    node_ptr next = NodeMgr_find_node(nodes(), NEXT, name, nullptr);
    EXPECT_EQ(print(FlatHierarchy_lookup_assign(h, next)), print(FlatHierarchy_lookup_assign(fh(), next))) << v;
  }
  EXPECT_EQ(print(FlatHierarchy_get_init(h)), "go");
  // The INVARSPEC of m counts once per instance, a and b, while the specifications of main count
  // once.
  EXPECT_EQ(node_list_length(FlatHierarchy_get_invarspec(h)), 2);
  EXPECT_EQ(node_list_length(FlatHierarchy_get_ltlspec(h)), 1);
  EXPECT_EQ(node_list_length(FlatHierarchy_get_justice(h)), 1);
  FlatHierarchy_destroy(h);
  SymbTable_destroy(fresh);
}

// The machine of a tree and its written flat model: the variables and the
// assignments of the compiler's flattening.
TEST_F(HrcFlattenerTest, TheTreeGivesAMachineAndAFlatModel) {
  ASSERT_TRUE(compile("MODULE m(p)\nVAR v : 0..3;\nDEFINE big := v > 1;\n"
                      "ASSIGN init(v) := 0; next(v) := case p : (v + 1) mod 4; TRUE : v; esac;\n"
                      "MODULE main\nVAR go : boolean; a : m(go);\nINIT go\nINVARSPEC a.v < 4\n"))
      << err.take();
  auto* root = static_cast<HrcNode_ptr>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  SymbTable_ptr fresh = SymbTable_create(env);
  SexpFsm* fsm = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] { fsm = HrcFlattener_flatten_hierarchy_to_fsm(env, root, fresh, nullptr); }))
      << err.take();
  EXPECT_TRUE(Set_equals(SexpFsm_get_vars(fsm), FlatHierarchy_get_vars(fh())));
  EXPECT_EQ(SexpFsm_get_symb_table(fsm), fresh);
  EXPECT_NE(SexpFsm_get_init(fsm), nullptr);
  SexpFsm_destroy(fsm);
  SymbTable_destroy(fresh);

  fresh = SymbTable_create(env);
  HrcFlattener_ptr f = HrcFlattener_create(env, root, fresh, nullptr);
  char* text = nullptr;
  size_t length = 0;
  // The stream sets text and length when it is flushed or closed, so text is read only after
  // fclose; the buffer then belongs to the test and is freed by it.
  FILE* out = open_memstream(&text, &length);
  ASSERT_TRUE(ErrorMgr_protect(errmgr(), [&] {
    HrcFlattener_populate(f);
    HrcFlattener_write_flat_model(f, out);
  })) << err.take();
  std::fclose(out);
  const std::string flat = text;
  std::free(text);
  // The flat hierarchy is reached through f, so it is fetched and destroyed while f still exists.
  FlatHierarchy_destroy(HrcFlattener_get_flat_hierarchy(f));
  HrcFlattener_destroy(f);
  SymbTable_destroy(fresh);
  EXPECT_NE(flat.find("MODULE main"), std::string::npos) << flat;
  // The range 0..3 is written out as the set of its values.
  EXPECT_NE(flat.find("a.v : {0, 1, 2, 3}"), std::string::npos) << flat;
  EXPECT_NE(flat.find("next(a.v) :="), std::string::npos) << flat;
  EXPECT_NE(flat.find("INVARSPEC"), std::string::npos) << flat;
  // Every DEFINE body is flattened (force-flatten): no bare "v > 1".
  EXPECT_NE(flat.find("a.big := a.v > 1"), std::string::npos) << flat;
}

TEST_F(HrcFlattenerTest, AProcessInTheTreeIsAnErrorOfTheModel) {
  ASSERT_TRUE(compile("MODULE main\nVAR x : boolean;\n")) << err.take();
  auto* root = static_cast<HrcNode_ptr>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  // The process is put into the tree by hand, as a pair of name and type.
  HrcNode_add_state_variable(
      root, NodeMgr_cons(nodes(), atom("p"), NodeMgr_new_node(nodes(), PROCESS, NodeMgr_new_node(nodes(), MODTYPE, atom("main"), nullptr), nullptr)));
  SymbTable_ptr fresh = SymbTable_create(env);
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] {
    // The destroy is reached only if flattening returns, which the test expects not to happen.
    FlatHierarchy_destroy(HrcFlattener_flatten_hierarchy_to_flat(env, root, fresh, nullptr));
  }));
  EXPECT_NE(err.take().find("Processes are not yet supported by the HRC hierarchy"), std::string::npos);
  SymbTable_destroy(fresh);
}

}  // namespace
