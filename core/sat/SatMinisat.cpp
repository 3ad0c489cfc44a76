// The MiniSat solver's operations: literal mapping, clause groups by
// activation variables, models and conflicts in CNF literals.
#include "core/sat/SatMinisat.h"

#include <cstdlib>

#include "core/utils/utils.h"

// Handle variables are numbered from 1, so solver2cnf starts with one unused slot 0. That keeps 0
// free to mean "no CNF variable".
SatMinisat::SatMinisat(VamorEnv* env, const char* n)
    : SatIncSolver(env, n), minisat(Sat_MinisatHandle_create()), solver2cnf(1, 0) {
  clause.reserve(10);
}

SatMinisat::~SatMinisat() { Sat_MinisatHandle_delete(minisat); }

SatMinisat_ptr SatMinisat_create(VamorEnv* env, const char* name) { return new SatMinisat(env, name); }
void SatMinisat_destroy(SatMinisat_ptr self) { SatSolver_destroy(self); }

// Looks up or creates the solver variable of |l| and puts the sign of l back. If CNF variable 7 is
// the first one seen, it gets solver variable 1, so 7 gives 1 and -7 gives -1. Both tables are
// written together, because models and conflicts are translated back through solver2cnf.
int SatMinisat::cnf_to_solver_literal(int l) {
  const int v = std::abs(l);
  // Growing to 2v+1 makes index v valid and leaves headroom: v = 5 on an empty table gives indices
  // 0 to 10.
  if (static_cast<size_t>(v) >= cnf2solver.size()) cnf2solver.resize(static_cast<size_t>(v) * 2 + 1, 0);
  int m = cnf2solver[v];
  if (m == 0) {
    m = Sat_MinisatHandle_new_var(minisat);
    cnf2solver[v] = m;
    if (static_cast<size_t>(m) >= solver2cnf.size()) solver2cnf.resize(static_cast<size_t>(m) + 1, 0);
    solver2cnf[m] = v;
  }
  return l > 0 ? m : -m;
}

void SatMinisat::add(const Be_Cnf* cnf, SatGroup group) {
  const SatGroup perm = SatSolver_get_permanent_group(this);
  for (SLIST_FOREACH(Be_Cnf_get_clauses_list(cnf), it)) {
    const int* c = static_cast<const int*>(SlistIter_element(it));
    clause.clear();
    for (int i = 0; c[i] != 0; ++i) clause.push_back(cnf_to_solver_literal(c[i]));
    // The permanent group is the marker -1, not an activation variable. Appended here, it would be
    // read as the negation of solver variable 1.
    if (group != perm) clause.push_back(static_cast<int>(group));
    Sat_MinisatHandle_add_clause(minisat, clause.data(), static_cast<int>(clause.size()));
  }
}

void SatMinisat::set_polarity(const Be_Cnf* cnf, int polarity, SatGroup group) {
  // A polarity of -1 asserts the negated formula: formula literal 5 becomes CNF literal -5 before
  // it is mapped.
  const int x = cnf_to_solver_literal(Be_Cnf_get_formula_literal(cnf) * polarity);
  if (group == SatSolver_get_permanent_group(this)) {
    Sat_MinisatHandle_add_clause(minisat, &x, 1);
  } else {
    const int c[2] = {x, static_cast<int>(group)};
    Sat_MinisatHandle_add_clause(minisat, c, 2);
  }
}

void SatMinisat::set_preferred_variables(const Slist* vars) {
  for (SLIST_FOREACH(vars, it)) {
    const int v = static_cast<int>(PTR_TO_INT(SlistIter_element(it)));
    // Variables with no solver counterpart yet are skipped, not created, so the CNF must be added
    // before its variables can be preferred. The handle's list takes 0-based variables, hence the
    // -1.
    if (v > 0 && static_cast<size_t>(v) < cnf2solver.size() && cnf2solver[v] != 0)
      Sat_MinisatHandle_add_preferred_var(minisat, cnf2solver[v] - 1);
  }
}

void SatMinisat::clear_preferred_variables() { Sat_MinisatHandle_clear_preferred_vars(minisat); }

SatOutcome SatMinisat::solve_all_groups() { return solve_groups(existing_groups); }

SatOutcome SatMinisat::solve_all_groups_assume(const Slist* assumptions) {
  if (model != nullptr) {
    Slist_destroy(model);
    model = nullptr;
  }
  if (conflicts != nullptr) {
    Slist_destroy(conflicts);
    conflicts = nullptr;
  }
  if (Olist_contains(unsat_groups, PTR_FROM_INT(SatSolver_get_permanent_group(this))))
    return SAT_OUTCOME_UNSATISFIABLE;
  std::vector<int> lits;
  /* an Slist is walked from its top: the most recently pushed first */
  for (SLIST_FOREACH(assumptions, it))
    lits.push_back(cnf_to_solver_literal(static_cast<int>(PTR_TO_INT(SlistIter_element(it)))));
  return Sat_MinisatHandle_solve_assuming(minisat, static_cast<int>(lits.size()), lits.data()) == 1
             ? SAT_OUTCOME_SATISFIABLE
             : SAT_OUTCOME_UNSATISFIABLE;
}

Slist* SatMinisat::make_model() {
  Slist* m = Slist_create();
  const int n = Sat_MinisatHandle_num_vars(minisat);
  for (int i = 1; i <= n; ++i) {
    // Group variables have no CNF variable and stay out of the model.
    const int c = static_cast<size_t>(i) < solver2cnf.size() ? solver2cnf[i] : 0;
    if (c == 0) continue;
    switch (Sat_MinisatHandle_value(minisat, i)) {
      case 1:
        Slist_push(m, PTR_FROM_INT(c));
        break;
      case 0:
        Slist_push(m, PTR_FROM_INT(-c));
        break;
      // -1 means the last model does not cover this variable, for example one created after the
      // solve.
      case -1:
        break;
      default:
        UTILS_UNREACHABLE_IN("core/sat/SatMinisat", "sat_minisat_make_model");
    }
  }
  return m;
}

