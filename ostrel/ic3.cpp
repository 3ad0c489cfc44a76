#include "ostrel/ic3.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <stdexcept>

#include "ostrel/tsim.h"
#include "ostrel/utils.h"

namespace ostrel {


IC3::IC3(const Options &opts, Model &m, int32_t prop)
    : options(opts), model(m), property(prop), rng_state(uint32_t(opts.seed)), unroller(m, false),
      verbosity(opts.verbosity) {}

IC3::~IC3() {
  for (SolverSlot &s : solvers) {
    s.encoder.reset();
    s.solver.reset();
  }
  constraint_slot.encoder.reset();
  constraint_slot.solver.reset();
}

void IC3::check_interrupt() {
  if (interrupted()) throw Interrupted{};
}

AigEdge IC3::property_edge() const {
  return is_live() ? klive.signal : model.properties()[size_t(property)].edge;
}

bool IC3::is_live() const { return model.properties()[size_t(property)].kind == 1; }

int32_t IC3::slot_lit(SolverSlot &slot, AigEdge e) { return slot.encoder->encode(e); }
int32_t IC3::slot_lookup(SolverSlot &slot, AigEdge e) {
  int32_t l = slot.encoder->lookup(e);
  return l ? l : slot.encoder->encode(e);
}

uint32_t IC3::draw(uint32_t m) {
  rng_state = (rng_state * 0x5DEECE66DULL + 0xB) & 0xFFFDFFFFFFFFFFFFULL;
  return uint32_t(uint32_t(rng_state >> 16) % m);
}

// ---------------------------------------------------------------------------
// Solver slots

void IC3::new_slot_solver(SolverSlot &slot) {
  slot.encoder.reset();
  slot.solver.reset();
  slot.act_lits.clear();
  slot.solver.reset(solver_factory->make_solver(false));
  if (!slot.solver) throw Options::error("no SAT solver available for `" + options.solver + "'");
  slot.solver->set_seed(options.seed);
  slot.encoder = std::make_unique<CnfEncoder>(&model.aig(), slot.solver.get(), options.cnf_algo == 1, false);
  slot.num_temp_clauses = 0;
  slot.num_queries = 0;
  slot.simplify_due = false;
}

void IC3::freeze_latches(SolverSlot &slot) {
  for (AigEdge l : model.latches()) {
    int32_t v = slot_lit(slot, l);
    slot.solver->set_frozen(v < 0 ? -v : v, true);
  }
}

void IC3::freeze_inputs(SolverSlot &slot) {
  for (AigEdge i : model.inputs()) {
    int32_t v = slot_lit(slot, i);
    slot.solver->set_frozen(v < 0 ? -v : v, true);
  }
}

void IC3::freeze_next_functions(SolverSlot &slot, int32_t act) {
  ScopedTimer t(clausify_time);
  if (act) slot.solver->set_frozen(act < 0 ? -act : act, true);
  for (AigEdge l : model.latches()) {
    int32_t v = slot_lit(slot, model.get_next(l));
    slot.solver->set_frozen(v < 0 ? -v : v, true);
  }
  if (is_live()) {
    int32_t v = slot_lit(slot, klive.signal);
    slot.solver->set_frozen(v < 0 ? -v : v, true);
  }
}

void IC3::assert_constraints(SolverSlot &slot, int n, Unroller *u) {
  AigEdge c = model.get_constraint();
  if (c == model.aig().aig_true()) return;
  Unroller &un = u ? *u : unroller;
  for (int t = 0; t <= n; t++) {
    slot.solver->lits.assign({slot_lit(slot, un.unroll(c, t))});
    slot.solver->add_clause(slot.solver->lits);
  }
}

int32_t IC3::encode_property(SolverSlot &slot, Unroller &u, int t, bool assert_earlier) {
  ScopedTimer timer(clausify_time);
  AigEdge e = property_edge();
  if (t > 0 && assert_earlier && options.ic3_relind) {
    for (int s = 0; s < t; s++) {
      int32_t l = slot_lit(slot, u.unroll(e, s));
      slot.solver->set_frozen(l < 0 ? -l : l, true);
      slot.solver->lits.assign({l});
      slot.solver->add_clause(slot.solver->lits);
    }
  }
  int32_t l = slot_lit(slot, u.unroll(e, t));
  slot.solver->set_frozen(l < 0 ? -l : l, true);
  return l;
}

void IC3::add_init_clauses(SolverSlot &slot, int32_t act) {
  ScopedTimer t(clausify_time);
  if (act) slot.solver->set_frozen(act < 0 ? -act : act, true);
  for (AigEdge l : model.latches()) {
    auto &lits = slot.solver->lits;
    int32_t x = slot_lit(slot, model.latch_init_formula(l));
    lits.clear();
    if (act) lits.push_back(-act);
    lits.push_back(x);
    slot.solver->add_clause(lits);
  }
}

void IC3::build_init_slot(SolverSlot &slot) {
  new_slot_solver(slot);
  freeze_latches(slot);
  assert_constraints(slot, 0);
  add_init_clauses(slot, 0);
  slot.encoder->clear_cache();
}

void IC3::build_frontier_slot(SolverSlot &slot) {
  new_slot_solver(slot);
  slot.encoder->memo = frontier_cut_memo ? &frontier_memo : nullptr;
  frontier_leaves.clear();
  frontier_gates.clear();
  slot.first_level = 0;
  freeze_latches(slot);
  freeze_inputs(slot);
  int K = options.ic3_unroll;
  assert_constraints(slot, K);
  prop_lit = encode_property(slot, unroller, K, true);
  int32_t a = slot.solver->new_var();
  slot.solver->set_frozen(a, true);
  slot.act_lits.push_back(a);
  slot.encoder->clear_cache();
}

// A frontier slot that is never queried (before the first frame exists, and
// for frame 0, which only the initial-state check examines with a solver of
// its own): a solver with its activation literal, without the unrolled property.
void IC3::build_idle_frontier(SolverSlot &slot) {
  new_slot_solver(slot);
  slot.first_level = 0;
  int32_t a = slot.solver->new_var();
  slot.solver->set_frozen(a, true);
  slot.act_lits.push_back(a);
}

void IC3::build_frame_slot(SolverSlot &slot, uint64_t f, bool simplify, size_t num_frames) {
  const size_t n = std::min(num_frames, frames.size());
  slot.pending = false;
  new_slot_solver(slot);
  slot.encoder->memo = &frame_memo;
  for (size_t i = 0; i < n; i++) {
    int32_t a = slot.solver->new_var();
    slot.solver->set_frozen(a, true);
    slot.act_lits.push_back(a);
  }
  freeze_latches(slot);
  freeze_inputs(slot);
  assert_constraints(slot, 0);
  slot.first_level = f;
  if (f == 0) add_init_clauses(slot, slot.act_lits[0]);
  for (size_t l = f; l < n; l++) add_frame_clauses(slot, frames[l], slot.act_lits[l]);
  if (simplify && options.sat_preproc) {
    freeze_next_functions(slot, 0);
    ScopedTimer t(preprocess_time);
    slot.solver->simplify();
  }
  // The frames opened since (a deferred build): their activation literals
  // and clauses come after the simplification, as add_frame and
  // add_cube_to_frame would have added them.
  for (size_t l = n; l < frames.size(); l++) {
    int32_t a = slot.solver->new_var();
    slot.solver->set_frozen(a, true);
    slot.act_lits.push_back(a);
    if (l >= f) add_frame_clauses(slot, frames[l], a);
  }
  slot.encoder->clear_cache();
}

void IC3::defer_frame_slot(SolverSlot &slot, uint64_t f, bool simplify) {
  if (!own_clauses_only) {
    build_frame_slot(slot, f, simplify);
    return;
  }
  slot.encoder.reset();
  slot.solver.reset();
  slot.act_lits.clear();
  slot.num_temp_clauses = 0;
  slot.first_level = f;
  slot.pending = true;
  slot.pending_simplify = simplify;
  slot.pending_frames = frames.size();
}

void IC3::add_frame_clauses(SolverSlot &slot, const Frame &frame, int32_t act) {
  for (const FrameCube &c : frame) {
    if (!c.active) continue;
    auto &lits = slot.solver->lits;
    lits.clear();
    if (act) lits.push_back(-act);
    for (AigEdge e : c.lits) lits.push_back(-slot_lit(slot, e));
    slot.solver->add_clause(lits);
  }
}

void IC3::add_cube_clause(SolverSlot &slot, const Cube &cube, int32_t lit) {
  auto &lits = slot.solver->lits;
  lits.clear();
  if (lit) lits.push_back(lit);
  for (AigEdge e : cube) lits.push_back(-slot_lookup(slot, e));
  slot.solver->add_clause(lits);
}

void IC3::add_frame() {
  size_t n = solvers.size();
  frames.emplace_back();
  depth = frames.size() - 1;
  inactive_counts.push_back(0);
  for (size_t i = 1; i + 1 < n; i++) {
    if (solvers[i].pending) continue;  // its build makes every activation literal
    int32_t a = solvers[i].solver->new_var();
    solvers[i].solver->set_frozen(a, true);
    solvers[i].act_lits.push_back(a);
  }
  int m = options.ic3_max_solvers;
  if (m <= 0 || int(n) - 2 < m) {
    defer_frame_slot(solvers[n - 1], depth == 0 ? 0 : depth - 1, true);
    solvers.emplace_back();
    if (depth == 0)
      build_idle_frontier(solvers.back());
    else
      build_frontier_slot(solvers.back());
  } else {
    size_t lvl = depth + 1 - size_t(m);
    if (!solvers[1].pending) add_frame_clauses(solvers[1], frames[lvl], solvers[1].act_lits[lvl]);
    for (int s = 2; s <= m; s++) defer_frame_slot(solvers[size_t(s)], depth - uint64_t(m) + uint64_t(s) - 1, false);
    build_frontier_slot(solvers.back());
  }
}

IC3::SolverSlot &IC3::slot_of_level(int k) {
  if (uint64_t(k) == depth) return solvers.back();
  if (options.ic3_max_solvers <= 0) return solvers[size_t(k) + 1];
  int32_t d = int32_t(frames.size()) + 1 - int32_t(solvers.size());
  if (k > d) return solvers[size_t(k - d + 1)];
  return solvers[1];
}

IC3::SolverSlot &IC3::solver_for_level(int k) {
  SolverSlot &slot = slot_of_level(k);
  if (slot.pending) {
    // With resets on, the simplification waits until the slot has proved its
    // worth (see kSimplifyAfterQueries); rec_block_cube then rebuilds it.
    const bool defer = slot.pending_simplify && options.sat_preproc && reset_threshold != 0;
    build_frame_slot(slot, slot.first_level, slot.pending_simplify && !defer, slot.pending_frames);
    slot.simplify_due = defer;
  }
  return slot;
}

void IC3::relative_to(SolverSlot &slot, int k) {
  assumptions.clear();
  for (size_t u = 0; u < slot.act_lits.size(); u++)
    assumptions.push_back(int(u) < k ? -slot.act_lits[u] : slot.act_lits[u]);
}

void IC3::reset_solver(SolverSlot &slot, uint64_t level) {
  if (slot.pending) return;  // built from the frames when first queried
  num_reset++;
  ScopedTimer t(reset_time);
  if (verbosity > 1) std::cout << "resetting trans solver " << level << std::endl;
  build_frame_slot(slot, slot.first_level, true);
}

bool IC3::solve(SolverSlot &slot, bool approximate, const Cube *scope_next, int scope_level) {
  check_interrupt();
  num_solve_calls++;
  slot.num_queries++;
  double start = timer_clock();
  bool sat;
  if (scope_next || scope_frontier) {
    auto scope = [&](bool with_gates) -> const std::vector<int32_t> & {
      return scope_next ? query_scope(slot, *scope_next, scope_level, with_gates) : frontier_scope(with_gates);
    };
    // First the leaves of the cones with a small conflict budget: answers
    // that need little search (most satisfiable ones) come cheapest that way.
    // A query that needs real search is asked again deciding the gates of
    // the cones too, where CDCL finds its refutations much faster.
    const int32_t limit = approximate ? options.ic3_sat_approx : 0;
    int r = slot.solver->solve_in_scope(assumptions, scope(false), limit, kLeafConflictBudget);
    if (r == 0) {
      sum_conflicts += slot.solver->num_conflicts();
      sum_decisions += slot.solver->num_decisions();
      sum_propagations += slot.solver->num_propagations();
      r = slot.solver->solve_in_scope(assumptions, scope(true), limit);
    }
    sat = r != 1;
  } else if (approximate && options.ic3_sat_approx != 0)
    sat = slot.solver->solve_limited(assumptions, options.ic3_sat_approx) != 1;
  else
    sat = slot.solver->solve(assumptions);
  double el = std::max(0.0, timer_clock() - start);
  solve_time += el;
  if (sat) {
    solve_sat_time += el;
    num_solve_sat_calls++;
  } else {
    solve_unsat_time += el;
    num_solve_unsat_calls++;
  }
  sum_conflicts += slot.solver->num_conflicts();
  sum_decisions += slot.solver->num_decisions();
  sum_propagations += slot.solver->num_propagations();
  return sat;
}

// The variables that a relative-induction query on a frame slot decides: the
// cones of the next-state literals it assumes and of the cube's own latches,
// the cone of the model's constraint, relative to frame 0 the cones of the
// initial-state formulas and, for exact queries, the latches of the frame
// lemmas. A satisfiable answer of MiniSat assigns every variable, and on the
// large transition relations of the harder models most of them lie outside
// the cone of one query; deciding them made the SAT answers the bulk of the
// run time.
// - Exact queries (the predecessor queries of blocking, and propagation,
//   since a lemma that fails to move there is never tried again at that
//   level) take every latch that occurs in a lemma (lemma_latches; a lemma
//   switched off stays in the solvers until a rebuild, so the list only
//   grows). Every clause of a frame slot that is not the definition of a
//   gate (lemmas, the initial states, the constraint, the temporary clause of
//   the cube) then has all its variables decided, each clause left out
//   defines a gate outside these cones, and the gates follow from the
//   latches and inputs: the assignment found extends to a model, its state
//   lies in the frame, and the values on the cones of the next-state cube
//   are the ones of that model. The other latches and inputs stay open:
//   generalize_model keeps only latches and inputs of those cones, and any
//   value of the others gives the same step into the cube (hwmcc1920_rast-p00:
//   deciding all 2,602 latches and 2,840 inputs made every predecessor found
//   propagate 27,000 literals, the whole transition relation, against a few
//   hundred).
// - The other queries take only the cube's latches: frame clauses over other
//   latches may stay open and a satisfiable answer may be spurious. Dropping
//   a literal and pushing a lemma one frame up take such an answer as "no",
//   which keeps every lemma sound and only gives up one step; an
//   unsatisfiable answer is exact in both cases.
// Without gates the scope holds only the leaves (latches and inputs) of the
// cones. The gates then follow by unit propagation: both CNF encodings give
// every gate the clauses of complete covers of its function and of its
// complement (variable elimination keeps that), so a conflict-free
// assignment of the leaves assigns the whole cone. The leaves come from the
// cached supports, which is much cheaper than walking the cones.
void IC3::next_cone_epoch() {
  if (++cone_epoch == 0) {
    std::fill(cone_marks.begin(), cone_marks.end(), 0);
    cone_epoch = 1;
  }
}

uint32_t &IC3::cone_mark(uint64_t id) {
  if (id >= cone_marks.size()) cone_marks.resize(std::max<size_t>(id + 1, 2 * cone_marks.size()), 0);
  return cone_marks[id];
}

const std::vector<int32_t> &IC3::query_scope(SolverSlot &slot, const Cube &next, int level, bool with_gates) {
  scope_roots.assign(next.begin(), next.end());
  if (scope_cube) scope_roots.insert(scope_roots.end(), scope_cube->begin(), scope_cube->end());
  if (scope_lemmas) scope_roots.insert(scope_roots.end(), lemma_latches.begin(), lemma_latches.end());
  if (model.get_constraint() != model.aig().aig_true()) scope_roots.push_back(model.get_constraint());
  if (level == 0)
    for (AigEdge l : model.latches()) scope_roots.push_back(model.latch_init_formula(l));
  collect_scope(slot, scope_roots, with_gates, scope_vars);
  return scope_vars;
}

// Fills out with the solver variables of the cones of the roots: their leaves
// only, or every encoded node of the cones.
void IC3::collect_scope(SolverSlot &slot, const std::vector<AigEdge> &roots, bool with_gates,
                        std::vector<int32_t> &out) {
  out.clear();
  next_cone_epoch();
  auto take = [&](uint64_t id) {
    uint32_t &m = cone_mark(id);
    if (m == cone_epoch) return false;
    m = cone_epoch;
    if (int32_t v = slot.encoder->var_of_id(id)) out.push_back(v);
    return true;
  };
  for (AigEdge root : roots) {
    if (!with_gates) {
      for (AigEdge leaf : support(root)) take(aig_id(leaf));
      continue;
    }
    cone_stack.assign(1, aig_node(root));
    while (!cone_stack.empty()) {
      AigNode *n = cone_stack.back();
      cone_stack.pop_back();
      if (take(n->id()) && n->right) {
        cone_stack.push_back(aig_node(n->left));
        cone_stack.push_back(aig_node(n->right));
      }
    }
  }
}

// The variables the frontier query decides: the cones of the unrolled
// property and constraints. The latches outside them stay open, so frame
// clauses over them may be left unsatisfied and a satisfiable answer may not
// extend to a state of the frontier frame. That costs no soundness: the bad
// cube is still proved bad (generalize_model refutes the property under the
// cube and its inputs with the frame switched off, see get_bad_cube), and
// blocking a bad cube that lies outside the frame is sound as ever. An
// unsatisfiable answer is exact. Computed once per frontier slot.
const std::vector<int32_t> &IC3::frontier_scope(bool with_gates) {
  std::vector<int32_t> &out = with_gates ? frontier_gates : frontier_leaves;
  if (!out.empty()) return out;
  SolverSlot &f = solvers.back();
  const int K = options.ic3_unroll;
  scope_roots.clear();
  for (int t = options.ic3_relind ? 0 : K; t <= K; t++) scope_roots.push_back(unroller.unroll(property_edge(), t));
  if (model.get_constraint() != model.aig().aig_true())
    for (int t = 0; t <= K; t++) scope_roots.push_back(unroller.unroll(model.get_constraint(), t));
  collect_scope(f, scope_roots, with_gates, out);
  return out;
}

void IC3::gc_frame(size_t level) {
  num_gc_frame++;
  Frame &f = frames[level];
  size_t j = 0;
  for (size_t i = 0; i < f.size(); i++)
    if (f[i].active) {
      if (i != j) f[j] = std::move(f[i]);
      j++;
    }
  f.resize(j);
  inactive_counts[level] = 0;
}

IC3::FrameCube IC3::make_frame_cube(const Cube &c) {
  FrameCube f;
  f.lits = c;
  for (AigEdge e : c) f.signature |= 1u << (aig_id(e) % 32);
  f.active = true;
  return f;
}

bool IC3::subsumes(const FrameCube &a, const FrameCube &b) {
  if (b.lits.size() < a.lits.size()) return false;
  if ((a.signature & ~b.signature) != 0) return false;
  // Both cubes are sorted by node id.
  size_t j = 0;
  for (AigEdge x : a.lits) {
    while (j < b.lits.size() && aig_id(b.lits[j]) < aig_id(x)) j++;
    if (j == b.lits.size() || b.lits[j] != x) return false;
    j++;
  }
  return true;
}

std::string IC3::cube_text(const Cube &c) const { return edges_to_text(c); }

void IC3::add_cube_to_frame(int k, const FrameCube &cube) {
  frames[size_t(k)].push_back(cube);
  for (size_t i = 1; i + 1 < solvers.size(); i++) {
    SolverSlot &s = solvers[i];
    if (!s.pending && s.first_level <= uint64_t(k)) add_cube_clause(s, cube.lits, -s.act_lits[size_t(k)]);
  }
  if (uint64_t(k) == depth) {
    SolverSlot &f = solvers.back();
    add_cube_clause(f, cube.lits, -f.act_lits[0]);
    // The frontier query asks for a state of the frontier frame with a path
    // of K steps to a violation. Holding the inner states of that path to the
    // frame too loses no path of reachable states (the final inductive frame
    // lies inside every frontier frame that was checked), so a "no bad cube"
    // answer still proves the K-step property of every reachable state, and
    // the clauses prune the unrolled search a lot once the frame is strong.
    const int K = options.ic3_unroll;
    if (depth > 0 && K > 1) {
      ScopedTimer ct(clausify_time);
      auto &lits = f.solver->lits;
      for (int t = 1; t < K; t++) {
        std::vector<int32_t> clause{-f.act_lits[0]};
        for (AigEdge e : cube.lits) clause.push_back(-slot_lit(f, unroller.unroll(e, t)));
        lits.swap(clause);
        f.solver->add_clause(lits);
      }
    }
  }
  for (AigEdge e : cube.lits) {
    activity[aig_node(e)] += 1.0f;
    const size_t v = size_t(aig_var(e));
    if (v >= lemma_latch_marks.size()) lemma_latch_marks.resize(v + 1, 0);
    if (!lemma_latch_marks[v]) {
      lemma_latch_marks[v] = 1;
      lemma_latches.push_back(aig_regular(e));
    }
  }
}

bool IC3::set_initial_lemmas(const std::vector<Cube> &clauses) {
  for (const Cube &cl : clauses) {
    Cube c;
    for (AigEdge e : cl) c.push_back(aig_not(e));
    initial_lemmas.push_back(c);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Main loop

void IC3::initialize() {
  solver_factory = get_sat_solver_factory(options.solver);
  if (!solver_factory) throw Options::error("unknown solver `" + options.solver + "'");
  if (is_live() && !klive_preset_) {
    klive.k = 0;
    klive.signal = model.properties()[size_t(property)].edge;
  }
  solvers.emplace_back();
  build_init_slot(solvers.back());
  // The first frontier slot only provides the back end's reset threshold:
  // the first add_frame rebuilds it as a frame slot at once, so its unrolled
  // property is not encoded here.
  solvers.emplace_back();
  build_idle_frontier(solvers.back());
  reset_threshold = uint64_t(solvers.back().solver->reset_threshold());
  if (options.ic3_sat_reset >= 0) reset_threshold = uint64_t(options.ic3_sat_reset);
  const auto &latches = model.latches();
  const size_t N = latches.size();
  for (size_t i = 0; i < N; i++) activity[aig_node(latches[i])] = float(N - 1 - i) / float(N);
  cex_ready = false;
  if (options.ic3_klive_bmc) {
    Options o = options;
    o.verbosity = 0;
    o.bmc_mindepth = 0;
    o.maxdepth = 0;
    o.bmc_incr_unroll = 0;
    klive_bmc = std::make_unique<BMC>(o, model, property);
  }
  cubegen = options.ic3_cubegen;
  if (model.next_var_id > 1) var_marks.resize(size_t(model.next_var_id - 1), 0);
}

int IC3::prove() {
  ScopedTimer t(prove_time);
  try {
    return prove_main();
  } catch (const IC3::Interrupted &) {
    return 2;
  }
}

int IC3::prove_main() {
  initialize();
  add_frame();
  const int K = options.ic3_unroll;
  if (!is_live()) {
    if (!check_init()) {
      if (verbosity > 1) std::cout << "property violated by initial states" << std::endl;
      return 0;
    }
  } else {
    for (;;) {
      if (check_init()) break;
      // The depth bound also bounds k while the initial states keep failing.
      if (options.maxdepth != 0 && klive.k >= uint32_t(options.maxdepth)) return 2;
      int r = klive_step();
      if (r < 0) return 2;
      if (r == 0) {
        if (verbosity > 1) std::cout << "property violated by initial states" << std::endl;
        return 0;
      }
    }
  }
  if (search_bound_callback) (*search_bound_callback)(K);
  add_frame();
  for (const Cube &c : initial_lemmas) {
    Cube s = c;
    std::sort(s.begin(), s.end(), edge_id_less);
    add_cube_to_frame(int(depth), make_frame_cube(s));
  }
  for (;;) {
    check_interrupt();
    if (options.maxdepth != 0 && uint64_t(options.maxdepth) < depth) return 2;
    Cube c;
    if (get_bad_cube(c)) {
      if (verbosity > 1) std::cout << "got bad cube of size " << c.size() << " at depth " << depth << std::endl;
      if (!rec_block_cube(c, int(depth))) {
        if (!is_live()) return 0;
        int r = klive_step();
        if (r < 0) return 2;
        if (r == 0) return 0;
      }
    } else {
      if (verbosity > 1) std::cout << "current frame satisfies the property, propagate forward" << std::endl;
      block_iterations = 0;
      if (search_bound_callback) (*search_bound_callback)(int(depth) + K);
      add_frame();
      bool fix = propagate_forward();
      print_frames(int(depth));
      if (fix) {
        proved_ = true;
        return 1;
      }
    }
  }
}

// The initial check asks a bounded model checker whether some initial state
// violates the property within K steps. Its last step is by far the hardest
// query (a full K-step unrolling from the initial states) and, for a safety
// property, it is also answered by the first frontier query: every initial
// state lies in frame 1 (no lemma ever excludes one), so an initial state that
// fails exactly at step K shows up there as a bad cube that meets the initial
// states. The check therefore stops at step K - 1 and leaves step K to the
// blocking loop (see rec_block_cube), which asks it only when such a bad cube
// appears. Steps below K must stay here: the frontier query assumes the
// property at the steps before K.
bool IC3::check_init() {
  const int K = options.ic3_unroll;
  init_last_step_deferred = !is_live() && K > 0;
  return !init_violation(0, init_last_step_deferred ? K - 1 : K);
}

bool IC3::init_violation(int first, int last) {
  SolverSlot slot;
  slot.solver.reset(solver_factory->make_solver(false));
  if (!slot.solver) throw Options::error("no SAT solver available for `" + options.solver + "'");
  slot.solver->set_seed(options.seed);
  slot.encoder = std::make_unique<CnfEncoder>(&model.aig(), slot.solver.get(), false, false);
  add_init_clauses(slot, 0);
  // Constraints must hold on the steps of a path only: the constraint of step s
  // is assumed for the checks of step s and later, never asserted beyond them.
  std::vector<int32_t> cons;
  const bool has_c = model.get_constraint() != model.aig().aig_true();
  for (int t = 0; t < first; t++)
    if (has_c) cons.push_back(slot_lit(slot, unroller.unroll(model.get_constraint(), t)));
  bool found = false;
  for (int t = first; t <= last && !found; t++) {
    if (has_c) cons.push_back(slot_lit(slot, unroller.unroll(model.get_constraint(), t)));
    assumptions = cons;
    assumptions.push_back(-encode_property(slot, unroller, t, false));
    if (solve(slot, false)) {
      record_init_cex(slot, t);
      found = true;
    }
  }
  slot.encoder.reset();
  slot.solver.reset();
  return found;
}

void IC3::record_init_cex(SolverSlot &slot, int t) {
  cex_steps.clear();
  for (int i = 0; i <= t; i++) {
    Cube step;
    auto put = [&](AigEdge x) {
      int32_t l = slot.encoder->lookup(unroller.unroll(x, i));
      if (!l) return;
      int v = slot.solver->model_value(l);
      if (v == 2) step.push_back(x);
      if (v == 1) step.push_back(aig_not(x));
    };
    for (AigEdge l : model.latches()) put(l);
    for (AigEdge in : model.inputs()) put(in);
    std::sort(step.begin(), step.end(), edge_id_less);
    cex_steps.push_back(step);
  }
  cex_ready = true;
  cex_loop = -1;
}

bool IC3::get_bad_cube(Cube &out) {
  ScopedTimer t(get_bad_cube_time);
  SolverSlot &f = solvers.back();
  // The first query may be scoped (see frontier_scope). Its model is not
  // expected to leave the cones open (the leaves decide every gate), but if
  // the state is not refuted under its own values the query is asked again in
  // full, which gives a complete state.
  for (int attempt = 0; attempt < 2; attempt++) {
    assumptions.assign({f.act_lits[0], -prop_lit});
    scope_frontier = attempt == 0 && scoped_queries && depth > 0;
    const bool sat = solve(f, false);
    scope_frontier = false;
    if (!sat) return false;
    Cube state, inputs;
    extract_model(int(depth), state, inputs);
    generalize_model(int(depth), state, inputs, nullptr, out);
    if (generalize_proved) return true;
  }
  throw std::logic_error("IC3: a bad state of the frontier is not refuted by its own values");
}

void IC3::extract_model(int k, Cube &state, Cube &inputs) {
  SolverSlot &slot = solver_for_level(k);
  state.clear();
  inputs.clear();
  for (AigEdge l : model.latches()) {
    int32_t x = slot.encoder->lookup(l);
    if (!x) continue;
    int v = slot.solver->model_value(x);
    if (v == 2) state.push_back(l);
    if (v == 1) state.push_back(aig_not(l));
  }
  std::sort(state.begin(), state.end(), edge_id_less);
  auto put = [&](AigEdge in) {
    int32_t x = slot.encoder->lookup(in);
    if (!x) return;
    int v = slot.solver->model_value(x);
    if (v == 2) inputs.push_back(in);
    if (v == 1) inputs.push_back(aig_not(in));
  };
  if (uint64_t(k) == depth) {
    const size_t n = model.inputs().size() * size_t(options.ic3_unroll + 1);
    if (unrolled_inputs.size() != n) {
      unrolled_inputs.clear();
      for (int t = 0; t <= options.ic3_unroll; t++)
        for (AigEdge in : model.inputs()) unrolled_inputs.push_back(unroller.unroll(in, t));
    }
    for (AigEdge in : unrolled_inputs) put(in);
  } else {
    for (AigEdge in : model.inputs()) put(in);
  }
}

const std::vector<AigEdge> &IC3::support(AigEdge e) {
  AigNode *root = aig_node(e);
  auto it = support_cache.find(root);
  if (it != support_cache.end()) return it->second;
  std::vector<AigEdge> vars;
  std::unordered_set<AigNode *> seen;
  std::vector<AigNode *> stack{root};
  while (!stack.empty()) {
    AigNode *n = stack.back();
    stack.pop_back();
    if (!seen.insert(n).second) continue;
    if (n->right) {
      stack.push_back(aig_node(n->left));
      stack.push_back(aig_node(n->right));
    } else if (AigEdge(n) != model.aig().aig_true()) {
      vars.push_back(AigEdge(n));
    }
  }
  return support_cache[root] = std::move(vars);
}

void IC3::generalize_model(int k, const Cube &state, const Cube &inputs, const Cube *target, Cube &out) {
  ScopedTimer t(generalize_model_time);
  if (!cubegen) {
    // The state as found: every leaf of the cones it came from has a value.
    generalize_proved = true;
    out = state;
    if (target) {
      support_set.clear();
      for (AigEdge e : *target)
        for (AigEdge v : support(e)) support_set.insert(aig_node(v));
      Cube kept;
      for (AigEdge l : out)
        if (support_set.count(aig_node(l))) kept.push_back(l);
      out = kept;
      keep_constraint(state, inputs, false, out);
    }
    return;
  }
  SolverSlot *slot;
  std::vector<int32_t> prefix;
  if (target) {
    slot = &solver_for_level(k);
    for (int32_t a : slot->act_lits) prefix.push_back(-a);
    slot->solver->begin_temporary();
    auto &lits = slot->solver->lits;
    lits.clear();
    for (AigEdge e : *target) lits.push_back(-slot_lit(*slot, e));
    slot->solver->add_clause(lits);
    slot->num_temp_clauses++;
  } else {
    slot = &solvers.back();
    prefix = {-slot->act_lits[0], prop_lit};
  }
  out = state;
  const Cube *assumed_inputs = &inputs;
  // Only the latches and inputs in the cones of what the solver holds are
  // assumed: no other one can be part of a refutation, and assuming them
  // propagated a whole transition relation (or, at the frontier, every input
  // at every one of the K + 1 steps) in every pass.
  // - With a target: the cones of its next-state functions and of the
  //   constraint (subclasses with constraints of their own in the frame
  //   slots assume everything).
  // - At the frontier, whose frame is switched off: the cones of the
  //   unrolled property and constraints. There the state keeps all its
  //   latches; its first refutation picks among them.
  const bool frontier_cones = !target && own_clauses_only;
  if (frontier_cones || (target && scoped_queries)) {
    next_cone_epoch();
    auto mark = [&](AigEdge root) {
      for (AigEdge leaf : support(root)) cone_mark(aig_id(leaf)) = cone_epoch;
    };
    const bool has_c = model.get_constraint() != model.aig().aig_true();
    if (frontier_cones) {
      const int K = options.ic3_unroll;
      for (int t = options.ic3_relind ? 0 : K; t <= K; t++) mark(unroller.unroll(property_edge(), t));
      if (has_c)
        for (int t = 0; t <= K; t++) mark(unroller.unroll(model.get_constraint(), t));
    } else {
      for (AigEdge e : *target) mark(e);
      if (has_c) mark(model.get_constraint());
    }
    auto read = [&](AigEdge e) { return aig_id(e) < cone_marks.size() && cone_marks[aig_id(e)] == cone_epoch; };
    if (!frontier_cones) {
      Cube kept;
      for (AigEdge l : out)
        if (read(l)) kept.push_back(l);
      out.swap(kept);
    }
    read_inputs.clear();
    for (AigEdge in : inputs)
      if (read(in)) read_inputs.push_back(in);
    assumed_inputs = &read_inputs;
  }
  int stale = 0;
  generalize_proved = false;
  // After a refutation only the inputs it used are assumed again: the
  // refutations that follow need no other, and on a K-step frontier the
  // inputs of every step are most of the assumptions.
  Cube &assumed = gen_inputs;
  assumed.assign(assumed_inputs->begin(), assumed_inputs->end());
  for (int pass = 0; pass < 32; pass++) {
    assumptions = prefix;
    for (AigEdge in : assumed) assumptions.push_back(slot_lookup(*slot, in));
    size_t base = assumptions.size();
    for (AigEdge l : out) assumptions.push_back(slot_lookup(*slot, l));
    if (solve(*slot, false)) break;
    generalize_proved = true;
    conflict.clear();
    slot->solver->get_conflict(conflict);
    size_t n_in = 0;
    for (size_t i = 0; i < assumed.size(); i++)
      if (conflict.contains(-assumptions[prefix.size() + i])) assumed[n_in++] = assumed[i];
    assumed.resize(n_in);
    Cube kept;
    for (size_t i = 0; i < out.size(); i++)
      if (conflict.contains(-assumptions[base + i])) kept.push_back(out[i]);
    if (kept.size() == out.size()) {
      if (++stale >= 2) break;
    }
    out = std::move(kept);
  }
  if (target) slot->solver->end_temporary();
  keep_constraint(state, inputs, !target, out);
  std::sort(out.begin(), out.end(), edge_id_less);
}

// The slots assert the constraint, so a refutation above shows only that the
// states of the cube that meet the constraint under the inputs found reach
// the target (or fail the property); it may drop the literals that make the
// constraint true and leave states in the cube on which the constraint fails,
// whose step is no step of a path. An obligation of such a cube, or a bad
// cube at the frontier, may then hold no real predecessor at all: a spurious
// counterexample, or a bad cube that meets the initial states without an
// initial state that fails. The state literals that imply the constraint
// under the inputs (at steps 0..K at the frontier) are put back.
void IC3::keep_constraint(const Cube &state, const Cube &inputs, bool frontier, Cube &out) {
  const AigEdge c = model.get_constraint();
  if (c == model.aig().aig_true()) return;
  SolverSlot &slot = constraint_slot;
  if (!slot.solver) new_slot_solver(slot);
  AigEdge goal = c;
  if (frontier) {
    if (!unrolled_constraint) {
      unrolled_constraint = c;
      for (int t = 1; t <= options.ic3_unroll; t++)
        unrolled_constraint = model.aig().make_and(unrolled_constraint, unroller.unroll(c, t));
    }
    goal = unrolled_constraint;
  }
  std::vector<int32_t> a{-slot_lit(slot, goal)};
  for (AigEdge in : inputs) a.push_back(slot_lit(slot, in));
  for (AigEdge l : out) a.push_back(slot_lit(slot, l));
  const size_t base = a.size();
  num_solve_calls++;
  if (!slot.solver->solve(a)) return;  // the cube keeps it already
  std::unordered_set<AigNode *> in_out;
  for (AigEdge l : out) in_out.insert(aig_node(l));
  Cube extra;
  for (AigEdge l : state)
    if (!in_out.count(aig_node(l))) {
      extra.push_back(l);
      a.push_back(slot_lit(slot, l));
    }
  num_solve_calls++;
  if (slot.solver->solve(a)) {
    // (no model of a slot violates the constraint; should some value be
    // missing, the whole state keeps it)
    out.insert(out.end(), extra.begin(), extra.end());
    return;
  }
  conflict.clear();
  slot.solver->get_conflict(conflict);
  for (size_t i = 0; i < extra.size(); i++)
    if (conflict.contains(-a[base + i])) out.push_back(extra[i]);
}

void IC3::next_cube(const Cube &c, Cube &out, int) {
  out.clear();
  for (AigEdge l : c) {
    AigEdge n = model.get_next(aig_regular(l));
    out.push_back(aig_is_neg(l) ? aig_not(n) : n);
  }
}

bool IC3::is_counterexample(ObligationQueue &q) { return q.top()->level == 0; }

bool IC3::rec_block_cube(const Cube &c, int level) {
  ScopedTimer timer(rec_block_cube_time);
  std::vector<std::unique_ptr<ProofObligation>> owned;
  std::vector<std::unique_ptr<Cube>> cubes;
  ObligationQueue queue;
  if (init_last_step_deferred && uint64_t(level) == depth && intersects_init(c)) {
    // A bad cube of the frontier that meets the initial states: the initial
    // check left the last of its K steps to this point (see check_init), and
    // an initial state of c fails exactly there. Its path comes from the
    // bounded check of that step, so the trace starts in an initial state.
    if (!init_violation(options.ic3_unroll, options.ic3_unroll))
      throw std::logic_error("IC3: a bad cube meets the initial states but no initial state fails within " +
                             std::to_string(options.ic3_unroll) + " steps");
    if (verbosity > 1) std::cout << "found counterexample" << std::endl;
    return false;
  }
  owned.push_back(std::make_unique<ProofObligation>(ProofObligation{&c, {}, level, 1, nullptr}));
  queue.push(owned.back().get());
  int next_order = 2;
  bool first = true;
  while (!queue.empty()) {
    check_interrupt();
    if (block_iterations++ == 200) {
      block_iterations = 0;
      print_frames(0);
    }
    if (reset_threshold != 0 && depth > 0) {
      for (uint64_t i = 0; i < depth; i++) {
        SolverSlot &s = slot_of_level(int(i));
        if (s.num_temp_clauses >= reset_threshold || (s.simplify_due && s.num_queries >= kSimplifyAfterQueries))
          reset_solver(s, i);
      }
    }
    if (is_counterexample(queue)) {
      if (verbosity > 1) std::cout << "found counterexample" << std::endl;
      if (!cex_ready) {
        cex_steps.clear();
        ProofObligation *po = queue.top();
        Cube first_step = *po->cube;
        first_step.insert(first_step.end(), po->inputs.begin(), po->inputs.end());
        cex_steps.push_back(first_step);
        for (ProofObligation *p = po->parent; p; p = p->parent) cex_steps.push_back(p->inputs);
      }
      return false;
    }
    // A variant may settle a counterexample itself (parameter synthesis
    // excludes its region and empties the queue): nothing is left to block.
    if (queue.empty()) return true;
    ProofObligation *po = queue.top();
    if (!first && is_blocked(*po->cube, po->level)) {
      if (verbosity > 1)
        std::cout << "cube of size " << po->cube->size() << " at depth " << po->level
                  << " is already blocked, dequeuing" << std::endl;
      queue.pop();
      continue;
    }
    first = false;
    Cube cti, inputs;
    int lvl = 0;
    if (!try_blocking(*po->cube, po->level, &cti, &lvl, true, &inputs, true)) {
      if (verbosity > 1)
        std::cout << "enqueuing proof obligation for cube of size " << cti.size() << " at depth "
                  << (po->level - 1) << std::endl;
      // Every state of the CTI cube leads to the parent's cube; when the cube
      // holds an initial state the path is a real counterexample, so the
      // obligation goes straight to level 0.
      int child_level = po->level - 1;
      if (child_level > 0 && intersects_init(cti)) child_level = 0;
      cubes.push_back(std::make_unique<Cube>(std::move(cti)));
      owned.push_back(std::make_unique<ProofObligation>(
          ProofObligation{cubes.back().get(), inputs, child_level, next_order++, po}));
      queue.push(owned.back().get());
    } else {
      queue.pop();
      generalize_and_push(cti, lvl);
      add_blocked_cube(cti, lvl);
      if (!options.ic3_stack && uint64_t(po->level) < depth) {
        owned.push_back(std::make_unique<ProofObligation>(
            ProofObligation{po->cube, po->inputs, po->level + 1, next_order++, po->parent}));
        queue.push(owned.back().get());
      }
    }
  }
  return true;
}

bool IC3::try_blocking(const Cube &c, int L, Cube *cti_out, int *out_level, bool exact, Cube *inputs_out,
                       bool generalize) {
  num_try_blocking++;
  ScopedTimer timer(try_blocking_time);
  SolverSlot &slot = solver_for_level(L - 1);
  relative_to(slot, L - 1);
  Cube next;
  next_cube(c, next, L - 1);
  std::vector<int32_t> next_lits;
  {
    ScopedTimer ct(clausify_time);
    for (AigEdge e : next) next_lits.push_back(slot_lit(slot, e));
  }
  assumptions.insert(assumptions.end(), next_lits.begin(), next_lits.end());
  if (options.ic3_relind) {
    slot.solver->begin_temporary();
    add_cube_clause(slot, c, 0);
    slot.num_temp_clauses++;
  }
  const bool scoped = scoped_queries && &slot != &solvers.back();
  scope_cube = &c;
  scope_lemmas = exact || scope_exact;
  bool sat = solve(slot, !exact, scoped ? &next : nullptr, L - 1);
  if (sat) {
    if (!exact) {
      if (options.ic3_relind) slot.solver->end_temporary();
      return false;
    }
    Cube state, inputs;
    extract_model(L - 1, state, inputs);
    if (options.ic3_relind) slot.solver->end_temporary();
    if (cti_out) {
      if (generalize)
        generalize_model(L - 1, state, inputs, &next, *cti_out);
      else
        *cti_out = state;
    }
    if (inputs_out) *inputs_out = inputs;
    return false;
  }
  if (!cti_out) {
    if (options.ic3_relind) slot.solver->end_temporary();
    return true;
  }
  conflict.clear();
  if (options.ic3_indgen_core) slot.solver->get_conflict(conflict);
  if (options.ic3_relind) slot.solver->end_temporary();
  auto needed = [&](size_t i) { return !options.ic3_indgen_core || conflict.contains(-next_lits[i]); };
  // Activation literals that the refutation used, before the init query below
  // overwrites the conflict.
  int used_level = -1;
  if (options.ic3_indgen_core) {
    for (size_t u = size_t(std::max(L - 1, 0)); u + 1 < frames.size() && u < slot.act_lits.size(); u++)
      if (conflict.contains(-slot.act_lits[u])) {
        used_level = int(u);
        break;
      }
  }
  std::vector<bool> need(c.size());
  for (size_t i = 0; i < c.size(); i++) need[i] = needed(i);
  Cube reduced;
  for (size_t i = 0; i < c.size(); i++)
    if (need[i]) reduced.push_back(c[i]);
  SolverSlot &init = solvers[0];
  auto init_sat = [&](const Cube &cube) {
    assumptions.clear();
    for (AigEdge e : cube) assumptions.push_back(slot_lookup(init, e));
    return solve(init, true);
  };
  if (!init_sat(reduced)) {
    *cti_out = reduced;
    if (!options.ic3_indgen_core)
      *out_level = L;
    else
      *out_level = used_level < 0 ? int(depth) : std::min(used_level + 1, int(depth));
  } else {
    std::vector<bool> present(c.size(), true);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < c.size(); i++) {
        if (!present[i] || need[i]) continue;
        present[i] = false;
        Cube cand;
        for (size_t j = 0; j < c.size(); j++)
          if (present[j]) cand.push_back(c[j]);
        if (!init_sat(cand)) {
          changed = true;
          break;
        }
        present[i] = true;
      }
    }
    cti_out->clear();
    for (size_t j = 0; j < c.size(); j++)
      if (present[j]) cti_out->push_back(c[j]);
    *out_level = L;
  }
  return true;
}

void IC3::add_blocked_cube(const Cube &c, int level) {
  FrameCube f = make_frame_cube(c);
  for (int j = 1; j <= level; j++) {
    Frame &fr = frames[size_t(j)];
    for (FrameCube &d : fr) {
      if (!d.active || !subsumes(f, d)) continue;
      d.active = false;
      num_subsumed_cubes++;
      inactive_counts[size_t(j)]++;
      for (uint64_t u = uint64_t(j); u <= depth; u++) slot_of_level(int(u)).num_temp_clauses++;
      for (AigEdge e : d.lits) activity[aig_node(e)] -= 1.0f;
    }
    if (gc_enabled && fr.size() <= 2 * inactive_counts[size_t(j)]) gc_frame(size_t(j));
  }
  add_cube_to_frame(level, f);
  num_added_cubes++;
}

bool IC3::is_blocked(const Cube &c, int level) {
  FrameCube fc = make_frame_cube(c);
  for (size_t j = size_t(level); j < frames.size(); j++)
    for (const FrameCube &d : frames[j])
      if (d.active && subsumes(d, fc)) return true;
  return false;
}

bool IC3::intersects_init(const Cube &c) {
  SolverSlot &init = solvers[0];
  assumptions.clear();
  for (AigEdge e : c) assumptions.push_back(slot_lookup(init, e));
  return solve(init, false);
}

bool IC3::propagate_forward() {
  ScopedTimer t(propagate_forward_time);
  // Exact scopes for the queries of propagation (see query_scope).
  struct AllLatches {
    bool &flag;
    explicit AllLatches(bool &f) : flag(f) { flag = true; }
    ~AllLatches() { flag = false; }
  } all_latches(scope_exact);
  if (verbosity > 1) std::cout << "forward propagation" << std::endl;
  if (depth <= 1) return false;
  for (uint64_t i = 1; i < depth; i++) {
    std::vector<std::pair<Cube, int>> kept;
    const size_t total = frames[i].size();
    for (size_t k = 0; k < frames[i].size(); k++) {
      if (!frames[i][k].active) continue;
      Cube lits = frames[i][k].lits;
      Cube copy;
      int lvl = 0;
      if (try_blocking(lits, int(i) + 1, &copy, &lvl, false, nullptr, true)) kept.emplace_back(copy, lvl);
    }
    if (!kept.empty()) {
      if (verbosity > 1)
        std::cout << "propagating " << kept.size() << "/" << total << " cubes from " << i << " to " << (i + 1)
                  << std::endl;
      for (auto &p : kept) add_blocked_cube(p.first, p.second);
    }
    if (frames[i].size() <= inactive_counts[i]) return true;
  }
  return false;
}

void IC3::print_frames(int level) {
  if (verbosity < 1) return;
  if (level == 0)
    std::cout << " ... :";
  else
    std::cout << std::setw(4) << level << " :";
  for (size_t i = 0; i < frames.size(); i++)
    std::cout << " " << (frames[i].size() - inactive_counts[i]);
  if (is_live()) std::cout << " (" << klive.k << ")";
  print_frames_extra();
  std::cout << std::endl;
}

// ---------------------------------------------------------------------------
// Results

// A latch whose initial value is another signal (a shadow of the
// liveness-to-safety copy starts as the latch it copies) starts equal to that
// signal, so the open values of the first cube cannot all be 0: the cube may
// fix the shadow and leave its latch open. The latch values of the first
// state are then a solution of the cube and the equations of those initial
// values (open values still 0 where the equations leave the choice).
void IC3::initial_values_of_copies(const Cube &first, std::vector<int> &lv) {
  const auto &latches = model.latches();
  AigManager &m = model.aig();
  auto coupled = [&](AigEdge l) {
    AigEdge init = model.get_init(l);
    return init != m.aig_false() && init != m.aig_true() && init != l;
  };
  if (std::none_of(latches.begin(), latches.end(), coupled)) return;
  std::unique_ptr<SatSolver> solver(solver_factory->make_solver(false));
  solver->set_seed(options.seed);
  CnfEncoder enc(&m, solver.get(), false, false);
  for (AigEdge e : first) {
    solver->lits.assign({enc.encode(e)});
    solver->add_clause(solver->lits);
  }
  for (AigEdge l : latches)
    if (coupled(l)) {
      const int32_t a = enc.encode(l), b = enc.encode(model.get_init(l));
      solver->lits.assign({-a, b});
      solver->add_clause(solver->lits);
      solver->lits.assign({a, -b});
      solver->add_clause(solver->lits);
    }
  // (a cube that meets no initial state is no counterexample: left alone,
  // the completion below finds no violation)
  if (!solver->solve({})) return;
  for (size_t i = 0; i < latches.size(); i++) {
    const int32_t l = enc.lookup(latches[i]);
    if (l && !(model.get_init(latches[i]) == m.aig_false() || model.get_init(latches[i]) == m.aig_true()))
      lv[i] = solver->model_value(l) == 2 ? 1 : 0;
  }
}

int IC3::get_counterexample(std::vector<Cube> &out) {
  if (cex_steps.empty()) return -2;
  if (cex_ready) {
    out = cex_steps;
    return cex_loop;
  }
  const int K = options.ic3_unroll;
  TernarySimulator sim(model);
  const auto &latches = model.latches();
  const auto &inputs = model.inputs();
  // Every state of an obligation's cube reaches the next cube under the
  // inputs recorded with it, so the values the chain leaves open (latches
  // with a free initial value outside the first cube, inputs it did not
  // record) may take any value: they are 0. The path is then one concrete
  // path, and its last state the one the completion below starts from; open
  // values simulated as unknown would let the completion choose them on its
  // own, unlike the path that reaches that state.
  auto value_in = [](const Cube &step, AigEdge var) {
    for (AigEdge e : step)
      if (aig_regular(e) == var) return aig_is_neg(e) ? 0 : 1;
    return 0;
  };
  std::vector<int> lv, iv;
  for (AigEdge l : latches) {
    int v = value_in(cex_steps[0], l);
    AigEdge init = model.get_init(l);
    if (init == model.aig().aig_false()) v = 0;
    if (init == model.aig().aig_true()) v = 1;
    lv.push_back(v);
  }
  initial_values_of_copies(cex_steps[0], lv);
  for (AigEdge in : inputs) iv.push_back(value_in(cex_steps[0], in));
  sim.init(lv, iv);
  out.clear();
  for (size_t s = 0; s < cex_steps.size(); s++) {
    Cube step;
    for (size_t i = 0; i < latches.size(); i++) {
      if (sim.state[i] == 1) step.push_back(latches[i]);
      if (sim.state[i] == 0) step.push_back(aig_not(latches[i]));
    }
    for (AigEdge e : cex_steps[s])
      if (s > 0 || model.is_input(aig_regular(e))) step.push_back(e);
    std::sort(step.begin(), step.end(), edge_id_less);
    out.push_back(step);
    std::vector<int> in_vals;
    for (AigEdge in : inputs) in_vals.push_back(value_in(cex_steps[s], in));
    sim.step(in_vals);
  }
  // Complete the last state with the path to the violation.
  std::unique_ptr<SatSolver> solver(solver_factory->make_solver(false));
  solver->set_seed(options.seed);
  SolverSlot slot;
  slot.solver = std::move(solver);
  slot.encoder = std::make_unique<CnfEncoder>(&model.aig(), slot.solver.get(), false, false);
  Unroller un(model, false);
  for (AigEdge e : out.back())
    if (model.is_latch(aig_regular(e))) {
      slot.solver->lits.assign({slot_lit(slot, un.unroll(e, 0))});
      slot.solver->add_clause(slot.solver->lits);
    }
  assert_constraints(slot, K, &un);
  // The first step at which the property fails from that state. The bad
  // cube was proved bad within K steps, not at step K: generalisation keeps
  // the states that fail earlier (the frontier query assumes the property
  // at the earlier steps, so its refutation holds for them vacuously), and
  // asserting the property at the earlier steps, as the frontier does, would
  // leave no path from such a state.
  int found = -1;
  for (int j = 0; j <= K && found < 0; j++) {
    int32_t p = slot_lit(slot, un.unroll(property_edge(), j));
    std::vector<int32_t> a{-p};
    if (slot.solver->solve(a)) found = j;
  }
  out.pop_back();
  for (int i = 0; i <= std::max(found, 0); i++) {
    Cube step;
    auto put = [&](AigEdge x) {
      int32_t l = slot.encoder->lookup(un.unroll(x, i));
      if (!l) return;
      int v = slot.solver->model_value(l);
      if (v == 2) step.push_back(x);
      if (v == 1) step.push_back(aig_not(x));
    };
    for (AigEdge l : latches) put(l);
    for (AigEdge in : inputs) put(in);
    std::sort(step.begin(), step.end(), edge_id_less);
    out.push_back(step);
  }
  slot.encoder.reset();
  slot.solver.reset();
  cex_loop = -1;
  return -1;
}

bool IC3::get_invariant(std::vector<Cube> &out) {
  if (!cex_steps.empty()) return false;
  if (!proved_) return false;
  size_t first = 0;
  for (size_t i = 1; i < frames.size(); i++)
    if (frames[i].empty()) {
      first = i;
      break;
    }
  if (first == 0) return false;
  out.clear();
  for (size_t i = first + 1; i < frames.size(); i++)
    for (const FrameCube &c : frames[i]) {
      if (!c.active) continue;
      Cube clause;
      for (AigEdge e : c.lits) clause.push_back(aig_not(e));
      out.push_back(clause);
    }
  if (options.ic3_unroll > 0) {
    std::unique_ptr<SatSolver> solver(solver_factory->make_solver(false));
    solver->set_seed(options.seed);
    CnfEncoder enc(&model.aig(), solver.get(), false, false);
    for (const Cube &cl : out) {
      solver->lits.clear();
      for (AigEdge e : cl) solver->lits.push_back(enc.encode(e));
      solver->add_clause(solver->lits);
    }
    if (model.get_constraint() != model.aig().aig_true()) {
      solver->lits.assign({enc.encode(model.get_constraint())});
      solver->add_clause(solver->lits);
    }
    solver->lits.assign({enc.encode(aig_not(property_edge()))});
    solver->add_clause(solver->lits);
    if (solver->solve({})) {
      if (verbosity != 0) std::cout << "completing final invariant with sub-IC3 call..." << std::endl;
      Options o = options;
      o.verbosity = 0;
      o.ic3_unroll = 0;
      o.ic3_klive_bmc = 0;
      IC3 sub(o, model, property);
      if (is_live()) {
        // The sub-prover checks the current K-liveness signal as a safety property.
        sub.klive = klive;
        sub.klive_preset_ = true;
      }
      sub.set_initial_lemmas(out);
      int r = sub.prove();
      out.clear();
      if (r != 1) return false;
      return sub.get_invariant(out);
    }
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> IC3::get_stats() {
  std::vector<std::pair<std::string, std::string>> s;
  auto u = [&](const char *n, uint64_t v) { s.emplace_back(n, stat_text(v)); };
  auto d = [&](const char *n, double v) { s.emplace_back(n, stat_text(v)); };
  if (is_live()) u("live_reached_k", klive.k);
  u("num_solve_calls", num_solve_calls);
  u("num_solve_sat_calls", num_solve_sat_calls);
  u("num_solve_unsat_calls", num_solve_unsat_calls);
  if (num_solve_calls) {
    u("num_solve_conflicts", sum_conflicts);
    u("num_solve_decisions", sum_decisions);
    u("num_solve_propagations", sum_propagations);
    u("avg_solve_conflicts", (sum_conflicts + num_solve_calls - 1) / num_solve_calls);
    u("avg_solve_decisions", (sum_decisions + num_solve_calls - 1) / num_solve_calls);
    u("avg_solve_propagations", (sum_propagations + num_solve_calls - 1) / num_solve_calls);
  }
  u("num_added_cubes", num_added_cubes);
  u("num_subsumed_cubes", num_subsumed_cubes);
  if (options.ic3_indgen_mic) {
    u("num_mic_down_calls", num_mic_down_calls);
    u("num_mic_down_good", num_mic_down_good);
    if (options.ic3_indgen_mic_up) {
      u("num_mic_up_calls", num_mic_up_calls);
      u("num_mic_up_good", num_mic_up_good);
    }
    if (options.ic3_indgen_mic_down > 0) u("num_mic_abort", num_mic_abort);
    if (options.ic3_indgen_mic_ctg) u("num_added_ctgs", num_added_ctgs);
  }
  u("num_gc_frame", num_gc_frame);
  u("num_reset", num_reset);
  u("num_try_blocking", num_try_blocking);
  d("get_bad_cube_time", get_bad_cube_time);
  d("rec_block_cube_time", rec_block_cube_time);
  d("propagate_forward_time", propagate_forward_time);
  d("generalize_model_time", generalize_model_time);
  d("generalize_and_push_time", generalize_and_push_time);
  if (options.ic3_indgen_mic && options.ic3_indgen_mic_up) d("mic_up_time", mic_up_time);
  if (options.ic3_indgen_mic && options.ic3_indgen_mic_ctg) d("ctg_time", ctg_time);
  d("try_blocking_time", try_blocking_time);
  d("reset_time", reset_time);
  d("clausify_time", clausify_time);
  if (options.sat_preproc) d("preprocess_time", preprocess_time);
  d("solve_time", solve_time);
  d("solve_sat_time", solve_sat_time);
  d("solve_unsat_time", solve_unsat_time);
  d("prove_time", prove_time);
  u("memory_used_mb", resident_bytes() >> 20);
  return s;
}

}  // namespace ostrel
