// A clause sink that feeds a DPLL engine: clausifier literal ±n is the
// engine's variable n − 2.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/bv/clause_sink.h"
#include "smt/dpll/dpll_solver.h"

namespace drev::bv {

class DpllClauseSink : public ClauseSink {
public:
    explicit DpllClauseSink(DpllSolver &engine) : engine_(engine) {}

    int new_variable() override { return engine_.new_var() + 2; }
    // A true literal drops the clause, a false one drops itself; the rest
    // goes to the engine as one clause.
    void add_clause() override
    {
        translated_.clear();
        for (int l : clause) {
            if (l == 1) {
                clause.clear();
                return;
            }
            if (l != -1) {
                translated_.push_back(dpll::mk_lit(dpll_var_of(l), l < 0));
            }
        }
        engine_.add_clause(translated_, true);
        ++clause_count_;
        clause.clear();
    }
    DpllSolver &engine() { return engine_; }
    // clauses handed to the engine so far
    std::uint64_t clause_count() const { return clause_count_; }

protected:
    DpllSolver &engine_;

private:
    std::vector<dpll::Lit> translated_;
    std::uint64_t clause_count_ = 0;
};

} // namespace drev::bv
