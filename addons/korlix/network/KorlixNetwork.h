// Networks of processes: one unnamed main process for the contents of
// "main" and one named process per instance declared in "main". Hybrid
// processes own a symbolic hybrid automaton, discrete processes an
// expression state machine. Asynchronous networks add the synchronisation
// constraints (SYNC, WEAK) with their synchronisation structure and answer
// the event queries of the translations.
#pragma once

#include "addons/korlix/KorlixSymbolicHA.h"
#include "core/node/Set.h"
#include "core/node/node.h"
#include "core/utils/OAHash.h"
#include "core/utils/Olist.h"
#include "core/utils/assoc.h"
#include "core/utils/object.h"

class KorlixEvents;
class SexpFsm;
class FlatHierarchy;

/* ------------------------------------------------------------ processes */

class KorlixNetworkProcess : public EnvObject {
 public:
  KorlixNetworkProcess(VamorEnv* env, node_ptr name, Set_t vars);
  ~KorlixNetworkProcess() override;
  /* Pure: neither process kind defines it. */
  virtual Set_t get_used_vars();

  node_ptr name;  // null for the unnamed main process
  Set_t vars;     // frozen copy
  Set_t vars2;    // unused
};

class KorlixHybridProcess : public KorlixNetworkProcess {
 public:
  KorlixHybridProcess(VamorEnv* env, node_ptr name, Set_t vars);
  ~KorlixHybridProcess() override;
  // The automaton lives in the process (a network holds a million of them:
  // one block each, not two).
  KorlixSymbolicHA automaton;
};

class KorlixDiscreteProcess : public KorlixNetworkProcess {
 public:
  KorlixDiscreteProcess(VamorEnv* env, node_ptr name, Set_t vars);
  ~KorlixDiscreteProcess() override;
  SexpFsm* fsm = nullptr;
  hash_ptr transition_memo;
};

node_ptr KorlixNetworkProcess_get_name(KorlixNetworkProcess* process);
Set_t KorlixNetworkProcess_get_vars(KorlixNetworkProcess* process);
void KorlixNetworkProcess_destroy(KorlixNetworkProcess* process);

KorlixHybridProcess* KorlixHybridProcess_create(VamorEnv* env, node_ptr name, Set_t vars);
KorlixSymbolicHA* KorlixHybridProcess_get_automaton(KorlixHybridProcess* process);
/* A new set of the process's variables of the continuous type. */
Set_t KorlixHybridProcess_get_continuous_vars(KorlixHybridProcess* process);

KorlixDiscreteProcess* KorlixDiscreteProcess_create(VamorEnv* env, node_ptr name, Set_t vars);
SexpFsm* KorlixDiscreteProcess_get_sexp_fsm(KorlixDiscreteProcess* process);
void KorlixDiscreteProcess_build_sexp_fsm(KorlixDiscreteProcess* process, FlatHierarchy* hierarchy, Set_t vars);
/* e & TRANS & INVAR & next(INVAR) of the machine, inlined; memoised per e. */
node_ptr KorlixDiscreteProcess_inline_transition(KorlixDiscreteProcess* process, node_ptr e);

/* ------------------------------------------------------------- networks */

class KorlixNetwork : public EnvObject {
 public:
  explicit KorlixNetwork(VamorEnv* env);
  ~KorlixNetwork() override;
  virtual KorlixNetworkProcess* get_process(node_ptr name);
  virtual void add_process(KorlixNetworkProcess* process);
  /* Pure: an internal error unless a concrete network defines it. */
  virtual bool has_shared_behaviors();

  Olist* processes;
  OAHash* table;  // process name key -> process
};

class KorlixNetworkAsync : public KorlixNetwork {
 public:
  KorlixNetworkAsync(VamorEnv* env, node_ptr event_var_name);
  ~KorlixNetworkAsync() override;
  void add_process(KorlixNetworkProcess* process) override;

  node_ptr event_var_name;
  KorlixEvents* events;
  bool events_up_to_date = true;
  Olist* syncs;
};

class KorlixHybridNetwork : public KorlixNetworkAsync {
 public:
  using KorlixNetworkAsync::KorlixNetworkAsync;
  bool has_shared_behaviors() override;
};

class KorlixDiscreteNetwork : public KorlixNetworkAsync {
 public:
  using KorlixNetworkAsync::KorlixNetworkAsync;
  bool has_shared_behaviors() override;
};

