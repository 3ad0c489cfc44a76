// Liveness-to-safety wrapper ("l2s-*"): reduces a liveness property to a
// safety property over a copy of the model with a loop-detection circuit,
// and hands it to another prover.
#pragma once

#include <memory>
#include <string>

#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"

namespace ostrel {

class L2S : public Prover {
 public:
  L2S(const std::string &inner_name, const Options &options, Model &model, int32_t property);
  ~L2S() override;
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { callback = cb; }
  int get_counterexample(std::vector<Cube> &out) override;
  bool get_invariant(std::vector<Cube> &) override { return false; }

 private:
  bool setup();
  AigEdge fresh_var();
  AigEdge equiv(AigEdge a, AigEdge b);
  // Conjunction of equiv(a[i], b[i]) over the pairs, in order.
  AigEdge all_equal(const std::vector<AigEdge> &a, const std::vector<AigEdge> &b);
  std::vector<AigEdge> next_of(const std::vector<AigEdge> &latches);
  // One shadow latch per state latch, holding a guessed state: free initial
  // value, never changing.
  void add_guessed_shadows(size_t n);
  AigEdge or_(AigEdge a, AigEdge b);
  AigEdge justice();
  AigEdge encode_save();
  AigEdge encode_guess_next();
  AigEdge encode_guess();

  std::string inner_name;
  Options options;
  Model *source;
  uint64_t property_index;
  SearchBoundCallback *callback = nullptr;
  std::unique_ptr<Model> model;
  std::unique_ptr<Prover> inner;
  std::vector<AigEdge> shadows;
  AigEdge save = 0;  // the save input of encoding 0
};

}  // namespace ostrel
