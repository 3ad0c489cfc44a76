/*
 * Implements the list around one insertion and one removal routine, which keep the links, last and
 * size in step; the other calls that add or take out single elements go through these two. Since
 * the header node always supplies a predecessor, the front needs no special case, while the back
 * does because the chain ends in null. Copies share the element pointers, and destroying a list
 * frees its nodes only.
 */
#include "core/utils/DLlist.h"

#include <cstdint>
#include <cstdlib>

#include "core/utils/StreamMgr.h"
#include "core/utils/alloc.h"

DLlist* DLlist_create() {
  DLlist* self = static_cast<DLlist*>(utils_malloc(sizeof(DLlist)));
  self->header = {nullptr, nullptr, nullptr};
  // last points into the struct itself, so a DLlist must not be copied or moved by plain
  // assignment.
  self->last = &self->header;
  self->size = 0;
  return self;
}

void DLlist_destroy(DLlist* self) {
  // Walks backward so that reaching the header ends the loop; the header is part of the list
  // struct and must not be freed by itself.
  DLlistNode* node = self->last;
  while (node != &self->header) {
    DLlistNode* prev = node->prev;
    std::free(node);
    node = prev;
  }
  std::free(self);
}

DLlistIter DLlist_insert_after(DLlist* self, DLlistIter iter, void* element) {
  DLlistNode* node = static_cast<DLlistNode*>(utils_malloc(sizeof(DLlistNode)));
  node->element = element;
  node->prev = iter;
  node->next = iter->next;
  // With no successor the new node is the last one. This also covers an empty list, where iter is
  // the header.
  if (iter->next != nullptr) iter->next->prev = node; else self->last = node;
  iter->next = node;
  self->size += 1;
  return node;
}

DLlistIter DLlist_insert_before(DLlist* self, DLlistIter iter, void* element) {
  // iter must be a real node: the header has no predecessor to insert after.
  return DLlist_insert_after(self, iter->prev, element);
}

void DLlist_prepend(DLlist* self, void* element) {
  DLlist_insert_after(self, &self->header, element);
}

void DLlist_append(DLlist* self, void* element) { DLlist_insert_after(self, self->last, element); }

DLlist* DLlist_copy(const DLlist* self) {
  DLlist* copy = DLlist_create();
  for (DLlistNode* n = self->header.next; n != nullptr; n = n->next) DLlist_append(copy, n->element);
  return copy;
}

DLlist* DLlist_copy_reversed(const DLlist* self) {
  DLlist* copy = DLlist_create();
  for (DLlistNode* n = self->header.next; n != nullptr; n = n->next) {
    DLlist_prepend(copy, n->element);
  }
  return copy;
}

void DLlist_reverse(DLlist* self) {
  // An empty list must stop here, or last would become null instead of pointing to the header.
  if (self->size < 2) return;
  DLlistNode* first = self->header.next;
  DLlistNode* node = first;
  while (node != nullptr) {
    DLlistNode* next = node->next;
    // Swaps the two links while putting null and the header at the right ends. For 1,2,3 node 1
    // gets next null and prev 2, and node 3 gets next 2 and prev the header; the header then
    // points to 3 and last to 1.
    node->next = node->prev == &self->header ? nullptr : node->prev;
    node->prev = next != nullptr ? next : &self->header;
    node = next;
  }
  self->header.next = self->last;
  self->last = first;
}

// Returns the predecessor, possibly the header, so a forward loop can go on with its next. iter is
// freed and must not be used again, and it must not be the header.
DLlistIter DLlist_remove_at(DLlist* self, DLlistIter iter, void** element) {
  DLlistNode* prev = iter->prev;
  prev->next = iter->next;
  if (iter->next != nullptr) iter->next->prev = prev; else self->last = prev;
  if (element != nullptr) *element = iter->element;
  std::free(iter);
  self->size -= 1;
  return prev;
}

// The list must not be empty, as there would be no node to unlink; DLlist_delete_last needs the
// same.
void* DLlist_delete_first(DLlist* self) {
  void* element = nullptr;
  DLlist_remove_at(self, self->header.next, &element);
  return element;
}

void* DLlist_delete_last(DLlist* self) {
  void* element = nullptr;
  DLlist_remove_at(self, self->last, &element);
  return element;
}

int DLlist_get_size(const DLlist* self) { return self->size; }
bool DLlist_is_empty(const DLlist* self) { return self->size == 0; }
DLlistIter DLlist_first_iter(DLlist* self) { return self->header.next; }
DLlistIter DLlist_last_iter(DLlist* self) { return self->last; }
DLlistIter DLlist_end_iter(DLlist* self) { return &self->header; }
// Accepts both ends: null after a forward walk, and the header, the one node without a prev, after
// a backward walk.
bool DLlistIter_is_end(DLlistIter iter) { return iter == nullptr || iter->prev == nullptr; }
bool DLlistIter_is_last(DLlistIter iter) { return iter->prev != nullptr && iter->next == nullptr; }
DLlistIter DLlistIter_next(DLlistIter iter) { return iter->next; }
DLlistIter DLlistIter_prev(DLlistIter iter) { return iter->prev; }
void* DLlistIter_element(DLlistIter iter) { return iter->element; }

// Exercises the operations without checking their results. Small integers are stored as pointers,
// which works because the list never follows an element.
void DLlist_test(StreamMgr* streams) {
  StreamMgr_print_output(streams, "TESTING DLlist class : in process ....\n");
  auto as_elem = [](intptr_t i) { return reinterpret_cast<void*>(i); };
  DLlist* a = DLlist_create();
  for (intptr_t i = 1; i <= 5; ++i) DLlist_append(a, as_elem(i));
  DLlist_prepend(a, as_elem(0));
  DLlist* b = DLlist_copy(a);
  DLlist* c = DLlist_copy_reversed(a);
  DLlist_reverse(b);
  DLlistIter it = DLlist_insert_after(c, DLlist_end_iter(c), as_elem(9));
  // it is the first node, so its prev is the header and 8 lands in front of 9; the next call takes
  // 8 out again.
  it = DLlist_insert_before(c, it, as_elem(8));
  DLlist_remove_at(c, it, nullptr);
  (void)DLlist_delete_first(b);
  (void)DLlist_delete_last(b);
  for (DLlistIter i = DLlist_last_iter(a); !DLlistIter_is_end(i); i = DLlistIter_prev(i)) {
    (void)DLlistIter_element(i);
  }
  DLlist_destroy(a);
  DLlist_destroy(b);
  DLlist_destroy(c);
  StreamMgr_print_output(streams, "TESTING DLlist class : DONE\n");
}
