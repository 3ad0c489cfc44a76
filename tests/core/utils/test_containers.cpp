/*
 * Checks the container library in two ways: short cases whose contents and capacities were worked
 * out by hand, and long random histories run in step with a standard container that serves as the
 * model. Small integers cast to pointers stand in for elements, so contents can be flattened to
 * integer vectors and compared in one expectation. Random generators have fixed seeds, so a
 * failing history repeats exactly. Callbacks that get no context argument report through
 * file-level globals, and a test must reset these before it reads them. Misuse cases run in a
 * child process and expect exit code 4.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "core/utils/DLlist.h"
#include "core/utils/Heap.h"
#include "core/utils/ItemList.h"
#include "core/utils/LRUCache.h"
#include "core/utils/Olist.h"
#include "core/utils/Slist.h"
#include "core/utils/array.h"
#include "core/utils/avl.h"
#include "core/utils/st.h"
#include "core/utils/utils.h"

namespace {

// The pointers made here carry a number and are not valid addresses, so a callback or test may
// only convert them back with num. Note that el(0) is the null pointer and cannot be told from a
// missing value.
void* el(intptr_t i) { return reinterpret_cast<void*>(i); }
intptr_t num(const void* p) { return reinterpret_cast<intptr_t>(p); }

std::vector<intptr_t> olist_items(Olist* l) {
  std::vector<intptr_t> out;
  for (OLIST_FOREACH(l, it)) out.push_back(num(OlistIter_element(it)));
  return out;
}

std::vector<intptr_t> slist_items(const Slist* l) {
  std::vector<intptr_t> out;
  for (SLIST_FOREACH(l, it)) out.push_back(num(SlistIter_element(it)));
  return out;
}

std::vector<intptr_t> item_list_items(const ItemList* l) {
  std::vector<intptr_t> out;
  for (ItemListItem* i = l->first; i != nullptr; i = i->next) out.push_back(num(i->data));
  return out;
}

// Walks until the iterator reports the end instead of comparing with null, because the list's end
// is a header node.
std::vector<intptr_t> dllist_items(DLlist* l) {
  std::vector<intptr_t> out;
  for (DLlistIter it = DLlist_first_iter(l); !DLlistIter_is_end(it); it = DLlistIter_next(it)) {
    out.push_back(num(DLlistIter_element(it)));
  }
  return out;
}

}  // namespace

/* ---- LRU cache ---- */

namespace {
// Key and value pairs in the order the cache released them. The cache hands the log back as the
// last argument of the free callback, so it must outlive the cache.
struct LruLog {
  std::vector<std::pair<intptr_t, intptr_t>> freed;
};
void lru_free(void* k, void* v, void* arg) {
  static_cast<LruLog*>(arg)->freed.emplace_back(num(k), num(v));
}
}  // namespace

TEST(LRUCache, EvictsTheLeastRecentlyUsed) {
  LruLog log;
  LRUCache* c = LRUCache_create(2, OAHash_ptr_equal, OAHash_ptr_hash, lru_free, &log);
  EXPECT_FALSE(LRUCache_insert(c, el(1), el(10)));  // a
  EXPECT_FALSE(LRUCache_insert(c, el(2), el(20)));  // b
  // The lookup also counts as a use. It moves key 1 ahead of key 2, so with capacity 2 the
  // insertion of key 3 has to evict key 2 although key 1 is older.
  EXPECT_EQ(LRUCache_lookup(c, el(1)), el(10));
  EXPECT_FALSE(LRUCache_insert(c, el(3), el(30)));  // c evicts b
  EXPECT_EQ(log.freed, (std::vector<std::pair<intptr_t, intptr_t>>{{2, 20}}));
  EXPECT_EQ(LRUCache_lookup(c, el(2)), nullptr);
  log.freed.clear();
  // True means that the key was already there. The callback then gets the key with the old value
  // 10, not the new 11, and the order becomes 1, 3.
  EXPECT_TRUE(LRUCache_insert(c, el(1), el(11)));  // re-insert: nothing evicted
  EXPECT_EQ(log.freed, (std::vector<std::pair<intptr_t, intptr_t>>{{1, 10}}));
  EXPECT_EQ(OAHash_get_size(&c->hash), 2u);
  EXPECT_EQ(num(c->head->key), 1);
  EXPECT_FALSE(LRUCache_remove(c, el(99)));
  // Key 3 is the tail here, so removing it leaves key 1 as both head and tail. This checks that
  // both ends are relinked.
  EXPECT_TRUE(LRUCache_remove(c, el(3)));
  EXPECT_EQ(num(c->head->key), 1);
  EXPECT_EQ(num(c->tail->key), 1);
  LRUCache_clear(c);
  EXPECT_EQ(c->head, nullptr);
  EXPECT_EQ(OAHash_get_size(&c->hash), 0u);
  LRUCache_destroy(c);
}

