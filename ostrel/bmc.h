// Bounded model checking of one property (paths for safety, lassos for liveness).
#pragma once

#include <memory>

#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/prover.h"
#include "ostrel/sat.h"
#include "ostrel/sat_unroller.h"

namespace ostrel {

// Owns the solver and the unrolling for one property; the model is only referenced and must
// outlive this object.
class BMC : public Prover {
 public:
  BMC(const Options &options, Model &model, int32_t property);
  ~BMC() override;
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  void set_search_bound_callback(SearchBoundCallback *cb) override { bound_callback = cb; }
  int get_counterexample(std::vector<Cube> &out) override;
  bool get_invariant(std::vector<Cube> &) override { return false; }

  int search(AigEdge bad, bool live);
  int check_bound(AigEdge bad, int k, bool live);
  void extract_counterexample(int k, bool live);
  int check_next_bound();
  bool reachable(const Cube &cube);

  Options options;
  Model &model;
  int32_t property;
  SatSolverFactory *solver_factory = nullptr;
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<SatUnroller> unroller;
  // 2 while undecided, 0 once a counterexample exists; any value but 2 stops further queries.
  int status = 2;
  std::vector<int32_t> clause;
  std::vector<int32_t> assumptions{0};
  SearchBoundCallback *bound_callback = nullptr;
  std::vector<Cube> cex;
  // -2 without a loop or trace, -1 for a finite path, otherwise the step to which the lasso
  // returns.
  int cex_loop = -2;
  int verbosity, min_depth, max_depth;
  // loop_state has one variable per latch; loop_starts[i], when true, forces the latches of frame
  // i to equal it.
  std::vector<int32_t> loop_state, loop_starts;
  int32_t in_loop = 0, seen_bad = 0;
  int depth = 0;
  double prove_time = 0, clausify_time = 0, preprocess_time = 0;

 private:
  void init_lasso();
  void extend_lasso(AigEdge bad, int k);
  void add(std::initializer_list<int32_t> lits);
  int32_t frozen_var();
  // Keeps the initial-state and lasso clauses from being added twice.
  bool initialised_ = false;
};

}  // namespace ostrel
