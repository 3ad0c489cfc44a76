/*
 * Simplifies the engine's problem clauses between searches by subsumption, strengthening and
 * variable elimination, and undoes or repeats eliminations when an eliminated variable turns up
 * again. preprocess() drives a run: pending units are propagated, queued clauses are tried against
 * the occurrence lists, open elimination steps are revisited, then cheap variables are taken from
 * a heap. Clause states decide which list entries still count; stale entries are dropped lazily.
 * Each list entry holds a counted reference, often handed from one list to another. extend_model()
 * later gives the eliminated variables their values from the stored clauses.
 */
#include "smt/dpll/preprocessor.h"

#include <algorithm>
#include <ctime>
#include <iomanip>
#include <ostream>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"

namespace drev {

using namespace dpll;

namespace {
// Processor time used by the process, not wall-clock time, so only the difference between two
// calls means something.
double cpu_seconds() { return double(std::clock()) / CLOCKS_PER_SEC; }
} // namespace

// The limits pass through int64_t into unsigned 64-bit values, so a setting of -1 becomes 2^64 -
// 1. As a size limit that refuses nothing in practice. As a grow limit it is added to an
// occurrence total and wraps: a total of 5 gives a bound of 4.
DpllPreprocessor::DpllPreprocessor(const DpllPreprocessorConfig &cfg, DpllSolver *solver)
    : cfg_(cfg), s_(solver), clause_size_limit_(uint64_t(int64_t(cfg.clause_size_limit))),
      subsumption_size_limit_(uint64_t(int64_t(cfg.subsumption_size_limit))),
      grow_limit_(uint64_t(int64_t(cfg.elimination_grow_limit)))
{
    // set_aside_ holds one list more than there are backtrack points. This first list belongs to
    // no point and makes set_aside_.back() valid before any push().
    set_aside_.emplace_back();
}

// Gives back one reference per list entry. The same clause may sit in several lists, and its
// record goes only when the last holder has released it.
DpllPreprocessor::~DpllPreprocessor()
{
    clear_pending(pending_units_);
    clear_pending(pending_level_units_);
    for (Clause *c : subsumption_queue_) Clause::release(c);
    for (auto &o : occs_)
        for (Clause *c : o.clauses) Clause::release(c);
    // trail_ owns the steps. steps_ holds the same pointers, so deleting through it as well would
    // free them twice.
    for (auto *st : trail_) delete st;
    for (auto &l : stored_pos_)
        for (Clause *c : l) Clause::release(c);
    for (auto &l : stored_neg_)
        for (Clause *c : l) Clause::release(c);
    for (auto &l : set_aside_)
        for (Clause *c : l) Clause::release(c);
}

DpllPreprocessor::VariableEliminationStep::~VariableEliminationStep()
{
    // Matches the retain() in generate_resolvents(): a step holds its own reference to each
    // resolvent, besides that of the list the resolvent was put in.
    for (Clause *c : resolvents) Clause::release(c);
}

// ---------------------------------------------------------------- variables

void DpllPreprocessor::new_var()
{
    // Variables are numbered by the table size, and the per-literal tables get two entries each:
    // variable 3 owns the entries 6 (positive) and 7 (negative).
    int v = int(frozen_.size());
    frozen_.push_back(0);
    excluded_.push_back(0);
    touched_.push_back(0);
    occs_.emplace_back();
    occs_.emplace_back();
    n_occ_.push_back(0);
    n_occ_.push_back(0);
    stored_pos_.emplace_back();
    stored_neg_.emplace_back();
    elim_index_.push_back(-1);
    // Comes last, because the eligibility test reads the table entries added above.
    heap_update_or_insert(v);
}

void DpllPreprocessor::remove_last_var()
{
    int v = int(frozen_.size()) - 1;
    if (v < 0) return;
    n_occ_.pop_back();
    n_occ_.pop_back();
    // Stale entries have to go while all lists still exist, since dirty_ names lists by literal
    // code.
    clean_dirty();
    for (int k = 0; k < 2; ++k) {
        for (Clause *c : occs_.back().clauses) Clause::release(c);
        occs_.pop_back();
    }
    dirty_.erase(std::remove_if(dirty_.begin(), dirty_.end(),
                                [&](Lit p) { return var(p) >= v; }),
                 dirty_.end());
    frozen_.pop_back();
    excluded_.pop_back();
    touched_.pop_back();
    int idx = elim_index_.back();
    elim_index_.pop_back();
    for (Clause *c : stored_pos_.back()) Clause::release(c);
    for (Clause *c : stored_neg_.back()) Clause::release(c);
    stored_pos_.pop_back();
    stored_neg_.pop_back();
    recent_mark_ = v;
    // The step is only marked. Erasing it would shift the positions that elim_index_ and the
    // window refer to; compact_steps() removes it later and renumbers the rest.
    if (idx != -1) steps_[size_t(idx)]->active = false;
    // an open window stays open: the steps it covers are found by index
    if (window_first_ >= v) window_first_ = 0;
    if (window_last_ >= v) window_last_ = 0;
}

// The pending lists hold a reference each: after a failed run they keep
// their clauses, which may leave the active set and every other list
// meanwhile.
void DpllPreprocessor::add_pending(std::vector<Clause *> &list, Clause *c)
{
    c->retain();
    list.push_back(c);
}

void DpllPreprocessor::clear_pending(std::vector<Clause *> &list)
{
    for (Clause *c : list) Clause::release(c);
    list.clear();
}

// ---------------------------------------------------------------- occurrence lists

void DpllPreprocessor::mark_dirty(Lit p)
{
    // The flag keeps a literal from being queued twice while its list awaits cleaning. Removal is
    // put off so that a clause can be dropped while a caller is still walking one of its lists.
    if (!occs_[size_t(p)].dirty) {
        occs_[size_t(p)].dirty = true;
        dirty_.push_back(p);
    }
}

// Releases the entries of clauses that are no longer Active and closes the gaps, keeping the order
// of the others. It goes by the state alone, so a clause must have left the Active state before
// its entries can be found stale.
void DpllPreprocessor::clean(Lit p)
{
    OccList &o = occs_[size_t(p)];
    if (!o.dirty) return;
    size_t j = 0;
    for (Clause *c : o.clauses) {
        if (c->pp_state() != Active)
            Clause::release(c);
        else
            o.clauses[j++] = c;
    }
    o.clauses.resize(j);
    o.dirty = false;
}

void DpllPreprocessor::clean_dirty()
{
    // clean() on a single literal resets the flag but leaves the literal in dirty_, so an entry
    // here may be done already or occur twice. The flag tells which lists still need work.
    for (Lit p : dirty_)
        if (size_t(p) < occs_.size() && occs_[size_t(p)].dirty) clean(p);
    dirty_.clear();
}

bool DpllPreprocessor::size_gate_refuses(const Clause *c) const
{
    // A clause size limit of 0 turns the gate off altogether, whatever the subsumption limit is.
    // Otherwise the bound itself is refused: with a subsumption limit of 10, nine literals pass
    // and ten do not.
    return clause_size_limit_ != 0 && uint64_t(c->size()) >= subsumption_size_limit_;
}

bool DpllPreprocessor::is_locked(const Clause *c) const { return s_->locked(c); }

bool DpllPreprocessor::true_for_good(Lit x) const
{
    // A literal true at a higher level may become unassigned again when a backtrack point is
    // popped, so only level 0 can justify giving up a clause.
    return s_->value(x) == l_True && s_->level_of(var(x)) == 0;
}

bool DpllPreprocessor::false_at_root(const Clause *c) const
{
    // An empty clause passes the loop untouched and counts as false at the root.
    for (uint32_t i = 0; i < c->size(); ++i)
        if (!true_for_good(neg((*c)[i]))) return false;
    return true;
}

void DpllPreprocessor::queue_for_subsumption(Clause *c)
{
    if (size_gate_refuses(c)) return;
    // The queue's own reference keeps the record readable until its turn, even if every other list
    // has let go of it by then. backward_subsumption() recognises that case by the count.
    c->retain();
    subsumption_queue_.push_back(c);
}

// Enters an Active clause under each literal with one reference per entry, raises the counts the
// elimination costs rest on, and opens or widens the window when a literal's variable is
// eliminated. With variables eliminated at steps 4 and 7 in the clause, a closed window becomes 4
// to 7, and reeliminate() visits that range.
void DpllPreprocessor::add_occurrences(Clause *c)
{
    queue_for_subsumption(c);
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit x = (*c)[i];
        int v = var(x);
        c->retain();
        occs_[size_t(x)].clauses.push_back(c);
        ++n_occ_[size_t(x)];
        touched_[v] = 1;
        if (is_eliminated(v)) {
            // the window is kept as a range of step indices too: a variable
            // at its end may be restored while the window is open
            size_t idx = size_t(elim_index_[v]);
            // With -1 the window is closed and win_lo_ still holds the bound of an earlier one, so
            // it must not be compared.
            if (window_first_ == -1 || idx < win_lo_) {
                window_first_ = v;
                win_lo_ = idx;
            }
            if (window_last_ == -1 || idx > win_hi_) {
                window_last_ = v;
                win_hi_ = idx;
            }
        }
        heap_update_or_insert(v);
    }
}

