/* The variable groups handler (see VarsHandler.h). */
#include "core/dd/VarsHandler.h"

#include <algorithm>

#include "core/dd/dd_private.h"
#include "core/utils/ErrorMgr.h"

namespace {

enum { kLogLevel = 10 };

bool holds(const VarsGroup* g, const GroupInfo* gi) {
  return std::find(g->users.begin(), g->users.end(), gi) != g->users.end();
}

void insert_by_level(std::vector<VarsGroup*>& list, VarsGroup* g) {
  auto at = std::upper_bound(list.begin(), list.end(), g,
                             [](const VarsGroup* a, const VarsGroup* b) { return a->lev_low < b->lev_low; });
  list.insert(at, g);
}

/* The first top-level group that ends at or after `level`: the groups are
   disjoint and sorted, so the ones before it lie wholly below the level. */
std::vector<VarsGroup*>::iterator first_reaching(std::vector<VarsGroup*>& list, int level) {
  return std::partition_point(list.begin(), list.end(), [&](const VarsGroup* g) { return g->lev_high < level; });
}

/* Destroys a group and its sub-groups: blocks freed, user identifiers set to
   (-1, -1). */
/* Deletes g and its sub-groups; their blocks are freed, or collected in
   `blocks` (parent before children) to be freed at once. */
void destroy_group(VarsHandler* self, VarsGroup* g, std::vector<dd_block*>* blocks = nullptr) {
  if (g->block != nullptr) {
    if (blocks != nullptr) blocks->push_back(g->block);
    else dd_free_var_block(self->dd, g->block);
  }
  for (GroupInfo* u : g->users) u->lev_low = u->lev_high = -1;
  for (VarsGroup* c : g->children) destroy_group(self, c, blocks);
  delete g;
}

/* Compatibility of group g with the range [l, h] and chunk c: the status
   (0 same group, 1 inside `*found`, 2 disjoint, 3 overlap, 4 other chunk). */
int compatibility(VarsGroup* g, int l, int h, int c, VarsGroup** found) {
  *found = nullptr;
  if (g->lev_low == l && g->lev_high == h && g->chunk == c) {
    *found = g;
    return 0;
  }
  if (g->lev_high < l || g->lev_low > h) return 2;
  if (l < g->lev_low || h > g->lev_high) return 3;
  if (g->chunk != c) return 4;
  for (VarsGroup* s : g->children) {
    if (s->lev_low > l) break;
    if (s->lev_high < h) continue;
    return compatibility(s, l, h, c, found);
  }
  *found = g;
  return 1;
}

void free_identifier(VarsHandler* self, GroupInfo* gi) {
  if (gi->live_prev != nullptr) gi->live_prev->live_next = gi->live_next;
  else self->live_ids = gi->live_next;
  if (gi->live_next != nullptr) gi->live_next->live_prev = gi->live_prev;
  delete gi;
}

/* Removes g (no user left) from `list`: its sub-groups take its place. */
void remove_unused_group(VarsHandler* self, std::vector<VarsGroup*>& list, std::size_t at) {
  VarsGroup* g = list[at];
  dd_log_if_verbose(self->dd, kLogLevel, "VarsHandler: removing %s group at level %d, size %d\n",
                    g->block != nullptr ? "physical" : "logical", g->lev_low,
                    g->lev_high - g->lev_low + 1);
  for (VarsGroup* c : g->children) c->parent = g->parent;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at) + 1, g->children.begin(), g->children.end());
  g->children.clear();
  if (g->block != nullptr) dd_free_var_block(self->dd, g->block);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  delete g;
}

/* The walk of VarsHandler_free_group over one list; answers the number of
   groups removed.  A group that holds the identifier loses it; a group left
   without users goes.  Groups around the range are looked into as well, so
   that a logical sub-group held by the identifier is always found.  The
   walk starts at `from`: the groups before it lie wholly below the range. */
int free_walk(VarsHandler* self, std::vector<VarsGroup*>& list, GroupInfo* gi, std::size_t from = 0) {
  int removed = 0;
  std::size_t i = from;
  while (i < list.size()) {
    VarsGroup* g = list[i];
    if (g->lev_low > gi->lev_high) break;
    if (g->lev_high < gi->lev_low) {
      ++i;
      continue;
    }
    const bool inside = g->lev_low >= gi->lev_low && g->lev_high <= gi->lev_high;
    if (inside && holds(g, gi)) {
      g->users.erase(std::find(g->users.begin(), g->users.end(), gi));
      if (g->users.empty()) {
        remove_unused_group(self, list, i);
        ++removed;
        continue; /* its sub-groups now stand at position i */
      }
    }
    removed += free_walk(self, g->children, gi);
    ++i;
  }
  return removed;
}

