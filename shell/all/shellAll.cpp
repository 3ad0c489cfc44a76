// Installing and removing the framework's command groups.
#include "shell/all/shellAll.h"

#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/hrc/hrc.h"
#include "core/ltl/ltl.h"
#include "core/mc/mcCheck.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"
#include "core/simulate/simulate.h"
#include "core/trace/traceCmd.h"
#include "shell/dd/ddCmd.h"
#include "shell/enc/encCmd.h"
#include "shell/dd/ddCmd.h"
#include "shell/enc/encCmd.h"

// The groups come in a fixed order (set/unset twice: the second
// registration wins over what a group in between may have replaced).
// Groups whose packages are not part of the framework yet (model
// checking, LTL, bounded model checking) join this list as they land.
void Shell_register_all_commands(VamorEnv* env) {
  cmd_init_commands(env);
  Parser_add_commands(env);
  Enc_add_commands(env);
  Hrc_add_commands(env);
  Simulate_add_commands(env);
  Prop_add_commands(env);
  Compile_add_commands(env);
  Mc_add_commands(env);
  cinit_cmd_init_commands(env);
  Trace_add_commands(env);
  opt_cmd_init_commands(env);
  Dd_add_commands(env);
  Fsm_add_commands(env);
  Ltl_add_commands(env);
  opt_cmd_init_commands(env);
}

// The trace commands and the model-independent groups stay: they go with
// the environment.
void Shell_remove_all_commands(VamorEnv* env) {
  cmd_quit_commands(env);
  Hrc_remove_commands(env);
  Prop_remove_commands(env);
  Simulate_remove_commands(env);
  Fsm_remove_commands(env);
  Mc_remove_commands(env);
}
