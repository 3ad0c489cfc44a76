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

/* The unrolling starts with a time elapse, so an induction window that ends
   at an even depth only ends after discrete steps: a violation reached by a
   time elapse (at an odd depth) would never be the last state of a window.
   The window therefore asks for a violation at either of its last two
   depths, with P assumed before them; a violation at an odd depth is then
   the second-to-last state of a window whose last step is discrete (the
   global stuttering that alternation requires always provides one).
   Over pairs the same holds of the last two pairs, (k-2, k-1) (a time
   elapse) and (k-1, k) (a discrete step): a pair violated by a time elapse
   is the second-to-last of a window that a stutter ends. The shortest path
   to a violated pair is simple but for its last state, which the violating
   step may take back to an earlier one, and the stutter after a violating
   time elapse repeats the state it reached: the states kept apart end at
   k-2, before both. */
void KorlixAltBmcEngine::backward_step(int k) {
  if (!alternating() || k % 2 != 0) return;
  ExprMgr* em = exprs(env);
  const int first = k - 1 - shift;  // the first of the two positions a violation may take
  const int last = k - 2 * shift;   // the last state kept apart from the others
  const int r = solve_on_simple_path(last, last, [&] {
    DrevEnc_assert_expr(enc,
                        ExprMgr_or(em, ExprMgr_not(em, get_prop_at(first)), ExprMgr_not(em, get_prop_at(first + 1))));
    for (int j = 0; j < first; ++j) DrevEnc_assert_expr(enc, get_prop_at(j));
  });
  if (r == 0) {
    Prop_set_status(prop, Prop_True);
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
