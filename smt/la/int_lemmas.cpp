// Branch-and-bound lemmas of the integer layer: on a variable with a
// non-integral value, on a cut combined from the refutation of the defining
// constraints (the asserted integer constraints tight at the rational model,
// read as equations), or on a single defining constraint.
#include <algorithm>

#include "smt/la/int_solver_impl.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"

namespace drev::laz {

bool IntSolver::branch_and_bound(std::unordered_set<const Term *> &lemma_atoms, itp::AtomClassifier *itp_groups)
{
    if (!fractional_var()) return true;
    lemma.clear();
    if (config.laz_cuts_from_proofs_mode != 0 && extended_bb_countdown != 0 && --extended_bb_countdown == 0) {
        // Cuts are tried on every second request only: they cost a
        // Diophantine run over all tight constraints.
        extended_bb_countdown = extended_bb_period;
        find_defining_constraints();
        if (defining_constraints_infeasible() && derive_cut()) {
            // A cut mixes the vocabulary of the constraints it combines; under
            // interpolation (where no classifier can vouch for it here) the
            // lemma splits one defining constraint instead.
            if (!itp_groups) {
                make_bb_lemma_from_cut();
            } else {
                make_extended_bb_lemma();
            }
            if (!lemma.empty()) ++stat_extended_lemmas;
        }
    }
    if (lemma.empty()) {
        make_bb_lemma_from_violated_var();
        ++stat_normal_lemmas;
    }
    for (const Term *a : lemma) {
        const Term *atom = a->get_symbol() == tm->get_not_symbol() ? a->get_arg(0) : a;
        if (!mapper->is_mapped_atom(atom)) lemma_atoms.insert(atom);
    }
    return true;
}

void IntSolver::make_bb_lemma_from_violated_var()
{
    const int32_t v = branch_candidates[draw() % branch_candidates.size()];
    la::DeltaValue val;
    simplex->get_value(v, val);
    const Number f = floor_of(val);
    const Term *x = mapper->term_of_var(v);
    // The branch atoms are made exactly as written, so that the mapper reads
    // them as bounds on x.
    const Term *below = la::make_leq_as_written(tm, x, tm->make_number(f));
    const Term *above = la::make_leq_as_written(tm, tm->make_number(f + Number(1)), x);
    lemma = {below, above};
    draw();
    if (random_state & (uint64_t(1) << 16)) std::swap(lemma[0], lemma[1]);
    lemma_is_extended = false;
    bb_lemma_atoms.insert(below);
    bb_lemma_atoms.insert(above);
    branch_candidates.clear();
}

void IntSolver::find_defining_constraints()
{
    defining_constraints.clear();
    alpha = Number(0);
    uint64_t n = 0;
    for (const Asserted &a : asserted()) {
        if (a.kind != la::Solver::LOWER && a.kind != la::Solver::UPPER && a.kind != la::Solver::EQUAL) continue;
        const TLit l = mapper->term_of_constraint(a.id);
        if (l != tlit_Undef && bb_lemma_atoms.count(tlit_atom(l))) continue;
        la::LinearCombination form;
        Number scale;
        if (!integral_definition(a.var, form, scale)) continue;
        // The integral form: the bound scaled and rounded towards the
        // feasible side (the row takes integer values only).
        const la::DeltaValue b = a.bound * scale;
        Number k;
        if (a.kind == la::Solver::LOWER) {
            k = ceil_of(b);
        } else if (a.kind == la::Solver::UPPER) {
            k = floor_of(b);
        } else {
            if (!b.delta().is_zero()) continue;
            k = b.real();
            if (!k.is_integer()) {
                // An equation without integer solution: scale it to integers.
                const Number d = k.denominator();
                form.scale(d);
                k *= d;
            }
        }
        ++n;
        for (const auto &t : form.terms) {
            if (alpha < t.coeff.abs()) alpha = t.coeff.abs();
        }
        la::DeltaValue val;
        if (!simplex->get_value(a.var, val)) continue;
        if (val * scale != la::DeltaValue::make(k, 0)) continue;
        form.add_to_constant(-k);
        defining_constraints.push_back({a.id, a.kind, std::move(form)});
    }
    alpha *= Number(static_cast<long>(n * 100));
}

bool IntSolver::defining_constraints_infeasible()
{
    if (defining_constraints.empty()) return false;
    ScratchFreshVars fresh(mapper->next_var);
    DiophantineSolver def_dioph(&fresh, false);
    def_dioph.set_termination_test(termination);
    for (size_t i = 0; i < defining_constraints.size(); ++i) {
        if (!def_dioph.add_equation(static_cast<int32_t>(i + 1), defining_constraints[i].form)) return false;
    }
    if (def_dioph.solve()) return false;
    std::vector<int32_t> ids;
    std::vector<Number> multipliers;
    def_dioph.get_conflict_explanation(ids, &multipliers);
    cut = la::LinearCombination();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 1 || ids[i] > static_cast<int32_t>(defining_constraints.size())) return false;
        const la::LinearCombination &f = defining_constraints[ids[i] - 1].form;
        for (const auto &t : f.terms) cut.add_term(t.var, t.coeff * multipliers[i]);
        if (const Number *k = f.constant()) cut.add_to_constant(*k * multipliers[i]);
    }
    return !cut.terms.empty();
}

bool IntSolver::derive_cut()
{
    cut_gcd = Number(0);
    for (const auto &t : cut.terms) {
        if (!t.coeff.is_integer()) return false;
        cut_gcd = gcd_of(cut_gcd, t.coeff);
    }
    if (cut_gcd.is_zero()) return false;
    const Number threshold = cut_gcd * alpha;
    for (const auto &t : cut.terms) {
        if (threshold < t.coeff.abs()) return false;
    }
    return true;
}

void IntSolver::make_bb_lemma_from_cut()
{
    cut.scale(cut_gcd.reciprocal());
    const Term *q = term_of_combination(cut);
    if (!q) return;
    const Number k = cut.constant() ? *cut.constant() : Number(0);
    const Number b = floor_of(-k);
    lemma = {la::make_leq_as_written(tm, q, tm->make_number(b)),
             la::make_leq_as_written(tm, tm->make_number(b + Number(1)), q)};
    lemma_is_extended = true;
}

bool IntSolver::make_extended_bb_lemma()
{
    std::vector<const Defining *> picks;
    for (const Defining &d : defining_constraints) {
        if (d.kind != la::Solver::EQUAL && mapper->term_of_constraint(d.id) != tlit_Undef) picks.push_back(&d);
    }
    // Only equations are tight: the normal lemma is made instead.
    if (picks.empty()) return false;
    const Defining &d = *picks[draw() % picks.size()];
    la::LinearCombination t = d.form;
    const Number k = t.constant() ? -*t.constant() : Number(0);
    t.clear_head();
    const Term *tt = term_of_combination(t);
    if (!tt) return false;
    const Term *e = tm->make_equal(tt, tm->make_number(k));
    const Term *l = d.kind == la::Solver::LOWER ? la::make_leq_as_written(tm, tm->make_number(k + Number(1)), tt)
                                                 : la::make_leq_as_written(tm, tt, tm->make_number(k - Number(1)));
    const TLit a = mapper->term_of_constraint(d.id);
    const Term *first = tlit_negated(a) ? tlit_atom(a) : tm->make_not(tlit_atom(a));
    lemma = {first, e, l};
    lemma_is_extended = true;
    branch_candidates.clear();
    return true;
}

} // namespace drev::laz
