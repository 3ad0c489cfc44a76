// The copy-on-write literal set of the proof algorithms: each operation's
// result and what it does to sharing, as a table; then random sequences of
// operations on handles that share blocks, against std::set, where no write
// through one handle may show through another.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "smt/proof/literal_set.h"

using drev::proof::LiteralSet;

namespace {

LiteralSet literal_set_of(std::initializer_list<uint32_t> lits)
{
    LiteralSet s;
    for (uint32_t l : lits) s.insert(l);
    return s;
}

std::vector<uint32_t> literal_set_contents(const LiteralSet &s) { return std::vector<uint32_t>(s.begin(), s.end()); }

} // namespace

TEST(LiteralSet, OperationsTable)
{
    // Each case starts from x = {2, 5, 9} and a copy y of x (one shared
    // block), runs its operation on x, and states x's contents afterwards,
    // whether x still shares y's block, and y's contents.
    struct Case {
        const char *name;
        std::function<void(LiteralSet &x, LiteralSet &y)> op;
        std::vector<uint32_t> x_after;
        bool still_shared;
        std::vector<uint32_t> y_after;
    };
    const std::vector<uint32_t> start{2, 5, 9};
    const Case cases[] = {
        {"insert present keeps the share", [](LiteralSet &x, LiteralSet &) { x.insert(5); }, start, true, start},
        {"insert absent detaches", [](LiteralSet &x, LiteralSet &) { x.insert(4); }, {2, 4, 5, 9}, false, start},
        {"insert at the front", [](LiteralSet &x, LiteralSet &) { x.insert(0); }, {0, 2, 5, 9}, false, start},
        {"insert at the back", [](LiteralSet &x, LiteralSet &) { x.insert(11); }, {2, 5, 9, 11}, false, start},
        {"erase absent keeps the share", [](LiteralSet &x, LiteralSet &) { x.erase(3); }, start, true, start},
        {"erase present detaches", [](LiteralSet &x, LiteralSet &) { x.erase(5); }, {2, 9}, false, start},
        {"merge with a disjoint set", [](LiteralSet &x, LiteralSet &) { x.merge(literal_set_of({3, 10})); },
         {2, 3, 5, 9, 10}, false, start},
        {"merge takes equal elements once", [](LiteralSet &x, LiteralSet &) { x.merge(literal_set_of({2, 9})); },
         start, false, start},
        {"merge with an empty set changes nothing", [](LiteralSet &x, LiteralSet &) { x.merge(LiteralSet()); },
         start, true, start},
        {"merge with the shared block changes nothing", [](LiteralSet &x, LiteralSet &y) { x.merge(y); }, start,
         true, start},
        {"intersect keeps common elements and the literal",
         [](LiteralSet &x, LiteralSet &) { x.intersect(literal_set_of({5, 7}), 9); }, {5, 9}, false, start},
        {"intersect does not add an absent literal",
         [](LiteralSet &x, LiteralSet &) { x.intersect(literal_set_of({2}), 4); }, {2}, false, start},
        {"intersect with an empty set keeps the literal",
         [](LiteralSet &x, LiteralSet &) { x.intersect(LiteralSet(), 2); }, {2}, false, start},
        {"clear detaches", [](LiteralSet &x, LiteralSet &) { x.clear(); }, {}, false, start},
        {"assignment of the shared block is a no-op", [](LiteralSet &x, LiteralSet &y) { x = y; }, start, true,
         start},
        {"assignment of another set drops the share",
         [](LiteralSet &x, LiteralSet &) { x = literal_set_of({1}); }, {1}, false, start},
        {"swap with a fresh set", [](LiteralSet &x, LiteralSet &) {
             LiteralSet z = literal_set_of({7});
             x.swap(z);
         },
         {7}, false, start},
        {"detach of a shared block makes a copy", [](LiteralSet &x, LiteralSet &) { EXPECT_TRUE(x.detach()); },
         start, false, start},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LiteralSet x;
        for (uint32_t l : start) x.insert(l);
        LiteralSet y = x;
        ASSERT_TRUE(x.shares_block_with(y));
        ASSERT_EQ(x.share_count(), 2u);
        c.op(x, y);
        EXPECT_EQ(literal_set_contents(x), c.x_after);
        EXPECT_EQ(x.shares_block_with(y), c.still_shared);
        EXPECT_EQ(literal_set_contents(y), c.y_after);
        EXPECT_EQ(y.share_count(), c.still_shared ? 2u : 1u);
    }
}

