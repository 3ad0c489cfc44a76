#include "core/utils/st.h"

#include <cstdlib>
#include <cstring>
#include "core/utils/alloc.h"

struct st_table_entry {
  void* key;
  void* record;
  st_table_entry* chain;   /* next entry of the same bin */
  st_table_entry* before;  /* insertion order */
  st_table_entry* after;
};

struct st_table {
  st_compare_func compare;
  st_hash_func hash;
  int num_bins;
  int num_entries;
  int max_density;
  int reorder_flag;
  double grow_factor;
  st_table_entry** bins;
  st_table_entry* oldest;
  st_table_entry* newest;
};

struct st_generator {
  st_table* table;
  st_table_entry* next;
};

static inline int st_bin(const st_table* t, const void* key) {
  return t->hash(key, t->num_bins);
}

static inline bool st_equal(const st_table* t, const void* a, const void* b) {
  return a == b || t->compare(a, b) == 0;
}

st_table* st_init_table_with_params(st_compare_func compare, st_hash_func hash,
                                    int size, int density, double grow_factor,
                                    int reorder_flag) {
  if (size <= 0) size = 1;
  st_table* t = static_cast<st_table*>(std::malloc(sizeof(st_table)));
  if (t == nullptr) return nullptr;
  t->bins = static_cast<st_table_entry**>(std::calloc(size, sizeof(st_table_entry*)));
  if (t->bins == nullptr) {
    std::free(t);
    return nullptr;
  }
  t->compare = compare;
  t->hash = hash;
  t->num_bins = size;
  t->num_entries = 0;
  t->max_density = density;
  t->reorder_flag = reorder_flag;
  t->grow_factor = grow_factor;
  t->oldest = nullptr;
  t->newest = nullptr;
  return t;
}

st_table* st_init_table(st_compare_func compare, st_hash_func hash) {
  return st_init_table_with_params(compare, hash, ST_DEFAULT_INIT_TABLE_SIZE,
                                   ST_DEFAULT_MAX_DENSITY,
                                   ST_DEFAULT_GROW_FACTOR, 0);
}

void st_free_table(st_table* t) {
  st_table_entry* e = t->oldest;
  while (e != nullptr) {
    st_table_entry* next = e->after;
    std::free(e);
    e = next;
  }
  std::free(t->bins);
  std::free(t);
}

int st_count(const st_table* t) { return t->num_entries; }
int st_num_bins(const st_table* t) { return t->num_bins; }
int st_max_density(const st_table* t) { return t->max_density; }
double st_grow_factor(const st_table* t) { return t->grow_factor; }
int st_reorder_flag(const st_table* t) { return t->reorder_flag; }
st_compare_func st_get_compare(const st_table* t) { return t->compare; }
st_hash_func st_get_hash(const st_table* t) { return t->hash; }

/* The slot that points to the entry of `key` (or to the end of its chain). */
static st_table_entry** st_find(const st_table* t, const void* key) {
  st_table_entry** slot = &t->bins[st_bin(t, key)];
  while (*slot != nullptr && !st_equal(t, (*slot)->key, key)) {
    slot = &(*slot)->chain;
  }
  return slot;
}

int st_lookup(const st_table* t, const void* key, void** value) {
  st_table_entry* e = *st_find(t, key);
  if (e == nullptr) return 0;
  if (value != nullptr) *value = e->record;
  return 1;
}

int st_is_member(const st_table* t, const void* key) {
  return *st_find(t, key) != nullptr ? 1 : 0;
}

static void st_rehash(st_table* t) {
  int new_bins = static_cast<int>(t->num_bins * t->grow_factor);
  if (new_bins <= t->num_bins) new_bins = t->num_bins + 1;
  st_table_entry** bins =
      static_cast<st_table_entry**>(std::calloc(new_bins, sizeof(st_table_entry*)));
  if (bins == nullptr) return; /* keep the longer chains */
  std::free(t->bins);
  t->bins = bins;
  t->num_bins = new_bins;
  /* Chains are rebuilt from the insertion list, newest first, so that each
     chain keeps its entries oldest first. */
  for (st_table_entry* e = t->newest; e != nullptr; e = e->before) {
    const int b = st_bin(t, e->key);
    e->chain = bins[b];
    bins[b] = e;
  }
}

