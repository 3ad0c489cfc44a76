// Combined parameter synthesis ("parambmcic3"): bounded synthesis first,
// then IC3 synthesis under the region clauses the first phase found.
#pragma once

#include <memory>

#include "ostrel/param_bmc.h"
#include "ostrel/param_ic3.h"

namespace ostrel {

class ParamBMCIC3 : public Prover {
 public:
  ParamBMCIC3(const Options &options, Model &model, int32_t property);
  ~ParamBMCIC3() override;
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  int get_counterexample(std::vector<Cube> &out) override;
  bool get_invariant(std::vector<Cube> &out) override;

 private:
  Options options;
  Model &model;
  int32_t property;
  std::unique_ptr<ParamBMC> bmc;
  std::unique_ptr<ParamIC3> ic3;
  AigEdge saved_constraints;
  AigEdge bmc_regions;
};

}  // namespace ostrel