TEST(LRUCache, RandomisedAgainstReferenceModel) {
  std::mt19937 rng(2024);
  // The 300 possible keys exceed each capacity, so evictions occur in all four rounds. Capacity 1
  // makes head and tail the same entry throughout.
  for (uint64_t capacity : {1u, 3u, 17u, 200u}) {
    LruLog log;
    LRUCache* c = LRUCache_create(capacity, OAHash_ptr_equal, OAHash_ptr_hash, lru_free, &log);
    std::list<std::pair<intptr_t, intptr_t>> recency;  // front: most recent
    for (int op = 0; op < 20000; ++op) {
      const intptr_t key = 1 + rng() % 300;
      // The model is searched before the cache is touched, since the expected result depends on
      // the state before the operation.
      auto it = std::find_if(recency.begin(), recency.end(),
                             [&](const auto& e) { return e.first == key; });
      switch (rng() % 3) {
        case 0: {
          const intptr_t value = rng() % 1000;
          const bool present = it != recency.end();
          // Cleared only ahead of an insertion, which also discards what earlier removals logged.
          // Without it the size checks below would count old entries.
          log.freed.clear();
          EXPECT_EQ(LRUCache_insert(c, el(key), el(value)), present);
          // Presence is tested before fullness: replacing a key in a full cache releases that
          // key's old pair and must not evict another one.
          if (present) {
            ASSERT_EQ(log.freed.size(), 1u);
            EXPECT_EQ(log.freed[0], *it);
            recency.erase(it);
          } else if (recency.size() == capacity) {
            ASSERT_EQ(log.freed.size(), 1u);
            EXPECT_EQ(log.freed[0], recency.back());
            recency.pop_back();
          } else {
            EXPECT_TRUE(log.freed.empty());
          }
          recency.emplace_front(key, value);
          break;
        }
        case 1:
          if (it == recency.end()) {
            EXPECT_EQ(LRUCache_lookup(c, el(key)), nullptr);
          } else {
            EXPECT_EQ(LRUCache_lookup(c, el(key)), el(it->second));
            // Splicing moves the node to the front without copying it, which mirrors the cache's
            // promotion on a hit. A miss changes nothing in the model.
            recency.splice(recency.begin(), recency, it);
          }
          break;
        default:
          EXPECT_EQ(LRUCache_remove(c, el(key)), it != recency.end());
          if (it != recency.end()) recency.erase(it);
      }
      ASSERT_EQ(OAHash_get_size(&c->hash), recency.size());
    }
    // Following the links from the head must give the model's keys from most to least recent. This
    // catches ordering errors that the size check in the loop cannot see.
    std::vector<intptr_t> walk;
    for (LRUCacheEntry* e = c->head; e != nullptr; e = e->next) walk.push_back(num(e->key));
    std::vector<intptr_t> expected;
    for (const auto& e : recency) expected.push_back(e.first);
    EXPECT_EQ(walk, expected);
    LRUCache_destroy(c);
  }
}

/* ---- array_t ---- */

