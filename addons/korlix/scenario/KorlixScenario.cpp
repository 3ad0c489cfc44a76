// The MS, MSC and ESMC records and their printers.
#include "addons/korlix/scenario/KorlixScenario.h"

#include <algorithm>
#include <set>

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"
#include "core/node/NodePkg.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/utils/VamorEnv.h"

namespace {

// Stores scenarios as three nested records and prints them back as text. An MS is filled by
// MS_add_step and closed by MS_add_last_invariant, an ESMC by ESMC_add_msc and
// ESMC_add_last_condition; the printers read the closing entry, so a record must be complete
// before it is printed. Lookups in an MSC compare process keys by address, hence they need the
// shared node that MSC_process_key returns. Destroying an MSC or an ESMC also destroys the MSs
// below it, while expression nodes are left alone.
const int INITIAL_CAPACITY = 10;

array_t* new_node_array() { return array_alloc(node_ptr, INITIAL_CAPACITY); }

/* Stores at entry i, growing the array to i + 1 entries when needed. */
void store(array_t* a, int i, node_ptr value) { array_insert(node_ptr, a, i, value); }

void print(MasterPrinter* printer, FILE* out, node_ptr n) { MasterPrinter_print_node(printer, out, n); }

}  // namespace

/* ------------------------------------------------------------------- MS */

MS::MS(VamorEnv* env, node_ptr name_, node_ptr process_)
    : EnvObject(env),
      name(name_),
      process(process_),
      events(new_node_array()),
      event_conditions(new_node_array()),
      next_event_conditions(new_node_array()),
      invariants(new_node_array()) {}

MS::~MS() {
  num_events = 0;
  array_free(events);
  array_free(event_conditions);
  array_free(next_event_conditions);
  array_free(invariants);
}

// Name and process are stored in normalised form, while the events and conditions added later are
// kept as given.
MS* MS_create(VamorEnv* env, node_ptr name, node_ptr process) {
  auto* normalizer = static_cast<MasterNormalizer_ptr>(VamorEnv_get_value(env, ENV_NODE_NORMALIZER));
  return new MS(env, MasterNormalizer_normalize_node(normalizer, name),
                MasterNormalizer_normalize_node(normalizer, process));
}

void MS_destroy(MS* self) { Object_destroy(self); }
node_ptr MS_get_name(const MS* self) { return self->name; }
node_ptr MS_get_process(const MS* self) { return self->process; }
int MS_get_num_events(const MS* self) { return self->num_events; }
node_ptr MS_get_event(const MS* self, int i) { return array_fetch(node_ptr, self->events, i); }
node_ptr MS_get_event_condition(const MS* self, int i) { return array_fetch(node_ptr, self->event_conditions, i); }
node_ptr MS_get_next_event_condition(const MS* self, int i) {
  return array_fetch(node_ptr, self->next_event_conditions, i);
}
// Unlike in the other getters, i may equal the number of events: that entry is the invariant of
// the final local path.
node_ptr MS_get_invariant(const MS* self, int i) { return array_fetch(node_ptr, self->invariants, i); }
void MS_set_event_condition(MS* self, node_ptr expr, int i) { store(self->event_conditions, i, expr); }
void MS_set_next_event_condition(MS* self, node_ptr expr, int i) { store(self->next_event_conditions, i, expr); }
void MS_set_invariant(MS* self, node_ptr expr, int i) { store(self->invariants, i, expr); }

// Writes the four arrays at one shared index, which keeps them aligned: after two steps entries 0
// and 1 are filled in each and the count is 2.
void MS_add_step(MS* self, node_ptr invariant, node_ptr event, node_ptr event_condition,
                 node_ptr next_event_condition) {
  const int i = self->num_events++;
  store(self->invariants, i, invariant);
  store(self->events, i, event);
  store(self->event_conditions, i, event_condition);
  store(self->next_event_conditions, i, next_event_condition);
}

// Leaves the event count alone: after two steps the invariant goes to entry 2, and a further
// MS_add_step would overwrite it there.
void MS_add_last_invariant(MS* self, node_ptr invariant) { store(self->invariants, self->num_events, invariant); }

