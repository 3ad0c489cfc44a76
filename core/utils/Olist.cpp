/*
 * Implements a singly linked list of untyped pointers with direct access to both ends. An iterator
 * is the address of the link pointer that leads to an element (`first` or some link's `next`), so
 * insertion and deletion in the middle need no search for the predecessor. Changes keep three
 * things in step: `last` is the final link, or null when the list is empty; the final `next` is
 * null; and `size` counts the links. The list frees its links but not the elements.
 */
#include "core/utils/Olist.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/utils/StreamMgr.h"
#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"

static OlistNode* olist_new_link(void* element, OlistNode* next) {
  OlistNode* link = static_cast<OlistNode*>(utils_malloc(sizeof(OlistNode)));
  link->element = element;
  link->next = next;
  return link;
}

Olist* Olist_create() {
  Olist* self = static_cast<Olist*>(utils_malloc(sizeof(Olist)));
  self->first = nullptr;
  self->last = nullptr;
  self->size = 0;
  return self;
}

void Olist_clear(Olist* self) {
  OlistNode* link = self->first;
  while (link != nullptr) {
    OlistNode* next = link->next;
    std::free(link);
    link = next;
  }
  self->first = nullptr;
  self->last = nullptr;
  self->size = 0;
}

void Olist_destroy(Olist* self) {
  if (self == nullptr) return;
  Olist_clear(self);
  std::free(self);
}

void Olist_append(Olist* self, void* element) {
  OlistNode* link = olist_new_link(element, nullptr);
  if (self->last != nullptr) self->last->next = link; else self->first = link;
  self->last = link;
  self->size += 1;
}

// Makes the list on the first append, so a caller can keep a null pointer for a list that may stay
// empty.
void Olist_append_made(Olist** self, void* element) {
  if (*self == nullptr) *self = Olist_create();
  Olist_append(*self, element);
}

void Olist_prepend(Olist* self, void* element) {
  self->first = olist_new_link(element, self->first);
  if (self->last == nullptr) self->last = self->first;
  self->size += 1;
}

Olist* Olist_copy(const Olist* self) {
  if (self == nullptr) return nullptr;
  Olist* copy = Olist_create();
  for (OlistNode* l = self->first; l != nullptr; l = l->next) Olist_append(copy, l->element);
  return copy;
}

Olist* Olist_copy_reversed(const Olist* self) {
  Olist* copy = Olist_create();
  for (OlistNode* l = self->first; l != nullptr; l = l->next) Olist_prepend(copy, l->element);
  return copy;
}

Olist* Olist_copy_without_element(const Olist* self, const void* element) {
  Olist* copy = Olist_create();
  for (OlistNode* l = self->first; l != nullptr; l = l->next) {
    if (l->element != element) Olist_append(copy, l->element);
  }
  return copy;
}

// The new link goes into the slot itself, so the returned iterator stands on the new element and
// the old one follows it. At the end of the list this appends.
OlistIter Olist_insert_before(Olist* self, OlistIter iter, void* element) {
  const bool at_end = *iter == nullptr;
  *iter = olist_new_link(element, *iter);
  if (at_end) self->last = *iter;
  self->size += 1;
  return iter;
}

// `iter` must stand on an element; the result stands on the new one.
OlistIter Olist_insert_after(Olist* self, OlistIter iter, void* element) {
  OlistNode* current = *iter;
  current->next = olist_new_link(element, current->next);
  if (self->last == current) self->last = current->next;
  self->size += 1;
  return &current->next;
}

/* The link whose next field is the slot `iter`, or null when `iter` is the
   list's first field. */
static OlistNode* olist_link_of_slot(Olist* self, OlistIter iter) {
  if (iter == &self->first) return nullptr;
  // Any other slot is the `next` field inside a link, so stepping back by that field's offset
  // gives the link.
  return reinterpret_cast<OlistNode*>(reinterpret_cast<char*>(iter) - offsetof(OlistNode, next));
}

