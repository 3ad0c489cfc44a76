// "korlix_check_invar_bmc_cegarwa": invariants of a hybrid or discrete model
// checked on the monolithic machine by abstraction-based BMC with
// counterexample-guided refinement.
#include <cstring>

#include "addons/absbmc/absbmc.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/reach/KorlixCegarBmcWrapper.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/prop/Prop.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

// Turns the command line into a counterexample-guided BMC run over the selected invariants.
// Options are gathered into locals first, and nothing is built until the whole line has been
// accepted. The property list and a wrapper carrying the settings then go to the shared command
// runner, whose result becomes the command's. Malformed options and stray operands end in the
// usage text, and its return value is then the command's result.
int CommandKorlixCheckInvarBmcCegarwa(VamorEnv* env, int argc, char** argv);

int UsageKorlixCheckInvarBmcCegarwa(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_check_invar_bmc_cegarwa [-h] [-k <bound>] [-p <formula>|-n <index>|-P <name>] [-r <meth>] "
            "[-i <ind_meth>] [-s] [-a] [-d] [-c]\n   -h \t\tPrints the command usage.\n   -k \t<num> Maximum bound.\n   "
            "-n <number>\tSpecifies the invariant to check (by index)\n   -P <nam>\tSpecifies the invariant to check (by "
            "name)\n   -p \"formula\"\tSpecifies the invariant to check (by formula)\n   -r meth\tRefinement method: "
            "(a:automatic, m:manual, h: hybrid (default)).\n   -i ind_meth\tk-induction method:(f:full(BW+FW) (default), "
            "b:backward only, n:none).\n   -s \t\tIncrementally add simulation condition.\n   -a \t\tDisable predicate "
            "minimization\n   -d \t\tEnables the discovering of invariants during the search.\n   -c \t\tRestart the "
            "search from scratch after the  refinement.\n"});
}

int CommandKorlixCheckInvarBmcCegarwa(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = korlix_cmd_streams(env);
  int bound = korlix_cmd_default_bound(env);
  // The defaults are names, not codes: the wrapper receives the same one-letter strings a user
  // would type.
  const char* refinement = "h";
  const char* kind = "f";
  bool incremental = false, reduce = true, discover = false, restart = false;
  Prop* prop = nullptr;
  // Set by the property parser; prop is passed on only when this is nonzero.
  unsigned char selected = 0;
  // The option scanner keeps its position in globals, so a scan left over from an earlier command
  // must be cleared before this one starts.
  util_getopt_reset();
  int c;
  // A colon marks a letter that takes an argument, left in util_optarg; s, a, d and c are plain
  // flags.
  while ((c = util_getopt(argc, argv, "hk:r:i:n:p:P:sadc")) != EOF) {
    switch (c) {
      case 'h':
        return UsageKorlixCheckInvarBmcCegarwa(env);
      case 'k':
        if (!korlix_cmd_utils_parse_bound(env, &bound)) return UsageKorlixCheckInvarBmcCegarwa(env);
        break;
      case 'r':
        // The parser serves as a validity test here: 0 means an unknown name, and the text itself
        // is what gets kept.
        if (AbsBmc_parse_refinement_method(util_optarg) == 0) {
          StreamMgr_print_error(s, "Specified refinement method '%s' does not exist.\n", util_optarg);
          return UsageKorlixCheckInvarBmcCegarwa(env);
        }
        // Keeps a pointer to the argument text, not a copy, so argv must stay alive until the
        // wrapper has been created.
        refinement = util_optarg;
        break;
      case 'i':
        if (AbsBmc_parse_kind_method(util_optarg) == 0) {
          StreamMgr_print_error(s, "Specified k-induction method '%s' does not exist.\n", util_optarg);
          return UsageKorlixCheckInvarBmcCegarwa(env);
        }
        kind = util_optarg;
        break;
      case 'n':
      case 'p':
      case 'P':
        // A property option that selects nothing fails the command without
        // the usage (the option's parser said why).
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Invar, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return 1;
        break;
      case 's':
        incremental = true;
        break;
      case 'a':
        // The flag is inverted: reduction starts enabled and -a switches it off.
        reduce = false;
        break;
      case 'd':
        discover = true;
        break;
      case 'c':
        restart = true;
        break;
      default:
        return UsageKorlixCheckInvarBmcCegarwa(env);
    }
  }
  // Operands left after the options are refused, so a forgotten -p before a formula is reported
  // instead of being ignored.
  if (argc != util_optind) return UsageKorlixCheckInvarBmcCegarwa(env);
  // With no property option the null stands for no particular choice, and the helper decides what
  // to check from the property kind.
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Invar);
  return korlix_cmd_run_wrapper(
      KorlixCegarBmcWrapper_create(env, bound, refinement, kind, incremental, reduce, discover, restart), props);
}
