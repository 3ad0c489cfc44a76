// What the SMT trace executors and the SMT simulation share: a private
// encoder for one run, and the step expressions of a trace.
//
// A run works in an encoder of its own, made with the layers of the encoder
// it was given: resetting and asserting into the given encoder (usually the
// environment's global one) would drop whatever its other users had asserted
// there, and their later answers would silently change.
#pragma once

#include <memory>

#include "addons/drevlin/enc/DrevEnc.h"
#include "core/trace/Trace.h"

class SexpFsm;

struct DrevEncDeleter {
  void operator()(DrevEnc_ptr enc) const { DrevEnc_destroy(enc); }
};
typedef std::unique_ptr<DrevEnc, DrevEncDeleter> DrevEncHolder;

/* A new encoder over the same BDD encoder with the same committed layers,
   native word support and frozen-time independence as `like`. */
DrevEncHolder drev_exec_private_encoder(DrevEnc_ptr like);

/* The sections of a step the executors constrain separately: S the frozen
   and state variables with the state defines, I the inputs with the input
   defines, C every other define. */
enum : unsigned {
  DREV_STEP_S = TRACE_ITER_SF_SYMBOLS,
  DREV_STEP_I = TRACE_ITER_I_SYMBOLS,
  DREV_STEP_C = TRACE_ITER_COMBINATORIAL,
};
/* The conjunction of the step's assignments in the sections. */
node_ptr drev_exec_step(Trace_ptr trace, TraceIter step, unsigned sections);
/* INVAR & TRANS & next(INVAR) of the machine, a missing part TRUE. */
node_ptr drev_exec_transition(DrevEnc_ptr enc, SexpFsm* fsm);
