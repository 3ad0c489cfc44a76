/*
 * Builds records of two, three and five references that are compared and hashed by the addresses
 * they hold, not by what those addresses point to. The three families repeat one scheme: create
 * allocates and calls init, init stores the values through set_values and clears the frozen flag,
 * and destroy frees the record alone. Compare and hash read the same places and both ignore the
 * flag, so records that compare equal also hash alike, as a hash table needs.
 */
#include "core/utils/Pair.h"

#include <cstdint>
#include <cstdlib>
#include "core/utils/alloc.h"

// The caller owns the result and releases it with Pair_destroy; the two references inside stay the
// caller's business.
Pair* Pair_create(const void* first, const void* second) {
  Pair* self = static_cast<Pair*>(utils_malloc(sizeof(Pair)));
  Pair_init(self, first, second);
  return self;
}

// Also fits a record in the caller's own storage, for instance a local one used as a lookup key.
// Such a record must not go to Pair_destroy, which calls free on it.
void Pair_init(Pair* self, const void* first, const void* second) {
  Pair_set_values(self, first, second);
  self->frozen = false;
}

void Pair_destroy(Pair* self) { std::free(self); }

// Only Pair_init clears the flag again.
void Pair_freeze(Pair* self) { self->frozen = true; }

bool Pair_is_freezed(const Pair* self) { return self->frozen; }

void* Pair_get_first(const Pair* self) { return self->first; }
void* Pair_get_second(const Pair* self) { return self->second; }
void Pair_set_first(Pair* self, const void* first) { self->first = const_cast<void*>(first); }
void Pair_set_second(Pair* self, const void* second) { self->second = const_cast<void*>(second); }

// Leaves the frozen flag alone, which is why Pair_init sets it separately. The const_cast lets
// callers pass const references, yet the getters hand them back without const.
void Pair_set_values(Pair* self, const void* first, const void* second) {
  self->first = const_cast<void*>(first);
  self->second = const_cast<void*>(second);
}

// Yields just 0 or 1, so it tests equality and gives no order to sort by. Places count: (p, q) and
// (q, p) differ unless p equals q.
int Pair_compare(const void* a, const void* b) {
  const Pair* x = static_cast<const Pair*>(a);
  const Pair* y = static_cast<const Pair*>(b);
  if (x == y) return 0;
  return (x->first == y->first && x->second == y->second) ? 0 : 1;
}

// The weights 1 and 2 make the hash depend on the order of the places. With addresses 16 and 32
// and 64 bins the sum is 31 + 16 + 64 = 111, giving bin 47; swapped, it is 31 + 32 + 32 = 95,
// giving bin 31. Overflow wraps in unsigned arithmetic and does no harm.
int Pair_hash(const void* p, int bins) {
  const Pair* self = static_cast<const Pair*>(p);
  uint64_t h = 31;
  h += 1u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->first));
  h += 2u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->second));
  // The remainder is taken unsigned, so for positive bins the result lies in 0 to bins - 1. Zero
  // bins would divide by zero.
  return static_cast<int>(h % static_cast<uint64_t>(static_cast<unsigned>(bins)));
}

Triple* Triple_create(const void* first, const void* second, const void* third) {
  Triple* self = static_cast<Triple*>(utils_malloc(sizeof(Triple)));
  Triple_init(self, first, second, third);
  return self;
}

// Sets every field, so raw storage from utils_malloc needs no clearing first.
void Triple_init(Triple* self, const void* first, const void* second, const void* third) {
  Triple_set_values(self, first, second, third);
  self->frozen = false;
}

void Triple_destroy(Triple* self) { std::free(self); }

void Triple_freeze(Triple* self) { self->frozen = true; }

bool Triple_is_freezed(const Triple* self) { return self->frozen; }

void* Triple_get_first(const Triple* self) { return self->first; }
void* Triple_get_second(const Triple* self) { return self->second; }
void* Triple_get_third(const Triple* self) { return self->third; }
void Triple_set_first(Triple* self, const void* first) { self->first = const_cast<void*>(first); }
void Triple_set_second(Triple* self, const void* second) { self->second = const_cast<void*>(second); }
void Triple_set_third(Triple* self, const void* third) { self->third = const_cast<void*>(third); }

