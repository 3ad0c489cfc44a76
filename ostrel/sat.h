// SAT solver interface of the IC3 library and its back-end registry.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

namespace ostrel {

// Hash set of solver literals (final conflicts, variable sets).
class IntSet {
 public:
  IntSet() { set_.max_load_factor(1.0f); }
  bool contains(int32_t v) const { return set_.count(v) != 0; }
  void insert(int32_t v) { set_.insert(v); }
  void clear() { set_.clear(); }
  size_t size() const { return set_.size(); }
  bool empty() const { return set_.empty(); }
  template <class F>
  void for_each(F f) const {
    for (int32_t v : set_) f(v);
  }

 private:
  std::unordered_set<int32_t> set_;
};

// Labels of clauses computed as a solver derives them (the partial
// interpolants of an interpolation system): an input clause's from its
// literals, a resolvent's from its antecedents' labels and the pivot.
class ProofLabels {
 public:
  virtual ~ProofLabels() = default;
  virtual uint64_t leaf_label(const int32_t *lits, size_t n) = 0;
  // Within a chain of resolutions acc is the chain's own label, made by
  // open_label from its first antecedent's, and may be updated in place;
  // close_label gives the chain's label once its steps are resolved.
  virtual uint64_t resolve_labels(uint64_t acc, int32_t pivot_var, uint64_t other) = 0;
  // Called by the solver at the restarts of a search, where every label it
  // holds is that of a clause (map_proof_labels reaches them all): the owner
  // may collect the labels of the clauses deleted since.
  virtual void at_restart() {}
  virtual uint64_t open_label(uint64_t first) { return first; }
  virtual uint64_t close_label(uint64_t acc) { return acc; }
  // Called by a solver after it let go of some of its clauses: map_all(f)
  // replaces every label it holds by f(label).
  using MapLabels = std::function<void(const std::function<uint64_t(uint64_t)> &)>;
  virtual void after_reduction(const MapLabels &map_all) { (void)map_all; }
  // Called by a solver that takes up labels it was offered
  // (SatSolver::offer_proof_labels).
  virtual void labels_started() {}
};

class SatSolver {
 public:
  virtual ~SatSolver() = default;
  virtual void set_seed(int32_t) {}
  virtual int32_t new_var() = 0;
  virtual bool add_clause(const std::vector<int32_t> &lits) = 0;
  virtual bool solve(const std::vector<int32_t> &assumptions) = 0;
  virtual int solve_limited(const std::vector<int32_t> &assumptions, int32_t limit) {
    (void)limit;
    return solve(assumptions) ? 2 : 1;
  }
  virtual int model_value(int32_t lit) = 0;
  virtual void get_conflict(IntSet &out) = 0;
  virtual void begin_temporary() = 0;
  virtual void end_temporary() = 0;
  virtual void set_frozen(int32_t var, bool flag) = 0;
  virtual void set_all_frozen(bool flag) = 0;
  virtual void simplify() = 0;
  // Solves under assumptions deciding only the variables of `scope` (the
  // assumptions are decided in any case); answers as solve_limited. An
  // unsatisfiable answer is exact. A satisfiable one leaves variables outside
  // the scope open where propagation did not reach them; the assignment
  // extends to a model when every clause with a variable outside the scope
  // defines a gate from variables of the scope or of its own cone (the
  // caller's business). Model values outside the scope are then undefined.
  // Back ends without the feature solve in full.
  // A positive conflict budget lets the back end give up (answer 0) once the
  // search has met that many conflicts; back ends without budgets ignore it.
  virtual int solve_in_scope(const std::vector<int32_t> &assumptions, const std::vector<int32_t> &scope,
                             int32_t limit, int64_t conflict_budget = 0) {
    (void)scope;
    (void)conflict_budget;
    return solve_limited(assumptions, limit);
  }
  virtual int32_t reset_interval() { return 0; }
  virtual uint64_t num_propagations() { return 0; }
  virtual uint64_t num_conflicts() { return 0; }
  virtual uint64_t num_decisions() { return 0; }
  virtual void set_random_polarity(bool) {}
  virtual bool set_preferred(int32_t, int) { return false; }
  virtual void clear_preferred() {}
  virtual uint64_t proof_root() { return 0; }
  virtual bool proof_is_derived(uint64_t) { return false; }
  virtual unsigned proof_size(uint64_t) { return 0; }
  virtual int32_t proof_literal(uint64_t, unsigned) { return 0; }
  virtual void proof_step(uint64_t, unsigned, int32_t *, uint64_t *) {}
  // Lets go of the refutation of the last unsatisfiable answer once its
  // reader is done with it (a back end holds it until the next search
  // otherwise); proof_root() is 0 afterwards.
  virtual void release_proof() {}
  // Tells that the proofs behind a refutation are needed no more once it is
  // handed out (a solver asked one query that will be refuted, and let go
  // of after its interpolants are drawn): a back end may free them while it
  // copies the refutation, and build its search anew from the input clauses
  // should it be asked again.
  virtual void set_proofs_spent_at_refutation(bool) {}
  // Bounds the resolution steps the proofs this solver holds may reach
  // before it builds its search anew from the input clauses (a back end
  // without such a bound ignores it).
  virtual void set_held_steps_bound(uint64_t) {}
  // Bounds the reasons the search may walk through to show that a literal
  // of a learnt clause follows from its other literals and drop it (0, the
  // default: no bound). With proofs kept, every reason walked for a literal
  // dropped is a step of the learnt clause's chain of resolutions (a back
  // end without the bound ignores it).
  virtual void set_minimization_walk_bound(uint32_t) {}
  // Has the solver keep, in place of the proof of each clause, its label
  // (null: proofs again); false when the back end cannot, the solver then
  // unchanged. The derived clauses go (the search starts afresh from the
  // input clauses), as they do on forget_labels(), which the owner of the
  // labels calls when the labels of the clauses held would change.
  virtual bool set_proof_labels(ProofLabels *) { return false; }
  // Has the solver keep proofs as before, and take up these labels only
  // when its proofs outgrow their bound, at the rebuild that would make
  // (its derived clauses go then anyway), telling the labels; false when
  // the back end cannot. A later set_proof_labels ends the offer.
  virtual bool offer_proof_labels(ProofLabels *) { return false; }
  virtual void forget_labels() {}
  // The label of the last refutation (its final clause resolved with the
  // assumptions as unit input clauses); 0 when there is none.
  virtual uint64_t refutation_label() { return 0; }
  // Replaces every label held by f(label).
  virtual void map_proof_labels(const std::function<uint64_t(uint64_t)> &) {}
  // Replaces the label of every clause held by f(label, literals, count,
  // derived), the last refutation's label let go of; false, nothing
  // changed, when the back end cannot give every label with its clause.
  using ClauseLabelMap = std::function<uint64_t(uint64_t, const int32_t *, size_t, bool)>;
  virtual bool map_clause_labels(const ClauseLabelMap &) { return false; }

