// Core data, start-up and shutdown, the command-line walk and the wrapped
// help texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "core/cinit/base.h"
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"

namespace {

// Flushing first pushes out text still held in the buffer, and the rewind starts the read at the
// beginning. The character is kept in an int so that EOF stays distinct from a byte of value 255.
std::string read_all(FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s += static_cast<char>(c);
  return s;
}

std::string help_text(const std::string& text, int indent) {
  FILE* f = std::tmpfile();
  cinit_print_help_text(f, text.c_str(), indent);
  std::string s = read_all(f);
  std::fclose(f);
  return s;
}

// The short texts fix the edge cases: an empty text still prints its indentation, and a text
// ending in a newline gets none in the output, while one ending in a blank does.
TEST(CInitHelpText, WrapsAfterColumn69AndCollapsesNewlines) {
  EXPECT_EQ(help_text("", 4), "    ");
  EXPECT_EQ(help_text("a  b ", 2), "  a b\n");
  EXPECT_EQ(help_text("one\n\n\ntwo\n", 3), "   one\n   two");
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word ";  // 150 characters
  std::string wrapped = help_text(words, 6);
  // The counter counts the indentation and the non-blank characters: a
  // line ends at the first blank after it passes 69.
  std::string line = "      ";
  // The count is 6 + 15 * 4 = 66 after the fifteenth word and 70 after the sixteenth, so the blank
  // behind the sixteenth breaks the line. That blank is still printed, hence the one added in the
  // comparison.
  for (int i = 0; i < 16; ++i) line += std::string("word") + (i < 15 ? " " : "");
  EXPECT_EQ(wrapped.substr(0, wrapped.find('\n')), line + " ");
}

TEST(CInitCoreData, IdentityAndRcFileName) {
  VamorCore_init_data();
  EXPECT_STREQ(VamorCore_get_tool_name(), "Vamor");
  EXPECT_STREQ(VamorCore_get_tool_rc_file_name(), ".vamorrc");
  // The derived names follow the current tool name: in lower case for the rc file, in upper case
  // for the prefix of the library path variable below.
  VamorCore_set_tool_name("MyTool");
  EXPECT_STREQ(VamorCore_get_tool_rc_file_name(), ".mytoolrc");
  EXPECT_STREQ(VamorCore_set_prompt("p> "), "p> ");
  EXPECT_EQ(CInit_VamorReadVersion(), "MyTool 2.5.trunk (compiled on Thu Oct 23 18:55:52 2014)");
  setenv("MYTOOL_LIBRARY_PATH", "/some/lib", 1);
  EXPECT_EQ(CInit_get_library_path(), "/some/lib");
  unsetenv("MYTOOL_LIBRARY_PATH");
  VamorCore_free_data();
  EXPECT_STREQ(VamorCore_get_tool_name(), "");
}

// One counter records both kinds of call, starts in the units and quits in the hundreds, so 404
// means four of each.
int g_calls = 0;
void pair_init(VamorEnv*) { g_calls += 1; }
void pair_quit(VamorEnv*) { g_calls += 100; }

TEST(CInitStartup, PairsRunAroundTheCorePackagesAndReset) {
  VamorCore_init_data();
  VamorCore_set_tool_name("korlix");
  VamorEnv* env = VamorEnv_create();
  const VamorCoreInitPair pairs[] = {{pair_init, pair_quit}, {pair_init, pair_quit}};
  g_calls = 0;
  VamorCore_init(env, pairs, 2);
  EXPECT_EQ(g_calls, 2);
  EXPECT_TRUE(VamorEnv_get_flag(env, "_vamor_core_init_"));
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  set_verbose_level(opts, 0);
  unset_counter_examples(opts);
  VamorCore_reset(env);
  // The reset runs both quits and then both starts again; the last quit below adds another 200.
  EXPECT_EQ(g_calls, 2 + 200 + 2);
  // Options survive a reset.
  EXPECT_FALSE(opt_counter_examples(opts));
  VamorCore_quit_keep_data(env, true);
  EXPECT_EQ(g_calls, 404);
  EXPECT_FALSE(VamorEnv_get_flag(env, "_vamor_core_init_"));
  EXPECT_STREQ(VamorCore_get_tool_name(), "korlix");
  VamorEnv_destroy(env);

  // With no pairs only the core packages start and stop.
  env = VamorEnv_create();
  // The quit above kept the core data, so this second environment starts without another
  // VamorCore_init_data.
  VamorCore_init(env, nullptr, 0);
  VamorCore_quit(env);
  VamorEnv_destroy(env);
  EXPECT_EQ(g_calls, 404);
}

TEST(CInitStartup, Preprocessors) {
  VamorCore_init_data();
  // CPP replaces the default command of "cpp", so a value inherited from the calling shell would
  // upset the results expected here.
  unsetenv("CPP");
  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, nullptr, 0);
  EXPECT_EQ(CInit_get_preprocessors_number(env), 2);
  EXPECT_EQ(CInit_get_preprocessor_names(env), "cpp m4 ");
  EXPECT_EQ(CInit_get_preprocessor_command(env, "cpp"), "cc -E -x c");
  EXPECT_EQ(CInit_get_preprocessor_executable(env, "cpp"), "cc");
  EXPECT_EQ(CInit_get_preprocessor_executable(env, "m4"), "m4");
  // Names must match in full: "cppx" is not taken for "cpp" and yields an empty string.
  EXPECT_EQ(CInit_get_preprocessor_executable(env, "cppx"), "");
  VamorCore_quit(env);
  VamorEnv_destroy(env);

