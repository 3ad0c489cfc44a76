/*
 * Builds, combines and prints node sets stored as NodeLists. A changing operation takes over the
 * caller's reference to its first set and gives back the one to use from then on: a set without a
 * reference count is changed in place, a frozen one is first swapped for a private copy by thaw.
 * The second set of a binary operation still belongs to the caller. Removing the last member
 * releases the set and yields null.
 */
#include "core/node/Set.h"

#include <vector>

#include "core/node/printers/printers.h"

namespace {

// Handed out by Set_get_node_list for the null set, which has no list of its own.
NodeList_ptr g_empty_list = nullptr;
int g_pkg_inits = 0;

Set_t new_set(NodeList_ptr members) { return new Set_TAG{members, nullptr}; }

/* An unfrozen set holding the members of a frozen one; the caller's
   reference to the frozen set is given up (which frees it when it was the
   last one). */
Set_t thaw(Set_t set) {
  if (set->ref_count == nullptr) return set;
  Set_t copy = new_set(NodeList_copy(set->members));
  // The copy is made first, because this release may free the members it is taken from.
  Set_release(set);
  return copy;
}

/* Releases a set that has become empty and answers the empty set. */
Set_t drop_if_empty(Set_t set) {
  if (set != nullptr && NodeList_is_empty(set->members)) {
    Set_release(set);
    return nullptr;
  }
  return set;
}

}  // namespace

Set_t Set_make_empty() { return nullptr; }

Set_t Set_make_singleton(node_ptr element) { return new_set(NodeList_create_with_elem(element)); }

Set_t Set_make_from_node_list(node_ptr cons_list) {
  Set_t set = nullptr;
  for (; cons_list != nullptr; cons_list = cons_list->right) set = Set_add_member(set, cons_list->left);
  return set;
}

Set_t Set_make_from_list_iter(ListIter_ptr iter) {
  Set_t set = nullptr;
  for (; !NodeListIter_is_end(iter); iter = NodeListIter_next(iter)) {
    set = Set_add_member(set, iter->element);
  }
  return set;
}

Set_t Set_make_from_union(NodeMgr_ptr mgr, node_ptr expr) {
  Set_t set = nullptr;
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. Right
  // subtrees wait here while the inner loop goes down to the left, so (a UNION b) UNION c is added
  // as a, b, c.
  std::vector<node_ptr> pending{expr};  // left subtrees still to collect
  while (!pending.empty()) {
    node_ptr n = pending.back();
    pending.pop_back();
    while (n != nullptr && n->type == UNION) {
      pending.push_back(n->right);
      n = n->left;
    }
    if (n == nullptr) continue;
    if (n->type == TWODOTS && n->left != nullptr && n->right != nullptr &&
        n->left->type == NUMBER && n->right->type == NUMBER) {
      const int lo = NODE_TO_INT(n->left->left), hi = NODE_TO_INT(n->right->left);
      // A range of number constants is expanded: 2..4 adds 2, 3 and 4, while 4..2 adds nothing.
      // The 64-bit counter can step past an upper bound equal to the largest int.
      for (int64_t i = lo; i <= hi; ++i) {
        set = Set_add_member(set, NodeMgr_find_node(mgr, NUMBER, NODE_FROM_INT(i), nullptr));
      }
    } else {
      set = Set_add_member(set, n);
    }
  }
  return set;
}

Set_t Set_copy(Set_t set) {
  if (set == nullptr) return nullptr;
  if (set->ref_count != nullptr) {
    ++*set->ref_count;
    return set;
  }
  return new_set(NodeList_copy(set->members));
}

Set_t Set_freeze(Set_t set) {
  // The count starts at 1 for the caller's own reference; freezing again adds none.
  if (set != nullptr && set->ref_count == nullptr) set->ref_count = new int(1);
  return set;
}

void Set_release(Set_t set) {
  if (set == nullptr) return;
  // While other references remain, only the count drops. Releasing the last reference, or an
  // unfrozen set, frees everything; deleting a null count does nothing.
  if (set->ref_count != nullptr && *set->ref_count > 1) {
    --*set->ref_count;
    return;
  }
  NodeList_destroy(set->members);
  delete set->ref_count;
  delete set;
}

void Set_release_nested(Set_t set) {
  if (set == nullptr) return;
  // The elements are themselves Set_t pointers kept in node slots. They are released before the
  // outer set, whose release may free the list walked here.
  for (ListIter_ptr i = set->members->first; i != nullptr; i = i->next) {
    Set_release(reinterpret_cast<Set_t>(i->element));
  }
  Set_release(set);
}

bool Set_is_frozen(Set_t set) { return set != nullptr && set->ref_count != nullptr; }
int Set_get_size(Set_t set) { return set == nullptr ? 0 : static_cast<int>(set->members->size); }
bool Set_is_empty(Set_t set) { return Set_get_size(set) == 0; }
bool Set_is_singleton(Set_t set) { return Set_get_size(set) == 1; }
bool Set_is_member(Set_t set, node_ptr element) {
  return set != nullptr && NodeList_belongs_to(set->members, element);
}

/* A set of its own is searched once, by the append; a frozen one is
   copied only when the element is new. */
Set_t Set_add_member(Set_t set, node_ptr element) {
  if (set == nullptr) set = new_set(NodeList_create());
  else if (set->ref_count != nullptr && Set_is_member(set, element)) return set;
  set = thaw(set);
  NodeList_append_if_absent(set->members, element);
  return set;
}

Set_t Set_add_node_list_members(Set_t set, NodeList_ptr list) {
  for (ListIter_ptr i = list->first; i != nullptr; i = i->next) set = Set_add_member(set, i->element);
  return set;
}

