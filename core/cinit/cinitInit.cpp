// Start-up, shutdown and reset of the framework's packages in one
// environment; the preprocessor table; the core add-ons; `reset` and
// `print_usage`.
#include "core/cinit/cinit.h"
#include "core/cinit/cinitInt.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/bmc/bmc.h"
#include "core/cinit/base.h"
#include "core/cinit/opt.h"
#include "core/utils/alloc.h"
#include "core/cmd/cmd.h"
#include "core/compile/compile.h"
#include "core/compile/compileStages.h"
#include "core/dd/dd.h"
#include "core/enc/enc.h"
#include "core/fsm/FsmBuilder.h"
#include "core/prop/PropDb.h"
#include "core/simulate/simulate.h"
#include "core/trace/TraceMgr.h"
#include "core/enc/operators/operators.h"
#include "core/parser/parser.h"
#include "core/wff/ExprMgr.h"

namespace {

// The environment holds a heap copy of the add-on pairs under this key. VamorCore_quit_keep_data
// deletes it.
const char* const INIT_FUNS_KEY = "_vamor_core_init_funs_";
const char* const INIT_FUNS_NUM_KEY = "_vamor_core_init_funs_num_";
// Raised as the last step of VamorCore_init and lowered as the last step of the shutdown.
const char* const INIT_FLAG = "_vamor_core_init_";
const char* const PREPROCESSORS_KEY = "preprocessors_list";

// The name is the key for lookups, the program is the bare executable, and the command is the full
// call with its arguments.
struct PreprocessorRow {
  std::string name, program, command;
};
typedef std::vector<PreprocessorRow> PreprocessorTable;

OptsHandler_ptr env_opts(VamorEnv* env) {
  return static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
}
Logger* env_logger(VamorEnv* env) {
  return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
}

// The result is null when VamorCore_init got no pairs, since nothing is stored then. Both walkers
// below take that as nothing to do.
std::vector<VamorCoreInitPair>* stored_pairs(VamorEnv* env) {
  return static_cast<std::vector<VamorCoreInitPair>*>(VamorEnv_get_value(env, INIT_FUNS_KEY));
}

void init_pairs_forward(VamorEnv* env) {
  if (auto* pairs = stored_pairs(env))
    for (const VamorCoreInitPair& p : *pairs) p.init(env);
}

// Runs against the start order, so that an add-on may rely on those before it until its own quit
// has returned: pairs A, B start as A, B and quit as B, A.
void quit_pairs_backward(VamorEnv* env) {
  if (auto* pairs = stored_pairs(env))
    for (auto it = pairs->rbegin(); it != pairs->rend(); ++it) it->quit(env);
}

void preprocessors_init(VamorEnv* env) {
  auto* table = new PreprocessorTable;
  const char* cpp = std::getenv("CPP");
  if (cpp != nullptr) {
    std::string v(cpp);
    size_t blank = v.find(' ');
    // The program is what stands before the first blank. With CPP set to "gcc -E", the row gets
    // the program "gcc" and the command "gcc -E".
    table->push_back({"cpp", blank == std::string::npos ? v : v.substr(0, blank), v});
  } else {
    table->push_back({"cpp", "cc", "cc -E -x c"});
  }
  table->push_back({"m4", "m4", "m4"});
  VamorEnv_set_value(env, PREPROCESSORS_KEY, table);
}

void preprocessors_quit(VamorEnv* env) {
  // The cast back to the table's type is required, because deleting through an untyped pointer
  // would not run the destructor.
  delete static_cast<PreprocessorTable*>(VamorEnv_remove_value(env, PREPROCESSORS_KEY));
}

const PreprocessorTable& preprocessors(VamorEnv* env) {
  // Being static, the empty table can be returned by reference, and callers can loop over the
  // result without testing for a missing table.
  static const PreprocessorTable empty;
  auto* t = static_cast<PreprocessorTable*>(VamorEnv_get_value(env, PREPROCESSORS_KEY));
  return t != nullptr ? *t : empty;
}

// The model-dependent packages (re)started by the core and by `reset`.
void model_packages_init(VamorEnv* env) {
  // The nodes start first because the later packages build on them, and model_packages_quit closes
  // them last. A package added here needs its counterpart there, or a reset would start it twice
  // without closing it.
  cinit_node_packages_init(env);
  Parser_Pkg_init(env);
  ExprMgr_Pkg_init(env);
  Compile_Pkg_init(env);
  Fsm_Pkg_init(env);
  Dd_package_init(env);
  enc_operators_init();  // the dd layer's sum and comparison of leaves
  // The options must already be up at this point. They survive a reset, so the new manager gets
  // the reordering that is set at that moment, not the one from the first start.
  OptsHandler_ptr opts = env_opts(env);
  if (opt_dynamic_reorder(opts))
    dd_autodyn_enable(DdManager_get(env), get_reorder_method(opts));
  Enc_init(env);
  Dd_init(env);
  Prop_Pkg_init(env);
  Trace_Pkg_init(env);
  Simulate_Pkg_init(env);
}

// The reverse: what holds decision diagrams or encodings of the model goes
// before the encoders, the encoders before the symbol table, and the
// decision-diagram manager last.
void model_packages_quit(VamorEnv* env) {
  Simulate_Pkg_quit(env);  // holds a state BDD
  Trace_Pkg_quit(env);
  Prop_Pkg_quit(env);
  Bmc_quit(env);  // the BE machine, before its encoder
  Dd_quit(env);
  Fsm_Pkg_quit(env);
  Enc_quit_encodings_with_dd_package(env);
  Compile_Pkg_quit(env);
  ExprMgr_Pkg_quit(env);
  Parser_Pkg_quit(env);
  // The leaf operators are process-wide and stay installed: another
  // environment may still use them.
  Dd_package_quit(env);
  // The nodes outlive even the decision-diagram manager, so that the packages closed above can
  // still reach them while they shut down.
  cinit_node_packages_quit(env);
}


int CommandReset(VamorEnv* env, int argc, char** argv) {
  // The scanner keeps its position between calls, so each command must rewind it before reading
  // its own arguments.
  util_getopt_reset();
  // The argument count is tested too, so "reset foo" prints the usage and returns 1 just as "reset
  // -h" does, and the model is left alone.
  if (util_getopt(argc, argv, "h") != EOF || argc != 1) {
    StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(s, "usage: reset [-h]\n");
    StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
    return 1;
  }
  VamorCore_reset(env);
  return 0;
}

int CommandPrintUsage(VamorEnv* env, int argc, char** argv) {
  util_getopt_reset();
  if (util_getopt(argc, argv, "h") != EOF) {
    StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(s, "usage: print_usage [-h]\n");
    StreamMgr_print_error(s, "   -h \t\tPrints the command usage.\n");
    return 1;
  }
  StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  // The command's status is whatever the statistics printer returns.
  return Compile_print_model_statistics(env, StreamMgr_get_output_ostream(s));
}

}  // namespace


