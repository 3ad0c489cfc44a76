// The SMV model writers on models compiled in the test's environment: the
// cases a round trip cannot show (header, options, the restricted model).
#include <cstdio>

#include "core/compile/compileWrite.h"
#include "core/utils/array.h"
#include "core/compile/flattening/flatten_fixture.h"

namespace {

class CompileWriteTest : public FlattenTest {
 protected:
  // The flattened model written to a string.
  std::string written(bool restricted = false, FlatHierarchy* h = nullptr) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    array_t* layers = SymbTable_get_class_layer_names(st(), nullptr);
    if (restricted)
      Compile_write_flat_fsm(env, f, st(), layers, "MODULE main", h, true);
    else
      Compile_write_flat_model(env, f, st(), layers, "MODULE main", h != nullptr ? h : fh(), true);
    std::fclose(f);
    std::string text(buf, size);
    std::free(buf);
    return text;
  }
};

TEST_F(CompileWriteTest, HeaderOptionsAndConstraints) {
  ASSERT_TRUE(compile(
      "MODULE main\nVAR s : {on, off}; n : 0..2; arr : array 0..1 of boolean;\n"
      "FUN f : integer -> boolean; g : boolean * integer -> integer;\n"
      "DEFINE d := n + 1;\nINIT TRUE\nINVAR s = on | d > 0\nFAIRNESS s = on\n"));
  std::string text = written();
  EXPECT_EQ(text.rfind("-- Flattened FSM model generated from " + dir + "/m.smv\n"
                       "-- Dumped layers are: model \n\nMODULE main\n"
                       "CONSTANTS\n on, off ;\n\n",
                       0),
            0u)
      << text;
  // The array is declared once, with its array type.
  EXPECT_NE(text.find("VAR\ns : {on, off};\nn : {0, 1, 2};\narr : array 0..1 of boolean;\n\n"),
            std::string::npos) << text;
  // One FUN section per function, arguments in declaration order.
  EXPECT_NE(text.find("FUN\nf : integer -> boolean;\nFUN\ng : boolean * integer -> integer;\n\n"),
            std::string::npos) << text;
  // INIT TRUE: no section, only its empty line; without compassion, FAIRNESS.
  EXPECT_NE(text.find("\n\nINVAR\n (s = on | n + 1 > 0)\n\n\nFAIRNESS\n s = on\n\n\n"),
            std::string::npos) << text;
  EXPECT_EQ(text.find("INIT"), std::string::npos) << text;

  set_backward_compatibility(opts);
  OptsHandler_reset_option_value(opts, "input_file");
  text = written();
  EXPECT_EQ(text.find("CONSTANTS"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("-- Flattened FSM model generated from stdin\n", 0), 0u) << text;
}

// The restricted model keeps the hierarchy's variables and the DEFINEs
// that depend on them only.
TEST_F(CompileWriteTest, RestrictedModelKeepsItsVariables) {
  ASSERT_TRUE(compile("MODULE main\nVAR a : boolean; b : boolean;\n"
                      "DEFINE da := !a; db := a & b;\n"
                      "ASSIGN next(a) := !a; next(b) := a;\n"));
  FlatHierarchy* cone = FlatHierarchy_copy(fh());
  FlatHierarchy_remove_var(cone, var("b"));
  const std::string text = written(true, cone);
  FlatHierarchy_destroy(cone);
  EXPECT_NE(text.find("VAR\na : boolean;\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("b : boolean"), std::string::npos) << text;
  EXPECT_NE(text.find("DEFINE\nda := !a;\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("db :="), std::string::npos) << text;
  EXPECT_EQ(text.find("next(b)"), std::string::npos) << text;
  EXPECT_EQ(text.find("-- Functions"), std::string::npos) << text;
}

}  // namespace
