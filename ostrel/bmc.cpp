/*
 * Searches for a violation of one property by unrolling the model frame by frame into a single
 * incremental SAT solver. search() and check_next_bound() both drive check_bound(), which queries
 * bound k and, if that fails, extends the unrolling to frame k + 1, so bounds have to be visited
 * in order from 0. Liveness takes the same path, with init_lasso() and extend_lasso() keeping
 * literals that describe a closed loop. status stays 2 until a satisfiable query makes it 0, and
 * extract_counterexample() then reads the trace from the solver's model.
 */
#include "ostrel/bmc.h"

#include <algorithm>
#include <iostream>

#include "ostrel/utils.h"

namespace ostrel {

BMC::BMC(const Options &opts, Model &m, int32_t prop)
    : options(opts), model(m), property(prop) {
  verbosity = options.verbosity;
  min_depth = options.bmc_mindepth;
  max_depth = options.maxdepth;
  solver_factory = get_sat_solver_factory(options.solver);
  if (!solver_factory) throw Options::error("unknown solver `" + options.solver + "'");
  solver.reset(solver_factory->make_solver(false));
  if (!solver) throw Options::error("no SAT solver available for `" + options.solver + "'");
  unroller = std::make_unique<SatUnroller>(model, solver.get(), options.bmc_incr_unroll != 0, options.cnf_algo == 1);
}

BMC::~BMC() {
  // The unroller was given the solver's raw pointer, so it is released while the solver still
  // exists.
  unroller.reset();
  solver.reset();
}

void BMC::add(std::initializer_list<int32_t> lits) {
  clause.assign(lits);
  solver->add_clause(clause);
}

int32_t BMC::frozen_var() {
  int32_t v = solver->new_var();
  // Later frames add clauses over this variable, so simplify() must not eliminate it in between.
  solver->set_frozen(v, true);
  return v;
}

int BMC::prove() {
  return stop_on_interrupt([&]() -> int {
    const Property &p = model.properties()[size_t(property)];
    return search(aig_not(p.edge), p.kind == 1);
  });
}

int BMC::search(AigEdge bad, bool live) {
  ScopedTimer t(prove_time);
  depth = 0;
  for (;;) {
    // A max_depth of 0 or less sets no limit; the limit itself is still checked, so 5 covers
    // bounds 0 to 5.
    if (max_depth > 0 && depth > max_depth) break;
    if (status != 2) break;
    if (interrupted()) break;
    if (depth >= min_depth && verbosity > 0) std::cout << "checking bound " << depth << std::endl;
    if (check_bound(bad, depth, live) == 0) extract_counterexample(depth, live);
    depth++;
  }
  return status;
}

int BMC::check_bound(AigEdge bad, int k, bool live) {
  if (status != 2) return status;
  const bool preprocess = options.sat_preproc && options.bmc_incr_unroll;
  int32_t l = 0;
  {
    ScopedTimer t(clausify_time);
    if (k == 0 && !initialised_) {
      initialised_ = true;
      int32_t a = unroller->init_lit();
      add({a});
      if (live) init_lasso();
    }
    // The constraint is asserted for frame k before the query, so the last step of a trace obeys
    // it too.
    if (model.get_constraint() != model.aig().aig_true()) add({unroller->lit(model.get_constraint())});
    if (live) {
      assumptions.assign({loop_starts.back(), seen_bad});
    } else {
      l = unroller->lit(bad);
      assumptions.resize(1);
      assumptions[0] = l;
    }
  }
  // Bounds below min_depth are unrolled but not queried: with min_depth 3, the first solver call
  // is at k = 3.
  if (k >= min_depth && solver->solve(assumptions)) {
    status = 0;
    return 0;
  }
  if (bound_callback && k >= min_depth) (*bound_callback)(k);
  {
    ScopedTimer t(clausify_time);
    // Bad was just refuted at this frame, so its negation may be kept as a fact. A skipped bound
    // has no such proof, and the clause there could cut off real paths.
    if (k >= min_depth && !live) add({-l});
    int32_t tl = unroller->trans_lit();
    if (tl) add({tl});
  }
  if (live) {
    ScopedTimer t(clausify_time);
    extend_lasso(bad, k);
  } else {
    unroller->next_frame();
  }
  if (k >= min_depth && preprocess) {
    ScopedTimer t(preprocess_time);
    solver->simplify();
  }
  return 2;
}

void BMC::init_lasso() {
  for (size_t i = 0; i < unroller->latches().size(); i++) loop_state.push_back(frozen_var());
  int32_t l0 = frozen_var();
  loop_starts.push_back(l0);
  int32_t f = unroller->lit(model.aig().aig_false());
  solver->set_frozen(f < 0 ? -f : f, true);
  in_loop = f;
  seen_bad = f;
  for (size_t i = 0; i < unroller->latches().size(); i++) {
    // Assuming l0 forces the saved state to equal frame 0; without l0 these clauses say nothing.
    int32_t s = unroller->lit_at(unroller->latches()[i], 0, true);
    solver->set_frozen(s < 0 ? -s : s, true);
    add({-l0, -s, loop_state[i]});
    add({-l0, s, -loop_state[i]});
  }
}

void BMC::extend_lasso(AigEdge bad, int k) {
  int32_t b = unroller->lit(bad);
  solver->set_frozen(b < 0 ? -b : b, true);
  unroller->next_frame();
  int32_t l = frozen_var(), i2 = frozen_var(), s2 = frozen_var();
  for (size_t i = 0; i < unroller->latches().size(); i++) {
    int32_t s = unroller->lit_at(unroller->latches()[i], k + 1, true);
    solver->set_frozen(s < 0 ? -s : s, true);
    add({-l, -s, loop_state[i]});
    add({-l, s, -loop_state[i]});
  }
  // Defines i2 as (in or lk) and s2 as (seen or (in and b)). Both directions are encoded, so s2
  // can be true only if bad held at a frame after a chosen loop start. The next query assumes s2
  // together with l, which makes frame k + 1 equal the saved state and closes the loop.
  int32_t in = in_loop, seen = seen_bad, lk = loop_starts.back();
  add({-in, i2});
  add({-lk, i2});
  add({-i2, in, lk});
  add({-s2, seen, in});
  add({-s2, seen, b});
  add({s2, -seen});
  add({s2, -in, -b});
  loop_starts.push_back(l);
  in_loop = i2;
  seen_bad = s2;
}

void BMC::extract_counterexample(int k, bool live) {
  cex_loop = live ? -2 : -1;
  // In a lasso, state k repeats the loop's first state, so the trace stops at k - 1.
  int last = live ? k - 1 : k;
  for (int i = 0; i <= last; i++) {
    cex.emplace_back();
    Cube &step = cex.back();
    auto put = [&](AigEdge x) {
      int32_t v = unroller->lit_at(x, i, false);
      // Edges without a literal at this frame, or without a model value, are left out, so a step
      // may be partial.
      if (!v) return;
      int mv = solver->model_value(v);
      if (mv == 1) step.push_back(aig_not(x));
      if (mv == 2) step.push_back(x);
    };
    for (AigEdge x : unroller->latches()) put(x);
    for (AigEdge x : unroller->inputs()) put(x);
    if (live && cex_loop == -2 && solver->model_value(loop_starts[size_t(i)]) == 2) cex_loop = i;
    std::sort(step.begin(), step.end(), edge_id_less);
  }
}

int BMC::check_next_bound() {
  const Property &p = model.properties()[size_t(property)];
  AigEdge bad = aig_not(p.edge);
  bool live = p.kind == 1;
  int k = depth++;
  int r = check_bound(bad, k, live);
  if (r == 0) extract_counterexample(k, live);
  return r;
}

bool BMC::reachable(const Cube &cube) {
  AigEdge c = model.aig().aig_true();
  for (AigEdge e : cube) c = model.aig().make_and(c, e);
  return search(c, false) == 0;
}

int BMC::get_counterexample(std::vector<Cube> &out) {
  if (cex.empty()) return -2;
  out = cex;
  return cex_loop;
}

std::vector<std::pair<std::string, std::string>> BMC::get_stats() {
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", stat_text(uint64_t(depth)));
  s.emplace_back("clausify_time", stat_text(clausify_time));
  if (options.sat_preproc && options.bmc_incr_unroll) s.emplace_back("preprocess_time", stat_text(preprocess_time));
  s.emplace_back("prove_time", stat_text(prove_time));
  s.emplace_back("memory_used_mb", stat_text(uint64_t(resident_bytes() >> 20)));
  return s;
}

}  // namespace ostrel
