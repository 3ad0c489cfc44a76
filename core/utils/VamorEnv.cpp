#include "core/utils/VamorEnv.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/utils/OAHash.h"
#include "core/utils/UStringMgr.h"
#include "core/utils/utils.h"

static inline bool is_fast_key(const char* key) { return key[0] == '+'; }

static inline void** fast_slot(const VamorEnv* env, const char* key) {
  const int c = static_cast<unsigned char>(key[1]);
  return const_cast<void**>(&env->slots[c - VAMOR_ENV_FIRST_SLOT_CHAR]);
}

/* Keys are interned texts; the same key is asked for over and over (a few
   times for each module instance), mostly through the same literal. A
   small cache by the address of the key's text saves the hash of the text
   and the walk of its bucket; the text is compared all the same, since the
   address may be a buffer that held another key. Its entries are the
   thread's own and hold for the environments alive when they were made:
   destroying any environment starts a new generation, which none of them
   matches. */
namespace {
struct KeyCacheEntry {
  const UStringMgr* keys = nullptr;
  const char* text = nullptr;
  UString* interned = nullptr;
  std::uint64_t generation = 0;
};
constexpr std::size_t kKeyCacheSize = 64;
std::atomic<std::uint64_t> key_cache_generation{1};
thread_local KeyCacheEntry key_cache[kKeyCacheSize];
}  // namespace

static inline UString* intern_key(const VamorEnv* env, const char* key) {
  KeyCacheEntry& e = key_cache[(reinterpret_cast<std::uintptr_t>(key) >> 3) % kKeyCacheSize];
  const std::uint64_t generation = key_cache_generation.load(std::memory_order_relaxed);
  if (e.text == key && e.keys == env->keys && e.generation == generation && std::strcmp(e.interned->text, key) == 0)
    return e.interned;
  UString* s = ustring_mgr_string_alloc(env->keys, key);
  e = {env->keys, key, s, generation};
  return s;
}

VamorEnv* VamorEnv_create() {
  VamorEnv* env = new VamorEnv();
  env->keys = ustring_mgr_init();
  return env;
}

static void vamor_env_deinit(VamorEnv* env) {
  key_cache_generation.fetch_add(1, std::memory_order_relaxed);
  if (env->values != nullptr) OAHash_destroy(env->values);
  if (env->flags != nullptr) free_assoc(env->flags);
  if (env->owned != nullptr) {
    for (const VamorEnv::OwnedEntry& entry : *env->owned) {
      if (entry.kind == 0) {
        free_assoc(static_cast<hash_ptr>(entry.pointer));
      } else {
        std::printf("Unhandled structure type");
        std::fflush(stdout);
        UTILS_UNREACHABLE_IN("core/cinit/VamorEnv", "vamor_env_deinit");
      }
    }
    delete env->owned;
  }
  UStringMgr_destroy(env->keys);
}

void VamorEnv_destroy(VamorEnv* env) {
  vamor_env_deinit(env);
  delete env;
}

void* VamorEnv_get_value(const VamorEnv* env, const char* key) {
  if (is_fast_key(key)) return *fast_slot(env, key);
  if (env->values == nullptr) return nullptr;
  return OAHash_lookup(env->values, intern_key(env, key));
}

bool VamorEnv_has_value(const VamorEnv* env, const char* key) {
  return VamorEnv_get_value(env, key) != nullptr;
}

void VamorEnv_set_value(VamorEnv* env, const char* key, void* value) {
  if (is_fast_key(key)) {
    *fast_slot(env, key) = value;
    return;
  }
  if (env->values == nullptr) {
    env->values = OAHash_create(OAHash_ptr_equal, OAHash_ptr_hash, nullptr, nullptr);
  }
  oa_hash_insert(env->values, intern_key(env, key), value);
}

void* VamorEnv_set_or_replace_value(VamorEnv* env, const char* key, void* value) {
  void* previous = VamorEnv_get_value(env, key);
  VamorEnv_set_value(env, key, value);
  return previous;
}

void* VamorEnv_remove_value(VamorEnv* env, const char* key) {
  if (is_fast_key(key)) {
    void** slot = fast_slot(env, key);
    void* previous = *slot;
    *slot = nullptr;
    return previous;
  }
  if (env->values == nullptr) return nullptr;
  UString* k = intern_key(env, key);
  void* previous = OAHash_lookup(env->values, k);
  OAHash_remove(env->values, k);
  return previous;
}

enum { FLAG_FALSE = 1, FLAG_TRUE = 2 };

void VamorEnv_set_flag(VamorEnv* env, const char* key, bool value) {
  if (env->flags == nullptr) env->flags = new_assoc();
  insert_assoc(env->flags, intern_key(env, key),
               PTR_FROM_INT(value ? FLAG_TRUE : FLAG_FALSE));
}

static std::intptr_t vamor_env_flag(const VamorEnv* env, const char* key) {
  if (env->flags == nullptr) return 0;
  return PTR_TO_INT(find_assoc(env->flags, intern_key(env, key)));
}

bool VamorEnv_get_flag(const VamorEnv* env, const char* key) {
  return vamor_env_flag(env, key) == FLAG_TRUE;
}

bool VamorEnv_has_flag(const VamorEnv* env, const char* key) {
  return vamor_env_flag(env, key) != 0;
}

bool VamorEnv_remove_flag(VamorEnv* env, const char* key) {
  if (env->flags == nullptr) return false;
  return PTR_TO_INT(remove_assoc(env->flags, intern_key(env, key))) == FLAG_TRUE;
}

void vamor_env_add_owned(VamorEnv* env, int kind, void* pointer) {
  if (env->owned == nullptr) env->owned = new std::vector<VamorEnv::OwnedEntry>();
  env->owned->push_back({kind, pointer});
}

hash_ptr VamorEnv_get_owned_hash(VamorEnv* env, const char* key) {
  hash_ptr table = static_cast<hash_ptr>(VamorEnv_get_value(env, key));
  if (table == nullptr) {
    table = new_assoc();
    VamorEnv_set_value(env, key, table);
    vamor_env_add_owned(env, 0, table);
  }
  return table;
}
