// Declarations the hybrid compiler cannot turn into processes (an array of
// module instances, a "process" instance) are the user's errors with the
// file and the declaration's line; the shell goes on (they once ended the
// program with an internal error).
#include <string>

#include "core/cmd/cmd.h"
#include "korlix_fixture.h"

namespace {

class KorlixCompileRefusalTest : public KorlixTest {
 protected:
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
};

TEST_F(KorlixCompileRefusalTest, ArraysOfProcessesAndProcessInstances) {
  const std::string process = "MODULE P\nVAR x : continuous;\nEVENT a;\nFLOW der(x) = 1;\n\nMODULE main\n";
  const struct {
    const char* decl;
    const char* message;
  } cases[] = {
      {"VAR ps : array 0..1 of P;", "line 7: arrays of module instances are not supported in a hybrid model: ps"},
      {"VAR\n  b : boolean;\n  qs : array 1..3 of P;", "line 9: arrays of module instances are not supported in a hybrid model: qs"},
      {"VAR p : process P;", "line 7: process instances are not supported in a hybrid model: p"},
  };
  for (const auto& c : cases) {
    const std::string path = write_file("m.smv", process + c.decl + "\n");
    ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
    EXPECT_EQ(run("korlix_compile_model"), 1) << c.decl;
    const std::string e = err.take();
    EXPECT_TRUE(contains(e, "file " + path + ": " + c.message)) << e;
    EXPECT_FALSE(contains(e, "internal error")) << e;
  }
}

}  // namespace
