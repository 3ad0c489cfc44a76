// The watch list of one literal against std::vector over random operations:
// the same entries in the same order after every push, erase, shrink and
// clear, across the step from the entry held in the list to a heap block and
// back, and across moves (the engine's array by literal moves its lists when
// it grows).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "smt/dpll/watch_list.h"

using drev::dpll::WatchList;

namespace {

struct Entry {
    int32_t a;
    uint32_t b;
    bool operator==(const Entry &o) const { return a == o.a && b == o.b; }
};

void expect_same(const WatchList<Entry> &l, const std::vector<Entry> &ref, int step)
{
    ASSERT_EQ(l.size(), ref.size()) << "step " << step;
    ASSERT_EQ(l.empty(), ref.empty()) << "step " << step;
    ASSERT_GE(l.capacity(), l.size()) << "step " << step;
    ASSERT_EQ(l.capacity() % 2, 1u) << "step " << step;
    size_t k = 0;
    for (const Entry &e : l) {
        ASSERT_TRUE(e == ref[k]) << "step " << step << " entry " << k;
        ++k;
    }
    ASSERT_EQ(k, ref.size());
    for (size_t i = 0; i < ref.size(); ++i) ASSERT_TRUE(l[i] == ref[i]) << "step " << step << " entry " << i;
}

TEST(WatchList, AgreesWithVectorOverRandomOperations)
{
    // a table of seeds and size bounds: small lists live around the step
    // from the inline entry to a block, large ones through several blocks
    struct Case {
        unsigned seed;
        size_t bound;
    };
    const Case cases[] = {{1, 2}, {2, 4}, {3, 9}, {4, 40}, {5, 300}};
    for (const Case &c : cases) {
        std::mt19937 rng(c.seed);
        std::vector<WatchList<Entry>> lists(4);
        std::vector<std::vector<Entry>> refs(4);
        for (int step = 0; step < 20000; ++step) {
            const size_t w = rng() % lists.size();
            WatchList<Entry> &l = lists[w];
            std::vector<Entry> &ref = refs[w];
            const unsigned op = rng() % 16;
            if (op < 9 && ref.size() < c.bound) {
                Entry e{int32_t(rng()), uint32_t(step)};
                l.push_back(e);
                ref.push_back(e);
            } else if (op < 12 && !ref.empty()) {
                const size_t i = rng() % ref.size();
                l.erase(i);
                ref.erase(ref.begin() + long(i));
            } else if (op < 14) {
                // the propagation loop's compaction: keep a subset in order
                // by writing through the data and shrinking
                Entry *d = l.data();
                size_t j = 0;
                std::vector<Entry> kept;
                for (size_t i = 0; i < ref.size(); ++i)
                    if (rng() % 3) {
                        d[j++] = d[i];
                        kept.push_back(ref[i]);
                    }
                l.shrink_to(j);
                ref = kept;
                if (rng() % 2) l.trim();
            } else if (op == 14) {
                l.clear();
                ref.clear();
            } else {
                // move out and back, and grow the array of lists
                WatchList<Entry> tmp(std::move(l));
                ASSERT_TRUE(l.empty());
                l = std::move(tmp);
            }
            expect_same(l, ref, step);
            if (op == 15 && lists.size() < 64) {
                lists.emplace_back();
                refs.emplace_back();
            }
        }
        for (size_t w = 0; w < lists.size(); ++w) expect_same(lists[w], refs[w], -1);
    }
}

// a heap block of c entries and the allocator's 8-byte header fill a block
// of whole 16-byte units: c is odd
TEST(WatchList, HeapBlocksFillTheAllocatorsBlocks)
{
    WatchList<Entry> l;
    std::vector<size_t> caps;
    for (uint32_t i = 0; i < 40; ++i) {
        l.push_back({int32_t(i), i});
        if (caps.empty() || caps.back() != l.capacity()) caps.push_back(l.capacity());
    }
    EXPECT_EQ(caps, (std::vector<size_t>{1, 3, 5, 7, 11, 17, 25, 37, 55}));
    // trimming: a block of more than 7 entries holding a quarter or less
    // goes to twice its entries and one, and keeps them
    struct Trim {
        size_t kept, cap;
    };
    for (const Trim &t : {Trim{14, 55}, Trim{13, 27}, Trim{6, 13}, Trim{3, 7}, Trim{1, 7}}) {
        l.shrink_to(t.kept);
        l.trim();
        EXPECT_EQ(l.capacity(), t.cap) << t.kept;
        ASSERT_EQ(l.size(), t.kept);
        for (uint32_t i = 0; i < t.kept; ++i) EXPECT_EQ(l[i].b, i);
    }
    // never below a block of 3
    WatchList<Entry> m;
    for (uint32_t i = 0; i < 8; ++i) m.push_back({0, i});
    EXPECT_EQ(m.capacity(), 11u);
    m.shrink_to(1);
    m.trim();
    EXPECT_EQ(m.capacity(), 3u);
    EXPECT_EQ(m[0].b, 0u);
}

} // namespace
