// The congruence table against std::unordered_map: random inserts,
// overwrites, erases (also conditional ones), lookups and lookups that insert
// a missing key, over key sets small enough to make long probe runs, through
// several growths.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <unordered_map>

#include "smt/euf/egraph.h"

using drev::euf::ENode;
using drev::euf::SigTable;

TEST(SigTable, AgreesWithAReferenceMap)
{
    std::vector<ENode> nodes(8);
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937_64 rnd(seed);
        SigTable t;
        std::unordered_map<uint64_t, ENode *> ref;
        // key ranges from dense (many collisions in a probe run) to sparse
        uint64_t range = seed % 2 ? 3000 : (uint64_t(1) << 40);
        for (int step = 0; step < 60000; ++step) {
            uint64_t k = rnd() % range;
            if (seed % 3 == 0) k = (k << 32) | (rnd() % 64); // signature-shaped keys
            ENode *v = &nodes[rnd() % nodes.size()];
            switch (rnd() % 5) {
            case 0:
            case 1:
                t.set(k, v);
                ref[k] = v;
                break;
            case 4: {
                // a lookup that inserts the key when it is missing
                auto [it, added] = ref.emplace(k, v);
                ASSERT_EQ(t.find_or_set(k, v), added ? nullptr : it->second) << "seed " << seed << " step " << step;
                break;
            }
            case 2: {
                t.erase(k);
                ref.erase(k);
                break;
            }
            default: {
                // conditional erase: only when the key maps to v
                t.erase(k, v);
                auto it = ref.find(k);
                if (it != ref.end() && it->second == v) ref.erase(it);
            }
            }
            uint64_t probe = rnd() % range;
            if (seed % 3 == 0) probe = (probe << 32) | (rnd() % 64);
            auto it = ref.find(probe);
            ASSERT_EQ(t.find(probe), it == ref.end() ? nullptr : it->second) << "seed " << seed << " step " << step;
            ASSERT_EQ(t.size(), ref.size());
        }
        for (auto &[k, v] : ref) ASSERT_EQ(t.find(k), v);
    }
}

// The table of (pair, head) keys, whose slots keep the head in the top bits
// of the node's address: keys that share their pair and differ in the head
// alone (0 and the largest head among them) must stay apart, and a value
// read back must be the node's address whole, through growths, overwrites
// and erases whose backward shifts move packed slots.
TEST(WideSigTable, KeysDifferingInTheHeadAloneStayApart)
{
    using drev::euf::SigKey;
    using drev::euf::WideSigTable;
    std::vector<ENode> nodes(16);
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937_64 rnd(seed);
        WideSigTable t;
        std::map<std::pair<uint64_t, uint16_t>, ENode *> ref;
        const uint64_t range = seed % 2 ? 500 : (uint64_t(1) << 40);
        auto key = [&] {
            const uint64_t pair = rnd() % range;
            const uint16_t heads[] = {0, 1, 2, 0xFFFF};
            return SigKey{pair, heads[rnd() % 4]};
        };
        for (int step = 0; step < 40000; ++step) {
            const SigKey k = key();
            ENode *v = &nodes[rnd() % nodes.size()];
            switch (rnd() % 4) {
            case 0:
            case 1:
                t.set(k, v);
                ref[{k.pair, k.head}] = v;
                break;
            case 2:
                t.erase(k);
                ref.erase({k.pair, k.head});
                break;
            default: {
                t.erase(k, v);
                auto it = ref.find({k.pair, k.head});
                if (it != ref.end() && it->second == v) ref.erase(it);
            }
            }
            const SigKey probe = key();
            auto it = ref.find({probe.pair, probe.head});
            ASSERT_EQ(t.find(probe), it == ref.end() ? nullptr : it->second) << "seed " << seed << " step " << step;
            ASSERT_EQ(t.size(), ref.size());
        }
        for (auto &[k, v] : ref) ASSERT_EQ(t.find(SigKey{k.first, k.second}), v);
    }
}

// The explanation memo against std::unordered_map: rounds of inserts and
// overwrites (null values among them, which must still count as present)
// and lookups, each round emptied by a clear; round sizes run from a few
// keys to several growths, so that slots of earlier rounds lie in the probe
// runs of later ones.
TEST(ScratchTable, AgreesWithAReferenceMapAcrossClears)
{
    using drev::euf::ScratchTable;
    std::vector<ENode> nodes(4);
    std::mt19937_64 rnd(7);
    ScratchTable<ENode *> t;
    std::unordered_map<uint64_t, ENode *> ref;
    auto agree = [&](uint64_t probe, int round) {
        ENode *got = nullptr;
        auto it = ref.find(probe);
        ASSERT_EQ(t.find(probe, got), it != ref.end()) << "round " << round << " key " << probe;
        if (it != ref.end()) {
            ASSERT_EQ(got, it->second) << "round " << round << " key " << probe;
        }
    };
    for (int round = 0; round < 3000; ++round) {
        const int steps = round % 50 == 0 ? 3000 : int(rnd() % 40);
        const uint64_t range = round % 3 == 0 ? 64 : (uint64_t(1) << 40);
        for (int step = 0; step < steps; ++step) {
            uint64_t k = rnd() % range;
            ENode *v = rnd() % 3 == 0 ? nullptr : &nodes[rnd() % nodes.size()];
            if (step % 2 == 0) {
                t.set(k, v);
                ref[k] = v;
            } else {
                // an insert keeps the value a present key has
                ENode **at = nullptr;
                const bool fresh = ref.emplace(k, v).second;
                ASSERT_EQ(t.insert(k, v, &at), fresh) << "round " << round << " key " << k;
                ASSERT_EQ(*at, ref[k]) << "round " << round << " key " << k;
            }
            ASSERT_EQ(t.size(), ref.size()) << "round " << round;
            agree(rnd() % range, round);
        }
        for (auto &[k, v] : ref) agree(k, round);
        // the keys of this round are gone after the clear
        std::vector<uint64_t> old;
        for (auto &kv : ref) old.push_back(kv.first);
        t.clear();
        ref.clear();
        for (uint64_t k : old) agree(k, round);
    }
}
