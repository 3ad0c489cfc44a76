/*
 * Tests formatted printing from the bottom up: the conversion parser in UtilsIO, the OStream that
 * adds indentation and splits formats, and the stream manager and logger on top of it. Text is
 * written to a CapturedFile and read back with take(), which returns what has arrived since the
 * last call. Node printing goes through fake services that are installed for the test. Conversions
 * that the printers refuse are run in child processes, because they end the program with status 4.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "core/utils/Logger.h"
#include "core/utils/OStream.h"
#include "core/utils/utils_io.h"
#include "env_fixture.h"

namespace {

// Prints through the va_list entry point and returns just the text of this one call, so that
// successive calls on the same stream can be compared separately.
std::string printed(OStream* s, CapturedFile& f, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  OStream_vprintf(s, fmt, args);
  va_end(args);
  return f.take();
}

// Passes no printer, which is enough because the formats used with it contain no %N.
int snprintf_via(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = UtilsIO_node_vsnprintf(nullptr, buf, size, fmt, args);
  va_end(args);
  return n;
}

}  // namespace

TEST(OStream, IndentationWithAndWithoutSplitNewline) {
  CapturedFile f;
  OStream* s = OStream_create(f.file());
  OStream_set_indent_size(s, 2);
  // One indent level is two blanks, so size 2 gives four. In split mode each line within the text
  // is indented, not only the first.
  EXPECT_EQ(printed(s, f, "a\nb\n"), "    a\n    b\n");
  OStream_set_split_newline(s, false);
  // Without splitting, only the start of the call is indented, and the newline inside the text
  // does not start a new indent.
  EXPECT_EQ(printed(s, f, "a\nb\n"), "    a\nb\n");
  // Ending without a newline: the next call continues the line.
  EXPECT_EQ(printed(s, f, "c"), "    c");
  EXPECT_EQ(printed(s, f, "d\n"), "d\n");
  OStream_set_split_newline(s, true);
  OStream_set_indent_size(s, 1);
  EXPECT_EQ(printed(s, f, "\n"), "  \n");  // an empty line still gets its blanks
  OStream_dec_indent_size(s);
  // The size is not held at zero: two steps down from 1 give -1, and the reset brings it back to
  // 0.
  OStream_dec_indent_size(s);
  EXPECT_EQ(OStream_get_indent_size(s), -1);
  OStream_reset_indent_size(s);
  OStream_inc_indent_size(s);
  EXPECT_EQ(OStream_get_indent_size(s), 1);
  OStream_destroy_safe(s);
}

TEST(OStream, ConversionsInSplitMode) {
  CapturedFile f;
  OStream* s = OStream_create(f.file());
  // In split mode the format is printed piece by piece, so each argument has to be read with its
  // exact type or the later ones would come out wrong. %hhd keeps the low byte, and 300 - 256
  // gives 44. %*d reads two arguments, the width 4 and the value 9.
  EXPECT_EQ(printed(s, f, "100%% %d|%5.2f|%Lf|%ld|%hhd|%zu|%lld|%s|%c|%x|%*d", -3, 3.14159,
                    static_cast<long double>(0.5), 1234567890123L, 300, static_cast<size_t>(7),
                    -9LL, "txt", 'q', 255, 4, 9),
            "100% -3| 3.14|0.500000|1234567890123|44|7|-9|txt|q|ff|   9");
  OStream_destroy_safe(s);
}

TEST(OStream, NodesArePrintedThroughThePrinter) {
  FakeNodeServices nodes;
  NodeServices_install(&nodes);
  CapturedFile f;
  OStream* s = OStream_create(f.file());
  node_ptr x = nodes.atom("x");
  OStream_nprintf(s, reinterpret_cast<MasterPrinter*>(&nodes), "[%N] %d\n", x, 5);
  EXPECT_EQ(f.take(), "[x] 5\n");
  OStream_set_split_newline(s, false);
  // The same conversions without splitting take a different route through the stream, so %N is
  // checked there too, next to a literal percent sign.
  OStream_nprintf(s, reinterpret_cast<MasterPrinter*>(&nodes), "<%N%%>", x);
  EXPECT_EQ(f.take(), "<x%>");
  OStream_destroy_safe(s);
  // The services are global while `nodes` is local, so they are removed before it goes out of
  // scope.
  NodeServices_install(nullptr);
}

TEST(OStream, SetAndReleaseStream) {
  CapturedFile f;
  OStream* s = OStream_create(stdout);
  EXPECT_EQ(OStream_set_stream(s, stdout), 0);
  EXPECT_EQ(OStream_set_stream(s, f.file()), 0);  // stdout is flushed, not closed
  EXPECT_EQ(std::fputc(' ', stdout), ' ');
  EXPECT_EQ(OStream_release_stream(s), f.file());
  // After the release the stream has no file. Printing is then silently dropped, and a copy has no
  // file either.
  OStream_printf(s, "lost");
  EXPECT_EQ(f.take(), "");
  OStream* copy = OStream_copy(s);
  EXPECT_EQ(OStream_get_stream(copy), nullptr);
  OStream_destroy(copy);
  OStream_destroy(s);
}

TEST(OStream, CreateFileOnUnwritablePathIsRecoverable) {
  VamorEnv* env = VamorEnv_create();
  // The packages are started in this order and shut down in reverse at the end of the test.
  UStringMgr_Pkg_init(env);
  StreamMgr_Pkg_init(env);
  ErrorMgr_Pkg_init(env);
  ErrorMgr* em = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  OStream* s = nullptr;
  testing::internal::CaptureStdout();
  const bool ok = ErrorMgr_protect(em, [&] {
    // The failure jumps back to the point armed on em, so the assignment does not take place and s
    // keeps its null value.
    s = OStream_create_file("/nonexistent-dir/out.txt", false);
  });
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Unable to create file /nonexistent-dir/out.txt\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(ErrorMgr_get_depth(em), 0);

  // mkstemp writes the chosen name over the X characters, so this has to be an array and not a
  // string literal. It also leaves an open, empty file, and the descriptor is closed because the
  // streams open the path themselves.
  char path[] = "/tmp/ostream-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  s = OStream_create_file(path, false);
  OStream_printf(s, "one\n");
  OStream_destroy(s);
  // Passing true appends, so the first line survives: two lines of 4 bytes give the 8 read below.
  s = OStream_create_file(path, true);
  OStream_printf(s, "two\n");
  OStream_destroy(s);
  FILE* in = std::fopen(path, "r");
  char buf[32] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof(buf) - 1, in), 8u);
  EXPECT_STREQ(buf, "one\ntwo\n");
  std::fclose(in);
  unlink(path);

  ErrorMgr_Pkg_quit(env);
  StreamMgr_Pkg_quit(env);
  UStringMgr_Pkg_quit(env);
  VamorEnv_destroy(env);
}

TEST(OStreamDeath, CreateFileWithoutRecoveryPointExitsWithStatus1) {
  EXPECT_EXIT(OStream_create_file("/nonexistent-dir/out.txt", false),
              ::testing::ExitedWithCode(1), "");
}

TEST(UtilsIO, ParameterLengthsAndKinds) {
  struct Case {
    const char* spec;
    int len;
    int kind;
    int modifier;
  };
  const Case cases[] = {
      {"%d", 2, UTILS_IO_INT, UTILS_IO_MOD_NONE},
      {"%5.2f", 5, UTILS_IO_FLOAT, UTILS_IO_MOD_NONE},
      {"%hhd", 4, UTILS_IO_INT, UTILS_IO_MOD_HH},
      {"%hd", 3, UTILS_IO_INT, UTILS_IO_MOD_H},
      {"%lld", 4, UTILS_IO_INT, UTILS_IO_MOD_LL},
      {"%zu", 3, UTILS_IO_INT, UTILS_IO_MOD_Z},
      {"%Lg", 3, UTILS_IO_FLOAT, UTILS_IO_MOD_CAPITAL_L},
      {"%-10s rest", 5, UTILS_IO_STRING, UTILS_IO_MOD_NONE},
      {"%p", 2, UTILS_IO_PTR, UTILS_IO_MOD_NONE},
      {"%c", 2, UTILS_IO_CHAR, UTILS_IO_MOD_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    int kind = 0;
    int modifier = 0;
    // The length runs from the percent sign through the conversion letter, and text after it is
    // not counted: "%-10s rest" gives 5. Kind and modifier come back through the two pointers.
    EXPECT_EQ(UtilsIO_get_param_len(c.spec, &kind, &modifier), c.len);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(modifier, c.modifier);
  }
}

TEST(UtilsIO, SnprintfTruncatesAndCountsEverything) {
  char buf[5];
  // The result is the full length, as with snprintf: "ab12cd%" has 7 characters, with %% counted
  // as one. The 5-byte buffer keeps the first 4 and the terminator.
  EXPECT_EQ(snprintf_via(buf, sizeof(buf), "ab%dcd%%", 12), 7);
  EXPECT_STREQ(buf, "ab12");
  EXPECT_EQ(snprintf_via(buf, sizeof(buf), "%s", "12345678"), 8);
  EXPECT_STREQ(buf, "1234");
  char big[64];
  EXPECT_EQ(snprintf_via(big, sizeof(big), "%s=%3d%%", "x", 7), 6);
  EXPECT_STREQ(big, "x=  7%");
}

TEST(UtilsIODeath, RefusedSpecificationsAreInternalErrors) {
  CapturedFile f;
  OStream* s = OStream_create(f.file());
  // The split printer refuses %lf even though printf accepts it for a double, so callers have to
  // write %f.
  EXPECT_EXIT(OStream_printf(s, "%lf", 1.0), ::testing::ExitedWithCode(4),
              "core/utils/OStream:[0-9]+:print_splitted_node: reached invalid code");
  EXPECT_EXIT(OStream_printf(s, "%ls", L"x"), ::testing::ExitedWithCode(4), "reached invalid code");
  // This one is refused earlier, while the specification is being parsed, as the function named in
  // the message shows.
  EXPECT_EXIT(OStream_printf(s, "%n", nullptr), ::testing::ExitedWithCode(4),
              "core/utils/utils_io:[0-9]+:UtilsIO_get_param_len: reached invalid code");
  // The text ends before a conversion letter, so there is no complete specification to print.
  EXPECT_EXIT(OStream_printf(s, "end %5"), ::testing::ExitedWithCode(4), "reached invalid code");
  EXPECT_EXIT(UtilsIO_node_fprintf(nullptr, f.file(), "%hs", "x"), ::testing::ExitedWithCode(4),
              "core/utils/utils_io:[0-9]+:UtilsIO_node_vfprintf: reached invalid code");
  OStream_destroy_safe(s);
}

using StreamMgrTest = EnvFixture;

TEST_F(StreamMgrTest, RedirectAndDetach) {
  StreamMgr_print_output(streams, "out %d\n", 1);
  StreamMgr_print_error(streams, "err %s\n", "x");
  EXPECT_EQ(out.take(), "out 1\n");
  EXPECT_EQ(err.take(), "err x\n");
  StreamMgr_inc_indent_size(streams);
  EXPECT_EQ(StreamMgr_get_indent_size(streams), 1);
  StreamMgr_nprint_output(streams, reinterpret_cast<MasterPrinter*>(&nodes), "%N\n",
                          nodes.atom("v"));
  EXPECT_EQ(out.take(), "  v\n");
  StreamMgr_reset_indent_size(streams);

  CapturedFile other;
  // Detaching hands back the current file, which the caller keeps in order to restore it.
  // Detaching `other` before the switch back leaves it open for the take() below.
  FILE* previous = StreamMgr_detach_output_stream(streams);
  EXPECT_EQ(previous, out.file());
  StreamMgr_set_output_stream(streams, other.file());
  StreamMgr_print_output(streams, "redirected\n");
  StreamMgr_detach_output_stream(streams);
  StreamMgr_set_output_stream(streams, previous);
  StreamMgr_print_output(streams, "back\n");
  EXPECT_EQ(other.take(), "redirected\n");
  EXPECT_EQ(out.take(), "back\n");
}

TEST_F(StreamMgrTest, LoggerFollowsVerboseLevel) {
  Logger* logger = Logger_create(err.file());
  Logger_log_if_verbose(logger, opts, 2, "hidden %d\n", 1);
  EXPECT_EQ(err.take(), "");
  OptsHandler_set_int_option_value(opts, "verbose_level", 2);
  // A message is shown once the verbose level reaches its own level: 2 is enough for level 2, and
  // the level 1 message below passes as well.
  Logger_log_if_verbose(logger, opts, 2, "shown %d\n", 2);
  Logger_inc_indent_size(logger);
  Logger_nlog_if_verbose(logger, reinterpret_cast<MasterPrinter*>(&nodes), opts, 1, "%N\n",
                         nodes.atom("n"));
  EXPECT_EQ(err.take(), "shown 2\n  n\n");
  // The file belongs to err, so it is taken out of the logger's stream before the logger is
  // destroyed.
  OStream_release_stream(Logger_get_ostream(logger));
  Logger_destroy(logger);
}
