// A map from constraint ids to records, read on every bound the simplex
// pushes and on every implication it looks for. Ids are handed out densely
// from small numbers, so the records live in fixed-size chunks indexed by the
// id (no hashing, no rehash; a record keeps its address while it is present).
// Ids outside the dense range (negative or very large) go to a node map.
// The interface is the part of std::unordered_map the simplex uses: find
// returns a slot pointer whose `first` is the id and `second` the record,
// or end() (null) when the id is absent.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace drev::la {

template <class V>
class IdTable {
public:
    // the mark sits in the id's word: after the record it took a padded
    // word of its own
    struct Slot {
        int32_t first = 0;
        bool used = false;
        V second{};
    };
    using iterator = Slot *;

    iterator end() const { return nullptr; }

    iterator find(int32_t id)
    {
        if (!dense(id)) {
            auto it = sparse_.find(id);
            return it == sparse_.end() ? nullptr : &it->second;
        }
        const size_t c = size_t(id) >> kChunkBits;
        if (c >= chunks_.size() || !chunks_[c]) return nullptr;
        Slot &s = chunks_[c][size_t(id) & kChunkMask];
        return s.used ? &s : nullptr;
    }
    const Slot *find(int32_t id) const { return const_cast<IdTable *>(this)->find(id); }

    size_t count(int32_t id) const { return find(id) ? 1 : 0; }

    // Inline where the id's chunk exists (nearly every call: the simplex
    // reads a record per bound it pushes); a new chunk or a sparse id goes
    // out of line.
    V &operator[](int32_t id)
    {
        if (dense(id)) {
            const size_t c = size_t(id) >> kChunkBits;
            if (c < chunks_.size() && chunks_[c]) {
                Slot &s = chunks_[c][size_t(id) & kChunkMask];
                if (!s.used) {
                    s.used = true;
                    s.first = id;
                }
                return s.second;
            }
        }
        return make_slot(id);
    }

    void erase(iterator s)
    {
        if (!s) return;
        if (!dense(s->first)) {
            sparse_.erase(s->first);
            return;
        }
        s->second = V{};
        s->used = false;
    }
    void erase(int32_t id) { erase(find(id)); }

    // visits every record present, as f(id, record), in no fixed order
    template <class F>
    void for_each(F f)
    {
        for (auto &chunk : chunks_)
            if (chunk)
                for (size_t k = 0; k < kChunk; ++k)
                    if (chunk[k].used) f(chunk[k].first, chunk[k].second);
        for (auto &e : sparse_) f(e.first, e.second.second);
    }

private:
    // the out-of-line part of operator[]
    [[gnu::noinline]] V &make_slot(int32_t id)
    {
        Slot *s;
        if (!dense(id)) {
            s = &sparse_[id];
        } else {
            const size_t c = size_t(id) >> kChunkBits;
            if (c >= chunks_.size()) chunks_.resize(c + 1);
            if (!chunks_[c]) chunks_[c] = std::make_unique<Slot[]>(kChunk);
            s = &chunks_[c][size_t(id) & kChunkMask];
        }
        if (!s->used) {
            s->used = true;
            s->first = id;
        }
        return s->second;
    }

    static constexpr size_t kChunkBits = 10;
    static constexpr size_t kChunk = size_t(1) << kChunkBits;
    static constexpr size_t kChunkMask = kChunk - 1;
    static constexpr int32_t kDenseLimit = int32_t(1) << 24;
    static bool dense(int32_t id) { return id >= 0 && id < kDenseLimit; }

    std::vector<std::unique_ptr<Slot[]>> chunks_;
    std::unordered_map<int32_t, Slot> sparse_;
};

} // namespace drev::la
