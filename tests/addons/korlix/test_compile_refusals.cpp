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

// Models with no meaning are refused at the line of the fault: at read
// time (a fraction over zero, a comment that swallows the rest of the file)
// or at compile time (next() of an input, a division or remainder by the
// constant zero, a pair of events synchronised twice, a process
// synchronised with itself, a word of no bits, a name declared twice in a
// module). Each was once accepted (and written into a monolithic model) or
// ended the program with no line. Files that are no model fail the read at
// their line.
TEST_F(KorlixCompileRefusalTest, ModelsWithNoMeaningAreRefusedAtTheirLine) {
  const std::string process =
      "MODULE P\nVAR n : 0..3;\nEVENT go, idle;\nTRANS EVENT = go -> next(n) = (n + 1) mod 4\n";
  const std::string two = "\nMODULE main\nVAR p : P;\n    q : P;\nSYNC p, q EVENTS go, go;\n";
  // Twenty processes (lines 8 to 27), more than a module's short list of
  // declared names holds.
  std::string twenty = "\nMODULE main\nVAR\n";
  for (int i = 0; i < 20; ++i) twenty += "  r" + std::to_string(i) + " : P;\n";
  const struct {
    std::string model;
    bool read_fails;
    const char* message;
  } cases[] = {
      {process + "TRANS next(EVENT) = go\n" + two, false, "line 5: \"next\" expression contains input variables"},
      {process + "IVAR i : boolean;\nTRANS next(i)\n" + two, false, "line 6: \"next\" expression contains input"},
      {process + "TRANS next(n) = n / 0\n" + two, false, "line 5: Division by zero."},
      {process + "TRANS next(n) = n mod 0\n" + two, false, "line 5: Remainder of a division by zero."},
      {process + "DEFINE d := n / -0;\n" + two, false, "line 5: Division by zero."},
      {process + two + "INVARSPEC p.n / 0.0 < 1\n", false, "line 10: Division by zero."},
      {process + "INVAR n < 2 | f'1/0 > 0\n" + two, true, "line 5: illegal fraction (its denominator is zero)"},
      {process + "INVAR n < 2 | F'3/000 > 0\n" + two, true, "line 5: illegal fraction (its denominator is zero)"},
      {process + two + "SYNC p, q EVENTS go, idle;\n", false, "line 10: Duplicate insertion in matrix indexes."},
      {process + two + "SYNC q, q EVENTS go, idle;\n", false, "line 10: A process cannot synchronize with itself."},
      // a synchronisation naming no process, or an event its process does
      // not declare (they were all "illegal type of SYNC synchronization",
      // or for WEAK no reason at all)
      {process + two + "SYNC p, nosuch EVENTS go, go;\n", false, "line 10 : unknown process 'nosuch'"},
      {process + two + "SYNC nosuch, q EVENTS go, go;\n", false, "line 10 : unknown process 'nosuch'"},
      {process + two + "WEAK p, nosuch CAN_DO (go, go, TRUE, TRUE);\n", false, "line 10 : unknown process 'nosuch'"},
      {process + two + "VAR b : boolean;\nSYNC p, b EVENTS go, go;\n", false, "line 11 : 'b' is not a process"},
      {process + two + "SYNC p, q.n EVENTS go, go;\n", false, "line 10 : 'q.n' is not a process"},
      {"MODULE Sub\nVAR z : boolean;\n" + process + "VAR s : Sub;\n" + two + "SYNC p.s, q EVENTS go, go;\n", false,
       "line 13 : 'p.s' is not a process (an instance within a process)"},
      {process + two + "VAR c : {red, blue};\nSYNC p, q EVENTS go, red;\n", false,
       "line 11 : 'red' is not an event of process 'q'"},
      {process + two + "VAR c : {red, blue};\nWEAK q, p CAN_DO (blue, go, TRUE, TRUE);\n", false,
       "line 11 : 'blue' is not an event of process 'q'"},
      // the type error of a section of a process at the section's line
      // (it had the line of the last synchronisation of main, or none)
      {process + "URGENT n + 1\n" + two, false, "line 5 : illegal type of URGENT constraint: integer"},
      {process + "URGENT n + 1\n\nMODULE main\nVAR p : P;\n", false,
       "line 5 : illegal type of URGENT constraint: integer"},
      {process + "VAR x : continuous;\nEXPLICIT_FLOW n + 1\n" + two, false,
       "line 6 : illegal type of EXPLICIT_FLOW constraint: integer"},
      {process + "VAR x : continuous;\nFLOW der(x) = 1 & n + 1\n" + two, false,
       "line 6 : illegal type of FLOW constraint: integer"},
      {process + "INVAR n + 1\n" + two, false, "line 5 : illegal type of INVAR expression : integer"},
      {process + "\n\nINIT n = 0 & n\n" + two, false, "line 7 : illegal type of INIT expression : integer"},
      {process + "ASSIGN\n  init(n) := TRUE;\n" + two, false, "line 6 : illegal operand types of \":=\""},
      {process + "VAR\n\n  w : word[0];\n" + two, false, "line 7 : in the declaration of 'p.w' the Word width"},
      {process + "/-- a comment\nnever closed\n" + two, true,
       "line 5: unterminated comment: the comment opened on line 5 runs to the end of the file"},
      // a name declared twice in one module: two instances, an instance and
      // an input variable, two variables of a process
      {process + two + "VAR p : P;\n", false, "line 10: multiple declaration of identifier: p"},
      {process + two + "IVAR q : boolean;\n", false, "line 10: multiple declaration of identifier: q"},
      {process + "VAR n : boolean;\n" + two, false, "line 5: multiple declaration of identifier: n"},
      {process + twenty + "  r3 : P;\n", false, "line 28: multiple declaration of identifier: r3"},
      {process + twenty + "  r19 : P;\n", false, "line 28: multiple declaration of identifier: r19"},
      // files that are no model: empty, cut short, a byte of no character,
      // a numeral beyond the integers
      {"", true, "line 1: at token \"\": unexpected expression encountered during parsing"},
      {process + "\nMODULE main\nVAR p : P;\n    q : ", true, "line 8: at token \"\": syntax error"},
      {process + "INVAR n < 2 | n = 1\xff\n" + two, true, "line 5: illegal character"},
      {process + "INVAR n < 123456789012345678901234567890\n" + two, true,
       "line 5: illegal integer: \"123456789012345678901234567890\""},
  };
  for (const auto& c : cases) {
    const std::string path = write_file("m.smv", c.model);
    const int read = run("korlix_read_model -i " + path);
    std::string e = err.take();
    if (c.read_fails) {
      EXPECT_EQ(read, 1) << c.model;
    } else {
      ASSERT_EQ(read, 0) << c.model << e;
      EXPECT_EQ(run("korlix_compile_model"), 1) << c.model;
      e = err.take();
    }
    EXPECT_TRUE(contains(e, "file " + path + ": " + c.message)) << c.model << "\n" << e;
    EXPECT_FALSE(contains(e, "internal error")) << e;
    EXPECT_FALSE(contains(e, "illegal type of SYNC")) << e;
    run("reset");
    err.take();
  }
  // The same model without the faults compiles.
  const std::string path = write_file("m.smv", process + "TRANS next(n) = n / 1 + n mod 3\nINVAR f'1/2 > 0\n" + two);
  ASSERT_EQ(run("korlix_read_model -i " + path), 0) << err.take();
  EXPECT_EQ(run("korlix_compile_model"), 0) << err.take();
}

}  // namespace
