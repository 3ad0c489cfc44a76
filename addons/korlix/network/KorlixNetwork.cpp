// Networks of processes and their event queries.
#include <memory>

#include "addons/korlix/network/KorlixNetwork.h"

#include "addons/korlix/KorlixSymbolicHA.h"
#include "addons/korlix/korlixFsmServices.h"
#include "addons/korlix/utils/KorlixEvents.h"
#include "addons/korlix/utils/korlixExprUtils.h"
#include "core/compile/FlatHierarchy.h"
#include "core/compile/compile.h"
#include "core/compile/compileCone.h"
#include "core/compile/dependency/FormulaDependency.h"
#include "core/compile/symb_table/SymbTable.h"
#include "core/node/NodePkg.h"
#include "core/node/node_env.h"
#include "core/node/normalizers/normalizers.h"
#include "core/sexp/SexpInliner.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/Pair.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/utils.h"
#include "core/wff/ExprMgr.h"

namespace {

// Keeps networks of processes and answers questions about their variables, events and transitions.
// A network owns its processes in an ordered list and finds them by name through a hash table; the
// main process has a null name. Asynchronous networks also hold synchronisation constraints, from
// which an event relation is derived on demand: adding a process or a constraint marks it stale,
// and kor_lix_network_async_update_events must run before the partner and local event queries can
// see the change. Discrete processes hold a state machine and remember the transitions inlined
// from it until it is rebuilt.
ExprMgr* expr_mgr(VamorEnv* env) { return static_cast<ExprMgr*>(VamorEnv_get_value(env, ENV_EXPR_MANAGER)); }
SymbTable* symb_table(VamorEnv* env) { return SymbTable_from_env(env); }
node_ptr norm(VamorEnv* env, node_ptr n) { return MasterNormalizer_normalize_node(MasterNormalizer_get(env), n); }

/* The table key of a process name: the main process is "0_main_node_name". */
node_ptr name_key(VamorEnv* env, node_ptr name) {
  // The table compares keys by pointer, so a name must be normalised first: equal names then share
  // one node and find the same process.
  return name == nullptr ? node_env_find_atom(env, "0_main_node_name") : norm(env, name);
}

/* The hash of a process name key: the address bits mixed, as the table's
   first probe takes the low bits. */
uint64_t process_key_hash(const void* key, void*) {
  // Aligned addresses agree in their lowest bits and would collide on the first probe. The
  // multiplication carries differences upwards and the last shift folds the high half back down.
  // Each step can be inverted on 64 bits, since the multiplier is odd, so different keys keep
  // different hashes.
  uint64_t x = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  return x ^ (x >> 33);
}

/* Whether the expression constrains a non-frozen variable the process does
   not own (for the main process, any non-frozen variable). */
bool uses_foreign_vars(VamorEnv* env, KorlixNetworkProcess* p, node_ptr e) {
  // A missing or true constraint restricts nothing, so the dependency search is skipped.
  if (e == nullptr || node_get_type(e) == TRUE) return false;
  SymbTable* st = symb_table(env);
  // Current, next and input variables are all asked for, so a variable that occurs only under next
  // counts as well. The set belongs to this function and is released below.
  Set_t deps = Compile_get_expression_dependencies_by_kind(
      st, e, nullptr, DEP_FILTER_CURRENT | DEP_FILTER_NEXT | DEP_FILTER_INPUT, false);
  bool foreign = false;
  for (Set_Iterator_t i = Set_get_first(deps); !Set_iter_is_end(i) && !foreign; i = Set_iter_next(i)) {
    node_ptr v = Set_iter_get_member(i);
    // A frozen variable keeps its value along a run, so reading another process's frozen variable
    // shares no behaviour.
    if (SymbTable_is_symbol_frozen_var(st, v)) continue;
    // The null name is tested first: for the main process every remaining variable is foreign,
    // whatever its own set contains.
    if (p->name == nullptr || !Set_is_member(p->vars, v)) foreign = true;
  }
  Set_release(deps);
  return foreign;
}

}  // namespace

/* ------------------------------------------------------------ processes */

KorlixNetworkProcess::KorlixNetworkProcess(VamorEnv* env, node_ptr n, Set_t v)
    : EnvObject(env), name(n), vars(Set_freeze(Set_copy(v))), vars2(Set_make_empty()) {}

