/*
 * Maps keys to values in a power-of-two array of slots, with one shared probe walk that lets
 * lookup, insertion and removal agree on where a key lives. `used` counts live slots and `fill`
 * counts live plus dummy ones; insertion rebuilds the array when `fill` reaches two thirds of it,
 * which keeps empty slots for the walk to end on. A small map uses the slots inside its own
 * record, so `table` may point into the record itself. Iteration positions are plain slot indexes.
 */
#include "core/utils/OAHash.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/utils/utils.h"
#include "core/utils/alloc.h"

static const char* const kSource = "core/utils/OAHash";

static inline bool slot_is_empty(const OAHashSlot* s) { return s->key == nullptr; }
static inline bool slot_is_dummy(const OAHashSlot* s) {
  return s->key == OA_HASH_DUMMY_KEY;
}

// A zeroed slot has a null key and so counts as empty. The same `arg` goes to the key functions
// and to the free function.
void oa_hash_init(OAHash* self, OAKeyEqFun eq, OAKeyHashFun hash,
                  OAFreeEntryFun free_fun, void* arg) {
  self->fill = 0;
  self->used = 0;
  self->mask = OA_HASH_SMALL_SIZE - 1;
  std::memset(self->small_table, 0, sizeof(self->small_table));
  self->table = self->small_table;
  self->key_fun_arg = arg;
  self->free_fun_arg = arg;
  self->key_eq_fun = eq;
  self->key_hash_fun = hash;
  self->free_entry_fun = free_fun;
}

OAHash* OAHash_create(OAKeyEqFun eq, OAKeyHashFun hash, OAFreeEntryFun free_fun,
                      void* arg) {
  OAHash* self = static_cast<OAHash*>(utils_malloc(sizeof(OAHash)));
  oa_hash_init(self, eq, hash, free_fun, arg);
  return self;
}

static void oa_hash_free_all(OAHash* self) {
  if (self->free_entry_fun == nullptr) return;
  for (uint64_t i = 0; i <= self->mask; ++i) {
    OAHashSlot* s = &self->table[i];
    if (!slot_is_empty(s) && !slot_is_dummy(s)) {
      self->free_entry_fun(s->key, s->value, self->free_fun_arg);
    }
  }
}

// Only the storage goes; the counts and the mask keep their values, so the record needs
// oa_hash_init before it is used again.
void OAHash_deinit(OAHash* self) {
  oa_hash_free_all(self);
  if (self->table != self->small_table) std::free(self->table);
  self->table = self->small_table;
}

void OAHash_destroy(OAHash* self) {
  OAHash_deinit(self);
  std::free(self);
}

void OAHash_clear(OAHash* self) {
  oa_hash_free_all(self);
  if (self->table != self->small_table) std::free(self->table);
  std::memset(self->small_table, 0, sizeof(self->small_table));
  self->table = self->small_table;
  self->mask = OA_HASH_SMALL_SIZE - 1;
  self->fill = 0;
  self->used = 0;
}

// The slots are duplicated, but the keys and values are shared and the free function comes along
// with them.
OAHash* OAHash_copy(const OAHash* self) {
  OAHash* copy = static_cast<OAHash*>(utils_malloc(sizeof(OAHash)));
  std::memcpy(copy, self, sizeof(OAHash));
  // The byte copy still points at the slots inside the original, so it is turned to its own.
  if (self->table == self->small_table) {
    copy->table = copy->small_table;
  } else {
    const size_t bytes = (self->mask + 1) * sizeof(OAHashSlot);
    copy->table = static_cast<OAHashSlot*>(utils_malloc(bytes));
    std::memcpy(copy->table, self->table, bytes);
  }
  return copy;
}

/* The probe walk shared by every operation: returns the slot holding the
   key, or (key absent) the first dummy met on the way, else the empty slot
   that ended the walk.  `found` tells which. */