int SatMinisat::get_cnf_var(int x) {
  const int v = std::abs(x);
  const int c = static_cast<size_t>(v) < solver2cnf.size() ? solver2cnf[v] : 0;
  return x < 0 ? -c : c;
}

// The handle already returns the literals with the sign they were assumed with, so only the
// numbering is translated. An activation variable has no CNF variable, so its entry becomes 0.
Slist* SatMinisat::get_conflicts() {
  const int n = Sat_MinisatHandle_num_conflict_lits(minisat);
  std::vector<int> lits(static_cast<size_t>(n));
  if (n > 0) Sat_MinisatHandle_conflict_lits(minisat, lits.data());
  Slist* l = Slist_create();
  for (int x : lits) Slist_push(l, PTR_FROM_INT(get_cnf_var(x)));
  return l;
}

void SatMinisat::set_random_mode(double seed) {
  // Seed 0 switches randomness off, since MiniSat's generator must not be seeded with 0. The mode
  // then becomes saved phase, not the false-first mode a new handle starts with.
  if (seed == 0.0) {
    Sat_MinisatHandle_set_polarity_mode(minisat, SAT_POLARITY_SAVED_PHASE);
  } else {
    Sat_MinisatHandle_set_random_seed(minisat, seed);
    Sat_MinisatHandle_set_polarity_mode(minisat, SAT_POLARITY_RANDOM);
  }
}

void SatMinisat::set_polarity_mode(SatPolarityMode mode) { Sat_MinisatHandle_set_polarity_mode(minisat, mode); }
SatPolarityMode SatMinisat::get_polarity_mode() { return Sat_MinisatHandle_get_polarity_mode(minisat); }

// The group id is its activation variable, so it is positive and cannot equal the permanent marker
// -1. Appending keeps the permanent group first in existing_groups, where
// SatSolver_get_permanent_group looks for it.
SatGroup SatMinisat::create_group() {
  const int g = Sat_MinisatHandle_new_var(minisat);
  if (static_cast<size_t>(g) >= solver2cnf.size()) solver2cnf.resize(static_cast<size_t>(g) + 1, 0);
  Olist_append(existing_groups, PTR_FROM_INT(g));
  return g;
}

void SatMinisat::destroy_group(SatGroup g) {
  Olist_remove(existing_groups, PTR_FROM_INT(g));
  Olist_remove(unsat_groups, PTR_FROM_INT(g));
  // Making g true satisfies each clause that carries it, so the group stops constraining anything.
  // This cannot be undone, and g must not be the permanent group.
  const int unit = static_cast<int>(g);
  Sat_MinisatHandle_add_clause(minisat, &unit, 1);
}

void SatMinisat::move_to_permanent_and_destroy_group(SatGroup g) {
  const SatGroup perm = SatSolver_get_permanent_group(this);
  // A group marked by a false constant has no clause in MiniSat that records it. The mark must
  // pass to the permanent group before g is removed, or the contradiction would be lost.
  if (Olist_contains(unsat_groups, PTR_FROM_INT(g)) && !Olist_contains(unsat_groups, PTR_FROM_INT(perm)))
    Olist_prepend(unsat_groups, PTR_FROM_INT(perm));
  Olist_remove(existing_groups, PTR_FROM_INT(g));
  Olist_remove(unsat_groups, PTR_FROM_INT(g));
  // With g fixed to false, a clause {a, g} acts as {a} in later solves.
  const int unit = -static_cast<int>(g);
  Sat_MinisatHandle_add_clause(minisat, &unit, 1);
  Sat_MinisatHandle_simplify(minisat);
}

// Groups not listed get no assumption, so the solver may set their variable to true and ignore
// their clauses. With groups -1, 4 and 6, solving {-1, 4} assumes only -4. The permanent clauses
// carry no activation variable and apply even if -1 is not listed.
SatOutcome SatMinisat::solve_groups(const Olist* groups) {
  const SatGroup perm = SatSolver_get_permanent_group(this);
  if (Olist_contains(unsat_groups, PTR_FROM_INT(perm))) return SAT_OUTCOME_UNSATISFIABLE;
  std::vector<int> assumptions;
  for (OLIST_FOREACH(const_cast<Olist*>(groups), it)) {
    const SatGroup g = PTR_TO_INT(OlistIter_element(it));
    if (Olist_contains(unsat_groups, PTR_FROM_INT(g))) return SAT_OUTCOME_UNSATISFIABLE;
    if (g != perm) assumptions.push_back(-static_cast<int>(g));
  }
  return Sat_MinisatHandle_solve_assuming(minisat, static_cast<int>(assumptions.size()), assumptions.data()) == 1
             ? SAT_OUTCOME_SATISFIABLE
             : SAT_OUTCOME_UNSATISFIABLE;
}

// Solves with the complement of the given groups, taken from existing_groups. The temporary list
// holds integers stored as pointers, so only the list itself has to be freed.
SatOutcome SatMinisat::solve_without_groups(const Olist* groups) {
  Olist* keep = Olist_create();
  for (OLIST_FOREACH(existing_groups, it)) {
    void* g = OlistIter_element(it);
    if (!Olist_contains(groups, g)) Olist_append(keep, g);
  }
  const SatOutcome r = solve_groups(keep);
  Olist_destroy(keep);
  return r;
}
