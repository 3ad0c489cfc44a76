/* LRUCache: a bounded map over an OAHash plus a recency list; when full,
   inserting a new key evicts the least recently used entry.  The OAHash
   record comes first, so the OAHash read and iteration operations apply to
   a cache (in slot order, not recency order). */
#ifndef CORE_UTILS_LRU_CACHE_H
#define CORE_UTILS_LRU_CACHE_H

#include "core/utils/OAHash.h"

struct LRUCacheEntry {
  LRUCacheEntry* prev; /* used more recently */
  LRUCacheEntry* next; /* used less recently */
  void* key;
  void* value;
};

struct LRUCache {
  OAHash hash;
  LRUCacheEntry* tail;
  LRUCacheEntry* head;
  uint64_t capacity;
  int free_mode; /* 0 keep the entry, 1 unlink and release, 2 release */
  OAFreeEntryFun user_free_fun;
  void* user_free_arg;
};

LRUCache* LRUCache_create(uint64_t capacity, OAKeyEqFun eq, OAKeyHashFun hash,
                          OAFreeEntryFun free_fun, void* arg);
bool LRUCache_insert(LRUCache* self, void* key, void* value);
void* LRUCache_lookup(LRUCache* self, const void* key);
bool LRUCache_remove(LRUCache* self, const void* key);
void LRUCache_clear(LRUCache* self);
void LRUCache_destroy(LRUCache* self);
void LRUCache_iter_values(const LRUCache* self, uint64_t iter, void** key, void** value);
void lru_cache_free_entry_fun(void* key, void* entry, void* cache);

#endif
