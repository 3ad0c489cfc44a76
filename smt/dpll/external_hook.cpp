/*
 * Runs the Boolean search in an attached SAT engine while the solver keeps a mirror of the
 * engine's trail and levels for the theories. Clauses, assumptions and implied literals go out
 * through engine_; the engine calls back through the extern "C" functions, which unpack the Worker
 * handle and enter the worker methods. Those tell the theories what was assigned and answer with a
 * conflict, a request to go on, or consistent. While a propagation or model check runs, a cancel
 * from the engine is only recorded, and sync applies it at the end. The engine has to be attached
 * before variables are made, since new_var announces a variable only to an engine already there.
 */
#include "smt/dpll/external_hook.h"

#include <algorithm>

#include "smt/dpll/ghost_filter.h"

namespace drev {

using namespace dpll;

ExternalDpllEngineHook::ExternalDpllEngineHook(const DpllConfig &cfg, TermManager *tm)
    : DpllSolver(cfg, tm)
{
    // Thrown before the worker is allocated, because the destructor that frees it does not run for
    // a constructor that throws.
    if (proof_generation_)
        throw Exception("proof generation is not compatible with external SAT solvers");
    worker_ = new Worker{this, {}};
}

ExternalDpllEngineHook::~ExternalDpllEngineHook() { delete worker_; }

void ExternalDpllEngineHook::set_external_interface(ExternalDpllInterface *e)
{
    engine_ = e;
    // The engine keeps a raw pointer that this object owns, so it must not call back after the
    // hook is destroyed.
    engine_->set_callback(worker_);
}

bool ExternalDpllEngineHook::var_for_term(const Term *t, int &v)
{
    // One emplace does both lookup and insertion; -1 holds the place until new_var gives the
    // number. The result is true only for a term that had no variable yet.
    auto [it, fresh] = term_var_.emplace(t, -1);
    if (!fresh) {
        v = it->second;
        return false;
    }
    v = it->second = new_var();
    var_term_[v] = t;
    if (theory_) theory_->add_atom(t, v);
    return true;
}

int ExternalDpllEngineHook::new_var()
{
    int v = DpllSolver::new_var();
    if (engine_) {
        // No number is passed, so the engine has to count its variables in the same order: v here
        // is v + 1 there.
        engine_->new_var(true, true);
        // Frozen from the start, so that an engine that eliminates variables keeps this one: a
        // later clause, assumption or theory literal may still name it.
        engine_->set_frozen(v + 1, true);
    }
    if (int(frozen_.size()) <= v) frozen_.resize(size_t(v) + 1, 0);
    frozen_[v] = 1;
    // Tells worker_check_model that the assignment it is checking no longer covers every variable.
    if (in_worker_) new_var_flag_ = true;
    return v;
}

int ExternalDpllEngineHook::remove_last_var() { return DpllSolver::remove_last_var(); }

void ExternalDpllEngineHook::set_frozen(int v, bool f)
{
    if (int(frozen_.size()) <= v) frozen_.resize(size_t(v) + 1, 0);
    // The engine hears of real changes only; a variable past the end of frozen_ counts as not
    // frozen.
    if (bool(frozen_[v]) == f) return;
    frozen_[v] = f;
    if (engine_) engine_->set_frozen(v + 1, f);
}

// The clause lives in the engine alone, so there is no Clause object to return and the result is
// null. The caller's vector is changed: a guard may be appended and the literals are reordered.
Clause *ExternalDpllEngineHook::add_clause(std::vector<Lit> &lits, bool theory, bool ghost)
{
    if (!theory) note_input_lits(lits);
    if (log_visible(4)) write_lits(log(4) << "adding clause: ", lits) << "\n";
    // Guards the clause with the newest backtrack point. While that point is assumed true its
    // negation is false and the clause means what was given; pop then deletes it by removing the
    // clauses that contain the point's variable.
    if (!bt_points_.empty()) lits.push_back(neg(bt_points_.back()));
    // unassigned, then false, then true; latest assigned first; then code
    auto rank = [&](Lit p) {
        lbool v = value(p);
        return is_undef(v) ? 0 : v == l_False ? 1 : 2;
    };
    std::sort(lits.begin(), lits.end(), [&](Lit a, Lit b) {
        int ra = rank(a), rb = rank(b);
        if (ra != rb) return ra < rb;
        int pa = trail_index_[var(a)], pb = trail_index_[var(b)];
        if (pa != pb) return pa > pb;
        return a < b;
    });
    std::vector<int> ext;
    for (Lit p : lits) ext.push_back(to_engine(p));
    ext.push_back(0);
    bool conflicting = true;
    for (Lit p : lits)
        if (value(p) != l_False) conflicting = false;
    // After the sort an unassigned literal comes first and the latest false one second, so lits[0]
    // and lits[1] are enough to judge a unit clause and the level at which it became unit.
    bool unit = !lits.empty() && is_undef(value(lits[0]));
    for (size_t i = 1; unit && i < lits.size(); ++i)
        if (value(lits[i]) != l_False) unit = false;
    bool during = in_worker_;
    // The engine is warned before it gets a clause that may upset its current search: one that is
    // false, has a single literal, or became unit at an earlier level. With x unassigned, the
    // others false at levels 3 and 1, and the search at level 5, lits[1] has level 3, which
    // differs from 5, so the warning is sent.
    if (during && (conflicting || lits.size() == 1 ||
                   (unit && lits.size() > 1 && level_[var(lits[1])] != decision_level())))
        engine_->notify_search_changed();
    engine_->add_clause(ext, ghost, during);
    return nullptr;
}

bool ExternalDpllEngineHook::solve_no_assumptions()
{
    std::vector<int> as;
    // Each open point is assumed true, which switches on the clauses guarded by its negation.
    for (Lit b : bt_points_) as.push_back(to_engine(b));
    as.push_back(0);
    return engine_->solve(as, failed_);
}

bool ExternalDpllEngineHook::solve(const std::vector<Lit> &assumptions)
{
    note_input_lits(assumptions);
    std::vector<std::pair<int, bool>> saved;
    std::vector<int> as;
    for (Lit a : assumptions) {
        int v = var(a);
        // The earlier state is saved per assumption, before set_frozen changes it.
        saved.push_back({v, v < int(frozen_.size()) && frozen_[v]});
        set_frozen(v, true);
        as.push_back(to_engine(a));
    }
    as.push_back(0);
    struct Restore {
        ExternalDpllEngineHook *h;
        std::vector<std::pair<int, bool>> &saved;
        ~Restore()
        {
            // Backwards, because an assumption variable may occur twice: for one not frozen
            // before, the saved values are false, then true, and only undoing the last first ends
            // at false. As a destructor this also runs when the engine's solve throws.
            for (auto it = saved.rbegin(); it != saved.rend(); ++it) h->set_frozen(it->first, it->second);
        }
    } restore{this, saved};
    return engine_->solve(as, failed_);
}

void ExternalDpllEngineHook::build_model()
{
    model_.assign(size_t(num_vars()), l_Undef);
    for (int v = 0; v < num_vars(); ++v) {
        int r = engine_->model_value(v + 1);
        // A variable for which the engine reports neither 1 nor -1 stays undefined in the model.
        model_[size_t(v)] = r == 1 ? l_True : r == -1 ? l_False : l_Undef;
    }
}

bool ExternalDpllEngineHook::assign_implied_literals()
{
    if (!theory_ || decision_level() < base_level()) return false;
    bool any = false;
    for (;;) {
        Lit l = theory_->next_implied_literal();
        if (l == lit_Undef) break;
        // Nothing is released here: explain_implied hands the clause's first reference to learnts_
        // or units_.
        Clause *c = explain_implied(l, false);
        (void)c;
        log(4) << "Passing down assigment l:" << l << " ==> " << to_engine(l) << " ..\n";
        // Only the literal is sent, and the mirrored trail is left alone; the engine can ask for
        // the reason later through worker_explain.
        engine_->enqueue_assignment(to_engine(l));
        ++stats_.theory_propagations;
        any = true;
    }
    return any;
}

// Returns 2 when there was no lemma and 0 when at least one was sent; conflicts among them are
// left to the engine, so the base class's result 1 does not occur.
int ExternalDpllEngineHook::add_theory_lemmas()
{
    if (!theory_ && !allsat_hook_) return 2;
    bool any = false;
    std::vector<Lit> lits;
    while (has_pending_lemma()) {
        bool ghost = false, permanent = false;
        next_lemma(lits, ghost, permanent);
        if (!bt_points_.empty()) {
            int mx = -1;
            for (Lit p : lits) mx = std::max(mx, var(p));
            for (int i = int(bt_points_.size()) - 1; i >= 0; --i)
                if (var(bt_points_[size_t(i)]) < mx) {
                    lits.push_back(neg(bt_points_[size_t(i)]));
                    break;
                }
        }
        add_clause(lits, true, true);
        any = true;
    }
    // Below 3000 clauses the limit is 50000, and from there it grows with the count: 6000 clauses
    // give 50 * 2000 = 100000. It is only ever raised here.
    uint64_t want = clauses_.size() < 3000 ? 50000 : 50 * (clauses_.size() / 3);
    if (max_learnts_ < want) max_learnts_ = want;
    return any ? 0 : 2;
}

// Undoes the theories and the mirrored trail only; the engine is not told, as it is the one that
// asks for the backtrack. A negative level counts as 0.
void ExternalDpllEngineHook::backtrack_to_level(int k)
{
    log(4) << "canceling until " << k << " ..\n";
    if (k < 0) k = 0;
    backtrack_theory(k);
    if (k < decision_level()) {
        int start = trail_lim_[size_t(k)];
        for (int c = int(trail_.size()) - 1; c >= start; --c) {
            int v = var(trail_[size_t(c)]);
            assigns_[v] = l_Undef;
            trail_index_[v] = -1;
        }
        trail_.resize(size_t(start));
        qhead_ = trail_.size();
        trail_lim_.resize(size_t(k));
        // Literals past the new end may already have been told. With the head left beyond it,
        // tell_theory would skip the new literals that take their places.
        if (theory_head_ > trail_.size()) theory_head_ = trail_.size();
    }
    requeue_postponed();
}

void ExternalDpllEngineHook::remove_clauses_containing(int v)
{
    log(4) << "removing clauses containing: " << v << " ==> " << v + 1 << "\n";
    engine_->remove_clauses_containing(v + 1);
}

// ---------------------------------------------------------------- workers

void ExternalDpllEngineHook::mirror_assign(Lit l)
{
    log(4) << "Assigning " << l << " ..\n";
    int v = var(l);
    // The low bit of a literal is its sign, so this relies on lbool(0) being true and lbool(1)
    // false.
    assigns_[v] = lbool(l & 1);
    level_[v] = decision_level();
    trail_index_[v] = int(trail_.size());
    trail_.push_back(l);
}

void ExternalDpllEngineHook::worker_assign(int e)
{
    Lit l = from_engine(e);
    log(4) << "hook being told about assignment " << e << " ==> " << l << "\n";
    // With a cancel waiting, the mirror still stands at the old level. The literal belongs to the
    // level being gone back to, so it is held until sync has backtracked.
    if (pending_level_ >= 0) {
        pending_assignments_.push_back(l);
        return;
    }
    mirror_assign(l);
}

void ExternalDpllEngineHook::worker_new_level() { new_decision_level(); }

void ExternalDpllEngineHook::worker_cancel_until(int k)
{
    log(3) << "Recieved a safe_cancel_unit request to: " << k
           << " level_to_go_back_to_:" << pending_level_ << " d:" << decision_level() << " ..\n";
    // Outside a worker call nothing is using the trail or the theories, so the backtrack is done
    // at once.
    if (!in_worker_) {
        backtrack_to_level(k);
        return;
    }
    // The lowest level asked for wins, and literals gathered for a higher one are dropped because
    // this cancel undoes them.
    if (pending_level_ < 0 || k < pending_level_) {
        pending_level_ = k;
        pending_assignments_.clear();
    }
}

void ExternalDpllEngineHook::sync()
{
    in_worker_ = false;
    if (pending_level_ >= 0) {
        // Backtrack first, so that the held literals are recorded at the new level. Cancel to 4,
        // assign x, cancel to 2, assign y: sync goes back to level 2 and mirrors y alone.
        backtrack_to_level(pending_level_);
        for (Lit l : pending_assignments_) mirror_assign(l);
        pending_assignments_.clear();
    }
    pending_level_ = -1;
    new_var_flag_ = false;
}

void ExternalDpllEngineHook::write_clause(const Clause *c, std::vector<int> &out)
{
    out.clear();
    for (uint32_t i = 0; i < c->size(); ++i) out.push_back(to_engine((*c)[i]));
    out.push_back(0);
}

// Returns 0 for a conflict, with its clause in out, 1 when the engine has to go on propagating,
// and 2 when the theories have nothing to add. Each way out passes through sync, which ends the
// deferral of cancels.
int ExternalDpllEngineHook::worker_propagate(std::vector<int> &out)
{
    log(4) << "BCP sucessfull ..\n";
    out.assign(1, 0);
    in_worker_ = true;
    tell_theory(true);
    // The theory check itself made the engine cancel, so the theories' findings concern an
    // assignment that is being undone.
    if (pending_level_ >= 0) {
        sync();
        log(4) << "Early case splits ..\n";
        return 1;
    }
    if (theory_ && theory_->has_conflict()) {
        // Built before sync, whose backtrack could take away the theory state and levels it is
        // made from. The reference it comes with is this caller's to release, after the literals
        // are copied to out.
        Clause *c = theory_conflict_clause();
        write_clause(c, out);
        sync();
        Clause::release(c);
        if (log_visible(3)) {
            std::ostream &os = log(3) << "T-Conflict:";
            for (int x : out) os << " " << x;
            os << " ..\n";
        }
        return 0;
    }
    int r = add_theory_lemmas();
    // Implied literals are asked for only if no lemma was sent; after a lemma the engine has to go
    // on first.
    if (r == 2 && !assign_implied_literals()) {
        sync();
        log(4) << "OK ..\n";
        return 2;
    }
    log(4) << "Late case splits ..\n";
    sync();
    return 1;
}

void ExternalDpllEngineHook::worker_explain(int e, std::vector<int> &out)
{
    Lit l = from_engine(e);
    log(3) << "Asking for the reaons for " << l << " <== " << e << " ..\n";
    // The explanation is forced here, and the implied literal comes first in the clause. If there
    // is none, the answer is the literal alone.
    Clause *c = explain_implied(l, true);
    out.clear();
    if (c) {
        write_clause(c, out);
    } else {
        out.push_back(e);
        out.push_back(0);
    }
    if (log_visible(3)) {
        std::ostream &os = log(3) << "hook explained " << e << " ==>";
        for (int x : out) os << " " << x;
        os << " ..\n";
    }
}

// Uses the same results as worker_propagate, but with the complete theory check; 2 accepts the
// model.
int ExternalDpllEngineHook::worker_check_model(std::vector<int> &out)
{
    log(3) << "Worker finds model ..\n";
    out.assign(1, 0);
    in_worker_ = true;
    tell_theory(false);
    if (pending_level_ < 0 && theory_) {
        auto conflict = [&]() {
            Clause *c = theory_conflict_clause();
            write_clause(c, out);
            Clause::release(c);
            sync();
            return 0;
        };
        if (theory_->has_conflict()) return conflict();
        // A non-negative result, or a variable made during the check, sends the engine back to
        // search before the model can be accepted.
        if (theory_->check() >= 0 || new_var_flag_) {
            sync();
            return 1;
        }
        tell_theory(false);
        if (theory_->has_conflict()) return conflict();
    }
    // Tested again because the checks above may have led the engine to cancel; lemmas are then
    // left for a later call.
    if (pending_level_ < 0) {
        int r = add_theory_lemmas();
        if (r == 2 && !assign_implied_literals()) {
            dump_boolean_model();
            sync();
            return 2;
        }
    }
    sync();
    return 1;
}

// ---------------------------------------------------------------- points

int ExternalDpllEngineHook::push()
{
    solved_since_push_ = false;
    int a = new_var();
    bt_points_.push_back(mk_lit(a));
    // Variable numbers grow, so the points stand in ascending order, which the searches for a
    // guard from the newest point down rely on.
    bt_vars_.insert(a);
    bt_clause_ids_.push_back(next_clause_id_);
    bt_tlemma_sizes_.push_back(tlemmas_.size());
    // A marker that separates this level's links from older ones; pop unlinks back to it and stops
    // there.
    decision_links_.push_back({-1, -1});
    if (ghost_) ghost_->push();
    if (theory_) theory_->push();
    return a;
}

// Needs an open point. The per-point lists filled by push are shortened together, so they have to
// stay equally long.
int ExternalDpllEngineHook::pop()
{
    engine_->notify_search_changed();
    int a = var(bt_points_.back());
    remove_clauses_containing(a);
    // Every term whose variable is as new as the point or newer loses its mapping, so var_for_term
    // will give it a fresh variable if it is seen again.
    for (int v = num_vars() - 1; v >= a; --v) {
        const Term *t = term_of_var(v);
        if (!t) continue;
        if (theory_) theory_->remove_atom(t, v);
        forget_term_var(t);
        var_term_[size_t(v)] = nullptr;
    }
    bt_points_.pop_back();
    bt_vars_.erase(a);
    bt_clause_ids_.pop_back();
    bt_tlemma_sizes_.pop_back();
    while (!decision_links_.empty()) {
        auto [nv, ex] = decision_links_.back();
        decision_links_.pop_back();
        if (nv < 0) break;
        unlink_decision_var(nv, ex);
    }
    if (theory_) theory_->pop();
    if (ghost_) ghost_->pop();
    solved_since_push_ = false;
    return a;
}

} // namespace drev

