#include "ostrel/abs_ic3.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "ostrel/utils.h"

namespace ostrel {

namespace {
// The concrete IC3 that checks an abstract counterexample.
class RefIC3 : public IC3 {
 public:
  using IC3::IC3;
  friend class ostrel::AbsIC3;
};
}  // namespace

AbsIC3::AbsIC3(const Options &opts, Model &m, int32_t property) : IC3(opts, m, property) {
  scoped_queries = false;
  own_clauses_only = false;
  saved_sat_preproc = options.sat_preproc != 0;
  options.sat_preproc = 0;
}

AigEdge AbsIC3::transition_edge(AigEdge latch) {
  AigManager &a = model.aig();
  AigEdge p = model.primed(latch), n = model.next(latch);
  return aig_not(a.make_and(aig_not(a.make_and(p, n)), aig_not(a.make_and(aig_not(p), aig_not(n)))));
}

void AbsIC3::add_frame() {
  IC3::add_frame();
  visible.push_back(visible.empty() ? std::unordered_set<AigEdge>() : visible.back());
  if (!concrete) enforce_visible();
}

void AbsIC3::reset_solver(SolverSlot &slot, uint64_t level) {
  IC3::reset_solver(slot, level);
  if (!concrete) enforce_visible();
}

// Once every latch is visible the abstract search is the concrete one, only
// slower: its solvers hold each latch twice (the primed variable and its
// equivalence with the next-state function), they are never simplified, and
// its queries cannot be scoped to their cones. The prover then becomes plain
// IC3 on the frames it has: every frame of the abstraction over-approximates
// the concrete states reachable in as many steps (the abstract transition
// relation allows every concrete step), so the frames stay valid, and the
// frame solvers are rebuilt on the concrete transition relation.
void AbsIC3::drop_abstraction() {
  if (concrete) return;
  concrete = true;
  if (verbosity > 1) std::cout << "dropping the abstraction at depth " << depth << std::endl;
  for (auto &v : visible)
    for (AigEdge l : model.latches()) v.insert(l);
  scoped_queries = true;
  options.sat_preproc = saved_sat_preproc;
  for (size_t i = 1; i + 1 < solvers.size(); i++) IC3::reset_solver(solvers[i], i - 1);
}

// The transition constraints enter solvers here, never while IC3 has a group
// of temporary clauses open: a constraint added inside one would vanish with
// the group while its encoding stayed, and the latch would stay abstract.
void AbsIC3::enforce_visible() {
  for (size_t level = 0; level < visible.size() && level < frames.size(); level++) {
    SolverSlot &slot = solver_for_level(int(level));
    if (!slot.solver) continue;
    std::vector<AigEdge> latches(visible[level].begin(), visible[level].end());
    std::sort(latches.begin(), latches.end(), edge_id_less);
    for (AigEdge v : latches) {
      AigEdge t = transition_edge(v);
      if (slot.encoder->literal(t) != 0) continue;
      slot_lit(slot, model.primed(v));
      slot.solver->lits.assign(1, slot_lit(slot, t));
      slot.solver->add_clause(slot.solver->lits);
    }
  }
}

void AbsIC3::next_cube(const Cube &c, Cube &out, int level) {
  if (concrete) return IC3::next_cube(c, out, level);
  out.clear();
  const std::unordered_set<AigEdge> &vis = visible[size_t(std::max(level, 0))];
  for (AigEdge l : c) {
    AigEdge v = aig_regular(l);
    if (vis.count(v)) {
      AigEdge p = model.primed(v);
      out.push_back(aig_is_neg(l) ? aig_not(p) : p);
    } else {
      out.push_back(model.aig().aig_true());
    }
  }
}

bool AbsIC3::is_counterexample(ObligationQueue &q) {
  if (concrete) return IC3::is_counterexample(q);
  const ProofObligation *top = q.top();
  if (top->level != 0) return false;
  uint64_t n = 1;
  for (const ProofObligation *o = top->parent; o; o = o->parent) n++;
  if (n > depth + 1) {
    q = ObligationQueue();
    return false;
  }
  if (refine(*top)) {
    q = ObligationQueue();
    return false;
  }
  return true;
}

// A spurious path must change what the abstract search sees, or the search
// finds it again and the prover loops: either a latch becomes visible
// somewhere, or (the check by a concrete IC3) lemmas are copied back into the
// frames. When a check names nothing new, the abstraction is dropped and the
// search goes on as plain IC3 (drop_abstraction), which decides the property
// by itself. So it is once more than an eighth of the latches are visible at
// the frontier: the abstraction then no longer pays for itself, since its
// lemmas, found over a weaker transition relation, are weaker and many more
// than the concrete search needs (pdtviseisenberg0: five refinements made 26
// of 30 latches visible, and the abstract search then needed 20 s and 5,600
// lemmas where IC3 needs 0.4 s and 234; exit.5 took 23 s with the abstraction
// kept up to a quarter of its latches, 6 s up to an eighth, IC3 alone 5.7 s).
bool AbsIC3::refine(const ProofObligation &q) {
  ScopedTimer t(refinement_time);
  num_refinements++;
  const uint64_t before = knowledge();
  bool spurious = options.aic3_ref_bmc ? refine_with_bmc(q) : refine_with_ic3();
  if (spurious && (knowledge() == before || 8 * visible.back().size() > model.latches().size()))
    drop_abstraction();
  else if (spurious)
    enforce_visible();
  return spurious;
}

uint64_t AbsIC3::knowledge() const {
  uint64_t n = 0;
  for (const auto &v : visible) n += v.size();
  for (const Frame &f : frames) n += f.size();
  return n;
}

void AbsIC3::make_visible(AigEdge latch, size_t from_level) {
  for (size_t j = from_level; j < visible.size(); j++) visible[j].insert(latch);
}

AigEdge AbsIC3::frame_formula(const std::vector<Frame> &fr, int from, bool primed) {
  AigManager &a = model.aig();
  AigEdge r = a.aig_true();
  if (from == 0) {
    for (AigEdge l : model.latches()) r = a.make_and(r, model.init_equiv(l));
    return r;
  }
  if (from < 0) return r;
  for (size_t i = size_t(from); i < fr.size(); i++)
    for (const FrameCube &c : fr[i]) {
      if (!c.active) continue;
      AigEdge cube = a.aig_true();
      for (AigEdge l : c.lits) {
        AigEdge v = primed ? model.primed(aig_regular(l)) : aig_regular(l);
        cube = a.make_and(cube, aig_is_neg(l) ? aig_not(v) : v);
      }
      r = a.make_and(r, aig_not(cube));
    }
  return r;
}

// Unrolls the abstract path with the transitions of the path guarded per
// latch and step, and makes the path concrete from its end backwards: the
// first infeasible suffix names the latches to make visible.
bool AbsIC3::refine_with_bmc(const ProofObligation &q) {
  std::unique_ptr<SatSolver> s(solver_factory->make_solver(false));
  if (!s) throw Prover::error("no SAT solver available for `" + options.solver + "'");
  const std::vector<AigEdge> latches = model.latches();
  const std::vector<AigEdge> &inputs = model.inputs();
  std::unordered_map<AigEdge, int32_t> var_of;
  std::vector<std::vector<int32_t>> latch_lits(1), input_lits(1);
  auto frozen = [&]() {
    int32_t v = s->new_var();
    s->set_frozen(v, true);
    return v;
  };
  for (AigEdge l : latches) {
    var_of[l] = frozen();
    latch_lits[0].push_back(var_of[l]);
  }
  for (AigEdge i : inputs) {
    var_of[i] = frozen();
    input_lits[0].push_back(var_of[i]);
  }
  std::vector<AigEdge> trans;
  for (AigEdge l : latches) trans.push_back(transition_edge(l));
  int n = 1;
  for (const ProofObligation *o = q.parent; o; o = o->parent) n++;
  const int steps = n + options.ic3_unroll - 1;
  // The cubes of the abstract path, from the initial one (step 0) to the bad
  // cube (step n - 1).
  std::vector<const Cube *> path;
  for (const ProofObligation *o = &q; o; o = o->parent) path.push_back(o->cube);
  const AigEdge constraints = model.constraints();
  const bool has_c = constraints != model.aig().aig_true();
  std::vector<int32_t> act;
  // bad_at[t]: the property fails at step t.
  std::vector<int32_t> bad_at;
  auto bound_encoder = [&]() {
    auto e = std::make_unique<CnfEncoder>(&model.aig(), s.get(), options.cnf_algo == 1, true);
    e->memo = &refine_memo;
    for (auto &kv : var_of) e->set_literal(kv.first, kv.second);
    return e;
  };
  auto unit = [&](int32_t l) {
    s->lits.assign(1, l);
    s->add_clause(s->lits);
  };
  for (int t = 0; t < steps; t++) {
    auto e = bound_encoder();
    unit(e->encode(frame_formula(frames, t, false)));
    if (has_c) unit(e->encode(constraints));
    // The path's states lie in its cubes. Without them the check is a BMC of
    // the whole depth from the initial states, as hard as the property
    // itself on the larger models (cal87: one refinement ran for a minute);
    // with them most latches of every step are fixed. A concrete path
    // through the cubes is still a counterexample, and a spurious one names
    // the transitions that leave the cubes.
    if (t < n)
      for (AigEdge l : *path[size_t(t)]) unit(e->encode(l));
    // The states of the path before its last lie in frames below the
    // frontier, which exclude the bad states: only the last state of the
    // path and the steps after it may fail.
    if (t >= n - 1) bad_at.push_back(-e->encode(property_edge()));
    for (AigEdge tr : trans) {
      int32_t l = e->encode(tr);
      if (t < n - 1) {
        s->set_frozen(l < 0 ? -l : l, true);
        act.push_back(l);
      } else {
        unit(l);
      }
    }
    latch_lits.emplace_back();
    input_lits.emplace_back();
    for (AigEdge l : latches) {
      int32_t x = e->literal(model.primed(l));
      if (!x) x = frozen();
      var_of[l] = x < 0 ? -x : x;
      latch_lits.back().push_back(x);
    }
    for (AigEdge i : inputs) {
      var_of[i] = frozen();
      input_lits.back().push_back(var_of[i]);
    }
  }
  {
    auto e = bound_encoder();
    bad_at.push_back(-e->encode(property_edge()));
    if (has_c) unit(e->encode(constraints));
    if (steps < n)
      for (AigEdge l : *path[size_t(steps)]) unit(e->encode(l));
  }
  // The property may fail at any step, not only at the last. IC3's frontier
  // query assumes the property at the earlier steps of its unrolling, so a
  // bad cube it generalises holds states that fail at one of those steps
  // instead of the last: asking for a failure at the last step alone found
  // such an abstract path spurious for the wrong reason, with no latch to
  // blame, and the abstract search met the same path again and again.
  s->lits = bad_at;
  s->add_clause(s->lits);
  if (saved_sat_preproc) s->simplify();
  assumptions.clear();
  const size_t m = latches.size();
  bool sat = true;
  if (m == 0 || act.empty()) {
    sat = s->solve(assumptions);
  } else {
    for (size_t k = act.size(); k > 0;) {
      size_t from = k >= m ? k - m : 0;
      for (size_t i = k; i > from; i--) assumptions.push_back(act[i - 1]);
      k = from;
      sat = s->solve(assumptions);
      if (!sat || k == 0) break;
    }
  }
  if (sat) {
    cex_steps.clear();
    cex_ready = true;
    cex_loop = -1;
    // The trace ends at the first failure.
    int last = steps;
    for (int st = n - 1; st <= steps; st++)
      if (s->model_value(bad_at[size_t(st - (n - 1))]) == 2) {
        last = st;
        break;
      }
    for (int st = 0; st <= last; st++) {
      Cube step;
      auto put = [&](AigEdge v, int32_t l) {
        int mv = s->model_value(l);
        if (mv == 1) step.push_back(aig_not(v));
        if (mv == 2) step.push_back(v);
      };
      for (size_t i = 0; i < inputs.size(); i++) put(inputs[i], input_lits[size_t(st)][i]);
      for (size_t i = 0; i < m; i++) put(latches[i], latch_lits[size_t(st)][i]);
      std::sort(step.begin(), step.end(), edge_id_less);
      cex_steps.push_back(step);
    }
    return false;
  }
  IntSet confl;
  s->get_conflict(confl);
  for (size_t t = 0; t + 1 < size_t(n); t++)
    for (size_t i = 0; i < m; i++)
      if (confl.contains(-act[t * m + i])) make_visible(latches[i], t);
  return true;
}

// Checks the abstract counterexample with a concrete IC3 seeded with the
// abstract frames; on a proof, the latches needed for its new lemmas become
// visible and the lemmas are copied back.
bool AbsIC3::refine_with_ic3() {
  const std::vector<AigEdge> latches = model.latches();
  Options o = options;
  o.verbosity = 0;
  o.ic3_max_solvers = 1;
  o.ic3_klive_bmc = 0;
  // The same unrolled property as the abstract frontier: with a shorter one
  // the refining prover would never see the bad cubes the abstract search
  // keeps finding, and refinement would make no progress.
  o.ic3_unroll = options.ic3_unroll;
  RefIC3 ref(o, model, property);
  ref.gc_enabled = false;
  // For a liveness property the refining prover checks the abstract
  // prover's K-liveness signal over the abstract prover's own counter
  // latches. Counters of its own would make lemmas over latches that the
  // abstract frames know nothing of, and that are gone once it is: copied
  // back, such a lemma constrains a variable that is no longer a latch.
  if (is_live()) {
    ref.klive = klive;
    ref.klive_preset_ = true;
  }
  // The initial check of this prover left the last of its K unrolled steps
  // to the blocking of frontier cubes that meet the initial states (see
  // IC3::check_init); the refining prover, which makes no initial check of
  // its own, blocks under the same rule. Else it blocks such a cube as any
  // other, and the lemma copied back drops an initial state that fails at
  // exactly step K from every frame: a violated property is proved.
  ref.init_last_step_deferred = init_last_step_deferred;
  ref.initialize();
  for (size_t i = 0; i < frames.size(); i++) ref.add_frame();
  for (size_t lvl = 1; lvl < frames.size(); lvl++)
    for (const FrameCube &c : frames[lvl])
      if (c.active) ref.add_blocked_cube(c.lits, int(lvl));
  std::vector<size_t> counts;
  for (const Frame &f : ref.frames) counts.push_back(f.size());
  for (;;) {
    Cube c;
    if (!ref.get_bad_cube(c)) break;
    if (!ref.rec_block_cube(c, int(ref.depth))) {
      cex_steps.clear();
      cex_loop = ref.get_counterexample(cex_steps);
      cex_ready = true;
      return false;
    }
  }
  std::unique_ptr<SatSolver> s(solver_factory->make_solver(false));
  if (!s) throw Prover::error("no SAT solver available for `" + options.solver + "'");
  s->set_seed(options.seed);
  CnfEncoder enc(&model.aig(), s.get(), options.cnf_algo == 1, false);
  std::vector<int32_t> make_concrete;
  for (AigEdge l : latches) {
    for (AigEdge x : {l, model.primed(l)}) {
      int32_t v = enc.encode(x);
      s->set_frozen(v < 0 ? -v : v, true);
    }
    make_concrete.push_back(enc.encode(transition_edge(l)));
  }
  IntSet confl;
  for (size_t b = ref.frames.size(); b-- > 0;) {
    if (b >= counts.size() || ref.frames[b].size() <= counts[b]) continue;
    if (b > 0) {
      assumptions = make_concrete;
      assumptions.push_back(enc.encode(frame_formula(ref.frames, int(b) - 1, false)));
      assumptions.push_back(-enc.encode(frame_formula(ref.frames, int(b), true)));
      s->solve(assumptions);
      s->get_conflict(confl);
      for (size_t i = 0; i < latches.size(); i++)
        if (confl.contains(-make_concrete[i])) make_visible(latches[i], b - 1);
    }
    for (size_t k = counts[b]; k < ref.frames[b].size(); k++)
      if (ref.frames[b][k].active && b < frames.size()) add_blocked_cube(ref.frames[b][k].lits, int(b));
  }
  assumptions.clear();
  return true;
}

std::vector<std::pair<std::string, std::string>> AbsIC3::get_stats() {
  auto s = IC3::get_stats();
  auto mem = s.back();
  s.pop_back();
  uint64_t mn = visible.empty() ? 0 : visible.front().size(), mx = visible.empty() ? 0 : visible.back().size();
  double sum = 0;
  for (auto &v : visible) sum += double(v.size());
  uint64_t avg = visible.empty() ? 0 : uint64_t(std::ceil(sum / double(visible.size())));
  s.emplace_back("num_refinements", stat_text(num_refinements));
  s.emplace_back("refinement_time", stat_text(refinement_time));
  s.emplace_back("min_refinement_vars", stat_text(mn));
  s.emplace_back("max_refinement_vars", stat_text(mx));
  s.emplace_back("avg_refinement_vars", stat_text(avg));
  s.push_back(mem);
  return s;
}

}  // namespace ostrel
