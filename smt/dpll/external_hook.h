// Hands the Boolean search of DPLL(T) to an outside incremental SAT engine.
// Engine variables are numbered from 1 (solver variable v is v + 1), engine
// literals are signed integers, literal lists end with 0.
#pragma once

#include <vector>

#include "smt/dpll/dpll_solver.h"

namespace drev {

namespace dpll {
class ExternalDpllInterface {
public:
    virtual ~ExternalDpllInterface() = default;
    virtual bool add_clause(const std::vector<int> &clause, bool ghost, bool during_search) = 0;
    virtual bool solve(const std::vector<int> &assumptions, std::vector<int> &failed) = 0;
    virtual int model_value(int var) = 0;
    virtual void set_decision_var(int var, bool d) = 0;
    virtual void set_frozen(int var, bool f) = 0;
    virtual void new_var(bool a, bool b) = 0;
    virtual void enqueue_assignment(int lit) = 0;
    virtual void remove_clauses_containing(int var) = 0;
    virtual void reset() = 0;
    virtual void notify_search_changed() {}
    virtual void set_callback(void *worker) = 0;
};
} // namespace dpll

class ExternalDpllEngineHook : public DpllSolver {
public:
    // what the engine receives through set_callback
    struct Worker {
        ExternalDpllEngineHook *hook;
        std::vector<int> buffer; // the arrays handed out by the C functions
    };

    ExternalDpllEngineHook(const DpllConfig &cfg, TermManager *tm = nullptr);
    ~ExternalDpllEngineHook() override;

    void set_external_interface(dpll::ExternalDpllInterface *e);
    void sync();

    bool var_for_term(const Term *t, int &var) override;
    Clause *add_clause(std::vector<Lit> &lits, bool theory = false, bool ghost = false) override;
    bool solve_no_assumptions() override;
    int push() override;
    int pop() override;
    void build_model() override;
    void set_frozen(int var, bool frozen) override;
    int new_var() override;
    int remove_last_var() override;
    bool assign_implied_literals() override;
    int add_theory_lemmas() override;
    void backtrack_to_level(int level) override;
    bool solve(const std::vector<Lit> &assumptions) override;
    void remove_clauses_containing(int var) override;

    // worker entry points (called by the engine from inside its solve)
    void worker_assign(int engine_lit);
    void worker_new_level();
    void worker_cancel_until(int level);
    int worker_propagate(std::vector<int> &out);
    void worker_explain(int engine_lit, std::vector<int> &out);
    int worker_check_model(std::vector<int> &out);

    static int to_engine(Lit p) { return dpll::to_dimacs(p); }
    static Lit from_engine(int e) { return dpll::from_dimacs(e); }

private:
    void mirror_assign(Lit l);
    void write_clause(const Clause *c, std::vector<int> &out);

    dpll::ExternalDpllInterface *engine_ = nullptr;
    Worker *worker_;
    int pending_level_ = -1;
    std::vector<Lit> pending_assignments_;
    bool in_worker_ = false;
    bool new_var_flag_ = false;
    std::vector<int> failed_;
    std::vector<char> frozen_;
};

} // namespace drev

// The C table through which an outside SAT engine is attached. Every callback
// receives the table itself first (a C engine embeds it at the start of its
// own record); a non-zero result of a callback that returns a status reports
// an error. Literal arrays end with 0.
extern "C" {
struct drev_external_dpll_table {
    int (*new_var)(struct drev_external_dpll_table *self, int a, int b);
    int (*set_decision_var)(struct drev_external_dpll_table *self, int var, int decision);
    int (*set_frozen)(struct drev_external_dpll_table *self, int var, int frozen);
    // 0 when the clause was taken
    int (*add_clause)(struct drev_external_dpll_table *self, const int *clause, int ghost,
                      int during_search);
    // 1 satisfiable, 0 unsatisfiable (the failed assumptions, 0-terminated, in
    // *failed), -1 unknown
    int (*solve)(struct drev_external_dpll_table *self, const int *assumptions, const int **failed);
    // 1 true, 0 false, anything else undefined
    int (*model_value)(struct drev_external_dpll_table *self, int var);
    int (*enqueue_assignment)(struct drev_external_dpll_table *self, int lit);
    int (*remove_clauses_containing)(struct drev_external_dpll_table *self, int var);
    int (*reset)(struct drev_external_dpll_table *self);
    int (*set_callback)(struct drev_external_dpll_table *self, void *worker);
};
}

namespace drev {

// An outside engine given as a C callback table.
class CExternalDpllInterface : public dpll::ExternalDpllInterface {
public:
    // the table is not owned and must outlive the adaptor
    explicit CExternalDpllInterface(drev_external_dpll_table *table) : t_(table) {}
    bool add_clause(const std::vector<int> &clause, bool ghost, bool during_search) override;
    bool solve(const std::vector<int> &assumptions, std::vector<int> &failed) override;
    int model_value(int var) override;
    void set_decision_var(int var, bool d) override;
    void set_frozen(int var, bool f) override;
    void new_var(bool a, bool b) override;
    void enqueue_assignment(int lit) override;
    void remove_clauses_containing(int var) override;
    void reset() override;
    void set_callback(void *worker) override;

private:
    drev_external_dpll_table *t_;
    std::vector<int> buf_;
};

} // namespace drev

// The C worker functions: each takes the worker handle, reports 0 and -1 on
// any failure; no exception leaves them. Status: 0 conflict, -1 continue,
// 1 consistent.
extern "C" {
int drev_external_dpll_assign(void *worker, int lit);
int drev_external_dpll_new_level(void *worker);
int drev_external_dpll_cancel(void *worker, int level);
int drev_external_dpll_propagate(void *worker, int *status, int **lits);
int drev_external_dpll_explain(void *worker, int lit, int **lits);
int drev_external_dpll_model_check(void *worker, int *status, int **lits);
}
