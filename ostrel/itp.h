// Interpolation-based model checking with single interpolants ("itp").
#pragma once

#include "ostrel/itp_common.h"

namespace ostrel {

class ItpMc : public ItpProverBase {
 public:
  ItpMc(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;

 private:
  void reset_itp();
  int check_bound(int k);

  int32_t partition_a = 0, partition_b = 0, partition_t0 = 0;
  int32_t reached_depth = 0, num_interpolants = 0, num_resets = 0;
};

}  // namespace ostrel
