#include "ostrel/itp.h"

#include <iostream>

#include "ostrel/utils.h"

namespace ostrel {

// The interpolants are built in the unroller's AIG at frame 0, and nowhere
// else; the plain solver checks depth 0 there.
ItpMc::ItpMc(const Options &opts, Model &m, int32_t property) : ItpProverBase(opts, m, property, true) {}

// A fresh proof solver holding only the first transition; every clause of
// earlier bounds is dropped.
void ItpMc::reset_itp() {
  renew_proof_context(itp, proof_solver);
  partition_t0 = itp->new_partition();
  partition_a = itp->new_partition();
  partition_b = itp->new_partition();
  // Every refutation's interpolant is drawn for B = partition_b: the solver
  // carries the partial interpolants of its clauses in place of their proofs.
  itp->label_with({partition_b});
  int32_t l = encode_in(*itp, unroller->at_time(trans, 0), partition_t0);
  itp->assert_unit(l, partition_t0);
  spent_clauses = 0;
}

// Between bounds: a fresh context.
void ItpMc::start_afresh() {
  itp.reset();
  reset_itp();
  return_free_memory();
}

int ItpMc::prove() {
  return stop_on_interrupt([&]() -> int {
    ScopedTimer t(prove_time);
    prepare_formulas();
    // The copies of the latches at frame 0 are the leaves of every
    // interpolant: made before any bound, they are never among the nodes a
    // bound drops (the context binds its leaves once).
    for (AigEdge v : model->latches()) unroller->at_time(v, 0);
    if (check_depth0(true, nullptr)) return 0;
    // The plain solver serves the check at depth 0 alone.
    release_plain_solver();
    reset_itp();
    const int32_t n = options.ic3_sat_reset;
    int64_t threshold = n;
    const int32_t d = options.maxdepth;
    for (int k = 1;; k++) {
      reached_depth = k;
      // What a bound adds to the context once its unrolling is encoded (the
      // interpolants' clauses) serves no later query. A solver that labels
      // its clauses for B starts its search afresh at every bound anyway (B
      // takes a frame): once such clauses are half the context's, a fresh
      // context and plain solver let go of them. (Made anew at every bound,
      // the context spent more time encoding the unrolling again than the
      // queries of a short run took.)
      if (k > 1 && itp->labelled() && 2 * spent_clauses > itp->num_clauses()) start_afresh();
      status = check_bound(k);
      if (status != 2) return status;
      if (stop_requested()) return 2;
      if (callback) (*callback)(k);
      if (n > 0 && k + num_interpolants > threshold) {
        threshold = int64_t(n) + num_interpolants + k;
        num_resets++;
        start_afresh();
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
  unrolling_clauses = itp->num_clauses();
  int32_t act = proof_solver->new_var();
  itp->add_var(act, partition_a);
  // The literals of R's disjuncts in A: the initial states and the
  // interpolants at frame 0.
  std::vector<int32_t> reach{encode_in(*itp, unroller->at_time(init, 0), partition_a)};
  std::vector<int32_t> clause_a{-act, reach[0]};
  itp->add_clause(clause_a, partition_a);
  copies_mark = u.mark();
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
    // Over the copies of frame 0 in the unroller's AIG, encoded in A once,
    // where the check of R's fixpoint reads it too: a plain solver of its
    // own held a second encoding of every interpolant of the bound.
    const uint64_t before = u.num_nodes();
    const AigEdge i = interpolant_in(*itp, {partition_b}, 0);
    release_refutation(*itp);
    // A large interpolant comes of a long query, whose derived clauses held
    // labels about as large (592,000 gates on exit.5 at depth 23): the
    // solver starts afresh from its input clauses before the interpolant's
    // encoding is added, so that the labels and the derived clauses go, and
    // the scratch of the encoding is given back after it (80 MB resident
    // for a moment on exit.5, 1M clauses). The search of the next queries
    // starts from the input clauses, as at every bound.
    const bool large = u.num_nodes() - before >= fresh_after_interpolant_nodes;
    if (large) {
      itp->label_with({partition_b});
      num_fresh_starts++;
    }
    const int32_t f = encode_in(*itp, i, partition_a);
    if (large) return_free_memory();
    // The interpolant is contained in R. Without act, A's clause holds and
    // B's clauses (the unrolling's gate definitions, zb free) hold under
    // any state at frame 0; the first transition, asserted, asks that the
    // state meet the constraint, and an interpolant's states that do not
    // have no successor: R is closed all the same.
    assumptions.assign(1, f);
    for (int32_t r : reach) assumptions.push_back(-r);
    if (!solve_in(*itp, assumptions, {})) {
      release_refutation(*itp);
      status = 1;
      break;
    }
    clause_a.push_back(f);
    act = proof_solver->new_var();
    clause_a[0] = -act;
    itp->add_var(act, partition_a);
    itp->add_clause(clause_a, partition_a);
    reach.push_back(f);
    // The copy of the interpolant and its encodings' scratch, freed, lie
    // among the live clauses: given back, or they stay resident.
    return_free_memory();
  }
  spent_clauses += itp->num_clauses() - unrolling_clauses;
  // The bound's interpolants leave the unroller's AIG once encoded: the
  // encoders that met them find no node of a dropped id again (ids are not
  // handed out twice), and the next bound's unrolling is built after them.
  unroller->forget_copies_since(copies_mark);
  u.drop_since(copies_mark);
  say("\n");
  return status;
}

std::vector<std::pair<std::string, std::string>> ItpMc::get_stats() {
  return {{"reached_depth", stat_text(uint64_t(reached_depth))},
          {"num_interpolants", stat_text(uint64_t(num_interpolants))},
          {"num_resets", stat_text(uint64_t(num_resets))},
          {"num_fresh_starts", stat_text(uint64_t(num_fresh_starts))},
          {"clausify_time", stat_text(clausify_time)},
          {"solve_time", stat_text(solve_time)},
          {"itp_time", stat_text(itp_time)},
          {"prove_time", stat_text(prove_time)},
          {"memory_used_mb", stat_text(uint64_t(memory_used() >> 20))}};
}

}  // namespace ostrel
