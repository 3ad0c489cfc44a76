// The clause arena: records keep their words apart, references name the
// right record, freed words are reused, long records get (and give back)
// blocks of their own, the span being filled holds in memory only the pages
// written, and engines give back every record they made.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dpll_test_util.h"
#include "smt/dpll/clause_arena.h"

using namespace dpll_test;
using drev::Clause;
using drev::DpllConfig;
using drev::DpllSolver;
using drev::dpll::ClauseArena;
using drev::dpll::Lit;

namespace {

struct Held {
    Clause *c;
    Lit tag;
};

// every literal of a held record is its tag: a record that shares words
// with another one loses it
void expect_intact(const std::vector<Held> &held)
{
    for (const Held &h : held) {
        ASSERT_EQ(ClauseArena::clause(ClauseArena::ref_of(h.c)), h.c);
        for (uint32_t k = 0; k < h.c->size(); ++k) ASSERT_EQ((*h.c)[k], h.tag) << "record " << h.tag;
        ASSERT_EQ(h.c->id(), int64_t(h.tag));
        ASSERT_EQ(h.c->refcount(), 1u);
    }
}

} // namespace

TEST(ClauseArena, RecordsStayApartThroughChurn)
{
    const size_t in_use = ClauseArena::usage().words_in_use;
    std::mt19937 rng(7);
    std::vector<Held> held;
    Lit next_tag = 0;
    auto add = [&](size_t n) {
        std::vector<Lit> lits(n, next_tag);
        bool ext = rng() & 1, learnt = rng() & 1;
        held.push_back({Clause::create(ext, uint64_t(next_tag), lits, learnt, false), next_tag});
        ++next_tag;
    };
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 300; ++i) {
            // mostly short records, some past the exact-size lists
            size_t n = rng() % 8 == 0 ? 200 + rng() % 3000 : rng() % 60;
            add(n);
        }
        std::shuffle(held.begin(), held.end(), rng);
        // release a third; their words go to the next round's records
        size_t drop = held.size() / 3;
        for (size_t i = 0; i < drop; ++i) Clause::release(held[i].c);
        held.erase(held.begin(), held.begin() + long(drop));
        expect_intact(held);
        if (HasFatalFailure()) return;
    }
    for (const Held &h : held) Clause::release(h.c);
    EXPECT_EQ(ClauseArena::usage().words_in_use, in_use);
}

// Engines on several threads share the arena: records made and freed at the
// same time on each of them stay apart, and every word comes back. (A
// process with one thread takes the arena without its lock; once a second
// thread runs, every caller must take it.)
TEST(ClauseArena, RecordsStayApartAcrossThreads)
{
    const size_t in_use = ClauseArena::usage().words_in_use;
    constexpr int threads = 3;
    std::vector<int> damaged(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &damaged] {
            std::mt19937 rng(unsigned(11 + t));
            std::vector<Held> held;
            // tags of different threads never meet
            Lit next_tag = t * 10000000;
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < 200; ++i) {
                    size_t n = rng() % 16 == 0 ? 300 + rng() % 500 : 1 + rng() % 12;
                    std::vector<Lit> lits(n, next_tag);
                    held.push_back({Clause::create(rng() & 1, uint64_t(next_tag), lits, false, false), next_tag});
                    ++next_tag;
                }
                std::shuffle(held.begin(), held.end(), rng);
                size_t drop = held.size() / 2;
                for (size_t i = 0; i < drop; ++i) Clause::release(held[i].c);
                held.erase(held.begin(), held.begin() + long(drop));
            }
            for (const Held &h : held) {
                bool intact = h.c->id() == int64_t(h.tag);
                for (uint32_t k = 0; intact && k < h.c->size(); ++k) intact = (*h.c)[k] == h.tag;
                if (!intact) ++damaged[size_t(t)];
                Clause::release(h.c);
            }
        });
    }
    for (std::thread &w : workers) w.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(damaged[size_t(t)], 0) << "thread " << t;
    EXPECT_EQ(ClauseArena::usage().words_in_use, in_use);
}

TEST(ClauseArena, FreedWordsAreReusedBeforeNewBlocks)
{
    std::vector<std::vector<Lit>> shapes;
    for (int n = 0; n < 400; ++n) shapes.push_back(std::vector<Lit>(size_t(n % 300), 2 * n));
    std::vector<Clause *> cs;
    for (auto &s : shapes) cs.push_back(Clause::create(false, 1, s, true, false));
    for (Clause *c : cs) Clause::release(c);
    // the same shapes again, a few hundred times: without reuse this needs
    // far more than one block
    const ClauseArena::Usage before = ClauseArena::usage();
    for (int rep = 0; rep < 300; ++rep) {
        cs.clear();
        for (auto &s : shapes) cs.push_back(Clause::create(false, 1, s, true, false));
        for (Clause *c : cs) Clause::release(c);
    }
    const ClauseArena::Usage after = ClauseArena::usage();
    EXPECT_EQ(after.words_mapped, before.words_mapped);
    EXPECT_EQ(after.words_in_use, before.words_in_use);
}

