// Checked allocation and the fixed-size node pool used by the solver's hash
// tables and term store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drev {

// malloc that never returns null: n = 0 is taken as 1, and a refused
// allocation throws std::bad_alloc. Release with free().
void *checked_malloc(std::size_t n);

// Copies the first n characters of s (all of s when n is 0) into memory from
// checked_malloc and appends a NUL. The caller frees the copy.
char *checked_strdup(const char *s, std::size_t n = 0);

// Maps `bytes` of fresh zeroed memory, rounded up to whole pages, at an
// address that is a multiple of `alignment` (a power of two, at least a
// page); null when the system refuses. Give it back with munmap.
void *map_aligned(std::size_t bytes, std::size_t alignment);

// Memory for large arrays that fill page after page as they grow (the AIG's
// bucket array, the DPLL engine's arrays by variable and by literal): a block
// of at least 128 KiB is mapped on its own (and given back whole when freed),
// and one of at least 8 MiB is marked for transparent huge pages, so that
// writing it costs one page fault per 2 MiB instead of one per 4 KiB (a fault
// is dear under virtualisation, and bit-blasting grows these arrays to
// megabytes). Below 8 MiB the 2 MiB a huge page rounds up to weigh more than
// the faults: a bit-blasted byte-array problem held 3 MiB more in four such
// arrays. Smaller blocks come from operator new.
// A mapping of its own holds only the pages written: an array that doubles
// leaves the unused half of its new block untouched. Through malloc the
// same blocks cost more: glibc maps a large block on its own too, but each
// such block freed raises the size from which it does so, up to the largest
// freed, and from then on blocks of that size come from its heap, where the
// halves an array left behind at each doubling are written again by other
// data and the unused tail of a block is often a recycled, resident one (the
// engine's arrays by variable raised it to 512 KiB on a bit-blasted byte-array
// problem, which then held 1.2 MB more).
// The kernel may ignore the mark; the memory is the same either way.
void *huge_page_allocate(std::size_t bytes);
void huge_page_deallocate(void *p, std::size_t bytes) noexcept;

template <class T>
struct HugePageAllocator {
    using value_type = T;
    HugePageAllocator() = default;
    template <class U>
    HugePageAllocator(const HugePageAllocator<U> &) noexcept
    {
    }
    T *allocate(std::size_t n) { return static_cast<T *>(huge_page_allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t n) noexcept { huge_page_deallocate(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const HugePageAllocator<U> &) const noexcept
    {
        return true;
    }
};

// An array that may grow large, in memory from huge_page_allocate.
template <class T>
using LargeVector = std::vector<T, HugePageAllocator<T>>;

// A pool of fixed-size nodes carved from chunks of growing size. A chunk is a
// link word and the chunk's length followed by n nodes, taken through
// huge_page_allocate (a chunk of 128 KiB or more is a mapping of its own);
// nodes are recycled through a free list linked through their first
// word, and all chunks are freed together by release().
// The newest chunk is handed out front to back as nodes are asked for, after
// the recycled ones: linking a whole chunk into the free list when it is made
// would write every node (and fault in every page) before any is used, and
// bit-blasting makes its graph nodes by the hundred thousand. The order in
// which nodes come is the same either way.
class NodePool {
public:
    // constexpr, so that a pool at namespace scope is constant-initialised
    // (there before any static object that allocates from it, reached
    // without the guard of a local static)
    constexpr NodePool(std::size_t node_size, std::uint64_t first_chunk = 16, float growth = 2.0f,
                       std::uint64_t max_chunk = 8192)
        : next_chunk_size_(first_chunk), growth_(growth), max_chunk_size_(max_chunk),
          // every node holds at least the free-list link and keeps 8-byte alignment
          node_size_(node_size < kLinkSize ? kLinkSize : (node_size + 7) / 8 * 8)
    {
    }
    ~NodePool();

    NodePool(const NodePool &) = delete;
    NodePool &operator=(const NodePool &) = delete;
    NodePool(NodePool &&other) noexcept;
    NodePool &operator=(NodePool &&other) noexcept;

    // A recycled node when there is one, else the next node of the newest
    // chunk, carving a new chunk first when that one is used up.
    void *allocate();
    // Returns a node: it becomes the head of the free list.
    void deallocate(void *node) noexcept;
    // Frees every chunk; the pool is then empty and can be used again.
    void release() noexcept;

    std::uint64_t next_chunk_size() const { return next_chunk_size_; }
    std::size_t chunk_count() const;
    std::size_t node_size() const { return node_size_; }

    void swap(NodePool &other) noexcept;

private:
    static constexpr std::size_t kLinkSize = 8;
    void carve();

    std::uint64_t next_chunk_size_;
    float growth_;
    std::uint64_t max_chunk_size_;
    void *chunks_ = nullptr;
    void *free_ = nullptr;
    // the untouched rest of the newest chunk
    char *fresh_ = nullptr;
    char *fresh_end_ = nullptr;
    std::size_t node_size_;
};

} // namespace drev