KorlixNetworkProcess::~KorlixNetworkProcess() {
  // The constructor took its own frozen copy of the variables, so this release leaves the caller's
  // set alone.
  Set_release(vars);
  Set_release(vars2);
}

Set_t KorlixNetworkProcess::get_used_vars() {
  // The base class has no answer: a process kind that is asked for its used variables must
  // override this.
  UTILS_UNREACHABLE_IN("KorlixNetwork", "kor_lix_network_process_get_used_vars");
}

KorlixHybridProcess::KorlixHybridProcess(VamorEnv* env, node_ptr n, Set_t v)
    : KorlixNetworkProcess(env, n, v), automaton(env) {}
KorlixHybridProcess::~KorlixHybridProcess() = default;

KorlixDiscreteProcess::KorlixDiscreteProcess(VamorEnv* env, node_ptr n, Set_t v)
    : KorlixNetworkProcess(env, n, v), transition_memo(new_assoc()) {}
KorlixDiscreteProcess::~KorlixDiscreteProcess() {
  // The machine is absent until KorlixDiscreteProcess_build_sexp_fsm has run, so a process may be
  // destroyed without one.
  if (fsm != nullptr) SexpFsm_destroy(fsm);
  free_assoc(transition_memo);
}

node_ptr KorlixNetworkProcess_get_name(KorlixNetworkProcess* process) { return process->name; }
Set_t KorlixNetworkProcess_get_vars(KorlixNetworkProcess* process) { return process->vars; }
void KorlixNetworkProcess_destroy(KorlixNetworkProcess* process) { Object_destroy(process); }

KorlixHybridProcess* KorlixHybridProcess_create(VamorEnv* env, node_ptr name, Set_t vars) {
  return new KorlixHybridProcess(env, name, vars);
}
// The automaton is a member of the process: the pointer is valid as long as the process lives and
// must not be freed.
KorlixSymbolicHA* KorlixHybridProcess_get_automaton(KorlixHybridProcess* process) { return &process->automaton; }

Set_t KorlixHybridProcess_get_continuous_vars(KorlixHybridProcess* process) {
  SymbTable* st = symb_table(process->environment());
  // The caller releases this new set; it is empty when the process has no continuous variable.
  Set_t result = Set_make_empty();
  for (Set_Iterator_t i = Set_get_first(process->vars); !Set_iter_is_end(i); i = Set_iter_next(i)) {
    node_ptr v = Set_iter_get_member(i);
    // The symbol must be known to be a variable before its type is asked for, as the set may hold
    // other symbols.
    if (SymbTable_is_symbol_var(st, v) && SymbType_is_continuous(SymbTable_get_var_type(st, v)))
      result = Set_add_member(result, v);
  }
  return result;
}

KorlixDiscreteProcess* KorlixDiscreteProcess_create(VamorEnv* env, node_ptr name, Set_t vars) {
  return new KorlixDiscreteProcess(env, name, vars);
}
// Null until the machine has been built.
SexpFsm* KorlixDiscreteProcess_get_sexp_fsm(KorlixDiscreteProcess* process) { return process->fsm; }

void KorlixDiscreteProcess_build_sexp_fsm(KorlixDiscreteProcess* process, FlatHierarchy* hierarchy, Set_t vars) {
  // Rebuilding replaces the old machine, so pointers obtained earlier from the getter become
  // invalid.
  if (process->fsm != nullptr) SexpFsm_destroy(process->fsm);
  process->fsm = SexpFsm_create(hierarchy, vars);
  // The remembered transitions were conjoined with the old machine's constraints and would be
  // wrong for the new one.
  clear_assoc(process->transition_memo);
}

