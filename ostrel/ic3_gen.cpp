// Inductive generalisation of blocked cubes and K-liveness of the IC3 prover.
#include <algorithm>
#include <iostream>

#include "ostrel/ic3.h"
#include "ostrel/utils.h"

namespace ostrel {

// Marks are indexed by variable, so a literal and its negation share one, and the table grows on
// demand. A mark means that the literal must stay in the cube: iterative_generalize and mic set it
// after a failed drop, and join_with obeys it. A later call for a higher variable may resize the
// table, so a returned reference must not be held across calls.
uint8_t &IC3::var_mark(AigEdge l) {
  size_t v = size_t(aig_var(l));
  if (v >= var_marks.size()) var_marks.resize(v + 1, 0);
  return var_marks[v];
}

Cube IC3::literal_order(const Cube &c) {
  Cube order = c;
  if (options.ic3_indgen_order == 1) {
    auto act = [&](AigEdge e) {
      auto it = activity.find(aig_node(e));
      return it == activity.end() ? 0.0f : it->second;
    };
    // Least active literals come first and so are tried for removal first. A variable without an
    // entry counts as 0, and the stable sort keeps the cube's order among ties.
    std::stable_sort(order.begin(), order.end(), [&](AigEdge a, AigEdge b) { return act(a) < act(b); });
  } else if (options.ic3_indgen_order == 2) {
    const uint32_t n = uint32_t(order.size());
    for (uint32_t i = 0; i < n;) i += 1 + draw(n - i);
  }
  return order;
}

static bool contains(const Cube &c, AigEdge l) { return std::find(c.begin(), c.end(), l) != c.end(); }

// Keeps the order of the remaining literals, which matters because join_with walks its cubes as
// sorted sequences.
static Cube without(const Cube &c, AigEdge l) {
  Cube r;
  for (AigEdge e : c)
    if (e != l) r.push_back(e);
  return r;
}

// Both arguments are in and out: c shrinks to the generalised cube, and level may rise to the
// highest level at which it was found blocked.
void IC3::generalize_and_push(Cube &c, int &level) {
  {
    ScopedTimer t(generalize_and_push_time);
    if (options.ic3_indgen_mic)
      mic(c, level, 1);
    else
      iterative_generalize(c, level);
  }
  push_forward(c, level);
}

void IC3::push_forward(Cube &c, int &level) {
  // The last level tried is depth - 1. With depth 5 and level 2, levels 3 and 4 are tried if each
  // attempt succeeds by one level; the loop then stops because 4 + 1 is not below 5.
  while (uint64_t(level) + 1 < depth) {
    Cube res;
    int lvl = 0;
    if (!try_blocking(c, level + 1, &res, &lvl, false, nullptr, true)) break;
    if (verbosity > 1)
      std::cout << "pushed forward from size " << c.size() << " at depth " << level << " to size " << res.size()
                << " at depth " << lvl << std::endl;
    c = res;
    level = lvl;
  }
}

void IC3::iterative_generalize(Cube &c, int &level) {
  // A snapshot: c shrinks during the loop, and a success may remove more than the literal tried,
  // hence the contains test on each candidate.
  Cube order = literal_order(c);
  const size_t n = order.size();
  const int max = options.ic3_indgen_iter_max > 0 ? options.ic3_indgen_iter_max : -1;
  int successes = 0;
  size_t start = 0;
  bool progress = true;
  while (progress) {
    progress = false;
    if (c.size() < 2 || (max > 0 && successes >= max) || n == 0) break;
    for (size_t j = 0; j < n; j++) {
      size_t pos = (start + j) % n;
      AigEdge l = order[pos];
      if (var_mark(l) || !contains(c, l)) continue;
      Cube cand = without(c, l);
      // Dropping literals only adds states, so once a candidate meets the initial states, every
      // smaller cube without this literal does too. The mark is therefore final for this pass.
      if (intersects_init(cand)) {
        var_mark(l) = 1;
        continue;
      }
      Cube res;
      int lvl = 0;
      if (try_blocking(cand, level, &res, &lvl, false, nullptr, true)) {
        c = res;
        level = lvl;
        successes++;
        // The next scan resumes after the dropped literal and wraps around. With four literals and
        // a success at position 1, the positions are visited as 2, 3, 0, 1.
        start = pos + 1;
        progress = true;
        break;
      }
      // A literal that could not be dropped is kept: asking again after
      // each later success made the pass quadratic in the cube size, and
      // the smaller cube rarely lets it go.
      var_mark(l) = 1;
    }
  }
  // The marks outlive the call, so they are cleared here; a leftover one would forbid dropping
  // that variable from the next cube.
  for (AigEdge l : order) var_mark(l) = 0;
}

// Keeps the literals of c that also occur in the full state s; answers false
// when a required literal would be dropped.
bool IC3::join_with(Cube &c, const Cube &s) {
  // Works as a merge, so both cubes must be sorted by id. With c = {a, b, d} and s = {a, not b,
  // d}, c becomes {a, d}; if b is marked the answer is false. On false, c is left unchanged.
  Cube kept;
  size_t j = 0;
  for (AigEdge l : c) {
    while (j < s.size() && aig_id(s[j]) < aig_id(l)) j++;
    if (j < s.size() && s[j] == l) {
      kept.push_back(l);
      j++;
    } else {
      if (var_mark(l)) return false;
    }
  }
  // Each true answer thus removes at least one literal, which is what makes the retry loops of
  // down and ctg_down end.
  if (kept.size() == c.size()) return false;  // no progress (predecessor inside c)
  c = kept;
  return true;
}

bool IC3::down(Cube &c, int level) {
  for (;;) {
    check_interrupt();
    // Tested in every round, because each join enlarges the set of states the cube covers and may
    // bring in an initial one.
    if (intersects_init(c)) return false;
    Cube res, inputs;
    int lvl = 0;
    if (try_blocking(c, level, &res, &lvl, true, nullptr, false)) {
      c = res;
      return true;
    }
    // res holds the predecessor state (full assignment, sorted).
    if (!join_with(c, res)) return false;
  }
}

// Like down, but a predecessor that defeats the query may itself be blocked one level lower, after
// which the same cube is asked again. Only when that fails is c joined with the predecessor. d
// bounds the recursion: mic called at depth 1 runs a nested mic at depth 2, where a failed query
// gives up at once.
bool IC3::ctg_down(Cube &c, int &level, int d) {
  int ctgs = 0;
  for (;;) {
    if (intersects_init(c)) return false;
    bool gen = ctgs < 3 && d <= 1 && level > 0;
    Cube res;
    int lvl = 0;
    if (try_blocking(c, level, &res, &lvl, true, nullptr, gen)) {
      c = res;
      level = lvl;
      return true;
    }
    if (d > 1) return false;
    Cube t = res;
    if (ctgs < 3 && level > 1) {
      bool handled = false;
      {
        ScopedTimer timer(ctg_time);
        // A predecessor that meets the initial states is reachable and can't be blocked, so only
        // the join remains for it.
        if (!intersects_init(t)) {
          Cube tr;
          int tl = 0;
          if (try_blocking(t, level - 1, &tr, &tl, false, nullptr, true)) {
            ctgs++;
            num_added_ctgs++;
            push_forward(tr, tl);
            mic(tr, tl, d + 1);
            add_blocked_cube(tr, tl);
            handled = true;
          }
        }
      }
      if (handled) continue;
    }
    // The predecessor may arrive reduced and in another order, while join_with needs it sorted.
    if (!std::is_sorted(t.begin(), t.end(), edge_id_less)) std::sort(t.begin(), t.end(), edge_id_less);
    if (!join_with(c, t)) return false;
    // The cube has changed, so it gets a new allowance of three blocked predecessors.
    ctgs = 0;
  }
}

void IC3::mic(Cube &c, int &level, int d) {
  mic_up(c, level);
  Cube order = literal_order(c);
  size_t i = 0;
  int fails = 0;
  const int limit = options.ic3_indgen_mic_down;
  // A cube of one literal is left alone, so the result never becomes empty. After a successful
  // drop i stays put, and the contains test then skips the literal that has gone.
  while (c.size() >= 2 && i < order.size()) {
    AigEdge l = order[i];
    if (!contains(c, l)) {
      i++;
      continue;
    }
    Cube cand = without(c, l);
    num_mic_down_calls++;
    int lvl = level;
    bool ok = options.ic3_indgen_mic_ctg ? ctg_down(cand, lvl, d) : down(cand, level);
    if (ok) {
      num_mic_down_good++;
      c = cand;
      if (options.ic3_indgen_mic_ctg) level = lvl;
      mic_up(c, level);
      fails = 0;
    } else {
      var_mark(l) = 1;
      fails++;
      i++;
      // Counts failures in a row, since a success resets fails to 0. A limit of 0 or less never
      // aborts.
      if (limit > 0 && fails == limit) {
        num_mic_abort++;
        break;
      }
    }
  }
  for (AigEdge l : order) var_mark(l) = 0;
}

// Works upwards instead of dropping literals: it starts from a small part of c that still excludes
// the initial states, then adds literals of c through up_step until a round adds none. Expects c
// itself to be disjoint from the initial states.
void IC3::mic_up(Cube &c, int level) {
  if (options.ic3_indgen_mic_up == 0 || c.size() < size_t(options.ic3_indgen_mic_up)) return;
  num_mic_up_calls++;
  ScopedTimer t(mic_up_time);
  SolverSlot &init = solvers[0];
  // A small subset of c that still excludes the initial states.
  Cube base, lits = c, encoded = c, sub;
  assumptions.clear();
  split_minimal_subset(init, base, lits, encoded, sub);
  std::sort(sub.begin(), sub.end(), edge_id_less);
  Cube out;
  for (int guard = 0; guard < 64; guard++) {
    up_step(sub, c, level, out);
    // up_step starts out as a copy of sub and only appends to it, so equal sizes mean equal cubes.
    if (out.size() == sub.size()) break;
    sub = out;
  }
  if (out.size() < c.size()) num_mic_up_good++;
  if (!out.empty()) {
    std::sort(out.begin(), out.end(), edge_id_less);
    c = out;
  }
}

void IC3::up_step(const Cube &sub, const Cube &c, int level, Cube &out) {
  SolverSlot &slot = solver_for_level(level - 1);
  relative_to(slot, level - 1);
  // The clause built from sub lasts until end_temporary, so both the query and the split below see
  // it. If the query is unsatisfiable, out remains sub and the loop of mic_up ends.
  slot.solver->begin_temporary();
  add_cube_clause(slot, sub, 0);
  slot.num_temp_clauses++;
  out = sub;
  std::sort(out.begin(), out.end(), edge_id_less);
  Cube next;
  next_cube(sub, next, level - 1);
  for (AigEdge e : next) assumptions.push_back(slot_lit(slot, e));
  if (solve(slot, false)) {
    Cube diff;
    for (AigEdge e : c)
      if (!contains(sub, e)) diff.push_back(e);
    Cube diff_next;
    next_cube(diff, diff_next, level - 1);
    relative_to(slot, level - 1);
    Cube base;
    split_minimal_subset(slot, base, diff, diff_next, out);
  }
  slot.solver->end_temporary();
}

// lits[i] is reported, encoded[i] (an edge of the slot's model) is assumed.
void IC3::split_minimal_subset(SolverSlot &slot, Cube &base, Cube &lits, Cube &encoded, Cube &out) {
  // Divide and conquer. Assumes that the current assumptions, base and encoded are unsatisfiable
  // together, and appends to out a part of lits that keeps them so. If one half suffices, the
  // other is discarded; otherwise each half is reduced while the other is held. For {p, q, r, s}
  // with only p and s needed, the halves are {p, r} and {q, s}; both fail alone, the second yields
  // s, then the first yields p. The result {s, p} is unsorted, so callers must sort it.
  if (lits.empty()) return;
  // Assumptions below entry belong to the caller and stay in place; everything above is cut back
  // before each query and on return.
  const size_t entry = assumptions.size();
  // Kept without a query, so a single literal is reported even if base alone would already be
  // unsatisfiable.
  if (lits.size() == 1) {
    out.push_back(lits[0]);
    return;
  }
  Cube la, lb, ea, eb;
  for (size_t i = 0; i < lits.size(); i++) {
    (i % 2 == 0 ? la : lb).push_back(lits[i]);
    (i % 2 == 0 ? ea : eb).push_back(encoded[i]);
  }
  auto assume = [&](const Cube &enc) {
    for (AigEdge e : enc) assumptions.push_back(slot_lit(slot, e));
  };
  auto reduce = [&](Cube &l, Cube &e, Cube &bse) {
    if (!options.ic3_indgen_core) return;
    // The conflict holds negated assumptions. It must be read right after the unsatisfiable
    // answer, and literals absent from it played no part in the refutation.
    conflict.clear();
    slot.solver->get_conflict(conflict);
    Cube nl, ne;
    for (size_t i = 0; i < l.size(); i++)
      if (conflict.contains(-slot_lit(slot, e[i]))) {
        nl.push_back(l[i]);
        ne.push_back(e[i]);
      }
    l = nl;
    e = ne;
    Cube nb;
    for (AigEdge b : bse)
      if (conflict.contains(-slot_lit(slot, b))) nb.push_back(b);
    bse = nb;
  };
  assumptions.resize(entry);
  assume(base);
  assume(eb);
  if (!solve(slot, false)) {
    reduce(lb, eb, base);
    assumptions.resize(entry);
    if (!lb.empty()) split_minimal_subset(slot, base, lb, eb, out);
    assumptions.resize(entry);
    return;
  }
  assumptions.resize(entry);
  assume(base);
  assume(ea);
  if (!solve(slot, false)) {
    reduce(la, ea, base);
    assumptions.resize(entry);
    if (!la.empty()) split_minimal_subset(slot, base, la, ea, out);
    assumptions.resize(entry);
    return;
  }
  assumptions.resize(entry);
  Cube base_a = base;
  base_a.insert(base_a.end(), ea.begin(), ea.end());
  // out may already hold literals from earlier calls; only those appended from here on come from
  // B.
  size_t before = out.size();
  split_minimal_subset(slot, base_a, lb, eb, out);
  Cube base_b = base;
  // The needed part of B, in its encoded form.
  for (size_t k = before; k < out.size(); k++)
    for (size_t i = 0; i < lb.size(); i++)
      if (lb[i] == out[k]) base_b.push_back(eb[i]);
  assumptions.resize(entry);
  split_minimal_subset(slot, base_b, la, ea, out);
  assumptions.resize(entry);
}

// Linear counterpart of the split: one query per literal of b, with a assumed throughout. A
// literal is kept if the query without it is satisfiable. For b = {x, y, z} with only y needed,
// {y, z} is unsatisfiable and drops x, {z} is satisfiable and keeps y, {y} is unsatisfiable and
// drops z. b_out[i] is what gets reported for b[i].
void IC3::minimal_subset(SolverSlot &slot, const Cube &a, const Cube &b, const Cube &b_out, Cube &out) {
  assumptions.clear();
  for (AigEdge e : a) assumptions.push_back(slot_lit(slot, e));
  for (size_t i = 0; i < b.size(); i++) {
    size_t keep = assumptions.size();
    for (size_t j = i + 1; j < b.size(); j++) assumptions.push_back(slot_lit(slot, b[j]));
    bool sat = solve(slot, false);
    assumptions.resize(keep);
    if (sat) {
      assumptions.push_back(slot_lit(slot, b[i]));
      out.push_back(b_out[i]);
    }
  }
}

// ---------------------------------------------------------------------------
// K-liveness

AigEdge IC3::klive_extend(Model &m) {
  klive.k++;
  AigManager &aig = m.aig();
  AigEdge v = aig.make_var(m.next_var_id++);
  // The latch starts true and falls for good one step after the old signal is first false. The new
  // signal is the old one or v, so it absorbs that first failure: if the old signal is false at
  // steps 2 and 5, the new one is false only at 5. The next function must be built before
  // klive.signal is replaced.
  m.add_latch(v, aig.aig_true(), aig.make_and(klive.signal, v));
  klive.signal = aig_not(aig.make_and(aig_not(klive.signal), aig_not(v)));
  return v;
}

bool IC3::klive_bmc_check() {
  if (!options.ic3_klive_bmc || !klive_bmc) return false;
  // The bounded check catches up with the depth IC3 has reached, counting the unrolled steps of
  // the frontier, and keeps its progress between calls.
  const int bound = int(depth) + options.ic3_unroll;
  while (bound > klive_bmc->depth) {
    check_interrupt();
    if (klive_bmc->check_next_bound() == 0) {
      cex_steps.clear();
      cex_loop = klive_bmc->get_counterexample(cex_steps);
      cex_ready = true;
      return true;
    }
  }
  return false;
}

// Answers 0 when a lasso was found, -1 when the counter has reached its limit, and 1 when the
// model was extended and the search can go on with the existing frames.
int IC3::klive_step() {
  if (klive_bmc_check()) {
    if (verbosity > 1) std::cout << "found lasso-shape cex for liveness property " << property << std::endl;
    return 0;
  }
  cex_ready = false;
  if (options.ic3_klive_max > 0 && klive.k >= uint32_t(options.ic3_klive_max)) {
    if (verbosity > 1)
      std::cout << "reached bound on k counter for liveness property " << property << ": " << klive.k << std::endl;
    return -1;
  }
  if (verbosity > 1)
    std::cout << "extending k counter for liveness property " << property << " to " << klive.k << std::endl;
  AigEdge v = klive_extend(model);
  for (size_t u = 0; u < solvers.size(); u++) {
    SolverSlot &s = solvers[u];
    if (s.pending) continue;  // built later from the extended model
    int32_t lv = slot_lit(s, v);
    // The variable is frozen because later clauses and assumptions will mention it; the sign is
    // stripped since freezing concerns variables.
    s.solver->set_frozen(lv < 0 ? -lv : lv, true);
    bool frame_slot = u != 0 && u + 1 != solvers.size();
    if (frame_slot) {
      int32_t nx = slot_lit(s, model.get_next(v));
      s.solver->set_frozen(nx < 0 ? -nx : nx, true);
    }
    // Slots that contain level 0 need the new latch's initial value. Slot 0 takes it
    // unconditionally, the others only under their first activation literal. The last slot is
    // skipped because it is rebuilt below.
    if (s.first_level == 0 && u + 1 != solvers.size()) {
      auto &lits = s.solver->lits;
      lits.clear();
      lits.push_back(slot_lit(s, model.latch_init_formula(v)));
      if (u != 0) lits.push_back(-s.act_lits[0]);
      s.solver->add_clause(lits);
    }
  }
  // The frontier encodes the property, whose signal has just changed, so it is built anew and
  // given the lemmas of the last frame again.
  build_frontier_slot(solvers.back());
  add_frame_clauses(solvers.back(), frames.back(), solvers.back().act_lits[0]);
  solvers.back().encoder->clear_cache();
  return 1;
}

}  // namespace ostrel