Set_t Set_remove_member(Set_t set, node_ptr element) {
  if (!Set_is_member(set, element)) return set;
  set = thaw(set);
  NodeList_remove_elem_at(set->members, NodeList_search(set->members, nullptr, element));
  return drop_if_empty(set);
}

Set_t Set_union(Set_t first, Set_t second) {
  if (first == nullptr) {
    if (second == nullptr) return nullptr;
    return Set_copy(second);
  }
  // Nothing to add, so a frozen first set stays shared instead of being copied.
  if (second == nullptr || Set_contains(first, second)) return first;
  first = thaw(first);
  NodeList_concat_unique(first->members, second->members);
  return first;
}

Set_t Set_difference(Set_t first, Set_t second) {
  if (first == nullptr) return nullptr;
  if (second == nullptr) return first;
  // Caught before thaw because both names mean one list, which would otherwise be changed or
  // released while it serves as the second operand.
  if (first == second) {
    Set_release(first);
    return nullptr;
  }
  first = thaw(first);
  NodeList_remove_elems(first->members, second->members, nullptr, nullptr);
  return drop_if_empty(first);
}

Set_t Set_intersection(Set_t first, Set_t second) {
  if (first == nullptr) return nullptr;
  if (second == nullptr) {
    Set_release(first);
    return nullptr;
  }
  if (first == second) return first;
  // Taking away what lies outside the second set keeps the order of the first. For {a, b, c} and
  // {b, c, d}, outside is {a} and the result {b, c}. The copy is needed because Set_difference
  // uses up the reference it is given.
  Set_t outside = Set_difference(Set_copy(first), second);  // first \ second
  Set_t result = Set_difference(first, outside);
  Set_release(outside);
  return result;
}

bool Set_intersects(Set_t first, Set_t second) {
  if (first == nullptr || second == nullptr) return false;
  if (first == second) return true;
  for (ListIter_ptr i = first->members->first; i != nullptr; i = i->next) {
    if (NodeList_belongs_to(second->members, i->element)) return true;
  }
  return false;
}

bool Set_contains(Set_t first, Set_t second) {
  if (second == nullptr || first == second) return true;
  // Members are unique, so a larger second set cannot be contained. This also keeps a null first
  // set from being dereferenced in the loop.
  if (Set_get_size(first) < Set_get_size(second)) return false;
  for (ListIter_ptr i = second->members->first; i != nullptr; i = i->next) {
    if (!NodeList_belongs_to(first->members, i->element)) return false;
  }
  return true;
}

bool Set_equals(Set_t first, Set_t second) {
  if (first == second) return true;
  // With unique members, equal sizes and containment one way are enough; insertion order does not
  // count.
  return Set_get_size(first) == Set_get_size(second) && Set_contains(first, second);
}

Set_Iterator_t Set_get_first(Set_t set) {
  return set == nullptr ? NodeListIter_end() : NodeList_first_iter(set->members);
}
bool Set_iter_is_end(Set_Iterator_t iter) { return NodeListIter_is_end(iter); }
Set_Iterator_t Set_iter_next(Set_Iterator_t iter) { return NodeListIter_next(iter); }
node_ptr Set_iter_get_member(Set_Iterator_t iter) { return iter->element; }

NodeList_ptr Set_get_node_list(Set_t set) {
  // The list still belongs to the set, or to this module for the null set, so the caller must not
  // destroy it.
  if (set == nullptr) {
    if (g_empty_list == nullptr) g_empty_list = NodeList_create();
    return g_empty_list;
  }
  if (set->members == nullptr) set->members = NodeList_create();
  return set->members;
}

node_ptr Set_to_node_list(Set_t set, NodeMgr_ptr mgr) {
  node_ptr list = nullptr;
  for (ListIter_ptr i = Set_get_first(set); i != nullptr; i = i->next) {
    // Each cons goes in front, so the order is reversed: {a, b, c} becomes c, b, a.
    list = NodeMgr_cons(mgr, i->element, list);
  }
  return list;
}

node_ptr Set_to_union_expr(Set_t set, NodeMgr_ptr mgr) {
  node_ptr expr = nullptr;
  for (ListIter_ptr i = Set_get_first(set); i != nullptr; i = i->next) {
    // {a, b, c} becomes c UNION (b UNION a); a single member stands alone and the empty set gives
    // null.
    expr = expr == nullptr ? i->element : NodeMgr_find_node(mgr, UNION, i->element, expr);
  }
  return expr;
}

void Set_print(Set_t set, MasterPrinter* printer, FILE* out, SetElementPrinter printer_fun,
               void* arg) {
  std::fprintf(out, "{");
  for (ListIter_ptr i = Set_get_first(set); i != nullptr; i = i->next) {
    if (i != Set_get_first(set)) std::fprintf(out, ", ");
    if (printer_fun != nullptr) printer_fun(out, i->element, arg);
    else MasterPrinter_print_node(printer, out, i->element);
  }
  std::fprintf(out, "}");
}

void Set_Pkg_init() {
  // Calls are counted: the first init provides the list and the matching last quit destroys it.
  // The null test keeps a list that Set_get_node_list made earlier.
  if (g_pkg_inits++ == 0 && g_empty_list == nullptr) g_empty_list = NodeList_create();
}

void Set_Pkg_quit() {
  if (g_pkg_inits > 0 && --g_pkg_inits == 0 && g_empty_list != nullptr) {
    NodeList_destroy(g_empty_list);
    g_empty_list = nullptr;
  }
}
