#include "smt/dpll/dpll_solver.h"
#include "smt/dpll/ghost_filter.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <ostream>

#include "smt/dpll/preprocessor.h"
#include "smt/terms/term_manager.h"

namespace drev {

using namespace dpll;

namespace {
constexpr double kVarRescale = 1e100;
constexpr double kClaRescale = 1e20;
} // namespace

DpllSolver::DpllSolver(const DpllConfig &cfg, TermManager *tm)
    : cfg_(cfg), tm_(tm), logger_(new Logger()), heap_(activity_)
{
    int seed = 91648253;
    if (const Configuration *root = cfg_.root.get()) {
        proof_generation_ = root->proof_generation;
        model_generation_ = root->model_generation;
        unsat_core_generation_ = root->unsat_core_generation;
        seed = root->random_seed;
    }
    rand_state_ = uint64_t(uint32_t(seed));
    luby_unit_ = cfg_.restart_initial;
    if (cfg_.preprocessor.mode != 0) {
        prep_ = new DpllPreprocessor(cfg_.preprocessor, this);
        remove_satisfied_ = false;
    } else {
        remove_satisfied_ = cfg_.setup_switch;
    }
    placeholder_ = Clause::create(false, uint64_t(-1), nullptr, 0, false, false);
    if (cfg_.ghost_filtering || cfg_.minimize_model || cfg_.allsat_minimize_model) {
        ghost_ = new dpll::ClauseGhostFilter(this);
        owns_ghost_ = true;
    }
    if (proof_generation_) {
        if (prep_) {
            delete prep_;
            prep_ = nullptr;
            Clause::release(placeholder_);
            if (owns_ghost_) delete ghost_;
            delete logger_;
            throw Exception("proof generation is not compatible with SAT-level preprocessing");
        }
        proof_logging_ = true;
    }
}

DpllSolver::~DpllSolver()
{
    clear_proof();
    for (auto &kv : proof_map_) drev::proof::Proof::release(kv.second);
    proof_map_.clear();
    // entries of clauses the preprocessor moved elsewhere hold no reference
    if (prep_) prep_->purge_clause_list();
    delete prep_;
    if (owns_ghost_) delete ghost_;
    for (Clause *c : clauses_) Clause::release(c);
    for (Clause *c : learnts_) Clause::release(c);
    for (Clause *c : units_) Clause::release(c);
    for (Clause *c : tlemmas_) Clause::release(c);
    Clause::release(placeholder_);
    if (owns_logger_) delete logger_;
}

void DpllSolver::set_logger(Logger *l, const std::string &section, const std::string &prefix)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
    section_ = section;
    prefix_ = prefix;
}

bool DpllSolver::log_visible(int level)
{
    logger_->section(section_.c_str()) << set_level(level);
    return logger_->is_visible();
}

std::ostream &DpllSolver::log(int level, bool prefix)
{
    static std::ostream null_stream(nullptr);
    if (!log_visible(level) || !logger_->out) return null_stream;
    logger_->clear_spinner();
    if (prefix) *logger_->out << prefix_;
    return *logger_->out;
}

std::string DpllSolver::term_text(int v) const
{
    const Term *t = term_of_var(v);
    return t && tm_ ? tm_->term_to_string(t) : std::string();
}

bool DpllSolver::is_theory_atom(const Term *t) const
{
    if (!theory_ || !tm_) return false;
    const Symbol *s = t->get_symbol();
    if (t->get_type() != tm_->get_bool_type()) return false;
    if (s == tm_->get_and_symbol() || s == tm_->get_or_symbol() || s == tm_->get_not_symbol() ||
        s == tm_->get_iff_symbol() || t == tm_->get_true_term() || t == tm_->get_false_term())
        return false;
    return !tm_->is_variable(s);
}

// ---------------------------------------------------------------- variables

int DpllSolver::new_var()
{
    int v = num_vars();
    watches_.emplace_back();
    watches_.emplace_back();
    reason_.push_back(nullptr);
    assigns_.push_back(l_Undef);
    phase_.push_back(cfg_.branching_initial_phase == 1 ? l_True : l_False);
    level_.push_back(-1);
    activity_.push_back(0.0);
    seen_.push_back(0);
    fixed_phase_.push_back(l_Undef);
    decision_.push_back(1);
    trail_index_.push_back(-1);
    atom_mark_.push_back(0);
    linked_vars_.emplace_back();
    heap_.insert(v);
    if (prep_) prep_->new_var();
    return v;
}

int DpllSolver::remove_last_var()
{
    int v = num_vars() - 1;
    if (v < 0) return 0;
    if (prep_) prep_->remove_last_var();
    if (heap_.contains(v)) {
        // rebuild without v
        std::vector<int> keep;
        for (int x : heap_.elements())
            if (x != v) keep.push_back(x);
        heap_.build(keep);
    }
    watches_.pop_back();
    watches_.pop_back();
    reason_.pop_back();
    assigns_.pop_back();
    phase_.pop_back();
    level_.pop_back();
    activity_.pop_back();
    seen_.pop_back();
    fixed_phase_.pop_back();
    decision_.pop_back();
    trail_index_.pop_back();
    atom_mark_.pop_back();
    linked_vars_.pop_back();
    if (int(var_term_.size()) > v) {
        if (var_term_[v]) term_var_.erase(var_term_[v]);
        var_term_.resize(size_t(v));
    }
    return num_vars();
}

bool DpllSolver::var_for_term(const Term *t, int &v)
{
    auto it = term_var_.find(t);
    if (it != term_var_.end()) {
        v = it->second;
        return false;
    }
    v = new_var();
    if (prep_) prep_->set_frozen(v, is_theory_atom(t));
    term_var_[t] = v;
    if (int(var_term_.size()) <= v) var_term_.resize(size_t(v) + 1, nullptr);
    var_term_[v] = t;
    log(4) << "proxied term: " << term_text(v) << ", with var: " << v << "\n";
    if (theory_) theory_->add_atom(t, v);
    return true;
}

