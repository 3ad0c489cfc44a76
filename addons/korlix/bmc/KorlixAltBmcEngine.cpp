// The alternating network BMC engine: the unrolling of a network whose
// steps alternate between a time elapse (every process takes the "timed"
// event, or stutters) and a discrete transition.
#include "addons/abstraction/utils/e2e.h"
#include "addons/drevlin/bmc/drevBmcUtils.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/bmc/KorlixBmcEngine.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/utils/korlixSmtTraceUtils.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/node_env.h"
#include "core/prop/Prop.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }

/* The expression inlined once with a fresh inliner. */
node_ptr inline_once(SymbTable* st, node_ptr expr) {
  SexpInliner_ptr inliner = SexpInliner_create(st, 0);
  bool changed = false;
  SexpInlineResult_ptr r = SexpInliner_inline(inliner, expr, &changed);
  node_ptr result = SexpInlineResult_get_result(r);
  SexpInlineResult_destroy(r);
  SexpInliner_destroy(inliner);
  return result;
}

}  // namespace

KorlixAltBmcEngine::KorlixAltBmcEngine(BddEnc* bdd_enc, KorlixAltBmcEngineOpts* o, KorlixDiscreteNetwork* net,
                                       Prop* p)
    : KorlixBmcEngine(bdd_enc, o, p), network(net) {
  if (!KorlixAltBmcEngineOpts_get_alternate(o)) return;
  ExprMgr* em = exprs(env);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  node_ptr t = ExprMgr_and(em, drev_bmc_get_trans_at_time(enc, fsm, 0), drev_bmc_get_invar_at_time(enc, fsm, 1));
  t = DrevEnc_simplify_expr(enc, DrevEnc_normalize_expr(enc, t));
  // Which steps are time elapses is told by the event variables of the
  // processes, in the network's own environment.
  VamorEnv* net_env = EnvObject_get_environment(network);
  ExprMgr* nem = exprs(net_env);
  node_ptr all_timed = ExprMgr_true(nem);
  node_ptr all_stutter = ExprMgr_true(nem);
  node_ptr timed = node_env_find_atom(net_env, "timed");
  node_ptr stutter = node_env_find_atom(net_env, "stutter");
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    node_ptr name = KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it));
    node_ptr event = KorlixNetworkAsync_get_process_event_var(network, name);
    all_timed = ExprMgr_and(nem, all_timed, ExprMgr_equal(nem, event, timed, nullptr));
    all_stutter = ExprMgr_and(nem, all_stutter, ExprMgr_equal(nem, event, stutter, nullptr));
  }
  all_timed = e2e_port_expr(net_env, env, all_timed);
  all_stutter = e2e_port_expr(net_env, env, all_stutter);
  node_ptr elapse = ExprMgr_or(em, all_timed, all_stutter);
  discrete_step = inline_once(st, ExprMgr_and(em, t, ExprMgr_not(em, elapse)));
  timed_step = inline_once(st, ExprMgr_and(em, t, elapse));
}

node_ptr KorlixAltBmcEngine::get_unroll_step(int k) {
  ExprMgr* em = exprs(env);
  SymbTable* st = SexpFsm_get_symb_table(fsm);
  if (alternating())
    return ExprMgr_and(em, ExprMgr_true(em), ExprMgr_attime(em, k % 2 == 1 ? timed_step : discrete_step, k - 1, st));
  return KorlixBmcEngine::get_path_step(k);
}

/* A proof is only sought at even depths, after a discrete step. */
void KorlixAltBmcEngine::forward_step(int k) {
  if (alternating() && k % 2 == 0) KorlixBmcEngine::forward_step(k);
}

/* The unrolling starts with a time elapse, so a window of k steps ends
   with a time elapse when k is odd and with a discrete step when k is even,
   and the suffix of a path that a window can match has the same parity as
   the path. A window at one depth alone therefore misses the violations at
   the depths of the other parity; nor may one window ask for a violation at
   either of its last two depths: its last step must exist, and a state
   reached by a time elapse may have no discrete step after it (a mode that
   no event leaves, where only time and the global stutter go on, both
   counted as elapses). Each depth asks, as the plain engine does, for a
   violation at its last position with P holding before it, and P holds
   once the windows of two consecutive depths found none: a shortest
   counterexample longer than both ends with a suffix that matches the one
   of its parity. Over pairs the last position is the pair (k-1, k). */
void KorlixAltBmcEngine::backward_step(int k) {
  if (!alternating()) return;
  ExprMgr* em = exprs(env);
  const int r = solve_on_simple_path(k - shift, k - shift, [&] {
    DrevEnc_assert_expr(enc, ExprMgr_not(em, get_prop_at(k - shift)));
    for (int j = 0; j < k - shift; ++j) DrevEnc_assert_expr(enc, get_prop_at(j));
  });
  if (r == 0) {
    if (closed_window == k - 1) Prop_set_status(prop, Prop_True);
    closed_window = k;
  } else if (KorlixBmcEngine_verbosity(env) >= 2) {
    kor_lix_utils_print_drev_counterexample(enc, k);
  }
  DrevEnc_pop_backtrack_point(enc);
}

/* A time elapse may last zero time and leave the state as it was, so the
   pair around it is not required to differ. */
bool KorlixAltBmcEngine::skips_pair(int i) { return alternating() && i % 2 == 0; }

node_ptr KorlixAltBmcEngine::get_simple_path(int a, int b) {
  ExprMgr* em = exprs(env);
  node_ptr result = ExprMgr_true(em);
  for (int i = a; i < b; ++i)
    for (int j = i + 1; j <= b; ++j)
      if (!(j == i + 1 && skips_pair(i))) result = ExprMgr_and(em, result, get_states_differ(i, j));
  return result;
}

node_ptr KorlixAltBmcEngine::get_path_step(int k) { return get_unroll_step(k); }

KorlixAltBmcEngine* KorlixAltBmcEngine_create(BddEnc* bdd_enc, KorlixAltBmcEngineOpts* opts,
                                              KorlixDiscreteNetwork* network, Prop* prop) {
  return new KorlixAltBmcEngine(bdd_enc, opts, network, prop);
}
