// The candidate pairs kept as batches give exactly the pairs, in exactly the
// order, that storing every pair when its batch came gave: random histories
// of listings (inserted one by one, or many at once when the list is made
// again), batches of fresh terms and clears, against a plain list of pairs
// built the old way from the id-ordered list as it stood at each batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "smt/theory/candidate_pairs.h"

using drev::CandidatePairs;
using drev::Term;

namespace {

// Terms are only compared and stored, never read: small integers stand in
// for them, ordered by value as terms are by id.
const Term *term(int i) { return reinterpret_cast<const Term *>(uintptr_t(i) * 16); }

using Pair = std::pair<const Term *, const Term *>;

struct History {
    CandidatePairs pairs;
    std::vector<const Term *> listed; // ordered, as the combination keeps it
    std::vector<Pair> expected;
    int next = 1;

    void list_one(const Term *t)
    {
        listed.insert(std::lower_bound(listed.begin(), listed.end(), t), t);
        pairs.stamp_again(t);
    }
    // the list made again from the interface terms, which now include these
    void relist(const std::vector<const Term *> &more)
    {
        for (const Term *t : more) listed.insert(std::lower_bound(listed.begin(), listed.end(), t), t);
        for (const Term *t : listed) pairs.stamp(t);
    }
    void batch(const std::vector<const Term *> &fresh, bool with_listed, uint64_t seen,
               const std::vector<const Term *> &seen_list)
    {
        for (size_t k = 0; k < fresh.size(); ++k) {
            for (size_t j = k + 1; j < fresh.size(); ++j) expected.push_back({fresh[k], fresh[j]});
            if (with_listed)
                for (const Term *o : seen_list) expected.push_back({fresh[k], o});
        }
        pairs.add_batch(fresh, with_listed, seen);
    }
    std::vector<Pair> walked() const
    {
        std::vector<Pair> out;
        pairs.for_each(pairs.num_batches(), listed, [&](const Term *a, const Term *b) { out.push_back({a, b}); });
        return out;
    }
};

} // namespace

TEST(CandidatePairs, BatchesGiveThePairsInTheirOrder)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        History h;
        // terms listed before the first generation, in random id order
        std::vector<const Term *> first;
        for (int i = 0; i < 3 + round % 5; ++i) first.push_back(term(int(rng() % 1000) + 1000 * i));
        h.relist(first);
        const std::vector<const Term *> all = h.listed;
        h.pairs.clear();
        for (const Term *t : all) h.pairs.stamp(t);
        h.batch(all, false, 0, {});
        int fresh_id = 5000;
        for (int step = 0; step < 12; ++step) {
            const int n = 1 + int(rng() % 3);
            std::vector<const Term *> fresh;
            for (int k = 0; k < n; ++k) fresh.push_back(term(fresh_id + int(rng() % 7000))), fresh_id += 7000;
            std::shuffle(fresh.begin(), fresh.end(), rng);
            switch (rng() % 3) {
            case 0: {
                // fresh terms of a walk: paired with the list read before,
                // listed later (one by one or by a new list)
                const std::vector<const Term *> seen_list = h.listed;
                const uint64_t seen = h.pairs.now();
                h.batch(fresh, true, seen, seen_list);
                if (rng() % 2) {
                    for (const Term *t : fresh) h.list_one(t);
                } else {
                    h.relist(fresh);
                }
                break;
            }
            case 1: {
                // shared terms while the list stands: paired, then inserted
                const std::vector<const Term *> seen_list = h.listed;
                h.batch(fresh, true, h.pairs.now(), seen_list);
                for (const Term *t : fresh) h.list_one(t);
                break;
            }
            default: {
                // shared terms after the list was made again with them and
                // with other new interface terms: the others are seen
                std::vector<const Term *> other{term(fresh_id + 3)};
                fresh_id += 7000;
                std::vector<const Term *> both = fresh;
                both.insert(both.end(), other.begin(), other.end());
                h.relist(both);
                std::vector<const Term *> seen_list;
                for (const Term *t : h.listed)
                    if (std::find(fresh.begin(), fresh.end(), t) == fresh.end()) seen_list.push_back(t);
                const uint64_t seen = h.pairs.now();
                for (const Term *t : fresh) h.pairs.stamp_again(t);
                h.batch(fresh, true, seen, seen_list);
                break;
            }
            }
        }
        ASSERT_EQ(h.walked(), h.expected) << "round " << round;
        // a walk over the first batches only gives the pairs they made
        size_t first_count = all.size() * (all.size() - 1) / 2;
        std::vector<Pair> head;
        h.pairs.for_each(1, h.listed, [&](const Term *a, const Term *b) { head.push_back({a, b}); });
        EXPECT_EQ(head.size(), first_count) << "round " << round;
        h.pairs.clear();
        EXPECT_TRUE(h.walked().empty());
    }
}

