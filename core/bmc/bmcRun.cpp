// Helpers shared by the BMC engines.
#include <cstdio>

#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"
#include "core/opt/OptsHandler.h"
#include "core/sat/sat.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

// Gives the BMC engines their common access to the environment, output, solvers and reports.
// Options, machine, encoder and streams are looked up in the environment on each call, so nothing
// is cached here. An engine creates a solver, asserts formulas into its groups, solves, and then
// either records a counterexample in the report or prints a verdict line. A solver outcome that is
// neither satisfiable nor unsatisfiable ends in the error manager instead of returning to the
// engine.
OptsHandler* bmc_opts(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }

BeFsm* bmc_be_fsm(VamorEnv* env) { return static_cast<BeFsm*>(VamorEnv_get_value(env, ENV_BE_FSM)); }

// Null when no BDD encoder is registered, so callers must test the result before using it.
BddEnc* bmc_bdd_encoder(VamorEnv* env) {
  return VamorEnv_has_value(env, ENV_BDD_ENCODER) ? static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER))
                                                  : nullptr;
}

int bmc_verbosity(VamorEnv* env) { return OptsHandler_get_int_option_value(bmc_opts(env), "verbose_level"); }

bool bmc_counter_examples(VamorEnv* env) { return OptsHandler_get_bool_option_value(bmc_opts(env), "counter_examples"); }

void bmc_log(VamorEnv* env, int above, const char* fmt, ...) {
  // The comparison is strict: with `above` 2, text appears from verbosity 3 upwards.
  if (bmc_verbosity(env) <= above || !VamorEnv_has_value(env, ENV_LOGGER)) return;
  va_list ap;
  va_start(ap, fmt);
  Logger_vlog(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), fmt, ap);
  va_end(ap);
}

namespace {
FILE* out_of(VamorEnv* env) {
  return StreamMgr_get_output_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
}
FILE* err_of(VamorEnv* env) {
  return StreamMgr_get_error_stream(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)));
}
}  // namespace

void bmc_out(VamorEnv* env, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(out_of(env), fmt, ap);
  va_end(ap);
}

void bmc_err(VamorEnv* env, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(err_of(env), fmt, ap);
  va_end(ap);
}

// Head, property and tail go to the same stream in this order; a report without a printer gives
// just head and tail.
void bmc_verdict(BmcReport& r, const char* head, const char* tail) {
  FILE* out = out_of(r.env);
  std::fputs(head, out);
  if (r.print_property) r.print_property(out);
  std::fputs(tail, out);
}

void bmc_no_cex_line(BmcReport& r, const char* text) {
  std::fputs(text, out_of(r.env));
  // The property is named only from verbosity 3 and with a logger present; the newline below ends
  // the line in either case.
  if (bmc_verbosity(r.env) > 2 && VamorEnv_has_value(r.env, ENV_LOGGER)) {
    Logger* logger = static_cast<Logger*>(VamorEnv_get_value(r.env, ENV_LOGGER));
    Logger_log(logger, " for ");
    if (r.print_property) r.print_property(Logger_get_stream(logger));
  }
  std::fputs("\n", out_of(r.env));
}

const char* bmc_solver_name(VamorEnv* env) {
  const char* name = OptsHandler_get_string_option_value(bmc_opts(env), "sat_solver");
  // An unset option becomes an empty string, so the "%s" in the messages below never receives
  // null.
  return name != nullptr ? name : "";
}

// On failure the message is already printed and the empty handle is returned, so the caller only
// has to test it and give up.
BmcSolver bmc_create_solver(VamorEnv* env) {
  BmcSolver s(Sat_create_solver(env, bmc_solver_name(env)));
  if (!s) bmc_err(env, "Non-incremental sat solver '%s' is not available.\n", bmc_solver_name(env));
  return s;
}

BmcIncSolver bmc_create_inc_solver(VamorEnv* env) {
  BmcIncSolver s(Sat_create_inc_solver(env, bmc_solver_name(env)));
  if (!s) bmc_err(env, "Incremental sat solver '%s' is not available.\n", bmc_solver_name(env));
  return s;
}

void bmc_solver_failure(VamorEnv* env, SatOutcome r, const char* unexpected) {
  ErrorMgr* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  const char* text = Sat_outcome_failure_text(r);
  if (text != nullptr) ErrorMgr_internal_error(err, "%s", text);
  // Reached only when the outcome has no failure text of its own; the caller's wording is then
  // used.
  ErrorMgr_internal_error(err, "%s", unexpected);
}

bool bmc_solve(VamorEnv* env, SatSolver_ptr s, const char* unexpected) {
  const SatOutcome r = SatSolver_solve_all_groups(s);
  if (r == SAT_OUTCOME_SATISFIABLE) return true;
  if (r == SAT_OUTCOME_UNSATISFIABLE) return false;
  // Does not return, which is why no value follows it.
  bmc_solver_failure(env, r, unexpected);
}

// The verdict and bound are recorded even when traces are switched off, since the property's
// status is derived from them; only the callback depends on the option.
void bmc_report_counterexample(BmcReport& r, SatSolver_ptr s, BeEnc* enc, int bound, const char* description) {
  r.verdict = BMC_VERDICT_FALSE;
  r.verdict_bound = bound;
  if (bmc_counter_examples(r.env) && r.counterexample) r.counterexample(s, enc, bound, description);
}

void bmc_assert(SatSolver_ptr s, BeEnc* enc, be_ptr f, SatGroup group) {
  // The permanent group is filled through its own call, so engines can pass any group here.
  if (group == SatSolver_get_permanent_group(s))
    Bmc_Utils_add_be_into_permanent_group(s, f, enc);
  else
    Bmc_Utils_add_be_into_group(s, group, f, enc);
}

std::vector<be_ptr> Bmc_uniqueness_vars_of_encoder(BeEnc* enc) {
  std::vector<be_ptr> r;
  for (int i = BeEnc_get_first_untimed_var_index(enc, BE_VAR_TYPE_CURR); BeEnc_is_index_valid(enc, i);
       i = BeEnc_get_next_var_index(enc, i, BE_VAR_TYPE_CURR))
    r.push_back(BeEnc_index_to_var(enc, i));
  return r;
}

// True when at least one variable has different values at times i and j. For variables a and b
// with i = 0 and j = 2 it is (a0 xor a2) or (b0 xor b2). With an empty `uniq` it stays false: no
// two states count as different.
be_ptr bmc_states_differ(BeEnc* enc, const std::vector<be_ptr>& uniq, int i, int j) {
  Be_Manager* m = BeEnc_get_be_manager(enc);
  be_ptr r = Be_Falsity(m);
  for (be_ptr v : uniq)
    r = Be_Or(m, r, Be_Xor(m, BeEnc_untimed_expr_to_timed(enc, v, i), BeEnc_untimed_expr_to_timed(enc, v, j)));
  return r;
}
