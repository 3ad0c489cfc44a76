// korlix reads hybrid models: the model commands in scripts and in the
// interactive shell, syntax errors, games, and the model preprocessors.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "e2e/e2e_util.h"

using e2e::run_script;

namespace {

// The invariant bounds x above while on and below while off, the side each mode drifts towards.
// While on, x >= 18 instead follows from the start at 20 and from turn_on keeping an x that was
// already at least 18.
const char* const HEATER =
    "MODULE Heater\n"
    "VAR x : continuous; on : boolean;\n"
    "EVENT turn_on, turn_off;\n"
    "INIT x = 20 & on\n"
    "INVAR (on -> x <= 22) & (!on -> x >= 18)\n"
    "FLOW (on -> der(x) = 1) & (!on -> der(x) = -1)\n"
    "TRANS (EVENT = turn_off -> (on & x >= 21 & !next(on) & next(x) = x)) &\n"
    "      (EVENT = turn_on -> (!on & x <= 19 & next(on) & next(x) = x))\n"
    "MODULE main\n"
    "VAR h : Heater;\n"
    "INVARSPEC h.x >= 18;\n";

using e2e::files_in;

// The whole output is compared, so the second echo must not run: the refused read ends the script.
TEST(KorlixModels, TheHeaterReadsOnceAndThenOnlyReportsThatItWasRead) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/heater.smv", HEATER);
  auto r = run_script("korlix", "korlix_read_model -i " + dir + "/heater.smv\necho first read ok\n"
                                 "korlix_read_model -i " + dir + "/heater.smv\necho not reached\nquit\n");
  EXPECT_EQ(r.out, "first read ok \n");
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test and
  // later text in the error stream is tolerated.
  EXPECT_EQ(r.err.rfind("A model has already been read!\n\n", 0), 0u) << r.err;
}

