// The simulation shell commands: simulate, pick_state, goto_state and
// print_current_state.
#include <cstdlib>
#include <string>

#include "core/cmd/cmd.h"
#include "core/compile/compileStages.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/simulate/simulate.h"
#include "core/simulate/simulateInt.h"
#include "core/utils/util.h"
#include "core/utils/utils.h"

using namespace simulate_int;

namespace {

// Prints usage lines to the error stream and returns 1, so a command can print its help and fail
// in one return statement. The commands around it share one path: parse options into locals,
// reject bad combinations, check that the needed model or state exists, then hand over to a
// Simulate_ function whose result becomes the status. Nothing is kept between calls except the
// current state and the traces, which live in the environment.
int usage(VamorEnv* env, std::initializer_list<const char*> lines) {
  // The text goes through "%s" so that a percent sign in a usage line would be printed rather than
  // read as a format.
  for (const char* l : lines) StreamMgr_print_error(streams(env), "%s", l);
  return 1;
}

int usage_simulate(VamorEnv* env) {
  return usage(env, {"usage: simulate [-h] [-p | -v] [-r | -i [-a]] [[-c \"constr\"] | [-t \"constr\"]] [-k steps]\n",
                     "  -h \t\tPrints the command usage.\n",
                     "  -p \t\tPrints current generated trace (only changed variables).\n",
                     "  -v \t\tVerbosely prints current generated trace (all variables).\n",
                     "  -r \t\tSets picking mode to random (default is deterministic).\n",
                     "  -i \t\tEnters simulation's interactive mode.\n",
                     "  -a \t\tDisplays all the state variables (changed and unchanged)\n",
                     "     \t\tin every step of an interactive session.\n",
                     "     \t\tIt works only together with -i option.\n",
                     "  -c \"constr\"\tSets constraint (simple expression) for the next steps.\n",
                     "  -t \"constr\"\tSets constraint (next expression) for the next steps.\n",
                     "  -k <length> \tSpecifies the simulation length\n\t\tto be used when generating the simulated problem.\n"});
}

int usage_pick_state(VamorEnv* env) {
  return usage(env, {"usage: pick_state [-h] [-v] [-r | -i [-a]] [-c \"constr\" | -s trace.state]\n",
                     "  -h \t\tPrints the command usage.\n",
                     "  -v \t\tVerbosely prints picked state.\n",
                     "  -r \t\tRandomly picks a state from the set of the initial states\n",
                     "     \t\t(otherwise choice is deterministic).\n",
                     "  -i \t\tLets the user interactively pick a state from\n",
                     "     \t\tthe set of initial ones.\n",
                     "  -a \t\tDisplays all the state variables (changed and\n",
                     "   \t\tunchanged) in an interactive session.\n",
                     "   \t\tIt works only together with -i option.\n",
                     "  -c \"constr\"   Sets constraints for the initial set of states.\n",
                     "  -s state\tPicks state from trace.state label.\n"});
}

int usage_goto_state(VamorEnv* env) {
  return usage(env, {"usage: goto_state [-h] state\n", "   -h \t\tPrints the command usage.\n",
                     "   state \tSets current state to \"state\".\n"});
}

int usage_print_current_state(VamorEnv* env) {
  return usage(env, {"usage: print_current_state [-h] [-v]\n", "   -h \t\tPrints the command usage.\n",
                     "   -v \t\tPrints the value of each state variable in the current state.\n"});
}

// True means the command must stop. Callers ask only after parsing their options, so -h works
// before a model has been built.
bool model_missing(VamorEnv* env) {
  return Compile_check_if_model_was_built(env, StreamMgr_get_error_stream(streams(env)), true) != 0;
}

/* Reads a step count (a whole number, 0 or more). */
bool read_steps(VamorEnv* env, const char* text, int* steps) {
  // The conversion returns 0 on success, and *steps is looked at only then. For example "0" is
  // accepted, "-3" converts but fails the second test, and "abc" fails the first.
  if (Utils_str_to_int(text, steps) != 0 || *steps < 0) {
    ErrorMgr_error_not_an_integer(errmgr(env), text);
    return false;
  }
  return true;
}

}  // namespace

