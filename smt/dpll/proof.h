// Reference-counted proof nodes and the resolution steps of the DPLL engine.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "smt/dpll/clause.h"

namespace drev {

class TheorySolver;

namespace proof {

// Base of all proof nodes. release() frees nodes iteratively, so that long
// resolution DAGs do not exhaust the stack when they go away.
class Proof {
public:
    Proof() = default;
    Proof(const Proof &) = delete;
    Proof &operator=(const Proof &) = delete;
    virtual ~Proof();
    int32_t refcount() const { return count_; }
    void retain() { ++count_; }
    static void release(Proof *p);
    // A number a walk over a proof may give the nodes it visited, in place
    // of a map from node to number; 0 when none is given, and the walk sets
    // every number it gave back to 0. It fills the room the count leaves
    // before the next field: a node costs no more for it.
    uint32_t walk_number() const { return walk_number_; }
    void set_walk_number(uint32_t n) const { walk_number_ = n; }

private:
    int32_t count_ = 1;
    mutable uint32_t walk_number_ = 0;
};
static_assert(sizeof(void *) != 8 || sizeof(Proof) == 16, "the walk number fills the padding after the count");

} // namespace proof

namespace dpll {
namespace proof {

using drev::proof::Proof;

class ClauseHyp : public Proof {
public:
    explicit ClauseHyp(Clause *c) : clause_(c) {}
    ~ClauseHyp() override;
    Clause *clause() const { return clause_; }

private:
    Clause *clause_;
};

class BooleanResolutionChain : public Proof {
public:
    // 12 bytes, not 16: a refutation keeps the chain of every learnt clause
    // it may need, and the steps of those chains are most of the memory that
    // proofs cost
    // The members of a packed step are read by value only: a reference to
    // the unaligned proof pointer would be undefined behaviour, so they are
    // private and the accessors return copies.
#pragma pack(push, 4)
    class Step {
    public:
        Step(Lit pivot, Proof *proof) : pivot_(pivot), proof_(proof) {}
        Lit pivot() const { return pivot_; }
        Proof *proof() const { return proof_; }

    private:
        Lit pivot_;
        Proof *proof_;
    };
#pragma pack(pop)
    explicit BooleanResolutionChain(Proof *first) : first_(first) {}
    ~BooleanResolutionChain() override;
    void add_step(Lit pivot, Proof *p) { steps_.push_back({pivot, p}); }
    // gives back the room that growing the steps left over, once the chain
    // is complete
    void shrink() { steps_.shrink_to_fit(); }
    Proof *first() const { return first_; }
    const std::vector<Step> &steps() const { return steps_; }
    // Gives up the chain's antecedents (and the room of its steps): a walk
    // that holds the only references to a proof can free it node by node,
    // each node once the last chain that uses it has been read.
    void release_antecedents();

private:
    Proof *first_;
    std::vector<Step> steps_;
};

class TheoryLemma : public Proof {
public:
    TheoryLemma(Clause *c, Proof *p) : clause_(c), proof_(p) {}
    ~TheoryLemma() override;
    Clause *clause() const { return clause_; }
    Proof *proof() const { return proof_; }

private:
    Clause *clause_;
    Proof *proof_;
};

class TheoryProof : public Proof {
public:
    TheoryProof(TheorySolver *s, Proof *p) : solver_(s), proof_(p) {}
    ~TheoryProof() override;
    TheorySolver *solver() const { return solver_; }
    Proof *proof() const { return proof_; }

private:
    TheorySolver *solver_;
    Proof *proof_;
};

} // namespace proof
} // namespace dpll

namespace proof {
// Clauses that entered through the lemma channel without a theory proof.
class AllSatNewClause : public dpll::proof::ClauseHyp {
public:
    using ClauseHyp::ClauseHyp;
};

// Writes a proof tree: one blank of indentation per depth, "@" and a running
// number at the first visit, "#" and the number when a node is met again.
// term_text gives the text of a variable's term (empty: no term).
void print_proof(std::ostream &os, const Proof *p,
                 std::string (*term_text)(const void *ctx, int var) = nullptr,
                 const void *ctx = nullptr);
} // namespace proof

} // namespace drev
