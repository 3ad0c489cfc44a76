// Set: node sets in insertion order with constant-time membership. The
// empty set is null; a frozen set is shared by reference counting and copied
// only when changed. Operations that change a set return the set to use in
// place of the one passed.
#pragma once

#include <cstdio>

#include "core/node/NodeList.h"

class MasterPrinter;

struct Set_TAG {
  NodeList_ptr members;
  int* ref_count;  // present only when frozen
};
typedef Set_TAG* Set_t;
typedef ListIter_ptr Set_Iterator_t;
typedef void (*SetElementPrinter)(FILE* out, node_ptr element, void* arg);

Set_t Set_make_empty();
Set_t Set_make_singleton(node_ptr element);
Set_t Set_make_from_node_list(node_ptr cons_list);
Set_t Set_make_from_list_iter(ListIter_ptr iter);
Set_t Set_make_from_union(NodeMgr_ptr mgr, node_ptr expr);
Set_t Set_copy(Set_t set);
Set_t Set_freeze(Set_t set);
void Set_release(Set_t set);
void Set_release_nested(Set_t set);
bool Set_is_frozen(Set_t set);
int Set_get_size(Set_t set);
bool Set_is_empty(Set_t set);
bool Set_is_singleton(Set_t set);
bool Set_is_member(Set_t set, node_ptr element);
Set_t Set_add_member(Set_t set, node_ptr element);
Set_t Set_add_node_list_members(Set_t set, NodeList_ptr list);
Set_t Set_remove_member(Set_t set, node_ptr element);
Set_t Set_union(Set_t first, Set_t second);
Set_t Set_difference(Set_t first, Set_t second);
Set_t Set_intersection(Set_t first, Set_t second);
bool Set_intersects(Set_t first, Set_t second);
bool Set_contains(Set_t first, Set_t second);
bool Set_equals(Set_t first, Set_t second);
Set_Iterator_t Set_get_first(Set_t set);
bool Set_iter_is_end(Set_Iterator_t iter);
Set_Iterator_t Set_iter_next(Set_Iterator_t iter);
node_ptr Set_iter_get_member(Set_Iterator_t iter);
NodeList_ptr Set_get_node_list(Set_t set);
node_ptr Set_to_node_list(Set_t set, NodeMgr_ptr mgr);
node_ptr Set_to_union_expr(Set_t set, NodeMgr_ptr mgr);
void Set_print(Set_t set, MasterPrinter* printer, FILE* out, SetElementPrinter printer_fun,
               void* arg);
void Set_Pkg_init();
void Set_Pkg_quit();

#define SET_FOREACH(set, iter) \
  for (iter = Set_get_first(set); !Set_iter_is_end(iter); iter = Set_iter_next(iter))

/* Owns a set until it is handed on, so that an error report unwinding
   through the owner releases it. */
class OwnedSet {
 public:
  OwnedSet() = default;
  explicit OwnedSet(Set_t set) : set_(set) {}
  ~OwnedSet() { Set_release(set_); }
  OwnedSet(const OwnedSet&) = delete;
  OwnedSet& operator=(const OwnedSet&) = delete;

  void reset(Set_t set) {
    Set_release(set_);
    set_ = set;
  }
  /* Adds the members of `other` after this set's own and releases `other`. */
  void absorb(Set_t other) {
    OwnedSet owned(other);
    set_ = Set_union(set_, other);
  }
  void add(node_ptr member) { set_ = Set_add_member(set_, member); }
  Set_t get() const { return set_; }
  Set_t release() {
    Set_t set = set_;
    set_ = Set_make_empty();
    return set;
  }

 private:
  Set_t set_ = Set_make_empty();
};
