/*
 * Tests the pointer-keyed containers: the open-addressing OAHash, the insertion-ordered assoc
 * tables, the tuple keys and the growing Stack. Small integers cast to pointers stand for keys and
 * values, so most tables compare and hash the pointer itself; the string and tuple cases pass
 * functions that look at the content instead. Some checks read the fields of OAHash and Stack
 * directly to pin down when storage grows, shrinks or is rebuilt. Long random runs then compare
 * the hash tables with standard maps that receive the same operations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/utils/OAHash.h"
#include "core/utils/Pair.h"
#include "core/utils/Stack.h"
#include "core/utils/assoc.h"
#include "core/utils/utils.h"

namespace {

// Turns a number into a pointer that is only compared, hashed or printed, and must not be
// dereferenced. Key 0 would be a null pointer, so the tests start their keys at 1.
void* key_of(uintptr_t i) { return reinterpret_cast<void*>(i); }

struct FreedLog {
  std::vector<std::pair<uintptr_t, uintptr_t>> entries;
};

// Records each entry the table gives up. The third argument is the pointer handed to OAHash_create
// along with this function, here a FreedLog.
void log_free(void* key, void* value, void* arg) {
  static_cast<FreedLog*>(arg)->entries.emplace_back(reinterpret_cast<uintptr_t>(key),
                                                    reinterpret_cast<uintptr_t>(value));
}

/* A hash that sends every key to the same chain start, so probes must walk. */
uint64_t constant_hash(const void*, void*) { return 3; }

}  // namespace

TEST(OAHash, GrowsAtTheSixthKey) {
  OAHash* h = OAHash_create(OAHash_ptr_equal, OAHash_ptr_hash, nullptr, nullptr);
  for (uintptr_t i = 1; i <= 5; ++i) oa_hash_insert(h, key_of(i * 8), key_of(i));
  EXPECT_EQ(h->mask, 7u);
  // Five keys still fit in the 8 slots of small_table, which belongs to the table itself.
  EXPECT_EQ(h->table, h->small_table);
  oa_hash_insert(h, key_of(48), key_of(6));
  // The sixth key fills more than two thirds of 8 slots. The new size fits a request of four times
  // the live count, rounded up to a power of two: 6 * 4 = 24 gives 32 slots, so mask is 31.
  EXPECT_EQ(h->mask, 31u);
  EXPECT_EQ(OAHash_get_size(h), 6u);
  for (uintptr_t i = 1; i <= 6; ++i) EXPECT_EQ(OAHash_lookup(h, key_of(i * 8)), key_of(i));
  OAHash_destroy(h);
}

TEST(OAHash, ReplacementAndRemovalHandEntriesToFreeFunction) {
  FreedLog log;
  OAHash* h = OAHash_create(OAHash_ptr_equal, constant_hash, log_free, &log);
  EXPECT_FALSE(oa_hash_insert(h, key_of(10), key_of(1)));
  EXPECT_FALSE(oa_hash_insert(h, key_of(20), key_of(2)));
  // Inserting under a key already present returns true, and the free function receives the old
  // pair (10, 1), not the new one.
  EXPECT_TRUE(oa_hash_insert(h, key_of(10), key_of(3)));
  EXPECT_EQ(log.entries, (std::vector<std::pair<uintptr_t, uintptr_t>>{{10, 1}}));
  EXPECT_EQ(OAHash_get_size(h), 2u);

  // Removal leaves a dummy: fill stays, lookups walk past it, an insert reuses it.
  EXPECT_TRUE(OAHash_remove(h, key_of(10)));
  EXPECT_FALSE(OAHash_remove(h, key_of(10)));
  EXPECT_EQ(h->fill, 2u);
  EXPECT_EQ(h->used, 1u);
  EXPECT_EQ(OAHash_lookup(h, key_of(20)), key_of(2));
  // Key 30 takes the slot that key 10 left behind. That slot was already counted in fill, so fill
  // stays at 2 while used goes from 1 to 2.
  EXPECT_FALSE(oa_hash_insert(h, key_of(30), key_of(4)));
  EXPECT_EQ(h->fill, 2u);
  EXPECT_EQ(h->used, 2u);

  // A stored null value is present but looks up as null.
  oa_hash_insert(h, key_of(40), nullptr);
  EXPECT_EQ(OAHash_lookup(h, key_of(40)), nullptr);
  EXPECT_TRUE(OAHash_has_key(h, key_of(40)));
  EXPECT_FALSE(OAHash_has_key(h, key_of(50)));

  // Emptying the log first leaves only what the clear hands over: the live keys 20, 30 and 40, the
  // last with its null value.
  log.entries.clear();
  OAHash_clear(h);
  EXPECT_EQ(log.entries.size(), 3u);
  // The iterator is a slot index, and the end is one past the last slot. An empty table is
  // therefore at its end from the start.
  EXPECT_EQ(OAHash_iter_first(h), h->mask + 1);
  EXPECT_TRUE(OAHash_iter_is_end(h, OAHash_iter_first(h)));
  OAHash_destroy(h);
}

