// The default batch routine: a failing step ends the program with status 1,
// and only an interrupt is reported as termination by a signal.
#include <gtest/gtest.h>

#include <csignal>

#include "core/cinit/base.h"
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"

namespace {

int interrupted_read(VamorEnv* env, int, char**) {
  raise(SIGINT);
  Cmd_check_interrupt(env);  // a long loop notices the interrupt
  return 0;
}

int failing_read(VamorEnv*, int, char**) { return 1; }

void run_batch(CommandFunction read_model) {
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, nullptr, 0);
  OptsHandler* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  unset_batch(opts);  // commands run with the interrupt handler installed
  Cmd_add_command(env, "read_model", read_model, 0, true);
  VamorCore_default_batch(env);
}

TEST(DefaultBatchDeathTest, InterruptIsReportedAsASignal) {
  EXPECT_EXIT(run_batch(interrupted_read), testing::ExitedWithCode(1),
              "\nVamor terminated by a signal\n");
}

TEST(DefaultBatchDeathTest, FailureIsNotReportedAsASignal) {
  EXPECT_EXIT(run_batch(failing_read), testing::ExitedWithCode(1), "^$");
}

}  // namespace
