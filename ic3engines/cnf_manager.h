// Clause form of model literals in one incremental IC3 solver. Each AIG node
// gets solver variables once, the first time a formula containing it is
// encoded; later requests reuse them. Plain mode: one variable per node,
// clauses from cut-based clausification. Dual-rail mode: two consecutive
// variables per node (first: the node is 1, second: it is 0; both false
// leaves it open), clauses from AND trees, each as two monotone clauses;
// the engines lift models with a dual-rail solver.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/ic3_types.h"
#include "smt/utils/hash_table.h"

namespace drev::ic3 {

class ModelManager;
class IC3SatSolver;
class IC3SmtSolver;

class CnfManager {
public:
    CnfManager(ModelManager &model, IC3SatSolver *solver, bool dual_rail);
    virtual ~CnfManager();
    CnfManager(const CnfManager &) = delete;
    CnfManager &operator=(const CnfManager &) = delete;

    // The solver literal of the literal, encoding its cone when the node is
    // not yet mapped.
    virtual int encode(AigLiteral l);
    // No clauses: the literal of a mapped node (dual rail: the first rail,
    // or the second for a complemented literal); 0 when not mapped.
    int lookup(AigLiteral l) const
    {
        auto it = node_map_.find(aig_node(l));
        if (it == node_map_.end()) return 0;
        int v = it->second;
        if (!aig_is_negated(l)) return v;
        return dual_rail_ ? v + 1 : -v;
    }
    // Unmaps the node (its clauses stay); a later encode makes new variables.
    void forget(AigLiteral l) { node_map_.erase(aig_node(l)); }
    bool dual_rail() const { return dual_rail_; }
    // Plain mode branches on the inputs of the circuit only (gates follow by
    // propagation) until this is called; from then on on every variable.
    void branch_on_gates();
    bool branches_on_gates() const { return gate_decisions_ || dual_rail_; }
    IC3SatSolver *solver() const { return solver_; }

protected:
    // The literal an unmapped AIG input of a plain-mode cone gets before the
    // walk; 0 leaves it to the walk (a fresh variable).
    virtual bool maps_leaves() const { return false; }
    virtual int leaf_literal(const AigNode *) { return 0; }

    bool is_mapped(const AigNode *n) const { return node_map_.find(n) != node_map_.end(); }
    void map_leaves(AigLiteral root);

    ModelManager &model_;
    AigManager &aig_;
    IC3SatSolver *solver_;
    bool dual_rail_;
    HashMap<const AigNode *, int> node_map_;
    std::vector<AigLiteral> stack_;
    HashSet<const AigNode *> seen_;
    std::vector<const AigNode *> new_nodes_;
    std::vector<int> gates_; // the variables taken out of the branching
    bool gate_decisions_ = false;
    struct Walk; // the walks' reusable tables
    std::unique_ptr<Walk> walk_;
};

// For solvers with a theory part: a leaf node that stands for a theory atom
// or a Boolean variable maps to the solver's own literal of that term.
class SmtCnfManager : public CnfManager {
public:
    SmtCnfManager(ModelManager &model, IC3SmtSolver *solver);

protected:
    bool maps_leaves() const override { return true; }
    int leaf_literal(const AigNode *n) override;

private:
    IC3SmtSolver *smt_;
};

} // namespace drev::ic3
