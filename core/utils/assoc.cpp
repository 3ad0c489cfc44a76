#include "core/utils/assoc.h"

#include <cstdio>
#include <cstring>

#include "core/utils/Pair.h"
#include "core/utils/utils.h"

static const char* const kSource = "core/utils/assoc";

static hash_ptr assoc_make(st_compare_func compare, st_hash_func hash, int bins,
                           const char* message, const char* function) {
  hash_ptr t = st_init_table_with_params(compare, hash, bins, ST_DEFAULT_MAX_DENSITY,
                                         ST_DEFAULT_GROW_FACTOR, 0);
  if (t == nullptr) {
    std::printf("%s\n", message);
    UTILS_UNREACHABLE_IN(kSource, function);
  }
  return t;
}

hash_ptr new_assoc() { return new_assoc_with_params(assoc_ptr_cmp, assoc_ptr_hash); }

hash_ptr new_assoc_with_size(int bins) {
  return assoc_make(assoc_ptr_cmp, assoc_ptr_hash, bins, "new_assoc: Out of Memory",
                    "new_assoc_with_size");
}

hash_ptr new_assoc_string_key() {
  return assoc_make(assoc_str_cmp, assoc_str_hash, ST_DEFAULT_INIT_TABLE_SIZE,
                    "new_assoc_string_key: Out of Memory", "new_assoc_string_key");
}

hash_ptr new_assoc_with_params(st_compare_func compare, st_hash_func hash) {
  return assoc_make(compare, hash, ST_DEFAULT_INIT_TABLE_SIZE, "new_assoc: Out of Memory",
                    "new_assoc_with_params");
}

void* find_assoc(hash_ptr table, const void* key) {
  void* value = nullptr;
  if (st_lookup(table, key, &value)) return value;
  return nullptr;
}

void insert_assoc(hash_ptr table, const void* key, const void* value) {
  st_insert(table, const_cast<void*>(key), const_cast<void*>(value));
}

void* remove_assoc(hash_ptr table, const void* key) {
  void* k = const_cast<void*>(key);
  void* value = nullptr;
  if (st_delete(table, &k, &value)) return value;
  return nullptr;
}

int assoc_foreach(hash_ptr table, ASSOC_ITER_FUN fun, void* arg) {
  return st_foreach(table, fun, arg);
}

int assoc_foreach_entry(hash_ptr table, ASSOC_ITER_FUN fun, void* arg) {
  return st_foreach(table, fun, arg);
}

assoc_retval assoc_delete_entry(void*, void*, void*) { return ST_DELETE; }

void clear_assoc(hash_ptr table) { st_foreach(table, assoc_delete_entry, nullptr); }

void clear_assoc_and_free_entries(hash_ptr table, ASSOC_ITER_FUN fun) {
  st_foreach(table, fun, nullptr);
}

void free_assoc(hash_ptr table) { st_free_table(table); }

hash_ptr copy_assoc(hash_ptr table) {
  hash_ptr c = st_copy(table);
  if (c == nullptr) {
    std::printf("new_assoc: Out of Memory\n");
    UTILS_UNREACHABLE_IN(kSource, "copy_assoc");
  }
  return c;
}

hash_ptr copy_assoc_with(hash_ptr table, ASSOC_ITER_FUN fun) {
  hash_ptr c = st_init_table_with_params(st_get_compare(table), st_get_hash(table),
                                         st_num_bins(table), st_max_density(table),
                                         st_grow_factor(table), st_reorder_flag(table));
  if (c == nullptr) {
    std::printf("new_assoc: Out of Memory\n");
    UTILS_UNREACHABLE_IN(kSource, "copy_assoc_with");
  }
  st_foreach(table, fun, c);
  return c;
}

/* The argument is a Triple (node manager, list so far, skip-null flag). */
assoc_retval assoc_get_keys_callback(void* key, void* value, void* arg) {
  Triple* t = static_cast<Triple*>(arg);
  const bool skip_null = Triple_get_third(t) != nullptr;
  if (skip_null && value == nullptr) return ST_CONTINUE;
  NodeMgr* mgr = static_cast<NodeMgr*>(Triple_get_first(t));
  node_ptr list = static_cast<node_ptr>(Triple_get_second(t));
  Triple_set_second(t, NodeServices_require()->cons(mgr, static_cast<node_ptr>(key), list));
  return ST_CONTINUE;
}

node_ptr assoc_get_keys(hash_ptr table, NodeMgr* nodemgr, bool skip_null) {
  Triple t;
  Triple_init(&t, nodemgr, nullptr, skip_null ? PTR_FROM_INT(1) : nullptr);
  st_foreach(table, assoc_get_keys_callback, &t);
  return static_cast<node_ptr>(Triple_get_second(&t));
}

int assoc_ptr_hash(const void* key, int bins) { return st_ptrhash(key, bins); }

int assoc_ptr_cmp(const void* a, const void* b) { return a == b ? 0 : 1; }

int assoc_str_hash(const void* key, int bins) {
  /* Signed 32-bit arithmetic with wrap-around: done on unsigned values and
     shifted arithmetically where the sign must be copied. */
  uint32_t h = 0;
  auto sar = [](uint32_t v, int s) {
    return static_cast<uint32_t>(static_cast<int32_t>(v) >> s);
  };
  for (const char* p = static_cast<const char*>(key); *p != '\0'; ++p) {
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    h += h * 1024u;
    h ^= sar(h, 6);
  }
  h *= 9u;
  h ^= sar(h, 11);
  h += h * 32768u;
  const int32_t s = static_cast<int32_t>(h);
  const uint32_t abs_h = s < 0 ? static_cast<uint32_t>(0u - h) : h;
  return static_cast<int>(abs_h % static_cast<uint32_t>(bins));
}

int assoc_str_cmp(const void* a, const void* b) {
  if (a == b) return 0;
  return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}
