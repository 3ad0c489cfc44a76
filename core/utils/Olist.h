/* Olist: a singly linked list of arbitrary references with first and last
   pointers (constant-time append).  An iterator designates the slot that
   points to the current link (the list's first field, or the next field of
   the preceding link), so insertion and deletion work at any position
   without a predecessor pointer.  The list never owns its elements.

   A holder of many lists that are mostly empty may keep them null until
   the first element (Olist_append_made): Olist_destroy, Olist_copy,
   Olist_remove, Olist_get_size, Olist_is_empty and Olist_first_iter take a
   null list as an empty one (a copy of it is null again). */
#ifndef CORE_UTILS_OLIST_H
#define CORE_UTILS_OLIST_H

#include <cstdio>

#include "core/utils/NodeServices.h"

struct OlistNode {
  void* element;
  OlistNode* next;
};

struct Olist {
  OlistNode* first;
  OlistNode* last;
  int size;
};
typedef Olist* Olist_ptr;

typedef OlistNode** OlistIter;

/* compare(a, b, arg) > 0 when b must come before a. */
typedef int (*OlistSortCompare)(void* a, void* b, void* arg);
typedef void (*OlistForeachFun)(void* element);

Olist* Olist_create();
void Olist_destroy(Olist* self);
Olist* Olist_copy(const Olist* self);
Olist* Olist_copy_reversed(const Olist* self);
Olist* Olist_copy_without_element(const Olist* self, const void* element);
void Olist_append(Olist* self, void* element);
/* Appends to *self, making the list first when it is null. */
void Olist_append_made(Olist** self, void* element);
void Olist_prepend(Olist* self, void* element);
OlistIter Olist_insert_before(Olist* self, OlistIter iter, void* element);
OlistIter Olist_insert_after(Olist* self, OlistIter iter, void* element);
OlistIter Olist_delete(Olist* self, OlistIter iter, void** element);
void* Olist_delete_first(Olist* self);
bool Olist_remove(Olist* self, const void* element);
void Olist_clear(Olist* self);
void Olist_concat(Olist* self, const Olist* other);
void Olist_move_all(Olist* source, Olist* destination);
void Olist_move(Olist* source, Olist* destination, OlistIter iter);
void Olist_reverse(Olist* self);
void Olist_sort(Olist* self, OlistSortCompare compare, void* arg);
void Olist_foreach(const Olist* self, OlistForeachFun fun);
int Olist_get_size(const Olist* self);
bool Olist_is_empty(const Olist* self);
bool Olist_contains(const Olist* self, const void* element);
OlistIter Olist_first_iter(Olist* self);
OlistIter Olist_end_iter(Olist* self);
OlistIter OlistIter_next(OlistIter iter);
bool OlistIter_is_end(OlistIter iter);
void* OlistIter_element(OlistIter iter);
void OlistIter_set_element(OlistIter iter, void* element);
bool OlistIter_equal(OlistIter a, OlistIter b);
bool Olist_iter_is_last(const Olist* self, OlistIter iter);
void Olist_print_nodes(const Olist* self, MasterPrinter* printer, FILE* file);
void Olist_test(VamorEnv* env);

/* Walks every element: for (OLIST_FOREACH(list, it)) { ... } */
#define OLIST_FOREACH(list, iter) \
  OlistIter iter = Olist_first_iter(list); !OlistIter_is_end(iter); iter = OlistIter_next(iter)

#endif
