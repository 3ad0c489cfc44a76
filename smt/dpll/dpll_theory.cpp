// The engine side of DPLL(T): telling the theory manager, theory conflicts,
// implied literals and theory lemmas.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/scratch_lease.h"

namespace drev {

using namespace dpll;

// ---------------------------------------------------------------- theory

void DpllSolver::tell_theory(bool partial)
{
    if (!theory_) return;
    for (; theory_head_ < trail_.size(); ++theory_head_) {
        Lit p = trail_[theory_head_];
        if (theory_->is_theory_var(var(p))) {
            theory_->tell(p);
            ++stats_.theory_assertions;
        }
    }
    if (partial)
        theory_->check_partial();
    else
        theory_->check_complete();
}

// A level below the base is told to the theories before the next one opens
// over it, or they learn its literals at the level above: every backtrack
// to that level (each pop) undoes them in the theories, and the next check
// asserts them all again. Over a base that grows by a bound per round, that
// made each push / check / pop round cost as much as all the bounds so far.
// The theories are checked as the search checks a level, and what they
// imply is assigned at this level and propagated, until the trail holds
// nothing new for them.
//
// Only while no variable was made after the first point still closed: a
// theory's conflict or explanation over an atom of a later level is guarded
// by the newest point older than that atom (it goes when that point is
// popped). That point is assigned later or not at all, so the conflict
// clause would not be false, or the explanation (made when the analysis
// asks for it) would name a literal assigned after the one it implies, and
// the analysis went round in a cycle. At a push the one point still closed
// is the new one, the newest variable; after a pop every point is open.
Clause *DpllSolver::settle_level_for_theories()
{
    const size_t open = size_t(decision_level());
    if (open < bt_points_.size() && var(bt_points_[open]) + 1 != num_vars()) return nullptr;
    while (theory_ && theory_head_ < trail_.size()) {
        tell_theory(true);
        if (!theory_->has_conflict()) take_implied_literals();
        // a literal they imply may be false on the trail: a conflict too
        if (theory_->has_conflict()) return theory_conflict_clause();
        if (Clause *c = propagate()) return c;
    }
    return nullptr;
}

namespace {
// index of the newest backtrack point whose variable is below max_var, or -1
int guard_point(const std::vector<Lit> &points, int max_var)
{
    for (int i = int(points.size()) - 1; i >= 0; --i)
        if (var(points[size_t(i)]) < max_var) return i;
    return -1;
}
} // namespace

Clause *DpllSolver::theory_conflict_clause()
{
    std::vector<Lit> lits;
    theory_->get_conflict(lits);
    if (!bt_points_.empty()) {
        int mx = -1;
        for (Lit p : lits) mx = std::max(mx, var(p));
        int g = guard_point(bt_points_, mx);
        if (g >= 0) lits.push_back(bt_points_[size_t(g)]);
    }
    sort_lits(lits);
    for (Lit &p : lits) p = neg(p);
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, lits, true, true);
    c->set_lbd(compute_lbd(lits.data(), lits.size()));
    // The caller gives up the reference the clause is made with once the
    // conflict is handled: a list that keeps the clause takes one of its own.
    if (lits.size() >= 2) {
        c->retain();
        learnts_.push_back(c);
        attach_clause(c);
        bump_clause(c);
    } else if (lits.size() == 1 && proof_logging_) {
        c->retain();
        units_.push_back(c);
    }
    if (cfg_.store_tlemmas) {
        c->retain();
        tlemmas_.push_back(c);
    }
    if (proof_logging_) {
        c->retain();
        record_proof(c, new dpll::proof::TheoryLemma(c, theory_->conflict_proof()));
    }
    ++stats_.theory_conflicts;
    return c;
}

bool DpllSolver::assign_implied_literals()
{
    if (!theory_) return false;
    if (decision_level() < base_level() + int(assumptions_.size())) return false;
    return take_implied_literals();
}

bool DpllSolver::take_implied_literals()
{
    bool any = false;
    for (;;) {
        Lit p = theory_->next_implied_literal();
        if (p == lit_Undef) break;
        if (!is_undef(value(p))) continue;
        Clause *c = explain_implied(p, false);
        enqueue(p, c ? c : placeholder_);
        ++stats_.theory_propagations;
        any = true;
    }
    return any;
}

