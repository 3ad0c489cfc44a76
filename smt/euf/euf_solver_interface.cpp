// The EUF theory adaptor: queues the literals it is told and asserts them in
// the e-graph at check time, explains conflicts and implied literals,
// expands equalities received from other theories into those theories'
// explanations, forwards the equalities the e-graph derives, and builds the
// EUF part of the model.
#include "smt/euf/euf_solver_interface.h"

#include "smt/theory/interface_eq.h"

namespace drev {

namespace {

// An equality the e-graph derived, explained through the e-graph of the
// adaptor that produced it.
class EufEq : public TheoryEq {
public:
    EufEq(const Term *a, const Term *b, EufSolverInterface *owner) : TheoryEq(a, b), owner_(owner) {}
    bool explain(std::vector<TLit> &out, proof::Proof **proof_out) const override;
    TheoryEq *clone() const override { return new EufEq(lhs, rhs, owner_); }

private:
    EufSolverInterface *owner_;
};

bool EufEq::explain(std::vector<TLit> &out, proof::Proof **proof_out) const
{
    euf::Solver *g = owner_->get_egraph();
    const Term *ra = g->find_representative(lhs), *rb = g->find_representative(rhs);
    if (!ra || ra != rb) return false;
    std::vector<const Term *> atoms;
    euf::EqProof *p = g->explain_equality(lhs, rhs, atoms);
    std::vector<TLit> lits;
    owner_->expand(atoms, false, lits);
    out.swap(lits);
    if (proof_out && owner_->defers_proofs()) {
        std::vector<euf::EqDeferred::Literal> held;
        held.reserve(atoms.size());
        for (const Term *a : atoms) held.push_back({a, true});
        *proof_out = new dpll::proof::TheoryProof(owner_, new euf::EqDeferred(std::move(held), lhs, rhs));
    } else if (proof_out) {
        TermManager *tm = g->term_manager();
        if (lhs->get_type() != tm->get_bool_type())
            p = new euf::EqNeq(make_interface_equality(tm, lhs, rhs), p, nullptr);
        *proof_out = new dpll::proof::TheoryProof(owner_, p);
    } else if (p) {
        proof::Proof::release(p);
    }
    return true;
}

class EufEqPropagator : public euf::EqPropagator {
public:
    EufEqPropagator(EufSolverInterface *owner, TheoryEqDispatcher *hub) : owner_(owner), hub_(hub) {}
    void propagate(const Term *a, const Term *b, uint64_t) override
    {
        EufEq e(a, b, owner_);
        // a false answer is another solver's conflict, not the e-graph's: the
        // dispatcher keeps the refusing solver and the theory manager makes
        // it the conflicting one after this check
        hub_->propagate(owner_, e);
    }

private:
    EufSolverInterface *owner_;
    TheoryEqDispatcher *hub_;
};

} // namespace

EufSolverInterface::EufSolverInterface(const EufConfig &options, TermManager *tm)
    : TheorySolver(tm), options_(options), egraph_(new euf::Solver(tm))
{
    egraph_->set_retell_mode(true);
    egraph_->set_eq_atom_propagation(true);
    egraph_->set_record_congruence_pairs(options_.dyn_ack > 0);
    deferred_proofs_ = options_.owner->owner->proof_generation;
    egraph_->set_logger(logger_);
}

std::vector<euf::EqDeferred::Literal> EufSolverInterface::explanation_literals(bool first_negated) const
{
    std::vector<euf::EqDeferred::Literal> held;
    held.reserve(explanation_.size() + 1);
    for (size_t i = 0; i < explanation_.size(); ++i) held.push_back({explanation_[i], !(i == 0 && first_negated)});
    return held;
}

euf::EqProof *EufSolverInterface::proof_of_step(euf::EqProof *p)
{
    auto *d = euf::step_as<euf::EqDeferred>(p);
    if (!d) return p;
    if (!d->made()) {
        if (!prover_) prover_ = euf::Solver::make_prover(tm_);
        d->set_made(prover_->prove_deferred(*d));
    }
    return d->made();
}

EufSolverInterface::~EufSolverInterface()
{
    drop_all_implied();
    for (auto &kv : interface_eqs_) TheoryEq::destroy(kv.second);
    set_last_proof(nullptr);
    egraph_->set_propagator(nullptr);
}

void EufSolverInterface::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    egraph_->set_logger(l);
}

