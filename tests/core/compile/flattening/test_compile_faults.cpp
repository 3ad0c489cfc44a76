// Behaviours that once went wrong: the compile status shared by every
// environment, cones of influence computed before later declarations,
// in-progress marks left behind by errors, and the reset after a failed
// flattening.
#include "core/compile/flattening/flatten_fixture.h"

namespace {

class CompileFaults : public FlattenTest {};

const char* const kChain =
    "MODULE main\nVAR x : boolean; y : boolean; z : boolean;\n"
    "ASSIGN next(x) := y; next(y) := y;\n";

TEST_F(CompileFaults, ConesSeeVariablesDeclaredAfterTheFirstCone) {
  ASSERT_TRUE(compile(kChain)) << err.take();
  Set_t x = Set_make_singleton(var("x"));
  Set_t cone = Compile_compute_cone(st(), fh(), x);
  EXPECT_EQ(print_set(cone), "{x, y}");
  Set_release(cone);

  // A later layer declares w, and y comes to depend on it: the cone of x
  // must now reach w (a cone missing it would let a reduced check miss
  // every behaviour that goes through w).
  SymbLayer_ptr extra = SymbTable_create_layer(st(), "extra", INSERT_LOW);
  SymbLayer_declare_state_var(extra, var("w"), SymbType_create(env, SYMB_TYPE_BOOLEAN, nullptr));
  FlatHierarchy_add_var(fh(), var("w"));
  FlatHierarchy_insert_assign(fh(), NodeMgr_find_node(nodes(), NEXT, var("y"), nullptr), var("w"));
  cone = Compile_compute_cone(st(), fh(), x);
  EXPECT_EQ(print_set(cone), "{x, y, w}");
  Set_release(cone);
  Set_release(x);
}

TEST_F(CompileFaults, ConesOfAnotherFlatHierarchyAreComputedAfresh) {
  ASSERT_TRUE(compile(kChain)) << err.take();
  Set_t x = Set_make_singleton(var("x"));
  Set_t cone = Compile_compute_cone(st(), fh(), x);
  Set_release(cone);
  FlatHierarchy* other = FlatHierarchy_create(st());
  FlatHierarchy_insert_assign(other, NodeMgr_find_node(nodes(), NEXT, var("x"), nullptr), var("z"));
  cone = Compile_compute_cone(st(), other, x);
  EXPECT_EQ(print_set(cone), "{x, z}");
  Set_release(cone);
  FlatHierarchy_destroy(other);
  Set_release(x);
}

TEST_F(CompileFaults, FailedDefinitionsLeaveNoInProgressMarks) {
  ASSERT_TRUE(compile(kChain)) << err.take();
  SymbLayer_ptr extra = SymbTable_create_layer(st(), "extra", INSERT_LOW);
  SymbLayer_declare_define(extra, var("bad"), nullptr, expr("x & missing"));
  SymbLayer_declare_define(extra, var("user"), nullptr, expr("bad | y"));
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Compile_FlattenExprExpandDefines(st(), var("user"), nullptr); }));
    std::string text = err.take();
    EXPECT_NE(text.find("\"missing\" undefined"), std::string::npos) << text;
    EXPECT_EQ(text.find("recursively defined"), std::string::npos) << text;

    EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Set_release(Compile_get_expression_dependencies(st(), var("user"), nullptr)); }));
    text = err.take();
    EXPECT_NE(text.find("\"missing\" undefined"), std::string::npos) << text;
    EXPECT_EQ(text.find("recursively defined"), std::string::npos) << text;
  }
  // A real cycle is still reported.
  SymbLayer_declare_define(extra, var("c1"), nullptr, expr("c2"));
  SymbLayer_declare_define(extra, var("c2"), nullptr, expr("!c1"));
  EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] { Compile_FlattenExprExpandDefines(st(), var("c1"), nullptr); }));
  EXPECT_NE(err.take().find("recursively defined: c1"), std::string::npos);
}