static OAHashSlot* oa_hash_lookup_slot(const OAHash* self, const void* key,
                                       uint64_t h, bool* found) {
  const uint64_t mask = self->mask;
  uint64_t i = h & mask;
  uint64_t perturb = h;
  OAHashSlot* first_dummy = nullptr;
  for (;;) {
    OAHashSlot* s = &self->table[i & mask];
    if (slot_is_empty(s)) {
      *found = false;
      return first_dummy != nullptr ? first_dummy : s;
    }
    if (s->key == key) {
      *found = true;
      return s;
    }
    // A dummy does not end the walk, since the key may lie beyond it; the first one is remembered
    // so that an insertion can reuse it.
    if (slot_is_dummy(s)) {
      if (first_dummy == nullptr) first_dummy = s;
    } else if (s->hash == h &&
               self->key_eq_fun(s->key, key, self->key_fun_arg)) {
      *found = true;
      return s;
    }
    // After 13 shifts `perturb` is 0, and from then on 5 * i + 1 runs through all slots of a
    // power-of-two table, so the walk ends as long as one slot is empty. With mask 7 and hash 8 it
    // tries slot 0, then 9 & 7 = 1, then 46 & 7 = 6.
    i = 5 * i + perturb + 1;
    perturb >>= 5;
  }
}

/* Rebuilds the table for at least `n` entries, dropping dummies and reusing
   the stored hashes. */
static void oa_hash_resize(OAHash* self, uint64_t n) {
  // The size is the smallest power of two above `n`, but at least 8: n = 24 gives 32.
  uint64_t new_size = OA_HASH_SMALL_SIZE;
  while (new_size <= n) new_size <<= 1;

  OAHashSlot* old_table = self->table;
  const uint64_t old_fill = self->fill;
  OAHashSlot small_copy[OA_HASH_SMALL_SIZE];
  OAHashSlot* new_table;

  if (new_size == OA_HASH_SMALL_SIZE) {
    if (old_table == self->small_table) {
      if (self->fill == self->used) return;
      // Old and new slots are the same memory here, so the entries are set aside before it is
      // zeroed.
      std::memcpy(small_copy, self->small_table, sizeof(small_copy));
      old_table = small_copy;
    }
    new_table = self->small_table;
    std::memset(new_table, 0, sizeof(self->small_table));
  } else {
    // The probes of a large table land anywhere in it (huge pages); memory
    // running out is reported as such.
    new_table = static_cast<OAHashSlot*>(utils_calloc_table(new_size, sizeof(OAHashSlot)));
  }

  const bool old_was_allocated = old_table != self->small_table && old_table != small_copy;
  self->table = new_table;
  self->mask = new_size - 1;
  self->fill = 0;
  self->used = 0;
  uint64_t seen = 0;
  // The old mask is already overwritten, so the loop stops by count: `old_fill` is the number of
  // non-empty slots, dummies included.
  for (uint64_t j = 0; seen < old_fill; ++j) {
    OAHashSlot* s = &old_table[j];
    if (slot_is_empty(s)) continue;
    ++seen;
    if (slot_is_dummy(s)) continue;
    uint64_t i = s->hash & self->mask;
    uint64_t perturb = s->hash;
    // The old keys are distinct, so the first empty slot will do without any comparison. The steps
    // must match those of oa_hash_lookup_slot, or later lookups would miss the entry.
    while (!slot_is_empty(&new_table[i & self->mask])) {
      i = 5 * i + perturb + 1;
      perturb >>= 5;
    }
    new_table[i & self->mask] = *s;
    self->fill += 1;
    self->used += 1;
  }
  if (old_was_allocated) std::free(old_table);
}

