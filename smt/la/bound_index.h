// The bound constraints told on each variable, sorted by bound within each
// kind, for the questions bound propagation asks on every assertion: which
// constraints of a kind with a bound at most (at least, ...) a value are
// still open, neither asserted nor implied. A walk of every constraint on
// the variable made telling n bounds on one variable cost n² (a script of a
// thousand bounds on x and a thousand rounds of push, check and pop spent
// four fifths of its run in that walk).
//
// Each entry carries a mark that is set while its constraint may be open.
// The owner sets it again (reopen) whenever a constraint may become open
// (told, retracted from the trail, an implication undone, made visible);
// a walk clears the marks of the entries that its test of openness finds
// closed. So a walk reads the marked entries in its range, a word of 64
// marks at a time, and every entry it passes closed was reopened since the
// last walk that passed it. A mark left set on a closed entry only costs a
// test; a mark cleared on an open one would lose an implication, never make
// a wrong one (the owner tests each entry found as before).
#pragma once

#include <cstdint>
#include <vector>

#include "smt/la/delta_value.h"

namespace drev::la {

class BoundIndex {
public:
    // The simplex core's kinds: 1 lower, 2 equal, 3 upper, 4 disequal.
    static constexpr int kinds = 4;
    // Where a bound lies beside a value c.
    enum class Range : uint8_t { AT_MOST, BELOW, AT_LEAST, ABOVE, EQUAL, OTHER, ALL };

    // The constraint told at position slot of var's list (the next one:
    // slot is the count told so far); marked open.
    void insert(int32_t var, int32_t slot, uint8_t kind, const DeltaValue &bound);
    // Removes the entry of var's last position.
    void erase_last(int32_t var);
    // Marks the entry at var's position slot as possibly open.
    void reopen(int32_t var, int32_t slot);
    // Whether bound b lies in range r beside c.
    static bool in_range(Range r, const DeltaValue &b, const DeltaValue &c)
    {
        const int k = DeltaValue::compare(b, c);
        switch (r) {
        case Range::AT_MOST:
            return k <= 0;
        case Range::BELOW:
            return k < 0;
        case Range::AT_LEAST:
            return k >= 0;
        case Range::ABOVE:
            return k > 0;
        case Range::EQUAL:
            return k == 0;
        case Range::OTHER:
            return k != 0;
        case Range::ALL:
            return true;
        }
        return false;
    }
    // The constraints told on var.
    size_t count(int32_t var) const
    {
        return size_t(var) < vars_.size() && var >= 0 ? vars_[size_t(var)].slots.size() : 0;
    }

    // Appends to out the positions of the marked entries of kind on var
    // whose bound lies in the range r beside c and for which open(position)
    // holds, in the order of their bounds; clears the marks of those for
    // which it does not.
    template <class Open>
    void collect(int32_t var, uint8_t kind, Range r, const DeltaValue &c, Open &&open, std::vector<int32_t> &out)
    {
        List *l = list(var, kind);
        if (!l || (l->entries.empty() && l->tail.empty())) return;
        const Var &v = vars_[size_t(var)];
        settle(v, *l);
        const size_t n = l->entries.size();
        auto walk = [&](size_t from, size_t to) {
            for_marked(*l, from, to, [&](size_t p) {
                const int32_t slot = l->entries[p];
                if (open(slot)) return out.push_back(slot), true;
                clear_mark(*l, p);
                return true;
            });
        };
        switch (r) {
        case Range::AT_MOST:
            return walk(0, above(v, *l, c));
        case Range::BELOW:
            return walk(0, at_least(v, *l, c));
        case Range::AT_LEAST:
            return walk(at_least(v, *l, c), n);
        case Range::ABOVE:
            return walk(above(v, *l, c), n);
        case Range::EQUAL:
            return walk(at_least(v, *l, c), above(v, *l, c));
        case Range::OTHER:
            walk(0, at_least(v, *l, c));
            return walk(above(v, *l, c), n);
        case Range::ALL:
            return walk(0, n);
        }
    }
    // Whether a marked entry of kind on var is open; clears the marks of
    // the closed ones it passes on the way.
    template <class Open>
    bool any_open(int32_t var, uint8_t kind, Open &&open)
    {
        List *l = list(var, kind);
        if (!l) return false;
        settle(vars_[size_t(var)], *l);
        bool found = false;
        for_marked(*l, 0, l->entries.size(), [&](size_t p) {
            if (open(l->entries[p])) return found = true, false;
            clear_mark(*l, p);
            return true;
        });
        return found;
    }

    // For tests: the positions of var's entries of kind in the order of
    // their bounds, and whether the entry at a position is marked.
    std::vector<int32_t> order(int32_t var, uint8_t kind);
    bool marked(int32_t var, int32_t slot);

private:
    // A kind's positions sorted by (bound, position), their marks by the
    // same index, and the positions told since the last question, in order
    // and open: a problem tells its atoms before its first assertion, and
    // insertions one by one into the sorted list moved n²/2 entries.
    struct List {
        std::vector<int32_t> entries;
        std::vector<uint64_t> marks;
        std::vector<int32_t> tail;
    };
    struct Told {
        DeltaValue bound;
        uint8_t kind;
    };
    struct Var {
        std::vector<Told> slots;
        List lists[kinds];
    };
    List *list(int32_t var, uint8_t kind)
    {
        if (var < 0 || size_t(var) >= vars_.size() || kind < 1 || kind > kinds) return nullptr;
        return &vars_[size_t(var)].lists[kind - 1];
    }
    // Sorts the tail into the list.
    static void settle(const Var &v, List &l)
    {
        if (!l.tail.empty()) merge_tail(v, l);
    }
    static void merge_tail(const Var &v, List &l);
    // The index of the first entry with a bound at least (above) c.
    static size_t at_least(const Var &v, const List &l, const DeltaValue &c);
    static size_t above(const Var &v, const List &l, const DeltaValue &c);
    // The index of the entry of slot, which is present (and settled).
    static size_t find(const Var &v, const List &l, int32_t slot);
    static void clear_mark(List &l, size_t p) { l.marks[p / 64] &= ~(uint64_t(1) << (p % 64)); }
    // Calls f(index) on each marked entry in [from, to) in order while it
    // returns true.
    template <class F>
    static void for_marked(const List &l, size_t from, size_t to, F &&f)
    {
        if (from >= to) return;
        for (size_t w = from / 64; w * 64 < to; ++w) {
            uint64_t bits = l.marks[w];
            if (w == from / 64) bits &= ~uint64_t(0) << (from % 64);
            if ((w + 1) * 64 > to) bits &= (uint64_t(1) << (to % 64)) - 1;
            for (; bits != 0; bits &= bits - 1)
                if (!f(w * 64 + size_t(__builtin_ctzll(bits)))) return;
        }
    }
    std::vector<Var> vars_;
};

} // namespace drev::la
