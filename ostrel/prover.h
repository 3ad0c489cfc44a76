// Base class of every prover of the IC3 library.
#pragma once

#include <atomic>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ostrel/aig.h"

namespace ostrel {

using Cube = std::vector<AigEdge>;

class Prover {
 public:
  // Thrown by a prover that cannot run (for example without a back end that
  // gives resolution proofs).
  class error : public std::exception {
   public:
    explicit error(std::string msg) : msg_(std::move(msg)) {}
    const char *what() const noexcept override { return msg_.c_str(); }

   private:
    std::string msg_;
  };

  class SearchBoundCallback {
   public:
    virtual ~SearchBoundCallback() = default;
    virtual void operator()(int bound) = 0;
  };

  virtual ~Prover() = default;
  // 1 the property holds, 0 it is violated, any other value: no verdict.
  virtual int prove() = 0;
  virtual std::vector<std::pair<std::string, std::string>> get_stats() = 0;
  virtual void set_search_bound_callback(SearchBoundCallback *) {}
  virtual int get_counterexample(std::vector<Cube> &out) = 0;
  virtual bool get_invariant(std::vector<Cube> &out) = 0;
  virtual bool set_initial_lemmas(const std::vector<Cube> &) { return false; }
};

// Interruption: provers poll this flag between SAT calls and stop with no
// verdict (2) once it is set.
std::atomic<bool> &interrupt_flag();
inline bool interrupted() { return interrupt_flag().load(std::memory_order_relaxed); }
// Sets the flag and also stops the SAT solve under way, so that one long
// query does not delay the stop. Safe in a signal handler and from another
// thread than the one that solves.
void request_interrupt();

// Thrown by a SAT back end whose solve was cut short by request_interrupt,
// and by provers that poll the flag; the C interface answers "unknown" for it.
struct Interrupted {};

// Runs a prover's search: a stop request met inside it (in a SAT call or at a
// poll of the flag) ends it without a verdict.
template <class Search>
int stop_on_interrupt(Search search) {
  try {
    return search();
  } catch (const Interrupted &) {
    return 2;
  }
}

// Statistics value text: fixed notation with three decimals; whole numbers plainly.
std::string stat_text(double v);
std::string stat_text(uint64_t v);

}  // namespace ostrel
