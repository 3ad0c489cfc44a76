#pragma once

#include <algorithm>
#include <vector>

#include "smt/terms/term.h"

namespace drev {

// Classes of terms joined one pair at a time (the interface equalities of
// one round, the array classes tied by writes).
class TermUnionFind {
public:
    // false when a and b were joined already
    bool join(const Term *a, const Term *b)
    {
        a = find(a);
        b = find(b);
        if (a == b) return false;
        slot(a) = b;
        return true;
    }
    bool joined(const Term *a, const Term *b) { return find(a) == find(b); }
    // the representative of t's class
    const Term *find(const Term *t)
    {
        const Term *r = t;
        for (const Term *up = parent(r); up; up = parent(r)) r = up;
        while (t != r) {
            const Term *up = parent(t);
            slot(t) = r;
            t = up;
        }
        return r;
    }

private:
    // With path compression: the equalities of one round join thousands of
    // terms of one value, and without it each join walked the chain that
    // the earlier ones had made. The parents are kept by term id: a round
    // asks about millions of pairs, and hashing each side was a tenth of a
    // run on byte arrays.
    const Term *parent(const Term *t) const
    {
        const size_t id = size_t(t->get_id());
        return id < parent_.size() ? parent_[id] : nullptr;
    }
    const Term *&slot(const Term *t)
    {
        const size_t id = size_t(t->get_id());
        if (id >= parent_.size()) parent_.resize(std::max(id + 1, parent_.size() * 2), nullptr);
        return parent_[id];
    }
    std::vector<const Term *> parent_;
};

} // namespace drev
