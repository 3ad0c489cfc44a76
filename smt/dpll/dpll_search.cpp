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
    stable_ = false;
    stable_luby_index_ = 1;
    mode_length_ = uint64_t(std::max(cfg_.mode_switch_initial, 0));
    mode_switch_at_ = mode_length_;
    rephase_count_ = 0;
    walk_mark_ = stats_.watched_visits + stats_.propagations;
    walk_model_.clear();
    rephase_at_ = uint64_t(std::max(cfg_.rephase_interval, 0));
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

// A focused stretch of the search restarts often and decides by the phase
// cache, which suits refutations; a stable one restarts seldom (Luby runs of
// stable_restart_unit conflicts) and decides by the target phases, the values
// of the longest conflict-free trail it has seen, so that it extends a
// near-model instead of leaving it at every restart. The search switches at
// the restart that ends a stretch; a pair of stretches is twice as long as
// the one before. (On random 3-SAT at the threshold the walks of rephasing
// gain far more: with them, the stable stretches changed the conflicts of
// the satisfiable problems by a few per cent either way.)
void DpllSolver::switch_mode()
{
    ++stats_.mode_switches;
    stable_ = !stable_;
    if (!stable_) mode_length_ *= 2;
    mode_switch_at_ = call_conflicts_ + mode_length_;
    log(2) << (stable_ ? "stable mode" : "focused mode") << " (after " << call_conflicts_ << " conflicts)\n";
}

