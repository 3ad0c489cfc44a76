// Invariant checking with incremental solvers: zig-zag (one solver that
// alternates the induction step and the base), falsification (a search for
// counterexamples in windows of bounds) and dual (a base solver and a step
// solver, the step built forwards or backwards from the bad states).
#include <algorithm>
#include <string>

#include "core/be/cnf.h"
#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcModel.h"
#include "core/bmc/bmcRunInt.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"
#include "core/utils/utils.h"

namespace {

// Searches for proofs and counterexamples with solvers that live through all bounds. What holds
// for good, such as path steps and P at bounds already passed, goes into the permanent group,
// while the assertion of a bad state sits in a group that is destroyed before P is asserted at the
// same time. Zig-zag asks both questions of one solver by leaving out the group of the initial
// states, dual keeps a solver for each, and falsification asks only for counterexamples. A return
// of 1 means the run could not start and 0 that it ran, whatever it found.
std::string unexpected_text(const char* function, int line, SatOutcome r) {
  return "core/bmc/bmcBmcInc:" + std::to_string(line) + ":" + function + ": Unexpected value in satResult (" +
         std::to_string(r) + ")";
}

bool sat(VamorEnv* env, SatOutcome r, const char* function, int line) {
  if (r == SAT_OUTCOME_SATISFIABLE) return true;
  if (r == SAT_OUTCOME_UNSATISFIABLE) return false;
  // This call must not come back, as no truth value is returned after it.
  bmc_solver_failure(env, r, unexpected_text(function, line, r).c_str());
}

/* P[t] added as a formula (CNF polarity 0) to the permanent group and
   asserted false in `group`. */
void assert_bad(SatSolver_ptr s, BeEnc* enc, be_ptr p_t, SatGroup group) {
  be_ptr f = Bmc_Utils_apply_inlining(BeEnc_get_be_manager(enc), p_t);
  // Only the assertion that P[t] is false goes with the group. The clauses defining P[t] are
  // permanent, so they outlive it.
  Bmc_Utils_add_be_with_polarity(s, f, enc, 0, SatSolver_get_permanent_group(s), -1, group);
}

void proved(BmcReport& r, int k) {
  bmc_verdict(r, "-- ", "  is true\n");
  r.verdict = BMC_VERDICT_TRUE;
  r.verdict_bound = k;
}

void inconclusive(BmcReport& r, int k) {
  bmc_no_cex_line(r, ("-- no proof or counterexample found with bound " + std::to_string(k)).c_str());
}

}  // namespace

