#include "core/utils/alloc.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#include "core/utils/ErrorMgr.h"

namespace {
thread_local int g_recoverable_allocations = 0;
}  // namespace

UtilsRecoverableAllocations::UtilsRecoverableAllocations() { ++g_recoverable_allocations; }
UtilsRecoverableAllocations::~UtilsRecoverableAllocations() { --g_recoverable_allocations; }

void utils_allocation_failed(size_t size) {
  if (g_recoverable_allocations > 0) throw UtilsOutOfMemory(size);
}

void* utils_malloc(size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr && size > 0) utils_out_of_memory_handler(size);
  return p;
}

void* utils_calloc(size_t count, size_t size) {
  void* p = std::calloc(count, size);
  if (p == nullptr && count > 0 && size > 0) {
    // the size asked for, saturated when count * size does not fit
    const size_t total = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    utils_out_of_memory_handler(total);
  }
  return p;
}

void utils_advise_huge_pages(void* block, size_t bytes) {
  const uintptr_t huge = uintptr_t{1} << 21;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void* utils_calloc_table(size_t count, size_t size) {
  void* p = utils_calloc(count, size);
  // A smaller block shares its pages with others; a large one comes fresh
  // from the system, untouched until the table is used.
  if (count * size >= size_t{4} << 20) utils_advise_huge_pages(p, count * size);
  return p;
}

void* utils_realloc(void* old, size_t size) {
  void* p = std::realloc(old, size);
  if (p == nullptr && size > 0) utils_out_of_memory_handler(size);
  return p;
}

namespace {
bool g_memory_left_to_exit = false;
}

void utils_set_memory_left_to_exit(bool left) { g_memory_left_to_exit = left; }
bool utils_memory_left_to_exit() { return g_memory_left_to_exit; }

bool utils_left_to_exit(const void* object) {
  if (!g_memory_left_to_exit) return false;
  // Never destroyed: a static vector would give its cells back at exit,
  // before the leak checker looks.
  static auto* left = new std::vector<const void*>;
  static std::mutex guard;
  std::lock_guard<std::mutex> hold(guard);
  left->push_back(object);
  return true;
}
