// MiniSat back end: the core solver and the simplifying solver of MiniSat 2.2,
// extended by a thin subclass with temporary clause groups and a list of
// variables to decide first.
#include <minisat/core/Solver.h>
#include <minisat/simp/SimpSolver.h>

#include <atomic>
#include <memory>
#include <type_traits>

#include "ostrel/prover.h"
#include "ostrel/sat.h"

using Minisat::lbool;

namespace ostrel {

namespace {

// The MiniSat solve under way, for interrupt_active_solve. MiniSat polls its
// interrupt indicator at every decision and conflict, so setting it stops the
// search within microseconds; the flag of request_interrupt alone is read by
// the provers only between SAT calls, and one call may run for minutes.
//
// The interrupter may be a signal handler (it then runs on the solving
// thread, between two instructions of it) or another thread. It announces
// itself in `interrupters` before it reads `active_solve`; the solving thread
// clears `active_solve` and then waits until no interrupter is announced
// before it lets the solver go. Both sides use sequentially consistent
// atomics, so either the interrupter reads null or the solving thread sees it
// announced: the solver is never touched after it ends. A signal handler has
// left before the solving thread runs again, so the wait never spins there.
std::atomic<Minisat::Solver *> active_solve{nullptr};
std::atomic<int> interrupters{0};

class ActiveSolve {
 public:
  explicit ActiveSolve(Minisat::Solver &s) {
    s.clearInterrupt();
    active_solve.store(&s);
    // A request that came before the store found no solver to stop.
    if (interrupt_flag().load()) s.interrupt();
  }
  ~ActiveSolve() {
    active_solve.store(nullptr);
    while (interrupters.load() != 0) {
    }
  }
  ActiveSolve(const ActiveSolve &) = delete;
  ActiveSolve &operator=(const ActiveSolve &) = delete;
};

// Gives access to the decision heuristic of MiniSat's solvers: preferred
// variables are raised above every other variable's activity, in list order,
// so that the heap picks them first while they are unassigned.
template <class Base>
class Engine : public Base {
 public:
  void prefer(const std::vector<Minisat::Var> &vars) {
    if (vars.empty()) return;
    double top = 0;
    for (int i = 0; i < this->nVars(); i++)
      if (this->activity[i] > top) top = this->activity[i];
    double base = top * 2 + 1;
    for (size_t i = 0; i < vars.size(); i++) {
      Minisat::Var v = vars[i];
      this->activity[v] = base + double(vars.size() - i) * (top + 1);
      if (this->order_heap.inHeap(v)) this->order_heap.decrease(v);
    }
    // Keep the scale below MiniSat's rescale threshold.
    if (base + double(vars.size() + 1) * (top + 1) > 1e90) {
      for (int i = 0; i < this->nVars(); i++) this->activity[i] *= 1e-100;
      this->var_inc *= 1e-100;
    }
  }
  void reset_counters() {
    this->decisions = 0;
    this->propagations = 0;
    this->conflicts = 0;
  }
  void use_user_polarity(Minisat::Var v, Minisat::lbool b) { this->user_pol[v] = b; }

  // Narrowed decisions: only the scope's variables are decided, so that a
  // satisfiable answer stops once they are assigned instead of assigning the
  // whole formula (most of a transition relation lies outside the cone of
  // one query). Outside the narrowed mode every variable that elimination
  // kept is a decision variable. Leaving the mode and entering it scan every
  // variable; moving from one scope to the next touches both scopes only:
  // variables of the old scope stay in the order heap and are dropped when
  // they come up (pickBranchLit skips non-decision variables).
  void narrow(const std::vector<int32_t> &scope) {
    const Minisat::Var n = this->nVars();
    if (!narrowed_) {
      for (Minisat::Var v = 0; v < n; v++) this->decision[v] = false;
      narrowed_ = true;
      heap_stale_ = true;
    } else {
      for (Minisat::Var v : scope_) this->decision[v] = false;
      for (Minisat::Var v = known_; v < n; v++) this->decision[v] = false;
    }
    known_ = n;
    scope_.clear();
    for (int32_t x : scope) {
      Minisat::Var v = (x < 0 ? -x : x) - 1;
      if (v >= n || this->decision[v] || eliminated(v)) continue;
      this->decision[v] = true;
      scope_.push_back(v);
    }
    this->dec_vars = scope_.size();
    if (heap_stale_) {
      this->rebuildOrderHeap();
      heap_stale_ = false;
    } else {
      for (Minisat::Var v : scope_) this->insertVarOrder(v);
    }
  }

