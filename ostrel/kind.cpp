/*
 * Decides a safety property with two queries per bound k on one incremental solver: can a run from
 * the initial states violate it at frame k, and can a path without repeated states that kept it
 * before. A yes to the first gives a counterexample and a no to the second a proof; otherwise the
 * property is asserted at frame k and the unrolling grows by one frame. Clauses added on the way
 * stay in the solver, so they have to be sound for the queries of later bounds as well.
 */
#include "ostrel/kind.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "ostrel/sat_unroller.h"
#include "ostrel/utils.h"

namespace ostrel {

KInduction::KInduction(const Options &opts, Model &m, int32_t prop)
    : options(opts), model(m), property(prop), verbosity(opts.verbosity), max_depth(opts.maxdepth) {}

int KInduction::prove() {
  return stop_on_interrupt([&]() -> int {
    if (model.properties()[size_t(property)].kind != 0) return 2;
    ScopedTimer total(prove_time);
    solver_factory = get_sat_solver_factory(options.solver);
    if (!solver_factory) throw Options::error("unknown solver `" + options.solver + "'");
    std::unique_ptr<SatSolver> S(solver_factory->make_solver(false));
    if (!S) throw Options::error("no SAT solver available for `" + options.solver + "'");
    auto U = std::make_unique<SatUnroller>(model, S.get(), options.bmc_incr_unroll != 0, options.cnf_algo == 1);
    cex.clear();
    const bool preprocess = options.sat_preproc && options.bmc_incr_unroll;
    int32_t a;
    {
      ScopedTimer t(clausify_time);
      a = U->init_lit();
      // The base query assumes a and the step query -a at later bounds too, so simplify must not
      // eliminate this variable.
      S->set_frozen(a < 0 ? -a : a, true);
    }
    int result = 2;
    int k = 0;
    reached_depth = 0;
    std::vector<int32_t> assumptions;
    const AigEdge T = model.aig().aig_true();
    while (result == 2 && !(max_depth > 0 && k > max_depth)) {
      if (interrupted()) break;
      reached_depth = uint64_t(k);
      if (verbosity > 0) std::cout << "checking bound " << k << std::endl;
      int32_t p;
      {
        ScopedTimer t(clausify_time);
        p = U->property_lit(size_t(property));
        if (model.get_constraint() != T) {
          S->lits.assign({U->lit(model.get_constraint())});
          S->add_clause(S->lits);
        }
      }
      {
        ScopedTimer t(base_time);
        assumptions.assign({a, -p});
        if (S->solve(assumptions)) {
          // k moves on, but reached_depth keeps the violating bound, and no further solve runs, so
          // the model is still there when the trace is read below.
          result = 0;
          k++;
          continue;
        }
      }
      if (bound_callback) (*bound_callback)(k);
      assumptions.assign({-a, -p});
      bool sat = true;
      // Simple-path clauses are added on demand: while the model has two frames that no latch
      // tells apart, a clause separates them and the query is solved again.
      for (;;) {
        if (interrupted()) break;
        ScopedTimer t(step_time);
        if (!S->solve(assumptions)) {
          sat = false;
          result = 1;
          break;
        }
        ScopedTimer c(clausify_time);
        bool added = false;
        for (int i = 0; i < k; i++)
          for (int j = i + 1; j <= k; j++) {
            bool distinct = false;
            for (AigEdge L : U->latches()) {
              int32_t x = U->lit_at(L, i, false), y = U->lit_at(L, j, false);
              if (!x || !y) continue;
              int vx = S->model_value(x), vy = S->model_value(y);
              if (vx && vy && vx != vy) {
                distinct = true;
                break;
              }
            }
            if (distinct) continue;
            // Each d implies that x and y differ, and the clause over the d's asks for one such
            // latch. It may stay for later base queries, since a shortest counterexample repeats
            // no state. If no latch can differ, the clause is empty and the next solve is refuted,
            // which counts as a proof.
            std::vector<int32_t> any;
            for (AigEdge L : U->latches()) {
              int32_t x = U->lit_at(L, i, true), y = U->lit_at(L, j, true);
              if ((x < 0 ? -x : x) == (y < 0 ? -y : y)) continue;
              int32_t d = S->new_var();
              S->lits.assign({-d, x, y});
              S->add_clause(S->lits);
              S->lits.assign({-d, -x, -y});
              S->add_clause(S->lits);
              any.push_back(d);
            }
            S->add_clause(any);
            num_simple_path_constraints++;
            added = true;
          }
        if (!added) break;
      }
      if (result == 2 && sat) {
        if (interrupted()) break;
        // The base query has just excluded a violation at frame k, so later queries may take p for
        // granted here and look for a first violation.
        S->lits.assign({p});
        S->add_clause(S->lits);
        int32_t t = U->trans_lit();
        if (t) {
          S->lits.assign({t});
          S->add_clause(S->lits);
        }
        // Simple-path clauses of later bounds mention the latches of old frames but not their
        // inputs, so the inputs alone are released for elimination.
        if (preprocess)
          for (AigEdge in : U->inputs()) {
            int32_t l = U->lit_at(in, k, false);
            if (l) S->set_frozen(l < 0 ? -l : l, false);
          }
        U->next_frame();
        if (preprocess) {
          ScopedTimer pt(preprocess_time);
          S->simplify();
        }
      }
      k++;
    }
    if (result == 0) {
      for (uint64_t i = 0; i <= reached_depth; i++) {
        cex.emplace_back();
        Cube &step = cex.back();
        auto put = [&](AigEdge x) {
          int32_t v = U->lit_at(x, int32_t(i), false);
          if (!v) return;
          // 2 is true and 1 is false; a signal with value 0 is unassigned and left out, so a step
          // may be a partial cube.
          int mv = S->model_value(v);
          if (mv == 1) step.push_back(aig_not(x));
          if (mv == 2) step.push_back(x);
        };
        for (AigEdge x : U->latches()) put(x);
        for (AigEdge x : U->inputs()) put(x);
        std::sort(step.begin(), step.end(), edge_id_less);
      }
    }
    // The unroller was given a raw pointer to the solver, so it goes first.
    U.reset();
    S.reset();
    return result;
  });
}

// -2 means there is no trace; -1 comes with a trace that names no loop step.
int KInduction::get_counterexample(std::vector<Cube> &out) {
  if (cex.empty()) return -2;
  out = cex;
  return -1;
}

std::vector<std::pair<std::string, std::string>> KInduction::get_stats() {
  std::vector<std::pair<std::string, std::string>> s;
  s.emplace_back("reached_depth", stat_text(reached_depth));
  s.emplace_back("num_simple_path_constraints", stat_text(num_simple_path_constraints));
  s.emplace_back("clausify_time", stat_text(clausify_time));
  s.emplace_back("base_time", stat_text(base_time));
  s.emplace_back("step_time", stat_text(step_time));
  if (options.sat_preproc && options.bmc_incr_unroll) s.emplace_back("preprocess_time", stat_text(preprocess_time));
  s.emplace_back("prove_time", stat_text(prove_time));
  s.emplace_back("memory_used_mb", stat_text(uint64_t(resident_bytes() >> 20)));
  return s;
}

}  // namespace ostrel
