// Backtrack points: push, pop and removal of the clauses of a popped point.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

using namespace dpll;

// ---------------------------------------------------------------- push / pop

int DpllSolver::push()
{
    if (solved_since_push_) {
        backtrack_to_level(std::max(0, base_level() - 1));
        solved_since_push_ = false;
    }
    if (theory_) theory_->before_push();
    int v = new_var();
    bt_points_.push_back(mk_lit(v));
    if (prep_) prep_->set_frozen(v, true);
    bt_vars_.insert(v);
    bt_clause_ids_.push_back(next_clause_id_);
    decision_links_.push_back({-1, -1});
    open_point_levels(bt_points_.size() - 1);
    bt_tlemma_sizes_.push_back(tlemmas_.size());
    if (ghost_) ghost_->push();
    if (prep_) prep_->push();
    if (theory_) theory_->push();
    if (top_conflict_level_ < 0) {
        if (decision_level() > int(bt_points_.size()) - 1)
            backtrack_to_level(int(bt_points_.size()) - 1);
        new_decision_level();
        enqueue(mk_lit(v), nullptr);
    }
    return v;
}

// Opens the levels of the backtrack points from the current level's point up
// to the first `end`, each propagated and told to the theories before the
// next opens, after what is pending at the current level: what a point
// implies is implied at its own level. Opened together and propagated
// afterwards, a point's implications were made at the last level opened, and
// a backtrack to a level between the two undid them while it kept the point,
// whose watches are not visited again. A variable the search never decides
// (a gate of a bit-vector conversion) then kept no value, its definition
// stayed unit under a complete assignment, and the answer was a wrong sat.
// The theories are told each level before the next opens for the same reason
// (see settle_level_for_theories). A conflict at level 0 holds whatever the
// points; one under the first i of them records i as the top conflict level
// (and the clauses behind it are looked at again at the pop that ends it);
// either way the conflict is the refutation of the answer.
void DpllSolver::open_point_levels(size_t end)
{
    if (top_conflict_level_ >= 0 || decision_level() > int(end)) return;
    for (size_t i = size_t(decision_level());; ++i) {
        Clause *c = propagate();
        if (!c) c = settle_level_for_theories();
        if (c) {
            // The refutation is recorded under the points as well: the
            // search answers from the top conflict level without looking
            // again, and an unsatisfiable answer without its proof left
            // proofs, cores and interpolants with nothing to read.
            final_conflict(c);
            if (decision_level() == 0) {
                top_conflict_level_ = 0;
            } else {
                top_conflict_level_ = decision_level();
                repropagate_at_pop_ = true;
            }
            Clause::release(c);
            return;
        }
        if (i >= end) return;
        Lit b = bt_points_[i];
        if (value(b) == l_False) {
            // false under level 0 and the points before it: the conflict
            // stays until this point is popped
            top_conflict_level_ = int(i) + 1;
            return;
        }
        new_decision_level();
        if (is_undef(value(b))) enqueue(b, nullptr);
    }
}

void DpllSolver::remove_clauses_containing(int x)
{
    log(4) << "removing clauses containing: " << x << "\n";
    int64_t d = -1;
    if (!bt_points_.empty() && var(bt_points_.back()) == x) d = int64_t(bt_clause_ids_.back());
    int removed = 0;
    auto process = [&](auto &list, bool is_clauses) {
        size_t start = 0;
        if (is_clauses && !prep_ && d >= 1) {
            for (size_t i = list.size(); i > 0; --i)
                if (list[i - 1]->id() < d) {
                    start = i;
                    break;
                }
        }
        size_t j = start;
        for (size_t i = start; i < list.size(); ++i) {
            Clause *c = list[i];
            bool has = false;
            if (c->id() >= d) {
                for (uint32_t k = 0; k < c->size(); ++k)
                    if (var((*c)[k]) == x) {
                        has = true;
                        break;
                    }
            }
            if (has) {
                if (reason_[x] == c) reason_[x] = nullptr;
                if (remove_clause(c, true)) {
                    ++removed;
                    continue;
                }
            }
            list[j++] = c;
        }
        list.resize(j);
    };
    process(clauses_, true);
    process(learnts_, false);
    process(units_, false);
    log(4) << "removed " << removed << ", clauses; clauses_ = " << clauses_.size()
           << ", learnts_ = " << learnts_.size() << "\n";
}

// Every activity zero and the heap as inserting each unassigned decision
// variable in index order leaves it: the groups in increasing index order.
// When the heap kept that layout since the last reset and nothing bypassed it,
// only the variables bumped since need their activity cleared and only those
// assigned since can be queued stale: the reset costs what changed.
void DpllSolver::reset_var_order()
{
    const size_t floor = std::min(order_trail_floor_, trail_.size());
    if (order_reset_valid_ && !prep_ && heap_.in_index_order()) {
        for (int u : order_bumped_)
            if (u < num_vars()) activity_[u] = 0.0;
        std::vector<int> assigned;
        assigned.reserve(trail_.size() - floor);
        for (size_t i = floor; i < trail_.size(); ++i) assigned.push_back(var(trail_[i]));
        heap_.remove_keeping_order(assigned);
    } else {
        std::fill(activity_.begin(), activity_.end(), 0.0);
        heap_.clear();
        for (int u = 0; u < num_vars(); ++u)
            if (decision_[u] && is_undef(assigns_[u]) && !(prep_ && prep_->is_eliminated(u)))
                heap_.insert(u);
    }
    order_bumped_.clear();
    order_trail_floor_ = trail_.size();
    order_reset_valid_ = true;
}