// Each bound is solved twice over the same clauses. At k=2 the permanent group holds P[0], P[1],
// the transitions from 0 to 2 and the difference of states 0 and 1, and the group made for this
// bound holds not P[2].
int Bmc_invar_run_zigzag(BmcReport& r, const BeFsm* fsm, node_ptr wff, const std::vector<be_ptr>& uniq, int max_k) {
  VamorEnv* env = r.env;
  BeEnc* enc = fsm->encoder;
  bmc_log(env, 2, "The invariant solving algorithm is ZigZag\n");
  bmc_log(env, 0, "\nSolving invariant problem (ZigZag)\n");
  BmcIncSolver s = bmc_create_inc_solver(env);
  if (!s) return 1;
  SatIncSolver* solver = s.get();
  const SatGroup perm = SatSolver_get_permanent_group(solver);
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  // The initial states need a group of their own, outside the permanent one, so that the step can
  // be solved without them.
  const SatGroup init_group = SatIncSolver_create_group(solver);
  Bmc_Utils_add_be_into_group(solver, init_group, Bmc_Model_GetInit0(fsm), enc);
  Olist* without_init = Olist_create();
  // The list stores the group number itself cast to a pointer, so there is no element to free.
  Olist_append(without_init, PTR_FROM_INT(init_group));
  struct ListGuard {
    Olist* l;
    ~ListGuard() { Olist_destroy(l); }
  } guard{without_init};
  // The guard destroys the list on each way out of the loop, the early returns included.
  for (int k = 0; k <= max_k; ++k) {
    bmc_log(env, 0, "\nExtending the step to k=%d\n", k);
    const SatGroup step = SatIncSolver_create_group(solver);
    be_ptr pk = BeEnc_untimed_expr_to_timed(enc, p, k);
    assert_bad(solver, enc, pk, step);
    // No path of any origin reaches a first bad state at k. The bases of the smaller bounds found
    // nothing, so this proves the invariant, and the base at k can be skipped.
    if (!sat(env, SatIncSolver_solve_without_groups(solver, without_init), "Bmc_GenSolveInvarZigzag", __LINE__)) {
      proved(r, k);
      return 0;
    }
    bmc_log(env, 0, "\nExtending the base to k=%d\n", k);
    // Solving all groups brings the initial states back. The bad state is still asserted from the
    // step, which is why its group is destroyed only after this call.
    if (sat(env, SatSolver_solve_all_groups(solver), "Bmc_GenSolveInvarZigzag", __LINE__)) {
      bmc_verdict(r, "-- ", "  is false\n");
      bmc_report_counterexample(r, solver, enc, k, "BMC Counterexample");
      return 0;
    }
    bmc_log(env, 0, "No counter-example path of length %d found\n", k);
    SatIncSolver_destroy_group(solver, step);
    // P[k] contradicts the group just destroyed, so asserting it any earlier would make both
    // queries unsatisfiable.
    Bmc_Utils_add_be_into_group(solver, perm, pk, enc);
    Bmc_Utils_add_be_into_group(solver, perm, Bmc_Model_GetUnrolling(fsm, k, k + 1), enc);
    // Only states up to k are made distinct, not the new state k+1. At the end of k=2 the pairs
    // (0,2) and (1,2) are added.
    for (int i = 0; i < k; ++i) Bmc_Utils_add_be_into_group(solver, perm, bmc_states_differ(enc, uniq, i, k), enc);
    inconclusive(r, k);
  }
  return 0;
}

// Looks for a bad state in a whole window of bounds with one solver call. It never proves
// anything: without a counterexample it ends after max_k with 0 as well. The step must be at least
// 1, or k would not advance.
int Bmc_invar_run_falsification(BmcReport& r, const BeFsm* fsm, node_ptr wff, int max_k, int step) {
  VamorEnv* env = r.env;
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  bmc_log(env, 2, "The invariant solving algorithm is Falsification\n");
  bmc_log(env, 0, "\nSolving invariant problem (Falsification)\n");
  BmcIncSolver s = bmc_create_inc_solver(env);
  if (!s) return 1;
  SatIncSolver* solver = s.get();
  const SatGroup perm = SatSolver_get_permanent_group(solver);
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  Bmc_Utils_add_be_into_group(solver, perm, Bmc_Model_GetInit0(fsm), enc);
  for (int k = 0; k <= max_k; k += step) {
    // The end is exclusive and cut at max_k+1. With step 3 and max_k 7 the windows cover 0 to 2, 3
    // to 5, and 6 to 7.
    const int e = std::min(k + step, max_k + 1);
    if (step == 1)
      bmc_log(env, 0, "\nExtending the base to k=%d\n", k);
    else
      bmc_log(env, 0, "\nExtending the base to k in [%d:%d]\n", k, e);
    const SatGroup window = SatIncSolver_create_group(solver);
    be_ptr some_bad = Be_Falsity(m);
    for (int j = k; j < e; ++j) {
      /* P[j] is only defined here (its literal is shared by the window's
         disjunction and by the later assertion), not asserted */
      Be_Cnf* cnf = Be_ConvertToCnf(m, Bmc_Utils_apply_inlining(m, BeEnc_untimed_expr_to_timed(enc, p, j)), 0);
      SatSolver_add(solver, cnf, perm);
      Be_Cnf_destroy(cnf);
      // The disjunction starts from false, so a model must violate P at one or more times of the
      // window.
      some_bad = Be_Or(m, some_bad, Be_Not(m, BeEnc_untimed_expr_to_timed(enc, p, j)));
    }
    // These are the transitions inside the window, 3 to 4 and 4 to 5 for the window 3 to 5. The
    // one leading into time 3 was added at the end of the round before, and a window of one time
    // has none.
    if (e - k > 1) Bmc_Utils_add_be_into_group(solver, perm, Bmc_Model_GetUnrolling(fsm, k, e - 1), enc);
    Bmc_Utils_add_be_into_group(solver, window, some_bad, enc);
    if (sat(env, SatSolver_solve_all_groups(solver), "Bmc_GenSolveInvarFalsification", __LINE__)) {
      bmc_verdict(r, "-- ", "  is false\n");
      // The trace runs to the last time of the window, so the violation may come before its end.
      bmc_report_counterexample(r, solver, enc, e - 1, "BMC Counterexample");
      return 0;
    }
    if (step == 1)
      bmc_log(env, 0, "No counter-example path of length %d found\n", k);
    else
      bmc_log(env, 0, "No counter-example path of length between %d and %d found\n", k, e - 1);
    SatIncSolver_destroy_group(solver, window);
    // With the disjunction gone, P is asserted at each time of the window, which lets later
    // windows look for first violations only.
    for (int j = k; j < e; ++j)
      Bmc_Utils_add_be_into_group(solver, perm, BeEnc_untimed_expr_to_timed(enc, p, j), enc);
    // Links the last time of this window to the first of the next.
    Bmc_Utils_add_be_into_group(solver, perm, Bmc_Model_GetUnrolling(fsm, e - 1, e), enc);
    const std::string line = step == 1 ? "-- no proof or counterexample found with bound " + std::to_string(k)
                                       : "-- no proof or counterexample found with bound between " +
                                             std::to_string(k) + " and " + std::to_string(e - 1);
    bmc_no_cex_line(r, line.c_str());
  }
  return 0;
}

