// The inductive scenario search. Instead of growing every segment up to a
// bound, it grows the local path of one segment at a time while an
// induction check finds a longer loop-free local path of that segment;
// once no longer loop-free path exists, every run of the process through
// the segment can be shortened to the committed length (loops cut out,
// stutter steps pad the rest), so the committed length covers them all.
// When every segment is complete, one solver call over the whole encoding
// decides: unsatisfiable proves the scenario unreachable.
//
// Segments may be encoded over an abstraction (predicates and mirrored
// variables): every concrete local step is then followed by an abstract
// jump that keeps only the predicates' values and the mirrors, and loops
// are judged on the abstract states, which makes the search terminate on
// processes with clocks. The jumps only add behaviours, so an
// unsatisfiable answer still proves unreachability; a satisfiable one only
// shows the scenario feasible in the abstraction.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "core/node/node.h"

class AbsBmcAbstraction;
class DrevEnc;
class KorlixDiscreteNetwork;
class KorlixNetworkProcess;
class MS;
class VamorEnv;
struct MSC;
struct KorlixScenarioBMC;
struct KorlixLocalBounds;
struct KorlixSegmentTimes;
struct KorlixPoGroupIter;
struct KorlixScenarioFlags;

/* Per process key, one abstraction of abstraction-based BMC (predicates of
   step 0 and mirrored variables; null: concrete) per segment; owns the
   abstractions. The abstract jump of a segment is that engine's EqAbs. */
struct KorlixSegmentAbstractions {
  std::map<node_ptr, std::vector<AbsBmcAbstraction*>> table;
};
KorlixSegmentAbstractions* kor_lix_scenario_bmc_create_abstraction(KorlixScenarioBMC* checker, MSC* msc,
                                                                   KorlixLocalBounds* bounds,
                                                                   KorlixScenarioFlags* flags);
AbsBmcAbstraction* KorlixSegmentAbstractions_get(const KorlixSegmentAbstractions* self, node_ptr key, int i);
void KorlixSegmentAbstractions_set(KorlixSegmentAbstractions* self, node_ptr key, int i,
                                   AbsBmcAbstraction* a);
void KorlixSegmentAbstractions_destroy(KorlixSegmentAbstractions* self);

struct KorlixScenarioAbsBmc {
  KorlixScenarioBMC* checker;  // not owned
  MSC* msc;
  KorlixDiscreteNetwork* network;
  KorlixSegmentAbstractions* abstractions;  // not owned
  bool alternate;
  DrevEnc* enc;               // owned
  KorlixSegmentTimes* times;  // owned, explicit
  KorlixLocalBounds* bounds;  // owned copy, counts committed extensions
  /* The time of the event step of (process key, event index). */
  std::map<std::pair<node_ptr, int>, int> event_step_time;
};

KorlixScenarioAbsBmc* KorlixScenarioAbsBmc_create(KorlixScenarioBMC* checker, MSC* msc,
                                                  KorlixDiscreteNetwork* network, KorlixLocalBounds* bounds,
                                                  KorlixSegmentAbstractions* abstractions);
void KorlixScenarioAbsBmc_destroy(KorlixScenarioAbsBmc* self);
DrevEnc* KorlixScenarioAbsBmc_get_enc(KorlixScenarioAbsBmc* self);
KorlixSegmentTimes* KorlixScenarioAbsBmc_get_times(KorlixScenarioAbsBmc* self);
/* 1 satisfiable, 0 unsatisfiable. */
int KorlixScenarioAbsBmc_solve(KorlixScenarioAbsBmc* self);
bool KorlixScenarioAbsBmc_is_done(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, int i);
void KorlixScenarioAbsBmc_extend(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i, bool count);
void KorlixScenarioAbsBmc_extend_commit(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i);
void KorlixScenarioAbsBmc_extend_to_bound(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i);
/* 1 when the segment has a loop-free local path one extension longer. */
int KorlixScenarioAbsBmc_check_extend(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i);
void KorlixScenarioAbsBmc_encode_event(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, MS* m, int i);
void KorlixScenarioAbsBmc_encode_sync(KorlixScenarioAbsBmc* self, KorlixNetworkProcess* p, int i,
                                      KorlixNetworkProcess* q, int j);
void KorlixScenarioAbsBmc_encode_end_times(KorlixScenarioAbsBmc* self);
/* The time of the event step of event i of the process (after close). */
int KorlixScenarioAbsBmc_event_step_time(const KorlixScenarioAbsBmc* self, node_ptr key, int i);

/* 0 reachable, -1 unreachable, -3 gave up (a segment reached its maximum
   before its local path was complete). */
int kor_lix_scenario_bmc_inductive_search(KorlixScenarioBMC* checker, KorlixScenarioAbsBmc* state, MSC* msc,
                                          KorlixLocalBounds* bounds, KorlixPoGroupIter* cursor);
