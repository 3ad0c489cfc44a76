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

// The property package holds weak stand-ins for the engines a program may
// leave out; a program with every command group has the LTL engine, and
// this reference makes the linker take the engine's definition from its
// library before it meets the stand-in.
__attribute__((used)) static void (*const kLtlEngine)(VamorEnv*, Prop*) = Ltl_check_ltl_property;

// The groups come in a fixed order (set/unset twice: the second
// registration wins over what a group in between may have replaced).
// The bounded model checking group joins this list when it lands.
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
