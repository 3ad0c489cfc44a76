// Ternary (0, 1, X) simulation of a model's and-inverter graph.
#pragma once

#include <string>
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

}  // namespace ostrel