node_ptr KorlixDiscreteProcess_inline_transition(KorlixDiscreteProcess* process, node_ptr e) {
  // Inlining is costly and the same event is asked for repeatedly, so each result is kept under
  // the expression it came from. On a miss the process must already have its machine.
  if (auto* known = static_cast<node_ptr>(find_assoc(process->transition_memo, e))) return known;
  VamorEnv* env = process->environment();
  ExprMgr* em = expr_mgr(env);
  SymbTable* st = symb_table(env);
  node_ptr invar = SexpFsm_get_invar(process->fsm);
  node_ptr t = ExprMgr_and(em, e, SexpFsm_get_trans(process->fsm));
  // The invariant is added for the current state and, in the next step, for the successor. Without
  // the second conjunct the result would admit steps into states that break the invariant.
  t = ExprMgr_and(em, t, invar);
  t = ExprMgr_and(em, t, ExprMgr_next(em, invar, st));
  SexpInliner_ptr inliner = SexpInliner_create(st, 0);
  SexpInlineResult_ptr r = SexpInliner_inline(inliner, t, nullptr);
  // The expression is taken out before the result object that delivered it is destroyed.
  node_ptr result = SexpInlineResult_get_result(r);
  SexpInlineResult_destroy(r);
  SexpInliner_destroy(inliner);
  insert_assoc(process->transition_memo, e, result);
  return result;
}

/* ------------------------------------------------------------- networks */

// An open-addressing table: a network of a million processes holds a
// million names, each looked up again as its process is made.
KorlixNetwork::KorlixNetwork(VamorEnv* env)
    : EnvObject(env), processes(Olist_create()),
      table(OAHash_create(OAHash_ptr_equal, process_key_hash, nullptr, nullptr)) {}

KorlixNetwork::~KorlixNetwork() {
  // The list is what owns the processes. The table refers to the same objects, so it must not free
  // them again.
  for (OlistIter i = Olist_first_iter(processes); !OlistIter_is_end(i); i = OlistIter_next(i))
    KorlixNetworkProcess_destroy(static_cast<KorlixNetworkProcess*>(OlistIter_element(i)));
  Olist_destroy(processes);
  OAHash_destroy(table);
}

KorlixNetworkProcess* KorlixNetwork::get_process(node_ptr name) {
  // A null name finds the main process; the result is null when the network has no process of that
  // name.
  return static_cast<KorlixNetworkProcess*>(OAHash_lookup(table, name_key(environment(), name)));
}

void KorlixNetwork::add_process(KorlixNetworkProcess* process) {
  // The network takes ownership here. List and table must be filled together, because iteration
  // uses the first and lookup the second. Names should be unique: nothing here checks for a
  // repeated one, which would appear twice in the list.
  oa_hash_insert(table, name_key(environment(), process->name), process);
  Olist_append(processes, process);
}

bool KorlixNetwork::has_shared_behaviors() {
  auto* em = static_cast<ErrorMgr*>(VamorEnv_get_value(environment(), ENV_ERROR_MANAGER));
  // No value is returned because the error report does not come back. The hybrid and discrete
  // networks override this method.
  ErrorMgr_internal_error(em, "KorlixNetwork_has_shared_behaviors: Pure virtual method not implemented\n");
}

namespace {
/* The names of the named processes, in network order. */
Olist* named_process_names(KorlixNetwork* network) {
  // The caller destroys the list, while the names in it still belong to the processes.
  Olist* names = Olist_create();
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
    Olist_append(names, KorlixNetworkIter_get_process(&it)->name);
  return names;
}
}  // namespace

// The event relation starts from empty lists of constraints and names. The names list is destroyed
// right after the call and serves for the construction alone, whereas the constraints list lives
// on with the network.
KorlixNetworkAsync::KorlixNetworkAsync(VamorEnv* env, node_ptr name)
    : KorlixNetwork(env), event_var_name(name), syncs(Olist_create()) {
  Olist* names = Olist_create();
  events = KorlixEvents_create(env, syncs, names);
  Olist_destroy(names);
}

KorlixNetworkAsync::~KorlixNetworkAsync() {
  // The relation was created over the constraints list, so it goes before the list does. The
  // processes go last, in the base destructor.
  KorlixEvents_destroy(events);
  Olist_destroy(syncs);
}

void KorlixNetworkAsync::add_process(KorlixNetworkProcess* process) {
  KorlixNetwork::add_process(process);
  // The relation is computed from the process names, so a new process makes it stale. It is not
  // rebuilt at once, which lets many processes be added at the cost of one update.
  events_up_to_date = false;
}

