/*
 * Checks bound after bound and turns each counterexample into a clause over the parameters at step
 * 0, then asks the same bound again until it holds. The loop in prove calls block_region right
 * after a failed check, while the solver's model still describes that counterexample. A second
 * solver, filled by valuation_left, tells whether an initial state remains; if none does, the
 * counterexample at hand becomes the verdict. Under the monotonic option the solver is steered
 * towards true parameters once the first check is done.
 */
#include "ostrel/param_bmc.h"

#include <iostream>

#include "ostrel/cnf.h"
#include "ostrel/param_common.h"
#include "ostrel/utils.h"

namespace ostrel {

ParamBMC::ParamBMC(const Options &opts, Model &m, int32_t property) : BMC(opts, m, property) {
  params = read_parameters(m, options.paramic3_params_list, &param_set);
}

int ParamBMC::prove() {
  return stop_on_interrupt([&]() -> int {
    ScopedTimer t(prove_time);
    const Property &p = model.properties()[size_t(property)];
    AigEdge bad = aig_not(p.edge);
    bool live = p.kind == 1;
    depth = 0;
    bool report = true, setup_pending = options.paramic3_monotonic != 0;
    int since_report = 0;
    for (;;) {
      // A limit of 0 means no limit; a limit of 5 lets bounds 0 to 5 through.
      if (max_depth > 0 && depth > max_depth) break;
      if (status != 2) break;
      if (interrupted()) break;
      int k = depth;
      if (k >= min_depth && verbosity > 0 && report) {
        std::cout << "checking bound " << k << " [" << num_bad_regions << "]" << std::endl;
        report = false;
      }
      int r = check_bound(bad, k, live);
      if (r != 0) {
        depth = k + 1;
        report = true;
        if (setup_pending) monotonic_setup();
        setup_pending = false;
      } else if (setup_pending) {
        // This counterexample came before the parameter preferences were set, so it is dropped:
        // status returns to 2, without which the loop would end, and the same bound is checked
        // again.
        status = 2;
        monotonic_setup();
        setup_pending = false;
      } else if (block_region()) {
        if (++since_report == 100) {
          report = true;
          since_report = 0;
        }
      } else {
        extract_counterexample(depth, live);
        break;
      }
    }
    return status;
  });
}

bool ParamBMC::block_region() {
  regions.emplace_back();
  Cube &c = regions.back();
  for (AigEdge p : params) {
    int32_t v = unroller->lit_at(p, 0, false);
    if (!v) continue;
    int mv = solver->model_value(v);
    // Value 2 is true and 1 is false. For p true and q false the clause is (not p or q), which
    // excludes just this pair; under monotonicity it is (q), which excludes q false whatever p is.
    if (options.paramic3_monotonic) {
      if (mv == 1) c.push_back(p);
    } else if (mv == 2) {
      c.push_back(aig_not(p));
    } else if (mv == 1) {
      c.push_back(p);
    }
  }
  if (verbosity > 1) std::cout << "R: " << edges_to_string(c) << std::endl;
  if (c.empty()) return false;
  // When the clause leaves no initial state, every parameter valuation has
  // a counterexample: this one is the last, and it is the verdict. Blocking
  // it would leave a solver without models, whose bounds all pass up to
  // -maxdepth (or forever), and region clauses with no valuation in them,
  // which parambmcic3 hands on to IC3 as a constraint that holds nowhere.
  if (!valuation_left(c)) return false;
  num_bad_regions++;
  status = 2;
  clause.clear();
  for (AigEdge e : c) {
    int32_t l = unroller->lit_at(aig_regular(e), 0, true);
    clause.push_back(aig_is_neg(e) ? -l : l);
  }
  solver->add_clause(clause);
  return true;
}

// Regions pile up in left_solver beside the initial formula, so the answer covers the earlier ones
// too.
bool ParamBMC::valuation_left(const Cube &region) {
  if (!left_solver) {
    left_solver.reset(solver_factory->make_solver(false));
    left_encoder = std::make_unique<CnfEncoder>(&model.aig(), left_solver.get(), options.cnf_algo == 1, true);
    clause.assign(1, left_encoder->encode(model.init_formula()));
    left_solver->add_clause(clause);
  }
  clause.clear();
  for (AigEdge e : region) clause.push_back(left_encoder->encode(e));
  left_solver->add_clause(clause);
  return left_solver->solve({});
}

void ParamBMC::monotonic_setup() {
  for (AigEdge p : params) {
    int32_t l = unroller->lit_at(p, 0, true);
    // Fewer false parameters make a shorter region clause, which excludes more valuations.
    solver->set_preferred(l < 0 ? -l : l, 2);
  }
  const int32_t n = options.paramic3_monotonic_atmost;
  if (n <= 0) return;
  Cube neg;
  for (AigEdge p : params) neg.push_back(aig_not(p));
  AigEdge e = model.at_most(neg, unsigned(n));
  CnfEncoder enc(&model.aig(), solver.get(), true, false);
  for (AigEdge p : params) {
    int32_t l = unroller->lit_at(p, 0, true);
    // Ties the new encoder to the step 0 variables; the limit would otherwise constrain fresh
    // ones.
    enc.set_var(p, l < 0 ? -l : l);
  }
  clause.assign(1, enc.encode(e));
  solver->add_clause(clause);
}

std::vector<std::pair<std::string, std::string>> ParamBMC::get_stats() {
  auto s = BMC::get_stats();
  s.emplace_back("num_bad_regions", stat_text(num_bad_regions));
  return s;
}

}  // namespace ostrel
