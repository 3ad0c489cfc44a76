// The list of watchers of one literal: 16 bytes, the first entry held in the
// list itself.
//
// A bit-blasted problem has hundreds of thousands of literals, most of them
// watched by a handful of clauses. As a std::vector a list took 24 bytes in
// the engine's array by literal and, once it held anything, a heap block of
// four entries (48 bytes with the allocator's header); the lists were the
// largest part of the engine's memory on byte-array problems. Here a list of
// one entry takes no heap block, and a heap block holds an odd number of
// entries, so that with the allocator's 8-byte header it fills one of the
// allocator's 16-byte-rounded blocks exactly (3 entries in 32 bytes, 5 in 48,
// 7 in 64, then about half as many again at each step: 11, 17, 25, ...).
// Most lists of a bit-blasted problem grow past four entries for a while and
// fall back to one or two as their clauses find other literals to watch; the
// engine trims a list that holds a quarter of its block or less (see trim).
//
// The entries are kept in the order they were added, as a vector would, and
// move as a vector's do: the engine's search does not depend on how a list
// is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace drev::dpll {

template <class T>
class WatchList {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) == 8, "entries are one machine word");

public:
    WatchList() noexcept : heap_(nullptr), size_(0), cap_(1) {}
    ~WatchList()
    {
        if (cap_ > 1) std::free(heap_);
    }
    WatchList(const WatchList &) = delete;
    WatchList &operator=(const WatchList &) = delete;
    WatchList(WatchList &&o) noexcept : size_(o.size_), cap_(o.cap_)
    {
        std::memcpy(static_cast<void *>(&one_), static_cast<const void *>(&o.one_), sizeof(T));
        o.size_ = 0;
        o.cap_ = 1;
    }
    WatchList &operator=(WatchList &&o) noexcept
    {
        if (this != &o) {
            if (cap_ > 1) std::free(heap_);
            std::memcpy(static_cast<void *>(&one_), static_cast<const void *>(&o.one_), sizeof(T));
            size_ = o.size_;
            cap_ = o.cap_;
            o.size_ = 0;
            o.cap_ = 1;
        }
        return *this;
    }

    T *data() { return cap_ > 1 ? heap_ : &one_; }
    const T *data() const { return cap_ > 1 ? heap_ : &one_; }
    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T *begin() { return data(); }
    T *end() { return data() + size_; }
    const T *begin() const { return data(); }
    const T *end() const { return data() + size_; }
    T &operator[](size_t i) { return data()[i]; }
    const T &operator[](size_t i) const { return data()[i]; }

    void push_back(T x)
    {
        if (size_ == cap_) [[unlikely]]
            grow();
        data()[size_++] = x;
    }
    // Keeps the first n entries (n at most the size); the block is kept.
    void shrink_to(size_t n) { size_ = uint32_t(n); }
    // A block of more than 7 entries that holds a quarter of them or less
    // shrinks to twice its entries and one: a list that grows again takes a
    // step or two, not one per entry.
    void trim()
    {
        if (cap_ > 7 && size_t(size_) * 4 <= cap_) [[unlikely]]
            shrink_block();
    }
    // Removes the entry at i; the ones after it move up one place.
    void erase(size_t i)
    {
        T *d = data();
        std::memmove(static_cast<void *>(d + i), static_cast<const void *>(d + i + 1), (size_ - i - 1) * sizeof(T));
        --size_;
    }
    void clear() { size_ = 0; }

private:
    // out of line, so that push_back stays small where it is inlined
    [[gnu::noinline]] void grow()
    {
        // odd capacities, about half again at each step
        const uint32_t step = (cap_ + 1) / 4;
        const uint32_t cap = cap_ + 2 * (step < 1 ? 1 : step);
        if (cap_ == 1) {
            T *p = static_cast<T *>(std::malloc(size_t(cap) * sizeof(T)));
            if (!p) throw std::bad_alloc();
            if (size_) std::memcpy(static_cast<void *>(p), static_cast<const void *>(&one_), sizeof(T));
            heap_ = p;
        } else {
            T *p = static_cast<T *>(std::realloc(heap_, size_t(cap) * sizeof(T)));
            if (!p) throw std::bad_alloc();
            heap_ = p;
        }
        cap_ = cap;
    }
    [[gnu::noinline]] void shrink_block()
    {
        const uint32_t cap = 2 * size_ + 1 < 3 ? 3 : 2 * size_ + 1;
        // shrinking in place: the allocator keeps the block and frees its tail
        if (T *p = static_cast<T *>(std::realloc(heap_, size_t(cap) * sizeof(T)))) {
            heap_ = p;
            cap_ = cap;
        }
    }

    union {
        T *heap_; // cap_ > 1
        T one_;   // cap_ == 1
    };
    uint32_t size_;
    uint32_t cap_;
};

} // namespace drev::dpll
