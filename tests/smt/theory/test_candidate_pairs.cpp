// The candidate pairs kept as batches give exactly the pairs, in exactly the
// order, that storing every pair when its batch came gave: random histories
// of listings (inserted one by one, or many at once when the list is made
// again), batches of fresh terms and clears, against a plain list of pairs
// built the old way from the id-ordered list as it stood at each batch.
#include <gtest/gtest.h>

#include <algorithm>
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
