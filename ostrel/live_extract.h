// Liveness constraint extraction: stabilizing signals (signals that change at
// most once along any run, and those of them whose value is forced while the
// property fails) hold their final value on the loop of every lasso, so a
// monitor may restrict the property's counterexamples to runs on which they
// eventually hold forever.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "ostrel/cnf.h"
#include "ostrel/model.h"
#include "ostrel/options.h"
#include "ostrel/sat.h"
#include "ostrel/unroller.h"

namespace ostrel {

class LiveExtract {
 public:
  LiveExtract(const Options &options, Model &model);
  ~LiveExtract();

  void run(uint32_t property);
  AigEdge find_stabilizing(uint32_t property);
  bool find_monotonic(std::vector<AigEdge> &candidates, std::vector<AigEdge> &monotonic, bool positive);
  bool find_constant(AigEdge property_edge, std::vector<AigEdge> &monotonic, std::vector<AigEdge> &constant);
  void add_stabilizing_constraint(uint32_t property, AigEdge c);

  Options options;
  Model *model;
  std::unique_ptr<Unroller> unroller;
  std::unique_ptr<SatSolver> solver;
  std::unique_ptr<CnfEncoder> cnf;
  std::vector<AigEdge> candidates;
  std::vector<int32_t> assumptions;
  std::vector<std::pair<int32_t, int32_t>> frame_literals;

 private:
  std::pair<int32_t, int32_t> &frames_of(AigEdge e);
};

}  // namespace ostrel