TEST(LiteralSet, EmptyHandlesAndOwnBlocks)
{
    LiteralSet e;
    EXPECT_TRUE(e.empty());
    EXPECT_EQ(e.share_count(), 0u);
    EXPECT_FALSE(e.contains(0));
    EXPECT_EQ(e.find(7), std::make_pair(size_t(0), false));
    // merging into an empty set shares the other's block
    LiteralSet x = literal_set_of({4, 6});
    e.merge(x);
    EXPECT_TRUE(e.shares_block_with(x));
    // clearing an empty set makes no block; detach of a null handle does
    LiteralSet n;
    n.clear();
    EXPECT_EQ(n.share_count(), 0u);
    EXPECT_TRUE(n.detach());
    EXPECT_EQ(n.share_count(), 1u);
    EXPECT_TRUE(n.empty());
    // a private block is written in place
    LiteralSet own = literal_set_of({1});
    EXPECT_FALSE(own.detach());
    // find gives the first position not below the literal
    EXPECT_EQ(x.find(5), std::make_pair(size_t(1), false));
    EXPECT_EQ(x.find(6), std::make_pair(size_t(1), true));
    EXPECT_EQ(x.find(9), std::make_pair(size_t(2), false));
    // the order is that of signed numbers
    LiteralSet s = literal_set_of({3, 0x80000000u, 1});
    EXPECT_EQ(literal_set_contents(s), (std::vector<uint32_t>{0x80000000u, 1, 3}));
    EXPECT_TRUE(s.contains(0x80000000u));
    // the last holder frees the block: a moved-from handle is empty
    LiteralSet m = std::move(s);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(m.share_count(), 1u);
}

TEST(LiteralSet, SharedHandlesNeverSeeEachOthersWrites)
{
    std::mt19937 rng(20261231);
    for (int round = 0; round < 200; ++round) {
        std::vector<LiteralSet> sets(4);
        std::vector<std::set<uint32_t>> model(4);
        for (int step = 0; step < 60; ++step) {
            const size_t i = rng() % 4, j = rng() % 4;
            const uint32_t l = rng() % 24;
            switch (rng() % 7) {
            case 0:
                sets[i].insert(l);
                model[i].insert(l);
                break;
            case 1:
                sets[i].erase(l);
                model[i].erase(l);
                break;
            case 2:
                sets[i] = sets[j];
                model[i] = model[j];
                break;
            case 3: {
                sets[i].merge(sets[j]);
                model[i].insert(model[j].begin(), model[j].end());
                break;
            }
            case 4: {
                // (a copy of sets[j]: intersecting a set with itself)
                const LiteralSet other = sets[j];
                sets[i].intersect(other, l);
                std::set<uint32_t> kept;
                for (uint32_t x : model[i])
                    if (x == l || model[j].count(x)) kept.insert(x);
                model[i] = kept;
                break;
            }
            case 5:
                sets[i].clear();
                model[i].clear();
                break;
            default:
                sets[i].swap(sets[j]);
                std::swap(model[i], model[j]);
            }
            for (size_t k = 0; k < 4; ++k) {
                ASSERT_EQ(literal_set_contents(sets[k]), std::vector<uint32_t>(model[k].begin(), model[k].end()))
                    << "round " << round << " step " << step << " set " << k;
                uint64_t holders = 0;
                for (size_t h = 0; h < 4; ++h) holders += sets[h].shares_block_with(sets[k]) ? 1 : 0;
                if (sets[k].share_count() != 0) {
                    ASSERT_EQ(sets[k].share_count(), holders);
                }
            }
        }
    }
}
