// The variable order heap and the two orders the engine sorts with.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "smt/dpll/clause.h"
#include "smt/utils/memory.h"

namespace drev {
namespace dpll {

// Max-heap of variables: a variable marked to be branched on last comes after
// every unmarked one; within each group by activity, and equal activities put
// the smaller index first. The two groups are two heaps, so that taking an
// unmarked variable costs the depth of the unmarked heap only (the marked
// group, a bit-blaster's bits and gates, can be the larger by far). Without
// marks the first heap is the whole order, laid out as a single heap.
//
// The heap also knows whether each group still lies in increasing index
// order: the layout a reset gives (every activity zero, the variables
// inserted in index order). Appending a variable above all others, taking off
// the last one and clearing keep that layout; anything that moves an element
// ends it.
class VarOrderHeap {
public:
    VarOrderHeap(const LargeVector<double> &act, const LargeVector<uint8_t> &last) : act_(act), last_(last) {}
    bool empty() const { return heap_[0].empty() && heap_[1].empty(); }
    size_t size() const { return heap_[0].size() + heap_[1].size(); }
    // An element drawn by r: from the unmarked heap while it has any, so
    // that a random decision keeps the marked variables for last too.
    int draw(uint32_t r) const
    {
        const LargeVector<int> &h = heap_[heap_[0].empty() ? 1 : 0];
        return h[r % uint32_t(h.size())];
    }
    bool contains(int v) const { return v < int(pos_.size()) && pos_[v] >= 0; }
    void insert(int v)
    {
        if (v >= int(pos_.size())) make_room(v);
        if (pos_[v] >= 0) return;
        LargeVector<int> &h = heap_[last_[v]];
        if (!h.empty() && h.back() > v) in_index_order_ = false;
        pos_[v] = int32_t(h.size());
        h.push_back(v);
        up(h, h.size() - 1);
    }
    void increased(int v)
    {
        if (contains(v)) up(heap_[last_[v]], size_t(pos_[v]));
    }
    // Takes v out; its mark may then change before it is inserted again.
    void remove(int v)
    {
        if (!contains(v)) return;
        LargeVector<int> &h = heap_[last_[v]];
        const size_t i = size_t(pos_[v]);
        pos_[v] = -1;
        const int moved = h.back();
        h.pop_back();
        if (i == h.size()) return;
        in_index_order_ = false;
        h[i] = moved;
        pos_[moved] = int32_t(i);
        up(h, i);
        down(h, size_t(pos_[moved]));
    }
    int remove_top()
    {
        const bool marked = heap_[0].empty() || (mixed_ && !heap_[1].empty() && before(heap_[1][0], heap_[0][0]));
        LargeVector<int> &h = heap_[marked ? 1 : 0];
        int v = h[0];
        if (h.size() > 1) in_index_order_ = false;
        h[0] = h.back();
        pos_[h[0]] = 0;
        pos_[v] = -1;
        h.pop_back();
        if (h.size() > 1) down(h, 0);
        return v;
    }
    void clear()
    {
        for (LargeVector<int> &h : heap_) {
            for (int v : h) pos_[v] = -1;
            h.clear();
        }
        in_index_order_ = true;
    }
    // Replaces the content by the given variables and restores the order.
    void build(const std::vector<int> &vars)
    {
        clear();
        for (int v : vars) {
            if (v >= int(pos_.size())) make_room(v);
            LargeVector<int> &h = heap_[last_[v]];
            pos_[v] = int32_t(h.size());
            h.push_back(v);
        }
        for (LargeVector<int> &h : heap_)
            for (int64_t i = int64_t(h.size()) / 2 - 1; i >= 0; --i) down(h, size_t(i));
        for (const LargeVector<int> &h : heap_)
            if (!std::is_sorted(h.begin(), h.end())) in_index_order_ = false;
    }

    // Mixed, the marks are ignored: the variable of the highest activity in
    // either group comes first.
    void set_mixed(bool on) { mixed_ = on; }
    bool mixed() const { return mixed_; }