/* Keeps `live` keys and churns new keys in and out (each leaving a dummy)
   until an insertion rebuilds the table; the slot count after it. */
static uint64_t slots_after_churn_rebuild(uintptr_t live) {
  OAHash* h = OAHash_create(OAHash_ptr_equal, OAHash_ptr_hash, nullptr, nullptr);
  for (uintptr_t i = 1; i <= live; ++i) oa_hash_insert(h, key_of(i), nullptr);
  uint64_t fill_before = h->fill;
  // Each round inserts a key not used before and removes it again. The live count stays the same
  // while dummies push fill up, until an insertion finds the table too full and rebuilds it.
  // Removal does not lower fill, so a drop in fill can only mean a rebuild.
  for (uintptr_t k = live + 1;; ++k) {
    oa_hash_insert(h, key_of(k), nullptr);
    if (h->fill < fill_before) break;  // rebuilt: the dummies are gone
    fill_before = h->fill;
    OAHash_remove(h, key_of(k));
  }
  EXPECT_EQ(h->fill, h->used);
  // The loop stops before the removal, so the key that set off the rebuild is still stored, one
  // more than `live`.
  EXPECT_EQ(h->used, live + 1);
  const uint64_t slots = h->mask + 1;
  for (uintptr_t i = 1; i <= live; ++i) EXPECT_TRUE(OAHash_has_key(h, key_of(i)));
  OAHash_destroy(h);
  return slots;
}

TEST(OAHash, RebuildDropsDummiesAndFollowsTheLiveCount) {
  // 40 keys give 128 slots; with one live key the rebuild asks for 8 entries.
  OAHash* h = OAHash_create(OAHash_ptr_equal, OAHash_ptr_hash, nullptr, nullptr);
  for (uintptr_t i = 1; i <= 40; ++i) oa_hash_insert(h, key_of(i), key_of(i));
  EXPECT_EQ(h->mask, 127u);
  OAHash_destroy(h);
  // Two keys are live at the rebuild, so it asks for 2 * 4 = 8 and gets 16: the slot count must be
  // greater than the request, not equal to it. With no key kept, the request is 4 and 8 slots are
  // enough.
  EXPECT_EQ(slots_after_churn_rebuild(1), 16u);
  EXPECT_EQ(slots_after_churn_rebuild(0), 8u);
  // With 50,000 live entries a rebuild asks for 200,000, with 50,001 for 100,002.
  EXPECT_EQ(slots_after_churn_rebuild(49999), 262144u);
  EXPECT_EQ(slots_after_churn_rebuild(50000), 131072u);
}

TEST(OAHash, StringKeys) {
  EXPECT_EQ(OAHash_string_hash("", nullptr), 0u);
  OAHash* h = OAHash_create(OAHash_string_equal, OAHash_string_hash, nullptr, nullptr);
  std::string a = "name";
  // Equal text in a second buffer: finding the key through b works only if the table compares
  // characters and not addresses.
  std::string b = "name";
  oa_hash_insert(h, a.data(), key_of(1));
  EXPECT_EQ(OAHash_lookup(h, b.data()), key_of(1));
  EXPECT_EQ(OAHash_lookup(h, "nam"), nullptr);
  OAHash_destroy(h);
}

