// k-induction with lazily added simple-path constraints.
#pragma once

#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"
#include "ostrel/sat.h"

namespace ostrel {

// Options are copied but the model is held by reference, so it must outlive the prover.
class KInduction : public Prover {
 public:
  KInduction(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { bound_callback = cb; }
  int get_counterexample(std::vector<Cube> &out) override;
  // A proof here ends in a refuted step query, from which no invariant is built.
  bool get_invariant(std::vector<Cube> &) override { return false; }

  Options options;
  Model &model;
  int32_t property;
  SatSolverFactory *solver_factory = nullptr;
  SearchBoundCallback *bound_callback = nullptr;
  // One cube for each frame from 0 to reached_depth once prove has returned 0.
  std::vector<Cube> cex;
  int verbosity;
  int max_depth;
  // The last bound begun, which need not have been settled.
  uint64_t reached_depth = 0;
  uint64_t num_simple_path_constraints = 0;
  double prove_time = 0, clausify_time = 0, base_time = 0, step_time = 0, preprocess_time = 0;
};

}  // namespace ostrel