bool KorlixHybridNetwork::has_shared_behaviors() {
  VamorEnv* env = environment();
  // The main process takes part too, and for it any non-frozen variable is enough. Example: if
  // process p owns x and its transition reads y of process q, the answer is true; if y is frozen,
  // p shares nothing through it.
  for (OlistIter i = Olist_first_iter(processes); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* p = static_cast<KorlixHybridProcess*>(OlistIter_element(i));
    KorlixSymbolicHA* ha = &p->automaton;
    for (node_ptr e : {ha->trans, ha->invar, ha->flow, ha->justice, ha->compassion})
      if (uses_foreign_vars(env, p, e)) return true;
    // Of each assignment in these two groups, the second component of the pair is tested.
    for (int kind : {2, 4})
      for (OlistIter a = KorlixSymbolicHAAssignIter_get_first(ha, kind); !OlistIter_is_end(a); a = OlistIter_next(a))
        if (uses_foreign_vars(env, p, static_cast<node_ptr>(Pair_get_second(static_cast<Pair*>(OlistIter_element(a))))))
          return true;
  }
  return false;
}

bool KorlixDiscreteNetwork::has_shared_behaviors() {
  VamorEnv* env = environment();
  for (OlistIter i = Olist_first_iter(processes); !OlistIter_is_end(i); i = OlistIter_next(i)) {
    auto* p = static_cast<KorlixDiscreteProcess*>(OlistIter_element(i));
    // A process whose machine is not built yet is passed over, so the answer covers all processes
    // only once all machines exist.
    if (p->fsm == nullptr) continue;
    if (uses_foreign_vars(env, p, SexpFsm_get_trans(p->fsm)) || uses_foreign_vars(env, p, SexpFsm_get_invar(p->fsm)))
      return true;
  }
  return false;
}

KorlixNetworkProcess* KorlixNetwork_get_process(KorlixNetwork* network, node_ptr name) {
  return network->get_process(name);
}
void KorlixNetwork_add_process(KorlixNetwork* network, KorlixNetworkProcess* process) { network->add_process(process); }
bool KorlixNetwork_has_shared_behaviors(KorlixNetwork* network) { return network->has_shared_behaviors(); }
// Counts the main process too: with a main process and three named ones this gives 4, and
// KorlixNetwork_count_named_processes gives 3.
int KorlixNetwork_get_process_count(KorlixNetwork* network) { return Olist_get_size(network->processes); }
int KorlixNetwork_count_named_processes(KorlixNetwork* network) {
  const int n = KorlixNetwork_get_process_count(network);
  return network->get_process(nullptr) != nullptr ? n - 1 : n;
}

/* ------------------------------------------------------------- iterator */

namespace {
/* The first position at or after `pos` that the filter admits. */
OlistIter advance(int filter, OlistIter pos) {
  // Bit 1 admits named processes and bit 2 the main process, so 3 admits both. A filter with
  // neither bit would admit nothing and is treated as a programming error.
  if ((filter & 3) == 0) UTILS_UNREACHABLE_IN("KorlixNetwork", "kor_lix_network_iter_advance_right_symbol");
  for (; !OlistIter_is_end(pos); pos = OlistIter_next(pos)) {
    auto* p = static_cast<KorlixNetworkProcess*>(OlistIter_element(pos));
    if (p->name != nullptr ? (filter & 1) != 0 : (filter & 2) != 0) break;
  }
  return pos;
}
}  // namespace

void KorlixNetworkIter_init(KorlixNetworkIter* iter, KorlixNetwork* network, int filter) {
  iter->network = network;
  iter->filter = filter;
  // The position is placed on an admitted process at once, so the first element can be read
  // without calling next.
  iter->position = advance(filter, Olist_first_iter(network->processes));
}
bool KorlixNetworkIter_is_end(const KorlixNetworkIter* iter) {
  // Searches from the position without storing the outcome, since the iterator is const here. A
  // position left by init or next is already admitted or at the end, so the search stops
  // immediately.
  return OlistIter_is_end(advance(iter->filter, iter->position));
}
void KorlixNetworkIter_next(KorlixNetworkIter* iter) {
  // Steps past the current process first; searching from the position itself would find the same
  // process again.
  iter->position = advance(iter->filter, OlistIter_next(iter->position));
}
KorlixNetworkProcess* KorlixNetworkIter_get_process(const KorlixNetworkIter* iter) {
  // Must not be called at the end, where there is no element to read.
  return static_cast<KorlixNetworkProcess*>(OlistIter_element(iter->position));
}
KorlixNetworkProcess* KorlixNetworkIter_element(KorlixNetworkIter iter) { return KorlixNetworkIter_get_process(&iter); }