// Takes the clause out of the counts at once but leaves the list entries to clean(). It must run
// once per departure from the Active state, since a second call would lower the counts again.
void DpllPreprocessor::forget_occurrences(Clause *c)
{
    ++stats_.removed;
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit x = (*c)[i];
        --n_occ_[size_t(x)];
        heap_update_or_insert(var(x));
        mark_dirty(x);
        // An exclusion rests on too many occurrences or resolvents. With one clause fewer the
        // variable deserves another try.
        excluded_[var(x)] = 0;
    }
}

// ---------------------------------------------------------------- clause states

int DpllPreprocessor::clause_status(Clause *c, int &level, Lit &unit)
{
    // One level above the current one stands for "no literal true for good". The loop lowers it
    // when it finds such a literal.
    level = s_->decision_level() + 1;
    unit = lit_Undef;
    int g = c->guard_var();
    // The guard's level tells how long the clause itself lives. Without a guard, or with an
    // unassigned one, it is 0.
    int guard_level = g >= 0 && g < s_->num_vars() ? std::max(0, s_->level_of(g)) : 0;
    int n_undef = 0, n_false = 0;
    bool any_true = false;
    Lit last_undef = lit_Undef;
    uint32_t n = c->size();
    for (uint32_t i = 0; i < n; ++i) {
        Lit x = (*c)[i];
        lbool v = s_->value(x);
        if (is_undef(v)) {
            ++n_undef;
            last_undef = x;
        } else if (v == l_False) {
            ++n_false;
        } else if (true_for_good(x)) {
            any_true = true;
            level = std::min(level, s_->level_of(var(x)));
        }
        for (uint32_t k = i + 1; k < n; ++k)
            if (var((*c)[k]) == var(x)) return Deleted;
    }
    // For three literals, one unassigned and two false give n_undef = 1 and n_false = 2, and the
    // unassigned one is reported. A true literal at any level makes the sum fall short, so no unit
    // is reported then.
    if (n_undef == 1 && n_false == int(n) - 1) unit = last_undef;
    if (!any_true) return Active;
    // Tested before deletion: a clause that is the reason for an assignment has to stay attached
    // even when it is satisfied.
    if (is_locked(c)) return InactiveLocked;
    // The satisfying literal outlasts the guard, so the clause cannot be needed again before its
    // own point disappears.
    if (level <= guard_level) return Deleted;
    return Inactive;
}

bool DpllPreprocessor::is_unit(Clause *c)
{
    // The state is part of the answer, so callers have to set Active before asking.
    if (c->pp_state() != Active || c->size() == 0) return false;
    int n_undef = 0;
    for (uint32_t i = 0; i < c->size(); ++i) {
        lbool v = s_->value((*c)[i]);
        if (is_undef(v))
            ++n_undef;
        else if (v != l_False)
            return false;
    }
    return n_undef == 1;
}

// Accepts a literal that is true at any level, unlike the tests for problem clauses. It is used on
// learnt clauses only, which follow from the problem and may be given up without changing its
// answer.
bool DpllPreprocessor::satisfied_or_eliminated(Clause *c)
{
    if (c->size() == 0) return false;
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit x = (*c)[i];
        if (s_->value(x) == l_True || is_eliminated(var(x))) return true;
    }
    return false;
}

bool DpllPreprocessor::has_pending_unit(int v)
{
    // Looks at the first literal only, which is where attach() puts the unassigned literal of a
    // unit. While such a unit waits, its variable must not be eliminated, and an eliminated one
    // has to be restored.
    for (Clause *c : pending_units_)
        if (c->size() > 0 && var((*c)[0]) == v) return true;
    return false;
}

void DpllPreprocessor::detach_if_attached(Clause *c)
{
    // Clauses of one literal are never watched, so there is nothing to detach for them.
    if (c->size() > 1) s_->detach_clause(c);
}

// Takes a clause out of use until a pop examines it again. The problem list's reference passes to
// the set-aside list, because purge_clause_list() drops inactive entries without releasing them. A
// locked clause stays attached and gets a state of its own, by which pop() knows it.
void DpllPreprocessor::set_aside(Clause *c, int level, bool locked)
{
    if (!locked) detach_if_attached(c);
    c->set_pp_state(locked ? InactiveLocked : Inactive);
    // Levels beyond the last list go to the deepest one: with one open point there are two lists,
    // and level 5 lands in list 1.
    set_aside_[size_t(std::min<int>(level, int(set_aside_.size()) - 1))].push_back(c);
    forget_occurrences(c);
}

// The problem list still holds its reference here, which purge_clause_list() gives back later.
// release is set when the caller also drops the occurrence entry it is walking over; otherwise
// that entry stays for clean().
void DpllPreprocessor::delete_clause(Clause *c, bool release)
{
    detach_if_attached(c);
    c->set_pp_state(Deleted);
    forget_occurrences(c);
    if (s_->ghost_) s_->ghost_->remove_clause(c);
    if (release) Clause::release(c);
}

// The clause has to be detached while this runs, since literals move through positions 0 and 1,
// the two that attach_clause() watches.
void DpllPreprocessor::order_for_watching(Clause *c)
{
    // unassigned first, then true, then false literals; within each, later
    // trail positions first, then smaller codes. A true literal must not stay
    // behind two false ones: under backtrack points it may be unassigned
    // again while both watched literals stay false, and the clause would
    // never be seen to become unit.
    auto rank = [&](Lit x) {
        lbool v = s_->value(x);
        return is_undef(v) ? 0 : v == l_True ? 1 : 2;
    };
    auto better = [&](Lit a, Lit b) {
        int ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        int pa = s_->trail_index_of(var(a)), pb = s_->trail_index_of(var(b));
        if (pa != pb) return pa > pb;
        return a < b;
    };
    uint32_t n = c->size();
    Lit *l = c->lits();
    // Selection sort for short clauses, std::sort for the others. Both give the same layout,
    // because distinct literals never compare equal under better: the literal code settles the
    // last tie.
    if (n <= 15) {
        for (uint32_t i = 0; i + 1 < n; ++i) {
            uint32_t best = i;
            for (uint32_t k = i + 1; k < n; ++k)
                if (better(l[k], l[best])) best = k;
            std::swap(l[i], l[best]);
        }
    } else {
        std::sort(l, l + n, better);
    }
}

