/* ItemList: a doubly linked list of data items with handles, generators and
   integer status codes (0 done, -1 no item there, -2 a callback answered
   something not allowed, -3 no item on the side asked for).  The list never
   owns the data. */
#ifndef CORE_UTILS_ITEM_LIST_H
#define CORE_UTILS_ITEM_LIST_H

#include <cstdint>

struct ItemList;

struct ItemListItem {
  ItemList* owner;
  ItemListItem* prev;
  ItemListItem* next;
  void* data;
};
typedef ItemListItem* ItemListHandle;

struct ItemList {
  ItemListItem* first;
  ItemListItem* last;
  int length;
};

struct ItemListGen {
  ItemList* list;
  ItemListItem* before;
  ItemListItem* after;
};

enum {
  ITEM_LIST_OK = 0,
  ITEM_LIST_NO_ITEM = -1,
  ITEM_LIST_BAD_ANSWER = -2,
  ITEM_LIST_NO_SIDE_ITEM = -3
};

/* Callback answers of ItemList_foreach / ItemList_backeach. */
enum { ITEM_LIST_CONTINUE = 0, ITEM_LIST_STOP = 3, ITEM_LIST_DELETE = 4 };

typedef void (*ItemListFreeFun)(void* data);
typedef void* (*ItemListCopyFun)(void* data);
typedef int (*ItemListCompareFun)(const void* a, const void* b);
typedef int (*ItemListForeachFun)(void* data, void* arg);

/* The copy "function" of ItemList_join meaning: the data are ItemLists. */
#define ITEM_LIST_COPY_NESTED (reinterpret_cast<ItemListCopyFun>(~static_cast<uintptr_t>(0)))

/* Options of ItemList_gen_from_handle. */
enum { ITEM_LIST_BEFORE_HANDLE = 1, ITEM_LIST_AFTER_HANDLE = 2 };

ItemList* ItemList_create();
ItemList* ItemList_create_with_item(void* data, ItemListHandle* handle);
void ItemList_free(ItemList* list);
void ItemList_destroy(ItemList* list, ItemListFreeFun free_fun);
int ItemList_free_nested(ItemList* list);
ItemList* ItemList_copy(const ItemList* list);
ItemList* ItemList_copy_with(const ItemList* list, ItemListCopyFun copy_fun);
ItemList* ItemList_copy_deep(const ItemList* list);
ItemList* ItemList_join(const ItemList* l1, const ItemList* l2, ItemListCopyFun copy_fun);
void ItemList_append_copy(ItemList* list, const ItemList* other, ItemListCopyFun copy_fun);
int ItemList_new_begin(ItemList* list, void* data, ItemListHandle* handle);
int ItemList_new_end(ItemList* list, void* data, ItemListHandle* handle);
int ItemList_first_item(const ItemList* list, void** data, ItemListHandle* handle);
int ItemList_last_item(const ItemList* list, void** data, ItemListHandle* handle);
int ItemList_delete_begin(ItemList* list, void** data);
int ItemList_delete_end(ItemList* list, void** data);
int ItemList_length(const ItemList* list);

ItemListGen* ItemList_start_gen(ItemList* list);
ItemListGen* ItemList_end_gen(ItemList* list);
ItemListGen* ItemList_gen_from_handle(ItemListHandle handle, void** data, int option);
int ItemListGen_next(ItemListGen* gen, void** data, ItemListHandle* handle);
int ItemListGen_prev(ItemListGen* gen, void** data, ItemListHandle* handle);
int ItemListGen_insert_after(ItemListGen* gen, void* data, ItemListHandle* handle);
int ItemListGen_insert_before(ItemListGen* gen, void* data, ItemListHandle* handle);
int ItemListGen_delete_after(ItemListGen* gen, void** data);
int ItemListGen_delete_before(ItemListGen* gen, void** data);
int ItemListGen_finish(ItemListGen* gen);

ItemList* ItemList_handle_list(ItemListHandle handle);
void* ItemList_handle_data(ItemListHandle handle);
int ItemList_remove_handle(ItemListHandle handle, void** data);

int ItemList_foreach(ItemList* list, ItemListForeachFun fun, void* arg);
int ItemList_backeach(ItemList* list, ItemListForeachFun fun, void* arg);
int ItemList_uniq(ItemList* list, ItemListCompareFun compare, ItemListFreeFun free_fun);
int ItemList_sort(ItemList* list, ItemListCompareFun compare);
ItemListItem* item_list_merge_sort(ItemListItem* first, ItemListCompareFun compare, int length);

#endif
