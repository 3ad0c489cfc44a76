// Partial-order event groups of an MSC and their cursor.
#include "addons/korlix/scenario/KorlixPoGroups.h"

#include <memory>
#include <set>

#include "addons/korlix/network/KorlixNetwork.h"
#include "addons/korlix/scenario/KorlixScenario.h"
#include "addons/korlix/scenario/korlixScenarioUtils.h"
#include "core/node/normalizers/normalizers.h"
#include "core/node/printers/printers.h"
#include "core/utils/ErrorMgr.h"
#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"

namespace {

// Turns the event sequences of an MSC's processes into one linear walk over synchronisation sets
// and steps through the result. KorlixPoGroups_create keeps one position per process, visits the
// processes round robin and forms a set when the current event of a process meets the current
// events of the partners it synchronises with. Sets collect in a group until an MS would occur in
// it twice. The iterator is three nested indices into the finished table, which it borrows, so the
// table must outlive it.
struct Proc {
  node_ptr name;
  int pos = 0;
  MS* ms;
  std::vector<int> partners;
  bool has_left() const { return ms != nullptr && pos < MS_get_num_events(ms); }
};

}  // namespace

// For P with events a and b, Q with a partner event of a, and R with an unshared c, in that order,
// the first set joins Q and P, the next is R alone, and both share a group. P's b would bring P in
// again, so it opens a second group. The third holds the final paths: index 2 for P, 1 for Q and 1
// for R.
KorlixPoGroups* KorlixPoGroups_create(KorlixNetwork* network, MSC* msc) {
  VamorEnv* env = network->environment();
  auto* normalizer = static_cast<MasterNormalizer_ptr>(VamorEnv_get_value(env, ENV_NODE_NORMALIZER));
  auto* async = static_cast<KorlixNetworkAsync*>(network);
  std::vector<Proc> procs;
  KorlixNetworkIter it;
  for (KorlixNetworkIter_init(&it, network, 1); !KorlixNetworkIter_is_end(&it); KorlixNetworkIter_next(&it)) {
    node_ptr name = KorlixNetworkProcess_get_name(KorlixNetworkIter_get_process(&it));
    procs.push_back({name, 0, MSC_get_ms(msc, name), {}});
  }
  for (Proc& p : procs) {
    Set_t partners = KorlixNetworkAsync_get_untimed_partner_processes(async, p.name);
    for (size_t j = 0; j < procs.size(); ++j)
      if (Set_is_member(partners, reinterpret_cast<node_ptr>(network->get_process(procs[j].name))) &&
          procs[j].name != p.name)
        p.partners.push_back(static_cast<int>(j));
    Set_release(partners);
  }
  const size_t count = procs.size();
  size_t finished = 0;
  // Processes with no MS or no events count as finished from the start, so the loop below ends
  // once the others run out.
  for (const Proc& p : procs)
    if (!p.has_left()) ++finished;
  // owned until returned: an inconsistent scenario is reported on the way
  auto owned = std::make_unique<KorlixPoGroups>();
  KorlixPoGroups* self = owned.get();
  std::vector<std::vector<KorlixEventOcc>> group;
  std::set<MS*> in_group;
  size_t c = 0;
  // Two MSs that wait for each other: no set can be formed. The scenario is
  // user input, so it is refused rather than treated as an internal fault.
  auto inconsistent = [&](const Proc& p) {
    korlix_scenario::refuse(env, p.ms->line, "Inconsistent MS structure: the MS of the process %N waits at the event %N",
                            p.name, MS_get_event(p.ms, p.pos));
  };
  while (finished < count) {
    // Positions move only when a set is formed, so meeting a process again at the same event means
    // that a whole round found no match.
    std::vector<node_ptr> seen(count, nullptr);
    std::vector<KorlixEventOcc> set;
    bool done = false;
    while (!done && finished < count) {
      Proc& p = procs[c];
      if (p.has_left()) {
        node_ptr e = MS_get_event(p.ms, p.pos);
        if (seen[c] == e) inconsistent(p);
        seen[c] = e;
        std::vector<int> cand;
        bool failed = false;
        for (int j : p.partners) {
          Proc& r = procs[j];
          node_ptr s = KorlixNetworkAsync_get_partner_event(async, p.name, e, r.name);
          node_ptr pe = r.has_left() ? MS_get_event(r.ms, r.pos) : nullptr;
          // This skip precedes the null check: a partner whose MS has ended is an error only when
          // its event is needed here.
          if (s == nullptr) continue;
          if (pe == nullptr)
            korlix_scenario::refuse(env, p.ms->line,
                                    "Inconsistent MS structure: the MS of the process %N moves on the event %N, "
                                    "which synchronises with the process %N on the event %N, but there is no MS or "
                                    "the MS is incomplete for %N",
                                    p.name, e, r.name, s, r.name);
          // A partner standing at another event makes p wait. No position has changed yet, so the
          // attempt is dropped with nothing to undo.
          if (MasterNormalizer_normalize_node(normalizer, s) != MasterNormalizer_normalize_node(normalizer, pe)) {
            failed = true;
            break;
          }
          cand.push_back(j);
        }
        if (!failed) {
          cand.push_back(static_cast<int>(c));
          for (int m : cand) {
            set.push_back({procs[m].ms, procs[m].pos});
            if (++procs[m].pos == MS_get_num_events(procs[m].ms)) ++finished;
          }
          done = true;
        }
      }
      size_t next = 0;
      for (size_t j = c + 1; j < count; ++j)
        if (procs[j].has_left()) {
          next = j;
          break;
        }
      c = next;
    }
    if (set.empty()) break;
    std::set<MS*> members;
    for (const KorlixEventOcc& o : set) members.insert(o.ms);
    bool clash = false;
    for (MS* m : members) clash = clash || in_group.count(m) != 0;
    if (clash) {
      self->groups.push_back(std::move(group));
      group.clear();
      in_group = members;
    } else {
      in_group.insert(members.begin(), members.end());
    }
    group.push_back(std::move(set));
  }
  if (!group.empty()) self->groups.push_back(std::move(group));
  // One set with an entry per MS, whose index equals its event count and so names the path after
  // the last event.
  std::vector<KorlixEventOcc> last;
  for (const auto& entry : msc->ms_by_process) last.push_back({entry.second, MS_get_num_events(entry.second)});
  self->groups.push_back({last});
  return owned.release();
}

