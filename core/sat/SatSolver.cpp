// The abstract SAT solver classes: defaults of the operation table, the
// handling of constant formulas, and the timed solve shared by every
// solving entry point.
#include "core/sat/SatSolver.h"

#include <sys/resource.h>

#include <climits>

#include "core/opt/OptsHandler.h"
#include "core/utils/Logger.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"

namespace {

const char kSource[] = "core/sat/SatSolver";

// A solver without an environment or without an options handler counts as quiet, so logging needs
// neither of them.
bool verbose(const SatSolver* s) {
  VamorEnv* env = s->environment();
  if (env == nullptr || !VamorEnv_has_value(env, ENV_OPTS_HANDLER)) return false;
  auto* opts = static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER));
  return OptsHandler_get_int_option_value(opts, "verbose_level") > 0;
}

// The default of -1 for secs means "no time to print". A format with a %f must come with a
// non-negative secs, and one without it must leave the default, since this choice decides how many
// arguments reach the logger.
void log(const SatSolver* s, const char* fmt, const char* arg, double secs = -1.0) {
  if (!verbose(s) || !VamorEnv_has_value(s->environment(), ENV_LOGGER)) return;
  auto* logger = static_cast<Logger*>(VamorEnv_get_value(s->environment(), ENV_LOGGER));
  if (secs >= 0.0)
    Logger_log(logger, fmt, arg, secs);
  else
    Logger_log(logger, fmt, arg);
}

/* User CPU time of the process in milliseconds. */
long user_millis() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // Whole milliseconds, with the rest cut off: 2 s and 345678 us give 2345. Time spent waiting is
  // not counted, but the work of other threads in the process is.
  return static_cast<long>(ru.ru_utime.tv_sec) * 1000 + ru.ru_utime.tv_usec / 1000;
}

// Frees the cached answers. The null pointers make the getters build new lists after the next
// solve, and let this run again from the destructor without a double free.
void drop_caches(SatSolver* s) {
  if (s->model != nullptr) {
    Slist_destroy(s->model);
    s->model = nullptr;
  }
  if (s->conflicts != nullptr) {
    Slist_destroy(s->conflicts);
    s->conflicts = nullptr;
  }
}

/* Steps shared by the four solving functions around the solver's slot. */
template <typename Slot>
SatOutcome timed_solve(SatSolver* s, Slot slot) {
  // The caches describe the previous answer, so they go before the slot runs. Lists handed out
  // earlier by SatSolver_get_model or SatSolver_get_conflicts are invalid from here on.
  drop_caches(s);
  log(s, "Invoking solver '%s'...\n", s->name.c_str());
  const long start = user_millis();
  const SatOutcome r = slot();
  // Kept in milliseconds; the log line below divides by 1000.0, so 1500 prints as 1.5 seconds.
  s->solving_time = user_millis() - start;
  log(s, "Solver '%s' returned after %f secs \n", s->name.c_str(), s->solving_time / 1000.0);
  return r;
}

}  // namespace

// The returned text is a string literal, so the caller must not free it. Null tells the caller
// that there is no failure to report.
const char* Sat_outcome_failure_text(SatOutcome outcome) {
  switch (outcome) {
    case SAT_OUTCOME_INTERNAL_ERROR:
      return "Sorry, solver answered with a fatal Internal Failure during problem solving.\n";
    case SAT_OUTCOME_OUT_OF_RESOURCES:
    case SAT_OUTCOME_OUT_OF_RESOURCES_2:
      return "Sorry, solver ran out of resources and aborted the execution.\n";
    default:
      return nullptr;
  }
}

SatSolver::SatSolver(VamorEnv* env, const char* n)
    : EnvObject(env), name(n != nullptr ? n : "Unknown"), existing_groups(Olist_create()),
      unsat_groups(Olist_create()) {
  // The permanent group is the marker -1 and has to stay the first element, because
  // SatSolver_get_permanent_group reads the head of this list.
  Olist_append(existing_groups, PTR_FROM_INT(-1));
}

// Runs after the concrete solver's destructor, so the caches and group lists are still there while
// that one works.
SatSolver::~SatSolver() {
  drop_caches(this);
  Olist_destroy(existing_groups);
  Olist_destroy(unsat_groups);
}

