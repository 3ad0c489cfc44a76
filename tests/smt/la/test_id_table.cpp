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
    // row ids count down from -1: the word edges of their bits and the end
    // of their range
    for (int32_t i : {-63, -64, -65, -66, -128, -129, -4097, -100000}) pool.push_back(i);
    for (int32_t d : {-1, 0, 1, 64}) pool.push_back((int32_t(1) << 24) + d);
    for (int32_t d : {-1, 0, 1, 64}) pool.push_back(-(int32_t(1) << 24) - d);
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

// The simplex's set of violated variables against std::set: the marks beside
// the sorted list must follow every insertion, removal, clear and removal of
// a sorted part (the leaving-variable choice drops those in bounds that
// way), with negative values kept by the list alone; the list must stay the
// reference's members in order, which the choice of the leaving variable
// walks.
TEST(MarkedIntSet, AgreesWithAReferenceSetThroughEveryKindOfChange)
{
    std::mt19937 rng(60);
    std::vector<int32_t> pool;
    for (int32_t i = 0; i < 90; ++i) pool.push_back(i);
    for (int32_t i : {255, 256, 1000, 4097}) pool.push_back(i);
    for (int32_t i = -4; i < 0; ++i) pool.push_back(i);
    drev::la::MarkedIntSet s;
    std::set<int32_t> ref;
    for (int step = 0; step < 6000; ++step) {
        const int32_t id = pool[rng() % pool.size()];
        const unsigned op = rng() % 20;
        if (op < 11) {
            EXPECT_EQ(s.insert(id), ref.insert(id).second) << "insert " << id << " at step " << step;
        } else if (op < 18) {
            EXPECT_EQ(s.erase(id), ref.erase(id) == 1) << "erase " << id << " at step " << step;
        } else if (op == 18) {
            // a sorted part of the members, every other one
            std::vector<int32_t> part;
            bool take = rng() % 2 != 0;
            for (int32_t v : ref) {
                if (take) part.push_back(v);
                take = !take;
            }
            s.erase_sorted(part);
            for (int32_t v : part) ref.erase(v);
        } else if (rng() % 8 == 0) {
            s.clear();
            ref.clear();
        }
        ASSERT_EQ(s.items(), std::vector<int32_t>(ref.begin(), ref.end())) << "step " << step;
        ASSERT_EQ(s.size(), ref.size());
        ASSERT_EQ(s.empty(), ref.empty());
        for (int32_t q : pool) ASSERT_EQ(s.contains(q), ref.count(q) == 1) << "id " << q << " at step " << step;
    }
}
