// Splitting, alias and variable expansion, and history substitution of
// command lines, in an environment with the framework's core packages.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "core/cinit/base.h"
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "temp_dir.h"

namespace {

// An environment whose error stream is captured in a temporary file.
class CmdTest : public ::testing::Test {
 protected:
  // The command packages register into an environment that VamorCore_init has already set up. The
  // streams are swapped last, so the captured files hold only what is printed from then on.
  void SetUp() override {
    VamorCore_init_data();
    env_ = VamorEnv_create();
    VamorCore_init(env_, nullptr, 0);
    cmd_init_commands(env_);
    opt_cmd_init_commands(env_);
    err_ = std::tmpfile();
    out_ = std::tmpfile();
    StreamMgr_set_error_stream(streams(), err_);
    StreamMgr_set_output_stream(streams(), out_);
  }
  void TearDown() override {
    VamorCore_quit(env_);
    VamorEnv_destroy(env_);
  }
  StreamMgr* streams() {
    return static_cast<StreamMgr*>(VamorEnv_get_value(env_, ENV_STREAM_MANAGER));
  }
  // Returns what was written since the previous call and empties the file, so each check sees only
  // its own output. A second call without new output gives an empty string.
  static std::string contents(FILE* f) {
    std::fflush(f);
    std::string s;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
    // The position goes back to 0 before the file is cut; otherwise the next write would land at
    // the old offset and leave a gap of null bytes in front. The empty branch below merely
    // consumes the result of ftruncate.
    std::rewind(f);
    if (ftruncate(fileno(f), 0) != 0) {}
    return s;
  }
  std::string err() { return contents(err_); }
  std::string out() { return contents(out_); }

  // cmd_split_line returns a pointer to the text behind the command it split off; it is copied
  // into rest when the caller asks for it.
  std::vector<std::string> split(const char* line, std::string* rest = nullptr) {
    std::vector<std::string> words;
    const char* r = cmd_split_line(env_, line, words);
    if (rest) *rest = r;
    return words;
  }

  VamorEnv* env_ = nullptr;
  FILE* err_ = nullptr;
  FILE* out_ = nullptr;
};

TEST_F(CmdTest, SplitLine) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
    const char* rest;
  };
  // A semicolon outside quotes ends the command, and the rest begins directly behind it, blank
  // included. A # drops everything after it, even a later semicolon. Inside quotes a semicolon is
  // plain text and a run of blanks shrinks to one. A quote in the middle of a word, as in f'oo,
  // opens nothing.
  const std::vector<Case> cases = {
      {"echo a b", {"echo", "a", "b"}, ""},
      {"  echo\ta ; echo b", {"echo", "a"}, " echo b"},
      {"echo a# comment; x", {"echo", "a"}, ""},
      {"echo \"a  ;  b\" c", {"echo", "a ; b", "c"}, ""},
      {"echo 'x \"y\"'", {"echo", "x \"y\""}, ""},
      {"echo \"it's\"", {"echo", "it's"}, ""},
      {"echo \"\" ''", {"echo", "", ""}, ""},
      {"echo f'oo", {"echo", "f'oo"}, ""},
      {"echo \"a 'b\" 'c \"d'", {"echo", "a 'b", "c \"d"}, ""},
      {"; echo", {}, " echo"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    std::string rest;
    EXPECT_EQ(split(c.line, &rest), c.words) << c.line;
    EXPECT_EQ(rest, c.rest) << c.line;
  }
  // None of the cases above may warn, the lone quote in f'oo included. Below, a quote left open
  // still yields its word, together with a warning.
  EXPECT_EQ(err(), "");
  EXPECT_EQ(split("echo \"open"), (std::vector<std::string>{"echo", "open"}));
  EXPECT_EQ(err(), "ignoring unbalanced quote ...\n");
}

