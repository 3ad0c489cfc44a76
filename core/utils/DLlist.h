/* DLlist: a doubly linked list whose header is itself a node and serves as
   the sentinel before the first element.  Walking forward starts at the
   header's next and ends at null; walking backward starts at
   DLlist_last_iter and ends at the header.  The list never owns its
   elements. */
#ifndef CORE_UTILS_DLLIST_H
#define CORE_UTILS_DLLIST_H

struct StreamMgr;

struct DLlistNode {
  void* element;
  DLlistNode* next;
  DLlistNode* prev;
};

struct DLlist {
  DLlistNode header; /* element unused; prev always null */
  DLlistNode* last;  /* the header itself when empty */
  int size;
};
typedef DLlist* DLlist_ptr;
typedef DLlistNode* DLlistIter;

DLlist* DLlist_create();
void DLlist_destroy(DLlist* self);
DLlist* DLlist_copy(const DLlist* self);
DLlist* DLlist_copy_reversed(const DLlist* self);
void DLlist_reverse(DLlist* self);
void DLlist_prepend(DLlist* self, void* element);
void DLlist_append(DLlist* self, void* element);
DLlistIter DLlist_insert_after(DLlist* self, DLlistIter iter, void* element);
DLlistIter DLlist_insert_before(DLlist* self, DLlistIter iter, void* element);
DLlistIter DLlist_remove_at(DLlist* self, DLlistIter iter, void** element);
void* DLlist_delete_first(DLlist* self);
void* DLlist_delete_last(DLlist* self);
int DLlist_get_size(const DLlist* self);
bool DLlist_is_empty(const DLlist* self);
DLlistIter DLlist_first_iter(DLlist* self);
DLlistIter DLlist_last_iter(DLlist* self);
DLlistIter DLlist_end_iter(DLlist* self);
bool DLlistIter_is_end(DLlistIter iter);
bool DLlistIter_is_last(DLlistIter iter);
DLlistIter DLlistIter_next(DLlistIter iter);
DLlistIter DLlistIter_prev(DLlistIter iter);
void* DLlistIter_element(DLlistIter iter);
void DLlist_test(StreamMgr* streams);

#endif
