// The scenario model: an MS is the sequence of events one process performs,
// each guarded by an event condition and a next-event condition, with an
// invariant on the local path before every event and after the last; an
// MSC joins at most one MS per process; an ESMC is a sequence of MSCs
// separated by conditions. KorlixScenario_resolve turns a parsed scenario
// file into one ESMC against a network, checking every name it uses.
#pragma once

#include <cstdio>
#include <utility>
#include <vector>

#include "core/node/node.h"
#include "core/utils/Olist.h"
#include "core/utils/array.h"
#include "core/utils/object.h"

class VamorEnv;
class KorlixNetwork;
class KorlixNetworkAsync;
class MasterPrinter;

class MS : public EnvObject {
 public:
  MS(VamorEnv* env, node_ptr name, node_ptr process);
  node_ptr name;
  node_ptr process;
  int num_events = 0;
  ~MS() override;
  array_t* events;
  array_t* event_conditions;
  array_t* next_event_conditions;
  array_t* invariants;  // num_events + 1 entries when complete
  int line = 0;         // of its definition in the scenario file (0: none)
};

MS* MS_create(VamorEnv* env, node_ptr name, node_ptr process);
void MS_destroy(MS* self);
node_ptr MS_get_name(const MS* self);
node_ptr MS_get_process(const MS* self);
int MS_get_num_events(const MS* self);
node_ptr MS_get_event(const MS* self, int i);
node_ptr MS_get_event_condition(const MS* self, int i);
node_ptr MS_get_next_event_condition(const MS* self, int i);
node_ptr MS_get_invariant(const MS* self, int i);
void MS_set_event_condition(MS* self, node_ptr expr, int i);
void MS_set_next_event_condition(MS* self, node_ptr expr, int i);
void MS_set_invariant(MS* self, node_ptr expr, int i);
void MS_add_step(MS* self, node_ptr invariant, node_ptr event, node_ptr event_condition,
                 node_ptr next_event_condition);
void MS_add_last_invariant(MS* self, node_ptr invariant);
void MS_print(const MS* self, MasterPrinter* printer, FILE* out);

/* The tables are kept in insertion order (not hashed by address), so every
   walk over the MSs of an MSC is the same from run to run. */
struct MSC {
  NodeMgr* node_mgr;
  node_ptr name;
  std::vector<std::pair<node_ptr, MS*>> ms_by_process;  // process key, MS
  std::vector<std::pair<MS*, node_ptr>> abstraction_by_ms;
  int line = 0;  // of its definition in the scenario file (0: none)
};

MSC* MSC_create(NodeMgr* node_mgr, node_ptr name);
void MSC_destroy(MSC* self);
node_ptr MSC_get_name(const MSC* self);
/* The process key of a process name: the shared DOT(nil, name). */
node_ptr MSC_process_key(const MSC* self, node_ptr process_name);
void MSC_add_ms(MSC* self, MS* ms, node_ptr process_name);
MS* MSC_get_ms(const MSC* self, node_ptr process_key);
node_ptr MSC_get_process(const MSC* self, const MS* ms);
node_ptr MSC_lookup_process(const MSC* self, const MS* ms);
/* A new list of the MSs (the caller destroys it). */
Olist* MSC_get_ms_list(const MSC* self);
int MSC_get_max_events(const MSC* self);
void MSC_set_abstraction(MSC* self, MS* ms, node_ptr abstraction);
node_ptr MSC_get_abstraction(const MSC* self, const MS* ms);
void MSC_print(const MSC* self, MasterPrinter* printer, FILE* out);
/* Refuses the scenario, at the MS's line, when an MS of the MSC names a
   process the network does not have or an event its process does not
   have (a check against it would give a verdict on a scenario that means
   nothing). */
void MSC_check_names(const MSC* self, KorlixNetworkAsync* network);

struct ESMC {
  node_ptr name;
  int num_mscs = 0;
  array_t* mscs;
  array_t* conditions;
};

ESMC* ESMC_create(node_ptr name);
void ESMC_destroy(ESMC* self);
node_ptr ESMC_get_name(const ESMC* self);
int ESMC_get_num_mscs(const ESMC* self);
MSC* ESMC_get_msc(const ESMC* self, int i);
node_ptr ESMC_get_condition(const ESMC* self, int i);
void ESMC_add_msc(ESMC* self, node_ptr condition, MSC* msc);
void ESMC_add_last_condition(ESMC* self, node_ptr condition);
void ESMC_print(const ESMC* self, MasterPrinter* printer, FILE* out);

/* A new ESMC (owned by the caller) from the definitions of a scenario file.
   With `flatten`, expressions are flattened in the context of their MS's
   process. Undeclared names end the command through the error manager. */
ESMC* KorlixScenario_resolve(node_ptr definitions, KorlixNetwork* network, bool flatten);

/* Owns an ESMC for a scope (the error paths of the commands). */
struct EsmcGuard {
  ESMC* esmc = nullptr;
  ~EsmcGuard() {
    if (esmc != nullptr) ESMC_destroy(esmc);
  }
};
