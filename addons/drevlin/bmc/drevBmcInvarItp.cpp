// The interpolation engines for invariants: McMillan's fix point of
// interpolants over one transition followed by a bounded future, and the
// interpolation-sequence method over the whole unrolling. Both prove as well
// as refute; both work in encoders with interpolation on.
#include <vector>

#include "addons/core/addonsCore.h"
#include "addons/drevlin/bmc/drevBmcInvar.h"
#include "addons/drevlin/bmc/drevBmcInvarInt.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "core/cinit/opt.h"
#include "core/cmd/cmd.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/opt/OptsHandler.h"
#include "core/prop/Prop.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Logger.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
Logger* logger(VamorEnv* env) { return static_cast<Logger*>(VamorEnv_get_value(env, ENV_LOGGER)); }
ErrorMgr* errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
MasterPrinter* wff(VamorEnv* env) { return static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER)); }

const DrevEncConfigEntry kInterpolation[] = {
    {"interpolation", "true"}, {"theory.bv.eager", "false"}, {"theory.eq_propagation", "false"}, {nullptr, nullptr}};

constexpr int kAcceptedLogics = ADDONS_CORE_LOGIC_BOOL | ADDONS_CORE_LOGIC_LIA_OR_LRA | ADDONS_CORE_LOGIC_BV;

/* A new interpolating encoder over the same BDD encoder (every committed
   layer, the rewriter's included). */
struct ItpEncoder {
  DrevEnc* enc;
  explicit ItpEncoder(DrevEnc* like) : enc(DrevEnc_copy_with_config(DrevEnc_get_bdd_encoding(like), true, kInterpolation)) {}
  ~ItpEncoder() { DrevEnc_destroy(enc); }
  ItpEncoder(const ItpEncoder&) = delete;
  ItpEncoder& operator=(const ItpEncoder&) = delete;
};

/* A new group made current in the encoder's solver. */
int new_group(DrevEnc* enc) {
  drev_env solver = DrevEnc_get_solver_env(enc);
  const int g = drev_create_itp_group(solver);
  if (g < 0 || drev_set_itp_group(solver, g) != 0) {
    StreamMgr_print_error(streams(enc->environment()), "Drevlin error: %s\n", drev_last_error_message(solver));
    ErrorMgr_internal_error(errors(enc->environment()), "%s:%d:%s: Could not create itp group.", __FILE__, __LINE__,
                            "drev_bmc_solve_interpolants_finite_run");
  }
  return g;
}

/* The interpolant of the first n groups as an expression (timed). */
node_ptr interpolant(DrevEnc* enc, const std::vector<int>& groups, size_t n, const char* what) {
  std::vector<int> part(groups.begin(), groups.begin() + static_cast<long>(n));
  drev_term t = drev_get_interpolant(DrevEnc_get_solver_env(enc), part.data(), part.size());
  if (t.impl == nullptr)
    ErrorMgr_internal_error(errors(enc->environment()), "%s:%d:%s: %s", __FILE__, __LINE__, "drev_bmc_interpolant",
                            what);
  return DrevEnc_term_to_expr(enc, t);
}

/* e read at `from` moved to time `to`. */
node_ptr retime(DrevEnc* enc, node_ptr e, int from, int to) {
  return drev_bmc_expr_at_time(exprs(enc->environment()), DrevEnc_timed_to_untimed(enc, e, from), to);
}

enum FiniteRun { NO_VERDICT = 0, COUNTEREXAMPLE = 1, PROVED = 2 };

/* One fix-point run at bound k. R, the states reached so far (timed at 0),
   starts as the initial states; each round asks whether one transition from
   R followed by k more can violate the property. When not, the interpolant
   J over-approximates the successors of R and none of its states can reach
   a violation within k + 1 steps; J inside R is the fix point, and R then an
   inductive invariant that implies the property. When a violation is
   reachable from R itself (still the initial states), it is real. Without
   `check_base` the violations of the initial states are not looked for:
   the caller has ruled them out. At the fix point `invariant`, when given,
   receives R. */
