// Branch-and-bound lemmas of the integer layer: on a variable with a
// non-integral value, on a cut combined from the refutation of the defining
// constraints (the asserted integer constraints tight at the rational model,
// read as equations), or on a single defining constraint.
#include <algorithm>
#include <map>
#include <gmpxx.h>

#include "smt/itp/atom_classifier.h"
#include "smt/la/int_solver_impl.h"
#include "smt/la/slack_manager.h"
#include "smt/la/term_mapper.h"
#include "smt/terms/term_manager.h"

namespace drev::laz {

bool IntSolver::branch_and_bound(std::unordered_set<const Term *> &lemma_atoms, itp::AtomClassifier *itp_groups)
{
    if (!fractional_var()) {
        say(4, "found integral model");
        return true;
    }
    say(4, "non-integral solution found,", " determining constraints for B&B");
    lemma.clear();
    if (config.laz_cuts_from_proofs_mode != 0 && extended_bb_countdown != 0 && --extended_bb_countdown == 0) {
        // Cuts are tried on every second request only: they cost a
        // Diophantine run over all tight constraints.
        extended_bb_countdown = extended_bb_period;
        find_defining_constraints();
        if (defining_constraints_infeasible() && derive_cut()) {
            // A cut mixes the vocabulary of the constraints it combines:
            // under interpolation it is used only when one group knows all
            // its symbols, else the lemma splits one defining constraint.
            if (cut_is_local(itp_groups)) {
                make_bb_lemma_from_cut();
            } else {
                make_extended_bb_lemma();
            }
            if (!lemma.empty()) ++stat_extended_lemmas;
        }
    }
    if (lemma.empty() && !make_bb_lemma_on_thin_row()) {
        make_bb_lemma_from_violated_var();
        ++stat_normal_lemmas;
    }
    for (const Term *a : lemma) {
        const Term *atom = a->get_symbol() == tm->get_not_symbol() ? a->get_arg(0) : a;
        if (!mapper->is_mapped_atom(atom)) lemma_atoms.insert(atom);
    }
    return true;
}

std::string IntSolver::literal_text(const Term *lit) const
{
    if (lit->get_symbol() == tm->get_not_symbol()) return "!" + tm->term_to_string(lit->get_arg(0));
    return tm->term_to_string(lit);
}

const Term *IntSolver::term_of_var(int32_t v)
{
    if (!slacks->is_slack(v)) return mapper->term_of_var(v);
    la::LinearCombination sum;
    for (const auto &t : slacks->definition_of(v).terms) {
        if (t.var != v) sum.add_term(t.var, t.coeff);
    }
    return term_of_combination(sum);
}

void IntSolver::make_bb_lemma_from_violated_var()
{
    say(4, "building B&B clause from violated int var");
    const int32_t v = branch_candidates[draw() % branch_candidates.size()];
    const Term *x = term_of_var(v);
    if (log_visible(4)) say(4, "found violated var: ", v, ", term: ", x ? term_head_to_string(x) : std::string("?"));
    la::DeltaValue val;
    simplex->get_value(v, val);
    const Number f = floor_of(val);
    // The branch atoms are made exactly as written, so that the mapper reads
    // them as bounds on x.
    const Term *below = la::make_leq_as_written(tm, x, tables.numeral_of(f));
    const Term *above = la::make_leq_as_written(tm, tables.numeral_of(f + Number(1)), x);
    lemma = {below, above};
    draw();
    if (random_state & (uint64_t(1) << 16)) std::swap(lemma[0], lemma[1]);
    if (log_visible(4)) say(4, "B&B clause is: ", literal_text(lemma[0]), " | ", literal_text(lemma[1]));
    lemma_is_extended = false;
    record_lemma_atom(lemma[0], false);
    record_lemma_atom(lemma[1], false);
    branch_candidates.clear();
}

// On a problem with an unbounded integer variable, a row held between two
// bounds one apart is split before any variable is: either side fixes the
// row, a fixed row joins the equational check, and so these splits end. The
// variable branches along such strips need not: three strips of width one
// in four unbounded variables, with no integer point between them, kept them
// going for ever (their cuts grew, and once the rational model was held by
// cut rows alone no cut was allowed).
bool IntSolver::make_bb_lemma_on_thin_row()
{
    const std::vector<Asserted> all = asserted();
    std::unordered_set<int64_t> on_trail;
    for (const Asserted &a : all) on_trail.insert(a.id);
    const std::map<int32_t, TightBounds> ranges = tightest_bounds(all);
    bool unbounded = false;
    for (int32_t v : slacks->get_variables()) {
        if (slacks->is_slack(v) || !is_int_var(v)) continue;
        auto it = ranges.find(v);
        if (it == ranges.end() || it->second.lower_id == 0 || it->second.upper_id == 0) {
            unbounded = true;
            break;
        }
    }
    if (!unbounded) return false;
    for (const auto &[v, r] : ranges) {
        if (!slacks->is_slack(v) || r.lower_id == 0 || r.upper_id == 0) continue;
        la::LinearCombination in;
        Number scale;
        // The split atoms are written over the row's own coefficients.
        if (!integral_definition(v, in, scale) || scale != Number(1)) continue;
        const Number lo = ceil_of(r.lower);
        if (floor_of(r.upper) != lo + Number(1)) continue;
        const Term *x = term_of_var(v);
        if (!x) continue;
        const Term *below = la::make_leq_as_written(tm, x, tables.numeral_of(lo));
        // A split already taken that left the row thin (its atom read as a
        // bound on another row) would only be taken again.
        auto it = mapper->atom_ids.find(below);
        if (it != mapper->atom_ids.end()) {
            const auto [pos, neg] = it->second;
            if ((pos != 0 && on_trail.count(pos)) || (neg != 0 && on_trail.count(neg))) continue;
        }
        lemma = {below, la::make_leq_as_written(tm, tables.numeral_of(lo + Number(1)), x)};
        if (log_visible(4)) say(4, "B&B clause on a thin row: ", literal_text(lemma[0]), " | ", literal_text(lemma[1]));
        lemma_is_extended = false;
        record_lemma_atom(lemma[0], false);
        record_lemma_atom(lemma[1], false);
        branch_candidates.clear();
        ++stat_thin_row_lemmas;
        return true;
    }
    return false;
}

void IntSolver::find_defining_constraints()
{
    auto definition = [this](int32_t v, la::LinearCombination &in, Number &scale) {
        return integral_definition(v, in, scale);
    };
    collect_defining(*simplex, definition, true);
}

void IntSolver::find_inner_defining_constraints()
{
    auto definition = [this](int32_t v, la::LinearCombination &in, Number &scale) {
        in = inner->definition_of(v);
        mpz_class den = 1;
        for (const auto &t : in.terms) {
            if (!std::binary_search(inner->int_vars.begin(), inner->int_vars.end(), t.var)) return false;
            mpz_lcm(den.get_mpz_t(), den.get_mpz_t(), t.coeff.get_den().get_mpz_t());
        }
        if (in.terms.empty()) return false;
        scale = Number(den, mpz_class(1));
        in.scale(scale);
        return true;
    };
    collect_defining(inner->simplex, definition, false);
}

void IntSolver::collect_defining(la::Solver &s, const Definition &definition, bool lemma_atoms)
{
    if (lemma_atoms) number_lemma_atoms();
    defining_constraints.clear();
    alpha = Number(0);
    uint64_t n = 0;
    for (const Asserted &a : asserted_in(s)) {
        if (a.kind != la::Solver::LOWER && a.kind != la::Solver::UPPER && a.kind != la::Solver::EQUAL) continue;
        if (lemma_atoms && bb_lemma_atoms.count(a.id)) continue;
        // Atoms of earlier extended lemmas may be defining, but their
        // coefficients do not raise the threshold.
        const bool counted = !lemma_atoms || !extended_lemma_atoms.count(a.id);
        la::LinearCombination form;
        Number scale;
        if (!definition(a.var, form, scale)) continue;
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
        la::DeltaValue val;
        if (!s.get_value(a.var, val)) continue;
        if (val * scale != la::DeltaValue::make(k, 0)) continue;
        // Only the defining constraints raise the threshold: the cut combines
        // them alone, and a large coefficient in a constraint that is not
        // tight let through cuts far larger than anything they combine
        // (seven-digit coefficients in one row of cut_lemma_01_002 let cuts
        // with four-digit ones through from rows with coefficients up to 2).
        if (counted) {
            ++n;
            for (const auto &t : form.terms) {
                if (alpha < t.coeff.abs()) alpha = t.coeff.abs();
            }
        }
        form.add_to_constant(-k);
        if (log_visible(4)) say(4, "found defining constraint: ", a.id, ", eq: ", to_string(form));
        defining_constraints.push_back({a.id, a.kind, std::move(form)});
    }
    alpha *= Number(static_cast<long>(n * 100));
    say(4, "alpha = ", alpha, " (on ", n, " constraints)");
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
    say(4, "defining constraints infeasible, conflict of size ", ids.size());
    cut = la::LinearCombination();
    cut_conflict.clear();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] < 1 || ids[i] > static_cast<int32_t>(defining_constraints.size())) return false;
        const Defining &d = defining_constraints[ids[i] - 1];
        cut_conflict.push_back(d.id);
        const la::LinearCombination &f = d.form;
        for (const auto &t : f.terms) cut.add_term(t.var, t.coeff * multipliers[i]);
        if (const Number *k = f.constant()) cut.add_to_constant(*k * multipliers[i]);
    }
    return !cut.terms.empty();
}

