// The SMT partial-trace executor: finds a run of the expression machine that
// agrees with every value a trace gives and returns it as a new, complete
// trace. With restart the search starts afresh from every step whose state
// the trace gives completely, so the solver holds only the stretch since.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/trace/exec/TraceExecutor.h"

class SexpFsm;

class SMTPartialTraceExecutor : public PartialTraceExecutor {
 public:
  SMTPartialTraceExecutor(SexpFsm* fsm, DrevEnc_ptr enc, bool restart);
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* n_steps) override;

  SexpFsm* fsm;     // not owned
  DrevEnc_ptr enc;  // not owned: each run works in a private copy
  bool restart;
};
typedef SMTPartialTraceExecutor* SMTPartialTraceExecutor_ptr;

SMTPartialTraceExecutor_ptr SMTPartialTraceExecutor_create(SexpFsm* fsm, DrevEnc_ptr enc, bool restart);
void SMTPartialTraceExecutor_destroy(SMTPartialTraceExecutor_ptr self);