// ---------------------------------------------------------------- start-up

void VamorCore_init(VamorEnv* env, const VamorCoreInitPair* pairs, int count) {
  // An earlier VamorCore_quit in the same process may have switched this on. It is cleared so that
  // the new session frees its memory normally.
  utils_set_memory_left_to_exit(false);
  if (count >= 1) {
    // The pairs are copied because reset and shutdown need them long after the caller's array may
    // be gone.
    VamorEnv_set_value(env, INIT_FUNS_KEY, new std::vector<VamorCoreInitPair>(pairs, pairs + count));
    VamorEnv_set_value(env, INIT_FUNS_NUM_KEY, PTR_FROM_INT(count));
  }
  CInit_init_core_packages(env);
  // The add-ons start once all core packages are up, in the order given. A count of zero runs the
  // core alone.
  for (int i = 0; i < count; ++i) pairs[i].init(env);
  VamorEnv_set_flag(env, INIT_FLAG, true);
}

void CInit_init_core_packages(VamorEnv* env) {
  Utils_set_out_of_memory_handler();
  // The function is passed, not its text, so a message changed later is still the one shown.
  ErrorMgr_set_bug_report_message_fun(VamorCore_get_bug_report_message);
  Cmd_set_history_file(nullptr);
  StreamMgr_Pkg_init(env);
  Logger_Pkg_init(env);
  UStringMgr_Pkg_init(env);
  // The options come before the model packages, because model_packages_init reads the reordering
  // settings from them.
  Opt_Pkg_init(env);
  ErrorMgr_Pkg_init(env);
  preprocessors_init(env);
  model_packages_init(env);
  /* the BMC options belong to the core: the command line (-bmc,
     -bmc_length) and `set` know them before any BMC command is registered */
  Bmc_init_opt(env);
  Cmd_Pkg_init(env);
  Utils_timers_Pkg_init(env);
}