bool oa_hash_insert(OAHash* self, void* key, void* value) {
  if (key == OA_HASH_DUMMY_KEY) {
    std::printf("Inserting key that conflicts with dummy value");
    UTILS_UNREACHABLE_IN(kSource, "oa_hash_insert");
  }
  const uint64_t h = self->key_hash_fun(key, self->key_fun_arg);
  bool found = false;
  OAHashSlot* s = oa_hash_lookup_slot(self, key, h, &found);
  if (found) {
    void* old_key = s->key;
    void* old_value = s->value;
    s->hash = h;
    s->key = key;
    s->value = value;
    if (self->free_entry_fun != nullptr) {
      self->free_entry_fun(old_key, old_value, self->free_fun_arg);
    }
    return true;
  }
  // A reused dummy was already counted in `fill`.
  if (slot_is_empty(s)) self->fill += 1;
  self->used += 1;
  s->hash = h;
  s->key = key;
  s->value = value;
  // With 8 slots the sixth filled one triggers this (18 >= 16): six live entries ask for 24 and
  // get 32 slots, while one live entry among five dummies asks for 4 and keeps 8 slots, now
  // without dummies.
  if (3 * self->fill >= 2 * (self->mask + 1)) {
    oa_hash_resize(self, (self->used <= 50000 ? 4 : 2) * self->used);
  }
  return false;
}

// Null means an absent key or a stored null value; OAHash_has_key tells the two apart.
void* OAHash_lookup(const OAHash* self, const void* key) {
  bool found = false;
  OAHashSlot* s =
      oa_hash_lookup_slot(self, key, self->key_hash_fun(key, self->key_fun_arg), &found);
  return found ? s->value : nullptr;
}

bool OAHash_has_key(const OAHash* self, const void* key) {
  bool found = false;
  oa_hash_lookup_slot(self, key, self->key_hash_fun(key, self->key_fun_arg), &found);
  return found;
}

bool OAHash_remove(OAHash* self, const void* key) {
  bool found = false;
  OAHashSlot* s =
      oa_hash_lookup_slot(self, key, self->key_hash_fun(key, self->key_fun_arg), &found);
  if (!found) return false;
  void* old_key = s->key;
  void* old_value = s->value;
  // The slot becomes a dummy rather than empty, because an empty slot would cut the walk to keys
  // stored past it. `fill` goes on counting it.
  s->hash = 0;
  s->key = OA_HASH_DUMMY_KEY;
  s->value = nullptr;
  self->used -= 1;
  if (self->free_entry_fun != nullptr) {
    self->free_entry_fun(old_key, old_value, self->free_fun_arg);
  }
  return true;
}

size_t OAHash_get_size(const OAHash* self) { return self->used; }

// Yields mask + 1 when no live slot is left, which OAHash_iter_is_end recognises.
static uint64_t oa_hash_next_live(const OAHash* self, uint64_t i) {
  for (; i <= self->mask; ++i) {
    const OAHashSlot* s = &self->table[i];
    if (!slot_is_empty(s) && !slot_is_dummy(s)) return i;
  }
  return self->mask + 1;
}

uint64_t OAHash_iter_first(const OAHash* self) { return oa_hash_next_live(self, 0); }

uint64_t OAHash_iter_next(const OAHash* self, uint64_t iter) {
  return oa_hash_next_live(self, iter + 1);
}

bool OAHash_iter_is_end(const OAHash* self, uint64_t iter) { return iter > self->mask; }

void OAHash_iter_values(const OAHash* self, uint64_t iter, void** key, void** value) {
  const OAHashSlot* s = &self->table[iter];
  if (key != nullptr) *key = s->key;
  if (value != nullptr) *value = s->value;
}

uint64_t OAHash_ptr_hash(const void* key, void*) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
}

bool OAHash_ptr_equal(const void* stored_key, const void* key, void*) {
  return stored_key == key;
}

uint64_t OAHash_string_hash(const void* key, void*) {
  uint64_t h = 0;
  for (const char* p = static_cast<const char*>(key); *p != '\0'; ++p) {
    // Bytes count as signed whatever the platform's char is: 0xFF adds -1, which is 2^64 - 1 in
    // the unsigned sum.
    h += static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*p)));
    h += h << 10;
    h ^= h >> 6;
  }
  h += h << 3;
  h ^= h >> 11;
  h += h << 15;
  return h;
}

bool OAHash_string_equal(const void* stored_key, const void* key, void*) {
  return stored_key == key ||
         std::strcmp(static_cast<const char*>(stored_key),
                     static_cast<const char*>(key)) == 0;
}
