// Start-up of korlix.
#include "addons/korlix/korlixStartup.h"

#include "addons/korlix/korlix.h"

#include <string>

#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/cinit/base.h"
#include "core/cinit/cinit.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/compile/compileStages.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/trace/traceCmd.h"

namespace {

// Gives the tool framework its korlix identity and packages, then runs the framework's main
// routine. korlix_main sets the core's global data first, then creates the environment, starts the
// packages of its table, removes three commands and hands control to VamorCore_main. Other
// functions go to the framework as callbacks: the banner, the batch routine and the trace reader
// that korlix_shell_cmds_init installs. That reader loads a trace over the discrete network and
// translates it when the network has an environment of its own.
const char* const KORLIX_WEBSITE = "https://korlix.example.org";
const char* const KORLIX_EMAIL = "korlix@korlix.example.org";

// Drops the int that korlix_shell_cmds_quit returns, so that the function fits the table of start
// and quit pairs in korlix_main.
void shell_cmds_quit_pair(VamorEnv* env) { korlix_shell_cmds_quit(env); }
void remove_commands_pair(VamorEnv* env) { Korlix_remove_commands(env); }

/* A trace is read over the discrete network, whose symbols the traces of
   the checks hold (the untiming's events and time, for a hybrid model). */
int korlix_trace_ready(VamorEnv* env) { return korlix_cmd_utils_discrete_network_built(env) ? 0 : 1; }

/* Loaded over the untimed network and carried to this environment's
   symbols as the checks carry their traces: a trace of this environment
   outlives the untiming's environment, which a reset destroys first. */
Trace_ptr korlix_read_trace(VamorEnv* env, const char* file_name, bool halt_on_undef, bool halt_on_wrong_section) {
  VamorEnv* disc = KorlixTranslate_get_disc_env(env);
  if (disc == nullptr) disc = env;
  SymbTable* table = SymbTable_from_env(disc);
  NodeList_ptr symbols = kor_lix_utils_trace_symbols(table);
  Trace_ptr loaded = Trace_read_trace_over(env, table, symbols, file_name, halt_on_undef, halt_on_wrong_section);
  // The symbol list serves only the read; releasing it before the test below frees it after a
  // failed read too.
  NodeList_destroy(symbols);
  // Two cases end here: a failed read gives null to the caller, and a trace read with disc equal
  // to env already uses this environment's symbols, so it needs no translation.
  if (loaded == nullptr || disc == env) return loaded;
  Trace_ptr trace = kor_lix_utils_translate_trace(
      disc, env, loaded, KorlixTranslateBase_get_map(KorlixTranslate_get_hyb2disc(env)), false);
  Trace_destroy(loaded);
  return trace;
}

// Trace_set_reader is handed the address of this object, so it sits at namespace scope, where it
// outlives every environment.
const TraceReader KORLIX_TRACE_READER{korlix_trace_ready, korlix_read_trace};

}  // namespace

void korlix_shell_cmds_init(VamorEnv* env) {
  cmd_init_commands(env);
  cinit_cmd_init_commands(env);
  Trace_add_commands(env);
  opt_cmd_init_commands(env);
  // The framework's trace commands need a model, which korlix reads with a
  // command of its own; traces are read over the network it compiles.
  Compile_set_read_command(env, "korlix_read_model");
  Trace_set_reader(env, &KORLIX_TRACE_READER);
}

int korlix_shell_cmds_quit(VamorEnv* env) {
  cmd_quit_commands(env);
  return 0;
}

