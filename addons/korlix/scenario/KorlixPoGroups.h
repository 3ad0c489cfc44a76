// The events of an MSC in a partial order: each MS orders the events of its
// process, and synchronising events of two processes happen together.
// KorlixPoGroups linearises the order into synchronisation sets (an event of
// a process with the matching current events of its partners), cut into
// groups of sets over pairwise different MSs; a last group holds the final
// local path of every MS. KorlixPoGroupIter walks groups, sets and events.
#pragma once

#include <cstddef>
#include <vector>

class KorlixNetwork;
struct MSC;
class MS;

struct KorlixEventOcc {
  MS* ms;
  int index;  // event index in ms, or its number of events for the final path
};

struct KorlixPoGroups {
  // groups of synchronisation sets of occurrences
  std::vector<std::vector<std::vector<KorlixEventOcc>>> groups;
};

/* Refuses (through the error manager) MSs whose events cannot be ordered:
   two MSs waiting for each other, or a partner whose MS ends first. */
KorlixPoGroups* KorlixPoGroups_create(KorlixNetwork* network, MSC* msc);
void KorlixPoGroups_destroy(KorlixPoGroups* self);
MS* KorlixEventOcc_get_ms(const KorlixEventOcc* occ);
int KorlixEventOcc_get_index(const KorlixEventOcc* occ);

struct KorlixPoGroupIter {
  const KorlixPoGroups* groups;
  std::size_t group = 0, set = 0, event = 0;
};

KorlixPoGroupIter* KorlixPoGroupIter_create(const KorlixPoGroups* groups);
void KorlixPoGroupIter_destroy(KorlixPoGroupIter* self);
bool KorlixPoGroupIter_groups_at_end(const KorlixPoGroupIter* self);
bool KorlixPoGroupIter_sets_at_end(const KorlixPoGroupIter* self);
bool KorlixPoGroupIter_events_at_end(const KorlixPoGroupIter* self);
const KorlixEventOcc* KorlixPoGroupIter_get_event(const KorlixPoGroupIter* self);
void KorlixPoGroupIter_next_event(KorlixPoGroupIter* self);
void KorlixPoGroupIter_restart_set(KorlixPoGroupIter* self);
void KorlixPoGroupIter_next_set(KorlixPoGroupIter* self);
void KorlixPoGroupIter_start_group(KorlixPoGroupIter* self);
void KorlixPoGroupIter_next_group(KorlixPoGroupIter* self);
bool KorlixPoGroupIter_is_last_set(const KorlixPoGroupIter* self);
