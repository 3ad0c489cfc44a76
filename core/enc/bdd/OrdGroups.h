// Ordering groups: the initial variable order handed to a BDD encoder, a
// sequence of groups, each an ordered list of Boolean variables or bits,
// every variable in at most one group. The encoder creates its variables
// group by group and keeps each group together when the package reorders.
// Groups come from an ordering file or from the static heuristics.
#ifndef CORE_ENC_BDD_ORD_GROUPS_H
#define CORE_ENC_BDD_ORD_GROUPS_H

#include <unordered_map>
#include <utility>
#include <vector>

#include "core/node/NodeList.h"
#include "core/node/node.h"

class BoolEnc;
class VamorEnv;

class OrdGroups {
 public:
  OrdGroups() = default;
  OrdGroups(const OrdGroups& other) = default;
  OrdGroups& operator=(const OrdGroups&) = delete;

  std::unordered_map<node_ptr, int> var2group;  // group index + 1
  std::vector<std::vector<node_ptr>> groups;
  int capacity = 2;                             // doubled when full
};
typedef OrdGroups* OrdGroups_ptr;

OrdGroups_ptr OrdGroups_create();
void OrdGroups_destroy(OrdGroups_ptr self);
OrdGroups_ptr OrdGroups_copy(const OrdGroups* self);
/* Appends an empty group; its index. */
int OrdGroups_new_group(OrdGroups_ptr self);
/* Records the variable's group (overwriting an earlier one) and appends it
   to the group's list unless already there. */
void OrdGroups_put_var(OrdGroups_ptr self, node_ptr var, int group);
void OrdGroups_put_vars(OrdGroups_ptr self, NodeList_ptr vars, int group);
/* The group's variables in order. */
const std::vector<node_ptr>& OrdGroups_group_vars(const OrdGroups* self, int group);
/* The group of a variable, -1 when none. */
int OrdGroups_group_of_var(const OrdGroups* self, node_ptr var);
int OrdGroups_group_count(const OrdGroups* self);
int OrdGroups_capacity(const OrdGroups* self);

/* Bit interleaving: plain variables first in their order, then bits
   grouped by bit number from the highest down, bits of equal number in the
   order their variables were met (a stable sort on the bit number, plain
   variables counting as the highest). */
void enc_interleave(std::vector<node_ptr>& items);

/* Groups from the names of an ordering file, in file order: a Boolean
   variable (or a bit) is a group of its own; a scalar variable makes one
   group of its bits. Undeclared and repeated names are warned about. */
OrdGroups_ptr Enc_ord_groups_from_names(BoolEnc* bool_enc, NodeList_ptr names);
/* Reads an ordering file into groups; empty groups for a null or empty
   name; a file that cannot be opened is an error. */
OrdGroups_ptr Enc_ord_groups_from_file(VamorEnv* env, const char* file_name, BoolEnc* bool_enc);

#endif
