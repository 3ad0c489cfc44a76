// Construction, logging, variables, proofs and trail dumps of the DPLL engine.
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

// Builds and tears down the engine's state and keeps the two-way map between terms and SAT
// variables. var_for_term asks new_var for a number, and new_var grows the per-variable arrays
// together, so one index is valid in all of them. The branching heap orders variables by two of
// those arrays, so their entries must exist, and stay unchanged, while a variable is queued.
// Decision flags say which variables may be branched on and spread along links between variables.
// Logs, proofs and trail dumps turn variables back into text through term_text.
DpllSolver::DpllSolver(const DpllConfig &cfg, TermManager *tm)
    : cfg_(cfg), tm_(tm), logger_(new Logger()), heap_(activity_, branch_last_)
{
    // This seed stays in use only when there is no root configuration.
    int seed = 91648253;
    if (const Configuration *root = cfg_.root.get()) {
        proof_generation_ = root->proof_generation;
        model_generation_ = root->model_generation;
        unsat_core_generation_ = root->unsat_core_generation;
        seed = root->random_seed;
    }
    // Going through uint32_t stops a negative seed from being sign-extended: -1 becomes
    // 4294967295, not the largest 64-bit value.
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
        ghost_ = new GhostFilter(this);
        owns_ghost_ = true;
    }
    if (proof_generation_) {
        // A destructor does not run for an object whose constructor throws, so what was allocated
        // above is freed by hand here. A new raw allocation made before this point must be added
        // to this list.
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
    // The map holds a reference to each stored proof, so these are given back before the entries
    // are dropped.
    proof_map_.for_each([](drev::proof::Proof *p) { drev::proof::Proof::release(p); });
    proof_map_.clear();
    // entries of clauses the preprocessor moved elsewhere hold no reference
    if (prep_) prep_->purge_clause_list();
    delete prep_;
    if (owns_ghost_) delete ghost_;
    // Each entry still in these lists gives back one reference. That is why the purge has to come
    // first: an entry without a reference would be released once too often.
    for (Clause *c : clauses_) Clause::release(c);
    for (Clause *c : learnts_) Clause::release(c);
    for (Clause *c : units_) Clause::release(c);
    for (Clause *c : tlemmas_) Clause::release(c);
    Clause::release(placeholder_);
    if (owns_logger_) delete logger_;
}

// The logger passed in stays the caller's and must outlive its use here. It must not be null,
// since log_visible dereferences it unchecked.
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
    // Section and level are state of the logger, which may be shared, so they are set again before
    // each visibility query.
    logger_->section(section_.c_str()) << set_level(level);
    return logger_->is_visible();
}

std::ostream &DpllSolver::log(int level, bool prefix)
{
    // A stream without a buffer discards what is written, so callers can chain output without a
    // test. The operands are still evaluated, so costly text needs its own log_visible check.
    static std::ostream null_stream(nullptr);
    if (!log_visible(level) || !logger_->out) return null_stream;
    logger_->clear_spinner();
    if (prefix) *logger_->out << prefix_;
    return *logger_->out;
}

// Returns an empty string when the variable has no term or there is no term manager; print_trail
// relies on this.
std::string DpllSolver::term_text(int v) const
{
    const Term *t = term_of_var(v);
    return t && tm_ ? tm_->term_to_string(t) : std::string();
}

// True for Boolean terms that are neither a connective, a constant nor a plain variable: x <= 3
// qualifies, while "a and b" or a Boolean variable p does not. Without a theory nothing qualifies.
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
    // The new number is the count before growth. With 3 variables present, v is 3 and its two
    // watch lists land at positions 6 and 7.
    int v = num_vars();
    watches_.emplace_back();
    watches_.emplace_back();
    reason_.push_back(nullptr);
    assigns_.push_back(l_Undef);
    phase_.push_back(cfg_.branching_initial_phase == 1 ? l_True : l_False);
    target_phase_.push_back(l_Undef);
    level_.push_back(-1);
    activity_.push_back(0.0);
    branch_last_.push_back(0);
    seen_.push_back(0);
    fixed_phase_.push_back(l_Undef);
    decision_.push_back(1);
    trail_index_.push_back(-1);
    atom_mark_.push_back(0);
    var_term_.push_back(nullptr);
    heap_.insert(v);
    if (prep_) prep_->new_var();
    return v;
}

