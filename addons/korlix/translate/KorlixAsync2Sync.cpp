// Asynchronous to synchronous composition, and the stuttering network.
#include <vector>

#include "addons/abstraction/utils/e2e.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/translate/KorlixTranslators.h"
#include "addons/korlix/translate/korlixTranslateUtils.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "addons/korlix/utils/korlixTreeUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

/* Runs its action when the scope ends, unless released: an error raised
   through the error manager in the middle of a translation unwinds through
   it, and what was built so far is freed. */
template <class F>
class OnExit {
 public:
  // The actions passed here are lambdas that capture by reference, so they see the values their
  // variables hold when the scope ends. Declare the guard after those variables: locals are
  // destroyed in reverse order, and the guard must run while they still exist.
  explicit OnExit(F action) : action_(action) {}
  ~OnExit() {
    if (armed_) action_();
  }
  // Call this when ownership passes to the caller; the destructor then does nothing.
  void release() { armed_ = false; }
  // A copy would run the action a second time and free the same object twice.
  OnExit(const OnExit&) = delete;
  OnExit& operator=(const OnExit&) = delete;

 private:
  F action_;
  bool armed_ = true;
};

ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
ErrorMgr* errmgr(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }
node_ptr stutter_of(VamorEnv* env) { return node_env_find_atom(env, "stutter"); }

KorlixNetworkAsync* async_network(KorlixTranslateBase* t) { return static_cast<KorlixNetworkAsync*>(t->network); }


}  // namespace

KorlixAsync2Sync* KorlixAsync2Sync_create(VamorEnv* src_env, VamorEnv* dst_env, KorlixNetworkAsync* network,
                                          const KorlixAsync2SyncOpts* options) {
  return new KorlixAsync2Sync(src_env, dst_env, network, options);
}

KorlixAsync2Stutter* KorlixAsync2Stutter_create(VamorEnv* env, KorlixNetworkAsync* network,
                                                const KorlixAsync2SyncOpts* options) {
  // Source and destination are the same environment here, so translate() adds its symbols beside
  // the existing ones.
  return new KorlixAsync2Stutter(env, env, network, options);
}