void VamorCore_quit(VamorEnv* env) {
  // After a plain quit the process ends right after this shutdown: the
  // packages still close and flush what they wrote, but the large tables
  // are left to the system instead of being freed entry by entry.
  if (cinit_core_data_exists() && cinit_core_data().plain_quit) utils_set_memory_left_to_exit(true);
  VamorCore_quit_keep_data(env, false);
}

void VamorCore_quit_keep_data(VamorEnv* env, bool keep) {
  // The add-ons quit while the core packages they use are still running. Only then may the list of
  // pairs be deleted.
  quit_pairs_backward(env);
  delete stored_pairs(env);
  VamorEnv_remove_value(env, INIT_FUNS_KEY);
  VamorEnv_remove_value(env, INIT_FUNS_NUM_KEY);
  CInit_end_core_packages(env);
  // The core data goes after the packages, since a getter called during their shutdown would
  // otherwise build a new object. With keep set, the tool's name, texts and functions remain for
  // another start.
  if (!keep) VamorCore_free_data();
  VamorEnv_set_flag(env, INIT_FLAG, false);
}

void CInit_end_core_packages(VamorEnv* env) {
  Utils_timers_Pkg_quit(env);
  preprocessors_quit(env);
  Cmd_Pkg_quit(env);
  model_packages_quit(env);
  // The level is read here because the options are gone by the time the closing message is
  // printed.
  const bool verbose = opt_verbose_level_gt(env_opts(env), 0);
  ErrorMgr_Pkg_quit(env);
  Opt_Pkg_quit(env);
  UStringMgr_Pkg_quit(env);
  if (verbose) {
    StreamMgr* s = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_print_error(s, "\nSuccessful termination\n");
  }
  // The history file belongs to the core at this point. It is closed and the pointer cleared, so
  // that a later start does not meet a closed file.
  if (FILE* hf = Cmd_get_history_file()) {
    std::fclose(hf);
    Cmd_set_history_file(nullptr);
  }
  Logger_Pkg_quit(env);
  // The streams close last, after the logger and after the closing message that is written through
  // them.
  StreamMgr_Pkg_quit(env);
}

// Restarts the model packages and the add-ons only. Options, logger, streams, commands and the
// preprocessor table stay up, which is why the two pointers fetched here remain valid to the end
// and the user's settings are kept.
void VamorCore_reset(VamorEnv* env) {
  OptsHandler_ptr opts = env_opts(env);
  Logger* logger = env_logger(env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, "Shutting down the system...\n");
    Logger_inc_indent_size(logger);
  }
  // The order matters: add-ons quit before the packages beneath them, and they start again only
  // after those packages are back.
  quit_pairs_backward(env);
  CInit_reset_shutdown(env);
  if (opt_verbose_level_gt(opts, 1))
    Logger_log(logger, "Shutdown completed, rebooting the system...\n");
  CInit_reset_restart(env);
  init_pairs_forward(env);
  if (opt_verbose_level_gt(opts, 1)) {
    Logger_log(logger, "The system is now up and ready\n");
    Logger_dec_indent_size(logger);
  }
}