// The tagged walk gives exactly the pairs of the keyed walk whose terms share
// a tag or hold a wildcard and are not two non-wildcards of one group, in the
// same order: random histories of batches over terms with random tag sets
// (none, one, several, repeated), random wildcards and random groups (none,
// or one of three, so that a tag's list holds runs of one group broken by
// others), walked from every first batch after every batch (the first walk
// has the whole list as its only batch). Each walk is made a second time
// with groups settled on the way: a pair given joins its groups or not by a
// hash of its terms, a pair of joined groups is dropped when given, and the
// tagged walk, told the joins, must leave the same pairs given in the same
// order (so the same joins) as the keyed walk that drops them as they come.
TEST(CandidatePairs, TaggedWalkKeepsThePairsThatShareATagInOrder)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        CandidatePairs pairs;
        std::vector<const Term *> listed;
        std::map<const Term *, std::vector<uint64_t>> tags_of;
        std::set<const Term *> wild;
        std::map<const Term *, int> group_of; // 0: none
        // odd rounds: every term in a group, mostly one of them
        const bool grouped = round % 2 == 1;
        const int num_groups = round % 3 == 2 ? 8 : 3;
        int next = 1;
        auto fresh_term = [&] {
            const Term *t = term(next++);
            const int n = int(rng() % 3);
            for (int k = 0; k < n; ++k) tags_of[t].push_back(rng() % 4);
            if (rng() % 9 == 0) wild.insert(t);
            group_of[t] = grouped ? (rng() % 3 == 0 ? 1 + int(rng() % num_groups) : 1) : int(rng() % (num_groups + 1));
            return t;
        };
        // the key of a term is its position in a table, as the combination's entries are
        std::vector<const Term *> table;
        auto key = [&](const Term *t) {
            table.push_back(t);
            return uint32_t(table.size() - 1);
        };
        auto tags = [&](uint32_t k, std::vector<uint64_t> &out) {
            const Term *t = table[k];
            out.insert(out.end(), tags_of[t].begin(), tags_of[t].end());
            return wild.count(t) > 0;
        };
        static const int group_names[9] = {};
        auto group = [&](uint32_t k) -> const void * {
            const int g = group_of[table[k]];
            return g ? &group_names[g] : nullptr;
        };
        auto share = [&](const Term *a, const Term *b) {
            if (wild.count(a) || wild.count(b)) return true;
            if (group_of[a] && group_of[a] == group_of[b]) return false;
            for (uint64_t g : tags_of[a])
                if (std::find(tags_of[b].begin(), tags_of[b].end(), g) != tags_of[b].end()) return true;
            return false;
        };
        // the groups joined so far in one walk (by group number)
        std::vector<int> parent;
        auto find = [&](int g) {
            while (parent[size_t(g)] != g) g = parent[size_t(g)];
            return g;
        };
        auto settled = [&](int ga, int gb) { return ga && gb && ga != gb && find(ga) == find(gb); };
        auto settled_groups = [&](const void *x, const void *y) {
            return settled(int(static_cast<const int *>(x) - group_names), int(static_cast<const int *>(y) - group_names));
        };
        // a pair given in a walk with joins: dropped when settled, else kept
        // and, by a hash of its terms, joins its groups
        auto give = [&](std::vector<Pair> &out, const Term *a, const Term *b) {
            const int ga = group_of[a], gb = group_of[b];
            if (settled(ga, gb)) return;
            out.push_back({a, b});
            const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(a)) * 0x9E3779B97F4A7C15ull) ^
                               uint64_t(reinterpret_cast<uintptr_t>(b));
            if (ga && gb && (h >> 61) < 3) parent[size_t(find(ga))] = find(gb);
        };
        auto walk_all = [&](int step) {
            for (size_t from = 0; from <= pairs.num_batches(); ++from) {
                std::vector<Pair> expected, got;
                pairs.for_each_keyed(from, pairs.num_batches(), listed, key,
                                     [&](const Term *a, const Term *b, uint32_t ka, uint32_t kb) {
                                         ASSERT_EQ(table[ka], a);
                                         ASSERT_EQ(table[kb], b);
                                         if (share(a, b)) expected.push_back({a, b});
                                     });
                pairs.for_each_tagged(from, pairs.num_batches(), listed, key, tags, group,
                                      [&](const Term *a, const Term *b, uint32_t ka, uint32_t kb) {
                                          ASSERT_EQ(table[ka], a);
                                          ASSERT_EQ(table[kb], b);
                                          got.push_back({a, b});
                                      });
                ASSERT_EQ(got, expected) << "round " << round << " step " << step << " from batch " << from;
                std::vector<Pair> expected_joined, got_joined;
                parent.resize(size_t(num_groups) + 1);
                for (int g = 0; g <= num_groups; ++g) parent[size_t(g)] = g;
                pairs.for_each_keyed(from, pairs.num_batches(), listed, key,
                                     [&](const Term *a, const Term *b, uint32_t, uint32_t) {
                                         if (share(a, b)) give(expected_joined, a, b);
                                     });
                for (int g = 0; g <= num_groups; ++g) parent[size_t(g)] = g;
                pairs.for_each_tagged(from, pairs.num_batches(), listed, key, tags, group, settled_groups,
                                      [&](const Term *a, const Term *b, uint32_t ka, uint32_t kb) {
                                          ASSERT_EQ(table[ka], a);
                                          ASSERT_EQ(table[kb], b);
                                          ASSERT_TRUE(share(a, b));
                                          give(got_joined, a, b);
                                      });
                ASSERT_EQ(got_joined, expected_joined)
                    << "round " << round << " step " << step << " from batch " << from << " (with joins)";
            }
        };
        std::vector<const Term *> first;
        for (int i = 0; i < 2 + round % 6; ++i) first.push_back(fresh_term());
        for (const Term *t : first) listed.push_back(t), pairs.stamp(t);
        pairs.add_batch(first, false, 0);
        walk_all(0);
        for (int step = 0; step < 8; ++step) {
            std::vector<const Term *> fresh;
            for (int k = 0; k < 1 + int(rng() % 4); ++k) fresh.push_back(fresh_term());
            std::shuffle(fresh.begin(), fresh.end(), rng);
            pairs.add_batch(fresh, rng() % 4 != 0, pairs.now());
            for (const Term *t : fresh) listed.push_back(t), pairs.stamp_again(t);
            walk_all(step + 1);
        }
    }
}
