// "korlix_check_invar_bmc": invariants of a hybrid or discrete model checked
// by bounded model checking or k-induction on the monolithic machine; and
// the package functions of the bounded verification commands.
#include <cstring>

#include "addons/korlix/cmd/KorlixBmcWrapper.h"
#include "addons/korlix/cmd/KorlixNonLinBmcWrap.h"
#include "addons/korlix/solvers_util/KorlixSolverWrapper.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/bmc/KorlixBmcEngine.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

// Turns command lines into wrapper runs and registers the commands of the group. Each command
// function defined here reads its options into local variables, rejects bad combinations with the
// usage text, picks the properties to check and hands them with a new wrapper to
// korlix_cmd_run_wrapper. Nothing is kept between two runs except the scanner state, which is
// reset first. The package functions at the end keep an initialisation flag in the environment and
// add or remove the commands by name.
int CommandKorlixCheckInvarBmc(VamorEnv* env, int argc, char** argv);
int CommandKorlixCheckInvarNonlinear(VamorEnv* env, int argc, char** argv);
int CommandKorlixCheckReachabilityIncr(VamorEnv* env, int argc, char** argv);

namespace {

// Key under which the environment records that KorlixBmc_init has run; init and quit both test it
// before changing it.
const char* const BMC_INIT_FLAG = "env_korlix_is_bmc_init";

/* The commands of the group, in registration order; removal stops at the
   first one that is not registered. */
const char* const BMC_COMMANDS[] = {"korlix_check_invar_bmc", "korlix_check_invar_nonlinear",
                                    "korlix_check_reachability_incr"};

}  // namespace

// The result doubles as the return value of a command whose options were wrong; only -h drops it
// and returns 0.
int UsageKorlixCheckInvarBmc(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_check_invar_bmc [-h] [-n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-a | -b] [-i [-s "
        "both|fwd|bwd]]\n",
        "   -n <number>\tSpecifies the invariant to be checked\n",
        "   -p \"formula\"\tSpecifies the invariant formula.\n",
        "   -P \"name\"\tSpecifies the invariant formula by name.\n",
        "   -k <max_len>\tMaximum bound used to check reachability\n",
        "   -a \t\tAlternates timed and discrete transitions (default: false)\n",
        "   -b \t\tUse the engine of -a without alternating the transitions (default: false).\n",
        "   -i \t\tUse k-induction (default:false).\n",
        "   -s <Ind-step>\tType of step case for induction: [both|fwd|bwd] (default=bwd).\n",
        "   -h \t\tPrints the command usage.\n"});
}

int CommandKorlixCheckInvarBmc(VamorEnv* env, int argc, char** argv) {
  int bound = korlix_cmd_default_bound(env);
  bool alternate = false, alt_engine = false, induction = false, step_given = false;
  // Backward is the default step case. It is handed to the wrapper in any case, but call_mc looks
  // at it only under induction.
  int step_kind = KORLIX_KIND_BACKWARD;
  Prop* prop = nullptr;
  // Shared by -n, -p and -P through the parser call, and read after the loop to tell a chosen
  // property from none.
  unsigned char selected = 0;
  // The option scanner keeps its position in globals, so without the reset a second command would
  // start where the previous one stopped.
  util_getopt_reset();
  int c;
  // A letter followed by a colon takes an argument, left in util_optarg. The result is kept in an
  // int so that EOF stays distinct from every option character.
  while ((c = util_getopt(argc, argv, "hk:p:n:P:ais:b")) != EOF) {
    switch (c) {
      case 'h':
        UsageKorlixCheckInvarBmc(env);
        return 0;
      case 'k':
        if (!korlix_cmd_utils_parse_bound(env, &bound)) return UsageKorlixCheckInvarBmc(env);
        break;
      case 'n':
      case 'p':
      case 'P':
        // The required stage is the same discrete machine that the constructor of
        // KorlixSmtMcWrapper asks for. Any answer but KORLIX_PROP_SELECTED ends the command.
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Invar, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return UsageKorlixCheckInvarBmc(env);
        break;
      // Alternation exists only in the alternative engine, so -a selects that engine too. Since -b
      // never clears alternate, "-a -b" and "-b -a" both mean the same as -a.
      case 'a':
        alternate = true;
        alt_engine = true;
        break;
      case 'b':
        alt_engine = true;
        break;
      case 'i':
        induction = true;
        break;
      case 's':
        // The step kind is compared whole: "fw" is not "fwd".
        if (std::strcmp(util_optarg, "both") == 0)
          step_kind = KORLIX_KIND_BOTH;
        else if (std::strcmp(util_optarg, "fwd") == 0)
          step_kind = KORLIX_KIND_FORWARD;
        else if (std::strcmp(util_optarg, "bwd") == 0)
          step_kind = KORLIX_KIND_BACKWARD;
        else
          return UsageKorlixCheckInvarBmc(env);
        // Recorded apart from step_kind because "-s bwd" gives the default value: the value alone
        // could not show that -s was used without -i.
        step_given = true;
        break;
      default:
        return UsageKorlixCheckInvarBmc(env);
    }
  }
  // Words left over after the options are an error; neither command takes positional arguments.
  if (argc != util_optind) return UsageKorlixCheckInvarBmc(env);
  // The step case is that of the induction: without -i it would be dropped.
  if (step_given && !induction) {
    StreamMgr_print_error(korlix_cmd_streams(env), "The -s option can be specified only together with -i\n");
    return UsageKorlixCheckInvarBmc(env);
  }
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Invar);
  // The constructor may have refused the settings, so a wrapper that exists is not yet one that
  // can run: its ready flag tells the two apart.
  return korlix_cmd_run_wrapper(KorlixBmcWrapper_create(env, bound, alt_engine, alternate, induction, step_kind),
                                props);
}

