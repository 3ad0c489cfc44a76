#include "core/utils/ItemList.h"

#include <cstdlib>
#include "core/utils/alloc.h"

static ItemListItem* item_new(ItemList* owner, void* data) {
  ItemListItem* item = static_cast<ItemListItem*>(utils_malloc(sizeof(ItemListItem)));
  item->owner = owner;
  item->prev = nullptr;
  item->next = nullptr;
  item->data = data;
  return item;
}

/* Links a new item between `before` and `after` (either may be null). */
static ItemListItem* item_link(ItemList* list, ItemListItem* before, ItemListItem* after,
                               void* data) {
  ItemListItem* item = item_new(list, data);
  item->prev = before;
  item->next = after;
  if (before != nullptr) before->next = item; else list->first = item;
  if (after != nullptr) after->prev = item; else list->last = item;
  list->length += 1;
  return item;
}

static void* item_unlink(ItemListItem* item) {
  ItemList* list = item->owner;
  if (item->prev != nullptr) item->prev->next = item->next; else list->first = item->next;
  if (item->next != nullptr) item->next->prev = item->prev; else list->last = item->prev;
  list->length -= 1;
  void* data = item->data;
  std::free(item);
  return data;
}

static void set_handle(ItemListHandle* place, ItemListItem* item) {
  if (place != nullptr) *place = item;
}

ItemList* ItemList_create() {
  ItemList* list = static_cast<ItemList*>(utils_malloc(sizeof(ItemList)));
  list->first = nullptr;
  list->last = nullptr;
  list->length = 0;
  return list;
}

ItemList* ItemList_create_with_item(void* data, ItemListHandle* handle) {
  ItemList* list = ItemList_create();
  ItemList_new_end(list, data, handle);
  return list;
}

void ItemList_free(ItemList* list) { ItemList_destroy(list, nullptr); }

void ItemList_destroy(ItemList* list, ItemListFreeFun free_fun) {
  if (list == nullptr) return;
  ItemListItem* item = list->first;
  while (item != nullptr) {
    ItemListItem* next = item->next;
    if (free_fun != nullptr) free_fun(item->data);
    std::free(item);
    item = next;
  }
  std::free(list);
}

int ItemList_free_nested(ItemList* list) {
  if (list == nullptr) return 0;
  for (ItemListItem* item = list->first; item != nullptr; item = item->next) {
    ItemList_free(static_cast<ItemList*>(item->data));
  }
  ItemList_free(list);
  return 0;
}

void ItemList_append_copy(ItemList* list, const ItemList* other, ItemListCopyFun copy_fun) {
  /* `other` may be `list` itself: copy its original length only. */
  ItemListItem* item = other->first;
  for (int n = other->length; n > 0; --n, item = item->next) {
    void* data = item->data;
    if (copy_fun == ITEM_LIST_COPY_NESTED) {
      data = ItemList_copy(static_cast<ItemList*>(data));
    } else if (copy_fun != nullptr) {
      data = copy_fun(data);
    }
    item_link(list, list->last, nullptr, data);
  }
}

ItemList* ItemList_copy_with(const ItemList* list, ItemListCopyFun copy_fun) {
  ItemList* copy = ItemList_create();
  ItemList_append_copy(copy, list, copy_fun);
  return copy;
}

ItemList* ItemList_copy(const ItemList* list) { return ItemList_copy_with(list, nullptr); }

ItemList* ItemList_copy_deep(const ItemList* list) {
  return ItemList_copy_with(list, ITEM_LIST_COPY_NESTED);
}

ItemList* ItemList_join(const ItemList* l1, const ItemList* l2, ItemListCopyFun copy_fun) {
  ItemList* joined = ItemList_copy_with(l1, copy_fun);
  ItemList_append_copy(joined, l2, copy_fun);
  return joined;
}

