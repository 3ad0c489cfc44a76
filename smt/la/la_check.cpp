// The answering side of the arithmetic adaptor: the check that moves assumed
// constraints into the simplex core, conflicts, implied literals and their
// explanations (refused beyond a length threshold unless forced).
#include "smt/la/la_solver_interface.h"
#include "smt/la/theory_eq_access.h"
#include "smt/terms/term_manager.h"

namespace drev {

bool LaSolverInterface::assert_one(int32_t id)
{
    ++asserted_count;
    const TLit l = mapper.term_of_constraint(id);
    if (Logger &lg = log(4, "LA"); l != tlit_Undef && lg.is_visible()) {
        lg << "assume: " << (tlit_negated(l) ? "(not " : "") << tm_->term_to_string(tlit_atom(l))
           << (tlit_negated(l) ? ")" : "") << LogEndl{};
    }
    return simplex->assert_constraint(id);
}

bool LaSolverInterface::int_model_integral()
{
    for (const auto &[term, v] : mapper.var_of) {
        if (term->get_type() != tm_->get_int_type()) continue;
        la::DeltaValue val;
        if (!simplex->get_value(v, val)) continue;
        if (!val.delta().is_zero() || !val.real().is_integer()) return false;
    }
    return true;
}

bool LaSolverInterface::DelayedAsserted::assert_all()
{
    self.simplex->assert_level = self.decision_level();
    for (int32_t d : self.delayed) {
        if (d == -1) continue;
        ++count;
        const bool fine = self.simplex->assert_constraint(d);
        if (self.int_solver) self.int_solver->notify_asserted(d);
        if (!fine) return false;
    }
    return true;
}

LaSolverInterface::DelayedAsserted::~DelayedAsserted()
{
    for (; count > 0; --count) {
        const int32_t j = self.simplex->pop_constraint();
        if (self.int_solver) self.int_solver->notify_popped(j);
    }
}

bool LaSolverInterface::check(bool partial)
{
    // The combinations kept apart are promises about the assignment that the
    // last combination queries saw. A round that ended in lemmas rather than
    // a model goes on without backtracking, and the constraints asserted since
    // may force such a combination onto its constant (x + 3 = 1 after x + 3
    // was found apart from 1): a model built over the old promise could never
    // keep it apart. Every check starts a new round of queries.
    model_diseqs.clear();
    if (!partial) split_unfiltered_negations();
    if (eq_conflict) return false;
    bool ok = true;
    {
        // The engine has the literals of the queued constraints on its trail:
        // the difference graph need not explain their implications, which
        // the engine would pass over. An assertion clears its constraint's
        // flag; the ones a conflict leaves queued are cleared on the way out.
        pending.for_each_queued([this](int32_t i) { simplex->set_queued_flag(i, true); });
        struct ClearQueued {
            LaSolverInterface &self;
            ~ClearQueued()
            {
                self.pending.for_each_queued([this](int32_t i) { self.simplex->set_queued_flag(i, false); });
            }
        } clear_queued{*this};
        while (!pending.empty() && ok) {
            const int32_t i = pending.front();
            simplex->assert_level = pending.front_level();
            ok = assert_one(i);
            pending.pop_front(decision_level());
            if (int_solver) int_solver->notify_asserted(i);
        }
    }
    // While every asserted constraint is an edge of the difference graph, a
    // partial check has nothing left to find: the graph's closure detected
    // each negative cycle and implied every bound it tightened as the
    // constraints came in. The rows are checked at the complete check.
    if (partial && ok && simplex->graph_decides() && !simplex->is_inconsistent()) {
        simplex->skip_check();
        last_check_sat = true;
        ensure_int_solver();
        return true;
    }
    // the delayed constraints hold for the duration of this check only
    DelayedAsserted held(*this);
    // the closure has the values at hand that the rows would pivot towards
    if (ok && !partial) simplex->assign_from_graph();
    bool r = ok && simplex->solve(partial);
    if (r && !partial) held.assert_all();
    if (held.count > 0 || !r) r = simplex->solve(partial);
    log(4, "LA") << "check(" << (partial ? 1 : 0) << "): " << (r ? 1 : 0) << LogEndl{};
    last_check_sat = r;
    ensure_int_solver();
    bool result = r;
    if (int_solver) {
        if (!r) {
            ++rat_conflicts;
            result = false;
        } else if (has_lemma()) {
            // The integer layer has not decided this assignment (its model is
            // not built): non-linear terms are evaluated after its lemma.
            result = true;
        } else {
            const int32_t d = static_cast<int32_t>(int_conflicts - rat_conflicts);
            if (partial && !(0 < d && d < static_cast<int32_t>(int_checks))) {
                result = true;
            } else if (int_solver->quick_check()) {
                result = true;
            } else {
                bool decided = false;
                if (slacks.get_variables().size() < 10000) {
                    if (!int_solver->first_check()) {
                        ++int_conflicts;
                        ++int_checks;
                        result = false;
                        decided = true;
                    } else {
                        laz::Tribool t = int_solver->substitution_check(lemma_atoms, !partial, atom_classifier_);
                        if (t == laz::Tribool::True) {
                            result = true;
                            decided = true;
                        } else if (t == laz::Tribool::False) {
                            ++int_conflicts;
                            ++int_checks;
                            result = false;
                            decided = true;
                        }
                    }
                }
                if (!decided) {
                    if (partial) {
                        ++int_checks;
                        result = true;
                    } else {
                        if (!int_solver->branch_and_bound(lemma_atoms, atom_classifier_)) {
                            ++int_conflicts;
                            result = false;
                        } else {
                            result = true;
                        }
                        ++int_checks;
                    }
                    }
            }
        }
        // The simplex core tests each disequality over the rationals, where
        // integer variables move by fractions; the integer layer's values
        // may leave a real disequality no room (x = i + j, x != 2 and x != 3
        // with i in [0, 1], j = 2: unsatisfiable, while the core kept both
        // apart at i = 1/2). Split, the disequality becomes a choice of two
        // strict bounds, which the integer layer decides exactly.
        if (result && !partial && !has_lemma()) {
            if (const int32_t d = int_solver->unmet_disequality()) split_unmet_disequality(d);
        }
    } else if (r && has_int && !partial && !int_model_integral()) {
        // Without the integer layer a fractional model of integer variables is
        // no answer: refuse rather than claim satisfiability.
        throw TheorySolver::error("integer arithmetic needs the integer layer, which is not available");
    }
    // Products of two non-numeral terms are variables of their own to the
    // simplex core, so any model it finds may give them values that are not
    // the products: every model that ends a complete check is checked, also
    // the ones the integer layer accepted without work (quick check, equality
    // substitution). A pending lemma means the integer layer has not built
    // its model yet; the check after the lemma evaluates the products.
    if (result && !partial && !mapper.nonlinear_vars.empty() && !(int_solver && has_lemma())) {
        if (!eval_nonlinear()) throw TheorySolver::error("sat, but with non-linear terms");
    }
    return result;
}

void LaSolverInterface::explain_constraint(int32_t j, std::vector<TLit> &out, proof::Proof *base,
                                           proof::TheoryCombinationChain *&chain)
{
    auto it = eq_of_constraint.find(j);
    if (it != eq_of_constraint.end()) {
        std::vector<TLit> lits;
        proof::Proof *p = nullptr;
        if (explain_eq(*it->second, lits, proofs() ? &p : nullptr)) {
            out.insert(out.end(), lits.begin(), lits.end());
            if (proofs()) {
                if (!chain) {
                    if (base) base->retain();
                    chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, base));
                }
                chain->add_link(it->second->clone(), p);
            } else if (p) {
                proof::Proof::release(p);
            }
            return;
        }
        // Its source no longer holds it, and no literal on the trail stands
        // for it: citing anything else would make an unsound clause.
        throw error("can't explain the equality " + it->second->to_string() + " received from another theory");
    }
    const TLit l = mapper.term_of_constraint(j);
    if (l == tlit_Undef) throw error("constraint " + std::to_string(j) + " has no literal to explain it");
    out.push_back(l);
}

