// What the DPLL(T) core needs of the solver foundation beyond its exceptions
// and logger: the cooperative termination test and the configuration
// records of the engine and its preprocessor.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <ostream>
#include <stdexcept>
#include <string>

#include "smt/utils/exception.h"
#include "smt/utils/logger.h"

namespace drev {

class Term;
class TermManager;

// Installed by a caller to stop long work; check() throws terminated.
class TerminationTest {
public:
    class terminated : public Exception {
    public:
        terminated() : Exception("user-requested termination") {}
    };
    virtual ~TerminationTest() = default;
    virtual bool stop_requested() = 0;
    void check()
    {
        if (stop_requested()) throw terminated();
    }
};

struct DpllPreprocessorConfig {
    int mode = 0;
    int clause_size_limit = 20;
    int subsumption_size_limit = 1000;
    int elimination_grow_limit = 0;
    int elimination_phase = 1;
    bool elimination_recent_vars_only = false;
    bool try_reelimination = true;
};

struct SolverConfig;

struct DpllConfig {
    int restart_strategy = 0;
    int restart_initial = 200;
    double restart_geometric_factor = 1.5;
    double branching_random_frequency = 0.02;
    int branching_initial_phase = 0;
    int branching_cache_phase = 2;
    bool branching_random_invalidate_phase_cache = false;
    bool branching_random_ignore_polarity = true;
    bool store_tlemmas = false;
    bool ghost_filtering = false;
    bool minimize_model = false;
    bool allsat_minimize_model = false;
    bool pop_btpoint_reset_var_order = true;
    bool glucose_var_activity = false;
    bool glucose_learnt_minimization = false;
    int interpolation_mode = 0;
    bool proof_simplification = false;
    DpllPreprocessorConfig preprocessor;

    // fixed values that no key sets
    double var_decay = 1 / 0.95;
    double clause_decay = 1 / 0.999;
    double agility_decay = 0.9999;
    double agility_upper = 0.2;
    double agility_lower = 0.15;
    double theory_clause_weight = 1.6;
    bool recursive_minimization = true;
    bool remove_satisfied = true;

    // from the whole configuration record
    bool proof_generation = false;
    int unsat_core_generation = 0;
    bool model_generation = false;
    int random_seed = 91648253;
};

} // namespace drev
