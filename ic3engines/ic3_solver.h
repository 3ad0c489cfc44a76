// The solver layer of the IC3 engines: an incremental solver over integer
// literals (+v / -v, variables numbered from 1, 0 is no literal), its
// extension with the term-level operations of SMT engines, and the factory
// that makes solvers, CNF managers and unrollers of one kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ic3engines/ic3_types.h"
#include "smt/terms/term.h"
#include "smt/utils/hash_table.h"

namespace drev::ic3 {

class ModelManager;
class OptionsManager;
class CnfManager;
class Unroller;
struct IC3DrevSolverOptions;

// The solver's own clause object, or null when it kept none.
using ClauseHandle = void *;

class IC3SatSolver {
public:
    virtual ~IC3SatSolver() = default;

    virtual int new_var() = 0;
    // While a backtrack level is open the clause belongs to that level.
    virtual ClauseHandle add_clause(const std::vector<int> &clause) = 0;
    virtual ClauseHandle add_clause(int a) { return add_clause(std::vector<int>{a}); }
    virtual ClauseHandle add_clause(int a, int b) { return add_clause(std::vector<int>{a, b}); }
    virtual ClauseHandle add_clause(int a, int b, int c) { return add_clause(std::vector<int>{a, b, c}); }
    virtual bool solve(const std::vector<int> &assumptions) = 0;
    // In the model of the last satisfiable solve; undefined for unassigned
    // variables and variables beyond the solver's.
    virtual lbool model_value(int lit) = 0;
    // +v / -v for every assigned variable, in increasing variable order.
    virtual void get_model(std::vector<int> &out) = 0;
    // After an unsatisfiable solve: inserts the negation of every assumption
    // of the final conflict (the set is not cleared).
    virtual void get_conflict(HashSet<int> &out) = 0;
    virtual void set_frozen(int var, bool frozen) = 0;
    // The value tried first when branching; undefined restores the saved phase.
    virtual void set_polarity(int var, lbool value) = 0;
    virtual void set_decision_var(int var, bool decision) = 0;
    // Forgets removable learnt clauses and zeroes every branching activity.
    virtual void reset_search_state() = 0;
    virtual void push() = 0;
    // Clauses and variables added since the matching push disappear.
    virtual void pop() = 0;
    // Closes the newest level if one is open, and remembers it; resume_level
    // then opens a new (empty) one.
    virtual void suspend_level() = 0;
    virtual void resume_level() = 0;
    // The clean-up of one frame's clauses: begin, one cleanup_clause per
    // clause in the frame's order (clause given only when the caller has no
    // handle), end. The handle returned for a kept clause replaces the old
    // one; a non-zero result of end_cleanup replaces the frame's activation
    // literal.
    virtual void begin_cleanup(int frame_act) = 0;
    virtual ClauseHandle cleanup_clause(ClauseHandle h, const std::vector<int> *clause, bool keep) = 0;
    virtual int end_cleanup() = 0;
    // False when the solver takes no branching hints.
    virtual bool add_preferred_var(int) { return false; }
    // As solve, but may give up (undefined) once the decision budget is used
    // up; 0 is no budget.
    virtual lbool solve_limited(const std::vector<int> &assumptions, std::uint64_t)
    {
        return solve(assumptions) ? lb_true : lb_false;
    }
};

class IC3SmtSolver : public IC3SatSolver {
public:
    // The positive literal of the atom's variable, made when missing; 0 for a
    // solver without theory part. With `permanent` the variable lives at the
    // base level whatever levels are open.
    virtual int lit_of_term(const Term *atom, bool permanent) = 0;
    // The atom of a variable; null when none.
    virtual const Term *term_of_var(int var) = 0;
    // The term-level model of the last satisfiable solve; false (nothing
    // built) with model generation off.
    virtual bool build_model() = 0;
    // The value in the last built model; null when none was built.
    virtual const Term *get_model_value(const Term *t) = 0;
    // The value of a variable in the last satisfiable solve, read from the
    // search's assignment or the theories' model (no model is built): true
    // or false, or a numeral; null when it has none.
    virtual const Term *variable_value(const Term *v) = 0;
};

class IC3SolverFactory {
public:
    virtual ~IC3SolverFactory() = default;
    // `second` asks for the Boolean solver of dual-rail model generalization
    // instead of a main solver. Owned by the caller.
    virtual IC3SatSolver *make_solver(ModelManager &model, OptionsManager &options, bool second) = 0;
    virtual CnfManager *make_cnf_manager(ModelManager &model, IC3SatSolver *solver, bool dual_rail) = 0;
    virtual Unroller *make_unroller(ModelManager &model) = 0;
    // The record of the main solvers' kind (reset frequency, configuration).
    virtual const IC3DrevSolverOptions &get_solver_options(OptionsManager &options) = 0;
};

// "drevlin" (Boolean only), "drevlin-smt" (with a theory part) and
// "drevlin-smt-model" (as the latter, with term-level models); null for any
// other name. The factories are static; never delete them.
IC3SolverFactory *get_solver_factory(const std::string &name);

} // namespace drev::ic3