  VamorCore_init_data();
  setenv("CPP", "gcc -E", 1);
  env = VamorEnv_create();
  VamorCore_init(env, nullptr, 0);
  EXPECT_EQ(CInit_get_preprocessor_command(env, "cpp"), "gcc -E");
  EXPECT_EQ(CInit_get_preprocessor_executable(env, "cpp"), "gcc");
  VamorCore_quit(env);
  VamorEnv_destroy(env);
  unsetenv("CPP");
}

// The command-line walk: an option that requires another one.
TEST(CInitCommandLine, RequiredOption) {
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, nullptr, 0);
  CInit_register_cmd_line_options(env);
  VamorCore_add_env_cmd_line_option("-need", "needs -ctt", "n", "verbose_level", true, false,
                                    "-ctt", nullptr);
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  FILE* err = std::tmpfile();
  StreamMgr_set_error_stream(streams, err);
  // The count of 3 passed below leaves out the closing null pointer. "-ctt" is not among the
  // words, so the walk has to stop at "-need".
  const char* argv[] = {"prog", "-need", "3", nullptr};
  int status = 0;
  EXPECT_TRUE(VamorCore_main(env, 3, const_cast<char**>(argv), &status));
  EXPECT_EQ(status, -1);
  EXPECT_EQ(read_all(err), "Option \"-need\" requires option \"-ctt\"\n");
  VamorCore_quit(env);
  VamorEnv_destroy(env);
}

}  // namespace

namespace {

// A recursion of 100,000 frames of about 1 KiB: far beyond a default stack.
int deep(int n) {
  // The volatile array keeps its 1000 bytes in each frame, and reading it after the recursive call
  // keeps the compiler from turning the recursion into a loop.
  volatile char frame[1000];
  frame[0] = static_cast<char>(n);
  if (n == 0) return frame[0];
  return deep(n - 1) + 1 + frame[0] * 0;
}

// The depth travels in argc. deep(n) adds one per level and so returns n, which makes 0 the result
// of a complete descent and return.
int deep_body(int argc, char**) { return deep(argc) - argc; }

TEST(CInitLargeStack, InterpreterThreadTakesDeepRecursion) {
  EXPECT_EQ(CInit_run_with_large_stack(deep_body, 100000, nullptr), 0);
}

}  // namespace
