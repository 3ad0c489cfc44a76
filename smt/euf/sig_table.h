// The congruence table of the e-graph (also its hash-consing table of nodes,
// and the table of disequalities by their sides): 64-bit keys to pointers, in
// one array with linear probing. Every union re-registers the users of one
// class and every undone union takes them out again, so the table sees a
// find, an erase and an insert per user and union; an open-addressing array
// does these without allocating and without a division per lookup.
#pragma once

#include <cstdint>
#include <vector>

namespace drev::euf {

struct ENode;

template <class V>
class BasicSigTable {
public:
    BasicSigTable() { slots_.assign(size_t(1) << bits_, Slot{}); }

    V *find(uint64_t key) const
    {
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            const Slot &s = slots_[i];
            if (s.key == key) return s.value;
            if (s.key == empty) return nullptr;
        }
    }

    // inserts the key or gives it a new value
    void set(uint64_t key, V *value)
    {
        if (2 * (count_ + 1) > slots_.size()) grow();
        size_t i = home(key);
        while (slots_[i].key != empty && slots_[i].key != key) i = (i + 1) & mask();
        if (slots_[i].key == empty) ++count_;
        slots_[i] = {key, value};
    }

    // removes the key when it maps to `only` (any value when `only` is null)
    void erase(uint64_t key, const V *only = nullptr)
    {
        size_t i = home(key);
        while (slots_[i].key != key) {
            if (slots_[i].key == empty) return;
            i = (i + 1) & mask();
        }
        if (only && slots_[i].value != only) return;
        --count_;
        // backward shift: later entries of the probe run move into the gap
        // unless their home lies cyclically in (gap, entry]
        for (size_t j = i;;) {
            slots_[i].key = empty;
            j = (j + 1) & mask();
            if (slots_[j].key == empty) return;
            size_t h = home(slots_[j].key);
            bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
    }

    size_t size() const { return count_; }

private:
    static constexpr uint64_t empty = ~uint64_t(0);
    struct Slot {
        uint64_t key = empty;
        V *value = nullptr;
    };
    size_t mask() const { return slots_.size() - 1; }
    // Fibonacci hashing: the top bits of the key times 2^64 / golden ratio
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits_)); }
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        ++bits_;
        slots_.assign(size_t(1) << bits_, Slot{});
        count_ = 0;
        for (const Slot &s : old)
            if (s.key != empty) set(s.key, s.value);
    }

    unsigned bits_ = 10;
    size_t count_ = 0;
    std::vector<Slot> slots_;
};

using SigTable = BasicSigTable<ENode>;

} // namespace drev::euf
