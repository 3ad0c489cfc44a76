// The SAT trace executor: checks with an incremental solver that a
// complete trace is a run of the BE state machine, step by step.
#ifndef CORE_BMC_BMC_TRACE_EXEC_H
#define CORE_BMC_BMC_TRACE_EXEC_H

#include "core/be/be.h"
#include "core/trace/exec/TraceExecutor.h"

class BeFsm;
class BeEnc;
class BddEnc;

class SATCompleteTraceExecutor : public CompleteTraceExecutor {
 public:
  SATCompleteTraceExecutor(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc);
  bool execute(Trace_ptr trace, int* n_steps) override;

  BeFsm* fsm;
  BeEnc* enc;
  BddEnc* bdd_enc;
};
typedef SATCompleteTraceExecutor* SATCompleteTraceExecutor_ptr;

SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc);
void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self);
/* The values of the symbols of the mask at the step, as an untimed BE. */
be_ptr TraceUtils_step_to_be(BeEnc* enc, BddEnc* bdd_enc, Trace_ptr trace, TraceIter step, int mask);

#endif