TEST(OAHash, RandomisedAgainstUnorderedMap) {
  std::mt19937_64 rng(12345);
  for (int round = 0; round < 4; ++round) {
    // Odd rounds make all keys collide, so they use far fewer operations because each probe has to
    // walk a long chain. The first two rounds draw from 64 keys, which makes replacements and
    // removals frequent; the later ones draw from 5000 and let the table grow.
    OAHash* h = OAHash_create(OAHash_ptr_equal, round % 2 ? constant_hash : OAHash_ptr_hash,
                              nullptr, nullptr);
    std::unordered_map<uintptr_t, uintptr_t> ref;
    const int ops = round % 2 ? 3000 : 60000;
    const uintptr_t range = round < 2 ? 64 : 5000;
    for (int op = 0; op < ops; ++op) {
      const uintptr_t key = 1 + rng() % range;
      const uintptr_t value = rng();
      switch (rng() % 4) {
        case 0:
        case 1:
          // The expected result is read from ref before ref is updated on the next line. Swapping
          // the two would make each insertion look like a replacement.
          EXPECT_EQ(oa_hash_insert(h, key_of(key), key_of(value)), ref.count(key) == 1);
          ref[key] = value;
          break;
        case 2:
          // The erase in the expected value also keeps ref in step, so this line checks the result
          // and updates the model at once.
          EXPECT_EQ(OAHash_remove(h, key_of(key)), ref.erase(key) == 1);
          break;
        default:
          EXPECT_EQ(OAHash_has_key(h, key_of(key)), ref.count(key) == 1);
          if (ref.count(key)) {
            EXPECT_EQ(OAHash_lookup(h, key_of(key)), key_of(ref[key]));
          }
      }
      ASSERT_EQ(OAHash_get_size(h), ref.size());
      // At least one slot must never have been used. A search for a missing key stops only at such
      // a slot, so with none left it would not end.
      ASSERT_LT(h->fill, h->mask + 1);
    }
    std::unordered_map<uintptr_t, uintptr_t> seen;
    for (uint64_t it = OAHash_iter_first(h); !OAHash_iter_is_end(h, it);
         it = OAHash_iter_next(h, it)) {
      void* k = nullptr;
      void* v = nullptr;
      OAHash_iter_values(h, it, &k, &v);
      seen[reinterpret_cast<uintptr_t>(k)] = reinterpret_cast<uintptr_t>(v);
    }
    EXPECT_EQ(seen, ref);
    OAHash* copy = OAHash_copy(h);
    for (const auto& [k, v] : ref) EXPECT_EQ(OAHash_lookup(copy, key_of(k)), key_of(v));
    OAHash_destroy(copy);
    OAHash_destroy(h);
  }
}

TEST(OAHashDeath, DummyKeyIsRefused) {
  OAHash* h = OAHash_create(OAHash_ptr_equal, OAHash_ptr_hash, nullptr, nullptr);
  // This pointer marks removed slots inside the table, so it cannot serve as a key. The refusal
  // ends the child process with status 4, and h in the parent stays as it was.
  EXPECT_EXIT(oa_hash_insert(h, OA_HASH_DUMMY_KEY, nullptr), ::testing::ExitedWithCode(4),
              "core/utils/OAHash:[0-9]+:oa_hash_insert: reached invalid code");
  OAHash_destroy(h);
}

namespace {

assoc_retval collect(void* key, void* value, void* arg) {
  auto* out = static_cast<std::vector<std::pair<uintptr_t, uintptr_t>>*>(arg);
  out->emplace_back(reinterpret_cast<uintptr_t>(key), reinterpret_cast<uintptr_t>(value));
  return ASSOC_CONTINUE;
}

assoc_retval stop_at_once(void*, void*, void* arg) {
  ++*static_cast<int*>(arg);
  return ASSOC_STOP;
}

// Asks the walk to drop the entry it is visiting, so entries go away while the walk is under way.
assoc_retval delete_odd(void* key, void*, void*) {
  return reinterpret_cast<uintptr_t>(key) % 2 ? ASSOC_DELETE : ASSOC_CONTINUE;
}

// The copy's contents are what this callback inserts: arg is the new table, and an odd key is left
// out simply by not inserting it.
assoc_retval copy_even(void* key, void* value, void* arg) {
  if (reinterpret_cast<uintptr_t>(key) % 2 == 0) insert_assoc(static_cast<hash_ptr>(arg), key, value);
  return ASSOC_CONTINUE;
}

}  // namespace

