// Clause addition, attachment, removal and the clause-database upkeep of the
// DPLL engine: reduction of learnt clauses and top-level simplification.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>
#include <stdexcept>

#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"
#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

using namespace dpll;

// ---------------------------------------------------------------- clauses

void DpllSolver::attach_clause(Clause *c)
{
    Clause &cl = *c;
    CRef ref = ClauseArena::ref_of(c) | (cl.size() == 2 ? Watcher::binary_bit : 0);
    add_watcher(watches_[neg(cl[0])], {cl[1], ref});
    add_watcher(watches_[neg(cl[1])], {cl[0], ref});
    if (cl.learnt())
        learnt_lits_ += cl.size();
    else
        problem_lits_ += cl.size();
}

bool DpllSolver::detach_clause(Clause *c)
{
    Clause &cl = *c;
    bool found = false;
    CRef ref = ClauseArena::ref_of(c);
    for (int k = 0; k < 2; ++k) {
        auto &ws = watches_[neg(cl[k])];
        // a clause is watched once in each of its two lists; the clauses
        // detached during the search (re-sorted conflicts and pending
        // clauses) were mostly attached lately, at the lists' ends
        for (size_t i = ws.size(); i-- > 0;) {
            if ((ws[i].cref & ~Watcher::binary_bit) == ref) {
                ws.erase(i);
                found = true;
                break;
            }
        }
    }
    if (!found) return false; // not attached (set aside by the preprocessor)
    uncount_lits(c);
    return true;
}

void DpllSolver::uncount_lits(const Clause *c)
{
    if (c->learnt())
        learnt_lits_ -= c->size();
    else
        problem_lits_ -= c->size();
}

void DpllSolver::detach_clauses(const std::vector<Clause *> &cs)
{
    // the references of the clauses sorted, each with whether a watch of it
    // was found; and the lists they are watched in, each once
    std::vector<std::pair<CRef, Clause *>> refs;
    std::vector<Lit> lists;
    refs.reserve(cs.size());
    lists.reserve(2 * cs.size());
    for (Clause *c : cs) {
        if (c->size() < 2) continue;
        refs.push_back({ClauseArena::ref_of(c), c});
        lists.push_back(neg((*c)[0]));
        lists.push_back(neg((*c)[1]));
    }
    if (refs.empty()) return;
    std::sort(refs.begin(), refs.end());
    std::sort(lists.begin(), lists.end());
    lists.erase(std::unique(lists.begin(), lists.end()), lists.end());
    std::vector<uint8_t> found(refs.size(), 0);
    const CRef lo = refs.front().first, hi = refs.back().first;
    for (Lit l : lists) {
        WatchList &ws = watches_[l];
        Watcher *i = ws.data(), *j = ws.data(), *end = ws.data() + ws.size();
        for (; i != end; ++i) {
            const CRef r = i->cref & ~Watcher::binary_bit;
            if (r >= lo && r <= hi) {
                auto it = std::lower_bound(refs.begin(), refs.end(), std::pair<CRef, Clause *>{r, nullptr});
                if (it != refs.end() && it->first == r) {
                    found[size_t(it - refs.begin())] = 1;
                    continue;
                }
            }
            *j++ = *i;
        }
        ws.shrink_to(size_t(j - ws.data()));
    }
    for (size_t k = 0; k < refs.size(); ++k)
        if (found[k]) uncount_lits(refs[k].second);
}

bool DpllSolver::locked(const Clause *c) const
{
    if (c->size() == 0) return false;
    const Clause &cl = *c;
    int v0 = var(cl[0]);
    if (reason_[v0] == c && (proof_logging_ || value(cl[0]) == l_True)) return true;
    if (cl.size() == 2) {
        int v1 = var(cl[1]);
        if (reason_[v1] == c && (proof_logging_ || value(cl[1]) == l_True)) return true;
    }
    return false;
}

