// The scenario package: its environment flag, the commands
// "korlix_check_scenario" and "korlix_compile_monitor_scenario", and the
// wrapper through which the check reaches the stuttering network.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "addons/korlix/cmd/KorlixMcWrapper.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/KorlixScenarioBMC.h"
#include "addons/korlix/scenario/KorlixScenarioMonitor.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/cmd/cmd.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

// Turns command-line options into calls of the scenario checker and the monitor compiler. Both
// commands scan with the same option string, refuse bad combinations before any model work starts,
// and run the real work under korlix_cmd_run_guarded. The check works with two environments: the
// scenario, encodings and traces live in the wrapper's mc_env, while the stuttering network and
// the explanation observer are looked up in the command's own env. Its results flow back when
// found traces are translated from mc_env into env. Scope objects release what the check builds,
// in reverse order of construction, so the order of declarations matters.
int CommandKorlixCheckScenario(VamorEnv* env, int argc, char** argv);
int CommandKorlixCompileMonitorScenario(VamorEnv* env, int argc, char** argv);

namespace {

const char* const SCENARIO_INIT_FLAG = "env_korlix_is_scen_init";
// Shared by both commands, so a letter that belongs to the other one still scans correctly and
// then falls into the default case. For example, korlix_check_scenario -g prints the usage. A
// colon marks a letter that takes an argument; a new option needs an entry here as well as a case.
const char* const OPTION_STRING = "hk:s:igalz:efonmt:pd:r";

// The value returned here becomes the command's result when the options are bad; -h ignores it and
// returns 0.
int usage_check(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env,
      {"usage: korlix_check_scenario [-h] -s <scenario_file> [-k <bound>] [-i] [-a] [-z <abs_type>] [-f] [-l] [-e] "
       "[-n] [-m] [-t <trace_type>]\n",
       "   -h \t\tPrint the command usage.\n",
       "   -s <scenario_file>\t Check consistency with the scenario in <scenario_file>\n",
       "   -k <bound> \tSet a bound to the search.\n",
       "   -i \t\tGenerates invariants to simplify the scenario.\n",
       "   -a \t\tAlternates timed and discrete transitions\n",
       "   -z <abs_type>\tSet the abstraction type used in k-induction check (<abs_type> is concrete, discrete, "
       "msc_pred, manual.\n",
       "   -f \t\tFix upper bounds statically\n", "   -l \t\tInductive check\n",
       "   -e \t\tGenerate unfeasibility explanations\n", "   -n \t\t Disable incrementality\n",
       "   -m \t\t Manually fix the bound of the components\n",
       "   -t <trace_type>\t Set the type of trace returned by the feasibility check. Possible options are "
       "[local|global|none]. The default is none.\n"});
}

int usage_monitor(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_compile_monitor_scenario [-h] -s <scenario_file> [-g] [-r] [-d <outfile> [-p]]\n",
            "   -h \t\tPrint the command usage.\n", "   -s \t<scenario_file> Scenario to converto into a monitor\n",
            "   -g \t\tBuilds the global monitor\n", "   -r \t\tAvoid global stuttering (to be used)\n",
            "   -d <outfile>\tWrites the model with the monitors to <outfile> instead of searching a run to them\n",
            "   -p \t\tOnly together with -d.\n"});
}

/* The scenario check reaches the stuttering network of the discretisation
   environment through the stuttering wrapper. */
class KorlixScenarioMcWrapper : public KorlixStutterMcWrapper {
 public:
  using KorlixStutterMcWrapper::KorlixStutterMcWrapper;
};

// Filled by the option loop and read by scenario_check. The defaults describe a bounded,
// incremental check that registers no traces.
struct CheckOptions {
  std::string file;
  int bound = 0;
  bool invariants = false, alternate = false, static_bounds = false, inductive = false, explain = false,
       manual = false, incremental = true;
  // 0 concrete, 1 discrete, 2 msc_pred, 3 manual, as set by -z.
  int abstraction = 0;
  // Same coding as KorlixScenarioBMC::trace_type, so 3 means that no trace is wanted.
  int trace_type = 3;
};