// Puts an Active clause into the engine and takes over the caller's reference for the problem
// list. Occurrences are added separately by add_occurrences().
void DpllPreprocessor::attach(Clause *c)
{
    order_for_watching(c);
    if (is_unit(c)) {
        // After the ordering, position 1 holds the latest false literal. If that one is at level
        // 0, the unit holds for good. With x unassigned, a false at level 2 and b false at level
        // 0, the order is x, a, b, and the clause waits among the level units.
        if (c->size() == 1 || s_->level_of(var((*c)[1])) == 0)
            add_pending(pending_units_, c);
        else
            add_pending(pending_level_units_, c);
    }
    ++stats_.added;
    if (c->size() > 1) s_->attach_clause(c);
    s_->clauses_.push_back(c);
    if (s_->ghost_) s_->ghost_->add_clause(c);
}

void DpllPreprocessor::add_resolvent(Clause *r)
{
    if (r->pp_state() == Inactive) {
        // A resolvent already true at level 0 is not attached or counted. The deepest set-aside
        // list takes the creation reference, as the problem list does for an active one.
        set_aside_.back().push_back(r);
        // indexed as every clause set aside is
        if (s_->ghost_) s_->ghost_->add_clause(r);
        return;
    }
    // one-literal resolvents are kept on the problem list too, so that the
    // record has an owner; the pending units assert them
    attach(r);
    add_occurrences(r);
}

void DpllPreprocessor::clause_added(Clause *c)
{
    // The occurrence lists cover problem clauses only. Learnt clauses that mention an eliminated
    // variable are handled by remove_obsolete_learnts() instead.
    if (c->learnt()) return;
    c->set_pp_state(Active);
    add_occurrences(c);
    // the engine cannot assert a literal of an eliminated variable: the
    // unit waits for the next run, which first handles the variable
    if (is_unit(c))
        for (uint32_t i = 0; i < c->size(); ++i)
            if (is_undef(s_->value((*c)[i])) && is_eliminated(var((*c)[i]))) {
                add_pending(pending_units_, c);
                break;
            }
}

void DpllPreprocessor::drop_held(Clause *c)
{
    // held aside, it was still in the ghost filter's index
    c->set_pp_state(Deleted);
    // Has to precede the release, which may free the record the filter is about to read.
    if (s_->ghost_) s_->ghost_->remove_clause(c);
    Clause::release(c);
}

void DpllPreprocessor::clause_removed(Clause *c)
{
    // The counts were already given back when the clause left the Active state, so
    // forget_occurrences() must not run a second time.
    if (c->pp_state() != Active) {
        // already out of the active set (set aside or deleted)
        c->set_pp_state(Deleted);
        return;
    }
    c->set_pp_state(Deleted);
    forget_occurrences(c);
}

void DpllPreprocessor::reactivate(Clause *c)
{
    // The occurrence lists still hold the entries from before the clause
    // left the active set; once it is active again they could no longer be
    // told from the new ones and would stay after a strengthening removed
    // the literal. Drop them first.
    for (uint32_t i = 0; i < c->size(); ++i) clean((*c)[i]);
    c->set_pp_state(Active);
}

void DpllPreprocessor::re_add(Clause *c, bool &all_false)
{
    // Active has to be set before attach(): its unit test answers no in any other state, and a
    // clause that became unit while held would not be queued.
    reactivate(c);
    // clauses set aside or eliminated stay in the ghost filter's index (the
    // model minimisation reads them); attach indexes the clause once more
    if (s_->ghost_) s_->ghost_->remove_clause(c);
    attach(c);
    add_occurrences(c);
    // Tells the caller that the returning clause is in conflict with the current assignment. A
    // clause without literals reports true as well.
    all_false = true;
    for (uint32_t i = 0; i < c->size(); ++i)
        if (s_->value((*c)[i]) != l_False) all_false = false;
}

// Settles the problem list's references after a run. Deleted clauses are released here. Inactive
// ones are only dropped, as their reference now belongs to set_aside_, and so are eliminated ones,
// for which store_occurrences() has already released it.
void DpllPreprocessor::purge_clause_list()
{
    auto &list = s_->clauses_;
    size_t j = 0;
    for (Clause *c : list) {
        uint32_t st = c->pp_state();
        if (st == Active)
            list[j++] = c;
        else if (st == Deleted)
            Clause::release(c);
    }
    list.resize(j);
}

void DpllPreprocessor::remove_obsolete_learnts()
{
    auto &list = s_->learnts_;
    size_t j = 0;
    int removed = 0;
    for (Clause *c : list) {
        unsigned b = c->lbd();
        // Clauses with an lbd of 1 or 2 and clauses in use as reasons are kept whatever they
        // mention. Of the others, those satisfied now or naming an eliminated variable go.
        if (b == 1 || b == 2 || is_locked(c) || !satisfied_or_eliminated(c)) {
            list[j++] = c;
            continue;
        }
        // The engine may decline the removal, and then the clause has to stay on the list.
        if (s_->remove_clause(c, true))
            ++removed;
        else
            list[j++] = c;
    }
    list.resize(j);
    s_->log(4) << "We could remove " << removed
               << " learnt clauses that now have become obsolete ..\n";
}

// ---------------------------------------------------------------- push / pop

void DpllPreprocessor::push() { set_aside_.emplace_back(); }

// Needs the point that is going away to be still the last of the engine's backtrack points, since
// its variable identifies the guarded clauses. These are released from every list, and what was
// set aside at the deepest level is judged anew.
void DpllPreprocessor::pop()
{
    const auto &points = s_->backtrack_points();
    int g = var(points.back());
    auto guarded = [g](Clause *c) { return c->guard_var() == g; };
    auto release_guarded = [&](std::vector<Clause *> &l, bool also_inactive) {
        size_t j = 0;
        for (Clause *c : l) {
            if (guarded(c) || (also_inactive && c->pp_state() != Active))
                Clause::release(c);
            else
                l[j++] = c;
        }
        l.resize(j);
    };
    // The guarded clauses stored with an eliminated variable stay in the
    // ghost filter's index while held: they leave it with the point, as the
    // engine's own do.
    if (s_->ghost_) {
        auto forget = [&](const std::vector<Clause *> &l) {
            for (Clause *c : l)
                if (guarded(c)) s_->ghost_->remove_clause(c);
        };
        for (const auto &l : stored_neg_) forget(l);
        for (const auto &l : stored_pos_) forget(l);
    }
    release_guarded(pending_level_units_, true);
    release_guarded(pending_units_, true);
    release_guarded(subsumption_queue_, false);
    for (auto &o : occs_) {
        // Stale entries go along with the guarded ones, so each list is clean afterwards and the
        // dirty marks can simply be reset.
        release_guarded(o.clauses, true);
        o.dirty = false;
    }
    dirty_.clear();
    for (auto *st : steps_) release_guarded(st->resolvents, false);
    for (auto &l : stored_neg_) release_guarded(l, false);
    for (auto &l : stored_pos_) release_guarded(l, false);

    // Moved out first, so that clauses kept aside below go to the list of the enclosing level and
    // not back into the one being emptied.
    std::vector<Clause *> deepest = std::move(set_aside_.back());
    set_aside_.pop_back();
    std::vector<Clause *> kept;
    for (Clause *c : deepest) {
        if (guarded(c)) {
            // A locked clause was set aside without being detached, so its watches must go before
            // the record does.
            if (c->pp_state() == InactiveLocked && c->size() > 1) s_->detach_clause(c);
            drop_held(c);
            continue;
        }
        int level;
        Lit unit;
        int st = clause_status(c, level, unit);
        if (c->pp_state() == Inactive) {
            if (st == Deleted) {
                drop_held(c);
            } else if (st == Active) {
                bool all_false;
                // The reference held by the set-aside list passes to the problem list here.
                re_add(c, all_false);
            } else {
                kept.push_back(c);
            }
            continue;
        }
        // formerly locked (state 3), still attached; one that is now only
        // satisfied (status 2) is kept aside as well, never dropped
        if (st == Active && unit == lit_Undef) {
            // Still attached and still indexed by the ghost filter, so only the state, the problem
            // list and the occurrences need restoring. Going through re_add() would attach it
            // twice.
            reactivate(c);
            s_->clauses_.push_back(c);
            add_occurrences(c);
        } else if (st == Active) {
            // The clause implies its last open literal again and becomes its reason, so it is
            // locked once more and stays aside.
            s_->enqueue(unit, c);
            kept.push_back(c);
        } else {
            kept.push_back(c);
        }
    }
    set_aside_.back().insert(set_aside_.back().end(), kept.begin(), kept.end());
    // The trail may have become shorter, and returning clauses have not been checked against it,
    // so drop_satisfied() starts over from the first position.
    processed_trail_ = 0;
}