void CInit_reset_shutdown(VamorEnv* env) {
  OptsHandler_ptr opts = env_opts(env);
  Logger* logger = env_logger(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Clearing DD and node packages....");
  model_packages_quit(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(logger, "Done\n");
}

void CInit_reset_restart(VamorEnv* env) {
  OptsHandler_ptr opts = env_opts(env);
  Logger* logger = env_logger(env);
  model_packages_init(env);
  if (opt_verbose_level_gt(opts, 2)) {
    Logger_log(logger, "Restarting the compiler....\n");
    Logger_log(logger, "Done\n");
    Logger_log(logger, "Restarting the DD manager....");
    Logger_log(logger, "Done\n");
  }
}

// ---------------------------------------------------------------- preprocessors

int CInit_get_preprocessors_number(VamorEnv* env) {
  return static_cast<int>(preprocessors(env).size());
}

// Each name is followed by a blank, the last one too: the standard table gives "cpp m4 ".
std::string CInit_get_preprocessor_names(VamorEnv* env) {
  std::string names;
  for (const PreprocessorRow& r : preprocessors(env)) names += r.name + " ";
  return names;
}

const char* CInit_get_preprocessor_path_option(VamorEnv* env, const char* name) {
  OptsHandler_ptr opts = env_opts(env);
  const char* path = nullptr;
  // Only the first letters are compared, so any name that begins with "cpp" selects the cpp path.
  // For other names, and when the option is unset, the result is null.
  if (std::strncmp(name, "cpp", 3) == 0) path = get_pp_cpp_path(opts);
  else if (std::strncmp(name, "m4", 2) == 0) path = get_pp_m4_path(opts);
  // This checks that the path exists, not that it can be executed.
  if (path != nullptr && access(path, F_OK) != 0)
    ErrorMgr_error_preprocessor_file_missing(
        static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)), path, false);
  return path;
}

std::string CInit_get_preprocessor_executable(VamorEnv* env, const char* name) {
  if (const char* path = CInit_get_preprocessor_path_option(env, name)) {
    // Only the part after the last slash is returned: "/opt/tools/m4" gives "m4", and a path
    // without a slash is returned whole.
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
  }
  // The table counts only when no path option is set. Here the whole name must match, and an
  // unknown one gives an empty string.
  for (const PreprocessorRow& r : preprocessors(env))
    if (r.name == name) return r.program;
  return std::string();
}

std::string CInit_get_preprocessor_command(VamorEnv* env, const char* name) {
  // A path set by option replaces the whole command, arguments included: the default "cc -E -x c"
  // becomes just the path.
  if (const char* path = CInit_get_preprocessor_path_option(env, name)) return path;
  for (const PreprocessorRow& r : preprocessors(env))
    if (r.name == name) return r.command;
  return std::string();
}

// ---------------------------------------------------------------- core add-ons

void core_addons_init(VamorEnv* env) {
  OptsHandler_ptr opts = env_opts(env);
  // The two tests are independent: level 1 or 2 logs only the second message, level 3 and above
  // logs both.
  if (opt_verbose_level_gt(opts, 2)) Logger_log(env_logger(env), "Initializing core addons...\n");
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(env_logger(env), "Initializing the Kestal package... \n");
}

void core_addons_quit(VamorEnv* env) {
  OptsHandler_ptr opts = env_opts(env);
  if (opt_verbose_level_gt(opts, 2)) Logger_log(env_logger(env), "Quitting core addons...\n");
  if (opt_verbose_level_gt(opts, 0))
    Logger_log(env_logger(env), "Quitting the Kestal package... \n");
}

void cinit_cmd_init_commands(VamorEnv* env) {
  // The handlers are local to this file, so this registration is what makes them reachable from
  // the shell.
  Cmd_add_command(env, "reset", CommandReset, 0, false);
  Cmd_add_command(env, "print_usage", CommandPrintUsage, 0, true);
}
