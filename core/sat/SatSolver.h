// The SAT solver interface of every SAT-based engine: a solver takes CNF
// records of the BE layer, answers satisfiability questions, and (when
// incremental) keeps its clauses in groups that can be enabled for one
// query, dropped for good or made permanent.
//
// The operations are virtual functions in the order of the solver's
// operation table; an operation a concrete solver does not provide ends
// the program with an internal error ("reached invalid code", status 4).
#ifndef CORE_SAT_SAT_SOLVER_H
#define CORE_SAT_SAT_SOLVER_H

#include <cstdint>
#include <string>

#include "core/be/be.h"
#include "core/be/cnf.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/object.h"

class VamorEnv;

typedef int SatOutcome;
enum {
  SAT_OUTCOME_INTERNAL_ERROR = -1,
  SAT_OUTCOME_OUT_OF_RESOURCES = 0,
  SAT_OUTCOME_OUT_OF_RESOURCES_2 = 1,
  SAT_OUTCOME_SATISFIABLE = 2,
  SAT_OUTCOME_UNSATISFIABLE = 3,
};

typedef std::intptr_t SatGroup;
typedef int SatItpGroup;

typedef int SatPolarityMode;
enum {
  SAT_POLARITY_TRUE_FIRST = 0,
  SAT_POLARITY_FALSE_FIRST = 1,
  SAT_POLARITY_SAVED_PHASE = 2,
  SAT_POLARITY_RANDOM = 3,
};

/* The text of a solver outcome that is neither satisfiable nor
   unsatisfiable, as callers report it; null for 2 and 3 and for values
   outside the contract. */
const char* Sat_outcome_failure_text(SatOutcome outcome);

class SatSolver : public EnvObject {
 public:
  SatSolver(VamorEnv* env, const char* name);
  ~SatSolver() override;
  SatSolver(const SatSolver&) = delete;
  SatSolver& operator=(const SatSolver&) = delete;

  /* operation table, in slot order */
  virtual void add(const Be_Cnf* cnf, SatGroup group);
  virtual void set_polarity(const Be_Cnf* cnf, int polarity, SatGroup group);
  virtual void set_preferred_variables(const Slist* cnf_vars) = 0;
  virtual void clear_preferred_variables() = 0;
  virtual SatOutcome solve_all_groups();
  virtual SatOutcome solve_all_groups_assume(const Slist* assumptions);
  virtual Slist* make_model();
  virtual int get_cnf_var(int solver_literal);
  virtual Slist* get_conflicts();
  virtual void set_random_mode(double seed);
  virtual void set_polarity_mode(SatPolarityMode mode);
  virtual SatPolarityMode get_polarity_mode();
  virtual SatItpGroup curr_itp_group();
  virtual SatItpGroup new_itp_group();
  virtual void* extract_interpolant(void* request);

  std::string name;
  long solving_time = 0;
  Slist* model = nullptr;
  Slist* conflicts = nullptr;
  Olist* existing_groups;
  Olist* unsat_groups;
  bool interpolation = false;
};

class SatIncSolver : public SatSolver {
 public:
  SatIncSolver(VamorEnv* env, const char* name) : SatSolver(env, name) {}
  virtual SatGroup create_group();
  virtual void destroy_group(SatGroup group);
  virtual void move_to_permanent_and_destroy_group(SatGroup group);
  virtual SatOutcome solve_groups(const Olist* groups);
  virtual SatOutcome solve_without_groups(const Olist* groups);
};

typedef SatSolver* SatSolver_ptr;
typedef SatIncSolver* SatIncSolver_ptr;

void SatSolver_destroy(SatSolver_ptr self);
void SatIncSolver_destroy(SatIncSolver_ptr self);

void SatSolver_add(SatSolver_ptr self, const Be_Cnf* cnf, SatGroup group);
void SatSolver_set_polarity(SatSolver_ptr self, const Be_Cnf* cnf, int polarity, SatGroup group);
SatGroup SatSolver_get_permanent_group(const SatSolver* self);
void SatSolver_set_preferred_variables(SatSolver_ptr self, const Slist* cnf_vars);
void SatSolver_clear_preferred_variables(SatSolver_ptr self);

SatOutcome SatSolver_solve_all_groups(SatSolver_ptr self);
SatOutcome SatSolver_solve_all_groups_assume(SatSolver_ptr self, const Slist* assumptions);
Slist* SatSolver_get_model(SatSolver_ptr self);
Slist* SatSolver_get_conflicts(SatSolver_ptr self);
int SatSolver_get_cnf_var(SatSolver_ptr self, int solver_literal);
void SatSolver_set_random_mode(SatSolver_ptr self, double seed);
void SatSolver_set_polarity_mode(SatSolver_ptr self, SatPolarityMode mode);
SatPolarityMode SatSolver_get_polarity_mode(SatSolver_ptr self);
const char* SatSolver_get_name(const SatSolver* self);
long SatSolver_get_last_solving_time(const SatSolver* self);
SatItpGroup SatSolver_curr_itp_group(SatSolver_ptr self);
SatItpGroup SatSolver_new_itp_group(SatSolver_ptr self);
void* SatSolver_extract_interpolant(SatSolver_ptr self, void* request);

SatGroup SatIncSolver_create_group(SatIncSolver_ptr self);
void SatIncSolver_destroy_group(SatIncSolver_ptr self, SatGroup group);
void SatIncSolver_move_to_permanent_and_destroy_group(SatIncSolver_ptr self, SatGroup group);
SatOutcome SatIncSolver_solve_groups(SatIncSolver_ptr self, const Olist* groups);
SatOutcome SatIncSolver_solve_without_groups(SatIncSolver_ptr self, const Olist* groups);

#endif