void DpllSolver::sort_lits(Lit *lits, size_t n)
{
    if (!lowered_) {
        std::sort(lits, lits + n, LitOrderLt{assigns_.data(), trail_index_.data()});
        return;
    }
    // Unassigned literals first, then by decreasing level: the first two
    // are the ones to watch and the second names the level to go back to.
    // The trail's order gives the same while its levels never decrease; a
    // literal asserted below the level it sits above breaks that.
    const LitOrderLt by_trail{assigns_.data(), trail_index_.data()};
    std::sort(lits, lits + n, [&](Lit x, Lit y) {
        bool ux = assigns_[var(x)] & 2, uy = assigns_[var(y)] & 2;
        if (ux != uy) return ux;
        if (!ux && level_[var(x)] != level_[var(y)]) return level_[var(x)] > level_[var(y)];
        return by_trail(x, y);
    });
}

void DpllSolver::sort_lits(std::vector<Lit> &lits) { sort_lits(lits.data(), lits.size()); }

void DpllSolver::record_proof(Clause *c, drev::proof::Proof *p)
{
    drev::proof::Proof::release(proof_map_.put(uint64_t(c->id()), p));
}

// An input clause's hypothesis node is made when a proof first needs it. An
// unrolling of a million gate clauses has most of them in no conflict ever;
// a node made for each as it was added took 32 bytes a clause with the
// allocator's header, and a slot of the table beside. The node holds a
// reference to the clause, as the list of input clauses does.
drev::proof::Proof *DpllSolver::proof_of(Clause *c)
{
    drev::proof::Proof *p = proof_map_.get(uint64_t(c->id()));
    if (p || !proof_logging_ || c->learnt() || c == placeholder_) return p;
    p = hyp_proof(c);
    proof_map_.put(uint64_t(c->id()), p);
    return p;
}

// A labelled input clause keeps its label only, and no reference to the
// clause; a hypothesis node holds one.
drev::proof::Proof *DpllSolver::hyp_proof(Clause *c)
{
    if (labeller_) return new dpll::proof::LabelledProof(labeller_->input_label(c->lits(), c->size()));
    c->retain();
    return new dpll::proof::ClauseHyp(c);
}

// A labelled chain holds its label as it goes, and no reference to its
// antecedents; a chain of steps holds one to each.
drev::proof::Proof *DpllSolver::open_chain(drev::proof::Proof *first)
{
    if (labeller_) {
        auto *l = dynamic_cast<dpll::proof::LabelledProof *>(first);
        if (!l) throw std::logic_error("labelled proof with an antecedent of no label");
        return new dpll::proof::LabelledProof(labeller_->open_label(l->label()));
    }
    if (first) first->retain();
    return new dpll::proof::BooleanResolutionChain(first);
}

void DpllSolver::chain_step(drev::proof::Proof *chain, Lit pivot, drev::proof::Proof *antecedent)
{
    if (labeller_) {
        auto *l = dynamic_cast<dpll::proof::LabelledProof *>(antecedent);
        if (!l) throw std::logic_error("labelled proof with an antecedent of no label");
        auto *c = static_cast<dpll::proof::LabelledProof *>(chain);
        c->set_label(labeller_->resolve_labels(c->label(), var(pivot), l->label()));
    } else {
        if (antecedent) antecedent->retain();
        static_cast<dpll::proof::BooleanResolutionChain *>(chain)->add_step(pivot, antecedent);
    }
    ++proof_steps_made_;
}

void DpllSolver::close_chain(drev::proof::Proof *chain)
{
    ++proof_steps_made_;
    if (!labeller_) {
        static_cast<dpll::proof::BooleanResolutionChain *>(chain)->shrink();
        return;
    }
    auto *c = static_cast<dpll::proof::LabelledProof *>(chain);
    c->set_label(labeller_->close_label(c->label()));
}

void DpllSolver::map_proof_labels(const std::function<uint64_t(uint64_t)> &f)
{
    auto relabel = [&f](drev::proof::Proof *p) {
        if (auto *l = dynamic_cast<dpll::proof::LabelledProof *>(p)) l->set_label(f(l->label()));
    };
    proof_map_.for_each(relabel);
    if (proof_) relabel(proof_);
}