  void widen() {
    if (!narrowed_) return;
    const Minisat::Var n = this->nVars();
    uint64_t count = 0;
    for (Minisat::Var v = 0; v < n; v++) {
      const bool d = !eliminated(v);
      this->decision[v] = d;
      count += d;
    }
    this->dec_vars = count;
    narrowed_ = false;
    scope_.clear();
    this->rebuildOrderHeap();
  }

 private:
  bool eliminated(Minisat::Var v) const {
    if constexpr (std::is_same_v<Base, Minisat::SimpSolver>)
      return this->isEliminated(v);
    else
      return false;
  }

  bool narrowed_ = false;
  bool heap_stale_ = false;
  Minisat::Var known_ = 0;
  std::vector<Minisat::Var> scope_;
};

class MinisatSolver : public SatSolver {
 public:
  explicit MinisatSolver(bool simplifying) : simplifying_(simplifying) {
    if (simplifying)
      simp_ = std::make_unique<Engine<Minisat::SimpSolver>>();
    else
      core_ = std::make_unique<Engine<Minisat::Solver>>();
  }

  void set_seed(int32_t s) override { base().random_seed = double(s); }

  int32_t new_var() override {
    // SimpSolver hides (does not override) the core newVar.
    return (simp_ ? simp_->newVar(l_Undef, true) : core_->newVar(l_Undef, true)) + 1;
  }

  bool add_clause(const std::vector<int32_t> &clause) override {
    assumps_.clear();
    for (int32_t l : clause) assumps_.push(conv(l));
    if (temp_open_) assumps_.push(~act_);
    return simp_ ? simp_->addClause(assumps_) : core_->addClause(assumps_);
  }

  bool solve(const std::vector<int32_t> &a) override { return solve_limited(a, 0) == 2; }

  int solve_limited(const std::vector<int32_t> &a, int32_t) override {
    if (simp_)
      simp_->widen();
    else
      core_->widen();
    return run(a);
  }

  int solve_in_scope(const std::vector<int32_t> &a, const std::vector<int32_t> &scope, int32_t,
                     int64_t conflict_budget) override {
    if (simp_)
      simp_->narrow(scope);
    else
      core_->narrow(scope);
    return run(a, true, conflict_budget);
  }

  // A partial model leaves eliminated variables out: MiniSat's model
  // extension, a walk over every eliminated clause, is skipped for it.
  int run(const std::vector<int32_t> &a, bool partial = false, int64_t conflict_budget = 0) {
    assumps_.clear();
    if (temp_open_) assumps_.push(act_);
    for (int32_t l : a) assumps_.push(conv(l));
    Minisat::lbool r;
    ActiveSolve guard(base());
    if (simp_) {
      simp_->reset_counters();
      simp_->budgetOff();
      if (conflict_budget > 0) simp_->setConfBudget(conflict_budget);
      if (!preferred_.empty()) simp_->prefer(preferred_);
      r = partial ? simp_->Minisat::Solver::solveLimited(assumps_) : simp_->solveLimited(assumps_, false, true);
    } else {
      core_->reset_counters();
      core_->budgetOff();
      if (conflict_budget > 0) core_->setConfBudget(conflict_budget);
      if (!preferred_.empty()) core_->prefer(preferred_);
      r = core_->solveLimited(assumps_);
    }
    if (r == l_True) return 2;
    if (r == l_False) return 1;
    // No answer: the conflict budget ran out, or the solve was stopped. A
    // stopped solve must not read as the approximate "satisfiable" of an
    // exhausted budget.
    if (interrupted()) throw Interrupted{};
    return 0;
  }

  int model_value(int32_t l) override {
    Minisat::Var v = (l < 0 ? -l : l) - 1;
    const auto &model = base().model;
    if (v >= model.size()) return 0;
    Minisat::lbool b = model[v];
    if (b == l_Undef) return 0;
    bool t = (b == l_True) != (l < 0);
    return t ? 2 : 1;
  }

