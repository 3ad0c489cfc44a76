// A memory manager for AIGER records with a budget: allocations beyond it
// fail as they would on a machine without memory.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace aiger_test {

struct Budget {
  size_t left;
};

inline void *budget_malloc(void *mgr, size_t size) {
  Budget *b = static_cast<Budget *>(mgr);
  if (size > b->left) return nullptr;
  b->left -= size;
  return std::calloc(1, size);
}

inline void budget_free(void *mgr, void *p, size_t size) {
  static_cast<Budget *>(mgr)->left += size;
  std::free(p);
}

}  // namespace aiger_test
