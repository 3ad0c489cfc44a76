// vamor: the model-checking framework run as its own tool.
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/hrc/hrc.h"
#include "core/parser/parser.h"
#include "core/prop/PropDb.h"
#include "core/utils/VamorEnv.h"
#include "shell/dd/ddCmd.h"
#include "shell/enc/encCmd.h"

namespace {

// Every framework command group that is linked into the program.
void vamor_shell_cmds_init(VamorEnv* env) {
  Enc_add_commands(env);
  Dd_add_commands(env);

  cmd_init_commands(env);
  cinit_cmd_init_commands(env);
  opt_cmd_init_commands(env);
  Parser_add_commands(env);
  Compile_add_commands(env);
  Hrc_add_commands(env);
  Prop_add_commands(env);
}

void vamor_shell_cmds_quit(VamorEnv* env) { cmd_quit_commands(env); }

int vamor_main(int argc, char** argv) {
  // Each init function is listed beside the quit function that undoes its work. The count passed
  // to the core comes from the array itself, so a new pair needs no other edit.
  static const VamorCoreInitPair pairs[] = {
      {vamor_shell_cmds_init, vamor_shell_cmds_quit},
      {core_addons_init, core_addons_quit},
  };
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, pairs, sizeof pairs / sizeof pairs[0]);
  // The options are registered before VamorCore_main receives argv.
  CInit_register_cmd_line_options(env);
  int status = 0;
  // The quit step runs only when VamorCore_main returns true, while the environment is destroyed
  // on both paths. The exit status comes back through the pointer.
  if (VamorCore_main(env, argc, argv, &status)) VamorCore_quit(env);
  VamorEnv_destroy(env);
  return status;
}

}  // namespace

int main(int argc, char** argv) { return CInit_run_with_large_stack(vamor_main, argc, argv); }
