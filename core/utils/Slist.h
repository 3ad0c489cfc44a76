/* Slist: a singly linked stack-like list: elements are pushed on and popped
   off the top, and walked from the top down.  The list never owns its
   elements. */
#ifndef CORE_UTILS_SLIST_H
#define CORE_UTILS_SLIST_H

#include <cstdio>

#include "core/utils/NodeServices.h"

/* Slist_sort casts these links to OlistNode, so element and next must keep the same order and
   types as there; its static_assert compares only the sizes. */
struct SlistNode {
  void* element;
  SlistNode* next;
};

struct Slist {
  int size;
  SlistNode* top;
};
typedef Slist* Slist_ptr;
/* Designates the link itself, with null as the end, whereas an OlistIter designates the slot that
   points to the link. */
typedef SlistNode* SlistIter;

typedef void (*SlistFreeFun)(void* element);
/* Passed on to Olist_sort, so a result above 0 means that b must come before a. */
typedef int (*SlistCompareFun)(void* a, void* b, void* arg);
typedef void (*SlistPrintFun)(FILE* file, void* element, void* arg);

Slist* Slist_create();
void Slist_destroy(Slist* self);
void Slist_destroy_and_free_elements(Slist* self, SlistFreeFun free_fun);
Slist* Slist_copy(const Slist* self);
Slist* Slist_copy_reversed(const Slist* self);
void Slist_push(Slist* self, void* element);
void* Slist_pop(Slist* self);
void* Slist_top(const Slist* self);
void Slist_push_all(Slist* self, const Slist* other);
void Slist_clear(Slist* self);
void Slist_reverse(Slist* self);
bool Slist_remove(Slist* self, const void* element);
SlistIter Slist_find(const Slist* self, const void* element);
bool Slist_contains(const Slist* self, const void* element);
bool Slist_equals(const Slist* a, const Slist* b);
void Slist_sort(Slist* self, SlistCompareFun compare, void* arg);
void Slist_print(const Slist* self, MasterPrinter* printer, SlistPrintFun print_fun, FILE* file,
                 void* arg);
int Slist_get_size(const Slist* self);
bool Slist_is_empty(const Slist* self);
SlistIter Slist_first_iter(const Slist* self);
SlistIter SlistIter_end();
bool SlistIter_is_end(SlistIter iter);
bool SlistIter_is_last(SlistIter iter);
SlistIter SlistIter_next(SlistIter iter);
void* SlistIter_element(SlistIter iter);

/* Supplies all three clauses of a for statement. The step reads next from the current link after
   the body has run, so the body must not remove that link. */
#define SLIST_FOREACH(list, iter) \
  SlistIter iter = Slist_first_iter(list); !SlistIter_is_end(iter); iter = SlistIter_next(iter)

#endif