// Builds one formula over the event variables of the processes: the conjunction of the network's
// synchronisations and, depending on the options, a ban on steps where every process stutters and
// an interleaving rule. `e` is the event variable name, already ported to the destination.
node_ptr KorlixAsync2Sync_encode_sync(KorlixAsync2Sync* t, node_ptr e) {
  VamorEnv* src = t->src_env;
  VamorEnv* dst = t->dst_env;
  ExprMgr* em = expr_mgr(dst);
  auto port = [&](node_ptr n) { return e2e_port_expr(src, dst, n); };
  // `is(p, v)` reads as: process `p` takes event `v` in this step. Both must already be
  // destination nodes, hence the calls to `port` around source names and events.
  auto is = [&](node_ptr p, node_ptr v) { return kor_lix_utils_make_equal(dst, p, e, v); };
  KorlixNetworkAsync* network = async_network(t);
  node_ptr stutter = stutter_of(dst);
  node_ptr x = ExprMgr_true(em);
  for (OlistIter it = KorlixNetworkAsync_sync_iter_first(network, 3); !OlistIter_is_end(it); it = OlistIter_next(it)) {
    node_ptr s = static_cast<node_ptr>(OlistIter_element(it));
    node_ptr p1 = port(korlix_expr_sync_get_process1(s));
    node_ptr p2 = port(korlix_expr_sync_get_process2(s));
    node_ptr cond = korlix_expr_sync_get_condition(src, s);
    node_ptr c;
    // The constraints of a compiled network are flattened already (a pair
    // condition became an equality): copying keeps their meaning.
    if (cond == nullptr) c = ExprMgr_true(em);
    else if (node_get_type(cond) == CONS) c = ExprMgr_equal(em, port(car(cond)), port(cdr(cond)), nullptr);
    else c = port(cond);
    if (node_get_type(s) == SYNC) {
      node_ptr g = is(p1, port(korlix_expr_sync_get_event1(s)));
      node_ptr h = is(p2, port(korlix_expr_sync_get_event2(s)));
      // Strong synchronisation: both events occur in the same step or neither does. The condition
      // hangs on `g` alone because the equivalence carries it over to `h`. With P1.a tied to P2.b,
      // a step where P1 takes a and P2 stutters is ruled out.
      x = ExprMgr_and(em, x, ExprMgr_and(em, ExprMgr_iff(em, g, h), ExprMgr_implies(em, g, c)));
    } else if (node_get_type(s) == WEAK) {
      // The payload is two nested pairs, ((event1 . event2) . (x1 . x2)): first the events, then
      // the conditions for following.
      node_ptr tuple = car(cdr(s));
      node_ptr g = is(p1, port(car(car(tuple))));
      node_ptr h = is(p2, port(cdr(car(tuple))));
      node_ptr x1 = port(car(cdr(tuple)));
      node_ptr x2 = port(cdr(cdr(tuple)));
      // x2 says when P2 follows P1's event, x1 when P1 follows P2's; a
      // partner that cannot follow stutters instead of blocking.
      node_ptr w = ExprMgr_and(em, ExprMgr_implies(em, ExprMgr_and(em, g, x2), h),
                               ExprMgr_implies(em, ExprMgr_and(em, h, x1), g));
      // With `g` true and `x2` false the implications above do not bind P2; this one pins it to
      // stutter. With both true, P2 has to take its own event.
      w = ExprMgr_and(em, w, ExprMgr_implies(em, ExprMgr_and(em, g, ExprMgr_not(em, x2)), is(p2, stutter)));
      w = ExprMgr_and(em, w, ExprMgr_implies(em, ExprMgr_and(em, h, ExprMgr_not(em, x1)), is(p1, stutter)));
      // One side may occur without the other, so unlike the strong case the common condition is
      // required of each.
      w = ExprMgr_and(em, w, ExprMgr_and(em, ExprMgr_implies(em, g, c), ExprMgr_implies(em, h, c)));
      x = ExprMgr_and(em, x, w);
    } else {
      UTILS_UNREACHABLE_IN("KorlixAsync2Sync", "KorlixAsync2Sync_encode_sync");
    }
  }
  auto* opts = static_cast<KorlixAsync2SyncOpts*>(t->options);
  const std::vector<node_ptr> names = kor_lix_translate_utils_named_processes(network);
  if (KorlixAsync2SyncOpts_get_avoid_global_stutter(opts)) {
    node_ptr some = ExprMgr_false(em);
    for (node_ptr p : names) some = ExprMgr_or(em, some, ExprMgr_not(em, is(port(p), stutter)));
    x = ExprMgr_and(em, x, some);
  }
  // Interleaving: a process must stutter while another takes an event that has no partner in it.
  // With P and R synchronised on b and Q unrelated, P taking b forces Q to stutter but puts no
  // such demand on R.
  if (!KorlixAsync2SyncOpts_get_step_semantics(opts)) {
    SymbTable* src_st = SymbTable_from_env(src);
    for (node_ptr p : names) {
      node_ptr l = ExprMgr_false(em);
      for (node_ptr q : names) {
        if (q == p) continue;
        node_ptr q_event = KorlixNetworkAsync_get_process_event_var(network, q);
        // A process without a declared event variable has no events to range over, so it forces
        // nobody to stutter.
        if (!SymbTable_is_symbol_var(src_st, q_event)) continue;
        for (node_ptr v = SymbType_get_enum_type_values(SymbTable_get_var_type(src_st, q_event)); v != nullptr;
             v = cdr(v))
          if (KorlixNetworkAsync_get_partner_event(network, q, car(v), p) == nullptr)
            l = ExprMgr_or(em, l, is(port(q), port(car(v))));
      }
      x = ExprMgr_and(em, x, ExprMgr_implies(em, l, is(port(p), stutter)));
    }
  }
  return x;
}

