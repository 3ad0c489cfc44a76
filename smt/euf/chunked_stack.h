// A stack in fixed-size chunks, for the e-graph's undo records and the
// theory manager's pairs of interface terms. A vector
// that doubles copies every record at each growth and asks the system for a
// fresh block twice the size, whose pages are all touched again; registering
// tens of thousands of atoms (one `distinct` over 200 terms gives 19,900)
// grows the undo stack to hundreds of thousands of records. Chunks never
// move, each page is touched once, and chunks emptied by backtracking are
// kept for the records that follow.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace drev::euf {

template <class T, size_t ChunkSize = 4096>
class ChunkedStack {
public:
    void push_back(const T &x)
    {
        if (size_ == capacity_) [[unlikely]]
            add_chunk();
        (*this)[size_++] = x;
    }
    void pop_back() { --size_; }
    void clear() { size_ = 0; }
    T &back() { return (*this)[size_ - 1]; }
    const T &back() const { return (*this)[size_ - 1]; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](size_t i) { return chunks_[i / ChunkSize][i % ChunkSize]; }
    const T &operator[](size_t i) const { return chunks_[i / ChunkSize][i % ChunkSize]; }

    class const_iterator {
    public:
        const_iterator(const ChunkedStack *s, size_t i) : s_(s), i_(i) {}
        const T &operator*() const { return (*s_)[i_]; }
        const_iterator &operator++()
        {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator &o) const { return i_ != o.i_; }

    private:
        const ChunkedStack *s_;
        size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

private:
    // out of line, so that push_back is inlined into the hot loops
    [[gnu::noinline]] void add_chunk()
    {
        chunks_.push_back(std::make_unique_for_overwrite<T[]>(ChunkSize));
        capacity_ += ChunkSize;
    }

    std::vector<std::unique_ptr<T[]>> chunks_;
    size_t size_ = 0;
    // chunks_.size() * ChunkSize, kept so that a push compares one word
    size_t capacity_ = 0;
};

} // namespace drev::euf
