#include "smt/utils/memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace drev {

void *checked_malloc(std::size_t n)
{
    void *p = std::malloc(n == 0 ? 1 : n);
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

namespace {

constexpr std::size_t huge_page_bytes = std::size_t(1) << 21;
constexpr std::size_t page_bytes = 4096;
constexpr std::size_t own_mapping_bytes = std::size_t(128) << 10;
// A huge page is resident whole once any byte of it is written, so an array
// holds up to 2 MiB more than it uses; from 8 MiB on that is at most a
// quarter, below it the array stays in small pages.
constexpr std::size_t huge_mark_bytes = std::size_t(1) << 23;

// A block marked for huge pages is mapped in whole huge pages, any other in
// whole small ones.
std::size_t mapping_length(std::size_t bytes)
{
    const std::size_t unit = bytes >= huge_mark_bytes ? huge_page_bytes : page_bytes;
    return (bytes + unit - 1) & ~(unit - 1);
}

} // namespace

void *map_aligned(std::size_t bytes, std::size_t alignment)
{
    // map one alignment's length more and cut off what lies outside the
    // aligned span
    const std::size_t span = bytes + alignment;
    void *m = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) {
        return nullptr;
    }
    const auto raw = reinterpret_cast<std::uintptr_t>(m);
    const std::uintptr_t start = (raw + alignment - 1) & ~std::uintptr_t(alignment - 1);
    if (start > raw) {
        munmap(m, start - raw);
    }
    const std::uintptr_t end = start + ((bytes + 4095) & ~std::size_t(4095));
    if (raw + span > end) {
        munmap(reinterpret_cast<void *>(end), raw + span - end);
    }
    return reinterpret_cast<void *>(start);
}

void *huge_page_allocate(std::size_t bytes)
{
    if (bytes < own_mapping_bytes) {
        return ::operator new(bytes);
    }
    const std::size_t length = mapping_length(bytes);
    if (length < huge_mark_bytes) {
        void *p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) {
            throw std::bad_alloc();
        }
        return p;
    }
    // huge pages back only aligned 2 MiB spans
    void *p = map_aligned(length, huge_page_bytes);
    if (!p) {
        throw std::bad_alloc();
    }
    madvise(p, length, MADV_HUGEPAGE);
    return p;
}

void huge_page_deallocate(void *p, std::size_t bytes) noexcept
{
    if (!p) {
        return;
    }
    if (bytes < own_mapping_bytes) {
        ::operator delete(p);
        return;
    }
    munmap(p, mapping_length(bytes));
}

char *checked_strdup(const char *s, std::size_t n)
{
    if (n == 0) {
        n = std::strlen(s);
    }
    char *p = static_cast<char *>(checked_malloc(n + 1));
    std::memcpy(p, s, n);
    p[n] = '\0';
    return p;
}

namespace {
constexpr std::size_t link_size = 8;
// A chunk starts with the link to the previous chunk and its own length in
// bytes (release needs it to give back a chunk taken in huge pages).
constexpr std::size_t chunk_header_size = 16;

inline void *&link_of(void *p)
{
    return *static_cast<void **>(p);
}
} // namespace

NodePool::~NodePool()
{
    release();
}

NodePool::NodePool(NodePool &&other) noexcept
    : next_chunk_size_(other.next_chunk_size_), growth_(other.growth_),
      max_chunk_size_(other.max_chunk_size_), chunks_(other.chunks_), free_(other.free_),
      fresh_(other.fresh_), fresh_end_(other.fresh_end_), node_size_(other.node_size_)
{
    other.chunks_ = nullptr;
    other.free_ = nullptr;
    other.fresh_ = other.fresh_end_ = nullptr;
}

NodePool &NodePool::operator=(NodePool &&other) noexcept
{
    if (this != &other) {
        release();
        swap(other);
    }
    return *this;
}

void NodePool::swap(NodePool &other) noexcept
{
    std::swap(next_chunk_size_, other.next_chunk_size_);
    std::swap(growth_, other.growth_);
    std::swap(max_chunk_size_, other.max_chunk_size_);
    std::swap(chunks_, other.chunks_);
    std::swap(free_, other.free_);
    std::swap(fresh_, other.fresh_);
    std::swap(fresh_end_, other.fresh_end_);
    std::swap(node_size_, other.node_size_);
}

void NodePool::carve()
{
    std::uint64_t n = next_chunk_size_ == 0 ? 1 : next_chunk_size_;
    const std::size_t bytes = chunk_header_size + n * node_size_;
    char *chunk = static_cast<char *>(huge_page_allocate(bytes));
    link_of(chunk) = chunks_;
    *reinterpret_cast<std::size_t *>(chunk + link_size) = bytes;
    chunks_ = chunk;

    auto following = static_cast<std::uint64_t>(static_cast<float>(n) * growth_);
    if (max_chunk_size_ != 0 && following > max_chunk_size_) {
        following = max_chunk_size_;
    }
    next_chunk_size_ = following;

    fresh_ = chunk + chunk_header_size;
    fresh_end_ = fresh_ + n * node_size_;
}

void *NodePool::allocate()
{
    if (free_) {
        void *node = free_;
        free_ = link_of(node);
        return node;
    }
    if (fresh_ == fresh_end_) {
        carve();
    }
    void *node = fresh_;
    fresh_ += node_size_;
    return node;
}

void NodePool::deallocate(void *node) noexcept
{
    link_of(node) = free_;
    free_ = node;
}

void NodePool::release() noexcept
{
    while (chunks_) {
        void *next = link_of(chunks_);
        huge_page_deallocate(chunks_, *reinterpret_cast<std::size_t *>(static_cast<char *>(chunks_) + link_size));
        chunks_ = next;
    }
    free_ = nullptr;
    fresh_ = fresh_end_ = nullptr;
}

std::size_t NodePool::chunk_count() const
{
    std::size_t n = 0;
    for (void *c = chunks_; c; c = link_of(const_cast<void *>(c))) {
        ++n;
    }
    return n;
}

} // namespace drev
