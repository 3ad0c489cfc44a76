// Invariant checking by SAT without incremental solving: one-step
// induction, and the Een-Sorensson k-induction that searches counterexamples
// and proofs with the states before the last pairwise distinct.
#include <climits>
#include <string>

#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcDump.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"

namespace {

// Decides an invariant with a new solver for each problem, so nothing learnt passes from one query
// to the next. The classic way asks once whether the negated induction has a model: none proves
// the invariant, one leaves it open. The Een-Sorensson way goes through the bounds from 0: a model
// of the base refutes, an unsatisfiable step proves, and otherwise the formulas shared by base and
// step grow for the next bound. Outcomes go back as BMC_INVAR codes, and the runs that decide also
// fill in the verdict and its bound in the report.
const char kUnexpected[] = "Bmc_GenSolveLtl: Unexpected value in sat result";

/* Solves one problem with a fresh solver: 1 satisfiable, 0 unsatisfiable,
   -1 no solver. The solver is handed to `on_sat` before it goes. */
template <class OnSat>
int solve_once(VamorEnv* env, BeEnc* enc, be_ptr problem, OnSat on_sat) {
  BmcSolver s = bmc_create_solver(env);
  if (!s) return -1;
  bmc_assert(s.get(), enc, problem);
  if (!bmc_solve(env, s.get(), kUnexpected)) return 0;
  // The model lives in the solver, which is destroyed on return, so the callback must read what it
  // needs here.
  on_sat(s.get());
  return 1;
}

void dump(BmcReport& r, BeEnc* enc, be_ptr problem, int dump_type, const std::string& templ) {
  // Leaving before the conversion spares a CNF that nobody would write.
  if (dump_type == 0) return;
  Be_Cnf* cnf = Be_ConvertToCnf(BeEnc_get_be_manager(enc), problem, 1);
  Bmc_DumpProblem(enc, cnf, r.prop_index, true, 1, Bmc_Utils_GetNoLoopback(), dump_type, templ.c_str());
  Be_Cnf_destroy(cnf);
}

// The result is already negated by Bmc_Gen_InvarProblem, so an unsatisfiable problem is the proof.
be_ptr classic_problem(const BeFsm* fsm, node_ptr wff) {
  return Bmc_Utils_apply_problem_inlining(BeEnc_get_be_manager(fsm->encoder), Bmc_Gen_InvarProblem(fsm, wff));
}

}  // namespace

// The quiet form of the classic check: it prints no verdict and leaves the verdict fields of the
// report alone. A model is passed on as a failed induction over one step, which need not start in
// an initial state and so is no refutation.
int Bmc_invar_classic_check(BmcReport& r, const BeFsm* fsm, node_ptr wff) {
  const int res = solve_once(r.env, fsm->encoder, classic_problem(fsm, wff), [&](SatSolver_ptr s) {
    if (bmc_counter_examples(r.env) && r.counterexample) r.counterexample(s, fsm->encoder, 1, "BMC Failed Induction");
  });
  // A model means unknown here, not false, because the induction step may fail from a state that
  // is never reached.
  return res < 0 ? BMC_INVAR_NO_SOLVER : res == 0 ? BMC_INVAR_PROVED : BMC_INVAR_UNKNOWN;
}

int Bmc_invar_run_classic(BmcReport& r, const BeFsm* fsm, node_ptr wff, bool solve, int dump_type,
                          const char* dump_template) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  bmc_log(r.env, 0, "\nGenerating invariant problem\n");
  be_ptr problem = classic_problem(fsm, wff);
  if (dump_type != 0) {
    Be_Cnf* cnf = Be_ConvertToCnf(m, problem, 0);
    // The last argument makes the dump required when no solving follows, as the file is then the
    // whole result. With solving, a failed write does not stop the check.
    const bool written =
        Bmc_DumpProblem(enc, cnf, r.prop_index, true, 1, Bmc_Utils_GetNoLoopback(), dump_type, dump_template, !solve);
    Be_Cnf_destroy(cnf);
    if (!written && !solve) return BMC_INVAR_NOT_WRITTEN;
  }
  if (!solve) return BMC_INVAR_UNKNOWN;
  // The problem dumped above is solved as it stands; no second one is generated.
  const int res = solve_once(r.env, enc, problem, [&](SatSolver_ptr s) {
    bmc_verdict(r, "-- cannot prove the ", " is true or false : the induction fails\n");
    if (bmc_counter_examples(r.env) && r.counterexample) r.counterexample(s, enc, 1, "BMC Failed Induction");
  });
  if (res < 0) return BMC_INVAR_NO_SOLVER;
  if (res == 0) {
    bmc_verdict(r, "-- ", "  is true\n");
    r.verdict = BMC_VERDICT_TRUE;
    r.verdict_bound = 1;
    return BMC_INVAR_PROVED;
  }
  return BMC_INVAR_UNKNOWN;
}