void DpllSolver::note_conflict_free_trail()
{
    const size_t n = decision_level() > 0 ? size_t(trail_lim_.back()) : trail_.size();
    if (n <= target_size_) return;
    const Lit *t = trail_.data();
    for (size_t k = 0; k < n; ++k) target_phase_[var(t[k])] = lbool(t[k] & 1);
    target_size_ = n;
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
    if (!walk_model_.empty()) {
        // the backtrack to the base level has cached the trail's values
        for (size_t v = 0; v < walk_model_.size() && v < phase_.size(); ++v) phase_[v] = walk_model_[v];
        std::fill(target_phase_.begin(), target_phase_.end(), l_Undef);
        target_size_ = 0;
        walk_model_.clear();
    }
    if (switching_modes()) {
        if (call_conflicts_ >= mode_switch_at_) {
            switch_mode();
            // the focused schedule starts afresh (an emptied LBD queue)
            if (!stable_) next_restart();
        }
        if (stable_) {
            heap_.set_mixed(false);
            stable_limit_ = saturating_product(std::max(cfg_.stable_restart_unit, 1),
                                               luby(uint32_t(stable_luby_index_++)));
            return;
        }
    }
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
    if (!walk_model_.empty()) return true;
    if (switching_modes()) {
        if (call_conflicts_ >= mode_switch_at_) return true;
        if (stable_) return double(c) >= stable_limit_;
    }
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

// A local search over the problem clauses (probabilistic, by break counts):
// from the given values it flips, in a clause the assignment leaves false, a
// variable drawn with weight base^-break, break being the number of clauses
// the flip would leave false, and stops when every clause holds or when it
// has visited `budget` occurrences. Variables fixed at level 0 keep their
// values and their clauses are left out.
size_t DpllSolver::walk(uint64_t budget, std::vector<lbool> &assignment)
{
    const size_t n = size_t(num_vars());
    const auto fixed = [&](int v) { return level_[v] == 0 && !is_undef(assigns_[v]); };
    std::vector<Lit> lits;
    std::vector<uint32_t> start;
    for (const Clause *c : clauses_) {
        if (c->extended() && c->pp_state() != 0) continue;
        const size_t begin = lits.size();
        bool holds = false;
        for (uint32_t k = 0; k < c->size() && !holds; ++k) {
            const Lit q = (*c)[k];
            if (!fixed(var(q)))
                lits.push_back(q);
            else
                holds = value(q) == l_True;
        }
        if (holds || lits.size() == begin) {
            lits.resize(begin);
            continue;
        }
        start.push_back(uint32_t(begin));
    }
    const size_t m = start.size();
    start.push_back(uint32_t(lits.size()));
    // occurrences of each literal, in one array
    std::vector<uint32_t> occ_start(2 * n + 1, 0), occ(lits.size());
    for (Lit q : lits) ++occ_start[size_t(q) + 1];
    for (size_t k = 1; k <= 2 * n; ++k) occ_start[k] += occ_start[k - 1];
    {
        std::vector<uint32_t> fill(occ_start.begin(), occ_start.end() - 1);
        for (size_t c = 0; c < m; ++c)
            for (uint32_t k = start[c]; k < start[c + 1]; ++k) occ[fill[size_t(lits[k])]++] = uint32_t(c);
    }
    std::vector<uint8_t> val(n), best(n);
    assignment.resize(n, l_False);
    for (size_t v = 0; v < n; ++v) val[v] = fixed(int(v)) ? uint8_t(assigns_[v] == l_True) : uint8_t(assignment[v] == l_True);
    const auto is_true = [&](Lit q) { return (val[size_t(var(q))] ^ uint8_t(q & 1)) != 0; };
    std::vector<uint32_t> true_count(m, 0), false_list;
    std::vector<int32_t> false_pos(m, -1);
    for (size_t c = 0; c < m; ++c) {
        for (uint32_t k = start[c]; k < start[c + 1]; ++k) true_count[c] += is_true(lits[k]);
        if (true_count[c] == 0) {
            false_pos[c] = int32_t(false_list.size());
            false_list.push_back(uint32_t(c));
        }
    }
    // weights by the average clause length (the constants of the
    // probabilistic local search literature for 3- to 7-literal clauses)
    const double avg = m ? double(lits.size()) / double(m) : 3.0;
    const double base = avg <= 3 ? 2.5 : avg <= 4 ? 2.85 : avg <= 5 ? 3.7 : avg <= 6 ? 5.1 : 7.4;
    double weight[32];
    for (int b = 0; b < 32; ++b) weight[b] = std::pow(base, -double(b));
    best = val;
    size_t fewest = false_list.size();
    // flips since the assignment in `best`; past n of them `best` is taken
    // whole at the next improvement instead
    std::vector<uint32_t> since;
    bool since_whole = false;
    std::vector<double> score;
    uint64_t effort = 0;
    while (!false_list.empty() && effort < budget) {
        const uint32_t c = false_list[draw(rand_state_) % uint32_t(false_list.size())];
        score.clear();
        double sum = 0;
        for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
            const Lit t = neg(lits[k]); // true now
            unsigned breaks = 0;
            for (uint32_t o = occ_start[size_t(t)]; o < occ_start[size_t(t) + 1]; ++o) breaks += true_count[occ[o]] == 1;
            effort += occ_start[size_t(t) + 1] - occ_start[size_t(t)] + 1;
            score.push_back(weight[std::min(breaks, 31u)]);
            sum += score.back();
        }
        double r = sum * (double(draw(rand_state_)) / 4294967296.0);
        uint32_t pick = start[c];
        for (size_t k = 0; k + 1 < score.size() && r >= score[k]; ++k) {
            r -= score[k];
            ++pick;
        }
        const Lit made = lits[pick];
        for (uint32_t o = occ_start[size_t(made)]; o < occ_start[size_t(made) + 1]; ++o) {
            const uint32_t d = occ[o];
            if (true_count[d]++ == 0) {
                const uint32_t last = false_list.back();
                false_list[size_t(false_pos[d])] = last;
                false_pos[last] = false_pos[d];
                false_list.pop_back();
                false_pos[d] = -1;
            }
        }
        const Lit lost = neg(made);
        for (uint32_t o = occ_start[size_t(lost)]; o < occ_start[size_t(lost) + 1]; ++o) {
            const uint32_t d = occ[o];
            if (--true_count[d] == 0) {
                false_pos[d] = int32_t(false_list.size());
                false_list.push_back(d);
            }
        }
        effort += occ_start[size_t(made) + 1] - occ_start[size_t(made)] + occ_start[size_t(lost) + 1] - occ_start[size_t(lost)];
        val[size_t(var(made))] ^= 1;
        if (!since_whole) {
            since.push_back(uint32_t(var(made)));
            if (since.size() > n) since_whole = true;
        }
        if (false_list.size() < fewest) {
            fewest = false_list.size();
            if (since_whole)
                best = val;
            else
                for (uint32_t v : since) best[v] ^= 1;
            since.clear();
            since_whole = false;
        }
    }
    for (size_t v = 0; v < n; ++v) assignment[v] = best[v] ? l_True : l_False;
    log(2) << "walked (" << fewest << " of " << m << " clauses false at best)\n";
    return fewest;
}

