// An IC3 solver over the MiniSat library, for Boolean models: backtrack
// levels are activation literals (a clause added inside a level carries the
// level's negated literal, and closing the level retires it for good), so
// the solver never rebuilds anything between the many small queries of IC3.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/ic3_solver.h"

namespace drev::ic3 {

class IC3MinisatSolver : public IC3SatSolver {
public:
    IC3MinisatSolver();
    ~IC3MinisatSolver() override;

    int new_var() override;
    ClauseHandle add_clause(const std::vector<int> &clause) override;
    using IC3SatSolver::add_clause;
    bool solve(const std::vector<int> &assumptions) override;
    lbool model_value(int lit) override;
    void get_model(std::vector<int> &out) override;
    void get_conflict(HashSet<int> &out) override;
    void set_frozen(int, bool) override {}
    void set_polarity(int var, lbool value) override;
    void set_decision_var(int var, bool decision) override;
    void reset_search_state() override;
    void push() override;
    void pop() override;
    void suspend_level() override;
    void resume_level() override;
    void begin_cleanup(int) override {}
    ClauseHandle cleanup_clause(ClauseHandle h, const std::vector<int> *, bool) override { return h; }
    int end_cleanup() override { return 0; }
    lbool solve_limited(const std::vector<int> &assumptions, std::uint64_t budget) override;

private:
    struct Engine;
    void assume(const std::vector<int> &assumptions);

    std::unique_ptr<Engine> s_;
    struct Level {
        int act;       // the level's activation variable
        int first_var; // the first variable made inside the level
    };
    std::vector<Level> levels_;
    bool level_suspended_ = false;
};

// The factory "minisat": MiniSat solvers with plain or dual-rail CNF
// managers and the plain unroller.
IC3SolverFactory *minisat_solver_factory();

} // namespace drev::ic3
