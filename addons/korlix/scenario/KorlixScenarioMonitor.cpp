// Compilation of scenarios into monitor processes: for every named process
// p of the discrete network a monitor that counts the events of p's MS (in
// the first MSC), synchronised with p on p's synchronising events; the
// invariant property says that whenever the local clocks agree
// (`_sync_state_`) some monitor is short of its last state, so a
// counterexample is a run of the scenario. The network with its monitors
// is translated into one machine, which is searched by SMT BMC or written
// as a flat model.
#include "addons/korlix/scenario/KorlixScenarioMonitor.h"

#include <cstdio>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "addons/drevlin/bmc/drevBmcInvar.h"
#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/korlix/cmd/korlixCmdFrame.h"
#include "addons/korlix/korlix.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/parser/korlix_nodes.h"
#include "addons/korlix/scenario/KorlixPoGroups.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"
#include "addons/korlix/scenario/parser/scenario_parser.h"
#include "addons/korlix/translate/KorlixTranslateBase.h"
#include "addons/korlix/translate/KorlixTranslators.h"
#include "addons/korlix/translate/korlixTranslate.h"
#include "addons/korlix/utils/korlixCmdUtils.h"
#include "addons/korlix/utils/korlixSmtUtils.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileOutput.h"
#include "core/compile/symb_table/SymbLayer.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/compile/symb_table/SymbType.h"
#include "core/fsm/sexp/SexpFsm.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/printers/printers.h"
#include "core/prop/Prop.h"
#include "core/prop/PropDb.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/wff/ExprMgr.h"

