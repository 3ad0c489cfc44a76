// Named timers of an environment (CPU time): laps and their differences, reset,
// snapshots that keep their laps while the timer goes on, the printed
// forms, and the print command's options.
#include <regex>
#include <string>
#include <vector>

#include "addons/qe/utils/EnvTimer.h"
#include "core/fsm/model_fixture.h"
#include "core/utils/util.h"

namespace {

class EnvTimerTest : public ModelTest {
 protected:
  static std::string printed(const std::function<void(FILE*)>& print) {
    char* buf = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buf, &size);
    print(f);
    std::fclose(f);
    std::string s(buf, size);
    std::free(buf);
    return s;
  }
  /* The milliseconds of each line, in order. */
  static std::vector<long> times(const std::string& text) {
    std::vector<long> res;
    std::regex num("# (-?[0-9]+) ms");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), num); it != std::sregex_iterator(); ++it)
      res.push_back(std::stol((*it)[1]));
    return res;
  }
  /* The timers measure CPU time: spin for that much of it. */
  static void sleep_ms(int ms) {
    const long until = util_cpu_time() + ms;
    volatile unsigned sink = 0;
    while (util_cpu_time() < until) sink = sink + 1;
  }
};

TEST_F(EnvTimerTest, LapsSnapshotsAndReset) {
  Mtimer_create(env, "cubes");
  MtimerList_create(env, "snaps");
  Mtimer_start(env, "cubes");
  sleep_ms(20);
  Mtimer_lap_and_restart(env, "cubes");
  sleep_ms(40);
  Mtimer_lap(env, "cubes");
  MtimerList_add_snapshot(env, "cubes", "snaps");
  const std::string text = printed([&](FILE* f) { Mtimer_print(env, "cubes", f); });
  EXPECT_TRUE(std::regex_match(text, std::regex("MTIMER cubes # tot # [0-9]+ ms\n"
                                                "MTIMER cubes # lap 1 # [0-9]+ ms\n"
                                                "MTIMER cubes # lap 2 # [0-9]+ ms\n")))
      << text;
  std::vector<long> t = times(text);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], t[1] + t[2]) << "the laps add up to the total";
  EXPECT_GE(t[1], 20);
  EXPECT_GE(t[2], 40);
  // the snapshot keeps its two laps while the timer goes on
  Mtimer_start(env, "cubes");
  sleep_ms(5);
  Mtimer_lap(env, "cubes");
  const std::string snaps = printed([&](FILE* f) { MtimerList_print(env, "snaps", f); });
  EXPECT_TRUE(std::regex_match(snaps, std::regex("MTIMER snaps.1 # tot # [0-9]+ ms\n"
                                                 "MTIMER snaps.1 # lap 1 # [0-9]+ ms\n"
                                                 "MTIMER snaps.1 # lap 2 # [0-9]+ ms\n")))
      << snaps;
  EXPECT_EQ(times(snaps), t);
  // a reset starts the differences from 0 again
  Mtimer_reset(env, "cubes");
  Mtimer_start(env, "cubes");
  sleep_ms(5);
  Mtimer_lap(env, "cubes");
  std::vector<long> after = times(printed([&](FILE* f) { Mtimer_print(env, "cubes", f); }));
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], after[1]);
  EXPECT_LT(after[0], t[0]);
  MtimerList_destroy(env, "snaps");
  Mtimer_destroy(env, "cubes");
  EXPECT_FALSE(VamorEnv_has_value(env, "cubes"));
}

TEST_F(EnvTimerTest, PlainTimerNamesTheInputFile) {
  EnvTimer_create(env, "make");
  EnvTimer_start(env, "make");
  EnvTimer_stop(env, "make");
  OptsHandler_set_option_value(opts, "input_file", "/some/dir/model.smv");
  EXPECT_TRUE(std::regex_match(printed([&](FILE* f) { EnvTimer_print(env, "make", f); }),
                               std::regex("model.smv # [0-9]+ \n")));
  EnvTimer_destroy(env, "make");
}

void print_hello(VamorEnv* env, FILE* out) {
  (void)env;
  std::fputs("hello\n", out);
}

TEST_F(EnvTimerTest, PrintCommandOptions) {
  const std::string file = dir + "/t.txt";
  auto call = [&](std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return Mtimer_print_to_file(print_hello, env, static_cast<int>(argv.size()), argv.data());
  };
  EXPECT_EQ(call({"print_timers", "-w", file}), 0);
  EXPECT_EQ(call({"print_timers", "-a", file}), 0);
  EXPECT_EQ(out.take(), "hello\nhello\n");
  std::FILE* f = std::fopen(file.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64] = {};
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(buf, n), "hello\nhello\n");
  // two files, or -e: bad usage, nothing printed
  EXPECT_EQ(call({"print_timers", "-w", file, "-a", file}), 1);
  EXPECT_EQ(call({"print_timers", "-e", "x"}), 1);
  EXPECT_EQ(out.take(), "");
  EXPECT_NE(err.take().find("Bad usage of print_timers."), std::string::npos);
  // a file that cannot be opened is an error, not a crash
  EXPECT_EQ(call({"print_timers", "-w", dir + "/no/such/dir/t.txt"}), 1);
  EXPECT_NE(err.take().find("Cannot open"), std::string::npos);
}

}  // namespace
