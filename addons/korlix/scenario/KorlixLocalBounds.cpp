// Local bounds and segment times of the scenario searches.
#include "addons/korlix/scenario/KorlixLocalBounds.h"

#include "addons/korlix/scenario/KorlixScenario.h"
#include "core/node/printers/printers.h"
#include "core/utils/utils.h"

namespace {

/* Asking for a process without MS is a caller's fault, never user input. */
[[noreturn]] void no_instance() { Utils_reached_invalid_code(__FILE__, __LINE__, __func__); }

// Linear search comparing keys by node pointer, not by structure, so callers must pass the very
// node stored as key. The reference points into the vector and is valid as long as no instance is
// added or removed. An unknown process does not return.
KorlixLocalBoundsInstance& instance(KorlixLocalBounds* self, node_ptr p) {
  for (auto& in : self->instances)
    if (in.key == p) return in;
  no_instance();
}
// The cast only lets both versions share one search; the result is const again for the caller.
const KorlixLocalBoundsInstance& instance(const KorlixLocalBounds* self, node_ptr p) {
  return instance(const_cast<KorlixLocalBounds*>(self), p);
}

// A segment is done once its counter has passed the maximum, not when it reaches it. With maximum
// 2 the counts 0, 1 and 2 are still open and 3 closes it. A maximum of 0 is done at any count.
void update_done(KorlixLocalBoundsInstance& in, int i) {
  in.done[i] = in.current[i] > in.maximum[i] || in.maximum[i] == 0;
}

// The same lookup for the explicit table. In derived mode that table is empty, so a call there
// ends in no_instance.
KorlixSegmentRecord& record(KorlixSegmentTimes* self, node_ptr p) {
  for (auto& r : self->table)
    if (r.key == p) return r;
  no_instance();
}
const KorlixSegmentRecord& record(const KorlixSegmentTimes* self, node_ptr p) {
  return record(const_cast<KorlixSegmentTimes*>(self), p);
}

}  // namespace

// A process with n events gets n + 1 segments, the last being the path after its final event. All
// counters start at 0 with maximum k, and the done flags start clear; they are worked out by later
// calls that raise a counter or set a maximum. The caller owns the result.
KorlixLocalBounds* KorlixLocalBounds_create(const MSC* msc, int k) {
  auto* self = new KorlixLocalBounds;
  for (const auto& [key, ms] : msc->ms_by_process) {
    const int n = MS_get_num_events(ms);
    self->instances.push_back({MSC_lookup_process(msc, ms), n, std::vector<int>(n + 1, 0),
                               std::vector<int>(n + 1, k), std::vector<char>(n + 1, 0),
                               std::vector<char>(n + 1, 0)});
  }
  return self;
}

// The vectors are duplicated, so a search can change the copy freely; the process keys remain the
// same nodes, and lookups work on both.
KorlixLocalBounds* KorlixLocalBounds_copy(const KorlixLocalBounds* self) { return new KorlixLocalBounds(*self); }
void KorlixLocalBounds_destroy(KorlixLocalBounds* self) { delete self; }

int KorlixLocalBounds_get_max(const KorlixLocalBounds* self, node_ptr p, int i) {
  return instance(self, p).maximum.at(i);
}
int KorlixLocalBounds_get_current(const KorlixLocalBounds* self, node_ptr p, int i) {
  const auto& in = instance(self, p);
  // The raw counter of a done segment may lie beyond its maximum: with maximum 2 and counter 3 the
  // answer is 2.
  return in.done.at(i) ? in.maximum.at(i) : in.current.at(i);
}
bool KorlixLocalBounds_is_fixed(const KorlixLocalBounds* self, node_ptr p, int i) {
  return instance(self, p).fixed.at(i) != 0;
}
bool KorlixLocalBounds_is_done(const KorlixLocalBounds* self, node_ptr p, int i) {
  return instance(self, p).done.at(i) != 0;
}
// Only records the mark: raising counters and setting maxima in this file do not look at it, so
// honouring it is up to the caller.
void KorlixLocalBounds_set_fixed(KorlixLocalBounds* self, node_ptr p, int i, bool flag) {
  instance(self, p).fixed.at(i) = flag;
}
void KorlixLocalBounds_set_max(KorlixLocalBounds* self, node_ptr p, int i, int v) {
  auto& in = instance(self, p);
  in.maximum.at(i) = v;
  // Recomputed in both directions, so a higher maximum reopens a segment: with counter 3, maximum
  // 2 means done, and setting 5 clears the flag. A value of 0 closes it.
  in.done[i] = !(v >= in.current[i] && v != 0);
}
// Raises the counter even when the segment is already done, unlike the variant for all segments.
void KorlixLocalBounds_increase(KorlixLocalBounds* self, node_ptr p, int i) {
  auto& in = instance(self, p);
  ++in.current.at(i);
  update_done(in, i);
}
// Skips done segments, so repeated rounds leave a segment's counter at one past its maximum
// instead of letting it run on.
void KorlixLocalBounds_increase_all(KorlixLocalBounds* self) {
  for (auto& in : self->instances)
    for (int i = 0; i <= in.num_events; ++i)
      if (!in.done[i]) {
        ++in.current[i];
        update_done(in, i);
      }
}
// True as well when there are no instances.
bool KorlixLocalBounds_all_done(const KorlixLocalBounds* self) {
  for (const auto& in : self->instances)
    for (char d : in.done)
      if (!d) return false;
  return true;
}