// These defaults return nothing because the macro does not come back. A concrete solver overrides
// the operations it supports.
void SatSolver::add(const Be_Cnf*, SatGroup) { UTILS_UNREACHABLE_IN(kSource, "sat_solver_add"); }
void SatSolver::set_polarity(const Be_Cnf*, int, SatGroup) {
  UTILS_UNREACHABLE_IN(kSource, "sat_solver_set_polarity");
}
SatOutcome SatSolver::solve_all_groups() { UTILS_UNREACHABLE_IN(kSource, "sat_solver_solve_all_groups"); }
SatOutcome SatSolver::solve_all_groups_assume(const Slist*) {
  UTILS_UNREACHABLE_IN(kSource, "sat_solver_solve_all_groups_assume");
}
Slist* SatSolver::make_model() { UTILS_UNREACHABLE_IN(kSource, "sat_solver_make_model"); }
int SatSolver::get_cnf_var(int) { UTILS_UNREACHABLE_IN(kSource, "sat_solver_get_cnf_var"); }
Slist* SatSolver::get_conflicts() { UTILS_UNREACHABLE_IN(kSource, "sat_solver_get_conflicts"); }
void SatSolver::set_random_mode(double) { UTILS_UNREACHABLE_IN(kSource, "sat_solver_set_random_mode"); }
void SatSolver::set_polarity_mode(SatPolarityMode) {
  UTILS_UNREACHABLE_IN(kSource, "sat_solver_set_polarity_mode");
}
SatPolarityMode SatSolver::get_polarity_mode() { UTILS_UNREACHABLE_IN(kSource, "sat_solver_get_polarity_mode"); }
// SatMinisat does not override the three interpolation operations, so calling them on it ends the
// program here.
SatItpGroup SatSolver::curr_itp_group() { UTILS_UNREACHABLE_IN(kSource, "sat_solver_curr_itp_group"); }
SatItpGroup SatSolver::new_itp_group() { UTILS_UNREACHABLE_IN(kSource, "sat_solver_new_itp_group"); }
void* SatSolver::extract_interpolant(void*) { UTILS_UNREACHABLE_IN(kSource, "sat_solver_extract_interpolant"); }

SatGroup SatIncSolver::create_group() { UTILS_UNREACHABLE_IN(kSource, "sat_inc_solver_create_group"); }
void SatIncSolver::destroy_group(SatGroup) { UTILS_UNREACHABLE_IN(kSource, "sat_inc_solver_destroy_group"); }
void SatIncSolver::move_to_permanent_and_destroy_group(SatGroup) {
  UTILS_UNREACHABLE_IN(kSource, "sat_inc_solver_move_to_permanent_and_destroy_group");
}
SatOutcome SatIncSolver::solve_groups(const Olist*) { UTILS_UNREACHABLE_IN(kSource, "sat_inc_solver_solve_groups"); }
SatOutcome SatIncSolver::solve_without_groups(const Olist*) {
  UTILS_UNREACHABLE_IN(kSource, "sat_inc_solver_solve_without_groups");
}

// The verbosity and the environment are read before the object is destroyed, because the closing
// "Done" message still needs them when self is gone.
void SatSolver_destroy(SatSolver_ptr self) {
  const std::string name = self->name;
  const bool v = verbose(self);
  VamorEnv* env = self->environment();
  if (v && VamorEnv_has_value(env, ENV_LOGGER))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Destroying a SAT solver instance '%s'\n",
               name.c_str());
  Object_destroy(self);
  if (v && VamorEnv_has_value(env, ENV_LOGGER))
    Logger_log(static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)), "Done\n");
}

void SatIncSolver_destroy(SatIncSolver_ptr self) { SatSolver_destroy(self); }

void SatSolver_add(SatSolver_ptr self, const Be_Cnf* cnf, SatGroup group) {
  // INT_MAX as formula literal marks a constant formula. It has nothing to add here; its effect
  // comes through SatSolver_set_polarity.
  if (Be_Cnf_get_formula_literal(cnf) == INT_MAX) return;
  self->add(cnf, group);
}

void SatSolver_set_polarity(SatSolver_ptr self, const Be_Cnf* cnf, int polarity, SatGroup group) {
  if (Be_Cnf_get_formula_literal(cnf) != INT_MAX) {
    self->set_polarity(cnf, polarity, group);
    return;
  }
  /* A constant never reaches the concrete solver: true asserts nothing,
     false marks the group as unsatisfiable. */
  const int value = Slist_is_empty(Be_Cnf_get_clauses_list(cnf)) ? 1 : -1;
  // An empty clause list stands for true (1), a non-empty one for false (-1). The product is 1
  // when the assertion holds: false with polarity -1 gives 1 and adds nothing, while true with
  // polarity -1 gives -1 and is a contradiction. This relies on polarity being 1 or -1.
  if (value * polarity == 1) {
    log(self, "%s", "The true constant has been added to a solver\n");
    return;
  }
  log(self, "%s", "The false constant has been added to a solver\n");
  // Once interpolation is on, the concrete solver gets the false constant itself and the group is
  // not marked.
  if (self->interpolation) {
    self->set_polarity(cnf, polarity, group);
  } else if (!Olist_contains(self->unsat_groups, PTR_FROM_INT(group))) {
    // The check above keeps a group from being listed twice. The mark is the only record of the
    // contradiction, so the solving functions have to consult unsat_groups.
    Olist_prepend(self->unsat_groups, PTR_FROM_INT(group));
  }
}

