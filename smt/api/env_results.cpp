// Environment: interpolation groups, unsat cores, models and statistics of
// the last check.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "smt/api/api_tracer.h"
#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/aig/aig_two_level.h"
#include "smt/aig/term_aig_converter.h"
#include "smt/itp/ie_local_proof.h"
#include "smt/itp/interpolator.h"
#include "smt/proof/proof_simplifier.h"
#include "smt/proof/refutation_trim.h"
#include "smt/qe/term_walks.h"

namespace drev {

int Environment::create_itp_group()
{
    trace([&](ApiTracer &tracer) { tracer.trace_create_itp_group(); });
    if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
    return itp_group_count_++;
}

void Environment::set_itp_group(int g)
{
    trace([&](ApiTracer &tracer) { tracer.trace_set_itp_group(g); });
    if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
    if (g < 0 || g >= itp_group_count_) throw error("Invalid interpolation group");
    atom_classifier_->set_current_group(g);
}

// The interpolant of the last unsatisfiable answer for the A groups given:
// from the refutation, rewritten once per answer so that resolutions on
// atoms of no group sit in subproofs of theory lemmas.
const Term *Environment::get_interpolant(const std::vector<int> &a_groups)
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_interpolant(a_groups); });
    if (!config_.interpolation) throw error("Interpolation not enabled in this environment");
    if (status_ != 0) throw error("the environment status is not UNSAT");
    if (conflict_group_ != -1) {
        bool in_a = std::find(a_groups.begin(), a_groups.end(), conflict_group_) != a_groups.end();
        return in_a ? term_manager_->get_false_term() : term_manager_->get_true_term();
    }
    proof::Proof *root = dpll_->get_proof();
    if (!root) throw error("no unsat proof for computing the interpolant");
    atom_classifier_->set_a_groups(a_groups);
    itp::Interpolator interpolator(dpll_.get(), theory_manager_.get(), atom_classifier_.get());
    // A lemma of linear arithmetic over B's symbols with few inequalities
    // on A's side counts as a clause of B in every refutation (see
    // b_localizable): on pigeon-hole halves (pigeon 6) the interpolant went
    // from 848 operators to 9, and the interpolation got cheaper, the
    // theory interpolants of those lemmas not being made.
    interpolator.set_localize_b_lemmas(true);
    const int32_t mode = int32_t(config_.dpll.interpolation_mode);
    // the partial interpolants repeat shared parts: the and-inverter graph
    // folds them, and a cone over few atoms takes its two-level form where
    // that is smaller (the resolutions of a proof nest case splits over the
    // same atoms again and again)
    TermAigConverter aig(*term_manager_);
    auto folded = [&](const Term *t) { return aig.to_term(aig_two_level_form(aig.aig(), aig.to_aig(t))); };
    if (ie_local_source_ != root) {
        drop_ie_local_proof();
        itp::IeLocalProofBuilder builder(atom_classifier_.get());
        ie_local_proof_ = builder.build_ie_local_proof(root);
        root->retain();
        ie_local_source_ = root;
    }
    // The interpolants of the other cuts of this refutation made the theory
    // interpolants of its lemmas before: those whose sides are the same at
    // this cut are taken again.
    if (!lemma_itps_) lemma_itps_ = std::make_unique<itp::LemmaInterpolants>();
    lemma_itps_->check_epoch(term_manager_->get_gc_epoch());
    interpolator.set_lemma_interpolants(lemma_itps_.get());
    // A refutation of many theory lemmas mixing the sides over shared
    // variables gives as many new inequalities from the theory, one per
    // lemma: on a MIPLIB relaxation (pp08a cut in halves) 2,900 of them,
    // which z3 could not judge within a minute. Where the lemmas are over
    // A's symbols they may count as clauses of A instead, and the
    // interpolant is then built over the atoms the formulas hold, from the
    // refutation simplified first (the cases it resolves on are then fewer:
    // 11,000 operators against 27,000 unsimplified, and z3 judges it) and
    // found again from its leaves (reduced_refutation).
    // Refutations of few such lemmas (the queries of the IC3 engines) keep
    // the theory's interpolants, whose new atoms are what their refiners
    // look for.
    constexpr size_t many_lemmas = 256;
    if (interpolator.count_localizable_lemmas(root, mode) < many_lemmas)
        return constant_if_decided(folded(interpolator.compute(ie_local_proof_, mode)));
    proof::Proof *reduced = reduced_refutation(root);
    proof::Proof *local = nullptr;
    struct Release {
        proof::Proof *&local, *reduced;
        ~Release()
        {
            if (local) proof::Proof::release(local);
            proof::Proof::release(reduced);
        }
    } release{local, reduced};
    itp::IeLocalProofBuilder builder(atom_classifier_.get());
    local = builder.build_ie_local_proof(reduced);
    // A fresh interpolator: the first one keeps the partial interpolant of
    // every node it met, the lemmas shared by both refutations too.
    itp::Interpolator localizing(dpll_.get(), theory_manager_.get(), atom_classifier_.get());
    localizing.set_localize_lemmas(true);
    localizing.set_localize_b_lemmas(true);
    const Term *itp = folded(localizing.compute(local, mode));
    // Where the theory's interpolants of those lemmas are the smaller
    // leaves (on job-shop halves, jobshop 7, inequalities of two variables
    // that summarise many cases at once) the theory's interpolant is made
    // too and the smaller kept. A sample of the lemmas decides, their
    // leaves measured both ways: making the theory's interpolant of every
    // lemma took 2 of the 3 seconds of interpolation on pp08a, whose theory
    // inequalities (of 35 operators each, against 13 literals a clause)
    // made it the larger. The theory's interpolant is drawn from the
    // reduced refutation too: its fewer lemmas give fewer inequalities and
    // fewer case splits over them (jobshop 7: 1,384 distinct subterms
    // against 2,040 from the search's refutation; pp08a: 5,127 operators
    // printed against 17,802).
    const itp::Interpolator::LemmaSample sample = interpolator.sample_localizable_lemmas(local, mode, many_lemmas);
    if (sample.theory <= sample.as_clauses) {
        const Term *other = folded(interpolator.compute(local, mode));
        // its atoms are inequalities that the formulas do not hold, which
        // whoever judges or uses the interpolant reasons about anew: it is
        // kept where it is at most half the size (pp08a: 12,599 distinct
        // subterms against 12,895, and z3 no longer judged A => I within
        // 300 s; jobshop 7: 1,384 against 4,831)
        if (2 * existelim::dag_size(other) <= existelim::dag_size(itp)) itp = other;
    }
    return constant_if_decided(itp);
}