// `iter` must stand on an element. Afterwards the same slot leads to the following element, while
// an iterator that pointed into the freed link is invalid.
OlistIter Olist_delete(Olist* self, OlistIter iter, void** element) {
  OlistNode* link = *iter;
  if (element != nullptr) *element = link->element;
  *iter = link->next;
  // When the last link goes, its predecessor becomes the last, or null if the slot was `first` and
  // the list is now empty.
  if (self->last == link) self->last = olist_link_of_slot(self, iter);
  std::free(link);
  self->size -= 1;
  return iter;
}

void* Olist_delete_first(Olist* self) {
  void* element = nullptr;
  Olist_delete(self, &self->first, &element);
  return element;
}

bool Olist_remove(Olist* self, const void* element) {
  bool removed = false;
  if (self == nullptr) return removed;
  OlistIter it = Olist_first_iter(self);
  while (!OlistIter_is_end(it)) {
    if (OlistIter_element(it) == element) {
      // There is no step forward here: the slot already leads to the next element, so neighbouring
      // duplicates are removed too.
      it = Olist_delete(self, it, nullptr);
      removed = true;
    } else {
      it = OlistIter_next(it);
    }
  }
  return removed;
}

void Olist_concat(Olist* self, const Olist* other) {
  /* Appending may be to the list itself: walk the original length only. */
  OlistNode* l = other->first;
  for (int i = other->size; i > 0; --i, l = l->next) Olist_append(self, l->element);
}

void Olist_move_all(Olist* source, Olist* destination) {
  Olist_move(source, destination, Olist_end_iter(destination));
}

// Relinks the whole source in front of `iter` without allocating: [1, 2] moved before the 9 of [8,
// 9] gives [8, 1, 2, 9]. The two lists must differ, since the source is emptied at the end; it
// stays usable.
void Olist_move(Olist* source, Olist* destination, OlistIter iter) {
  if (source->first == nullptr) return;
  if (destination->first == nullptr) {
    destination->first = source->first;
    destination->last = source->last;
  } else {
    const bool at_end = *iter == nullptr;
    // The source's tail takes over the rest of the destination before the slot is redirected, or
    // that rest would be lost.
    source->last->next = *iter;
    *iter = source->first;
    if (at_end) destination->last = source->last;
  }
  destination->size += source->size;
  source->first = nullptr;
  source->last = nullptr;
  source->size = 0;
}

void Olist_reverse(Olist* self) {
  OlistNode* previous = nullptr;
  OlistNode* link = self->first;
  self->last = link;
  while (link != nullptr) {
    OlistNode* next = link->next;
    link->next = previous;
    previous = link;
    link = next;
  }
  self->first = previous;
}

// Merges neighbouring sorted runs of 1, 2, 4 and more links by relinking them, until a pass needs
// a single merge. For 9 5 4 3 2 1 the passes give 5 9 3 4 1 2, then 3 4 5 9 1 2, then 1 2 3 4 5 9.
void Olist_sort(Olist* self, OlistSortCompare compare, void* arg) {
  if (self->first == nullptr) return;
  OlistNode* list = self->first;
  for (int width = 1;; width *= 2) {
    OlistNode* p = list;
    OlistNode* head = nullptr;
    OlistNode* tail = nullptr;
    int merges = 0;
    while (p != nullptr) {
      ++merges;
      OlistNode* q = p;
      // The left run may be shorter than `width` at the end of the list, so its true length is
      // counted; the right run also ends when `q` becomes null.
      int psize = 0;
      for (int i = 0; i < width && q != nullptr; ++i) {
        ++psize;
        q = q->next;
      }
      int qsize = width;
      while (psize > 0 || (qsize > 0 && q != nullptr)) {
        OlistNode* take;
        if (psize == 0) {
          take = q;
          q = q->next;
          --qsize;
        } else if (qsize == 0 || q == nullptr) {
          take = p;
          p = p->next;
          --psize;
        } else if (compare(p->element, q->element, arg) > 0) {
          // Only a strictly greater left element gives way, so equal elements keep their order.
          take = q;
          q = q->next;
          --qsize;
        } else {
          take = p;
          p = p->next;
          --psize;
        }
        if (tail != nullptr) tail->next = take; else head = take;
        tail = take;
      }
      p = q;
    }
    // The last link taken may still point to a link now placed before it, which would close a
    // loop.
    tail->next = nullptr;
    list = head;
    if (merges <= 1) {
      self->first = head;
      self->last = tail;
      return;
    }
  }
}