void DpllPreprocessor::compact_steps()
{
    if (window_open()) {
        // indices change: keep every remaining step in the window
        win_lo_ = 0;
        win_hi_ = steps_.size();
    }
    std::vector<VariableEliminationStep *> keep;
    // Renumbers the surviving steps in their order: if step 1 of 0, 1, 2 is inactive, step 2 moves
    // to 1 and its variable's elim_index_ becomes 1. Nothing is freed in this pass.
    for (auto *st : steps_) {
        if (!st->active) continue;
        if (st->var < int(elim_index_.size())) elim_index_[st->var] = int(keep.size());
        keep.push_back(st);
    }
    steps_ = keep;
    std::vector<VariableEliminationStep *> t;
    // The second pass goes through trail_, the owner, and frees each inactive step once, after
    // steps_ has stopped referring to it.
    for (auto *st : trail_) {
        if (st->active)
            t.push_back(st);
        else
            delete st;
    }
    trail_ = t;
}

// ---------------------------------------------------------------- elimination heap

bool DpllPreprocessor::eligible(int v) const
{
    // The bound comes first because the heap can name variables that have been removed, for which
    // the tables behind it have no entry.
    return v < s_->num_vars() && !frozen_[v] && !is_eliminated(v) &&
           is_undef(s_->value_var(v)) && !excluded_[v];
}

// Moves the entry towards the root of a min-heap on cost(), carrying it in v and writing it once
// at its final place. heap_pos_ follows each move. The strict comparison leaves equal costs where
// they are.
void DpllPreprocessor::heap_up(size_t i)
{
    int v = heap_[i];
    while (i > 0) {
        size_t p = (i - 1) / 2;
        if (!(cost(v) < cost(heap_[p]))) break;
        heap_[i] = heap_[p];
        heap_pos_[heap_[i]] = int64_t(i);
        i = p;
    }
    heap_[i] = v;
    heap_pos_[v] = int64_t(i);
}

void DpllPreprocessor::heap_down(size_t i)
{
    int v = heap_[i];
    size_t n = heap_.size();
    while (2 * i + 1 < n) {
        size_t c = 2 * i + 1;
        if (c + 1 < n && cost(heap_[c + 1]) < cost(heap_[c])) ++c;
        if (!(cost(heap_[c]) < cost(v))) break;
        heap_[i] = heap_[c];
        heap_pos_[heap_[i]] = int64_t(i);
        i = c;
    }
    heap_[i] = v;
    heap_pos_[v] = int64_t(i);
}

void DpllPreprocessor::heap_insert(int v)
{
    if (v >= int(heap_pos_.size())) heap_pos_.resize(size_t(v) + 1, -1);
    // Does not look for an existing entry, so the caller has to know that v is absent. A second
    // entry would leave the first without a valid position.
    heap_pos_[v] = int64_t(heap_.size());
    heap_.push_back(v);
    heap_up(heap_.size() - 1);
}

void DpllPreprocessor::heap_update_or_insert(int v)
{
    if (heap_contains(v)) {
        // entries of removed variables are skipped when taken
        if (v >= int(n_occ_.size()) / 2) return;
        // The cost may have moved either way, so both directions are tried; at most one of them
        // moves v. The position is read again for the second call because the first may have
        // changed it.
        heap_up(size_t(heap_pos_[v]));
        heap_down(size_t(heap_pos_[v]));
    } else if (v < int(n_occ_.size()) / 2 && eligible(v)) {
        heap_insert(v);
    }
}

int DpllPreprocessor::heap_remove_min()
{
    int v = heap_[0];
    heap_[0] = heap_.back();
    heap_pos_[heap_[0]] = 0;
    // Has to follow the write above. With a single entry, heap_[0] is v itself, which was just
    // given position 0, and this line then marks it absent.
    heap_pos_[v] = -1;
    heap_.pop_back();
    if (heap_.size() > 1) heap_down(0);
    return v;
}

// ---------------------------------------------------------------- subsumption

void DpllPreprocessor::gather_touched()
{
    size_t start = subsumption_queue_.size();
    // Looks again at clauses around variables whose clauses changed. An eliminated variable keeps
    // its mark and is taken up once it has been restored.
    for (int v = 0; v < int(touched_.size()); ++v) {
        if (!touched_[v] || is_eliminated(v)) continue;
        for (int k = 0; k < 2; ++k) {
            for (Clause *c : occs_[size_t(2 * v + k)].clauses) {
                if (c->pp_state() != Active || c->queued()) continue;
                queue_for_subsumption(c);
                // Keeps a clause with several touched variables from entering the queue once for
                // each of them.
                c->set_queued(true);
            }
        }
        touched_[v] = 0;
    }
    for (Clause *c : subsumption_queue_) c->set_queued(false);
    // clauses refused by the size gate were marked too
    for (int v = 0; v < int(touched_.size()); ++v)
        for (int k = 0; k < 2; ++k)
            for (Clause *c : occs_[size_t(2 * v + k)].clauses) c->set_queued(false);
    (void)start;
}

// Guarded subsumption test of c against d: lit_Undef when c subsumes d,
// the positive literal of c's guard when it does so only while c's point
// exists, another literal r when d loses ~r, lit_Error when the test fails.
int DpllPreprocessor::guarded_subsumption(Clause *c, Clause *d)
{
    int gc = c->guard_var(), gd = d->guard_var();
    // Level of c's point, up to which a false literal of c may be ignored: as long as c exists,
    // that literal cannot help to satisfy it.
    int L = gc >= 0 ? std::max(0, s_->level_of(gc)) : 0;
    Lit cand = lit_Undef;
    auto occurs_from = [&](Lit x, uint32_t from) {
        for (uint32_t k = from; k < d->size(); ++k)
            if ((*d)[k] == x) return true;
        return false;
    };
    for (uint32_t i = 0; i < c->size(); ++i) {
        Lit x = (*c)[i];
        if (var(x) == gc) continue;
        if (true_for_good(neg(x)) && s_->level_of(var(x)) <= L) continue;
        // A match with d's first literal is settled here, which is why the searches for an equal
        // literal below may start at position 1.
        if (d->size() > 0 && x == (*d)[0]) continue;
        if (cand == lit_Undef) {
            // c belongs to a later point than d and disappears before it. Strengthening d would
            // outlive its justification, so only literal-for-literal containment is accepted.
            if (gd < gc) {
                if (!occurs_from(x, 1)) return lit_Error;
            } else {
                bool found = false;
                for (uint32_t k = 0; k < d->size(); ++k) {
                    if ((*d)[k] == neg(x)) {
                        // The first literal found negated in d becomes the candidate, and the
                        // remaining ones must then match exactly. For c = a, b and d = a, ~b, e
                        // the result is b: resolving the two gives a, e, so d can lose ~b.
                        cand = x;
                        found = true;
                        break;
                    }
                    if ((*d)[k] == x) {
                        found = true;
                        break;
                    }
                }
                if (!found) return lit_Error;
            }
        } else if (!occurs_from(x, 1)) {
            return lit_Error;
        }
    }
    // Cannot be mistaken for a strengthening literal, because the guard's variable is skipped at
    // the top of the loop.
    if (gd < gc) return mk_lit(gc);
    return cand;
}