// Where every symbol of B occurs in A, not B is an interpolant: A implies
// it since A and B are unsatisfiable together, and it contradicts B. Where
// every symbol of A occurs in B, A is one. The refutation's interpolant can
// be much the larger: on job-shop halves (jobshop 7, difference constraints
// whose every variable both halves hold) the theory's inequalities and the
// case splits of the search over them came to 658 operators printed, where
// A is 149 and not B 389. The smallest by distinct subterms is answered,
// the refutation's where they tie. The symbols are gathered in one walk
// over the formulas: jobshop 7 takes the same time as before.
const Term *Environment::get_smallest_interpolant(const std::vector<int> &a_groups)
{
    const Term *best = get_interpolant(a_groups);
    size_t best_size = existelim::dag_size(best);
    // a constant, which no formula beats
    if (best_size <= 1) return best;
    for (const Term *t : formula_interpolants(a_groups)) {
        const size_t n = existelim::dag_size(t);
        if (n < best_size) best = t, best_size = n;
    }
    return best;
}

std::vector<const Term *> Environment::formula_interpolants(const std::vector<int> &a_groups) const
{
    std::vector<const Term *> out;
    TermManager &tm = *term_manager_;
    std::vector<const Term *> sides[2];
    for (size_t i = 0; i < refuted_prefix_; ++i)
        if (assertions_[i])
            sides[std::find(a_groups.begin(), a_groups.end(), itp_groups_[i]) == a_groups.end()].push_back(
                assertions_[i]);
    if (sides[0].empty() && sides[1].empty()) return out;
    // the uninterpreted symbols of each side, one walk over its distinct
    // subterms
    std::unordered_set<const Symbol *> symbols[2];
    for (int b = 0; b < 2; ++b) {
        std::unordered_set<const Term *> seen;
        std::vector<const Term *> stack(sides[b].begin(), sides[b].end());
        while (!stack.empty()) {
            const Term *t = stack.back();
            stack.pop_back();
            if (!seen.insert(t).second) continue;
            if (!tm.is_interpreted(t->get_symbol())) symbols[b].insert(t->get_symbol());
            stack.insert(stack.end(), t->args_begin(), t->args_end());
        }
    }
    auto within = [](const std::unordered_set<const Symbol *> &x, const std::unordered_set<const Symbol *> &y) {
        return std::all_of(x.begin(), x.end(), [&](const Symbol *s) { return y.count(s) != 0; });
    };
    auto conjunction = [&](const std::vector<const Term *> &fs) {
        const Term *c = tm.get_true_term();
        for (const Term *f : fs) c = c == tm.get_true_term() ? f : tm.make_and(c, f);
        return c;
    };
    if (within(symbols[1], symbols[0])) out.push_back(tm.make_not(conjunction(sides[1])));
    if (within(symbols[0], symbols[1])) out.push_back(conjunction(sides[0]));
    return out;
}