int UsageKorlixCheckInvarNonlinear(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_check_invar_nonlinear [-h] [-n idx | -p \"formula\" | -P \"name\"] [-k max_len] [-i] [-s "
            "<solver_type>]\n",
            "   -n <number>\tSpecifies the invariant to be checked\n",
            "   -p \"formula\"\tSpecifies the invariant formula.\n",
            "   -P \"name\"\tSpecifies the invariant formula by name.\n",
            "   -k <max_len>\tMaximum bound used to check reachability\n",
            "   -i \t\tUse k-induction (default:false).\n",
            "   -s <solver_type>\tSet the backend solver for non-linear arithmetic.\nAllowed values for <solver_type> "
            "are \"hysat\" (default) or \"z3nlsat\"\n",
            "   -h\t\tPrints the command usage.\n"});
}

// Follows the same course as the command above, but -s names the outside solver here rather than
// the step case, and so does not depend on -i.
int CommandKorlixCheckInvarNonlinear(VamorEnv* env, int argc, char** argv) {
  int bound = korlix_cmd_default_bound(env);
  int solver = KORLIX_SOLVER_HYSAT;
  bool induction = false;
  Prop* prop = nullptr;
  unsigned char selected = 0;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hk:p:n:P:s:i")) != EOF) {
    switch (c) {
      case 'h':
        UsageKorlixCheckInvarNonlinear(env);
        return 0;
      case 'k':
        if (!korlix_cmd_utils_parse_bound(env, &bound)) return UsageKorlixCheckInvarNonlinear(env);
        break;
      case 'n':
      case 'p':
      case 'P':
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Invar, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return UsageKorlixCheckInvarNonlinear(env);
        break;
      // Names are compared whole, so "z3" is rejected where "z3nlsat" is accepted. RAHD has no
      // name here, and the wrapper would refuse it anyway.
      case 's':
        if (std::strcmp(util_optarg, "hysat") == 0)
          solver = KORLIX_SOLVER_HYSAT;
        else if (std::strcmp(util_optarg, "z3nlsat") == 0)
          solver = KORLIX_SOLVER_Z3;
        else {
          korlix_cmd_utils_invalid_value_error(env, 's', util_optarg);
          return UsageKorlixCheckInvarNonlinear(env);
        }
        break;
      case 'i':
        // Selects the single induction step, which does not unroll to the bound: with "-i -k 20"
        // the 20 only reaches the verdict line.
        induction = true;
        break;
      default:
        return UsageKorlixCheckInvarNonlinear(env);
    }
  }
  if (argc != util_optind) return UsageKorlixCheckInvarNonlinear(env);
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Invar);
  // The final false keeps dump-only mode off; no option of this command turns it on.
  return korlix_cmd_run_wrapper(KorlixNonLinBmcWrap_create(env, bound, solver, induction, false), props);
}

// A repeated call changes nothing, as the flag is set only when it is not set yet.
void KorlixBmc_init(VamorEnv* env) {
  if (!VamorEnv_get_flag(env, BMC_INIT_FLAG)) VamorEnv_set_flag(env, BMC_INIT_FLAG, true);
}

// Removes the flag only if it is set, so quitting without a previous init, or twice, has no
// effect.
void KorlixBmc_quit(VamorEnv* env) {
  if (VamorEnv_get_flag(env, BMC_INIT_FLAG)) VamorEnv_remove_flag(env, BMC_INIT_FLAG);
}

// Names and order must agree with BMC_COMMANDS: a command added here but left out of that list
// would stay registered after removal.
void KorlixBmc_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "korlix_check_invar_bmc", korlix_cmd_refusable<CommandKorlixCheckInvarBmc>, 0, false);
  Cmd_add_command(env, "korlix_check_invar_nonlinear",
                  korlix_cmd_refusable<CommandKorlixCheckInvarNonlinear>, 0, false);
  Cmd_add_command(env, "korlix_check_reachability_incr",
                  korlix_cmd_refusable<CommandKorlixCheckReachabilityIncr>, 0, true);
}

void KorlixBmc_remove_commands(VamorEnv* env) {
  // If the second name is not registered, for example, the first has already been removed and the
  // third is not tried.
  for (const char* name : BMC_COMMANDS)
    if (!Cmd_remove_command(env, name)) break;
}
