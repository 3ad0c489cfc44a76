// The framework's checked allocation: malloc, calloc and realloc that never
// return null for a non-empty request. When memory runs out they end the
// program through the out-of-memory handler (the "### Out of memory
// allocating %lu bytes" report and status 1) instead of handing a null
// pointer to code that would write through it; inside a command they end
// that command (below).
#pragma once

#include <cstddef>
#include <new>

/* A command that runs out of memory ends, not the session: while a
   UtilsRecoverableAllocations lives on a thread (the dispatcher keeps one
   around each command), an allocation of that thread that fails throws
   UtilsOutOfMemory (a std::bad_alloc, with the size asked for; 0 when the
   C++ allocator does not tell), which the dispatcher turns into the out of
   memory report of that command. Elsewhere (start-up, the solvers' worker
   threads) the report ends the program as before. */
class UtilsOutOfMemory : public std::bad_alloc {
 public:
  explicit UtilsOutOfMemory(size_t size) : size_(size) {}
  size_t size() const { return size_; }
  const char* what() const noexcept override { return "out of memory"; }

 private:
  size_t size_;
};
class UtilsRecoverableAllocations {
 public:
  UtilsRecoverableAllocations();
  ~UtilsRecoverableAllocations();
  UtilsRecoverableAllocations(const UtilsRecoverableAllocations&) = delete;
  UtilsRecoverableAllocations& operator=(const UtilsRecoverableAllocations&) = delete;
};
/* For the allocators that report a failure in a form of their own: throws
   UtilsOutOfMemory(size) when the failure can end the command; returns
   otherwise, and the allocator goes on with its own report. */
void utils_allocation_failed(size_t size);

void* utils_malloc(size_t size);
void* utils_calloc(size_t count, size_t size);
void* utils_realloc(void* old, size_t size);

/* utils_calloc for a large table read at random places (a hash table of
   millions of slots): the whole 2 MiB pages inside the block are advised as
   huge pages before anything touches them, so that look-ups do not also
   miss the TLB at nearly every probe. The advice may be ignored. Freed with
   free. */
void* utils_calloc_table(size_t count, size_t size);
/* Advises the whole 2 MiB pages inside the block as huge pages. */
void utils_advise_huge_pages(void* block, size_t bytes);

/* Set when the program is ending after a plain quit (not "quit -s"): the
   system takes the memory back at exit, so the owners of large structures
   (symbol tables, node chunks, networks) may skip releasing them piece by
   piece. Only memory may be skipped; files are still flushed and closed. */
void utils_set_memory_left_to_exit(bool left);
bool utils_memory_left_to_exit();
/* Whether the object is left to the system (utils_memory_left_to_exit): it
   is then kept in a list that stays reachable to the end, so that a leak
   checker tells what the program leaves on purpose from memory really
   lost, and the owner must neither free it nor destroy it in part. */
bool utils_left_to_exit(const void* object);