  void get_conflict(IntSet &out) override {
    const auto &c = base().conflict;
    for (int i = 0; i < c.size(); i++) {
      if (temp_open_ && Minisat::var(c[i]) == Minisat::var(act_)) continue;
      int32_t l = Minisat::var(c[i]) + 1;
      if (Minisat::sign(c[i])) l = -l;
      if (!out.contains(l)) out.insert(l);
    }
  }

  void begin_temporary() override {
    temp_open_ = true;
    Minisat::Var v = simp_ ? simp_->newVar(l_Undef, true) : core_->newVar(l_Undef, true);
    if (simp_) simp_->setFrozen(v, true);
    act_ = Minisat::mkLit(v);
  }

  void end_temporary() override {
    temp_open_ = false;
    // Releasing the activation variable: its complement becomes a unit clause.
    if (simp_)
      simp_->addClause(~act_);
    else
      core_->addClause(~act_);
    act_ = Minisat::lit_Undef;
  }

  void set_frozen(int32_t v, bool f) override {
    if (simp_) simp_->setFrozen(v - 1, f);
  }

  void set_all_frozen(bool f) override {
    if (simp_)
      for (int v = 0; v < simp_->nVars(); v++) simp_->setFrozen(v, f);
  }

  // An interrupted elimination stops early and leaves an equivalent formula;
  // the next solve then throws.
  void simplify() override {
    if (!simp_) return;
    simp_->widen();
    ActiveSolve guard(*simp_);
    simp_->eliminate(false);
  }

  int32_t reset_interval() override { return 5000; }
  uint64_t num_propagations() override { return base().propagations; }
  uint64_t num_conflicts() override { return base().conflicts; }
  uint64_t num_decisions() override { return base().decisions; }
  void set_random_polarity(bool f) override { base().rnd_pol = f; }

  bool set_preferred(int32_t v, int value) override {
    preferred_.push_back(v - 1);
    Minisat::lbool pol = l_Undef;
    // MiniSat's user polarity names the sign of the literal tried first.
    if (value == 2) pol = l_False;
    if (value == 1) pol = l_True;
    if (simp_)
      simp_->use_user_polarity(v - 1, pol);
    else
      core_->use_user_polarity(v - 1, pol);
    return true;
  }

  void clear_preferred() override { preferred_.clear(); }

 private:
  Minisat::Solver &base() { return simp_ ? static_cast<Minisat::Solver &>(*simp_) : *core_; }
  static Minisat::Lit conv(int32_t l) { return Minisat::mkLit((l < 0 ? -l : l) - 1, l < 0); }

  bool simplifying_;
  std::unique_ptr<Engine<Minisat::SimpSolver>> simp_;
  std::unique_ptr<Engine<Minisat::Solver>> core_;
  Minisat::vec<Minisat::Lit> assumps_;
  bool temp_open_ = false;
  Minisat::Lit act_ = Minisat::lit_Undef;
  std::vector<Minisat::Var> preferred_;
};

MinisatSolverFactory simplifying_factory(true);
MinisatSolverFactory core_factory(false);

}  // namespace

void interrupt_active_solve() {
  interrupters.fetch_add(1);
  if (Minisat::Solver *s = active_solve.load()) s->interrupt();
  interrupters.fetch_sub(1);
}

SatSolver *MinisatSolverFactory::make_solver(bool need_proof) {
  if (need_proof) return nullptr;
  return new MinisatSolver(simplifying);
}

namespace {
std::vector<std::pair<std::string, SatSolverFactory *>> &extra_factories() {
  static std::vector<std::pair<std::string, SatSolverFactory *>> extra;
  return extra;
}
}  // namespace

SatSolverFactory *get_sat_solver_factory(const std::string &name) {
  if (name == "minisat") return &simplifying_factory;
  if (name == "minisat-core") return &core_factory;
  for (auto &e : extra_factories())
    if (e.first == name) return e.second;
  return nullptr;
}

void register_sat_solver_factory(const std::string &name, SatSolverFactory *factory) {
  if (get_sat_solver_factory(name)) return;
  extra_factories().emplace_back(name, factory);
}

std::vector<std::string> sat_solver_names() {
  std::vector<std::string> names{"minisat", "minisat-core"};
  for (auto &e : extra_factories()) names.push_back(e.first);
  return names;
}

}  // namespace ostrel
