// Assignment, backtracking and unit propagation over the watch lists.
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

// ---------------------------------------------------------------- assignment

void DpllSolver::enqueue(Lit p, Clause *from)
{
    int v = var(p);
    if (prep_ && prep_->is_eliminated(v) && !prep_->window_open()) return;
    assigns_[v] = lbool(p & 1);
    level_[v] = decision_level();
    reason_[v] = from;
    trail_index_[v] = int(trail_.size());
    trail_.push_back(p);
}

void DpllSolver::enqueue_lowered(Lit p, Clause *from, int level)
{
    enqueue(p, from);
    level_[var(p)] = level;
    ++lowered_;
}

void DpllSolver::new_decision_level()
{
    if (theory_) theory_->new_decision_level();
    theory_head_saved_.push_back(theory_head_);
    trail_lim_.push_back(int(trail_.size()));
}

void DpllSolver::backtrack_to_level(int target)
{
    if (target < 0) target = 0;
    backtrack_theory(target);
    if (target < decision_level()) {
        if (!late_units_.empty()) requeue_late_units(target);
        int start = trail_lim_[size_t(target)];
        int deepest_start = trail_lim_.back();
        int mode = cfg_.branching_cache_phase;
        lbool init = cfg_.branching_initial_phase == 1 ? l_True : l_False;
        kept_buf_.clear();
        for (int c = int(trail_.size()) - 1; c >= start; --c) {
            Lit p = trail_[size_t(c)];
            int v = var(p);
            if (lowered_ && level_[v] <= target) {
                kept_buf_.push_back(p);
                continue;
            }
            if (mode == 2 || (mode == 1 && c > deepest_start)) {
                phase_[v] = phase_[v] == 4 ? init : assigns_[v];
            }
            assigns_[v] = l_Undef;
            trail_index_[v] = -1;
            reason_[v] = nullptr;
            if (decision_[v] && !heap_.contains(v) && !(prep_ && prep_->is_eliminated(v)))
                heap_.insert(v);
        }
        trail_.resize(size_t(start));
        order_trail_floor_ = std::min(order_trail_floor_, trail_.size());
        qhead_ = size_t(start);
        trail_lim_.resize(size_t(target));
        if (theory_head_ > trail_.size()) theory_head_ = trail_.size();
        // Literals asserted below the levels they sat above stay, in their
        // order, at the top of the trail: propagation visits their watches
        // again (a clause they made unit may have lost its implied literal
        // in this backtrack) and the theories, which undid them with the
        // levels above, are told them again.
        for (auto it = kept_buf_.rbegin(); it != kept_buf_.rend(); ++it) {
            trail_index_[var(*it)] = int(trail_.size());
            trail_.push_back(*it);
        }
        if (target == 0) lowered_ = 0;
    }
    requeue_postponed();
}

void DpllSolver::backtrack_theory(int target)
{
    // the saved heads go with their levels also without a theory manager:
    // one is pushed per decision level, and the pure SAT search would
    // otherwise keep one per decision ever made
    if (int(theory_head_saved_.size()) > target) {
        theory_head_ = theory_head_saved_[size_t(target)];
        theory_head_saved_.resize(size_t(target));
    }
    if (theory_) theory_->backtrack(target);
}

// A clause that arrives during the search may be unit under the trail (it is
// settled in place or handed over as a theory lemma, and its literal implied
// at the level the search stands at) or already satisfied by one literal
// assigned above the level where all its other literals were false. Either
// way its watches sit on that literal and the latest false one, and a
// backtrack to a level between the two undoes the literal but none of the
// false ones: no watch is visited again, propagation never implies the
// literal anew, and the clause stays unit under the trail. A variable the
// search decides gets over it (deciding it against the clause visits the
// watch and finds the conflict), but a variable left out of the branching
// (the eager bit-vector solver's equality variables) keeps no value, the
// search ends with every decision variable assigned and the clause
// unsatisfied, and the answer is a wrong sat. Such clauses are noted here
// for variables left out of the branching only (handing every clause back
// cost more than twice the time on arrays with arithmetic), and a backtrack that undoes the literal while the false ones stay hands the
// clause back to the pending list: it is settled at the new level (implied
// again, or analysed if a literal assigned since made it false) before the
// next propagation.
void DpllSolver::note_late_unit(Clause *c)
{
    if (c->size() < 2) return;
    uint32_t true_at = c->size();
    int false_level = 0;
    for (uint32_t k = 0; k < c->size(); ++k) {
        const Lit q = (*c)[k];
        const lbool x = value(q);
        if (x == l_False) {
            false_level = std::max(false_level, level_[var(q)]);
        } else if (x == l_True && true_at == c->size()) {
            true_at = k;
        } else {
            return; // unassigned, or a second true literal
        }
    }
    if (true_at == c->size()) return;
    const int v = var((*c)[true_at]);
    if (decision_[v] || level_[v] <= false_level) return;
    c->retain();
    late_units_.push_back({v, c});
}

