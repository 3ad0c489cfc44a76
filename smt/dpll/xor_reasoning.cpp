#include "smt/dpll/xor_reasoning.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <set>
#include <unordered_map>

namespace drev {
namespace dpll {

namespace {

// the variables of a clause in increasing order, zeros after them
using XorKey = std::array<int, kMaxXorLength>;

struct XorKeyHash {
    size_t operator()(const XorKey &k) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (int v : k) h = (h ^ uint64_t(uint32_t(v))) * 0x100000001b3ull;
        return size_t(h ^ (h >> 29));
    }
};

struct XorRow {
    XorKey vars;
    int length;
    bool rhs;
};

// The sign patterns of k literals (bit i: literal i negated) whose count of
// negations has parity p, as a mask over the 2^k patterns.
uint32_t patterns_of_parity(int k, int p)
{
    uint32_t m = 0;
    for (uint32_t s = 0; s < (uint32_t(1) << k); ++s)
        if (int(__builtin_popcount(s) & 1) == p) m |= uint32_t(1) << s;
    return m;
}

int find_root(std::vector<int> &parent, int v)
{
    while (parent[size_t(v)] != v) {
        parent[size_t(v)] = parent[size_t(parent[size_t(v)])];
        v = parent[size_t(v)];
    }
    return v;
}

// The variables of clause c in increasing order and its sign pattern (bit i:
// the literal of the i-th variable negated); false when c is too long or
// empty, or repeats a variable (a tautology or a shorter clause: no pattern).
bool clause_key(const std::vector<int> &c, XorKey &key, uint32_t &pattern)
{
    const int k = int(c.size());
    if (k == 0 || k > kMaxXorLength) return false;
    // at most five literals: sorted by insertion
    std::array<int, kMaxXorLength> lits{};
    for (int i = 0; i < k; ++i) {
        const int l = c[size_t(i)];
        int j = i;
        for (; j > 0 && std::abs(lits[size_t(j) - 1]) > std::abs(l); --j) lits[size_t(j)] = lits[size_t(j) - 1];
        lits[size_t(j)] = l;
    }
    key = XorKey{};
    pattern = 0;
    for (int i = 0; i < k; ++i) {
        key[size_t(i)] = std::abs(lits[size_t(i)]);
        if (i > 0 && key[size_t(i)] == key[size_t(i) - 1]) return false;
        if (lits[size_t(i)] < 0) pattern |= uint32_t(1) << i;
    }
    return true;
}

std::vector<XorRow> read_xors(const std::vector<std::vector<int>> &clauses)
{
    // The clauses by the hash of their variable sets, 16 bytes each (a node
    // of a hash map from the sets takes some 48, more than the search's own
    // record of a short clause), then the sign patterns of each set.
    struct Entry {
        uint64_t hash;
        uint32_t clause;
    };
    std::vector<Entry> entries;
    XorKey key;
    uint32_t pattern;
    for (size_t i = 0; i < clauses.size() && i < UINT32_MAX; ++i)
        if (clause_key(clauses[i], key, pattern)) entries.push_back({XorKeyHash()(key), uint32_t(i)});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.hash != b.hash ? a.hash < b.hash : a.clause < b.clause;
    });
    std::vector<XorRow> rows;
    std::vector<std::pair<XorKey, uint32_t>> seen; // the sets of one hash
    for (size_t b = 0, e = 0; b < entries.size(); b = e) {
        for (e = b + 1; e < entries.size() && entries[e].hash == entries[b].hash;) ++e;
        // a single clause is a constraint only over one variable
        if (e - b == 1 && clauses[entries[b].clause].size() > 1) continue;
        seen.clear();
        for (size_t i = b; i < e; ++i) {
            clause_key(clauses[entries[i].clause], key, pattern);
            auto it = std::find_if(seen.begin(), seen.end(), [&](const auto &s) { return s.first == key; });
            if (it == seen.end()) it = seen.insert(seen.end(), {key, 0});
            it->second |= uint32_t(1) << pattern;
        }
        for (const auto &[vars, mask] : seen) {
            const int k = int(std::find(vars.begin(), vars.end(), 0) - vars.begin());
            for (int p = 0; p < 2; ++p) {
                const uint32_t full = patterns_of_parity(k, p);
                // every assignment whose sum is p is excluded: the sum is 1 - p
                if ((mask & full) == full) rows.push_back({vars, k, p == 0});
            }
        }
    }
    // sorted by their variables, so that groups and pivots do not depend on
    // the hash
    std::sort(rows.begin(), rows.end(), [](const XorRow &a, const XorRow &b) {
        return a.vars != b.vars ? a.vars < b.vars : a.rhs < b.rhs;
    });
    return rows;
}