TEST(Assoc, KeysValuesAndWalks) {
  hash_ptr t = new_assoc();
  insert_assoc(t, key_of(8), key_of(1));
  insert_assoc(t, key_of(8), key_of(2));
  // A stored null looks the same as a missing key to find_assoc. Only the count of 2 shows that
  // the entry exists.
  insert_assoc(t, key_of(3), nullptr);
  EXPECT_EQ(find_assoc(t, key_of(8)), key_of(2));
  EXPECT_EQ(find_assoc(t, key_of(3)), nullptr);
  EXPECT_EQ(st_count(t), 2);
  EXPECT_EQ(remove_assoc(t, key_of(99)), nullptr);
  EXPECT_EQ(st_count(t), 2);

  int calls = 0;
  // A walk that is stopped early returns 0, and one that reaches the end returns 1. The result is
  // not a count: the deleting walk below removes two entries and still returns 1.
  EXPECT_EQ(assoc_foreach(t, stop_at_once, &calls), 0);
  EXPECT_EQ(calls, 1);
  hash_ptr c = copy_assoc(t);
  EXPECT_EQ(find_assoc(c, key_of(8)), key_of(2));
  EXPECT_EQ(assoc_foreach(t, assoc_delete_entry, nullptr), 1);
  EXPECT_EQ(st_count(t), 0);
  EXPECT_EQ(st_count(c), 2);
  free_assoc(t);
  free_assoc(c);
}

TEST(Assoc, WalkOrderIsInsertionOrder) {
  hash_ptr t = new_assoc_with_size(3);  // small: forces growth on the way
  std::vector<std::pair<uintptr_t, uintptr_t>> expected;
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    uintptr_t k = 1 + rng() % 100000;
    // Values start at 1, so a null result means the key is new. A repeated key is skipped because
    // it would replace a value and not add an entry to the order.
    if (find_assoc(t, key_of(k)) != nullptr) continue;
    insert_assoc(t, key_of(k), key_of(i + 1));
    expected.emplace_back(k, i + 1);
  }
  std::vector<std::pair<uintptr_t, uintptr_t>> seen;
  assoc_foreach(t, collect, &seen);
  EXPECT_EQ(seen, expected);

  assoc_foreach(t, delete_odd, nullptr);
  // The odd keys are already gone from t, so the filter drops nothing more and the two counts must
  // agree. The order check below then covers deletion and copying together.
  hash_ptr evens = copy_assoc_with(t, copy_even);
  EXPECT_EQ(st_count(evens), st_count(t));
  seen.clear();
  assoc_foreach(evens, collect, &seen);
  std::vector<std::pair<uintptr_t, uintptr_t>> even_expected;
  for (const auto& e : expected) {
    if (e.first % 2 == 0) even_expected.push_back(e);
  }
  EXPECT_EQ(seen, even_expected);
  free_assoc(evens);
  free_assoc(t);
}

// A table's bins follow its entries: a new one is small (tables of a few
// entries are made by the hundred thousand, one per module instance and per
// dependency set, and 127 bins each were half of a large network's memory),
// and a grown one keeps at most one entry per bin on average, so that a
// lookup walks a short chain; walks keep the insertion order throughout.
TEST(Assoc, BinsFollowTheEntries) {
  hash_ptr t = new_assoc();
  EXPECT_LE(st_num_bins(t), 8);
  std::vector<std::pair<uintptr_t, uintptr_t>> expected;
  for (uintptr_t i = 1; i <= 100000; ++i) {
    // Multiples of 48 have their four lowest bits clear, as aligned addresses do. A hash that used
    // those bits directly would crowd the entries into a few bins.
    const uintptr_t k = i * 48;  // aligned like the records keyed
    insert_assoc(t, key_of(k), key_of(i));
    expected.emplace_back(k, i);
    // Samples the bounds at powers of two and at multiples of 9973. With 65536 entries, for
    // example, the bins must number from 65536 to 131080.
    if ((i & (i - 1)) == 0 || i % 9973 == 0) {
      EXPECT_LE(st_count(t), st_num_bins(t)) << i;
      EXPECT_LE(st_num_bins(t), 2 * st_count(t) + 8) << i;
    }
  }
  for (uintptr_t i = 1; i <= 100000; i += 997) EXPECT_EQ(find_assoc(t, key_of(i * 48)), key_of(i));
  EXPECT_EQ(find_assoc(t, key_of(100001 * 48)), nullptr);
  std::vector<std::pair<uintptr_t, uintptr_t>> seen;
  assoc_foreach(t, collect, &seen);
  EXPECT_EQ(seen, expected);
  free_assoc(t);
}

TEST(Assoc, StringKeysAndHashes) {
  EXPECT_EQ(assoc_str_hash("", 127), 0);
  EXPECT_EQ(assoc_str_hash("abc", 127), 50);
  hash_ptr t = new_assoc_string_key();
  std::string a = "key";
  std::string b = "key";
  insert_assoc(t, a.c_str(), key_of(5));
  EXPECT_EQ(find_assoc(t, b.c_str()), key_of(5));
  EXPECT_EQ(remove_assoc(t, b.c_str()), key_of(5));
  free_assoc(t);
}