int ItemList_new_begin(ItemList* list, void* data, ItemListHandle* handle) {
  set_handle(handle, item_link(list, nullptr, list->first, data));
  return ITEM_LIST_OK;
}

int ItemList_new_end(ItemList* list, void* data, ItemListHandle* handle) {
  set_handle(handle, item_link(list, list->last, nullptr, data));
  return ITEM_LIST_OK;
}

static int read_item(ItemListItem* item, void** data, ItemListHandle* handle) {
  if (item == nullptr) {
    if (data != nullptr) *data = nullptr;
    set_handle(handle, nullptr);
    return ITEM_LIST_NO_ITEM;
  }
  if (data != nullptr) *data = item->data;
  set_handle(handle, item);
  return ITEM_LIST_OK;
}

int ItemList_first_item(const ItemList* list, void** data, ItemListHandle* handle) {
  return read_item(list->first, data, handle);
}

int ItemList_last_item(const ItemList* list, void** data, ItemListHandle* handle) {
  return read_item(list->last, data, handle);
}

static int delete_item(ItemListItem* item, void** data) {
  if (item == nullptr) {
    if (data != nullptr) *data = nullptr;
    return ITEM_LIST_NO_ITEM;
  }
  void* d = item_unlink(item);
  if (data != nullptr) *data = d;
  return ITEM_LIST_OK;
}

int ItemList_delete_begin(ItemList* list, void** data) { return delete_item(list->first, data); }
int ItemList_delete_end(ItemList* list, void** data) { return delete_item(list->last, data); }
int ItemList_length(const ItemList* list) { return list->length; }

static ItemListGen* gen_new(ItemList* list, ItemListItem* before, ItemListItem* after) {
  ItemListGen* gen = static_cast<ItemListGen*>(utils_malloc(sizeof(ItemListGen)));
  gen->list = list;
  gen->before = before;
  gen->after = after;
  return gen;
}

ItemListGen* ItemList_start_gen(ItemList* list) { return gen_new(list, nullptr, list->first); }
ItemListGen* ItemList_end_gen(ItemList* list) { return gen_new(list, list->last, nullptr); }

ItemListGen* ItemList_gen_from_handle(ItemListHandle handle, void** data, int option) {
  if (data != nullptr) *data = handle->data;
  if (option == ITEM_LIST_BEFORE_HANDLE) return gen_new(handle->owner, handle->prev, handle);
  if (option == ITEM_LIST_AFTER_HANDLE) return gen_new(handle->owner, handle, handle->next);
  return nullptr;
}

int ItemListGen_next(ItemListGen* gen, void** data, ItemListHandle* handle) {
  ItemListItem* item = gen->after;
  const int status = read_item(item, data, handle);
  if (item != nullptr) {
    gen->before = item;
    gen->after = item->next;
  }
  return status;
}

int ItemListGen_prev(ItemListGen* gen, void** data, ItemListHandle* handle) {
  ItemListItem* item = gen->before;
  const int status = read_item(item, data, handle);
  if (item != nullptr) {
    gen->after = item;
    gen->before = item->prev;
  }
  return status;
}

int ItemListGen_insert_after(ItemListGen* gen, void* data, ItemListHandle* handle) {
  ItemListItem* item = item_link(gen->list, gen->before, gen->after, data);
  gen->after = item;
  set_handle(handle, item);
  return ITEM_LIST_OK;
}

int ItemListGen_insert_before(ItemListGen* gen, void* data, ItemListHandle* handle) {
  ItemListItem* item = item_link(gen->list, gen->before, gen->after, data);
  gen->before = item;
  set_handle(handle, item);
  return ITEM_LIST_OK;
}

int ItemListGen_delete_after(ItemListGen* gen, void** data) {
  ItemListItem* item = gen->after;
  if (item == nullptr) {
    if (data != nullptr) *data = nullptr;
    return ITEM_LIST_NO_SIDE_ITEM;
  }
  gen->after = item->next;
  void* d = item_unlink(item);
  if (data != nullptr) *data = d;
  return ITEM_LIST_OK;
}