FiniteRun finite_run(DrevInvarRun& run, DrevEnc* enc, int k, bool check_base, node_ptr* invariant) {
  VamorEnv* env = run.env;
  ExprMgr* em = exprs(env);
  DrevEnc_reset(enc);
  node_ptr I0 = drev_bmc_get_init0(enc, run.fsm);
  new_group(enc);
  DrevEnc_assert_expr(enc, ExprMgr_and(em, I0, run.not_p_at(0)));
  if (check_base && DrevEnc_solve(enc) == 1) {
    // A violating initial state: a counterexample of no transition.
    run.report_counterexample(enc, "DREV BMC Counterexample", 0);
    return COUNTEREXAMPLE;
  }
  ItpEncoder d(enc);
  DrevEnc* D = d.enc;
  node_ptr R = I0;
  // A violation at some time 1..k+1 on a path of k transitions from time 1.
  // A violation in a dead end before the path's end is missed here, but the
  // state k transitions before it is not: it is reachable, so it enters the
  // successors of R before any fix point, and shorter violations from the
  // initial states were found at the smaller bounds.
  node_ptr B = ExprMgr_false(em);
  for (int i = 1; i <= k + 1; ++i) B = ExprMgr_or(em, B, run.not_p_at(i));
  B = ExprMgr_and(em, drev_bmc_trans_at(D, run.fsm, 1, k + 1), B);
  for (;;) {
    Cmd_check_interrupt(nullptr);
    DrevEnc_reset(D);
    const int a = new_group(D);
    node_ptr A = ExprMgr_and(em, drev_bmc_get_path_no_init(D, run.fsm, 1), R);
    if (run.verbose_above(3)) Logger_nlog(logger(env), wff(env), "A = %N\n", A);
    DrevEnc_assert_expr(D, A);
    new_group(D);
    if (run.verbose_above(3)) Logger_nlog(logger(env), wff(env), "B = %N\n", B);
    DrevEnc_assert_expr(D, B);
    if (DrevEnc_solve(D) == 1) {
      if (R != I0) return NO_VERDICT;
      // Shorter violations were excluded at the smaller bounds: this one is
      // at k + 1.
      run.report_counterexample(D, "DREV BMC Counterexample", k + 1);
      return COUNTEREXAMPLE;
    }
    node_ptr J = retime(D, interpolant(D, {a}, 1, "Could not compute interpolant."), 1, 0);
    if (run.verbose_above(3)) Logger_nlog(logger(env), wff(env), "ITP = %N\n", J);
    DrevEnc_reset(D);
    new_group(D);
    DrevEnc_assert_expr(D, ExprMgr_and(em, J, ExprMgr_not(em, R)));
    if (DrevEnc_solve(D) == 0) {
      // R holds the initial states and every successor of R, so R is the
      // inductive invariant; J, the last successors, need not hold the
      // initial states.
      if (invariant != nullptr) *invariant = DrevEnc_simplify_expr(D, DrevEnc_timed_to_untimed(D, R, 0));
      return PROVED;
    }
    R = ExprMgr_or(em, R, J);
    if (run.verbose_above(3)) Logger_nlog(logger(env), wff(env), "R = %N\n", R);
  }
}

}  // namespace

int drev_bmc_check_invar_interpolation(VamorEnv* env, DrevEnc* enc, Prop* p, int k) {
  return drev_bmc_check_invar_interpolation_ext(env, enc, p, k, nullptr, true);
}

int drev_bmc_check_invar_interpolation_ext(VamorEnv* env, DrevEnc* enc, Prop* p, int k, node_ptr* invariant,
                                           bool check_base) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  if (AddonsCore_check_fsm_logic_classes(env, Prop_get_sexp_fsm_for_check(env, p), kAcceptedLogics) != 0) return 1;
  DrevInvarRun run(env, p, enc, nullptr,
                   "\nGenerating BMC invariant problem for McMillan's interpolants-based algorithm.\n");
  for (int i = 0;;) {
    if (run.verbose_above(1)) Logger_log(logger(env), "Generating problem with bound k = %d\n", i);
    // The base query does not depend on the bound: without `check_base` it
    // is asked once, at bound 0, rather than at every bound. Skipping it
    // altogether would let a fix point swallow a violating initial state.
    const FiniteRun r = finite_run(run, enc, i, check_base || i == 0, invariant);
    if (r == PROVED) {
      run.print_spec_line("-- ", "is true.\n");
      Prop_set_status(run.prop, Prop_True);
      return 0;
    }
    if (r == COUNTEREXAMPLE) return 0;  // reported by the run
    run.print_spec_line("-- no counterexample or proof found for ", "");
    StreamMgr_print_output(streams(env), "up to %d\n", i);
    if (++i >= k) return 0;
  }
}

