// The LTL verification commands of the hybrid add-on ("korlix_check_ltl" by
// K-zeno and k-liveness, "korlix_check_ltl_bmc" by bounded model checking,
// "_korlix_print_kzeno_bound") and the package functions of their group.
#include <cstdio>
#include <cstring>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/ltl/KorlixKzeno.h"
#include "addons/korlix/ltl/KorlixLtlBmcWrapper.h"
#include "addons/korlix/ltl/KorlixLtlBounds.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/utils.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileOutput.h"
#include "core/prop/Prop.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

// Turns the options of three shell commands into work on the hybrid model and registers these
// commands with the shell. Both checking commands follow one path: they reset the global option
// scanner, read the options over preset defaults, refuse leftover words, list the properties to
// check and run a new wrapper over that list. The printing command needs the untimed network to
// exist already, and writes through an output object that is committed as its last step. The init,
// quit, add and remove functions at the end tie the group to an environment.
int CommandKorlixCheckLtlBmc(VamorEnv* env, int argc, char** argv);
int CommandKorlixCheckLtl(VamorEnv* env, int argc, char** argv);
int CommandKorlixPrintKzenoBound(VamorEnv* env, int argc, char** argv);

namespace {

const char* const LTL_INIT_FLAG = "env_korlix_is_ltl_init";
// KorlixLtl_remove_commands walks these names in this order. Keep them equal to the names
// registered in KorlixLtl_add_commands, since a name that cannot be removed ends the walk and
// leaves the later ones registered.
const char* const LTL_COMMANDS[] = {"korlix_check_ltl", "_korlix_print_kzeno_bound", "korlix_check_ltl_bmc"};

}  // namespace

int UsageKorlixCheckLtlBmc(VamorEnv* env) {
  // The text goes to the error stream and the result is 1, so returning this call both explains
  // and fails the command. The -h option takes the same path.
  StreamMgr_print_error(korlix_cmd_streams(env),
                        "usage: korlix_check_ltl_bmc [-h] [-p <formula>|-n <index>|-P <name>] [-k <num>] [-t <alg_type>]\n"
                        "   -h \t\tPrints the command usage.\n"
                        "   -n <number>\tSpecifies the ltl to check (by index)\n"
                        "   -P <nam>\tSpecifies the ltl to check (by name)\n"
                        "   -p \"formula\"\tSpecifies the ltl check (by formula)\n"
                        "   -k <num>\tMaximum bound.\n"
                        "   -t <alg_type>\tAlgorithm to use. Possible valuse are bmc|sbmc.\n");
  return 1;
}

int CommandKorlixCheckLtlBmc(VamorEnv* env, int argc, char** argv) {
  // The environment's default bound holds unless -k overwrites it.
  int bound = korlix_cmd_default_bound(env);
  int algorithm = KORLIX_LTL_BMC_TABLEAU;
  Prop* prop = nullptr;
  // Stays 0 until a property option has picked a property. It is what decides below whether prop
  // is used.
  unsigned char selected = 0;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hn:p:P:k:t:")) != EOF) {
    switch (c) {
      case 'h':
        return UsageKorlixCheckLtlBmc(env);
      case 'k':
        if (!korlix_cmd_utils_parse_bound(env, &bound)) return UsageKorlixCheckLtlBmc(env);
        break;
      case 'n':
      case 'p':
      case 'P':
        // A property option that selects nothing fails the command without
        // the usage (the option's parser said why).
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Ltl, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return 1;
        break;
      case 't':
        // The algorithm is compared whole.
        if (std::strcmp(util_optarg, "bmc") == 0) {
          algorithm = KORLIX_LTL_BMC_TABLEAU;
        } else if (std::strcmp(util_optarg, "sbmc") == 0) {
          algorithm = KORLIX_LTL_BMC_SBMC;
        } else {
          StreamMgr_print_error(korlix_cmd_streams(env), "Error, unknown type of algorithm %s.\n", util_optarg);
          return UsageKorlixCheckLtlBmc(env);
        }
        break;
      default:
        return UsageKorlixCheckLtlBmc(env);
    }
  }
  // util_optind is the index of the first word the scanner did not consume. For
  // "korlix_check_ltl_bmc -k 5 x" argc is 4 and util_optind is 3, so the stray word is refused
  // instead of being ignored.
  if (argc != util_optind) return UsageKorlixCheckLtlBmc(env);
  // A null property tells the helper that none was chosen on the command line.
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Ltl);
  // Neither the wrapper nor the list is released here: both are handed over to the runner.
  return korlix_cmd_run_wrapper(KorlixLtlBmcWrapper_create(env, bound, algorithm), props);
}

int UsageKorlixCheckLtl(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_check_ltl [-h] [-n idx | -p \"formula\" | -P \"formula name\"] [-b] [-d] [-k number] [-t] "
            "[-c] [-v number] [-i].\n",
            "   -n number\t\tChecks only the LTLSPEC with the given index number\n",
            "   -p \"ltl-expr\"\tChecks only the given LTL formula\n",
            "   -P \"name\"\t\tChecks only the LTLSPEC with the given name\n",
            "   -b \t\t\tSuppress the lockstep search with bmc (default: lockstep search)\n",
            "   -d \t\t\tSuppress trace construction (default: build trace)\n",
            "   -k number\t\tMax number of kliveness steps. (default 0 = unbounded).\n\t\t\tMust be greater or equal "
            "to 0.\n",
            "   -t \t\t\tStatically guess the factor used to set the upper bound on time.\n",
            "   -c \t\t\tLike -t, but use only constants.\n",
            "   -v number\t\tEnables verbosity. (default 0).\n\t\t\tMust be greater or equal to 0.\n",
            "   -i \t\t\tUse concrete version of ic3.\n"});
}