class KorlixSyncNetwork : public KorlixNetwork {
 public:
  using KorlixNetwork::KorlixNetwork;
};

KorlixNetworkProcess* KorlixNetwork_get_process(KorlixNetwork* network, node_ptr name);
void KorlixNetwork_add_process(KorlixNetwork* network, KorlixNetworkProcess* process);
bool KorlixNetwork_has_shared_behaviors(KorlixNetwork* network);
int KorlixNetwork_get_process_count(KorlixNetwork* network);
int KorlixNetwork_count_named_processes(KorlixNetwork* network);

/* Filters: 1 the named processes, 2 the unnamed main process, 3 all. */
struct KorlixNetworkIter {
  KorlixNetwork* network;
  int filter;
  OlistIter position;
};
void KorlixNetworkIter_init(KorlixNetworkIter* iter, KorlixNetwork* network, int filter);
bool KorlixNetworkIter_is_end(const KorlixNetworkIter* iter);
void KorlixNetworkIter_next(KorlixNetworkIter* iter);
KorlixNetworkProcess* KorlixNetworkIter_get_process(const KorlixNetworkIter* iter);
KorlixNetworkProcess* KorlixNetworkIter_element(KorlixNetworkIter iter);

KorlixHybridNetwork* KorlixHybridNetwork_create(VamorEnv* env, node_ptr event_var_name);
KorlixDiscreteNetwork* KorlixDiscreteNetwork_create(VamorEnv* env, node_ptr event_var_name);
KorlixSyncNetwork* KorlixSyncNetwork_create(VamorEnv* env);
void KorlixHybridNetwork_destroy(KorlixHybridNetwork* network);
void KorlixDiscreteNetwork_destroy(KorlixDiscreteNetwork* network);
void KorlixSyncNetwork_destroy(KorlixSyncNetwork* network);

void KorlixNetworkAsync_add_sync_constraint(KorlixNetworkAsync* network, node_ptr constraint, bool update);
void kor_lix_network_async_update_events(KorlixNetworkAsync* network);
KorlixEvents* KorlixNetworkAsync_get_events(KorlixNetworkAsync* network);
/* Iterator over the constraints in insertion order (selector 3: all). */
OlistIter KorlixNetworkAsync_sync_iter_first(KorlixNetworkAsync* network, int selector);

node_ptr KorlixNetworkAsync_get_event_var_name(KorlixNetworkAsync* network);
node_ptr KorlixNetworkAsync_get_process_event_var(KorlixNetworkAsync* network, node_ptr process);
Set_t KorlixNetworkAsync_get_event_vars(KorlixNetworkAsync* network);
node_ptr KorlixNetworkAsync_get_partner_event(KorlixNetworkAsync* network, node_ptr p, node_ptr e, node_ptr q);
node_ptr KorlixNetworkAsync_get_link_condition(KorlixNetworkAsync* network, node_ptr p1, node_ptr e, node_ptr p2,
                                               int t1, int t2);
Set_t KorlixNetworkAsync_get_untimed_partners(KorlixNetworkAsync* network, node_ptr p);
Set_t KorlixNetworkAsync_get_untimed_partner_processes(KorlixNetworkAsync* network, node_ptr p);
Set_t KorlixNetworkAsync_get_process_events(KorlixNetworkAsync* network, KorlixNetworkProcess* process);
Set_t KorlixNetworkAsync_get_local_events(KorlixNetworkAsync* network, KorlixNetworkProcess* process);

node_ptr KorlixNetworkAsync_get_event_transition(KorlixNetworkAsync* network, KorlixDiscreteProcess* process,
                                                 node_ptr e);
node_ptr KorlixDiscreteNetwork_events_transition(KorlixDiscreteNetwork* network, KorlixDiscreteProcess* process,
                                                 Set_t events);
node_ptr KorlixDiscreteNetwork_local_transition(KorlixDiscreteNetwork* network, KorlixDiscreteProcess* process);

/* A new Olist of partitions, each an Olist of Pairs (process name,
   condition); the caller frees it (kor_lix_utils_free_pair_lists and
   Olist_destroy). */
Olist* KorlixDiscreteNetwork_get_disj_events(KorlixDiscreteNetwork* network);
