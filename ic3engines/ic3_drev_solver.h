// The IC3 solver over the SMT solver's CDCL engine: Boolean only, or with a
// theory manager so that queries over theory atoms are decided by DPLL(T);
// and the factories that make these solvers with their CNF managers and
// unrollers.
#pragma once

#include "smt/utils/number.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "ic3engines/ic3_solver.h"
#include "smt/utils/configuration.h"

namespace drev {
// Forward declarations suffice for the unique_ptr members because the destructor is defined in the
// source file, where the types are complete.
class DpllSolver;
class TheoryManager;
class TermManager;
class ModelStore;
class Clause;
} // namespace drev

namespace drev::ic3 {

// Variables and literals in this interface are signed integers from 1 up; 0 means "no literal".
class IC3DrevSolver : public IC3SmtSolver {
public:
    IC3DrevSolver(ModelManager &model, const Configuration &config, bool boolean_only);
    ~IC3DrevSolver() override;
    // Not copyable: the theory manager holds on to this object's own engine.
    IC3DrevSolver(const IC3DrevSolver &) = delete;
    IC3DrevSolver &operator=(const IC3DrevSolver &) = delete;

    int new_var() override;
    ClauseHandle add_clause(const std::vector<int> &clause) override;
    using IC3SatSolver::add_clause;
    bool solve(const std::vector<int> &assumptions) override;
    lbool model_value(int lit) override;
    void get_model(std::vector<int> &out) override;
    void get_conflict(HashSet<int> &out) override;
    void set_frozen(int var, bool frozen) override;
    void set_polarity(int var, lbool value) override;
    void set_decision_var(int var, bool decision) override;
    void reset_search_state() override;
    void push() override;
    void pop() override;
    void suspend_level() override;
    void resume_level() override;
    // Nothing to prepare, as end_cleanup leaves doomed_ empty.
    void begin_cleanup(int) override {}
    ClauseHandle cleanup_clause(ClauseHandle h, const std::vector<int> *clause, bool keep) override;
    int end_cleanup() override;
    bool add_preferred_var(int var) override;
    lbool solve_limited(const std::vector<int> &assumptions, std::uint64_t budget) override;
    int lit_of_term(const Term *atom, bool permanent) override;
    const Term *term_of_var(int var) override;
    bool build_model() override;
    const Term *get_model_value(const Term *t) override;
    const Term *variable_value(const Term *v) override;

    // Variables are counted from 0 on this side: interface variable 3 is engine variable 2.
    DpllSolver &engine() { return *engine_; }

private:
    void translate(const std::vector<int> &in);
    void define_congruence(const Term *atom, int lit);

    ModelManager &model_;
    // An own copy, declared before engine_ because the engine is constructed from its dpll part.
    Configuration config_;
    TermManager *tm_;
    std::unique_ptr<DpllSolver> engine_;
    std::unique_ptr<TheoryManager> theories_;
    std::unique_ptr<ModelStore> model_store_;
    // Engine literals of the latest translate call; the next call overwrites them.
    std::vector<std::int32_t> scratch_;
    // Clauses awaiting end_cleanup; as a set, it holds a handle passed twice only once.
    std::unordered_set<Clause *> doomed_;
    // Highest engine index made at base level. At -1 no index passes the reuse test in
    // lit_of_term, not even 0.
    int base_top_ = -1;
    // True only between a suspend_level that closed a level and the matching resume_level.
    bool level_suspended_ = false;
};

// Holds nothing but its two flags, so one instance can serve any number of models.
class IC3DrevSolverFactory : public IC3SolverFactory {
public:
    IC3DrevSolverFactory(bool boolean_only, bool model_generation)
        : boolean_only_(boolean_only), model_generation_(model_generation)
    {
    }
    IC3SatSolver *make_solver(ModelManager &model, OptionsManager &options, bool second) override;
    CnfManager *make_cnf_manager(ModelManager &model, IC3SatSolver *solver, bool dual_rail) override;
    Unroller *make_unroller(ModelManager &model) override;
    const IC3DrevSolverOptions &get_solver_options(OptionsManager &options) override;

private:
    bool boolean_only_;
    // Read only when building the main theory solver; a Boolean-only factory ignores it.
    bool model_generation_;
};

} // namespace drev::ic3