// The refutation that the interpolant of many lemmas is drawn from, with a
// reference for the caller: simplified, found again from its own leaves
// (the search learnt the lemmas one conflict at a time and resolved through
// many that a search knowing them all from the start does not need), and
// simplified again. The new searches decide the atoms only B knows last.
// On pp08a cut in halves (3,640 leaves, 2,276 after) z3 judges the
// interpolant in 13 s where it took 29 s from the search's refutation (the
// other order decisions measured worse: none 17 s, the atoms only A knows
// last 24 s).
proof::Proof *Environment::reduced_refutation(proof::Proof *root)
{
    struct Held {
        proof::Proof *p;
        ~Held() { proof::Proof::release(p); }
    };
    auto simplified = [](proof::Proof *p) {
        proof::ProofSimplifier simplifier;
        return simplifier.simplify(p);
    };
    // the engine hands out its proof simplified when so configured
    if (config_.dpll.proof_simplification) root->retain();
    Held start{config_.dpll.proof_simplification ? root : simplified(root)};
    proof::TrimLimits limits;
    const itp::AtomClassifier *classifier = atom_classifier_.get();
    limits.branch_last = [classifier](int v) { return classifier->is_b_atom(v) && !classifier->is_a_atom(v); };
    Held trimmed{proof::trim_refutation(start.p, limits)};
    if (trimmed.p == start.p) return std::exchange(trimmed.p, nullptr);
    return simplified(trimmed.p);
}

// A small interpolant that is unsatisfiable by itself is false, one whose
// negation is unsatisfiable true: a refutation that needed only one side's
// formulas still combines partial interpolants of the other's (z3 and cvc5
// answer false where the A formulas alone are inconsistent). A search of
// its own decides it, over at most a few dozen terms of equality and
// uninterpreted functions only: over the integers a search of a few terms
// need not end (the integer layer on an interpolant of floor terms).
const Term *Environment::constant_if_decided(const Term *itp)
{
    const Term *t = term_manager_->get_true_term(), *f = term_manager_->get_false_term();
    if (itp == t || itp == f) return itp;
    constexpr size_t limit = 64;
    std::unordered_set<const Term *> seen{itp};
    std::vector<const Term *> stack{itp};
    while (!stack.empty()) {
        const Term *x = stack.back();
        stack.pop_back();
        const Type *type = x->get_type();
        if (type != term_manager_->get_bool_type() && term_manager_->is_builtin_sort(type)) return itp;
        for (uint64_t i = 0; i < x->get_arity(); ++i)
            if (seen.insert(x->get_arg(i)).second) stack.push_back(x->get_arg(i));
        if (seen.size() > limit) return itp;
    }
    Configuration config = config_;
    config.interpolation = config.proof_generation = false;
    config.unsat_core_generation = 0;
    config.model_generation = false;
    config.debug.api_call_trace = 0;
    config.verbosity = 0;
    for (bool negated : {false, true}) {
        Environment check(config, term_manager_);
        check.assert_formula(negated ? term_manager_->make_not(itp) : itp);
        if (check.solve() == 0) return negated ? t : f;
    }
    return itp;
}

// The formulas of the core of the last unsatisfiable answer, in assertion
// order: from the refutation's input clauses, or, with an outside extractor
// installed, from its answer over the formulas' clauses.
std::vector<const Term *> Environment::get_unsat_core()
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_unsat_core(); });
    if (!unsat_core_store_) throw error("unsat core generation not enabled");
    if (status_ != 0 && !unsat_core_store_->trivially_unsat()) throw error("the environment status is not UNSAT");
    unsat_core_store_->set_extractor(core_extractor_);
    struct Clear {
        UnsatCoreStore *s;
        ~Clear() { s->set_extractor(nullptr); }
    } clear{unsat_core_store_.get()};
    return unsat_core_store_->core();
}