bool DpllPreprocessor::backward_subsumption()
{
    // The size is read again each round, because strengthen() appends the shortened clause, which
    // may now subsume others.
    for (size_t qi = 0; qi < subsumption_queue_.size(); ++qi) {
        Clause *c = subsumption_queue_[qi];
        // State and count are read before the queue's reference goes, since that release frees the
        // record when it was the last one.
        uint32_t state = c->pp_state();
        bool alive = c->refcount() > 1;
        Clause::release(c);
        if (!alive || state != Active || c->size() == 0) continue;
        // Scanning the variable with the fewest occurrences keeps the work small. Both signs are
        // walked, because a clause to be strengthened may hold the opposite literal.
        int best = var((*c)[0]);
        for (uint32_t i = 1; i < c->size(); ++i)
            if (total(var((*c)[i])) < total(best)) best = var((*c)[i]);
        clean(mk_lit(best, true));
        clean(mk_lit(best));
        for (int k = 0; k < 2; ++k) {
            Lit lit = k == 0 ? mk_lit(best, true) : mk_lit(best);
            auto &list = occs_[size_t(lit)].clauses;
            size_t j = 0;
            while (j < list.size()) {
                Clause *d = list[j];
                if (size_gate_refuses(d) || d->pp_state() != Active || d == c || is_locked(d)) {
                    ++j;
                    continue;
                }
                // Cheap tests before the literal comparison. A bit in c's abstraction that d lacks
                // rules the pair out: 0110 against 0010 leaves 0100, so c cannot fit into d.
                if (d->size() < c->size() || uint64_t(d->size()) > subsumption_size_limit_ ||
                    d->size() == 1 || (c->abstraction() & ~d->abstraction()) != 0) {
                    ++stats_.half;
                    ++j;
                    continue;
                }
                ++stats_.full;
                int r = guarded_subsumption(c, d);
                if (r == lit_Undef) {
                    ++stats_.subsumptions;
                    // The entry stays in the list being walked and is swept out by a later
                    // clean(), so the index moves on as usual.
                    delete_clause(d, false);
                } else if (r == lit_Error) {
                    // no relation
                } else if (c->guard_var() >= 0 && r == mk_lit(c->guard_var())) {
                    // d is redundant only while c's point exists. The deepest set-aside list takes
                    // it, and pop() decides whether it has to return.
                    set_aside(d, s_->decision_level(), false);
                } else {
                    ++stats_.strengthened;
                    if (!strengthen(d, neg(r))) {
                        // The entries up to qi have been released already. The rest must be given
                        // back before the queue is emptied.
                        for (size_t k2 = qi + 1; k2 < subsumption_queue_.size(); ++k2)
                            Clause::release(subsumption_queue_[k2]);
                        subsumption_queue_.clear();
                        return false;
                    }
                    if (var(r) == best) continue; // d left this list
                }
                ++j;
            }
        }
    }
    subsumption_queue_.clear();
    // Strengthening may have produced units. Their consequences at level 0 are what
    // drop_satisfied() then uses to remove clauses.
    if (!propagate_units()) return false;
    drop_satisfied();
    return true;
}

// Removes l from c and acts on what is left. False ends the run: the shortened clause led to a
// conflict or could not be put in place.
bool DpllPreprocessor::strengthen(Clause *c, Lit l)
{
    // The clause currently implies this very variable, and taking the literal out would leave the
    // assignment without its reason.
    if (is_locked(c) && s_->reason_of(var(l)) == c) return false;
    queue_for_subsumption(c);
    // The removal and the reordering below change the watched positions, so the watches have to go
    // first.
    detach_if_attached(c);
    uint32_t pos = 0;
    while (pos < c->size() && (*c)[pos] != l) ++pos;
    if (pos == c->size()) return true;
    // the filter finds a record's entries through its literals: index the
    // shortened clause afresh
    if (s_->ghost_) s_->ghost_->remove_clause(c);
    c->remove_lit_at(pos);
    c->compute_abstraction();
    if (s_->ghost_) s_->ghost_->add_clause(c);
    // This entry is erased at once and not marked dirty: c stays Active, so clean() could not tell
    // that the entry is stale.
    auto &list = occs_[size_t(l)].clauses;
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) {
        list.erase(it);
        Clause::release(c);
    }
    --n_occ_[size_t(l)];
    heap_update_or_insert(var(l));
    excluded_[var(l)] = 0;
    if (c->size() == 1) {
        Lit x = (*c)[0];
        if (s_->decision_level() > 0) {
            if (s_->bt_vars_.count(var(x))) return false;
            // A single literal belongs to level 0, which cannot be reached from inside this walk.
            // propagate_units() asserts it later.
            add_pending(pending_units_, c);
            return true;
        }
        if (is_undef(s_->value(x))) {
            s_->enqueue(x, nullptr);
            Clause *confl = s_->propagate();
            if (confl) {
                // The conflict clause comes with a reference that the caller has to give back, as
                // after the other propagate() calls here.
                Clause::release(confl);
                return false;
            }
            return true;
        }
        return s_->value(x) != l_False;
    }
    order_for_watching(c);
    s_->attach_clause(c);
    if (!is_unit(c)) return true;
    // Position 1 holds the latest false literal, so its level is where the clause became unit.
    // Only a unit of the current level can be asserted on the spot; the others wait for
    // propagate_units().
    int k = s_->level_of(var((*c)[1]));
    if (k != s_->decision_level()) {
        if (k == 0)
            add_pending(pending_units_, c);
        else
            add_pending(pending_level_units_, c);
        return true;
    }
    s_->enqueue((*c)[0], c);
    Clause *confl = s_->propagate();
    if (confl) {
        Clause::release(confl);
        return false;
    }
    return true;
}

