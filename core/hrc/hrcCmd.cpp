// Shell commands of the hierarchy package.
#include <string>

#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileInt.h"
#include "core/compile/compileOutput.h"
#include "core/hrc/HrcNode.h"
#include "core/hrc/hrc.h"
#include "core/utils/util.h"

using namespace compile_int;

namespace {

int usage_hrc_write_model(VamorEnv* env) {
  for (const char* l : {"usage: hrc_write_model [-h] [-o filename] [-d]\n",
                        "  -h \t\tPrints the command usage.\n",
                        "  -o filename\tWrites output to \"filename\"\n",
                        "  -d Renames every module name appending the suffix \"_hrc\"\n"})
    StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

/* Works also on the partial hierarchy of a flattening that stopped on
   errors, hence the test of the hierarchy-built stage.  The named file is
   replaced only once the whole model was written (CompileOutput). */
int CommandHrcWriteModel(VamorEnv* env, int argc, char** argv) {
  std::string file;
  bool suffix = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "ho:d")) != EOF;) {
    if (c == 'h') return usage_hrc_write_model(env);
    if (c == 'o') file = util_optarg;
    else if (c == 'd') suffix = true;
  }
  if (argc != util_optind) return usage_hrc_write_model(env);
  if (!CompileStatus_get_hrc_built(Compile_get_status(env))) {
    StreamMgr_print_output(streams(env),
                           "The HRC structure was not built, use command flatten_hierarchy\n");
    return 1;
  }
  auto* root = static_cast<HrcNode*>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  if (root == nullptr) {
    StreamMgr_print_output(streams(env), "The HRC structure is not available, cannot dump the model\n");
    return 1;
  }
  CompileOutput output(env, file);
  if (!output.open()) return 1;
  if (verbose_gt(env, 0))
    Logger_log(logger(env), "Writing hrc model into file \"%s\"..", output.shown_name());
  const bool ok = ErrorMgr_protect(errmgr(env), [&] { Hrc_write_model_smv(root, output.file(), suffix); });
  if (!ok || !output.commit()) return 1;
  if (verbose_gt(env, 0)) Logger_log(logger(env), ".. done.\n");
  return 0;
}

}  // namespace

void Hrc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "hrc_write_model", CommandHrcWriteModel, 0, false);
}

void Hrc_remove_commands(VamorEnv* env) { Cmd_remove_command(env, "hrc_write_model"); }