// Rephasing (see DpllConfig::rephase_interval), after a conflict: a walk
// from the values the search holds (the trail's, the phase cache's for the
// variables off it). Near the threshold of random 3-SAT, where the search's
// own phases wander, it mostly finds a model long before the search does (the
// 13 satisfiable problems of 250 variables in a set of 24 took some 1,500
// conflicts each where they took 19,800, geometric means); the search then
// restarts and decides by it. A walk that finds none changes nothing: the
// best assignments of failed walks made the phase cache, and a restart at
// each walk, cost the refutations (a problem of 275 variables took 2 to 6
// times its conflicts), and other resets among the walks (the initial phase,
// its inverse, the best trail's values) cost them too while the satisfiable
// problems took three times as many conflicts as with walks alone. The
// clauses of a search with theories do not say all that holds: no walk there.
void DpllSolver::rephase()
{
    ++rephase_count_;
    rephase_at_ = call_conflicts_ + uint64_t(cfg_.rephase_interval) * (rephase_count_ + 1);
    if (theory_) return;
    ++stats_.rephases;
    // a twentieth of the work of the search since the last walk (a tenth
    // cost refutations of pigeonhole and parity problems 15-25 % of their
    // time, a twentieth a few per cent), and at least a few hundred flips a
    // variable (up to some tens of milliseconds)
    const uint64_t visits = stats_.watched_visits + stats_.propagations;
    const uint64_t floor = std::min<uint64_t>(300 * problem_lits_, 10000000);
    std::vector<lbool> values(phase_.size());
    for (size_t v = 0; v < values.size(); ++v)
        values[v] = !is_undef(assigns_[v]) ? assigns_[v] : phase_[v] == 0 || phase_[v] == 4 ? l_True : l_False;
    const size_t left = walk(std::max<uint64_t>((visits - walk_mark_) / 20, floor), values);
    walk_mark_ = visits;
    if (left == 0) walk_model_ = std::move(values);
    log(2) << "rephased (after " << call_conflicts_ << " conflicts, " << left << " clauses false)\n";
}

Lit DpllSolver::pick_branch_literal()
{
    auto polarity = [&](int v, bool random_pol) -> Lit {
        if (!is_undef(fixed_phase_[v])) return mk_lit(v, fixed_phase_[v] == l_False);
        if (random_pol) return mk_lit(v, draw(rand_state_) & 1);
        // an arithmetic atom takes the polarity its theory's values give it
        if (theory_ && theory_->is_theory_var(v)) {
            if (int s = theory_->suggest_phase(v)) return mk_lit(v, s < 0);
        }
        if (stable_ && !is_undef(target_phase_[v])) return mk_lit(v, target_phase_[v] == l_False);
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
    budget_on_ = conflicts || propagations || decisions || budget_proof_steps_;
    call_proof_steps_from_ = proof_steps_made_;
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
    if (reduce_first_) {
        reduce_interval_ = max_learnts_ = reduce_first_;
        reduce_increment_ = reduce_first_increment_;
        reduce_multiplier_ = 1;
    }
    lbd_reductions_ = 0;
    lbd_reduce_at_ = uint64_t(std::max(lbd_reduce_interval_, 0));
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
        if (r == 2 && labelled_proofs()) labeller_->at_restart();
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
                          (budget_props_ && call_props_ >= budget_props_) ||
                          (budget_proof_steps_ && proof_steps_made_ - call_proof_steps_from_ >= budget_proof_steps_));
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
        if (reducing_by_lbd()) {
            if (call_conflicts_ >= lbd_reduce_at_) {
                reduce_db_by_lbd();
                labels_after_reduction();
                ++lbd_reductions_;
                lbd_reduce_at_ = call_conflicts_ + uint64_t(lbd_reduce_interval_) +
                                 lbd_reductions_ * uint64_t(std::max(lbd_reduce_increment_, 0));
            }
        } else {
            uint64_t C = call_conflicts_;
            if (reduce_interval_ * reduce_multiplier_ <= C) {
                if (learnts_over_bound()) {
                    max_learnts_ = uint64_t(double(max_learnts_) * max_learnts_growth_);
                } else {
                    reduce_multiplier_ = C / reduce_interval_ + 1;
                    reduce_interval_ += reduce_increment_;
                }
                reduce_db();
                labels_after_reduction();
            } else if (learnts_over_bound()) {
                max_learnts_ = uint64_t(double(max_learnts_) * max_learnts_growth_);
                reduce_db();
                labels_after_reduction();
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
