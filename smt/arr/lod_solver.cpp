// The lemmas-on-demand solver: registration of the array terms of told atoms,
// the eager write and extensionality lemmas, levels, and the lemma queue.
// The consistency check is in lod_check.cpp.
#include "smt/arr/lod_solver.h"

#include "smt/arr/array_model.h"
#include "smt/arr/lemma_reads.h"
#include "smt/euf/euf_solver_interface.h"
#include "smt/theory/model_computer.h"

namespace drev::arr {

namespace {
// a value that no literal takes (terms are aligned, so 2 is no term | sign)
constexpr TLit level_marker = 2;
} // namespace

LemmasOnDemandSolver::LemmasOnDemandSolver(const ArrConfig *config, TermManager *tm, EufSolverInterface *euf)
    : config_(config), tm_(tm), logger_(new Logger()), euf_(euf), array_egraph_(new euf::Solver(tm))
{
    if (!config->owner->euf.enabled || !euf_) {
        private_config_.reset(new Configuration());
        euf_ = new EufSolverInterface(private_config_->theory.euf, tm);
        owns_euf_ = true;
    }
}

LemmasOnDemandSolver::~LemmasOnDemandSolver()
{
    if (owns_euf_) delete euf_;
    if (owns_logger_) delete logger_;
}

void LemmasOnDemandSolver::set_logger(Logger *l)
{
    if (owns_logger_) delete logger_;
    logger_ = l;
    owns_logger_ = false;
    if (owns_euf_) euf_->set_logger(l);
}

Logger &LemmasOnDemandSolver::log(int level)
{
    logger_->section("ARR") << set_level(level);
    return *logger_;
}

// ------------------------------------------------------------------ registration

template <class Visit>
void LemmasOnDemandSolver::walk(const Term *atom, Visit visit)
{
    // arguments before the term that holds them, each term once, nothing
    // below a term-level if-then-else
    HashSet<const Term *> seen;
    std::vector<std::pair<const Term *, bool>> stack{{atom, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        if (expanded) {
            visit(t);
            continue;
        }
        if (!seen.insert(t).second) continue;
        stack.push_back({t, true});
        if (tm_->is_term_ite(t->get_symbol())) continue;
        for (uint64_t k = t->get_arity(); k-- > 0;) stack.push_back({t->get_arg(k), false});
    }
}

std::pair<bool, bool> LemmasOnDemandSolver::tell_atom(const Term *atom)
{
    bool owned = false;
    walk(atom, [&](const Term *t) { owned |= register_term(t, atom); });
    told_atoms_.insert(atom);
    if (owns_euf_ && is_array_equality(atom)) euf_->tell_atom(atom);
    return {owned, true};
}

bool LemmasOnDemandSolver::register_term(const Term *t, const Term *atom)
{
    const Symbol *s = t->get_symbol();
    if (is_array_equality(t)) {
        if (witness_equalities_.contains(t)) return false;
        const Type *index = nullptr;
        tm_->is_array_type(t->get_arg(0)->get_type(), &index);
        const Symbol *w = tm_->make_fresh_symbol(".array_witness" + std::to_string(t->get_id()), index);
        const Term *k = tm_->make_constant(w);
        witness_equalities_[t] = k;
        const Term *ra = tm_->make_array_read(t->get_arg(0), k), *rb = tm_->make_array_read(t->get_arg(1), k);
        const Term *e = tm_->make_equal(rb, ra);
        // Only a read at the witness index is a witness read: the term
        // manager folds a read of a constant array to its element, a term
        // with reads of its own (K(a7[x3]) read at the witness is a7[x3]),
        // and the check skips witness reads of equalities that hold, so that
        // read never reached a7 and the model left a7 at its default.
        for (const Term *r : {rb, ra})
            if (tm_->is_array_read(r->get_symbol()) && r->get_arg(1) == k) witness_reads_[r] = t;
        pending_ext_lemmas_.push_back({e, t});
        if (mc_) mc_->add_shared_term(k);
        return true;
    }
    if (is_array(t) && (tm_->is_term_ite(s) || (s->arity == 0 && !tm_->is_interpreted(s)))) return true;
    if (tm_->is_array_write(s)) {
        if (write_owner_.contains(t)) return false;
        write_owner_[t] = atom;
        const Term *a = t->get_arg(0), *j = t->get_arg(1);
        writes_on_[a].insert(t);
        pending_write_lemmas_.push_back({tm_->make_equal(read_of_write(*tm_, t, j), t->get_arg(2)), t});
        if (mc_) mc_->add_shared_term(j);
        // the element too: the model writes its value into the array, and
        // the atom of the write lemma that made another theory value it can
        // go with a popped scope while the write stays
        if (mc_ && !is_array(t->get_arg(2))) mc_->add_shared_term(t->get_arg(2));
        auto cb = const_base_.find(a);
        if (cb != const_base_.end()) {
            const Term *k = cb->second;
            const_base_[t] = k;
        }
        return true;
    }
    if (tm_->is_array_read(s)) {
        auto it = read_atoms_.find(t);
        if (it == read_atoms_.end()) {
            congruent_arrays_ |= is_array(t);
            if (mc_) mc_->add_shared_term(t->get_arg(1));
            if (mc_ && !is_array(t)) mc_->add_shared_term(t);
            it = read_atoms_.insert({t, HashSet<const Term *>()}).first;
        }
        it->second.insert(atom);
        // a read at an index array is an application over that array: two
        // reads of one value apart must keep their index arrays apart, and
        // only the congruence lemma over them brings the index arrays'
        // equality and its extensionality lemma
        if (is_array(t->get_arg(1))) array_arg_apps_[t].insert(atom);
        return true;
    }
    if (tm_->is_array_const(s)) {
        ++const_counts_[t];
        const_base_[t] = t;
        // as for write elements: the model values K(e) over e's value
        if (mc_ && !is_array(t->get_arg(0))) mc_->add_shared_term(t->get_arg(0));
        return true;
    }
    if (!tm_->is_interpreted(s) && s->arity > 0) {
        // an array that a function returns equals another by congruence
        // alone (fa(x1) = fa(x2) once x1 = x2), with no array equality atom
        congruent_arrays_ |= is_array(t);
        for (uint64_t k = 0; k < t->get_arity(); ++k)
            if (is_array(t->get_arg(k))) {
                array_arg_apps_[t].insert(atom);
                break;
            }
    }
    return false;
}

// Forgets that `atom` holds the application t (a function application with
// array arguments, or a read at an index array).
void LemmasOnDemandSolver::drop_array_arg_app(const Term *t, const Term *atom)
{
    auto app = array_arg_apps_.find(t);
    if (app == array_arg_apps_.end()) return;
    app->second.erase(atom);
    if (app->second.empty()) array_arg_apps_.erase(app);
}

void LemmasOnDemandSolver::unregister_term(const Term *t, const Term *atom)
{
    const Symbol *s = t->get_symbol();
    if (is_array_equality(t)) {
        auto found = witness_equalities_.find(t);
        if (found == witness_equalities_.end()) return;
        const Term *k = found->second;
        witness_equalities_.erase(t);
        for (const Term *r : {tm_->make_array_read(t->get_arg(0), k), tm_->make_array_read(t->get_arg(1), k)})
            if (auto w = witness_reads_.find(r); w != witness_reads_.end() && w->second == t) witness_reads_.erase(w);
    } else if (tm_->is_array_write(s)) {
        auto it = write_owner_.find(t);
        if (it == write_owner_.end() || it->second != atom) return;
        write_owner_.erase(it);
        auto w = writes_on_.find(t->get_arg(0));
        if (w != writes_on_.end()) {
            w->second.erase(t);
            if (w->second.empty()) writes_on_.erase(w);
        }
        const_base_.erase(t);
    } else if (tm_->is_array_read(s)) {
        auto it = read_atoms_.find(t);
        if (it == read_atoms_.end()) return;
        it->second.erase(atom);
        if (it->second.empty()) read_atoms_.erase(it);
        drop_array_arg_app(t, atom);
    } else if (array_arg_apps_.contains(t)) {
        drop_array_arg_app(t, atom);
    } else if (tm_->is_array_const(s)) {
        auto it = const_counts_.find(t);
        if (it == const_counts_.end()) return;
        if (--it->second == 0) {
            const_counts_.erase(it);
            const_base_.erase(t);
        }
    }
}

void LemmasOnDemandSolver::retract_atom(const Term *atom)
{
    if (owns_euf_) euf_->retract_atom(atom);
    walk(atom, [&](const Term *t) { unregister_term(t, atom); });
    told_atoms_.erase(atom);
}

// ------------------------------------------------------------------ levels

void LemmasOnDemandSolver::new_decision_level()
{
    trail_.push_back(level_marker);
    ++level_count_;
    if (owns_euf_) euf_->new_decision_level();
}

void LemmasOnDemandSolver::backtrack(unsigned level)
{
    lemma_literals_.clear();
    in_conflict_ = false;
    if (owns_euf_) euf_->backtrack(level);
    while (level_count_ > level) {
        while (!trail_.empty() && trail_.back() != level_marker) trail_.pop_back();
        if (!trail_.empty()) trail_.pop_back();
        --level_count_;
    }
}

void LemmasOnDemandSolver::push()
{
    if (owns_euf_) euf_->push();
}

namespace {
// Drops (in place, order not kept) the pending lemmas whose second term the
// owner table no longer knows: it went with the popped level.
template <class Owners>
void drop_unowned(std::vector<std::pair<const Term *, const Term *>> &pending, const Owners &owners)
{
    for (size_t k = 0; k < pending.size();) {
        if (!owners.contains(pending[k].second)) {
            pending[k] = pending.back();
            pending.pop_back();
        } else {
            ++k;
        }
    }
}

// Moves the handed-out lemmas back to the pending ones when one of their
// atoms is no longer told. Such a lemma was added inside the popped scope over
// an atom made there, so the engine guarded it by that scope and dropped it
// with the atom; its write or equality, registered from an atom outside the
// scope, stays, and without the lemma nothing ties the read at the write's
// index to the written element (a model after a popped check broke the write).
template <class Owners>
void requeue_lost(std::vector<std::pair<const Term *, const Term *>> &handed,
                  std::vector<std::pair<const Term *, const Term *>> &pending, const Owners &owners,
                  const HashSet<const Term *> &told, bool second_is_atom)
{
    drop_unowned(handed, owners);
    for (size_t k = 0; k < handed.size();) {
        if (!told.contains(handed[k].first) || (second_is_atom && !told.contains(handed[k].second))) {
            pending.push_back(handed[k]);
            handed[k] = handed.back();
            handed.pop_back();
        } else {
            ++k;
        }
    }
}
} // namespace

void LemmasOnDemandSolver::pop()
{
    reads_.clear();
    lemma_literals_.clear();
    in_conflict_ = false;
    drop_unowned(pending_write_lemmas_, write_owner_);
    drop_unowned(pending_ext_lemmas_, witness_equalities_);
    requeue_lost(handed_write_lemmas_, pending_write_lemmas_, write_owner_, told_atoms_, false);
    requeue_lost(handed_ext_lemmas_, pending_ext_lemmas_, witness_equalities_, told_atoms_, true);
    // a lemma over a write and a constant that went with the scope comes
    // again while the write still meets the constant
    auto gone = [&](const Term *a) {
        return a != tm_->get_true_term() && a != tm_->get_false_term() && !told_atoms_.contains(a);
    };
    std::vector<std::pair<const Term *, const Term *>> lost;
    for (const auto &e : over_constant_lemmas_)
        if (gone(e.second.first) || gone(e.second.second)) lost.push_back(e.first);
    for (const auto &key : lost) over_constant_lemmas_.erase(key);
    if (owns_euf_) euf_->pop();
}

void LemmasOnDemandSolver::assume_literal(TLit lit)
{
    trail_.push_back(lit);
    if (owns_euf_ && is_array_equality(tlit_atom(lit))) euf_->assume_literal(lit);
}

void LemmasOnDemandSolver::get_conflict(std::vector<TLit> &out) { euf_->get_conflict(out); }

// ------------------------------------------------------------------ lemmas

bool LemmasOnDemandSolver::has_lemma() const
{
    return !refinement_lemmas_.empty() || !pending_write_lemmas_.empty() || !pending_ext_lemmas_.empty();
}

TheoryLemmaInfo LemmasOnDemandSolver::get_next_lemma(std::vector<TLit> &clause)
{
    clause.clear();
    Logger &lg = log(4);
    const bool visible = lg.is_visible();
    auto lit_text = [&](TLit l) {
        return std::string(tlit_negated(l) ? "!" : "") + tm_->term_to_string(tlit_atom(l)) + " ";
    };
    if (!pending_write_lemmas_.empty()) {
        const Term *e = pending_write_lemmas_.back().first;
        if (e != tm_->get_true_term()) handed_write_lemmas_.push_back(pending_write_lemmas_.back());
        pending_write_lemmas_.pop_back();
        clause.push_back(make_tlit(e, false));
        if (visible) lg << "Generate Write Lemma: " << lit_text(clause[0]) << " ==> " << e->get_id() << " .." << endl;
        ++write_lemmas_added_;
    } else if (!pending_ext_lemmas_.empty()) {
        auto [e, q] = pending_ext_lemmas_.back();
        handed_ext_lemmas_.push_back(pending_ext_lemmas_.back());
        pending_ext_lemmas_.pop_back();
        clause.push_back(make_tlit(e, true));
        clause.push_back(make_tlit(q, false));
        if (visible)
            lg << "Generate Ext Lemm: " << lit_text(clause[0]) << lit_text(clause[1]) << " ==> " << e->get_id() << ", "
               << q->get_id() << " .." << endl;
        ++ext_lemmas_added_;
    } else {
        clause = std::move(refinement_lemmas_.front());
        refinement_lemmas_.pop_front();
        if (visible) {
            lg << "Generate Refinement Lemma: ";
            for (TLit l : clause) lg << lit_text(l);
            lg << " .." << endl;
        }
        ++refinement_lemmas_added_;
    }
    TheoryLemmaInfo info;
    info.handle = lemma_ids_++;
    info.flags = 1;
    return info;
}

void LemmasOnDemandSolver::build_model()
{
    if (model_ && !model_->is_finalized()) model_->finalize();
}

const Term *LemmasOnDemandSolver::get_model_value(const Term *t) { return model_ ? model_->value(t) : nullptr; }

std::vector<std::pair<std::string, std::string>> LemmasOnDemandSolver::get_statistics() const
{
    return {{"write lemmas added", std::to_string(write_lemmas_added_)},
            {"ext lemmas added", std::to_string(ext_lemmas_added_)},
            {"refinement lemmas added", std::to_string(refinement_lemmas_added_)},
            {"euf conflicts", std::to_string(euf_conflicts_)}};
}

} // namespace drev::arr