void KorlixPoGroups_destroy(KorlixPoGroups* self) { delete self; }
MS* KorlixEventOcc_get_ms(const KorlixEventOcc* occ) { return occ->ms; }
int KorlixEventOcc_get_index(const KorlixEventOcc* occ) { return occ->index; }

KorlixPoGroupIter* KorlixPoGroupIter_create(const KorlixPoGroups* groups) {
  auto* self = new KorlixPoGroupIter{groups};
  KorlixPoGroupIter_start_group(self);
  return self;
}
void KorlixPoGroupIter_destroy(KorlixPoGroupIter* self) { delete self; }

bool KorlixPoGroupIter_groups_at_end(const KorlixPoGroupIter* self) { return self->group >= self->groups->groups.size(); }
// The group test comes first because it keeps the group index in range for the lookup.
bool KorlixPoGroupIter_sets_at_end(const KorlixPoGroupIter* self) {
  return KorlixPoGroupIter_groups_at_end(self) || self->set >= self->groups->groups[self->group].size();
}
bool KorlixPoGroupIter_events_at_end(const KorlixPoGroupIter* self) {
  return KorlixPoGroupIter_sets_at_end(self) || self->event >= self->groups->groups[self->group][self->set].size();
}
// The cursor must not be at the end of the events; the pointer goes into the table and is valid as
// long as the table is.
const KorlixEventOcc* KorlixPoGroupIter_get_event(const KorlixPoGroupIter* self) {
  return &self->groups->groups[self->group][self->set][self->event];
}
void KorlixPoGroupIter_next_event(KorlixPoGroupIter* self) { ++self->event; }
// Lets the inductive search go through a set twice, first to extend the local paths and then to
// encode the events.
void KorlixPoGroupIter_restart_set(KorlixPoGroupIter* self) { self->event = 0; }
void KorlixPoGroupIter_next_set(KorlixPoGroupIter* self) {
  ++self->set;
  self->event = 0;
}
void KorlixPoGroupIter_start_group(KorlixPoGroupIter* self) {
  self->set = 0;
  self->event = 0;
}
void KorlixPoGroupIter_next_group(KorlixPoGroupIter* self) {
  ++self->group;
  KorlixPoGroupIter_start_group(self);
}
// Also true once the cursor has passed the end. The last group holds a single set, the final
// paths, so true means that no event step is left to encode.
bool KorlixPoGroupIter_is_last_set(const KorlixPoGroupIter* self) {
  const auto& groups = self->groups->groups;
  const bool last_group = self->group + 1 >= groups.size();
  const bool last_set = KorlixPoGroupIter_sets_at_end(self) || self->set + 1 >= groups[self->group].size();
  return last_set && last_group;
}