int CommandSimulate(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  // The option's default stands unless -k or the trailing parameter overwrites it.
  int steps = get_default_simulation_steps(opts(env));
  int mode = Deterministic;
  bool display_all = false, print = false, only_changes = true, k_given = false, mode_given = false;
  bool print_given = false, time_shift = false;
  std::string constraint_text;
  bool has_constraint = false;
  // util_getopt keeps its position in globals, so without the reset this parse would start where
  // the previous command's parse ended.
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "t:c:hpvriak:")) != EOF) {
    switch (c) {
      case 'a':
        display_all = true;
        break;
      case 'c':
      case 't':
        // Both options fill the same slot, so a second one is refused whether it repeats the first
        // or mixes them, as in -c x -t y.
        if (has_constraint) return usage_simulate(env);
        has_constraint = true;
        // True for -c (simple expression), false for -t (next expression). The flag later decides
        // whether next is allowed in the text and is also passed on to the run.
        time_shift = c == 'c';
        // Copied at once because the next util_getopt call that reads an argument replaces
        // util_optarg.
        constraint_text = util_optarg;
        break;
      case 'i':
      case 'r':
        if (mode_given) return usage_simulate(env);
        mode_given = true;
        mode = c == 'i' ? Interactive : Random;
        break;
      case 'p':
      case 'v':
        if (print_given) return usage_simulate(env);
        // print decides whether the trace is shown at all; only_changes matters only when it is.
        print_given = print = true;
        only_changes = c == 'p';
        break;
      case 'k':
        if (k_given) {
          StreamMgr_print_error(s, "Option -k cannot be specified more than once.\n");
          return 1;
        }
        if (!read_steps(env, util_optarg, &steps)) return 1;
        k_given = true;
        break;
      // Reached for -h as well as for unknown options, so asking for help also returns 1.
      default:
        return usage_simulate(env);
    }
  }
  // Tested after the loop so that the order of options is free: -a -i and -i -a both pass.
  if (display_all && mode != Interactive) return usage_simulate(env);
  // util_optind now points at the first argument that is not an option. For "simulate -r 5" argc
  // is 3 and util_optind is 2, so one argument is left and argv[2] holds the step count.
  if (argc - util_optind == 1) {
    StreamMgr_print_error(s, "*** Warning: Parameter \"steps\" is deprecated. Use option \"-k\" instead\n");
    if (k_given) {
      StreamMgr_print_error(s, "Error: Parameter \"steps\" conflicts with option -k\n");
      return 1;
    }
    if (!read_steps(env, argv[util_optind], &steps)) return 1;
  } else if (argc - util_optind > 1) {
    return usage_simulate(env);
  }
  if (model_missing(env)) return 1;
  // The walk starts from the current state, so there must be one before the constraint is worth
  // building.
  if (Simulate_get_current_state(env) == nullptr) {
    StreamMgr_print_error(s, "No current state set. Use the \"pick_state\" command.\n");
    return 1;
  }
  BddFsm* fsm = bdd_fsm(env);
  DdManager* dd = fsm->dd;
  // The fourth argument allows next expressions, hence the negation: -c gives false and -t gives
  // true. Inputs are allowed in both. With no constraint the true BDD excludes nothing.
  bdd_handle constraint =
      has_constraint ? Simulate_get_constraints_from_string(env, constraint_text.c_str(), fsm->enc, !time_shift, true)
                     : bdd_true(dd);
  if (constraint == nullptr) return 1;
  BddRefs refs(dd);
  // refs lives until the function returns, so the constraint stays held for the whole of the run
  // below.
  refs.keep(constraint);
  return Simulate_run(env, time_shift, mode, steps, display_all, print, only_changes, constraint);
}

int CommandPickState(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  int mode = Deterministic;
  bool display_all = false, verbose = false, mode_given = false;
  std::string constraint_text, label_text;
  bool has_constraint = false, has_label = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hriavc:s:")) != EOF) {
    switch (c) {
      case 'a':
        display_all = true;
        break;
      case 'c':
        // A later -c replaces an earlier one here, so the last text counts.
        constraint_text = util_optarg;
        has_constraint = true;
        break;
      case 's':
        label_text = util_optarg;
        has_label = true;
        break;
      case 'i':
      case 'r':
        if (mode_given) return usage_pick_state(env);
        mode_given = true;
        mode = c == 'i' ? Interactive : Random;
        break;
      case 'v':
        verbose = true;
        break;
      default:
        return usage_pick_state(env);
    }
  }
  // This command takes no plain arguments, so anything left after the options is an error.
  if ((display_all && mode != Interactive) || util_optind < argc) return usage_pick_state(env);
  if (model_missing(env)) return 1;
  if (has_constraint && has_label) {
    StreamMgr_print_error(s, "Options -c and -s cannot be used at the same time\n");
    return 1;
  }
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  if (has_label) {
    TraceLabel label = TraceLabel_create_from_string(env, label_text.c_str());
    // The first test guards the second: text that did not parse never reaches the trace manager.
    // Both cases give the same message.
    if (label == TRACE_LABEL_INVALID || !TraceMgr_is_valid_trace_label(mgr, label)) {
      StreamMgr_print_error(s, "Label \"%s\" is invalid\n", label_text.c_str());
      return 1;
    }
    // The label already names the state, so no constraint goes with it.
    return Simulate_pick_state(env, label, mode, display_all, verbose, nullptr);
  }
  if (has_constraint) {
    BddFsm* fsm = bdd_fsm(env);
    // Both flags are false because the constraint narrows a set of initial states, where neither
    // next values nor inputs have a place.
    bdd_handle constraint = Simulate_get_constraints_from_string(env, constraint_text.c_str(), fsm->enc, false, false);
    if (constraint == nullptr) return 1;
    BddRefs refs(fsm->dd);
    refs.keep(constraint);
    return Simulate_pick_state(env, TRACE_LABEL_INVALID, mode, display_all, verbose, constraint);
  }
  return Simulate_pick_state(env, TRACE_LABEL_INVALID, mode, display_all, verbose, nullptr);
}