int drev_bmc_check_invar_itp_sequence(VamorEnv* env, DrevEnc* enc, Prop* p, int k) {
  if (!drev_bmc_invar_unchecked(p)) return 0;
  if (AddonsCore_check_fsm_logic_classes(env, Prop_get_sexp_fsm_for_check(env, p), kAcceptedLogics) != 0) return 1;
  DrevInvarRun run(env, p, enc, nullptr,
                   "\nGenerating BMC invariant problem for interpolation sequence incremental algorithm.\n");
  ExprMgr* em = exprs(env);
  Logger* log = logger(env);
  const bool traces = opt_counter_examples(static_cast<OptsHandler*>(VamorEnv_get_value(env, ENV_OPTS_HANDLER)));
  auto refute = [&](int b) {
    if (traces) {
      run.report_counterexample(enc, "DREV BMC Counterexample", b);
    } else {
      run.print_spec_line("-- ", "is false.\n");
      Prop_set_status(run.prop, Prop_False);
    }
  };
  DrevEnc_reset(enc);
  std::vector<node_ptr> steps;  // the unrolling, one part per time
  std::vector<node_ptr> I;      // I[j - 1]: the states after j transitions, timed at j
  node_ptr S0 = drev_bmc_get_transition(enc, run.fsm, 0);
  DrevEnc_assert_expr(enc, S0);
  DrevEnc_push_backtrack_point(enc);
  DrevEnc_assert_expr(enc, run.not_p_at(0));
  if (DrevEnc_solve(enc) == 1) {
    refute(0);
    return 0;
  }
  DrevEnc_pop_backtrack_point(enc);
  steps.push_back(S0);
  for (int b = 1; b <= k; ++b) {
    Cmd_check_interrupt(nullptr);
    node_ptr T = drev_bmc_get_transition(enc, run.fsm, b);
    DrevEnc_assert_expr(enc, T);
    // The first part holds the initial states with the first transition.
    if (b == 1)
      steps[0] = ExprMgr_and(em, S0, T);
    else
      steps.push_back(T);
    DrevEnc_push_backtrack_point(enc);
    steps.push_back(run.not_p_at(b));
    DrevEnc_assert_expr(enc, steps.back());
    if (DrevEnc_solve(enc) == 1) {
      refute(b);
      return 0;
    }
    {
      // The interpolants of the prefixes of the unrolling: Ik(j) speaks of
      // time j, follows from the first j parts, and no violation at b
      // follows from it and the rest.
      ItpEncoder d(enc);
      std::vector<int> groups;
      if (run.verbose_above(2)) Logger_log(log, "Intepolation groups:\n");
      for (node_ptr s : steps) {
        groups.push_back(new_group(d.enc));
        DrevEnc_assert_expr(d.enc, s);
        if (run.verbose_above(2)) Logger_nlog(log, wff(env), "\n%d -> %N\n", groups.back(), s);
      }
      if (DrevEnc_solve(d.enc) != 0)
        ErrorMgr_internal_error(errors(env), "%s:%d:%s: Can not extract interpolant from a non UNSAT formula.\n",
                                __FILE__, __LINE__, "drev_bmc_update_interpolants");
      if (run.verbose_above(2)) Logger_log(log, "updating interpolants:\n");
      for (int j = 1; j <= b; ++j) {
        node_ptr ik = interpolant(d.enc, groups, static_cast<size_t>(j), "Could not compute interpolant (I(j))");
        if (static_cast<int>(I.size()) < j) I.push_back(ExprMgr_true(em));
        I[static_cast<size_t>(j - 1)] = ExprMgr_and(em, I[static_cast<size_t>(j - 1)], ik);
        if (run.verbose_above(2)) Logger_nlog(log, wff(env), "I(%d) = %N\n", j, I[static_cast<size_t>(j - 1)]);
      }
    }
    // Fix point: the states after m + 1 transitions already among those
    // after 1..m. With every I(j) implying the property and the successors
    // of I(j) inside I(j + 1), the union is then closed and holds every
    // reachable state but the initial ones, which hold the property too.
    if (I.size() >= 2) {
      ItpEncoder f(enc);
      new_group(f.enc);
      for (size_t m = 1; m < I.size(); ++m) {
        DrevEnc_assert_expr(f.enc, ExprMgr_not(em, retime(f.enc, I[m - 1], static_cast<int>(m), 0)));
        DrevEnc_push_backtrack_point(f.enc);
        DrevEnc_assert_expr(f.enc, retime(f.enc, I[m], static_cast<int>(m + 1), 0));
        const bool fixed = DrevEnc_solve(f.enc) == 0;
        DrevEnc_pop_backtrack_point(f.enc);
        if (fixed) {
          run.print_spec_line("-- ", "is true.\n");
          Prop_set_status(run.prop, Prop_True);
          return 0;
        }
      }
    }
    run.print_spec_line("-- no counterexample or proof found for ", "");
    StreamMgr_print_output(streams(env), "up to %d\n", b);
    DrevEnc_pop_backtrack_point(enc);
    steps.pop_back();
  }
  return 0;
}
