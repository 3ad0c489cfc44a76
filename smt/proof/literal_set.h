// A clause as the proof algorithms hold it: a set of DPLL literals kept in
// an array sorted ascending (as signed 32-bit numbers) without duplicates,
// shared copy-on-write. Copies share one block and count the shares; the
// first write through a handle whose block is shared gives that handle a
// private copy, so a value can be copied freely between map entries and is
// only duplicated where it changes. The handle is one pointer; null is the
// empty set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace drev {
namespace proof {

class LiteralSet {
public:
    using Lit = uint32_t;

    LiteralSet() = default;
    LiteralSet(const LiteralSet &other);
    LiteralSet(LiteralSet &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    LiteralSet &operator=(const LiteralSet &other);
    LiteralSet &operator=(LiteralSet &&other) noexcept
    {
        swap(other);
        return *this;
    }
    ~LiteralSet() { drop(); }

    bool empty() const { return !block_ || block_->lits.empty(); }
    size_t size() const { return block_ ? block_->lits.size() : 0; }
    // The position of the first element not less than l, and whether it is l.
    std::pair<size_t, bool> find(Lit l) const;
    bool contains(Lit l) const { return find(l).second; }

    // Makes the block private before a write: a null handle gets a new empty
    // block, a shared one is replaced by a copy. True when a block was made.
    bool detach();
    void insert(Lit l);
    void erase(Lit l);
    // The union; an empty set takes a share of the other's block.
    void merge(const LiteralSet &other);
    // Keeps the elements that are in other or equal l.
    void intersect(const LiteralSet &other, Lit l);
    void clear();
    void swap(LiteralSet &other) noexcept { std::swap(block_, other.block_); }

    const Lit *begin() const { return block_ ? block_->lits.data() : nullptr; }
    const Lit *end() const { return block_ ? block_->lits.data() + block_->lits.size() : nullptr; }
    bool operator==(const LiteralSet &other) const;

    // How many handles hold this one's block (0 for a null handle), and
    // whether two handles hold one block: what the sharing rules are about.
    uint64_t share_count() const { return block_ ? block_->shares : 0; }
    bool shares_block_with(const LiteralSet &other) const { return block_ && block_ == other.block_; }

private:
    struct Block {
        std::vector<Lit> lits;
        uint64_t shares = 1;
    };
    static bool less(Lit a, Lit b) { return static_cast<int32_t>(a) < static_cast<int32_t>(b); }
    void drop();

    Block *block_ = nullptr;
};

} // namespace proof
} // namespace drev
