// Traces from SMT models and scenario feasibility traces.
#include "addons/korlix/utils/korlixSmtTraceUtils.h"

#include <vector>

#include "addons/drevlin/enc/DrevEnc.h"
#include "addons/drevlin/models/drevModels.h"
#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/translate/korlixTranslateUtils.h"
#include "addons/korlix/utils/korlixTraceUtils.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/enc/base/BaseEnc.h"
#include "core/node/NodeList.h"
#include "core/node/node_env.h"
#include "core/trace/Trace.h"
#include "core/trace/TraceMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Builds traces from SMT models and merges the separate traces of a network's processes into one.
// The model functions collect the symbols of the encoder's committed layers, or of the layers
// named by the caller, and fill a trace from the solver's model. The merge starts all processes in
// a common first step, then lets them advance alone on local events and together on shared ones,
// with stutter for those that wait. Printed and merged traces are registered with the trace
// manager; kor_lix_utils_trace_from_drev_model leaves that to its caller.
TraceMgr* trace_mgr(VamorEnv* env) { return static_cast<TraceMgr*>(VamorEnv_get_value(env, ENV_TRACE_MGR)); }
SymbTable* enc_symb_table(DrevEnc* enc) { return BaseEnc_get_symb_table(DrevEnc_as_base_enc(enc)); }
VamorEnv* enc_env(DrevEnc* enc) { return SymbTable_get_environment(enc_symb_table(enc)); }

/* The encoder's committed layer names as an array (freed with
   array_free). */
array_t* committed_layers(DrevEnc* enc) {
  const std::vector<const char*>& names = BaseEnc_get_committed_layer_names(DrevEnc_as_base_enc(enc));
  array_t* a = array_alloc(const char*, static_cast<int>(names.size()));
  // The array holds the encoder's own string pointers, not copies, so freeing the array leaves the
  // names alone.
  for (const char* n : names) array_insert_last(const char*, a, n);
  return a;
}

}  // namespace

// The symbols are looked up in st, while the trace is created over the encoder's own symbol table.
// Steps are filled up to the encoder's largest time.
Trace* kor_lix_utils_trace_from_drev_model(void*, DrevEnc* enc, SymbTable* st, const char* description) {
  array_t* layers = committed_layers(enc);
  NodeList_ptr symbols = SymbTable_get_layers_state_input_symbols(st, layers);
  array_free(layers);
  Trace* trace = Trace_create(enc_symb_table(enc), description, TRACE_TYPE_CNTEXAMPLE, symbols, false);
  Drev_fill_trace_from_drev_model(enc, DrevEnc_get_max_time(enc), trace);
  NodeList_destroy(symbols);
  return trace;
}

// Registers the named layers for the time of the printout. At the end the named layers are
// unregistered, including those that were registered before the call. Null entries in the array
// are skipped.
void kor_lix_utils_print_drev_counterexample_in_layers(DrevEnc* enc, int k, array_t* names) {
  VamorEnv* env = enc_env(enc);
  TraceMgr* mgr = trace_mgr(env);
  for (int i = 0; i < array_n(names); ++i) {
    const char* name = array_fetch(const char*, names, i);
    if (name != nullptr && !TraceMgr_is_layer_registered(mgr, name)) TraceMgr_register_layer(mgr, name);
  }
  NodeList_ptr symbols = SymbTable_get_layers_vars(enc_symb_table(enc), names);
  // The model has no values beyond the largest encoded time, so a larger k is cut back: 12 becomes
  // 10 when the encoder stopped at 10.
  if (k >= DrevEnc_get_max_time(enc)) k = DrevEnc_get_max_time(enc);
  Trace* trace = Drev_create_trace_from_drev_model(enc, symbols, TRACE_TYPE_CNTEXAMPLE, "DREV BMC Counterexample", k);
  NodeList_destroy(symbols);
  const int index = TraceMgr_register_trace(mgr, trace);
  StreamMgr_print_output(static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER)),
                         "-- as demonstrated by the following execution sequence\n");
  TraceMgr_execute_plugin(mgr, nullptr, -1, index);
  for (int i = 0; i < array_n(names); ++i) {
    const char* name = array_fetch(const char*, names, i);
    if (name != nullptr && TraceMgr_is_layer_registered(mgr, name)) TraceMgr_unregister_layer(mgr, name);
  }
}

void kor_lix_utils_print_drev_counterexample(DrevEnc* enc, int k) {
  array_t* layers = committed_layers(enc);
  kor_lix_utils_print_drev_counterexample_in_layers(enc, k, layers);
  array_free(layers);
}

namespace {

// The reading position of one process in the merge. The field step is the next step still to be
// copied, and the process is exhausted once it runs past the last one. The set local_events is
// held until the merge releases it.
struct ProcessTrace {
  node_ptr name;
  node_ptr event_var;
  Trace* trace;
  TraceIter step;
  Set_t local_events;
  bool exhausted() const { return TraceIter_is_end(step); }
};

}  // namespace