namespace {

// Pages of [from, to) in memory (both page-aligned).
long resident_pages(uintptr_t from, uintptr_t to)
{
    std::vector<unsigned char> in((to - from) / 4096);
    if (mincore(reinterpret_cast<void *>(from), to - from, in.data()) != 0) return -1;
    return long(std::count_if(in.begin(), in.end(), [](unsigned char b) { return b & 1; }));
}

// In a process whose arena is fresh: writes records until the bump pointer
// is `spans` 2 MiB spans and a bit into its first block; the exit status is
// 0 when every record kept its words and no page of the span being filled
// past the last record is in memory, 1 or 2 otherwise.
[[noreturn]] void fill_fresh_arena(size_t spans)
{
    std::vector<Lit> lits(171, 4);
    std::vector<Held> held;
    uintptr_t base = 0;
    Clause *last = nullptr;
    for (;;) {
        lits.assign(lits.size(), Lit(held.size()));
        last = Clause::create(false, held.size(), lits, false, false);
        held.push_back({last, Lit(held.size())});
        const uint32_t offset = ClauseArena::ref_of(last) & ((1u << 22) - 1);
        base = reinterpret_cast<uintptr_t>(last) - offset * sizeof(uint32_t);
        if (offset * sizeof(uint32_t) >= spans * (size_t(1) << 21) + 8192) break;
    }
    const uintptr_t span = (reinterpret_cast<uintptr_t>(last) - base) >> 21;
    const uintptr_t end_of_last = reinterpret_cast<uintptr_t>(last) + last->words() * sizeof(uint32_t);
    const uintptr_t from = (end_of_last + 4095) / 4096 * 4096;
    const uintptr_t to = base + ((span + 1) << 21);
    for (const Held &h : held)
        for (uint32_t k = 0; k < h.c->size(); ++k)
            if ((*h.c)[k] != h.tag) std::_Exit(2);
    std::_Exit(resident_pages(from, to) == 0 ? 0 : 1);
}

} // namespace

namespace {

// In a process whose arena is fresh: a run of shortest records is written
// and freed, then records twice as long are asked for; the exit status is 0
// when most of them are carved from the freed run (its records joined) and
// every record kept its words, 1 or 2 otherwise.
[[noreturn]] void refill_with_longer_records()
{
    std::vector<Clause *> shortest;
    for (int i = 0; i < 40000; ++i) shortest.push_back(Clause::create(false, 1, nullptr, 0, true, false));
    const auto at = [](const Clause *c) { return reinterpret_cast<uintptr_t>(c); };
    const uintptr_t lo = at(shortest.front()), hi = at(shortest.back()) + shortest.back()->words() * sizeof(uint32_t);
    for (Clause *c : shortest) Clause::release(c);
    std::vector<Held> held;
    size_t inside = 0;
    for (Lit tag = 0; tag < 20000; ++tag) {
        std::vector<Lit> lits(5, tag);
        held.push_back({Clause::create(false, uint64_t(tag), lits, true, false), tag});
        inside += at(held.back().c) >= lo && at(held.back().c) < hi;
    }
    for (const Held &h : held)
        for (uint32_t k = 0; k < h.c->size(); ++k)
            if ((*h.c)[k] != h.tag) std::_Exit(2);
    std::_Exit(inside >= held.size() * 3 / 4 ? 0 : 1);
}

} // namespace

TEST(ClauseArena, FreedNeighboursJoinForLongerRecords)
{
    // Freed records of one length served only records of that length, or
    // pieces of themselves: after a reduction the words of short clauses
    // waited while the bump pointer went on for longer ones. Neighbours in
    // memory are joined once enough words lie free. (A fresh process: the
    // freed run must be the arena's only free words.)
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(refill_with_longer_records(), testing::ExitedWithCode(0), "");
}

