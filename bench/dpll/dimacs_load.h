// Loading a DIMACS problem into the DPLL engine: one variable per declared
// variable, then every clause.
#pragma once

#include <vector>

#include "bench/dpll/dimacs.h"
#include "smt/dpll/dpll_solver.h"

namespace korlix_bench {

inline void load_cnf(drev::DpllSolver &s, const Cnf &cnf)
{
    s.reserve_vars(s.num_vars() + cnf.num_vars);
    for (int v = 0; v < cnf.num_vars; ++v) s.new_var();
    std::vector<drev::dpll::Lit> lits;
    for (auto &c : cnf.clauses) {
        lits.clear();
        for (int l : c) lits.push_back(drev::dpll::from_dimacs(l));
        s.add_clause(lits);
    }
}

} // namespace korlix_bench