Clause *DpllSolver::explain_implied(Lit p, bool force)
{
    ScratchLease<std::vector<Lit>> lease(explain_buf_);
    std::vector<Lit> &lits = *lease;
    if (!theory_ || !theory_->get_explanation(p, force, lits)) return nullptr;
    if (!bt_points_.empty()) {
        int mx = var(p);
        for (Lit q : lits) mx = std::max(mx, var(q));
        int g = guard_point(bt_points_, mx);
        if (g >= 0) lits.push_back(bt_points_[size_t(g)]);
    }
    lits.push_back(p);
    sort_lits(lits);
    // the implied literal was assigned last: it comes first
    for (size_t i = 1; i < lits.size(); ++i) lits[i] = neg(lits[i]);
    // The order of the trail is what sort_lits gives while no literal sits
    // below its level, and negation keeps it (it reads variables alone, the
    // tie of x and not x never arises among true literals): the sort is
    // needed only then. It was a seventh of each implication's explanation.
    if (lowered_) std::sort(lits.begin() + 1, lits.end(), LitOrderLt{assigns_.data(), trail_index_.data()});
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, lits, true, true);
    c->set_lbd(compute_lbd(lits.data(), lits.size()));
    if (lits.size() >= 2) {
        learnts_.push_back(c);
        attach_clause(c);
        bump_clause(c);
    } else {
        units_.push_back(c);
    }
    if (proof_logging_) {
        c->retain();
        record_proof(c, new dpll::proof::TheoryLemma(c, theory_->explanation_proof(p)));
    }
    if (cfg_.store_tlemmas) {
        c->retain();
        tlemmas_.push_back(c);
    }
    return c;
}

bool DpllSolver::has_pending_lemma()
{
    if (theory_ && theory_->has_lemma()) return true;
    return allsat_hook_ && allsat_hook_->has_lemma();
}

int DpllSolver::next_lemma(std::vector<Lit> &lits, bool &ghost, bool &permanent)
{
    lits.clear();
    if (theory_ && theory_->has_lemma()) return theory_->get_next_lemma(lits, ghost, permanent);
    std::vector<uintptr_t> tl;
    allsat_hook_->get_lemma(tl);
    for (uintptr_t t : tl) {
        int v;
        var_for_term(reinterpret_cast<const Term *>(t & ~uintptr_t(1)), v);
        lits.push_back(mk_lit(v, t & 1));
    }
    ghost = true;
    permanent = false;
    return 0;
}

