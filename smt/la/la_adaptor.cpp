// The arithmetic adaptor's bookkeeping: telling and retracting atoms, decision
// levels, assumed literals and equalities from other theories, and the
// equality-fragment mode.
#include <algorithm>

#include "smt/la/int_solver.h"
#include "smt/la/la_solver_interface.h"

#include "smt/itp/atom_classifier.h"
#include "smt/la/theory_eq_access.h"
#include "smt/terms/term_manager.h"

namespace drev {

namespace laz {
namespace {
SolverFactory &factory_slot()
{
    static SolverFactory f = &make_int_solver;
    return f;
}
} // namespace
void set_solver_factory(SolverFactory f) { factory_slot() = f; }
SolverFactory get_solver_factory() { return factory_slot(); }
} // namespace laz

LaSolverInterface::LaSolverInterface(LaConfig &cfg, TermManager *tm)
    : TheorySolver(tm), config(cfg), simplex(std::make_unique<la::Solver>(proofs(), 0)), mapper(tm), slacks(&mapper),
      deferred(cfg.detect_euf_fragment)
{
    simplex->deduction_level = config.deduction_enabled ? 2 : 0;
    simplex->set_aside_free_rows = true;
    // Difference constraints over up to this many variables propagate
    // through their closure (a dense matrix: its square bounds the work of
    // one assertion, twenty megabytes at the limit), over up to 1,024 (the
    // same matrix) in dense difference logic: event orderings of 600
    // variables took past a minute on the rows alone, against half a second
    // through the closure.
    simplex->enable_difference_graph(600, 1024);
    simplex->greedy_threshold_option = config.pivoting_greedy_threshold;
    // A search that keeps its theory lemmas for a later abstraction (the
    // redundancy removal of existential elimination) gets the conflicts as
    // the bounds in force name them: that abstraction rebuilds each lemma
    // over the constraints of its formula, and weakened conflicts prefer the
    // halves of split equalities, atoms the search made on its own; with
    // them the interpolation query of the abstraction was left satisfiable.
    simplex->weaken_conflicts = !config.owner->owner->dpll.store_tlemmas;
    simplex->logger = logger_;
    mapper.set_logger(logger_);
    slacks.set_proof_mode(proofs());
}

LaSolverInterface::~LaSolverInterface()
{
    destroy_interpolation();
    int_solver.reset();
    if (last_proof) proof::Proof::release(last_proof);
    explanations.for_each([](int32_t, Explanation &e) {
        if (e.proof) proof::Proof::release(e.proof);
    });
    simplex.reset();
    eq_of_constraint.for_each([](int32_t, TheoryEq *e) { TheoryEq::destroy(e); });
    for (auto &[e, level] : early_eqs) TheoryEq::destroy(e);
    if (eq_conflict) TheoryEq::destroy(eq_conflict);
}

bool LaSolverInterface::proofs() const { return config.owner->owner->proof_generation; }

void LaSolverInterface::set_logger(Logger *l)
{
    TheorySolver::set_logger(l);
    mapper.set_logger(l);
    simplex->logger = l;
    if (int_solver) int_solver->set_logger(l);
}

void LaSolverInterface::set_termination_test(TerminationTest *t)
{
    TheorySolver::set_termination_test(t);
    simplex->termination_test = t;
    if (int_solver) int_solver->set_termination_test(t);
}

void LaSolverInterface::set_last_proof(proof::Proof *p)
{
    if (last_proof) proof::Proof::release(last_proof);
    last_proof = p;
}

bool LaSolverInterface::is_arith_type(const Type *t) const { return t == tm_->get_real_type() || t == tm_->get_int_type(); }

bool LaSolverInterface::is_numeral(const Term *t) const
{
    Number n;
    return tm_->get_number(t->get_symbol(), &n);
}

bool LaSolverInterface::is_split_equality(const Term *atom) const
{
    const uint64_t id = atom->get_id();
    return id < split_by_id.size() && split_by_id[id] != 0;
}

void LaSolverInterface::mark_split(const Term *eq, bool split)
{
    const uint64_t id = eq->get_id();
    if (split && id >= split_by_id.size()) split_by_id.resize(std::max<size_t>(id + 1, 2 * split_by_id.size()));
    if (id < split_by_id.size()) split_by_id[id] = split ? 3 : 0;
}

LaSolverInterface::TermPair LaSolverInterface::ordered(const Term *a, const Term *b) const
{
    return a->get_id() <= b->get_id() ? TermPair{a, b} : TermPair{b, a};
}

bool LaSolverInterface::has_int_var(const la::Constraint &c) const
{
    for (const auto &t : c.lc.terms) {
        const Term *term = mapper.term_of_var(t.var);
        if (!term || term->get_type() != tm_->get_int_type()) continue;
        if (tm_->is_term_ite(term->get_symbol()) && is_numeral(term->get_arg(1)) && is_numeral(term->get_arg(2))) {
            continue;
        }
        return true;
    }
    return false;
}

bool LaSolverInterface::has_alien_var(const la::Constraint &c) const
{
    for (const auto &t : c.lc.terms) {
        const Term *term = mapper.term_of_var(t.var);
        if (!term) continue;
        const Symbol *s = term->get_symbol();
        if (!tm_->is_variable(s) && !tm_->is_term_ite(s)) return true;
    }
    return false;
}

void LaSolverInterface::schedule_split(const Term *eq)
{
    split_queue.push(eq);
}

// An equality that the formulas hold only positively need not be split when
// the search makes it false: they are monotone in it, so a model of the
// other constraints in which its sides meet satisfies them all the same.
bool LaSolverInterface::equality_filtered(const Term *eq) const
{
    if (!config.pure_equality_filtering && !config.owner->pure_literal_filtering) return false;
    return polarity_source && polarity_source(eq) == 2;
}

// A lemma or an interface equality may give an equality whose disequality
// was left aside its negative sign: from then on it is split like any other.
void LaSolverInterface::split_unfiltered_negations()
{
    if (filtered_negations.empty()) return;
    std::vector<const Term *> all, keep;
    while (!filtered_negations.empty()) all.push_back(filtered_negations.pop());
    // in the order they were left aside, so that the lemmas do not depend on
    // addresses
    for (auto i = all.rbegin(); i != all.rend(); ++i) {
        const Term *eq = *i;
        auto it = split_status.find(eq);
        // retracted, or split meanwhile
        if (it == split_status.end() || it->second > 3 || (it->second & 3) != 3) continue;
        if (equality_filtered(eq)) {
            keep.push_back(eq);
            continue;
        }
        it->second &= ~uint64_t(2);
        schedule_split(eq);
    }
    for (const Term *eq : keep) filtered_negations.push(eq);
}

std::pair<bool, bool> LaSolverInterface::tell_atom(const Term *atom)
{
    const Symbol *s = atom->get_symbol();
    const bool is_eq = tm_->is_equality(s) && atom->get_arity() == 2 && is_arith_type(atom->get_arg(0)->get_type());
    if (!is_eq && s != tm_->get_rat_leq_symbol() && s != tm_->get_int_leq_symbol()) return {false, false};
    if (Logger &lg = log(4, "LA"); lg.is_visible()) lg << "tell_atom: " << tm_->term_to_string(atom) << LogEndl{};
    told_atoms.push_back({atom, mapper.next_var});
    la::Constraint c;
    const int32_t i = mapper.register_literal(atom, false, &c, true);
    if (c.is_trivially_true()) {
        unit_lemmas.push_back(make_tlit(atom, false));
    } else if (c.is_trivially_false()) {
        unit_lemmas.push_back(make_tlit(atom, true));
    }
    slacks.add_constraint(*simplex, i, c);
    simplex->set_internal_flag(i, false);
    const bool int_var = has_int_var(c);
    if (int_var) {
        has_int = true;
        simplex->integer_vars = true;
    }
    bool split = false;
    // An equality that no interpolation group covers and whose terms come
    // from different groups (an interface equality between an A and a B
    // term) is not split: its halves would be inequalities mixing both
    // sides, which no interpolant may mention. Without a polarity checker
    // pure-literal filtering never defers a split.
    const bool local = atom_classifier_ && atom_classifier_->is_mixed_atom(atom);
    if (is_eq && (int_var || config.split_rat_eq) && !local) {
        split = true;
        split_status[atom] = 3;
        mark_split(atom, true);
        // An equality the combination made is split when it is first false
        // (assume_literal schedules it then): most of them are only ever
        // true, or never assigned, and their halves cost atoms in every
        // solver.
        if (!deferred && !telling_interface && !equality_filtered(atom)) {
            split_status[atom] &= ~uint64_t(2);
            schedule_split(atom);
        }
    }
    if (!split) {
        la::Constraint cn;
        const int32_t ni = mapper.register_literal(atom, true, &cn, true, &c);
        slacks.add_constraint(*simplex, ni, cn);
        simplex->set_internal_flag(ni, false);
    }
    if (!has_alien && has_alien_var(c)) {
        has_alien = true;
        alien_constraint = i;
    }
    if (deferred) {
        bool leaves = !is_eq;
        for (int k = 0; k < 2 && !leaves; ++k) {
            const Term *arg = atom->get_arg(static_cast<uint64_t>(k));
            if (!is_numeral(arg) && mapper.var_of_term(arg, true) == 0) leaves = true;
        }
        if (leaves) {
            deferred = false;
            euf_exit_constraint = i;
            if (split) {
                split_status[atom] &= ~uint64_t(2);
                schedule_split(atom);
            }
            flush_pending_assertions();
        }
    }
    if (is_eq) eq_pairs[ordered(atom->get_arg(0), atom->get_arg(1))] = 0;
    if (has_alien && !early_eqs.empty()) {
        std::vector<std::pair<TheoryEq *, uint32_t>> early;
        early.swap(early_eqs);
        for (auto &[eq, level] : early) {
            // a conflict shows at the next check
            take_theory_eq(*eq, level);
            TheoryEq::destroy(eq);
        }
    }
    return {true, true};
}

// An atom made by one of the layer's lemmas that the input names too is no
// longer the layer's own: the engine may take its value from the user's
// formula, so the integer layer's private searches keep its row.
void LaSolverInterface::note_input_atom(const Term *atom)
{
    lemma_atoms.erase(atom);
}

void LaSolverInterface::retract_constraints_after(int32_t i)
{
    for (int32_t j = mapper.next_constraint_id - 1; j > i; --j) {
        auto it = eq_of_constraint.find(j);
        if (it != eq_of_constraint.end()) {
            TheoryEq *e = it->second;
            eq_pairs.erase(ordered(eq_lhs(*e), eq_rhs(*e)));
            eq_of_constraint.erase(it);
            if (int_solver) int_solver->remove_constraint(j);
            slacks.release(simplex.get(), j);
            mapper.unmap_theory_eq(*e);
            TheoryEq::destroy(e);
        } else {
            if (int_solver) int_solver->remove_constraint(j);
            slacks.release(simplex.get(), j);
            mapper.release_last_constraint_id();
        }
    }
}

void LaSolverInterface::forget_queued(int32_t first)
{
    pending.forget([first](int32_t id) { return id >= first; });
}

void LaSolverInterface::retract_atom(const Term *atom)
{
    if (Logger &lg = log(4, "LA"); lg.is_visible()) lg << "retract_atom: " << tm_->term_to_string(atom) << LogEndl{};
    if (!mapper.is_mapped_atom(atom)) return; // never taken
    const int32_t i = mapper.register_literal(atom, false, nullptr, false);
    const bool split = is_split_equality(atom);
    // a split equality has one constraint; other atoms one per polarity
    const int32_t ni = split ? i : mapper.register_literal(atom, true, nullptr, false);
    forget_queued(std::min(i, ni));
    if (split) {
        retract_constraints_after(i);
        if (int_solver) int_solver->remove_constraint(i);
        slacks.release(simplex.get(), i);
        split_status.erase(atom);
        mark_split(atom, false);
    } else {
        retract_constraints_after(std::max(i, ni));
        if (int_solver) {
            int_solver->remove_constraint(ni);
            int_solver->remove_constraint(i);
        }
        slacks.release(simplex.get(), ni);
        slacks.release(simplex.get(), i);
        auto it = split_status.find(atom);
        if (it != split_status.end()) {
            const Term *eq = reinterpret_cast<const Term *>(it->second);
            split_status.erase(it);
            auto eit = split_status.find(eq);
            if (eit != split_status.end() && (eit->second & 1) && eit->second <= 3) {
                eit->second |= 2;
                mark_split(eq, true);
            }
            lemma_atoms.erase(atom);
        }
    }
    mapper.unmap_term(atom);
    if (!told_atoms.empty()) {
        const int32_t n = told_atoms.back().second;
        told_atoms.pop_back();
        if (n < mapper.next_var) {
            const int32_t floor = mapper.release_vars_from(n);
            slacks.trim_variables(floor);
        }
    }
    if (has_alien && alien_constraint == i) {
        has_alien = false;
        alien_constraint = -1;
    }
    if (!deferred && euf_exit_constraint == i) {
        deferred = config.detect_euf_fragment;
        euf_exit_constraint = -1;
    }
    if (tm_->is_equality(atom->get_symbol())) {
        split_queue.erase(atom);
        filtered_negations.erase(atom);
        eq_pairs.erase(ordered(atom->get_arg(0), atom->get_arg(1)));
    }
}

void LaSolverInterface::new_decision_level()
{
    if (deferred) {
        pending_assertions.push_back(-1);
        ++euf_levels;
        return;
    }
    level_counts.push_back(asserted_count);
    asserted_count = 0;
    if (config.delay_alien) {
        delayed.push_back(-1);
        ++delayed_levels;
    }
}

void LaSolverInterface::pop_one()
{
    const int32_t j = simplex->pop_constraint();
    if (int_solver) int_solver->notify_popped(j);
    auto it = eq_of_constraint.find(j);
    if (it != eq_of_constraint.end()) {
        const TheoryEq *e = it->second;
        if (!eq_pairs.count(ordered(eq_lhs(*e), eq_rhs(*e)))) {
            TheoryEq::destroy(it->second);
            eq_of_constraint.erase(it);
        }
    }
}

void LaSolverInterface::backtrack(unsigned level)
{
    model_diseqs.clear();
    if (deferred && euf_levels > 0) {
        while (level < level_counts.size() + euf_levels && euf_levels > 0) {
            while (!pending_assertions.empty()) {
                const int32_t e = pending_assertions.back();
                pending_assertions.pop_back();
                if (e == -1) break;
            }
            --euf_levels;
        }
    }
    while (level_counts.size() > level) {
        for (int32_t k = 0; k < asserted_count; ++k) pop_one();
        asserted_count = level_counts.back();
        level_counts.pop_back();
    }
    // what was assumed at a kept level stays assumed (an equality from
    // another theory is told only once)
    pending.backtrack(level);
    while (delayed_levels > level && delayed_levels > 0) {
        while (!delayed.empty()) {
            const int32_t e = delayed.back();
            delayed.pop_back();
            if (e == -1) break;
        }
        --delayed_levels;
    }
    if (eq_conflict) {
        TheoryEq::destroy(eq_conflict);
        eq_conflict = nullptr;
    }
    while (!early_eqs.empty() && early_eqs.back().second > level) {
        TheoryEq::destroy(early_eqs.back().first);
        early_eqs.pop_back();
    }
}

bool LaSolverInterface::assume_literal(TLit lit)
{
    const Term *atom = tlit_atom(lit);
    if (tlit_negated(lit) && is_split_equality(atom)) {
        if (Logger &lg = log(4, "LA"); lg.is_visible())
            lg << "ignoring: (not " << tm_->term_to_string(atom) << ")" << LogEndl{};
        if (deferred) {
            negated_while_deferred.insert(atom);
        } else if (split_by_id[atom->get_id()] & 2) {
            uint64_t &flags = split_status[atom];
            if (!(flags & 2)) {
                split_by_id[atom->get_id()] = 1;
            } else if (equality_filtered(atom)) {
                filtered_negations.push(atom);
            } else {
                schedule_split(atom);
                flags &= ~uint64_t(2);
                split_by_id[atom->get_id()] = 1;
            }
        }
        return true;
    }
    const int32_t id = mapper.has_id(lit);
    if (id == 0) return true;
    bool delay = false;
    if (config.delay_alien && tm_->is_equality(atom->get_symbol())) {
        const Term *a = atom->get_arg(0), *b = atom->get_arg(1);
        const bool aa = is_alien_term(a), ba = is_alien_term(b);
        auto plain = [&](const Term *t) {
            return tm_->is_variable(t->get_symbol()) || tm_->is_term_ite(t->get_symbol());
        };
        delay = (aa && ba) || (aa && plain(b)) || (ba && plain(a));
    }
    enqueue(id, delay);
    return true;
}

void LaSolverInterface::enqueue(int32_t id, bool alien_eq, uint32_t level)
{
    if (deferred) {
        pending_assertions.push_back(id);
    } else if (alien_eq) {
        delayed.push_back(id);
    } else {
        pending.push(id, std::min(level, decision_level()));
    }
}

bool LaSolverInterface::assume_theory_eq(const TheoryEq &eq)
{
    if (!has_alien) {
        if (is_arith_type(eq_lhs(eq)->get_type())) early_eqs.push_back({eq.clone(), decision_level()});
        return true;
    }
    return take_theory_eq(eq, decision_level());
}

bool LaSolverInterface::take_theory_eq(const TheoryEq &eq, uint32_t level)
{
    if (simplex->is_inconsistent()) return false;
    const Term *t1 = eq_lhs(eq), *t2 = eq_rhs(eq);
    // only arithmetic pairs are kept, and the e-graph tells every equality
    // it derives (arrays' too): the sort test spares their lookups
    if (!is_arith_type(t1->get_type())) return true;
    auto pit = eq_pairs.find(ordered(t1, t2));
    if (pit != eq_pairs.end()) {
        if (pit->second & 1) enqueue(static_cast<int32_t>(pit->second >> 1), config.delay_alien, level);
        return true;
    }
    const Term *e = tm_->make_equal(t1, t2);
    if (e == tm_->get_true_term()) return true;
    if (e == tm_->get_false_term()) {
        if (eq_conflict) TheoryEq::destroy(eq_conflict);
        eq_conflict = eq.clone();
        return false;
    }
    if (mapper.has_id(make_tlit(e, false)) != 0) return true;
    la::Constraint c;
    // the equality made above serves the mapper too: building it again
    // (a full term construction) cost a sixth of this path on lemma-heavy
    // array scripts
    const int32_t i = mapper.constraint_of_theory_eq(eq, &c, !proofs(), e);
    eq_pairs[ordered(t1, t2)] = 2 * static_cast<uint64_t>(i) + 1;
    auto old = eq_of_constraint.find(i);
    if (old != eq_of_constraint.end()) TheoryEq::destroy(old->second);
    eq_of_constraint[i] = eq.clone();
    slacks.add_constraint(*simplex, i, c);
    simplex->set_internal_flag(i, true);
    ensure_int_solver();
    if (int_solver) int_solver->add_constraint(i, c);
    enqueue(i, config.delay_alien, level);
    return true;
}

void LaSolverInterface::ensure_int_solver()
{
    if (int_solver || !has_int || !config.laz_enabled) return;
    laz::SolverFactory f = laz::get_solver_factory();
    if (!f) return;
    int_solver.reset(f(config, tm_, logger_, simplex.get(), &mapper, &slacks));
    if (termination_) int_solver->set_termination_test(termination_);
}

void LaSolverInterface::flush_pending_assertions()
{
    while (!pending_assertions.empty()) {
        const int32_t e = pending_assertions.front();
        pending_assertions.pop_front();
        if (e < 0) {
            new_decision_level();
        } else {
            ++asserted_count;
            simplex->assert_level = decision_level();
            simplex->assert_constraint(e);
            if (int_solver) int_solver->notify_asserted(e);
        }
    }
    euf_levels = 0;
    // In telling order, so that the lemmas do not depend on addresses.
    for (const auto &[atom, n] : told_atoms) {
        auto it = split_status.find(atom);
        if (it == split_status.end() || it->second > 3 || (it->second & 3) != 3 ||
            !tm_->is_equality(atom->get_symbol())) {
            continue;
        }
        // An equality that occurs only positively need not be split ahead:
        // should the search make it false later, assume_literal schedules
        // its split then. One made false while deferred was passed over
        // there, so it is split now.
        if (polarity_source && !negated_while_deferred.count(atom) && polarity_source(atom) == 2) continue;
        if (equality_filtered(atom)) {
            filtered_negations.push(atom);
            continue;
        }
        schedule_split(atom);
        it->second &= ~uint64_t(2);
    }
    negated_while_deferred.clear();
}

} // namespace drev
