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

/* Both commands work also on the partial hierarchy of a flattening that
   stopped on errors, hence the test of the hierarchy-built stage. */
bool hierarchy_ready(VamorEnv* env) {
  // The stage flag is tested before the value, so a hierarchy that is present but not yet recorded
  // as built is refused too. Both refusals are printed on the output stream, not the error stream,
  // and make the commands return 1.
  if (!CompileStatus_get_hrc_built(Compile_get_status(env))) {
    StreamMgr_print_output(streams(env),
                           "The HRC structure was not built, use command flatten_hierarchy\n");
    return false;
  }
  // The commands cast this value to HrcNode and go on without another test, so a null has to be
  // stopped here.
  if (VamorEnv_get_value(env, ENV_HRC_HIERARCHY) == nullptr) {
    StreamMgr_print_output(streams(env), "The HRC structure is not available, cannot dump the model\n");
    return false;
  }
  return true;
}

// Returns 1 so that a command can end with this call; a request for help with -h therefore also
// gives 1.
int usage_hrc_write_model(VamorEnv* env) {
  for (const char* l : {"usage: hrc_write_model [-h] [-o filename] [-d]\n",
                        "  -h \t\tPrints the command usage.\n",
                        "  -o filename\tWrites output to \"filename\"\n",
                        "  -d Renames every module name appending the suffix \"_hrc\"\n"})
    StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

/* The named file is replaced only once the whole model was written
   (CompileOutput). */
int CommandHrcWriteModel(VamorEnv* env, int argc, char** argv) {
  std::string file;
  bool suffix = false;
  // The option scanner keeps its position and current argument in globals that the commands share.
  // Without the reset this scan would start where the previous command's scan ended.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "ho:d")) != EOF;) {
    if (c == 'h') return usage_hrc_write_model(env);
    if (c == 'o') {
      // The name is checked while the options are still being read, so a refused one ends the
      // command before any output is opened. When -o is given twice, the last name counts.
      if (!CompileOutput_file_given(env, util_optarg)) return 1;
      file = util_optarg;
    } else if (c == 'd') suffix = true;
  }
  if (argc != util_optind) return usage_hrc_write_model(env);
  // Tested after the options, so that -h and surplus arguments lead to the usage even when no
  // hierarchy was built.
  if (!hierarchy_ready(env)) return 1;
  auto* root = static_cast<HrcNode*>(VamorEnv_get_value(env, ENV_HRC_HIERARCHY));
  CompileOutput output(env, file);
  if (!output.open()) return 1;
  if (verbose_gt(env, 0))
    Logger_log(logger(env), "Writing hrc model into file \"%s\"..", output.shown_name());
  // An error raised while writing ends the protected call with false. Because `ok` is tested
  // before commit(), a model that was only partly written is never committed.
  const bool ok = ErrorMgr_protect(errmgr(env), [&] { Hrc_write_model_smv(root, output.file(), suffix); });
  if (!ok || !output.commit()) return 1;
  if (verbose_gt(env, 0)) Logger_log(logger(env), ".. done.\n");
  return 0;
}

int usage_hrc_dump_model(VamorEnv* env) {
  for (const char* l : {"usage: hrc_dump_model [-h]  -f format [-o filename] [-d][-i]\n",
                        "  -h \t\tPrints the command usage.\n",
                        "  -f format\tDumps in the given format.\n",
                        "  -o filename\tDumps output to \"filename\"\n",
                        "  -d Renames every module name appending the suffix \"_hrc\"\n",
                        "  -i Disable indentation.\n"})
    StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

/* The format is checked before the output is touched, and a dump that an
   error ended fails the command; the named file is replaced only by a
   complete dump. */
int CommandHrcDumpModel(VamorEnv* env, int argc, char** argv) {
  std::string file, format_name;
  bool has_format = false, suffix = false, indent = true;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "ho:f:di")) != EOF;) {
    switch (c) {
      case 'o':
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        break;
      case 'f': format_name = util_optarg; has_format = true; break;
      case 'd': suffix = true; break;
      case 'i': indent = false; break;
      // Both -h and an option the scanner does not know arrive here.
      default: return usage_hrc_dump_model(env);
    }
  }
  if (argc != util_optind) return usage_hrc_dump_model(env);
  if (!has_format) {
    StreamMgr_print_output(streams(env), "Dump format not specified!\n");
    return usage_hrc_dump_model(env);
  }
  if (!hierarchy_ready(env)) return 1;
  // The comparison is exact: "smv" gives 2, while "SMV" gives 0 and leads to the list of valid
  // names.
  const int format = Hrc_dump_format_from_name(format_name.c_str());
  if (format == HRC_DUMP_FORMAT_INVALID) {
    StreamMgr_print_error(streams(env), "Invalid format '%s'\n", format_name.c_str());
    StreamMgr_print_error(streams(env), "Valid formats are: %s\n", Hrc_dump_format_names());
    return 1;
  }
  CompileOutput output(env, file);
  if (!output.open()) return 1;
  if (verbose_gt(env, 0))
    Logger_log(logger(env), "Dumping hrc model in format '%s' into file '%s'...", format_name.c_str(),
               output.shown_name());
  // The final true is `keep_stream`: the dump must leave the stream open, because `output` still
  // has to commit it afterwards.
  if (Hrc_dump_model(env, format, output.file(), suffix, indent, true) != 0) return 1;
  return output.commit() ? 0 : 1;
}

}  // namespace

void Hrc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "hrc_write_model", CommandHrcWriteModel, 0, false);
  Cmd_add_command(env, "hrc_dump_model", CommandHrcDumpModel, 0, false);
}

// The names must stay the same as those registered above, since they are the only link between the
// two functions.
void Hrc_remove_commands(VamorEnv* env) {
  Cmd_remove_command(env, "hrc_write_model");
  Cmd_remove_command(env, "hrc_dump_model");
}
