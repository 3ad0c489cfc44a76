// "korlix_synth_param": the region of the parameters (frozen variables
// named with -a) under which an invariant of the hybrid model holds,
// printed on the output or written to a file.
#include <cstdio>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/param/KorlixParamWrapper.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/compile/compileOutput.h"
#include "core/compile/flattening/Flattener.h"
#include "core/node/NodeList.h"
#include "core/node/printers/printers.h"
#include "core/parser/parser.h"
#include "core/prop/Prop.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/OStream.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

int CommandKorlixSynthParam(VamorEnv* env, int argc, char** argv);

namespace {

// Returns 1, the command's failure status, so that an option error can print the help and leave in
// one statement. -h takes the same way and therefore also ends with 1.
int usage_synth_param(VamorEnv* env) {
  StreamMgr_print_error(
      korlix_cmd_streams(env),
      "usage: korlix_synth_param [-h] [-p <formula>|-n <index>|-P <name>] [-a <param_name>]* [-o <filename>]\n"
      "   -h \t\tPrints the command usage.\n"
      "   -n <number>\tSpecifies the invariant to use for parameter synthesis (by index)\n"
      "   -P <nam>\tSpecifies the invariant to use  for parameter synthesis (by name)\n"
      "   -p \"formula\"\tSpecifies the invariant to use for parameter synthesis (by formula)\n"
      "   -a \"variable\"\tSpecifies a frozen variable that must be considered as a paramter to synthetize.\n"
      "      \t\t-a can be used several times to specify a set of parameters\n"
      "   -o <filename>\tWrites the region of feasible parameters to <filename>\n");
  return 1;
}

}  // namespace

int CommandKorlixSynthParam(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = korlix_cmd_streams(env);
  // The list, not its expressions, is freed on every way out.
  struct Params {
    NodeList_ptr list = NodeList_create();
    ~Params() { NodeList_destroy(list); }
  } params;
  Prop* prop = nullptr;
  unsigned char selected = 0;
  const char* file = nullptr;
  // The option scanner keeps its position in globals, so it has to be rewound before the arguments
  // of a new command are read.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:a:o:")) != EOF) {
    switch (c) {
      case 'n':
      case 'p':
      case 'P':
        // The helper fills both prop and selected, which later decide whether a property was given
        // at all. Anything but a successful selection ends the command here.
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Invar, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return usage_synth_param(env);
        break;
      case 'a': {
        // A parameter is a name of the model: without one it is no name.
        if ((KorlixCompileStatus_get(korlix_compile_status(env)) & KORLIX_STATUS_DISCRETE_FSM) == 0) {
          korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_DISCRETE_FSM);
          return usage_synth_param(env);
        }
        node_ptr parsed = nullptr;
        // The parser wraps a simple expression in a SIMPWFF node. The type is tested before
        // car(parsed) is taken below, so the parameter itself is the child and not the wrapper.
        if (Parser_read_simple_expr_from_string(env, util_optarg, &parsed) != 0 || parsed == nullptr ||
            node_get_type(parsed) != SIMPWFF) {
          StreamMgr_print_error(s, "Error parsing the expression %s\n", util_optarg);
          return usage_synth_param(env);
        }
        auto* st = static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE));
        // an undefined name is reported on the argument, not on the model
        KorlixCmdCommandLineInput input(env);
        // Only the flattened name is stored. Whether it is a frozen variable is decided later, in
        // KorlixParamWrapper_compute_region, against the symbol table of the checked machine.
        NodeList_append(params.list, Compile_FlattenExpr(st, car(parsed), nullptr));
        break;
      }
      case 'o':
        if (!CompileOutput_file_given(env, util_optarg)) return 1;
        file = util_optarg;
        break;
      default:  // -h and unknown options
        return usage_synth_param(env);
    }
  }
  // Words left over after the options are an error: the command takes no positional arguments.
  if (argc != util_optind) return usage_synth_param(env);
  if (selected == 0 || prop == nullptr) {
    StreamMgr_print_error(s, "Error, no invariant property was set for parameter synthesis!\n");
    return usage_synth_param(env);
  }
  if (NodeList_get_length(params.list) == 0) {
    StreamMgr_print_error(s, "Error, no parameter was given for parameter synthesis!\n");
    return usage_synth_param(env);
  }
  // A file is written aside and takes its name only when the whole region
  // was written (see CompileOutput).
  CompileOutput output(env, file != nullptr ? file : "");
  // Opening comes before the costly computation, so a file that can't be written is reported at
  // once. Without -o the name passed is empty.
  if (!output.open(false)) {
    StreamMgr_print_error(s, "An error occurred opening the file %s for writing.\n", file);
    return usage_synth_param(env);
  }
  FILE* out = output.file();
  KorlixParamWrapper* w = KorlixParamWrapper_create(env);
  // Declared after output and params, so on each return below the wrapper is destroyed before the
  // output and the parameter list are.
  struct Destroy {
    KorlixParamWrapper* w;
    ~Destroy() { KorlixParamWrapper_destroy(w); }
  } destroy{w};
  if (!KorlixMcWrapper_is_ready(w)) return 1;
  node_ptr region = nullptr;
  // The lambda hands its result out through region and returns 0, so a non-zero status means that
  // the guarded run failed. The property context lasts only as long as the computation.
  if (korlix_cmd_run_guarded(env, [&] {
        KorlixCmdPropContext context(env, prop);
        region = KorlixParamWrapper_compute_region(w, params.list, prop);
        return 0;
      }) != 0)
    return 1;
  // A run can end normally and still give no region, for instance when a parameter is not frozen,
  // so this case is kept apart from the failed run above.
  if (region == nullptr) {
    StreamMgr_print_error(s, "An error occurred synthetizing the region.\n");
    return 1;
  }
  OStream* os = OStream_create(out);
  OStream_nprintf(os, static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)), "Synthetized region\n%N\n",
                  region);
  // The text must have left the stream before commit() completes the file. Each earlier return
  // skips commit(), so a failed run does not give the file its name.
  OStream_flush(os);
  OStream_destroy_safe(os);
  return output.commit() ? 0 : 1;
}