int DpllSolver::pop()
{
    Lit b = bt_points_.back();
    int v = var(b);
    int npoints = int(bt_points_.size());
    backtrack_to_level(npoints - 1);
    bool false_at_0 = false;
    std::vector<std::pair<Lit, Clause *>> taken;
    if (value(b) == l_False) {
        if (level_[v] > 0) {
            backtrack_to_level(level_[v] - 1);
        } else {
            backtrack_to_level(0);
            false_at_0 = true;
            // take the level-0 literals from ~b on off the trail, keeping their
            // reasons alive until they are re-examined
            int pos = trail_index_[v];
            for (size_t i = size_t(pos) + 1; i < trail_.size(); ++i) {
                Lit t = trail_[i];
                Clause *r = reason_[var(t)];
                if (r && r != placeholder_) r->retain();
                taken.push_back({t, r});
            }
            for (size_t i = size_t(pos); i < trail_.size(); ++i) {
                int u = var(trail_[i]);
                assigns_[u] = l_Undef;
                trail_index_[u] = -1;
                reason_[u] = nullptr;
                level_[u] = -1;
            }
            trail_.resize(size_t(pos));
            order_trail_floor_ = std::min(order_trail_floor_, trail_.size());
            qhead_ = trail_.size();
            if (theory_head_ > trail_.size()) theory_head_ = trail_.size();
        }
    }
    if (prep_) prep_->pop();
    remove_clauses_containing(v);
    while (num_vars() - 1 > v) {
        int u = num_vars() - 1;
        const Term *t = term_of_var(u);
        if (t && theory_) theory_->remove_atom(t, u);
        remove_last_var();
    }
    remove_last_var();
    if (false_at_0) invalidate_order_reset(); // unassigned above without the heap
    if (cfg_.pop_btpoint_reset_var_order) reset_var_order();
    if (prep_) prep_->compact_steps();
    if (!preferred_.empty() && *std::max_element(preferred_.begin(), preferred_.end()) >= num_vars())
        preferred_.erase(std::remove_if(preferred_.begin(), preferred_.end(),
                                        [&](int u) { return u >= num_vars(); }),
                         preferred_.end());
    if (false_at_0) {
        std::unordered_set<Clause *> alive(clauses_.begin(), clauses_.end());
        alive.insert(learnts_.begin(), learnts_.end());
        alive.insert(units_.begin(), units_.end());
        for (auto &[t, r] : taken) {
            int u = var(t);
            bool ok = false;
            if (u < num_vars() && is_undef(assigns_[u]) && r) {
                if (r == placeholder_ || r->size() == 1) {
                    ok = true;
                } else if (alive.count(r)) {
                    Clause &c = *r;
                    if (c.size() == 2 && c[0] != t) std::swap(c[0], c[1]);
                    ok = true;
                    for (uint32_t k = 0; k < c.size(); ++k)
                        if (c[k] != t && value(c[k]) != l_False) {
                            ok = false;
                            break;
                        }
                    if (ok && c[0] != t) {
                        // the implied literal goes first, as for every reason
                        detach_clause(r);
                        for (uint32_t k = 1; k < c.size(); ++k)
                            if (c[k] == t) std::swap(c[0], c[k]);
                        attach_clause(r);
                    }
                }
            }
            if (ok) enqueue(t, r == placeholder_ || alive.count(r) ? r : nullptr);
        }
        for (auto &[t, r] : taken)
            if (r && r != placeholder_) Clause::release(r);
    }
    if (cfg_.store_tlemmas) {
        size_t from = bt_tlemma_sizes_.back();
        size_t j = from;
        for (size_t i = from; i < tlemmas_.size(); ++i) {
            Clause *c = tlemmas_[i];
            bool has = false;
            for (uint32_t k = 0; k < c->size(); ++k)
                if ((*c)[k] == neg(b)) has = true;
            if (has)
                Clause::release(c);
            else
                tlemmas_[j++] = c;
        }
        tlemmas_.resize(j);
    }
    bt_vars_.erase(v);
    bt_points_.pop_back();
    bt_clause_ids_.pop_back();
    bt_tlemma_sizes_.pop_back();
    if (top_conflict_level_ > int(bt_points_.size())) top_conflict_level_ = -1;
    while (!decision_links_.empty()) {
        auto [nv, ex] = decision_links_.back();
        decision_links_.pop_back();
        if (nv < 0) break;
        if (ex < num_vars()) unlink_decision_var(nv, ex);
    }
    if (theory_) theory_->pop();
    if (repropagate_at_pop_ && top_conflict_level_ < 0) {
        repropagate_at_pop_ = false;
        backtrack_to_level(0);
        qhead_ = 0;
        open_point_levels(bt_points_.size());
        // one-literal clauses have no watches: the next search step asserts them
        for (Clause *c : clauses_)
            if (c->size() <= 1 && c->pp_state() == 0) pending_.push_back(c);
    }
    open_point_levels(bt_points_.size());
    if (ghost_) {
        // The filter's pop takes the clauses the level added out of its
        // index. Those still indexed are clauses the engine keeps (it tells
        // the filter of every clause it lets go, the popped point's ones
        // above): a lemma guarded by an older point, a resolvent of older
        // clauses, a clause brought back or shortened inside the level. They
        // are indexed again, or a ghost could be kept from the theories that
        // only such a clause needs, or branching skip the one variable that
        // would satisfy it.
        std::vector<Clause *> kept;
        ghost_->pop(&kept);
        for (Clause *c : kept) ghost_->add_clause(c);
    }
    solved_since_push_ = false;
    return v;
}

} // namespace drev