bool IntSolver::derive_cut()
{
    if (log_visible(4)) say(4, "def_unsat_proof: ", to_string(cut));
    cut_gcd = Number(0);
    for (const auto &t : cut.terms) {
        if (!t.coeff.is_integer()) return false;
        cut_gcd = gcd_of(cut_gcd, t.coeff);
    }
    if (cut_gcd.is_zero()) return false;
    const Number threshold = cut_gcd * alpha;
    say(4, "threshold: ", threshold);
    for (const auto &t : cut.terms) {
        if (threshold < t.coeff.abs()) return false;
    }
    return true;
}

bool IntSolver::inner_cut(la::LinearCombination &out)
{
    find_inner_defining_constraints();
    if (!defining_constraints_infeasible() || !derive_cut()) return false;
    if (log_visible(4)) say(4, "internal BB: branching on unsat proof: ", to_string(cut));
    out = cut;
    out.scale(cut_gcd.reciprocal());
    return true;
}

bool IntSolver::cut_is_local(itp::AtomClassifier *itp_groups)
{
    if (!itp_groups) return true;
    // the constant of the cut is no symbol: only its terms are built
    const Term *q = term_of_combination(cut);
    return q && !itp_groups->groups_covering(q).empty();
}

bool IntSolver::cut_is_nameable(itp::AtomClassifier *itp_groups)
{
    return term_of_combination(cut) && cut_is_local(itp_groups);
}