void EufSolverInterface::set_eq_dispatcher(TheoryEqDispatcher *hub)
{
    propagator_.reset(new EufEqPropagator(this, hub));
    egraph_->set_propagator(propagator_.get());
}

void EufSolverInterface::set_last_proof(euf::EqProof *p)
{
    if (last_proof_) proof::Proof::release(last_proof_);
    last_proof_ = p;
}

std::pair<bool, bool> EufSolverInterface::tell_atom(const Term *atom)
{
    const Symbol *s = atom->get_symbol();
    bool intrinsic = !tm_->is_interpreted(s);
    if (!intrinsic && tm_->is_equality(s)) {
        for (int i = 0; i < 2; ++i) {
            const Symbol *side = atom->get_arg(uint64_t(i))->get_symbol();
            if (side->arity > 0 && !tm_->is_interpreted(side)) intrinsic = true;
        }
    }
    bool accepted = intrinsic || tm_->is_equality(s);
    if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "tell_atom: " << term_to_string(atom) << endl;
    egraph_->add_term(atom);
    if (tm_->is_equality(s) && !lemma_atoms_.count(atom)) problem_eqs_.insert(atom);
    return {intrinsic, accepted};
}

void EufSolverInterface::retract_atom(const Term *atom)
{
    if (!egraph_->has_node(atom)) return;
    if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "retract_atom: " << term_to_string(atom) << endl;
    egraph_->retract_term(atom);
    problem_eqs_.erase(atom);
    pending_.forget([atom](TLit l) { return tlit_atom(l) == atom; });
    std::erase_if(carried_, [atom](const Carried &c) { return c.atom == atom; });
}

void EufSolverInterface::new_decision_level()
{
    if (Logger &lg = log(3, "EUF"); lg.is_visible()) lg << "new decision level: " << decision_level_ + 1 << endl;
    const Term *atom;
    bool negated;
    while (egraph_->pop_implied(atom, negated)) carried_.push_back({atom, negated, decision_level_});
    egraph_->push_level();
    ++decision_level_;
}

void EufSolverInterface::backtrack(unsigned level)
{
    if (Logger &lg = log(3, "EUF"); lg.is_visible()) lg << "canceling until: " << level << endl;
    conflict_explained_at_ = 0;
    if (level <= decision_level_) {
        if (egraph_->decision_level() < decision_level_) decision_level_ = uint32_t(egraph_->decision_level());
        if (level < decision_level_) {
            egraph_->backtrack(decision_level_ - level);
            decision_level_ = level;
        }
    }
    drop_implied_above(level);
    while (!carried_.empty() && carried_.back().level > level) carried_.pop_back();
    pending_.backtrack(level);
}

void EufSolverInterface::push()
{
    ++push_depth_;
    egraph_->set_push_depth(push_depth_);
}

void EufSolverInterface::pop()
{
    // The engine has backtracked to the levels of the scopes still open and
    // retracted the atoms of the closed one; the literals implied at those
    // levels stay on its trail (a level-0 one for good) with their
    // explanation still to be asked for: an unsat core or a proof walks down
    // to level 0. Only the records whose atom went, or whose e-graph state
    // the retractions undid (the undo stack is below their cutoff), go.
    drop_implied_unexplainable();
    carried_.clear();
    --push_depth_;
    egraph_->set_push_depth(push_depth_);
}

