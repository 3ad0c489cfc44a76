// Traces and simulation through vamor: a simulated trace written as XML,
// read back and written again gives the same document (which xmllint
// accepts) and both traces re-execute on the BDD model; an interactive
// simulation on a terminal shows the candidates, takes the user's choice
// and stops asking when the input ends.
#include <gtest/gtest.h>

#include "e2e_util.h"

namespace {

// Drives vamor from outside, with command scripts or over a pseudo-terminal, and judges it by exit
// status, printed text and written files. Each test works in its own temporary directory. The
// first and last tests share the model below, and their expected texts depend on its shape: init
// allows one state, and every state has two successors, since x stays or steps while b flips. From
// x = 3, b = FALSE these are x = 3 and x = 0, both with b = TRUE.
const char* kModel =
    "MODULE main\n"
    "VAR x : 0..3; b : boolean;\n"
    "ASSIGN init(x) := 0; next(x) := {x, (x + 1) mod 4};\n"
    "       init(b) := FALSE; next(b) := !b;\n"
    "DEFINE d := x + 1;\n";

TEST(Traces, XmlWrittenReadAndWrittenAgainIsIdenticalAndExecutes) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModel);
  const std::string script =
      "read_model -i m.smv\nflatten_hierarchy\nencode_variables\nbuild_model\n"
      "pick_state -r\nsimulate -r -k 5\n"
      "show_traces -p 4 -o a.xml\nread_trace a.xml\nshow_traces -p 4 -o b.xml\n"
      "execute_traces -a -e bdd\nquit\n";
  e2e::write_file(dir + "/s.cmd", script);
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string a = e2e::read_file(dir + "/a.xml"), b = e2e::read_file(dir + "/b.xml");
  // Two empty strings would compare equal below, so the first document must have content before
  // the round trip means anything.
  ASSERT_FALSE(a.empty()) << r.out << r.err;
  EXPECT_EQ(a, b);
  // Five steps from the picked state make six states, so a complete trace reaches id 6.
  EXPECT_NE(a.find("<state id=\"6\">"), std::string::npos) << a;
  EXPECT_EQ(std::system(("xmllint --noout '" + dir + "/a.xml'").c_str()), 0);
  // The simulation is trace 1, so the copy read back takes index 2 and execute_traces -a runs
  // both.
  EXPECT_NE(r.out.find("Trace is stored at 2 index"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trace 1 execution completed successfully.\n5 steps performed."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Trace 2 execution completed successfully.\n5 steps performed."), std::string::npos) << r.out;
}

// Counting up from 0, x reaches 5 after five steps, so the three properties on x fail, one for
// each checker. The last SPEC holds because b flips at every step and so yields no counterexample,
// hence exactly traces 1 to 3.
TEST(Traces, EveryCounterexampleReexecutes) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv",
                  "MODULE main\nVAR x : 0..7; b : boolean;\n"
                  "ASSIGN init(x) := 0; next(x) := (x + 1) mod 8; init(b) := FALSE; next(b) := !b;\n"
                  "SPEC AG x != 5\nLTLSPEC G x != 5\nINVARSPEC x != 5\nSPEC AG (b -> AX !b)\n");
  e2e::write_file(dir + "/s.cmd",
                  "read_model -i m.smv\ngo\ncheck_ctlspec\ncheck_ltlspec\ncheck_invar\nexecute_traces -a -e bdd\nquit\n");
  e2e::RunResult r = e2e::run("vamor", {"-quiet", "-source", "s.cmd"}, "", {}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  for (int n = 1; n <= 3; ++n)
    EXPECT_NE(r.out.find("Trace " + std::to_string(n) + " execution completed successfully."), std::string::npos)
        << n << "\n" << r.out;
}

TEST(Traces, InteractiveSimulationOnATerminal) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", kModel);
  e2e::PtySession s("vamor", {"-int", "-quiet"}, {{"PWD", dir}});
  s.send("read_model -i " + dir + "/m.smv\n");
  s.send("go\n");
  s.send("pick_state -i\n");
  ASSERT_TRUE(s.expect("There's only one available state. Press Return to Proceed.")) << s.output();
  s.send("\n");
  ASSERT_TRUE(s.expect("Chosen state is: 0")) << s.output();
  s.send("simulate -i -k 2\n");
  ASSERT_TRUE(s.expect("Choose a state from the above (0-1): ")) << s.output();
  // Two successors give the choices 0 and 1, so 5 is out of range.
  s.send("5\n");
  ASSERT_TRUE(s.expect("Choose a state from the above (0-1): ")) << "a wrong choice asks again";
  s.send("1\n");
  ASSERT_TRUE(s.expect("Chosen state is: 1")) << s.output();
  ASSERT_TRUE(s.expect("Choose a state from the above (0-1): ")) << s.output();
  // end of input at the prompt abandons the choice instead of asking
  // forever; the shell goes on
  s.send("\x04");
  // The first of the two steps was already chosen, so the abandoned choice is the one for step 2.
  ASSERT_TRUE(s.expect("Can't find a future state. Simulation stopped at step 2.")) << s.output();
  s.send("simulate -i -k 1\n");
  ASSERT_TRUE(s.expect("Choose a state from the above (0-1): ")) << "a later choice reads again";
  s.send("0\n");
  ASSERT_TRUE(s.expect("Chosen state is: 0")) << s.output();
  s.send("quit\n");
  EXPECT_EQ(s.wait_exit(10.0), 0) << s.output();
}

}  // namespace
