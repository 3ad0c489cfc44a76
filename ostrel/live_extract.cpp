/*
 * Rewrites a property so that it can be violated only while a guess that certain signals have
 * settled still stands. The search uses one solver over two adjacent frames, with the model's
 * constraint but no initial-state clause, so what it learns holds for steps from any state.
 * find_monotonic moves signals from K to M and find_constant from M to N; the clauses both leave
 * in the solver let later rounds find more. run then hands the resulting conjunction to
 * add_stabilizing_constraint, which builds the monitor into the model.
 */
#include "ostrel/live_extract.h"

#include <algorithm>
#include <iostream>

namespace ostrel {

LiveExtract::LiveExtract(const Options &o, Model &m)
    : options(o), model(&m), unroller(std::make_unique<Unroller>(m, true)) {
  candidates = m.latches();
  if (options.simpl_live_extract > 1) {
    const AigManager &aig = m.aig();
    aig.for_each_node([&](AigNode *n) {
      if (n->right) candidates.push_back(AigEdge(n));
    });
  }
  // The cut comes before the sort, so latches are kept ahead of gates: with 10 latches and a
  // maximum of 12, two gates remain. 0 sets no limit.
  if (options.simpl_live_extract_max > 0 && size_t(options.simpl_live_extract_max) < candidates.size())
    candidates.resize(size_t(options.simpl_live_extract_max));
  std::sort(candidates.begin(), candidates.end(), edge_id_less);
}

LiveExtract::~LiveExtract() {
  candidates.clear();
  // The encoder holds raw pointers to the solver and to the unroller's AIG, so it goes before
  // both.
  cnf.reset();
  solver.reset();
  unroller.reset();
}

void LiveExtract::run(uint32_t p) { add_stabilizing_constraint(p, find_stabilizing(p)); }

// Literals are stored for the uncomplemented edge, so callers negate them for a complemented one.
// The reference is lost when a later call grows the vector.
std::pair<int32_t, int32_t> &LiveExtract::frames_of(AigEdge e) {
  const uint64_t id = aig_id(e);
  if (id >= frame_literals.size()) frame_literals.resize(id + 1, {0, 0});
  return frame_literals[id];
}

AigEdge LiveExtract::find_stabilizing(uint32_t p) {
  cnf.reset();
  solver.reset();
  if (options.verbosity > 0)
    std::cout << "liveextract: searching for stabilizing constraints for property " << p << std::endl;
  AigManager &aig = model->aig();
  const AigEdge m = model->properties()[p].edge;
  SatSolverFactory *factory = get_sat_solver_factory(options.solver);
  if (!factory) throw Options::error("unknown solver `" + options.solver + "'");
  solver.reset(factory->make_solver(false));
  if (!solver) throw Options::error("no SAT solver available for `" + options.solver + "'");
  cnf = std::make_unique<CnfEncoder>(&unroller->target(), solver.get(), false, false);
  const AigEdge c = model->get_constraint();
  if (c != aig.aig_true()) {
    solver->add_clause({cnf->encode(unroller->unroll(c, 0))});
    solver->add_clause({cnf->encode(unroller->unroll(c, 1))});
  }
  std::vector<AigEdge> K = candidates, M, N;
  // The solver is new for this property, so literals from an earlier search must not survive.
  frame_literals.assign(aig.next_id(), {0, 0});
  for (AigEdge g : K) frames_of(g) = {cnf->encode(unroller->unroll(g, 0)), cnf->encode(unroller->unroll(g, 1))};
  for (int iteration = 0;; iteration++) {
    if (options.verbosity > 0)
      std::cout << "liveextract: iter " << iteration << ", candidates: " << K.size() << ", monotonic: " << M.size()
                << ", constant: " << N.size() << std::endl;
    bool found = false;
    // Both polarities are repeated until neither finds anything, because fixing one signal between
    // the frames can make another monotonic.
    for (;;) {
      bool a = find_monotonic(K, M, false);
      bool b = find_monotonic(K, M, true);
      if (!a && !b) break;
      found = true;
    }
    if (!found || !find_constant(m, M, N)) break;
  }
  if (options.verbosity > 0)
    std::cout << "liveextract: found " << M.size() << " monotonic and " << N.size() << " constant signals"
              << std::endl;
  std::sort(M.begin(), M.end(), edge_id_less);
  std::sort(N.begin(), N.end(), edge_id_less);
  AigEdge C = aig.aig_true();
  int mono = 0, cons = 0;
  for (AigEdge g : M) {
    // Gates in M helped the search through their clauses but add nothing to C.
    if (!model->is_latch(aig_regular(g))) continue;
    // The latch keeps its value: I <-> X.
    const AigEdge I = g, X = model->get_next(aig_regular(g)) ^ (g & 1);
    AigEdge n = aig.make_and(aig_not(I), aig_not(X));
    AigEdge q = aig.make_and(I, X);
    C = aig.make_and(C, aig_not(aig.make_and(aig_not(q), aig_not(n))));
    mono++;
  }
  for (AigEdge g : N) {
    if (options.simpl_live_extract <= 2 && !model->is_latch(aig_regular(g))) continue;
    C = aig.make_and(C, g);
    cons++;
  }
  if (options.verbosity > 0)
    std::cout << "liveextract: added " << mono + cons << " stabilizing constraints (" << mono << " monotonic, "
              << cons << " constant)" << std::endl;
  return C;
}

// Signals that cannot fall: true at frame 0 and false at frame 1 is impossible.
bool LiveExtract::find_monotonic(std::vector<AigEdge> &K, std::vector<AigEdge> &M, bool positive) {
  bool moved = false;
  assumptions.resize(2);
  auto lits = [&](AigEdge w) {
    std::pair<int32_t, int32_t> f = frames_of(w);
    return (w & 1) ? std::make_pair(-f.first, -f.second) : f;
  };
  size_t f = 0;
  while (f < K.size()) {
    if (options.verbosity > 1)
      std::cout << "liveextract: find_monotonic[" << f << "]: " << K.size() - f << std::endl;
    // With positive false, g is the complement, so a signal that cannot rise is found as one that
    // cannot fall.
    const AigEdge g = aig_regular(K[f]) ^ (positive ? 0 : 1);
    auto [l, n] = lits(g);
    assumptions[0] = l;
    assumptions[1] = -n;
    solver->set_random_polarity(true);
    bool sat = solver->solve(assumptions);
    solver->set_random_polarity(false);
    if (sat) {
      // Every later candidate that also falls in this model is no candidate
      // for this polarity either: move it before f, out of the way.
      for (size_t i = f + 1; i < K.size(); i++) {
        auto [x, y] = lits(aig_regular(K[i]) ^ (positive ? 0 : 1));
        if (solver->model_value(x) == 2 && solver->model_value(y) == 1) {
          // With f = 0 and K[3] falling too, f becomes 1 and K[1] and K[3] trade places. What
          // lands at i was already examined, and the f++ after the loop steps past both fallen
          // signals.
          f++;
          std::swap(K[i], K[f]);
        }
      }
      f++;
    } else {
      M.push_back(g);
      // From now on g keeps its value between the frames.
      solver->add_clause({-l, n});
      solver->add_clause({l, -n});
      // f stays, since the candidate moved in from the end is still untested.
      K[f] = K.back();
      K.pop_back();
      moved = true;
    }
  }
  return moved;
}

// Monotonic signals whose value is forced while the property fails.
bool LiveExtract::find_constant(AigEdge m, std::vector<AigEdge> &M, std::vector<AigEdge> &N) {
  bool moved = false;
  assumptions.assign({-cnf->encode(unroller->unroll(m, 0)), 0});
  size_t i = 0;
  while (i < M.size()) {
    AigEdge d = aig_regular(M[i]);
    bool tried = false, forced = false;
    int32_t l = 0;
    for (;;) {
      l = frames_of(d).first;
      if (d & 1) l = -l;
      assumptions[1] = l;
      // Unsatisfiable means d is false wherever the property's edge is false, so its complement
      // goes to N. The loop of a counterexample passes such a state and a monotonic signal does
      // not change on a loop, so the value holds all along it.
      if (!solver->solve(assumptions)) {
        forced = true;
        break;
      }
      if (tried) break;
      d = aig_not(aig_regular(M[i]));
      tried = true;
    }
    if (forced) {
      N.push_back(aig_not(d));
      solver->add_clause({-l});
      M[i] = M.back();
      M.pop_back();
      moved = true;
    } else {
      i++;
    }
  }
  return moved;
}

void LiveExtract::add_stabilizing_constraint(uint32_t p, AigEdge C) {
  AigManager &aig = model->aig();
  if (C == aig.aig_true()) return;
  const AigEdge q = aig.make_var(model->next_var_id++);  // the guess: C holds from now on
  const AigEdge s = aig.make_var(model->next_var_id++);  // the guess was made earlier
  const AigEdge h = aig.make_var(model->next_var_id++);  // C has held since the guess
  const AigEdge o = aig_not(aig.make_and(aig_not(s), aig_not(q)));
  // g drops when C fails after the guess, and h follows one step later. With q first set at step 3
  // and C false at step 5, h is true through step 5 and false from step 6 on, after which the
  // rewritten property can no longer fail.
  const AigEdge g = aig.make_and(h, aig_not(aig.make_and(o, aig_not(C))));
  model->add_input(q);
  model->add_latch(s, aig.aig_false(), o);
  model->add_latch(h, aig.aig_true(), g);
  const AigEdge a = aig.make_and(h, o);
  const AigEdge e = model->properties()[p].edge;
  model->set_property_edge(p, aig_not(aig.make_and(a, aig_not(e))));
}

}  // namespace ostrel
