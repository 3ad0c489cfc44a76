// Time frames of the model laid side by side in one SAT solver.
#pragma once

#include <memory>
#include <vector>

#include "ostrel/cnf.h"
#include "ostrel/model.h"
#include "ostrel/unroller.h"

namespace ostrel {

class SatUnroller {
 public:
  SatUnroller(Model &model, SatSolver *solver, bool incremental, bool simple_cnf);
  int32_t lit(AigEdge e);
  int32_t property_lit(size_t i);
  int32_t init_lit();
  int32_t trans_lit();
  void next_frame();
  int32_t lit_at(AigEdge e, int32_t frame, bool encode);
  int32_t depth() const { return depth_; }
  const std::vector<AigEdge> &latches() const { return latches_; }
  const std::vector<AigEdge> &inputs() const { return inputs_; }

 private:
  std::vector<int32_t> &vars_of(AigEdge e);

  Model &model;
  SatSolver *solver;
  bool incremental;
  bool simple_cnf;
  std::unique_ptr<CnfEncoder> encoder;
  std::unique_ptr<Unroller> unroller;
  std::vector<std::vector<int32_t>> frame_vars;
  // The latches and inputs when the unroller was made: a prover that shares
  // the model may add latches later (K-liveness); they are not unrolled here.
  std::vector<AigEdge> latches_, inputs_;
  int32_t depth_ = 0;
  // Incremental frames encode the model's cones again with an encoder of
  // their own; they reuse the cuts the first conversion chose instead of
  // enumerating them at every frame.
  CnfMemo memo_;
};

}  // namespace ostrel
