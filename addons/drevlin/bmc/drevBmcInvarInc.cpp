// The incremental invariant engines: one solver for all bounds, the
// unrolling asserted for good, the per-bound queries in backtrack points.
#include "addons/drevlin/bmc/drevBmcInvar.h"

#include "addons/drevlin/bmc/DrevPropRewriter.h"
#include "addons/drevlin/bmc/drevBmcInvarInt.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcCheck.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/prop/PropRewriter.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceOpt.h"
#include "core/trace/plugins/TracePlugin.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
OptsHandler* options(VamorEnv* env) { return static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)); }
Logger* logger(VamorEnv* env) { return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)); }

}  // namespace

/* ------------------------------------------------------------ the frame */

bool drev_bmc_invar_unchecked(Prop* prop) { return Prop_get_status(prop) == Prop_Unchecked; }

DrevInvarRun::DrevInvarRun(VamorEnv* e, Prop* p, DrevEnc* enc, DrevEnc* enc2, const char* header) : env(e), input(p) {
  Prop_get_sexp_fsm_for_check(env, input);
  rewriter = DrevPropRewriter_create(input, 1, 0, enc, enc2);
  prop = Prop_Rewriter_rewrite(rewriter);
  fsm = Prop_get_scalar_sexp_fsm(prop);
  P = Prop_get_expr_core(prop);
  if (header != nullptr && verbose_above(0)) Logger_log(logger(env), "%s", header);
}

DrevInvarRun::~DrevInvarRun() {
  Prop_Rewriter_update_original_property(rewriter);
  DrevPropRewriter_destroy(rewriter);
}

bool DrevInvarRun::verbose_above(int level) const { return get_verbose_level(options(env)) > level; }

node_ptr DrevInvarRun::p_at(int t) const { return drev_bmc_expr_at_time(exprs(env), P, t); }
node_ptr DrevInvarRun::not_p_at(int t) const { return ExprMgr_not(exprs(env), p_at(t)); }

void DrevInvarRun::print_spec_line(const char* prefix, const char* text) const {
  StreamMgr* s = streams(env);
  StreamMgr_print_output(s, "%s", prefix);
  print_invariant(env, StreamMgr_get_output_ostream(s), input);
  StreamMgr_print_output(s, "%s", text);
}

void DrevInvarRun::report_counterexample(DrevEnc* enc, const char* description, int n) {
  StreamMgr* s = streams(env);
  int index = -1;
  if (opt_counter_examples(options(env))) index = drev_bmc_register_trace(fsm, enc, 0, description, n);
  print_spec_line("-- ", "");
  StreamMgr_print_output(s, "is false, a counter-example of size %d exists\n", n);
  Prop_set_status(prop, Prop_False);
  if (index >= 0) {
    StreamMgr_print_output(s, "-- as demonstrated by the following execution sequence\n");
    TraceMgr_execute_plugin(static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)), nullptr, -1, index);
    Prop_set_trace(prop, index + 1);
  }
}

void DrevInvarRun::report_true() {
  print_spec_line("-- ", "is true\n");
  Prop_set_status(prop, Prop_True);
}

void DrevInvarRun::report_no_result(const char* text, int bound) {
  StreamMgr_print_output(streams(env), text, bound);
  if (verbose_above(2)) {
    Logger_log(logger(env), " for ");
    print_invariant(env, Logger_get_ostream(logger(env)), input);
  }
}

/* ------------------------------------------------ incremental falsification */

/* Windows of `step` bounds: one query asks for a violation anywhere in the
   window; when there is none, P is added at the window's times, so that
   the next window looks only at paths that keep P until then. */
int drev_bmc_check_invar_falsification(VamorEnv* env, DrevEnc* enc, Prop* p, int k, int step) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  DrevInvarRun run(env, p, enc, nullptr,
                   "\nGenerating BMC invariant problem for falsification incremental algorithm.\n");
  ExprMgr* em = exprs(env);
  DrevEnc_reset(enc);
  if (k < 0) return 0;
  for (int lo = 0, c = 1; lo <= k; c += step) {
    Cmd_check_interrupt(nullptr);
    const int hi = lo + step;
    const int end = hi < k + 1 ? hi : k + 1;
    DrevEnc_assert_expr(enc, drev_bmc_get_unrolling_step(enc, run.fsm, run.P, lo));
    for (int i = c; i < end; ++i) DrevEnc_assert_expr(enc, drev_bmc_get_transition(enc, run.fsm, i));
    DrevEnc_push_backtrack_point(enc);
    node_ptr bad = run.not_p_at(lo);
    for (int i = c; i < end; ++i) bad = ExprMgr_or(em, bad, run.not_p_at(i));
    DrevEnc_assert_expr(enc, bad);
    if (DrevEnc_solve(enc) == 1) {
      run.report_counterexample(enc, "DREV BMC counterexample", end - 1);
      DrevEnc_pop_backtrack_point(enc);
      return 0;
    }
    run.print_spec_line("-- no counterexample found for ", "");
    StreamMgr_print_output(streams(env), "up to %d\n", end - 1);
    DrevEnc_pop_backtrack_point(enc);
    for (int i = c; i < end; ++i) DrevEnc_assert_expr(enc, drev_bmc_get_unrolling_step(enc, run.fsm, run.P, i));
    lo = hi;
  }
  return 0;
}