void IntSolver::register_cut_atom(const Term *atom)
{
    if (!mapper->is_mapped_atom(atom)) record_lemma_atom(atom, true);
}

void IntSolver::record_lemma_atom(const Term *atom, bool extended)
{
    auto it = mapper->atom_ids.find(atom);
    if (it == mapper->atom_ids.end()) {
        unnumbered_lemma_atoms.emplace_back(atom, extended);
        return;
    }
    HashSet<int32_t> &ids = extended ? extended_lemma_atoms : bb_lemma_atoms;
    // the positive polarity, then the negative one (a split equality has
    // only the first)
    for (int64_t id : {it->second.first, it->second.second}) {
        if (id != 0) ids.insert(static_cast<int32_t>(id));
    }
}

void IntSolver::number_lemma_atoms()
{
    if (unnumbered_lemma_atoms.empty()) return;
    std::vector<std::pair<const Term *, bool>> waiting;
    waiting.swap(unnumbered_lemma_atoms);
    for (const auto &[atom, extended] : waiting) record_lemma_atom(atom, extended);
}

void IntSolver::make_bb_lemma_from_cut()
{
    if (log_visible(4)) say(4, "building B&B clause from unsat proof: ", to_string(cut));
    cut.scale(cut_gcd.reciprocal());
    // the constant of the cut is no symbol: only its terms are built
    const Term *q = term_of_combination(cut);
    if (!q) return;
    const Number k = cut.constant() ? *cut.constant() : Number(0);
    const Number b = floor_of(-k);
    lemma = {la::make_leq_as_written(tm, q, tables.numeral_of(b)),
             la::make_leq_as_written(tm, tables.numeral_of(b + Number(1)), q)};
    // the two atoms by their heads only: their sums can be long
    if (log_visible(4)) say(4, "B&B clause is: ", term_head_to_string(lemma[0]), " | ", term_head_to_string(lemma[1]));
    lemma_is_extended = true;
    register_cut_atom(lemma[0]);
    register_cut_atom(lemma[1]);
}

bool IntSolver::make_extended_bb_lemma()
{
    say(4, "building extended B&B clause from defining constraint");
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
    const Term *e = tm->make_equal(tt, tables.numeral_of(k));
    const Term *l = d.kind == la::Solver::LOWER
                        ? la::make_leq_as_written(tm, tables.numeral_of(k + Number(1)), tt)
                        : la::make_leq_as_written(tm, tt, tables.numeral_of(k - Number(1)));
    const TLit a = mapper->term_of_constraint(d.id);
    const Term *first = tlit_negated(a) ? tlit_atom(a) : tm->make_not(tlit_atom(a));
    lemma = {first, e, l};
    if (log_visible(4)) {
        say(4, "B&B clause is: ", literal_text(first), " | ", literal_text(e), " | ", literal_text(l));
    }
    lemma_is_extended = true;
    register_cut_atom(e);
    register_cut_atom(l);
    branch_candidates.clear();
    return true;
}

} // namespace drev::laz
