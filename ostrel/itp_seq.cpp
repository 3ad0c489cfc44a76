/*
 * Looks for a violation bound by bound in one growing unrolling and turns each refuted bound into
 * interpolants that may close into a proof. prove rules out depth 0 and asserts frame 0, then
 * alternates check_bound and fixpoint until one of them decides, a stop is requested or the depth
 * limit is reached. check_bound needs k to rise by one per call, because it leaves the partitions
 * and the sequence ready for the next bound.
 */
#include "ostrel/itp_seq.h"

#include "ostrel/utils.h"

namespace ostrel {

ItpSeq::ItpSeq(const Options &opts, Model &m, int32_t property) : ItpProverBase(opts, m, property, false) {
  renew_proof_context(itp, proof_solver);
}

int ItpSeq::prove() {
  return stop_on_interrupt([&]() -> int {
    ScopedTimer t(prove_time);
    prepare_formulas();
    if (check_depth0(false, &num_sat_checks)) return 0;
    sequence.clear();
    int32_t p = itp->new_partition();
    partitions.push_back(p);
    itp->assert_unit(encode_in(*itp, unroller->at_time(init, 0), p), p);
    itp->assert_unit(encode_in(*itp, unroller->at_time(trans, 0), p), p);
    say(".");
    const int32_t d = options.maxdepth;
    for (int k = 1;; k++) {
      say(".");
      if (stop_requested()) break;
      if (!check_bound(k)) {
        status = 0;
        break;
      }
      reached_depth = k;
      if (callback) (*callback)(k);
      if (fixpoint(sequence, false, &num_sat_checks)) {
        status = 1;
        break;
      }
      if (d > 0 && k + 1 > d) break;
    }
    say("\n");
    return status;
  });
}

// Bad at frame k refuted: the refutation gives, for every cut j between
// frames j-1 and j, an interpolant R_j (A: partitions 0 .. j-1, B: j .. k)
// over the latches at frame j; R_j is conjoined into element j-1.
bool ItpSeq::check_bound(int k) {
  while (int(partitions.size()) < k) {
    int i = int(partitions.size());
    int32_t p = itp->new_partition();
    partitions.push_back(p);
    itp->assert_unit(encode_in(*itp, unroller->at_time(trans, i), p), p);
  }
  int32_t q = itp->new_partition();
  partitions.push_back(q);
  int32_t lit = encode_in(*itp, unroller->at_time(bad, k), q);
  // The bad literal is assumed and not asserted, so it binds this query alone and the context can
  // serve the next bound.
  assumptions.assign(1, lit);
  num_sat_checks++;
  if (solve_in(*itp, assumptions, {q})) {
    extract_from(*itp, *proof_solver, k);
    return false;
  }
  // Newest first, without partition 0. For k = 2 this is {p2, p1}: v[0] is drawn with B = {p2,
  // p1}, then pop_back drops p1 and v[1] is drawn with B = {p2}.
  std::vector<int32_t> b(partitions.rbegin(), partitions.rend() - 1);
  std::vector<AigEdge> v;
  while (!b.empty()) {
    num_interpolants++;
    v.push_back(interpolant_in(*itp, b, -1));
    b.pop_back();
  }
  release_refutation(*itp);
  AigManager &m = model->aig();
  for (size_t i = 0; i < sequence.size(); i++) sequence[i] = m.make_and(sequence[i], v[i]);
  sequence.push_back(v[size_t(k) - 1]);
  // Asserted only after the refutation is released: the query at bound k ends at frame k, and the
  // next one continues from it.
  itp->assert_unit(encode_in(*itp, unroller->at_time(trans, k), q), q);
  return true;
}

std::vector<std::pair<std::string, std::string>> ItpSeq::get_stats() {
  return {{"reached_depth", stat_text(uint64_t(reached_depth))},
          {"num_sat_checks", stat_text(uint64_t(num_sat_checks))},
          {"num_fixpoint_checks", stat_text(uint64_t(num_fixpoint_checks))},
          {"num_interpolants", stat_text(uint64_t(num_interpolants))},
          {"clausify_time", stat_text(clausify_time)},
          {"solve_time", stat_text(solve_time)},
          {"itp_time", stat_text(itp_time)},
          {"fixpoint_time", stat_text(fixpoint_time)},
          {"prove_time", stat_text(prove_time)},
          {"memory_used_mb", stat_text(uint64_t(memory_used() >> 20))}};
}

}  // namespace ostrel
