// BMC for parameter synthesis ("parambmc"): every counterexample at a bound
// excludes its parameter valuation by a region clause, and the bound is
// checked again until no counterexample is left.
#pragma once

#include <unordered_set>

#include "ostrel/bmc.h"
#include "ostrel/cnf.h"

namespace ostrel {

class ParamBMC : public BMC {
 public:
  ParamBMC(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  bool get_invariant(std::vector<Cube> &out) override {
    out = regions;
    return true;
  }

 private:
  bool block_region();
  bool valuation_left(const Cube &region);
  void monotonic_setup();

  std::unordered_set<AigEdge> param_set;
  Cube params;
  std::vector<Cube> regions;
  uint64_t num_bad_regions = 0;
  // The initial states under the region clauses found so far: a solver of
  // its own, apart from the unrolling, so that the model of the last
  // counterexample stays readable.
  std::unique_ptr<SatSolver> left_solver;
  std::unique_ptr<CnfEncoder> left_encoder;
};

}  // namespace ostrel
