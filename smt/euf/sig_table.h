// The congruence table of the e-graph (also its hash-consing table of nodes,
// and the table of disequalities by their sides): 64-bit keys to pointers, in
// one array with linear probing. Every union re-registers the users of one
// class and every undone union takes them out again, so the table sees a
// find, an erase and an insert per user and union; an open-addressing array
// does these without allocating and without a division per lookup.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drev::euf {

struct ENode;

// The key of the congruence table: the signatures of a node's two children's
// classes, and the head of a binary term whose node holds its two arguments
// itself (0 for every other node).
struct SigKey {
    uint64_t pair;
    uint16_t head = 0;
    bool operator==(const SigKey &o) const { return pair == o.pair && head == o.head; }
};
inline uint64_t key_hash(uint64_t k) { return k; }
inline uint64_t key_hash(const SigKey &k) { return k.pair ^ (uint64_t(k.head) * 0xC2B2AE3D27D4EB4Full); }
inline bool key_empty(uint64_t k) { return k == ~uint64_t(0); }
inline bool key_empty(const SigKey &k) { return k.pair == ~uint64_t(0); }

// The slot array of the open-addressing tables below: a power of two of
// slots, a key's home by Fibonacci hashing (the top bits of the key times
// 2^64 / golden ratio), and growth with the live slots inserted again:
// fourfold up to 2^14 slots, doubling past it. Each array is written whole
// when made, so every step up costs its pages in faults; the two node
// tables of a queens problem of 7,700 nodes went through five sizes, and
// fourfold steps spare two of them for at most 2^14 slots more than needed.
// The mask and the shift are kept beside the array: the vector's size of
// slots of 24 bytes is a multiplication away, on the path of every probe.
template <class Slot>
class ProbedSlots {
protected:
    explicit ProbedSlots(unsigned bits) : bits_(bits) { resize(); }
    size_t mask() const { return mask_; }
    size_t home(uint64_t key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> shift_); }
    template <class Live, class Put>
    void grow(Live live, Put put)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        bits_ += bits_ < 14 ? 2 : 1;
        resize();
        count_ = 0;
        for (const Slot &s : old)
            if (live(s)) put(s);
    }

    unsigned bits_;
    unsigned shift_ = 0; // 64 - bits_
    size_t mask_ = 0;
    size_t count_ = 0;
    std::vector<Slot> slots_;

private:
    void resize()
    {
        slots_.assign(size_t(1) << bits_, Slot{});
        mask_ = slots_.size() - 1;
        shift_ = 64 - bits_;
    }
};

// a slot is empty when its key is (all ones in the pair, never a key)
template <class V, class K>
struct SigSlot {
    K k = K{~uint64_t(0)};
    V *v = nullptr;
    const K &key() const { return k; }
    V *value() const { return v; }
    void set(const K &key, V *value)
    {
        k = key;
        v = value;
    }
    void clear_key() { k = K{~uint64_t(0)}; }
};

// A congruence slot in 16 bytes rather than 24, four to a cache line: the
// head rides in the top 16 bits of the node's address (user addresses stay
// below 2^47). The two tables of a queens problem's 7,700 nodes doubled to
// 16,384 slots each, and their arrays were a tenth of its page faults.
template <class V>
struct SigSlot<V, SigKey> {
    static constexpr unsigned head_shift = 48;
    static constexpr uintptr_t address_mask = (uintptr_t(1) << head_shift) - 1;
    uint64_t pair = ~uint64_t(0);
    uintptr_t tagged = 0;
    SigKey key() const { return SigKey{pair, uint16_t(tagged >> head_shift)}; }
    V *value() const { return reinterpret_cast<V *>(tagged & address_mask); }
    void set(const SigKey &key, V *value)
    {
        assert((reinterpret_cast<uintptr_t>(value) & ~address_mask) == 0);
        pair = key.pair;
        tagged = reinterpret_cast<uintptr_t>(value) | (uintptr_t(key.head) << head_shift);
    }
    void clear_key() { pair = ~uint64_t(0); }
};

template <class V, class K = uint64_t>
class BasicSigTable : ProbedSlots<SigSlot<V, K>> {
    using Slot = SigSlot<V, K>;
    using Base = ProbedSlots<Slot>;
    using Base::count_, Base::slots_, Base::mask;
    size_t home(const K &key) const { return Base::home(key_hash(key)); }

public:
    BasicSigTable() : Base(10) {}

