// LTL bounded model checking: for growing bounds the negated property's
// tableau is conjoined with the path from an initial state and solved,
// either with a fresh solver per bound (problems can also be dumped) or
// with one incremental solver that keeps the path and drops each bound's
// tableau again.
#include <climits>

#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"

// Searches for a path that violates an LTL property, bound by bound, where a satisfiable problem
// means a counterexample. Bmc_ltl_run builds a whole problem per bound and hands it to
// bmc_dump_and_solve, while Bmc_ltl_run_inc feeds one solver piece by piece. Both first call
// bmc_bound_loopback, which turns the given loop into an absolute one and tells them to skip
// bounds where it does not fit. Verdicts and traces go out through the shared report.
bool bmc_bound_loopback(VamorEnv* env, int l, int k, int* abs_l) {
  *abs_l = Bmc_Utils_RelLoop2AbsLoop(l, k);
  const std::string text = Bmc_Utils_loop_text(l);
  if (Bmc_Utils_IsNoLoopback(*abs_l))
    bmc_log(env, 0, "\nGenerating problem with bound %d, no loopback...\n", k);
  else if (Bmc_Utils_IsAllLoopbacks(*abs_l))
    bmc_log(env, 0, "\nGenerating problem with bound %d, all possible loopbacks...\n", k);
  else if (*abs_l >= 0 && *abs_l < k)
    bmc_log(env, 0, "\nGenerating problem with bound %d, loopback %s...\n", k, text.c_str());
  // A single loop must go back to a state before the last, so it has to lie in 0..k-1. At bound 3
  // an absolute loop of 2 is accepted, and 3 is skipped with a warning.
  if (Bmc_Utils_IsSingleLoopback(*abs_l) && (*abs_l < 0 || *abs_l >= k)) {
    bmc_err(env, "\nWarning: problem with bound %d and loopback %s is not allowed: skipped\n", k, text.c_str());
    return false;
  }
  return true;
}

// Expects the loop as the user gave it, not the absolute one. With all loopbacks the line names
// only the bound.
void bmc_no_cex_line_for_loop(BmcReport& r, int k, int l) {
  std::string line = "-- no counterexample found with bound " + std::to_string(k);
  if (Bmc_Utils_IsNoLoopback(l))
    line += " and no loop";
  else if (Bmc_Utils_IsSingleLoopback(l))
    line += " and loop at " + Bmc_Utils_loop_text(l);
  bmc_no_cex_line(r, line.c_str());
}

int Bmc_ltl_run(BmcReport& r, const BeFsm* fsm, node_ptr wff, int k, int l, bool grow, bool solve, int dump_type,
                const char* dump_template) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  // Without grow the loop runs once, at k itself; with it, the bounds go from 0 up to k.
  for (int b = grow ? 0 : k; b <= k; ++b) {
    int abs_l;
    if (!bmc_bound_loopback(r.env, l, b, &abs_l)) continue;
    be_ptr problem = Bmc_Utils_apply_problem_inlining(m, Bmc_Gen_LtlProblem(fsm, wff, b, abs_l));
    const int res = bmc_dump_and_solve(r, enc, problem, b, l, 1, solve, dump_type, dump_template);
    // BMC_BOUND_UNSAT means go on to the next bound. A counterexample ends the run with 0, since
    // the check did its work, while a missing solver or an unwritten dump ends it with 1.
    if (res != BMC_BOUND_UNSAT) return res == BMC_BOUND_FALSE ? 0 : 1;
  }
  return 0;
}

