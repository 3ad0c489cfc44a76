/* Open-addressing hash map from pointer-sized keys to pointer-sized values,
   with perturbed probing, 8 slots held inside the record, dummy slots left
   by removals and caller-supplied hash, equality and free functions.

   Keys are never NULL (an empty slot) nor all ones (a dummy slot).  The map
   owns neither keys nor values: only `free_entry_fun` releases them.
   Iteration visits live slots in slot order, which follows the hash: with
   `OAHash_ptr_hash` that order depends on addresses, so callers that print
   in iteration order must hash something stable instead. */
#ifndef CORE_UTILS_OAHASH_H
#define CORE_UTILS_OAHASH_H

#include <cstddef>
#include <cstdint>

typedef bool (*OAKeyEqFun)(const void* stored_key, const void* key, void* arg);
typedef uint64_t (*OAKeyHashFun)(const void* key, void* arg);
typedef void (*OAFreeEntryFun)(void* key, void* value, void* arg);

struct OAHashSlot {
  uint64_t hash;
  void* key;
  void* value;
};

enum { OA_HASH_SMALL_SIZE = 8 };

struct OAHash {
  uint64_t fill;
  uint64_t used;
  uint64_t mask;
  OAHashSlot* table;
  OAHashSlot small_table[OA_HASH_SMALL_SIZE];
  void* key_fun_arg;
  void* free_fun_arg;
  OAKeyEqFun key_eq_fun;
  OAKeyHashFun key_hash_fun;
  OAFreeEntryFun free_entry_fun;
};

/* The key value that marks a dummy slot. */
#define OA_HASH_DUMMY_KEY (reinterpret_cast<void*>(~static_cast<uintptr_t>(0)))

OAHash* OAHash_create(OAKeyEqFun eq, OAKeyHashFun hash, OAFreeEntryFun free_fun,
                      void* arg);
void oa_hash_init(OAHash* self, OAKeyEqFun eq, OAKeyHashFun hash,
                  OAFreeEntryFun free_fun, void* arg);
void OAHash_destroy(OAHash* self);
void OAHash_deinit(OAHash* self);
void OAHash_clear(OAHash* self);
OAHash* OAHash_copy(const OAHash* self);

/* Stores the pair; true when the key was present (the old key and value go
   to free_entry_fun), false when it was new. */
bool oa_hash_insert(OAHash* self, void* key, void* value);
void* OAHash_lookup(const OAHash* self, const void* key);
bool OAHash_has_key(const OAHash* self, const void* key);
bool OAHash_remove(OAHash* self, const void* key);
size_t OAHash_get_size(const OAHash* self);

/* Slot-order iteration; positions are valid while the map is unchanged. */
uint64_t OAHash_iter_first(const OAHash* self);
uint64_t OAHash_iter_next(const OAHash* self, uint64_t iter);
bool OAHash_iter_is_end(const OAHash* self, uint64_t iter);
void OAHash_iter_values(const OAHash* self, uint64_t iter, void** key,
                        void** value);

/* Key functions for pointer keys and NUL-terminated text keys. */
uint64_t OAHash_ptr_hash(const void* key, void* arg);
bool OAHash_ptr_equal(const void* stored_key, const void* key, void* arg);
uint64_t OAHash_string_hash(const void* key, void* arg);
bool OAHash_string_equal(const void* stored_key, const void* key, void* arg);

#endif