/* -------------------------------------------------------------- creation */

KorlixHybridNetwork* KorlixHybridNetwork_create(VamorEnv* env, node_ptr event_var_name) {
  return new KorlixHybridNetwork(env, event_var_name);
}
KorlixDiscreteNetwork* KorlixDiscreteNetwork_create(VamorEnv* env, node_ptr event_var_name) {
  return new KorlixDiscreteNetwork(env, event_var_name);
}
KorlixSyncNetwork* KorlixSyncNetwork_create(VamorEnv* env) { return new KorlixSyncNetwork(env); }
void KorlixHybridNetwork_destroy(KorlixHybridNetwork* network) { Object_destroy(network); }
void KorlixDiscreteNetwork_destroy(KorlixDiscreteNetwork* network) { Object_destroy(network); }
void KorlixSyncNetwork_destroy(KorlixSyncNetwork* network) { Object_destroy(network); }

/* ------------------------------------------------------------ constraints */

void KorlixNetworkAsync_add_sync_constraint(KorlixNetworkAsync* network, node_ptr constraint, bool update) {
  Olist_append(network->syncs, constraint);
  network->events_up_to_date = false;
  // A caller with many constraints can pass false and update once afterwards. Until then the event
  // queries answer from the old relation.
  if (update) kor_lix_network_async_update_events(network);
}

void kor_lix_network_async_update_events(KorlixNetworkAsync* network) {
  // Makes repeated calls cheap, so code that needs a current relation can simply call this first.
  if (network->events_up_to_date) return;
  // the names go also when the links are refused
  std::unique_ptr<Olist, decltype(&Olist_destroy)> names(named_process_names(network), &Olist_destroy);
  KorlixEvents_update(network->events, network->syncs, names.get());
  // Set after the update has succeeded: if the links are refused, the relation stays marked stale
  // and the next call tries again.
  network->events_up_to_date = true;
}

KorlixEvents* KorlixNetworkAsync_get_events(KorlixNetworkAsync* network) { return network->events; }

OlistIter KorlixNetworkAsync_sync_iter_first(KorlixNetworkAsync* network, int) {
  return Olist_first_iter(network->syncs);
}

node_ptr KorlixNetworkAsync_get_event_var_name(KorlixNetworkAsync* network) { return network->event_var_name; }

node_ptr KorlixNetworkAsync_get_process_event_var(KorlixNetworkAsync* network, node_ptr process) {
  // Puts the event variable into the context of the process: for process p and event variable ev
  // the result is p.ev.
  return Compile_ConcatContexts(network->environment(), process, network->event_var_name);
}

Set_t KorlixNetworkAsync_get_event_vars(KorlixNetworkAsync* network) {
  // The caller releases this set. The filter 1 below leaves out the main process, so it
  // contributes no event variable.
  Set_t result = Set_make_empty();
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it))
    result = Set_add_member(result, KorlixNetworkAsync_get_process_event_var(network, KorlixNetworkIter_get_process(&it)->name));
  return result;
}

node_ptr KorlixNetworkAsync_get_partner_event(KorlixNetworkAsync* network, node_ptr p, node_ptr e, node_ptr q) {
  // The result is null when q has no event linked to e of p. Like the other queries on the
  // relation, this does not update it first.
  return KorlixEvents_get_partner_event(network->events, p, e, q);
}

// The arguments are reordered for the relation, which takes each process together with its own
// time argument. No partner event is named, hence the null.
node_ptr KorlixNetworkAsync_get_link_condition(KorlixNetworkAsync* network, node_ptr p1, node_ptr e, node_ptr p2,
                                               int t1, int t2) {
  return KorlixEvents_get_link_condition(network->events, p1, e, t1, p2, nullptr, t2);
}

Set_t KorlixNetworkAsync_get_untimed_partners(KorlixNetworkAsync* network, node_ptr p) {
  return KorlixEvents_get_untimed_partners(network->events, p);
}