bool DpllSolver::map_clause_labels(const std::function<uint64_t(uint64_t, const Lit *, uint32_t, bool)> &f)
{
    // an engine refuted at the base level keeps the refutation it answers with
    if (!labelled_proofs() || top_conflict_level_ >= 0) return false;
    forget_proof();
    // Every clause once, though a list may share one with another; every
    // label held must be reached before any is changed.
    std::vector<bool> seen;
    std::vector<Clause *> held;
    auto gather = [&](Clause *c) {
        const uint64_t id = uint64_t(c->id());
        if (id >= seen.size()) seen.resize(id + 1 + id / 2, false);
        if (seen[id] || !proof_map_.get(id)) return;
        seen[id] = true;
        held.push_back(c);
    };
    for (Clause *c : clauses_) gather(c);
    for (const std::vector<Clause *> *list : {&learnts_, &units_, &pending_, &tlemmas_})
        for (Clause *c : *list) gather(c);
    if (held.size() != proof_map_.size()) return false;
    for (Clause *c : held)
        if (!dynamic_cast<dpll::proof::LabelledProof *>(proof_map_.get(uint64_t(c->id())))) return false;
    for (Clause *c : held) {
        auto *l = static_cast<dpll::proof::LabelledProof *>(proof_map_.get(uint64_t(c->id())));
        l->set_label(f(l->label(), c->lits(), c->size(), c->learnt()));
    }
    return true;
}

void DpllSolver::drop_proof(Clause *c) { drev::proof::Proof::release(proof_map_.take(uint64_t(c->id()))); }

void DpllSolver::note_input_lits(const std::vector<Lit> &lits)
{
    if (!theory_) return;
    for (Lit p : lits) {
        const int v = var(p);
        if (atom_mark_[size_t(v)] & 2) continue;
        atom_mark_[size_t(v)] |= 2;
        if (var_term_[size_t(v)]) theory_->note_input_atom(v);
    }
}

Clause *DpllSolver::add_clause(std::vector<Lit> &lits, bool theory, bool ghost)
{
    if (!theory) note_input_lits(lits);
    // every clause passes here, bit-blasted ones by the hundred thousand:
    // the logger's section lookup is made only when the verbosity could
    // show the line at all
    if (logger_->verbosity >= 3 && log_visible(3)) {
        log(3) << "adding clause (size " << lits.size() << "): ";
        write_lits(log(3, false), lits) << "\n";
    }
    if (decision_level() > base_level() && drop_repeats(lits)) return nullptr;
    if (!bt_points_.empty()) lits.push_back(neg(bt_points_.back()));
    Clause *stored = nullptr;
    bool ext = prep_ != nullptr;
    if (decision_level() > base_level() && !lits.empty()) {
        if (lits.size() == 1) {
            stored = Clause::create(ext, next_clause_id_++, lits, false, false);
            pending_.push_back(stored);
            clauses_.push_back(stored);
        } else {
            // watched on the unassigned literals, else on the latest assigned
            // ones: a true literal left unwatched was assigned before both
            // watches and stays true while they are undone
            sort_lits(lits);
            stored = Clause::create(ext, next_clause_id_++, lits, false, false);
            attach_clause(stored);
            clauses_.push_back(stored);
            // only a clause that is unit or false under the trail needs the
            // search's attention before the next propagation
            bool push_pending = !is_undef(value(lits[1]));
            for (size_t i = 0; push_pending && i < lits.size(); ++i)
                if (value(lits[i]) == l_True) push_pending = false;
            if (push_pending)
                pending_.push_back(stored);
            else
                note_late_unit(stored);
        }
    } else {
        if (decision_level() > base_level()) backtrack_to_level(base_level());
        add_clause_at_base(lits, stored, !theory);
    }
    if (stored) {
        if (!bt_points_.empty() && prep_) stored->set_guard_var(var(bt_points_.back()));
        if (theory) stored->set_theory(true);
        // every stored problem clause goes into the filter's index, not only
        // those with the ghost flag: a variable counts as a ghost only when
        // no clause it occurs in can still need it, so a clause missing from
        // the index could be left unsatisfied by a postponed variable
        (void)ghost;
        if (ghost_) {
            ghost_->add_clause(stored);
            // A variable branching skipped because its clauses were all
            // satisfied may occur in this one, unsatisfied: it is a
            // candidate again (as after a lemma). Left out, with the clause's
            // other unassigned literals on variables the search never
            // decides, the clause stayed unsatisfied at a complete assignment.
            requeue_postponed();
        }
        if (prep_) prep_->clause_added(stored);
    }
    return stored;
}