TEST(ClauseArena, OnlyWrittenPagesOfTheSpanBeingFilledAreResident)
{
    // Of the 2 MiB span the bump pointer is in, the first one included, only
    // the pages written may be in memory (a block marked for huge pages when
    // mapped held the whole span from its first record on, and a first span
    // in a huge page from the start gave a problem of a few KiB of clauses
    // 2 MiB), and the spans left behind keep their records' words.
    // Each case runs in a process of its own, whose arena is fresh.
    // Where the system backs every anonymous mapping with huge pages, a
    // fault in small-page memory brings a whole huge page in, whatever the
    // arena asks for.
    std::ifstream thp("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode((std::istreambuf_iterator<char>(thp)), std::istreambuf_iterator<char>());
    if (mode.find("[always]") != std::string::npos) GTEST_SKIP() << "huge pages on every mapping";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (size_t spans : {0, 1, 2, 3}) {
        EXPECT_EXIT(fill_fresh_arena(spans), testing::ExitedWithCode(0), "") << spans << " spans filled";
    }
}

TEST(ClauseArena, LongRecordsHaveTheirOwnBlock)
{
    const ClauseArena::Usage before = ClauseArena::usage();
    std::vector<Lit> big(3000000, 6);
    Clause *a = Clause::create(false, 9, big, false, false);
    Clause *b = Clause::create(true, 10, big, true, false);
    EXPECT_EQ(ClauseArena::usage().blocks, before.blocks + 2);
    EXPECT_EQ((*a)[2999999], 6);
    EXPECT_EQ((*b)[0], 6);
    EXPECT_NE(ClauseArena::ref_of(a), ClauseArena::ref_of(b));
    EXPECT_EQ(ClauseArena::clause(ClauseArena::ref_of(b)), b);
    // a shortened long record still gives back its whole block
    a->remove_lit_at(0);
    EXPECT_EQ(a->size(), 2999999u);
    EXPECT_EQ(a->id(), 9);
    Clause::release(a);
    Clause::release(b);
    const ClauseArena::Usage after = ClauseArena::usage();
    EXPECT_EQ(after.blocks, before.blocks);
    EXPECT_EQ(after.words_mapped, before.words_mapped);
    EXPECT_EQ(after.words_in_use, before.words_in_use);
}

TEST(ClauseArena, ReferencesNameRecordsAcrossBlocks)
{
    // records of every block, shared or own, round-trip through their
    // references, and distinct records have distinct references
    const ClauseArena::Usage before = ClauseArena::usage();
    std::vector<Clause *> held;
    std::vector<Lit> lits(250, 3);
    while (ClauseArena::usage().blocks < before.blocks + 3) {
        lits[0] = Lit(held.size());
        held.push_back(Clause::create(held.size() % 2 == 0, held.size(), lits, false, false));
    }
    std::vector<Lit> big(2200000, 5);
    held.push_back(Clause::create(false, held.size(), big, false, false));
    std::vector<drev::dpll::CRef> refs;
    for (size_t i = 0; i < held.size(); ++i) {
        drev::dpll::CRef r = ClauseArena::ref_of(held[i]);
        ASSERT_EQ(ClauseArena::clause(r), held[i]) << "record " << i;
        ASSERT_EQ(r >> 31, 0u) << "bit 31 is the watches' own";
        refs.push_back(r);
    }
    std::sort(refs.begin(), refs.end());
    EXPECT_EQ(std::adjacent_find(refs.begin(), refs.end()), refs.end());
    for (size_t i = 0; i + 1 < held.size(); ++i) EXPECT_EQ((*held[i])[0], Lit(i));
    for (Clause *c : held) Clause::release(c);
    EXPECT_EQ(ClauseArena::usage().words_in_use, before.words_in_use);
}

namespace {

// exposes the per-level record of theory heads
class LevelProbe : public DpllSolver {
public:
    using DpllSolver::DpllSolver;
    size_t saved_heads() const { return theory_head_saved_.size(); }
};

} // namespace

// Each engine gives back every record it made, whatever the options that
// decide who holds references (learnt reduction, proofs, preprocessing);
// and the per-level records of a plain SAT search follow the levels.
TEST(ClauseArena, EnginesGiveBackTheirRecords)
{
    struct Variant {
        const char *name;
        void (*apply)(drev::Configuration &);
    } variants[] = {
        {"default", [](drev::Configuration &) {}},
        {"proofs", [](drev::Configuration &c) { c.proof_generation = true; }},
        {"preprocessor", [](drev::Configuration &c) { c.dpll.preprocessor.mode = 2; }},
        {"store-tlemmas", [](drev::Configuration &c) { c.dpll.store_tlemmas = true; }},
    };
    std::vector<Problem> corpus = {pigeonhole(6), random_3sat(120, 4.26, 3),
                                   random_3sat(150, 4.0, 5), parity_chain(14, true, 2)};
    for (const Problem &p : corpus) {
        int expected = picosat_answer(p);
        ASSERT_TRUE(expected == 10 || expected == 20) << p.name;
        for (const Variant &v : variants) {
            const size_t in_use = ClauseArena::usage().words_in_use;
            {
                drev::Configuration conf;
                v.apply(conf);
                LevelProbe s(conf.dpll);
                load(s, p);
                bool sat = s.solve_no_assumptions();
                EXPECT_EQ(sat ? 10 : 20, expected) << p.name << " / " << v.name;
                if (sat) {
                    EXPECT_TRUE(satisfies(p.clauses, s.model())) << p.name << " / " << v.name;
                }
                EXPECT_GT(s.get_statistics().decisions, 10u) << p.name;
                EXPECT_EQ(s.saved_heads(), size_t(s.decision_level())) << p.name << " / " << v.name;
            }
            EXPECT_EQ(ClauseArena::usage().words_in_use, in_use) << p.name << " / " << v.name;
        }
    }
}
