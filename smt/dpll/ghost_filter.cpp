#include "smt/dpll/ghost_filter.h"

#include <algorithm>

#include "smt/dpll/dpll_solver.h"

namespace drev::dpll {

ClauseGhostFilter::~ClauseGhostFilter()
{
    for (auto &kv : lits_) Clause::release(const_cast<Clause *>(kv.first));
}

void ClauseGhostFilter::register_clause(Clause *c)
{
    if (!c || lits_.count(c)) return;
    std::vector<Lit> ls(c->lits(), c->lits() + c->size());
    for (Lit p : ls) {
        if (size_t(p) >= occ_.size()) occ_.resize(size_t(p) + 2);
        auto &list = occ_[size_t(p)];
        if (list.empty() || list.back() != c) list.push_back(c);
    }
    c->retain();
    lits_.emplace(c, std::move(ls));
}

void ClauseGhostFilter::forget_clause(Clause *c)
{
    auto it = lits_.find(c);
    if (it == lits_.end()) return;
    for (Lit p : it->second) {
        auto &list = occ_[size_t(p)];
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    lits_.erase(it);
    Clause::release(c);
}

void ClauseGhostFilter::set_never_ghost(int v)
{
    if (size_t(v) >= never_ghost_.size()) never_ghost_.resize(size_t(v) + 1, 0);
    never_ghost_[size_t(v)] = 1;
}

bool ClauseGhostFilter::satisfied_without(const Clause *c, int v) const
{
    for (uint32_t k = 0; k < c->size(); ++k) {
        Lit q = (*c)[k];
        if (var(q) != v && var(q) < s_->num_vars() && s_->value(q) == l_True) return true;
    }
    return false;
}

bool ClauseGhostFilter::var_irrelevant(int v)
{
    if (size_t(v) < never_ghost_.size() && never_ghost_[size_t(v)]) return false;
    for (Lit p : {mk_lit(v, false), mk_lit(v, true)}) {
        if (size_t(p) >= occ_.size()) continue;
        for (const Clause *c : occ_[size_t(p)])
            if (c->size() == 0 || !satisfied_without(c, v)) return false;
    }
    return true;
}

bool ClauseGhostFilter::is_ghost_lit(Lit p) { return var_irrelevant(var(p)); }

bool ClauseGhostFilter::is_ghost_var(int v) { return var_irrelevant(v); }

const std::vector<Clause *> &ClauseGhostFilter::occurrences(Lit p)
{
    static const std::vector<Clause *> none;
    return size_t(p) < occ_.size() ? occ_[size_t(p)] : none;
}

} // namespace drev::dpll