SatGroup SatSolver_get_permanent_group(const SatSolver* self) {
  return PTR_TO_INT(OlistIter_element(Olist_first_iter(self->existing_groups)));
}

void SatSolver_set_preferred_variables(SatSolver_ptr self, const Slist* vars) { self->set_preferred_variables(vars); }
void SatSolver_clear_preferred_variables(SatSolver_ptr self) { self->clear_preferred_variables(); }

SatOutcome SatSolver_solve_all_groups(SatSolver_ptr self) {
  return timed_solve(self, [self] {
    // Every group takes part in this query, so one marked group settles it without calling the
    // solver. The cast gives both returns the type SatOutcome, which the lambda needs to deduce a
    // single return type.
    if (Olist_get_size(self->unsat_groups) > 0) return static_cast<SatOutcome>(SAT_OUTCOME_UNSATISFIABLE);
    return self->solve_all_groups();
  });
}

SatOutcome SatSolver_solve_all_groups_assume(SatSolver_ptr self, const Slist* assumptions) {
  return timed_solve(self, [self, assumptions] { return self->solve_all_groups_assume(assumptions); });
}

SatOutcome SatIncSolver_solve_groups(SatIncSolver_ptr self, const Olist* groups) {
  // Only the listed groups matter here, so a marked group elsewhere must not decide the answer.
  // The check of unsat_groups is therefore left to the concrete solver.
  return timed_solve(self, [self, groups] { return self->solve_groups(groups); });
}

SatOutcome SatIncSolver_solve_without_groups(SatIncSolver_ptr self, const Olist* groups) {
  return timed_solve(self, [self, groups] { return self->solve_without_groups(groups); });
}

// Built on the first request after a solve and then reused. The solver owns the list: callers must
// not free it, and it lives until the next solve or the solver's destruction.
Slist* SatSolver_get_model(SatSolver_ptr self) {
  if (self->model == nullptr) self->model = self->make_model();
  return self->model;
}

// Cached and owned in the same way as the model.
Slist* SatSolver_get_conflicts(SatSolver_ptr self) {
  if (self->conflicts == nullptr) self->conflicts = self->get_conflicts();
  return self->conflicts;
}

int SatSolver_get_cnf_var(SatSolver_ptr self, int lit) { return self->get_cnf_var(lit); }
void SatSolver_set_random_mode(SatSolver_ptr self, double seed) { self->set_random_mode(seed); }
void SatSolver_set_polarity_mode(SatSolver_ptr self, SatPolarityMode mode) { self->set_polarity_mode(mode); }
SatPolarityMode SatSolver_get_polarity_mode(SatSolver_ptr self) { return self->get_polarity_mode(); }
const char* SatSolver_get_name(const SatSolver* self) { return self->name.c_str(); }
// User CPU milliseconds of the latest solve, or 0 before the first one.
long SatSolver_get_last_solving_time(const SatSolver* self) { return self->solving_time; }
SatItpGroup SatSolver_curr_itp_group(SatSolver_ptr self) { return self->curr_itp_group(); }
SatItpGroup SatSolver_new_itp_group(SatSolver_ptr self) {
  // The flag is set before the first interpolation group exists and is not reset in this class.
  // From then on SatSolver_set_polarity passes false constants on to the solver.
  self->interpolation = true;
  return self->new_itp_group();
}
void* SatSolver_extract_interpolant(SatSolver_ptr self, void* request) { return self->extract_interpolant(request); }

SatGroup SatIncSolver_create_group(SatIncSolver_ptr self) { return self->create_group(); }
// After this call, or the move to the permanent group below, g is no longer an existing group and
// should not be used again.
void SatIncSolver_destroy_group(SatIncSolver_ptr self, SatGroup g) { self->destroy_group(g); }
void SatIncSolver_move_to_permanent_and_destroy_group(SatIncSolver_ptr self, SatGroup g) {
  self->move_to_permanent_and_destroy_group(g);
}