int DpllSolver::var_of_term(const Term *t) const
{
    auto it = term_var_.find(t);
    return it == term_var_.end() ? -1 : it->second;
}

void DpllSolver::set_frozen(int v, bool f)
{
    if (prep_) prep_->set_frozen(v, f);
}

void DpllSolver::set_decision_var(int v, bool d)
{
    std::vector<int> work{v};
    std::vector<char> done(size_t(num_vars()), 0);
    while (!work.empty()) {
        int x = work.back();
        work.pop_back();
        if (done[x]) continue;
        done[x] = 1;
        decision_[x] = d;
        if (d && is_undef(assigns_[x]) && !(prep_ && prep_->is_eliminated(x))) heap_.insert(x);
        for (int y : linked_vars_[x]) work.push_back(y);
    }
}

void DpllSolver::link_decision_var(int nv, int existing)
{
    decision_[nv] = decision_[existing];
    if (decision_[nv] && is_undef(assigns_[nv])) heap_.insert(nv);
    for (int y : linked_vars_[nv]) set_decision_var(y, decision_[nv]);
    linked_vars_[existing].push_back(nv);
    decision_links_.push_back({nv, existing});
}

// ---------------------------------------------------------------- clauses

void DpllSolver::attach_clause(Clause *c)
{
    Clause &cl = *c;
    uintptr_t ref = reinterpret_cast<uintptr_t>(c) | (cl.size() == 2 ? 1 : 0);
    watches_[neg(cl[0])].push_back({cl[1], ref});
    watches_[neg(cl[1])].push_back({cl[0], ref});
    if (cl.learnt())
        learnt_lits_ += cl.size();
    else
        problem_lits_ += cl.size();
}

bool DpllSolver::detach_clause(Clause *c)
{
    Clause &cl = *c;
    bool found = false;
    for (int k = 0; k < 2; ++k) {
        auto &ws = watches_[neg(cl[k])];
        for (size_t i = 0; i < ws.size(); ++i) {
            if (ws[i].clause() == c) {
                ws.erase(ws.begin() + long(i));
                found = true;
                break;
            }
        }
    }
    if (!found) return false; // not attached (set aside by the preprocessor)
    if (cl.learnt())
        learnt_lits_ -= cl.size();
    else
        problem_lits_ -= cl.size();
    return true;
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
    std::sort(lits, lits + n, LitOrderLt{assigns_.data(), trail_index_.data()});
}

void DpllSolver::sort_lits(std::vector<Lit> &lits) { sort_lits(lits.data(), lits.size()); }

void DpllSolver::record_proof(Clause *c, drev::proof::Proof *p)
{
    uint64_t id = uint64_t(c->id());
    auto it = proof_map_.find(id);
    if (it != proof_map_.end()) {
        drev::proof::Proof::release(it->second);
        it->second = p;
    } else {
        proof_map_.emplace(id, p);
    }
}

drev::proof::Proof *DpllSolver::proof_of(Clause *c)
{
    auto it = proof_map_.find(uint64_t(c->id()));
    return it == proof_map_.end() ? nullptr : it->second;
}

void DpllSolver::drop_proof(Clause *c)
{
    auto it = proof_map_.find(uint64_t(c->id()));
    if (it != proof_map_.end()) {
        drev::proof::Proof::release(it->second);
        proof_map_.erase(it);
    }
}

