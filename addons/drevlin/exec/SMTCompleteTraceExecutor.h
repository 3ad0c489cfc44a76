// The SMT complete-trace executor: checks that a trace assigning every
// variable in every step is a run of the expression machine, one transition
// at a time.
#pragma once

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/trace/exec/TraceExecutor.h"

class SexpFsm;

class SMTCompleteTraceExecutor : public CompleteTraceExecutor {
 public:
  SMTCompleteTraceExecutor(SexpFsm* fsm, DrevEnc_ptr enc);
  bool execute(Trace_ptr trace, int* n_steps) override;

  SexpFsm* fsm;     // not owned
  DrevEnc_ptr enc;  // not owned: each run works in a private copy
};
typedef SMTCompleteTraceExecutor* SMTCompleteTraceExecutor_ptr;

SMTCompleteTraceExecutor_ptr SMTCompleteTraceExecutor_create(SexpFsm* fsm, DrevEnc_ptr enc);
void SMTCompleteTraceExecutor_destroy(SMTCompleteTraceExecutor_ptr self);
