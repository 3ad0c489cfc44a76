// Clocks that only count elapsed time, taken out of the transition system
// handed to the IC3 engines.
//
// Untiming with a time variable gives every process a real state variable
// `time` that starts at a constant and that the transition formula reads
// only through its step, next(time) - time (the delta the continuous
// variables move by, the equal steps of the synchronised processes, the
// frame next(time) = time). Such a clock is never bounded: it grows along
// every run, and the engines' interpolants and generalised cubes pick it up
// as often as the clocks that matter, for no gain. Replacing its step by a
// fresh real input (and dropping it from the state) gives a system with the
// same runs over the other variables: a run of the original yields the
// steps, and a run of the reduced system yields the clock again by adding
// the steps to its initial value. A violation's witness is completed that
// way, so its trace shows the clocks as the original system has them.
#pragma once

#include <gmpxx.h>

#include <utility>
#include <vector>

#include "smt/api/drev.h"

class Ic3SmtClocks {
 public:
  // `state` holds the (current, next) terms of the state variables; the
  // real ones that `real` marks may be taken out (none the property reads).
  // `init` and `trans` are rewritten in place, `state` loses the clocks
  // taken out.
  Ic3SmtClocks(drev_env env, std::vector<std::pair<drev_term, drev_term>>* state, const std::vector<bool>& real,
               drev_term* init, drev_term* trans, drev_term property);

  bool empty() const { return clocks_.empty(); }
  size_t size() const { return clocks_.size(); }

  // The witness of the reduced system (terms, each step closed by a null
  // entry and the whole by a second null) as one of the original system:
  // the step inputs go, every step gets the value of each clock.
  std::vector<drev_term> restore_witness(const drev_term* witness) const;

 private:
  struct Clock {
    drev_term cur, next;  // the state variable's terms
    drev_term step;       // the input that stands for next - cur
    mpq_class start;      // its initial value (0 when INIT leaves it free)
  };

  drev_env env_;
  std::vector<Clock> clocks_;
};