bool EufSolverInterface::assume_literal(TLit lit)
{
    if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "assume lit: " << (tlit_negated(lit) ? "!" : "") << term_to_string(tlit_atom(lit)) << endl;
    pending_.push(lit, decision_level_);
    // (without other theories the table stays empty: no hashing per literal)
    if (interface_eqs_.empty()) return true;
    auto it = interface_eqs_.find(make_tlit(tlit_atom(lit), false));
    if (it != interface_eqs_.end()) {
        TheoryEq::destroy(it->second);
        interface_eqs_.erase(it);
    }
    return true;
}

bool EufSolverInterface::assume_theory_eq(const TheoryEq &eq)
{
    const Term *e = make_interface_equality(tm_, eq.lhs, eq.rhs);
    if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "assume eq: " << term_to_string(e) << endl;
    TLit key = make_tlit(e, false);
    auto it = interface_eqs_.find(key);
    if (egraph_->has_node(e)) {
        // an atom of the engine's: its literal reaches the e-graph itself
        if (it == interface_eqs_.end()) return true;
        // The node of an equality received before stays after a backtrack
        // has undone its assertion; received again, it is asserted again
        // unless its sides are already one class.
        const Term *ra = egraph_->find_representative(eq.lhs), *rb = egraph_->find_representative(eq.rhs);
        if (ra && ra == rb) return true;
    } else {
        egraph_->add_term(e);
    }
    if (it != interface_eqs_.end()) TheoryEq::destroy(it->second);
    interface_eqs_[key] = eq.clone();
    pending_.push(key, decision_level_);
    return true;
}

bool EufSolverInterface::check(bool approx)
{
    conflict_explained_at_ = 0;
    if (!pending_.empty() && termination_) termination_->check();
    bool ok = egraph_->is_consistent();
    // Asserting the first literals implies most of the equality atoms
    // queued behind them (and each its own atom): the engine has them all
    // assigned, so the e-graph is told not to report them back. Equalities
    // received from other theories are not the engine's assignments.
    if (ok && egraph_->eq_atom_propagation())
        pending_.for_each_queued([this](TLit l) {
            if (interface_eqs_.empty() || !interface_eqs_.count(make_tlit(tlit_atom(l), false)))
                egraph_->expect_literal(tlit_atom(l), !tlit_negated(l));
        });
    while (!pending_.empty() && ok) {
        const TLit l = pending_.front();
        const Term *atom = tlit_atom(l);
        if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "assume: " << (tlit_negated(l) ? "!" : "") << term_to_string(atom) << endl;
        if (!egraph_->has_node(atom)) egraph_->add_term(atom);
        egraph_->assert_atom(atom, !tlit_negated(l));
        pending_.pop_front(decision_level_);
        ok = egraph_->is_consistent();
    }
    if (ok && !approx) egraph_->settle_held_atoms();
    if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "check(" << approx << "): " << ok << endl;
    if (!ok && approx && options_.dyn_ack != 0) collect_dyn_ack_candidates();
    return ok;
}

void EufSolverInterface::expand(const std::vector<const Term *> &in, bool first_negated,
                                std::vector<TLit> &out) const
{
    out.clear();
    out.reserve(in.size());
    std::vector<TLit> tmp;
    for (size_t i = 0; i < in.size(); ++i) {
        if (i == 0 && first_negated) {
            out.push_back(make_tlit(in[i], true));
            continue;
        }
        TLit l = make_tlit(in[i], false);
        auto it = interface_eqs_.empty() ? interface_eqs_.end() : interface_eqs_.find(l);
        if (it != interface_eqs_.end()) {
            tmp.clear();
            // An equality its source cannot justify any more cannot be left
            // out either: the clause would be weaker than what was derived.
            if (!it->second->explain(tmp, nullptr))
                throw error("can't explain the equality " + it->second->to_string() + " received from another theory");
            out.insert(out.end(), tmp.begin(), tmp.end());
        } else {
            out.push_back(l);
        }
    }
}