void MS_print(const MS* self, MasterPrinter* printer, FILE* out) {
  std::fputs("MS NAME ", out);
  print(printer, out, self->name);
  std::fputs("{\n", out);
  for (int i = 0; i < self->num_events; ++i) {
    std::fputs("\tINVAR ", out);
    print(printer, out, MS_get_invariant(self, i));
    std::fputs(";\n\t{EVENT := ", out);
    print(printer, out, MS_get_event(self, i));
    std::fputs(";\n\tEVENT_CONDITION ", out);
    print(printer, out, MS_get_event_condition(self, i));
    std::fputs("};\n\tNEXT_EVENT_CONDITION ", out);
    print(printer, out, MS_get_next_event_condition(self, i));
    std::fputs(";\n", out);
  }
  std::fputs("\tINVAR ", out);
  print(printer, out, MS_get_invariant(self, self->num_events));
  std::fputs("\n} IN ", out);
  print(printer, out, self->process);
  std::fputs(";\n", out);
}

/* ------------------------------------------------------------------ MSC */

MSC* MSC_create(NodeMgr* node_mgr, node_ptr name) { return new MSC{node_mgr, name, {}, {}}; }

// Takes the MSs along, so it suits an MSC that shares none of them; ESMC_destroy empties the table
// first for that reason.
void MSC_destroy(MSC* self) {
  if (self == nullptr) return;
  for (auto& [key, ms] : self->ms_by_process) MS_destroy(ms);
  delete self;
}

node_ptr MSC_get_name(const MSC* self) { return self->name; }

node_ptr MSC_process_key(const MSC* self, node_ptr process_name) {
  return NodeMgr_find_node(self->node_mgr, DOT, nullptr, process_name);
}

// Takes the plain process name and builds the key itself, whereas MSC_get_ms expects the finished
// key. A replaced MS is not freed here, and the new one inherits its place in the order.
void MSC_add_ms(MSC* self, MS* ms, node_ptr process_name) {
  node_ptr key = MSC_process_key(self, process_name);
  for (auto& entry : self->ms_by_process) {
    if (entry.first == key) {
      // the later MS replaces the earlier one (the resolver frees MSs that
      // no MSC keeps)
      entry.second = ms;
      return;
    }
  }
  self->ms_by_process.emplace_back(key, ms);
}

// Returns null for a process without an MS; the event grouping and the search skip such processes.
MS* MSC_get_ms(const MSC* self, node_ptr process_key) {
  for (const auto& [key, ms] : self->ms_by_process)
    if (key == process_key) return ms;
  return nullptr;
}

node_ptr MSC_get_process(const MSC* self, const MS* ms) { return MSC_lookup_process(self, ms); }

// Searches by the address of the MS and ignores its own process field. The result is a key fit for
// MSC_get_ms, or null for an MS that is not in the table.
node_ptr MSC_lookup_process(const MSC* self, const MS* ms) {
  for (const auto& [key, m] : self->ms_by_process)
    if (m == ms) return key;
  return nullptr;
}

Olist* MSC_get_ms_list(const MSC* self) {
  Olist* list = Olist_create();
  for (const auto& entry : self->ms_by_process) Olist_append(list, entry.second);
  return list;
}

int MSC_get_max_events(const MSC* self) {
  int best = 0;
  for (const auto& entry : self->ms_by_process) best = std::max(best, entry.second->num_events);
  return best;
}

void MSC_set_abstraction(MSC* self, MS* ms, node_ptr abstraction) {
  for (auto& entry : self->abstraction_by_ms) {
    if (entry.first == ms) {
      entry.second = abstraction;
      return;
    }
  }
  self->abstraction_by_ms.emplace_back(ms, abstraction);
}

// Null also serves as the empty list, so a caller can walk the result without a separate test.
node_ptr MSC_get_abstraction(const MSC* self, const MS* ms) {
  for (const auto& [m, list] : self->abstraction_by_ms)
    if (m == ms) return list;
  return nullptr;
}

void MSC_print(const MSC* self, MasterPrinter* printer, FILE* out) {
  std::fputs("MSC NAME ", out);
  print(printer, out, self->name);
  std::fputs(" { ", out);
  bool first = true;
  for (const auto& entry : self->ms_by_process) {
    if (!first) std::fputs("&& ", out);
    first = false;
    print(printer, out, entry.second->name);
  }
  std::fputs(" };\n", out);
  for (const auto& entry : self->ms_by_process) MS_print(entry.second, printer, out);
}

