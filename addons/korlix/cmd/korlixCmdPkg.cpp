// The package functions of the verification commands that run the SMT
// engines through wrappers, and "korlix_show_property": the framework's
// property listing, available once the model's network exists.
#include <cstdio>
#include <cstring>
#include <string>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileOutput.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

// Registers five verification commands with the shell and implements the one that lists
// properties. Four of them go through the refusable wrapper, which takes a command's added
// properties back out of the database when it fails before a check began; the listing command is
// registered directly. The listing works in stages: it parses options into a filter or a single
// index, checks that a model has been read and a network built, then prints through an output
// object that is committed last. Quitting drops the record of command-line properties kept in the
// environment.
int CommandKorlixShowProperty(VamorEnv* env, int argc, char** argv);
int CommandKorlixCheckInvarIc3(VamorEnv* env, int argc, char** argv);
int CommandKorlixCheckInvarBmcCegarwa(VamorEnv* env, int argc, char** argv);
int CommandKorlixWriteVmt(VamorEnv* env, int argc, char** argv);
int CommandKorlixSynthParam(VamorEnv* env, int argc, char** argv);

namespace {

/* The commands of the group in registration order; removal stops at the
   first name that is not registered. */
const char* const CMD_COMMANDS[] = {"korlix_check_invar_bmc_cegarwa", "korlix_check_invar_ic3", "korlix_synth_param",
                                    "korlix_write_vmt_model", "korlix_show_property"};

}  // namespace

// The result is 1, handed on from korlix_cmd_print_usage, so a caller prints the usage and fails
// in one return statement. The lines are passed as %s arguments, so a percent sign added to the
// text would print as it is.
int UsageKorlixShowProperty(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_show_property [-h] [ [[-c | -l | -i | -q] [-u | -t | -f]] | [-n index] | [-P name] ] \n",
        "\t\t [-o file] [-F format] [-s]\n", "  -h \t\tPrints the command usage.\n",
        "  -c \t\tPrints only CTL properties.\n", "  -l \t\tPrints only LTL properties.\n",
        "  -i \t\tPrints only INVAR properties.\n", "  -q \t\tPrints only quantitative properties (COMPUTE).\n",
        "  -u \t\tPrints only unchecked properties.\n", "  -t \t\tPrints only those properties found to be true.\n",
        "  -f \t\tPrints only those properties found to be false.\n",
        "  -n index\tPrints out the property numbered \"index\".\n",
        "  -P name\tPrints out the property named \"name\".\n",
        "  -o file\tWrites the generated output to \"file\".\n",
        "  -F format\tPrints in given format. Use '-F help' to see available formats.\n",
        "  -s \t\tPrints the number of stored properties.\n"});
}

