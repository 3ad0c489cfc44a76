// The layout of the per-process local time lines of a scenario search. A
// process whose MS has n events has segments 0..n: segment i is a local path
// of the process alone, ended (for i < n) by the event step of event i.
// KorlixLocalBounds counts the local steps each segment has received and
// how many it may receive; KorlixSegmentTimes maps segments to local times,
// derived from the bounds or kept explicitly by the inductive search.
#pragma once

#include <cstdio>
#include <vector>

#include "core/node/node.h"

struct MSC;
class MasterPrinter;

struct KorlixLocalBoundsInstance {
  node_ptr key;  // process key of the MS
  int num_events;
  std::vector<int> current, maximum;
  std::vector<char> fixed, done;
};

struct KorlixLocalBounds {
  std::vector<KorlixLocalBoundsInstance> instances;  // MSC_get_ms_list order
};

KorlixLocalBounds* KorlixLocalBounds_create(const MSC* msc, int k);
KorlixLocalBounds* KorlixLocalBounds_copy(const KorlixLocalBounds* self);
void KorlixLocalBounds_destroy(KorlixLocalBounds* self);
int KorlixLocalBounds_get_max(const KorlixLocalBounds* self, node_ptr p, int i);
/* The effective number of local steps: the maximum when done, else current. */
int KorlixLocalBounds_get_current(const KorlixLocalBounds* self, node_ptr p, int i);
bool KorlixLocalBounds_is_fixed(const KorlixLocalBounds* self, node_ptr p, int i);
bool KorlixLocalBounds_is_done(const KorlixLocalBounds* self, node_ptr p, int i);
void KorlixLocalBounds_set_fixed(KorlixLocalBounds* self, node_ptr p, int i, bool flag);
void KorlixLocalBounds_set_max(KorlixLocalBounds* self, node_ptr p, int i, int v);
void KorlixLocalBounds_increase(KorlixLocalBounds* self, node_ptr p, int i);
void KorlixLocalBounds_increase_all(KorlixLocalBounds* self);
bool KorlixLocalBounds_all_done(const KorlixLocalBounds* self);
void KorlixLocalBounds_print(const KorlixLocalBounds* self, FILE* out);

struct KorlixSegmentRecord {
  node_ptr key;
  int num_events;
  std::vector<int> init, last, event;
};

struct KorlixSegmentTimes {
  const KorlixLocalBounds* bounds;         // derived mode when set (not owned)
  std::vector<KorlixSegmentRecord> table;  // explicit mode
};

KorlixSegmentTimes* KorlixSegmentTimes_create_from_bounds(const KorlixLocalBounds* bounds);
KorlixSegmentTimes* KorlixSegmentTimes_create_explicit(const MSC* msc);
void KorlixSegmentTimes_destroy(KorlixSegmentTimes* self);
bool KorlixSegmentTimes_is_explicit(const KorlixSegmentTimes* self);
int KorlixSegmentTimes_get_init(const KorlixSegmentTimes* self, node_ptr p, int i);
int KorlixSegmentTimes_get_last(const KorlixSegmentTimes* self, node_ptr p, int i);
int KorlixSegmentTimes_get_event(const KorlixSegmentTimes* self, node_ptr p, int i);
void KorlixSegmentTimes_close_segment(KorlixSegmentTimes* self, node_ptr p, int i, int gap);
void KorlixSegmentTimes_grow(KorlixSegmentTimes* self, node_ptr p, int i);
void KorlixSegmentTimes_shrink(KorlixSegmentTimes* self, node_ptr p, int i);
void KorlixSegmentTimes_print(const KorlixSegmentTimes* self, MasterPrinter* printer, FILE* out);
