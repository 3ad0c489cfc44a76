// IC3 over a localisation abstraction ("aic3"): at each level only the
// visible latches keep their transition relation; abstract counterexamples
// are checked on the concrete model and spurious ones make latches visible.
#pragma once

#include <unordered_set>

#include "ostrel/ic3.h"

namespace ostrel {

class AbsIC3 : public IC3 {
 public:
  AbsIC3(const Options &options, Model &model, int32_t property);
  std::vector<std::pair<std::string, std::string>> get_stats() override;

 protected:
  void add_frame() override;
  void reset_solver(SolverSlot &slot, uint64_t level) override;
  void next_cube(const Cube &c, Cube &out, int level) override;
  bool is_counterexample(ObligationQueue &q) override;

 private:
  bool refine(const ProofObligation &q);
  bool refine_with_bmc(const ProofObligation &q);
  bool refine_with_ic3();
  AigEdge transition_edge(AigEdge latch);
  AigEdge frame_formula(const std::vector<Frame> &fr, int from, bool primed);
  void make_visible(AigEdge latch, size_t from_level);
  // Grows with every latch made visible at a level and every cube added to
  // a frame: a refinement that leaves it unchanged taught the search nothing.
  uint64_t knowledge() const;
  // Adds the transition constraint of every visible latch to the solvers
  // that serve its levels (once per solver).
  void enforce_visible();
  // Makes every latch visible and goes on as plain IC3.
  void drop_abstraction();

  std::vector<std::unordered_set<AigEdge>> visible;
  bool saved_sat_preproc;
  uint64_t num_refinements = 0;
  // Set once the abstraction is dropped (drop_abstraction).
  bool concrete = false;
  double refinement_time = 0;
  // Cuts chosen by the conversions of the refinement checks: every check
  // encodes the transition relation once per step of its path, and choosing
  // the cuts of a large relation again each time was most of a refinement.
  CnfMemo refine_memo;
};

}  // namespace ostrel