// Returns to level 0, asserts the waiting units there and enters the backtrack points again. Level
// units are not singled out: their presence forces the replay, in which the watches find them.
// After a failure both lists keep their clauses for the next run.
bool DpllPreprocessor::propagate_units()
{
    if (pending_units_.empty() && pending_level_units_.empty()) return true;
    s_->backtrack_to_level(0);
    for (Clause *c : pending_units_) {
        if (c->pp_state() != Active) continue;
        bool any_true = false;
        int n_undef = 0;
        uint32_t undef_at = 0;
        for (uint32_t i = 0; i < c->size(); ++i) {
            lbool v = s_->value((*c)[i]);
            if (v == l_True) any_true = true;
            if (is_undef(v)) {
                ++n_undef;
                undef_at = i;
            }
        }
        if (any_true) continue;
        if (n_undef == 0) {
            // No literal is left at level 0, so the contradiction does not depend on any backtrack
            // point.
            root_conflict_ = true;
            return false;
        }
        // unit at level 0 only: otherwise the watches take care of it
        if (n_undef > 1) continue;
        // The implied literal has to stand first in its reason. Moving it changes a watched
        // position, hence the detaching and attaching around the swap.
        if (undef_at != 0) {
            if (c->size() > 1) s_->detach_clause(c);
            std::swap((*c)[0], (*c)[undef_at]);
            order_for_watching(c);
            if (c->size() > 1) s_->attach_clause(c);
        }
        s_->enqueue((*c)[0], c->size() == 1 ? nullptr : c);
    }
    Clause *confl = s_->propagate();
    if (confl) {
        Clause::release(confl);
        root_conflict_ = true;
        return false;
    }
    // The points were undone above and come back one level each, in their order. A failure from
    // here on leaves root_conflict_ alone, since it may depend on the points.
    for (Lit b : s_->backtrack_points()) {
        if (!is_undef(s_->value(b))) return false;
        s_->new_decision_level();
        s_->enqueue(b, nullptr);
        confl = s_->propagate();
        if (confl) {
            Clause::release(confl);
            return false;
        }
    }
    clear_pending(pending_units_);
    clear_pending(pending_level_units_);
    return true;
}

void DpllPreprocessor::drop_satisfied()
{
    const auto &trail = s_->trail();
    // only level 0 holds for good (see true_for_good)
    size_t end = s_->decision_level() > 0 ? size_t(s_->trail_lim_[0]) : trail.size();
    // processed_trail_ remembers how far earlier calls came, so each level 0 literal is handled
    // once until a pop resets it. If level 1 starts at trail position 5, positions 0 to 4 are
    // eligible.
    while (processed_trail_ < end) {
        Lit x = trail[processed_trail_];
        auto &list = occs_[size_t(x)].clauses;
        size_t j = 0;
        for (Clause *c : list) {
            if (c->pp_state() != Active) {
                Clause::release(c);
                continue;
            }
            int k;
            Lit unit;
            int st = clause_status(c, k, unit);
            if (st == Deleted) {
                // The entry is not copied down, so its reference goes along with the clause, hence
                // the true.
                delete_clause(c, true);
            } else if (st == Inactive) {
                set_aside(c, k, false);
                Clause::release(c);
            } else {
                // a reason stays active: setting it aside would let its
                // variables be eliminated while it still implies a literal
                list[j++] = c;
            }
        }
        list.resize(j);
        // Clauses around x may now match others with a literal fewer, so gather_touched() should
        // look at them again.
        touched_[var(x)] = 1;
        ++processed_trail_;
    }
}

// ---------------------------------------------------------------- elimination

bool DpllPreprocessor::merge_size(Clause *p, Clause *n, int v, uint64_t &size)
{
    Clause *L = p->size() >= n->size() ? p : n;
    Clause *S = L == p ? n : p;
    // Starts from the longer clause without v and adds what only the shorter one has. For v, a, b
    // and ~v, a, e that is 2 plus 1 for e, giving 3. A pair of opposite literals makes the
    // resolvent a tautology, which returns false and is not counted.
    size = L->size() - 1;
    for (uint32_t i = 0; i < S->size(); ++i) {
        Lit x = (*S)[i];
        if (var(x) == v) continue;
        bool found = false;
        for (uint32_t k = 0; k < L->size(); ++k) {
            if ((*L)[k] == neg(x)) return false;
            if ((*L)[k] == x) {
                found = true;
                break;
            }
        }
        if (!found) ++size;
    }
    return true;
}

// Builds the resolvent that merge_size() only measures and returns the state it should get:
// Deleted for a tautology, Inactive when a literal is true at level 0, Active otherwise. After
// Deleted, out is incomplete and must not be used.
int DpllPreprocessor::merge(Clause *p, Clause *n, int v, std::vector<Lit> &out)
{
    out.clear();
    Clause *L = p->size() >= n->size() ? p : n;
    Clause *S = L == p ? n : p;
    for (uint32_t i = 0; i < S->size(); ++i) {
        Lit x = (*S)[i];
        if (var(x) == v) continue;
        bool found = false;
        for (uint32_t k = 0; k < L->size(); ++k) {
            if ((*L)[k] == neg(x)) return Deleted;
            if ((*L)[k] == x) {
                found = true;
                break;
            }
        }
        if (!found) out.push_back(x);
    }
    for (uint32_t k = 0; k < L->size(); ++k)
        if (var((*L)[k]) != v) out.push_back((*L)[k]);
    for (Lit x : out)
        if (true_for_good(x)) return Inactive;
    return Active;
}

bool DpllPreprocessor::count_resolvents(std::vector<Clause *> &ps, std::vector<Clause *> &ns,
                                        int v, uint64_t &count, uint64_t bound)
{
    for (Clause *p : ps)
        for (Clause *n : ns) {
            uint64_t size;
            if (!merge_size(p, n, v, size)) continue;
            // Adds to the caller's count without resetting it, so several calls can share one
            // bound. Reaching the bound is allowed: with a bound of 4 the fourth resolvent passes
            // and the fifth ends the count.
            ++count;
            if (count > bound || (clause_size_limit_ != 0 && size > clause_size_limit_))
                return false;
        }
    return true;
}

bool DpllPreprocessor::generate_resolvents(std::vector<Clause *> &ps, std::vector<Clause *> &ns,
                                           int v, VariableEliminationStep *step, bool &conflict)
{
    // Both lists have to be copies, since add_resolvent() adds to occurrence lists while they are
    // walked. A conflict does not stop the loops, so the step ends up with its full set of
    // resolvents.
    for (Clause *p : ps)
        for (Clause *n : ns) {
            int st = merge(p, n, v, buf_);
            if (st == Deleted) continue;
            Clause *r = Clause::create(true, s_->take_clause_id(), buf_, false, false);
            r->set_pp_state(uint32_t(st));
            // A resolvent is valid only while both parents are, so it takes the guard of the later
            // point.
            r->set_guard_var(std::max(p->guard_var(), n->guard_var()));
            r->compute_abstraction();
            bool all_false = true;
            for (Lit x : buf_)
                if (s_->value(x) != l_False) all_false = false;
            // The clauses v and ~v alone give an empty resolvent, for which this flag stays true
            // and false_at_root() agrees: the problem is then contradictory at level 0.
            if (all_false) {
                conflict = true;
                if (false_at_root(r)) root_conflict_ = true;
            }
            add_resolvent(r);
            // The step's own reference. The one from creation went to the problem list or to the
            // set-aside list.
            r->retain();
            step->resolvents.push_back(r);
        }
    return !conflict;
}

// Moves the active clauses of v out of the engine and into the lists extend_model() and
// restore_clauses() read. The occurrence entry's reference becomes the stored list's, so the list
// is cleared below without releasing anything.
void DpllPreprocessor::store_occurrences(int v, bool positive_first)
{
    for (int k = 0; k < 2; ++k) {
        bool positive = positive_first ? k == 0 : k == 1;
        Lit lit = mk_lit(v, !positive);
        auto &stored = positive ? stored_pos_[v] : stored_neg_[v];
        auto &list = occs_[size_t(lit)].clauses;
        for (Clause *c : list) {
            if (c->pp_state() != Active) {
                Clause::release(c);
                continue;
            }
            detach_if_attached(c);
            c->set_pp_state(Eliminated);
            forget_occurrences(c);
            Clause::release(c); // the problem list's reference
            stored.push_back(c);
        }
        list.clear();
        occs_[size_t(lit)].dirty = false;
    }
}