// Undoes new_var for the highest number only and returns the remaining count, or 0 if there was
// none. An array added to new_var must be popped here too.
int DpllSolver::remove_last_var()
{
    int v = num_vars() - 1;
    if (v < 0) return 0;
    if (prep_) prep_->remove_last_var();
    // Leaves the heap while the activity and branch_last_ entries that order it still exist.
    heap_.remove(v);
    watches_.pop_back();
    watches_.pop_back();
    reason_.pop_back();
    assigns_.pop_back();
    phase_.pop_back();
    target_phase_.pop_back();
    level_.pop_back();
    activity_.pop_back();
    branch_last_.pop_back();
    seen_.pop_back();
    fixed_phase_.pop_back();
    decision_.pop_back();
    trail_index_.pop_back();
    atom_mark_.pop_back();
    // Drops only the list kept under v. Where v is listed under another variable,
    // unlink_decision_var takes it out.
    linked_vars_.erase(v);
    if (var_term_.back()) forget_term_var(var_term_.back());
    var_term_.pop_back();
    return num_vars();
}

void DpllSolver::reserve_vars(int n)
{
    if (n <= num_vars()) return;
    const size_t m = size_t(n);
    watches_.reserve(2 * m);
    reason_.reserve(m);
    assigns_.reserve(m);
    phase_.reserve(m);
    target_phase_.reserve(m);
    level_.reserve(m);
    activity_.reserve(m);
    branch_last_.reserve(m);
    seen_.reserve(m);
    fixed_phase_.reserve(m);
    decision_.reserve(m);
    trail_index_.reserve(m);
    atom_mark_.reserve(m);
    var_term_.reserve(m);
    heap_.reserve(m);
}

bool DpllSolver::var_for_term(const Term *t, int &v)
{
    // one lookup for a known term and a new one alike (entries stay in place
    // while the table grows)
    auto [it, fresh] = term_var_.emplace(t, -1);
    if (!fresh) {
        v = it->second;
        return false;
    }
    // Replaces the -1 put in by emplace. var_term_ is filled before the log line and add_atom, so
    // a lookup from v to its term already works there.
    v = it->second = new_var();
    if (prep_) prep_->set_frozen(v, is_theory_atom(t));
    var_term_[v] = t;
    // the text of a term is built only for a visible log: every atom passes here
    if (log_visible(4)) log(4) << "proxied term: " << term_text(v) << ", with var: " << v << "\n";
    if (theory_) theory_->add_atom(t, v);
    return true;
}

int DpllSolver::var_of_term(const Term *t) const
{
    // Direct-mapped cache: the mask needs a power-of-two size. With 8 slots, ids 3 and 11 would
    // share slot 3 and evict each other. A hit skips term_var_, so a forgotten term must not stay
    // cached.
    VarCacheEntry &e = var_cache_[t->get_id() & (var_cache_size - 1)];
    if (e.term == t) return e.var;
    auto it = term_var_.find(t);
    if (it == term_var_.end()) return -1;
    // (a variable being made is -1 until new_var returns)
    if (it->second >= 0) e = {t, it->second};
    return it->second;
}

void DpllSolver::set_frozen(int v, bool f)
{
    if (prep_) prep_->set_frozen(v, f);
}

void DpllSolver::set_decision_var(int v, bool d)
{
    if (!linked_vars_.contains(v)) {
        // the common case, without a walk: the eager bit-vector solver sets
        // the flag of each interface equality it encodes during the search
        decision_[v] = d;
        if (!d) invalidate_order_reset(); // queued, yet no longer branched on
        if (d && is_undef(assigns_[v]) && !(prep_ && prep_->is_eliminated(v))) heap_.insert(v);
        return;
    }
    std::vector<int> work{v};
    // Links may meet again or form a cycle; without these marks the walk could run forever. With
    // links 1 to 2 and 2 to 3, a call for 1 sets all three.
    std::vector<char> done(size_t(num_vars()), 0);
    while (!work.empty()) {
        int x = work.back();
        work.pop_back();
        if (done[x]) continue;
        done[x] = 1;
        decision_[x] = d;
        if (!d) invalidate_order_reset();
        if (d && is_undef(assigns_[x]) && !(prep_ && prep_->is_eliminated(x))) heap_.insert(x);
        if (auto links = linked_vars_.find(x); links != linked_vars_.end())
            for (int y : links->second) work.push_back(y);
    }
}

// Takes out one occurrence, so a link made twice needs two calls. The decision flag of nv stays as
// it is.
void DpllSolver::unlink_decision_var(int nv, int existing)
{
    auto links = linked_vars_.find(existing);
    if (links == linked_vars_.end()) return;
    std::vector<int> &lv = links->second;
    auto it = std::find(lv.begin(), lv.end(), nv);
    if (it != lv.end()) lv.erase(it);
    // an empty list and no list mean the same: no entry is kept for it
    if (lv.empty()) linked_vars_.erase(links);
}