/* The walk of VarsHandler_free_groups: every group loses the identifiers
   being given back that it holds, and a group left without users goes, its
   sub-groups in its place (their blocks are collected in `blocks`); each
   list is rebuilt once, after the lists below it. */
void release_walk(std::vector<VarsGroup*>& list, std::vector<dd_block*>& blocks) {
  std::vector<VarsGroup*> kept;
  bool changed = false;
  for (VarsGroup* g : list) {
    const std::size_t users = g->users.size();
    g->users.erase(std::remove_if(g->users.begin(), g->users.end(),
                                  [&](const GroupInfo* u) {
                                    return u->releasing && u->lev_low >= 0 && u->lev_high >= 0 &&
                                           g->lev_low >= u->lev_low && g->lev_high <= u->lev_high;
                                  }),
                   g->users.end());
    release_walk(g->children, blocks);
    if (g->users.size() == users || !g->users.empty()) {
      kept.push_back(g);
      continue;
    }
    if (!changed) kept.reserve(list.size() + g->children.size());
    changed = true;
    for (VarsGroup* c : g->children) {
      c->parent = g->parent;
      kept.push_back(c);
    }
    if (g->block != nullptr) blocks.push_back(g->block);
    delete g;
  }
  if (changed) list.swap(kept);
}

/* The list holding the group that holds gi directly, and its position. */
bool find_holder(std::vector<VarsGroup*>& list, const GroupInfo* gi, std::vector<VarsGroup*>** in,
                 std::size_t* at) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (holds(list[i], gi)) {
      *in = &list;
      *at = i;
      return true;
    }
    if (find_holder(list[i]->children, gi, in, at)) return true;
  }
  return false;
}

void refresh_list(VarsHandler* self, std::vector<VarsGroup*>& list) {
  for (VarsGroup* g : list) {
    const int level = dd_level_of_index(self->dd, g->idx_low);
    const int d = level - g->lev_low;
    if (d != 0 && level >= 0) {
      g->lev_low += d;
      g->lev_high += d;
      for (GroupInfo* u : g->users)
        if (u->lev_low >= 0 && u->lev_high >= 0) {
          u->lev_low += d;
          u->lev_high += d;
        }
    }
    refresh_list(self, g->children);
  }
  std::stable_sort(list.begin(), list.end(),
                   [](const VarsGroup* a, const VarsGroup* b) { return a->lev_low < b->lev_low; });
}

void print_list(const std::vector<VarsGroup*>& list, FILE* file, int depth) {
  for (const VarsGroup* g : list) {
    std::fprintf(file, "%*s", 2 * depth, "");
    std::fprintf(file, "%s %d-%d idx:%d chunk:%d (%d users:", g->block != nullptr ? "P" : "L", g->lev_low,
                 g->lev_high, g->idx_low, g->chunk, static_cast<int>(g->users.size()));
    for (const GroupInfo* u : g->users) std::fprintf(file, " %lu", static_cast<unsigned long>(u->id));
    std::fprintf(file, ")\n");
    print_list(g->children, file, depth + 1);
  }
}

GroupInfo* new_identifier(VarsHandler* self, VarsGroup* g, int size) {
  GroupInfo* gi = new GroupInfo{self->id_counter++, g->lev_low, g->lev_low + size - 1};
  g->users.push_back(gi);
  gi->live_next = self->live_ids;
  if (self->live_ids != nullptr) self->live_ids->live_prev = gi;
  self->live_ids = gi;
  return gi;
}

}  // namespace

VarsHandler* VarsHandler_create(DdManager* dd) {
  VarsHandler* self = new VarsHandler();
  self->dd = dd;
  return self;
}

void VarsHandler_destroy(VarsHandler* self) { VarsHandler_destroy_before_manager(self, false); }

void VarsHandler_destroy_before_manager(VarsHandler* self, bool manager_goes) {
  /* the blocks of a million groups freed one at a time search their
     parents' lists over and over */
  std::vector<dd_block*> blocks;
  for (VarsGroup* g : self->groups) destroy_group(self, g, &blocks);
  /* the package logs each block freed from verbosity 6 */
  if (!manager_goes || dd_logs_at(self->dd, 6)) dd_free_var_blocks(self->dd, blocks);
  for (GroupInfo* gi = self->live_ids; gi != nullptr;) {
    GroupInfo* next = gi->live_next;
    delete gi;
    gi = next;
  }
  delete self;
}