    // True while each group lies in increasing index order (see above).
    bool in_index_order() const { return in_index_order_; }
    // Takes the given variables out (those queued), keeping the others in
    // their order: in index order they stay so. Costs the variables plus the
    // part of each group from the first one taken.
    void remove_keeping_order(const std::vector<int> &vars)
    {
        size_t from[2] = {heap_[0].size(), heap_[1].size()};
        for (int v : vars) {
            if (!contains(v)) continue;
            size_t &f = from[last_[v]];
            f = std::min(f, size_t(pos_[v]));
            pos_[v] = -2;
        }
        for (int g = 0; g < 2; ++g) {
            LargeVector<int> &h = heap_[g];
            size_t j = from[g];
            for (size_t i = from[g]; i < h.size(); ++i) {
                const int v = h[i];
                if (pos_[v] == -2) {
                    pos_[v] = -1;
                    continue;
                }
                pos_[v] = int32_t(j);
                h[j++] = v;
            }
            h.resize(j);
        }
    }
    // The layout of one group, first element first.
    const LargeVector<int> &group(int g) const { return heap_[g]; }

    // the order within one group
    bool before(int a, int b) const { return act_[a] > act_[b] || (act_[a] == act_[b] && a < b); }

    // Room for the variables below n without growing again.
    void reserve(size_t n)
    {
        if (n > pos_.size()) pos_.resize(n, -1);
        heap_[0].reserve(n);
    }

private:
    // The position table grows by doubling: grown by one entry at a time, as
    // variables come one by one, it took a fill call per variable. Entries
    // past the last variable hold -1 (not queued) like any absent one.
    void make_room(int v) { pos_.resize(std::max(size_t(v) + 1, 2 * pos_.size()), -1); }

    void up(LargeVector<int> &h, size_t i)
    {
        int v = h[i];
        while (i > 0) {
            size_t p = (i - 1) >> 1;
            if (!before(v, h[p])) break;
            in_index_order_ = false;
            h[i] = h[p];
            pos_[h[i]] = int32_t(i);
            i = p;
        }
        h[i] = v;
        pos_[v] = int32_t(i);
    }
    void down(LargeVector<int> &h, size_t i)
    {
        int v = h[i];
        size_t n = h.size();
        while (2 * i + 1 < n) {
            size_t c = 2 * i + 1;
            if (c + 1 < n && before(h[c + 1], h[c])) ++c;
            if (!before(h[c], v)) break;
            in_index_order_ = false;
            h[i] = h[c];
            pos_[h[i]] = int32_t(i);
            i = c;
        }
        h[i] = v;
        pos_[v] = int32_t(i);
    }

    const LargeVector<double> &act_;
    const LargeVector<uint8_t> &last_;
    bool mixed_ = false;
    LargeVector<int> heap_[2];
    // position of each variable in its group's heap, negative when it is in
    // neither (4 bytes: a bit-blaster makes variables by the hundred thousand)
    LargeVector<int32_t> pos_;
    bool in_index_order_ = true;
};

// Literal order for clauses made during search: unassigned literals first,
// then decreasing trail index, then increasing literal code. A total order:
// two assigned literals with opposite values are ordered by trail index.
struct LitOrderLt {
    const lbool *assigns;
    const int *trail_index;
    bool operator()(Lit x, Lit y) const
    {
        bool ux = assigns[var(x)] & 2, uy = assigns[var(y)] & 2;
        if (ux != uy) return ux;
        int px = trail_index[var(x)], py = trail_index[var(y)];
        if (px != py) return px > py;
        return x < y;
    }
};

// Learnt-clause order for reduction: longer clauses by increasing weighted
// activity, two-literal clauses last.
struct ReduceDbLt {
    float theory_weight;
    float weight(const Clause *c) const
    {
        float a = c->activity();
        return c->theory() ? a * theory_weight : a;
    }
    bool operator()(const Clause *x, const Clause *y) const
    {
        bool bx = x->size() <= 2, by = y->size() <= 2;
        if (bx != by) return by;
        if (bx) return false;
        return weight(x) < weight(y);
    }
    // What the order reads of a clause, read once: sorting the keys
    // compares as sorting the clauses does (the same outcome for every
    // pair, so the same permutation), without a visit to a clause's memory
    // per comparison.
    struct Key {
        float weight;
        bool binary;
        Clause *clause;
    };
    Key key(Clause *c) const { return {weight(c), c->size() <= 2, c}; }
    bool operator()(const Key &x, const Key &y) const
    {
        if (x.binary != y.binary) return y.binary;
        if (x.binary) return false;
        return x.weight < y.weight;
    }
};

} // namespace dpll
} // namespace drev