// A clause taken during the search keeps its literals as given, and the
// watches, the settling of pending clauses and the preprocessor's
// subsumption all count literals as distinct variables: a repeated literal
// is dropped, and a clause with a literal and its negation (true whatever
// the assignment) is not stored at all, as at the base level. A tautology
// kept would let subsumption remove a literal from another clause.
bool DpllSolver::drop_repeats(std::vector<Lit> &lits)
{
    std::sort(lits.begin(), lits.end());
    lits.erase(std::unique(lits.begin(), lits.end()), lits.end());
    for (size_t i = 1; i < lits.size(); ++i)
        if (lits[i] == neg(lits[i - 1])) return true;
    return false;
}

bool DpllSolver::add_clause_at_base(std::vector<Lit> &lits, Clause *&stored, bool simplify)
{
    stored = nullptr;
    if (top_conflict_level_ >= 0) return false;
    simplify = simplify && !proof_logging_ && decision_level() == 0 &&
               unsat_core_generation_ == 0;
    bool ext = prep_ != nullptr;
    // Sorted where it stands; a satisfied clause or a tautology ends here.
    // Most clauses keep every literal and are copied once, into the stored
    // record; one that loses a repeated or (simplifying) a false literal is
    // gathered into a scratch vector first, so the caller's vector keeps
    // all of its literals either way.
    std::sort(lits.begin(), lits.end());
    Lit prev = lit_Undef;
    bool drops = false;
    for (Lit p : lits) {
        // satisfied for good only by a literal true at level 0: above it (at
        // the levels of open backtrack points) the literal may have been
        // implied through a learnt clause that a later reduction removes, and
        // once the trail is rebuilt the dropped clause would be lost
        if (value(p) == l_True && level_[var(p)] == 0) return true;
        if (p == neg(prev)) return true;
        if (p == prev || (simplify && value(p) == l_False)) drops = true;
        prev = p;
    }
    std::vector<Lit> &ps = drops ? kept_lits_ : lits;
    if (drops) {
        ps.clear();
        prev = lit_Undef;
        for (Lit p : lits) {
            if (p != prev && !(simplify && value(p) == l_False)) ps.push_back(p);
            prev = p;
        }
    }
    Clause *confl_clause = nullptr;
    bool conflict = false;
    if (ps.empty()) {
        top_conflict_level_ = base_level();
        if (proof_logging_) {
            // an empty input clause is its own refutation
            stored = Clause::create(ext, next_clause_id_++, ps, false, false);
            clauses_.push_back(stored);
            record_proof(stored, hyp_proof(stored));
            final_conflict(stored);
        }
        return false;
    }
    if (ps.size() == 1) {
        Lit p = ps[0];
        if (proof_logging_) {
            stored = Clause::create(ext, next_clause_id_++, ps, false, false);
            clauses_.push_back(stored);
            record_proof(stored, hyp_proof(stored));
            if (value(p) == l_False) {
                top_conflict_level_ = base_level();
                confl_clause = stored;
                conflict = true;
            } else if (is_undef(value(p))) {
                enqueue(p, stored);
            }
        } else {
            if (!remove_satisfied_) {
                stored = Clause::create(ext, next_clause_id_++, ps, false, false);
                clauses_.push_back(stored);
            }
            if (value(p) == l_False) {
                top_conflict_level_ = base_level();
                confl_clause = stored;
                conflict = true;
            } else if (is_undef(value(p))) {
                enqueue(p, nullptr);
            }
        }
        if (!conflict) {
            Clause *c = propagate();
            if (c) {
                top_conflict_level_ = base_level();
                final_conflict(c);
                Clause::release(c);
                return false;
            }
        }
    } else if (simplify) {
        stored = Clause::create(ext, next_clause_id_++, ps, false, false);
        clauses_.push_back(stored);
        attach_clause(stored);
    } else {
        for (size_t pos = 0; pos < 2; ++pos) {
            if (value(ps[pos]) != l_False) continue;
            for (size_t k = pos + 1; k < ps.size(); ++k)
                if (value(ps[k]) != l_False) {
                    std::swap(ps[pos], ps[k]);
                    break;
                }
        }
        // keep the watches on the most recently assigned false literals
        if (value(ps[0]) == l_False || value(ps[1]) == l_False) {
            size_t from = value(ps[0]) == l_False ? 0 : 1;
            std::sort(ps.begin() + long(from), ps.end(),
                      LitOrderLt{assigns_.data(), trail_index_.data()});
        }
        stored = Clause::create(ext, next_clause_id_++, ps, false, false);
        clauses_.push_back(stored);
        attach_clause(stored);
        if (value(ps[0]) == l_False) {
            top_conflict_level_ = base_level();
            final_conflict(stored);
            return false;
        }
        if (value(ps[1]) == l_False && is_undef(value(ps[0]))) {
            enqueue(ps[0], stored);
            note_late_unit(stored);
            Clause *c = propagate();
            if (c) {
                top_conflict_level_ = base_level();
                final_conflict(c);
                Clause::release(c);
                return false;
            }
        }
        return top_conflict_level_ < 0;
    }
    if (conflict) final_conflict(confl_clause);
    return top_conflict_level_ < 0;
}

