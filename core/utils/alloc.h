// The framework's checked allocation: malloc, calloc and realloc that never
// return null for a non-empty request. When memory runs out they end the
// program through the out-of-memory handler (the "### Out of memory
// allocating %lu bytes" report and status 1) instead of handing a null
// pointer to code that would write through it.
#pragma once

#include <cstddef>

void* utils_malloc(size_t size);
void* utils_calloc(size_t count, size_t size);
void* utils_realloc(void* old, size_t size);

/* Set when the program is ending after a plain quit (not "quit -s"): the
   system takes the memory back at exit, so the owners of large structures
   (symbol tables, node chunks, networks) may skip releasing them piece by
   piece. Only memory may be skipped; files are still flushed and closed. */
void utils_set_memory_left_to_exit(bool left);
bool utils_memory_left_to_exit();
/* Whether the structure at `p` is left to the system at exit: true (and `p`
   kept where a leak checker still reaches it) once the program is ending
   after a plain quit, and then its owner skips releasing it; false before. */
bool utils_leave_to_exit(const void* p);