/* Steps 3 to 7 of the check: 1 when the scenario cannot be loaded. */
int scenario_check(VamorEnv* env, KorlixScenarioMcWrapper* wrapper, const CheckOptions& o) {
  VamorEnv* mc_env = wrapper->mc_env;
  node_ptr definitions = KorlixScenario_load(mc_env, o.file.c_str());
  // Nothing has been set up in mc_env by this function except the load itself, so a plain return
  // is enough.
  if (definitions == nullptr) return 1;
  // Declared before the encodings and the checker, so it is destroyed after them: the checker
  // keeps a pointer to the ESMC without owning it.
  EsmcGuard esmc;
  esmc.esmc = KorlixScenario_resolve(definitions, reinterpret_cast<KorlixNetwork*>(KorlixTranslate_get_stuttering_network(env)), true);
  // Has to come before the checker is created, which takes the BDD encoder out of mc_env.
  korlix_cmd_utils_setup_encodings(mc_env);
  // the encodings go on every way out, also when the check ends the command
  struct Encodings {
    VamorEnv* env;
    ~Encodings() { korlix_cmd_utils_remove_encodings(env); }
  } encodings{mc_env};
  // Declared last of the three scopes, so the checker goes first, while the encodings and the
  // scenario it was built on still exist.
  KorlixScenarioBMCGuard checker;
  // The arguments are positional and mostly bools, so a swapped pair would compile unnoticed.
  // Their order differs from that of CheckOptions: manual is passed before inductive here.
  checker.checker = KorlixScenarioBMC_create(static_cast<BddEnc*>(VamorEnv_get_value(mc_env, ENV_BDD_ENCODER)),
                                             KorlixTranslate_get_stuttering_network(env), esmc.esmc, o.bound,
                                             o.invariants, o.alternate, o.static_bounds, o.manual, o.inductive,
                                             o.abstraction, o.explain, o.incremental, o.trace_type);
  // The observer is copied into the checker, and whoever filed it keeps the original. It must be
  // in place before the check runs, since that is when an explanation is printed and destroyed.
  if (VamorEnv_has_value(env, KORLIX_SCENARIO_EXPLANATION_OBSERVER))
    checker.checker->explanation_observer = *static_cast<std::function<void(const KorlixScenarioExplanation*)>*>(
        VamorEnv_get_value(env, KORLIX_SCENARIO_EXPLANATION_OBSERVER));
  // The verdict only decides whether traces are handed over. An unreachable or undecided scenario
  // still makes the command return 0, so a caller cannot read the verdict from the return value.
  const int result = KorlixScenarioBMC_check(checker.checker);
  if (result == KORLIX_SCENARIO_REACHABLE && o.trace_type != 3) {
    for (OLIST_FOREACH(KorlixScenarioBMC_get_trace_ids(checker.checker), it)) {
      // The list stores trace numbers directly in its pointer-sized elements, so this cast
      // recovers an integer and nothing is dereferenced.
      const int index = static_cast<int>(reinterpret_cast<intptr_t>(OlistIter_element(it)));
      // The traces belong to the discretisation environment; the wrapper's map is used to carry
      // them over into the user's environment.
      kor_lix_utils_translate_and_register_trace(mc_env, env, index, wrapper->map, false);
    }
  }
  return 0;
}

}  // namespace

int CommandKorlixCheckScenario(VamorEnv* env, int argc, char** argv) {
  CheckOptions o;
  // The environment's default replaces the 0 of CheckOptions, and a later -k overrides it.
  o.bound = korlix_cmd_default_bound(env);
  bool have_file = false, abstraction_given = false;
  // The option scanner keeps its position in global state, so a scan has to start from a reset or
  // it would resume where an earlier command stopped.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, OPTION_STRING)) != EOF) {
    switch (c) {
      case 'h':
        usage_check(env);
        return 0;
      case 's':
        if (util_optarg == nullptr || *util_optarg == '\0') {
          StreamMgr_print_error(korlix_cmd_streams(env), "No scenario file provided!\n");
          return usage_check(env);
        }
        o.file = util_optarg;
        have_file = true;
        break;
      case 'k':
        if (!korlix_cmd_utils_parse_bound(env, &o.bound)) return usage_check(env);
        break;
      case 'i': o.invariants = true; break;
      case 'a': o.alternate = true; break;
      case 'z':
        if (util_optarg == nullptr || *util_optarg == '\0') {
          StreamMgr_print_error(korlix_cmd_streams(env), "No abstraction type provided!\n");
          return usage_check(env);
        }
        if (std::strcmp(util_optarg, "concrete") == 0) o.abstraction = 0;
        else if (std::strcmp(util_optarg, "discrete") == 0) o.abstraction = 1;
        else if (std::strcmp(util_optarg, "msc_pred") == 0) o.abstraction = 2;
        else if (std::strcmp(util_optarg, "manual") == 0) o.abstraction = 3;
        else {
          korlix_cmd_utils_invalid_value_error(env, 'z', util_optarg);
          return usage_check(env);
        }
        // Recorded separately because concrete has the default value 0: without this flag, "-z
        // concrete" lacking -l could not be told from no -z at all.
        abstraction_given = true;
        break;
      case 'f': o.static_bounds = true; break;
      case 'l': o.inductive = true; break;
      case 'e': o.explain = true; break;
      case 'n': o.incremental = false; break;
      case 'm': o.manual = true; break;
      case 't':
        if (util_optarg == nullptr || *util_optarg == '\0') {
          StreamMgr_print_error(korlix_cmd_streams(env), "No traces type provided!\n");
          return usage_check(env);
        }
        if (std::strcmp(util_optarg, "local") == 0) o.trace_type = 1;
        else if (std::strcmp(util_optarg, "global") == 0) o.trace_type = 2;
        else if (std::strcmp(util_optarg, "none") == 0) o.trace_type = 3;
        else {
          korlix_cmd_utils_invalid_value_error(env, 't', util_optarg);
          return usage_check(env);
        }
        break;
      default:
        return usage_check(env);
    }
  }
  // Leftover words are refused too. With "korlix_check_scenario -s a extra", argc is 4 but
  // scanning stops at index 3, so the usage is printed.
  if (!have_file || argc != util_optind) return usage_check(env);
  if (o.explain && !o.inductive) {
    StreamMgr_print_error(korlix_cmd_streams(env),
                          "In order to use the explanation it is neccessary to enable the inductive check (-l "
                          "option)!\n");
    return usage_check(env);
  }
  // The abstraction is the inductive check's, the incrementality the bounded
  // one's: given to the other check, either one was dropped.
  if (abstraction_given && !o.inductive) {
    StreamMgr_print_error(korlix_cmd_streams(env),
                          "The abstraction type (-z option) is used only by the inductive check (-l option)!\n");
    return usage_check(env);
  }
  // No extra flag is needed here, as the default is true and -n alone clears it.
  if (!o.incremental && o.inductive) {
    StreamMgr_print_error(korlix_cmd_streams(env),
                          "Incrementality (-n option) cannot be disabled in the inductive check (-l option)!\n");
    return usage_check(env);
  }
  auto* wrapper = new KorlixScenarioMcWrapper(env);
  // Destroys the wrapper on every return below, including the one for a wrapper that is not ready.
  // It sits outside the guarded call, so mc_env and the map outlive everything scenario_check
  // builds on them.
  struct Owned {
    KorlixScenarioMcWrapper* w;
    ~Owned() { Object_destroy(w); }
  } owned{wrapper};
  if (!KorlixMcWrapper_is_ready(wrapper)) return 1;
  // User errors found in the discretisation environment (undeclared names,
  // an MSC that does not fit the network) return here: the scopes of the
  // check release the checker, the encodings and the scenario on the way.
  return korlix_cmd_run_guarded(env, [&] { return scenario_check(env, wrapper, o); });
}

