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
