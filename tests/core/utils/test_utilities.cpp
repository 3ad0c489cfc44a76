/*
 * Exercises the core utility helpers (text and number conversion, path handling, macro expansion,
 * file lookup, option scanning, timers, range checks) by comparing results with literal
 * expectations. Helpers that write to a FILE are pointed at a temporary file, which is rewound and
 * read back. The tests on the UtilsEnvTest fixture instead read what was printed by taking the
 * text captured in err or out. Module state such as the option scanner's position or the
 * environment's timers must be reset or initialised before use, and those tests show the required
 * order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/utils/DLlist.h"
#include "core/utils/Olist.h"
#include "core/utils/Timer.h"
#include "core/utils/ucmd.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"
#include "env_fixture.h"
#include "temp_dir.h"

TEST(Utils, TextToInteger) {
  // Status 0 means converted, 1 means rejected. Whitespace may end the number, so "42 xyz" gives
  // 42, but "42x" is rejected; the empty string counts as 0.
  const struct {
    const char* text;
    int status;
    int value;
  } cases[] = {
      {"42", 0, 42}, {" 42", 0, 42}, {"42 xyz", 0, 42}, {"42\tq", 0, 42}, {"42x", 1, -1},
      {"", 0, 0},    {"-7", 0, -7},  {"3000000000", 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    int v = -1;
    EXPECT_EQ(Utils_str_to_int(c.text, &v), c.status);
    // The value column of the rejected rows is not compared, so -1 there is only a filler.
    if (c.status == 0) {
      EXPECT_EQ(v, c.value);
    }
  }
  int v = -1;
  EXPECT_EQ(Utils_str_to_int(nullptr, &v), 1);

  char* end = nullptr;
  const char* letters = "abc";
  v = -1;
  // Text without digits is no error here: the status is 0, the value 0, and end stays at the
  // start. Comparing end with the start is how a caller tells "abc" from "0".
  EXPECT_EQ(Utils_strtoint(letters, &end, &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(end, letters);
  EXPECT_EQ(Utils_strtoint("99999999999", &end, &v), 1);
  EXPECT_EQ(Utils_strtoint(" -12rest", &end, &v), 0);
  EXPECT_EQ(v, -12);
  EXPECT_STREQ(end, "rest");
}

TEST(Utils, NumbersToText) {
  const struct {
    int n;
    // The size includes the terminating null: "-5" needs 2 + 1 = 3 and the smallest int 11 + 1 =
    // 12. That int is written as a subtraction because the literal 2147483648 does not fit in an
    // int.
    const char* text;
    int size;
  } cases[] = {{7, "7", 2}, {10, "10", 3}, {0, "0", 2}, {-5, "-5", 3}, {-2147483647 - 1, "-2147483648", 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(Utils_int_string_size(c.n), c.size);
    char* t = Utils_int_to_str(c.n);
    EXPECT_STREQ(t, c.text);
    // The caller owns the returned string and releases it with free, not delete.
    std::free(t);
  }
  // Zero still takes one bit; 255 fits in 8 bits and 256 is the first value to need 9.
  EXPECT_EQ(Utils_bit_length(0), 1);
  EXPECT_EQ(Utils_bit_length(1), 1);
  EXPECT_EQ(Utils_bit_length(255), 8);
  EXPECT_EQ(Utils_bit_length(256), 9);
  int a = 3;
  int b = 5;
  EXPECT_LT(Utils_int_compare(&a, &b), 0);
  EXPECT_TRUE(Utils_is_string_null_or_empty(""));
  EXPECT_FALSE(Utils_is_string_null_or_empty("x"));
}

TEST(Utils, PathsAndNames) {
  // The base name ends at the first dot, not the last, so "m.x.y" gives "m".
  EXPECT_EQ(Utils_get_file_base_name("d/m.x.y"), "m");
  EXPECT_EQ(Utils_get_dir_name("d/m.x.y"), "d");
  EXPECT_EQ(Utils_get_dir_name("plain"), "");
  // A file directly under the root gives the same empty directory name as a path with no slash.
  EXPECT_EQ(Utils_get_dir_name("/root"), "");
  EXPECT_STREQ(Utils_strip_path("a/b/c.smv"), "c.smv");
  EXPECT_EQ(Utils_strcasecmp("ABC", "abc"), 0);
}

TEST(Utils, XmlEscaping) {
  FILE* f = std::tmpfile();
  // Space and tab come out as three-digit character references, while the control character \x01
  // passes through unchanged. The null string in the next call adds nothing to the output.
  Utils_str_escape_xml_file("a <\"&'> b\t\x01", f);
  Utils_str_escape_xml_file(nullptr, f);
  std::rewind(f);
  char buf[128] = {};
  std::fread(buf, 1, sizeof(buf) - 1, f);
  EXPECT_STREQ(buf, "a&#032;&lt;&quot;&amp;&apos;&gt;&#032;b&#009;\x01");
  std::fclose(f);
}

TEST(Utils, MacroExpansionIsNotRecursive) {
  StringMacro m{"$x", 3, {}, "<%s>"};
  // The replacement contains the macro's own name. Expanding the inserted text again would never
  // end, so each original "$x" must be replaced exactly once.
  m.value.ptr_value = "$x$x";
  std::string text = "a $x b $x";
  apply_string_macro_expansion(&m, text);
  EXPECT_EQ(text, "a <$x$x> b <$x$x>");
  StringMacro n{"%N", STRING_MACRO_INT, {}, "%d"};
  n.value.int_value = 12345;
  // The 300 leading characters check that neither the text length nor the position of the macro is
  // limited to a small buffer.
  std::string long_text(300, 'z');
  long_text += "%N";
  apply_string_macro_expansion(&n, long_text);
  EXPECT_EQ(long_text, std::string(300, 'z') + "12345");
  StringMacro d{"@", STRING_MACRO_DOUBLE, {}, "%.1f"};
  // 2.25 is exact in binary and lies halfway between 2.2 and 2.3; the format rounds it to the even
  // digit, 2.2. Two adjacent macros therefore give "2.22.2".
  d.value.double_value = 2.25;
  std::string t = "@@";
  apply_string_macro_expansion(&d, t);
  EXPECT_EQ(t, "2.22.2");
}

TEST(Utils, TemporaryFilesStayCreatedAndOpen) {
  std::string path;
  // With a null directory the file goes to $TEMPDIR, or to /tmp when that is unset. The descriptor
  // comes back open and path receives the final name, so the caller has to both close and unlink.
  const int fd = Utils_create_temp_file_in_dir(nullptr, "korlixtestXXXXXX", path);
  ASSERT_GE(fd, 0);
  const char* tempdir = std::getenv("TEMPDIR");
  EXPECT_EQ(path.rfind(std::string(tempdir != nullptr ? tempdir : "/tmp") + "/korlixtest", 0), 0u);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(Utils_file_exists(path.c_str()));
  EXPECT_EQ(write(fd, "x", 1), 1);
  close(fd);
  unlink(path.c_str());

  const int fd2 = Utils_create_temp_file_in_dir("/nonexistent-dir/", "korlixtestXXXXXX", path);
  ASSERT_GE(fd2, 0);  // falls back to the current directory
  EXPECT_EQ(path.rfind("korlixtest", 0), 0u);
  close(fd2);
  unlink(path.c_str());
}

TEST(Utils, FileQueries) {
  const test_util::TempDir tmp("korlixdir");
  ASSERT_FALSE(tmp.path().empty());
  const char* dir = tmp.path().c_str();
  const std::string file = tmp.path() + "/model.smv";
  EXPECT_FALSE(Utils_file_exists(file.c_str()));
  // The writability query creates the missing file, which is why the existence check fails before
  // it and succeeds after it. The lookups below depend on this call having run.
  EXPECT_TRUE(Utils_file_is_writable(file.c_str()));
  EXPECT_TRUE(Utils_file_exists(file.c_str()));
  EXPECT_TRUE(Utils_file_exists_in_directory("model.smv", dir));
  EXPECT_FALSE(Utils_file_exists_in_directory("model", dir));
  // The first directory does not exist, so finding the file proves that the search moves on to
  // later entries.
  const std::string paths = std::string("/nonexistent:") + dir;
  EXPECT_TRUE(Utils_file_exists_in_paths("model.smv", paths.c_str(), ":"));
  EXPECT_EQ(util_file_search("model.smv", paths.c_str(), "r"), file);
  EXPECT_EQ(util_file_search("absent", paths.c_str(), "r"), "");
  EXPECT_FALSE(Utils_is_executable(file.c_str()));
}

TEST(Util, OptionScannerWithReset) {
  char a0[] = "cmd", a1[] = "-ab", a2[] = "-o", a3[] = "out", a4[] = "-ifile", a5[] = "rest",
       a6[] = "-z";
  char* argv[] = {a0, a1, a2, a3, a4, a5, a6};
  const int argc = 7;
  std::vector<std::string> seen;
  // Scanning the same arguments twice shows that the reset restores the whole scanner state;
  // without it the second round would start where the first one stopped.
  for (int round = 0; round < 2; ++round) {
    util_getopt_reset();
    seen.clear();
    int c;
    while ((c = util_getopt(argc, argv, "abo:i:")) != -1) {
      // util_optarg is null for an option without an argument, giving "a"; otherwise the entry
      // reads like "o=out", whether the argument was attached or separate.
      seen.push_back(std::string(1, static_cast<char>(c)) +
                     (util_optarg != nullptr ? std::string("=") + util_optarg : ""));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "o=out", "i=file"}));
    EXPECT_EQ(util_optind, 5);  // "rest" ends the options
  }
  char b1[] = "-q", b2[] = "--", b3[] = "-a";
  char* argv2[] = {a0, b1, b2, b3};
  util_getopt_reset();
  EXPECT_EQ(util_getopt(4, argv2, "a"), '?');
  EXPECT_EQ(util_getopt(4, argv2, "a"), -1);
  // The "--" at index 2 is consumed, so the index points at "-a", which is now an ordinary
  // argument.
  EXPECT_EQ(util_optind, 3);
  char c1[] = "-o";
  char* argv3[] = {a0, c1};
  util_getopt_reset();
  EXPECT_EQ(util_getopt(2, argv3, "o:"), '?');  // missing argument
}

TEST(Util, TildeExpansionAndCpuTime) {
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(util_tilde_expand("~/x.rc"), std::string(home) + "/x.rc");
    EXPECT_EQ(util_tilde_expand("~"), std::string(home));
  }
  EXPECT_EQ(util_tilde_expand("plain/~"), "plain/~");
  EXPECT_EQ(util_tilde_expand("~no_such_user_here/x"), "~no_such_user_here/x");
  const long t0 = util_cpu_time();
  // Volatile keeps the compiler from removing the loop. The clock may still not have advanced,
  // hence "not less" in the check below.
  volatile double sink = 0;
  for (int i = 0; i < 3000000; ++i) sink = sink + i * 0.5;
  EXPECT_GE(util_cpu_time(), t0);
  FILE* f = std::tmpfile();
  util_print_cpu_stats(f);
  std::rewind(f);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof(line), f), nullptr);
  EXPECT_STREQ(line, "Runtime Statistics\n");
  std::fclose(f);
}

TEST(Timer, LapsAndElapsed) {
  Timer* t = Timer_create("solve");
  EXPECT_FALSE(Timer_is_running(t));
  Timer_start(t);
  // Starting a running timer adds another lap, yet a single stop is enough to halt it.
  Timer_start(t);
  EXPECT_EQ(Timer_get_laps(t), 2);
  Timer_stop(t);
  const int64_t e = Timer_get_elapsed(t);
  volatile double sink = 0;
  for (int i = 0; i < 1000000; ++i) sink = sink + i;
  EXPECT_EQ(Timer_get_elapsed(t), e);  // stopped: no change
  FILE* f = std::tmpfile();
  Timer_print(t, f, "msg");
  Timer_print(t, f, nullptr);
  std::rewind(f);
  char buf[256] = {};
  std::fread(buf, 1, sizeof(buf) - 1, f);
  const std::string expected = "TIMER solve # msg # " + std::to_string(e) + " # 2 laps # Stopped\n" +
                               "TIMER solve # # " + std::to_string(e) + " # 2 laps # Stopped\n";
  EXPECT_EQ(std::string(buf), expected);
  std::fclose(f);
  Timer_reset(t);
  EXPECT_EQ(Timer_get_laps(t), 0);
  EXPECT_EQ(Timer_get_elapsed(t), 0);
  Timer_destroy(t);
}

using UtilsEnvTest = EnvFixture;

TEST_F(UtilsEnvTest, NamedTimersOfTheEnvironment) {
  static const char* const kName = "flatten";
  Utils_timers_Pkg_init(env);
  Utils_start_timer(env, kName);
  Utils_stop_timer(env, kName);
  Utils_print_timer(env, kName, nullptr);
  const std::string printed = err.take();
  // The elapsed time between the prefix and the lap count varies from run to run, so only the two
  // ends are compared.
  EXPECT_EQ(printed.rfind("TIMER flatten # # ", 0), 0u);
  EXPECT_NE(printed.find("# 1 laps # Stopped\n"), std::string::npos);
  Utils_timers_Pkg_quit(env);
  EXPECT_FALSE(VamorEnv_has_value(env, "hash_timers"));
}

TEST_F(UtilsEnvTest, RangeCheckInWarningModeGoesOn) {
  node_ptr v = nodes.atom("v");
  node_ptr one = nodes.atom("1");
  node_ptr two = nodes.atom("2");
  node_ptr three = nodes.atom("3");
  node_ptr range = nodes.make(UTILS_NODE_CONS, one, nodes.make(UTILS_NODE_CONS, two, nullptr));
  // The variable and range are remembered in the environment; both later Utils_range_check calls
  // use them.
  Utils_range_check_set_variable_and_range(env, v, range);
  node_ptr values = nodes.make(
      UTILS_NODE_CONS, one,
      nodes.make(UTILS_NODE_CONS, three,
                 nodes.make(UTILS_NODE_CONS, nodes.make(UTILS_NODE_FAILURE, nullptr, nullptr),
                            nodes.make(UTILS_NODE_CONS, two, nullptr))));
  EXPECT_TRUE(Utils_is_in_range(one, range));
  // For a list, one element outside the range is enough to fail: here 3 is not in {1, 2}.
  EXPECT_FALSE(Utils_is_in_range(values, range));
  EXPECT_FALSE(Utils_is_in_range(one, nullptr));

  Utils_range_check_set_error_mode(env, false);
  // Of the elements 1, 3, failure and 2 only the 3 is reported; the failure node draws no warning,
  // and checking carries on to the end of the list.
  Utils_range_check(env, values);
  EXPECT_EQ(err.take(), "Warning: cannot assign value 3 to variable v\n");

  // With the flag removed the check falls back to error mode: it leaves through the error manager,
  // and ErrorMgr_protect returns false.
  VamorEnv_remove_flag(env, "eucrif");  // never set: errors
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Utils_range_check(env, three); }));
  EXPECT_EQ(err.take(), "\nfile stdin: cannot assign value 3 to variable v\n");
}

TEST_F(UtilsEnvTest, ListSelfTestsReportOnTheOutputStream) {
  Olist_test(env);
  DLlist_test(streams);
  EXPECT_EQ(out.take(),
            "TESTING Olist class : in process ....\nTESTING Olist class : DONE\n"
            "TESTING DLlist class : in process ....\nTESTING DLlist class : DONE\n");
}