TEST_F(CmdTest, ExpandVariables) {
  EXPECT_EQ(cmd_expand_variables(env_, "$verbose_level"), "0");
  // A slash ends a variable name and stays in the text. An unknown name is left as written, dollar
  // sign included.
  EXPECT_EQ(cmd_expand_variables(env_, "v=$verbose_level/x:$nosuch"), "v=0/x:$nosuch");
  EXPECT_EQ(cmd_expand_variables(env_, "'$verbose_level'"), "'$verbose_level'");
  // A dollar sign with no name behind it vanishes without a message.
  EXPECT_EQ(cmd_expand_variables(env_, "a$"), "a");
  EXPECT_EQ(err(), "");
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env_, ENV_OPTS_HANDLER));
  // The value itself holds a variable, so expansion has to go on into the replaced text: $inner
  // becomes [$verbose_level/] and then [0/].
  OptsHandler_register_user_option(opts, "inner", "[$verbose_level/]");
  EXPECT_EQ(cmd_expand_variables(env_, "$inner"), "[0/]");
  OptsHandler_register_user_option(opts, "none", nullptr);
  EXPECT_EQ(cmd_expand_variables(env_, "$none"), "NULL");
  // The second dollar sign arrives before anything has ended the first name, which is reported as
  // an error.
  cmd_expand_variables(env_, "$a$b");
  EXPECT_EQ(err(), "Cannot have nested $ signs, not found termination\n");
}