bool DpllSolver::process_pending()
{
    int settled = settle_pending_in_place();
    if (settled != 2) return settled == 0;
    backtrack_to_level(0);
    for (size_t i = 0; i < pending_.size(); ++i) {
        Clause *c = pending_[i];
        Clause &cl = *c;
        bool confl = false;
        if (cl.size() == 0) {
            confl = true;
        } else if (cl.size() == 1) {
            if (is_undef(value(cl[0])))
                enqueue(cl[0], proof_logging_ ? c : nullptr);
            else if (value(cl[0]) == l_False)
                confl = true;
        } else {
            bool others_false = true;
            for (uint32_t k = 1; k < cl.size(); ++k)
                if (value(cl[k]) != l_False) {
                    others_false = false;
                    break;
                }
            if (others_false) {
                if (value(cl[0]) == l_False)
                    confl = true;
                else if (is_undef(value(cl[0])))
                    enqueue(cl[0], c);
            }
        }
        if (confl) {
            final_conflict(c);
            top_conflict_level_ = 0;
            pending_.clear();
            return false;
        }
    }
    pending_.clear();
    return true;
}

// Clauses of two or more literals that arrived unit or false above the base
// level (the bit-blasted definitions of an atom created during the search,
// say) are settled where the search stands: a unit one implies its literal
// at the current level, a false one is analysed like any other conflict.
// Going back to level 0 instead made the search decide every variable again
// for clauses that concern a few of them. Returns 2, leaving the rest of the
// list to the caller, when a clause needs level 0 (one literal or none, or
// false at the base levels) or the search is at the base level; 1 when the
// clause set is unsatisfiable; 0 once every clause is settled.
int DpllSolver::settle_pending_in_place()
{
    if (decision_level() <= base_level()) return 2;
    for (Clause *c : pending_)
        if (c->size() <= 1) return 2;
    std::vector<Clause *> work;
    work.swap(pending_);
    for (size_t i = 0; i < work.size(); ++i) {
        Clause *c = work[i];
        Clause &cl = *c;
        bool satisfied = false;
        int undef = 0;
        uint32_t unassigned_at = 0, latest_false_at = 0;
        int latest = -1;
        for (uint32_t k = 0; k < cl.size() && !satisfied; ++k) {
            lbool v = value(cl[k]);
            if (v == l_True) {
                satisfied = true;
            } else if (is_undef(v)) {
                ++undef;
                unassigned_at = k;
            } else if (trail_index_[var(cl[k])] > latest) {
                latest = trail_index_[var(cl[k])];
                latest_false_at = k;
            }
        }
        if (satisfied) note_late_unit(c);
        if (satisfied || undef >= 2) continue;
        // watched on the unassigned literal and the latest false one (on the
        // two latest false ones for a conflict)
        if (undef == 0 || unassigned_at != 0 || latest_false_at != 1) {
            bool attached = detach_clause(c);
            sort_lits(cl.lits(), cl.size());
            if (attached) attach_clause(c);
        }
        if (undef == 1) {
            enqueue(cl[0], c);
            note_late_unit(c);
            continue;
        }
        if (level_[var(cl[0])] <= base_level()) {
            // after clauses an analysis above handed back
            pending_.insert(pending_.end(), work.begin() + long(i), work.end());
            return 2;
        }
        // the analysis goes back to the clause's own level first
        c->retain();
        if (!analyze_conflict(c)) return 1;
        // and undid part of the trail: every clause is looked at again
        i = size_t(-1);
    }
    return 0;
}

