// The scenario checker: whether the network has a finite run in which every
// process performs the events of its MS in order, the invariants hold on
// the local paths between events, the conditions hold at the event steps,
// synchronising events happen together, and all processes end at the same
// local time. Every process is unrolled on a local time line of its own,
// cut into segments (KorlixLocalBounds.h); the search grows every segment
// by one local step per solver call up to the bound.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/node/node.h"
#include "core/utils/Olist.h"

class BddEnc;
class DrevEnc;
class KorlixDiscreteNetwork;
class KorlixNetworkProcess;
struct ESMC;
struct MSC;
class MS;
struct KorlixLocalBounds;
struct KorlixSegmentTimes;
struct KorlixLocalInvariants;
struct KorlixScenarioExplanation;
class Trace;

struct KorlixScenarioBMC {
  KorlixDiscreteNetwork* network;  // not owned
  ESMC* esmc;                      // not owned
  int bound;
  DrevEnc* enc;  // owned
  KorlixSegmentTimes* times = nullptr;
  /* Local invariants of the processes by process name (owned), with -i
     (or -f, which needs them for the static maxima). */
  std::map<node_ptr, KorlixLocalInvariants*> invariants;
  bool use_invariants;
  bool simplify = false;
  bool alternate;
  bool inductive;
  bool static_bounds;
  bool manual_bounds;
  int abstraction_type;
  bool explain;
  bool incremental;  // false (-n): every iteration of the bounded search solves afresh
  int trace_type;  // 1 local, 2 global, 3 none
  Olist* trace_ids;
  /* Layers of the frozen variables that carry finite-domain values between
     two synchronising processes (made when needed, removed on destroy). */
  std::vector<std::string> frozen_layers;
  /* Called with the explanation of an unreachable scenario once it is
     printed, before it is destroyed (lets a caller judge it). */
  std::function<void(const KorlixScenarioExplanation*)> explanation_observer;
};

/* korlix_check_scenario hands its checker the observer filed under this key
   in the command's environment (a std::function<void(const
   KorlixScenarioExplanation*)>, owned by whoever filed it). */
#define KORLIX_SCENARIO_EXPLANATION_OBSERVER "korlix_scenario_explanation_observer"

enum { KORLIX_SCENARIO_REACHABLE = 0, KORLIX_SCENARIO_UNREACHABLE = -1, KORLIX_SCENARIO_UNDECIDED = -3 };

KorlixScenarioBMC* KorlixScenarioBMC_create(BddEnc* bdd_enc, KorlixDiscreteNetwork* network, ESMC* esmc, int bound,
                                            bool use_invariants, bool alternate, bool static_bounds,
                                            bool manual_bounds, bool inductive, int abstraction_type, bool explain,
                                            bool incremental, int trace_type);
/* 0 reachable, -1 unreachable, -3 undecided. */
int KorlixScenarioBMC_check(KorlixScenarioBMC* self);
Olist* KorlixScenarioBMC_get_trace_ids(KorlixScenarioBMC* self);
bool KorlixScenarioBMC_is_alternating(const KorlixScenarioBMC* self);
bool KorlixScenarioBMC_is_explaining(const KorlixScenarioBMC* self);
DrevEnc* KorlixScenarioBMC_get_enc(KorlixScenarioBMC* self);
void KorlixScenarioBMC_destroy(KorlixScenarioBMC* self);

/* Owns a checker for a scope, so that an error while encoding (which ends
   the command through the error manager) does not leak it. */
struct KorlixScenarioBMCGuard {
  KorlixScenarioBMC* checker = nullptr;
  ~KorlixScenarioBMCGuard() {
    if (checker != nullptr) KorlixScenarioBMC_destroy(checker);
  }
};

/* ----------------------------------------------------------- encodings */
/* Kinds of local step: 0 local discrete or timed, 1 local discrete, 2 timed. */
node_ptr kor_lix_scenario_bmc_local_step_formula(KorlixScenarioBMC* self, KorlixNetworkProcess* p, MS* m, int i,
                                                 int kind, bool at_start);
node_ptr kor_lix_scenario_bmc_encode_local_step(KorlixScenarioBMC* self, KorlixNetworkProcess* p, MS* m,
                                                KorlixLocalBounds* bounds, int i);
node_ptr kor_lix_scenario_bmc_event_step_formula(KorlixScenarioBMC* self, KorlixNetworkProcess* p, MS* m, int i);
/* The conditions under which e_p of p at t_p and e_q of q at t_q
   synchronise; equalities of finite-domain values across the two times go
   through a fresh frozen variable of the checker's layers. */
node_ptr kor_lix_scenario_bmc_sync_constraint(KorlixScenarioBMC* self, DrevEnc* enc, KorlixNetworkProcess* p,
                                              node_ptr e_p, int t_p, KorlixNetworkProcess* q, node_ptr e_q, int t_q);
void kor_lix_scenario_bmc_encode_shared(KorlixScenarioBMC* self, MSC* msc);
void kor_lix_scenario_bmc_encode_links(KorlixScenarioBMC* self, MSC* msc);
/* The traces of a reachable scenario from the model of enc over the
   segment times: one per process and, for trace type 2, their
   interleaving; a new list of their registration numbers. */
Olist* kor_lix_scenario_bmc_build_traces(KorlixScenarioBMC* self, DrevEnc* enc, MSC* msc, KorlixSegmentTimes* times);
/* Prints the local path of p up to segment i from the model of enc (not
   registered). */
void kor_lix_scenario_bmc_print_process_path(KorlixScenarioBMC* self, DrevEnc* enc, KorlixSegmentTimes* times,
                                             KorlixNetworkProcess* p, MS* m, int i, const char* description);
/* The process key under which an MSC files the MS of a network process. */
node_ptr kor_lix_scenario_bmc_process_key(KorlixScenarioBMC* self, MSC* msc, KorlixNetworkProcess* p);
