#include "ic3engines/cnf_manager.h"

#include "ic3engines/ic3_solver.h"
#include "ic3engines/model_manager.h"
#include "smt/bv/aig_cnf.h"
#include "smt/bv/clause_sink.h"

namespace drev::ic3 {

namespace {

// Plain mode: the walks' clauses go to the solver as they are.
class PlainSink : public bv::ClauseSink {
public:
    explicit PlainSink(IC3SatSolver *s) : s_(s) {}
    int new_variable() override { return s_->new_var(); }
    bool get_term_variable(const Term *, int &) override { return false; }
    void add_clause() override
    {
        s_->add_clause(clause);
        clause.clear();
    }

private:
    IC3SatSolver *s_;
};

// Dual-rail mode: a node has rails v (it is 1) and v + 1 (it is 0), never
// both. A clause of the AND-tree walk starts with the literal of the node it
// defines, followed by leaf literals; it becomes a justification clause
// (the output's value needs the leaves') and a propagation clause (the
// leaves' values give the output's). Both are monotone in the rails, so a
// model may leave nodes open: that is what lifting reads.
class DualRailSink : public bv::ClauseSink {
public:
    explicit DualRailSink(IC3SatSolver *s) : s_(s) {}
    int new_variable() override
    {
        int v = s_->new_var();
        int w = s_->new_var();
        s_->add_clause(-v, -w);
        return v;
    }
    bool get_term_variable(const Term *, int &) override { return false; }
    void add_clause() override
    {
        auto one = [](int l) { return l > 0 ? l : -l + 1; };
        auto zero = [](int l) { return l > 0 ? l + 1 : -l; };
        out_.clear();
        out_.push_back(-zero(clause[0]));
        for (size_t i = 1; i < clause.size(); ++i) out_.push_back(one(clause[i]));
        s_->add_clause(out_);
        out_.clear();
        out_.push_back(one(clause[0]));
        for (size_t i = 1; i < clause.size(); ++i) out_.push_back(-zero(clause[i]));
        s_->add_clause(out_);
        clause.clear();
    }

private:
    IC3SatSolver *s_;
    std::vector<int> out_;
};

} // namespace

struct CnfManager::Walk {
    bv::CnfScratch scratch;
};

CnfManager::CnfManager(ModelManager &model, IC3SatSolver *solver, bool dual_rail)
    : model_(model), aig_(model.aig()), solver_(solver), dual_rail_(dual_rail), walk_(std::make_unique<Walk>())
{
    int v = solver_->new_var();
    node_map_[aig_node(aig_.true_literal())] = v;
    solver_->add_clause(v);
    if (dual_rail_) solver_->new_var(); // the constant's second rail, unconstrained
}

CnfManager::~CnfManager() = default;

int CnfManager::encode(AigLiteral l)
{
    if (int r = lookup(l)) return r;
    bv::CnfContext ctx{model_.term_manager(), nullptr, &node_map_, nullptr, 0, nullptr, 0, &walk_->scratch};
    if (dual_rail_) {
        DualRailSink sink(solver_);
        ctx.sink = &sink;
        bv::tseitin_cnf(aig_, l, ctx);
    } else {
        map_leaves(l);
        PlainSink sink(solver_);
        ctx.sink = &sink;
        new_nodes_.clear();
        ctx.scope = &new_nodes_;
        bv::cut_cnf(aig_, l, ctx);
        // The clauses of a gate define it from its cut's leaves in both
        // directions, so once the inputs have values propagation gives the
        // gate its own: the search need not branch on it. Branching only on
        // inputs keeps the many small queries of IC3 from deciding (and
        // re-deciding after every backtrack) the whole circuit; a query that
        // is hard as a circuit problem needs the gates, and then
        // branch_on_gates gives them back for good.
        if (!gate_decisions_) {
            for (const AigNode *n : new_nodes_) {
                if (n->is_input() || n->is_constant()) continue;
                int v = node_map_.find(n)->second;
                v = v < 0 ? -v : v;
                solver_->set_decision_var(v, false);
                gates_.push_back(v);
            }
        }
    }
    return lookup(l);
}

void CnfManager::branch_on_gates()
{
    if (gate_decisions_) return;
    gate_decisions_ = true;
    for (int v : gates_) solver_->set_decision_var(v, true);
    gates_.clear();
    gates_.shrink_to_fit();
}

void CnfManager::map_leaves(AigLiteral root)
{
    // Only managers whose leaves are solver atoms need the walk.
    if (!maps_leaves()) return;
    stack_.assign(1, root);
    seen_.clear();
    while (!stack_.empty()) {
        const AigNode *n = aig_node(stack_.back());
        stack_.pop_back();
        if (is_mapped(n) || !seen_.insert(n).second) continue;
        if (n->is_input()) {
            if (int lit = leaf_literal(n)) node_map_[n] = lit;
            continue;
        }
        if (n->is_constant()) continue;
        stack_.push_back(n->child0);
        stack_.push_back(n->child1);
    }
}

SmtCnfManager::SmtCnfManager(ModelManager &model, IC3SmtSolver *solver) : CnfManager(model, solver, false), smt_(solver)
{
}

int SmtCnfManager::leaf_literal(const AigNode *n)
{
    const Term *t = model_.to_term(aig_literal(n));
    if (!t) return 0;
    TermManager *tm = model_.term_manager();
    if (t->get_type() != tm->get_bool_type()) return 0;
    switch (tm->symbol_tag(t->get_symbol())) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
        return 0;
    default:
        return smt_->lit_of_term(t, true);
    }
}

} // namespace drev::ic3
