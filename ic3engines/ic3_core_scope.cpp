// Decision scopes of the main solver (see ic3_core_scope.h).
#include "ic3engines/ic3_core_scope.h"

#include "ic3engines/cnf_manager.h"
#include "ic3engines/ic3_solver.h"
#include "ic3engines/model_manager.h"

namespace drev::ic3 {

namespace {

// The operands u, v when l is (u <-> v) as aig_iff builds it.
bool iff_operands(AigLiteral l, AigLiteral &u, AigLiteral &v)
{
    return aig_is_negated(l) && aig_exclusive_or_operands(aig_node(l), u, v);
}

// Walks the cone with an explicit stack and visits each shared node once. Signs are dropped by
// aig_node, since a negated next-state variable counts just as much as a plain one.
bool reads_next_var(ModelManager &m, AigLiteral root)
{
    HashSet<const AigNode *> seen;
    std::vector<AigLiteral> stack{root};
    while (!stack.empty()) {
        const AigNode *n = aig_node(stack.back());
        stack.pop_back();
        if (!seen.insert(n).second) continue;
        if (n->is_input()) {
            if (m.is_next_var(aig_literal(n))) return true;
        } else if (!n->is_constant()) {
            stack.push_back(n->child0);
            stack.push_back(n->child1);
        }
    }
    return false;
}

int var_of(int lit)
{
    return lit < 0 ? -lit : lit;
}

} // namespace

// Splits trans into conjuncts by descending through positive AND nodes; a negated node is never
// split and must match one of the two accepted shapes. On a false return, `defs` may already hold
// entries from conjuncts handled earlier.
bool functional_definitions(ModelManager &m, HashMap<const AigNode *, AigLiteral> *defs)
{
    if (!m.is_boolean()) return false;
    HashSet<AigLiteral> defined;
    std::vector<AigLiteral> stack{m.get_trans()};
    // Keyed by literal, not node, so v' and NOT v' are both examined. If both are conjuncts, the
    // second finds v' already in `defined` and the answer is false.
    HashSet<AigLiteral> seen;
    while (!stack.empty()) {
        AigLiteral l = stack.back();
        stack.pop_back();
        if (!seen.insert(l).second) continue;
        const AigNode *n = aig_node(l);
        if (l == m.aig().true_literal()) continue;
        if (!aig_is_negated(l) && !n->is_leaf()) {
            stack.push_back(n->child0);
            stack.push_back(n->child1);
            continue;
        }
        AigLiteral var = 0, u = 0, v = 0, f = 0;
        if (n->is_input() && m.is_next_var(aig_positive(l))) {
            // v' alone (or NOT v'): the constant function.
            var = aig_positive(l);
            f = aig_is_negated(l) ? aig_not(m.aig().true_literal()) : m.aig().true_literal();
        } else if (iff_operands(l, u, v)) {
            // The defined variable may stand on either side. The other side must not read
            // next-state variables, so (a' <-> b') is refused both ways round. A negated side
            // moves its sign to the function: (NOT v' <-> g) is stored as v' with NOT g.
            for (auto [x, g] : {std::pair{u, v}, std::pair{v, u}}) {
                if (m.is_next_var(aig_positive(x)) && !reads_next_var(m, g)) {
                    var = aig_positive(x);
                    f = aig_is_negated(x) ? aig_not(g) : g;
                    break;
                }
            }
        }
        // A `var` still 0 means the conjunct matched no shape.
        if (!var || !defined.insert(var).second) return false;
        if (defs) (*defs)[aig_node(var)] = f;
    }
    return true;
}

DecisionScope::DecisionScope(ModelManager &model, CnfManager &cnf, IC3SatSolver &solver,
                             HashMap<const AigNode *, AigLiteral> defs)
    : model_(model), cnf_(cnf), solver_(solver), defs_(std::move(defs))
{
    for (AigLiteral v : model.state_vars()) {
        if (int l = cnf.lookup(v)) latch_vars_.push_back(var_of(l));
        if (int l = cnf.lookup(model.get_next(v))) next_vars_.push_back(var_of(l));
    }
    for (AigLiteral v : model.inputs()) {
        if (int l = cnf.lookup(v)) input_vars_.push_back(var_of(l));
    }
    for (const auto *vars : {&latch_vars_, &input_vars_, &next_vars_}) {
        for (int v : *vars) solver.set_decision_var(v, false);
    }
}

// Results are cached per node, so a literal and its negation share one entry. A next state without
// a definition caches an empty support.
const DecisionScope::Support &DecisionScope::support(AigLiteral next)
{
    const AigNode *key = aig_node(next);
    auto it = supports_.find(key);
    if (it != supports_.end()) return it->second;
    Support &s = supports_[key];
    auto def = defs_.find(key);
    if (def == defs_.end()) {
        // Not defined by trans: the next state is free, and so is its cone.
        return s;
    }
    s.roots.push_back(def->second);
    seen_.clear();
    stack_.assign(1, def->second);
    while (!stack_.empty()) {
        const AigNode *n = aig_node(stack_.back());
        stack_.pop_back();
        if (n->is_constant() || !seen_.insert(n).second) continue;
        if (!n->is_input()) {
            stack_.push_back(n->child0);
            stack_.push_back(n->child1);
            continue;
        }
        AigLiteral leaf = aig_literal(n);
        // A lookup of 0 stays 0 through var_of and marks a leaf without a solver variable, which
        // is left out.
        int v = var_of(cnf_.lookup(leaf));
        if (!v) continue;
        if (model_.is_state_var(leaf)) {
            s.latches.push_back(v);
        } else {
            s.inputs.push_back(v);
        }
    }
    return s;
}

// A mark equal to epoch_ means the variable is already in open_, so it is listed once however many
// cones reach it. Growth leaves spare room: variable 100 with 40 marks resizes to 100 + 1 + 20 =
// 121.
void DecisionScope::decide(int var)
{
    if (size_t(var) >= marks_.size()) marks_.resize(size_t(var) + 1 + marks_.size() / 2, 0);
    if (marks_[size_t(var)] == epoch_) return;
    marks_[size_t(var)] = epoch_;
    solver_.set_decision_var(var, true);
    open_.push_back(var);
}

void DecisionScope::open(QueryScope scope, const Cube *next, const Cube *cube)
{
    // Raising the epoch invalidates all old marks without touching them. On wrap-around to 0 the
    // marks are wiped and counting restarts at 1, because 0 is the value of a fresh mark.
    if (++epoch_ == 0) {
        std::fill(marks_.begin(), marks_.end(), 0);
        epoch_ = 1;
    }
    // This only forgets the list and switches nothing off, so a previous scope has to be closed
    // first or its variables stay decision variables.
    open_.clear();
    roots_.clear();
    scope_ = scope;
    if (scope == QueryScope::all || scope == QueryScope::states || scope == QueryScope::transition) {
        for (int v : latch_vars_) decide(v);
    }
    if (scope == QueryScope::all) {
        for (int v : input_vars_) decide(v);
    }
    if ((scope == QueryScope::transition || scope == QueryScope::cone) && next) {
        for (AigLiteral x : *next) {
            const Support &s = support(x);
            // The transition scope has opened every latch above, so only the cone scope takes
            // latches from the support.
            if (scope == QueryScope::cone) {
                for (int v : s.latches) decide(v);
            }
            for (int v : s.inputs) decide(v);
            roots_.insert(roots_.end(), s.roots.begin(), s.roots.end());
        }
    }
    if (scope == QueryScope::cone && cube) {
        for (AigLiteral x : *cube) {
            if (int l = cnf_.lookup(x)) decide(var_of(l));
        }
    }
}

// Belongs between open and close: the transition and cone scopes use the roots that open
// collected, and the gates join the same open_ list, so close retires them too.
void DecisionScope::add_gates()
{
    if (scope_ == QueryScope::all || scope_ == QueryScope::states) {
        // No cone to go by: the gates of init, trans and every property.
        roots_.assign(1, model_.get_init());
        if (scope_ == QueryScope::all) roots_.push_back(model_.get_trans());
        for (const auto &p : model_.properties()) roots_.push_back(p.formula);
    }
    seen_.clear();
    stack_ = roots_;
    while (!stack_.empty()) {
        const AigNode *n = aig_node(stack_.back());
        stack_.pop_back();
        if (n->is_leaf() || !seen_.insert(n).second) continue;
        // A gate without a solver literal is not decided, but the walk still goes on to its
        // children.
        if (int l = cnf_.lookup(aig_literal(n))) decide(var_of(l));
        stack_.push_back(n->child0);
        stack_.push_back(n->child1);
    }
}

// Calling it again is harmless, as the list is then empty.
void DecisionScope::close()
{
    for (int v : open_) solver_.set_decision_var(v, false);
    open_.clear();
}

} // namespace drev::ic3