void KorlixLocalBounds_print(const KorlixLocalBounds* self, FILE* out) {
  std::fputs("LOCAL BOUNDS\n", out);
  int n = 0;
  for (const auto& in : self->instances) {
    std::fprintf(out, "Instance %d:\n", n++);
    for (int j = 0; j <= in.num_events; ++j) {
      if (in.fixed[j]) std::fputs("F ", out);
      // Prints the raw counter, so a finished segment can read 3/2 where the getter would report
      // 2.
      std::fprintf(out, "%d=%d/%d\t", j, in.current[j], in.maximum[j]);
    }
    std::fputs("\n", out);
  }
}

// Keeps the pointer, not a copy: the bounds must outlive this object, and later changes to them
// show up at once in the times returned.
KorlixSegmentTimes* KorlixSegmentTimes_create_from_bounds(const KorlixLocalBounds* bounds) {
  return new KorlixSegmentTimes{bounds, {}};
}

KorlixSegmentTimes* KorlixSegmentTimes_create_explicit(const MSC* msc) {
  auto* self = new KorlixSegmentTimes{nullptr, {}};
  for (const auto& [key, ms] : msc->ms_by_process) {
    const int n = MS_get_num_events(ms);
    // The -1 marks times not yet laid out. There are n event times for n + 1 segments, since no
    // event ends the last one.
    KorlixSegmentRecord r{MSC_get_process(msc, ms), n, std::vector<int>(n + 1, -1), std::vector<int>(n + 1, -1),
                          std::vector<int>(n, -1)};
    // Only segment 0 is open at first, starting at time 0 with no local step; the others open as
    // their predecessors are closed.
    r.init[0] = r.last[0] = 0;
    self->table.push_back(std::move(r));
  }
  return self;
}

void KorlixSegmentTimes_destroy(KorlixSegmentTimes* self) { delete self; }
// A null bounds pointer is what selects explicit mode throughout, not the contents of the table.
bool KorlixSegmentTimes_is_explicit(const KorlixSegmentTimes* self) { return self->bounds == nullptr; }

int KorlixSegmentTimes_get_init(const KorlixSegmentTimes* self, node_ptr p, int i) {
  if (self->bounds == nullptr) return record(self, p).init.at(i);
  int t = 0;
  // Each earlier segment reserves its maximum plus one step for its event. With maxima 2, 0 and 3,
  // segment 2 starts at 3 + 1 = 4. Using the maximum, not the current count, keeps start times
  // still while segments grow.
  for (int j = 0; j < i; ++j) t += KorlixLocalBounds_get_max(self->bounds, p, j) + 1;
  return t;
}
int KorlixSegmentTimes_get_last(const KorlixSegmentTimes* self, node_ptr p, int i) {
  if (self->bounds == nullptr) return record(self, p).last.at(i);
  // With start 4, maximum 3 and one step taken, the last local time is 5.
  return KorlixSegmentTimes_get_init(self, p, i) + KorlixLocalBounds_get_current(self->bounds, p, i);
}
int KorlixSegmentTimes_get_event(const KorlixSegmentTimes* self, node_ptr p, int i) {
  if (self->bounds == nullptr) return record(self, p).event.at(i);
  // The event sits at the end of the reserved stretch, however few steps were taken: start 4 and
  // maximum 3 give 7, and the next segment starts at 8.
  return KorlixSegmentTimes_get_init(self, p, i) + KorlixLocalBounds_get_max(self->bounds, p, i);
}

// Explicit mode only. Fixes the event at the segment's last time and opens the next segment gap
// steps later: last 4 and gap 1 give event 4 and a next segment with start and last both 5. Close
// segments in ascending order, because each start is taken from the segment before. The final
// segment has no event entry, so at() throws for it.
void KorlixSegmentTimes_close_segment(KorlixSegmentTimes* self, node_ptr p, int i, int gap) {
  auto& r = record(self, p);
  r.event.at(i) = r.last.at(i);
  if (i < r.num_events) r.init.at(i + 1) = r.last.at(i + 1) = r.last[i] + gap;
}
// Adds a local step to the segment without moving its event or later segments, so grow it before
// closing it.
void KorlixSegmentTimes_grow(KorlixSegmentTimes* self, node_ptr p, int i) { ++record(self, p).last.at(i); }
// Takes back one grow.
void KorlixSegmentTimes_shrink(KorlixSegmentTimes* self, node_ptr p, int i) { --record(self, p).last.at(i); }

void KorlixSegmentTimes_print(const KorlixSegmentTimes* self, MasterPrinter* printer, FILE* out) {
  if (self->bounds != nullptr) {
    std::fputs("Print is not implemented for fixed bounds\n", out);
    return;
  }
  for (const auto& r : self->table) {
    std::fputs("Instance ", out);
    MasterPrinter_print_node(printer, out, r.key);
    std::fputs(":\n", out);
    for (int i = 0; i <= r.num_events; ++i) {
      std::fprintf(out, "@%3d, Init: %3d - ", i, r.init[i]);
      std::fprintf(out, "Last: %3d - ", r.last[i]);
      // The last segment has no event entry to read.
      if (i < r.num_events) std::fprintf(out, "Event: %3d", r.event[i]);
      std::fputs("\n", out);
    }
  }
}
