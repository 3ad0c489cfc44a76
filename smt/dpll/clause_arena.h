// The store of clause records: one process-wide arena of 32-bit words.
//
// Records are carved out of large blocks (16 MiB each, mapped on demand) with
// a bump pointer; a freed record goes to a free list, its words are reused by
// later records that fit, and free neighbours are joined now and then.
// Records never move, so a pointer to a record stays valid for as long as its
// reference count keeps it, whoever holds it (engines, preprocessors, proofs).
// A record is also named by a 32-bit reference (block number and word
// offset), which lets a watch entry fit one 64-bit word.
#pragma once

#include <cstddef>
#include <cstdint>

namespace drev {

class Clause;

namespace dpll {

using CRef = uint32_t;

namespace arena_detail {
constexpr unsigned kOffsetBits = 22; // words per block: 2^22 (16 MiB)
constexpr uint32_t kOffsetMask = (uint32_t(1) << kOffsetBits) - 1;
// references use 31 bits: bit 31 is free for the user (the watch entries
// mark two-literal clauses with it)
constexpr unsigned kMaxBlocks = 1u << (31 - kOffsetBits);
extern uint32_t *block_base[kMaxBlocks];
} // namespace arena_detail

class ClauseArena {
public:
    // A block of `words` words; throws std::bad_alloc when no memory is left.
    static uint32_t *allocate(size_t words);
    // Gives back `words` words at p: a whole block that allocate returned, or
    // the words of one that were cut off its end (too few words to hold a
    // record are not used again).
    static void release(uint32_t *p, size_t words);
    // The reference of a record that lives in the arena, read off its
    // address: no lock, no lookup (attaching and detaching clauses ask for
    // it all the time).
    static CRef ref_of(const Clause *c);
    static Clause *clause(CRef r)
    {
        using namespace arena_detail;
        return reinterpret_cast<Clause *>(block_base[r >> kOffsetBits] + (r & kOffsetMask));
    }

    struct Usage {
        size_t words_in_use = 0; // handed out and not given back
        size_t words_mapped = 0; // in the blocks mapped so far
        size_t blocks = 0;
    };
    static Usage usage();
};

} // namespace dpll
} // namespace drev