namespace {

ExprMgr* exprs(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
SymbTable* symbols(VamorEnv* env) { return static_cast<SymbTable*>(VamorEnv_get_value(env, ENV_SYMB_TABLE)); }
ErrorMgr* errors(VamorEnv* env) { return static_cast<ErrorMgr*>(VamorEnv_get_value(env, ENV_ERROR_MANAGER)); }

/* The atom of the printed forms of two nodes, one after the other. */
node_ptr concat_names(VamorEnv* env, node_ptr a, const char* suffix) {
  // The printer hands back a heap string that this function must free, so the text is copied into
  // a std::string first. A null result counts as an empty text, leaving an atom made of the suffix
  // alone.
  MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
  char* text = MasterPrinter_sprint_node(printer, a);
  std::string name = std::string(text != nullptr ? text : "") + suffix;
  std::free(text);
  return node_env_find_atom(env, name.c_str());
}

/* Declares the numbers 0..n as constants of the layer where nobody has. */
node_ptr declare_numbers(VamorEnv* env, SymbLayer* layer, int n) {
  ExprMgr* em = exprs(env);
  node_ptr values = nullptr;
  // Counting down makes the consed list ascend: for n = 2 the values 2, 1 and 0 are put in front
  // in turn, giving (0 1 2). For n = 0 the list still holds the 0, so a state variable typed with
  // it has at least one value.
  for (int i = n; i >= 0; --i) {
    node_ptr v = ExprMgr_number(em, i);
    // Several monitors share these constants, and the model may have declared some itself. A
    // number that is already known is not declared again, but it still enters the list, because
    // the enumeration needs it.
    if (!SymbTable_is_symbol_declared(symbols(env), v) && SymbLayer_can_declare_constant(layer, v))
      SymbLayer_declare_constant(layer, v);
    values = NodeMgr_cons(NodeMgr_get(env), v, values);
  }
  return values;
}

// A finished monitor and the synchronisations that tie it to its process, parked here until every
// process has been visited. The network is extended only after the iterator has left it.
struct Monitor {
  KorlixDiscreteProcess* process;
  std::vector<node_ptr> syncs;
};

// Builds one monitor per process the iterator yields, each with its own state counter, and returns
// the property over all of them. Monitors are first collected, then added to the network with
// their synchronisations, and the network's events are refreshed last. The caller receives the
// property unregistered.
Prop* build_local_monitors(VamorEnv* env, KorlixDiscreteNetwork* net, ESMC* esmc, node_ptr sync_state) {
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  SymbLayer* layer = SymbTable_get_layer(st, "model");
  MSC* msc = ESMC_get_msc(esmc, 0);
  // Gathers "this monitor is in its last state" over all processes, so it has to start from TRUE,
  // the neutral element of the conjunction.
  node_ptr final_condition = ExprMgr_true(em);
  node_ptr state_atom = node_env_find_atom(env, "monitor_state");
  node_ptr event_name = KorlixNetworkAsync_get_event_var_name(net);
  std::vector<Monitor> monitors;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, net, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    node_ptr pname = KorlixNetworkProcess_get_name(p);
    MS* m = MSC_get_ms(msc, pname);
    // The lines below use m without a further test, so refuse must not return. By then earlier
    // processes may already have had their monitor variables declared in the model layer.
    if (m == nullptr)
      korlix_scenario::refuse(env, msc->line, "The MSC %N has no MS for the process %N (the monitor of a process needs "
                              "its MS in the scenario)", MSC_get_name(msc), pname);
    const int n = MS_get_num_events(m);
    // The printed process name is part of the module name, which keeps the variables of different
    // monitors apart: a process p1 gets the module p1korlix_scenario_monitor.
    node_ptr module = Compile_ConcatContexts(env, nullptr, concat_names(env, pname, "korlix_scenario_monitor"));
    node_ptr state = Compile_ConcatContexts(env, module, state_atom);
    node_ptr event = Compile_ConcatContexts(env, module, event_name);
    // An MS with n events passes through n + 1 local paths, so the counter ranges over 0..n, where
    // state j means that j events have been seen.
    node_ptr numbers = declare_numbers(env, layer, n);
    FlatHierarchy* h = FlatHierarchy_create(st);
    SymbLayer_declare_state_var(layer, state, SymbType_create(env, SYMB_TYPE_ENUM, numbers));
    Set_t vars = Set_add_member(Set_make_empty(), state);
    // An enumeration needs at least one value, so a process without events gets no event variable.
    // Its counter has the single state 0, which is then also its last one.
    if (n > 0) {
      // An event may occur several times in the MS but only once in the enumeration: a, b, a gives
      // the values a and b. The list is built from the back so that it keeps the order of first
      // occurrence.
      std::vector<node_ptr> distinct;
      for (int j = 0; j < n; ++j)
        if (std::find(distinct.begin(), distinct.end(), MS_get_event(m, j)) == distinct.end())
          distinct.push_back(MS_get_event(m, j));
      node_ptr values = nullptr;
      for (auto e = distinct.rbegin(); e != distinct.rend(); ++e) values = NodeMgr_cons(NodeMgr_get(env), *e, values);
      SymbLayer_declare_input_var(layer, event, SymbType_create(env, SYMB_TYPE_ENUM, values));
      vars = Set_add_member(vars, event);
    }
    auto at = [&](int j) { return ExprMgr_equal(em, state, ExprMgr_number(em, j), st); };
    node_ptr invar = ExprMgr_true(em);
    // The bound is j <= n, not j < n, since the path after the last event has an invariant too.
    // Each implication binds only in its own state, so exactly one local-path invariant is in
    // force at a time.
    for (int j = 0; j <= n; ++j) invar = ExprMgr_and(em, invar, ExprMgr_implies(em, at(j), MS_get_invariant(m, j)));
    // A disjunction of steps, hence the start from FALSE. For the events a, b, a the steps are 0
    // to 1 on a, 1 to 2 on b and 2 to 3 on a; the state tells the two occurrences of a apart. No
    // step leaves state n, so a monitor that has finished takes no further event.
    node_ptr trans = ExprMgr_false(em);
    for (int j = 0; j < n; ++j) {
      node_ptr fires = ExprMgr_and(em, ExprMgr_equal(em, MS_get_event(m, j), event, st), MS_get_event_condition(m, j));
      // The next-event condition belongs to the same step as the event condition and the counter's
      // move, so an event is counted only if all of them hold together.
      node_ptr moves = ExprMgr_and(em, MS_get_next_event_condition(m, j),
                                   ExprMgr_equal(em, ExprMgr_next(em, state, st), ExprMgr_number(em, j + 1), st));
      trans = ExprMgr_or(em, trans, ExprMgr_and(em, ExprMgr_and(em, at(j), fires), moves));
    }
    FlatHierarchy_set_init(h, at(0));
    FlatHierarchy_set_invar(h, invar);
    FlatHierarchy_set_trans(h, trans);
    final_condition = ExprMgr_and(em, final_condition, at(n));
    Monitor mon;
    mon.process = KorlixDiscreteProcess_create(env, module, vars);
    KorlixDiscreteProcess_build_sexp_fsm(mon.process, h, vars);
    FlatHierarchy_destroy(h);
    // The monitor moves together with p on p's synchronising events and on
    // every event of the MS: were a local event of the MS left out, the
    // monitor could count it while p does something else.
    Set_t all = KorlixNetworkAsync_get_process_events(net, p);
    Set_t local = KorlixNetworkAsync_get_local_events(net, p);
    for (Set_Iterator_t e = Set_get_first(all); !Set_iter_is_end(e); e = Set_iter_next(e)) {
      node_ptr x = Set_iter_get_member(e);
      bool in_ms = false;
      for (int j = 0; j < n && !in_ms; ++j) in_ms = MS_get_event(m, j) == x;
      // With the events a, b and s of p, where a and b are local, and an MS made of a and s, only
      // b is skipped: p may take it freely between the events of the scenario. A synchronising
      // event that the MS lacks is still tied to the monitor, which has no step for it.
      if (Set_is_member(local, x) && !in_ms) continue;
      mon.syncs.push_back(korlix_expr_make_sync(env, pname, module, x, x, ExprMgr_true(em)));
    }
    Set_release(all);
    Set_release(local);
    Set_release(vars);
    monitors.push_back(mon);
  }
  for (Monitor& mon : monitors) {
    // The process goes in before the constraints that name its module.
    KorlixNetwork_add_process(net, mon.process);
    for (node_ptr s : mon.syncs) KorlixNetworkAsync_add_sync_constraint(net, s, false);
  }
  // Runs once, after the last process and constraint, so that the network's events take all
  // monitors into account.
  kor_lix_network_async_update_events(net);
  // The conjunction is negated as a whole: with monitors of 2 and 3 events the property fails only
  // where the clocks agree and the counters stand at 2 and 3 at the same time. One monitor being
  // done is not enough.
  Prop* prop = Prop_create_from_expr(env, ExprMgr_implies(em, sync_state, ExprMgr_not(em, final_condition)), Prop_Invar);
  Prop_set_name(prop, ESMC_get_name(esmc));
  return prop;
}

/* One monitor for the whole first MSC: it steps through the
   synchronisation sets of the partial order, one monitor event per set,
   synchronised with the process of the set's first occurrence (its partners
   follow through the network's own synchronisations). */
Prop* build_global_monitor(VamorEnv* env, KorlixDiscreteNetwork* net, ESMC* esmc, node_ptr sync_state) {
  ExprMgr* em = exprs(env);
  SymbTable* st = symbols(env);
  SymbLayer* layer = SymbTable_get_layer(st, "model");
  ErrorMgr* errmgr = errors(env);
  MSC* msc = ESMC_get_msc(esmc, 0);
  node_ptr module = Compile_ConcatContexts(env, nullptr, node_env_find_atom(env, "korlix_scenario_monitor"));
  node_ptr state = Compile_ConcatContexts(env, module, node_env_find_atom(env, "monitor_state"));
  node_ptr event = Compile_ConcatContexts(env, module, KorlixNetworkAsync_get_event_var_name(net));
  KorlixPoGroups* groups = KorlixPoGroups_create(reinterpret_cast<KorlixNetwork*>(net), msc);
  // Releases the iterator before the groups it walks, on every way out of the function, so no
  // later line has to free them.
  struct Owned {
    KorlixPoGroups* g;
    KorlixPoGroupIter* it;
    ~Owned() {
      KorlixPoGroupIter_destroy(it);
      KorlixPoGroups_destroy(g);
    }
  } owned{groups, KorlixPoGroupIter_create(groups)};
  KorlixPoGroupIter* cursor = owned.it;
  // Remembers which monitor event stands for an occurrence. All members of a set are entered with
  // the same r, so a later set that begins with a former partner finds that event again instead of
  // getting a new one.
  std::map<std::pair<node_ptr, node_ptr>, node_ptr> monitor_event;  // (process, event) -> r
  std::vector<node_ptr> monitor_events;                                // in creation order
  std::vector<node_ptr> syncs;
  // A conjunction of implications, one per set, hence the start from TRUE; the per-process
  // monitors use a disjunction of steps instead.
  node_ptr trans = ExprMgr_true(em);
  // Runs on across the groups and is not reset, which puts all sets into one sequence: a group
  // with 2 counted sets followed by one with 1 uses the states 0, 1 and 2, and n becomes 3.
  int k = 0;
  for (; !KorlixPoGroupIter_groups_at_end(cursor); KorlixPoGroupIter_next_group(cursor)) {
    for (; !KorlixPoGroupIter_sets_at_end(cursor); KorlixPoGroupIter_next_set(cursor)) {
      // The continue also passes over the ++k below, so such a set takes up no state, while the
      // loop header still moves the cursor on.
      if (KorlixPoGroupIter_is_last_set(cursor)) continue;  // the final local paths
      node_ptr r = nullptr;
      for (KorlixPoGroupIter_restart_set(cursor); !KorlixPoGroupIter_events_at_end(cursor);
           KorlixPoGroupIter_next_event(cursor)) {
        const KorlixEventOcc* occ = KorlixPoGroupIter_get_event(cursor);
        node_ptr x = MS_get_event(occ->ms, occ->index);
        node_ptr process = MSC_get_process(msc, occ->ms);
        // Only the first occurrence of a set creates or looks up the monitor event, adds the step
        // and adds the synchronisation. The others just take the else branch and are recorded
        // under the same r.
        if (r == nullptr) {
          auto found = monitor_event.find({process, x});
          if (found != monitor_event.end()) {
            r = found->second;
          } else {
            MasterPrinter* printer = static_cast<MasterPrinter*>(VamorEnv_get_value(env, ENV_WFF_PRINTER));
            char* text = MasterPrinter_sprint_node(printer, process);
            r = concat_names(env, x, text != nullptr ? text : "");
            std::free(text);
            monitor_event[{process, x}] = r;
            // The list becomes the enumeration of the event variable, so each atom may enter it
            // only once.
            if (std::find(monitor_events.begin(), monitor_events.end(), r) == monitor_events.end())
              monitor_events.push_back(r);
          }
          // In state k the monitor must take r and go to k + 1. For the second set, k = 1, this
          // reads: state = 1 implies event = r and next state = 2.
          trans = ExprMgr_and(
              em, trans,
              ExprMgr_implies(em, ExprMgr_equal(em, state, ExprMgr_number(em, k), st),
                              ExprMgr_and(em, ExprMgr_equal(em, event, r, st),
                                          ExprMgr_equal(em, ExprMgr_next(em, state, st), ExprMgr_number(em, k + 1), st))));
          syncs.push_back(korlix_expr_make_sync(env, module, process, r, x, nullptr));
        } else {
          monitor_event[{process, x}] = r;
        }
      }
      ++k;
    }
  }
  // The number of states is known only after the walk, so the state variable is declared here
  // although the steps above already name it. The declarations have to precede the building of the
  // monitor's machine below.
  const int n = k;
  node_ptr numbers = declare_numbers(env, layer, n);
  if (!SymbLayer_can_declare_var(layer, state)) ErrorMgr_internal_error(errmgr, "Cannot declare the state variable in the monitor!");
  SymbLayer_declare_state_var(layer, state, SymbType_create(env, SYMB_TYPE_ENUM, numbers));
  Set_t vars = Set_add_member(Set_make_empty(), state);
  if (!monitor_events.empty()) {
    node_ptr values = nullptr;
    for (auto r = monitor_events.rbegin(); r != monitor_events.rend(); ++r) {
      // Unlike the events of the processes, these atoms were made up during the walk, so they are
      // declared as constants before the enumeration uses them.
      if (!SymbTable_is_symbol_declared(st, *r) && SymbLayer_can_declare_constant(layer, *r))
        SymbLayer_declare_constant(layer, *r);
      values = NodeMgr_cons(NodeMgr_get(env), *r, values);
    }
    if (!SymbLayer_can_declare_var(layer, event))
      ErrorMgr_internal_error(errmgr, "Cannot declare the state variable in the monitor!");
    SymbLayer_declare_input_var(layer, event, SymbType_create(env, SYMB_TYPE_ENUM, values));
    vars = Set_add_member(vars, event);
  }
  node_ptr last = ExprMgr_equal(em, state, ExprMgr_number(em, n), st);
  Prop* prop = Prop_create_from_expr(env, ExprMgr_implies(em, sync_state, ExprMgr_not(em, last)), Prop_Invar);
  Prop_set_name(prop, ESMC_get_name(esmc));
  FlatHierarchy* h = FlatHierarchy_create(st);
  FlatHierarchy_set_init(h, ExprMgr_equal(em, state, ExprMgr_number(em, 0), st));
  FlatHierarchy_set_trans(h, trans);
  KorlixDiscreteProcess* monitor = KorlixDiscreteProcess_create(env, module, vars);
  KorlixDiscreteProcess_build_sexp_fsm(monitor, h, vars);
  FlatHierarchy_destroy(h);
  Set_release(vars);
  KorlixNetwork_add_process(net, monitor);
  for (node_ptr s : syncs) KorlixNetworkAsync_add_sync_constraint(net, s, false);
  kor_lix_network_async_update_events(net);
  return prop;
}

}  // namespace