int CommandKorlixCheckLtl(VamorEnv* env, int argc, char** argv) {
  // These three features are on by default, and -d, -b and -i each switch one of them off.
  bool build_trace = true, lockstep = true, implicit = true;
  int factor_mode = KORLIX_FACTOR_DEFAULT, max_k = 0, verbosity = 0;
  Prop* prop = nullptr;
  unsigned char selected = 0;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hp:n:P:v:bdtk:ci")) != EOF) {
    switch (c) {
      case 'h':
        UsageKorlixCheckLtl(env);
        // Asking for help succeeds here, whereas a wrong option returns the result of the usage
        // function.
        return 0;
      case 'n':
      case 'p':
      case 'P':
        // Unlike in the bmc command, a property option that selects nothing also prints the usage.
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Ltl, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return UsageKorlixCheckLtl(env);
        break;
      case 'b':
        lockstep = false;
        break;
      case 'd':
        build_trace = false;
        break;
      case 't':
        // -t and -c write the same variable, so the last one given wins: "-t -c" ends with the
        // constants alone.
        factor_mode = KORLIX_FACTOR_GUESS;
        break;
      case 'c':
        factor_mode = KORLIX_FACTOR_CONSTANTS;
        break;
      case 'i':
        implicit = false;
        break;
      case 'k':
      case 'v':
        // One branch serves both numeric options: the letter picks the variable to fill, and a
        // nonzero result means the text was not an integer.
        if (Utils_str_to_int(util_optarg, c == 'k' ? &max_k : &verbosity) != 0) {
          ErrorMgr_error_not_an_integer(korlix_cmd_errors(env), util_optarg);
          return UsageKorlixCheckLtl(env);
        }
        // the usage says both must be 0 or more: a negative one is refused
        // rather than taken for "unbounded" or "quiet"
        if ((c == 'k' ? max_k : verbosity) < 0) {
          korlix_cmd_utils_negative_number_error(env, static_cast<char>(c));
          return UsageKorlixCheckLtl(env);
        }
        break;
      default:
        return UsageKorlixCheckLtl(env);
    }
  }
  if (argc != util_optind) return UsageKorlixCheckLtl(env);
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Ltl);
  return korlix_cmd_run_wrapper(
      KorlixKzenoWrapper_create(env, factor_mode, build_trace, lockstep, max_k, verbosity, implicit), props);
}

namespace {

int UsageKorlixPrintKzenoBound(VamorEnv* env) {
  return korlix_cmd_print_usage(env, {"usage: _korlix_print_kzeno_bound [-h] [-o <outfile>]\n",
                                      "\t\t -h Prints the command usage\n", "\t -o <outfile>\n"});
}

}  // namespace

// The order of the checks matters: options first, then the network, then the output, so that a
// refused command opens no output.
int CommandKorlixPrintKzenoBound(VamorEnv* env, int argc, char** argv) {
  const char* file = nullptr;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "ho:")) != EOF) {
    // Everything except -o ends in the usage, -h included.
    if (c != 'o') return UsageKorlixPrintKzenoBound(env);
    // A refused file name fails the command without printing the usage.
    if (!CompileOutput_file_given(env, util_optarg)) return 1;
    file = util_optarg;
  }
  if (argc != util_optind) return UsageKorlixPrintKzenoBound(env);
  // The bounds are those of the untimed network's flows: without it, an
  // empty list would say that there are none.
  if (!korlix_cmd_utils_discrete_network_built(env)) return 1;
  // A file is written aside and takes its name only when the whole text
  // was written (see CompileOutput).
  CompileOutput output(env, file != nullptr ? file : "");
  if (!output.open(false)) {
    StreamMgr_print_error(korlix_cmd_streams(env), "Cannot open file %s!\n", file);
    return UsageKorlixPrintKzenoBound(env);
  }
  // the bounds are computed over the untimed model's environment
  const int rc = korlix_cmd_run_guarded(env, [&] { return kor_lix_print_kzeno_bounds(env, output.file()); });
  // Returning before the commit keeps the text of a failed computation from taking the file's
  // name.
  if (rc != 0) return rc;
  // The commit can fail after a complete computation, and the command then fails too.
  return output.commit() ? 0 : 1;
}

void KorlixLtl_init(VamorEnv* env) {
  // The flag lives in the environment, so each environment is initialised on its own and a
  // repeated call changes nothing.
  if (!VamorEnv_get_flag(env, LTL_INIT_FLAG)) VamorEnv_set_flag(env, LTL_INIT_FLAG, true);
}

void KorlixLtl_quit(VamorEnv* env) {
  // Testing first makes a second quit, or one without an init, do nothing.
  if (VamorEnv_get_flag(env, LTL_INIT_FLAG)) VamorEnv_remove_flag(env, LTL_INIT_FLAG);
}

void KorlixLtl_add_commands(VamorEnv* env) {
  // The two checking commands are registered through the korlix_cmd_refusable adapter, the
  // printing command directly.
  Cmd_add_command(env, "korlix_check_ltl", korlix_cmd_refusable<CommandKorlixCheckLtl>, 0, false);
  Cmd_add_command(env, "_korlix_print_kzeno_bound", CommandKorlixPrintKzenoBound, 0, false);
  Cmd_add_command(env, "korlix_check_ltl_bmc", korlix_cmd_refusable<CommandKorlixCheckLtlBmc>, 0, true);
}

void KorlixLtl_remove_commands(VamorEnv* env) {
  // If the commands were never added, the first removal fails and the loop ends after one attempt.
  for (const char* name : LTL_COMMANDS)
    if (!Cmd_remove_command(env, name)) break;
}
