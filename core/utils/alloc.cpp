#include "core/utils/alloc.h"

#include <cstdlib>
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
// Never freed: what it lists stays reachable until the process is gone.
std::vector<const void*>* g_left_to_exit = nullptr;
}

void utils_set_memory_left_to_exit(bool left) { g_memory_left_to_exit = left; }
bool utils_memory_left_to_exit() { return g_memory_left_to_exit; }

bool utils_leave_to_exit(const void* p) {
  if (!g_memory_left_to_exit) return false;
  if (g_left_to_exit == nullptr) g_left_to_exit = new std::vector<const void*>;
  g_left_to_exit->push_back(p);
  return true;
}