ModelStore *Environment::built_model_store()
{
    if (!model_store_ && pending_model_) {
        bool with_theories = pending_model_ == 2;
        uint64_t generation = model_generation_;
        make_model_store(with_theories);
        model_generation_ = generation; // the same model, now at hand
    }
    if (!model_store_) throw error("model generation not enabled");
    if (!model_store_->is_built()) {
        for (const Term *f : assertions_)
            if (f) model_store_->add_assertion(f);
    }
    model_store_->build();
    return model_store_.get();
}

ModelIterator Environment::model_begin()
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_model(); });
    return built_model_store()->begin();
}

ModelIterator Environment::model_end()
{
    return built_model_store()->end();
}

const Term *Environment::get_model_value(const Term *t)
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_model_value(t); });
    return built_model_store()->get_value(t);
}

// An atom of the asserted formulas that the search assigned has that value
// in the model: the model store asserts the same literal and its theory
// values agree with it. Not so for a value the theories were never told (an
// atom that occurs positively only, assigned false), nor for an atom of no
// formula (a variable left over from popped formulas): those go through the
// store, as does every other term.
const Term *Environment::get_atom_model_value(const Term *t)
{
    if (status_ == 1 && pending_model_ == 2 && !model_store_ && t->get_type() == term_manager_->get_bool_type()) {
        int v = dpll_->var_of_term(t);
        dpll::lbool x = v >= 0 ? dpll_->var_value(v) : dpll::l_Undef;
        if (!dpll::is_undef(x)) {
            bool value = x == dpll::l_True;
            int32_t p = polarity_checker_->get_polarity(t);
            if (p == 3 || (p == 2 && value) || (p == 1 && !value)) {
                trace([&](ApiTracer &tracer) { tracer.trace_get_model_value(t); });
                return value ? term_manager_->get_true_term() : term_manager_->get_false_term();
            }
        }
    }
    return get_model_value(t);
}

// The store asserts each arithmetic term of the formulas equal to the value
// the theories' model gives it, so that value is the term's value in the
// model. Not so for a variable preprocessing replaced by its definition
// (the theories may keep a value of it from before, which the store would
// override), nor for anything the theories have no numeral for: those go
// through the store.
const Term *Environment::get_variable_model_value(const Term *t)
{
    const Type *type = t->get_type();
    bool arith = type == term_manager_->get_real_type() || type == term_manager_->get_int_type();
    if (status_ == 1 && pending_model_ == 2 && !model_store_ && arith && term_manager_->is_variable(t->get_symbol())) {
        bool defined = false;
        if (rewrite_steps_)
            for (RewriteStep *s : *rewrite_steps_)
                if ((defined = s->is_active() && s->get_var() == t)) break;
        const Term *v = defined ? nullptr : theory_manager_->get_model_value(t);
        if (v && v != t && term_manager_->get_number(v->get_symbol(), nullptr)) {
            trace([&](ApiTracer &tracer) { tracer.trace_get_model_value(t); });
            return v;
        }
    }
    return get_model_value(t);
}

Environment::SearchStatistics Environment::get_search_statistics()
{
    SearchStatistics s;
    s.dpll = dpll_->get_statistics();
    s.theories = theory_manager_->get_statistics();
    return s;
}

void Environment::print_search_stats(std::ostream &os, const char *prefix)
{
    SearchStatistics s = get_search_statistics();
    const DpllSolver::Stats &d = s.dpll;
    const char *p = prefix ? prefix : "";
    os << p << "DPLL\n";
    os << p << "checks: " << d.checks << "\n";
    os << p << "restarts: " << d.restarts << "\n";
    os << p << "decisions: " << d.decisions << " (" << d.random_decisions << " random)\n";
    os << p << "propagations: " << d.propagations << " (" << d.theory_propagations << " theory)\n";
    os << p << "theory assertions: " << d.theory_assertions << "\n";
    os << p << "watched clauses visited: " << d.watched_visits << " (" << d.binary_visits << " binary)\n";
    os << p << "conflicts: " << d.conflicts << " (" << d.theory_conflicts << " theory)\n";
    os.flush();
    os << p << "\n" << p << "THEORY\n";
    for (const auto &[name, pairs] : s.theories) {
        if (pairs.empty()) continue;
        if (!name.empty()) os << p << "\n" << p << "Theory Solver: " << name << "\n";
        for (const auto &[key, value] : pairs) os << p << key << ": " << value << "\n";
    }
    os.flush();
}

} // namespace drev
