// Counterexample traces from IC3 witnesses.
//
// A witness is a sequence of steps, each a list of variable values. The
// trace they give has the framework's layout: its first step holds the
// initial state, every further step the inputs taken in the previous state
// and the state they lead to. Bit-encoded variables are decoded back to
// their scalar values once a step is complete.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/node/node.h"
#include "core/trace/Trace.h"

class BoolEnc;
struct BitValues;
class SymbTable;
class Smv2Aig;
struct Ic3AigerOptions;

/* The pending values of one witness step, written into a trace with the
   layout above. */
class Ic3TraceSteps {
 public:
  Ic3TraceSteps(Trace_ptr trace, BoolEnc* enc, SymbTable* st);
  ~Ic3TraceSteps();
  Ic3TraceSteps(const Ic3TraceSteps&) = delete;
  Ic3TraceSteps& operator=(const Ic3TraceSteps&) = delete;

  /* A value of a variable (a later one replaces an earlier one). */
  void put(node_ptr var, node_ptr value);
  /* The value of one bit of a scalar variable. */
  void put_bit(node_ptr bit, bool value);
  /* Writes the step's values. `last`: no step follows; its inputs are then
     written to a final input-only step when `keep_last_inputs`, else
     dropped. */
  void end_step(bool last, bool keep_last_inputs);

 private:
  Trace_ptr trace_;
  BoolEnc* enc_;
  SymbTable* st_;
  TraceIter state_;
  std::vector<node_ptr> order_;
  std::unordered_map<node_ptr, node_ptr> values_;
  std::unordered_map<node_ptr, BitValues*> bits_;
};

/* The trace of an AIGER witness (literals, each step closed by 0 and the
   whole by a second 0; the loop-back step first for liveness runs) over the
   converter's encoding; unregistered, described "IC3 counterexample". */
Trace_ptr ic3_aiger_create_trace_no_bits(const int32_t* witness, const Ic3AigerOptions* opts, bool reencoded,
                                         BoolEnc* enc, Smv2Aig* conv);