int CommandKorlixShowProperty(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = korlix_cmd_streams(env);
  PropDb* db = static_cast<PropDb*>(VamorEnv_get_value(env, ENV_PROP_DB));
  Prop_Type type = Prop_NoType;
  Prop_Status status = Prop_NoStatus;
  int index = -1;
  bool count = false;
  int format = PROPDB_PRINT_FMT_TABULAR;
  std::string file;
  bool has_file = false;
  // The scanner keeps its position in globals such as util_optind, so it must be rewound before
  // this command's arguments are read.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hlciqutfn:vo:F:sP:")) != EOF) {
    switch (c) {
      case 'c':
      case 'l':
      case 'i':
      case 'q':
        // One type letter at most, and none beside an index: "-c -l" ends in the usage, while "-c
        // -u" is accepted because type and status are separate filters.
        if (index != -1 || type != Prop_NoType) return UsageKorlixShowProperty(env);
        type = c == 'c' ? Prop_Ctl : c == 'l' ? Prop_Ltl : c == 'i' ? Prop_Invar : Prop_Compute;
        break;
      case 'u':
      case 't':
      case 'f':
        if (index != -1 || status != Prop_NoStatus) return UsageKorlixShowProperty(env);
        status = c == 'u' ? Prop_Unchecked : c == 't' ? Prop_True : Prop_False;
        break;
      case 'n':
      case 'P':
        // Mirrors the tests under the filter letters, so the order of options does not matter: "-n
        // 2 -c" is refused there and "-c -n 2" here. A second -n or -P is refused too, since index
        // is then no longer -1.
        if (type != Prop_NoType || status != Prop_NoStatus || index != -1) return UsageKorlixShowProperty(env);
        if (c == 'n') {
          index = PropDb_get_prop_index_from_string(db, util_optarg);
          if (index == -1) return 1;
        } else {
          index = PropDb_prop_parse_name(db, util_optarg);
          if (index == -1) {
            StreamMgr_print_error(s, "No property named '%s'\n", util_optarg);
            return 1;
          }
        }
        break;
      case 'o':
        if (has_file) return UsageKorlixShowProperty(env);
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        has_file = true;
        break;
      case 's':
        count = true;
        break;
      case 'F':
        // Asking for help ends the command at once with 0, before the model checks below, so it
        // works with no model read; options after it are not looked at.
        if (std::strcmp(util_optarg, "help") == 0) {
          StreamMgr_print_error(s, "Available formats are: ");
          StreamMgr_print_error(s, "xml");
          StreamMgr_print_error(s, ", ");
          StreamMgr_print_error(s, "tabular");
          StreamMgr_print_error(s, "\n");
          return 0;
        }
        if (std::strcmp(util_optarg, "tabular") == 0) {
          format = PROPDB_PRINT_FMT_TABULAR;
        } else if (std::strcmp(util_optarg, "xml") == 0) {
          format = PROPDB_PRINT_FMT_XML;
        } else {
          StreamMgr_print_error(s, "Format '%s' is not valid, use '-F help'to see the valid formats.\n", util_optarg);
          return 1;
        }
        break;
      default:  // -h, -v and unknown options
        return UsageKorlixShowProperty(env);
    }
  }
  // Leftover operands are refused: for "korlix_show_property foo" argc is 2 and util_optind stops
  // at 1.
  if (argc != util_optind) return UsageKorlixShowProperty(env);
  const uint32_t word = KorlixCompileStatus_get(korlix_compile_status(env));
  if ((word & KORLIX_STATUS_MODEL_READ) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_MODEL_READ);
    return UsageKorlixShowProperty(env);
  }
  // Either network is enough, so the command fails only when both bits are clear; the error then
  // names the hybrid network step.
  if ((word & (KORLIX_STATUS_HYBRID_NETWORK | KORLIX_STATUS_ASYNC_DISCRETE_NETWORK)) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_HYBRID_NETWORK);
    return UsageKorlixShowProperty(env);
  }
  // A file is written aside and takes its name only when the whole list
  // was written.
  CompileOutput output(env, has_file ? file : std::string());
  if (!output.open()) return 1;
  // Options that were not given keep their start values here: Prop_NoType, Prop_NoStatus and index
  // -1. A nonzero result returns before commit, so a partly written list does not replace the
  // named file.
  const int rc = PropDb_print_list(db, count, format, type, status, index, output.file());
  if (rc != 0) return rc;
  return output.commit() ? 0 : 1;
}

// Nothing to prepare: the set of command-line properties is created when the first one is
// recorded.
void KorlixCmd_init(VamorEnv*) {}
// Deletes the set and removes its entry from the environment; does nothing when no property was
// recorded.
void KorlixCmd_quit(VamorEnv* env) { korlix_cmd_forget_command_line_props(env); }

void KorlixCmd_add_commands(VamorEnv* env) {
  // The command is a template argument, so each wrapper is a plain function with the signature of
  // the command itself. A name added here also belongs in CMD_COMMANDS, or it is not removed with
  // the others.
  Cmd_add_command(env, "korlix_check_invar_bmc_cegarwa",
                  korlix_cmd_refusable<CommandKorlixCheckInvarBmcCegarwa>, 0, true);
  Cmd_add_command(env, "korlix_check_invar_ic3", korlix_cmd_refusable<CommandKorlixCheckInvarIc3>, 0, true);
  Cmd_add_command(env, "korlix_synth_param", korlix_cmd_refusable<CommandKorlixSynthParam>, 0, true);
  Cmd_add_command(env, "korlix_write_vmt_model", korlix_cmd_refusable<CommandKorlixWriteVmt>, 0, true);
  // Needs no wrapper, as listing adds no property to the database.
  Cmd_add_command(env, "korlix_show_property", CommandKorlixShowProperty, 0, true);
}

void KorlixCmd_remove_commands(VamorEnv* env) {
  // A name in the table that was not registered would leave those after it in place: if
  // "korlix_synth_param" were missing, the last two commands would stay.
  for (const char* name : CMD_COMMANDS)
    if (!Cmd_remove_command(env, name)) break;
}