bool DpllSolver::remove_clause(Clause *c, bool tell, bool detached)
{
    if (c->size() >= 2 && !detached) detach_clause(c);
    if (c->theory()) {
        auto it = lemma_map_.find(uint64_t(c->id()));
        if (it != lemma_map_.end()) {
            if (tell) {
                if (theory_) theory_->retract_lemma(it->second);
            } else if (decision_level() > 0) {
                if (c->size() >= 2) attach_clause(c);
                return false;
            }
            lemma_map_.erase(it);
        }
    }
    // every occurrence: a clause handed back by a backtrack may be listed twice
    if (!pending_.empty()) pending_.erase(std::remove(pending_.begin(), pending_.end(), c), pending_.end());
    if (!late_units_.empty()) forget_late_unit(c);
    if (!c->learnt() && prep_) prep_->clause_removed(c);
    if (c->learnt() && (c->lbd() == 1 || c->lbd() == 2) && glue_learnts_ > 0) --glue_learnts_;
    if (ghost_) ghost_->remove_clause(c);
    if (proof_logging_) drop_proof(c);
    Clause::release(c);
    return true;
}

// ---------------------------------------------------------------- database

int DpllSolver::max_learnts_formula() const
{
    uint64_t n3 = clauses_.size() / 3;
    return n3 > 999 ? int(std::min<uint64_t>(50 * n3, std::numeric_limits<int>::max())) : 50000;
}

int DpllSolver::reduce_db()
{
    size_t L = learnts_.size();
    double extra = cla_inc_ / double(L ? L : 1);
    {
        const ReduceDbLt order{float(cfg_.learnt_reduction_factor)};
        std::vector<ReduceDbLt::Key> keys;
        keys.reserve(L);
        for (Clause *c : learnts_) keys.push_back(order.key(c));
        std::sort(keys.begin(), keys.end(), order);
        for (size_t i = 0; i < L; ++i) learnts_[i] = keys[i].clause;
    }
    size_t half = size_t(double(L) * reduce_keep_);
    size_t j = 0;
    int removed = 0;
    // the clauses to remove are taken off their watch lists together: one
    // sweep of each list instead of one scan per clause and watch
    std::vector<Clause *> &doomed = doomed_buf_;
    doomed.clear();
    for (size_t i = 0; i < L; ++i) {
        Clause *c = learnts_[i];
        unsigned b = c->lbd();
        bool cand = b != 1 && b != 2 && !locked(c) &&
                    (i < half || double(c->activity()) < extra);
        if (cand) {
            doomed.push_back(c);
            continue;
        }
        learnts_[j++] = c;
    }
    learnts_.resize(j);
    detach_clauses(doomed);
    for (Clause *c : doomed) {
        // told to the theory, the removal never keeps the clause
        remove_clause(c, true, true);
        ++removed;
    }
    doomed.clear();
    count_glue_learnts();
    ++stats_.reductions;
    stats_.idle_reductions += removed == 0;
    log(2) << "reduced clause db (removed " << removed << " / " << L << " learnt clauses)\n";
    logger_->spin();
    return removed;
}

void DpllSolver::count_glue_learnts()
{
    glue_learnts_ = 0;
    for (const Clause *c : learnts_) glue_learnts_ += c->lbd() == 1 || c->lbd() == 2;
}

