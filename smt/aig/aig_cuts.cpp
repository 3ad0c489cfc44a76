/*
 * Combines and compares small cuts with their truth tables, then picks one cut per AND node so
 * that a cone can be covered at low clause cost. Merging gives the leaves of a joint cut, its
 * table is computed over those leaves, and support reduction and dominance filtering keep cuts and
 * lists small. For a whole cone, reference counts must exist before cuts are costed, and the
 * costing leaves its choice in slot 0 of each cut list, where the collection of mapped nodes reads
 * it. The walks use explicit stacks and share epoch-stamped marks in the manager, so they cannot
 * be interleaved on one manager. Leaf order by descending id and up-to-date signatures are assumed
 * throughout.
 */
#include "smt/aig/aig_cuts.h"

#include <algorithm>
#include <array>

namespace drev {

namespace {

// kPos[i] selects the eight rows in which variable i is 1, kNeg[i] those in which it is 0. Row 5
// has v0 = v2 = 1, so bit 5 is set in 0xAAAA and 0xF0F0 but not in 0xCCCC.
constexpr std::uint16_t kPos[4] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
constexpr std::uint16_t kNeg[4] = {0x5555, 0x3333, 0x0F0F, 0x00FF};

// Exchanges variables j and j + 1 of a truth table.
std::uint16_t swap_adjacent(std::uint16_t t, int j)
{
    // Rows where both variables agree stay in place; a row with only variable j set moves up by
    // 2^j bits, and its mirror row moves down. For j = 0, 0xAAAA keeps 0x8888 and moves 0x2222 to
    // 0x4444, giving 0xCCCC, the pattern of variable 1. Any j other than 0 and 1 is treated as 2.
    switch (j) {
    case 0:
        return static_cast<std::uint16_t>((t & 0x9999) | ((t & 0x2222) << 1) | ((t & 0x4444) >> 1));
    case 1:
        return static_cast<std::uint16_t>((t & 0xC3C3) | ((t & 0x0C0C) << 2) | ((t & 0x3030) >> 2));
    default:
        return static_cast<std::uint16_t>((t & 0xF00F) | ((t & 0x00F0) << 4) | ((t & 0x0F00) >> 4));
    }
}

bool contains_leaf(const AigCut &c, const AigNode *n)
{
    for (int i = 0; i < c.size; ++i) {
        if (c.leaves[i] == n) {
            return true;
        }
    }
    return false;
}

// Every leaf of `small` is a leaf of `big`, with the signature as a quick
// rejection first.
bool leaves_included(const AigCut &small, const AigCut &big)
{
    // A bit of `small` missing in `big` proves that some leaf is missing. Passing proves nothing,
    // since ids 3 and 35 share bit 3, so the leaves are still compared.
    if ((small.signature & big.signature) != small.signature) {
        return false;
    }
    for (int i = 0; i < small.size; ++i) {
        if (!contains_leaf(big, small.leaves[i])) {
            return false;
        }
    }
    return true;
}

// The table of `part` (over its own leaves at positions 0..k−1) re-expressed
// over the leaves of `whole`, which include them. Variables move highest
// first, so each one only crosses positions the table does not depend on.
std::uint16_t expand(std::uint16_t t, const AigCut &part, const AigCut &whole)
{
    int position[4] = {0, 0, 0, 0};
    for (int k = 0, m = 0; k < part.size; ++k) {
        // The walk has no end test: it relies on `whole` holding every leaf of `part` and on both
        // listing them in the same descending order.
        while (whole.leaves[m] != part.leaves[k]) {
            ++m;
        }
        position[k] = m;
    }
    // With target positions 1 and 3, variable 1 first moves to 3 by the swaps 1 and 2, then
    // variable 0 moves to 1 by swap 0. Starting with variable 0 would push variable 1 out of its
    // place.
    for (int k = part.size - 1; k >= 0; --k) {
        for (int j = k; j < position[k]; ++j) {
            t = swap_adjacent(t, j);
        }
    }
    return t;
}

} // namespace

AigCut AigCut::trivial(const AigNode *n)
{
    AigCut c;
    // The pattern of position 0: the function is the leaf itself.
    c.truth_table = 0xAAAA;
    c.size = 1;
    c.leaves[0] = n;
    c.compute_signature();
    return c;
}

// Node ids rather than addresses feed the signature: the filter is as good
// and runs do not depend on where nodes were allocated.
void AigCut::compute_signature()
{
    signature = 0;
    for (int i = 0; i < size; ++i) {
        signature |= std::uint32_t(1) << (leaves[i]->id % 32);
    }
}

// Sets size, leaves and signature of `result` but not its truth table, which and_truth_table
// computes afterwards. On false, `result` is untouched.
bool AigCut::merge(const AigCut &other, AigCut &result) const
{
    // Once one side has four leaves, the union fits only if it adds nothing to them, so inclusion
    // tests replace the general merge.
    const AigCut &big = size > other.size ? *this : other;
    const AigCut &small = size > other.size ? other : *this;
    if (big.size == 4 && small.size == 4) {
        if (big.signature != small.signature) {
            return false;
        }
        // Both cuts list their leaves in the same order, so equal sets match position by position.
        for (int i = 0; i < 4; ++i) {
            if (big.leaves[i] != small.leaves[i]) {
                return false;
            }
        }
        result.size = 4;
        std::copy(big.leaves, big.leaves + 4, result.leaves);
    } else if (big.size == 4) {
        if (!leaves_included(small, big)) {
            return false;
        }
        result.size = 4;
        std::copy(big.leaves, big.leaves + 4, result.leaves);
    } else {
        // Neither side has more than three leaves here, so at most six entries are written before
        // the size is checked.
        const AigNode *merged[8];
        int i = 0, j = 0, k = 0;
        while (i < size || j < other.size) {
            const AigNode *x;
            // Takes the larger id first, and a leaf common to both once. Ids {9, 5} and {7, 5}
            // give 9, 7, 5, so the result keeps the descending order.
            if (j >= other.size || (i < size && leaves[i]->id > other.leaves[j]->id)) {
                x = leaves[i++];
            } else if (i >= size || other.leaves[j]->id > leaves[i]->id) {
                x = other.leaves[j++];
            } else {
                x = leaves[i++];
                ++j;
            }
            merged[k++] = x;
        }
        if (k > 4) {
            return false;
        }
        result.size = static_cast<std::int16_t>(k);
        std::copy(merged, merged + k, result.leaves);
        std::fill(result.leaves + k, result.leaves + 4, nullptr);
    }
    result.signature = signature | other.signature;
    return true;
}

std::uint16_t AigCut::and_truth_table(const AigCut &first, bool first_negated, const AigCut &second,
                                      bool second_negated) const
{
    // The complement is computed as int, so the cast cuts it back to 16 bits. This cut supplies
    // only the leaves: its own truth table is not read.
    std::uint16_t a = first_negated ? static_cast<std::uint16_t>(~first.truth_table) : first.truth_table;
    std::uint16_t b = second_negated ? static_cast<std::uint16_t>(~second.truth_table) : second.truth_table;
    return static_cast<std::uint16_t>(expand(a, first, *this) & expand(b, second, *this));
}

bool AigCut::minimize_support(bool allow_constant)
{
    // A leaf matters if the table's halves for 0 and 1 differ once aligned. For 0xAAAA over two
    // leaves, leaf 0 compares 0x0000 with 0x5555 and stays; leaf 1 compares 0x2222 with 0x2222 and
    // is dropped.
    bool in_support[4] = {false, false, false, false};
    int kept = 0;
    for (int i = 0; i < size; ++i) {
        const std::uint16_t lo = truth_table & kNeg[i];
        const std::uint16_t hi = static_cast<std::uint16_t>((truth_table & kPos[i]) >> (1 << i));
        in_support[i] = lo != hi;
        kept += in_support[i] ? 1 : 0;
    }
    // False means that the cut is unchanged, not that every leaf matters: a constant function also
    // ends here when the caller does not allow an empty cut.
    if (kept == size || (kept == 0 && !allow_constant)) {
        return false;
    }
    int free_pos = 0;
    for (int i = 0; i < size; ++i) {
        if (!in_support[i]) {
            continue;
        }
        // The kept variable slides down over dropped ones only, so the kept leaves hold their
        // order and the table stays in step with them.
        for (int j = i; j > free_pos; --j) {
            truth_table = swap_adjacent(truth_table, j - 1);
        }
        leaves[free_pos++] = leaves[i];
    }
    for (int i = kept; i < 4; ++i) {
        leaves[i] = nullptr;
    }
    size = static_cast<std::int16_t>(kept);
    // Bits left over from dropped leaves would make leaves_included reject true inclusions.
    compute_signature();
    return true;
}

// True means that a listed cut already has a subset of these leaves, so this cut adds nothing.
// Otherwise, listed cuts that strictly contain this one are removed. In a list without nested cuts
// the two cannot both happen, as the subset would then lie inside the removed cut.
bool AigCut::filter_dominated(std::vector<AigCut> &cut_list) const
{
    for (std::size_t i = 0; i < cut_list.size();) {
        const AigCut &e = cut_list[i];
        if (e.size > size) {
            if (leaves_included(*this, e)) {
                // The last cut fills the gap and i stays put, so that cut is examined next. The
                // order of the list is not kept.
                cut_list[i] = cut_list.back();
                cut_list.pop_back();
                continue;
            }
        } else if (leaves_included(e, *this)) {
            return true;
        }
        ++i;
    }
    return false;
}

namespace {

// A lookup that does not insert: a missing entry reads as 0.
template <class Value, class Map>
Value value_or_zero(Map &map, const AigNode *n)
{
    const auto it = map.find(n);
    return it != map.end() ? it->second : Value{};
}

} // namespace

// Raising the epoch voids all old marks without touching the array. Epoch 0 is never used, because
// new stamps are filled with 0 and would read as marked.
void AigManager::NodeMarks::start(std::uint64_t ids)
{
    if (++epoch == 0) {
        // the stamps wrapped around: old ones could match again
        std::fill(stamp.begin(), stamp.end(), 0);
        epoch = 1;
    }
    if (stamp.size() < ids) {
        stamp.resize(ids, 0);
    }
}

void AigManager::count_references(std::vector<AigLiteral> &stack, AigLiteral root, ReferenceMap &references) const
{
    // Creates the root's entry even if no AND node refers to it. Counts are only ever added to,
    // one for each edge from an AND node to a child.
    references[aig_node(root)];
    NodeMarks &visited = visited_;
    visited.start(next_id_);
    stack.push_back(aig_positive(root));
    while (!stack.empty()) {
        const AigNode *n = aig_node(stack.back());
        stack.pop_back();
        if (!visited.mark(n)) {
            continue;
        }
        if (n->is_leaf()) {
            continue;
        }
        ++references[aig_node(n->child0)];
        ++references[aig_node(n->child1)];
        stack.push_back(aig_positive(n->child0));
        stack.push_back(aig_positive(n->child1));
    }
}

void AigManager::select_best_cuts(std::vector<AigLiteral> &stack, AigLiteral root, CutMap &cut_map,
                                  ReferenceMap &references, const AigStructureLibrary &library) const
{
    // Costs from earlier calls stay in cost_; only the marks in costed_ tell which entries belong
    // to this call.
    costed_.start(next_id_);
    if (cost_.size() < next_id_) {
        cost_.resize(next_id_);
    }
    auto costed = [&](const AigNode *n) { return costed_.has(n); };
    auto record = [&](const AigNode *n, std::uint32_t c) {
        costed_.mark(n);
        cost_[n->id] = CostedNode{c, value_or_zero<std::int32_t>(references, n)};
    };
    stack.push_back(aig_positive(root));
    while (!stack.empty()) {
        const AigNode *n = aig_node(stack.back());
        // A node stays on the stack until both children are costed and can be pushed by several
        // parents, so it may surface again when already done.
        if (costed(n)) {
            stack.pop_back();
            continue;
        }
        if (n->is_leaf()) {
            record(n, 0);
            stack.pop_back();
            continue;
        }
        const auto listed = cut_map.find(n);
        CutList &cuts = listed != cut_map.end() ? listed->second : cut_map[n];
        if (cuts.size() <= 1) {
            // Already encoded by the client: it acts as a leaf.
            record(n, 0);
            stack.pop_back();
            continue;
        }
        const bool costed0 = costed(aig_node(n->child0)), costed1 = costed(aig_node(n->child1));
        if (!costed0 || !costed1) {
            if (!costed0) {
                stack.push_back(aig_positive(n->child0));
            }
            if (!costed1) {
                stack.push_back(aig_positive(n->child1));
            }
            continue;
        }
        // Slot 0 takes no part in the contest, so best == 0 can stand for "none chosen yet". At
        // least two cuts are present here, so a choice is always made.
        std::size_t best = 0;
        std::uint32_t best_cost = 0, best_refs = 0;
        for (std::size_t k = 1; k < cuts.size(); ++k) {
            const AigCut &c = cuts[k];
            // Ten units per cube, that is per clause, leave room for the integer division below.
            // Three cubes and one leaf of cost 30 with two references give 30 + 15 = 45.
            std::uint32_t value = 10u * static_cast<std::uint32_t>(
                                            library.entry(c.truth_table).size() +
                                            library.entry(static_cast<std::uint16_t>(~c.truth_table)).size());
            std::uint32_t refs = 0;
            for (int i = 0; i < c.size; ++i) {
                // The walk follows children, not cut leaves, and stops at nodes that act as
                // leaves, so a cut may name a node without a cost yet. It counts as free.
                const CostedNode leaf = costed(c.leaves[i])
                                            ? cost_[c.leaves[i]->id]
                                            : CostedNode{0, value_or_zero<std::int32_t>(references, c.leaves[i])};
                const std::int32_t r = leaf.references;
                value += leaf.cost / static_cast<std::uint32_t>(r == 0 ? 1 : r);
                refs += static_cast<std::uint32_t>(r);
            }
            // On equal cost the cut with the more referenced leaves wins; if that ties too, the
            // earlier one stays.
            if (best == 0 || value < best_cost || (value == best_cost && refs > best_refs)) {
                best = k;
                best_cost = value;
                best_refs = refs;
            }
        }
        std::swap(cuts[0], cuts[best]);
        record(n, best_cost);
        stack.pop_back();
    }
}

void AigManager::collect_mapped_nodes(std::vector<AigLiteral> &stack, AigLiteral root, CutMap &cut_map,
                                      std::vector<const AigNode *> &result) const
{
    NodeMarks &visited = visited_;
    visited.start(next_id_);
    stack.push_back(aig_positive(root));
    while (!stack.empty()) {
        const AigNode *n = aig_node(stack.back());
        stack.pop_back();
        if (n->is_leaf() || !visited.mark(n)) {
            continue;
        }
        // Nodes inside a chosen cut are never reached unless another cut has them as a leaf, since
        // the walk goes from a node to its cut's leaves. A node without cuts is listed but not
        // followed further.
        result.push_back(n);
        const CutList &cuts = cut_map[n];
        if (cuts.empty()) {
            continue;
        }
        const AigCut &first = cuts[0];
        for (int i = 0; i < first.size; ++i) {
            stack.push_back(aig_literal(first.leaves[i]));
        }
    }
    // A node's id is higher than those of its children, so every node comes before the nodes it is
    // built from.
    std::sort(result.begin(), result.end(), [](const AigNode *a, const AigNode *b) { return a->id > b->id; });
}

void AigManager::load_structure_library(AigStructureLibrary &library) const
{
    std::array<std::uint8_t, 256> code{};
    for (int k = 0; k < 81; ++k) {
        code[static_cast<unsigned char>(aig_structure_alphabet[k])] = static_cast<std::uint8_t>(k);
    }
    library.codes.clear();
    // The first offset plus one closed entry makes table 0 the empty entry: the constant false has
    // no cubes. The text therefore begins with entry 1.
    library.starts.assign(1, 0);
    library.starts.reserve(65600);
    library.close_entry();
    std::size_t open_codes = 0;
    for (const char *const *s = aig_structure_text; *s; ++s) {
        // An entry may run on from one string to the next: only a blank closes it.
        for (const char *p = *s; *p; ++p) {
            if (*p == ' ') {
                library.close_entry();
                open_codes = 0;
            } else {
                library.codes.push_back(code[static_cast<unsigned char>(*p)]);
                ++open_codes;
            }
        }
    }
    // characters after the last blank belong to no entry
    library.codes.resize(library.codes.size() - open_codes);
}

} // namespace drev
