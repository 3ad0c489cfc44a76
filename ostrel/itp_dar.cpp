#include "ostrel/itp_dar.h"

#include <algorithm>

#include "ostrel/utils.h"

namespace ostrel {

ItpDar::ItpDar(const Options &opts, Model &m, int32_t property) : ItpProverBase(opts, m, property, true) {
  renew_proof_context(itp, proof_solver);
}

int ItpDar::prove() {
  return stop_on_interrupt([&]() -> int {
    ScopedTimer t(prove_time);
    prepare_formulas();
    if (check_depth0(true, &num_sat_checks)) return 0;
    forward.clear();
    backward.clear();
    part_trans = itp->new_partition();
    part_forward = itp->new_partition();
    part_backward = itp->new_partition();
    forward.push_back(unroller->at_time(init, 0));
    backward.push_back(unroller->at_time(bad, 1));
    trans0 = unroller->at_time(trans, 0);
    say("0: ");
    // The depth bound counts iterations; each lengthens both sequences by one.
    const int32_t d = options.maxdepth;
    for (int c = 0;; c++) {
      reached_depth = c;
      if (stop_requested()) break;
      if (!local_strengthen() && !global_strengthen()) {
        status = 0;
        break;
      }
      if (callback) (*callback)(c);
      if (stop_requested()) break;
      if (fixpoint()) {
        status = 1;
        break;
      }
      if (d > 0 && c + 1 >= d) break;
    }
    say("\n");
    return status;
  });
}

uint64_t dar_pair_context_bound = uint64_t(1) << 19;
uint64_t dar_global_held_steps = uint64_t(1) << 22;

// Whether either sequence has reached a fixpoint, the backward one first.
//
// While the sequences are small the checks run in the pair queries'
// context, over the encodings its queries made of every element (in the
// plain solver the sequences were encoded a second time, round after
// round). Large ones (after a global strengthening on exit.5, millions of
// gates) are checked in solvers of their own that go once a check ends and
// encode the union of the earlier elements only as far as the models ask
// (fixpoint_alone): in the pair context both sequences stayed whole, beside
// whatever the queries that followed encoded, until its next renewal.
bool ItpDar::fixpoint() {
  // about three clauses a gate, many of them encoded there already
  const uint64_t held = itp->num_clauses();
  const uint64_t gates_allowed = held < dar_pair_context_bound ? (dar_pair_context_bound - held) / 3 : 0;
  std::vector<AigEdge> roots(backward);
  roots.insert(roots.end(), forward.begin(), forward.end());
  if (unroller->own_aig.cone_gates(roots, gates_allowed) <= gates_allowed)
    return fixpoint_in(*itp, part_backward, backward, &num_sat_checks) ||
           fixpoint_in(*itp, part_forward, forward, &num_sat_checks);
  // The pair context goes first: its clauses and the proofs of its learnt
  // ones (some 300 MB after frame 21's strengthening on exit.5) sat beside
  // the checks' solvers, the peak of the run, and the queries that follow
  // encode what they need again.
  reset_local();
  return fixpoint_alone(backward, &num_sat_checks) || fixpoint_alone(forward, &num_sat_checks);
}

// Whether some state of F_a has a successor in B_b.
//
// A query encodes its two elements in the pair context, which keeps them
// for the queries that follow. Late in a hard run each element is a cone of
// hundreds of thousands of gates, every query of a strengthening meets two
// elements no query before it met, and a context kept through the rounds
// held both sequences whole: past the bound it is made anew, so that it
// holds the elements of the last few queries alone. No refutation is lost:
// each interpolant is drawn from the query that has just run.
bool ItpDar::pair_query(size_t a, size_t b) {
  if (itp->num_clauses() > dar_pair_context_bound) reset_local();
  assumptions = {encode_in(*itp, trans0, part_trans), encode_in(*itp, forward[a], part_forward),
                 encode_in(*itp, backward[b], part_backward)};
  num_sat_checks++;
  return solve_in(*itp, assumptions, {part_trans, part_forward, part_backward});
}

int ItpDar::find_pair() {
  int n = int(forward.size());
  for (int k = 0; k < n; k++) {
    if (stop_requested()) return -1;
    if (!pair_query(size_t(n - 1 - k), size_t(k))) return n - 1 - k;
  }
  return -1;
}

bool ItpDar::local_strengthen() {
  int a = find_pair();
  if (a < 0) return false;
  num_loc_strengthen++;
  strengthen(a, false);
  return true;
}

void ItpDar::strengthen(int a, bool forward_only) {
  const int n = int(forward.size());
  AigManager &u = unroller->own_aig;
  for (int i = a; i <= n - 1; i++) {
    if (i == a && forward_only) pair_query(size_t(a), size_t(n - 1 - a));
    num_interpolants++;
    AigEdge fi = local_interpolant(part_backward, 0, i < n - 1);
    if (i == n - 1)
      forward.push_back(fi);
    else
      forward[size_t(i) + 1] = u.make_and(forward[size_t(i) + 1], fi);
    say("+");
    if (i < n - 1) pair_query(size_t(i) + 1, size_t(n - 2 - i));
  }
  if (!forward_only) {
    for (int r = n - 1 - a; r <= n - 1; r++) {
      pair_query(size_t(n - 1 - r), size_t(r));
      num_interpolants++;
      AigEdge j = local_interpolant(part_forward, 1, r < n - 1);
      if (r == n - 1)
        backward.push_back(j);
      else
        backward[size_t(r) + 1] = u.make_and(backward[size_t(r) + 1], j);
      say("-");
    }
  }
  if (int(forward.size()) > n) say("\n" + std::to_string(forward.size()) + ": ");
}

void ItpDar::reset_local() {
  drop_local();
  renew_proof_context(itp, proof_solver);
  part_trans = itp->new_partition();
  part_forward = itp->new_partition();
  part_backward = itp->new_partition();
}

// The unroller's AIG frees no node, and every round leaves gates there that
// nothing uses any more: the copies of the backward sequence along the last
// global unrolling, strengthened elements that were replaced. Once it has
// grown to twice what the last rebuild kept, the sequences and T(0) are
// copied into a fresh unroller, and what was built over the old AIG goes
// with it: the pair queries' solver, the global one, and the plain solver.
void ItpDar::compact() {
  const uint64_t kMinNodes = 1u << 14;
  if (unroller->own_aig.next_id() < std::max(compact_at, uint64_t(kMinNodes))) return;
  // The solvers go first, so that they never sit beside both AIGs, and the
  // old AIG goes as soon as the copies are made.
  itp.reset();
  proof_solver.reset();
  global_itp.reset();
  global_solver.reset();
  encoder.reset();
  plain_solver.reset();
  {
    // The old AIG keeps the copies' memo in its own nodes: it goes next.
    auto fresh = std::make_unique<StateUnroller>(*model);
    for (AigEdge &f : forward) f = fresh->adopt_consuming(*unroller, f);
    for (AigEdge &b : backward) b = fresh->adopt_consuming(*unroller, b);
    trans0 = fresh->adopt_consuming(*unroller, trans0);
    unroller = std::move(fresh);
  }
  plain_solver.reset(factory->make_solver(false));
  encoder = std::make_unique<CnfEncoder>(&unroller->own_aig, plain_solver.get(), options.cnf_algo == 1, false);
  reset_local();  // drops the local context and returns the freed memory
  compact_at = 2 * unroller->own_aig.next_id();
}

void ItpDar::drop_local() {
  itp.reset();
  proof_solver.reset();
  return_free_memory();
}

void ItpDar::drop_global() {
  global_itp.reset();
  global_solver.reset();
  return_free_memory();
}

// The reasons a minimisation walk of the global unrolling's solver may go
// through to drop a literal of a learnt clause (see below).
constexpr uint32_t kGlobalWalkBound = 16;

void ItpDar::reset_global() {
  drop_global();
  renew_proof_context(global_itp, global_solver);
  // Its one refuted query is the last, and its proofs (hundreds of MB after
  // a long query on exit.5) would sit beside the copy of the refutation and
  // the walks that draw the interpolants from it.
  global_solver->set_proofs_spent_at_refutation(true);
  global_solver->set_held_steps_bound(dar_global_held_steps);
  // The sequences are drawn from the refutation's chains, and a learnt
  // clause's chain resolves, besides the reasons of its conflict, the reason
  // of every literal its minimisation walked through to drop one. With walks
  // of any length, the chains of exit.5's unrollings took some 950 steps a
  // conflict (most of them the walks'), and the refutation of frame 20's
  // strengthening (1,855 conflicts, 4.9M steps) gave cuts of 6,000 to
  // 90,000 gates, 997,000 for the sequence. With walks of 16 reasons at
  // most, the same round's refutation (2,369 conflicts) took 989,000 steps,
  // its cuts 1,500 to 19,000 gates, 162,000 for the sequence, which every
  // later query encodes. Without walks (a literal dropped only when its own
  // reason's other literals are in the clause) the learnt clauses were
  // four times as long and the queries took several times the conflicts:
  // lamport_nonatomic.5 held 320 MB at its peak, 230 MB with walks of 16.
  global_solver->set_minimization_walk_bound(kGlobalWalkBound);
  global_partitions.clear();
}

// Checks the initial states against the backward sequence along an
// unrolling; a refutation strengthens both sequences with interpolation
// sequences, a satisfiable unrolling down to B_0 is a counterexample.
//
// The two proof solvers are never alive together: the pair queries' one is
// let go of before the unrolling is built, and the global one once its
// interpolants are drawn. The global context is made anew at every global
// strengthening, and the pair queries' one was made anew after all but the
// strengthenings that extend the sequences; kept beside each other, the proofs and clauses of both were the peak of a
// run whenever a long global query followed long pair queries.
bool ItpDar::global_strengthen() {
  compact();
  drop_local();
  reset_global();
  num_glb_strengthen++;
  ItpContext &g = *global_itp;
  const AigEdge parts[3] = {unroller->at_time(init, 0), trans0, unroller->at_time(trans, 1)};
  const int n = int(forward.size());
  for (int k = 0; k < 3; k++) {
    int32_t p = g.new_partition();
    global_partitions.push_back(p);
    // A trace of length 1 ends at step 1: the transition out of it would
    // also ask for a successor that meets the constraint.
    if (k < 2 || n > 1) g.assert_unit(encode_in(g, parts[k], p), p);
  }
  if (n <= 1) {
    // Only F_0: find_pair has seen Init(0), T(0) and Bad(1) satisfiable;
    // solve the global unrolling under Bad(1) to read the trace.
    int32_t b = encode_in(g, unroller->at_time(bad, 1), global_partitions[2]);
    num_sat_checks++;
    if (!solve_in(g, {b}, {global_partitions[2]}))
      throw Prover::error("inconsistent answers of the SAT solver on a counterexample of length 1");
    extract_from(g, *global_solver, 1);
    return false;
  }
  int i = 2;
  for (;; i++) {
    if (stop_requested()) {
      reset_local();
      return true;
    }
    int32_t p = g.new_partition();
    global_partitions.push_back(p);
    // B_{n-i} at frame i, encoded without building its copy
    int32_t lit = encode_at_frame_in(g, backward[size_t(n - i)], i, p);
    num_sat_checks++;
    if (!solve_in(g, {lit}, {p})) break;
    if (i == n) {
      extract_from(g, *global_solver, n);
      return false;
    }
    g.assert_unit(encode_in(g, unroller->at_time(trans, i), p), p);
  }
  say("[" + std::to_string(i) + "]");
  AigManager &u = unroller->own_aig;
  // Both sequences are drawn into scratch AIGs (balanced) and moved into
  // the unroller's once the global solver has gone: the interpolants that
  // strengthen elements swept, those that lengthen a sequence (the last of
  // each) as they are.
  AigManager strengthening, extending;
  // Forward sequence: B = the partitions from frame j on. v[j-1] strengthens
  // F_j for j < n; v[n-1], when i == n, is F_n.
  std::vector<int32_t> l(global_partitions.rbegin(), global_partitions.rend() - 2);
  std::vector<AigEdge> v;
  while (!l.empty()) {
    num_interpolants++;
    v.push_back(draw_balanced(g, l, 0, int(v.size()) == n - 1 ? extending : strengthening));
    l.pop_back();
  }
  // Backward sequence: B = the partitions up to frame i-m. w[m-1]
  // strengthens B_{n-i+m} for m < i; w[i-1] is the new element.
  l.assign(global_partitions.begin(), global_partitions.end() - 2);
  std::vector<AigEdge> w;
  while (!l.empty()) {
    num_interpolants++;
    w.push_back(draw_balanced(g, l, 1, int(w.size()) == i - 1 ? extending : strengthening));
    l.pop_back();
  }
  drop_global();
  const size_t nv = size_t(std::min(i, n - 1)), nw = size_t(i) - 1;
  std::vector<AigEdge> swept(v.begin(), v.begin() + std::ptrdiff_t(nv));
  swept.insert(swept.end(), w.begin(), w.begin() + std::ptrdiff_t(nw));
  swept = into_unroller(strengthening, swept, true);
  std::vector<AigEdge> added;
  if (i == n) added.push_back(v[size_t(n) - 1]);
  added.push_back(w[size_t(i) - 1]);
  added = into_unroller(extending, added, false);
  for (size_t j = 1; j <= nv; j++) forward[j] = u.make_and(forward[j], swept[j - 1]);
  if (i == n) forward.push_back(added.front());
  for (size_t m = 1; m <= nw; m++)
    backward[size_t(n - i) + m] = u.make_and(backward[size_t(n - i) + m], swept[nv + m - 1]);
  backward.push_back(added.back());
  reset_local();
  if (i < n) strengthen(i - 1, true);
  return true;
}

// McMillan's interpolants repeat much of themselves: the gates of a
// resolution step and of the steps that lead to the same clause elsewhere
// compute one function by different ways, which structural hashing never
// finds. Merged before the interpolants join the sequences, the cones that
// every later query encodes (and the AIG, which frees no node) shrink.
// Only the interpolants ANDed into elements are swept: with the new
// elements swept too, a run on lamport_nonatomic.5 went along another
// search and held 270-460 MB at 100-300 s of CPU, against 240-330 MB with
// the strengthenings alone swept (exit.5 about the same either way).
std::vector<AigEdge> ItpDar::into_unroller(AigManager &scratch, const std::vector<AigEdge> &roots, bool swept) {
  ScopedTimer t(itp_time);
  AigManager &u = unroller->own_aig;
  // The checks are small and many, each under a conflict budget, which
  // MiniSat's core solver honours (the proof back end solves in full).
  static SatSolverFactory *const checks = get_sat_solver_factory("minisat-core");
  SweepLimits limits;
  // a sweep allowed no gates copies the cones as they are
  if (!swept) limits.gates = 0;
  return sweep_cones(
      scratch, roots, u, [&u](AigNode *x) { return u.make_var(int32_t(int64_t(x->left))); }, *checks, limits,
      &sweep_stats);
}

// Each interpolant is drawn into an AIG of its own and balanced from it at
// once: McMillan's interpolants are long chains of ANDs and ORs that repeat
// their leaves far apart, and drawn together into one AIG the interpolants
// of a long global refutation held millions of gates beside its solver
// (5.8 million on exit.5 at frame 21, 1.1 million balanced).
AigEdge ItpDar::draw_balanced(ItpContext &ctx, const std::vector<int32_t> &b_partitions, int frame, AigManager &into) {
  AigManager drawn;
  const AigEdge e = interpolant_in(ctx, b_partitions, frame, &drawn);
  uint64_t drawn_gates = 0;
  const AigEdge b = balance_cones(
      drawn, {e}, into, [&into](AigNode *x) { return into.make_var(aig_var(AigEdge(x))); }, &drawn_gates)[0];
  sweep_stats.drawn += drawn_gates;
  sweep_stats.balanced += into.cone_gates({b}, UINT64_MAX);
  return b;
}

AigEdge ItpDar::local_interpolant(int32_t b_partition, int frame, bool swept) {
  AigManager scratch;
  const AigEdge e = draw_balanced(*itp, {b_partition}, frame, scratch);
  release_refutation(*itp);
  return into_unroller(scratch, {e}, swept)[0];
}

std::vector<std::pair<std::string, std::string>> ItpDar::get_stats() {
  return {{"reached_depth", stat_text(uint64_t(reached_depth))},
          {"num_sat_checks", stat_text(uint64_t(num_sat_checks))},
          {"num_fixpoint_checks", stat_text(uint64_t(num_fixpoint_checks))},
          {"num_loc_strengthen", stat_text(uint64_t(num_loc_strengthen))},
          {"num_glb_strengthen", stat_text(uint64_t(num_glb_strengthen))},
          {"num_interpolants", stat_text(uint64_t(num_interpolants))},
          {"sweep_drawn", stat_text(sweep_stats.drawn)},
          {"sweep_balanced", stat_text(sweep_stats.balanced)},
          {"sweep_gates_in", stat_text(sweep_stats.gates_in)},
          {"sweep_gates_out", stat_text(sweep_stats.gates_out)},
          {"sweep_checks", stat_text(sweep_stats.checks)},
          {"sweep_cut_checks", stat_text(sweep_stats.cut_checks)},
          {"sweep_merged", stat_text(sweep_stats.merged)},
          {"clausify_time", stat_text(clausify_time)},
          {"solve_time", stat_text(solve_time)},
          {"itp_time", stat_text(itp_time)},
          {"fixpoint_time", stat_text(fixpoint_time)},
          {"prove_time", stat_text(prove_time)},
          {"memory_used_mb", stat_text(uint64_t(memory_used() >> 20))}};
}

}  // namespace ostrel
