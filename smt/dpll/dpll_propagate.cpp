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
        int start = trail_lim_[size_t(target)];
        int deepest_start = trail_lim_.back();
        int mode = cfg_.branching_cache_phase;
        lbool init = cfg_.branching_initial_phase == 1 ? l_True : l_False;
        for (int c = int(trail_.size()) - 1; c >= start; --c) {
            Lit p = trail_[size_t(c)];
            int v = var(p);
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
        qhead_ = size_t(start);
        trail_lim_.resize(size_t(target));
        if (theory_head_ > trail_.size()) theory_head_ = trail_.size();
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
    while (qhead_ < trail_.size()) {
        Lit p = trail_[qhead_++];
        ++props;
        std::vector<Watcher> &ws = watches_[p];
        Watcher *i = ws.data(), *j = ws.data(), *end = ws.data() + ws.size();
        Lit false_lit = neg(p);
        while (i != end) {
            Lit blocker = i->blocker;
            lbool bv = value(blocker);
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
            if (first != blocker && value(first) == l_True) {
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
                if (value(lits[k]) != l_False) {
                    lits[1] = lits[k];
                    lits[k] = false_lit;
                    watches_[neg(lits[1])].push_back({first, cref});
                    moved = true;
                    break;
                }
            }
            if (moved) continue;
            j->blocker = first;
            j->cref = cref;
            ++j;
            if (value(first) == l_False) {
                c->retain();
                confl = c;
                qhead_ = trail_.size();
                while (i != end) *j++ = *i++;
            } else {
                enqueue(first, c);
            }
        }
        ws.resize(size_t(j - ws.data()));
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
