// The solver's and-inverter graph: hash-consed two-input AND nodes over
// complementable edges, one constant node and input nodes named by integer
// indices. Every AND is simplified at construction by a fixed set of one- and
// two-level rules, so trivially equivalent structure is never built twice.
//
// The manager also carries what cut-based CNF mapping needs of the graph (see
// aig_cuts.h): the reference, cost and collection passes over a cone, and the
// structure library of 4-input covers, which it owns once a client loads it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "smt/utils/hash_table.h"
#include "smt/utils/memory.h"

namespace drev {

// A literal is one word: the address of a node with the complement flag in
// bit 0. The word 0 is no literal.
using AigLiteral = std::uintptr_t;

// A node never changes after creation. For an AND node child0 is the operand
// whose node is older (smaller id); for an input child0 holds the index
// (sign-extended) and child1 is 0; the constant node has both children 0.
struct AigNode {
    std::uint64_t id;
    AigLiteral child0;
    AigLiteral child1;
    AigNode *next; // hash-bucket chain

    std::uint64_t get_id() const { return id; }
    bool is_leaf() const { return child1 == 0; }
    bool is_constant() const { return child0 == 0 && child1 == 0; }
    bool is_input() const { return child1 == 0 && child0 != 0; }
    std::int32_t input_index() const { return static_cast<std::int32_t>(static_cast<std::int64_t>(child0)); }
};

inline AigLiteral aig_not(AigLiteral l) { return l ^ AigLiteral(1); }
inline bool aig_is_negated(AigLiteral l) { return (l & 1) != 0; }
inline AigNode *aig_node(AigLiteral l) { return reinterpret_cast<AigNode *>(l & ~AigLiteral(1)); }
inline AigLiteral aig_positive(AigLiteral l) { return l & ~AigLiteral(1); }
inline AigLiteral aig_literal(const AigNode *n, bool negated = false)
{
    return reinterpret_cast<AigLiteral>(n) | (negated ? 1 : 0);
}

struct AigCut;
class AigStructureLibrary;

class AigManager {
public:
    AigManager();
    ~AigManager();
    AigManager(const AigManager &) = delete;
    AigManager &operator=(const AigManager &) = delete;

    AigLiteral true_literal() const { return true_; }
    AigLiteral false_literal() const { return false_; }

    // The positive literal of the input with this index (never 0: index 0
    // would be the constant node's key).
    AigLiteral make_input(std::int32_t index);
    AigLiteral make_and(AigLiteral a, AigLiteral b);

    // Debugging text: "(not X)", "(and X Y)", "v<index>". An AND node that
    // occurs more than once in the cone is written in full at its first
    // occurrence as "#<id>=(and …)" and afterwards as "#<id>#", so the text
    // stays linear in the size of the cone.
    std::string to_string(AigLiteral l) const;

    // The cone of the literal as ASCII AIGER with no latches and one output.
    void write_aag(AigLiteral root, std::ostream &out) const;

    std::uint64_t node_count() const { return count_; }

    // Cut-based CNF mapping passes (the cut records are in aig_cuts.h). The
    // work stack is empty on entry and on exit.
    using CutList = std::vector<AigCut>;
    using CutMap = HashMap<const AigNode *, CutList>;
    using ReferenceMap = HashMap<const AigNode *, std::int32_t>;

    void count_references(std::vector<AigLiteral> &stack, AigLiteral root, ReferenceMap &references) const;
    void select_best_cuts(std::vector<AigLiteral> &stack, AigLiteral root, CutMap &cut_map,
                          ReferenceMap &references, const AigStructureLibrary &library) const;
    void collect_mapped_nodes(std::vector<AigLiteral> &stack, AigLiteral root, CutMap &cut_map,
                              std::vector<const AigNode *> &result) const;
    void load_structure_library(AigStructureLibrary &library) const;

    // Absent until a client loads one; owned by the manager from then on.
    AigStructureLibrary *structure_library() const { return library_; }
    void set_structure_library(AigStructureLibrary *lib);

private:
    // The visited marks and the costs of the passes, indexed by node id (ids
    // are dense: 1, 2, … in creation order). A mark or cost belongs to the
    // current pass only when its stamp equals the pass's epoch, so starting a
    // pass costs nothing per node and no pass hashes a node.
    struct NodeMarks {
        std::vector<std::uint32_t> stamp;
        std::uint32_t epoch = 0;

        void start(std::uint64_t ids);
        bool has(const AigNode *n) const { return stamp[n->id] == epoch; }
        // Marks the node; false when it was marked already.
        bool mark(const AigNode *n)
        {
            if (stamp[n->id] == epoch) {
                return false;
            }
            stamp[n->id] = epoch;
            return true;
        }
    };
    // A costed node's cost, with its reference count beside it so that
    // rating a cut reads each leaf once.
    struct CostedNode {
        std::uint32_t cost;
        std::int32_t references;
    };

    AigLiteral find_or_create_node(AigLiteral child0, AigLiteral child1);
    AigLiteral find_or_create_and(AigLiteral a, AigLiteral b);
    void grow_table();

    NodePool pool_;
    LargeVector<AigNode *> buckets_;
    std::uint64_t count_ = 0;
    std::uint64_t next_id_ = 1;
    AigLiteral true_ = 0;
    AigLiteral false_ = 0;
    AigStructureLibrary *library_ = nullptr;
    mutable NodeMarks visited_;
    mutable NodeMarks costed_;
    mutable std::vector<CostedNode> cost_;
};

} // namespace drev

namespace drev {

// a ↔ b as (a ∧ b) ∨ (¬a ∧ ¬b), built with three ANDs; every circuit that
// needs an equivalence or an exclusive or uses this form so that equal
// sub-circuits share nodes.
inline AigLiteral aig_iff(AigManager &m, AigLiteral a, AigLiteral b)
{
    return aig_not(m.make_and(aig_not(m.make_and(a, b)), aig_not(m.make_and(aig_not(a), aig_not(b)))));
}

// u and v when n is the node aig_iff builds for u ↔ v: AND(¬AND(u, v),
// ¬AND(¬u, ¬v)), the exclusive or of u and v (both inner nodes order their
// children by node id, so the children of one are the complements of the
// other's).
inline bool aig_exclusive_or_operands(const AigNode *n, AigLiteral &u, AigLiteral &v)
{
    if (n->is_leaf() || !aig_is_negated(n->child0) || !aig_is_negated(n->child1)) return false;
    const AigNode *a = aig_node(n->child0), *b = aig_node(n->child1);
    if (a->is_leaf() || b->is_leaf() || a->child0 != aig_not(b->child0) || a->child1 != aig_not(b->child1)) {
        return false;
    }
    u = a->child0;
    v = a->child1;
    return true;
}

} // namespace drev
