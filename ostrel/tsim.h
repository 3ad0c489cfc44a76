// Ternary (0, 1, X) simulation of a model's and-inverter graph.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "ostrel/model.h"

namespace ostrel {

class TernarySimulator {
 public:
  explicit TernarySimulator(const Model &model);
  void set_state(const std::vector<int> &latch_values);
  void init(const std::vector<int> &latch_values, const std::vector<int> &input_values);
  void step(const std::vector<int> &input_values);
  int value(AigEdge e);
  static std::string to_string(const std::vector<int> &values);

  const Model &model;
  std::vector<int> state;
  std::vector<int> values;
  std::vector<AigNode *> ands;

 private:
  int &slot(uint64_t id) {
    if (id >= values.size()) values.resize(id + 1, 0);
    return values[id];
  }
  void evaluate();
};

inline std::string ternary_text(const std::vector<int> &values) { return TernarySimulator::to_string(values); }

// Ternary simulation from the initial states with every input X, step by step
// until a state repeats. Since all inputs are X, simulated state i covers
// every state reachable in exactly i steps: a latch that is 0 (or 1) in every
// simulated state is 0 (or 1) in every reachable state, and two latches with
// the same 0/1 history (never X) are equal in every reachable state.
class Tsim {
 public:
  Tsim(const Model *model, int32_t verbosity) : model(model), verbosity(verbosity) {}
  void run(int32_t limit);
  // TRUE or FALSE of the model for a latch that never changed, else 0.
  AigEdge constant_value(AigEdge latch) const;
  // One list per latch: its value (not 0) in every simulated state, for the
  // latches that took both values and were never X; empty for the others.
  void signatures(std::vector<std::vector<bool>> &out) const;
  int32_t get_cycle_start() const { return cycle_start; }

  const Model *model;
  int32_t verbosity;
  std::vector<std::vector<int>> history;
  // Per latch: bit 7 undetermined (X seen), else 0 or 1 constant, 2 both values.
  std::unordered_map<AigEdge, uint8_t> latch_values;
  int32_t cycle_start = -1;
};

}  // namespace ostrel
