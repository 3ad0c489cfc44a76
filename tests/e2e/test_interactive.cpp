// korlix -int on a pseudo-terminal: prompt, line editing, history,
// completion, interrupts and the end of input.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include "e2e/e2e_util.h"

namespace {

const char* const PROMPT = "korlix > ";

TEST(Interactive, PromptHistoryAndCompletion) {
  e2e::PtySession s("korlix", {"-int", "-quiet"}, {{"TERM", "dumb"}});
  ASSERT_TRUE(s.expect(PROMPT)) << s.output();
  s.send("echo abc\r");
  ASSERT_TRUE(s.expect("abc \r\n")) << s.output();
  ASSERT_TRUE(s.expect(PROMPT));
  // History substitution repeats the last event and shows the new line.
  s.send("%%\r");
  ASSERT_TRUE(s.expect("echo abc\r\nabc \r\n")) << s.output();
  ASSERT_TRUE(s.expect(PROMPT));
  // The line editor's history: Ctrl-P recalls the previous line.
  s.send("\x10\r");
  ASSERT_TRUE(s.expect("abc \r\n")) << s.output();
  ASSERT_TRUE(s.expect(PROMPT));
  // Completion of a command name at the start of the line.
  s.send("histo\t\r");
  ASSERT_TRUE(s.expect("1\techo abc\r\n2\techo abc\r\n3\techo abc\r\n")) << s.output();
  ASSERT_TRUE(s.expect(PROMPT));
  s.send("quit\r");
  EXPECT_EQ(s.wait_exit(), 0) << s.output();
}

TEST(Interactive, InterruptDuringACommand) {
  std::string lib = e2e::make_temp_dir();
  mkdir((lib + "/help").c_str(), 0755);
  e2e::write_file(lib + "/help/echoCmd.txt", "manual\n");
  e2e::write_file(lib + "/slowpager", "#!/bin/sh\nexec sleep 30\n", true);
  e2e::PtySession s("korlix", {"-int", "-quiet"},
                    {{"TERM", "dumb"}, {"KORLIX_LIBRARY_PATH", lib}, {"PAGER", lib + "/slowpager"}});
  ASSERT_TRUE(s.expect(PROMPT)) << s.output();
  s.send("help echo\r");
  ASSERT_TRUE(s.expect("help echo\r\n"));
  usleep(300000);
  s.send("\x03");
  ASSERT_TRUE(s.expect("Interrupt\r\n", 5)) << s.output();
  ASSERT_TRUE(s.expect(PROMPT)) << s.output();
  // The shell goes on.
  s.send("echo still here\r");
  ASSERT_TRUE(s.expect("still here \r\n")) << s.output();
  // Ctrl-C at the prompt does not end the shell either.
  s.send("\x03");
  s.send("echo again\r");
  ASSERT_TRUE(s.expect("again \r\n")) << s.output();
  s.send("quit\r");
  EXPECT_EQ(s.wait_exit(), 0) << s.output();
}

TEST(Interactive, EndOfInput) {
  e2e::PtySession s("korlix", {"-int", "-quiet"}, {{"TERM", "dumb"}});
  ASSERT_TRUE(s.expect(PROMPT));
  // At the terminal an end of input is ignored and the prompt comes again.
  s.send("\x04");
  ASSERT_TRUE(s.expect(PROMPT)) << s.output();
  s.send("echo alive\r");
  ASSERT_TRUE(s.expect("alive \r\n")) << s.output();
  ASSERT_TRUE(s.expect(PROMPT));
  // A terminal that goes away ends the shell (by its hang-up signal).
  const int status = s.close_and_wait();
  EXPECT_TRUE(status == 0 || status == 128 + SIGHUP) << status;
}

// Reading a script from a pipe: the end of input is reported five times.
TEST(Interactive, EndOfPipedInput) {
  auto r = e2e::run("korlix", {"-int", "-quiet"}, "echo piped\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "korlix > piped \nkorlix > korlix > korlix > korlix > korlix > korlix > ");
  std::string five;
  for (int i = 0; i < 5; ++i) five += "\nUse \"quit\" to leave korlix.\n";
  EXPECT_EQ(r.err, five);
  auto v = e2e::run("vamor", {"-int", "-quiet"}, "");
  EXPECT_NE(v.err.find("\nUse \"quit\" to leave Vamor.\n"), std::string::npos);
}

// The rc file of the home directory is sourced at start, unless -s is given.
TEST(Interactive, InitFilesAreRead) {
  std::string home = e2e::make_temp_dir();
  e2e::write_file(home + "/.korlixrc", "alias hi echo hello\n");
  auto r = e2e::run("korlix", {"-int", "-quiet"}, "hi\nquit\n", {{"HOME", home}});
  EXPECT_EQ(r.out, "korlix > hello \nkorlix > ");
  auto s = e2e::run("korlix", {"-int", "-quiet", "-s"}, "hi\nquit\n", {{"HOME", home}});
  EXPECT_EQ(s.err, "unknown command 'hi'\n");
}

}  // namespace