DdManager* VarsHandler_get_dd_manager(const VarsHandler* self) { return self->dd; }

bool VarsHandler_range_is_groupable(VarsHandler* self, int lev_low, int size, int chunk) {
  const int high = lev_low + size - 1;
  // Only the top-level groups that meet the range can refuse it (the others
  // are disjoint from it), and they are consecutive in the sorted list.
  for (auto it = first_reaching(self->groups, lev_low); it != self->groups.end(); ++it) {
    VarsGroup* g = *it;
    if (g->lev_low > high) break;
    VarsGroup* found = nullptr;
    const int status = compatibility(g, lev_low, high, chunk, &found);
    if (status == 3 || status == 4) return false;
  }
  return true;
}

bool VarsHandler_range_is_untouched(VarsHandler* self, int lev_low, int size) {
  if (lev_low < 1 || size < 1) return false;
  const long high = static_cast<long>(lev_low) + size - 1;
  auto it = first_reaching(self->groups, lev_low);
  if (it != self->groups.end() && (*it)->lev_low <= high) return false;
  const long count = dd_get_var_count(self->dd);
  return count == lev_low || count > high;
}

void VarsHandler_pass_identifier(VarsHandler* self) { ++self->id_counter; }

GroupInfo_ptr VarsHandler_request_group(VarsHandler* self, int lev_low, int size, int chunk,
                                        bool can_share, int* lev_grp_low) {
  DdManager* dd = self->dd;
  const int high = lev_low + size - 1;

  /* 1. sharing an existing group, or a logical sub-group inside one */
  if (can_share && lev_low >= 0) {
    for (auto it = first_reaching(self->groups, lev_low); it != self->groups.end(); ++it) {
      VarsGroup* g = *it;
      if (g->lev_low > high) break;  // this one and the rest lie above the range
      VarsGroup* found = nullptr;
      const int status = compatibility(g, lev_low, high, chunk, &found);
      if (found == nullptr && status == 2) continue;
      if (status == 0) {
        *lev_grp_low = found->lev_low;
        return new_identifier(self, found, size);
      }
      if (status == 1 && found != nullptr) {
        VarsGroup* logical = new VarsGroup();
        logical->lev_low = lev_low;
        logical->lev_high = high;
        logical->idx_low = dd_get_index_at_level(dd, lev_low);
        logical->chunk = chunk;
        logical->parent = found;
        insert_by_level(found->children, logical);
        *lev_grp_low = logical->lev_low;
        return new_identifier(self, logical, size);
      }
      break;
    }
  }

  /* 2. no reordering while the blocks change */
  int method = 0;
  const bool reordering = dd_get_reordering_status(dd, &method) != 0;
  if (reordering) dd_autodyn_disable(dd);

  /* 3. the low level */
  int low = -1;
  if (lev_low >= 0) {
    int candidate = lev_low;
    bool is_free = false;
    // The groups that start below the level leave the candidate alone.
    auto from = std::lower_bound(self->groups.begin(), self->groups.end(), lev_low,
                                 [](const VarsGroup* g, int level) { return g->lev_low < level; });
    for (auto it = from; it != self->groups.end(); ++it) {
      VarsGroup* g = *it;
      if (static_cast<long>(g->lev_low) >= static_cast<long>(candidate) + size) {
        is_free = true;
        break;
      }
      if (g->lev_low >= lev_low) candidate = g->lev_high + 1;
    }
    if (is_free || static_cast<long>(dd_get_var_count(dd)) >= static_cast<long>(candidate) + size)
      low = candidate;
  }
  if (low < 0) {
    const int count = dd_get_var_count(dd);
    low = count == 0 ? 1 : count;
    if (static_cast<long>(low) + size - 1 > 2147483646L) {
      if (reordering) dd_autodyn_enable(dd, method);
      ErrorMgr_error_too_many_vars(dd_error_manager(dd));
    }
    // the BDD variables alone: their ADDs would be nodes made to be dropped
    for (int i = 0; i < size; ++i) bdd_free(dd, bdd_new_var_with_index(dd, low + i));
  }

  /* 4. the physical group and its block */
  VarsGroup* g = new VarsGroup();
  g->lev_low = low;
  g->lev_high = low + size - 1;
  g->idx_low = low < dd_get_var_count(dd) ? dd_get_index_at_level(dd, low) : low;
  g->chunk = chunk;
  if (size >= 1) {
    dd_log_if_verbose(self->dd, kLogLevel, "VarsHandler: creating physical var block at index %d, size %d\n",
                      g->idx_low, size);
    ErrorMgr* errmgr = dd_error_manager(dd);
    const bool ok = ErrorMgr_protect(errmgr, [&] { g->block = dd_new_var_block(dd, g->idx_low, size); });
    if (!ok) {
      delete g;
      if (reordering) dd_autodyn_enable(dd, method);
      ErrorMgr_report_error(errmgr, "%s", "vars_handler: Failure during variable group construction\n");
    }
  }
  if (reordering) dd_autodyn_enable(dd, method);
  insert_by_level(self->groups, g);

  /* 5. the identifier */
  *lev_grp_low = g->lev_low;
  return new_identifier(self, g, size);
}

