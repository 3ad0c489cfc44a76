// Interpolation sequences ("itps"): one growing unrolling, one partition per
// time frame, and from each refutation one interpolant per frame boundary.
#pragma once

#include "ostrel/itp_common.h"

namespace ostrel {

class ItpSeq : public ItpProverBase {
 public:
  ItpSeq(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;

 private:
  bool check_bound(int k);

  std::vector<AigEdge> sequence;
  std::vector<int32_t> partitions;
  int32_t reached_depth = 0, num_sat_checks = 0, num_interpolants = 0;
};

}  // namespace ostrel