TEST(Assoc, RandomisedAgainstStdMap) {
  std::mt19937_64 rng(99);
  hash_ptr t = new_assoc();
  std::map<uintptr_t, uintptr_t> ref;
  for (int op = 0; op < 50000; ++op) {
    const uintptr_t key = 1 + rng() % 3000;
    // Values are never 0, so a null from find_assoc or remove_assoc can only mean that the key is
    // missing.
    const uintptr_t value = 1 + rng() % 1000;
    switch (rng() % 3) {
      case 0:
        insert_assoc(t, key_of(key), key_of(value));
        ref[key] = value;
        break;
      case 1: {
        auto it = ref.find(key);
        // The expected value is read through the iterator here, so ref.erase has to come after
        // this check.
        EXPECT_EQ(remove_assoc(t, key_of(key)), it == ref.end() ? nullptr : key_of(it->second));
        ref.erase(key);
        break;
      }
      default: {
        auto it = ref.find(key);
        EXPECT_EQ(find_assoc(t, key_of(key)), it == ref.end() ? nullptr : key_of(it->second));
      }
    }
  }
  EXPECT_EQ(static_cast<size_t>(st_count(t)), ref.size());
  free_assoc(t);
}

TEST(Tuples, CompareAndHash) {
  Pair p1;
  Pair_init(&p1, key_of(1), key_of(2));
  Pair* p2 = Pair_create(key_of(1), key_of(2));
  EXPECT_EQ(Pair_compare(&p1, p2), 0);
  EXPECT_EQ(Pair_hash(&p1, 1000), 36);
  EXPECT_EQ(Pair_hash(&p1, 127), Pair_hash(p2, 127));
  EXPECT_FALSE(Pair_is_freezed(p2));
  Pair_freeze(p2);
  EXPECT_TRUE(Pair_is_freezed(p2));
  // Changing one member is enough to make the pairs differ, since comparison goes by the two
  // stored pointers and not by the address of the Pair.
  Pair_set_second(p2, key_of(3));
  EXPECT_NE(Pair_compare(&p1, p2), 0);

  hash_ptr t = new_assoc_with_params(Triple_compare, Triple_hash);
  Triple* k1 = Triple_create(key_of(1), key_of(2), key_of(3));
  Triple k2;
  Triple_init(&k2, key_of(1), key_of(2), key_of(3));
  insert_assoc(t, k1, key_of(7));
  // k2 is a separate object with the same three members as k1, so the lookup relies on
  // Triple_compare and Triple_hash. The table does not own its keys: k1 is destroyed by hand,
  // after the table is freed.
  EXPECT_EQ(find_assoc(t, &k2), key_of(7));
  Tuple5* t5 = Tuple5_create(nullptr, nullptr, nullptr, nullptr, key_of(1));
  EXPECT_EQ(Tuple5_hash(t5, 1000), 47);
  Tuple5_destroy(t5);
  free_assoc(t);
  Triple_destroy(k1);
  Pair_destroy(p2);
  Pair_destroy(nullptr);
}

TEST(Stack, GrowsAndShrinks) {
  Stack* s = Stack_create();
  // The 129th push no longer fits in 128 places, so the storage doubles to 256.
  for (uintptr_t i = 1; i <= 129; ++i) Stack_push(s, key_of(i));
  EXPECT_EQ(s->allocated, 256u);
  EXPECT_EQ(Stack_top(s), key_of(129));
  while (Stack_get_size(s) > 64) Stack_pop(s);
  EXPECT_EQ(s->allocated, 256u);
  EXPECT_EQ(Stack_pop(s), key_of(64));  // popped with 64 elements: 0.25 is not below
  EXPECT_EQ(s->allocated, 256u);
  EXPECT_EQ(Stack_pop(s), key_of(63));  // popped with 63: shrinks first
  EXPECT_EQ(s->allocated, 128u);
  Stack* c = Stack_copy(s);
  // 62 elements are left after the two pops. Emptying the copy must yield 62 down to 1, which
  // leaves expected at 0.
  uintptr_t expected = 62;
  while (!Stack_is_empty(c)) EXPECT_EQ(Stack_pop(c), key_of(expected--));
  EXPECT_EQ(expected, 0u);
  Stack_destroy(c);
  Stack_destroy(s);
}
