// Cuts of at most four leaves with 16-bit truth tables, and the structure
// library of sum-of-products covers of every 4-input function. A CNF mapper
// implements each AND node of a cone by the clauses of one chosen cut: for a
// cut of node y with table t, one clause ¬y ∨ ¬c per cube c of the cover of
// ¬t and one clause y ∨ ¬c per cube c of the cover of t.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "smt/aig/aig_manager.h"

namespace drev {

struct AigCut {
    // Bit (v0 + 2·v1 + 4·v2 + 8·v3) holds the value for leaf values v0..v3:
    // leaf i has the pattern 0xAAAA, 0xCCCC, 0xF0F0, 0xFF00.
    std::uint16_t truth_table = 0;
    std::int16_t size = 0;
    // Bit (leaf word mod 32) for every leaf: a superset filter.
    std::uint32_t signature = 0;
    // Leaves in descending order of node id; the first `size` are used.
    const AigNode *leaves[4] = {nullptr, nullptr, nullptr, nullptr};

    // The trivial cut of a node: itself as its single leaf.
    static AigCut trivial(const AigNode *n);

    bool merge(const AigCut &other, AigCut &result) const;
    std::uint16_t and_truth_table(const AigCut &first, bool first_negated, const AigCut &second,
                                  bool second_negated) const;
    bool minimize_support(bool allow_constant);
    bool filter_dominated(std::vector<AigCut> &cut_list) const;

    void compute_signature();
};

// One entry per truth table: the cube codes 27·d0 + 9·d1 + 3·d2 + d3 of a
// cover of that function (digit 2: leaf absent, 1: positive, 0: negative).
//
// The entries lie one after another in a single array (entry t is
// codes[starts[t]] up to codes[starts[t + 1]]), so loading the library costs
// two allocations rather than one per function.
class AigStructureLibrary {
public:
    std::vector<std::uint8_t> codes;
    std::vector<std::uint32_t> starts{0};

    std::span<const std::uint8_t> entry(std::uint16_t t) const
    {
        return {codes.data() + starts[t], codes.data() + starts[t + 1u]};
    }
    std::size_t size() const { return starts.size() - 1; }
    // Closes the entry made of the codes appended since the last one.
    void close_entry() { starts.push_back(static_cast<std::uint32_t>(codes.size())); }
};

// Empties a per-call table for the next call. One that grew past a large
// cone is replaced instead, so that later calls do not walk its many buckets;
// so is one that the last call filled to a small part only, since emptying
// walks every bucket: on a problem of floating-point conversions, whose
// cones are converted one by one, emptying tables left large by earlier
// cones was a twelfth of the run.
template <class Table>
Table &empty_for_reuse(Table &table)
{
    if (table.bucket_count() > 70000 || table.bucket_count() > 8 * table.size() + 4096) {
        Table().swap(table);
    } else {
        table.clear();
    }
    return table;
}

// The covers as stored text: a null-terminated list of strings over an
// alphabet of 81 characters, one character per code, a blank closing each
// entry after the first (which is empty). Generated at build time.
extern const char *const aig_structure_text[];
extern const char aig_structure_alphabet[82];

} // namespace drev