int CommandGotoState(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  util_getopt_reset();
  // With "h" as the only option, any result other than EOF means help or a bad option. For
  // "goto_state 1.2" argc is 2 and util_optind is 1, so argv[1] is the label.
  if (util_getopt(argc, argv, "h") != EOF || util_optind >= argc) return usage_goto_state(env);
  if (model_missing(env)) return 1;
  TraceLabel label = TraceLabel_create_from_string(env, argv[util_optind]);
  // Text that is not a label is told apart from a well-formed label that names no stored step,
  // which is handled next.
  if (label == TRACE_LABEL_INVALID) {
    StreamMgr_print_error(s, "Parsing error: expected \"goto_state <trace_number>.<state_number>\".\n");
    return 1;
  }
  // Labels count from zero inside and from one on screen: trace 0, state 2 is printed as 1.3.
  if (!TraceMgr_is_valid_trace_label(TraceMgr_from_env(env), label)) {
    // a label that names no stored step moves nothing: a failure
    StreamMgr_print_error(s, "The label %d.%d is invalid.\n", TraceLabel_get_trace(label) + 1,
                          TraceLabel_get_state(label) + 1);
    return 1;
  }
  return Simulate_goto_state(env, label);
}

int CommandPrintCurrentState(VamorEnv* env, int argc, char** argv) {
  StreamMgr* s = streams(env);
  bool verbose = false;
  util_getopt_reset();
  int c;
  while ((c = util_getopt(argc, argv, "hv")) != EOF) {
    // Of the accepted options only -v goes on; -h and unknown options both end in the usage text.
    if (c != 'v') return usage_print_current_state(env);
    verbose = true;
  }
  if (util_optind < argc) return usage_print_current_state(env);
  // The callee's flag means brief, the opposite of -v. A current state is enough here, so the
  // model is not checked.
  if (Simulate_get_current_state(env) != nullptr) return Simulate_print_current_state(env, !verbose);
  TraceMgr_ptr mgr = TraceMgr_from_env(env);
  // A negative current trace number means there is no trace to go to, so the advice is pick_state;
  // with a trace stored, goto_state is suggested instead.
  if (mgr == nullptr || TraceMgr_get_current_trace_number(mgr) < 0) {
    StreamMgr_print_output(s, "There is no trace actually stored in the system.\n");
    StreamMgr_print_output(s, "Use \"pick_state\" to define the current state.\n");
  } else {
    StreamMgr_print_output(s, "The current state has not yet been defined.\n");
    StreamMgr_print_output(s, "Use \"goto_state\" to define the current state.\n");
  }
  // Having no current state counts as failure, whichever advice was printed.
  return 1;
}

// The names must match the list in Simulate_remove_commands; a command added only here would stay
// registered after removal.
void Simulate_add_commands(VamorEnv* env) {
  Cmd_add_command(env, "simulate", CommandSimulate, 0, true);
  Cmd_add_command(env, "pick_state", CommandPickState, 0, true);
  Cmd_add_command(env, "goto_state", CommandGotoState, 0, true);
  Cmd_add_command(env, "print_current_state", CommandPrintCurrentState, 0, true);
}

void Simulate_remove_commands(VamorEnv* env) {
  // Removal follows the order of registration and ends at the first name that cannot be removed.
  for (const char* name : {"simulate", "pick_state", "goto_state", "print_current_state"})
    if (!Cmd_remove_command(env, name)) return;
}
