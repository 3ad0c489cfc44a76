// Running out of memory in the framework's containers ends the program with
// the out-of-memory report and status 1, never with a write through a null
// pointer (st_insert once crashed so). Each case runs in a child process
// whose address space is capped a little above what it already uses.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/utils/alloc.h"
#include "core/utils/st.h"

namespace {

// Caps the address space of this (child) process at its current size plus
// `extra` bytes.
void cap_address_space(size_t extra) {
  size_t pages = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%zu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + extra;
  struct rlimit r {limit, limit};
  setrlimit(RLIMIT_AS, &r);
}

const char* const kReport = "### Out of memory allocating [0-9]+ bytes";

}  // namespace

TEST(OutOfMemoryDeathTest, TableInsertionsEndWithTheReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        cap_address_space(size_t(64) << 20);
        st_table* t = st_init_table(st_ptrcmp, st_ptrhash);
        for (uintptr_t k = 1;; ++k) st_insert(t, reinterpret_cast<void*>(k), nullptr);
      },
      ::testing::ExitedWithCode(1), kReport);
}

TEST(OutOfMemoryDeathTest, CheckedAllocationsEndWithTheReport) {
  EXPECT_EXIT(utils_malloc(SIZE_MAX / 2), ::testing::ExitedWithCode(1),
              "### Out of memory allocating 9223372036854775807 bytes");
  EXPECT_EXIT(utils_calloc(SIZE_MAX / 4, 8), ::testing::ExitedWithCode(1), kReport);
  EXPECT_EXIT(utils_realloc(utils_malloc(16), SIZE_MAX / 2), ::testing::ExitedWithCode(1), kReport);
  // an empty request is no failure
  void* p = utils_malloc(0);
  std::free(p);
}