void EufSolverInterface::get_conflict(std::vector<TLit> &out)
{
    bool first_negated = false;
    if (conflict_explained_at_ == egraph_->undo_size() + 1 && !egraph_->is_consistent()) {
        first_negated = conflict_first_negated_;
    } else {
        explanation_.clear();
        // (the search's e-graph builds no proofs: the explanation alone)
        egraph_->get_conflict_explanation(explanation_, first_negated);
    }
    conflict_explained_at_ = 0;
    set_last_proof(deferred_proofs_ ? new euf::EqDeferred(explanation_literals(first_negated)) : nullptr);
    expand(explanation_, first_negated, out);
    if (Logger &l = log(4, "EUF"); l.is_visible()) {
        l << "get_conflict:";
        for (TLit x : out) l << " " << (tlit_negated(x) ? "!" : "") << term_to_string(tlit_atom(x));
        l << endl;
    }
}

proof::Proof *EufSolverInterface::get_conflict_proof()
{
    if (last_proof_) last_proof_->retain();
    return last_proof_;
}

// Entries are made in the order of non-decreasing levels, so those of the
// levels being left are the newest.
void EufSolverInterface::drop_implied_above(uint32_t level)
{
    while (!implied_.empty() && implied_.back().level > level) {
        implied_index_[implied_.back().atom->get_id()] = 0;
        implied_.pop_back();
    }
}

void EufSolverInterface::drop_implied_unexplainable()
{
    size_t kept = 0;
    for (const ImpliedExplanation &e : implied_) {
        if (egraph_->has_node(e.atom) && e.cutoff <= egraph_->undo_size()) {
            implied_[kept++] = e;
            implied_index_[e.atom->get_id()] = uint32_t(kept);
        } else {
            implied_index_[e.atom->get_id()] = 0;
        }
    }
    implied_.resize(kept);
}

void EufSolverInterface::drop_all_implied()
{
    for (ImpliedExplanation &e : implied_) implied_index_[e.atom->get_id()] = 0;
    implied_.clear();
}

EufSolverInterface::ImpliedExplanation *EufSolverInterface::find_implied(const Term *atom)
{
    uint64_t id = atom->get_id();
    return id < implied_index_.size() && implied_index_[id] ? &implied_[implied_index_[id] - 1] : nullptr;
}

bool EufSolverInterface::pop_implied(const Term *&atom, bool &negated)
{
    if (carried_.empty()) return egraph_->pop_implied(atom, negated);
    atom = carried_.front().atom;
    negated = carried_.front().negated;
    carried_.pop_front();
    return true;
}

TLit EufSolverInterface::get_next_implied()
{
    const Term *atom;
    bool negated;
    while (pop_implied(atom, negated)) {
        TLit lit = make_tlit(atom, negated);
        if (!interface_eqs_.empty() && interface_eqs_.count(lit)) continue;
        if (atom == tm_->get_true_term() || atom == tm_->get_false_term()) continue;
        // An entry still held belongs to an assignment that stands: the atom
        // is assigned and the new implication will be discarded.
        if (!find_implied(atom)) {
            implied_.push_back({atom, decision_level_, negated, egraph_->undo_size()});
            if (implied_index_.size() <= atom->get_id()) implied_index_.resize(atom->get_id() + 1, 0);
            implied_index_[atom->get_id()] = uint32_t(implied_.size());
        }
        if (Logger &lg = log(4, "EUF"); lg.is_visible()) lg << "get_next_implied: " << (negated ? "!" : "") << term_to_string(atom) << endl;
        return lit;
    }
    return tlit_Undef;
}

