// Instances of one module are checked once where their checks cannot
// differ: a module without parameters at the same place (a process, or
// nested in one). Whatever one instance would report is still reported:
// an error of the module nested where its process-only names do not exist,
// an error in one instance's actual parameters, and the warnings of every
// instance.
#include <string>

#include "core/cmd/cmd.h"
#include "core/opt/OptsHandler.h"
#include "core/utils/VamorEnv.h"
#include "korlix_fixture.h"

namespace {

class KorlixInstanceCheckTest : public KorlixTest {
 protected:
  int run(const std::string& line) { return Cmd_execute_command_line(env, line.c_str()); }
  static int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
};

TEST_F(KorlixInstanceCheckTest, EveryInstanceReportsWhatItsCheckFinds) {
  const struct {
    const char* model;
    bool back_comp;
    int status;
    const char* message;
    int times;
  } cases[] = {
      // The process p of P is checked first (the last declared); P nested in
      // the process q has no EVENT of its own.
      {"MODULE P\nVAR s : boolean;\nTRANS EVENT = discrete -> next(s) = !s\n\nMODULE Q\nVAR inner : P;\n\n"
       "MODULE main\nVAR q : Q;\n    p : P;\n",
       false, 1, "line 3 : undefined identifier 'q.inner.EVENT'", 1},
      // b passes, a's actual parameter is of the wrong type.
      {"MODULE M(v)\nVAR x : 0..3;\nEVENT e;\nINIT x = v\n\nMODULE main\nVAR a : M(TRUE);\n    b : M(1);\n", false, 1,
       "line 4 : illegal operand types of \"=\" : integer and boolean", 1},
      // Alike instances are checked once for the same values only: b (the
      // last declared, checked first) and a pass with 1, c fails with TRUE.
      {"MODULE M(v)\nVAR x : 0..3;\nEVENT e;\nINIT x = v\n\nMODULE main\nVAR c : M(TRUE);\n    a : M(1);\n"
       "    b : M(1);\n",
       false, 1, "line 4 : illegal operand types of \"=\" : integer and boolean", 1},
      // Below a process: the instance of Sub in q has a value of the wrong type.
      {"MODULE Sub(v)\nVAR u : boolean;\nTRANS next(u) = v\n\nMODULE P(k)\nVAR s : boolean;\n    sub : Sub(k);\nEVENT a;\n\n"
       "MODULE main\nVAR q : P(2);\n    p : P(TRUE);\n    r : P(TRUE);\n",
       false, 1, "line 3 : illegal operand types of \"=\" : boolean and integer", 1},
      // Tolerated, each instance warns, with or without the same values.
      {"MODULE P(k)\nVAR b : boolean;\n    n : 0..3;\nEVENT e;\nINVAR n < b + k\n\n"
       "MODULE main\nVAR p1 : P(2);\n    p2 : P(2);\n    p3 : P(1);\n",
       true, 0, "line 5 : potentially incorrect operand types of \"+\" : boolean and integer", 3},
      // Tolerated, each instance warns.
      {"MODULE P\nVAR b : boolean;\n    n : 0..3;\nEVENT e;\nINVAR n < b + 2\n\n"
       "MODULE main\nVAR p1 : P;\n    p2 : P;\n    p3 : P;\n",
       true, 0, "line 5 : potentially incorrect operand types of \"+\" : boolean and integer",
       3},
  };
  for (const auto& c : cases) {
    const std::string path = write_file("m.smv", c.model);
    auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
    ASSERT_TRUE(OptsHandler_set_bool_option_value(opts, "backward_compatibility", c.back_comp));
    ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
    EXPECT_EQ(run("korlix_compile_model"), c.status) << c.model;
    const std::string e = err.take();
    EXPECT_EQ(occurrences(e, c.message), c.times) << c.model << "\n" << e;
    // A refusal starts the system again; after a network, a fresh one.
    if (c.status == 0) {
      TearDown();
      SetUp();
    }
  }
}

}  // namespace
