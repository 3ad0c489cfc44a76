// Restart schedules, branching and the CDCL search loop.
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

// ---------------------------------------------------------------- restarts

uint32_t DpllSolver::luby(uint32_t i)
{
    // find k with 2^(k-1) <= i <= 2^k - 1
    for (;;) {
        int k = 1;
        while (k < 32 && (uint64_t(1) << k) - 1 < i) ++k;
        if ((uint64_t(1) << k) - 1 == i) return uint32_t(1) << (k - 1);
        i = i - (uint32_t(1) << (k - 1)) + 1;
    }
}

namespace {
// unit x luby(i) as a 32-bit signed product, saturating at the largest value
int saturating_product(int64_t a, int64_t b)
{
    int64_t r = a * b;
    if (r > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return int(r);
}
int saturating_double(int a)
{
    return a > std::numeric_limits<int32_t>::max() / 2 ? std::numeric_limits<int32_t>::max()
                                                        : a * 2;
}
} // namespace

void DpllSolver::start_restarts()
{
    switch (cfg_.restart_strategy) {
    case 1:
    case 2:
        luby_index_ = 1;
        luby_unit_ = cfg_.restart_initial;
        restart_limit_ = luby_unit_;
        break;
    case 3:
        restart_limit_ = 0;
        lbd_count_ = lbd_head_ = lbd_tail_ = 0;
        lbd_sum_ = 0;
        break;
    default:
        restart_limit_ = cfg_.restart_initial;
        break;
    }
}

void DpllSolver::next_restart()
{
    switch (cfg_.restart_strategy) {
    case 2:
        if (agility_ >= cfg_.agility_high)
            luby_unit_ = saturating_double(luby_unit_);
        else if (agility_ <= cfg_.agility_low)
            luby_unit_ = std::max(luby_unit_ / 2, cfg_.restart_initial);
        [[fallthrough]];
    case 1:
        luby_index_ += 1;
        restart_limit_ = saturating_product(luby_unit_, luby(uint32_t(luby_index_)));
        break;
    case 3:
        lbd_count_ = lbd_head_ = lbd_tail_ = 0;
        lbd_sum_ = 0;
        break;
    default:
        restart_limit_ *= cfg_.restart_geometric_factor;
        break;
    }
}

// With variables marked to be branched on last (the bits of an eager
// bit-vector solver whose terms other theories share), every run in that
// order is followed by a short one of restart_initial conflicts in which the
// marks are ignored; the runs in the marked order keep their own sequence of
// limits. Atoms first suits refutations (swaps of array contents), but a model
// may need bits decided among the atoms: two byte sequences swapped twice at
// 32-bit addresses are changed only where the addresses overlap, and with the
// atoms decided first every address equality is taken false and refuted at
// length before any overlap is tried (108 s on a 22-byte swap where z3 takes
// 9 s; about 50 s with the short runs). The price is paid on refutations:
// unsat swaps of array contents at variable indices took 1.3 to 2 times as
// long, swapped byte sequences that cannot overlap up to 1.5 times.
void DpllSolver::next_run()
{
    if (!branch_last_used_ || cfg_.restart_strategy == 3) {
        heap_.set_mixed(false);
        next_restart();
        return;
    }
    if (heap_.mixed()) {
        heap_.set_mixed(false);
        restart_limit_ = marked_order_limit_;
        return;
    }
    next_restart();
    marked_order_limit_ = restart_limit_;
    heap_.set_mixed(true);
    restart_limit_ = double(cfg_.restart_initial);
}

bool DpllSolver::restart_due(uint64_t c) const
{
    if (cfg_.restart_strategy == 3) {
        if (lbd_count_ < 100 || call_conflicts_ == 0) return false;
        return 0.7 * double(lbd_sum_ / 100) > restart_limit_ / double(call_conflicts_);
    }
    return double(c) >= restart_limit_;
}

void DpllSolver::push_lbd(unsigned b)
{
    if (lbd_count_ == 100) {
        lbd_sum_ -= uint64_t(lbd_queue_[lbd_head_]);
        lbd_head_ = (lbd_head_ + 1) % 100;
    } else {
        ++lbd_count_;
    }
    lbd_sum_ += b;
    lbd_queue_[lbd_tail_] = int(b);
    lbd_tail_ = (lbd_tail_ + 1) % 100;
    restart_limit_ += b;
}

// ---------------------------------------------------------------- branching

namespace {
inline uint32_t draw(uint64_t &s)
{
    s = (s * 25214903917ull + 11) & ((uint64_t(1) << 48) - 1);
    return uint32_t(s >> 16);
}
} // namespace

Lit DpllSolver::pick_branch_literal()
{
    auto polarity = [&](int v, bool random_pol) -> Lit {
        if (!is_undef(fixed_phase_[v])) return mk_lit(v, fixed_phase_[v] == l_False);
        if (random_pol) return mk_lit(v, draw(rand_state_) & 1);
        // an arithmetic atom takes the polarity its theory's values give it
        if (theory_ && theory_->is_theory_var(v)) {
            if (int s = theory_->suggest_phase(v)) return mk_lit(v, s < 0);
        }
        lbool pc = phase_[v];
        return mk_lit(v, !(pc == 0 || pc == 4));
    };
    for (int v : preferred_) {
        if (v < num_vars() && is_undef(assigns_[v]) && !(prep_ && prep_->is_eliminated(v)))
            return polarity(v, false);
    }
    int cand = -1;
    bool random_pol = false;
    uint32_t r = draw(rand_state_);
    double prob = double(r % 2147483647u) / 2147483647.0;
    if (cfg_.branching_random_frequency > prob && !heap_.empty()) {
        uint32_t r2 = draw(rand_state_);
        cand = heap_.draw(r2);
        if (cand >= num_vars()) cand = -1;
        if (cand >= 0 && is_undef(assigns_[cand]) && decision_[cand] &&
            !(prep_ && prep_->is_eliminated(cand))) {
            ++stats_.random_decisions;
            // A theory atom keeps its cached phase: a coin-flipped bound or
            // equality is mostly one no clause needs, yet it reaches the
            // theories and contradicts the values they hold, and the
            // conflicts it causes dominated the search on arithmetic with
            // uninterpreted functions (the rest of the assignment is
            // consistent there, so the flip is the conflict's sole cause).
            random_pol = cfg_.branching_random_ignore_polarity && !(theory_ && theory_->is_theory_var(cand));
            if (cfg_.branching_random_invalidate_phase_cache) phase_[cand] = 4;
        } else {
            cand = -1;
        }
    }
    for (;;) {
        while (cand < 0 || !is_undef(assigns_[cand]) || !decision_[cand] ||
               (prep_ && prep_->is_eliminated(cand))) {
            if (heap_.empty()) return lit_Undef;
            cand = heap_.remove_top();
            if (cand >= num_vars()) cand = -1;
        }
        Lit l = polarity(cand, random_pol);
        if (cfg_.ghost_filtering && ghost_ && ghost_->is_var_satisfied(cand)) {
            postponed_.push_back(cand);
            cand = -1;
            random_pol = false;
            continue;
        }
        if (log_visible(3)) {
            log(3) << "branching on: ";
            write_lit(log(3, false), l);
            std::string t = term_text(cand);
            if (!t.empty()) log(4, false) << " (" << t << ")";
            log(3, false) << "\n";
        }
        return l;
    }
}

// ---------------------------------------------------------------- search

// The last complete check before a sat answer hands its clauses over through
// add_clause (its lemmas, conflicts and implied literals send the search
// round again on their own); they join the clause list in order, with ids
// from first_id on. One that is unit or false waits among the pending
// clauses; one that is satisfied needs nothing. One left with two unassigned
// literals or more and none true, over fresh variables or over variables
// ghost filtering set aside while their clauses were satisfied, would be
// unsatisfied by the answer: its variable goes back to the order heap, and
// the search decides it before it answers. Only such a clause sends the
// search on. Asking branching there whatever the clauses (as the search once
// did) decided nothing outside ghost filtering, every other variable being
// assigned, yet drew from the random generator and so changed every later
// choice of the search. A clause whose open literals are all on variables
// branching never takes is left to propagation, as at every other complete
// assignment.
bool DpllSolver::left_open_since(uint64_t first_id)
{
    for (auto it = clauses_.rbegin(); it != clauses_.rend() && uint64_t((*it)->id()) >= first_id; ++it) {
        const Clause &c = **it;
        int open = -1;
        bool satisfied = false;
        for (uint32_t k = 0; k < c.size() && !satisfied; ++k) {
            const lbool x = value(c[k]);
            const int v = var(c[k]);
            if (x == l_True)
                satisfied = true;
            else if (is_undef(x) && decision_[v] && !(prep_ && prep_->is_eliminated(v)))
                open = v;
        }
        if (satisfied || open < 0) continue;
        if (!heap_.contains(open)) heap_.insert(open);
        return true;
    }
    return false;
}

bool DpllSolver::solve_no_assumptions() { return solve(std::vector<Lit>()); }

bool DpllSolver::solve(const std::vector<Lit> &assumptions)
{
    budget_on_ = false;
    budget_conflicts_ = budget_props_ = budget_decisions_ = 0;
    note_input_lits(assumptions);
    assumptions_ = assumptions;
    return search() == 0;
}

int DpllSolver::solve_with_budget(const std::vector<Lit> &assumptions, uint64_t conflicts,
                                  uint64_t propagations, uint64_t decisions)
{
    budget_conflicts_ = conflicts;
    budget_props_ = propagations;
    budget_decisions_ = decisions;
    budget_on_ = conflicts || propagations || decisions;
    note_input_lits(assumptions);
    assumptions_ = assumptions;
    return search();
}

void DpllSolver::clear_proof()
{
    if (proof_) drev::proof::Proof::release(proof_);
    proof_ = nullptr;
    proof_simplified_ = false;
}

int DpllSolver::search()
{
    if (top_conflict_level_ >= 0) {
        // unsatisfiable whatever the assumptions: no assumption failed
        model_.clear();
        conflict_.clear();
        return 1;
    }
    ++stats_.checks;
    preprocessed_in_call_ = false;
    solved_since_push_ = true;
    model_.clear();
    conflict_.clear();
    clear_proof();
    if (decision_level() > base_level()) backtrack_to_level(base_level());
    // assumption variables stay in the clause set while this call runs
    struct FreezeGuard {
        DpllPreprocessor *prep;
        std::vector<std::pair<int, bool>> saved;
        ~FreezeGuard()
        {
            for (auto it = saved.rbegin(); it != saved.rend(); ++it) prep->set_frozen(it->first, it->second);
        }
    } freeze{prep_, {}};
    restore_pending_.clear();
    if (prep_ && !assumptions_.empty()) {
        std::vector<int> restore;
        for (Lit a : assumptions_) {
            int v = var(a);
            if (v >= num_vars()) continue;
            freeze.saved.push_back({v, prep_->frozen(v)});
            prep_->set_frozen(v, true);
            if (prep_->is_eliminated(v)) restore.push_back(v);
        }
        // brought back at the first simplification, at the base level
        restore_pending_ = restore;
    }
    if (prep_ && prep_->needs_run()) {
        simp_trail_size_ = -1;
        simp_budget_ = 0;
    }
    const std::string eq_line(77, '=');
    log(2) << eq_line << "\n";
    log(2) << "searching (vars: " << heap_.size() << ", clauses: " << clauses_.size() << ")\n";
    logger_->spin();
    uint64_t n = clauses_.size();
    reduce_interval_ = std::max<uint64_t>(n, 3000);
    max_learnts_ = uint64_t(max_learnts_formula());
    reduce_increment_ = std::max<uint64_t>(n / 10, 500);
    start_restarts();
    heap_.set_mixed(false);
    call_conflicts_ = call_decisions_ = call_props_ = 0;
    int r;
    for (;;) {
        if (log_visible(2)) {
            std::ostream &os = log(2);
            os << "restarting (after " << call_conflicts_ << " conflicts";
            if (cfg_.restart_strategy == 2) {
                auto prec = os.precision(3);
                os << ", with agility " << agility_ << " and luby unit " << luby_unit_;
                os.precision(prec);
            }
            os << ")\n";
        }
        r = search_until_restart();
        next_run();
        if (budget_reached()) break;
        if (r != 2) break;
    }
    log(2) << eq_line << "\n";
    if (r == 0) {
        build_model();
        if (cfg_.minimize_model) minimize_model();
    }
    backtrack_to_level(base_level());
    return r;
}

bool DpllSolver::budget_reached() const
{
    return budget_on_ && ((budget_conflicts_ && call_conflicts_ >= budget_conflicts_) ||
                          (budget_decisions_ && call_decisions_ >= budget_decisions_) ||
                          (budget_props_ && call_props_ >= budget_props_));
}

// Hands the trail to the theory manager and runs a check; on a conflict,
// learns from it. Returns 1 when the clause set became unsatisfiable, 0 after
// a handled conflict, 2 when the theories are consistent.
int DpllSolver::theory_check(bool partial)
{
    if (!theory_) return 2;
    tell_theory(partial);
    if (!theory_->has_conflict()) return 2;
    Clause *tc = theory_conflict_clause();
    if (log_visible(3))
        log(3) << (partial ? "theory conflict: " : "theory complete conflict: ") << *tc << "\n";
    return analyze_conflict(tc) ? 0 : 1;
}

int DpllSolver::search_until_restart()
{
    ++stats_.restarts;
    uint64_t c = 0;
    for (;;) {
        if (termination_ && c % 100 == 0) termination_->check();
        if (budget_reached()) {
            backtrack_to_level(base_level());
            return 2;
        }
        if (restart_due(c)) {
            backtrack_to_level(base_level());
            return 2;
        }
        if (!pending_.empty() && !process_pending()) return 1;
        if (!settle_eliminated_vars()) return 1;
        if (Clause *confl = propagate()) {
            if (log_visible(3)) log(3) << "boolean conflict: " << *confl << "\n";
            if (!analyze_conflict(confl)) return 1;
            ++c;
            continue;
        }
        int a = assume_backtrack_points();
        if (a == 1) return 1;
        if (a == 0) continue;
        int tr = theory_check(true);
        if (tr == 1) return 1;
        if (tr == 0) {
            ++c;
            continue;
        }
        int lr = add_theory_lemmas();
        if (lr == 1) return 1;
        if (assign_implied_literals() || lr == 0) continue;
        if (decision_level() <= base_level() && !simplify_db()) return 1;
        {
            uint64_t C = call_conflicts_, L = learnts_.size();
            if (reduce_interval_ * reduce_multiplier_ <= C) {
                if (max_learnts_ && L > max_learnts_) {
                    max_learnts_ = uint64_t(double(max_learnts_) * max_learnts_growth_);
                } else {
                    reduce_multiplier_ = C / reduce_interval_ + 1;
                    reduce_interval_ += reduce_increment_;
                }
                reduce_db();
            } else if (max_learnts_ && L > max_learnts_) {
                max_learnts_ = uint64_t(double(max_learnts_) * max_learnts_growth_);
                reduce_db();
            }
        }
        bool restart_loop = false;
        while (decision_level() - base_level() < int(assumptions_.size())) {
            Lit a_lit = assumptions_[size_t(decision_level() - base_level())];
            lbool v = value(a_lit);
            if (v == l_True) {
                new_decision_level();
                continue;
            }
            if (v == l_False) {
                analyze_final(neg(a_lit), conflict_);
                final_conflict_assumption(a_lit);
                return 1;
            }
            new_decision_level();
            enqueue(a_lit, nullptr);
            restart_loop = true;
            break;
        }
        if (restart_loop) continue;
        // clauses the theories handed over while they were told or checked
        // come before any decision: one of them may imply a literal
        if (!pending_.empty()) continue;
        ++stats_.decisions;
        ++call_decisions_;
        if (stats_.decisions % 100 == 0) logger_->spin();
        Lit l = pick_branch_literal();
        if (l != lit_Undef) {
            new_decision_level();
            enqueue(l, nullptr);
            continue;
        }
        // every variable is assigned
        tr = theory_check(false);
        if (tr == 1) return 1;
        if (tr == 0) continue;
        lr = add_theory_lemmas();
        if (lr == 1) return 1;
        if (lr == 0) continue;
        if (assign_implied_literals()) continue;
        if (theory_) {
            int lvl = theory_->check();
            if (lvl >= 0) {
                backtrack_to_level(lvl);
                continue;
            }
        }
        if (!pending_.empty()) continue;
        l = pick_branch_literal();
        if (l != lit_Undef) {
            new_decision_level();
            enqueue(l, nullptr);
            continue;
        }
        if (!pending_.empty()) continue;
        const uint64_t first_of_check = next_clause_id_;
        tr = theory_check(false);
        if (tr == 1) return 1;
        if (tr == 0) continue;
        lr = add_theory_lemmas();
        if (!pending_.empty()) continue;
        if (lr == 1) return 1;
        if (lr == 0) continue;
        if (assign_implied_literals()) continue;
        // a clause of the last check names an eliminated variable
        if (prep_ && prep_->window_open()) continue;
        // or has two literals or more unassigned and none true
        if (left_open_since(first_of_check)) continue;
        if (allsat_mode_) {
            if (minimize_allsat_model()) continue;
            return 1;
        }
        dump_boolean_model();
        if (model_generation_ && theory_) theory_->build_model();
        return 0;
    }
}

} // namespace drev
