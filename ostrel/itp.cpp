#include "ostrel/itp.h"

#include <iostream>

#include "ostrel/utils.h"

namespace ostrel {

ItpMc::ItpMc(const Options &opts, Model &m, int32_t property) : ItpProverBase(opts, m, property, false) {}

// A fresh proof solver holding only the first transition; every clause of
// earlier bounds is dropped.
void ItpMc::reset_itp() {
  renew_proof_context(itp, proof_solver);
  partition_t0 = itp->new_partition();
  partition_a = itp->new_partition();
  partition_b = itp->new_partition();
  int32_t l = encode_in(*itp, unroller->at_time(trans, 0), partition_t0);
  itp->assert_unit(l, partition_t0);
}

int ItpMc::prove() {
  return stop_on_interrupt([&]() -> int {
    ScopedTimer t(prove_time);
    prepare_formulas();
    if (check_depth0(false, nullptr)) return 0;
    reset_itp();
    const int32_t n = options.ic3_sat_reset;
    int64_t threshold = n;
    const int32_t d = options.maxdepth;
    for (int k = 1;; k++) {
      reached_depth = k;
      status = check_bound(k);
      if (status != 2) return status;
      if (stop_requested()) return 2;
      if (callback) (*callback)(k);
      if (n > 0 && k + num_interpolants > threshold) {
        threshold = int64_t(n) + num_interpolants + k;
        num_resets++;
        reset_itp();
      }
      if (d > 0 && k + 1 > d) return status;
    }
  });
}

// Refutes, for the current approximation R (initial states, then widened by
// interpolants), that R followed by k transitions meets a bad state of the
// window; every refutation gives an interpolant over the latches at frame 1
// that over-approximates the successors of R.
int ItpMc::check_bound(int k) {
  const int32_t w = options.itp_bad_window;
  AigManager &u = unroller->own_aig;
  AigEdge tr = u.aig_true(), bd = unroller->at_time(bad, k);
  for (int i = 1; i <= k - 1; i++) {
    tr = u.make_and(tr, unroller->at_time(trans, i));
    if (w == 0 || k - i < w) bd = aig_not(u.make_and(aig_not(bd), aig_not(unroller->at_time(bad, i))));
  }
  int32_t zb = encode_in(*itp, u.make_and(tr, bd), partition_b);
  int32_t act = proof_solver->new_var();
  itp->add_var(act, partition_a);
  std::vector<int32_t> clause_a{-act, encode_in(*itp, unroller->at_time(init, 0), partition_a)};
  std::vector<int32_t> reach{encode_plain(init)};
  itp->add_clause(clause_a, partition_a);
  status = 2;
  say(std::to_string(k) + ": ");
  for (int iter = 1;; iter++) {
    say(".");
    if (stop_requested()) break;
    assumptions = {zb, act};
    if (solve_in(*itp, assumptions, {partition_b, partition_a})) {
      if (iter == 1) {
        extract_from(*itp, *proof_solver, k);
        status = 0;
      }
      break;
    }
    num_interpolants++;
    AigEdge i = interpolant_in(*itp, {partition_b}, -1);
    release_refutation(*itp);
    int32_t f = encode_plain(i);
    assumptions.assign(1, f);
    for (int32_t r : reach) assumptions.push_back(-r);
    if (!solve_plain(assumptions)) {
      status = 1;
      break;
    }
    clause_a.push_back(encode_in(*itp, unroller->at_time(i, 0), partition_a));
    act = proof_solver->new_var();
    clause_a[0] = -act;
    itp->add_var(act, partition_a);
    itp->add_clause(clause_a, partition_a);
    reach.push_back(f);
  }
  say("\n");
  return status;
}

std::vector<std::pair<std::string, std::string>> ItpMc::get_stats() {
  return {{"reached_depth", stat_text(uint64_t(reached_depth))},
          {"num_interpolants", stat_text(uint64_t(num_interpolants))},
          {"num_resets", stat_text(uint64_t(num_resets))},
          {"clausify_time", stat_text(clausify_time)},
          {"solve_time", stat_text(solve_time)},
          {"itp_time", stat_text(itp_time)},
          {"prove_time", stat_text(prove_time)},
          {"memory_used_mb", stat_text(uint64_t(memory_used() >> 20))}};
}

}  // namespace ostrel
