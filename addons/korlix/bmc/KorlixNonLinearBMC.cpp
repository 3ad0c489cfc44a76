// The non-linear BMC engine.
#include "addons/korlix/bmc/KorlixNonLinearBMC.h"

#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/solvers_util/KorlixSolverWrapper.h"
#include "core/cmd/cmd.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

const char* const kSource = "addons/korlix/bmc/KorlixNonLinearBMC.cpp";

ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
StreamMgr* streams(VamorEnv* env) { return static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

}  // namespace

KorlixNonLinearBMC::KorlixNonLinearBMC(BddEnc* bdd_enc, KorlixNonLinearBMCOpts* o, Prop* p)
    : KorlixBmcEngine(bdd_enc, o, p), solver(kor_lix_solver_wrapper_init(enc, o->solver, o->dump)) {}

KorlixNonLinearBMC::~KorlixNonLinearBMC() { KorlixSolverWrapper_destroy(solver); }

/* Depth k asks whether a path whose earlier states satisfy P violates P
   at k: the first satisfiable depth gives a shortest counterexample. */
int KorlixNonLinearBMC::bmc(int bound) {
  KorlixSolverWrapper_reset(solver);
  Prop_set_status(prop, Prop_Unchecked);
  ExprMgr* em = exprs(env);
  node_ptr P = Prop_get_expr_core(prop);
  // Over pairs (shift 1) depth k looks at the pair (k-1, k), and the step
  // goes without P (which would speak of the state still to be checked).
  for (int k = 0; unchecked() && k <= bound; ++k) {
    Cmd_check_interrupt(nullptr);
    KorlixSolverWrapper_assert(solver, shift != 0 ? get_unroll_step(k) : drev_bmc_get_unrolling_step(enc, fsm, P, k));
    if (k < shift) {
      print_no_result(k);
      continue;
    }
    KorlixSolverWrapper_push(solver);
    KorlixSolverWrapper_assert(solver, ExprMgr_not(em, get_prop_at(k - shift)));
    const int answer = KorlixSolverWrapper_solve(solver);
    switch (answer) {
      case KORLIX_SOLVER_UNSAT:
      case KORLIX_SOLVER_DUMPED:
        print_no_result(k);
        KorlixSolverWrapper_pop(solver);
        KorlixSolverWrapper_assert(solver, get_prop_at(k - shift));
        break;
      case KORLIX_SOLVER_SAT:
        Prop_set_status(prop, Prop_False);
        build_trace(k);
        break;
      case KORLIX_SOLVER_UNKNOWN:
        // No path is known to violate P: no verdict, and no deeper depth
        // is worth asking (it would assume P at this one).
        StreamMgr_print_output(streams(env), "The solver returned UNKNOWN after %d steps\n", k);
        return 0;
      default:
        ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: reached invalid code\n", kSource, __LINE__,
                                "kor_lix_non_linear_bmc_base_bmc");
    }
  }
  return 0;
}

int KorlixNonLinearBMC::kind(int, int) {
  ErrorMgr_internal_error(errmgr(env), "kor_lix_non_linear_bmc_base_kind is not implemented!\n");
}

void KorlixNonLinearBMC::build_trace(int) {
  Trace_ptr trace = KorlixSolverWrapper_build_trace(solver);
  if (trace == nullptr) return;
  const int index = TraceMgr_register_trace(static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)), trace);
  Prop_set_trace(prop, index + 1);
}

/* Base case (the initial states satisfy P) and inductive case (a step
   from a P-state reaches a P-state). A failed or undecided case leaves
   the property unchecked: the verdict line then reports no result. */
int KorlixNonLinearBMC::induction() {
  KorlixSolverWrapper_reset(solver);
  Prop_set_status(prop, Prop_Unchecked);
  ExprMgr* em = exprs(env);
  StreamMgr* s = streams(env);
  node_ptr P = Prop_get_expr_core(prop);
  // Over pairs: every first step satisfies P, and a step after one that
  // satisfies P does too.
  node_ptr base = drev_bmc_get_base_condition(enc, fsm, P), step = drev_bmc_get_step_condition(enc, fsm, P);
  if (shift != 0) {
    node_ptr first = ExprMgr_and(em, get_init(), drev_bmc_get_step_constraint(enc, fsm, 1));
    base = ExprMgr_implies(em, first, get_prop_at(0));
    node_ptr pre = ExprMgr_and(em, drev_bmc_get_path_no_init(enc, fsm, 2), get_prop_at(0));
    step = ExprMgr_implies(em, pre, get_prop_at(1));
  }
  KorlixSolverWrapper_push(solver);
  KorlixSolverWrapper_assert(solver, ExprMgr_not(em, base));
  int answer = KorlixSolverWrapper_solve(solver);
  KorlixSolverWrapper_pop(solver);
  if (answer == KORLIX_SOLVER_UNKNOWN) {
    StreamMgr_print_output(s, "The solver returned UNKNOWN in the base step\n");
    return 0;
  }
  if (answer == KORLIX_SOLVER_SAT) {
    StreamMgr_print_output(s, "The base case of the induction failed\n");
    return 0;
  }
  KorlixSolverWrapper_push(solver);
  KorlixSolverWrapper_assert(solver, ExprMgr_not(em, step));
  const int base_answer = answer;
  answer = KorlixSolverWrapper_solve(solver);
  KorlixSolverWrapper_pop(solver);
  switch (answer) {
    case KORLIX_SOLVER_UNSAT:
      if (base_answer == KORLIX_SOLVER_UNSAT) {
        StreamMgr_print_output(s, "The invariant property is inductive!\n");
        Prop_set_status(prop, Prop_True);
      }
      break;
    case KORLIX_SOLVER_DUMPED: break;
    case KORLIX_SOLVER_SAT: StreamMgr_print_output(s, "The inductive case of the induction failed\n"); break;
    case KORLIX_SOLVER_UNKNOWN: StreamMgr_print_output(s, "The solver returned UNKNOWN in the inductive step\n"); break;
    default:
      ErrorMgr_internal_error(errmgr(env), "%s:%d:%s: reached invalid code\n", kSource, __LINE__,
                              "KorlixNonLinearBMC_induction");
  }
  return 0;
}

KorlixNonLinearBMCOpts* KorlixNonLinearBMCOpts_create() { return new KorlixNonLinearBMCOpts; }
void KorlixNonLinearBMCOpts_destroy(KorlixNonLinearBMCOpts* self) { delete self; }
int KorlixNonLinearBMCOpts_get_solver(const KorlixNonLinearBMCOpts* self) { return self->solver; }
void KorlixNonLinearBMCOpts_set_solver(KorlixNonLinearBMCOpts* self, int solver) { self->solver = solver; }
bool KorlixNonLinearBMCOpts_get_dump(const KorlixNonLinearBMCOpts* self) { return self->dump; }
void KorlixNonLinearBMCOpts_set_dump(KorlixNonLinearBMCOpts* self, bool dump) { self->dump = dump; }

KorlixNonLinearBMC* KorlixNonLinearBMC_create(BddEnc* bdd_enc, KorlixNonLinearBMCOpts* opts, Prop* prop) {
  return new KorlixNonLinearBMC(bdd_enc, opts, prop);
}
int KorlixNonLinearBMC_induction(KorlixNonLinearBMC* self) { return self->induction(); }