// A conflict that cites an equality t = s from another theory together with
// a bound s <= c (or c <= s) of an atom holds the bound of t only through the
// two: its clause names the literals of the path that derived t = s. Where
// the sum of several such terms is bounded (reads of one chain of writes,
// each equal to a stored element or to a read of the array below, whose
// bounds are atoms), every combination of their paths is learnt apart, and
// the learnt clauses grow with the product of the paths. The lemma
// t = s and s <= c -> t <= c gives t the bound as an atom of its own: once
// the equality and the bound hold, the atom is implied, and the clauses
// learnt afterwards name it in place of the path (a sum of five reads of a
// chain of ten writes: 27,000 conflicts before, 370 now). The lemma holds by
// congruence whatever the search, and each bound of each term is carried
// once. Under interpolation or proofs no lemma is made: an atom over the
// terms of two groups could be named by no interpolant, and the lemma has
// no proof step.
void LaSolverInterface::carry_bounds_across(const std::vector<int32_t> &ids)
{
    if (atom_classifier_ || proofs()) return;
    struct Bound {
        TLit lit;
        const Term *side;
        bool side_first;
    };
    std::vector<Bound> bounds;
    for (int32_t i : ids) {
        if (eq_of_constraint.find(i) != eq_of_constraint.end()) continue;
        const TLit l = mapper.term_of_constraint(i);
        if (l == tlit_Undef) continue;
        const Term *a = tlit_atom(l);
        const Symbol *s = a->get_symbol();
        if (s != tm_->get_int_leq_symbol() && s != tm_->get_rat_leq_symbol()) continue;
        const bool first = is_numeral(a->get_arg(1)), second = is_numeral(a->get_arg(0));
        if (first != second) bounds.push_back({l, a->get_arg(first ? 0 : 1), first});
    }
    if (bounds.empty()) return;
    for (int32_t i : ids) {
        auto it = eq_of_constraint.find(i);
        if (it == eq_of_constraint.end()) continue;
        const Term *t1 = eq_lhs(*it->second), *t2 = eq_rhs(*it->second);
        for (const Bound &b : bounds) {
            const Term *other = b.side == t1 ? t2 : b.side == t2 ? t1 : nullptr;
            if (!other) continue;
            const Term *a = tlit_atom(b.lit);
            const Term *carried = b.side_first ? la::make_leq_as_written(tm_, other, a->get_arg(1))
                                               : la::make_leq_as_written(tm_, a->get_arg(0), other);
            if (mapper.is_mapped_atom(carried) || carried_bounds.count(carried)) continue;
            const Term *e = tm_->make_equal(t1, t2);
            if (!tm_->is_equality(e->get_symbol())) continue;
            carried_bounds.insert(carried);
            ++num_carried;
            if (Logger &l = log(4, "LA"); l.is_visible())
                l << "carried bound: " << tm_->term_to_string(carried) << LogEndl{};
            bound_lemmas.push_back({make_tlit(e, true), make_tlit(a, !tlit_negated(b.lit)),
                                    make_tlit(carried, tlit_negated(b.lit))});
        }
    }
}

