#include "core/utils/UStringMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/utils/VamorEnv.h"
#include "core/utils/alloc.h"
#include "core/utils/utils.h"

static const char* const kSource = "core/utils/UStringMgr";

uint32_t ustring_mgr_hash(const char* text) {
  uint32_t h = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    int32_t c = static_cast<int8_t>(*p);
    h = static_cast<uint32_t>(c) + 2u * h;
  }
  return h;
}

UStringMgr* ustring_mgr_init() {
  UStringMgr* mgr = static_cast<UStringMgr*>(std::calloc(1, sizeof(UStringMgr)));
  if (mgr != nullptr) {
    mgr->buckets = static_cast<UString**>(
        std::calloc(USTRING_MGR_BUCKETS, sizeof(UString*)));
    mgr->bucket_count = USTRING_MGR_BUCKETS;
  }
  if (mgr == nullptr || mgr->buckets == nullptr) {
    std::printf("UStringMgr: Out of Memory in allocating the string hash.\n");
    UTILS_UNREACHABLE_IN(kSource, "ustring_mgr_init");
  }
  return mgr;
}

[[noreturn]] static void ustring_mgr_out_of_memory(const UStringMgr* mgr, size_t bytes) {
  utils_allocation_failed(bytes);
  std::printf("string_alloc: out of memoryMemory in use for UStringMgr = %ld\n",
              static_cast<long>(mgr->memory_in_use));
  UTILS_UNREACHABLE_IN(kSource, "ustring_mgr_string_alloc");
}

/* Allocates one chunk of records and links its records into the free list
   in address order; the first slot of the chunk links the previous chunk. */
static void ustring_mgr_new_chunk(UStringMgr* mgr) {
  static_assert(sizeof(UString) * (USTRING_MGR_CHUNK_RECORDS + 1) ==
                    USTRING_MGR_CHUNK_BYTES,
                "a chunk holds a link slot and 1022 records");
  UString* chunk = static_cast<UString*>(std::malloc(USTRING_MGR_CHUNK_BYTES));
  if (chunk == nullptr) ustring_mgr_out_of_memory(mgr, USTRING_MGR_CHUNK_BYTES);
  mgr->memory_in_use += USTRING_MGR_CHUNK_BYTES;
  *reinterpret_cast<void**>(chunk) = mgr->chunks;
  mgr->chunks = chunk;
  UString* records = chunk + 1;
  for (int i = 0; i < USTRING_MGR_CHUNK_RECORDS; ++i) {
    records[i].text = nullptr;
    records[i].link = (i + 1 < USTRING_MGR_CHUNK_RECORDS) ? &records[i + 1] : nullptr;
  }
  mgr->free_list = records;
}

/* The bucket of a text.  The first table reduces the manager's hash; the
   grown tables use a hash that mixes every character (FNV-1a), because the
   manager's hash shifts early characters out and gives names that differ
   in a few digits ("v1041", "v1402", ...) only a few hundred values,
   whatever the table size.  Only the speed of look-ups depends on this. */
static uint32_t ustring_mgr_bucket(const char* text, uint32_t count) {
  if (count == USTRING_MGR_BUCKETS) return ustring_mgr_hash(text) % count;
  uint32_t h = 2166136261u;
  for (const char* p = text; *p != '\0'; ++p) {
    h ^= static_cast<uint8_t>(*p);
    h *= 16777619u;
  }
  return h % count;
}

/* The manager's copy of a text, cut from its text blocks: a model of a
   million processes interns a million short names, and one allocation
   each cost a malloc header and a trip through the allocator per name.
   Blocks start small (most managers hold a few texts) and double up to
   1 MiB; a text longer than half a block gets a block of its own. The
   first word of a block links the previous block. */
static char* ustring_mgr_copy_text(UStringMgr* mgr, const char* text) {
  const size_t length = std::strlen(text) + 1;
  if (length > mgr->text_left) {
    size_t size = mgr->text_block_size == 0 ? 4096 : mgr->text_block_size;
    if (mgr->text_block_size != 0 && size < (size_t{1} << 20)) size *= 2;
    mgr->text_block_size = size;
    const size_t header = sizeof(void*);
    const bool own_block = length > size / 2;
    const size_t bytes = own_block ? header + length : size;
    char* block = static_cast<char*>(std::malloc(bytes));
    if (block == nullptr) ustring_mgr_out_of_memory(mgr, bytes);
    *reinterpret_cast<void**>(block) = mgr->text_blocks;
    mgr->text_blocks = block;
    if (own_block) {
      // The current block keeps what is left of it.
      std::memcpy(block + header, text, length);
      return block + header;
    }
    mgr->text_next = block + header;
    mgr->text_left = bytes - header;
  }
  char* copy = mgr->text_next;
  std::memcpy(copy, text, length);
  mgr->text_next += length;
  mgr->text_left -= length;
  return copy;
}

/* Moves every record into a table twice as large (plus one). */
static void ustring_mgr_grow(UStringMgr* mgr) {
  const uint32_t count = mgr->bucket_count * 2 + 1;
  UString** buckets = static_cast<UString**>(std::calloc(count, sizeof(UString*)));
  if (buckets == nullptr) return;  // keep the current table: only slower
  for (uint32_t i = 0; i < mgr->bucket_count; ++i) {
    UString* s = mgr->buckets[i];
    while (s != nullptr) {
      UString* next = s->link;
      const uint32_t b = ustring_mgr_bucket(s->text, count);
      s->link = buckets[b];
      buckets[b] = s;
      s = next;
    }
  }
  std::free(mgr->buckets);
  mgr->buckets = buckets;
  mgr->bucket_count = count;
}

UString* ustring_mgr_string_alloc(UStringMgr* mgr, const char* text) {
  const uint32_t bucket = ustring_mgr_bucket(text, mgr->bucket_count);
  for (UString* s = mgr->buckets[bucket]; s != nullptr; s = s->link) {
    if (std::strcmp(s->text, text) == 0) return s;
  }
  if (mgr->free_list == nullptr) ustring_mgr_new_chunk(mgr);
  UString* rec = mgr->free_list;
  mgr->free_list = rec->link;
  mgr->string_count += 1;
  rec->text = ustring_mgr_copy_text(mgr, text);
  rec->link = mgr->buckets[bucket];
  mgr->buckets[bucket] = rec;
  if (static_cast<uint64_t>(mgr->string_count) > mgr->bucket_count) ustring_mgr_grow(mgr);
  return rec;
}

const char* UString_get_text(const UString* str) { return str->text; }

/* Frees a list of blocks linked through their first word, newest first. */
static void ustring_mgr_free_blocks(void* block) {
  while (block != nullptr) {
    void* previous = *static_cast<void**>(block);
    std::free(block);
    block = previous;
  }
}

void UStringMgr_destroy(UStringMgr* mgr) {
  ustring_mgr_free_blocks(mgr->text_blocks);
  std::free(mgr->buckets);
  ustring_mgr_free_blocks(mgr->chunks);
  std::free(mgr);
}

void UStringMgr_Pkg_init(VamorEnv* env) {
  VamorEnv_set_value(env, ENV_STRING_MGR, ustring_mgr_init());
}

void UStringMgr_Pkg_quit(VamorEnv* env) {
  UStringMgr* mgr = static_cast<UStringMgr*>(VamorEnv_remove_value(env, ENV_STRING_MGR));
  // At the end of the program the texts go with the process: freeing each
  // of millions of names one by one only costs time.
  if (mgr != nullptr && !utils_left_to_exit(mgr)) UStringMgr_destroy(mgr);
}