Clause *DpllSolver::add_clause(std::vector<Lit> &lits, bool theory, bool ghost)
{
    if (log_visible(3)) {
        log(3) << "adding clause (size " << lits.size() << "): ";
        write_lits(log(3, false), lits) << "\n";
    }
    if (!bt_points_.empty()) lits.push_back(neg(bt_points_.back()));
    Clause *stored = nullptr;
    bool ext = prep_ != nullptr;
    if (decision_level() > base_level() && !lits.empty()) {
        if (lits.size() == 1) {
            stored = Clause::create(ext, next_clause_id_++, lits, false, false);
            pending_.push_back(stored);
            clauses_.push_back(stored);
        } else {
            sort_lits(lits);
            stored = Clause::create(ext, next_clause_id_++, lits, false, false);
            attach_clause(stored);
            clauses_.push_back(stored);
            Lit f = lits[0];
            bool push_pending = !is_undef(value(f));
            if (!push_pending) {
                push_pending = true;
                for (size_t i = 1; i < lits.size(); ++i)
                    if (value(lits[i]) != l_False) {
                        push_pending = false;
                        break;
                    }
            }
            if (push_pending) pending_.push_back(stored);
        }
        if (proof_logging_) {
            stored->retain();
            record_proof(stored, new dpll::proof::ClauseHyp(stored));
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
        if (ghost_) ghost_->register_clause(stored);
        if (prep_) prep_->clause_added(stored);
    }
    return stored;
}

bool DpllSolver::add_clause_at_base(std::vector<Lit> &lits, Clause *&stored, bool simplify)
{
    stored = nullptr;
    if (top_conflict_level_ >= 0) return false;
    simplify = simplify && !proof_logging_ && decision_level() == 0 &&
               unsat_core_generation_ == 0;
    bool ext = prep_ != nullptr;
    std::vector<Lit> &ps = tmp_lits_;
    ps = lits;
    std::sort(ps.begin(), ps.end());
    Lit prev = lit_Undef;
    size_t j = 0;
    for (size_t i = 0; i < ps.size(); ++i) {
        Lit p = ps[i];
        // satisfied for good only by a literal true at level 0: above it (at
        // the levels of open backtrack points) the literal may have been
        // implied through a learnt clause that a later reduction removes, and
        // once the trail is rebuilt the dropped clause would be lost
        if (value(p) == l_True && level_[var(p)] == 0) return true;
        if (p == neg(prev)) return true;
        if (p == prev) continue;
        if (simplify && value(p) == l_False) {
            prev = p;
            continue;
        }
        ps[j++] = prev = p;
    }
    ps.resize(j);
    Clause *confl_clause = nullptr;
    bool conflict = false;
    if (ps.empty()) {
        top_conflict_level_ = base_level();
        if (proof_logging_) {
            // an empty input clause is its own refutation
            stored = Clause::create(ext, next_clause_id_++, ps, false, false);
            clauses_.push_back(stored);
            stored->retain();
            record_proof(stored, new dpll::proof::ClauseHyp(stored));
            final_conflict(stored);
        }
        return false;
    }
    if (ps.size() == 1) {
        Lit p = ps[0];
        if (proof_logging_) {
            stored = Clause::create(ext, next_clause_id_++, ps, false, false);
            clauses_.push_back(stored);
            stored->retain();
            record_proof(stored, new dpll::proof::ClauseHyp(stored));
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
        if (proof_logging_) {
            stored->retain();
            record_proof(stored, new dpll::proof::ClauseHyp(stored));
        }
        if (value(ps[0]) == l_False) {
            top_conflict_level_ = base_level();
            final_conflict(stored);
            return false;
        }
        if (value(ps[1]) == l_False && is_undef(value(ps[0]))) {
            enqueue(ps[0], stored);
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
    if (proof_logging_ && stored && !proof_of(stored)) {
        stored->retain();
        record_proof(stored, new dpll::proof::ClauseHyp(stored));
    }
    if (conflict) final_conflict(confl_clause);
    return top_conflict_level_ < 0;
}

bool DpllSolver::process_pending()
{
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

bool DpllSolver::remove_clause(Clause *c, bool tell)
{
    if (c->size() >= 2) detach_clause(c);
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
    if (!pending_.empty()) {
        auto it = std::find(pending_.begin(), pending_.end(), c);
        if (it != pending_.end()) pending_.erase(it);
    }
    if (!c->learnt() && prep_) prep_->clause_removed(c);
    if (ghost_) ghost_->forget_clause(c);
    if (proof_logging_) drop_proof(c);
    Clause::release(c);
    return true;
}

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
    if (!theory_) return;
    if (int(theory_head_saved_.size()) > target) {
        theory_head_ = theory_head_saved_[size_t(target)];
        theory_head_saved_.resize(size_t(target));
    }
    theory_->backtrack(target);
}

void DpllSolver::requeue_postponed()
{
    if (!ghost_) return;
    for (int v : ghost_->requeue())
        if (decision_[v] && !heap_.contains(v)) heap_.insert(v);
    ghost_->requeue().clear();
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
            if (end - i > 2) __builtin_prefetch(reinterpret_cast<const void *>(i[2].cref & ~uintptr_t(1)));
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
            uintptr_t cref = i->cref;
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

// ---------------------------------------------------------------- activities

void DpllSolver::bump_var(int v)
{
    if ((activity_[v] += var_inc_) > kVarRescale) {
        for (double &a : activity_) a *= 1 / kVarRescale;
        var_inc_ *= 1 / kVarRescale;
    }
    heap_.increased(v);
}

void DpllSolver::rescale_clause_activities()
{
    for (Clause *c : learnts_) c->set_activity(float(c->activity() * (1 / kClaRescale)));
    cla_inc_ *= 1 / kClaRescale;
}

void DpllSolver::bump_clause(Clause *c)
{
    double a = c->activity() + cla_inc_;
    c->set_activity(float(a));
    if (a > kClaRescale) rescale_clause_activities();
}

unsigned DpllSolver::compute_lbd(const Lit *lits, size_t n)
{
    ++stamp_;
    if (stamp_ == 0) {
        std::fill(level_stamps_.begin(), level_stamps_.end(), 0u);
        stamp_ = 1;
    }
    unsigned count = 0;
    for (size_t i = 0; i < n; ++i) {
        int l = level_[var(lits[i])];
        if (l < 0) continue;
        if (size_t(l) >= level_stamps_.size())
            level_stamps_.resize(std::max(level_stamps_.size() * 2, size_t(l) + 1), 0u);
        if (level_stamps_[size_t(l)] != stamp_) {
            level_stamps_[size_t(l)] = stamp_;
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------- analysis

bool DpllSolver::lit_redundant(Lit p, uint32_t abstract_levels)
{
    analyze_stack_.clear();
    analyze_stack_.push_back(p);
    size_t top = analyze_toclear_.size();
    while (!analyze_stack_.empty()) {
        int v = var(analyze_stack_.back());
        analyze_stack_.pop_back();
        Clause *r = reason_[v];
        Clause &c = *r;
        if (c.size() == 2 && var(c[0]) != v) std::swap(c[0], c[1]);
        for (uint32_t i = 1; i < c.size(); ++i) {
            Lit q = c[i];
            int u = var(q);
            if (seen_[u]) continue;
            if (level_[u] == 0 && !proof_logging_) continue;
            if (reason_[u] != nullptr && reason_[u] != placeholder_ &&
                (abstract_level(u) & abstract_levels)) {
                seen_[u] = 1;
                analyze_stack_.push_back(q);
                analyze_toclear_.push_back(q);
                continue;
            }
            for (size_t k = top; k < analyze_toclear_.size(); ++k)
                seen_[var(analyze_toclear_[k])] = 0;
            analyze_toclear_.resize(top);
            return false;
        }
    }
    return true;
}

void DpllSolver::analyze(Clause *confl, std::vector<Lit> &out, int &bt_level)
{
    const bool keep0 = proof_logging_ || cfg_.store_tlemmas;
    int path_c = 0;
    Lit p = lit_Undef;
    out.clear();
    out.push_back(lit_Undef);
    bt_level = 0;
    int index = int(trail_.size()) - 1;
    int cur_level = decision_level();
    Clause *c = confl;
    dpll::proof::BooleanResolutionChain *chain = nullptr;
    if (proof_logging_) {
        drev::proof::Proof *cp = proof_of(confl);
        if (cp) cp->retain();
        chain = new dpll::proof::BooleanResolutionChain(cp);
    }
    last_level_vars_.clear();
    do {
        Clause &cl = *c;
        if (p != lit_Undef && cl.size() == 2 && cl[0] != p) std::swap(cl[0], cl[1]);
        if (cl.learnt()) bump_clause(c);
        for (uint32_t j = (p == lit_Undef) ? 0 : 1; j < cl.size(); ++j) {
            Lit q = cl[j];
            int v = var(q);
            if (seen_[v]) continue;
            if (level_[v] == 0 && !keep0) continue;
            bump_var(v);
            seen_[v] = 1;
            if (level_[v] < cur_level) {
                out.push_back(q);
                if (level_[v] > bt_level) bt_level = level_[v];
            } else {
                ++path_c;
                if (cfg_.glucose_var_activity && reason_[v] && reason_[v] != placeholder_ &&
                    reason_[v]->learnt())
                    last_level_vars_.push_back(v);
            }
        }
        while (!seen_[var(trail_[size_t(index--)])]) {}
        p = trail_[size_t(index + 1)];
        c = reason_[var(p)];
        if (path_c >= 2 && c == placeholder_) c = explain_implied(p, true);
        seen_[var(p)] = 0;
        --path_c;
        if (path_c > 0 && chain) {
            drev::proof::Proof *rp = proof_of(c);
            if (rp) rp->retain();
            chain->add_step(p, rp);
        }
    } while (path_c > 0);
    out[0] = neg(p);

    // minimisation
    analyze_toclear_.assign(out.begin(), out.end());
    const size_t orig_size = out.size();
    size_t i, j;
    std::vector<int> removed;
    if (cfg_.conflict_switch) {
        uint32_t abstract_levels = 0;
        bool has_level0 = false;
        for (i = 1; i < out.size(); ++i) {
            abstract_levels |= abstract_level(var(out[i]));
            if (level_[var(out[i])] == 0) has_level0 = true;
        }
        bool allow_level0 = true;
        if (cfg_.store_tlemmas && has_level0) {
            for (Lit t : trail_) {
                if (level_[var(t)] != 0) break;
                if (reason_[var(t)] == placeholder_) {
                    allow_level0 = false;
                    break;
                }
            }
        }
        for (i = j = 1; i < out.size(); ++i) {
            int v = var(out[i]);
            Clause *r = reason_[v];
            bool may_go = r != nullptr && r != placeholder_ &&
                          (level_[v] != 0 || allow_level0 || proof_logging_);
            if (may_go && lit_redundant(out[i], abstract_levels)) {
                if (proof_logging_) removed.push_back(v);
                continue;
            }
            out[j++] = out[i];
        }
    } else {
        for (i = j = 1; i < out.size(); ++i) {
            int v = var(out[i]);
            Clause *r = reason_[v];
            if (r == nullptr || r == placeholder_) {
                out[j++] = out[i];
                continue;
            }
            Clause &rc = *r;
            if (rc.size() == 2 && var(rc[0]) != v) std::swap(rc[0], rc[1]);
            bool keep = false;
            for (uint32_t k = 1; k < rc.size(); ++k) {
                int u = var(rc[k]);
                if (!seen_[u] && (level_[u] > 0 || keep0)) {
                    keep = true;
                    break;
                }
            }
            if (keep)
                out[j++] = out[i];
            else if (proof_logging_)
                removed.push_back(v);
        }
    }
    out.resize(j);

    if (chain) {
        // resolve the dropped literals and those their checks marked, latest first
        std::vector<int> extra = removed;
        if (cfg_.conflict_switch)
            for (size_t k = orig_size; k < analyze_toclear_.size(); ++k)
                extra.push_back(var(analyze_toclear_[k]));
        std::sort(extra.begin(), extra.end(),
                  [&](int a, int b) { return trail_index_[a] > trail_index_[b]; });
        extra.erase(std::unique(extra.begin(), extra.end()), extra.end());
        for (int v : extra) {
            Lit piv = mk_lit(v, assigns_[v] == l_False);
            drev::proof::Proof *rp = proof_of(reason_[v]);
            if (rp) rp->retain();
            chain->add_step(piv, rp);
        }
    }

    // binary-clause minimisation
    if (cfg_.glucose_learnt_minimization && !proof_logging_ && out.size() < 31 && out.size() > 1) {
        unsigned lbd = compute_lbd(out.data(), out.size());
        if (lbd <= 6) {
            std::vector<char> marked(size_t(num_vars()), 0);
            for (size_t k = 1; k < out.size(); ++k) marked[var(out[k])] = 1;
            Lit asserting = out[0];
            // two-literal clauses containing the asserting literal sit in the
            // list of its negation
            bool changed = false;
            for (const Watcher &w : watches_[neg(asserting)]) {
                if (!w.binary()) continue;
                Lit o = w.blocker;
                if (marked[var(o)] && value(o) == l_True) {
                    marked[var(o)] = 0;
                    changed = true;
                }
            }
            if (changed) {
                size_t jj = 1;
                for (size_t k = 1; k < out.size(); ++k)
                    if (marked[var(out[k])]) out[jj++] = out[k];
                out.resize(jj);
            }
        }
    }

    // backjump level
    if (out.size() == 1) {
        bt_level = 0;
    } else {
        size_t max_i = 1;
        for (size_t k = 2; k < out.size(); ++k)
            if (level_[var(out[k])] > level_[var(out[max_i])]) max_i = k;
        std::swap(out[max_i], out[1]);
        bt_level = level_[var(out[1])];
    }
    for (Lit q : analyze_toclear_) seen_[var(q)] = 0;
    seen_[var(p)] = 0;
    if (chain) {
        // handed over through the proof map when the learnt clause is stored
        learnt_chain_ = chain;
    }
}

bool DpllSolver::analyze_conflict(Clause *confl)
{
    Clause &cc = *confl;
    int clevel = 0;
    if (cc.size() >= 1) clevel = level_[var(cc[0])];
    if (cc.size() >= 2) clevel = std::max(clevel, level_[var(cc[1])]);
    if (clevel < decision_level()) {
        backtrack_to_level(clevel);
        // an attached clause is watched again on its new first literals
        bool attached = cc.size() >= 2 && detach_clause(confl);
        sort_lits(cc.lits(), cc.size());
        if (attached) attach_clause(confl);
    }
    ++stats_.conflicts;
    ++call_conflicts_;
    if (decision_level() == 0) {
        final_conflict(confl);
        Clause::release(confl);
        top_conflict_level_ = 0;
        return false;
    }
    if (cc.size() == 1) {
        log(3) << "unit conflict, backtracking to level zero\n";
        backtrack_to_level(0);
        Lit p = cc[0];
        if (proof_logging_) {
            confl->retain();
            if (std::find(units_.begin(), units_.end(), confl) == units_.end()) {
                // a one-literal conflict clause kept as a reason record
            }
            enqueue(p, confl);
        } else {
            enqueue(p, nullptr);
        }
        if (cfg_.restart_strategy == 2) update_agility(p);
        Clause::release(confl);
        return true;
    }
    int bt_level;
    analyze(confl, learnt_buf_, bt_level);
    std::vector<Lit> &lits = learnt_buf_;
    unsigned lbd = compute_lbd(lits.data(), lits.size());
    if (cfg_.glucose_var_activity) {
        for (int v : last_level_vars_)
            if (reason_[v] && reason_[v] != placeholder_ && reason_[v]->lbd() < lbd) bump_var(v);
        last_level_vars_.clear();
    }
    backtrack_to_level(bt_level);
    if (log_visible(3)) {
        log(3) << "backtracking to level " << bt_level << "\n";
        write_lits(log(3) << "learnt clause: ", lits) << "\n";
    }
    if (cfg_.restart_strategy == 3) push_lbd(lbd);
    bool ext = prep_ != nullptr;
    Clause *learnt = nullptr;
    if (lits.size() == 1 && !proof_logging_ &&
        !(allsat_mode_ && cfg_.allsat_minimize_model)) {
        enqueue(lits[0], nullptr);
    } else {
        learnt = Clause::create(ext, next_clause_id_++, lits, true, false);
        learnt->set_lbd(lbd);
        if (lits.size() == 1 && proof_logging_) {
            units_.push_back(learnt);
        } else {
            learnts_.push_back(learnt);
            if (lits.size() >= 2) attach_clause(learnt);
            bump_clause(learnt);
        }
        enqueue(lits[0], learnt);
    }
    if (learnt_chain_) {
        if (learnt)
            record_proof(learnt, learnt_chain_);
        else
            drev::proof::Proof::release(learnt_chain_);
        learnt_chain_ = nullptr;
    }
    if (cfg_.restart_strategy == 2) update_agility(lits[0]);
    var_inc_ *= cfg_.var_activity_factor;
    cla_inc_ *= cfg_.clause_activity_factor;
    Clause::release(confl);
    return true;
}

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
    std::sort(learnts_.begin(), learnts_.end(), ReduceDbLt{float(cfg_.learnt_reduction_factor)});
    size_t half = size_t(double(L) * reduce_keep_);
    size_t j = 0;
    int removed = 0;
    for (size_t i = 0; i < L; ++i) {
        Clause *c = learnts_[i];
        unsigned b = c->lbd();
        bool cand = b != 1 && b != 2 && !locked(c) &&
                    (i < half || double(c->activity()) < extra);
        if (cand && remove_clause(c, true)) {
            ++removed;
            continue;
        }
        learnts_[j++] = c;
    }
    learnts_.resize(j);
    log(2) << "reduced clause db (removed " << removed << " / " << L << " learnt clauses)\n";
    logger_->spin();
    return removed;
}

void DpllSolver::remove_satisfied(std::vector<Clause *> &list, int v)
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
    int removed = 0;
    size_t j = 0;
    for (Clause *c : clauses_) {
        if (set.count(c) && !locked(c) && remove_clause(c, true)) {
            ++removed;
            continue;
        }
        clauses_[j++] = c;
    }
    clauses_.resize(j);
    return removed;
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
        cand = heap_[r2 % uint32_t(heap_.size())];
        if (cand >= num_vars()) cand = -1;
        if (cand >= 0 && is_undef(assigns_[cand]) && decision_[cand] &&
            !(prep_ && prep_->is_eliminated(cand))) {
            ++stats_.random_decisions;
            random_pol = cfg_.branching_random_ignore_polarity;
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
        if (cfg_.ghost_filtering && ghost_ && ghost_->is_ghost_var(cand)) {
            ghost_->requeue().push_back(cand);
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

bool DpllSolver::solve_no_assumptions() { return solve(std::vector<Lit>()); }

bool DpllSolver::solve(const std::vector<Lit> &assumptions)
{
    budget_on_ = false;
    budget_conflicts_ = budget_props_ = budget_decisions_ = 0;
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
        next_restart();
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
        l = pick_branch_literal();
        if (l != lit_Undef) {
            new_decision_level();
            enqueue(l, nullptr);
            continue;
        }
        if (!pending_.empty()) continue;
        tr = theory_check(false);
        if (tr == 1) return 1;
        if (tr == 0) continue;
        lr = add_theory_lemmas();
        if (!pending_.empty()) continue;
        if (lr == 1) return 1;
        if (lr == 0) continue;
        if (assign_implied_literals()) continue;
        if (allsat_mode_) {
            if (minimize_allsat_model()) continue;
            return 1;
        }
        dump_boolean_model();
        if (model_generation_ && theory_) theory_->build_model();
        return 0;
    }
}

// ---------------------------------------------------------------- theory

void DpllSolver::tell_theory(bool partial)
{
    if (!theory_) return;
    for (; theory_head_ < trail_.size(); ++theory_head_) {
        Lit p = trail_[theory_head_];
        if (theory_->is_theory_var(var(p))) theory_->tell(p);
    }
    if (partial)
        theory_->check_partial();
    else
        theory_->check_complete();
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
    if (lits.size() >= 2) {
        c->retain();
        learnts_.push_back(c);
        attach_clause(c);
        bump_clause(c);
    } else if (lits.size() == 1 && proof_logging_) {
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
    std::vector<Lit> lits;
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
    std::sort(lits.begin() + 1, lits.end(), LitOrderLt{assigns_.data(), trail_index_.data()});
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
                if (!ghost_->is_ghost_lit(p)) {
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
            ghost_->register_clause(c);
            for (int v : ghost_->requeue())
                if (decision_[v] && !heap_.contains(v)) heap_.insert(v);
            ghost_->requeue().clear();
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
    }
    if (ghost_backjump_ >= 0 && ghost_backjump_ < decision_level())
        backtrack_to_level(ghost_backjump_);
    if (any && prep_ && prep_->window_open()) {
        if (!pending_.empty() && !process_pending()) return 1;
        backtrack_to_level(base_level());
        if (!prep_->lemma_follow_up()) {
            preprocessor_conflict();
            return 1;
        }
    }
    if (max_learnts_ < uint64_t(max_learnts_formula())) max_learnts_ = uint64_t(max_learnts_formula());
    return any ? 0 : 2;
}

int DpllSolver::add_unit_reason(Lit p)
{
    Lit l = p;
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, &l, 1, false, false);
    units_.push_back(c);
    reason_[var(p)] = c;
    if (proof_logging_) {
        c->retain();
        record_proof(c, new dpll::proof::ClauseHyp(c));
    }
    return var(p);
}

void DpllSolver::explain_placeholders_above(int pos)
{
    for (int i = int(trail_.size()) - 1; i > pos; --i) {
        int v = var(trail_[size_t(i)]);
        if (reason_[v] == placeholder_) {
            Clause *e = explain_implied(trail_[size_t(i)], true);
            if (e) reason_[v] = e;
        }
    }
}

void DpllSolver::final_conflict(Clause *confl)
{
    if (!proof_logging_ && !cfg_.store_tlemmas) return;
    if (!confl) return;
    std::vector<int> made;
    if (proof_logging_) {
        for (Lit b : bt_points_) {
            int v = var(b);
            if (!is_undef(assigns_[v]) && reason_[v] == nullptr && value(b) == l_True) {
                add_unit_reason(b);
                made.push_back(v);
            }
        }
    }
    dpll::proof::BooleanResolutionChain *chain = nullptr;
    if (proof_logging_) {
        drev::proof::Proof *cp = proof_of(confl);
        if (cp) cp->retain();
        chain = new dpll::proof::BooleanResolutionChain(cp);
    }
    std::vector<char> mark(size_t(num_vars()), 0);
    for (uint32_t k = 0; k < confl->size(); ++k) mark[var((*confl)[k])] = 1;
    for (int i = int(trail_.size()) - 1; i >= 0; --i) {
        Lit t = trail_[size_t(i)];
        int v = var(t);
        if (!mark[v]) continue;
        Clause *r = reason_[v];
        if (r == placeholder_) {
            explain_placeholders_above(i);
            Clause *e = explain_implied(t, true);
            if (e) reason_[v] = e;
            r = reason_[v];
        }
        if (!r || r == placeholder_) continue;
        for (uint32_t k = 0; k < r->size(); ++k)
            if (var((*r)[k]) != v) mark[var((*r)[k])] = 1;
        if (chain) {
            drev::proof::Proof *rp = proof_of(r);
            if (rp) rp->retain();
            chain->add_step(t, rp);
        }
    }
    if (chain) {
        clear_proof();
        proof_ = chain;
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            int v = *it;
            reason_[v] = nullptr;
            Clause *u = units_.back();
            units_.pop_back();
            drop_proof(u);
            Clause::release(u);
        }
    }
}

void DpllSolver::final_conflict_assumption(Lit p)
{
    Lit l = p;
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, &l, 1, false, false);
    if (proof_logging_) {
        units_.push_back(c);
        c->retain();
        record_proof(c, new dpll::proof::ClauseHyp(c));
        final_conflict(c);
    } else {
        final_conflict(c);
        Clause::release(c);
    }
}

int DpllSolver::assume_backtrack_points()
{
    while (decision_level() < int(bt_points_.size())) {
        Lit b = bt_points_[size_t(decision_level())];
        lbool v = value(b);
        if (v == l_True) {
            new_decision_level();
            continue;
        }
        if (v == l_False) {
            analyze_final(neg(b), conflict_);
            final_conflict_assumption(b);
            top_conflict_level_ = decision_level() + 1;
            return 1;
        }
        new_decision_level();
        enqueue(b, nullptr);
        return 0;
    }
    return 2;
}

void DpllSolver::analyze_final(Lit p, std::vector<Lit> &out)
{
    out.clear();
    out.push_back(p);
    if (decision_level() == 0) return;
    seen_[var(p)] = 1;
    int start = trail_lim_[0];
    for (int i = int(trail_.size()) - 1; i >= start; --i) {
        Lit x = trail_[size_t(i)];
        int v = var(x);
        if (!seen_[v]) continue;
        Clause *r = reason_[v];
        if (r == nullptr) {
            if (!bt_vars_.count(v)) {
                out.push_back(neg(x));
                if (proof_logging_) add_unit_reason(x);
            }
        } else {
            if (r == placeholder_) {
                explain_placeholders_above(i);
                Clause *e = explain_implied(x, true);
                if (e) reason_[v] = e;
                r = reason_[v];
            }
            if (r != placeholder_) {
                Clause &c = *r;
                if (c.size() == 2 && var(c[0]) != v) std::swap(c[0], c[1]);
                for (uint32_t k = 1; k < c.size(); ++k)
                    if (level_[var(c[k])] > 0) seen_[var(c[k])] = 1;
            }
        }
        seen_[v] = 0;
    }
    seen_[var(p)] = 0;
}

// ---------------------------------------------------------------- models

void DpllSolver::build_model()
{
    model_.assign(assigns_.begin(), assigns_.end());
    if (prep_) prep_->extend_model();
}

bool DpllSolver::model_needs(Lit true_lit) const
{
    int v = var(true_lit);
    for (Clause *c : ghost_->occurrences(true_lit)) {
        bool other = false;
        for (uint32_t k = 0; k < c->size(); ++k) {
            Lit q = (*c)[k];
            if (var(q) != v && !is_undef(model_[var(q)]) &&
                (model_[var(q)] ^ lbool(q & 1)) == l_True) {
                other = true;
                break;
            }
        }
        if (c->size() == 0 || !other) return true;
    }
    return false;
}

int DpllSolver::minimize_model()
{
    if (!ghost_) return 0;
    int dropped = 0;
    for (int v = 0; v < int(model_.size()); ++v) {
        if (is_undef(model_[v]) || level_[v] <= base_level()) continue;
        lbool old = model_[v];
        model_[v] = l_Undef;
        if (model_needs(mk_lit(v, old == l_False)))
            model_[v] = old;
        else
            ++dropped;
    }
    return dropped;
}

namespace {
struct AllSatReset {
    DpllSolver *s;
    AllSatModelFoundHook *&hook;
    bool &mode;
    int64_t &count;
    ~AllSatReset()
    {
        hook = nullptr;
        mode = false;
        count = 0;
    }
};
} // namespace

int DpllSolver::all_sat(AllSatModelFoundHook *hook, const std::vector<int> &important)
{
    allsat_hook_ = hook;
    important_ = important;
    allsat_mode_ = true;
    model_count_ = 0;
    AllSatReset reset{this, allsat_hook_, allsat_mode_, model_count_};
    if (num_vars() == 0) {
        important_.clear();
        return -2;
    }
    bool sat = solve_no_assumptions();
    int64_t n = model_count_;
    important_.clear();
    return sat ? -2 : int(n);
}

bool DpllSolver::minimize_allsat_model()
{
    ++model_count_;
    std::vector<Lit> block;
    auto consider = [&](int v) {
        if (v < num_vars() && term_of_var(v) && !is_undef(assigns_[v]))
            block.push_back(mk_lit(v, assigns_[v] == l_True));
    };
    if (important_.empty()) {
        for (int v = 0; v < num_vars(); ++v) consider(v);
    } else {
        for (int v : important_) consider(v);
    }
    if (cfg_.allsat_minimize_model && ghost_) {
        model_.assign(assigns_.begin(), assigns_.end());
        size_t before = block.size();
        size_t j = 0;
        for (size_t i = 0; i < block.size(); ++i) {
            int v = var(block[i]);
            if (level_[v] <= base_level()) {
                block[j++] = block[i];
                continue;
            }
            lbool old = model_[v];
            model_[v] = l_Undef;
            if (model_needs(neg(block[i]))) {
                model_[v] = old;
                block[j++] = block[i];
            }
        }
        block.resize(j);
        log(4) << "allsat minimization, orig: " << before << ", now: " << block.size() << "\n";
    }
    if (allsat_hook_) {
        std::vector<uintptr_t> tl;
        for (Lit b : block)
            tl.push_back(reinterpret_cast<uintptr_t>(term_of_var(var(b))) | uintptr_t(b & 1 ? 0 : 1));
        if (!allsat_hook_->model_found(tl))
            throw interrupted("AllSat hook returned false, aborting");
    }
    if (!bt_points_.empty()) block.push_back(neg(bt_points_.back()));
    sort_lits(block);
    if (block.empty()) {
        // no important literal: the single model exhausts the enumeration
        top_conflict_level_ = base_level();
        return false;
    }
    Clause *c = Clause::create(prep_ != nullptr, next_clause_id_++, block, true, false);
    return analyze_conflict(c);
}

void DpllSolver::dump_boolean_model()
{
    if (logger_->verbosity <= 3 || !log_visible(4)) return;
    log(4) << "BOOLEAN MODEL:\n";
    for (int v = 0; v < num_vars(); ++v) {
        if (!decision_[v]) continue;
        bool t = assigns_[v] == l_True;
        std::string txt = term_text(v);
        log(4, false) << (t ? "  " : " ~") << v << " : "
                      << (t ? txt : "(not " + txt + ")") << "\n";
    }
}

// ---------------------------------------------------------------- push / pop

int DpllSolver::push()
{
    if (solved_since_push_) {
        backtrack_to_level(std::max(0, base_level() - 1));
        solved_since_push_ = false;
    }
    int v = new_var();
    bt_points_.push_back(mk_lit(v));
    if (prep_) prep_->set_frozen(v, true);
    bt_vars_.insert(v);
    bt_clause_ids_.push_back(next_clause_id_);
    decision_links_.push_back({-1, -1});
    if (top_conflict_level_ < 0) {
        for (int i = decision_level(); i < int(bt_points_.size()) - 1; ++i) {
            new_decision_level();
            if (is_undef(value(bt_points_[size_t(i)]))) enqueue(bt_points_[size_t(i)], nullptr);
        }
    }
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

void DpllSolver::remove_clauses_containing(int x)
{
    log(4) << "removing clauses containing: " << x << "\n";
    int64_t d = -1;
    if (!bt_points_.empty() && var(bt_points_.back()) == x) d = int64_t(bt_clause_ids_.back());
    int removed = 0;
    auto process = [&](std::vector<Clause *> &list, bool is_clauses) {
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
    if (cfg_.pop_btpoint_reset_var_order) {
        std::fill(activity_.begin(), activity_.end(), 0.0);
        heap_.clear();
        for (int u = 0; u < num_vars(); ++u)
            if (decision_[u] && is_undef(assigns_[u]) && !(prep_ && prep_->is_eliminated(u)))
                heap_.insert(u);
    }
    if (prep_) prep_->compact_steps();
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
        if (ex < num_vars()) {
            auto &lv = linked_vars_[ex];
            auto it = std::find(lv.begin(), lv.end(), nv);
            if (it != lv.end()) lv.erase(it);
        }
    }
    if (theory_) theory_->pop();
    if (repropagate_at_pop_ && top_conflict_level_ < 0) {
        repropagate_at_pop_ = false;
        backtrack_to_level(0);
        qhead_ = 0;
        if (Clause *c = propagate()) {
            final_conflict(c);
            Clause::release(c);
            top_conflict_level_ = 0;
        }
        // the remaining points, each on its own level and propagated before
        // the next: a conflict under the first i + 1 of them stays recorded
        // (and the clauses behind it are looked at again at the next pop)
        for (size_t i = 0; top_conflict_level_ < 0 && i < bt_points_.size(); ++i) {
            Lit b = bt_points_[i];
            if (value(b) == l_False) {
                // false under level 0 and the points before it: the
                // conflict stays until this point is popped
                top_conflict_level_ = int(i) + 1;
                break;
            }
            new_decision_level();
            if (is_undef(value(b))) enqueue(b, nullptr);
            if (Clause *c = propagate()) {
                Clause::release(c);
                top_conflict_level_ = int(i) + 1;
                repropagate_at_pop_ = true;
            }
        }
        // one-literal clauses have no watches: the next search step asserts them
        for (Clause *c : clauses_)
            if (c->size() <= 1 && c->pp_state() == 0) pending_.push_back(c);
    }
    if (top_conflict_level_ < 0) {
        for (int i = decision_level(); i < int(bt_points_.size()); ++i) {
            new_decision_level();
            if (is_undef(value(bt_points_[size_t(i)]))) enqueue(bt_points_[size_t(i)], nullptr);
        }
    }
    if (ghost_) ghost_->pop();
    solved_since_push_ = false;
    return v;
}

// ---------------------------------------------------------------- proofs, dumps

drev::proof::Proof *DpllSolver::get_proof()
{
    // simplified once per unsatisfiable answer; the simplified proof
    // replaces the one built by the search
    if (proof_ && cfg_.proof_simplification && proof_simplifier_ && !proof_simplified_) {
        drev::proof::Proof *simplified = proof_simplifier_(proof_);
        proof_simplified_ = true;
        if (simplified && simplified != proof_) {
            drev::proof::Proof::release(proof_);
            proof_ = simplified;
        }
    }
    return proof_;
}

void DpllSolver::print_proof(std::ostream &os)
{
    if (!proof_) {
        os << "ERROR, NO UNSAT PROOF!\n";
        return;
    }
    drev::proof::print_proof(
        os, proof_,
        [](const void *ctx, int v) {
            return static_cast<const DpllSolver *>(ctx)->term_text(v);
        },
        this);
    os << "\n";
}

void DpllSolver::print_trail(std::ostream &os, bool terms_only)
{
    int n = decision_level();
    size_t pos = 0;
    for (int lvl = 0; lvl <= n; ++lvl) {
        os << "----- " << lvl << " -----\n";
        size_t end = lvl < n ? size_t(trail_lim_[size_t(lvl)]) : trail_.size();
        for (; pos < end; ++pos) {
            Lit p = trail_[pos];
            int v = var(p);
            std::string t = term_text(v);
            if (terms_only && t.empty()) continue;
            os << (sign(p) ? "~" : " ") << v << ": " << (t.empty() ? "<NULL>" : t);
            if (reason_[v]) os << " <- " << *reason_[v];
            os << "\n";
        }
    }
    os << "\n";
    os.flush();
}

void DpllSolver::print_trail(bool terms_only) { print_trail(std::cerr, terms_only); }

} // namespace drev

namespace drev {

void DpllSolver::set_ghost_filter(dpll::GhostLiteralFilter *f)
{
    if (owns_ghost_) delete ghost_;
    owns_ghost_ = false;
    ghost_ = f;
}

} // namespace drev
