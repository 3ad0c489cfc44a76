/*
 * Keeps the constraints of a variable in slots and, for each indexed kind, a list of slot
 * positions sorted by bound with one packed mark bit per entry. An inserted position first waits
 * in its list's tail, and merge_tail later moves the tail into the sorted entries with the marks
 * set. Slots are added and dropped at the end, so a tail stays ascending by position. Searches
 * look at the entries alone, so the tail has to be merged before an answer can cover it.
 */
#include "smt/la/bound_index.h"

#include <algorithm>

namespace drev::la {

namespace {

// Entries are ordered by bound, then by position: the order is total, so
// an entry is found again by binary search from its bound and position.
bool before(const DeltaValue &a, int32_t sa, const DeltaValue &b, int32_t sb)
{
    const int c = DeltaValue::compare(a, b);
    return c < 0 || (c == 0 && sa < sb);
}

// Makes room for a mark at index p of a sequence of n marks (the later
// ones move up by one), set to v.
void insert_mark(std::vector<uint64_t> &w, size_t n, size_t p, bool v)
{
    if ((n + 1 + 63) / 64 > w.size()) w.push_back(0);
    const size_t i = p / 64, off = p % 64;
    // Runs from the top word down, so that each word takes the carried bit from its lower
    // neighbour before that one is shifted.
    for (size_t j = w.size() - 1; j > i; --j) w[j] = (w[j] << 1) | (w[j - 1] >> 63);
    const uint64_t low = off == 0 ? 0 : w[i] & ((uint64_t(1) << off) - 1);
    // With off 2, v false and a word 1011 in binary, the low bits 11 stay, 10 moves up and the
    // result is 10011.
    w[i] = low | ((w[i] & ~low) << 1) | (uint64_t(v) << off);
}

// Removes the mark at index p (the later ones move down by one).
void erase_mark(std::vector<uint64_t> &w, size_t p)
{
    const size_t i = p / 64, off = p % 64;
    const uint64_t low_mask = off == 0 ? 0 : (uint64_t(1) << off) - 1;
    w[i] = (w[i] & low_mask) | ((w[i] >> 1) & ~low_mask);
    // The right shift left bit 63 of word j zero, so the lowest bit of the next word can be or-ed
    // in.
    for (size_t j = i; j + 1 < w.size(); ++j) {
        w[j] |= (w[j + 1] & 1) << 63;
        w[j + 1] >>= 1;
    }
}

} // namespace

// Counts the entries whose bound is below c, which is the index of the first one not below it: for
// bounds 1, 3, 3, 5 and c = 3 it gives 1, where above gives 3.
size_t BoundIndex::at_least(const Var &v, const List &l, const DeltaValue &c)
{
    return size_t(std::partition_point(l.entries.begin(), l.entries.end(),
                                       [&](int32_t s) {
                                           return DeltaValue::compare(v.slots[size_t(s)].bound, c) < 0;
                                       }) -
                  l.entries.begin());
}

size_t BoundIndex::above(const Var &v, const List &l, const DeltaValue &c)
{
    return size_t(std::partition_point(l.entries.begin(), l.entries.end(),
                                       [&](int32_t s) {
                                           return DeltaValue::compare(v.slots[size_t(s)].bound, c) <= 0;
                                       }) -
                  l.entries.begin());
}

// For a slot not yet among the entries this is the place where it belongs, which merge_tail uses
// to insert.
size_t BoundIndex::find(const Var &v, const List &l, int32_t slot)
{
    const DeltaValue &b = v.slots[size_t(slot)].bound;
    return size_t(std::partition_point(l.entries.begin(), l.entries.end(),
                                       [&](int32_t s) { return before(v.slots[size_t(s)].bound, s, b, slot); }) -
                  l.entries.begin());
}

void BoundIndex::merge_tail(const Var &v, List &l)
{
    auto less = [&](int32_t a, int32_t b) { return before(v.slots[size_t(a)].bound, a, v.slots[size_t(b)].bound, b); };
    // A few go in one by one; more are sorted and merged in one pass.
    if (l.tail.size() * 8 < l.entries.size()) {
        for (int32_t s : l.tail) {
            const size_t p = find(v, l, s);
            // The mark goes in before the entry, because insert_mark needs the count without it.
            insert_mark(l.marks, l.entries.size(), p, true);
            l.entries.insert(l.entries.begin() + std::ptrdiff_t(p), s);
        }
        l.tail.clear();
        return;
    }
    std::sort(l.tail.begin(), l.tail.end(), less);
    const size_t n = l.entries.size() + l.tail.size();
    std::vector<int32_t> entries;
    entries.reserve(n);
    std::vector<uint64_t> marks((n + 63) / 64, 0);
    size_t i = 0, j = 0;
    while (i < l.entries.size() || j < l.tail.size()) {
        const size_t p = entries.size();
        bool mark;
        if (j == l.tail.size() || (i < l.entries.size() && less(l.entries[i], l.tail[j]))) {
            // An old entry carries its mark from index i to its new index p, while one from the
            // tail starts marked.
            mark = (l.marks[i / 64] >> (i % 64) & 1) != 0;
            entries.push_back(l.entries[i++]);
        } else {
            mark = true;
            entries.push_back(l.tail[j++]);
        }
        if (mark) marks[p / 64] |= uint64_t(1) << (p % 64);
    }
    l.entries.swap(entries);
    l.marks.swap(marks);
    l.tail.clear();
}

void BoundIndex::insert(int32_t var, int32_t slot, uint8_t kind, const DeltaValue &bound)
{
    if (var < 0) return;
    if (size_t(var) >= vars_.size()) vars_.resize(size_t(var) + 1);
    Var &v = vars_[size_t(var)];
    // positions come in order, as the owner's list of the variable's
    // constraints grows (a constraint of another kind takes one too)
    if (size_t(slot) != v.slots.size()) return;
    v.slots.push_back({bound, kind});
    if (kind < 1 || kind > kinds) return;
    v.lists[kind - 1].tail.push_back(slot);
}

void BoundIndex::erase_last(int32_t var)
{
    if (var < 0 || size_t(var) >= vars_.size() || vars_[size_t(var)].slots.empty()) return;
    Var &v = vars_[size_t(var)];
    const int32_t slot = int32_t(v.slots.size()) - 1;
    const uint8_t kind = v.slots.back().kind;
    if (kind >= 1 && kind <= kinds) {
        List &l = v.lists[kind - 1];
        if (!l.tail.empty() && l.tail.back() == slot) {
            l.tail.pop_back();
        } else {
            // The slot is popped only at the end, since find still reads its bound.
            settle(v, l);
            const size_t p = find(v, l, slot);
            erase_mark(l.marks, p);
            l.entries.erase(l.entries.begin() + std::ptrdiff_t(p));
            // Drops the last word once no entry needs it, as when 65 entries become 64.
            if ((l.entries.size() + 63) / 64 < l.marks.size()) l.marks.pop_back();
        }
    }
    v.slots.pop_back();
}

void BoundIndex::reopen(int32_t var, int32_t slot)
{
    if (var < 0 || size_t(var) >= vars_.size() || slot < 0) return;
    Var &v = vars_[size_t(var)];
    if (size_t(slot) >= v.slots.size()) return;
    const uint8_t kind = v.slots[size_t(slot)].kind;
    if (kind < 1 || kind > kinds) return;
    List &l = v.lists[kind - 1];
    // (a position still in the tail is open already)
    if (!l.tail.empty() && l.tail.front() <= slot) {
        // Binary search works here because the tail is ascending by position, not by bound.
        if (std::binary_search(l.tail.begin(), l.tail.end(), slot)) return;
    }
    const size_t p = find(v, l, slot);
    l.marks[p / 64] |= uint64_t(1) << (p % 64);
}

// Returns a copy, so later insertions and removals leave the caller's sequence unchanged.
std::vector<int32_t> BoundIndex::order(int32_t var, uint8_t kind)
{
    List *l = list(var, kind);
    if (!l) return {};
    settle(vars_[size_t(var)], *l);
    return l->entries;
}

// A position out of range or of a kind without a list answers false.
bool BoundIndex::marked(int32_t var, int32_t slot)
{
    if (var < 0 || size_t(var) >= vars_.size() || slot < 0) return false;
    Var &v = vars_[size_t(var)];
    if (size_t(slot) >= v.slots.size()) return false;
    const uint8_t kind = v.slots[size_t(slot)].kind;
    if (kind < 1 || kind > kinds) return false;
    List &l = v.lists[kind - 1];
    settle(v, l);
    const size_t p = find(v, l, slot);
    return (l.marks[p / 64] >> (p % 64) & 1) != 0;
}

} // namespace drev::la