  // Names used by the provers.
  void open_temporary_group() { begin_temporary(); }
  void close_temporary_group() { end_temporary(); }
  int32_t reset_threshold() { return reset_interval(); }

  std::vector<int32_t> lits;
};

class SatSolverFactory {
 public:
  virtual ~SatSolverFactory() = default;
  virtual SatSolver *make_solver(bool need_proof) = 0;
};

class MinisatSolverFactory : public SatSolverFactory {
 public:
  explicit MinisatSolverFactory(bool simplifying) : simplifying(simplifying) {}
  SatSolver *make_solver(bool need_proof) override;
  bool simplifying;
};

// Stops the MiniSat solve under way, if any (request_interrupt's part in the
// back end); the solve then throws Interrupted.
void interrupt_active_solve();

SatSolverFactory *get_sat_solver_factory(const std::string &name);
// Adds a back end to the registry under a name of its own, after the built-in
// ones (the factory is not owned and must outlive every use of the name). The
// program itself registers none: test and benchmark drivers use this to run
// the provers over a back end that keeps resolution proofs.
void register_sat_solver_factory(const std::string &name, SatSolverFactory *factory);
inline SatSolverFactory *find_solver_factory(const std::string &name) { return get_sat_solver_factory(name); }
std::vector<std::string> sat_solver_names();

}  // namespace ostrel
