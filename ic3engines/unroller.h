// Copies of and-inverter-graph formulas of a transition system at time
// steps 0, 1, 2, ..., and back. A copy of a variable at a step is a fresh
// input of the model's own graph; a next-state variable at step k is its
// current-state variable at step k + 1.
#pragma once

#include <cstdint>
#include <vector>

#include "smt/aig/aig_manager.h"
#include "smt/utils/hash_table.h"

namespace drev::ic3 {

class ModelManager;

class Unroller {
public:
    explicit Unroller(ModelManager *model) : model_(model) {}
    virtual ~Unroller() {}
    Unroller(const Unroller &) = delete;
    Unroller &operator=(const Unroller &) = delete;

    AigLiteral at_time(AigLiteral l, std::int32_t step);
    AigLiteral untime(AigLiteral l);

protected:
    virtual AigLiteral var_at_time(const AigNode *leaf, std::int32_t step);
    virtual AigLiteral untime_leaf(const AigNode *leaf) { return aig_literal(leaf); }

    ModelManager *model_;

private:
    AigLiteral cached(const AigNode *n, std::int32_t step) const;
    void store(const AigNode *n, std::int32_t step, AigLiteral copy);

    HashMap<const AigNode *, std::vector<AigLiteral>> cache_;
    HashMap<const AigNode *, AigLiteral> origin_;
    std::vector<const AigNode *> stack_;
};

} // namespace drev::ic3
