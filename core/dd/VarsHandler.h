/* VarsHandler: hands out ranges of BDD variables, shared by the BDD
   encoders of one environment ("+3_dd_vars_hand").

   Each top-level range is a physical group: a variable block of the
   package, so that dynamic reordering moves its variables together.  A
   smaller range inside a group with the same chunk size is a logical
   sub-group without a block.  Requests for the same range and chunk may
   share a group; every request gets an identifier of its own, which the
   requester later frees or dissolves. */
#ifndef CORE_DD_VARS_HANDLER_H
#define CORE_DD_VARS_HANDLER_H

#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/dd/dd.h"

struct VarsGroup;

/* A group identifier: owned by the handler until freed or dissolved.  Its
   levels are both -1 once the group under it was destroyed. */
struct GroupInfo {
  std::uint64_t id;
  int lev_low;
  int lev_high;
  /* the handler's list of identifiers not yet given back */
  GroupInfo* live_prev = nullptr;
  GroupInfo* live_next = nullptr;
  bool releasing = false;  /* given back by the running VarsHandler_free_groups */
};
typedef GroupInfo* GroupInfo_ptr;

/* A node of the group tree. */
struct VarsGroup {
  int lev_low = 0;
  int lev_high = 0;
  int idx_low = 0;   /* variable index at the low level when made */
  int chunk = 0;
  dd_block* block = nullptr;  /* null for a logical group */
  std::vector<GroupInfo*> users;  /* increasing identifier order */
  VarsGroup* parent = nullptr;
  std::vector<VarsGroup*> children;  /* increasing low level */
};

class VarsHandler {
 public:
  DdManager* dd = nullptr;  /* not owned */
  std::vector<VarsGroup*> groups;  /* top level, increasing low level */
  std::uint64_t id_counter = 0;
  /* identifiers not yet given back, newest first: each one is linked in
     the list, so that a return unlinks it without a search (an encoder
     takes and gives back one identifier per variable) */
  GroupInfo* live_ids = nullptr;
  /* The order stamp of the manager when the groups' levels were last
     brought up to date (valid when `levels_known`). */
  std::uint64_t levels_stamp = 0;
  bool levels_known = false;
};

VarsHandler* VarsHandler_create(DdManager* dd);
void VarsHandler_destroy(VarsHandler* self);
/* The same; with `manager_goes` the handler's manager is destroyed right
   after it, so the blocks of the groups still held are left to the manager
   (below the package's verbosity 6, which logs each block freed). */
void VarsHandler_destroy_before_manager(VarsHandler* self, bool manager_goes);
DdManager* VarsHandler_get_dd_manager(const VarsHandler* self);

/* A new identifier for `size` variables from level `lev_low` (a negative
   level asks for new variables) with the given chunk size; the low level of
   the group is written to `lev_grp_low`. */
GroupInfo_ptr VarsHandler_request_group(VarsHandler* self, int lev_low, int size, int chunk,
                                        bool can_share, int* lev_grp_low);
bool VarsHandler_range_is_groupable(VarsHandler* self, int lev_low, int size, int chunk);
/* Whether a request for `size` levels from `lev_low` would make a new
   physical group at `lev_low` itself: no group meets the range, and its
   levels exist or start right below the last one. */
bool VarsHandler_range_is_untouched(VarsHandler* self, int lev_low, int size);
/* Uses up the identifier number a request would take (a requester that
   leaves out a group it would dissolve unused keeps the later numbers). */
void VarsHandler_pass_identifier(VarsHandler* self);
/* Gives an identifier back: true when at least one group was removed. */
bool VarsHandler_free_group(VarsHandler* self, GroupInfo_ptr ginfo);
/* Gives every identifier back (each once), as VarsHandler_free_group one
   after the other, in one walk of the groups: an encoder gives back all of
   its identifiers at its end. */
void VarsHandler_free_groups(VarsHandler* self, const std::vector<GroupInfo_ptr>& ginfos);
/* Removes the group structure that holds the identifier. */
void VarsHandler_dissolve_group(VarsHandler* self, GroupInfo_ptr ginfo);
/* Re-reads the levels of every group after a reordering. */
void VarsHandler_refresh_levels(VarsHandler* self);
void VarsHandler_print_groups(const VarsHandler* self, FILE* file);

#endif
