// The decision-diagram package's shell commands.
#include "shell/dd/ddCmd.h"

#include <initializer_list>

#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/dd/dd.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/util.h"

namespace {

StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }

// Prints the lines as errors and returns 1, so a command can return the call directly; asking for
// help with -h therefore also yields 1. Each line goes through "%s", so a percent sign in it is
// not taken as a format.
int usage(VamorEnv* env, std::initializer_list<const char*> lines) {
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

int usage_dynamic_var_ordering(VamorEnv* env) {
  return usage(env, {"usage: dynamic_var_ordering [[-d] | [-e method] | [-f method] [-h]]\n",
                     "   -d \t\tDisables dynamic ordering\n", "   -e method \tEnables dynamic ordering with method\n",
                     "   -f method \tForces dynamic ordering with method\n", "   -h \t\tPrints the command usage\n"});
}

/* 0 when the environment has its decision-diagram manager. */
int check_manager(VamorEnv* env) {
  if (VamorEnv_has_value(env, ENV_DD_MGR)) return 0;
  StreamMgr_print_error(streams(env), "The DD Manager has not been created yet.\n");
  return 1;
}

// Reads all options before acting, so a bad or conflicting command line changes nothing. The
// action codes are 1 for -d, 2 for -e and 3 for -f.
int CommandDynamicVarOrdering(VamorEnv* env, int argc, char** argv) {
  int actions = 0;
  int action = 0;
  int method = 0;
  // The scanner keeps its position outside this function, so it is reset before each command's
  // first call.
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "df:e:h")) != EOF;) {
    if (c == 'd') {
      if (action != 1) ++actions;
      action = 1;
    } else if (c == 'e' || c == 'f') {
      method = Dd_dynamic_var_ordering_string_to_method(util_optarg);
      // 1 is the result that stands for an unrecognised method name.
      if (method == 1) {
        StreamMgr_print_error(streams(env), "unknown method: %s\n", util_optarg);
        return usage_dynamic_var_ordering(env);
      }
      const int a = c == 'e' ? 2 : 3;
      // Counts switches between kinds of option, not options: two -e in a row count once and the
      // last method wins, while -e followed by -f counts two and is refused below.
      if (action != a) ++actions;
      action = a;
    } else {
      return usage_dynamic_var_ordering(env);
    }
  }
  // Checked only after parsing, so that usage can be printed before a manager exists.
  if (check_manager(env) != 0) return 1;
  DdManager* dd = DdManager_get(env);
  // Without options the command only reports; `current` is printed just when the status call says
  // reordering is on.
  if (actions == 0) {
    int current = 0;
    if (dd_get_reordering_status(dd, &current) == 1) {
      StreamMgr_print_output(streams(env), "Dynamic variable ordering is enabled ");
      StreamMgr_print_output(streams(env), "with method: \"%s\".\n", Dd_dynamic_var_ordering_method_to_string(current));
    } else {
      StreamMgr_print_output(streams(env), "Dynamic variable ordering is disabled.\n");
    }
    return 0;
  }
  if (actions > 1) {
    StreamMgr_print_error(streams(env), "Only one of -d, -f, -e is allowed.\n");
    return 1;
  }
  return Dd_dynamic_var_ordering(env, dd, method, action);
}

int CommandSetBddParameters(VamorEnv* env, int argc, char** argv) {
  bool stats = false;
  util_getopt_reset();
  for (int c; (c = util_getopt(argc, argv, "hs")) != EOF;) {
    // -h and unknown options both end in the usage text, so only -s needs a case of its own.
    if (c == 's') stats = true;
    else
      return usage(env, {"usage: set_bdd_parameters [-h | -s]\n", "   -h  Prints the command usage.\n",
                         "   -s  Prints also the bdd statistics.\n"});
  }
  if (check_manager(env) != 0) return 1;
  return Dd_set_bdd_parameters(env, DdManager_get(env), stats);
}

int CommandPrintBddStats(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  // One call is enough, since any option at all leads to the usage text.
  if (util_getopt(argc, argv, "h") != EOF)
    return usage(env, {"usage: print_bdd_stats [-h]\n", "   -h  Prints the command usage.\n"});
  if (check_manager(env) != 0) return 1;
  dd_print_package_info(DdManager_get(env), StreamMgr_get_output_stream(streams(env)));
  return 0;
}

/* The options' triggers switch automatic reordering of the environment's
   manager through this. */
void reorder_hook(VamorEnv* env, bool enable, int method) {
  // Without a manager the request is dropped, not kept for later. The method matters only when
  // enabling.
  if (!VamorEnv_has_value(env, ENV_DD_MGR)) return;
  DdManager* dd = DdManager_get(env);
  if (enable) dd_autodyn_enable(dd, method);
  else dd_autodyn_disable(dd);
}

}  // namespace

void Dd_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "dynamic_var_ordering", CommandDynamicVarOrdering, 0, true);
  Cmd_add_command(env, "set_bdd_parameters", CommandSetBddParameters, 0, true);
  Cmd_add_command(env, "print_bdd_stats", CommandPrintBddStats, 0, true);
  // The hook is installed without an environment; it receives the one to act on as an argument
  // with each call.
  CInit_set_dd_reorder_hook(reorder_hook);
}