// The name and version come from the core's getters, so the setters in korlix_main must have run
// first; with their values the text opens with "*** This is korlix 1.1.0".
void korlix_print_banner(FILE* stream) {
  std::fprintf(stream, "*** This is %s %s (compiled on %s)\n", VamorCore_get_tool_name(),
               VamorCore_get_tool_version(), VamorCore_get_build_date());
  std::fprintf(stream, "*** Copyright (c) the Korlix developers.\n\n");
  std::fprintf(stream, "*** For more information on %s see %s\n", VamorCore_get_tool_name(),
               VamorCore_get_website());
  std::fprintf(stream, "*** or email to <%s>.\n", VamorCore_get_email());
  std::fprintf(stream, "*** %s\n\n", VamorCore_get_bug_report_message());
  CInit_print_library_banner(stream);
  CInit_print_cudd_banner(stream);
  CInit_print_minisat_banner(stream);
  std::fprintf(stream, "*** This version of korlix is linked to Drevlin\n");
  std::fprintf(stream, "*** Drevlin is the SMT solver of the Korlix project.\n");
  std::fprintf(stream, "*** Copyright (c) the Korlix developers.\n");
  std::fprintf(stream, "*** See %s/drevlin\n\n", KORLIX_WEBSITE);
  std::fflush(stream);
  std::fflush(nullptr);
  std::fprintf(stream, "*** This version of korlix is linked to LAPACK\n");
  std::fprintf(stream, "*** LAPACK: Linear Algebra PACKage.\n");
  std::fprintf(stream, "*** Copyright (c) 1992-2013 The University of Tennessee and The University\n");
  std::fprintf(stream, "***                        of Tennessee Research Foundation.  All rights\n");
  std::fprintf(stream, "***                        reserved.\n");
  std::fprintf(stream, "*** Copyright (c) 2000-2013 The University of California Berkeley. All\n");
  std::fprintf(stream, "***                        rights reserved.\n");
  std::fprintf(stream, "*** Copyright (c) 2006-2013 The University of Colorado Denver.  All rights reserved.\n");
  std::fprintf(stream, "*** See http://www.netlib.org/lapack/\n\n");
  std::fflush(stream);
  std::fflush(nullptr);
  std::fflush(nullptr);
}

// Runs an empty body under the framework's protection: a zero result leads to return 0, while a
// nonzero one goes to ErrorMgr_exit with status 1, with or without the message.
int korlix_signal_guard(VamorEnv* env) {
  auto* errmgr = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  ErrorMgr_reset_long_jmp(errmgr);
  Cmd_take_interrupt_abandon();
  if (cinit_run_protected(env, []() {})) {
    // Only an interrupt is reported as a signal; any other failure has
    // already reported itself.
    if (CInit_signal_received()) StreamMgr_print_error(streams, "\nKORLIX terminated by a signal\n");
    ErrorMgr_exit(errmgr, 1);
  }
  return 0;
}

// The guard's result can be dropped because it is 0 whenever the guard returns.
void korlix_batch_main(VamorEnv* env) { korlix_signal_guard(env); }

int korlix_main(int argc, char** argv) {
  // The packages korlix starts, in order; each quits in the reverse order.
  static const VamorCoreInitPair pairs[] = {
      {korlix_shell_cmds_init, shell_cmds_quit_pair},
      {core_addons_init, core_addons_quit},
      {AddonsCore_init, AddonsCore_quit},
      {Korlix_add_commands, remove_commands_pair},
  };

  VamorCore_init_data();
  VamorCore_set_tool_name("korlix");
  VamorCore_set_website(KORLIX_WEBSITE);
  VamorCore_set_email(KORLIX_EMAIL);
  VamorCore_set_tool_version("1.1.0");
  VamorCore_set_prompt("korlix > ");
  VamorCore_set_build_date("Thu Oct 23 19:08:40 2014");
  VamorCore_set_linked_addons("absbmc abstraction aig hrc korlix ic3 drevlin param qe");
  VamorCore_set_banner_function(korlix_print_banner);
  VamorCore_set_batch_function(korlix_batch_main);

  const std::string bug_report =
      std::string("Please report bugs at ") + "not available" + "\n" +
      "*** To reach the bug tracker without an account, write to the address below.\n" +
      "*** Alternatively write to <" + KORLIX_EMAIL + ">.";
  // The pointer belongs to bug_report, a local that lives until korlix_main returns, so it stays
  // valid through VamorCore_main, VamorCore_quit and VamorEnv_destroy.
  VamorCore_set_bug_report_message(bug_report.c_str());

  VamorEnv* env = VamorEnv_create();
  VamorCore_init(env, pairs, sizeof pairs / sizeof pairs[0]);
  CInit_register_cmd_line_options(env);
  // Removal has to wait until VamorCore_init has run the start functions, since a command can be
  // taken out only once it is there.
  Cmd_remove_command(env, "execute_partial_traces");
  Cmd_remove_command(env, "execute_traces");
  Cmd_remove_command(env, "print_usage");

  int status = 0;
  // VamorCore_quit runs only when VamorCore_main returns nonzero, while the environment is
  // destroyed in both cases; the exit code travels separately through status, which starts at 0.
  if (VamorCore_main(env, argc, argv, &status)) VamorCore_quit(env);
  VamorEnv_destroy(env);
  return status;
}