Set_t KorlixNetworkAsync_get_untimed_partner_processes(KorlixNetworkAsync* network, node_ptr p) {
  Set_t names = KorlixEvents_get_untimed_partners(network->events, p);
  Set_t result = Set_make_empty();
  // A name without a process in this network is dropped. The members of the result are process
  // pointers cast to nodes: cast them back, and never read them as expressions.
  for (Set_Iterator_t i = Set_get_first(names); !Set_iter_is_end(i); i = Set_iter_next(i))
    if (KorlixNetworkProcess* q = network->get_process(Set_iter_get_member(i)))
      result = Set_add_member(result, reinterpret_cast<node_ptr>(q));
  Set_release(names);
  return result;
}

Set_t KorlixNetworkAsync_get_process_events(KorlixNetworkAsync* network, KorlixNetworkProcess* process) {
  VamorEnv* env = network->environment();
  SymbTable* st = symb_table(env);
  node_ptr var = KorlixNetworkAsync_get_process_event_var(network, process->name);
  Set_t result = Set_make_empty();
  // There are two ways to give the events. A variable of type {stutter, a, b} yields its three
  // values; a define yields its flattened body as the single event. If the symbol is neither, the
  // process has no events and the set is empty.
  if (SymbTable_is_symbol_var(st, var)) {
    for (node_ptr l = SymbType_get_enum_type_values(SymbTable_get_var_type(st, var)); l != nullptr; l = cdr(l))
      result = Set_add_member(result, car(l));
  } else if (SymbTable_is_symbol_define(st, var)) {
    result = Set_add_member(result, SymbTable_get_define_flatten_body(st, var));
  }
  return result;
}

Set_t KorlixNetworkAsync_get_local_events(KorlixNetworkAsync* network, KorlixNetworkProcess* process) {
  // Starts from all events and keeps those without a synchronisation: from {stutter, a, b} with a
  // synchronised, {stutter, b} remains. The relation must be current, or newly synchronised events
  // still count as local.
  Set_t all = KorlixNetworkAsync_get_process_events(network, process);
  Set_t result = Set_make_empty();
  for (Set_Iterator_t i = Set_get_first(all); !Set_iter_is_end(i); i = Set_iter_next(i))
    if (!KorlixEvents_is_event_synced(network->events, process->name, Set_iter_get_member(i)))
      result = Set_add_member(result, Set_iter_get_member(i));
  Set_release(all);
  return result;
}

/* ------------------------------------------------------------ transitions */

node_ptr KorlixNetworkAsync_get_event_transition(KorlixNetworkAsync* network, KorlixDiscreteProcess* process,
                                                 node_ptr e) {
  // This equation also serves as the key under which the process remembers the inlined transition.
  node_ptr eq = kor_lix_utils_make_equal(network->environment(), process->name, network->event_var_name, e);
  return KorlixDiscreteProcess_inline_transition(process, eq);
}

node_ptr KorlixDiscreteNetwork_events_transition(KorlixDiscreteNetwork* network, KorlixDiscreteProcess* process,
                                                 Set_t events) {
  VamorEnv* env = network->environment();
  ExprMgr* em = expr_mgr(env);
  // False is the neutral start of a disjunction. With an empty set it stays false, so the result
  // describes no step at all.
  node_ptr d = ExprMgr_false(em);
  for (Set_Iterator_t i = Set_get_first(events); !Set_iter_is_end(i); i = Set_iter_next(i))
    d = ExprMgr_or(em, d, kor_lix_utils_make_equal(env, process->name, network->event_var_name, Set_iter_get_member(i)));
  return KorlixDiscreteProcess_inline_transition(process, d);
}

node_ptr KorlixDiscreteNetwork_local_transition(KorlixDiscreteNetwork* network, KorlixDiscreteProcess* process) {
  Set_t local = KorlixNetworkAsync_get_local_events(network, process);
  node_ptr result = KorlixDiscreteNetwork_events_transition(network, process, local);
  // The set was needed just to build the disjunction, and the resulting transition does not refer
  // to it.
  Set_release(local);
  return result;
}

/* ------------------------------------------------------------ partitions */