int DpllSolver::add_theory_lemmas()
{
    if (!theory_ && !allsat_hook_) return 2;
    if (decision_level() < base_level()) return 2;
    bool any = false;
    ghost_backjump_ = -1;
    std::vector<Clause *> conflict_lemmas;
    std::vector<Lit> lits;
    while (has_pending_lemma()) {
        bool ghost = false, permanent = false;
        int handle = next_lemma(lits, ghost, permanent);
        // A lemma may name one atom twice, or with both signs (an
        // extensionality lemma over two constant arrays: the arrays' equality
        // and that of their reads are one atom). A literal named twice would
        // take both watches, so the clause would imply nothing when it becomes
        // unit and have nothing to assert when false. A lemma true whatever
        // the assignment teaches nothing, and as a problem clause the
        // preprocessor's subsumption would take it as a clause that removes
        // the atom from every other clause holding it (with ~x and y, the
        // clause becomes y alone). Such a lemma is not stored: the theory
        // keeps its record, as for a lemma that is never retracted.
        if (drop_repeats(lits)) continue;
        any = true;
        if (!bt_points_.empty()) {
            if (ghost && ghost_) {
                lits.push_back(neg(bt_points_.back()));
            } else {
                int mx = -1;
                for (Lit p : lits) mx = std::max(mx, var(p));
                int g = guard_point(bt_points_, mx);
                if (g >= 0) lits.push_back(neg(bt_points_[size_t(g)]));
            }
        }
        sort_lits(lits);
        Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, lits, !permanent, true);
        if (handle != 0) lemma_map_[uint64_t(c->id())] = handle;
        if (log_visible(3)) log(3) << "adding theory lemma: " << *c << "\n";
        if (proof_logging_) {
            c->retain();
            if (handle != 0)
                record_proof(c, new dpll::proof::TheoryLemma(c, theory_->lemma_proof(handle)));
            else
                record_proof(c, new drev::proof::AllSatNewClause(c));
        }
        if (cfg_.ghost_filtering && ghost_) {
            bool all_ghost = true, some = false;
            int last = -1;
            for (Lit p : lits) {
                if (value(p) != l_True) continue;
                some = true;
                last = var(p);
                if (!ghost_->is_ghost_literal(p, false)) {
                    all_ghost = false;
                    break;
                }
            }
            if (some && all_ghost) {
                int lvl = std::max(0, level_[last] - 1);
                if (ghost_backjump_ < 0 || lvl < ghost_backjump_) ghost_backjump_ = lvl;
            }
        }
        if (permanent) {
            clauses_.push_back(c);
            if (prep_) prep_->clause_added(c);
        } else {
            learnts_.push_back(c);
        }
        // permanent lemmas are problem clauses: indexed like every other one
        if ((ghost || permanent) && ghost_) {
            ghost_->add_clause(c);
            requeue_postponed();
        }
        if (cfg_.store_tlemmas) {
            c->retain();
            tlemmas_.push_back(c);
        }
        if (lits.size() <= 1) {
            log(3) << "unit lemma, backtracking to level zero\n";
            pending_.push_back(c);
            continue;
        }
        attach_clause(c);
        Lit f = lits[0];
        if (value(f) == l_False) {
            bool all_false = true;
            for (size_t i = 1; i < lits.size(); ++i)
                if (value(lits[i]) != l_False) {
                    all_false = false;
                    break;
                }
            if (all_false) {
                log(3) << "conflict lemma!\n";
                if (level_[var(f)] == 0) {
                    backtrack_to_level(0);
                    final_conflict(c);
                    top_conflict_level_ = 0;
                    conflict_lemmas.clear();
                    return 1;
                }
                conflict_lemmas.push_back(c);
            }
        } else if (is_undef(value(f))) {
            bool others_false = true;
            for (size_t i = 1; i < lits.size(); ++i)
                if (value(lits[i]) != l_False) {
                    others_false = false;
                    break;
                }
            if (others_false) enqueue(f, c);
        }
        // unit and implied now, or satisfied already: see note_late_unit
        note_late_unit(c);
    }
    if (!conflict_lemmas.empty()) {
        Clause *best = nullptr;
        int best_l2 = 0;
        for (Clause *c : conflict_lemmas) {
            int l2 = level_[var((*c)[1])];
            if (!best || l2 < best_l2) {
                best = c;
                best_l2 = l2;
            }
        }
        int l1 = level_[var((*best)[0])];
        if (l1 != best_l2) {
            log(3) << "backtracking to level " << best_l2 << "\n";
            backtrack_to_level(best_l2);
            enqueue((*best)[0], best);
        } else {
            int L = l1;
            if (L - 1 >= base_level()) {
                log(3) << "backtracking to level " << L - 1 << "\n";
                backtrack_to_level(L - 1);
            } else {
                analyze_final((*best)[0], conflict_);
                final_conflict(best);
                top_conflict_level_ = L;
                return 1;
            }
        }
        // The backtrack settles the chosen clause only: another one false at
        // the level gone back to stays false, or one whose highest literal was
        // undone is unit there, and its watches, all on false literals that
        // stay assigned, are not visited again. Left so, the search went on
        // above a false clause and could answer sat. Each is settled at the
        // new level before the next propagation.
        for (Clause *c : conflict_lemmas)
            if (c != best) pending_.push_back(c);
    }
    if (ghost_backjump_ >= 0 && ghost_backjump_ < decision_level())
        backtrack_to_level(ghost_backjump_);
    if (any && !settle_eliminated_vars()) return 1;
    if (max_learnts_ < uint64_t(max_learnts_formula())) max_learnts_ = uint64_t(max_learnts_formula());
    return any ? 0 : 2;
}

} // namespace drev
