// "korlix_check_reachability_incr": invariants of a hybrid model untimed with
// local time, checked by incremental reachability on its stuttering network.
#include <cstring>

#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/reach/KorlixReachEngine.h"
#include "addons/korlix/reach/KorlixReachWrapper.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "core/prop/Prop.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

// Parses the options of incremental reachability, checks that they fit together, and starts the
// wrapper on the chosen invariants. The two word-valued options are translated to integers by
// position in a list, which ties those lists to the engine's constants. Combination checks wait
// until the whole line is read, and the property list is built after they pass. Apart from -h,
// which returns 0, the result comes from the usage printer or from the shared runner.
int CommandKorlixCheckReachabilityIncr(VamorEnv* env, int argc, char** argv);

namespace {

/* The index of `text` in the words, compared whole, or -1. */
int word_index(const char* text, std::initializer_list<const char*> words) {
  // The result is a position, so reordering a caller's list changes the meaning of the option. In
  // the synchronisation list "global" gives 2, while a shortened "glob" matches nothing and gives
  // -1.
  int i = 0;
  for (const char* w : words) {
    if (std::strcmp(text, w) == 0) return i;
    ++i;
  }
  return -1;
}

}  // namespace

int UsageKorlixCheckReachabilityIncr(VamorEnv* env) {
  return korlix_cmd_print_usage(
      env, {"usage: korlix_check_reachability_incr [-h] [-p <property> | -n <index> | -P <nam>] [-k <bound>] [-b] [-j] "
            "[-f] [-o] [-s <synctype>] [-c <theorycomb>]\n",
            "   -h \t\tPrint the command usage.\n", "   -p <property> \tThe invarspec to be cheched.\n",
            "   -P <nam> \tThe name of the invarspec to be cheched.\n",
            "   -n <index> \tCheck the invarspec with index <index>.\n", "   -k <bound> \tSet a bound to the search.\n",
            "   -b \t\tPerform a BFS instead of DFS.\n",
            "   -j \t\tStart each process at the depth guessed from the processes it synchronises with.\n",
            "   -f \t\tA process that stutters stutters for ever.\n",
            "   -o \t\tIn the BFS some process moves at every step.\n", "   -s <synctype> \tSet the type of synchronization:\n",
            "               \t\tnosync, local, global, or delayed.\n",
            "   -c <theorycomb> \tSet the type of theory combination:\n",
            "                 \t\tufack (UF with ackermannization),\n",
            "                 \t\tufdtc (UF with delayed theory comb.),\n", "                 \t\tor ground (no UF).\n"});
}

int CommandKorlixCheckReachabilityIncr(VamorEnv* env, int argc, char** argv) {
  int bound = korlix_cmd_default_bound(env);
  // These defaults are engine constants, while -s and -c store list positions in the same
  // variables; the two numberings have to agree.
  int sync = KORLIX_REACH_LOCAL, theory = KORLIX_REACH_UFACK;
  bool guess = false, lockstep = false, stutter_forever = false, someone_moves = false;
  Prop* prop = nullptr;
  unsigned char selected = 0;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hk:p:n:P:s:c:jbfo")) != EOF) {
    switch (c) {
      case 'h':
        // The printer's result is dropped here, so asking for help counts as success, unlike the
        // error paths below that return it.
        UsageKorlixCheckReachabilityIncr(env);
        return 0;
      case 'k':
        if (!korlix_cmd_utils_parse_bound(env, &bound)) return UsageKorlixCheckReachabilityIncr(env);
        break;
      case 'n':
      case 'p':
      case 'P':
        // An unusable property option ends the command here with the usage, before a wrapper
        // exists.
        if (korlix_cmd_utils_parse_prop_opt(env, Prop_Invar, static_cast<char>(c), util_optarg, &prop, &selected,
                                            KORLIX_STATUS_ASYNC_DISCRETE_NETWORK) != KORLIX_PROP_SELECTED)
          return UsageKorlixCheckReachabilityIncr(env);
        break;
      case 's':
        // The order of the words is the encoding: nosync is 0, local 1, global 2 and delayed 3. A
        // new type must be added at the position of its constant.
        sync = word_index(util_optarg, {"nosync", "local", "global", "delayed"});
        if (sync < 0) {
          korlix_cmd_utils_invalid_value_error(env, 's', util_optarg);
          return UsageKorlixCheckReachabilityIncr(env);
        }
        break;
      case 'c':
        // Encoded by position as well: ufack 0, ufdtc 1, ground 2. A repeated option overwrites
        // the earlier value, so the last one counts.
        theory = word_index(util_optarg, {"ufack", "ufdtc", "ground"});
        if (theory < 0) {
          korlix_cmd_utils_invalid_value_error(env, 'c', util_optarg);
          return UsageKorlixCheckReachabilityIncr(env);
        }
        break;
      case 'j':
        guess = true;
        break;
      case 'b':
        lockstep = true;
        break;
      case 'f':
        stutter_forever = true;
        break;
      case 'o':
        someone_moves = true;
        break;
      default:
        return UsageKorlixCheckReachabilityIncr(env);
    }
  }
  // Stray operands are rejected before the option combinations are looked at.
  if (argc != util_optind) return UsageKorlixCheckReachabilityIncr(env);
  // -o shapes the steps of the BFS, -j the depths of the DFS: either one in
  // the other search would be dropped.
  if (someone_moves && !lockstep) {
    // Tested after the loop so that the order of options does not matter: "-o -b" and "-b -o" both
    // pass, and -o alone stops here.
    StreamMgr_print_error(korlix_cmd_streams(env), "The -o option can be specified only together with -b\n");
    return UsageKorlixCheckReachabilityIncr(env);
  }
  // At this point -o implies -b, so this test also refuses -o together with -j.
  if (guess && lockstep) {
    StreamMgr_print_error(korlix_cmd_streams(env), "The -j option cannot be specified together with -b\n");
    return UsageKorlixCheckReachabilityIncr(env);
  }
  // The parsed property counts only if the parser marked it as selected; otherwise null leaves the
  // choice to the helper.
  Olist* props = korlix_cmd_props_to_check(env, selected != 0 ? prop : nullptr, Prop_Invar);
  // The runner gets a newly created wrapper together with the list; this function keeps no pointer
  // to either.
  return korlix_cmd_run_wrapper(
      KorlixReachWrapper_create(env, bound, sync, theory, guess, lockstep, stutter_forever, someone_moves), props);
}
