// The partial executor unrolls the machine along the trace: the transition
// into step s + 1, with the values the trace gives there, is asserted at
// time s, and the completed run is read from the last model. The transitions
// carry the masks of the bit-encoded variables, so that a value the trace
// leaves open is always one of the variable's own.
#include "addons/drevlin/exec/SMTPartialTraceExecutor.h"

#include <cstdio>

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/exec/drevExecUtils.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

SMTPartialTraceExecutor::SMTPartialTraceExecutor(SexpFsm* f, DrevEnc_ptr e, bool r)
    : PartialTraceExecutor(e->environment()), fsm(f), enc(e), restart(r) {}

SMTPartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm* fsm, DrevEnc_ptr enc, bool restart) {
  return new SMTPartialTraceExecutor(fsm, enc, restart);
}

void SMTPartialTraceExecutor_destroy(SMTPartialTraceExecutor_ptr self) { delete self; }

Trace_ptr SMTPartialTraceExecutor::execute(Trace_ptr trace, NodeList_ptr language, int* n_steps) {
  VamorEnv* env = environment();
  FILE* out = TraceExecutor_get_output_stream(this);
  FILE* err = TraceExecutor_get_error_stream(this);
  const bool verbose = TraceExecutor_get_verbosity(this) > 0;
  ExprMgr* m = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable* st = BaseEnc_get_symb_table(enc);
  DrevEncHolder holder = drev_exec_private_encoder(enc);
  DrevEnc_ptr e = holder.get();
  if (n_steps != nullptr) *n_steps = 0;

  TraceIter step = Trace_first_iter(trace);
  DrevEnc_assert_expr(e, ExprMgr_and(m, drev_bmc_expr_at_time(m, drev_exec_step(trace, step, DREV_STEP_S), 0),
                                     drev_bmc_get_init0(e, fsm)));
  if (DrevEnc_solve(e) != 1) {
    std::fputs("Error: starting state is not initial state\n", err);
    std::fputs("-- Trace could not be completed.\n", out);
    return nullptr;
  }
  /* the values the trace gives for the transition into `next` and for its
     state, with the machine's transition, at time t */
  auto transition_into = [&](TraceIter next, int t) {
    node_ptr given = ExprMgr_and(m, drev_exec_step(trace, next, DREV_STEP_I),
                                 ExprMgr_and(m, ExprMgr_next(m, drev_exec_step(trace, next, DREV_STEP_S), st),
                                             drev_exec_step(trace, next, DREV_STEP_C)));
    return ExprMgr_and(m, drev_bmc_expr_at_time(m, given, t), drev_bmc_trans_at(e, fsm, t, t + 1));
  };
  auto progress = [&](int n) {
    if (!verbose) return;
    std::fprintf(out, "-- executing step %d ... ", n);
    std::fflush(out);
  };
  auto report = [&](const char* text) {
    if (!verbose) return;
    std::fputs(text, out);
    std::fflush(out);
  };

  Trace_ptr result = nullptr;
  int count = 0;  /* transitions done in the whole trace */
  int i = 0;      /* transitions done since the last restart */
  bool failed = false;
  /* the run of the current segment, appended to the result */
  auto take_segment = [&]() {
    Trace_ptr piece = Drev_create_trace_from_drev_model(e, language, TRACE_TYPE_UNSPECIFIED, nullptr, i);
    if (result == nullptr)
      result = piece;
    else
      Trace_concat(result, &piece);
  };
  for (TraceIter next = Trace_iter_get_next(step); !TraceIter_is_end(next); next = Trace_iter_get_next(next)) {
    progress(count + 1);
    DrevEnc_assert_expr(e, transition_into(next, i));
    if (DrevEnc_solve(e) != 1) {
      report("failed!\n");
      failed = true;
      break;
    }
    report("ok\n");
    ++i;
    ++count;
    if (restart && partial_trace_executor_is_complete_state(trace, next)) {
      report("-- complete state found, performing restart.\n");
      take_segment();
      DrevEnc_reset(e);
      DrevEnc_assert_expr(e, drev_bmc_expr_at_time(m, drev_exec_step(trace, next, DREV_STEP_S), 0));
      i = 0;
    }
  }
  if (n_steps != nullptr) *n_steps = count;
  if (!failed) {
    if (count == 0) std::fputs("Warning: trace has no transitions.\n", err);
    if (!restart || i > 0 || result == nullptr) take_segment();
    Trace_set_type(result, TRACE_TYPE_EXECUTION);
    Trace_set_desc(result, "SMT Execution");
    if (count == static_cast<int>(Trace_get_length(trace)) && partial_trace_executor_check_loopbacks(this, trace, result)) {
      std::fputs(restart ? "-- Trace was succesfully completed.\n" : "-- Trace was successfully completed.\n", out);
      return result;
    }
  }
  if (result != nullptr) Trace_destroy(result);
  std::fputs("-- Trace could not be completed.\n", out);
  return nullptr;
}
