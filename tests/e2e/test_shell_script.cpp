// Command scripts run with "korlix -source": the interpreter and its
// built-in commands.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "e2e/e2e_util.h"

using e2e::run_script;

namespace {

// Ends the script without falling through to the interactive loop.
std::string script(const std::string& body) { return body + "quit\n"; }

// Builds the text that help prints for the names: two to a line, each padded with blanks to 35
// characters, the second one too, so full lines end in blanks. The names are not sorted here; the
// caller must pass them in the order the shell lists them.
std::string help_listing(const std::vector<std::string>& names) {
  std::string out;
  int on_line = 0;
  char buf[64];
  for (auto& n : names) {
    // The format pads but does not cut, so a name longer than 35 characters would push the next
    // column to the right. Only the buffer bounds a name, at 63 characters.
    std::snprintf(buf, sizeof buf, "%-35s", n.c_str());
    out += buf;
    if (++on_line == 2) {
      out += "\n";
      on_line = 0;
    }
  }
  // An odd number of names leaves a last line with one column, which still needs its newline. 37
  // names give 18 full lines and one short one; an even count has already ended its last line.
  if (on_line) out += "\n";
  return out;
}

// The built-in echo writes a blank after every word, so each expected line ends in one. With -n
// only the newline goes, which puts "x " and "y " on one line.
TEST(ShellScript, EchoQuotingSeparatorsAndComments) {
  auto r = run_script("korlix", script(
      "echo a b\n"
      "echo -n x ; echo y   # a comment; echo not run\n"
      "echo \"two   blanks\" 'single  quoted' \"\"\n"
      "echo -2 to the error stream\n"
      "echo -2n skipped word\n"
      "   echo leading blanks\n"
      "# a whole comment line\n"
      "\n"));
  EXPECT_EQ(r.status, 0);
  // A run of blanks shrinks to one even inside double or single quotes, while the empty pair of
  // quotes still counts as a word: it adds the second blank after "quoted". The blank line and the
  // comment line print nothing.
  EXPECT_EQ(r.out, "a b \nx y \ntwo blanks single quoted  \nleading blanks \n");
  // Options written together still count one word each.
  EXPECT_EQ(r.err, "to the error stream \nword ");
}

// Setting vamor_stdout to a path sends later output to that file, and "-" brings it back to
// standard output.
TEST(ShellScript, OutputRedirection) {
  std::string dir = e2e::make_temp_dir();
  auto r = run_script("korlix", script("set vamor_stdout " + dir + "/out.txt\necho into the file\n"
                                       "set vamor_stdout -\necho back\n"));
  EXPECT_EQ(r.out, "back \n");
  auto cat = run_script("korlix", script("!cat " + dir + "/out.txt\n"));
  // The redirection is in force before set reports the new variable, so that message lands in the
  // file and not on the first run's standard output. The second set finds the variable already
  // defined and reports nothing.
  EXPECT_EQ(cat.out, "Defining new environment variable \"vamor_stdout\"\ninto the file \n");
}

TEST(ShellScript, UnknownCommandStopsTheLine) {
  auto r = run_script("korlix", script("nosuch; echo never\necho next line\n"));
  // The failing line ends the script, and the program with a failure: quit
  // never runs and no interactive loop follows.
  EXPECT_EQ(r.out, "");
  // rfind with position 0 tests whether the text starts with the prefix, and does so throughout
  // these tests. The comparison stops after "source " because the script's path follows.
  EXPECT_EQ(r.err.rfind("unknown command 'nosuch'\naborting 'source ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("\nUse \"quit\" to leave korlix.\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.status, 1);
}

TEST(ShellScript, BothStreamsTogetherKeepTheOrderOfTheCommands) {
  // A log taken with both streams in one pipe: what a command printed comes
  // before the messages of the commands after it.
  std::string dir = e2e::make_temp_dir();
  // The commands write to standard output and standard error in turn. If standard output were held
  // back until exit, "second" would come before the alias listing and the order checks below would
  // fail.
  e2e::write_file(dir + "/s.cmd", "alias a b\nalias\necho -2 second\nhelp\nnosuch\n");
  // A shell is needed for 2>&1, since the test needs one stream with both outputs interleaved. The
  // run starts in dir, so the bare name s.cmd is found there.
  auto r = e2e::run("/bin/sh", {"-c", "'" + e2e::bin_dir() + "/korlix' -quiet -source s.cmd 2>&1"},
                    "", {}, dir);
  // The two blanks in "alias  " pick out the padded column of the help listing; the alias listing
  // has a tab after the name.
  const size_t listed = r.out.find("a\t b\n"), second = r.out.find("second \n"),
               help = r.out.find("alias  "), error = r.out.find("unknown command 'nosuch'");
  // find gives npos, the largest size_t, for missing text, so a comparison with npos on its right
  // would pass. Hence the checks here. A missing "second" needs none: it would fail the comparison
  // with help, which is known to be present.
  ASSERT_NE(listed, std::string::npos) << r.out;
  ASSERT_NE(help, std::string::npos) << r.out;
  ASSERT_NE(error, std::string::npos) << r.out;
  EXPECT_LT(listed, second) << r.out;
  EXPECT_LT(second, help) << r.out;
  EXPECT_LT(help, error) << r.out;
}

// The same unknown command as in UnknownCommandStopsTheLine, but with the variable set the program
// ends with 255 and not 1.
TEST(ShellScript, OnFailureScriptQuits) {
  auto r = run_script("korlix", script("set on_failure_script_quits\nnosuch\necho never\n"));
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.find("Use \"quit\""), std::string::npos);
}

// Words after an alias are added at the end of its text, so "two three" runs "echo one; echo two
// three". An alias whose text begins with its own name is expanded once, which lets "echo x"
// become "echo self x". Only the pair a and b, which lead to each other, hits the loop limit. That
// pair is defined last because its failure ends the script.
TEST(ShellScript, AliasesAndTheLoopLimit) {
  auto r = run_script("korlix", script(
      "alias say echo said\n"
      "say hello\n"
      "alias say\n"
      "alias two \"echo one; echo two\"\n"
      "two three\n"
      "alias echo echo self\n"
      "echo x\n"
      "unalias echo\n"
      "alias nosuch\n"
      "unalias nosuch\n"
      "alias\n"
      "alias a b\nalias b a\n"
      "a\n"));
  EXPECT_EQ(r.out,
            "said hello \n"
            "say\t echo said\n"
            "one \ntwo three \n"
            "self x \n"
            "say\t echo said\n"
            "two\t echo one; echo two\n");
  // Since the loop error is the first thing on standard error, asking for or removing the unknown
  // alias nosuch reported nothing there.
  EXPECT_EQ(r.err.rfind("error -- alias loop\naborting 'source ", 0), 0u) << r.err;
}

// An unknown variable stays as typed, and a lone $ becomes an empty word, seen as two blanks
// before x. A name ends at ":" or "/", so $myvar:$path_like/c gives 1:/a/b/c, the 1 being what set
// stores when no value is given. Two variables with nothing between them are not expanded at all.
TEST(ShellScript, Variables) {
  auto r = run_script("korlix", script(
      "echo $verbose_level \"$verbose_level\" $nosuch $ x\n"
      "set myvar\n"
      "set path_like /a/b\n"
      "echo $myvar:$path_like/c\n"
      "echo $verbose_level$verbose_level\n"
      "unset myvar\n"
      "unset myvar\n"
      "echo $myvar\n"));
  EXPECT_EQ(r.out,
            "0 0 $nosuch  x \n"
            "Defining new environment variable \"myvar\"\n"
            "Defining new environment variable \"path_like\"\n"
            "1:/a/b/c \n"
            "$verbose_level$verbose_level \n"
            "$myvar \n");
  // Both messages are warnings that let the script go on: the last echo still runs. Only the
  // second unset warns, since the first one found the variable.
  EXPECT_EQ(r.err,
            "Cannot have nested $ signs, not found termination\n"
            "Warning: Option \"myvar\" is not registered\n");
}

TEST(ShellScript, SetListsPublicOptionsAndUpdatesLinkedOptions) {
  auto r = run_script("korlix", script(
      "set\n"
      "set shown_states 65535\n"
      "set sat_solver minisat\n"
      "echo $sat_solver $shown_states\n"
      "set counter_examples\n"
      "unset forward_search\n"
      "echo $counter_examples $forward_search $use_reachable_states\n"
      "set verbose_level\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("verbose_level"), std::string::npos);
  // A private option is left out of the listing but can still be read with $. The echo above
  // prints its value, not its name, so the name must not appear anywhere in the output.
  EXPECT_EQ(r.out.find("use_reachable_states"), std::string::npos);
  EXPECT_EQ(r.out.find("batch"), std::string::npos);
  EXPECT_NE(r.out.find("minisat 65535 \n1 0 0 \n"), std::string::npos) << r.out;
  // A boolean option takes 1 when set without a value, but verbose_level needs one. Leaving it out
  // prints this message without failing the command: no abort line follows and the status is 0.
  EXPECT_EQ(r.err, "Please provide a value for option \"verbose_level\"\n");
}

// Each refused setting fails its command, which ends the script.
TEST(ShellScript, SetRefusals) {
  // Each pair holds a command and the whole text expected before the abort line. Messages run from
  // the specific reason to the general one. "shown_states 0" is a number, so it gets the range
  // message first; "shown_states x" is not, so its text starts with the integer message.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"set batch 0", "Option \"batch\" is private. Cannot set value for \"batch\"\n"},
      {"set partition_method Foo",
       "Possible values are: \"Iwls95CP Threshold Monolithic\"\n"
       "Cannot assign value \"Foo\" to option \"partition_method\"\n"},
      {"set output_word_format 7",
       "Valid values are 2, 8, 10 and 16.\n"
       "The option requires an integer argument\n"
       "Cannot assign value \"7\" to option \"output_word_format\"\n"},
      {"set shown_states 0",
       "Number must be 1 <= n <= 65535\n"
       "The option requires an integer argument\n"
       "Cannot assign value \"0\" to option \"shown_states\"\n"},
      {"set shown_states x",
       "The option requires an integer argument\n"
       "Cannot assign value \"x\" to option \"shown_states\"\n"},
      // a number past an int's range is no number: cut to 32 bits, these
      // passed as 10 and 1
      {"set output_word_format 4294967306",
       "The option requires an integer argument\n"
       "Cannot assign value \"4294967306\" to option \"output_word_format\"\n"},
      {"set shown_states 4294967297",
       "The option requires an integer argument\n"
       "Cannot assign value \"4294967297\" to option \"shown_states\"\n"},
      // the bounded model checker's length, which named the loopback
      {"set bmc_length -3",
       "The bmc_length must be 0 or more.\n"
       "The option requires an integer argument\n"
       "Cannot assign value \"-3\" to option \"bmc_length\"\n"},
      // counts read where a negative one is not refused: the simulations'
      // steps, the daggifier's thresholds (read unsigned)
      {"set default_simulation_steps -1",
       "Number must be 0 or more\n"
       "The option requires an integer argument\n"
       "Cannot assign value \"-1\" to option \"default_simulation_steps\"\n"},
      {"set daggifier_counter_threshold -2",
       "Number must be 0 or more\n"
       "The option requires an integer argument\n"
       "Cannot assign value \"-2\" to option \"daggifier_counter_threshold\"\n"},
      {"set daggifier_depth_threshold -1",
       "Number must be 0 or more\n"
       "The option requires an integer argument\n"
       "Cannot assign value \"-1\" to option \"daggifier_depth_threshold\"\n"},
      {"set default_simulation_steps x",
       "The option requires an integer argument\n"
       "Cannot assign value \"x\" to option \"default_simulation_steps\"\n"},
      {"set bmc_length 99999999999",
       "The option requires an integer argument\n"
       "Cannot assign value \"99999999999\" to option \"bmc_length\"\n"},
      {"set verbose_level 99999999999",
       "The option requires an integer argument\n"
       "Cannot assign value \"99999999999\" to option \"verbose_level\"\n"},
      {"set sat_solver zchaff",
       "The available SAT solvers are: MiniSat \n"
       "Cannot assign value \"zchaff\" to option \"sat_solver\"\n"},
      {"set pp_list nosuchpp",
       "Some of the specified preprocessors does not exist\n"
       "Cannot assign value \"nosuchpp\" to option \"pp_list\"\n"},
      {"set traces_regexp a[b",
       "Error: could not parse 'a[b' (Unmatched [, [^, [:, [., or [=)\n"
       "Cannot assign value \"a[b\" to option \"traces_regexp\"\n"},
      {"set verbose_level 2 3", "usage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n"},
      {"set -h", "usage: set [-h] [name [value]]\n   -h \t\tPrints the command usage.\n"},
      {"unset", "usage: unset [-h] variables \n   -h \t\tPrints the command usage.\n"},
  };
  for (auto& c : cases) {
    // No quit is added, because on_failure_script_quits ends the program at the refused command. A
    // setting accepted by mistake would show up as "not reached" on standard output.
    auto r = run_script("korlix", "set on_failure_script_quits\n" + c.first + "\necho not reached\n");
    EXPECT_EQ(r.status, 255) << c.first;
    EXPECT_EQ(r.out, "") << c.first;
    // The prefix includes the start of the abort line, so an extra message between the refusal and
    // the abort fails the case too.
    const std::string prefix = c.second + "aborting 'source ";
    EXPECT_EQ(r.err.substr(0, prefix.size()), prefix) << c.first;
  }
}

TEST(ShellScript, HelpAndResetReRegistersCommands) {
  auto r = run_script("korlix", script("help\nreset\nhelp\nhelp -a\nreset -h\n"));
  // The list must stay in the order help prints, which is alphabetical, because the output is
  // compared as one string.
  const std::vector<std::string> before = {"alias", "echo",  "help",    "history",
                                           "korlix_async2sync_network", "korlix_check_invar_bmc",
                                           "korlix_check_invar_bmc_cegarwa", "korlix_check_invar_ic3",
                                           "korlix_check_invar_nonlinear", "korlix_check_ltl",
                                           "korlix_check_ltl_bmc", "korlix_check_reachability_incr", "korlix_check_scenario",
                                           "korlix_compile_model",
                                           "korlix_compile_monitor_scenario", "korlix_net2mono", "korlix_read_model",
                                           "korlix_show_property", "korlix_synth_param", "korlix_untime_network",
                                           "korlix_write_global_fsm", "korlix_write_vmt_model", "quit", "read_trace",
                                           "reset", "set",   "show_plugins", "show_traces", "source",  "time",
                                           "unalias", "unset", "usage", "which"};
  // the trace commands that korlix removes at start-up come back with reset
  std::vector<std::string> after = before;
  after.insert(std::find(after.begin(), after.end(), "quit"), "print_usage");
  // Position 2 lies between "echo" and "help", where the two names belong alphabetically. The
  // insertion of print_usage before "quit" comes later in the list and does not shift it.
  after.insert(after.begin() + 2, {"execute_partial_traces", "execute_traces"});
  // The three listings follow each other directly, so reset itself prints nothing to standard
  // output. With -a, help shows just the commands whose names start with an underscore.
  EXPECT_EQ(r.out, help_listing(before) + help_listing(after) +
                       help_listing({"_korlix_get_net_stat", "_korlix_print_kzeno_bound", "_memory_profile", "_show_help"}));
  EXPECT_EQ(r.err.rfind("usage: reset [-h]\n   -h \t\tPrints the command usage.\n", 0), 0u);
}

TEST(ShellScript, PrintUsageIsAbsentUntilReset) {
  auto r = run_script("korlix", script("print_usage\n"));
  EXPECT_EQ(r.err.rfind("unknown command 'print_usage'\n", 0), 0u) << r.err;
}

TEST(ShellScript, HelpPagesThroughThePagerArgumentVector) {
  std::string lib = e2e::make_temp_dir();
  std::string help_dir = lib + "/help";
  ASSERT_EQ(system(("mkdir -p " + help_dir).c_str()), 0);
  // The manual's file name is the command's name followed by "Cmd.txt", in the help directory
  // under KORLIX_LIBRARY_PATH. "help e" prints the same manual because the alias is resolved
  // first.
  e2e::write_file(help_dir + "/echoCmd.txt", "The echo manual.\n");
  // A pager whose name contains shell syntax is run as a program, not by a shell.
  auto r = run_script("korlix", script("help echo\nalias e echo\nhelp e\nhelp nosuch\nhelp help\n"),
                      {{"KORLIX_LIBRARY_PATH", lib}, {"PAGER", "cat"}});
  EXPECT_EQ(r.out, "The echo manual.\nThe echo manual.\n");
  // A missing manual does not fail the command, or the script would have ended at "help nosuch"
  // and the text for "help help" would be absent.
  EXPECT_EQ(r.err,
            "The manual for the command \"nosuch\" is not available.\n"
            "Type \"help help\" for a possible solution\n"
            "The manual for the command \"help\" is not available.\n"
            "In order to make the command \"help\" working, you should\n"
            "first set the \"KORLIX_LIBRARY_PATH\" environment variable to\n"
            "<your-korlix-install-path>/share directory. If you still have\n"
            "trouble with the on-line help, it may be that you didn't build\n"
            "the korlix documentation. Type \"make docs\" in your korlix\n"
            "source directory in order to do that\n");
  std::string marker = lib + "/injected";
  auto p = run_script("korlix", script("help echo\n"),
                      {{"KORLIX_LIBRARY_PATH", lib}, {"PAGER", "cat;touch " + marker}});
  // A shell would run the part after the semicolon and create the marker in the fresh directory.
  // access returns 0 for an existing file, so any other result shows that touch did not run.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

// A line starting with the escape character goes to the system's shell whole, with its ";" and
// "#". The missing blank after "one" and "two" shows that the shell's own echo ran; "back " comes
// from the built-in one.
TEST(ShellScript, ShellEscape) {
  auto r = run_script("korlix", script("!echo one; echo two # not a comment here\necho back\n"));
  EXPECT_EQ(r.out, "one\ntwo\nback \n");
  // The new character replaces the old one: "!echo" is now looked up as an ordinary command name.
  auto s = run_script("korlix", script("set shell_char @\n@echo at\n!echo bang\n"));
  EXPECT_EQ(s.out, "Defining new environment variable \"shell_char\"\nat\n");
  EXPECT_EQ(s.err.rfind("unknown command '!echo'\n", 0), 0u) << s.err;
}

TEST(ShellScript, SourceOptions) {
  std::string dir = e2e::make_temp_dir();
  e2e::write_file(dir + "/inner.cmd", "echo inner\n");
  auto r = run_script("korlix", script(
      "source -s /nonexistent.cmd\n"
      "source -x " + dir + "/inner.cmd extra words\n"
      "source\n"));
  // With -x each command is shown before it runs, hence "echo inner" and then its output.
  EXPECT_EQ(r.out, "echo inner\ninner \n");
  // The usage text of the bare source comes first on standard error, so -s passed over the missing
  // file without a message and without ending the script.
  EXPECT_EQ(r.err.rfind("source [-h] [-p] [-s] [-x] file_name [args]\n", 0), 0u) << r.err;
  auto m = run_script("korlix", script("source /nonexistent.cmd\n"));
  EXPECT_EQ(m.err.rfind("/nonexistent.cmd: No such file or directory\naborting 'source ", 0), 0u)
      << m.err;
  // A directory opens but cannot be read: it ran nothing and answered
  // success. At the prompt the next command runs.
  for (const char* program : {"korlix", "vamor"}) {
    auto d = run_script(program, script("source " + dir + "\necho @@after\n"));
    EXPECT_EQ(d.status, 1) << program << d.err;
    // The first abort line names the inner source command, the one that failed, and not the script
    // that contains it.
    EXPECT_EQ(d.err.rfind(dir + ": Is a directory\naborting 'source " + dir + "'\n", 0), 0u) << program << d.err;
    EXPECT_EQ(d.out.find("@@after"), std::string::npos) << program << d.out;
    // Here the commands come from standard input with -int, so the failed source costs only its
    // own line.
    auto i = e2e::run(program, {"-quiet", "-int"}, "source " + dir + "\necho @@after\nquit\n");
    EXPECT_NE(i.err.find(dir + ": Is a directory\n"), std::string::npos) << program << i.err;
    EXPECT_NE(i.out.find("@@after"), std::string::npos) << program << i.out;
  }
}

// Commands run from a script are not recorded, so the listing is empty. A count of 0 is refused
// with the usage text.
TEST(ShellScript, HistoryOfScriptIsEmptyAndUsageErrors) {
  auto r = run_script("korlix", script("history\nhistory 0\n"));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("usage: history [-h] [num]\n", 0), 0u);
}

TEST(ShellScript, TimeUsageWhich) {
  std::string dir = e2e::make_temp_dir();
  auto r = run_script("korlix", script("time\ntime\nusage\nwhich s.cmd\nwhich nosuch.cmd\n"));
  // Times differ from run to run, so only their form is checked: digits, a point and two decimals.
  std::regex time_line("elapse: [0-9]+\\.[0-9]{2} seconds, total: [0-9]+\\.[0-9]{2} seconds\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, time_line)) << r.out;
  EXPECT_NE(r.out.find("Runtime Statistics"), std::string::npos) << r.out;
  // The newlines on both sides require a whole line, so a longer path ending in s.cmd would not
  // match.
  EXPECT_NE(r.out.find("\ns.cmd\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("nosuch.cmd: No such file or directory\n"), std::string::npos);
}

// These scripts are written out without the helper, since quit itself is under test. An extra word
// makes quit print its usage.
TEST(ShellScript, QuitStatuses) {
  EXPECT_EQ(run_script("korlix", "quit\necho never\n").out, "");
  auto u = run_script("korlix", "quit now\necho after\nquit\n");
  EXPECT_EQ(u.err.rfind("usage: quit [-h] [-s] | [-x] \n", 0), 0u);
  EXPECT_EQ(run_script("korlix", "quit -s\n").status, 0);
  EXPECT_EQ(run_script("korlix", "quit -x\n").status, 0);
}

// A line longer than 65,535 characters runs as one command.
TEST(ShellScript, LongLines) {
  std::string line = "echo";
  for (int i = 0; i < 40000; ++i) line += " w";
  auto r = run_script("korlix", script(line + "\n"));
  // The line has 4 + 40000 * 2 = 80004 characters. Each "w" is printed with a blank and the line
  // ends in a newline, giving 80001; a cut or split line would change the size or leave an error.
  EXPECT_EQ(r.out.size(), 40000u * 2 + 1);
  EXPECT_EQ(r.err, "");
}

}  // namespace