// The table maps each process name to its trace index plus one, and needs an entry for every
// process of the network. The result is the index under which the merged trace is registered.
int kor_lix_utils_scenario_trace(DrevEnc* enc, KorlixNetworkAsync* network, hash_ptr table) {
  VamorEnv* env = enc_env(enc);
  VamorEnv* net_env = reinterpret_cast<KorlixNetwork*>(network)->environment();
  TraceMgr* mgr = trace_mgr(env);
  std::vector<ProcessTrace> procs;
  hash_ptr position = new_assoc();  // process name -> position + 1
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    node_ptr name = KorlixNetworkProcess_get_name(p);
    // A stored 3 means trace index 2. The offset keeps index 0 apart from the null that find_assoc
    // gives for an unknown name.
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(find_assoc(table, name))) - 1;
    Trace* t = TraceMgr_get_trace_at_index(mgr, index);
    procs.push_back({name, KorlixNetworkAsync_get_process_event_var(network, name), t, Trace_first_iter(t),
                     KorlixNetworkAsync_get_local_events(network, p)});
    insert_assoc(position, name, reinterpret_cast<void*>(static_cast<intptr_t>(procs.size())));
  }
  array_t* layers = committed_layers(enc);
  NodeList_ptr symbols = SymbTable_get_layers_state_input_symbols(SymbTable_from_env(net_env), layers);
  array_free(layers);
  Trace* merged = Trace_create(enc_symb_table(enc), "SCENARIO FEASIBILITY Counterexample", TRACE_TYPE_CNTEXAMPLE,
                               symbols, false);
  // Copies one step of a process and moves that process on. The target iterator is taken by value,
  // so several processes can write into the same merged step without shifting it for each other.
  auto copy_step = [&](ProcessTrace& p, TraceIter into) {
    kor_lix_utils_translate_trace_step(env, env, p.trace, nullptr, merged, &p.step, &into, symbols, false);
    p.step = Trace_iter_get_next(p.step);
  };
  TraceIter first = Trace_first_iter(merged);
  // The first states are merged without looking at events, because no process has moved yet.
  for (ProcessTrace& p : procs) copy_step(p, first);

  node_ptr stutter = node_env_find_atom(env, "stutter");
  // One step per pass. The passes go on until every process trace is used
  // up: stopping as soon as the processes handled in their own turn are
  // done would drop the steps a partner still has. A pass in which nothing
  // can move (a synchronisation whose partner never comes) ends the merge
  // too, rather than repeating stutter steps for ever.
  for (;;) {
    TraceIter step = Trace_append_step(merged);
    // Marks the processes already dealt with in this pass, whether they moved or stuttered. Each
    // one is handled at most once per merged step.
    std::vector<bool> moved(procs.size(), false);
    bool progress = false;
    for (size_t i = 0; i < procs.size(); ++i) {
      ProcessTrace& p = procs[i];
      if (moved[i]) continue;
      moved[i] = true;
      if (p.exhausted()) {
        Trace_step_put_value(merged, step, p.event_var, stutter);
        continue;
      }
      node_ptr e = Trace_step_get_value(p.trace, p.step, p.event_var);
      // A local event needs no partner, so the process advances on its own.
      if (e != nullptr && Set_is_member(p.local_events, e)) {
        copy_step(p, step);
        progress = true;
        continue;
      }
      // Collects the processes that must move together with this one. If no process has a matching
      // event the list stays empty, and the process moves alone.
      std::vector<size_t> partners;
      bool possible = true;
      Set_t others = KorlixNetworkAsync_get_untimed_partner_processes(network, p.name);
      for (Set_Iterator_t q = Set_get_first(others); !Set_iter_is_end(q); q = Set_iter_next(q)) {
        // The partners come as processes.
        node_ptr q_name = KorlixNetworkProcess_get_name(reinterpret_cast<KorlixNetworkProcess*>(Set_iter_get_member(q)));
        node_ptr f = KorlixNetworkAsync_get_partner_event(network, p.name, e, q_name);
        if (f == nullptr) continue;
        const size_t j = static_cast<size_t>(reinterpret_cast<intptr_t>(find_assoc(position, q_name))) - 1;
        ProcessTrace& partner = procs[j];
        // A partner can join if it has steps left, has not been handled in this pass and is
        // waiting at exactly the matching event. If it has just made a local move, this process
        // stutters and tries again in the next pass.
        if (partner.exhausted() || moved[j] || Trace_step_get_value(partner.trace, partner.step, partner.event_var) != f)
          possible = false;
        partners.push_back(j);
      }
      Set_release(others);
      if (!possible) {
        // The reading position is not advanced, so the same event is tried again in the next
        // merged step.
        Trace_step_put_value(merged, step, p.event_var, stutter);
        continue;
      }
      copy_step(p, step);
      // Partners write into the same merged step and are marked, so the outer loop does not move
      // them a second time.
      for (auto j = partners.rbegin(); j != partners.rend(); ++j) {
        copy_step(procs[*j], step);
        moved[*j] = true;
      }
      progress = true;
    }
    // A pass without progress ends the merge even if some traces still have steps. The merged step
    // appended for that pass stays in the trace, with stutter for each process.
    bool done = true;
    for (const ProcessTrace& p : procs) done = done && p.exhausted();
    if (done || !progress) break;
  }
  for (ProcessTrace& p : procs) Set_release(p.local_events);
  free_assoc(position);
  NodeList_destroy(symbols);
  return TraceMgr_register_trace(mgr, merged);
}
