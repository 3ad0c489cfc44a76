// IC3 for parameter synthesis ("paramic3"): a counterexample excludes the
// parameter valuation of its initial state by a region clause and the search
// goes on; on a proof the region clauses describe the safe valuations.
#pragma once

#include <unordered_set>

#include "ostrel/ic3.h"

namespace ostrel {

class ParamIC3 : public IC3 {
 public:
  ParamIC3(const Options &options, Model &model, int32_t property);
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  bool get_invariant(std::vector<Cube> &out) override {
    out = regions;
    return true;
  }

 protected:
  void add_init_clauses(SolverSlot &slot, int32_t act) override;
  void reset_solver(SolverSlot &slot, uint64_t level) override;
  void add_frame() override;
  bool check_init() override;
  bool is_counterexample(ObligationQueue &q) override;
  void print_frames_extra() override;

 private:
  void add_region_clause(SolverSlot &slot, const Cube &r, int32_t act);
  void add_all_regions(SolverSlot &slot, int32_t act);
  void prefer_parameters(SolverSlot &slot);
  int32_t at_most_literal(SolverSlot &slot);
  bool add_region(const Cube &r);
  bool handle_counterexample(ObligationQueue &q);
  Cube monotone_region(ObligationQueue &q);
  bool block_valuation(SolverSlot &slot);

  std::unordered_set<AigEdge> param_set;
  Cube params;
  std::vector<Cube> regions;
  AigEdge at_most = 0;
  uint64_t num_bad_regions = 0, min_region_size = 0, max_region_size = 0;
};

}  // namespace ostrel