Olist* KorlixDiscreteNetwork_get_disj_events(KorlixDiscreteNetwork* network) {
  // Splits the steps of the network into partitions, each a list of pairs of a process name and
  // its event equation. Example: p has event a linked to event b of q, and q also has a local
  // event c. Visiting p gives one partition with p.ev = a and q.ev = b; visiting q skips b and
  // adds a second one with q.ev = c. The caller owns the list, the partitions and the pairs.
  VamorEnv* env = network->environment();
  // The partner and locality queries below read the relation as it stands, so it must be brought
  // up to date first.
  kor_lix_network_async_update_events(network);
  Olist* result = Olist_create();
  // Holds the equations of partners already placed in a partition, so that a link is not listed
  // again from its other side.
  Set_t handled = Set_make_empty();
  node_ptr stutter = node_env_find_atom(env, "stutter");
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    KorlixNetworkProcess* p = KorlixNetworkIter_get_process(&it);
    Set_t events = KorlixNetworkAsync_get_process_events(network, p);
    Set_t local = KorlixNetworkAsync_get_local_events(network, p);
    for (Set_Iterator_t e = Set_get_first(events); !Set_iter_is_end(e); e = Set_iter_next(e)) {
      node_ptr event = Set_iter_get_member(e);
      // Stuttering gets no partition of its own.
      if (event == stutter) continue;
      node_ptr own = kor_lix_utils_make_equal(env, p->name, network->event_var_name, event);
      if (Set_is_member(handled, own)) continue;
      Olist* choices = Olist_create();
      // The process itself comes first, followed by its partners in network order.
      Olist_append(choices, Pair_create(p->name, event));
      bool weak = false;
      // A local event has no partners, so the pass over the other processes is spared and its
      // partition has one member.
      if (!Set_is_member(local, event)) {
        KorlixNetworkIter q_it;
        for (KorlixNetworkIter_init(&q_it, network, 1); !KorlixNetworkIter_is_end(&q_it); KorlixNetworkIter_next(&q_it)) {
          KorlixNetworkProcess* q = KorlixNetworkIter_get_process(&q_it);
          node_ptr f = KorlixEvents_get_partner_event(network->events, p->name, event, q->name);
          // Skips processes without a linked event, and the process itself, which is already the
          // first choice.
          if (f == nullptr || q == p) continue;
          // One weak link is enough to send the whole group through the weak treatment below.
          if (KorlixEvents_is_weak(network->events, p->name, event, q->name)) weak = true;
          handled = Set_add_member(handled, kor_lix_utils_make_equal(env, q->name, network->event_var_name, f));
          Olist_append(choices, Pair_create(q->name, f));
        }
      }
      if (weak) {
        // With a weak link the group does not give a single fixed partition, so the relation works
        // out the combinations. Their partitions are moved to the result, after which the emptied
        // list is destroyed.
        Olist* parts = KorlixEvents_combine_partitions(network->events, choices);
        Olist_move_all(parts, result);
        Olist_destroy(parts);
      } else {
        // With no weak link all choices happen together and form exactly one partition.
        Olist* partition = Olist_create();
        for (OlistIter c = Olist_first_iter(choices); !OlistIter_is_end(c); c = OlistIter_next(c)) {
          auto* choice = static_cast<Pair*>(OlistIter_element(c));
          auto* r = static_cast<node_ptr>(Pair_get_first(choice));
          KorlixNetworkProcess* rp = network->get_process(r);
          // The name node held by the process is preferred for the equation; the name from the
          // pair serves when the lookup finds no process.
          Olist_append(partition, Pair_create(r, kor_lix_utils_make_equal(env, rp != nullptr ? rp->name : r,
                                                                          network->event_var_name,
                                                                          static_cast<node_ptr>(Pair_get_second(choice)))));
        }
        Olist_append(result, partition);
      }
      // The choices were working data: the partition built above has pairs of its own, so these
      // are freed on both paths.
      for (OlistIter c = Olist_first_iter(choices); !OlistIter_is_end(c); c = OlistIter_next(c))
        Pair_destroy(static_cast<Pair*>(OlistIter_element(c)));
      Olist_destroy(choices);
    }
    Set_release(events);
    Set_release(local);
  }
  Set_release(handled);
  return result;
}
