// The framework's default batch routine and the large-stack interpreter thread.
#include "core/cinit/cinit.h"

#include <csignal>
#include <string>
#include <utility>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>

#include "core/cinit/base.h"
#include "core/cinit/opt.h"
#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcUtils.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileStages.h"
#include "core/dd/dd.h"
#include "core/fsm/bdd/BddFsm.h"
#include "core/prop/PropDb.h"

namespace {

const size_t INTERPRETER_STACK_SIZE = size_t(512) << 20;  // 512 MiB
const size_t MIN_INTERPRETER_STACK_SIZE = size_t(16) << 20;

/* The interpreter's stack: 512 MiB for the walkers' deep recursion, but
   under a limit on the address space (ulimit -v) at most an eighth of it,
   since the whole reservation counts against the limit from the start and
   the solvers and the decision-diagram managers need the rest. */
size_t interpreter_stack_size() {
  struct rlimit as;
  if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return INTERPRETER_STACK_SIZE;
  return std::clamp(size_t(as.rlim_cur / 8), MIN_INTERPRETER_STACK_SIZE, INTERPRETER_STACK_SIZE);
}

struct ThreadCall {
  int (*body)(int, char**);
  int argc;
  char** argv;
  int result;
};

void* thread_main(void* p) {
  auto* call = static_cast<ThreadCall*>(p);
  call->result = call->body(call->argc, call->argv);
  return nullptr;
}

// The properties checked by bounded model checking: all LTL, PSL (those of
// the LTL subset) and invariant properties, or the one of "prop_no".
void bmc_mode(VamorEnv* env) {
  OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  Logger* logger = static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER));
  PropDb_ptr db = static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB));
  auto run = [&](const char* line) {
    if (Cmd_execute_command_line(env, line) != 0) ErrorMgr_exit(errmgr, 1);
  };
  const bool verbose = opt_verbose_level_gt(opts, 0);
  if (verbose) Logger_log(logger, "Entering BMC mode...\n");
  if (Compile_check_if_bool_model_was_built(env, nullptr, false)) run("build_boolean_model");
  run("bmc_setup");
  const int k = Bmc_get_bmc_length(opts);
  auto loopback = [&]() {
    int code = 0;
    return Bmc_Utils_ConvertLoopFromString(Bmc_get_loopback(opts), &code);
  };
  auto check = [&](Prop_ptr p) {
    switch (Prop_get_type(p)) {
      case Prop_Ltl:
        if (!opt_ignore_ltlspec(opts)) Bmc_GenSolveLtl(env, p, k, loopback(), true, true, 0, nullptr);
        return true;
      case Prop_Psl:
        if (!opt_ignore_pslspec(opts) && Prop_is_psl_ltl(p)) Bmc_check_psl_property(env, p, false, false, false, k, loopback());
        return true;
      case Prop_Invar:
        if (!opt_ignore_invar(opts)) Bmc_GenSolveInvar(env, p, true, 0, nullptr);
        return true;
      default: return false;
    }
  };
  const int n = get_prop_no(opts);
  if (n == -1) {
    const std::pair<Prop_Type, const char*> kinds[] = {{Prop_Ltl, "Verifying the LTL properties...\n"},
                                                       {Prop_Psl, "Verifying the PSL properties...\n"},
                                                       {Prop_Invar, "Verifying the INVAR properties...\n"}};
    for (const auto& [type, text] : kinds) {
      if (verbose) Logger_log(logger, "%s", text);
      for (int i = 0; i < PropDb_get_size(db); ++i) {
        Prop_ptr p = PropDb_get_prop_at_index(db, i);
        if (Prop_get_type(p) == type) check(p);
      }
    }
    return;
  }
  if (verbose) Logger_log(logger, "Verifying property %d...\n", n);
  if (n < 0 || n >= PropDb_get_size(db)) {
    StreamMgr_print_error(streams, "Error: \"%d\" is not a valid property index\n", n);
    ErrorMgr_exit(errmgr, 1);
  }
  if (!check(PropDb_get_prop_at_index(db, n))) {
    StreamMgr_print_error(streams, "Error: only LTL, PSL and INVAR properties can be checked in BMC mode\n");
    ErrorMgr_exit(errmgr, 1);
  }
}

}  // namespace

bool CInit_signal_received() { return Cmd_take_interrupt_abandon() || Cmd_interrupt_pending(); }