int bmc_dump_and_solve(BmcReport& r, BeEnc* enc, be_ptr problem, int b, int l, int dump_polarity, bool solve,
                       int dump_type, const char* dump_template) {
  Be_Manager* m = BeEnc_get_be_manager(enc);
  // Callers pass the loop as given, because the closing message needs that form; the dump needs
  // the absolute one, so it is computed again here.
  const int abs_l = Bmc_Utils_RelLoop2AbsLoop(l, b);
  BmcCnf cnf;
  if (dump_type != 0) {
    cnf.reset(Be_ConvertToCnf(m, problem, dump_polarity));
    // without a solve the dump is the command's whole work: a file that
    // cannot be written fails it, and no later bound is generated
    if (!Bmc_DumpProblem(enc, cnf.get(), r.prop_index, false, b, abs_l, dump_type, dump_template, !solve) && !solve)
      return BMC_BOUND_NOT_WRITTEN;
  }
  // A dump without a solve also reports BMC_BOUND_UNSAT, which here only lets the caller's loop
  // continue and is no verdict. When solving is on, a failed dump does not stop the solve.
  if (!solve) return BMC_BOUND_UNSAT;
  BmcSolver s = bmc_create_solver(r.env);
  if (!s) return BMC_BOUND_NO_SOLVER;
  // A CNF already made for the dump is reused, so the formula is converted at most once per bound.
  if (!cnf) cnf.reset(Be_ConvertToCnf(m, problem, 1));
  SatSolver_add(s.get(), cnf.get(), SatSolver_get_permanent_group(s.get()));
  // Adding the clauses is not enough: the formula's own literal must also be required to be true,
  // or the solver could satisfy them with the problem false.
  SatSolver_set_polarity(s.get(), cnf.get(), 1, SatSolver_get_permanent_group(s.get()));
  if (bmc_solve(r.env, s.get(), "Bmc_GenSolveLtl: Unexpected value in sat result")) {
    bmc_verdict(r, "-- ", "  is false\n");
    bmc_report_counterexample(r, s.get(), enc, b, "BMC Counterexample");
    return BMC_BOUND_FALSE;
  }
  bmc_no_cex_line_for_loop(r, b, l);
  return BMC_BOUND_UNSAT;
}

int Bmc_ltl_run_inc(BmcReport& r, const BeFsm* fsm, node_ptr wff, int k, int l, bool grow) {
  BeEnc* enc = fsm->encoder;
  BmcIncSolver s = bmc_create_inc_solver(r.env);
  if (!s) return 1;
  SatSolver* solver = s.get();
  const SatGroup perm = SatSolver_get_permanent_group(solver);
  // Initial states and path steps hold for every bound, so they go into the permanent group and
  // are never withdrawn.
  Bmc_Utils_add_be_into_group(solver, perm, Bmc_Model_GetInit0(fsm), enc);
  int unrolled = 0;
  for (int b = grow ? 0 : k; b <= k; ++b) {
    int abs_l;
    if (!bmc_bound_loopback(r.env, l, b, &abs_l)) continue;
    const SatGroup g = SatIncSolver_create_group(s.get());
    // Adds only the steps not yet in the solver. If the absolute loop is 2, bounds 0 to 2 are
    // skipped and bound 3 adds the path from 0 to 3 at once; bound 4 then adds just the step from
    // 3 to 4.
    if (unrolled < b) {
      Bmc_Utils_add_be_into_group(solver, perm, Bmc_Model_GetUnrolling(fsm, unrolled, b), enc);
      unrolled = b;
    }
    Bmc_Utils_add_be_into_group(solver, g, Bmc_Tableau_GetLtlTableau(fsm, wff, b, abs_l), enc);
    const SatOutcome res = SatSolver_solve_all_groups(solver);
    if (res == SAT_OUTCOME_SATISFIABLE) {
      bmc_verdict(r, "-- ", "  is false\n");
      // The trace is built from the solver's current solution, so it comes before the group is
      // destroyed.
      bmc_report_counterexample(r, solver, enc, b, "BMC Counterexample");
      SatIncSolver_destroy_group(s.get(), g);
      return 0;
    }
    if (res != SAT_OUTCOME_UNSATISFIABLE) {
      const std::string text = "core/bmc/bmcBmcInc:" + std::to_string(__LINE__) +
                               ":Bmc_GenSolveLtlInc: Unexpected value in satResult (" + std::to_string(res) + ")";
      bmc_solver_failure(r.env, res, text.c_str());
    }
    bmc_no_cex_line_for_loop(r, b, l);
    // This bound's tableau must go before the next one is added; left in place, it would constrain
    // later bounds too and could hide their counterexamples.
    SatIncSolver_destroy_group(s.get(), g);
  }
  return 0;
}
