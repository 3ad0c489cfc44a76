// Avy ("avy"): one incremental unrolling in a proof-keeping solver whose
// refutations give interpolation sequences, turned into IC3 lemmas by an
// embedded IC3 (AvyIC3) and fed back into the unrolling as guarded clauses.
#pragma once

#include "ostrel/ic3.h"
#include "ostrel/itp_common.h"

namespace ostrel {

// The embedded IC3: never a prover of its own.
class AvyIC3 : public IC3 {
 public:
  AvyIC3(const Options &options, Model &model, int32_t property);
  int prove() override { return 2; }
  std::vector<std::pair<std::string, std::string>> get_stats() override { return {}; }
  void set_search_bound_callback(SearchBoundCallback *) override {}
  int get_counterexample(std::vector<Cube> &) override { return -2; }
  bool get_invariant(std::vector<Cube> &) override { return false; }

  void initialize() { IC3::initialize(); }
  bool update(std::vector<std::vector<Cube>> &frames, int cut, const std::vector<AigEdge> &interpolants);
  // Forgets what it holds of the nodes of the model's AIG made at or after
  // `mark` (the targets of the updates since), which are about to be
  // dropped.
  void forget_nodes_since(uint64_t mark);
  // Whether every target's new frontier solver gives the memory of the
  // last one back to the system (for a large sequence only: on small
  // models the trims took up to a seventh of the run).
  bool return_memory_at_targets = false;

 private:
  void set_target(int level, const std::vector<AigEdge> &interpolants);
  AigEdge frame_formula(int level);
  void propagate(int from, int to);
};

class Avy : public ItpProverBase {
 public:
  Avy(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  bool get_invariant(std::vector<Cube> &out) override;

 private:
  bool init_has_inputs();
  void extend();
  void add_frame_lemmas();
  int interpolate();

  AigEdge property = 0;
  std::vector<AigEdge> interpolants;
  std::vector<std::vector<Cube>> frames;
  std::vector<int32_t> partitions;
  std::vector<int32_t> activations;
  std::vector<std::vector<Cube>> added_lemmas;
  int32_t depth = 0, num_interpolants = 0;
  // Once a query outgrew the bound on its chains, the proof solver labels
  // from the first query of every frame on (see interpolate()).
  bool labels_from_start = false;
  // The gates of the sequence drawn last, in the model's AIG.
  uint64_t sequence_nodes = 0;
  double ic3_time = 0;
};

}  // namespace ostrel