void DpllSolver::set_branch_last(int v)
{
    if (branch_last_[v]) return;
    branch_last_used_ = true;
    // The flag is part of the heap's ordering, so v must be out of the heap while it changes. It
    // goes back only if it was queued before.
    const bool queued = heap_.contains(v);
    heap_.remove(v);
    branch_last_[v] = 1;
    if (queued) heap_.insert(v);
}

void DpllSolver::link_decision_var(int nv, int existing)
{
    decision_[nv] = decision_[existing];
    if (!decision_[nv]) invalidate_order_reset();
    if (decision_[nv] && is_undef(assigns_[nv])) heap_.insert(nv);
    // nv may already have followers, which must take over its new flag. set_decision_var does not
    // alter linked_vars_, so the iterator stays valid.
    if (auto links = linked_vars_.find(nv); links != linked_vars_.end())
        for (int y : links->second) set_decision_var(y, decision_[nv]);
    linked_vars_[existing].push_back(nv);
    // Recorded in the order the links are made, each pair matching the arguments of
    // unlink_decision_var.
    decision_links_.push_back({nv, existing});
}


// ---------------------------------------------------------------- proofs, dumps

drev::proof::Proof *DpllSolver::get_proof()
{
    // simplified once per unsatisfiable answer; the simplified proof
    // replaces the one built by the search
    if (proof_ && cfg_.proof_simplification && proof_simplifier_ && !proof_simplified_) {
        drev::proof::Proof *simplified = proof_simplifier_(proof_);
        // Set even when the simplifier returns null or the same proof, so it is not tried again;
        // proof_ is then kept. No reference is added for the caller.
        proof_simplified_ = true;
        if (simplified && simplified != proof_) {
            drev::proof::Proof::release(proof_);
            proof_ = simplified;
        }
    }
    return proof_;
}

DpllSolver::ProofSize DpllSolver::live_proof_size() const
{
    ProofSize size;
    // The nodes met are marked by their walk number and listed once each,
    // the list serving as the queue of the walk: a hash set of them took
    // some 40 bytes a node (hundreds of MB for the millions of nodes of a
    // long query's proofs), the list takes 8.
    struct Seen {
        std::vector<const drev::proof::Proof *> nodes;
        // visit takes a nonzero walk number as already seen, so marks are cleared on leaving, or
        // the next walk would skip these nodes.
        ~Seen()
        {
            for (const drev::proof::Proof *p : nodes) p->set_walk_number(0);
        }
    } seen;
    auto visit = [&](const drev::proof::Proof *p) {
        if (!p || p->walk_number()) return;
        p->set_walk_number(1);
        seen.nodes.push_back(p);
    };
    visit(proof_);
    proof_map_.for_each(visit);
    // Indexed because visit appends to the list during the loop, which may reallocate it. Being a
    // queue, it also needs no recursion on deep proofs.
    for (size_t next = 0; next < seen.nodes.size(); ++next) {
        const drev::proof::Proof *p = seen.nodes[next];
        if (auto *ch = dynamic_cast<const dpll::proof::BooleanResolutionChain *>(p)) {
            ++size.chains;
            // The first proof counts as a step: a chain with 3 further steps adds 4. Shared chains
            // count once.
            size.steps += ch->steps().size() + 1;
            visit(ch->first());
            for (const auto &st : ch->steps()) visit(st.proof());
        } else if (auto *tl = dynamic_cast<const dpll::proof::TheoryLemma *>(p)) {
            visit(tl->proof());
        } else if (auto *tp = dynamic_cast<const dpll::proof::TheoryProof *>(p)) {
            visit(tp->proof());
        }
    }
    return size;
}

void DpllSolver::print_proof(std::ostream &os)
{
    // Prints the proof as it stands; simplification happens only in get_proof.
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
        // trail_lim_[lvl] is where the next level starts. With limits 2 and 5 and 7 literals,
        // level 0 covers positions 0-1, level 1 covers 2-4 and level 2 covers 5-6.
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

// The new filter stays the caller's; only one made by the constructor is deleted here or in the
// destructor.
void DpllSolver::set_ghost_filter(GhostFilter *f)
{
    if (owns_ghost_) delete ghost_;
    owns_ghost_ = false;
    ghost_ = f;
}

} // namespace drev