void* KorlixAsync2Sync::translate() {
  VamorEnv* src = src_env;
  VamorEnv* dst = dst_env;
  KorlixNetworkAsync* net = async_network(this);
  // Event data is refreshed before the event variables are mapped and declared, and the other
  // symbols are copied after that. The synchronisation formula and the process hierarchies come
  // last because they refer to destination symbols.
  kor_lix_network_async_update_events(net);
  node_ptr e = e2e_port_expr(src, dst, KorlixNetworkAsync_get_event_var_name(net));
  kor_lix_translate_utils_map_event_vars(src, dst, net, map, e);
  SymbTable* src_st = SymbTable_from_env(src);
  SymbTable* dst_st = SymbTable_from_env(dst);
  // The destination may have the layer already. Otherwise it takes the insert policy of the source
  // layer of that name, or 3 when there is none.
  if (!SymbTable_has_layer(dst_st, "model")) {
    SymbLayer* model = SymbTable_get_layer(src_st, "model");
    SymbTable_create_layer(dst_st, "model", model != nullptr ? SymbLayer_get_insert_policy(model) : 3);
  }
  Set_t event_vars = KorlixNetworkAsync_get_event_vars(net);
  kor_lix_translate_utils_declare_events(src, dst, map, event_vars, stutter_of(dst));
  kor_lix_translate_utils_copy_symbols(src, dst, map, event_vars);
  Set_release(event_vars);

  KorlixSyncNetwork* result = KorlixSyncNetwork_create(dst);
  OnExit drop_result([&] { KorlixSyncNetwork_destroy(result); });
  // Computed once: every process receives the same formula, which speaks about the events of all
  // of them.
  node_ptr s = KorlixAsync2Sync_encode_sync(this, e);
  for (OlistIter i = Olist_first_iter(net->processes); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* p = static_cast<KorlixDiscreteProcess*>(OlistIter_element(i));
    FlatHierarchy* h = kor_lix_translate_utils_stutter_hierarchy(
        src, dst, SexpFsm_get_hierarchy(KorlixDiscreteProcess_get_sexp_fsm(p)), KorlixNetworkProcess_get_name(p),
        KorlixNetworkProcess_get_vars(p), e, s, nullptr);
    Set_t vars = e2e_port_symbols(src, dst, KorlixNetworkProcess_get_vars(p));
    // These are freed at the end of each pass, on success too, so the copied process must not hold
    // on to `h` or `vars`.
    OnExit free_locals([&] {
      FlatHierarchy_destroy(h);
      Set_release(vars);
    });
    KorlixDiscreteProcess* copy =
        KorlixDiscreteProcess_create(dst, e2e_port_expr(src, dst, KorlixNetworkProcess_get_name(p)), vars);
    KorlixDiscreteProcess_build_sexp_fsm(copy, h, FlatHierarchy_get_vars(h));
    KorlixNetwork_add_process(result, copy);
  }
  drop_result.release();
  return result;
}

Prop* KorlixAsync2Sync::translate_prop(Prop* prop) {
  const int type = korlix_prop_get_type(prop);
  if (type == 105 || type == 103) {
    Prop* copy = kor_lix_translate_port_prop(src_env, dst_env, prop);
    KorlixTranslateMap_insert_prop(map, prop, copy);
    return copy;
  }
  // the report names the property's line, not the last line read
  KorlixLineScope line(node_get_lineno(korlix_prop_get_expr(prop)));
  auto* streams = static_cast<StreamMgr*>(VamorEnv_get_value(src_env, ENV_STREAM_MANAGER));
  StreamMgr_print_error(streams, "The following property is not currently supported by the async2sync process: \n");
  StreamMgr_nprint_error(streams, MasterPrinter_get_wff(src_env), "%N\n", korlix_prop_get_expr(prop));
  StreamMgr_print_error(streams, "Recall that the tool currently handles INVARPSEC and LTLSPEC properties\n");
  // This call must not return: the function has no property to give back after it.
  ErrorMgr_report_error(errmgr(src_env), "Unhandled property type\n");
}

// Completes each partition so that every named process has a predicate: one that the partition
// leaves out is made to stutter. With processes P and Q, a partition that lists only P gains the
// pair (Q, Q stutters).
Olist* KorlixAsync2Sync_translate_partitions(KorlixAsync2Sync* t, Olist* partitions) {
  VamorEnv* dst = t->dst_env;
  Olist* result = korlix_cmd_utils_port_pair_lists(t->src_env, dst, partitions);
  node_ptr e = e2e_port_expr(t->src_env, dst, KorlixNetworkAsync_get_event_var_name(async_network(t)));
  const std::vector<node_ptr> names = kor_lix_translate_utils_named_processes(t->network);
  for (OlistIter i = Olist_first_iter(result); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* partition = static_cast<Olist*>(OlistIter_element(i));
    std::vector<node_ptr> mentioned;
    for (OlistIter p = Olist_first_iter(partition); !OlistIter_is_end(p); p = OlistIter_next(p))
      mentioned.push_back(static_cast<node_ptr>(Pair_get_first(static_cast<Pair*>(OlistIter_element(p)))));
    for (node_ptr name : names) {
      node_ptr copied = e2e_port_expr(t->src_env, dst, name);
      bool found = false;
      // The comparison is by pointer, so it relies on equal names being the same node in the
      // destination.
      for (node_ptr m : mentioned) found = found || m == copied;
      if (!found) Olist_append(partition, Pair_create(copied, kor_lix_utils_make_equal(dst, copied, e, stutter_of(dst))));
    }
  }
  return result;
}

