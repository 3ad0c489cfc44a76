// Test driver: the framework shell with the model-language parser package
// and its `read_model` command registered, as the framework's own tool will
// register it.
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/parser/parser.h"
#include "core/utils/VamorEnv.h"

namespace {

void shell_init(VamorEnv* env) {
  cmd_init_commands(env);
  cinit_cmd_init_commands(env);
  opt_cmd_init_commands(env);
  Parser_Pkg_init(env);
  Parser_add_commands(env);
}

void shell_quit(VamorEnv* env) {
  Parser_Pkg_quit(env);
  cmd_quit_commands(env);
}

int driver_main(int argc, char** argv) {
  static const VamorCoreInitPair pairs[] = {{shell_init, shell_quit}};
  VamorCore_init_data();
  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, pairs, 1);
  CInit_register_cmd_line_options(env);
  int status = 0;
  if (VamorCore_main(env, argc, argv, &status)) VamorCore_quit(env);
  VamorEnv_destroy(env);
  return status;
}

}  // namespace

int main(int argc, char** argv) { return CInit_run_with_large_stack(driver_main, argc, argv); }
