// The helpers the non-incremental SMT bounded engines share.
#include "addons/drevlin/bmc/drevBmcCheckInt.h"

#include <vector>

#include "addons/drevlin/bmc/drevBmcLtlCheck.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/drevPkg.h"
#include "core/mc/mcCheck.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/ItemList.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

// Supplies the steps that engines building one problem per bound have in common: writing a problem
// to a file, asserting and solving it, and turning the answer into printed lines, a property
// status and a trace. The context looks up its service pointers once and never frees them. A flag
// in the environment silences verdict and trace output while status and trace number are still
// recorded. Of the two drivers, one runs an engine on a fresh encoder and turns a raised error
// into 1, the other walks a property list until a result is not 0.
DrevBmcCheckCtx::DrevBmcCheckCtx(VamorEnv* env)
    : env(env),
      opts(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER))),
      streams(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER))),
      logger(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER))),
      err(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER))),
      em(static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER))),
      printer(static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER))) {}

int DrevBmcCheckCtx::verbose() const { return OptsHandler_get_int_option_value(opts, "verbose_level"); }
bool DrevBmcCheckCtx::counter_examples() const { return OptsHandler_get_bool_option_value(opts, "counter_examples"); }
OStream* DrevBmcCheckCtx::out() const { return StreamMgr_get_output_ostream(streams); }

void drev_bmc_dump_problem(const DrevBmcCheckCtx& c, DrevEnc_ptr enc, node_ptr problem, int k, int l, Prop* prop,
                           const char* suffix, const char* dump_template, int format) {
  if (dump_template == nullptr) return;
  std::vector<char> path(4096);
  // A null property is passed on as index -1.
  drev_dump_expand_filename(c.env, k, l, prop != nullptr ? Prop_get_index(prop) : -1, dump_template, suffix,
                            drev_dump_format_name(c.env, format), path.data(), path.size());
  drev_dump_formula(enc, problem, path.data(), format);
}

int drev_bmc_assert_and_solve(const DrevBmcCheckCtx& c, DrevEnc_ptr enc, SymbTable* st, node_ptr problem,
                              int lemma_span) {
  // The assertion is not undone here: a caller that goes on with the same encoder has to pop its
  // own backtrack point.
  DrevEnc_assert_expr(enc, problem);
  const int answer = drev_solve(DrevEnc_get_solver_env(enc));
  // Lemmas are dumped before the answer is checked, so they are written even when the next line
  // raises the error.
  if (lemma_span > 0) drev_bmc_dump_lemmas(st, DrevEnc_get_dpll_clauses_expr(enc), lemma_span);
  if (answer != 0 && answer != 1) ErrorMgr_internal_error(c.err, "Unexpected result from Drevlin (%d)", answer);
  return answer;
}

const char* const DREV_BMC_VERDICT_BY_CALLER = "drev_bmc_verdict_by_caller";
bool drev_bmc_verdict_by_caller(const VamorEnv* env) { return VamorEnv_get_flag(env, DREV_BMC_VERDICT_BY_CALLER); }

void drev_bmc_print_prop_trace(const DrevBmcCheckCtx& c, Prop* prop, int index) {
  if (index < 0) return;
  // With the flag set nothing is printed and only the trace number is stored. That number is the
  // index plus one, so trace 0 is kept as 1.
  if (drev_bmc_verdict_by_caller(c.env)) {
    Prop_set_trace(prop, index + 1);
    return;
  }
  StreamMgr_print_output(c.streams, "-- as demonstrated by the following execution sequence\n");
  auto* traces = static_cast<TraceMgr*>(VamorEnv_get_value(c.env, ENV_TRACE_MGR));
  TraceMgr_execute_plugin(traces, nullptr, -1, index);
  Prop_set_trace(prop, index + 1);
}

void drev_bmc_report_no_result(const DrevBmcCheckCtx& c, Prop* prop, const std::string& line) {
  // The text goes through %s so that a percent sign in it is not read as a conversion.
  StreamMgr_print_output(c.streams, "%s", line.c_str());
  if (c.verbose() > 2) {
    Logger_log(c.logger, " for ");
    print_spec(c.env, Logger_get_ostream(c.logger), prop);
  }
  StreamMgr_print_output(c.streams, "\n");
}

void drev_bmc_report_verdict(const DrevBmcCheckCtx& c, Prop* input, Prop* checked, int status, int trace) {
  if (!drev_bmc_verdict_by_caller(c.env)) {
    StreamMgr_print_output(c.streams, "-- ");
    print_spec(c.env, c.out(), input);
    StreamMgr_print_output(c.streams, status == Prop_True ? "is true\n" : "is false\n");
  }
  // The checked property is updated even when the flag suppresses the line, which names the input
  // property instead.
  Prop_set_status(checked, static_cast<Prop_Status>(status));
  drev_bmc_print_prop_trace(c, checked, trace);
}

int drev_bmc_run_guarded(VamorEnv* env, const std::function<int(DrevEnc_ptr)>& engine) {
  auto* bdd_enc = static_cast<BddEnc*>(VamorEnv_get_value(env, ENV_BDD_ENCODER));
  auto* err = static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER));
  DrevEnc_ptr enc = DrevEnc_create_default_with_layers(bdd_enc);
  int result = 1;
  const bool ran = ErrorMgr_protect(err, [&] { result = engine(enc); });
  // Reached with or without an error inside the engine, so an engine must not destroy the encoder
  // itself.
  DrevEnc_destroy(enc);
  return ran ? result : 1;
}

int drev_bmc_check_each(ItemList* props, const std::function<int(Prop*)>& check) {
  ItemListGen* gen = ItemList_start_gen(props);
  void* data = nullptr;
  // An empty list gives this 0. The loop tests the result before fetching, so no further property
  // is taken after a non-zero one.
  int result = 0;
  while (result == 0 && ItemListGen_next(gen, &data, nullptr) == ITEM_LIST_OK) result = check(static_cast<Prop*>(data));
  ItemListGen_finish(gen);
  return result;
}

int drev_bmc_solve_and_report(DrevEnc_ptr enc, node_ptr formula, const char* sat_prefix, Prop* sat_prop,
                              const char* sat_suffix, const char* unsat_prefix, Prop* unsat_prop,
                              const char* unsat_suffix) {
  VamorEnv* env = enc->environment();
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  DrevEnc_assert_expr(enc, formula);
  // Only 1 selects the sat triple. The formula stays asserted, so the caller can still register a
  // trace from the model before it pops or resets.
  const int answer = DrevEnc_solve(enc) == 1 ? 1 : 0;
  const char* prefix = answer == 1 ? sat_prefix : unsat_prefix;
  Prop* prop = answer == 1 ? sat_prop : unsat_prop;
  const char* suffix = answer == 1 ? sat_suffix : unsat_suffix;
  if (prefix != nullptr) StreamMgr_print_output(streams, "%s", prefix);
  if (prop != nullptr) print_invariant(env, StreamMgr_get_output_ostream(streams), prop);
  if (suffix != nullptr) StreamMgr_print_output(streams, "%s", suffix);
  if (prefix != nullptr || prop != nullptr || suffix != nullptr) StreamMgr_print_output(streams, "\n");
  return answer;
}