// ---------------------------------------------------------------- C workers

namespace {
drev::ExternalDpllEngineHook *hook_of(void *w)
{
    // Valid only for the exact pointer given to set_callback, which is a Worker.
    return static_cast<drev::ExternalDpllEngineHook::Worker *>(w)->hook;
}
std::vector<int> &buffer_of(void *w)
{
    return static_cast<drev::ExternalDpllEngineHook::Worker *>(w)->buffer;
}
// Turns the worker methods' results into the C status: 0 stays 0 (conflict), 2 becomes 1
// (consistent), 1 becomes -1 (continue).
int status_code(int s) { return s == 0 ? 0 : s == 2 ? 1 : -1; }
} // namespace

extern "C" {

int drev_external_dpll_assign(void *worker, int lit)
{
    try {
        hook_of(worker)->worker_assign(lit);
        return 0;
    } catch (...) {
        return -1;
    }
}

int drev_external_dpll_new_level(void *worker)
{
    try {
        hook_of(worker)->worker_new_level();
        return 0;
    } catch (...) {
        return -1;
    }
}

int drev_external_dpll_cancel(void *worker, int level)
{
    try {
        hook_of(worker)->worker_cancel_until(level);
        return 0;
    } catch (...) {
        return -1;
    }
}

// The array belongs to the worker and holds until the next propagate, explain or model check
// reuses the buffer. On a result of -1 the outputs are not set.
int drev_external_dpll_propagate(void *worker, int *status, int **lits)
{
    if (!status || !lits) return -1;
    try {
        *status = status_code(hook_of(worker)->worker_propagate(buffer_of(worker)));
        *lits = buffer_of(worker).data();
        return 0;
    } catch (...) {
        return -1;
    }
}

int drev_external_dpll_explain(void *worker, int lit, int **lits)
{
    if (!lits) return -1;
    try {
        hook_of(worker)->worker_explain(lit, buffer_of(worker));
        *lits = buffer_of(worker).data();
        return 0;
    } catch (...) {
        return -1;
    }
}

int drev_external_dpll_model_check(void *worker, int *status, int **lits)
{
    if (!status || !lits) return -1;
    try {
        *status = status_code(hook_of(worker)->worker_check_model(buffer_of(worker)));
        *lits = buffer_of(worker).data();
        return 0;
    } catch (...) {
        return -1;
    }
}

} // extern "C"

