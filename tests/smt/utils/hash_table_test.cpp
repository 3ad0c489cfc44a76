/*
 * Exercises the chained hash table, its node pool, the hash functors and the checked allocation
 * helpers. The tests pin details that other code can observe: bucket counts, the moment of growth,
 * iteration order, what erase returns, and which node the pool hands out next. Iteration order is
 * compared with a simple model built from vectors, which has to follow the same growth and
 * insertion rules as the table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "smt/utils/hash_table.h"
#include "smt/utils/memory.h"

namespace {

using drev::HashMap;
using drev::HashSet;

// Global because the test has no handle on the hash object inside the table. It must be set to
// zero right before the calls to be counted.
int hash_calls = 0;
struct CountingHash {
    std::uint64_t operator()(std::uint64_t v) const
    {
        ++hash_calls;
        return v;
    }
};

// Has the id member that the id-based hash functors read, which makes its bucket independent of
// its address.
struct Numbered {
    std::uint64_t id;
    int payload;
};

// hash_next_size gives the first listed prime not below n: 32 gives 73, and 313 stays 313. Past
// the end of the list it stays at the last prime, so a table of that size cannot grow further and
// its chains get longer.
TEST(HashTable, PrimeList)
{
    struct Case {
        std::uint64_t n, size;
    } cases[] = {{0, 31},        {1, 31},          {31, 31},         {32, 73},
                 {74, 151},      {313, 313},       {314, 643},       {4294867387ULL, 4294867387ULL},
                 {4294867388ULL, 4294867387ULL}, {~0ULL, 4294867387ULL}};
    for (const Case &c : cases) {
        EXPECT_EQ(drev::hash_next_size(c.n), c.size) << c.n;
    }
    for (std::size_t i = 0; i + 1 < drev::hash_prime_count; ++i) {
        // One more than a listed prime must lead to its successor. Growth depends on this, as it
        // asks for the current size plus one.
        EXPECT_EQ(drev::hash_next_size(drev::hash_primes[i] + 1), drev::hash_primes[i + 1]);
    }
}

// An empty table answers a lookup without calling the hash function, and it has its 31 buckets
// before the pool has allocated a chunk.
TEST(HashTable, FindOnEmptyTableDoesNotHash)
{
    HashSet<std::uint64_t, CountingHash> s;
    EXPECT_EQ(s.bucket_count(), 31U);
    hash_calls = 0;
    EXPECT_TRUE(s.find(5) == s.end());
    EXPECT_EQ(hash_calls, 0);
    EXPECT_EQ(s.pool().chunk_count(), 0U);
}

// Growth is checked before an insertion, using the count so far, and happens when the load exceeds
// 0.7. With 31 buckets, 21 entries give 0.677 and 22 give 0.710, so the 22nd key still fits and
// the next inserting call grows. Likewise 52 of 73 (0.712) and 106 of 151 (0.702) are the first
// loads above the limit.
TEST(HashTable, GrowthPoints)
{
    HashMap<std::uint64_t, int> m;
    for (std::uint64_t i = 0; i < 22; ++i) {
        m[i] = 1;
    }
    EXPECT_EQ(m.bucket_count(), 31U);
    m[0] = 2; // present key: the growth check still runs first
    EXPECT_EQ(m.bucket_count(), 73U);
    EXPECT_EQ(m.size(), 22U);
    for (std::uint64_t i = 22; i < 52; ++i) {
        m.insert({i, 1});
    }
    EXPECT_EQ(m.bucket_count(), 73U);
    // Inserting a present key grows the table too, yet keeps the stored value 2 and ignores the 5.
    m.insert({0, 5});
    EXPECT_EQ(m.bucket_count(), 151U);
    EXPECT_EQ(m[0], 2);
    for (std::uint64_t i = 52; i < 106; ++i) {
        m[i];
    }
    EXPECT_EQ(m.bucket_count(), 151U);
    m[1000];
    EXPECT_EQ(m.bucket_count(), 313U);
}

// Reference model of the table's layout: chains as vectors, head first.
struct Model {
    // The key serves as its own hash here, so the model matches tables whose hash returns the
    // integer unchanged.
    std::vector<std::vector<std::uint64_t>> buckets = std::vector<std::vector<std::uint64_t>>(31);
    std::size_t count = 0;

    void grow()
    {
        if (static_cast<double>(static_cast<float>(count) / static_cast<float>(buckets.size())) > 0.7) {
            std::vector<std::vector<std::uint64_t>> fresh(drev::hash_next_size(buckets.size() + 1));
            for (auto &chain : buckets) {
                // Chains are walked from the head and each key is put in front of its new chain,
                // so keys that stay together swap their order. Keys 0 and 2263 (31 * 73) share
                // bucket 0 at both sizes: the chain 2263, 0 becomes 0, 2263.
                for (std::uint64_t k : chain) {
                    auto &dst = fresh[k % fresh.size()];
                    dst.insert(dst.begin(), k);
                }
            }
            buckets.swap(fresh);
        }
    }
    void insert(std::uint64_t k)
    {
        // Comes before the search for a duplicate, as in the table; the other way round, a
        // repeated key would not trigger growth and the layouts would drift apart.
        grow();
        auto &chain = buckets[k % buckets.size()];
        for (std::uint64_t x : chain) {
            if (x == k) {
                return;
            }
        }
        chain.insert(chain.begin(), k);
        ++count;
    }
    // Leaves the bucket count alone: erasing does not shrink the table.
    void erase(std::uint64_t k)
    {
        auto &chain = buckets[k % buckets.size()];
        for (auto it = chain.begin(); it != chain.end(); ++it) {
            if (*it == k) {
                chain.erase(it);
                --count;
                return;
            }
        }
    }
    std::vector<std::uint64_t> order() const
    {
        std::vector<std::uint64_t> r;
        for (auto &chain : buckets) {
            r.insert(r.end(), chain.begin(), chain.end());
        }
        return r;
    }
};

// The fixed seed makes a failure repeatable. Keys come from 0 to 2999, so duplicates and hits on
// erase are frequent; about one step in four erases. The full order is compared every 997 steps,
// because doing so at each step would be slow.
TEST(HashTable, IterationOrderMatchesLayoutModel)
{
    std::mt19937_64 rng(7);
    HashSet<std::uint64_t> s;
    Model model;
    for (int step = 0; step < 20000; ++step) {
        std::uint64_t k = rng() % 3000;
        if (rng() % 4 == 0) {
            // Asked before the erase, which would change the answer.
            bool had = s.contains(k);
            EXPECT_EQ(s.erase(k), had);
            model.erase(k);
        } else {
            s.insert(k);
            model.insert(k);
        }
        if (step % 997 == 0) {
            std::vector<std::uint64_t> got(s.begin(), s.end());
            ASSERT_EQ(got, model.order()) << "step " << step;
            ASSERT_EQ(s.bucket_count(), model.buckets.size());
        }
    }
    std::vector<std::uint64_t> got(s.begin(), s.end());
    EXPECT_EQ(got, model.order());
    EXPECT_EQ(s.size(), model.count);

    // A copy must keep the chain order. Plain reinsertion in iteration order would reverse it: 67,
    // 36, 5, each put at the head, ends as 5, 36, 67.
    HashSet<std::uint64_t> copy(s);
    EXPECT_EQ(std::vector<std::uint64_t>(copy.begin(), copy.end()), got);
    EXPECT_EQ(copy.bucket_count(), s.bucket_count());
}

TEST(HashTable, EraseAnswersAndIteratorPositions)
{
    HashSet<std::uint64_t> s;
    EXPECT_FALSE(s.erase(3));
    // 5, 36 and 67 share bucket 5 (chain 67, 36, 5); 9 is alone in bucket 9.
    for (std::uint64_t k : {5, 36, 67, 9}) {
        s.insert(k);
    }
    EXPECT_EQ(std::vector<std::uint64_t>(s.begin(), s.end()), (std::vector<std::uint64_t>{67, 36, 5, 9}));
    // Not the head: the result is its predecessor.
    auto it = s.erase(s.find(36));
    EXPECT_EQ(*it, 67U);
    // The head: the result is the next node of the chain.
    it = s.erase(s.find(67));
    EXPECT_EQ(*it, 5U);
    // The last node of a chain, which is the head: the next non-empty bucket.
    it = s.erase(s.find(5));
    EXPECT_EQ(*it, 9U);
    it = s.erase(it);
    EXPECT_TRUE(it == s.end());
    EXPECT_TRUE(s.empty());

    // Erasing everything while iterating.
    for (std::uint64_t k = 0; k < 200; ++k) {
        s.insert(k);
    }
    // The loop advances in the else branch alone, since erase already returns the position to go
    // on from. The 200 keys end up in 313 buckets with one key per chain, so each erase moves on
    // to the next non-empty bucket.
    for (auto i = s.begin(); i != s.end();) {
        if (*i % 2 == 0) {
            i = s.erase(i);
        } else {
            ++i;
        }
    }
    EXPECT_EQ(s.size(), 100U);
    for (std::uint64_t k : s) {
        EXPECT_EQ(k % 2, 1U);
    }
}

// The first chunk holds 16 nodes and the sizes double up to 8192, where they stay. Key 17 is
// therefore the first to need a second chunk, of 32 nodes, after which 64 is next.
TEST(HashTable, PoolChunksAndNodeReuse)
{
    HashMap<std::uint64_t, std::uint64_t> m;
    m[1] = 1;
    EXPECT_EQ(m.pool().chunk_count(), 1U);
    EXPECT_EQ(m.pool().next_chunk_size(), 32U);
    for (std::uint64_t i = 2; i <= 16; ++i) {
        m[i] = i;
    }
    EXPECT_EQ(m.pool().chunk_count(), 1U);
    m[17] = 17;
    EXPECT_EQ(m.pool().chunk_count(), 2U);
    EXPECT_EQ(m.pool().next_chunk_size(), 64U);

    const std::uint64_t *addr = &m[5];
    m.erase(5);
    EXPECT_EQ(&m[500], addr); // the freed node is handed out next

    std::uint64_t buckets = m.bucket_count();
    // Clearing keeps both the bucket array and the chunks, with or without the argument, so
    // refilling can reuse the memory.
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.bucket_count(), buckets);
    EXPECT_EQ(m.pool().chunk_count(), 2U);
    m[3] = 4;
    m.clear(true);
    EXPECT_EQ(m.bucket_count(), buckets);
    EXPECT_EQ(m.pool().chunk_count(), 2U);
    EXPECT_TRUE(m.find(3) == m.end());

    drev::NodePool pool(24);
    std::vector<std::uint64_t> sizes;
    for (int i = 0; i < 12; ++i) {
        sizes.push_back(pool.next_chunk_size());
        for (std::uint64_t j = 0; j < sizes.back(); ++j) {
            pool.allocate();
        }
    }
    EXPECT_EQ(sizes, (std::vector<std::uint64_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 8192, 8192}));
    EXPECT_EQ(pool.chunk_count(), 12U);
    pool.release();
    EXPECT_EQ(pool.chunk_count(), 0U);
}

// Recycled nodes come back first, newest first, and only then the chunk's
// untouched nodes in address order; a chunk is carved only when both are
// used up, and no node is handed out twice while it is in use.
TEST(HashTable, PoolHandsOutRecycledThenFreshNodes)
{
    // Nodes of 24 bytes, first chunk of 4, growth factor 2. The second chunk thus has 8 nodes, and
    // the size after it is 16.
    drev::NodePool pool(24, 4, 2.0f, 0);
    std::vector<char *> a;
    for (int i = 0; i < 3; ++i) {
        a.push_back(static_cast<char *>(pool.allocate()));
    }
    EXPECT_EQ(a[1], a[0] + 24);
    EXPECT_EQ(a[2], a[1] + 24);
    pool.deallocate(a[0]);
    pool.deallocate(a[2]);
    EXPECT_EQ(pool.allocate(), a[2]);
    EXPECT_EQ(pool.allocate(), a[0]);
    char *fourth = static_cast<char *>(pool.allocate());
    // Fourth and last untouched node of the first chunk, which is why the following allocation has
    // to carve a new one.
    EXPECT_EQ(fourth, a[2] + 24);
    EXPECT_EQ(pool.chunk_count(), 1U);
    char *next = static_cast<char *>(pool.allocate());
    EXPECT_EQ(pool.chunk_count(), 2U);
    EXPECT_EQ(pool.next_chunk_size(), 16U);
    pool.deallocate(next);
    EXPECT_EQ(pool.allocate(), next);
    EXPECT_EQ(static_cast<char *>(pool.allocate()), next + 24);
    pool.release();
    EXPECT_EQ(pool.chunk_count(), 0U);
    // after a release the pool starts from a fresh chunk, never from the
    // freed one's remainder
    std::memset(pool.allocate(), 0xff, 24);
    EXPECT_EQ(pool.chunk_count(), 1U);
}

TEST(HashTable, ValuesAreOwnedAndStable)
{
    auto token = std::make_shared<int>(1);
    {
        HashMap<std::uint64_t, std::shared_ptr<int>> m;
        m[1] = token;
        // This reference is held while hundreds of insertions grow the table several times, and it
        // must stay valid throughout.
        std::shared_ptr<int> &ref = m[2];
        EXPECT_EQ(ref, nullptr); // value-initialised
        ref = token;
        for (std::uint64_t i = 3; i < 500; ++i) {
            m[i];
        }
        EXPECT_EQ(ref, token); // growth relinks nodes, never moves them
        // The three owners are token itself and the values under keys 1 and 2. Erasing key 1
        // destroys its value at once, the copied map adds an owner again, and the end of the block
        // releases both maps.
        EXPECT_EQ(token.use_count(), 3);
        m.erase(1);
        EXPECT_EQ(token.use_count(), 2);
        HashMap<std::uint64_t, std::shared_ptr<int>> copy(m);
        EXPECT_EQ(token.use_count(), 3);
    }
    EXPECT_EQ(token.use_count(), 1);

    HashMap<std::string, std::vector<std::string>> names;
    names["a"].push_back("x");
    names["a"].push_back("y");
    EXPECT_EQ(names["a"].size(), 2U);
    EXPECT_TRUE(names.insert({"a", {}}).second == false);
}

// The string hash multiplies by 5 and adds the next byte, so "ab" gives 5 * 97 + 98 = 583. It
// stops at the first zero byte, whereas equality compares the full length: strings that differ
// after a zero byte collide but remain separate entries.
TEST(HashTable, HashFunctors)
{
    drev::StringHash h;
    EXPECT_EQ(h(std::string("")), 0U);
    EXPECT_EQ(h(std::string("ab")), 5U * 'a' + 'b');
    // bytes are read as signed: 0xFF counts as -1
    EXPECT_EQ(h(std::string("\xff")), ~0ULL);
    std::string a("ab\0cd", 5), b("ab\0xy", 5);
    EXPECT_EQ(h(a), h(b));
    EXPECT_EQ(h(a), h(std::string("ab")));
    EXPECT_FALSE(drev::StringEqual()(a, b));
    HashSet<std::string> strings;
    strings.insert(a);
    strings.insert(b);
    EXPECT_EQ(strings.size(), 2U);
    EXPECT_EQ(h("ab"), h(std::string("ab")));

    Numbered x{7, 0}, y{9, 0};
    EXPECT_EQ(drev::IdHash()(&x), 7U);
    // The first id fills the upper 32 bits and the second is added below, so swapping the pair
    // gives another hash.
    EXPECT_EQ(drev::IdPairHash()(std::pair<Numbered *, Numbered *>(&x, &y)), (7ULL << 32) + 9);
    HashMap<Numbered *, int> by_id;
    by_id[&y] = 1;
    by_id[&x] = 2;
    // bucket order follows ids, not addresses
    EXPECT_EQ(by_id.begin()->first, &x);
    HashMap<std::pair<Numbered *, Numbered *>, int> pairs;
    pairs[{&x, &y}] = 3;
    EXPECT_EQ((pairs[{&x, &y}]), 3);
    EXPECT_TRUE((pairs.find({&y, &x}) == pairs.end()));
}

// A request for zero bytes must still return a distinct pointer that can be freed. For
// checked_strdup a length of 0 means the whole string, and 3 copies three characters and
// terminates them. The caller releases the results with std::free. A size that cannot be met
// raises bad_alloc instead of returning null.
TEST(Memory, CheckedAllocation)
{
    void *p = drev::checked_malloc(0);
    void *q = drev::checked_malloc(0);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, q);
    std::free(p);
    std::free(q);
    char *s = drev::checked_strdup("abc", 0);
    EXPECT_STREQ(s, "abc");
    std::free(s);
    s = drev::checked_strdup("abcdef", 3);
    EXPECT_STREQ(s, "abc");
    std::free(s);
    EXPECT_THROW(drev::checked_malloc(~std::size_t{0} / 2), std::bad_alloc);
}

} // namespace