// Gauss-Jordan elimination of one group of rows over its `cols` variables
// (increasing); the rows of the reduced system go to `reduced` as variable
// lists with their right-hand sides. False when the rows sum to 0 = 1.
bool eliminate(const std::vector<const XorRow *> &group, const std::vector<int> &cols,
               std::vector<std::pair<std::vector<int>, bool>> &reduced)
{
    const size_t n = cols.size(), W = (n + 1 + 63) / 64;
    const auto col_of = [&](int v) { return size_t(std::lower_bound(cols.begin(), cols.end(), v) - cols.begin()); };
    const auto bit = [](const uint64_t *r, size_t c) { return (r[c / 64] >> (c % 64)) & 1; };
    std::vector<uint64_t> basis; // rows of W words, the right-hand side at bit n
    std::vector<size_t> pivots;
    std::vector<uint64_t> row(W);
    for (const XorRow *x : group) {
        std::fill(row.begin(), row.end(), 0);
        for (int i = 0; i < x->length; ++i) {
            const size_t c = col_of(x->vars[size_t(i)]);
            row[c / 64] ^= uint64_t(1) << (c % 64);
        }
        if (x->rhs) row[n / 64] ^= uint64_t(1) << (n % 64);
        for (size_t b = 0; b < pivots.size(); ++b) {
            if (!bit(row.data(), pivots[b])) continue;
            const uint64_t *br = basis.data() + b * W;
            for (size_t w = 0; w < W; ++w) row[w] ^= br[w];
        }
        size_t pivot = n;
        for (size_t w = 0; w < W && pivot == n; ++w) {
            uint64_t bits = row[w];
            if (w == n / 64) bits &= (uint64_t(1) << (n % 64)) - 1;
            if (bits) pivot = w * 64 + size_t(__builtin_ctzll(bits));
        }
        if (pivot == n) {
            if (bit(row.data(), n)) return false;
            continue; // a sum of the rows before it
        }
        // the basis stays reduced: the new pivot leaves every other row
        for (size_t b = 0; b < pivots.size(); ++b) {
            uint64_t *br = basis.data() + b * W;
            if (!bit(br, pivot)) continue;
            for (size_t w = 0; w < W; ++w) br[w] ^= row[w];
        }
        basis.insert(basis.end(), row.begin(), row.end());
        pivots.push_back(pivot);
    }
    for (size_t b = 0; b < pivots.size(); ++b) {
        const uint64_t *br = basis.data() + b * W;
        std::vector<int> vars;
        for (size_t c = 0; c < n && vars.size() < 3; ++c)
            if (bit(br, c)) vars.push_back(cols[c]);
        if (vars.size() <= 2) reduced.push_back({vars, bool(bit(br, n))});
    }
    return true;
}

} // namespace

XorFindings reason_about_xors(const std::vector<std::vector<int>> &clauses, int num_vars, uint64_t budget)
{
    XorFindings out;
    const std::vector<XorRow> rows = read_xors(clauses);
    out.constraints = rows.size();
    if (rows.empty()) return out;
    std::vector<int> parent(size_t(num_vars) + 1);
    std::iota(parent.begin(), parent.end(), 0);
    for (const XorRow &x : rows)
        for (int i = 1; i < x.length; ++i) {
            const int a = find_root(parent, x.vars[0]), b = find_root(parent, x.vars[size_t(i)]);
            if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
        }
    std::unordered_map<int, std::vector<const XorRow *>> groups;
    for (const XorRow &x : rows) groups[find_root(parent, x.vars[0])].push_back(&x);
    std::vector<std::pair<int, std::vector<const XorRow *> *>> order;
    for (auto &[root, g] : groups) order.push_back({root, &g});
    std::sort(order.begin(), order.end());
    // the constraints of one or two variables the input states itself
    std::set<std::array<int, 3>> stated;
    for (const XorRow &x : rows)
        if (x.length <= 2) stated.insert({x.vars[0], x.length == 2 ? x.vars[1] : 0, int(x.rhs)});
    std::vector<std::pair<std::vector<int>, bool>> reduced;
    uint64_t left = budget;
    for (const auto &[root, g] : order) {
        std::vector<int> cols;
        for (const XorRow *x : *g) cols.insert(cols.end(), x->vars.begin(), x->vars.begin() + x->length);
        std::sort(cols.begin(), cols.end());
        cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
        const uint64_t words = (cols.size() + 64) / 64, r = g->size();
        // r x r x words, compared without overflow
        if (words > left / r / r) continue;
        left -= r * r * words;
        if (!eliminate(*g, cols, reduced)) {
            out.refuted = true;
            out.implied.clear();
            return out;
        }
    }
    for (const auto &[vars, rhs] : reduced) {
        const int a = vars[0];
        if (vars.size() == 1) {
            if (!stated.count({a, 0, int(rhs)})) out.implied.push_back({rhs ? a : -a});
            continue;
        }
        const int b = vars[1];
        if (stated.count({a, b, int(rhs)})) continue;
        if (rhs) {
            out.implied.push_back({a, b});
            out.implied.push_back({-a, -b});
        } else {
            out.implied.push_back({-a, b});
            out.implied.push_back({a, -b});
        }
    }
    return out;
}

} // namespace dpll
} // namespace drev
