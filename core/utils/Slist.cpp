/*
 * Implements the list as a chain of separately allocated links hanging from top, with size kept in
 * step by each function that adds or drops a link. Pushing and popping touch just the top link,
 * while copying, searching and removing walk the chain. Elements are compared by address. Sorting
 * is handed to Olist_sort on the same links.
 */
#include "core/utils/Slist.h"

#include <cstdlib>

#include "core/utils/Olist.h"
#include "core/utils/alloc.h"

static SlistNode* slist_new_link(void* element, SlistNode* next) {
  SlistNode* link = static_cast<SlistNode*>(utils_malloc(sizeof(SlistNode)));
  link->element = element;
  link->next = next;
  return link;
}

Slist* Slist_create() {
  Slist* self = static_cast<Slist*>(utils_malloc(sizeof(Slist)));
  self->size = 0;
  self->top = nullptr;
  return self;
}

// Frees the links but not the elements, and leaves an empty list that can be used again.
void Slist_clear(Slist* self) {
  SlistNode* link = self->top;
  while (link != nullptr) {
    // next must be read before the link is freed.
    SlistNode* next = link->next;
    std::free(link);
    link = next;
  }
  self->top = nullptr;
  self->size = 0;
}

void Slist_destroy(Slist* self) {
  Slist_clear(self);
  std::free(self);
}

// Elements go first, while the links that lead to them still exist. An element that was pushed
// twice is passed to free_fun twice.
void Slist_destroy_and_free_elements(Slist* self, SlistFreeFun free_fun) {
  for (SlistNode* l = self->top; l != nullptr; l = l->next) free_fun(l->element);
  Slist_destroy(self);
}

// Pushing from the top down turns the order round: a, b, c becomes c, b, a.
Slist* Slist_copy_reversed(const Slist* self) {
  Slist* copy = Slist_create();
  for (SlistNode* l = self->top; l != nullptr; l = l->next) Slist_push(copy, l->element);
  return copy;
}

// Pushing can only build the reversed order, so a second pass turns the new links back.
Slist* Slist_copy(const Slist* self) {
  Slist* copy = Slist_copy_reversed(self);
  Slist_reverse(copy);
  return copy;
}

void Slist_push(Slist* self, void* element) {
  self->top = slist_new_link(element, self->top);
  self->size += 1;
}

// The list must not be empty, since the top link is read without a test.
void* Slist_pop(Slist* self) {
  SlistNode* link = self->top;
  void* element = link->element;
  self->top = link->next;
  self->size -= 1;
  std::free(link);
  return element;
}

void* Slist_top(const Slist* self) { return self->top->element; }

// Elements of other land in reverse: pushing a, b onto x gives b, a, x. Counting by the size read
// at the start, not by the end of the chain, also lets a list be pushed onto itself.
void Slist_push_all(Slist* self, const Slist* other) {
  SlistNode* l = other->top;
  for (int n = other->size; n > 0; --n, l = l->next) Slist_push(self, l->element);
}

void Slist_reverse(Slist* self) {
  SlistNode* previous = nullptr;
  SlistNode* link = self->top;
  while (link != nullptr) {
    SlistNode* next = link->next;
    link->next = previous;
    previous = link;
    link = next;
  }
  self->top = previous;
}

// Drops every occurrence, not just the first. slot is the address of the pointer that leads to the
// current link, so the top needs no special case.
bool Slist_remove(Slist* self, const void* element) {
  bool removed = false;
  SlistNode** slot = &self->top;
  while (*slot != nullptr) {
    if ((*slot)->element == element) {
      // After unlinking, slot stays put because it already leads to the following link, which may
      // match too.
      SlistNode* link = *slot;
      *slot = link->next;
      std::free(link);
      self->size -= 1;
      removed = true;
    } else {
      slot = &(*slot)->next;
    }
  }
  return removed;
}

// Returns the first matching link from the top, or null. A stored null element can be found as
// well, since the result is the link.
SlistIter Slist_find(const Slist* self, const void* element) {
  SlistNode* l = self->top;
  while (l != nullptr && l->element != element) l = l->next;
  return l;
}

bool Slist_contains(const Slist* self, const void* element) {
  return Slist_find(self, element) != nullptr;
}

bool Slist_equals(const Slist* a, const Slist* b) {
  if (a == b) return true;
  if (a->size != b->size) return false;
  // The sizes are equal here, so y cannot run out before x.
  for (SlistNode *x = a->top, *y = b->top; x != nullptr; x = x->next, y = y->next) {
    if (x->element != y->element) return false;
  }
  return true;
}

void Slist_sort(Slist* self, SlistCompareFun compare, void* arg) {
  /* The same stable bottom-up merge sort as Olist: lend the links to an
     Olist view (identical layout of element and next) and sort there. */
  static_assert(sizeof(SlistNode) == sizeof(OlistNode), "same link layout");
  Olist view;
  view.first = reinterpret_cast<OlistNode*>(self->top);
  view.last = nullptr;
  view.size = self->size;
  Olist_sort(&view, compare, arg);
  // Another link may have come to the front, so top has to be read back; the number of links is
  // unchanged.
  self->top = reinterpret_cast<SlistNode*>(view.first);
}

// Without print_fun the elements must be nodes, as they are cast to node_ptr. With neither
// print_fun nor services, each element yields just an empty line.
void Slist_print(const Slist* self, MasterPrinter* printer, SlistPrintFun print_fun, FILE* file,
                 void* arg) {
  NodeServices* services = NodeServices_get();
  for (SlistNode* l = self->top; l != nullptr; l = l->next) {
    if (print_fun != nullptr) {
      print_fun(file, l->element, arg);
    } else if (services != nullptr) {
      services->print_node(printer, file, static_cast<node_ptr>(l->element));
    }
    std::fputc('\n', file);
  }
}

int Slist_get_size(const Slist* self) { return self->size; }
bool Slist_is_empty(const Slist* self) { return self->top == nullptr; }
SlistIter Slist_first_iter(const Slist* self) { return self->top; }
SlistIter SlistIter_end() { return nullptr; }
bool SlistIter_is_end(SlistIter iter) { return iter == nullptr; }
bool SlistIter_is_last(SlistIter iter) { return iter != nullptr && iter->next == nullptr; }
SlistIter SlistIter_next(SlistIter iter) { return iter->next; }
void* SlistIter_element(SlistIter iter) { return iter->element; }
