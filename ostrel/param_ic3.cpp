/*
 * Extends the IC3 search so that a counterexample removes parameter valuations instead of ending
 * the run. Counterexamples within the first steps come from check_init and block_valuation, later
 * ones from the obligation queue through is_counterexample and handle_counterexample. Both ways
 * record a clause in regions and pass it to add_region, which puts it into the initial-state
 * solver and the frame solver. The run ends with a counterexample only when the region is empty or
 * no initial state is left. Solvers that are set up or reset later receive the recorded regions
 * again.
 */
#include "ostrel/param_ic3.h"

#include <iostream>

#include "ostrel/param_common.h"
#include "ostrel/tsim.h"
#include "ostrel/utils.h"

namespace ostrel {

ParamIC3::ParamIC3(const Options &opts, Model &m, int32_t property) : IC3(opts, m, property) {
  scoped_queries = false;
  own_clauses_only = false;
  // One frame solver serves every level, so region clauses reach them all.
  options.ic3_max_solvers = 1;
  params = read_parameters(m, options.paramic3_params_list, &param_set);
  // True stands for no limit, and prefer_parameters tests for it.
  at_most = m.aig().aig_true();
  if (options.paramic3_monotonic && options.paramic3_monotonic_atmost > 0) {
    Cube neg;
    for (AigEdge p : params) neg.push_back(aig_not(p));
    at_most = m.at_most(neg, unsigned(options.paramic3_monotonic_atmost));
  }
}

// A nonzero act makes the clause bind only in queries that assume act. The literals are gathered
// in a local vector because lits is a buffer shared with other users of the solver, and slot_lit
// may have to encode on the way.
void ParamIC3::add_region_clause(SolverSlot &slot, const Cube &r, int32_t act) {
  std::vector<int32_t> &lits = slot.solver->lits;
  std::vector<int32_t> c;
  if (act) c.push_back(-act);
  for (AigEdge e : r) c.push_back(slot_lit(slot, e));
  lits = c;
  slot.solver->add_clause(lits);
}

void ParamIC3::add_all_regions(SolverSlot &slot, int32_t act) {
  // The last counterexample can leave an empty region in the list; as an empty clause it would
  // make the solver unsatisfiable.
  for (const Cube &r : regions)
    if (!r.empty()) add_region_clause(slot, r, act);
}

void ParamIC3::add_init_clauses(SolverSlot &slot, int32_t act) {
  IC3::add_init_clauses(slot, act);
  add_all_regions(slot, act);
}

void ParamIC3::reset_solver(SolverSlot &slot, uint64_t level) {
  IC3::reset_solver(slot, level);
  add_all_regions(slot, 0);
}

// The literal of the at-most constraint in a slot, always by the simple
// conversion over the slot's parameter variables.
int32_t ParamIC3::at_most_literal(SolverSlot &slot) {
  if (options.cnf_algo == 1) return slot_lit(slot, at_most);
  // A separate encoder knows nothing of the slot's variables, so the parameters are bound to them
  // before encoding.
  CnfEncoder enc(&model.aig(), slot.solver.get(), true, false);
  for (AigEdge p : params) {
    int32_t v = slot_lit(slot, p);
    enc.set_literal(p, v < 0 ? -v : v);
  }
  return enc.encode(at_most);
}

void ParamIC3::prefer_parameters(SolverSlot &slot) {
  if (!options.paramic3_monotonic) return;
  slot.solver->clear_preferred();
  for (AigEdge p : params) {
    int32_t v = slot_lit(slot, p);
    v = v < 0 ? -v : v;
    slot.solver->set_preferred(v, 2);
    // Region clauses found later mention these variables, so simplification must not eliminate
    // them.
    slot.solver->set_frozen(v, true);
  }
  if (at_most != model.aig().aig_true()) {
    int32_t l = at_most_literal(slot);
    slot.solver->set_frozen(l < 0 ? -l : l, true);
    slot.solver->lits.assign(1, l);
    slot.solver->add_clause(slot.solver->lits);
  }
}

void ParamIC3::add_frame() {
  IC3::add_frame();
  SolverSlot &slot = solvers.back();
  prefer_parameters(slot);
  add_all_regions(slot, 0);
}

// Answers whether an initial state survives the clause. The query has no assumptions, so an
// unsatisfiable answer means that all valuations are excluded; the frame solver is then left
// without the clause.
bool ParamIC3::add_region(const Cube &r) {
  if (verbosity > 1) std::cout << "R: " << cube_text(r) << std::endl;
  SolverSlot &init = solvers.front();
  add_region_clause(init, r, 0);
  assumptions.clear();
  if (!solve(init, false)) return false;
  add_region_clause(solver_for_level(0), r, 0);
  return true;
}

bool ParamIC3::is_counterexample(ObligationQueue &q) {
  if (!IC3::is_counterexample(q)) return false;
  return handle_counterexample(q);
}

// Answers true when the counterexample is the verdict, leaving the queue intact with its trace,
// and false when the search should go on. Outside monotonic mode the region negates the cube's
// parameter literals: a cube with p, not q and a plain latch x gives (not p or q). A parameter
// absent from the cube is left out, so the clause covers both its values.
bool ParamIC3::handle_counterexample(ObligationQueue &q) {
  const ProofObligation *top = q.top();
  if (verbosity > 1) std::cout << "C: " << cube_text(*top->cube) << std::endl;
  Cube r;
  if (options.paramic3_monotonic) {
    r = monotone_region(q);
  } else {
    for (AigEdge l : *top->cube)
      if (param_set.count(aig_regular(l))) r.push_back(aig_not(l));
  }
  regions.push_back(r);
  if (r.empty() || !add_region(r)) return true;
  num_bad_regions++;
  if (options.paramic3_monotonic) {
    // A minimum of 0 means that no size has been recorded yet.
    if (min_region_size == 0 || min_region_size > r.size()) min_region_size = r.size();
    if (max_region_size < r.size()) max_region_size = r.size();
  }
  // The pending obligations lead to the counterexample just excluded, so the search starts over
  // from an empty queue.
  q = ObligationQueue();
  return false;
}

// Under monotonicity: the parameters false in the counterexample's initial
// cube, less those that a ternary simulation of the trace shows are not
// needed for the violation (when -paramic3-monotonic-gen asks for it).
Cube ParamIC3::monotone_region(ObligationQueue &q) {
  const ProofObligation *top = q.top();
  Cube f;
  for (AigEdge l : *top->cube)
    if (aig_is_neg(l) && param_set.count(aig_regular(l))) f.push_back(l);
  Cube r;
  if (!options.paramic3_monotonic_gen) {
    for (AigEdge l : f) r.push_back(aig_regular(l));
    return r;
  }
  const std::vector<AigEdge> &latches = model.latches();
  // Here 2 means unknown, 1 true and 0 false, unlike solver values, where 2 is true.
  std::vector<int> state(latches.size(), 2);
  std::unordered_map<AigEdge, size_t> latch_pos;
  for (size_t i = 0; i < latches.size(); i++) {
    latch_pos[latches[i]] = i;
    AigEdge ie = model.init_equiv(latches[i]);
    if (ie == latches[i]) state[i] = 1;
    if (ie == aig_not(latches[i])) state[i] = 0;
  }
  // The cube comes after the initial values so that its literals override them.
  for (AigEdge l : *top->cube) {
    auto it = latch_pos.find(aig_regular(l));
    if (it != latch_pos.end()) state[it->second] = aig_is_neg(l) ? 0 : 1;
  }
  std::vector<std::vector<int>> steps;
  const std::vector<AigEdge> &inputs = model.inputs();
  // The top obligation holds the first step's inputs and each parent the next, so steps is in time
  // order.
  for (const ProofObligation *o = top; o; o = o->parent) {
    std::vector<int> in(inputs.size(), 2);
    for (AigEdge l : o->inputs)
      for (size_t i = 0; i < inputs.size(); i++)
        if (inputs[i] == aig_regular(l)) in[i] = aig_is_neg(l) ? 0 : 1;
    steps.push_back(in);
  }
  AigEdge prop = property_edge();
  auto violated = [&]() {
    TernarySimulator sim(model);
    sim.set_state(state);
    for (const std::vector<int> &in : steps) {
      sim.step(in);
      // Only a definite 0 counts. The violation then holds whatever the unknown latches and inputs
      // are.
      if (sim.value(prop) == 0) return true;
    }
    return false;
  };
  // Tries each false parameter as true and keeps the change if the trace still fails. A success
  // restarts the scan, since a parameter refused earlier may pass in the new state. If p is
  // refused and q passes, p is tried again and q skipped. Each restart leaves one 0 fewer, so the
  // loop ends.
  for (size_t i = 0; i < f.size();) {
    size_t pos = latch_pos[aig_regular(f[i])];
    if (state[pos] != 0) {
      i++;
      continue;
    }
    state[pos] = 1;
    if (violated()) {
      i = 0;
    } else {
      state[pos] = 0;
      i++;
    }
  }
  // If every parameter could be raised, the result is empty, which handle_counterexample takes as
  // the verdict.
  for (AigEdge l : f)
    if (state[latch_pos[aig_regular(l)]] == 0) r.push_back(aig_regular(l));
  if (verbosity > 1) std::cout << "reduced: " << f.size() << " " << r.size() << std::endl;
  return r;
}

bool ParamIC3::block_valuation(SolverSlot &slot) {
  regions.emplace_back();
  Cube r;
  // All values are read before any clause is added, as adding one may discard the model.
  for (AigEdge p : params) {
    int32_t l = slot.encoder->lookup(p);
    if (!l) continue;
    int v = slot.solver->model_value(l);
    if (options.paramic3_monotonic) {
      if (v == 1) r.push_back(p);
    } else if (v == 2) {
      r.push_back(aig_not(p));
    } else if (v == 1) {
      r.push_back(p);
    }
  }
  regions.back() = r;
  if (r.empty()) return false;
  add_region_clause(slot, r, 0);
  num_bad_regions++;
  return add_region(r);
}

// The check of the first K steps, learning a region for every valuation
// that fails within them.
bool ParamIC3::check_init() {
  SolverSlot slot;
  slot.solver.reset(solver_factory->make_solver(false));
  if (!slot.solver) throw Prover::error("no SAT solver available for `" + options.solver + "'");
  slot.solver->set_seed(options.seed);
  slot.encoder = std::make_unique<CnfEncoder>(&model.aig(), slot.solver.get(), false, false);
  // The encoder holds a raw pointer to the solver and so goes first, on exceptions too.
  struct Release {
    SolverSlot &s;
    ~Release() {
      s.encoder.reset();
      s.solver.reset();
    }
  } release{slot};
  add_init_clauses(slot, 0);
  prefer_parameters(slot);
  if (verbosity > 0) std::cout << "   0 : 0 [0]" << std::endl;
  const int K = options.ic3_unroll;
  // Constraints hold on the steps of a path only: assumed, never asserted.
  std::vector<int32_t> cons;
  const bool has_c = model.get_constraint() != model.aig().aig_true();
  uint64_t solves = 0;
  // K is the last step checked, not a count: 0 checks the initial states alone, 2 checks steps 0,
  // 1 and 2.
  for (int t = 0; t <= K; t++) {
    // The list grows with t, so the query at step 2 assumes the constraint at steps 0, 1 and 2.
    if (has_c) cons.push_back(slot_lit(slot, unroller.unroll(model.get_constraint(), t)));
    int32_t bad = -encode_property(slot, unroller, t, false);
    // Each satisfiable answer adds one region and asks again; step t is done when no remaining
    // valuation fails there.
    for (;;) {
      assumptions = cons;
      assumptions.push_back(bad);
      bool sat = solve(slot, false);
      if (verbosity > 0 && ++solves % 100 == 0) {
        std::cout << " ... : 0";
        print_frames_extra();
        std::cout << std::endl;
      }
      if (!sat) break;
      if (!block_valuation(slot)) {
        record_init_cex(slot, t);
        return false;
      }
    }
  }
  return true;
}

void ParamIC3::print_frames_extra() {
  std::cout << " [" << num_bad_regions;
  // Seven regions of two to five literals print as [7<2,5>].
  if (options.paramic3_monotonic) std::cout << "<" << min_region_size << "," << max_region_size << ">";
  std::cout << "]";
}

std::vector<std::pair<std::string, std::string>> ParamIC3::get_stats() {
  auto s = IC3::get_stats();
  // memory_used_mb stays last.
  auto mem = s.back();
  s.pop_back();
  s.emplace_back("num_bad_regions", stat_text(num_bad_regions));
  s.push_back(mem);
  return s;
}

}  // namespace ostrel
