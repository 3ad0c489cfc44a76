// Environment: the searches (plain, under assumptions, all-SAT,
// diversification), branching preferences and the iterators over the
// engine's clauses and the failed assumptions.
#include "smt/api/api_tracer.h"
#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/preprocess/toplevel_propagator.h"

namespace drev {

// Switches the term manager's type checking off for one search.
struct Environment::TypeCheckingOff {
    explicit TypeCheckingOff(TermManager *tm) : tm(tm), old(tm->get_type_checking()) { tm->set_type_checking(false); }
    ~TypeCheckingOff() { tm->set_type_checking(old); }
    TermManager *tm;
    bool old;
};

bool Environment::is_atom_head(const TermManager *tm, const Term *t)
{
    if (t->get_type() != tm->get_bool_type()) return false;
    switch (tm->symbol_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
        return false;
    default:
        return true;
    }
}

int Environment::solve()
{
    TypeCheckingOff guard(term_manager_);
    assumed_vars_.clear();
    try {
        const int r = do_solve();
        if (r == 0 && config_.interpolation) refuted_prefix_ = assertions_.size();
        return r;
    } catch (const TerminationTest::terminated &) {
        needs_rebuild_ = true;
        status_ = -1;
        throw;
    }
}

void Environment::note_failed_search(const Exception &e)
{
    status_ = -1;
    failed_prefix_ = std::max<size_t>(assertions_.size(), 1);
    failed_search_error_ = e.message();
}

void Environment::make_model_store(bool with_theories)
{
    drop_model();
    model_store_ = std::make_unique<ModelStore>(term_manager_, rewrite_steps_.get(), free_coder_.get(), dpll_.get(),
                                                with_theories ? theory_manager_.get() : nullptr,
                                                polarity_checker_.get());
    model_store_->set_termination_test(termination_test_);
    model_store_->set_logger(&logger_);
    model_store_->set_assumed_atoms(assumed_vars_);
}

// The model store is made when the model is first asked for: many callers
// (the IC3 engines among them) only want to know that a model exists, and
// the store's own e-graph costs as much to set up as a small search.
void Environment::after_sat()
{
    status_ = 1;
    drop_model();
    if (config_.model_generation)
        pending_model_ = 2;
    else if (config_.bool_model_generation)
        pending_model_ = 1;
}

// The assumption literals that keep the asserted formulas in force: the
// negated labels of the open levels (shallow incrementality) and the labels
// of the formulas guarded for unsat cores.
void Environment::standing_assumptions(std::vector<dpll::Lit> &out, bool with_levels) const
{
    if (with_levels)
        for (const Term *l : bt_labels_) out.push_back(dpll::mk_lit(dpll_->var_of_term(l), true));
}

int Environment::do_solve()
{
    trace([&](ApiTracer &tracer) { tracer.trace_solve(); });
    if (!config_.debug.solver_enabled) return -1;
    refuse_undecided_terms(nullptr);
    if (failed_prefix_ != 0) throw error(failed_search_error_);
    bool sat = false;
    try {
        if (needs_rebuild_) prepare_search();
        settle_equality_solver();
        flush_assertions(true);
        drop_answer();
        status_ = -1;
        if (conflict_level_ != -1) {
            status_ = 0;
            return 0;
        }
        logger_.section("ENV") << set_level(1) << "searching..." << endl;
        std::vector<dpll::Lit> assumptions;
        standing_assumptions(assumptions, true);
        sat = assumptions.empty() ? dpll_->solve_no_assumptions() : dpll_->solve(assumptions);
    } catch (const TerminationTest::terminated &) {
        throw;
    } catch (const Exception &e) {
        note_failed_search(e);
        throw;
    }
    if (sat) {
        after_sat();
        return 1;
    }
    conflict_level_ = open_engine_levels();
    status_ = 0;
    return 0;
}

void Environment::prepare_search()
{
    std::vector<const Term *> saved = std::move(assertions_);
    std::vector<int> saved_groups = std::move(itp_groups_);
    // the groups made before stay valid in the new classifier (their count
    // is kept here), and so does the current one
    int group = atom_classifier_ ? atom_classifier_->current_group() : -1;
    needs_rebuild_ = false;
    destroy_components();
    if (external_dpll_) external_dpll_->reset();
    initialize();
    if (atom_classifier_) atom_classifier_->set_current_group(group);
    assertions_ = std::move(saved);
    itp_groups_ = std::move(saved_groups);
}

// A clause set the search needs beside the assertions (the defining equation
// of an assumed variable, equations put back by free-input coding) holds at
// the current level only: under shallow incrementality the level's label
// guards it like the formulas asserted there, so that the pop retires it.
void Environment::convert_at_level(const Term *g)
{
    // the search holds these clauses as it holds the formulas: the polarity
    // filters must know the signs of their atoms
    if (polarity_filters_on(config_.theory))
        polarity_checker_->add_formula(g);
    else if (config_.theory.ite_definition_filtering)
        polarity_checker_->add_ite_definitions_of(g);
    if (config_.shallow_incrementality && !bt_labels_.empty()) g = term_manager_->make_or(bt_labels_.back(), g);
    cnf_generator_->convert(g);
}

// The variables of `t` are constrained outside the preprocessed assertions:
// free-input coding must neither absorb them later nor keep them absorbed.
void Environment::settle_free_inputs(const Term *t)
{
    if (!free_coder_) return;
    const Term *c = free_coder_->settle(t);
    if (c == term_manager_->get_true_term()) return;
    ensure_constraint_encoder();
    convert_at_level(constraint_encoder_->encode(c));
}

void Environment::convert_side_constraints(const std::vector<const Term *> &side)
{
    if (side.empty()) return;
    const Term *all = term_manager_->get_true_term();
    for (const Term *s : side) all = term_manager_->make_and(all, s);
    convert_at_level(all);
}

void Environment::add_substitution_definition(const Term *t, std::vector<const Term *> *side)
{
    const Term *s = toplevel_propagator_ ? toplevel_propagator_->lookup(t) : nullptr;
    if (!s) return;
    const Term *d = t->get_type() == term_manager_->get_bool_type() ? term_manager_->make_iff(t, s)
                                                                     : term_manager_->make_equal(t, s);
    if (d == term_manager_->get_true_term()) return;
    settle_free_inputs(d);
    ensure_constraint_encoder();
    if (side) {
        const Term *e = constraint_encoder_->encode_with_side_constraints(d, *side);
        convert_at_level(e);
    } else {
        convert_at_level(constraint_encoder_->encode(d));
    }
}

int Environment::prepare_assumptions(const Term *t)
{
    if (t->get_type() == term_manager_->get_bool_type() && term_manager_->is_variable(t->get_symbol())) {
        if (!toplevel_propagator_->lookup(t)) return -1;
        add_substitution_definition(t, nullptr);
        return dpll_->var_of_term(t);
    }
    // every subterm with a substitution gets its defining equation; the
    // subterms are collected first, because a definition is preprocessed by
    // walkers that use the term manager's marks themselves (with their own
    // layout of bits: a mark left set here made them skip a term unseen)
    std::vector<const Term *> stack{t}, visited;
    {
        TermBits &marks = term_manager_->get_term_marks();
        struct Clear {
            TermBits &marks;
            std::vector<const Term *> &visited;
            ~Clear()
            {
                for (const Term *u : visited) clear_bit(marks, u->get_id());
            }
        } clear{marks, visited};
        while (!stack.empty()) {
            const Term *u = stack.back();
            stack.pop_back();
            if (test_bit(marks, u->get_id())) continue;
            set_bit(marks, u->get_id());
            visited.push_back(u);
            for (uint64_t i = 0; i < u->get_arity(); ++i) stack.push_back(u->get_arg(i));
        }
    }
    for (const Term *u : visited) add_substitution_definition(u, nullptr);
    int v = -1;
    dpll_->var_for_term(t, v);
    return v;
}

int Environment::solve_with_assumptions(const std::vector<uintptr_t> &assumptions, uint64_t decision_budget)
{
    TypeCheckingOff guard(term_manager_);
    bool searching = false;
    try {
        trace([&](ApiTracer &tracer) { tracer.trace_solve_with_assumptions(assumptions); });
        if (!config_.debug.solver_enabled) return -1;
        refuse_undecided_terms(&assumptions);
        if (failed_prefix_ != 0) throw error(failed_search_error_);
        searching = true;
        retire_symmetry_breaking();
        if (needs_rebuild_) prepare_search();
        if (euf_withheld_) {
            std::vector<const Term *> assumed;
            for (uintptr_t a : assumptions) assumed.push_back(reinterpret_cast<const Term *>(a & ~uintptr_t(1)));
            recall_equality_solver(assumed);
        }
        solved_under_assumptions_ = true;
        flush_assertions();
        std::vector<dpll::Lit> lits;
        assumed_vars_.clear();
        for (uintptr_t a : assumptions) {
            const Term *t = reinterpret_cast<const Term *>(a & ~uintptr_t(1));
            if (!is_atom_head(term_manager_, t)) throw error("assumptions can only be literals");
            // The defining equations of substituted variables are added
            // even when the atom already has a variable: a variable first
            // assumed before an assertion defined it keeps its old engine
            // variable, which nothing ties to the substitution (assuming p
            // after asserting p = (x = 3) then constrained nothing).
            // An assumed atom constrains its variables where free-input
            // coding cannot see it.
            settle_free_inputs(t);
            int v = toplevel_propagator_ ? prepare_assumptions(t) : -1;
            if (v < 0) v = dpll_->var_of_term(t);
            if (v < 0) dpll_->var_for_term(t, v);
            define_assumed_atom(t);
            // an atom of the assumptions alone still has its value in the
            // model (a variable assumed true was reported false)
            assumed_vars_.push_back(v);
            // an assumption is decided above level 0, where the polarity
            // filters act: its sign must be one they let through (an atom
            // of no formula is never filtered, and stays unrecorded)
            if (records_signs(config_.theory, *polarity_checker_, t)) polarity_checker_->add_literal_if_recorded(t, a & 1);
            lits.push_back(dpll::mk_lit(v, a & 1));
            dpll_->set_frozen(v, true);
        }
        drop_answer();
        status_ = -1;
        failed_assumptions_.clear();
        if (conflict_level_ != -1) {
            status_ = 0;
            return 0;
        }
        // The labels of the open levels are assumed too: without them the
        // formulas asserted after a push would not constrain this check.
        size_t own = lits.size();
        standing_assumptions(lits, true);
        const int r = decision_budget ? dpll_->solve_with_budget(lits, 0, 0, decision_budget) : dpll_->solve(lits) ? 0 : 1;
        if (r == 0) {
            after_sat();
            return 1;
        }
        if (r != 1) return -1; // the budget ran out: no model, no failed assumptions
        // the engine lists the complements of the failed assumptions; those
        // among the caller's are handed back as the caller gave them
        for (dpll::Lit p : dpll_->conflict()) {
            dpll::Lit given = p ^ 1;
            for (size_t i = 0; i < own; ++i) {
                if (lits[i] == given) {
                    failed_assumptions_.push_back(assumptions[i]);
                    break;
                }
            }
        }
            conflict_level_ = -1;
        status_ = 0;
        return 0;
    } catch (const TerminationTest::terminated &) {
        needs_rebuild_ = true;
        status_ = -1;
        throw;
    } catch (const Exception &e) {
        if (searching) note_failed_search(e);
        throw;
    }
}

int Environment::all_sat(AllSatModelFoundHook *hook, const std::vector<const Term *> &important)
{
    TypeCheckingOff guard(term_manager_);
    trace([&](ApiTracer &tracer) { tracer.trace_all_sat(important); });
    if (!config_.debug.solver_enabled) return -1;
    refuse_undecided_terms(nullptr);
    if (config_.proof_generation) throw error("allsat is not compatible with proof generation");
    retire_symmetry_breaking();
    if (needs_rebuild_) prepare_search();
    recall_equality_solver({});
    flush_assertions();
    drop_answer();
    std::vector<int> vars;
    std::vector<const Term *> side;
    for (const Term *c : important) {
        if (c->get_type() != term_manager_->get_bool_type() || !term_manager_->is_variable(c->get_symbol()))
            throw error("allsat important symbols might only be Boolean constants");
        int v = dpll_->var_of_term(c);
        if (v < 0) {
            add_substitution_definition(c, &side);
            v = dpll_->var_of_term(c);
        }
        if (v < 0) {
            logger_.section("ENV") << set_level(1) << "WARNING: unknown allsat important symbol: "
                                   << c->get_symbol()->get_name() << ", assuming it is unconstrained" << endl;
            dpll_->var_for_term(c, v);
        }
        vars.push_back(v);
    }
    convert_side_constraints(side);
    if (important.empty()) {
        for (int v = 0; v < dpll_->num_vars(); ++v) {
            const Term *t = dpll_->term_of_var(v);
            if (t && is_atom_head(term_manager_, t)) vars.push_back(v);
        }
    }
    status_ = -1;
    if (conflict_level_ != -1) {
        status_ = 0;
        return 0;
    }
    int r = dpll_->all_sat(hook, vars);
    if (r == -2) {
        status_ = 1;
        return r;
    }
    status_ = 0;
    conflict_level_ = dpll_->base_level();
    return r;
}

int Environment::diversify(ModelFoundHook *hook, const std::vector<const Term *> &diversifiers)
{
    TypeCheckingOff guard(term_manager_);
    if (config_.proof_generation) throw error("diversification is not compatible with proof generation");
    if (!config_.model_generation) throw error("model generation must be enabled for diversification");
    refuse_undecided_terms(nullptr);
    retire_symmetry_breaking();
    if (needs_rebuild_) prepare_search();
    recall_equality_solver(diversifiers);
    int count = 0;
    for (;;) {
        flush_assertions();
        drop_answer();
        if (conflict_level_ != -1) {
            status_ = 0;
            return count;
        }
        std::vector<dpll::Lit> assumptions;
        standing_assumptions(assumptions, true);
        if (!(assumptions.empty() ? dpll_->solve_no_assumptions() : dpll_->solve(assumptions))) {
            conflict_level_ = open_engine_levels();
            status_ = 0;
            return count;
        }
        status_ = 1;
        make_model_store(true);
        ModelStore *store = built_model_store();
        uint64_t generation = model_generation_;
        bool go_on = hook->model_found(store->begin(), store->end());
        ++count;
        if (!go_on) return count;
        if (generation != model_generation_) throw error("the model was dropped during diversification");
        const Term *b = term_manager_->get_false_term();
        for (const Term *d : diversifiers) {
            const Term *x = store->get_value(d);
            if (d->get_type() == term_manager_->get_bool_type()) {
                b = term_manager_->make_or(b, x == term_manager_->get_true_term() ? term_manager_->make_not(d) : d);
            } else {
                if (!term_manager_->get_number(x->get_symbol(), nullptr))
                    throw Exception("bad model value for diversifier: " + term_head_to_string(x));
                b = term_manager_->make_or(b, term_manager_->make_not(term_manager_->make_equal(x, d)));
            }
        }
        assert_formula(b);
        status_ = 1;
    }
}

void Environment::add_preferred_for_branching(const Term *t)
{
    if (t->get_type() != term_manager_->get_bool_type() || !term_manager_->is_variable(t->get_symbol()))
        throw error("only Boolean constants can be set as preferred for branching");
    int v = dpll_->var_of_term(t);
    if (v < 0 && toplevel_propagator_ && toplevel_propagator_->lookup(t)) {
        std::vector<const Term *> side;
        add_substitution_definition(t, &side);
        convert_side_constraints(side);
        v = dpll_->var_of_term(t);
    }
    if (v < 0) {
        dpll_->var_for_term(t, v);
        if (toplevel_propagator_) toplevel_propagator_->protect(t);
    }
    dpll_->add_preferred_var(v);
}

void Environment::clear_preferred_for_branching()
{
    dpll_->clear_preferred_vars();
}

Environment::LiteralIterator Environment::unsat_assumptions_begin()
{
    trace([&](ApiTracer &tracer) { tracer.trace_get_unsat_assumptions(); });
    return LiteralIterator(this, 0);
}

uintptr_t Environment::LiteralIterator::operator*() const
{
    return env_->failed_assumptions_[pos_];
}

const Term *Environment::ClauseIterator::operator*()
{
    TermManager *tm = env_->term_manager_;
    const Clause *c = env_->dpll_->clauses()[pos_];
    const Term *result = tm->get_false_term();
    for (uint32_t i = 0; i < c->size(); ++i) {
        dpll::Lit a = (*c)[i];
        const Term *t = env_->dpll_->term_of_var(dpll::var(a));
        if (!t) continue;
        result = tm->make_or(result, (a & 1) ? tm->make_not(t) : t);
    }
    current_ = result;
    return result;
}

} // namespace drev