    V *find(const K &key) const
    {
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            const Slot &s = slots_[i];
            if (s.key() == key) return s.value();
            if (key_empty(s.key())) return nullptr;
        }
    }

    // inserts the key or gives it a new value
    void set(const K &key, V *value)
    {
        if (2 * (count_ + 1) > mask() + 1) grow();
        size_t i = home(key);
        while (!key_empty(slots_[i].key()) && !(slots_[i].key() == key)) i = (i + 1) & mask();
        if (key_empty(slots_[i].key())) ++count_;
        slots_[i].set(key, value);
    }

    // The value of the key when it has one; else inserts the key with
    // `value` and gives null (a congruence lookup registers the node it
    // finds no partner for, in the one probe).
    V *find_or_set(const K &key, V *value)
    {
        if (2 * (count_ + 1) > mask() + 1) grow();
        size_t i = home(key);
        for (; !key_empty(slots_[i].key()); i = (i + 1) & mask())
            if (slots_[i].key() == key) return slots_[i].value();
        ++count_;
        slots_[i].set(key, value);
        return nullptr;
    }

    // removes the key when it maps to `only` (any value when `only` is null)
    void erase(const K &key, const V *only = nullptr)
    {
        size_t i = home(key);
        while (!(slots_[i].key() == key)) {
            if (key_empty(slots_[i].key())) return;
            i = (i + 1) & mask();
        }
        if (only && slots_[i].value() != only) return;
        --count_;
        // backward shift: later entries of the probe run move into the gap
        // unless their home lies cyclically in (gap, entry]
        for (size_t j = i;;) {
            slots_[i].clear_key();
            j = (j + 1) & mask();
            if (key_empty(slots_[j].key())) return;
            size_t h = home(slots_[j].key());
            bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
            if (stays) continue;
            slots_[i] = slots_[j];
            i = j;
        }
    }

    size_t size() const { return count_; }

private:
    void grow()
    {
        Base::grow([](const Slot &s) { return !key_empty(s.key()); },
                   [this](const Slot &s) { set(s.key(), s.value()); });
    }
};

using SigTable = BasicSigTable<ENode>;
using WideSigTable = BasicSigTable<ENode, SigKey>;

// A table of 64-bit keys to small values (pointers, null among them, or
// indices) for the workspace of one explanation or one interpolation step:
// emptied in constant time by moving to a new generation, as the search asks
// for tens of thousands of small explanations and a node-based map allocated
// and freed an entry for every pair explained. A slot of an older generation
// counts as empty.
template <class V>
struct ScratchSlot {
    uint64_t key = 0;
    V value{};
    uint32_t gen = 0;
};

template <class V>
class ScratchTable : ProbedSlots<ScratchSlot<V>> {
    using Slot = ScratchSlot<V>;
    using Base = ProbedSlots<Slot>;
    using Base::count_, Base::slots_, Base::mask, Base::home;

public:
    // 2^bits slots to begin with
    explicit ScratchTable(unsigned bits = 8) : Base(bits) {}

    bool find(uint64_t key, V &value) const
    {
        if (const V *v = get(key)) {
            value = *v;
            return true;
        }
        return false;
    }

    // the value of the key, null when it has none
    const V *get(uint64_t key) const
    {
        for (size_t i = home(key);; i = (i + 1) & mask()) {
            const Slot &s = slots_[i];
            if (s.gen != gen_) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    bool contains(uint64_t key) const { return get(key) != nullptr; }

    // inserts the key or gives it a new value
    void set(uint64_t key, V value) { *slot(key, value) = value; }

    // Inserts the key with `value` unless it is there: true when inserted.
    // The value stays reachable through `at` until the next insertion.
    bool insert(uint64_t key, V value, V **at = nullptr)
    {
        const size_t before = count_;
        V *v = slot(key, value);
        if (at) *at = v;
        return count_ != before;
    }

    size_t size() const { return count_; }

    void clear()
    {
        count_ = 0;
        if (++gen_ != 0) return;
        for (Slot &s : slots_) s.gen = 0;
        gen_ = 1;
    }

private:
    // the value of the key, inserted with `value` when new
    V *slot(uint64_t key, V value)
    {
        if (2 * (count_ + 1) > mask() + 1) grow();
        size_t i = home(key);
        while (slots_[i].gen == gen_ && slots_[i].key != key) i = (i + 1) & mask();
        if (slots_[i].gen != gen_) {
            ++count_;
            slots_[i] = {key, value, gen_};
        }
        return &slots_[i].value;
    }

    void grow()
    {
        Base::grow([this](const Slot &s) { return s.gen == gen_; }, [this](const Slot &s) { set(s.key, s.value); });
    }

    uint32_t gen_ = 1;
};

} // namespace drev::euf
