#include "core/utils/LRUCache.h"

#include <cstdlib>

#include "core/utils/utils.h"
#include "core/utils/alloc.h"

static void lru_unlink(LRUCache* self, LRUCacheEntry* e) {
  if (e->next != nullptr) e->next->prev = e->prev; else self->tail = e->prev;
  if (e->prev != nullptr) e->prev->next = e->next; else self->head = e->next;
  e->prev = nullptr;
  e->next = nullptr;
}

static void lru_link_front(LRUCache* self, LRUCacheEntry* e) {
  e->prev = nullptr;
  e->next = self->head;
  if (self->head != nullptr) self->head->prev = e;
  self->head = e;
  if (self->tail == nullptr) self->tail = e;
}

void lru_cache_free_entry_fun(void*, void* entry, void* cache) {
  LRUCache* self = static_cast<LRUCache*>(cache);
  LRUCacheEntry* e = static_cast<LRUCacheEntry*>(entry);
  if (self->user_free_fun != nullptr) self->user_free_fun(e->key, e->value, self->user_free_arg);
  switch (self->free_mode) {
    case 0:
      return;
    case 1:
      lru_unlink(self, e);
      std::free(e);
      return;
    case 2:
      std::free(e);
      return;
    default:
      UTILS_UNREACHABLE_IN("core/utils/LRUCache", "lru_cache_free_entry_fun");
  }
}

LRUCache* LRUCache_create(uint64_t capacity, OAKeyEqFun eq, OAKeyHashFun hash,
                          OAFreeEntryFun free_fun, void* arg) {
  LRUCache* self = static_cast<LRUCache*>(utils_malloc(sizeof(LRUCache)));
  oa_hash_init(&self->hash, eq, hash, lru_cache_free_entry_fun, arg);
  self->hash.free_fun_arg = self;
  self->tail = nullptr;
  self->head = nullptr;
  self->capacity = capacity;
  self->free_mode = 0;
  self->user_free_fun = free_fun;
  self->user_free_arg = arg;
  return self;
}

bool LRUCache_insert(LRUCache* self, void* key, void* value) {
  bool found = OAHash_has_key(&self->hash, key);
  LRUCacheEntry* e;
  if (found) {
    e = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->hash, key));
    OAHash_remove(&self->hash, key); /* free mode 0: the user's function gets the old pair */
    lru_unlink(self, e);
  } else if (self->hash.used < self->capacity) {
    e = static_cast<LRUCacheEntry*>(utils_malloc(sizeof(LRUCacheEntry)));
  } else {
    e = self->tail;
    OAHash_remove(&self->hash, e->key);
    lru_unlink(self, e);
  }
  oa_hash_insert(&self->hash, key, e);
  lru_link_front(self, e);
  e->key = key;
  e->value = value;
  return found;
}

void* LRUCache_lookup(LRUCache* self, const void* key) {
  LRUCacheEntry* e = static_cast<LRUCacheEntry*>(OAHash_lookup(&self->hash, key));
  if (e == nullptr) return nullptr;
  lru_unlink(self, e);
  lru_link_front(self, e);
  return e->value;
}

bool LRUCache_remove(LRUCache* self, const void* key) {
  self->free_mode = 1;
  const bool removed = OAHash_remove(&self->hash, key);
  self->free_mode = 0;
  return removed;
}

void LRUCache_clear(LRUCache* self) {
  self->free_mode = 2;
  OAHash_clear(&self->hash);
  self->free_mode = 0;
  self->head = nullptr;
  self->tail = nullptr;
}

void LRUCache_destroy(LRUCache* self) {
  self->free_mode = 2;
  OAHash_deinit(&self->hash);
  std::free(self);
}

void LRUCache_iter_values(const LRUCache* self, uint64_t iter, void** key, void** value) {
  void* entry = nullptr;
  OAHash_iter_values(&self->hash, iter, key, &entry);
  if (value != nullptr) *value = static_cast<LRUCacheEntry*>(entry)->value;
}