// Whether the learnt clauses that a reduction could remove outnumber the
// bound. Theory explanations over the literals of two levels are glue
// clauses: an engine queried under assumptions (IC3's frames) keeps them by
// the hundred thousand, and a bound on all learnt clauses then reduced at
// every step of the search, each time sorting them all to remove none.
bool DpllSolver::learnts_over_bound() const
{
    const uint64_t L = learnts_.size();
    return max_learnts_ && L - std::min(L, glue_learnts_) > max_learnts_;
}

int DpllSolver::reduce_db_by_lbd()
{
    ++stats_.reductions;
    const size_t L = learnts_.size();
    // the candidates: neither of LBD 1 or 2, nor locked, nor used since the
    // last reduction
    std::vector<Clause *> &doomed = doomed_buf_;
    doomed.clear();
    size_t j = 0;
    for (size_t i = 0; i < L; ++i) {
        Clause *c = learnts_[i];
        const unsigned b = c->lbd();
        if (b == 1 || b == 2 || locked(c) || clause_used(c))
            learnts_[j++] = c;
        else
            doomed.push_back(c);
    }
    // the highest LBD first, the least active first among equal ones; the
    // better half of the candidates stays
    std::sort(doomed.begin(), doomed.end(), [](const Clause *x, const Clause *y) {
        if (x->lbd() != y->lbd()) return x->lbd() > y->lbd();
        return x->activity() < y->activity();
    });
    // every mark goes (the ids of clauses removed since are not used again)
    std::fill(used_bits_.begin(), used_bits_.end(), 0);
    const size_t go = doomed.size() - size_t(double(doomed.size()) * reduce_keep_);
    for (size_t i = go; i < doomed.size(); ++i) learnts_[j++] = doomed[i];
    learnts_.resize(j);
    doomed.resize(go);
    detach_clauses(doomed);
    for (Clause *c : doomed) remove_clause(c, true, true);
    doomed.clear();
    log(2) << "reduced clause db by LBD (removed " << go << " / " << L << " learnt clauses)\n";
    logger_->spin();
    return int(go);
}

template <class List>
void DpllSolver::remove_satisfied(List &list, int v)
{
    size_t j = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        Clause *c = list[i];
        Clause &cl = *c;
        bool sat = false;
        bool all_old = true;
        for (uint32_t k = 0; k < cl.size(); ++k) {
            // a problem clause goes only when satisfied for good (at level
            // 0): a literal implied at a backtrack point's level may rest on
            // a learnt clause that reduction removes, and after the trail is
            // rebuilt nothing would bring the literal or the clause back
            if (value(cl[k]) == l_True && (cl.learnt() || level_[var(cl[k])] == 0)) sat = true;
            if (var(cl[k]) >= v) all_old = false;
        }
        if (cl.size() == 0 || !sat || locked(c) || (v != -1 && all_old)) {
            list[j++] = c;
            continue;
        }
        if (!remove_clause(c, false)) list[j++] = c;
    }
    list.resize(j);
}

// A clause over an eliminated variable leaves that variable's stored clauses
// out of the search while the variable may take a value from the new clause
// (or none, since it is never decided), and the model extension then sets it
// from the stored clauses alone: the new clause could end up false, or the
// answer wrong because the resolvents with it are missing. Such clauses come
// as theory lemmas and also through add_clause during a check (the eager
// bit-vector solver's definitions); in both cases the search goes back to
// the base level and the preprocessor restores or eliminates again what they
// touch before the search goes on.
bool DpllSolver::settle_eliminated_vars()
{
    if (!prep_ || !prep_->window_open() || decision_level() < base_level()) return true;
    if (!pending_.empty() && !process_pending()) return false;
    backtrack_to_level(base_level());
    if (!prep_->lemma_follow_up()) {
        preprocessor_conflict();
        return false;
    }
    return true;
}

