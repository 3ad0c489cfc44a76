// The id table of the simplex and the arithmetic adaptor against a reference
// map: dense ids (several chunks), negative ids and ids past the dense range,
// inserted, overwritten and erased at random; every step compares lookups, and
// the visit of all records must see exactly the reference's contents (the
// adaptor frees its equalities through that visit).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "smt/la/id_table.h"
#include "smt/la/simplex.h"

namespace {

using drev::la::IdTable;

std::map<int32_t, int> visited(IdTable<int> &t)
{
    std::map<int32_t, int> out;
    t.for_each([&](int32_t id, int v) { EXPECT_TRUE(out.emplace(id, v).second) << "id " << id << " seen twice"; });
    return out;
}

TEST(IdTable, AgreesWithAReferenceMapAcrossDenseNegativeAndLargeIds)
{
    std::mt19937 rng(58);
    // small ids, ids of later chunks, the ids the interpolator counts down
    // from -2, and ids at and past the dense limit
    const std::vector<int32_t> pool = [] {
        std::vector<int32_t> p;
        for (int32_t i = 0; i < 40; ++i) p.push_back(i);
        for (int32_t i = 1020; i < 1030; ++i) p.push_back(i);
        for (int32_t i = 5000; i < 5005; ++i) p.push_back(i);
        for (int32_t i = -12; i < 0; ++i) p.push_back(i);
        for (int32_t d : {0, 1, 7}) p.push_back((int32_t(1) << 24) + d);
        p.push_back(INT32_MAX);
        p.push_back(INT32_MIN);
        return p;
    }();
    IdTable<int> table;
    std::map<int32_t, int> ref;
    for (int step = 0; step < 4000; ++step) {
        const int32_t id = pool[rng() % pool.size()];
        switch (rng() % 3) {
        case 0:
        case 1: {
            const int v = int(rng() % 1000) + 1;
            table[id] = v;
            ref[id] = v;
            break;
        }
        default:
            if (rng() % 2) {
                table.erase(id);
            } else {
                table.erase(table.find(id));
            }
            ref.erase(id);
        }
        for (int32_t probe : pool) {
            auto it = table.find(probe);
            auto r = ref.find(probe);
            ASSERT_EQ(it != table.end(), r != ref.end()) << "step " << step << ", id " << probe;
            ASSERT_EQ(table.count(probe), r != ref.end() ? 1u : 0u);
            if (it) {
                ASSERT_EQ(it->first, probe);
                ASSERT_EQ(it->second, r->second) << "step " << step << ", id " << probe;
            }
        }
        if (step % 50 == 0) {
            ASSERT_EQ(visited(table), ref) << "step " << step;
        }
    }
    ASSERT_EQ(visited(table), ref);
}

TEST(IdTable, ARecordKeepsItsAddressWhileOthersArrive)
{
    IdTable<int> table;
    table[3] = 30;
    table[-5] = 50;
    auto *dense = table.find(3);
    auto *sparse = table.find(-5);
    for (int32_t i = 0; i < 5000; ++i) table[i + 10] = i;
    for (int32_t i = -2; i > -400; --i) table[i - 10] = i;
    EXPECT_EQ(table.find(3), dense);
    EXPECT_EQ(dense->second, 30);
    EXPECT_EQ(table.find(-5), sparse);
    EXPECT_EQ(sparse->second, 50);
}

} // namespace

// The simplex's set of row ids against std::set over the same kinds of ids:
// the bits of the dense range (word edges, growth), negative ids and ids past
// it; the results of insert and erase (whether the id was new, present) are
// compared as well as every lookup.
TEST(IdSet, AgreesWithAReferenceSetAcrossDenseNegativeAndLargeIds)
{
    std::mt19937 rng(59);
    std::vector<int32_t> pool;
    for (int32_t i = 0; i < 70; ++i) pool.push_back(i);
    for (int32_t i : {127, 128, 129, 4095, 4096, 100000}) pool.push_back(i);
    for (int32_t i = -5; i < 0; ++i) pool.push_back(i);
    for (int32_t d : {-1, 0, 1, 64}) pool.push_back((int32_t(1) << 24) + d);
    pool.push_back(INT32_MAX);
    pool.push_back(INT32_MIN);
    drev::la::IdSet s;
    std::set<int32_t> ref;
    for (int step = 0; step < 4000; ++step) {
        const int32_t id = pool[rng() % pool.size()];
        if (rng() % 3 != 0) {
            EXPECT_EQ(s.insert(id), ref.insert(id).second) << "insert " << id;
        } else {
            EXPECT_EQ(s.erase(id), ref.erase(id) == 1) << "erase " << id;
        }
        for (int32_t q : pool) ASSERT_EQ(s.contains(q), ref.count(q) == 1) << "id " << q << " at step " << step;
    }
}