bool EufSolverInterface::get_explanation(TLit implied, bool wanted, std::vector<TLit> &out)
{
    if (!wanted) return false;
    ImpliedExplanation *found = find_implied(tlit_atom(implied));
    if (!found) throw error("euf: no explanation recorded for an implied literal");
    ImpliedExplanation &e = *found;
    if (e.negated != tlit_negated(implied)) throw error("euf: explanation asked for the opposite of an implied literal");
    conflict_explained_at_ = 0;
    set_last_proof(nullptr);
    explanation_.clear();
    bool first_negated = false;
    egraph_->explain_since(tlit_atom(implied), e.negated, e.cutoff, explanation_, first_negated);
    if (deferred_proofs_) {
        // the explanation and the implied literal's negation conflict
        std::vector<euf::EqDeferred::Literal> held = explanation_literals(first_negated);
        held.push_back({tlit_atom(implied), e.negated});
        set_last_proof(new euf::EqDeferred(std::move(held)));
    }
    expand(explanation_, first_negated, out);
    return true;
}

proof::Proof *EufSolverInterface::get_explanation_proof(TLit)
{
    if (last_proof_) last_proof_->retain();
    return last_proof_;
}

const Term *EufSolverInterface::get_model_value(const Term *t)
{
    auto it = model_values_.find(t);
    return it == model_values_.end() ? nullptr : it->second;
}

bool EufSolverInterface::model_values_equal(const Term *a, const Term *b)
{
    const Term *ra = egraph_->find_representative(a), *rb = egraph_->find_representative(b);
    return ra && rb && ra == rb;
}

bool EufSolverInterface::is_alien_term(const Term *t)
{
    const Symbol *s = t->get_symbol();
    if (tm_->is_equality(s)) return is_alien_term(t->get_arg(0)) || is_alien_term(t->get_arg(1));
    bool ite = tm_->is_term_ite(s);
    if (tm_->is_interpreted(s) && !ite) return true;
    if (!tm_->is_interpreted(s) && s->arity > 0) return false;
    const Type *rt = s->get_result_type();
    return rt == tm_->get_bool_type() || tm_->is_bv_type(rt) || tm_->is_fp_rounding_type(rt);
}

void EufSolverInterface::build_model(const std::function<bool(const Term *)> &is_interface_term)
{
    model_values_.clear();
    class_members_.clear();
    std::vector<const Term *> reps, members;
    egraph_->get_classes(reps);
    log(2, "EUF") << "build_model - CONGRUENCE CLASSES:" << endl;
    for (const Term *r : reps) {
        egraph_->get_class_members(r, members);
        const Term *value = nullptr;
        for (const Term *m : members)
            if (is_interface_term(m)) {
                value = m;
                break;
            }
        bool from_interface = value != nullptr;
        if (!value) {
            const Term *c = r;
            for (const Term *m : members) {
                if (c->get_arity() > 0 &&
                    (m->get_arity() == 0 ||
                     (tm_->is_term_ite(m->get_symbol()) && !tm_->is_term_ite(c->get_symbol()))))
                    c = m;
            }
            value = c;
        }
        for (const Term *m : members) model_values_[m] = value;
        if (!from_interface) class_members_[r] = members;
    }
}

const std::vector<const Term *> *EufSolverInterface::find_class_members(const Term *rep) const
{
    auto it = class_members_.find(rep);
    return it == class_members_.end() ? nullptr : &it->second;
}

std::vector<std::pair<std::string, std::string>> EufSolverInterface::get_statistics()
{
    const euf::Solver::Stats &s = egraph_->stats();
    std::vector<std::pair<std::string, std::string>> out = {
        {"egraph nodes created", std::to_string(s.nodes_created)},
        {"egraph nodes deleted", std::to_string(s.nodes_deleted)},
        {"num asserted equalities", std::to_string(s.merge_calls)},
        {"num asserted inequalities", std::to_string(s.diseq_calls)},
        {"num merges", std::to_string(s.unions)},
        {"num merges undone", std::to_string(s.unions_undone)},
        {"num atoms retold", std::to_string(s.retold)},
    };
    if (options_.dyn_ack != 0) {
        out.push_back({"dynamic ackermann lemmas generated", std::to_string(lemmas_generated_)});
        out.push_back({"dynamic ackermann lemmas deleted", std::to_string(lemmas_deleted_)});
    }
    return out;
}

} // namespace drev