void MSC_check_names(const MSC* self, KorlixNetworkAsync* network) {
  VamorEnv* env = network->environment();
  for (const auto& [key, ms] : self->ms_by_process) {
    KorlixNetworkProcess* process = network->get_process(key);
    if (process == nullptr)
      korlix_scenario::refuse(env, ms->line, "The MS %N belongs to the unknown process %N", MS_get_name(ms),
                              MS_get_process(ms));
    Set_t events = KorlixNetworkAsync_get_process_events(network, process);
    for (int i = 0; i < MS_get_num_events(ms); ++i) {
      if (Set_is_member(events, MS_get_event(ms, i))) continue;
      // Released before the refusal, because refuse does not come back and the release after the
      // loop would not be reached.
      Set_release(events);
      korlix_scenario::refuse(env, ms->line, "The event %N of the MS %N is not an event of the process %N",
                              MS_get_event(ms, i), MS_get_name(ms), MS_get_process(ms));
    }
    Set_release(events);
  }
}

/* ----------------------------------------------------------------- ESMC */

ESMC* ESMC_create(node_ptr name) {
  auto* self = new ESMC;
  self->name = name;
  self->mscs = array_alloc(MSC*, INITIAL_CAPACITY);
  self->conditions = new_node_array();
  return self;
}

void ESMC_destroy(ESMC* self) {
  if (self == nullptr) return;
  // Two MSCs may name the same MS: each MS goes once.
  std::set<MS*> owned;
  std::set<MSC*> seen;  // and so may one MSC be named twice
  for (int i = 0; i < self->num_mscs; ++i) {
    MSC* msc = array_fetch(MSC*, self->mscs, i);
    // The pointer is merely compared here; on a second occurrence the MSC is already destroyed and
    // must not be read.
    if (!seen.insert(msc).second) continue;
    for (auto& entry : msc->ms_by_process) owned.insert(entry.second);
    // With its table empty, MSC_destroy frees the MSC alone and leaves the MSs to the single pass
    // over the collected set below.
    msc->ms_by_process.clear();
    MSC_destroy(msc);
  }
  for (MS* ms : owned) MS_destroy(ms);
  array_free(self->mscs);
  array_free(self->conditions);
  delete self;
}

node_ptr ESMC_get_name(const ESMC* self) { return self->name; }
int ESMC_get_num_mscs(const ESMC* self) { return self->num_mscs; }
MSC* ESMC_get_msc(const ESMC* self, int i) { return array_fetch(MSC*, self->mscs, i); }
// Condition i stands before MSC i; the index num_mscs is valid too and gives the condition after
// the last MSC.
node_ptr ESMC_get_condition(const ESMC* self, int i) { return array_fetch(node_ptr, self->conditions, i); }

// Both entries go in at the old count, which rises last, so that a condition and its MSC share an
// index.
void ESMC_add_msc(ESMC* self, node_ptr condition, MSC* msc) {
  store(self->conditions, self->num_mscs, condition);
  array_insert(MSC*, self->mscs, self->num_mscs, msc);
  ++self->num_mscs;
}

void ESMC_add_last_condition(ESMC* self, node_ptr condition) { store(self->conditions, self->num_mscs, condition); }

// Two MSCs A and B print as c0;A;c1;B;c2 between the braces, followed by both in full. The closing
// condition is read even when there is no MSC, so it must have been set.
void ESMC_print(const ESMC* self, MasterPrinter* printer, FILE* out) {
  std::fputs("ESMC NAME ", out);
  print(printer, out, self->name);
  std::fputs("{", out);
  for (int i = 0; i < self->num_mscs; ++i) {
    print(printer, out, ESMC_get_condition(self, i));
    std::fputs(";", out);
    print(printer, out, ESMC_get_msc(self, i)->name);
    std::fputs(";", out);
  }
  print(printer, out, ESMC_get_condition(self, self->num_mscs));
  std::fputs("};\n", out);
  for (int i = 0; i < self->num_mscs; ++i) MSC_print(ESMC_get_msc(self, i), printer, out);
}
