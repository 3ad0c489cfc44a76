// The LTL verification commands of the hybrid add-on ("korlix_check_ltl_bmc")
// and the package functions of their group.
#include <cstring>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/ltl/KorlixLtlBmcWrapper.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

int CommandKorlixCheckLtlBmc(VamorEnv* env, int argc, char** argv);

namespace {

const char* const LTL_INIT_FLAG = "env_korlix_is_ltl_init";

}  // namespace

int UsageKorlixCheckLtlBmc(VamorEnv* env) {
  StreamMgr_print_error(korlix_cmd_streams(env),
                        "usage: korlix_check_ltl_bmc [h] [p <name>|n <index>|P <formula>] [-k] [-t <alg_type>]\n"
                        "   -h \t\tPrints the command usage.\n"
                        "   -n <number>\tSpecifies the ltl to check (by index)\n"
                        "   -P <nam>\tSpecifies the ltl to check (by name)\n"
                        "   -p \"formula\"\tSpecifies the ltl check (by formula)\n"
                        "   -k <num>\tMaximum bound.\n"
                        "   -t <alg_type>\tAlgorithm to use. Possible valuse are bmc|sbmc.\n");
  return 1;
}

int CommandKorlixCheckLtlBmc(VamorEnv* env, int argc, char** argv) {
  int bound = korlix_cmd_default_bound(env);
  int algorithm = KORLIX_LTL_BMC_TABLEAU;
  Prop* prop = nullptr;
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
        // A property option that selects nothing ends the command quietly.
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Ltl, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_DISCRETE_FSM) != KORLIX_PROP_SELECTED)
          return 0;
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
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Ltl);
  return korlix_cmd_run_wrapper(KorlixLtlBmcWrapper_create(env, bound, algorithm), props);
}

void KorlixLtl_init(VamorEnv* env) {
  if (!VamorEnv_get_flag(env, LTL_INIT_FLAG)) VamorEnv_set_flag(env, LTL_INIT_FLAG, true);
}

void KorlixLtl_quit(VamorEnv* env) {
  if (VamorEnv_get_flag(env, LTL_INIT_FLAG)) VamorEnv_remove_flag(env, LTL_INIT_FLAG);
}

void KorlixLtl_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "korlix_check_ltl_bmc", CommandKorlixCheckLtlBmc, 0, true);
}

void KorlixLtl_remove_commands(VamorEnv* env) {
  // Of the group's commands ("korlix_check_ltl", "_korlix_print_kzeno_bound",
  // "korlix_check_ltl_bmc") only the last is registered until the K-zeno
  // engine exists.
  Cmd_remove_command(env, "korlix_check_ltl_bmc");
}
