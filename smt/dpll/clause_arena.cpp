#include "smt/dpll/clause_arena.h"

#include "smt/utils/memory.h"

#include <sys/mman.h>
#include <sys/single_threaded.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// freed words are poisoned so that the address sanitizer still catches a
// record used after its last reference went
#define ARENA_POISON(p, words) ASAN_POISON_MEMORY_REGION((p), (words) * sizeof(uint32_t))
#define ARENA_UNPOISON(p, words) ASAN_UNPOISON_MEMORY_REGION((p), (words) * sizeof(uint32_t))
#else
#define ARENA_POISON(p, words) ((void)(p), (void)(words))
#define ARENA_UNPOISON(p, words) ((void)(p), (void)(words))
#endif

namespace drev {
namespace dpll {

namespace arena_detail {
uint32_t *block_base[kMaxBlocks];
} // namespace arena_detail

using namespace arena_detail;

namespace {

constexpr size_t kBlockWords = size_t(1) << kOffsetBits;
// records this long get a mapping of their own, unmapped when freed
constexpr size_t kOwnBlockWords = kBlockWords / 2;
// free records up to this size are kept on exact-size lists
constexpr size_t kSmallWords = 256;
// the smallest record (no literals, not extended) has five words: shorter
// leftovers can never be used again
constexpr size_t kMinWords = 5;
// Every block starts at a multiple of its shared size, and its first word
// holds its slot: the reference of a record is then read off its address
// (block start = address rounded down, offset = distance from it) without a
// lock or a lookup. The word is never handed out.
constexpr uintptr_t kBlockBytes = uintptr_t(kBlockWords) * sizeof(uint32_t);
constexpr size_t kHeaderWords = 1;

struct Block {
    unsigned index;
    size_t words;
    bool own; // holds one long record
};

struct State {
    std::mutex mu;
    // base address -> block, to find the block of a pointer
    std::map<uintptr_t, Block> by_address;
    std::vector<unsigned> free_slots;
    unsigned next_slot = 0;
    uint32_t *cur = nullptr; // bump region of the newest shared block
    size_t cur_left = 0;
    // end of the huge-page span of the newest shared block that the bump
    // pointer is in (see note_filled)
    uint32_t *span_end = nullptr;
    // words of the spans collapsed so far; collapse turns false past the
    // first few spans (or when the system cannot collapse), and shared
    // blocks are then marked for huge pages whole when mapped
    size_t collapsed_words = 0;
    bool collapse = true;
    // exact-size lists, linked through the first two words of each record,
    // and a bit for each list that holds a record
    uint32_t *small[kSmallWords + 1] = {};
    uint64_t small_held[kSmallWords / 64 + 1] = {};
    std::multimap<size_t, uint32_t *> large;
    // words on the free lists, and words the bump pointer handed out since
    // the free records were last merged (see merge_free)
    size_t free_total = 0;
    size_t bumped_since_merge = 0;
    ClauseArena::Usage usage;
};

// The arena serves every engine of the process, and engines may run on
// several threads, so the state is guarded by a lock. A process that has
// never started a second thread cannot have two callers at once and takes no
// lock: bit-blasting hands over hundreds of thousands of short clauses one by
// one, each allocated here. The flag cannot turn false while this thread is
// inside the arena, since only this thread could start another one.
class ArenaLock {
public:
    explicit ArenaLock(std::mutex &mu) : mu_(__libc_single_threaded ? nullptr : &mu)
    {
        if (mu_) mu_->lock();
    }
    ~ArenaLock()
    {
        if (mu_) mu_->unlock();
    }
    ArenaLock(const ArenaLock &) = delete;
    ArenaLock &operator=(const ArenaLock &) = delete;

private:
    std::mutex *mu_;
};

// Never destroyed: records may be released by objects that outlive the
// static destructors (a proof held in a static, a leaked engine).
State &state()
{
    static State *s = new State;
    return *s;
}

uint32_t *next_of(uint32_t *p)
{
    uint32_t *n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

void set_next(uint32_t *p, uint32_t *n) { std::memcpy(p, &n, sizeof n); }

// huge-page spans of a shared block (see note_filled)
constexpr size_t kSpanWords = (size_t(1) << 21) / sizeof(uint32_t);
constexpr size_t kCollapsedWords = 4 * kSpanWords;

// Maps a block of `words` words and gives it a slot; null when out of slots
// or memory.
uint32_t *map_block(State &s, size_t words, bool own)
{
    unsigned slot;
    if (!s.free_slots.empty()) {
        slot = s.free_slots.back();
    } else if (s.next_slot < kMaxBlocks) {
        slot = s.next_slot;
    } else {
        return nullptr;
    }
    const size_t bytes = words * sizeof(uint32_t);
    void *m = map_aligned(bytes, kBlockBytes);
    if (!m) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m);
    const uintptr_t end = start + ((bytes + 4095) & ~size_t(4095));
    if (!s.free_slots.empty())
        s.free_slots.pop_back();
    else
        ++s.next_slot;
    uint32_t *p = reinterpret_cast<uint32_t *>(start);
    // See note_filled; a block of one long record stays in small pages.
    if (!own && !s.collapse) madvise(p, end - start, MADV_HUGEPAGE);
    // the address may have been an unmapped block with poisoned words
    ARENA_UNPOISON(p, words);
    p[0] = slot;
    block_base[slot] = p;
    s.by_address.emplace(reinterpret_cast<uintptr_t>(p), Block{slot, words, own});
    s.usage.words_mapped += words;
    ++s.usage.blocks;
    return p;
}

// A shared block fills with short records written once each, in address
// order, and the engines then read its records all over while they search:
// in small pages the reads of a bit-blasted problem's clauses miss the TLB
// so often that the search took 5-9% longer, and the records of a problem
// whose few clauses fit in one span were read 10% slower. Marking the whole
// block for huge pages when it is mapped avoids that, but makes the huge
// page the bump pointer is in resident whole, up to 2 MiB of it not yet
// used: a problem of a few MiB of clauses held up to a third more than it
// wrote, and a small problem (random 3-SAT of a few hundred variables, a
// fraction of a MiB of records) held 2 MiB for its first few KiB. So the
// first four spans of the block start in small pages, and each that the bump
// pointer has left behind is collapsed into a huge page on the spot (a copy
// of 2 MiB, a few milliseconds, four times at most): the records are read
// from huge pages once there are enough of them for the TLB to matter, and
// of the span being filled only the pages written are resident. Past 8 MiB the rounding is a fifth or less and falls, while
// filling a span in small pages costs 512 faults instead of one: the rest of
// the block, and every block after it, is marked whole when mapped, as is
// the rest on a system that cannot collapse.
#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25 // Linux 6.1 on; the C library's headers may predate it
#endif

void note_filled(State &s)
{
    while (s.collapse && s.cur >= s.span_end) {
        uint32_t *span = s.span_end - kSpanWords;
        // a refusal for want of memory (or a busy page) leaves one span in
        // small pages; any other means the system cannot collapse
        const bool can = madvise(span, kSpanWords * sizeof(uint32_t), MADV_COLLAPSE) == 0 || errno == EAGAIN ||
                         errno == ENOMEM;
        s.span_end += kSpanWords;
        s.collapsed_words += kSpanWords;
        if (!can || s.collapsed_words >= kCollapsedWords) {
            s.collapse = false;
            uint32_t *from = can ? s.span_end : span;
            const uintptr_t a = reinterpret_cast<uintptr_t>(from);
            const uintptr_t block_end = (reinterpret_cast<uintptr_t>(span) & ~(kBlockBytes - 1)) + kBlockBytes;
            if (a < block_end) madvise(from, block_end - a, MADV_HUGEPAGE);
        }
    }
}

// Puts words [p, p + words) on a free list (too short a piece is dropped).
void free_words(State &s, uint32_t *p, size_t words)
{
    if (words == 0) return;
    if (words >= kMinWords && words <= kSmallWords) {
        // a leftover of a split may still be poisoned
        ARENA_UNPOISON(p, 2);
        set_next(p, s.small[words]);
        s.small[words] = p;
        s.small_held[words / 64] |= uint64_t(1) << (words % 64);
        s.free_total += words;
    } else if (words > kSmallWords) {
        s.large.emplace(words, p);
        s.free_total += words;
    }
    ARENA_POISON(p, words);
}

// Takes the first record off the exact-size list of `words` words (which
// holds one).
uint32_t *take_small(State &s, size_t words)
{
    uint32_t *p = s.small[words];
    ARENA_UNPOISON(p, words);
    s.small[words] = next_of(p);
    if (!s.small[words]) s.small_held[words / 64] &= ~(uint64_t(1) << (words % 64));
    s.free_total -= words;
    return p;
}

// The shortest free record on the exact-size lists from `from` words on
// (0 when they hold none).
size_t shortest_small_from(const State &s, size_t from)
{
    if (from > kSmallWords) return 0;
    size_t k = from / 64;
    uint64_t bits = s.small_held[k] & (~uint64_t(0) << (from % 64));
    for (;;) {
        if (bits) return k * 64 + size_t(__builtin_ctzll(bits));
        if (++k > kSmallWords / 64) return 0;
        bits = s.small_held[k];
    }
}

// A free record of `words` words, from the lists (null when none fits): one
// of that length, else a piece of a longer one, the rest of which goes back
// to its list. Learnt clauses come and go in every length: with exact
// lengths alone the words a reduction freed mostly waited for a record of
// their own length while the bump pointer went on.
uint32_t *take_free(State &s, size_t words)
{
    if (words <= kSmallWords && s.small[words]) return take_small(s, words);
    if (size_t have = words <= kSmallWords ? shortest_small_from(s, words + kMinWords) : 0) {
        uint32_t *p = take_small(s, have);
        free_words(s, p + words, have - words);
        return p;
    }
    auto it = s.large.lower_bound(words);
    if (it == s.large.end()) return nullptr;
    uint32_t *p = it->second;
    const size_t have = it->first;
    s.large.erase(it);
    s.free_total -= have;
    ARENA_UNPOISON(p, words);
    free_words(s, p + words, have - words);
    return p;
}

// Pieces split off free records get shorter and shorter, and two freed
// neighbours stay two records: words enough for a record may lie free in
// pieces too short for it. Every free record is then taken off the lists,
// neighbours in memory joined, and the joined records listed again; one
// that ends where the bump pointer stands goes back to the bump region.
void merge_free(State &s)
{
    std::vector<std::pair<uint32_t *, size_t>> pieces;
    pieces.reserve(s.free_total / 16);
    for (size_t w = kMinWords; w <= kSmallWords; ++w) {
        for (uint32_t *p = s.small[w]; p;) {
            ARENA_UNPOISON(p, 2);
            pieces.push_back({p, w});
            p = next_of(p);
        }
        s.small[w] = nullptr;
    }
    std::fill(std::begin(s.small_held), std::end(s.small_held), 0);
    for (const auto &e : s.large) pieces.push_back({e.second, e.first});
    s.large.clear();
    s.free_total = 0;
    s.bumped_since_merge = 0;
    std::sort(pieces.begin(), pieces.end());
    size_t n = 0;
    for (const auto &q : pieces) {
        if (n && pieces[n - 1].first + pieces[n - 1].second == q.first)
            pieces[n - 1].second += q.second;
        else
            pieces[n++] = q;
    }
    pieces.resize(n);
    if (n && pieces.back().first + pieces.back().second == s.cur) {
        s.cur = pieces.back().first;
        s.cur_left += pieces.back().second;
        ARENA_UNPOISON(s.cur, pieces.back().second);
        pieces.pop_back();
    }
    for (const auto &q : pieces) free_words(s, q.first, q.second);
}

// Worth a merge before the bump pointer goes on: a fair amount of words
// lies free, and the bump pointer has handed out a quarter as many since the
// last merge (each merge sorts the free records once).
bool merge_due(const State &s)
{
    return s.free_total >= (size_t(1) << 14) && s.bumped_since_merge >= s.free_total / 4;
}

} // namespace

uint32_t *ClauseArena::allocate(size_t words)
{
    State &s = state();
    ArenaLock lock(s.mu);
    if (words < kMinWords) words = kMinWords;
    if (words >= kOwnBlockWords) {
        uint32_t *p = map_block(s, kHeaderWords + words, true);
        if (!p) throw std::bad_alloc();
        s.usage.words_in_use += words;
        return p + kHeaderWords;
    }
    uint32_t *p = take_free(s, words);
    if (!p && merge_due(s)) {
        merge_free(s);
        p = take_free(s, words);
    }
    if (!p) {
        if (s.cur_left < words) {
            uint32_t *b = map_block(s, kBlockWords, false);
            if (!b) throw std::bad_alloc();
            free_words(s, s.cur, s.cur_left);
            s.cur = b + kHeaderWords;
            s.cur_left = kBlockWords - kHeaderWords;
            s.span_end = b + kSpanWords;
        }
        p = s.cur;
        s.cur += words;
        s.cur_left -= words;
        s.bumped_since_merge += words;
        if (s.collapse && s.cur >= s.span_end) note_filled(s);
    }
    s.usage.words_in_use += words;
    return p;
}

void ClauseArena::release(uint32_t *p, size_t words)
{
    if (!p) return;
    State &s = state();
    ArenaLock lock(s.mu);
    if (words > kSmallWords) {
        // a record of its own block may have been shortened in place
        auto it = s.by_address.find(reinterpret_cast<uintptr_t>(p - kHeaderWords));
        if (it != s.by_address.end() && it->second.own) {
            size_t mapped = it->second.words;
            munmap(p - kHeaderWords, mapped * sizeof(uint32_t));
            block_base[it->second.index] = nullptr;
            s.free_slots.push_back(it->second.index);
            s.usage.words_mapped -= mapped;
            --s.usage.blocks;
            // words cut off the record were given back already
            s.usage.words_in_use -= words;
            s.by_address.erase(it);
            return;
        }
    }
    s.usage.words_in_use -= words;
    free_words(s, p, words);
}

CRef ClauseArena::ref_of(const Clause *c)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(c);
    // a record starts in the first block-length of its mapping (a long
    // record of its own block right after the slot word)
    uintptr_t base = a & ~(kBlockBytes - 1);
    uint32_t slot = *reinterpret_cast<const uint32_t *>(base);
    return (CRef(slot) << kOffsetBits) | CRef((a - base) / sizeof(uint32_t));
}

ClauseArena::Usage ClauseArena::usage()
{
    State &s = state();
    ArenaLock lock(s.mu);
    return s.usage;
}

} // namespace dpll
} // namespace drev
