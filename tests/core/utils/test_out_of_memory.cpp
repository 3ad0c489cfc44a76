// Running out of memory in the framework's containers ends the program with
// the out-of-memory report and status 1, never with a write through a null
// pointer (st_insert once crashed so). Each case runs in a child process
// whose address space is capped a little above what it already uses.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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

#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's allocator takes its memory from address space
// reserved at start-up, out of reach of an address-space cap: a child that
// re-runs this program is held to a resident size instead, through the
// sanitizer's own option (read when the child starts), and its allocations
// fail past it.
class ResidentLimitForChildren {
 public:
  explicit ResidentLimitForChildren(int megabytes) {
    const char* old = std::getenv("ASAN_OPTIONS");
    had_ = old != nullptr;
    if (had_) saved_ = old;
    std::string opts = saved_ + (saved_.empty() ? "" : ":") + "allocator_may_return_null=1:soft_rss_limit_mb=" +
                       std::to_string(megabytes);
    setenv("ASAN_OPTIONS", opts.c_str(), 1);
  }
  ~ResidentLimitForChildren() {
    if (had_)
      setenv("ASAN_OPTIONS", saved_.c_str(), 1);
    else
      unsetenv("ASAN_OPTIONS");
  }

 private:
  bool had_ = false;
  std::string saved_;
};
#endif

const char* const kReport = "### Out of memory allocating [0-9]+ bytes";

}  // namespace

TEST(OutOfMemoryDeathTest, TableInsertionsEndWithTheReport) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
#ifdef __SANITIZE_ADDRESS__
  ResidentLimitForChildren limit(256);
#endif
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