// Extends two independent solvers side by side and checks the base first at each bound, so that a
// proof by the step at k can rely on bases without a counterexample up to k. Strategy 1 grows the
// step path forwards with a movable bad state, and strategy 0 fixes the bad state at time 0 and
// grows the path back into its past.
int Bmc_invar_run_dual(BmcReport& r, const BeFsm* fsm, node_ptr wff, const std::vector<be_ptr>& uniq, int max_k,
                       int strategy) {
  VamorEnv* env = r.env;
  BeEnc* enc = fsm->encoder;
  Be_Manager* m = BeEnc_get_be_manager(enc);
  if (strategy != 0 && strategy != 1) UTILS_UNREACHABLE_IN("core/bmc/bmcBmcInc", "Bmc_GenSolveInvarDual");
  bmc_log(env, 2, "The invariant solving algorithm is Dual\n");
  bmc_log(env, 2, strategy == 1 ? "using forward closure strategy\n" : "using backward closure strategy\n");
  // The backward strategy is refused with input variables before a solver is created.
  if (strategy == 0 && BeEnc_get_input_vars_num(enc) > 0) {
    bmc_err(env,
            "Dual algorithm with backward closure strategy\ncan not be used when the model being checked\ncontains "
            "input variables. Use forward strategy\ninstead.\n");
    return 1;
  }
  bmc_log(env, 0, "\nSolving invariant problem (Dual)\n");
  BmcIncSolver base = bmc_create_inc_solver(env);
  if (!base) return 1;
  BmcIncSolver stepper = bmc_create_inc_solver(env);
  if (!stepper) return 1;
  const SatGroup bperm = SatSolver_get_permanent_group(base.get());
  const SatGroup sperm = SatSolver_get_permanent_group(stepper.get());
  be_ptr p = Bmc_Conv_Bexp2Be(enc, wff);
  auto p_at = [&](int t) { return BeEnc_untimed_expr_to_timed(enc, p, t); };
  Bmc_Utils_add_be_into_group(base.get(), bperm, Bmc_Model_GetInit0(fsm), enc);
  // Going backwards, the bad state never moves, so it can be permanent and the step needs no
  // groups.
  if (strategy == 0) Bmc_Utils_add_be_into_group(stepper.get(), sperm, Be_Not(m, p_at(0)), enc);
  for (int k = 0; k <= max_k; ++k) {
    bmc_log(env, 0, "\nExtending the base to k=%d\n", k);
    const SatGroup g = SatIncSolver_create_group(base.get());
    assert_bad(base.get(), enc, p_at(k), g);
    if (sat(env, SatSolver_solve_all_groups(base.get()), "Bmc_GenSolveInvarDual", __LINE__)) {
      bmc_verdict(r, "-- ", "  is false\n");
      bmc_report_counterexample(r, base.get(), enc, k, "BMC Counterexample");
      return 0;
    }
    bmc_log(env, 0, "No counter-example path of length %d found\n", k);
    SatIncSolver_destroy_group(base.get(), g);
    // From here on the base looks for runs whose first violation comes after k.
    Bmc_Utils_add_be_into_group(base.get(), bperm, p_at(k), enc);
    Bmc_Utils_add_be_into_group(base.get(), bperm, Bmc_Model_GetUnrolling(fsm, k, k + 1), enc);

    bmc_log(env, 0, "\nExtending the step to k=%d\n", k);
    bool done;
    if (strategy == 1) {
      // Each round adds a single transition and P[k-1]. The round for k must therefore follow the
      // one for k-1, with none left out.
      Bmc_Utils_add_be_into_group(stepper.get(), sperm, Bmc_Model_Invar_Dual_forward_unrolling(fsm, p, k), enc);
      if (k > 0) {
        be_ptr d = Be_Truth(m);
        for (int i = 0; i < k; ++i) d = Be_And(m, d, bmc_states_differ(enc, uniq, i, k));
        Bmc_Utils_add_be_into_group(stepper.get(), sperm, d, enc);
      }
      const SatGroup sg = SatIncSolver_create_group(stepper.get());
      assert_bad(stepper.get(), enc, p_at(k), sg);
      done = !sat(env, SatSolver_solve_all_groups(stepper.get()), "Bmc_GenSolveInvarDual", __LINE__);
      // The bad state at k has to go before the next round asserts P[k] permanently.
      if (!done) SatIncSolver_destroy_group(stepper.get(), sg);
    } else {
      // At k=0 this only asks whether a state violating P exists at all; if none does, the
      // invariant is proved at once.
      done = !sat(env, SatSolver_solve_all_groups(stepper.get()), "Bmc_GenSolveInvarDual", __LINE__);
      if (!done) {
        /* the path grows backwards from the bad state at time 0: the
           transition taken from time k+1 to time k */
        be_ptr back = BeEnc_shift_exp_at_times(enc, fsm->trans, k + 1, k + 1, k + 1, k);
        back = Be_And(m, back, Be_And(m, Bmc_Model_GetInvarAtTime(fsm, k), Bmc_Model_GetInvarAtTime(fsm, k + 1)));
        Bmc_Utils_add_be_into_group(stepper.get(), sperm, back, enc);
        // The states before the bad one satisfy P, so the path shows a first violation. For k=0
        // the solver now holds not P[0], P[1] and the transition from time 1 to time 0.
        Bmc_Utils_add_be_into_group(stepper.get(), sperm, p_at(k + 1), enc);
        if (k >= 2) {
          be_ptr d = Be_Truth(m);
          // The count starts at 1 because state 0 violates P while state k+1 satisfies it, so the
          // two differ already.
          for (int i = 1; i <= k; ++i) d = Be_And(m, d, bmc_states_differ(enc, uniq, i, k + 1));
          Bmc_Utils_add_be_into_group(stepper.get(), sperm, d, enc);
        }
      }
    }
    if (done) {
      proved(r, k);
      return 0;
    }
    inconclusive(r, k);
  }
  return 0;
}
