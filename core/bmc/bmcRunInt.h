// Helpers shared by the BMC engines: options, logging, verdict lines and
// solvers that are destroyed on every way out.
#ifndef CORE_BMC_BMC_RUN_INT_H
#define CORE_BMC_BMC_RUN_INT_H

#include <cstdarg>
#include <memory>

#include "core/bmc/bmcRun.h"
#include "core/sat/SatSolver.h"

class OptsHandler;
class BeEnc;
class BeFsm;
class BddEnc;

struct BmcSolverDeleter {
  void operator()(SatSolver* s) const { SatSolver_destroy(s); }
};
using BmcSolver = std::unique_ptr<SatSolver, BmcSolverDeleter>;
using BmcIncSolver = std::unique_ptr<SatIncSolver, BmcSolverDeleter>;
struct BmcCnfDeleter {
  void operator()(Be_Cnf* c) const { Be_Cnf_destroy(c); }
};
using BmcCnf = std::unique_ptr<Be_Cnf, BmcCnfDeleter>;

OptsHandler* bmc_opts(VamorEnv* env);
/* The environment's BE finite state machine, and its BDD encoder (null when
   the BDD encoding is not built). */
BeFsm* bmc_be_fsm(VamorEnv* env);
BddEnc* bmc_bdd_encoder(VamorEnv* env);
int bmc_verbosity(VamorEnv* env);
bool bmc_counter_examples(VamorEnv* env);
void bmc_log(VamorEnv* env, int above, const char* fmt, ...);
void bmc_out(VamorEnv* env, const char* fmt, ...);
void bmc_err(VamorEnv* env, const char* fmt, ...);
/* "-- ", the property and the tail. */
void bmc_verdict(BmcReport& r, const char* head, const char* tail);
/* "-- no ... found with bound %d" + suffix, " for " P at verbosity > 2, "\n" */
void bmc_no_cex_line(BmcReport& r, const char* text);

/* The bound's absolute loopback, or false (after the log and the warning)
   when the loopback is not allowed for the bound, which is then skipped. */
bool bmc_bound_loopback(VamorEnv* env, int l, int k, int* abs_l);
/* "-- no counterexample found with bound k" with the loopback's suffix. */
void bmc_no_cex_line_for_loop(BmcReport& r, int k, int l);

/* One bound of a per-bound LTL check: dumps the problem (CNF of
   `dump_polarity`) when dump_type is not 0, and when `solve` solves it with
   a fresh solver, printing the verdict line (l: the loopback as given).
   Without `solve` a dump that could not be written is BMC_BOUND_NOT_WRITTEN. */
enum { BMC_BOUND_UNSAT = 0, BMC_BOUND_FALSE = 1, BMC_BOUND_NO_SOLVER = 2, BMC_BOUND_NOT_WRITTEN = 3 };
int bmc_dump_and_solve(BmcReport& r, BeEnc* enc, be_ptr problem, int b, int l, int dump_polarity, bool solve,
                       int dump_type, const char* dump_template);

/* A solver named by "sat_solver", or null after the message "<kind> sat
   solver '%s' is not available.\n" on the error stream. */
BmcSolver bmc_create_solver(VamorEnv* env);
/* The option "sat_solver" ("" when unset). */
const char* bmc_solver_name(VamorEnv* env);
BmcIncSolver bmc_create_inc_solver(VamorEnv* env);

/* Solves and answers true for satisfiable, false for unsatisfiable; any
   other outcome stops the command. */
bool bmc_solve(VamorEnv* env, SatSolver_ptr s, const char* unexpected);

/* The counterexample of a satisfiable problem: status False, and the trace
   when "counter_examples" is on. */
void bmc_report_counterexample(BmcReport& r, SatSolver_ptr s, BeEnc* enc, int bound, const char* description);

/* Inlines (problem inlining), converts with polarity 1 and asserts in the
   group (-1: permanent). */
void bmc_assert(SatSolver_ptr s, BeEnc* enc, be_ptr f, SatGroup group = -1);



/* D(i, j): states i and j differ on some of the variables. */
be_ptr bmc_states_differ(BeEnc* enc, const std::vector<be_ptr>& uniq, int i, int j);
#endif