void DpllSolver::preprocessor_conflict()
{
    // a conflict among level-0 literals holds whatever the points; otherwise
    // the clauses the run left behind may be false under the points without
    // their watches having been visited, and the pop that ends the conflict
    // has to propagate again from level 0
    if (prep_->take_root_conflict()) {
        top_conflict_level_ = 0;
        return;
    }
    top_conflict_level_ = base_level();
    if (base_level() > 0) repropagate_at_pop_ = true;
}

void DpllSolver::rebuild_order_heap()
{
    std::vector<int> vs;
    for (int v = 0; v < num_vars(); ++v)
        if (decision_[v] && is_undef(assigns_[v]) && !(prep_ && prep_->is_eliminated(v)))
            vs.push_back(v);
    heap_.build(vs);
}

bool DpllSolver::simplify_db()
{
    if (top_conflict_level_ >= 0) return false;
    if (decision_level() == 0) {
        Clause *c = propagate();
        if (c) {
            final_conflict(c);
            Clause::release(c);
            top_conflict_level_ = base_level();
            return false;
        }
    }
    if (prep_ && !restore_pending_.empty()) {
        std::vector<int> vs;
        vs.swap(restore_pending_);
        if (!prep_->restore_vars(vs)) {
            preprocessor_conflict();
            return false;
        }
    }
    if (int64_t(trail_.size()) == simp_trail_size_ || simp_budget_ > 0) return true;
    size_t a0 = clauses_.size(), b0 = learnts_.size(), c0 = heap_.size();
    int v = -1;
    if (decision_level() > 0 && !bt_points_.empty()) {
        size_t idx = std::min<size_t>(size_t(decision_level()), bt_points_.size()) - 1;
        v = var(bt_points_[idx]);
    }
    remove_satisfied(learnts_, v);
    if (remove_satisfied_) remove_satisfied(clauses_, v);
    if (prep_) {
        if (cfg_.preprocessor.mode == 2 || !preprocessed_in_call_) {
            preprocessed_in_call_ = true;
            if (!prep_->preprocess()) {
                // unsatisfiable under the current backtrack points
                preprocessor_conflict();
                return false;
            }
        }
    }
    if (decision_level() == 0) rebuild_order_heap();
    simp_trail_size_ = int64_t(trail_.size());
    simp_budget_ = int64_t(problem_lits_ + learnt_lits_);
    log(2) << "simplified clause db (removed " << (a0 - std::min(a0, clauses_.size())) << " / "
           << a0 << " orig clauses, " << (b0 - std::min(b0, learnts_.size())) << " / " << b0
           << " learnt, " << (c0 - std::min(c0, heap_.size())) << " / " << c0 << " vars)\n";
    return true;
}

int DpllSolver::remove_learnt_clauses()
{
    int removed = 0;
    size_t j = 0;
    for (Clause *c : learnts_) {
        if (!locked(c) && remove_clause(c, true)) {
            ++removed;
            continue;
        }
        learnts_[j++] = c;
    }
    learnts_.resize(j);
    return removed;
}

int DpllSolver::remove_clauses(const std::unordered_set<Clause *> &set)
{
    // The clauses go off their watch lists together, one sweep of each
    // list: a frame clean-up of an IC3 engine removes tens of thousands of
    // clauses that share the frame's activation literal, whose list one
    // scan per clause went through again and again.
    std::vector<Clause *> doomed;
    std::vector<size_t> at;
    for (size_t i = 0; i < clauses_.size(); ++i) {
        Clause *c = clauses_[i];
        if (set.count(c) && !locked(c)) {
            doomed.push_back(c);
            at.push_back(i);
        }
    }
    if (doomed.empty()) return 0;
    detach_clauses(doomed);
    int removed = 0;
    std::vector<char> gone(clauses_.size(), 0);
    for (size_t k = 0; k < doomed.size(); ++k) {
        // a clause kept (a theory lemma above level 0) is attached again
        if (remove_clause(doomed[k], true, true)) {
            gone[at[k]] = 1;
            ++removed;
        }
    }
    size_t j = 0;
    for (size_t i = 0; i < clauses_.size(); ++i)
        if (!gone[i]) clauses_[j++] = clauses_[i];
    clauses_.resize(j);
    return removed;
}

} // namespace drev