TEST(KorlixModels, SyntaxErrorsAndGamesAreReportedAndTheShellGoesOn) {
  const std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/m.smv", "MODULE main\nVAR x : boolean;\n\nINIT x = = TRUE\n");
  e2e::write_file(dir + "/g.smv", "MODULE main\nGAME\nPLAYER_1 VAR y : boolean;\nREACHTARGET PLAYER_1 y;\n");
  // The shell runs inside dir and gets relative names, so the messages name m.smv and g.smv
  // without the temporary path.
  auto s = e2e::run("korlix", {"-quiet", "-int"},
                    "korlix_read_model -i m.smv\necho after the error\nkorlix_read_model -i g.smv\n"
                    "echo after the game\nquit\n",
                    {}, dir);
  EXPECT_EQ(s.status, 0);
  EXPECT_NE(s.out.find("after the error"), std::string::npos) << s.out;
  EXPECT_NE(s.out.find("after the game"), std::string::npos) << s.out;
  EXPECT_NE(s.err.find("file m.smv: line 4: at token \"=\": syntax error\n"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("file g.smv: line 5: : GAME declaration cannot be processes because GAME package is "
                       "not set up\nCheck --enable-addons=game option of the configure script\n"),
            std::string::npos)
      << s.err;
}

TEST(KorlixModels, TheShellPromptsAndHelpLacksTheRemovedCommandsUntilReset) {
  e2e::PtySession s("korlix", {"-int", "-quiet"}, {{"TERM", "dumb"}});
  ASSERT_TRUE(s.expect("korlix > ")) << s.output();
  s.send("help\r");
  ASSERT_TRUE(s.expect("which")) << s.output();
  ASSERT_TRUE(s.expect("korlix > "));
  // The snapshot has to precede the print_usage command below, whose error message contains the
  // very name that must be absent here.
  const std::string before = s.output();
  EXPECT_NE(before.find("korlix_read_model"), std::string::npos) << before;
  // the framework's trace commands are there
  for (const char* present : {"show_traces", "read_trace", "show_plugins"})
    EXPECT_NE(before.find(present), std::string::npos) << present;
  // Neither trace name is a substring of the other, so each needs its own search.
  for (const char* removed : {"print_usage", "execute_traces", "execute_partial_traces"})
    EXPECT_EQ(before.find(removed), std::string::npos) << removed;
  s.send("print_usage\r");
  ASSERT_TRUE(s.expect("unknown command 'print_usage'")) << s.output();
  s.send("reset\r");
  ASSERT_TRUE(s.expect("korlix > "));
  s.send("help\r");
  ASSERT_TRUE(s.expect("execute_traces")) << s.output();
  ASSERT_TRUE(s.expect("print_usage")) << s.output();
  s.send("quit\r");
  EXPECT_EQ(s.wait_exit(), 0) << s.output();
}

TEST(KorlixModels, PreprocessorsReadPathsWithBlanksAndQuotesAndLeaveNoTemporaryFile) {
  const std::string dir = e2e::make_temp_dir();
  // one directory name holds a single quote, the other a double quote
  const std::string single = dir + "/a dir 'with quote";
  const std::string dbl = dir + "/a dir \"with quote";
  for (const std::string& sub : {single, dbl}) {
    mkdir(sub.c_str(), 0700);
    e2e::write_file(sub + "/defs.h", "#define START 20\n");
    e2e::write_file(sub + "/m.smv",
                    "#include \"defs.h\"\nMODULE main\nVAR x : continuous;\nINIT x = START\n"
                    "FLOW der(x) = 1\n");
    e2e::write_file(sub + "/bad.smv", "#define N 3\nMODULE main\nVAR x : 0 .. N;\n\nINIT x = = 1\n");
    e2e::write_file(sub + "/m4.smv", "define(`N', `3')\nMODULE main\nVAR x : 0 .. N;\nINIT x = = 1\n");
  }
  // Wraps a path in the kind of quote it does not contain: the directory with a double quote gets
  // single quotes, the other gets double quotes. A path holding both kinds would not survive this.
  auto in = [](const std::string& path) {
    return path.find('"') != std::string::npos ? "'" + path + "'" : "\"" + path + "\"";
  };
  std::string commands;
  for (const std::string& sub : {single, dbl}) {
    // Each read ends with a reset, since a second read in the same session would be refused as
    // already done.
    commands += "set pp_list cpp\nkorlix_read_model -i " + in(sub + "/m.smv") + "\necho read ok\nreset\n";
    commands += "set pp_list cpp\nkorlix_read_model -i " + in(sub + "/bad.smv") + "\nreset\n";
    commands += "set pp_list \"cpp m4\"\nkorlix_read_model -i " + in(sub + "/m4.smv") + "\nreset\n";
  }
  auto r = e2e::run("korlix", {"-quiet", "-int"}, commands + "quit\n", {}, dir);
  EXPECT_EQ(r.status, 0);
  for (const std::string& sub : {single, dbl}) {
    // The echo runs even after a failed read in this mode, so the absence of an error naming m.smv
    // is what shows that the include was found and START expanded.
    EXPECT_EQ(r.err.find("file " + sub + "/m.smv"), std::string::npos) << r.err;
    // errors are reported at the lines of the user's file
    EXPECT_NE(r.err.find("file " + sub + "/bad.smv: line 5: at token \"=\": syntax error\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("file " + sub + "/m4.smv: line 4: at token \"=\": syntax error\n"), std::string::npos)
        << r.err;
    // The four are defs.h, m.smv, bad.smv and m4.smv; a leftover preprocessor file would be a
    // fifth.
    EXPECT_EQ(files_in(sub).size(), 4u) << sub;
  }
  size_t reads = 0;
  for (size_t at = r.out.find("read ok"); at != std::string::npos; at = r.out.find("read ok", at + 1)) ++reads;
  EXPECT_EQ(reads, 2u) << r.out << r.err;
  // The shell's working directory must hold just the two quoted subdirectories, so nothing was
  // left there either.
  EXPECT_EQ(files_in(dir).size(), 2u);
}

}  // namespace