void* KorlixAsync2Stutter::translate() {
  VamorEnv* env = src_env;
  KorlixNetworkAsync* net = async_network(this);
  kor_lix_network_async_update_events(net);
  SymbTable* st = SymbTable_from_env(env);
  // The old event variable lives in this same environment, so the new one needs a name that is not
  // taken.
  node_ptr e = SymbTable_get_fresh_symbol(st, "EVENT");
  kor_lix_translate_utils_map_event_vars(env, env, net, map, e);
  Set_t event_vars = KorlixNetworkAsync_get_event_vars(net);
  OnExit free_event_vars([&] { Set_release(event_vars); });
  kor_lix_translate_utils_declare_events(env, env, map, event_vars, stutter_of(env));
  KorlixDiscreteNetwork* result = KorlixDiscreteNetwork_create(env, e);
  OnExit drop_result([&] { KorlixDiscreteNetwork_destroy(result); });
  ExprMgr* em = expr_mgr(env);
  for (OlistIter i = Olist_first_iter(net->processes); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* p = static_cast<KorlixDiscreteProcess*>(OlistIter_element(i));
    node_ptr name = KorlixNetworkProcess_get_name(p);
    // A separate copy, because the new event variable is added to it below and the source process
    // must keep its own set unchanged.
    Set_t vars = Set_copy(KorlixNetworkProcess_get_vars(p));
    hash_ptr subst = new_assoc();
    FlatHierarchy* h = nullptr;
    // The guard is in place before the hierarchy is built, hence the null test. It releases
    // whatever set `vars` points to at the end, which may be the one returned by Set_add_member.
    OnExit free_locals([&] {
      if (h != nullptr) FlatHierarchy_destroy(h);
      free_assoc(subst);
      Set_release(vars);
    });
    if (name != nullptr) {
      node_ptr old_var = KorlixNetworkAsync_get_process_event_var(net, name);
      node_ptr new_var = Compile_ConcatContexts(env, name, e);
      vars = Set_add_member(vars, new_var);
      insert_assoc(subst, old_var, new_var);
    }
    // TRUE stands where the synchronous translation passes its formula: here the synchronisations
    // stay constraints of the network and are copied after the loop. `subst` leads from the old
    // event variable to the new one.
    h = kor_lix_translate_utils_stutter_hierarchy(
        env, env, SexpFsm_get_hierarchy(KorlixDiscreteProcess_get_sexp_fsm(p)), name, vars, e, ExprMgr_true(em), subst);
    KorlixDiscreteProcess* copy = KorlixDiscreteProcess_create(env, name, vars);
    KorlixDiscreteProcess_build_sexp_fsm(copy, h, FlatHierarchy_get_vars(h));
    KorlixNetwork_add_process(result, copy);
  }
  SymbTableIter iter;
  SYMB_TABLE_FOREACH(st, iter, KIND_MASK_ALL) {
    node_ptr symbol = SymbTable_iter_get_symbol(st, &iter);
    // The remaining symbols stand for themselves. Old event variables are left out because they
    // are replaced, and new ones because they already have a source in the map; an identity entry
    // would compete with it.
    if (Set_is_member(event_vars, symbol) || KorlixTranslateMap_get_dst2src_expr(map, symbol) != nullptr) continue;
    KorlixTranslateMap_insert_expr(map, symbol, symbol);
  }
  kor_lix_translate_utils_copy_sync(env, env, net, result, false);
  // Runs after the constraints are copied, so that the event data of the result can take them into
  // account.
  kor_lix_network_async_update_events(result);
  drop_result.release();
  return result;
}
