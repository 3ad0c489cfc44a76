// The proof of every clause the engine holds, by clause id.
//
// With proof logging on, every input clause has a hypothesis node and every
// learnt clause its resolution chain, so the table has an entry for nearly
// every clause. As a hash map from id to node it took some 40 bytes an entry
// (the map's node block and its bucket), beside the 30-odd bytes of a short
// clause's record: the largest single part of a proof solver's memory over
// an unrolling of a million clauses. Ids are handed out in increasing order,
// so the entries lie in pages of consecutive ids, a slot of 8 bytes each. A
// page is made on the first write into it and freed once its last entry is
// taken out: the ids of learnt clauses that a reduction dropped leave no
// slots behind, only those of the few it kept do, 2 KB a page at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace drev::proof {
class Proof;
}

namespace drev::dpll {

class ProofTable {
public:
    using Proof = drev::proof::Proof;

    // The entry of the id, or null.
    Proof *get(uint64_t id) const
    {
        const size_t p = size_t(id / kPage);
        if (p >= pages_.size() || !pages_[p]) return nullptr;
        return pages_[p]->slot[id % kPage];
    }
    // Sets the entry of the id; returns what it held (null when it held
    // nothing), which the caller releases.
    Proof *put(uint64_t id, Proof *node)
    {
        if (!node) return take(id);
        const size_t p = size_t(id / kPage);
        if (p >= pages_.size()) pages_.resize(p + 1);
        if (!pages_[p]) pages_[p] = std::make_unique<Page>();
        Page &pg = *pages_[p];
        Proof *&s = pg.slot[id % kPage];
        Proof *old = s;
        if (!old) {
            ++pg.live;
            ++size_;
        }
        s = node;
        return old;
    }
    // Takes the entry of the id out (null when there was none), freeing its
    // page when it was the last one there.
    Proof *take(uint64_t id)
    {
        const size_t p = size_t(id / kPage);
        if (p >= pages_.size() || !pages_[p]) return nullptr;
        Proof *&s = pages_[p]->slot[id % kPage];
        Proof *old = s;
        if (!old) return nullptr;
        s = nullptr;
        --size_;
        if (--pages_[p]->live == 0) pages_[p].reset();
        return old;
    }
    template <class F>
    void for_each(F f) const
    {
        for (const auto &pg : pages_)
            if (pg)
                for (Proof *s : pg->slot)
                    if (s) f(s);
    }
    // Empties the table; the caller has released the entries.
    void clear()
    {
        pages_.clear();
        pages_.shrink_to_fit();
        size_ = 0;
    }
    size_t size() const { return size_; }
    // The bytes the table holds on the heap.
    size_t bytes() const
    {
        size_t b = pages_.capacity() * sizeof(pages_[0]);
        for (const auto &pg : pages_)
            if (pg) b += sizeof(Page);
        return b;
    }

private:
    static constexpr size_t kPage = 256;
    struct Page {
        uint32_t live = 0;
        Proof *slot[kPage] = {};
    };
    std::vector<std::unique_ptr<Page>> pages_;
    size_t size_ = 0;
};

} // namespace drev::dpll