/* --------------------------------------------------------------- dual */

/* The base case and the induction step in two solvers: enc unrolls from
   the initial states, enc2 from any state along simple paths on which P
   holds. */
int drev_bmc_check_invar_dual(VamorEnv* env, DrevEnc* enc, DrevEnc* enc2, Prop* p, int k) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  DrevInvarRun run(env, p, enc, enc2, "\nGenerating BMC invariant problem for dual algorithm.\n");
  for (int b = 0; b <= k; ++b) {
    Cmd_check_interrupt(nullptr);
    DrevEnc_assert_expr(enc, drev_bmc_get_unrolling_step(enc, run.fsm, run.P, b));
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, run.not_p_at(b));
    if (DrevEnc_solve(enc) == 1) {
      run.report_counterexample(enc, "DREV BMC counterxample", b);
      return 0;
    }
    DrevEnc_pop_backtrack_point(enc);
    DrevEnc_assert_expr(enc2, drev_bmc_get_dual_step(enc2, run.fsm, run.P, b));
    DrevEnc_push_backtrack_point(enc2);
    DrevEnc_assert_expr(enc2, run.not_p_at(b));
    const bool step_holds = DrevEnc_solve(enc2) == 0;
    DrevEnc_pop_backtrack_point(enc2);
    if (step_holds) {
      run.report_true();
      return 0;
    }
    run.report_no_result("-- no proof or counter-example found with bound %d\n", b);
  }
  return 0;
}

/* ------------------------------------------------------------- zigzag */

/* Base case and step in one solver: the unrolling without initial states
   serves both; INIT is pushed for the base case, the simple-path
   constraint of the newest state for the step, which then joins the
   unrolling. */
int drev_bmc_check_invar_zigzag(VamorEnv* env, Prop* p, DrevEnc* enc, int k) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  DrevInvarRun run(env, p, enc, nullptr, "\nGenerating BMC invariant problem for zigzag algorithm.\n");
  for (int b = 0; b <= k; ++b) {
    Cmd_check_interrupt(nullptr);
    DrevEnc_assert_expr(enc, drev_bmc_get_zigzag_step(enc, run.fsm, run.P, b));
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, run.not_p_at(b));
    DrevEnc_push_backtrack_point(enc);
    DrevEnc_assert_expr(enc, drev_bmc_get_raw_init0(enc, run.fsm));
    if (DrevEnc_solve(enc) == 1) {
      run.report_counterexample(enc, "DREV BMC Counterexample", b);
      return 0;
    }
    DrevEnc_pop_backtrack_point(enc);
    node_ptr distinct = drev_bmc_get_simple_path_step(enc, run.fsm, b);
    DrevEnc_assert_expr(enc, distinct);
    const bool step_holds = DrevEnc_solve(enc) == 0;
    DrevEnc_pop_backtrack_point(enc);
    if (step_holds) {
      run.report_true();
      return 0;
    }
    run.report_no_result("-- no proof or counter-example found with bound %d\n", b);
    // The states up to b stay pairwise distinct for the deeper steps: with
    // only the last state required to be new, a path that stutters in an
    // unreachable state before reaching a violation satisfies every step,
    // and the induction could never succeed on a model with stuttering. A
    // shortest counterexample is a simple path, so the base case loses
    // nothing.
    DrevEnc_assert_expr(enc, distinct);
  }
  return 0;
}

/* --------------------------------------------------------- single query */

Trace* drev_bmc_get_invar_counterexample(VamorEnv* env, DrevEnc* enc, Prop* p, int k) {
  DrevInvarRun run(env, p, enc, nullptr, nullptr);
  DrevEnc_assert_expr(enc, drev_bmc_get_unrolling_step(enc, run.fsm, run.P, k));
  DrevEnc_push_backtrack_point(enc);
  DrevEnc_assert_expr(enc, run.not_p_at(k));
  Trace* trace = nullptr;
  if (DrevEnc_solve(enc) == 1) {
    SymbTable* st = SexpFsm_get_symb_table(run.fsm);
    const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(DrevEnc_as_base_enc(enc));
    array_t* layers = array_alloc(const char*, 0);
    for (const char* n : names) array_insert_last(const char*, layers, n);
    NodeList_ptr vars = SymbTable_get_layers_vars(st, layers);
    array_free(layers);
    trace = Drev_create_trace_from_drev_model(enc, vars, 0, "DREV BMC Counterexample", k);
    NodeList_destroy(vars);
    if (run.verbose_above(0)) {
      Logger_log(logger(env), "-- a trace is available as demonstrated by the following execution sequence\n");
      TraceMgr* mgr = static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR));
      TraceOpt* topts = TraceOpt_create(env);
      TracePlugin_action(TraceMgr_get_plugin(mgr, TraceMgr_get_default_plugin(mgr)), trace, topts);
      TraceOpt_destroy(topts);
    }
  }
  DrevEnc_pop_backtrack_point(enc);
  return trace;
}