/* Adds the entry at `slot`, the empty end of the key's chain (found again
   when the table grows first); the new entry. */
static st_table_entry* st_add_at(st_table* t, st_table_entry** slot, void* key, void* value) {
  if (t->num_entries / t->num_bins >= t->max_density) {
    st_rehash(t);
    slot = st_find(t, key);
  }
  st_table_entry* e = static_cast<st_table_entry*>(utils_malloc(sizeof(st_table_entry)));
  e->key = key;
  e->record = value;
  e->chain = nullptr;
  *slot = e;
  e->before = t->newest;
  e->after = nullptr;
  if (t->newest != nullptr) t->newest->after = e; else t->oldest = e;
  t->newest = e;
  t->num_entries += 1;
  return e;
}

int st_insert(st_table* t, void* key, void* value) {
  st_table_entry** slot = st_find(t, key);
  if (*slot != nullptr) {
    (*slot)->record = value;
    return 1;
  }
  st_add_at(t, slot, key, value);
  return 0;
}

void** st_record_of(st_table* t, void* key) {
  st_table_entry** slot = st_find(t, key);
  st_table_entry* e = *slot != nullptr ? *slot : st_add_at(t, slot, key, nullptr);
  return &e->record;
}

static void st_unlink(st_table* t, st_table_entry** slot) {
  st_table_entry* e = *slot;
  *slot = e->chain;
  if (e->before != nullptr) e->before->after = e->after; else t->oldest = e->after;
  if (e->after != nullptr) e->after->before = e->before; else t->newest = e->before;
  t->num_entries -= 1;
  std::free(e);
}

int st_delete(st_table* t, void** key, void** value) {
  st_table_entry** slot = st_find(t, *key);
  if (*slot == nullptr) return 0;
  *key = (*slot)->key;
  if (value != nullptr) *value = (*slot)->record;
  st_unlink(t, slot);
  return 1;
}

int st_foreach(st_table* t, st_foreach_func func, void* arg) {
  st_table_entry* e = t->oldest;
  while (e != nullptr) {
    st_table_entry* next = e->after;
    switch (func(e->key, e->record, arg)) {
      case ST_CONTINUE:
        break;
      case ST_STOP:
        return 0;
      case ST_DELETE:
        st_unlink(t, st_find(t, e->key));
        break;
    }
    e = next;
  }
  return 1;
}

st_table* st_copy(const st_table* t) {
  st_table* c = st_init_table_with_params(t->compare, t->hash, t->num_bins,
                                          t->max_density, t->grow_factor,
                                          t->reorder_flag);
  if (c == nullptr) return nullptr;
  for (st_table_entry* e = t->oldest; e != nullptr; e = e->after) {
    st_insert(c, e->key, e->record);
  }
  return c;
}

st_generator* st_init_gen(st_table* t) {
  st_generator* g = static_cast<st_generator*>(utils_malloc(sizeof(st_generator)));
  g->table = t;
  g->next = t->oldest;
  return g;
}

int st_gen(st_generator* g, void** key, void** value) {
  if (g->next == nullptr) return 0;
  if (key != nullptr) *key = g->next->key;
  if (value != nullptr) *value = g->next->record;
  g->next = g->next->after;
  return 1;
}

void st_free_gen(st_generator* g) { std::free(g); }

int st_ptrcmp(const void* a, const void* b) { return a == b ? 0 : 1; }

int st_ptrhash(const void* key, int modulus) {
  /* Pointers to aligned records share their low bits: mix all bits before
     reducing, so that such keys spread over every bin. */
  uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key));
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return static_cast<int>(h % static_cast<uint64_t>(modulus));
}
