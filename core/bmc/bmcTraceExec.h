// The SAT trace executors: with an incremental solver, the complete one
// checks that a trace is a run of the BE state machine step by step; the
// partial one completes a trace that gives only some values into a run.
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

/* The SAT partial-trace executor: finds a run of the machine that agrees
   with the values the trace gives and returns it as a new, complete trace.
   With `restart` the solver forgets the past at each step whose state the
   trace gives completely, and the run is built piece by piece. */
class SATPartialTraceExecutor : public PartialTraceExecutor {
 public:
  SATPartialTraceExecutor(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc, bool restart);
  Trace_ptr execute(Trace_ptr trace, NodeList_ptr language, int* n_steps) override;

  BeFsm* fsm;
  BeEnc* enc;
  BddEnc* bdd_enc;
  bool restart;
};
typedef SATPartialTraceExecutor* SATPartialTraceExecutor_ptr;
SATPartialTraceExecutor_ptr SATPartialTraceExecutor_create(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc, bool restart);
void SATPartialTraceExecutor_destroy(SATPartialTraceExecutor_ptr self);

SATCompleteTraceExecutor_ptr SATCompleteTraceExecutor_create(BeFsm* fsm, BeEnc* enc, BddEnc* bdd_enc);
void SATCompleteTraceExecutor_destroy(SATCompleteTraceExecutor_ptr self);
/* The values of the symbols of the mask at the step, as an untimed BE. */
be_ptr TraceUtils_step_to_be(BeEnc* enc, BddEnc* bdd_enc, Trace_ptr trace, TraceIter step, int mask);

#endif
