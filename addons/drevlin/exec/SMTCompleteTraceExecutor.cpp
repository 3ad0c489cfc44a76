// The complete executor keeps the transition relation asserted below one
// backtrack point and asks each step (its state, the input and combinatorial
// values leading into the next step, and the next state) above it, so the
// solver never holds more than one transition of the trace.
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"

#include <cstdio>

#include "addons/drevlin/exec/drevExecUtils.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

// Both pointers are stored without taking ownership, so the machine and the encoder must outlive
// the executor.
SMTCompleteTraceExecutor::SMTCompleteTraceExecutor(SexpFsm* f, DrevEnc_ptr e)
    : CompleteTraceExecutor(e->environment()), fsm(f), enc(e) {}

SMTCompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm* fsm, DrevEnc_ptr enc) {
  return new SMTCompleteTraceExecutor(fsm, enc);
}

void SMTCompleteTraceExecutor_destroy(SMTCompleteTraceExecutor_ptr self) { delete self; }

// Returns true only if the first state satisfies INIT and INVAR, each transition has a model and
// the loopback check passes. n_steps may be null.
bool SMTCompleteTraceExecutor::execute(Trace_ptr trace, int* n_steps) {
  VamorEnv* env = environment();
  FILE* out = TraceExecutor_get_output_stream(this);
  FILE* err = TraceExecutor_get_error_stream(this);
  const bool verbose = TraceExecutor_get_verbosity(this) > 0;
  // A variable left open would be chosen by the solver, and the answer would then concern some
  // completion of the trace and not the trace itself.
  if (!Trace_is_complete(trace, Trace_get_sf_vars(trace), false) ||
      !Trace_is_complete(trace, Trace_get_i_vars(trace), false))
    ErrorMgr_internal_error(static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)),
                            "%s:%d:%s: This executor does not support partial traces.",
                            "addons/drevlin/exec/SMTCompleteTraceExecutor", __LINE__,
                            "smt_complete_trace_executor_execute");
  ExprMgr* m = static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER));
  SymbTable* st = BaseEnc_get_symb_table(enc);
  DrevEncHolder holder = drev_exec_private_encoder(enc);
  DrevEnc_ptr e = holder.get();
  auto or_true = [&](node_ptr x) { return x != nullptr ? x : ExprMgr_true(m); };

  int steps = 0;
  TraceIter step = Trace_first_iter(trace);
  node_ptr start = ExprMgr_and(m, ExprMgr_and(m, or_true(SexpFsm_get_init(fsm)), or_true(SexpFsm_get_invar(fsm))),
                               drev_exec_step(trace, step, DREV_STEP_S));
  DrevEnc_assert_expr(e, start);
  // Only the answer 1 counts as satisfiable; any other answer is treated as a failure, here and in
  // the loop.
  if (DrevEnc_solve(e) != 1) {
    std::fputs("Error: starting state is not initial state\n", err);
    // -1 tells a bad starting state apart from a run that fails at its first transition, which
    // reports 0.
    steps = -1;
  } else {
    // The starting constraint has to go first: left asserted, it would force INIT on the current
    // state of each later step.
    DrevEnc_reset(e);
    DrevEnc_assert_expr(e, drev_exec_transition(e, fsm));
    // Pushed after the transition relation, so the pop in the loop removes one step's values and
    // leaves the relation in place.
    DrevEnc_push_backtrack_point(e);
    node_ptr cur = drev_exec_step(trace, step, DREV_STEP_S);
    TraceIter next = Trace_iter_get_next(step);
    if (TraceIter_is_end(next)) std::fputs("Warning: trace has no transitions.\n", err);
    for (; !TraceIter_is_end(next); next = Trace_iter_get_next(next)) {
      if (verbose) {
        std::fprintf(out, "-- executing step %d ... ", steps + 1);
        std::fflush(out);
      }
      // Inputs and combinatorial values come from next, because a step stores the inputs that lead
      // into it. From s1 to s2 the formula is S(s1) & I(s2) & C(s2) & next(S(s2)).
      node_ptr f = ExprMgr_and(m, ExprMgr_and(m, cur, drev_exec_step(trace, next, DREV_STEP_I)),
                               ExprMgr_and(m, drev_exec_step(trace, next, DREV_STEP_C),
                                           ExprMgr_next(m, drev_exec_step(trace, next, DREV_STEP_S), st)));
      DrevEnc_assert_expr(e, f);
      const int sat = DrevEnc_solve(e);
      // Popped before the answer is examined, so a failed and a passed step leave the same level,
      // already reopened for the next formula.
      DrevEnc_pop_backtrack_point(e);
      DrevEnc_push_backtrack_point(e);
      if (sat != 1) {
        if (verbose) std::fputs("failed!\n", out);
        break;
      }
      if (verbose) std::fputs("ok\n", out);
      // Counts passed transitions only: if the third of three fails, steps stays 2 and the
      // comparison with the trace length below fails.
      ++steps;
      cur = drev_exec_step(trace, next, DREV_STEP_S);
    }
  }
  if (n_steps != nullptr) *n_steps = steps;
  if (steps == static_cast<int>(Trace_get_length(trace))) {
    if (!complete_trace_executor_check_loopbacks(this, trace)) return false;
    std::fprintf(out, "-- Trace execution completed succesfully(%d steps performed).\n", steps);
    return true;
  }
  std::fprintf(out, "-- Trace execution failed!(%d steps performed).\n", steps);
  return false;
}