TEST(Array, CapacityGrowthAndZeroFill) {
  // A request for zero elements still reserves room for three, while a request for ten is taken as
  // it is.
  array_t* a = array_alloc(int, 0);
  EXPECT_EQ(a->n_size, 3);
  array_free(a);
  a = array_alloc(int, 10);
  EXPECT_EQ(a->n_size, 10);
  array_free(a);

  a = array_alloc(int, 0);
  // Growth takes the larger of twice the old capacity and index + 1. Here that is max(6, 6) = 6,
  // and index 100 below gives max(12, 101) = 101. The skipped slots 0 to 4 must read as zero.
  array_insert(int, a, 5, 7);
  EXPECT_EQ(a->n_size, 6);
  EXPECT_EQ(array_n(a), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(array_fetch(int, a, i), 0);
  array_insert(int, a, 100, 1);
  EXPECT_EQ(a->n_size, 101);
  array_free(a);

  a = array_alloc(int, 0);
  // The fourth append finds capacity 3 full and doubles it to 6; the seventh doubles it to 12,
  // which the twelve elements then fill exactly.
  for (int i = 0; i < 4; ++i) array_insert_last(int, a, i);
  EXPECT_EQ(a->n_size, 6);
  for (int i = 4; i < 12; ++i) array_insert_last(int, a, i);
  EXPECT_EQ(a->n_size, 12);
  array_t* d = array_dup(a);
  EXPECT_EQ(d->n_size, 12);
  // The thirteenth element forces d to grow, yet its duplicate gets capacity 13: a copy is sized
  // by the element count and not by the source's capacity.
  array_insert_last(int, d, 12);
  array_t* e = array_dup(d);
  EXPECT_EQ(e->n_size, 13);
  array_free(a);
  array_free(d);
  array_free(e);

  array_t* x = array_alloc(long, 0);
  array_t* y = array_alloc(long, 0);
  // Joining two empty arrays gives capacity 0, where doubling alone would stay at 0. The append
  // must therefore fall back on index + 1 = 1.
  array_t* j = array_join(x, y);
  EXPECT_EQ(j->n_size, 0);
  array_insert_last(long, j, 5L);
  EXPECT_EQ(j->n_size, 1);
  EXPECT_EQ(array_fetch_last(long, j), 5L);
  for (array_t* t : {x, y, j}) array_free(t);
}

TEST(Array, RandomisedAgainstVector) {
  std::mt19937 rng(5);
  array_t* a = array_alloc(long, 1);
  std::vector<long> ref;
  for (int op = 0; op < 20000; ++op) {
    const long v = static_cast<long>(rng());
    switch (rng() % 5) {
      case 0:
      case 1:
        array_insert_last(long, a, v);
        ref.push_back(v);
        break;
      case 2:
        if (!ref.empty()) {
          const int i = static_cast<int>(rng() % ref.size());
          array_insert(long, a, i, v);
          ref[i] = v;
        }
        break;
      case 3: {
        // The index lies 0 to 2 places past the end, so up to two slots are skipped. The model
        // fills them with zeros, as the array must.
        const int i = static_cast<int>(ref.size() + rng() % 3);
        array_insert(long, a, i, v);
        ref.resize(i + 1, 0);
        ref[i] = v;
        break;
      }
      default:
        if (!ref.empty()) {
          const int i = static_cast<int>(rng() % ref.size());
          ASSERT_EQ(array_fetch(long, a, i), ref[i]);
        }
    }
    ASSERT_EQ(array_n(a), static_cast<int>(ref.size()));
  }
  // The copy is taken before the append, so b still holds the original sequence and can be sorted
  // against ref later. The append must leave b unchanged.
  array_t* b = array_dup(a);
  ASSERT_EQ(array_append(a, b), 1);
  std::vector<long> doubled = ref;
  doubled.insert(doubled.end(), ref.begin(), ref.end());
  long* data = array_data(long, a);
  EXPECT_TRUE(std::equal(doubled.begin(), doubled.end(), data));
  // array_data returns a separate block that the caller releases; freeing the array does not cover
  // it.
  std::free(data);
  // Compares instead of subtracting, because a difference of two longs may not fit the int result.
  array_sort(b, [](const void* x, const void* y) {
    const long p = *static_cast<const long*>(x);
    const long q = *static_cast<const long*>(y);
    return p < q ? -1 : (p > q ? 1 : 0);
  });
  std::sort(ref.begin(), ref.end());
  for (int i = 0; i < array_n(b); ++i) ASSERT_EQ(array_fetch(long, b, i), ref[i]);
  array_free(a);
  array_free(b);
}

namespace {
// A count kept outside the test because the free callback is a plain function without a context
// argument. It must be set to zero before each use.
int g_uniq_freed = 0;
std::vector<int> g_uniq_freed_positions;
}  // namespace

TEST(Array, UniqKeepsTheLastOfEachRun) {
  array_t* a = array_alloc(int, 0);
  for (int v : {1, 1, 2, 2, 2, 3}) array_insert_last(int, a, v);
  g_uniq_freed = 0;
  // The callbacks are typed for char pointers, but the comparator receives the addresses of the
  // slots, so it reads the ints through them. Six elements in three runs leave three and release
  // three.
  array_uniq(
      a, [](char** x, char** y) { return *reinterpret_cast<int*>(x) - *reinterpret_cast<int*>(y); },
      [](char*) { ++g_uniq_freed; });
  ASSERT_EQ(array_n(a), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(array_fetch(int, a, i), i + 1);
  EXPECT_EQ(g_uniq_freed, 3);
  array_free(a);
}

TEST(ArrayDeath, Misuse) {
  array_t* a = array_alloc(long, 0);
  array_insert_last(long, a, 1L);
  // The failing call runs in a child process, so the array here is untouched and can serve the
  // following cases.
  EXPECT_EXIT((void)array_fetch(long, a, -1), ::testing::ExitedWithCode(4),
              "core/utils/array:[0-9]+:array_abort: reached invalid code");
  EXPECT_EXIT((void)array_fetch(long, a, 1), ::testing::ExitedWithCode(4), "");
  // The type named in the macro has to match the element size given at allocation. This case
  // relies on int and long differing in size, as does the append of an int array below.
  EXPECT_EXIT(array_insert(int, a, 0, 1), ::testing::ExitedWithCode(4), "");
  array_t* empty = array_alloc(long, 0);
  EXPECT_EXIT(
      {
        // Quiet: the report goes to standard output. A captured stream would
        // leave its file behind, as this process ends without reading it.
        if (!std::freopen("/dev/null", "w", stdout)) std::abort();
        (void)array_fetch_last(long, empty);
      },
      ::testing::ExitedWithCode(4), "");
  array_t* other = array_alloc(int, 0);
  EXPECT_EXIT(array_append(a, other), ::testing::ExitedWithCode(4), "");
  array_free(a);
  array_free(empty);
  array_free(other);
}

/* ---- Heap ---- */

TEST(Heap, PopsInPriorityOrderAndGrows) {
  Heap* h = Heap_create();
  Heap_add(h, el(1), 1.0f);
  Heap_add(h, el(3), 3.0f);
  Heap_add(h, el(2), 2.0f);
  EXPECT_EQ(Heap_pop_max(h), el(3));
  EXPECT_EQ(Heap_pop_max(h), el(2));
  EXPECT_EQ(Heap_pop_max(h), el(1));
  EXPECT_TRUE(Heap_is_empty(h));
  // The new heap has room for 31 items, so this loop fills it without growing. The next addition
  // takes the capacity to 2 * 31 + 1 = 63; the length field is this capacity, not the item count.
  for (int i = 0; i < 31; ++i) Heap_add(h, el(i), static_cast<float>(i));
  EXPECT_EQ(h->length, 31);
  Heap_add(h, el(31), 31.0f);
  EXPECT_EQ(h->length, 63);
  Heap_destroy(h);
}

TEST(Heap, RandomisedAgainstPriorityQueue) {
  std::mt19937 rng(77);
  Heap* h = Heap_create();
  std::priority_queue<float> ref;
  for (int op = 0; op < 20000; ++op) {
    if (ref.empty() || rng() % 3 != 0) {
      // Priorities are multiples of a quarter, which a float holds exactly, and the item encodes
      // its priority: 2.5 is stored with item 11, and (11 - 1) / 4 gives 2.5 again. Items of equal
      // priority are identical, so the order among ties cannot fail the test.
      const float p = static_cast<float>(rng() % 500) / 4.0f;
      Heap_add(h, el(static_cast<intptr_t>(p * 4) + 1), p);
      ref.push(p);
    } else {
      const intptr_t got = num(Heap_pop_max(h));
      ASSERT_EQ(static_cast<float>(got - 1) / 4.0f, ref.top());
      ref.pop();
    }
  }
  Heap_destroy(h);
}

/* ---- AVL trees ---- */

namespace {

// Checks the subtree under n and returns its height, where an empty tree is -1 and a leaf is 0.
// The bounds lo and hi are the nearest ancestor keys on either side, and null means no bound on
// that side. Each level narrows one bound for each child, so a key misplaced deep down is caught,
// not just one that disagrees with its parent.
int check_avl(const avl_node* n, const avl_tree* t, const void* lo, const void* hi) {
  if (n == nullptr) return -1;
  // Equal keys may sit on either side after rotations: the in-order
  // sequence is what stays sorted.
  if (lo != nullptr) {
    EXPECT_GE(t->compar(n->key, lo), 0);
  }
  if (hi != nullptr) {
    EXPECT_LE(t->compar(n->key, hi), 0);
  }
  const int hl = check_avl(n->left, t, lo, n->key);
  const int hr = check_avl(n->right, t, n->key, hi);
  EXPECT_LE(std::abs(hl - hr), 1);
  EXPECT_EQ(n->height, 1 + std::max(hl, hr));
  return n->height;
}

// Filled by walk_collect. Each walk appends, so the vector must be cleared beforehand.
std::vector<intptr_t> g_walk;
void walk_collect(void* key, void*) { g_walk.push_back(num(key)); }

}  // namespace

TEST(Avl, ShapeFirstLastAndWalks) {
  avl_tree* t = avl_init_table(avl_numcmp);
  EXPECT_EQ(avl_first(t, nullptr, nullptr), 0);
  EXPECT_EQ(avl_last(t, nullptr, nullptr), 0);
  // Ascending insertion would give a chain of height 6 without rebalancing. With rotations the
  // seven keys form a full tree with root 4 and height 2.
  for (intptr_t k = 1; k <= 7; ++k) EXPECT_EQ(avl_insert(t, el(k), el(k * 10)), 0);
  EXPECT_EQ(t->root->height, 2);
  EXPECT_EQ(num(t->root->key), 4);
  void* key = nullptr;
  void* value = nullptr;
  EXPECT_EQ(avl_first(t, &key, &value), 1);
  EXPECT_EQ(num(key), 1);
  EXPECT_EQ(avl_last(t, &key, &value), 1);
  EXPECT_EQ(num(value), 70);

  g_walk.clear();
  avl_foreach(t, walk_collect, AVL_FORWARD);
  EXPECT_EQ(g_walk, (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7}));
  g_walk.clear();
  avl_foreach(t, walk_collect, AVL_BACKWARD);
  EXPECT_EQ(g_walk, (std::vector<intptr_t>{7, 6, 5, 4, 3, 2, 1}));
  // The generator must yield the same backward order that the callback walk has just left in
  // g_walk.
  avl_generator* gen = avl_init_gen(t, AVL_BACKWARD);
  std::vector<intptr_t> gen_keys;
  while (avl_gen(gen, &key, nullptr)) gen_keys.push_back(num(key));
  avl_free_gen(gen);
  EXPECT_EQ(gen_keys, g_walk);

  void** slot = nullptr;
  // Returns 0 when the key was added and 1 when it was found. In both cases slot points at the
  // value kept in the tree, so writing through it is how a new key gets its value.
  EXPECT_EQ(avl_find_or_add(t, el(9), &slot), 0);
  *slot = el(90);
  EXPECT_EQ(avl_lookup(t, el(9), &value), 1);
  EXPECT_EQ(value, el(90));
  EXPECT_EQ(avl_find_or_add(t, el(9), &slot), 1);
  EXPECT_EQ(*slot, el(90));
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, DuplicatesAndRootDeletion) {
  avl_tree* t = avl_init_table(avl_numcmp);
  EXPECT_EQ(avl_insert(t, el(5), el(1)), 0);
  // The result 1 reports that the key existed, but the entry is added all the same, so the count
  // is 2. One deletion then removes a single entry and the other can still be looked up.
  EXPECT_EQ(avl_insert(t, el(5), el(2)), 1);
  EXPECT_EQ(avl_count(t), 2);
  void* key = el(5);
  EXPECT_EQ(avl_delete(t, &key, nullptr), 1);
  EXPECT_EQ(avl_lookup(t, el(5), nullptr), 1);
  avl_free_table(t, nullptr, nullptr);

  t = avl_init_table(avl_numcmp);
  // The root has two children, so its deletion must promote a neighbour in key order. The expected
  // new root 1 shows that it is the predecessor, not the successor 3.
  for (intptr_t k : {2, 1, 3}) avl_insert(t, el(k), nullptr);
  key = el(2);
  EXPECT_EQ(avl_delete(t, &key, nullptr), 1);
  EXPECT_EQ(num(t->root->key), 1);
  key = el(42);
  EXPECT_EQ(avl_delete(t, &key, nullptr), 0);
  avl_free_table(t, nullptr, nullptr);
}

TEST(Avl, RandomisedAgainstMultimap) {
  std::mt19937 rng(31337);
  auto cmp = [](const void* a, const void* b) {
    const intptr_t x = num(a);
    const intptr_t y = num(b);
    return x < y ? -1 : (x > y ? 1 : 0);
  };
  // Both comparators give the same order, but the second is a different function, so the results
  // must not depend on passing the library's own. The unary plus turns the captureless lambda into
  // a function pointer.
  for (avl_compare_fun f : {static_cast<avl_compare_fun>(avl_numcmp),
                            static_cast<avl_compare_fun>(+cmp)}) {
    avl_tree* t = avl_init_table(f);
    std::multimap<intptr_t, intptr_t> ref;
    for (int op = 0; op < 30000; ++op) {
      const intptr_t k = rng() % 2000;
      switch (rng() % 3) {
        case 0:
          // The expectation is computed before the model gets the key, since the result tells
          // whether the key existed earlier.
          EXPECT_EQ(avl_insert(t, el(k), el(op)), ref.count(k) > 0 ? 1 : 0);
          ref.emplace(k, op);
          break;
        case 1: {
          void* key = el(k);
          const int removed = avl_delete(t, &key, nullptr);
          EXPECT_EQ(removed, ref.count(k) > 0 ? 1 : 0);
          // Erases through an iterator to drop one entry. Erasing by key would remove all
          // duplicates, while avl_delete takes one.
          if (removed) ref.erase(ref.find(k));
          break;
        }
        default:
          EXPECT_EQ(avl_lookup(t, el(k), nullptr), ref.count(k) > 0 ? 1 : 0);
      }
      ASSERT_EQ(avl_count(t), static_cast<int>(ref.size()));
      // The structural check visits the whole tree, so it runs once per thousand operations, while
      // the cheap count check runs on each.
      if (op % 1000 == 0) check_avl(t->root, t, nullptr, nullptr);
    }
    check_avl(t->root, t, nullptr, nullptr);
    g_walk.clear();
    avl_foreach(t, walk_collect, AVL_FORWARD);
    std::vector<intptr_t> keys;
    for (const auto& e : ref) keys.push_back(e.first);
    EXPECT_EQ(g_walk, keys);
    avl_free_table(t, nullptr, nullptr);
  }
}

/* ---- Olist ---- */

TEST(Olist, IteratorsInsertAndDelete) {
  Olist* l = Olist_create();
  Olist_append(l, el(1));
  Olist_append(l, el(2));
  // Inserting before the end iterator is an append, so the list's last pointer must move to the
  // new link.
  Olist_insert_before(l, Olist_end_iter(l), el(3));
  EXPECT_EQ(num(l->last->element), 3);
  OlistIter it = Olist_insert_after(l, Olist_first_iter(l), el(9));
  EXPECT_EQ(num(OlistIter_element(it)), 9);
  EXPECT_EQ(olist_items(l), (std::vector<intptr_t>{1, 9, 2, 3}));
  // Deleting the last element moves `last` back; the only element clears it.
  OlistIter last = Olist_first_iter(l);
  while (!Olist_iter_is_last(l, last)) last = OlistIter_next(last);
  void* removed = nullptr;
  Olist_delete(l, last, &removed);
  EXPECT_EQ(num(removed), 3);
  EXPECT_EQ(num(l->last->element), 2);
  // Appending after the last link was deleted shows that the list had moved its last pointer to a
  // link still in the list; otherwise 4 would not follow 2.
  Olist_append(l, el(4));
  EXPECT_EQ(olist_items(l), (std::vector<intptr_t>{1, 9, 2, 4}));
  Olist* one = Olist_create();
  Olist_append(one, el(5));
  Olist_delete(one, Olist_first_iter(one), nullptr);
  EXPECT_EQ(one->last, nullptr);
  EXPECT_TRUE(Olist_is_empty(one));

  Olist_move(l, one, Olist_end_iter(one));  // empty destination takes the links as they are
  EXPECT_EQ(olist_items(one), (std::vector<intptr_t>{1, 9, 2, 4}));
  EXPECT_TRUE(Olist_is_empty(l));
  Olist_append(l, el(7));
  Olist_append(l, el(8));
  OlistIter second = OlistIter_next(Olist_first_iter(one));
  // Moves 7 and 8 in front of the element 9 that second designates, giving 4 + 2 = 6 elements. The
  // links change owner, but the emptied list still exists and must be destroyed by itself.
  Olist_move(l, one, second);
  EXPECT_EQ(olist_items(one), (std::vector<intptr_t>{1, 7, 8, 9, 2, 4}));
  EXPECT_EQ(Olist_get_size(one), 6);
  Olist_destroy(l);
  Olist_destroy(one);
}

TEST(Olist, NullListReadsAsEmptyUntilItsFirstElement) {
  Olist* l = nullptr;
  EXPECT_TRUE(Olist_is_empty(l));
  EXPECT_EQ(Olist_get_size(l), 0);
  EXPECT_TRUE(OlistIter_is_end(Olist_first_iter(l)));
  EXPECT_FALSE(Olist_remove(l, el(1)));
  EXPECT_EQ(Olist_copy(l), nullptr);
  Olist_destroy(l);
  // Takes the address of the list pointer so that it can create the list on the first append. The
  // second append must reuse that list, which the pointer comparison below checks.
  Olist_append_made(&l, el(1));
  ASSERT_NE(l, nullptr);
  Olist* first = l;
  Olist_append_made(&l, el(2));
  EXPECT_EQ(l, first);
  EXPECT_EQ(olist_items(l), (std::vector<intptr_t>{1, 2}));
  Olist* copy = Olist_copy(l);
  EXPECT_EQ(olist_items(copy), (std::vector<intptr_t>{1, 2}));
  // The end iterator of a null list stays an end after lists were made.
  EXPECT_TRUE(OlistIter_is_end(Olist_first_iter(nullptr)));
  Olist_destroy(copy);
  Olist_destroy(l);
}

TEST(Olist, RandomisedAgainstStdList) {
  std::mt19937 rng(11);
  Olist* l = Olist_create();
  std::list<intptr_t> ref;
  for (int op = 0; op < 5000; ++op) {
    const intptr_t v = rng() % 50;
    // The position ranges from 0 to the size inclusive, the size being the end iterator. Both
    // iterators then advance together, so they designate the same place in both lists.
    const size_t pos = ref.empty() ? 0 : rng() % (ref.size() + 1);
    OlistIter it = Olist_first_iter(l);
    auto rit = ref.begin();
    for (size_t i = 0; i < pos; ++i) {
      it = OlistIter_next(it);
      ++rit;
    }
    switch (rng() % 6) {
      case 0:
        Olist_insert_before(l, it, el(v));
        ref.insert(rit, v);
        break;
      case 1:
        if (rit != ref.end()) {
          Olist_delete(l, it, nullptr);
          ref.erase(rit);
        }
        break;
      case 2:
        Olist_prepend(l, el(v));
        ref.push_front(v);
        break;
      case 3:
        Olist_append(l, el(v));
        ref.push_back(v);
        break;
      case 4:
        // Removes all equal elements, not just the first, like std::list::remove. With only 50
        // values duplicates are frequent. The count is taken before the model changes.
        EXPECT_EQ(Olist_remove(l, el(v)), std::count(ref.begin(), ref.end(), v) > 0);
        ref.remove(v);
        break;
      default:
        // Reversal is kept rare, about one in twenty of the times this branch is chosen.
        if (rng() % 20 == 0) {
          Olist_reverse(l);
          ref.reverse();
        }
    }
    ASSERT_EQ(Olist_get_size(l), static_cast<int>(ref.size()));
    // The last pointer always designates the last link.
    if (!ref.empty()) {
      ASSERT_EQ(num(l->last->element), ref.back());
    }
  }
  EXPECT_EQ(olist_items(l), std::vector<intptr_t>(ref.begin(), ref.end()));
  Olist_destroy(l);
}

TEST(Olist, SortIsStable) {
  std::mt19937 rng(3);
  Olist* l = Olist_create();
  std::vector<intptr_t> ref;
  for (int i = 0; i < 1000; ++i) {
    const intptr_t v = (rng() % 20) * 10000 + i;  // key in the high part, order below
    Olist_append(l, el(v));
    ref.push_back(v);
  }
  // The comparator sees only the part above 10000, so 30007 and 30012 are equal to it and must
  // stay in insertion order. The low digits then reveal any swap that an unstable sort would make.
  Olist_sort(
      l, [](void* a, void* b, void*) { return static_cast<int>(num(a) / 10000 - num(b) / 10000); },
      nullptr);
  std::stable_sort(ref.begin(), ref.end(),
                   [](intptr_t a, intptr_t b) { return a / 10000 < b / 10000; });
  EXPECT_EQ(olist_items(l), ref);
  EXPECT_EQ(num(l->last->element), ref.back());
  // An append after sorting goes through the last pointer, so it also tests that the sort left
  // that pointer on the real end.
  Olist_append(l, el(1));
  EXPECT_EQ(Olist_get_size(l), 1001);
  Olist_destroy(l);
}

/* ---- ItemList, Slist, DLlist ---- */

namespace {
int delete_all(void*, void*) { return ITEM_LIST_DELETE; }
// An answer outside the statuses a callback may return, so ItemList_foreach has to report
// ITEM_LIST_BAD_ANSWER.
int answer_seven(void*, void*) { return 7; }
int by_value(const void* a, const void* b) { return static_cast<int>(num(a) - num(b)); }
// Orders by the tens digit alone: 31 and 33 both give 3 and compare equal, which makes stability
// visible.
int by_tens(const void* a, const void* b) { return static_cast<int>(num(a) / 10 - num(b) / 10); }
std::vector<intptr_t> g_freed;
void record_free(void* d) { g_freed.push_back(num(d)); }
}  // namespace

TEST(ItemList, EmptyCasesAndStatusCodes) {
  ItemList* l = ItemList_create();
  void* data = el(1);
  // Both outputs start as non-null, so the checks below prove that the call on an empty list
  // clears them.
  ItemListHandle h = reinterpret_cast<ItemListHandle>(el(1));
  EXPECT_EQ(ItemList_first_item(l, &data, &h), ITEM_LIST_NO_ITEM);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(ItemList_delete_begin(l, nullptr), ITEM_LIST_NO_ITEM);
  for (intptr_t i = 1; i <= 3; ++i) ItemList_new_end(l, el(i), nullptr);
  // A generator stands in a gap between items. From the end gap there is nothing to delete after
  // it, and the item before it is 3.
  ItemListGen* gen = ItemList_end_gen(l);
  EXPECT_EQ(ItemListGen_delete_after(gen, &data), ITEM_LIST_NO_SIDE_ITEM);
  EXPECT_EQ(ItemListGen_delete_before(gen, &data), ITEM_LIST_OK);
  EXPECT_EQ(num(data), 3);
  ItemListGen_insert_before(gen, el(4), nullptr);
  ItemListGen_prev(gen, &data, nullptr);
  EXPECT_EQ(num(data), 4);
  // The step back has put the gap in front of 4, so inserting after the gap places 5 before 4.
  // That is why the list reads 1, 2, 5, 4.
  ItemListGen_insert_after(gen, el(5), &h);
  ItemListGen_finish(gen);
  EXPECT_EQ(item_list_items(l), (std::vector<intptr_t>{1, 2, 5, 4}));
  EXPECT_EQ(ItemList_handle_list(h), l);
  ItemList_remove_handle(h, &data);
  EXPECT_EQ(num(data), 5);
  EXPECT_EQ(ItemList_foreach(l, answer_seven, nullptr), ITEM_LIST_BAD_ANSWER);
  EXPECT_EQ(ItemList_foreach(l, delete_all, nullptr), ITEM_LIST_OK);
  EXPECT_EQ(ItemList_length(l), 0);
  EXPECT_EQ(l->last, nullptr);
  ItemList_free(l);
}

TEST(ItemList, UniqSortAndJoin) {
  ItemList* l = ItemList_create();
  // Only neighbouring equals are merged. The second 1 goes because it touches the first, while the
  // one behind 2 stays, so one item is released.
  for (intptr_t v : {1, 1, 2, 1}) ItemList_new_end(l, el(v), nullptr);
  g_freed.clear();
  ItemList_uniq(l, by_value, record_free);
  EXPECT_EQ(item_list_items(l), (std::vector<intptr_t>{1, 2, 1}));
  EXPECT_EQ(g_freed, (std::vector<intptr_t>{1}));
  ItemList_free(l);

  l = ItemList_create();
  for (intptr_t v : {31, 12, 33, 11, 22, 13, 32}) ItemList_new_end(l, el(v), nullptr);
  // Within each tens group the insertion order must survive: 12, 11, 13, then 22, then 31, 33, 32.
  ItemList_sort(l, by_tens);
  EXPECT_EQ(item_list_items(l), (std::vector<intptr_t>{12, 11, 13, 22, 31, 33, 32}));
  void* last = nullptr;
  ItemList_last_item(l, &last, nullptr);
  EXPECT_EQ(num(last), 32);
  ItemList_free(l);

  ItemList* inner1 = ItemList_create_with_item(el(1), nullptr);
  ItemList* inner2 = ItemList_create_with_item(el(2), nullptr);
  ItemList* a = ItemList_create_with_item(inner1, nullptr);
  ItemList* b = ItemList_create_with_item(inner2, nullptr);
  // With ITEM_LIST_COPY_NESTED the inner lists are copied, so joined shares none of them with a
  // and b. All three therefore have to be freed with their inner lists.
  ItemList* joined = ItemList_join(a, b, ITEM_LIST_COPY_NESTED);
  ASSERT_EQ(ItemList_length(joined), 2);
  ItemList* copy1 = static_cast<ItemList*>(joined->first->data);
  EXPECT_NE(copy1, inner1);
  EXPECT_EQ(copy1->first->data, el(1));
  ItemList_free_nested(joined);
  Utils_free_list_of_lists(a);
  Utils_free_list_of_lists(b);
}

TEST(Slist, StackOperations) {
  Slist* s = Slist_create();
  for (intptr_t v : {3, 2, 1}) Slist_push(s, el(v));  // top-down 1, 2, 3
  Slist* t = Slist_create();
  // Pushing from the top down turns the order round in t, while s keeps its elements. Reversing t
  // makes the two equal again.
  Slist_push_all(t, s);
  EXPECT_EQ(slist_items(t), (std::vector<intptr_t>{3, 2, 1}));
  Slist* e1 = Slist_create();
  Slist* e2 = Slist_create();
  EXPECT_TRUE(Slist_equals(e1, e2));
  EXPECT_FALSE(Slist_equals(s, t));
  Slist_reverse(t);
  EXPECT_TRUE(Slist_equals(s, t));
  // The stack is now 2, 1, 2, 3 from the top. One removal takes out both 2s, leaving 1, 3.
  Slist_push(s, el(2));
  EXPECT_TRUE(Slist_remove(s, el(2)));
  EXPECT_EQ(slist_items(s), (std::vector<intptr_t>{1, 3}));
  Slist_push(s, el(5));
  Slist_sort(s, [](void* a, void* b, void*) { return static_cast<int>(num(a) - num(b)); }, nullptr);
  EXPECT_EQ(slist_items(s), (std::vector<intptr_t>{1, 3, 5}));
  EXPECT_EQ(num(Slist_pop(s)), 1);
  Slist* c = Slist_copy(s);
  EXPECT_TRUE(Slist_equals(s, c));
  EXPECT_TRUE(SlistIter_is_last(Slist_find(c, el(5))));
  for (Slist* l : {s, t, e1, e2, c}) Slist_destroy(l);
}

TEST(DLlist, HeaderIsTheSentinel) {
  DLlist* l = DLlist_create();
  EXPECT_TRUE(DLlistIter_is_end(DLlist_last_iter(l)));
  // On an empty list the end iterator is the header itself, so inserting after it makes the new
  // node both first and last.
  DLlistIter n = DLlist_insert_after(l, DLlist_end_iter(l), el(1));
  EXPECT_EQ(DLlist_first_iter(l), n);
  EXPECT_EQ(DLlist_last_iter(l), n);
  // Removal returns the iterator that follows the removed node; for the only node that is the end.
  EXPECT_TRUE(DLlistIter_is_end(DLlist_remove_at(l, n, nullptr)));
  EXPECT_EQ(DLlist_last_iter(l), DLlist_end_iter(l));
  for (intptr_t v : {1, 2, 3, 4}) DLlist_append(l, el(v));
  DLlist_insert_before(l, DLlist_first_iter(l), el(0));
  DLlist_reverse(l);
  EXPECT_EQ(dllist_items(l), (std::vector<intptr_t>{4, 3, 2, 1, 0}));
  // The forward walk checks only the next links. This one follows the previous links, which the
  // reversal must have swapped as well.
  std::vector<intptr_t> back;
  for (DLlistIter it = DLlist_last_iter(l); !DLlistIter_is_end(it); it = DLlistIter_prev(it)) {
    back.push_back(num(DLlistIter_element(it)));
  }
  EXPECT_EQ(back, (std::vector<intptr_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(num(DLlist_delete_last(l)), 0);
  EXPECT_EQ(num(DLlist_delete_first(l)), 4);
  DLlist* r = DLlist_copy_reversed(l);
  EXPECT_EQ(dllist_items(r), (std::vector<intptr_t>{1, 2, 3}));
  EXPECT_EQ(DLlist_get_size(r), 3);
  DLlist_destroy(r);
  DLlist_destroy(l);
}

// The record of a key, added when absent: counting through it against a map,
// across the table's growth; the entries stay in the order keys first came.
TEST(St, RecordOfCountsAgainstAMapInInsertionOrder) {
  st_table* t = st_init_table(st_ptrcmp, st_ptrhash);
  std::map<intptr_t, intptr_t> counts;
  std::vector<intptr_t> first_seen;
  std::mt19937 rng(7);
  std::uniform_int_distribution<intptr_t> pick(1, 6000);
  for (int step = 0; step < 40000; ++step) {
    const intptr_t k = pick(rng);
    // Gives the address of the value kept for k, and adds the key with a null value if it is
    // absent. A null reads as count 0, so the increment below needs no special case. The address
    // is fetched anew in each step and not kept while the table may grow.
    void** r = st_record_of(t, reinterpret_cast<void*>(k));
    if (counts.count(k) == 0) {
      EXPECT_EQ(*r, nullptr) << k;
      first_seen.push_back(k);
    }
    *r = reinterpret_cast<void*>(reinterpret_cast<intptr_t>(*r) + 1);
    ++counts[k];
    // Stores the count that the record already holds. Insertion over a present key must replace
    // the value without a second entry or a new place in the order, which the count and the walk
    // at the end confirm.
    if (step % 5 == 0) st_insert(t, reinterpret_cast<void*>(k), reinterpret_cast<void*>(counts[k]));
  }
  ASSERT_EQ(st_count(t), static_cast<int>(counts.size()));
  for (const auto& [k, c] : counts) {
    void* v = nullptr;
    ASSERT_EQ(st_lookup(t, reinterpret_cast<void*>(k), &v), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(v), c) << k;
  }
  std::vector<intptr_t> walked;
  st_generator* g = st_init_gen(t);
  void* key = nullptr;
  void* value = nullptr;
  while (st_gen(g, &key, &value)) walked.push_back(reinterpret_cast<intptr_t>(key));
  st_free_gen(g);
  // Keys must come out in the order they were first added, even after growth and overwriting.
  EXPECT_EQ(walked, first_seen);
  st_free_table(t);
}
