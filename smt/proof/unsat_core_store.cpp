/*
 * Ties registered clauses to the asserted formulas they came from and turns an unsatisfiable
 * answer into a list of formulas. assertions_ is the stack, with a null entry for each push, and a
 * registered clause goes to the formula on top. core() fills core_ on demand, from the proof's
 * clause leaves or through the extractor, and core_valid_ guards that cache until a pop or a new
 * search clears it. A formula false by itself overrides this: its one-element core outlives
 * forget_core() and goes when its entry is popped.
 */
#include "smt/proof/unsat_core_store.h"

#include <algorithm>
#include <unordered_map>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/proof.h"
#include "smt/terms/term_manager.h"

namespace drev {

namespace proof {

HypClauseCollector::HypClauseCollector(Proof *p) : proof_(p)
{
    if (proof_) proof_->retain();
}

HypClauseCollector::~HypClauseCollector()
{
    for (auto it = clauses_.rbegin(); it != clauses_.rend(); ++it) Clause::release(*it);
    if (proof_) Proof::release(proof_);
}

// Depth first over the DAG, each node once; only input-clause leaves count.
const std::vector<Clause *> &HypClauseCollector::clauses()
{
    if (collected_) return clauses_;
    collected_ = true;
    std::unordered_set<const Proof *> seen;
    std::vector<const Proof *> stack;
    if (proof_) stack.push_back(proof_);
    while (!stack.empty()) {
        const Proof *p = stack.back();
        stack.pop_back();
        // A premise shared by several chains can be on the stack more than once; testing at the
        // pop keeps the node from being expanded twice.
        if (!p || !seen.insert(p).second) continue;
        if (auto *ch = dynamic_cast<const dpll::proof::BooleanResolutionChain *>(p)) {
            stack.push_back(ch->first());
            for (const auto &s : ch->steps()) stack.push_back(s.proof());
        } else if (auto *h = dynamic_cast<const dpll::proof::ClauseHyp *>(p)) {
            if (h->clause()) {
                h->clause()->retain();
                clauses_.push_back(h->clause());
            }
        }
    }
    return clauses_;
}

} // namespace proof

UnsatCoreStore::~UnsatCoreStore()
{
    // The map's keys carry the one reference taken at first registration; order_ and
    // formula_clauses_ repeat the pointers without owning them.
    for (auto &kv : clause_formula_) Clause::release(kv.first);
}

const Term *UnsatCoreStore::top_formula() const
{
    return assertions_.empty() ? nullptr : assertions_.back();
}

void UnsatCoreStore::add_formula(const Term *f)
{
    assertions_.push_back(f);
    if (!core_valid_ && f && dpll_ && dpll_->term_manager() &&
        f->get_symbol() == dpll_->term_manager()->get_false_symbol())
        mark_trivially_unsat();
}

void UnsatCoreStore::mark_trivially_unsat()
{
    if (false_index_ != -1) return;
    // Walks down past the null markers of push(): {a, null, false} gives index 2. With no formula
    // on the stack nothing is marked.
    for (int i = int(assertions_.size()) - 1; i >= 0; --i) {
        if (!assertions_[size_t(i)]) continue;
        false_index_ = i;
        core_.clear();
        core_.insert(assertions_[size_t(i)]);
        core_valid_ = true;
        return;
    }
}

Clause *UnsatCoreStore::add_clause(Clause *c)
{
    const Term *f = top_formula();
    auto it = clause_formula_.find(c);
    if (it == clause_formula_.end()) {
        // One reference however often the clause is registered, because pop() and the destructor
        // give back just one. Its place in order_ stays that of the first registration.
        c->retain();
        order_.push_back(c);
        clause_formula_.emplace(c, f);
    } else {
        // registered again: the later formula owns it
        if (it->second) {
            auto &old = formula_clauses_[it->second];
            old.erase(std::remove(old.begin(), old.end(), c), old.end());
        }
        it->second = f;
    }
    // A clause registered with no formula on top has a null owner: pop() does not reach it, and it
    // stays until the destructor unless a later registration gives it a formula.
    if (f) formula_clauses_[f].push_back(c);
    return c;
}

void UnsatCoreStore::push()
{
    assertions_.push_back(nullptr);
}

void UnsatCoreStore::forget_core()
{
    if (false_index_ != -1) return;
    core_valid_ = false;
    core_.clear();
}

void UnsatCoreStore::pop()
{
    if (false_index_ == -1) {
        core_valid_ = false;
        core_.clear();
    }
    while (!assertions_.empty()) {
        const Term *f = assertions_.back();
        const int position = int(assertions_.size()) - 1;
        assertions_.pop_back();
        if (!f) break;
        auto it = formula_clauses_.find(f);
        // a formula asserted twice keeps its registrations until its
        // last entry goes
        bool again = std::find(assertions_.begin(), assertions_.end(), f) != assertions_.end();
        if (it != formula_clauses_.end() && !again) {
            for (Clause *c : it->second) {
                // Both containers drop the pointer before release(), which may free the clause.
                clause_formula_.erase(c);
                order_.erase(std::remove(order_.begin(), order_.end(), c), order_.end());
                Clause::release(c);
            }
            formula_clauses_.erase(it);
        }
        // The trivial core lapses with the very entry it was found at, so a false formula below
        // this level stays the core.
        if (false_index_ == position) {
            core_valid_ = false;
            core_.clear();
            false_index_ = -1;
        }
    }
}

std::vector<Clause *> UnsatCoreStore::clauses() const
{
    return order_;
}

std::vector<const Term *> UnsatCoreStore::core()
{
    if (!core_valid_) {
        if (extractor_)
            compute_with_extractor();
        else
            compute_from_proof();
    }
    // assertion order, each formula once
    std::vector<const Term *> out;
    std::unordered_set<const Term *> put;
    // core_ has no order of its own, so the stack supplies it: {a, null, b, a} with core {b, a}
    // gives a, b.
    for (const Term *f : assertions_)
        if (f && core_.count(f) && put.insert(f).second) out.push_back(f);
    return out;
}

void UnsatCoreStore::compute_from_proof()
{
    proof::Proof *root = dpll_ ? dpll_->get_proof() : nullptr;
    if (!root) throw error("no unsatisfiability proof, impossible to compute unsat core");
    proof::HypClauseCollector collector(root);
    core_.clear();
    for (Clause *c : collector.clauses()) {
        auto it = clause_formula_.find(c);
        if (it != clause_formula_.end() && it->second) core_.insert(it->second);
    }
    core_valid_ = true;
}

bool UnsatCoreStore::clause_before(const Clause *a, const Clause *b)
{
    // Ids decide when they differ; two clauses with id 0 are ordered by size, then literal by
    // literal. Equal non-zero ids are ties, which the stable sort leaves in registration order.
    if (a->id() != b->id()) return a->id() < b->id();
    if (a->id() != 0) return false;
    if (a->size() != b->size()) return a->size() < b->size();
    for (uint32_t i = 0; i < a->size(); ++i)
        if ((*a)[i] != (*b)[i]) return (*a)[i] < (*b)[i];
    return false;
}

std::vector<int> UnsatCoreStore::clause_to_dimacs(const Clause *c, const std::unordered_set<int> &labels) const
{
    std::vector<int> out;
    for (uint32_t i = 0; i < c->size(); ++i) {
        dpll::Lit l = (*c)[i];
        int v = dpll::var(l);
        if (labels.count(v)) continue;
        // The shift by one is needed because 0 cannot carry a sign: a negative literal of variable
        // 4 becomes -5. A clause made up of label variables comes out empty.
        out.push_back(dpll::sign(l) ? -(v + 1) : v + 1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Lemma lifting: the formulas' clauses, numbered by formula in the order
// met, and the stored theory lemmas (group 0, never in the core) go to the
// outside extractor; the groups it answers name the core's formulas.
void UnsatCoreStore::compute_with_extractor()
{
    std::unordered_set<int> labels;
    if (dpll_)
        for (dpll::Lit b : dpll_->backtrack_points()) labels.insert(dpll::var(b));
    std::vector<Clause *> sorted = order_;
    std::stable_sort(sorted.begin(), sorted.end(), clause_before);
    std::vector<std::vector<int>> clauses;
    std::vector<int> groups;
    std::unordered_map<const Term *, int> group_of;
    // Slot 0 is taken by null, so the first formula gets number 1 and group 0 stays free for
    // lemmas and for clauses without an owner.
    std::vector<const Term *> formula_of{nullptr};
    for (Clause *c : sorted) {
        clauses.push_back(clause_to_dimacs(c, labels));
        const Term *f = clause_formula_[c];
        int g = 0;
        if (f) {
            auto [it, fresh] = group_of.emplace(f, int(formula_of.size()));
            if (fresh) formula_of.push_back(f);
            g = it->second;
        }
        groups.push_back(g);
    }
    if (dpll_)
        for (Clause *c : dpll_->tlemmas()) {
            clauses.push_back(clause_to_dimacs(c, labels));
            groups.push_back(0);
        }
    std::vector<int> result;
    if (!extractor_->extract(clauses, groups, result))
        throw error("failure in computing unsat core with external extractor");
    core_.clear();
    for (int g : result)
        if (g > 0 && size_t(g) < formula_of.size()) core_.insert(formula_of[size_t(g)]);
    core_valid_ = true;
}

} // namespace drev
