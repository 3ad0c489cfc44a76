#include "ostrel/avy.h"

#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "ostrel/utils.h"

namespace ostrel {

// ---------------------------------------------------------------------------
// AvyIC3

AvyIC3::AvyIC3(const Options &opts, Model &m, int32_t property) : IC3(opts, m, property) {
  scoped_queries = false;
  own_clauses_only = false;
  frontier_cut_memo = false;
  options.ic3_unroll = 0;
  options.ic3_max_solvers = 1;
  if (options.verbosity > 0) verbosity = options.verbosity - 1;
}

AigEdge AvyIC3::frame_formula(int level) {
  if (level == 0) return model.init_formula();
  AigManager &a = model.aig();
  AigEdge r = a.aig_true();
  for (size_t j = size_t(level); j < frames.size(); j++)
    for (const FrameCube &c : frames[j]) {
      if (!c.active) continue;
      AigEdge cube = a.aig_true();
      for (AigEdge l : c.lits) cube = a.make_and(cube, l);
      r = a.make_and(r, aig_not(cube));
    }
  return r;
}

// Rebuilds the frontier so that its bad states are those of frame i outside
// frame i-1 and outside interpolant i.
void AvyIC3::set_target(int i, const std::vector<AigEdge> &interpolants) {
  AigManager &a = model.aig();
  AigEdge q = frame_formula(i - 1), itp = interpolants[size_t(i) - 1];
  AigEdge target = aig_not(a.make_and(aig_not(q), aig_not(itp)));
  const AigEdge saved = model.properties()[size_t(property)].edge;
  struct Restore {
    Model &m;
    size_t i;
    AigEdge e;
    ~Restore() { m.set_property_edge(i, e); }
  } restore{model, size_t(property), saved};
  model.set_property_edge(size_t(property), target);
  SolverSlot &slot = solvers.back();
  build_frontier_slot(slot);
  // Every target is encoded once: the unroller's step-0 copies of its cone
  // (the model's own edges) would stay in the memo for the rest of the run,
  // an entry for every gate of every interpolant and frame formula.
  unroller.forget_frame(0);
  for (size_t l = size_t(i); l < frames.size(); l++) add_frame_clauses(slot, frames[l], slot.act_lits[0]);
  slot.encoder->clear_cache();
  // The cone of the target, spread over the ids of the model's AIG, left
  // pages of the thread's conversion workspace and chunks of its cut pool
  // idle through the blocking that follows.
  slot.encoder->release_scratch();
  depth = uint64_t(i);
  // The frontier solver of the last target, freed by the build, held the
  // encoding of its interpolant: given back, or the pages of every
  // target's solver stay resident through the update.
  if (return_memory_at_targets) return_free_memory();
}

void AvyIC3::propagate(int from, int to) {
  ScopedTimer t(propagate_forward_time);
  if (verbosity > 1) std::cout << "forward propagation" << std::endl;
  depth = uint64_t(to);
  for (int k = from; k < to; k++) {
    std::vector<std::pair<Cube, int>> kept;
    for (const FrameCube &c : frames[size_t(k)]) {
      if (!c.active) continue;
      Cube copy = c.lits, out;
      int lvl = 0;
      if (try_blocking(copy, k + 1, &out, &lvl, true, nullptr, false)) kept.emplace_back(out, lvl);
    }
    if (kept.empty()) continue;
    if (verbosity > 1)
      std::cout << "propagating " << kept.size() << "/" << frames[size_t(k)].size() << " cubes from " << k << " to "
                << k + 1 << std::endl;
    for (auto &p : kept) add_blocked_cube(p.first, p.second);
  }
}

bool AvyIC3::update(std::vector<std::vector<Cube>> &avy_frames, int cut, const std::vector<AigEdge> &interpolants) {
  const size_t n = avy_frames.size();
  while (frames.size() < n) {
    size_t k = frames.size();
    add_frame();
    depth = 0;
    for (const Cube &c : avy_frames[k]) add_cube_to_frame(int(k), make_frame_cube(c));
  }
  bool ok = true;
  for (int i = cut + 1; i < int(n); i++) {
    set_target(i, interpolants);
    for (;;) {
      Cube c;
      if (!get_bad_cube(c)) break;
      if (!rec_block_cube(c, i)) {
        ok = false;
        break;
      }
    }
    propagate(i, int(n) - 1);
  }
  for (size_t k = 1; k < n; k++) {
    avy_frames[k].clear();
    for (const FrameCube &c : frames[k])
      if (c.active) avy_frames[k].push_back(c.lits);
  }
  return ok;
}

void AvyIC3::forget_nodes_since(uint64_t mark) {
  for (auto it = support_cache.begin(); it != support_cache.end();)
    it = it->first->id() >= mark ? support_cache.erase(it) : std::next(it);
  support_set.clear();
  unroller.forget_nodes_since(mark);
  if (unrolled_constraint && aig_id(unrolled_constraint) >= mark) unrolled_constraint = 0;
}

// ---------------------------------------------------------------------------
// Avy

Avy::Avy(const Options &opts, Model &m, int32_t prop) : ItpProverBase(opts, m, prop, false) {
  renew_proof_context(itp, proof_solver);
}

bool Avy::init_has_inputs() {
  std::unordered_set<AigNode *> seen;
  std::vector<AigEdge> stack{init};
  while (!stack.empty()) {
    AigEdge e = stack.back();
    stack.pop_back();
    if (!seen.insert(aig_node(e)).second) continue;
    if (model->is_input(aig_regular(e))) return true;
    if (aig_is_and(e)) {
      stack.push_back(aig_left(e));
      stack.push_back(aig_right(e));
    }
  }
  return false;
}

void Avy::extend() {
  const int k = int(partitions.size());
  frames.emplace_back();
  added_lemmas.emplace_back();
  int32_t p = itp->new_partition();
  partitions.push_back(p);
  int32_t a = proof_solver->new_var();
  itp->add_var(a, p);
  activations.push_back(a);
  int32_t t = encode_in(*itp, unroller->at_time(trans, k), p);
  itp->add_clause({-a, t}, p);
  // Encoded once: the unroller's copies of the relation's gates at the
  // frame would stay for the rest of the run, for every frame (4 MB of the
  // heap at 50 s on lamport_nonatomic.5).
  unroller->forget_gate_copies(k);
}

void Avy::add_frame_lemmas() {
  ScopedTimer t(clausify_time);
  for (size_t r = frames.size(); r-- > 1;)
    for (const Cube &c : frames[r]) {
      std::vector<Cube> &done = added_lemmas[r];
      if (std::find(done.begin(), done.end(), c) != done.end()) continue;
      done.push_back(c);
      for (size_t i = 1; i <= r; i++) {
        std::vector<int32_t> clause;
        for (AigEdge e : c) clause.push_back(-itp->encode(unroller->at_time(e, int(i)), partitions[i]));
        clause.push_back(-activations[i]);
        itp->add_clause(clause, partitions[i]);
      }
    }
}

namespace {
// The most gates of labels carried from one frame to the next.
constexpr uint64_t kCarriedLabelNodes = uint64_t(1) << 18;
// The gates of a sequence (or of the labels it was drawn from) from which
// on the memory freed with it and with its targets' solvers is given back.
constexpr uint64_t kReturnedMemoryNodes = uint64_t(1) << 16;
}  // namespace

int Avy::interpolate() {
  add_frame_lemmas();
  const int n = int(partitions.size());
  int32_t d = encode_in(*itp, unroller->at_time(property, n - 1), partitions[size_t(n) - 1]);
  unroller->forget_gate_copies(n - 1);
  int32_t f = proof_solver->new_var();
  itp->add_var(f, partitions[size_t(n) - 1]);
  itp->add_clause({-f, -d}, partitions[size_t(n) - 1]);
  assumptions.assign(1, f);
  // Every cut j (A: partitions 0 .. j-1, B: j .. n-1) is labelled should
  // the query outgrow the bound on its chains: which of them the sequence
  // takes is known only once a query is refuted. Labels held from the last
  // frame are carried to this one's cuts, with the solver's derived
  // clauses. Once labels were taken up, a frame that starts without them
  // labels from its first query on: the chains of its short queries, kept
  // by the units they derived, grew to the bound again (some 15M steps,
  // 50 MB on lamport_nonatomic.5), and the long query that outgrew it lost
  // its derived clauses at the switch.
  std::vector<std::vector<int32_t>> cuts;
  for (int s = n - 1; s >= 1; s--) {
    cuts.push_back(cuts.empty() ? std::vector<int32_t>() : cuts.back());
    cuts.back().push_back(partitions[size_t(s)]);
  }
  if (!cuts.empty() && !itp->carry_labels(cuts)) {
    if (labels_from_start)
      itp->label_with_cuts(cuts);
    else
      itp->offer_labels(cuts);
  }
  std::vector<int32_t> parts{partitions[size_t(n) - 1]};
  for (int c = n - 1; c >= 0; c--) {
    if (stop_requested()) return -2;
    assumptions.push_back(activations[size_t(c)]);
    parts.push_back(partitions[size_t(c)]);
    if (solve_in(*itp, assumptions, parts)) continue;
    say("[" + std::to_string(c) + "] ");
    interpolants.assign(size_t(c), model->aig().aig_true());
    std::vector<int32_t> b;
    for (int s = n - 1; s > c; s--) b.push_back(partitions[size_t(s)]);
    std::vector<std::vector<int32_t>> splits;
    for (int k = c; k <= n - 2; k++) {
      splits.push_back(b);
      b.pop_back();
    }
    num_interpolants += int32_t(splits.size());
    // Labels are kept for the next frame's cuts while they are few (the
    // refutation's own go with a collection); those of a long query go as
    // they are drawn, with the solver's derived clauses: the units the
    // query derived held nearly all of its labels (1.9M gates, 45 MB, on
    // lamport_nonatomic.5), which sat under the update of the frames.
    const bool labelled = itp->labelled();
    const uint64_t label_nodes = itp->label_nodes(), before = model->aig().num_nodes();
    const bool carry = labelled && label_nodes <= kCarriedLabelNodes;
    labels_from_start |= labelled;
    for (AigEdge e : interpolants_in(*itp, splits, !carry)) interpolants.push_back(e);
    sequence_nodes = model->aig().num_nodes() - before;
    release_refutation(*itp);
    if (carry) itp->collect_held_labels();
    // The AIG the sequence was drawn in (the labels', or the walk's) is
    // freed into malloc's heap, among the unrolling's clauses: resident
    // until given back, it sat under the whole update of the frames that
    // follows (lamport_nonatomic.5, frame 21: 60 MB of 174).
    if (std::max(label_nodes, sequence_nodes) >= kReturnedMemoryNodes) return_free_memory();
    return c;
  }
  extract_from(*itp, *proof_solver, n - 1);
  return -1;
}

int Avy::prove() {
  return stop_on_interrupt([&]() -> int {
    ScopedTimer t(prove_time);
    const Property &p = model->properties()[property_index];
    if (p.kind == 1) {
      if (verbosity != 0) std::cout << "Avy does not support liveness properties yet" << std::endl;
      return 2;
    }
    prepare_formulas();
    if (init_has_inputs()) {
      if (verbosity != 0) std::cout << "Avy does not support inputs in init" << std::endl;
      return 2;
    }
    property = p.edge;
    if (check_depth0(false, nullptr)) return 0;
    extend();
    extend();
    int32_t i0 = encode_in(*itp, unroller->at_time(init, 0), partitions[0]);
    unroller->forget_gate_copies(0);
    itp->add_clause({-activations[0], i0}, partitions[0]);
    status = 2;
    depth = 0;
    AvyIC3 ic3(options, *model, int32_t(property_index));
    ic3.initialize();
    const int32_t maxdepth = options.maxdepth;
    while (status == 2) {
      // The depth bound stops a property that neither fails nor converges.
      if (maxdepth > 0 && depth >= maxdepth) break;
      say(std::to_string(depth) + ": ");
      if (callback) (*callback)(depth);
      depth++;
      // Everything the iteration makes in the model's AIG (the interpolants,
      // the frame formulas and targets of its IC3) is of use to it alone:
      // what it carries forward, the frames, is cubes over the latches.
      // Kept, they grew the AIG to millions of nodes in a long run.
      const uint64_t mark = model->aig().mark();
      int c = interpolate();
      if (c == -2) break;
      if (c < 0) {
        say("*\n");
        status = 0;
        break;
      }
      try {
        ScopedTimer it(ic3_time);
        ic3.return_memory_at_targets = sequence_nodes >= kReturnedMemoryNodes;
        ic3.update(frames, c, interpolants);
      } catch (const IC3::Interrupted &) {
        break;
      }
      interpolants.clear();
      ic3.forget_nodes_since(mark);
      unroller->forget_rollbacks_since(mark);
      model->aig().drop_since(mark);
      // What the iteration let go of (the refutation's copy, the walks of
      // the interpolants, a frontier solver for every target) lies among
      // the unrolling's live clauses and proofs: given back, or it stays
      // resident.
      return_free_memory();
      if (verbosity != 0) {
        for (const auto &f : frames) std::cout << f.size() << " ";
        std::cout << std::endl;
      }
      for (size_t k = 1; k < frames.size(); k++)
        if (frames[k].empty()) status = 1;
      if (status == 2) extend();
    }
    return status;
  });
}

bool Avy::get_invariant(std::vector<Cube> &out) {
  if (!counterexample.empty()) return false;
  size_t empty = 0;
  for (size_t k = 1; k < frames.size(); k++)
    if (frames[k].empty()) {
      empty = k;
      break;
    }
  if (frames.size() < 2 || empty == 0) return true;
  for (size_t r = empty + 1; r < frames.size(); r++)
    for (const Cube &c : frames[r]) {
      Cube clause;
      for (AigEdge e : c) clause.push_back(aig_not(e));
      out.push_back(clause);
    }
  return true;
}

std::vector<std::pair<std::string, std::string>> Avy::get_stats() {
  return {{"reached_depth", stat_text(uint64_t(depth))},
          {"num_interpolants", stat_text(uint64_t(num_interpolants))},
          {"clausify_time", stat_text(clausify_time)},
          {"solve_time", stat_text(solve_time)},
          {"itp_time", stat_text(itp_time)},
          {"ic3_time", stat_text(ic3_time)},
          {"prove_time", stat_text(prove_time)},
          {"memory_used_mb", stat_text(uint64_t(memory_used() >> 20))}};
}

}  // namespace ostrel
