// Makes a refutation smaller before its consumers read it: the chains are
// copied into two-premise resolutions, every node learns the literals that
// are resolved away on every path from it to the root (its safe literals),
// a resolution whose pivot literal is already safe is replaced by the
// premise holding that literal, and, when anything was cut, a proof of
// single-step chains over the original leaves is rebuilt from what remains.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "smt/dpll/proof.h"
#include "smt/proof/literal_set.h"

namespace drev {
namespace proof {

class ProofSimplifier {
public:
    // A resolution of two premises: left holds the negative literal
    // (pivot + 1), right the positive pivot. The simplifier holds the
    // references on the children; a cut child is null.
    class BinRes : public Proof {
    public:
        BinRes(uint32_t pivot, Proof *left, Proof *right);
        uint32_t pivot;
        Proof *left, *right;
        int32_t parents = 0;
    };

    ProofSimplifier() = default;
    ProofSimplifier(const ProofSimplifier &) = delete;
    ProofSimplifier &operator=(const ProofSimplifier &) = delete;
    ~ProofSimplifier();

    // A proof of the same clause as root, with one reference for the caller;
    // root itself when nothing could be cut.
    Proof *simplify(Proof *root);

private:
    using Lits = LiteralSet;
    BinRes *make_binres_proof(Proof *root);
    bool recycle_pivots(BinRes *root);
    Proof *rebuild(BinRes *root);
    void reset();
    void drop_edge(Proof *&child, std::vector<BinRes *> &touched);
    // n's clause from its premises: the kept side's set, or (both) their
    // union without the pivot's variable; a premise's set is taken over
    // when n is its only parent
    void compute_clause(BinRes *n, Proof *kept);

    std::vector<BinRes *> made_;
    std::unordered_map<const Proof *, Lits> sets_;
    bool changed_ = false;
};

} // namespace proof
} // namespace drev