int CInit_run_with_large_stack(int (*body)(int, char**), int argc, char** argv) {
  ThreadCall call{body, argc, argv, 0};
  /* The interpreter thread allocates from the one arena of the process:
     an arena of its own grows by one mprotect per page it needs, a tenth
     of the time of compiling a network of many small processes. */
  mallopt(M_ARENA_MAX, 1);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, interpreter_stack_size());
  pthread_t tid;
  if (pthread_create(&tid, &attr, thread_main, &call) != 0) {
    // Not enough address space for the large stack: run on this one.
    pthread_attr_destroy(&attr);
    return body(argc, argv);
  }
  pthread_attr_destroy(&attr);
  // Every asynchronous signal goes to the interpreter thread.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_join(tid, nullptr);
  return call.result;
}

void VamorCore_default_batch(VamorEnv* env) {
  OptsHandler_ptr opts = static_cast<OptsHandler_ptr>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  ErrorMgr* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  DdManager* dd = static_cast<DdManager*>(VamorEnv_get_value(env, ENV_DD_MGR));
  PropDb_ptr prop_db = static_cast<PropDb_ptr>(VamorEnv_get_value(env, ENV_PROP_DB));

  // Every failing step of the flow ends the program with status 1.
  auto run = [&](const char* line) {
    if (Cmd_execute_command_line(env, line) != 0) ErrorMgr_exit(errmgr, 1);
  };

  ErrorMgr_reset_long_jmp(errmgr);
  Cmd_take_interrupt_abandon();
  const bool recovered = cinit_run_protected(env, [&]() {
    run("read_model");
    run("flatten_hierarchy");
    if (opt_list_properties(opts)) {
      run("show_property");
      return;
    }
    run("encode_variables");
    run("build_flat_model");
    if (get_output_flatten_model_file(opts) != nullptr) run("write_flat_model");
    if (get_output_boolean_model_file(opts) != nullptr) {
      run("build_boolean_model");
      run("write_boolean_model");
    }
    if (OptsHandler_is_option_registered(opts, "bmc_mode") &&
        OptsHandler_get_bool_option_value(opts, "bmc_mode")) {
      bmc_mode(env);
      return;
    }
    run("build_model");
    auto* bdd_fsm = static_cast<BddFsm_ptr>(VamorEnv_get_value(env, ENV_BDD_FSM));
    if (opt_check_fsm(opts)) {
      if (opt_cone_of_influence(opts)) {
        StreamMgr_print_error(streams,
                              "WARNING: Check for totality of the transition relation cannot currently\n"
                              "performed in batch mode if the cone of influence reduction has been enabled.\n");
        ErrorMgr_exit(errmgr, 1);
      }
      BddFsm_check_machine(bdd_fsm);
    }
    if (get_prop_no(opts) == -1) {
      const std::pair<Prop_Type, bool> kinds[] = {
          {Prop_Ctl, opt_ignore_spec(opts)},       {Prop_Compute, opt_ignore_compute(opts)},
          {Prop_Ltl, opt_ignore_ltlspec(opts)},    {Prop_Psl, opt_ignore_pslspec(opts)},
          {Prop_Invar, opt_ignore_invar(opts)}};
      for (const auto& [type, ignored] : kinds)
        if (!ignored) PropDb_verify_all_type(prop_db, type);
    } else {
      const std::string line = "check_property -n " + std::to_string(get_prop_no(opts));
      run(line.c_str());
    }
    if (opt_verbose_level_gt(opts, 0)) run("print_usage");
    if (opt_enable_reorder(opts)) {
      StreamMgr_print_output(streams, "\n========= starting reordering ============\n");
      dd_reorder(dd, get_reorder_method(opts), 10);
      StreamMgr_print_output(streams, "\n========= after reordering ============\n");
      if (opt_verbose_level_gt(opts, 0)) run("print_usage");
      run("write_order");
    }
    if (opt_print_reachable(opts)) {
      if (opt_cone_of_influence(opts)) {
        StreamMgr_print_error(streams,
                              "WARNING: Statistics of reachable states is not currently available\n"
                              "in batch mode if cone of influence reduction has been enabled.\n");
        ErrorMgr_exit(errmgr, 1);
      }
      BddFsm_print_reachable_states_info(bdd_fsm, false, false, false, StreamMgr_get_output_ostream(streams));
    }
  });
  if (recovered) {
    // The failure has reported itself; only an interrupt gets this line.
    if (CInit_signal_received())
      StreamMgr_print_error(streams, "\n%s terminated by a signal\n", VamorCore_get_tool_name());
    ErrorMgr_exit(errmgr, 1);
  }
}