int ItemListGen_delete_before(ItemListGen* gen, void** data) {
  ItemListItem* item = gen->before;
  if (item == nullptr) {
    if (data != nullptr) *data = nullptr;
    return ITEM_LIST_NO_SIDE_ITEM;
  }
  gen->before = item->prev;
  void* d = item_unlink(item);
  if (data != nullptr) *data = d;
  return ITEM_LIST_OK;
}

int ItemListGen_finish(ItemListGen* gen) {
  std::free(gen);
  return ITEM_LIST_OK;
}

ItemList* ItemList_handle_list(ItemListHandle handle) {
  return handle != nullptr ? handle->owner : nullptr;
}

void* ItemList_handle_data(ItemListHandle handle) { return handle->data; }

int ItemList_remove_handle(ItemListHandle handle, void** data) {
  void* d = item_unlink(handle);
  if (data != nullptr) *data = d;
  return ITEM_LIST_OK;
}

/* The walk of foreach / backeach in one direction. */
static int item_list_walk(ItemList* list, ItemListForeachFun fun, void* arg, bool forward) {
  ItemListItem* item = forward ? list->first : list->last;
  while (item != nullptr) {
    ItemListItem* following = forward ? item->next : item->prev;
    switch (fun(item->data, arg)) {
      case ITEM_LIST_CONTINUE:
        break;
      case ITEM_LIST_STOP:
        return ITEM_LIST_STOP;
      case ITEM_LIST_DELETE:
        item_unlink(item);
        break;
      default:
        return ITEM_LIST_BAD_ANSWER;
    }
    item = following;
  }
  return ITEM_LIST_OK;
}

int ItemList_foreach(ItemList* list, ItemListForeachFun fun, void* arg) {
  return item_list_walk(list, fun, arg, true);
}

int ItemList_backeach(ItemList* list, ItemListForeachFun fun, void* arg) {
  return item_list_walk(list, fun, arg, false);
}

int ItemList_uniq(ItemList* list, ItemListCompareFun compare, ItemListFreeFun free_fun) {
  if (list->length <= 1) return ITEM_LIST_OK;
  ItemListItem* reference = list->first;
  ItemListItem* item = reference->next;
  while (item != nullptr) {
    ItemListItem* next = item->next;
    if (compare(item->data, reference->data) != 0) {
      reference = item;
    } else {
      void* data = item_unlink(item);
      if (free_fun != nullptr) free_fun(data);
    }
    item = next;
  }
  return ITEM_LIST_OK;
}

ItemListItem* item_list_merge_sort(ItemListItem* first, ItemListCompareFun compare, int length) {
  if (length <= 1) {
    if (first != nullptr && length == 1) first->next = nullptr;
    return first;
  }
  const int half = length / 2;
  ItemListItem* second = first;
  for (int i = 0; i < half; ++i) second = second->next;
  ItemListItem* a = item_list_merge_sort(first, compare, half);
  ItemListItem* b = item_list_merge_sort(second, compare, length - half);
  ItemListItem head{};
  ItemListItem* tail = &head;
  while (a != nullptr && b != nullptr) {
    if (compare(a->data, b->data) > 0) {
      tail->next = b;
      b = b->next;
    } else {
      tail->next = a;
      a = a->next;
    }
    tail = tail->next;
  }
  tail->next = a != nullptr ? a : b;
  return head.next;
}

int ItemList_sort(ItemList* list, ItemListCompareFun compare) {
  if (list->length <= 1) return ITEM_LIST_OK;
  list->first = item_list_merge_sort(list->first, compare, list->length);
  ItemListItem* prev = nullptr;
  for (ItemListItem* item = list->first; item != nullptr; item = item->next) {
    item->prev = prev;
    prev = item;
  }
  list->last = prev;
  return ITEM_LIST_OK;
}