// For each k up to max_k this solves the base and then one or two step problems. With print off it
// still records the verdict but gives no verdict lines and no dumps, and hands a counterexample
// straight to the callback. A negative max_k skips the loop and ends as unknown.
int Bmc_invar_run_een_sorensson(BmcReport& r, const BeFsm* fsm, node_ptr wff, const std::vector<be_ptr>& uniq,
                                int max_k, int dump_type, const char* dump_template, bool extra_step, bool print) {
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  VamorEnv* env = r.env;
  if (print) bmc_log(env, 0, "\nGenerating invariant problem (Een/Sorensson)\n");
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  be_ptr init0 = Bmc_Model_GetInit0(fsm);
  if (!print) dump_type = 0;
  const std::string templ = dump_template != nullptr ? dump_template : "";
  auto p_at = [&](int t) { return BeEnc_untimed_expr_to_timed(enc, p, t); };
  be_ptr p_before = Be_Truth(m); /* P[0] & ... & P[k-1] */
  be_ptr unique = Be_Truth(m);   /* the states before the last pairwise distinct */
  for (int k = 0; k <= max_k; ++k) {
    if (print) bmc_log(env, 1, "\nBuilding the base for k=%d\n", k);
    be_ptr path = Bmc_Model_GetUnrolling(fsm, 0, k);
    // P may be assumed before k because the earlier bases found no violation there. For k=2 the
    // base is the path over times 0 to 2 from an initial state, with P[0], P[1] and not P[2].
    be_ptr base = Be_And(m, Be_And(m, path, init0), Be_And(m, p_before, Be_Not(m, p_at(k))));
    base = Bmc_Utils_apply_problem_inlining(m, base);
    dump(r, enc, base, dump_type, templ + "_base");
    int res = solve_once(env, enc, base, [&](SatSolver_ptr s) {
      if (!print) {
        if (bmc_counter_examples(env) && r.counterexample) r.counterexample(s, enc, k, "BMC Counterexample");
        return;
      }
      bmc_verdict(r, "-- ", "  is false\n");
      bmc_report_counterexample(r, s, enc, k, "BMC Counterexample");
    });
    if (res < 0) return BMC_INVAR_NO_SOLVER;
    if (res > 0) {
      r.verdict = BMC_VERDICT_FALSE;
      r.verdict_bound = k;
      return BMC_INVAR_FALSE;
    }
    if (print) bmc_log(env, 0, "\nBuilding the step for k=%d\n", k);
    // The step is the base without the initial state and with the distinct states added. If it has
    // no model, no run can first violate P at k or later, since the bases have covered the shorter
    // ones.
    be_ptr step = Be_And(m, path, Be_And(m, Be_And(m, p_before, Be_Not(m, p_at(k))), unique));
    std::vector<be_ptr> steps{Bmc_Utils_apply_problem_inlining(m, step)};
    if (extra_step) {
      // The extra step asks whether a path of length k can leave an initial state without meeting
      // another one later. If none exists, longer shortest counterexamples are ruled out too, so
      // it proves the invariant without mentioning P.
      be_ptr no_later_init = Be_Truth(m);
      for (int i = 1; i <= k; ++i) no_later_init = Be_And(m, no_later_init, Be_Not(m, Bmc_Model_GetInitAtTime(fsm, i)));
      steps.push_back(Bmc_Utils_apply_problem_inlining(m, Be_And(m, Be_And(m, init0, path), Be_And(m, no_later_init, unique))));
    }
    // The first unsatisfiable problem is enough, so the extra step is solved only when the
    // ordinary one has a model.
    for (be_ptr problem : steps) {
      dump(r, enc, problem, dump_type, templ + "_step");
      res = solve_once(env, enc, problem, [](SatSolver_ptr) {});
      if (res < 0) return BMC_INVAR_NO_SOLVER;
      if (res == 0) {
        if (print) {
          bmc_verdict(r, "-- ", "  is true\n");
        }
        r.verdict = BMC_VERDICT_TRUE;
        r.verdict_bound = k;
        return BMC_INVAR_PROVED;
      }
      if (print) bmc_no_cex_line(r, ("-- no proof or counterexample found with bound " + std::to_string(k)).c_str());
    }
    /* extend for k+1: P[k] holds, and state k differs from every earlier one */
    p_before = Be_And(m, p_before, p_at(k));
    // At the end of k=2 this adds the pairs (0,2) and (1,2) to the pair (0,1) from the round
    // before. The bad state of the next step stays out, since P already separates it from the
    // others.
    for (int i = 0; i < k; ++i) unique = Be_And(m, unique, bmc_states_differ(enc, uniq, i, k));
  }
  if (print) bmc_verdict(r, "-- cannot prove the ", " is true or false.\n");
  return BMC_INVAR_UNKNOWN;
}