bool VarsHandler_free_group(VarsHandler* self, GroupInfo_ptr ginfo) {
  dd_log_if_verbose(self->dd, kLogLevel, "VarsHandler: freeing group: id=%lu low=%d, len=%d\n",
                    static_cast<unsigned long>(ginfo->id), ginfo->lev_low,
                    ginfo->lev_high - ginfo->lev_low + 1);
  int removed = 0;
  if (ginfo->lev_low >= 0 && ginfo->lev_high >= 0) {
    // the top-level groups are disjoint and sorted: those below the range
    // are skipped by a search, not one by one
    const auto from = first_reaching(self->groups, ginfo->lev_low) - self->groups.begin();
    removed = free_walk(self, self->groups, ginfo, static_cast<std::size_t>(from));
  }
  free_identifier(self, ginfo);
  return removed > 0;
}

void VarsHandler_free_groups(VarsHandler* self, const std::vector<GroupInfo_ptr>& ginfos) {
  /* the messages of the handler and the package come one identifier after
     the other */
  if (dd_logs_at(self->dd, 6)) {
    for (GroupInfo_ptr gi : ginfos) VarsHandler_free_group(self, gi);
    return;
  }
  std::vector<GroupInfo_ptr> given;
  given.reserve(ginfos.size());
  for (GroupInfo_ptr gi : ginfos)
    if (!gi->releasing) {
      gi->releasing = true;
      given.push_back(gi);
    }
  std::vector<dd_block*> blocks;
  release_walk(self->groups, blocks);
  dd_free_var_blocks(self->dd, blocks);
  for (GroupInfo_ptr gi : given) free_identifier(self, gi);
}

void VarsHandler_dissolve_group(VarsHandler* self, GroupInfo_ptr ginfo) {
  dd_log_if_verbose(self->dd, kLogLevel, "VarsHandler: dissolving group: id=%lu low=%d, len=%d\n",
                    static_cast<unsigned long>(ginfo->id), ginfo->lev_low,
                    ginfo->lev_high - ginfo->lev_low + 1);
  VarsHandler_refresh_levels(self);
  if (ginfo->lev_low >= 0 && ginfo->lev_high >= 0) {
    bool done = false;
    for (auto it = first_reaching(self->groups, ginfo->lev_low); it != self->groups.end(); ++it) {
      VarsGroup* g = *it;
      if (g->lev_low > ginfo->lev_high) break;
      if (g->lev_low >= ginfo->lev_low && g->lev_high <= ginfo->lev_high && holds(g, ginfo)) {
        self->groups.erase(it);
        destroy_group(self, g);
        done = true;
        break;
      }
    }
    /* Held by a group below the top level: the identifier leaves it (and a
       group left without users goes), every other group stays. */
    std::vector<VarsGroup*>* list = nullptr;
    std::size_t at = 0;
    if (!done && find_holder(self->groups, ginfo, &list, &at)) {
      VarsGroup* g = (*list)[at];
      g->users.erase(std::find(g->users.begin(), g->users.end(), ginfo));
      if (g->users.empty()) remove_unused_group(self, *list, at);
    }
  }
  free_identifier(self, ginfo);
}

/* Groups are made at the levels of their time and kept sorted: their levels
   change only when the order does, so a refresh with the order unchanged
   since the last one has nothing to do (the encoder asks for one before
   each block it makes). */
void VarsHandler_refresh_levels(VarsHandler* self) {
  const std::uint64_t stamp = dd_order_stamp(self->dd);
  if (self->levels_known && stamp == self->levels_stamp) return;
  refresh_list(self, self->groups);
  self->levels_stamp = stamp;
  self->levels_known = true;
}

void VarsHandler_print_groups(const VarsHandler* self, FILE* file) { print_list(self->groups, file, 0); }