bool DpllPreprocessor::eliminate_var(int v)
{
    ++stats_.calls;
    // Refuses before any pair is compared: 11 clauses of each sign would already mean 121
    // resolvents to examine. One long list alone is no obstacle.
    if (n_occ_[size_t(2 * v + 1)] > 10 && n_occ_[size_t(2 * v)] > 10) {
        excluded_[v] = 1;
        return true;
    }
    clean(mk_lit(v));
    clean(mk_lit(v, true));
    auto &pos = occs_[size_t(mk_lit(v))].clauses;
    auto &negs = occs_[size_t(mk_lit(v, true))].clauses;
    uint64_t count = 0;
    if (!count_resolvents(pos, negs, v, count, uint64_t(total(v)) + grow_limit_)) {
        // Declining is no failure. The mark keeps v from being tried again until one of its
        // clauses goes away.
        excluded_[v] = 1;
        return true;
    }
    ++stats_.eliminated;
    auto *step = new VariableEliminationStep(this, v);
    steps_.push_back(step);
    trail_.push_back(step);
    bool conflict = false;
    // the stored lists take the occurrence references; copy the lists first,
    // since resolvents may be added to other lists meanwhile
    std::vector<Clause *> p = pos, n = negs;
    generate_resolvents(p, n, v, step, conflict);
    store_occurrences(v, false);
    // Set once the clauses are stored. Their departure may have put v back into the heap
    // meanwhile, and eliminate() skips it there by testing this index.
    elim_index_[v] = int(steps_.size()) - 1;
    return !conflict;
}

bool DpllPreprocessor::eliminate()
{
    if (s_->has_pending_lemma()) return true;
    if (!propagate_units()) return false;
    clean_dirty();
    clear_statistics();
    if (!backward_subsumption() || !reeliminate()) return false;
    // Subsumption and re-elimination run in each call, new eliminations only in every phase-th
    // check: with a phase of 4, check 6 stops here and check 8 goes on. Zero or a negative setting
    // counts as 1.
    int phase = cfg_.elimination_phase > 0 ? cfg_.elimination_phase : 1;
    if (s_->get_statistics().checks % uint64_t(phase) != 0) return true;
    do {
        if (!backward_subsumption()) return false;
        while (!heap_.empty()) {
            if (!backward_subsumption()) return false;
            int v = heap_remove_min();
            // Conditions are tested again on removal, because a variable may have been assigned,
            // frozen or eliminated since it entered the heap.
            if (v < s_->num_vars() && !is_eliminated(v) && is_undef(s_->value_var(v)) &&
                !frozen_[v] && !excluded_[v] && !has_pending_unit(v) &&
                !(cfg_.elimination_recent_vars_only && v < recent_mark_)) {
                if (!eliminate_var(v)) return false;
            }
        }
        // Another round starts only if variables touched in this one bring clauses to look at,
        // which ends the loop once nothing changes any more.
        if (subsumption_queue_.empty()) gather_touched();
    } while (!subsumption_queue_.empty());
    s_->rebuild_order_heap();
    return true;
}

bool DpllPreprocessor::preprocess()
{
    // Runs only when the open levels are exactly those of the backtrack points. With search
    // decisions on the trail, it does nothing and reports success.
    if (s_->decision_level() != int(s_->backtrack_points().size())) return true;
    root_conflict_ = false;
    s_->log(2) << "Starting preprocessing with: " << heap_.size() << " candidates ..\n";
    double t0 = cpu_seconds();
    bool result = eliminate();
    // Needed after a failed run too, since the problem list still names clauses that were deleted
    // or stored before the failure.
    purge_clause_list();
    remove_obsolete_learnts();
    double t1 = cpu_seconds();
    int phase = cfg_.elimination_phase > 0 ? cfg_.elimination_phase : 1;
    if ((stats_.eliminated || stats_.subsumptions || stats_.provisional || stats_.strengthened ||
         stats_.removed) &&
        s_->get_statistics().checks % uint64_t(phase) == 0)
        print_statistics(!result, t1 - t0);
    // Variables created from now on count as recent: with 100 variables, those from index 100 on
    // remain candidates when only recent ones may be eliminated.
    recent_mark_ = s_->num_vars();
    return result;
}

// A shorter pass than preprocess(): it removes satisfied clauses and settles the open window, but
// eliminates no further variables.
bool DpllPreprocessor::lemma_follow_up()
{
    drop_satisfied();
    clean_dirty();
    bool r = reeliminate();
    purge_clause_list();
    return r;
}

// ---------------------------------------------------------------- re-elimination

bool DpllPreprocessor::restore_clauses(int v)
{
    // Judges each stored clause by the present assignment, since literals may have been fixed
    // while it was away. The stored reference passes to the list that takes the clause or is
    // released with it, so the final clear() releases nothing.
    bool conflict = false;
    for (int k = 0; k < 2; ++k) {
        auto &list = k == 0 ? stored_neg_[v] : stored_pos_[v];
        for (Clause *c : list) {
            int level;
            Lit unit;
            int st = clause_status(c, level, unit);
            if (st == Inactive) {
                c->set_pp_state(Inactive);
                set_aside_[size_t(std::min<int>(level, int(set_aside_.size()) - 1))].push_back(c);
            } else if (st == Deleted || st == InactiveLocked) {
                // a stored clause is detached, so it is never locked
                drop_held(c);
            } else {
                bool all_false;
                re_add(c, all_false);
                if (all_false) {
                    conflict = true;
                    if (false_at_root(c)) root_conflict_ = true;
                }
            }
        }
        list.clear();
    }
    return conflict;
}

// Returns true when v stays eliminated and false when it was restored; conflicts are reported
// separately. New clauses on v are resolved away if that stays within the bound, otherwise the
// stored ones come back.
bool DpllPreprocessor::reeliminate_step(VariableEliminationStep *s, bool restore, bool &conflict)
{
    int v = s->var;
    if (total(v) == 0 && !restore) {
        ++stats_.not_reappeared;
        return true;
    }
    ++stats_.reelim_calls;
    clean(mk_lit(v));
    clean(mk_lit(v, true));
    if (!restore) {
        auto &pos = occs_[size_t(mk_lit(v))].clauses;
        auto &negs = occs_[size_t(mk_lit(v, true))].clauses;
        // Counting starts with the resolvents the step already has. With 3 of them, one new
        // positive clause, two stored ones of each sign and no growth, the bound is 5, and the 2
        // new resolvents just fit.
        uint64_t count = s->resolvents.size();
        uint64_t bound = pos.size() + negs.size() + stored_pos_[v].size() + stored_neg_[v].size() +
                         grow_limit_;
        // Pairs new clauses with new ones and then with the stored ones of the opposite sign.
        // Pairs of two stored clauses were resolved earlier.
        if (count_resolvents(pos, negs, v, count, bound) &&
            count_resolvents(stored_neg_[v], pos, v, count, bound) &&
            count_resolvents(stored_pos_[v], negs, v, count, bound)) {
            std::vector<Clause *> p = pos, n = negs;
            std::vector<Clause *> sn = stored_neg_[v], sp = stored_pos_[v];
            bool c1 = false;
            generate_resolvents(p, n, v, s, c1);
            generate_resolvents(sn, p, v, s, c1);
            generate_resolvents(sp, n, v, s, c1);
            conflict = conflict || c1;
            ++stats_.reeliminated;
            store_occurrences(v, true);
            if (!s_->pending().empty()) s_->process_pending();
            return true;
        }
    }
    // restore
    elim_index_[v] = -1;
    // v has to count as present before its clauses return, or add_occurrences() would widen the
    // window with v's own step.
    s->active = false;
    conflict = restore_clauses(v) || conflict;
    if (!s_->in_order_heap(v) && s_->is_decision_var(v)) s_->heap_insert(v);
    // The resolvents stay as ordinary clauses: they follow from the clauses
    // brought back, but subsumption may have deleted other clauses in their
    // favour or strengthened them with other clauses, and deleting them now
    // would lose what those clauses said.
    for (Clause *r : s->resolvents) Clause::release(r);
    s->resolvents.clear();
    // Keeps a variable just restored from being eliminated again right away. The mark falls when
    // one of its clauses is removed.
    excluded_[v] = 1;
    heap_update_or_insert(v);
    ++stats_.not_reeliminated;
    return false;
}