void DpllSolver::requeue_late_units(int target)
{
    size_t j = 0;
    for (const LateUnit &e : late_units_) {
        Clause *c = e.clause;
        const int v = e.var;
        // a clause the preprocessor set aside or deleted is not handed back
        const bool live = v < num_vars() && !is_undef(assigns_[v]) && (!c->extended() || c->pp_state() == 0);
        if (live && level_[v] <= target) {
            late_units_[j++] = e;
            continue;
        }
        if (live) {
            bool unit = true;
            int false_level = 0;
            for (uint32_t k = 0; k < c->size() && unit; ++k) {
                const Lit q = (*c)[k];
                if (var(q) == v) continue;
                unit = value(q) == l_False;
                false_level = std::max(false_level, level_[var(q)]);
            }
            if (unit && false_level <= target) pending_.push_back(c);
        }
        Clause::release(c);
    }
    late_units_.resize(j);
}

void DpllSolver::forget_late_unit(Clause *c)
{
    size_t j = 0;
    for (const LateUnit &e : late_units_) {
        if (e.clause == c) {
            Clause::release(c);
            continue;
        }
        late_units_[j++] = e;
    }
    late_units_.resize(j);
}

void DpllSolver::requeue_postponed()
{
    for (int v : postponed_)
        if (decision_[v] && !heap_.contains(v)) heap_.insert(v);
    postponed_.clear();
}

Clause *DpllSolver::propagate()
{
    Clause *confl = nullptr;
    assign_implied_literals();
    uint64_t props = 0, visits = 0, bins = 0;
    const bool agile = cfg_.restart_strategy == 2;
    size_t start_trail = qhead_;
    // Neither array is resized while propagating; held in locals, their
    // addresses are not read again after every store (a store of a truth
    // value may alias anything, so the compiler would reload them).
    const lbool *const vals = assigns_.data();
    WatchList *const wl = watches_.data();
    const auto val = [vals](Lit q) { return lbool(vals[var(q)] ^ lbool(q & 1)); };
    while (qhead_ < trail_.size()) {
        Lit p = trail_[qhead_++];
        ++props;
        WatchList &ws = wl[p];
        Watcher *i = ws.data(), *j = ws.data(), *end = ws.data() + ws.size();
        Lit false_lit = neg(p);
        while (i != end) {
            Lit blocker = i->blocker;
            lbool bv = val(blocker);
            if (bv == l_True) {
                *j++ = *i++;
                continue;
            }
            // the clause of a later watcher is likely visited as well: ask
            // for its memory while this one is handled
            if (end - i > 2) __builtin_prefetch(i[2].clause());
            if (i->binary()) {
                ++bins;
                ++visits;
                Clause *c = i->clause();
                *j++ = *i++;
                if (bv == l_False) {
                    Clause &cl = *c;
                    if (cl[1] != false_lit) std::swap(cl[0], cl[1]);
                    c->retain();
                    confl = c;
                    qhead_ = trail_.size();
                    while (i != end) *j++ = *i++;
                } else {
                    enqueue(blocker, c);
                }
                continue;
            }
            Clause *c = i->clause();
            Clause &cl = *c;
            if (cl[0] == false_lit) {
                cl[0] = cl[1];
                cl[1] = false_lit;
            }
            Lit first = cl[0];
            if (first != blocker && val(first) == l_True) {
                j->blocker = first;
                j->cref = i->cref;
                ++j;
                ++i;
                continue;
            }
            ++visits;
            CRef cref = i->cref;
            ++i;
            uint32_t n = cl.size();
            Lit *lits = cl.lits();
            bool moved = false;
            for (uint32_t k = 2; k < n; ++k) {
                if (val(lits[k]) != l_False) {
                    lits[1] = lits[k];
                    lits[k] = false_lit;
                    add_watcher(wl[neg(lits[1])], {first, cref});
                    moved = true;
                    break;
                }
            }
            if (moved) continue;
            j->blocker = first;
            j->cref = cref;
            ++j;
            if (val(first) == l_False) {
                c->retain();
                confl = c;
                qhead_ = trail_.size();
                while (i != end) *j++ = *i++;
            } else {
                enqueue(first, c);
            }
        }
        ws.shrink_to(size_t(j - ws.data()));
        ws.trim();
    }
    if (agile)
        for (size_t k = start_trail + 1; k < trail_.size(); ++k) update_agility(trail_[k]);
    stats_.propagations += props;
    stats_.watched_visits += visits;
    stats_.binary_visits += bins;
    call_props_ += props;
    simp_budget_ -= int64_t(props);
    return confl;
}

void DpllSolver::update_agility(Lit p)
{
    int v = var(p);
    lbool pc = phase_[v];
    if (pc & 2) return;
    agility_ *= cfg_.agility_decay;
    if (lbool(p & 1) != pc) agility_ += 1 - cfg_.agility_decay;
}

} // namespace drev
