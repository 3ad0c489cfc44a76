// A counterexample judged on the monolithic machine: replayed by the SMT
// trace executor, and its last state shown to violate the property by a
// solver of its own.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/exec/SMTCompleteTraceExecutor.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodeList.h"
#include "core/trace/Trace.h"
#include "core/trace/exec/TraceExecutor.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

struct KorlixReplay {
  bool executed = false;
  int steps = -1;
  bool last_state_violates = false;
};

/* The trace replayed on fsm (a machine of the monolithic environment mono,
   whose global SMT encoding the executor uses); the last state's state and
   frozen variables, asserted with the property, must be unsatisfiable. */
inline KorlixReplay korlix_replay_on_machine(VamorEnv* mono, SexpFsm* fsm, Trace* t, node_ptr property) {
  KorlixReplay r;
  SMTCompleteTraceExecutor* exec = SMTCompleteTraceExecutor_create(fsm, DrevEnc_get_global_encoding(mono));
  r.executed = CompleteTraceExecutor_execute(exec, t, &r.steps);
  SMTCompleteTraceExecutor_destroy(exec);
  ExprMgr* em = static_cast<ExprMgr*>(VamorEnv_get_value(mono, ENV_EXPR_MANAGER));
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  node_ptr state = ExprMgr_true(em);
  TraceIter end = Trace_last_iter(t);
  NodeList_ptr symbols = Trace_get_symbols(t);
  for (ListIter_ptr it = NodeList_first_iter(symbols); !NodeListIter_is_end(it); it = NodeListIter_next(it)) {
    node_ptr v = NodeList_elem_at(symbols, it);
    if (!SymbTable_is_symbol_state_var(st, v) && !SymbTable_is_symbol_frozen_var(st, v)) continue;
    if (node_ptr value = Trace_step_get_value(t, end, v))
      state = ExprMgr_and(em, state, ExprMgr_equal(em, v, value, st));
  }
  DrevEnc* judge = DrevEnc_create_default_with_layers(DrevEnc_get_bdd_encoding(DrevEnc_get_global_encoding(mono)));
  DrevEnc_assert_expr(judge, ExprMgr_attime(em, state, 0, st));
  DrevEnc_assert_expr(judge, ExprMgr_attime(em, property, 0, st));
  r.last_state_violates = DrevEnc_solve(judge) == 0;
  DrevEnc_destroy(judge);
  return r;
}