bool DpllPreprocessor::reeliminate()
{
    if (!window_open()) return true;
    if (!s_->pending().empty() && !s_->process_pending()) {
        window_first_ = window_last_ = -1;
        return false;
    }
    stats_.reelim_calls = stats_.not_reappeared = stats_.reeliminated = stats_.not_reeliminated = 0;
    size_t i = win_lo_;
    s_->log(2) << "Starting an elimination at step " << i << " ..\n";
    bool conflict = false;
    while (i < steps_.size()) {
        VariableEliminationStep *st = steps_[i];
        int v = st->var;
        if (st->active) {
            // An assigned variable, or one with a waiting unit, has to be in the engine again, so
            // re-elimination is not even tried.
            bool restore = !is_undef(s_->value_var(v)) || has_pending_unit(v) ||
                           !cfg_.try_reelimination;
            bool flag = false;
            // Steps are taken in increasing order, because clauses produced or restored at one
            // step may name variables eliminated later. A conflict is recorded, but the remaining
            // steps are still handled.
            reeliminate_step(st, restore, flag);
            conflict = conflict || flag;
        }
        if (i >= win_hi_) break; // the steps handled may widen the window
        ++i;
    }
    s_->log(2) << "Stopped @ elimination step " << i << " / " << steps_.size() << " ..\n";
    s_->log(2) << "#Rewrite Trail Size: " << steps_.size() << "\n";
    s_->log(2) << "#of reliminate calls made: " << stats_.reelim_calls << "\n";
    s_->log(2) << "#nr that did not reappear: " << stats_.not_reappeared << "\n";
    s_->log(2) << "#reeliminated: " << stats_.reeliminated << " ..\n";
    s_->log(2) << "#not_reeliminated: " << stats_.not_reeliminated << "\n";
    s_->log(2) << "#UNSAT: " << (conflict ? 1 : 0) << " ..\n";
    window_first_ = window_last_ = -1;
    // Propagation comes first in the test, so it runs even after a conflict and can establish that
    // the contradiction lies at level 0.
    if (!propagate_units() || conflict) return false;
    if (Clause *confl = s_->propagate()) {
        Clause::release(confl);
        return false;
    }
    return backward_subsumption();
}

bool DpllPreprocessor::restore_vars(const std::vector<int> &vars)
{
    bool conflict = false;
    for (int v : vars) {
        // A variable may be named twice, or may never have been eliminated; without a step index
        // there is nothing to restore.
        if (!is_eliminated(v)) continue;
        bool flag = false;
        reeliminate_step(steps_[size_t(elim_index_[v])], true, flag);
        conflict = conflict || flag;
    }
    // clauses brought back may mention variables eliminated later
    bool ok = !conflict && reeliminate() && propagate_units();
    purge_clause_list();
    return ok;
}

// ---------------------------------------------------------------- models

void DpllPreprocessor::extend_model()
{
    // Latest step first: the clauses stored at a step may contain variables eliminated after it,
    // whose values have to be known by then.
    for (auto it = trail_.rbegin(); it != trail_.rend(); ++it)
        if ((*it)->active) (*it)->extend_model();
}

void DpllPreprocessor::VariableEliminationStep::extend_model()
{
    auto &model = owner->s_->model_;
    auto &pos = owner->stored_pos_[var];
    auto &negs = owner->stored_neg_[var];
    // Checking one sign is enough, so the shorter list is used. With v, a stored positively and
    // ~v, b and ~v, c negatively, a true a gives v = false, which satisfies the other two. A false
    // a forces v = true, and the resolvents a, b and a, c guarantee b and c.
    bool take_neg = negs.size() < pos.size();
    auto &list = take_neg ? negs : pos;
    Lit p = mk_lit(var, take_neg);
    auto is_true = [&](Lit x) {
        int v = dpll::var(x);
        return v < int(model.size()) && !is_undef(model[v]) && (model[v] ^ lbool(x & 1)) == l_True;
    };
    if (int(model.size()) <= var) model.resize(size_t(var) + 1, l_Undef);
    for (Clause *c : list) {
        bool sat = false;
        for (uint32_t i = 0; i < c->size(); ++i)
            if (is_true((*c)[i])) sat = true;
        if (owner->s_->log_visible(3))
            owner->s_->log(3) << "Checking: " << *c << " satisfied:" << (sat ? 1 : 0) << " ..\n";
        if (!sat) {
            // The sign bit of p is the value that makes p true: 0 for a positive literal and 1 for
            // a negative one.
            model[size_t(var)] = lbool(p & 1);
            return;
        }
    }
    // Also the outcome for an empty list: with no positive clause stored, v becomes false and
    // satisfies all the negative ones.
    model[size_t(var)] = lbool(neg(p) & 1);
}

void DpllPreprocessor::dump(std::ostream &os) const
{
    for (size_t i = 0; i < steps_.size(); ++i) {
        const auto *st = steps_[i];
        os << "step " << i << " var " << st->var << (st->active ? "" : " (inactive)") << "\n";
        for (Clause *c : stored_pos_[size_t(st->var)]) os << "  + " << *c << "\n";
        for (Clause *c : stored_neg_[size_t(st->var)]) os << "  - " << *c << "\n";
        for (Clause *c : st->resolvents) os << "  r " << *c << "\n";
    }
    for (size_t k = 0; k < set_aside_.size(); ++k)
        for (Clause *c : set_aside_[k]) os << "aside " << k << " " << *c << "\n";
}

// ---------------------------------------------------------------- statistics

void DpllPreprocessor::clear_statistics()
{
    // The other re-elimination counters are left out, as reeliminate() resets them itself when it
    // has a window to handle.
    stats_.calls = stats_.eliminated = stats_.half = stats_.full = stats_.subsumptions =
        stats_.provisional = stats_.strengthened = stats_.resolvents_removed = stats_.added =
            stats_.removed = stats_.reeliminated = 0;
}

void DpllPreprocessor::print_statistics(bool unsat, double seconds)
{
    if (!s_->log_visible(2)) return;
    std::ostream &os = s_->log(2);
    os << "#nr of calls to the elimination method: " << stats_.calls << " ..\n"
       << "#eliminated var: " << stats_.eliminated << " ..\n"
       << "#total subsumption calls: " << stats_.half + stats_.full << " ..\n"
       << "#half: " << stats_.half << " ..\n"
       << "#full: " << stats_.full << " ..\n"
       << "#subsumbtions: " << stats_.subsumptions << " ..\n"
       << "#provisional subsumbtions: " << stats_.provisional << " ..\n"
       << "#strenhtend lits: " << stats_.strengthened << " ..\n"
       << "#resolvants_removed: " << stats_.resolvents_removed << " ..\n"
       << "#clause_added: " << stats_.added << " ..\n"
       << "#clause_removed: " << stats_.removed << " ..\n"
       << "Elapsed Time (" << std::fixed << std::setprecision(3) << seconds << " s) ..\n"
       << "Result (vars: " << s_->order_heap_size() << ", clauses: " << s_->clauses().size()
       << ")\n";
    if (unsat) s_->log(2) << "Simplification resulted in UNSAT classification ..\n";
}

} // namespace drev
