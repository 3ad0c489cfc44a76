// The variable order heap and the two orders the engine sorts with.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/dpll/clause.h"

namespace drev {
namespace dpll {

// Max-heap of variables: a variable marked to be branched on last comes after
// every unmarked one; within each group by activity, and equal activities put
// the smaller index first.
class VarOrderHeap {
public:
    VarOrderHeap(const std::vector<double> &act, const std::vector<uint8_t> &last) : act_(act), last_(last) {}
    bool empty() const { return heap_.empty(); }
    size_t size() const { return heap_.size(); }
    int operator[](size_t i) const { return heap_[i]; }
    bool contains(int v) const { return v < int(pos_.size()) && pos_[v] >= 0; }
    void insert(int v)
    {
        if (v >= int(pos_.size())) pos_.resize(size_t(v) + 1, -1);
        if (pos_[v] >= 0) return;
        pos_[v] = int64_t(heap_.size());
        heap_.push_back(v);
        up(heap_.size() - 1);
    }
    void increased(int v)
    {
        if (contains(v)) up(size_t(pos_[v]));
    }
    // after a variable was marked to be branched on last
    void moved_back(int v)
    {
        if (contains(v)) down(size_t(pos_[v]));
    }
    int remove_top()
    {
        int v = heap_[0];
        heap_[0] = heap_.back();
        pos_[heap_[0]] = 0;
        pos_[v] = -1;
        heap_.pop_back();
        if (heap_.size() > 1) down(0);
        return v;
    }
    void clear()
    {
        for (int v : heap_) pos_[v] = -1;
        heap_.clear();
    }
    // Replaces the content by the given variables and restores the order.
    void build(const std::vector<int> &vars)
    {
        clear();
        for (int v : vars) {
            if (v >= int(pos_.size())) pos_.resize(size_t(v) + 1, -1);
            pos_[v] = int64_t(heap_.size());
            heap_.push_back(v);
        }
        for (int64_t i = int64_t(heap_.size()) / 2 - 1; i >= 0; --i) down(size_t(i));
    }
    const std::vector<int> &elements() const { return heap_; }

    bool before(int a, int b) const
    {
        if (last_[a] != last_[b]) return last_[a] < last_[b];
        return act_[a] > act_[b] || (act_[a] == act_[b] && a < b);
    }

private:
    void up(size_t i)
    {
        int v = heap_[i];
        while (i > 0) {
            size_t p = (i - 1) >> 1;
            if (!before(v, heap_[p])) break;
            heap_[i] = heap_[p];
            pos_[heap_[i]] = int64_t(i);
            i = p;
        }
        heap_[i] = v;
        pos_[v] = int64_t(i);
    }
    void down(size_t i)
    {
        int v = heap_[i];
        size_t n = heap_.size();
        while (2 * i + 1 < n) {
            size_t c = 2 * i + 1;
            if (c + 1 < n && before(heap_[c + 1], heap_[c])) ++c;
            if (!before(heap_[c], v)) break;
            heap_[i] = heap_[c];
            pos_[heap_[i]] = int64_t(i);
            i = c;
        }
        heap_[i] = v;
        pos_[v] = int64_t(i);
    }

    const std::vector<double> &act_;
    const std::vector<uint8_t> &last_;
    std::vector<int> heap_;
    std::vector<int64_t> pos_;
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
};

} // namespace dpll
} // namespace drev