void LaSolverInterface::get_conflict(std::vector<TLit> &out)
{
    set_last_proof(nullptr);
    out.clear();
    if (eq_conflict) {
        proof::Proof *p = nullptr;
        explain_eq(*eq_conflict, out, proofs() ? &p : nullptr);
        set_last_proof(p);
        TheoryEq::destroy(eq_conflict);
        eq_conflict = nullptr;
        return;
    }
    std::vector<int32_t> ids;
    const char *source = "Q";
    if (int_solver && int_solver->get_conflict(ids)) {
        source = "Z";
        if (proofs()) set_last_proof(int_solver->conflict_proof());
    } else {
        ids = std::move(simplex->conflict);
        simplex->conflict.clear();
        if (proofs()) set_last_proof(simplex->get_conflict_proof());
    }
    proof::TheoryCombinationChain *chain = nullptr;
    for (int32_t i : ids) explain_constraint(i, out, last_proof, chain);
    if (chain) set_last_proof(chain);
    carry_bounds_across(ids);
    if (Logger &l = log(4, "LA"); l.is_visible()) {
        l << "get_conflict(" << source << "): ";
        for (TLit x : out)
            l << (tlit_negated(x) ? "(not " : "") << tm_->term_to_string(tlit_atom(x)) << (tlit_negated(x) ? ") " : " ");
        l << LogEndl{};
    }
}