// Setting the flag is skipped when it is already present, so repeated calls have no further
// effect.
void KorlixScenario_init(VamorEnv* env) {
  if (!VamorEnv_has_value(env, SCENARIO_INIT_FLAG)) VamorEnv_set_flag(env, SCENARIO_INIT_FLAG, true);
}

void KorlixScenario_quit(VamorEnv* env) {
  if (VamorEnv_get_flag(env, SCENARIO_INIT_FLAG)) VamorEnv_remove_flag(env, SCENARIO_INIT_FLAG);
}

void KorlixScenario_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "korlix_check_scenario", CommandKorlixCheckScenario, 0, true);
  Cmd_add_command(env, "korlix_compile_monitor_scenario", CommandKorlixCompileMonitorScenario, 0, true);
}

// Both commands are registered together, so the second is removed only when removing the first
// reports success.
void KorlixScenario_remove_commands(VamorEnv* env) {
  if (Cmd_remove_command(env, "korlix_check_scenario")) Cmd_remove_command(env, "korlix_compile_monitor_scenario");
}

// Unlike the check, this builds no wrapper and passes the command's own environment straight to
// the monitor compiler.
int CommandKorlixCompileMonitorScenario(VamorEnv* env, int argc, char** argv) {
  std::string file, out;
  bool have_file = false, global = false, avoid_stutter = false, have_out = false, print = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, OPTION_STRING)) != EOF) {
    switch (c) {
      case 'h':
        usage_monitor(env);
        return 0;
      case 's':
        if (util_optarg == nullptr || *util_optarg == '\0') {
          StreamMgr_print_error(korlix_cmd_streams(env), "No scenario file provided!\n");
          return usage_monitor(env);
        }
        file = util_optarg;
        have_file = true;
        break;
      case 'g': global = true; break;
      case 'r': avoid_stutter = true; break;
      case 'p': print = true; break;
      case 'd':
        if (util_optarg == nullptr || *util_optarg == '\0') {
          StreamMgr_print_error(korlix_cmd_streams(env), "No output name provided!\n");
          return usage_monitor(env);
        }
        out = util_optarg;
        have_out = true;
        break;
      default:
        return usage_monitor(env);
    }
  }
  // -p is accepted only along with -d, in either order, because the test runs after the whole line
  // has been scanned.
  if (!have_file || argc != util_optind || (print && !have_out)) return usage_monitor(env);
  return korlix_cmd_run_guarded(env, [&] {
    // A null output name tells the compiler that -d was absent, the case in which the usage text
    // promises a search for a run. The strings are captured by reference and outlive the call, so
    // the c_str pointers stay valid throughout it.
    return kor_lix_scenario_compile_monitor(env, file.c_str(), have_out ? out.c_str() : nullptr, global,
                                            avoid_stutter);
  });
}
