// The MiniSat solver: an incremental solver over the MiniSat handle. CNF
// variables are mapped onto solver variables as they first appear; a
// clause group is an activation variable g added positively to each of its
// clauses, enabled by assuming -g, dropped by the unit g and made
// permanent by the unit -g.
#ifndef CORE_SAT_SAT_MINISAT_H
#define CORE_SAT_SAT_MINISAT_H

#include <vector>

#include "core/sat/MinisatHandle.h"
#include "core/sat/SatSolver.h"

class SatMinisat : public SatIncSolver {
 public:
  SatMinisat(VamorEnv* env, const char* name);
  ~SatMinisat() override;

  void add(const Be_Cnf* cnf, SatGroup group) override;
  void set_polarity(const Be_Cnf* cnf, int polarity, SatGroup group) override;
  void set_preferred_variables(const Slist* cnf_vars) override;
  void clear_preferred_variables() override;
  SatOutcome solve_all_groups() override;
  SatOutcome solve_all_groups_assume(const Slist* assumptions) override;
  Slist* make_model() override;
  int get_cnf_var(int solver_literal) override;
  Slist* get_conflicts() override;
  void set_random_mode(double seed) override;
  void set_polarity_mode(SatPolarityMode mode) override;
  SatPolarityMode get_polarity_mode() override;

  SatGroup create_group() override;
  void destroy_group(SatGroup group) override;
  void move_to_permanent_and_destroy_group(SatGroup group) override;
  SatOutcome solve_groups(const Olist* groups) override;
  SatOutcome solve_without_groups(const Olist* groups) override;

  /* the solver literal of a CNF literal, creating its solver variable */
  int cnf_to_solver_literal(int cnf_literal);

  Sat_MinisatHandle minisat;
  std::vector<int> cnf2solver;  // CNF variable -> solver variable, 0 when none
  std::vector<int> solver2cnf;  // solver variable -> CNF variable, 0 for groups
  std::vector<int> clause;      // buffer passing one clause to the handle
};

typedef SatMinisat* SatMinisat_ptr;

SatMinisat_ptr SatMinisat_create(VamorEnv* env, const char* name);
void SatMinisat_destroy(SatMinisat_ptr self);

#endif
