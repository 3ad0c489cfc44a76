// The bdd-bmc invariant strategy's second half: what the BDD searches left
// open (a path from the forward frontier to the backward frontier that
// avoids every state either search had already seen) is decided by
// bounded model checking on a BE machine built from the BDD sets.
#include <cstring>

#include "core/bmc/bmc.h"
#include "core/bmc/bmcBmc.h"
#include "core/bmc/bmcConv.h"
#include "core/enc/bdd/BddEnc.h"
#include "core/enc/be/BeEnc.h"
#include "core/fsm/be/BeFsm.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/mc/mcInt.h"
#include "core/mc/mcInvar.h"
#include "core/prop/Prop.h"
#include "core/trace/TraceMgr.h"
#include "core/trace/TraceUtils.h"
#include "core/wff/exprWff.h"

namespace {

/* The steps of a trace found by the SAT engine, followed on the BDD
   machine from a state of `from`: each step's values pick the next state
   among the successors, and the inputs between two states are the trace's
   when they lead there. The trace may leave variables out (cone of
   influence): the machine fills them in. */
std::vector<BddRef> trace_to_path(BddFsm_ptr fsm, Trace_ptr trace, bdd_handle from) {
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  ErrorMgr* em = mc_errmgr(fsm);
  std::vector<BddRef> path;
  for (TraceIter step = Trace_first_iter(trace); step != TRACE_END_ITER; step = Trace_iter_get_next(step)) {
    BddRef values = McRef(fsm, TraceUtils_step_to_bdd(trace, step, TRACE_ITER_SF_VARS, enc));
    if (path.empty()) {
      BddRef first = values & McDup(fsm, from);
      if (first.is_false()) ErrorMgr_internal_error(em, "Intersection == emptyset");
      path.push_back(mc_pick_one_state(fsm, first));
      continue;
    }
    const BddRef cur = path.back();
    BddRef next = McRef(fsm, BddFsm_get_image(fsm, cur.get())) & values;
    if (next.is_false()) ErrorMgr_internal_error(em, "Intersection == emptyset");
    BddRef n = mc_pick_one_state(fsm, next);
    BddRef inputs = McRef(fsm, BddFsm_states_to_states_get_inputs(fsm, cur.get(), n.get()));
    BddRef wanted = inputs & McRef(fsm, TraceUtils_step_to_bdd(trace, step, TRACE_ITER_I_VARS, enc));
    path.push_back(mc_pick_one_input(fsm, wanted.is_false() ? inputs : wanted));
    path.push_back(n);
  }
  return path;
}

struct BeFsmRelease {
  BeFsm* fsm;
  ~BeFsmRelease() { BeFsm_destroy(fsm); }
};

}  // namespace

int Mc_invariant_bmc_gap(VamorEnv* env, Prop_ptr prop, BddFsm_ptr fsm, const InvarGap& gap,
                         std::vector<BddRef>& middle) {
  ErrorMgr* em = mc_errmgr(fsm);
  OptsHandler* opts = mc_opts_env(env);
  BeFsm* be = Prop_get_be_fsm(prop);
  if (be == nullptr) be = Prop_get_be_fsm_for_check(env, prop);
  if (be == nullptr) ErrorMgr_report_error(em, "Bmc must be setup before. Use the command \"bmc_setup\".");
  BeEnc* benc = BeFsm_get_be_encoding(be);
  Be_Manager* m = BeEnc_get_be_manager(benc);
  BddEnc_ptr enc = BddFsm_get_bdd_encoding(fsm);
  auto to_be = [&](bdd_handle b) { return Bmc_Conv_Bexp2Be(benc, BddEnc_bdd_to_expr(enc, b)); };

  /* Paths that start on the forward frontier and never return to what the
     searches had seen before their newest layers. */
  be_ptr invar = Be_And(m, Be_And(m, Be_Not(m, to_be(gap.prev_forward)), Be_Not(m, to_be(gap.prev_backward))),
                        BeFsm_get_invar(be));
  be_ptr init = Be_And(m, invar, to_be(gap.frontier));
  BeFsmRelease gap_fsm{BeFsm_create(benc, init, invar, BeFsm_get_trans(be), BeFsm_get_fairness_list(be))};
  NodeMgr_ptr nodes = mc_nodes(fsm);
  node_ptr never_bad = Wff_to_nnf(env, Wff_make_not(nodes, BddEnc_bdd_to_expr(enc, gap.bad_frontier)));

  BoolSexpFsm* bool_fsm = Prop_get_bool_sexp_fsm(prop);
  if (bool_fsm == nullptr) bool_fsm = static_cast<BoolSexpFsm*>(VamorEnv_get_value(env, ENV_BOOL_FSM));
  Trace_ptr trace = nullptr;
  Trace_ptr* slot = opt_counter_examples(opts) ? &trace : nullptr;
  const char* alg = Bmc_get_invar_alg(opts);
  int result = 3;
  if (alg != nullptr && std::strcmp(alg, "classic") == 0) {
    result = Bmc_GenSolveInvar_check(env, gap_fsm.fsm, bool_fsm, never_bad, slot);
  } else if (alg != nullptr && std::strcmp(alg, "een-sorensson") == 0) {
    result = Bmc_een_sorensson_check(env, gap_fsm.fsm, bool_fsm, never_bad, Bmc_get_bmc_length(opts), false, slot);
  } else {
    FILE* err = StreamMgr_get_error_stream(mc_streams_env(env));
    std::fprintf(err, "'%s' is an invalid algorithm for BDD-BMC approach.\n", alg != nullptr ? alg : "");
    std::fprintf(err, "Valid names are '%s' and '%s'.\n", "classic", "een-sorensson");
  }
  switch (result) {
    case 0: return 0;
    case 1:
      if (trace != nullptr) {
        struct TraceRelease {
          Trace_ptr t;
          ~TraceRelease() { Trace_destroy(t); }
        } release{trace};
        middle = trace_to_path(fsm, trace, gap.frontier);
      }
      return 1;
    case 2:
      if (trace != nullptr) Prop_set_trace(prop, TraceMgr_register_trace(TraceMgr_from_env(env), trace) + 1);
      return 2;
    case 3: ErrorMgr_report_error(em, "Error in BMC check!");
    default: ErrorMgr_report_error(em, "Unexpected result in BMC check!");
  }
}
