// Instances of one module are checked once where their checks cannot
// differ: a module without parameters at the same place (a process, or
// nested in one). Whatever one instance would report is still reported:
// an error of the module nested where its process-only names do not exist,
// an error in one instance's actual parameters, and the warnings of every
// instance.
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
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

/* The processes of a network written as instances of one module, and the
   same network with a copy of the module for each process: the processes
   alike (one module, the same values as actual parameters) are made from
   the first one's flat expressions by renaming, those of their own modules
   are flattened each, and both must give the same machine. */
std::string alike_network(bool own_modules, bool hybrid) {
  const std::string body =
      "VAR c : 0..7;\n    on : boolean;\n    sub : Leaf(start);\n    mark : Mark;\n" +
      std::string(hybrid ? "    x : continuous;\nINVAR x <= lim\nFLOW (on -> der(x) = 1) & (!on -> der(x) = 0)\n"
                         : "") +
      "EVENT inc, reset;\nINIT c = start & !on\n"
      "TRANS EVENT = inc -> ((c < lim -> next(c) = c + 1) & (c >= lim -> next(c) = c) & next(on) = !on)\n"
      "TRANS EVENT = reset -> next(c) = start & next(on) = on\n\n";
  const char* const names[] = {"a", "b", "c", "d", "e"};
  const char* const values[] = {"3, 0", "5, 1", "3, 0", "3, 0", "5, 1"};
  std::string model = "MODULE Leaf(v)\nVAR w : 0..7;\nINIT w = v\nTRANS next(w) = (w + 1) mod 8\n\n"
                      "MODULE Mark\nVAR seen : boolean;\nINIT !seen\nTRANS next(seen) = TRUE\n\n";
  model += own_modules ? "" : "MODULE C(lim, start)\n" + body;
  for (const char* n : names)
    if (own_modules) model += "MODULE C_" + std::string(n) + "(lim, start)\n" + body;
  model += "MODULE main\nVAR\n";
  for (int i = 0; i < 5; ++i)
    model += "  " + std::string(names[i]) + " : C" + (own_modules ? "_" + std::string(names[i]) : "") + "(" +
             values[i] + ");\n";
  return model + "SYNC a, c EVENTS inc, reset;\nINVARSPEC a.c <= 3\nINVARSPEC d.c < 3\nINVARSPEC e.sub.w != 2\n";
}

/* The text with the dumper's names of shared subexpressions (numbered on
   from one run to the next in a process) numbered from 0 in the order they
   first appear. */
std::string alike_renumbered(const std::string& text) {
  static const std::regex name("__expr[0-9]+");
  std::map<std::string, int> number;
  std::string result;
  auto at = text.cbegin();
  for (std::sregex_iterator m(text.begin(), text.end(), name), end; m != end; ++m) {
    result.append(at, text.cbegin() + m->position());
    const int k = number.emplace(m->str(), static_cast<int>(number.size())).first->second;
    result += "__expr" + std::to_string(k);
    at = text.cbegin() + m->position() + m->length();
  }
  return result.append(at, text.cend());
}

TEST_F(KorlixInstanceCheckTest, AlikeProcessesComeOutAsProcessesOfTheirOwnModules) {
  std::string written[2][3];
  for (int own = 0; own < 2; ++own) {
    std::string path = write_file("m.smv", alike_network(own == 1, true));
    const std::string tag = own == 1 ? "own" : "one";
    run_or_stop({"korlix_read_model -i " + path, "korlix_compile_model", "korlix_untime_network",
                 "korlix_async2sync_network", "korlix_net2mono", "korlix_write_global_fsm -o " + dir + "/" + tag + ".smv",
                 "korlix_write_vmt_model -n 2 -o " + dir + "/" + tag + ".vmt"});
    // A fresh framework for each compilation.
    TearDown();
    SetUp();
    path = write_file("m.smv", alike_network(own == 1, false));
    run_or_stop({"korlix_read_model -i " + path, "korlix_compile_model -d", "korlix_async2sync_network",
                 "korlix_net2mono", "korlix_write_global_fsm -o " + dir + "/" + tag + ".d.smv"});
    TearDown();
    SetUp();
    for (int k = 0; k < 3; ++k) {
      std::ifstream in(dir + "/" + tag + (k == 0 ? ".smv" : k == 1 ? ".vmt" : ".d.smv"));
      std::stringstream text;
      text << in.rdbuf();
      written[own][k] = alike_renumbered(text.str());
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_NE(written[0][k].find("e.sub.w"), std::string::npos) << written[0][k];
    EXPECT_EQ(written[0][k], written[1][k]);
  }
  // The values of each process stand in its own machine.
  EXPECT_NE(written[0][2].find("d.c < 3"), std::string::npos) << written[0][2];
}

}  // namespace