// Checks that the pipeline is at the right step, loads the scenario, adds the monitors and
// translates the network in two stages. With out set it writes the flat model, otherwise it
// searches for a counterexample. Returns 0 on success and 1 on any failure.
int kor_lix_scenario_compile_monitor(VamorEnv* env, const char* file, const char* out, bool global,
                                     bool avoid_stutter) {
  StreamMgr* streams = korlix_cmd_streams(env);
  const uint32_t status = KorlixCompileStatus_get(korlix_get_compile_status(env));
  if ((status & KORLIX_STATUS_ASYNC_DISCRETE_NETWORK) == 0) {
    korlix_cmd_utils_missing_step_error(env, KORLIX_STATUS_ASYNC_DISCRETE_NETWORK);
    return 1;
  }
  KorlixTranslateBase* untimer = KorlixTranslate_get_hyb2disc(env);
  const auto* untime = untimer != nullptr ? dynamic_cast<const KorlixUntimeOpts*>(KorlixTranslateBase_get_options(untimer))
                                          : nullptr;
  // A missing translator, or options of another type, leave untime null and end in the same
  // message as a wrong time mode.
  if (untime == nullptr || KorlixUntimeOpts_get_time_mode(untime) != 2) {
    StreamMgr_print_error(streams, "The monitor construction works only when using local time semantic!\n");
    return 1;
  }
  // The translation goes into the environments of the pipeline's later
  // steps: once those hold the model, a second translation would clash.
  if ((status & KORLIX_STATUS_SYNC_DISCRETE_NETWORK) != 0) {
    korlix_cmd_utils_already_performed_step_error(env, KORLIX_STATUS_SYNC_DISCRETE_NETWORK);
    return 1;
  }
  // Pairs with the mark set further down: monitors stay in the network once added, so the command
  // runs on a given network only once.
  if (korlix_cmd_utils_network_monitored(env)) return 1;
  VamorEnv* disc = KorlixTranslate_get_disc_env(env);
  // A scenario that does not read fails the command (a negative status
  // would end the shell).
  node_ptr definitions = KorlixScenario_load(disc, file);
  if (definitions == nullptr) return 1;
  int result = 1;
  // The result starts as failure and turns to 0 only at the end of a finished branch. An error
  // caught by the protection makes ok false, which yields 1 whatever was reached before.
  const bool ok = ErrorMgr_protect(errors(disc), [&] {
    KorlixDiscreteNetwork* net = KorlixTranslate_get_discrete_network(env);
    EsmcGuard esmc;
    esmc.esmc = KorlixScenario_resolve(definitions, reinterpret_cast<KorlixNetwork*>(net), true);
    // Names are checked before the network is marked as monitored, so a scenario with a wrong name
    // can be corrected and compiled again on the same network.
    for (int i = 0; i < ESMC_get_num_mscs(esmc.esmc); ++i) MSC_check_names(ESMC_get_msc(esmc.esmc, i), net);
    node_ptr sync_state = Compile_ConcatContexts(disc, nullptr, node_env_find_atom(disc, "_sync_state_"));
    // from here on the network may hold monitors, whatever happens next
    korlix_cmd_utils_mark_network_monitored(env);
    Prop* prop = global ? build_global_monitor(disc, net, esmc.esmc, sync_state)
                        : build_local_monitors(disc, net, esmc.esmc, sync_state);
    // Everything the translation makes goes at the end, also when an error
    // ends the command: the translators (with their maps), their options,
    // the synchronous network and property, the machine and, unless the
    // written model's property database keeps it, the machine's property.
    struct Made {
      KorlixAsync2SyncOpts* a2s_opts = nullptr;
      KorlixNet2MonoOpts* n2m_opts = nullptr;
      KorlixAsync2Sync* a2s = nullptr;
      KorlixNet2Mono* n2m = nullptr;
      KorlixSyncNetwork* sync_net = nullptr;
      Prop* sync_prop = nullptr;
      SexpFsm* fsm = nullptr;
      Prop* mono_prop = nullptr;
      // Goes roughly backwards through the making, so that what was built from something else is
      // destroyed before it: the property before its machine, the second translator before the
      // synchronous network it reads, each translator before its options. The null tests cover an
      // error halfway, when only the first members are set.
      ~Made() {
        if (mono_prop != nullptr) Prop_destroy(mono_prop);
        if (fsm != nullptr) SexpFsm_destroy(fsm);
        if (n2m != nullptr) Object_destroy(n2m);
        if (sync_prop != nullptr) Prop_destroy(sync_prop);
        if (sync_net != nullptr) KorlixSyncNetwork_destroy(sync_net);
        if (a2s != nullptr) Object_destroy(a2s);
        if (n2m_opts != nullptr) Object_destroy(n2m_opts);
        if (a2s_opts != nullptr) Object_destroy(a2s_opts);
      }
    } made;
    // the monitor property stays with the discretised model, with its trace
    PropDb_add(static_cast<PropDb*>(VamorEnv_get_value(disc, ENV_PROP_DB)), prop);
    made.a2s_opts = KorlixAsync2SyncOpts_create(true, avoid_stutter);
    VamorEnv* a2s_env = KorlixTranslate_get_async2sync_env(env);
    VamorEnv* mono_env = KorlixTranslate_get_net2mono_env(env);
    // Two chained stages: from disc to a2s_env the asynchronous network becomes a synchronous one,
    // and from a2s_env to mono_env that becomes a single machine. In each stage the property is
    // translated after its network, by the same translator.
    made.a2s = KorlixAsync2Sync_create(disc, a2s_env, net, made.a2s_opts);
    KorlixAsync2Sync* a2s = made.a2s;
    made.sync_net = static_cast<KorlixSyncNetwork*>(KorlixTranslateBase_translate(a2s));
    made.sync_prop = KorlixTranslateBase_translate_prop(a2s, prop);
    made.n2m_opts = KorlixNet2MonoOpts_create(false, nullptr);
    made.n2m = KorlixNet2Mono_create(a2s_env, mono_env, made.sync_net, made.n2m_opts);
    KorlixNet2Mono* n2m = made.n2m;
    made.fsm = static_cast<SexpFsm*>(KorlixTranslateBase_translate(n2m));
    SexpFsm* fsm = made.fsm;
    made.mono_prop = KorlixTranslateBase_translate_prop(n2m, made.sync_prop);
    Prop* mono_prop = made.mono_prop;
    // The search below receives only the property, not the machine, so the machine has to be
    // attached to it.
    Prop_set_scalar_sexp_fsm(mono_prop, fsm);
    if (out != nullptr) {
      // Written aside and named only when whole: a full disk fails the
      // command and leaves no model cut short.
      CompileOutput file(env, out);
      if (file.open()) {
        auto* db = static_cast<PropDb*>(VamorEnv_get_value(mono_env, ENV_PROP_DB));
        PropDb_add(db, mono_prop);
        // Cleared right after the handover, before the writing can fail; otherwise the destructor
        // of made would destroy a property that the database holds.
        made.mono_prop = nullptr;  // the database keeps it
        static const char* const layers[] = {"model", "korlix_reserved_symbols_layer"};
        // The 2 is the length of layers and must change with it.
        kor_lix_utils_write_flat_model(mono_env, SexpFsm_get_symb_table(fsm), layers, 2, fsm, file.file(), db);
        // A file that cannot be opened or committed leaves the result at 1.
        if (file.commit()) result = 0;
      }
    } else {
      // The encoder is built on the BDD encoder of mono_env, so the encodings come first here and
      // are removed only after the encoder has been destroyed.
      korlix_cmd_utils_setup_encodings(mono_env);
      DrevEnc* enc = kor_lix_utils_create_smt_encoder(
          static_cast<BddEnc*>(VamorEnv_get_value(mono_env, ENV_BDD_ENCODER)), false, false, false, nullptr);
      if (drev_bmc_check_invar_falsification(mono_env, enc, mono_prop, 50, 1) == 0 &&
          Prop_get_status(mono_prop) == Prop_False) {
        // The maps are listed in the order of the translation, first asynchronous to synchronous,
        // then network to machine. Combined, they let the trace of the machine be registered as a
        // trace of the discretised model.
        Olist* maps = Olist_create();
        Olist_append(maps, KorlixTranslateBase_get_map(a2s));
        Olist_append(maps, KorlixTranslateBase_get_map(n2m));
        KorlixTranslateCompositeMap* map = KorlixTranslateCompositeMap_create(maps);
        Olist_destroy(maps);
        // A property stores its trace number one higher than the index: trace 3 of the machine's
        // property is index 2, and if the translated trace is registered at index 4, the monitor
        // property gets 5.
        const int index = kor_lix_utils_translate_and_register_trace(mono_env, disc, Prop_get_trace(mono_prop) - 1,
                                                                     map, false);
        Prop_set_trace(prop, index + 1);
        KorlixTranslateMap_destroy(map);
      }
      DrevEnc_destroy(enc);
      korlix_cmd_utils_remove_encodings(mono_env);
      // Reached without a counterexample too: the command then succeeds, and the monitor property
      // is given no trace.
      result = 0;
    }
  });
  return ok ? result : 1;
}