proof::Proof *LaSolverInterface::get_conflict_proof()
{
    if (last_proof) last_proof->retain();
    return last_proof;
}

TLit LaSolverInterface::get_next_implied()
{
    // Constraints without a literal of their own (interface equalities) are
    // passed over: the null literal would read as "no more implications".
    while (simplex->implications_reported < simplex->implication_count) {
        const la::Solver::ImplicationRecord &r = simplex->implications[simplex->implications_reported++];
        if (r.silent) continue;
        const int32_t i = r.constraint_id;
        if (simplex->verbosity > 0) *simplex->trace << "LA - get_next_implied: " << i << "\n";
        last_implied = i;
        const TLit l = mapper.term_of_constraint(i);
        if (i == 0 || l == tlit_Undef) continue;
        if (Logger &lg = log(4, "LA"); lg.is_visible())
            lg << "get_next_implied: " << (tlit_negated(l) ? "(not " : "") << tm_->term_to_string(tlit_atom(l))
               << (tlit_negated(l) ? ")" : "") << LogEndl{};
        return l;
    }
    last_implied = 0;
    return tlit_Undef;
}

bool LaSolverInterface::get_explanation(TLit implied, bool full, std::vector<TLit> &out)
{
    const int32_t i = mapper.has_id(implied);
    Explanation *found = nullptr;
    if (i == last_implied && i != 0) {
        Explanation &rec = explanations[i];
        found = &rec;
        la::Solver &s = *simplex;
        size_t pos = SIZE_MAX;
        const size_t read = s.implications_reported;
        if (read > 0 && s.implications[read - 1].constraint_id == i) {
            pos = read - 1;
        } else {
            for (size_t k = read; k < s.implication_count && pos == SIZE_MAX; ++k) {
                if (s.implications[k].constraint_id == i) pos = k;
            }
            for (size_t k = 0; k < s.implication_count && pos == SIZE_MAX; ++k) {
                if (s.implications[k].constraint_id == i) pos = k;
            }
        }
        if (pos != SIZE_MAX) rec.reasons = s.implications[pos].reasons;
        if (s.verbosity > 0) {
            *s.trace << "LA - get_explanation: ";
            for (int32_t r : rec.reasons) *s.trace << r << " ";
            *s.trace << "-> " << i << "\n";
        }
        if (proofs()) {
            if (rec.proof) proof::Proof::release(rec.proof);
            rec.proof = s.get_implication_proof(i);
        }
    }
    if (!found) {
        auto it = explanations.find(i);
        if (it == explanations.end()) return false;
        found = &it->second;
    }
    Explanation &rec = *found;
    const size_t threshold = config.lazy_expl_threshold;
    if (!full && rec.reasons.size() > threshold) return false;
    out.clear();
    set_last_proof(nullptr);
    proof::TheoryCombinationChain *chain = nullptr;
    for (int32_t j : rec.reasons) {
        explain_constraint(j, out, rec.proof, chain);
        if (!full && out.size() > threshold) {
            if (chain) proof::Proof::release(chain);
            return false;
        }
    }
    if (chain) {
        if (rec.proof) proof::Proof::release(rec.proof);
        rec.proof = chain;
    }
    return true;
}

proof::Proof *LaSolverInterface::get_explanation_proof(TLit implied)
{
    auto it = explanations.find(mapper.has_id(implied));
    if (it == explanations.end() || !it->second.proof) return nullptr;
    it->second.proof->retain();
    return it->second.proof;
}

} // namespace drev