void Triple_set_values(Triple* self, const void* first, const void* second, const void* third) {
  self->first = const_cast<void*>(first);
  self->second = const_cast<void*>(second);
  self->third = const_cast<void*>(third);
}

// The identity test is a shortcut; two separate records are equal only when all three addresses
// match.
int Triple_compare(const void* a, const void* b) {
  const Triple* x = static_cast<const Triple*>(a);
  const Triple* y = static_cast<const Triple*>(b);
  if (x == y) return 0;
  return (x->first == y->first && x->second == y->second && x->third == y->third) ? 0 : 1;
}

// Continues the doubling weights with 4 for the third place. Addresses 8, 16 and 24 give 31 + 8 +
// 32 + 96 = 167, which is bin 39 of 64.
int Triple_hash(const void* p, int bins) {
  const Triple* self = static_cast<const Triple*>(p);
  uint64_t h = 31;
  h += 1u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->first));
  h += 2u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->second));
  h += 4u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->third));
  return static_cast<int>(h % static_cast<uint64_t>(static_cast<unsigned>(bins)));
}

Tuple5* Tuple5_create(const void* first, const void* second, const void* third, const void* fourth, const void* fifth) {
  Tuple5* self = static_cast<Tuple5*>(utils_malloc(sizeof(Tuple5)));
  Tuple5_init(self, first, second, third, fourth, fifth);
  return self;
}

// Clears the flag after storing, so a record that was frozen can be initialised anew.
void Tuple5_init(Tuple5* self, const void* first, const void* second, const void* third, const void* fourth, const void* fifth) {
  Tuple5_set_values(self, first, second, third, fourth, fifth);
  self->frozen = false;
}

void Tuple5_destroy(Tuple5* self) { std::free(self); }

void Tuple5_freeze(Tuple5* self) { self->frozen = true; }

bool Tuple5_is_freezed(const Tuple5* self) { return self->frozen; }

void* Tuple5_get_first(const Tuple5* self) { return self->first; }
void* Tuple5_get_second(const Tuple5* self) { return self->second; }
void* Tuple5_get_third(const Tuple5* self) { return self->third; }
void* Tuple5_get_fourth(const Tuple5* self) { return self->fourth; }
void* Tuple5_get_fifth(const Tuple5* self) { return self->fifth; }
void Tuple5_set_first(Tuple5* self, const void* first) { self->first = const_cast<void*>(first); }
void Tuple5_set_second(Tuple5* self, const void* second) { self->second = const_cast<void*>(second); }
void Tuple5_set_third(Tuple5* self, const void* third) { self->third = const_cast<void*>(third); }
void Tuple5_set_fourth(Tuple5* self, const void* fourth) { self->fourth = const_cast<void*>(fourth); }
void Tuple5_set_fifth(Tuple5* self, const void* fifth) { self->fifth = const_cast<void*>(fifth); }

void Tuple5_set_values(Tuple5* self, const void* first, const void* second, const void* third, const void* fourth, const void* fifth) {
  self->first = const_cast<void*>(first);
  self->second = const_cast<void*>(second);
  self->third = const_cast<void*>(third);
  self->fourth = const_cast<void*>(fourth);
  self->fifth = const_cast<void*>(fifth);
}

int Tuple5_compare(const void* a, const void* b) {
  const Tuple5* x = static_cast<const Tuple5*>(a);
  const Tuple5* y = static_cast<const Tuple5*>(b);
  if (x == y) return 0;
  return (x->first == y->first && x->second == y->second && x->third == y->third && x->fourth == y->fourth && x->fifth == y->fifth) ? 0 : 1;
}

// Weights run 1, 2, 4, 8, 16. Values 1 to 5 give 31 + 1 + 4 + 12 + 32 + 80 = 160, which is bin 32
// of 64. A place added to the record must enter both this sum and Tuple5_compare.
int Tuple5_hash(const void* p, int bins) {
  const Tuple5* self = static_cast<const Tuple5*>(p);
  uint64_t h = 31;
  h += 1u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->first));
  h += 2u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->second));
  h += 4u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->third));
  h += 8u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->fourth));
  h += 16u * static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self->fifth));
  return static_cast<int>(h % static_cast<uint64_t>(static_cast<unsigned>(bins)));
}
