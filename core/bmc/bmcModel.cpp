// Unrolling of a BE state machine. X[t] is the untimed X instantiated at
// time t; TRANS relates t to t+1, and each step of a path also holds the
// invariant at both ends.
#include "core/bmc/bmcModel.h"

#include "core/bmc/bmcConv.h"
#include "core/bmc/bmcTableau.h"
#include "core/bmc/bmcUtils.h"
#include "core/enc/be/BeEnc.h"

namespace {
// Builds timed formulas from the untimed parts of a machine and joins them into paths and whole
// problems. The functions keep no state and do not touch a solver: they return a BE, which callers
// convert, solve or add piece by piece. Longer paths are made from the same unrolling, and the
// invariant problem is put together from its base and its induction step.
Be_Manager* mgr(const BeFsm* fsm) { return BeEnc_get_be_manager(fsm->encoder); }
be_ptr at(const BeFsm* fsm, be_ptr f, int t) { return BeEnc_untimed_expr_to_timed(fsm->encoder, f, t); }
}  // namespace

be_ptr Bmc_Model_GetInit0(const BeFsm* fsm) { return Bmc_Model_GetInitAtTime(fsm, 0); }

// The invariant is part of the result, so a state at time t that is taken as initial also
// satisfies it.
be_ptr Bmc_Model_GetInitAtTime(const BeFsm* fsm, int t) {
  return at(fsm, Be_And(mgr(fsm), fsm->init, fsm->invar), t);
}

be_ptr Bmc_Model_GetInvarAtTime(const BeFsm* fsm, int t) { return at(fsm, fsm->invar, t); }
be_ptr Bmc_Model_GetTransAtTime(const BeFsm* fsm, int t) { return at(fsm, fsm->trans, t); }

// Covers the transitions from time j to time k. The step holds the invariant for both the current
// and the next state, so with j=2 and k=5 the transitions leave times 2, 3 and 4 and the invariant
// holds at 2 to 5.
be_ptr Bmc_Model_GetUnrolling(const BeFsm* fsm, int j, int k) {
  Be_Manager* m = mgr(fsm);
  be_ptr step = Be_And(m, fsm->trans, Be_And(m, fsm->invar, BeEnc_shift_curr_to_next(fsm->encoder, fsm->invar)));
  // The interval names the times at which steps start, hence k-1. For j equal to k it ends before
  // it begins.
  return BeEnc_untimed_to_timed_and_interval(fsm->encoder, step, j, k - 1);
}

be_ptr Bmc_Model_GetPathNoInit(const BeFsm* fsm, int k) { return Bmc_Model_GetUnrolling(fsm, 0, k); }

be_ptr Bmc_Model_GetPathWithInit(const BeFsm* fsm, int k) {
  return Be_And(mgr(fsm), Bmc_Model_GetInit0(fsm), Bmc_Model_GetPathNoInit(fsm, k));
}

// One slice of a path for callers that extend it bound by bound: the initial state for 0,
// otherwise the transition into k. The slices 0 to k joined together say the same as
// Bmc_Model_GetPathWithInit at k.
be_ptr Bmc_Model_GetUnrollingStep(const BeFsm* fsm, int k) {
  if (k == 0) return Bmc_Model_GetInit0(fsm);
  Be_Manager* m = mgr(fsm);
  return Be_And(m, Bmc_Model_GetInvarAtTime(fsm, k - 1),
                Be_And(m, Bmc_Model_GetTransAtTime(fsm, k - 1), Bmc_Model_GetInvarAtTime(fsm, k)));
}

be_ptr Bmc_Model_GetFairness(const BeFsm* fsm, int k, int l) {
  Be_Manager* m = mgr(fsm);
  // This test comes before the one on the loopback: without fairness conditions a path with no
  // loop is acceptable too.
  if (fsm->fairness == nullptr) return Be_Truth(m);
  // A path without a loop is finite and cannot meet a condition infinitely often.
  if (Bmc_Utils_IsNoLoopback(l)) return Be_Falsity(m);
  be_ptr r = Be_Truth(m);
  for (node_ptr f = fsm->fairness; f != nullptr; f = cdr(f))
    r = Be_And(m, r, BeEnc_untimed_to_timed_or_interval(fsm->encoder, static_cast<be_ptr>(car(f)), l, k - 1));
  return r;
}

be_ptr Bmc_Model_Invar_Dual_forward_unrolling(const BeFsm* fsm, be_ptr invar, int k) {
  if (k == 0) return Bmc_Model_GetInvarAtTime(fsm, 0);
  Be_Manager* m = mgr(fsm);
  // The invariant at k-1 is not repeated, as the call for k-1 has given it. The argument `invar`
  // is the property being checked, not the invariant of the machine.
  return Be_And(m, Bmc_Model_GetTransAtTime(fsm, k - 1),
                Be_And(m, Bmc_Model_GetInvarAtTime(fsm, k), at(fsm, invar, k - 1)));
}

be_ptr Bmc_Gen_LtlProblem(const BeFsm* fsm, node_ptr ltl_wff, int k, int l) {
  return Be_And(mgr(fsm), Bmc_Tableau_GetLtlTableau(fsm, ltl_wff, k, l), Bmc_Model_GetPathWithInit(fsm, k));
}

be_ptr Bmc_Gen_InvarBaseStep(const BeFsm* fsm, node_ptr wff) {
  Be_Manager* m = mgr(fsm);
  be_ptr p0 = at(fsm, Bmc_Conv_Bexp2Be(fsm->encoder, wff), 0);
  return Be_Implies(m, Be_And(m, Bmc_Model_GetInit0(fsm), Bmc_Model_GetInvarAtTime(fsm, 0)), p0);
}

// Starts from any state satisfying the property, initial or not, which is why its failure alone
// refutes nothing.
be_ptr Bmc_Gen_InvarInductStep(const BeFsm* fsm, node_ptr wff) {
  Be_Manager* m = mgr(fsm);
  be_ptr p = Bmc_Conv_Bexp2Be(fsm->encoder, wff);
  return Be_Implies(m, Be_And(m, Bmc_Model_GetPathNoInit(fsm, 1), at(fsm, p, 0)), at(fsm, p, 1));
}

be_ptr Bmc_Gen_InvarProblem(const BeFsm* fsm, node_ptr wff) {
  Be_Manager* m = mgr(fsm);
  // Satisfiable exactly when the base or the induction step can fail, so no model means that both
  // are valid.
  return Be_Not(m, Be_And(m, Bmc_Gen_InvarBaseStep(fsm, wff), Bmc_Gen_InvarInductStep(fsm, wff)));
}