// ---------------------------------------------------------------- C table adaptor

namespace drev {

namespace {
void check_c_result(int r, const char *operation)
{
    if (r != 0) throw Exception(std::string("error reported by the external SAT solver on ") + operation);
}

// the vector's data with a 0 appended (a vector that already ends with 0
// then ends with two, which a C reader stops at just the same)
const int *terminated(const std::vector<int> &v, std::vector<int> &buf)
{
    // The pointer returned leads into buf, so it is good only until the next add_clause or solve
    // on the same adaptor.
    buf.assign(v.begin(), v.end());
    buf.push_back(0);
    return buf.data();
}
} // namespace

bool CExternalDpllInterface::add_clause(const std::vector<int> &clause, bool ghost, bool during_search)
{
    // The table has no entry for notify_search_changed, so during_search is what tells a C engine
    // that the clause arrives in the middle of its search.
    return t_->add_clause(t_, terminated(clause, buf_), ghost, during_search) == 0;
}

bool CExternalDpllInterface::solve(const std::vector<int> &assumptions, std::vector<int> &failed)
{
    const int *out = nullptr;
    int r = t_->solve(t_, terminated(assumptions, buf_), &out);
    if (r == 1) return true;
    if (r == 0) {
        failed.clear();
        // Copied at once, so the engine's array need not outlive the call; a null array gives an
        // empty list.
        for (const int *p = out; p && *p; ++p) failed.push_back(*p);
        return false;
    }
    throw Exception("external SAT solver returned unknown");
}

int CExternalDpllInterface::model_value(int var)
{
    int r = t_->model_value(t_, var);
    // The table reports false as 0, while build_model expects -1 for false and 0 for undefined.
    return r == 1 ? 1 : r == 0 ? -1 : 0;
}

void CExternalDpllInterface::set_decision_var(int var, bool d)
{
    check_c_result(t_->set_decision_var(t_, var, d), "set_decision_var");
}

void CExternalDpllInterface::set_frozen(int var, bool f)
{
    check_c_result(t_->set_frozen(t_, var, f), "set_frozen");
}

void CExternalDpllInterface::new_var(bool a, bool b) { t_->new_var(t_, a, b); }

void CExternalDpllInterface::enqueue_assignment(int lit)
{
    // An error raised here during a worker call is caught by the extern "C" function around it and
    // reaches the engine as -1.
    check_c_result(t_->enqueue_assignment(t_, lit), "enqueue_assignment");
}

void CExternalDpllInterface::remove_clauses_containing(int var)
{
    check_c_result(t_->remove_clauses_containing(t_, var), "remove_clauses_containing");
}

void CExternalDpllInterface::reset() { check_c_result(t_->reset(t_), "reset"); }

void CExternalDpllInterface::set_callback(void *worker)
{
    // The engine treats the worker as an opaque handle and passes it back as the first argument of
    // the drev_external_dpll functions.
    check_c_result(t_->set_callback(t_, worker), "set_callback");
}

} // namespace drev
