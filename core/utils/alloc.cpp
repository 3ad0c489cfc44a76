#include "core/utils/alloc.h"

#include <cstdlib>
#include <mutex>
#include <vector>

#include "core/utils/ErrorMgr.h"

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
