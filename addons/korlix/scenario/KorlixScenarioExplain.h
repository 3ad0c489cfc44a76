// Explanations of unreachable scenarios. Before the inductive search every
// constraint of the MSC (local-path invariant, event condition, next-event
// condition) is guarded by a fresh Boolean flag f: the constraint c becomes
// f & (f -> c), so that f occurs in every formula that carries c. After an
// unsatisfiable final call, the unsat core is sorted into the formulas of
// flagged constraints, the equalities of two processes' local clocks (the
// synchronisations) and the rest; the explanation prints the first two and
// then interpolants that separate the processes, the synchronisations and
// the MSC constraints of the core.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/node/Set.h"
#include "core/node/node.h"

class BddEnc;
class DrevEnc;
class KorlixDiscreteNetwork;
class SymbLayer;
class SymbTable;
class VamorEnv;
struct MSC;
struct KorlixPoGroups;
struct KorlixSegmentTimes;
struct KorlixScenarioBMC;

/* Flag categories: 0 local-path invariant, 1 event condition, 2 next-event
   condition. */
struct KorlixScenarioFlags {
  VamorEnv* env;
  /* per process key, per category, one flag (or null) per index */
  std::map<node_ptr, std::vector<node_ptr>> lp, evt, next_evt;
  Set_t all;
  std::string layer;  // the flag layer
};

KorlixScenarioFlags* KorlixScenarioFlags_create(VamorEnv* env, MSC* msc);
void KorlixScenarioFlags_set(KorlixScenarioFlags* self, node_ptr key, int i, int category, node_ptr flag);
node_ptr KorlixScenarioFlags_get(const KorlixScenarioFlags* self, node_ptr key, int i, int category);
Set_t KorlixScenarioFlags_get_all(const KorlixScenarioFlags* self);
void KorlixScenarioFlags_destroy(KorlixScenarioFlags* self);

node_ptr kor_lix_scenario_bmc_declare_flag(SymbTable* st, SymbLayer* layer, int category, node_ptr key, int i);
/* Guards every constraint of the MSC that is not TRUE with a flag of a new
   layer, committed to the checker's encoders. */
KorlixScenarioFlags* kor_lix_scenario_bmc_guard_constraints(KorlixScenarioBMC* checker, MSC* msc);
/* Removes the layer from the checker's encoder, its BDD encoder and its
   Boolean encoder (where committed), then from the symbol table. */
void kor_lix_scenario_bmc_remove_layer(KorlixScenarioBMC* checker, const char* layer);

struct KorlixScenarioSyncRecord {
  node_ptr p;
  int i;
  node_ptr q;
  int j;
  node_ptr constraint;  // the network's synchronisation condition at the two times
};
struct KorlixScenarioConstraintRecord {
  node_ptr key;
  int index;
  int category;
  node_ptr formula;  // the core formulas that carry the flag
};

struct KorlixScenarioExplanation {
  KorlixDiscreteNetwork* network;
  MSC* msc;
  KorlixPoGroups* groups;      // not owned
  KorlixSegmentTimes* times;   // not owned
  KorlixScenarioFlags* flags;  // not owned
  DrevEnc* enc;                // not owned; holds the unsatisfiable problem
  int mode;
  std::vector<KorlixScenarioSyncRecord> syncs;
  std::vector<KorlixScenarioConstraintRecord> constraints;
  node_ptr other;
  /* The clock equalities of the core that the synchronisations stand for. */
  node_ptr clock_equalities;
  /* Filled by the interpolation: the formulas of every group (by name: a
     process key printed, "sync", "msc") and the interpolants, the first of
     all processes with the synchronisations against the MSC constraints,
     then one per process against all the rest. */
  std::vector<std::pair<std::string, node_ptr>> group_formulas;
  node_ptr global_interpolant = nullptr;
  std::vector<std::pair<std::string, node_ptr>> process_interpolants;
  node_ptr msc_interpolant = nullptr;
};

KorlixScenarioExplanation* KorlixScenarioExplanation_create(KorlixDiscreteNetwork* network, MSC* msc,
                                                            KorlixPoGroups* groups, KorlixSegmentTimes* times,
                                                            KorlixScenarioFlags* flags, DrevEnc* enc, int mode);
void kor_lix_scenario_explanation_get_formulas(KorlixScenarioExplanation* self);
void KorlixScenarioExplanation_print(KorlixScenarioExplanation* self, FILE* out);
void KorlixScenarioExplanation_print_interpolants(KorlixScenarioExplanation* self, BddEnc* bdd_enc, FILE* out);
void KorlixScenarioExplanation_destroy(KorlixScenarioExplanation* self);