// An error part-way through a walk abandons the sets already gathered for
// the other operands (a leak the sanitizer build reports); the answers
// given afterwards are unaffected.
TEST_F(CompileFaults, AbandonedDependencyWalksKeepLaterAnswersRight) {
  ASSERT_TRUE(compile("MODULE main\nVAR x : boolean; y : boolean; a : array 0..2 of boolean;\n"
                      "DEFINE d := x | y;\n"))
      << err.take();
  for (const char* bad : {"missing | (x & y)", "case x : missing; TRUE : y; esac",
                          "missing xor (a[0] & d)", "missing & a", "next(missing) & next(x) & a[1]"}) {
    for (int round = 0; round < 2; ++round) {
      EXPECT_FALSE(ErrorMgr_protect(errmgr(), [&] {
        Set_release(Compile_get_expression_dependencies(st(), expr(bad), nullptr));
      })) << bad;
      const std::string text = err.take();
      EXPECT_NE(text.find("\"missing\" undefined"), std::string::npos) << bad << ": " << text;
    }
  }
  for (auto [good, deps] : {std::pair{"x & y", "{x, y}"}, {"d & a[1]", "{x, y, a[1]}"},
                            {"case x : a[0]; TRUE : y; esac", "{x, a[0], y}"}}) {
    Set_t s = Compile_get_expression_dependencies(st(), expr(good), nullptr);
    EXPECT_EQ(print_set(s), deps) << good;
    Set_release(s);
  }
}

TEST_F(CompileFaults, EveryEnvironmentKeepsItsOwnCompileStatus) {
  ASSERT_TRUE(compile(kChain)) << err.take();
  CompileStatus_ptr mine = Compile_get_status(env);
  EXPECT_TRUE(CompileStatus_get_read_model(mine));
  EXPECT_TRUE(CompileStatus_get_flatten_hierarchy(mine));

  // A child environment is started and stopped while this one is in use.
  VamorEnv* child = VamorEnv_create();
  static const VamorCoreInitPair pairs[] = {{flatten_test_pkg_init, flatten_test_pkg_quit}};
  VamorCore_init(child, pairs, 1);
  CompileStatus_ptr theirs = Compile_get_status(child);
  EXPECT_NE(theirs, mine);
  EXPECT_FALSE(CompileStatus_get_read_model(theirs));
  CompileStatus_set_read_model(theirs);
  CompileStatus_set_encode_variables(theirs);
  VamorCore_quit_keep_data(child, true);
  VamorEnv_destroy(child);

  EXPECT_EQ(Compile_get_status(env), mine);
  EXPECT_TRUE(CompileStatus_get_read_model(mine));
  EXPECT_TRUE(CompileStatus_get_flatten_hierarchy(mine));
  EXPECT_FALSE(CompileStatus_get_encode_variables(mine));
  EXPECT_EQ(cmd("flatten_hierarchy"), 1);
  EXPECT_EQ(err.take(), "The hierarchy has already been flattened.\n");
}

TEST_F(CompileFaults, AFailedFlatteningResetsOnlyAfterUnwinding) {
  EXPECT_FALSE(compile("MODULE main\nVAR x : boolean;\nINVAR x & nowhere\n"));
  EXPECT_NE(err.take().find("\"nowhere\" undefined"), std::string::npos);
  // The environment was started again: a fresh table without the layer,
  // no flat hierarchy, every stage cleared, and the commands still work.
  EXPECT_FALSE(SymbTable_has_layer(st(), "model"));
  EXPECT_EQ(fh(), nullptr);
  EXPECT_FALSE(CompileStatus_get_read_model(Compile_get_status(env)));
  EXPECT_TRUE(compile(kChain)) << err.take();
  EXPECT_TRUE(SymbTable_has_layer(st(), "model"));
}

TEST_F(CompileFaults, StatusStagesFollowTheCommands) {
  EXPECT_EQ(cmd("get_internal_status"), 0);
  EXPECT_EQ(err.take(), "The internal status is: -1\n");
  EXPECT_EQ(cmd("flatten_hierarchy"), 1);
  EXPECT_EQ(err.take(), "A model must be read before. Use the \"read_model\" command.\n");
  const std::string path = dir + "/m.smv";
  std::ofstream(path) << kChain;
  ASSERT_EQ(cmd("read_model -i " + path), 0);
  EXPECT_EQ(cmd("get_internal_status"), 0);
  EXPECT_EQ(err.take(), "The internal status is: 0\n");
  ASSERT_EQ(cmd("flatten_hierarchy"), 0);
  EXPECT_EQ(cmd("get_internal_status"), 0);
  EXPECT_EQ(err.take(), "The internal status is: 1\n");
  EXPECT_EQ(cmd("build_model"), 1);
  EXPECT_EQ(err.take(), "The variables must be built before. Use the \"encode_variables\" command.\n");
}

}  // namespace