TEST_F(CmdTest, HistorySubstitution) {
  std::string r;
  bool changed = false;
  // With no events recorded, the last event would be number 0, and that is the number in the
  // message.
  EXPECT_FALSE(Cmd_history_substitute(env_, "%%", r, &changed));
  EXPECT_EQ(err(), "Event 0 not found\n");

  Cmd_history_add(env_, "set verbose_level 1");
  Cmd_history_add(env_, "echo hello");
  struct Case {
    const char* line;
    const char* result;
  };
  // Events count from 1, and a negative number counts back from the end: with two events, %-2 is 2
  // - 2 + 1 = 1. Word 0 is the command itself, so %:1, %$ and %* all give "hello" here. Letters
  // after % look for an event starting with them, and a backslash keeps the % literal.
  const std::vector<Case> ok = {
      {"%%", "echo hello"},
      {"%1", "set verbose_level 1"},
      {"%-2", "set verbose_level 1"},
      {"%:1", "hello"},
      {"%$", "hello"},
      {"%*", "hello"},
      {"%se", "set verbose_level 1"},
      {"% x", "echo hello x"},
      {"^hello^world", "echo world"},
      {"x \\% y", "x % y"},
  };
  for (const Case& c : ok) {
    ASSERT_TRUE(Cmd_history_substitute(env_, c.line, r, &changed)) << c.line;
    EXPECT_EQ(r, c.result) << c.line;
  }
  // By the same sum, %-5 asks for event 2 - 5 + 1 = -2, and the message shows that computed
  // number.
  const std::vector<Case> bad = {
      {"%7", "Event 7 not found\n"},
      {"%-5", "Event -2 not found\n"},
      {"%:5", "Bad % arg selector\n"},
      {"%zz", "Event not found: zz\n"},
      {"^nope^x", "Modifier failed\n"},
  };
  for (const Case& c : bad) {
    EXPECT_FALSE(Cmd_history_substitute(env_, c.line, r, &changed)) << c.line;
    EXPECT_EQ(err(), c.result) << c.line;
  }
  // A line without history marks still succeeds; only the changed flag tells it from a substituted
  // one.
  ASSERT_TRUE(Cmd_history_substitute(env_, "plain line", r, &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(r, "plain line");
}

TEST_F(CmdTest, AliasSubstitutionCountIsShared) {
  Cmd_set_alias(env_, "a", {"b"});
  Cmd_set_alias(env_, "b", {"a"});
  std::vector<std::string> argv{"a"};
  int count = 0;
  EXPECT_EQ(cmd_expand_alias(env_, argv, &count), 1);
  EXPECT_EQ(err(), "error -- alias loop\n");
  // A chain of nineteen aliases still expands.
  for (int i = 0; i < 19; ++i)
    Cmd_set_alias(env_, ("c" + std::to_string(i)).c_str(), {"c" + std::to_string(i + 1)});
  argv = {"c0", "x"};
  // The count lives with the caller, so it starts from zero again for the new chain. Nineteen
  // replacements lead from c0 to c19, and the argument "x" stays behind the replaced word.
  count = 0;
  EXPECT_EQ(cmd_expand_alias(env_, argv, &count), 0);
  EXPECT_EQ(argv, (std::vector<std::string>{"c19", "x"}));
}

TEST_F(CmdTest, DispatchRecoversFromErrors) {
  // The failing echo also drops the rest of its line, so the second echo leaves no output. The
  // next command line runs normally.
  EXPECT_EQ(Cmd_execute_command_line(env_, "echo -o /nonexistent/x y; echo not run"), 1);
  EXPECT_EQ(out(), "");
  // the failure is no error of a model: no file and line before it
  EXPECT_EQ(err(), "echo: unable to open file /nonexistent/x for writing.\necho: an error occured\n");
  EXPECT_EQ(Cmd_execute_command_line(env_, "echo ok"), 0);
  EXPECT_EQ(out(), "ok \n");
}

TEST_F(CmdTest, AutoexecRunsAfterEachSuccessfulCommand) {
  EXPECT_EQ(Cmd_execute_command_line(env_, "set autoexec \"echo auto\""), 0);
  // It runs after the very command that defined it.
  EXPECT_EQ(out(), "Defining new environment variable \"autoexec\"\nauto \n");
  EXPECT_EQ(Cmd_execute_command_line(env_, "echo one"), 0);
  EXPECT_EQ(out(), "one \nauto \n");
  // A failed command does not trigger autoexec, so the output stays empty.
  EXPECT_EQ(Cmd_execute_command_line(env_, "nosuch"), 1);
  EXPECT_EQ(out(), "");
}

TEST_F(CmdTest, CommandTableOrderAndRemoval) {
  EXPECT_TRUE(Cmd_is_command_defined(env_, "echo"));
  EXPECT_TRUE(Cmd_remove_command(env_, "echo"));
  EXPECT_FALSE(Cmd_remove_command(env_, "echo"));
  std::vector<std::string> names = Cmd_get_command_names(env_);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // The underscore comes before the lower-case letters in ASCII, which puts this name at the
  // front.
  EXPECT_EQ(names.front(), "_memory_profile");
}

TEST_F(CmdTest, HelpListsLongNamesAlone) {
  auto noop = [](VamorEnv*, int, char**) { return 0; };
  const std::string long_name(35, 'z');
  Cmd_add_command(env_, long_name.c_str(), noop, 0, true);
  ASSERT_EQ(Cmd_execute_command_line(env_, "help"), 0);
  const std::string listing = out();
  // The newline on both sides shows that no other name shares the line.
  EXPECT_NE(listing.find("\n" + long_name + "\n"), std::string::npos) << listing;
}

}  // namespace

namespace {

// The pager is started from an argument vector: the words of PAGER.
TEST_F(CmdTest, PagerPipeRunsTheProgramWithoutAShell) {
  const test_util::TempDir tmp("korlix-pager-");
  ASSERT_FALSE(tmp.path().empty());
  // A shell would end the command at the semicolon in this name. Finding a file with exactly this
  // name shows that the words reached tee untouched.
  const std::string target = tmp.path() + "/paged;x";
  setenv("PAGER", ("tee " + target).c_str(), 1);
  FILE* pipe = Cmd_open_pipe(env_, 1);
  ASSERT_NE(pipe, nullptr);
  std::fputs("paged text\n", pipe);
  // The file is opened right after this call, so the test relies on it returning only when tee has
  // finished writing.
  Cmd_close_pipe(pipe);
  unsetenv("PAGER");
  FILE* f = std::fopen(target.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(buf, "paged text\n");
}

}  // namespace

namespace {

// Output redirected into a file and back.
TEST_F(CmdTest, RedirectOutputIntoAFileAndBack) {
  const test_util::TempDir tmp("korlix-redirect-");
  ASSERT_FALSE(tmp.path().empty());
  const std::string target = tmp.path() + "/out.txt";
  FILE* saved = nullptr;
  ASSERT_EQ(Cmd_redirect_output_saving(env_, target.c_str(), false, &saved), 0);
  ASSERT_EQ(Cmd_execute_command_line(env_, "echo redirected"), 0);
  // The stream saved by the redirection is handed back here. The file is read only afterwards,
  // since its text may sit in a buffer until then.
  Cmd_restore_output(env_, true, false, saved);
  ASSERT_EQ(Cmd_execute_command_line(env_, "echo restored"), 0);
  EXPECT_EQ(out(), "restored \n");
  FILE* f = std::fopen(target.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(buf, "redirected \n");
  FILE* none = nullptr;
  // A failed redirection leaves the saved pointer null and the current output in place, so there
  // is nothing to restore.
  EXPECT_EQ(Cmd_redirect_output_saving(env_, "/nonexistent/dir/x", false, &none), 1);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(err(), "Unable to open file \"/nonexistent/dir/x\".\n");
}

}  // namespace
