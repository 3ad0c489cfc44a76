// Interpolation-based model checking with single interpolants ("itp").
#pragma once

#include "ostrel/itp_common.h"

namespace ostrel {

class ItpMc : public ItpProverBase {
 public:
  ItpMc(const Options &options, Model &model, int32_t property);
  int prove() override;
  std::vector<std::pair<std::string, std::string>> get_stats() override;
  // The gates of an interpolant from which on the proof solver starts
  // afresh before it is encoded (see check_bound); tests set it lower.
  static inline uint64_t fresh_after_interpolant_nodes = uint64_t(1) << 16;

 private:
  void reset_itp();
  void start_afresh();
  int check_bound(int k);

  int32_t partition_a = 0, partition_b = 0, partition_t0 = 0;
  int32_t reached_depth = 0, num_interpolants = 0, num_resets = 0;
  // The unroller's AIG as it stood before the current bound's
  // interpolants were made.
  uint64_t copies_mark = 0;
  // The context's clauses once the unrolling of the last bound was encoded,
  // and those the bounds since the context was made added after that.
  uint64_t unrolling_clauses = 0, spent_clauses = 0;
  // The times the proof solver started afresh before an interpolant's
  // encoding.
  int32_t num_fresh_starts = 0;
};

}  // namespace ostrel