void Olist_foreach(const Olist* self, OlistForeachFun fun) {
  for (OlistNode* l = self->first; l != nullptr; l = l->next) fun(l->element);
}

int Olist_get_size(const Olist* self) { return self == nullptr ? 0 : self->size; }
bool Olist_is_empty(const Olist* self) { return self == nullptr || self->first == nullptr; }

bool Olist_contains(const Olist* self, const void* element) {
  for (OlistNode* l = self->first; l != nullptr; l = l->next) {
    if (l->element == element) return true;
  }
  return false;
}

// A null list gets a slot that holds null, so loops over it end at once.
OlistIter Olist_first_iter(Olist* self) {
  // The end of every null list: nothing is ever written through it.
  static OlistNode* no_link = nullptr;
  return self == nullptr ? &no_link : &self->first;
}
OlistIter Olist_end_iter(Olist* self) {
  return self->last == nullptr ? &self->first : &self->last->next;
}
OlistIter OlistIter_next(OlistIter iter) { return &(*iter)->next; }
bool OlistIter_is_end(OlistIter iter) { return *iter == nullptr; }
void* OlistIter_element(OlistIter iter) { return (*iter)->element; }
void OlistIter_set_element(OlistIter iter, void* element) { (*iter)->element = element; }
// Compares the links reached, not the slots, so the ends of any two lists are equal.
bool OlistIter_equal(OlistIter a, OlistIter b) { return *a == *b; }
bool Olist_iter_is_last(const Olist* self, OlistIter iter) {
  return *iter != nullptr && *iter == self->last;
}

void Olist_print_nodes(const Olist* self, MasterPrinter* printer, FILE* file) {
  NodeServices* services = NodeServices_get();
  for (OlistNode* l = self->first; l != nullptr; l = l->next) {
    if (services != nullptr) {
      services->print_node(printer, file, static_cast<node_ptr>(l->element));
    }
    std::fprintf(file, ", ");
  }
}

static int olist_test_compare(void* a, void* b, void*) {
  const intptr_t x = reinterpret_cast<intptr_t>(a);
  const intptr_t y = reinterpret_cast<intptr_t>(b);
  // Compared rather than subtracted, since a difference of pointer-sized values may not fit an
  // int.
  return x < y ? -1 : (x > y ? 1 : 0);
}

static void olist_test_ignore(void*) {}

void Olist_test(VamorEnv* env) {
  StreamMgr* streams = static_cast<StreamMgr*>(VamorEnv_get_value(env, ENV_STREAM_MANAGER));
  StreamMgr_print_output(streams, "TESTING Olist class : in process ....\n");
  auto as_elem = [](intptr_t i) { return reinterpret_cast<void*>(i); };
  Olist* a = Olist_create();
  for (intptr_t i = 5; i > 0; --i) Olist_append(a, as_elem(i));
  Olist_prepend(a, as_elem(9));
  Olist* b = Olist_copy(a);
  Olist* c = Olist_copy_reversed(a);
  Olist* d = Olist_copy_without_element(a, as_elem(3));
  Olist_sort(b, olist_test_compare, nullptr);
  Olist_reverse(c);
  OlistIter it = Olist_first_iter(d);
  it = Olist_insert_after(d, it, as_elem(7));
  it = Olist_insert_before(d, Olist_end_iter(d), as_elem(8));
  Olist_delete(d, Olist_first_iter(d), nullptr);
  Olist_remove(d, as_elem(8));
  Olist_concat(d, b);
  Olist_move_all(c, d);
  // By now d holds 17 elements and c none; this step makes a 1 2 3 4 5 9 9 5 4 3 2 1 and empties
  // b.
  Olist_move(b, a, Olist_first_iter(a));
  Olist_foreach(a, olist_test_ignore);
  (void)Olist_contains(a, as_elem(1));
  (void)Olist_delete_first(a);
  // b and c gave their links away, but their records still need freeing.
  for (Olist* l : {a, b, c, d}) Olist_destroy(l);
  StreamMgr_print_output(streams, "TESTING Olist class : DONE\n");
}
