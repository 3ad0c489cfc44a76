// Model simplification before a proof: sequential simplification (ternary
// simulation, constant and latch-equivalence substitution, cone-of-influence
// reduction, structural latch merging) and temporal decomposition, plus the
// completion of the simplified model's counterexamples into counterexamples
// of the model given.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"

namespace ostrel {

class Simplifier {
 public:
  // A completed counterexample that does not violate the property on the
  // model given: the prover's trace and the simplification disagree.
  class error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  Simplifier(const Options &options, Model &source);
  ~Simplifier() = default;

  // Stage 1: sequential simplification of the source into `model`.
  Model &simplified_model();
  int32_t decomposition_depth() const { return depth; }
  // Stage 2: temporal decomposition of `model`, kept only when it pays.
  Model &decomposed_model();
  // Turns a trace of `model` into a trace of the source (see cex_completion.cpp).
  void complete_counterexample(uint32_t property, const std::vector<Cube> &trace, int loop,
                               std::vector<Cube> &out, int &out_loop);

  bool sequential_simplify(const Model &src, Model &dst, int32_t *steps);
  bool merge_latches(const Model &src, Model &dst);
  int32_t clamp_depth(int32_t steps) const;
  bool unroll_prefix(Model &m, int32_t requested);
  bool is_improvement(const Model &p, const Model &q) const;

  // Whether the model handed to the prover differs from the source.
  bool changed() const { return sequentially_simplified || decomposed; }

  Options options;
  Model *source;
  Model model;
  int32_t verbosity;
  bool use_constants = true;
  bool use_equivalences = true;
  int32_t td;
  int32_t td_min;
  bool sequentially_simplified = false;
  bool latches_substituted = false;
  int32_t depth = -1;
  bool decomposed = false;
  // Fresh variable of decomposition -> (source variable id, step).
  std::map<int32_t, std::pair<int32_t, int32_t>> variable_origin;

 private:
  void check_violation(uint32_t property, std::vector<Cube> &out, int &out_loop);
};

// Checks a safety counterexample of property p against the model by ternary
// simulation, cuts it after its first violation and fixes the values it
// leaves open where the violation depends on them (see cex_completion.cpp);
// throws Simplifier::error when the trace violates nothing.
void settle_safety_trace(const Model &model, uint32_t p, std::vector<Cube> &out);

// Copy of a model restricted to the cone of its properties and constraint.
class ConeReducer {
 public:
  explicit ConeReducer(const Model &source) : source(&source) {}
  Model &reduce(const std::vector<Property> &properties);

  const Model *source;
  Model result;
};

}  // namespace ostrel
