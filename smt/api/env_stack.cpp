// Environment: the assertion stack and its backtrack points. Asserting and
// pushing only record; the components see a level or a formula when a search
// hands the stack on, and a pop touches them only when the level it removes
// has been handed on.
#include <algorithm>

#include "smt/api/api_tracer.h"
#include "smt/api/environment.h"
#include "smt/api/model_store.h"
#include "smt/preprocess/constraint_encoder.h"
#include "smt/preprocess/free_coder.h"
#include "smt/preprocess/polarity_checker.h"
#include "smt/preprocess/rewrite_step.h"
#include "smt/preprocess/toplevel_propagator.h"
#include "smt/simplify/term_normalizer.h"

namespace drev {

namespace {

// A distinct over many terms as one term (TermManager::make_distinct, which
// the printers keep to hold its size down) has no meaning to the search,
// which would read it as a free predicate and answer sat where its pairwise
// expansion is unsat: it is refused. Only a manager that ever made one is
// walked.
void refuse_distinct_terms(const TermManager &tm, const Term *f)
{
    if (!tm.made_distinct()) return;
    HashSet<const Term *> seen;
    std::vector<const Term *> todo{f};
    while (!todo.empty()) {
        const Term *t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) continue;
        if (tm.is_distinct(t->get_symbol()))
            throw Environment::error("distinct as one term cannot be asserted: assert its pairwise expansion "
                                     "(TermManager::expand_distinct)");
        todo.insert(todo.end(), t->args_begin(), t->args_end());
    }
}

} // namespace

void Environment::assert_formula(const Term *f)
{
    refuse_distinct_terms(*term_manager_, f);
    int g = -1;
    if (config_.interpolation) {
        g = atom_classifier_->current_group();
        if (g < 0) throw error("Interpolation enabled, but no interpolation group set");
    }
    retire_symmetry_breaking();
    assertions_.push_back(f);
    if (config_.interpolation) itp_groups_.push_back(g);
    trace([&](ApiTracer &tracer) { tracer.trace_assert_formula(f); });
}

void Environment::push_backtrack_point()
{
    trace([&](ApiTracer &tracer) { tracer.trace_push(); });
    retire_symmetry_breaking();
    assertions_.push_back(nullptr);
    if (config_.interpolation) itp_groups_.push_back(-1);
}

size_t Environment::num_backtrack_points() const
{
    return size_t(std::count(assertions_.begin(), assertions_.end(), nullptr));
}

void Environment::get_asserted_formulas(std::vector<const Term *> &out) const
{
    out.clear();
    for (const Term *f : assertions_)
        if (f) out.push_back(f);
}

int Environment::open_engine_levels() const
{
    return config_.shallow_incrementality ? int(bt_labels_.size()) : dpll_->base_level();
}

void Environment::push_components()
{
    logger_.section("ENV") << set_level(1) << "push" << endl;
    rewrite_steps_->push_mark();
    fp_encoder_->push();
    // The preprocessors keep what they learn per level in both modes: under
    // shallow incrementality the level's clauses are retired at its pop, and
    // so must be a substitution or an absorbed input learnt from them.
    if (toplevel_propagator_) toplevel_propagator_->push();
    if (free_coder_) free_coder_->push();
    polarity_checker_->push();
    cnf_generator_->push();
    if (config_.shallow_incrementality) {
        int label = make_backtrack_label();
        if (atom_classifier_) atom_classifier_->push(label);
    } else {
        int label = dpll_->push();
        if (atom_classifier_) atom_classifier_->push(label);
    }
    if (atom_classifier_) atom_classifier_->push_level();
    if (unsat_core_store_) unsat_core_store_->push();
}

int Environment::make_backtrack_label()
{
    std::string name = ".btlabel" + std::to_string(next_label_++);
    const Symbol *s = term_manager_->make_symbol(name, term_manager_->get_bool_type());
    const Term *l = term_manager_->make_constant(s);
    bt_labels_.push_back(l);
    bt_flag_marks_.push_back(dpll_->var_flag_trail_size());
    int v = -1;
    dpll_->var_for_term(l, v);
    dpll_->set_frozen(v, true);
    return v;
}

int Environment::retire_backtrack_label()
{
    const Term *l = bt_labels_.back();
    bt_labels_.pop_back();
    // every clause of the level holds l positively: the unit clause l
    // switches them all off for good
    clause_sink_->clear_clause();
    clause_sink_->add_literal(l, false);
    clause_sink_->add_clause();
    // The atoms first made in the level stay in the engine, but no clause
    // in force constrains them any more: their values are whatever the
    // search left, which the definitions the level brought (of a floor, a
    // term ITE) no longer back. The model must not take them, as it does
    // not take the atoms a popped engine level removes; an atom that a
    // later assertion declares again is flagged for the model again. So
    // are the atoms of an earlier level that one had popped and this level
    // declared again: their flags go with the level too (left on, the model
    // took their stale values, which contradicted a variable's value that
    // the model rebuilds from its top-level substitution). Both are the
    // flags set since the point: a variable made after it starts unflagged.
    dpll_->clear_var_flags_since(bt_flag_marks_.back());
    bt_flag_marks_.pop_back();
    if (conflict_level_ != -1 && conflict_level_ > int(bt_labels_.size())) {
        conflict_level_ = -1;
        conflict_group_ = -1;
    }
    return dpll_->var_of_term(l);
}

void Environment::pop_backtrack_point()
{
    trace([&](ApiTracer &tracer) { tracer.trace_pop(); });
    // the nearest point is looked for from the newest assertion on
    if (std::find(assertions_.rbegin(), assertions_.rend(), nullptr) == assertions_.rend())
        throw error("no backtrack points to pop");
    // the floating-point scan of the assertions resumes where the popped
    // ones began; the last refutation's formulas are no longer known when
    // some of them went
    struct ScanClamp {
        Environment *env;
        ~ScanClamp()
        {
            env->undecided_scanned_ = std::min(env->undecided_scanned_, env->assertions_.size());
            if (env->assertions_.size() < env->refuted_prefix_) env->refuted_prefix_ = 0;
            if (env->assertions_.size() < env->failed_prefix_) env->failed_prefix_ = 0;
        }
    } clamp{this};
    // the pending part: nothing has reached the components yet
    while (assertions_.size() > num_handed_on_) {
        const Term *e = assertions_.back();
        assertions_.pop_back();
        if (config_.interpolation) itp_groups_.pop_back();
        if (!e) return;
    }
    logger_.section("ENV") << set_level(1) << "pop" << endl;
    drop_model();
    // the groups lose what the level added to them (while the engine still
    // knows the level's atoms); what they held before stays theirs. Under
    // shallow incrementality the engine keeps the level's clauses: those the
    // retired label switches off leave their groups, the definitions that
    // it does not guard stay usable and keep theirs.
    if (atom_classifier_)
        atom_classifier_->pop_level(config_.shallow_incrementality ? dpll_->var_of_term(bt_labels_.back()) : -1);
    const int vars_before = dpll_->num_vars();
    int vars_after = vars_before;
    if (config_.shallow_incrementality) {
        int label = retire_backtrack_label();
        if (atom_classifier_) atom_classifier_->forget_atom(label);
    } else {
        vars_after = dpll_->pop();
        if (conflict_level_ != -1 && conflict_level_ > dpll_->base_level()) {
            conflict_level_ = -1;
            conflict_group_ = -1;
        }
    }
    while (!assertions_.empty()) {
        const Term *e = assertions_.back();
        assertions_.pop_back();
        --num_handed_on_;
        if (config_.interpolation) itp_groups_.pop_back();
        if (!e) break;
    }
    if (atom_classifier_)
        for (int v = vars_before; v >= vars_after; --v) atom_classifier_->forget_atom(v);
    if (unsat_core_store_) unsat_core_store_->pop();
    constraint_encoder_.reset();
    rewrite_steps_->pop_to_mark();
    fp_encoder_->pop();
    cnf_generator_->pop();
    if (toplevel_propagator_) toplevel_propagator_->pop();
    if (free_coder_) free_coder_->pop();
    polarity_checker_->pop();
}

void Environment::reset()
{
    trace([&](ApiTracer &tracer) { tracer.trace_reset(); });
    destroy_components();
    if (external_dpll_) external_dpll_->reset();
    itp_group_count_ = 0;
    // the formulas that needed the equality solver go with the reset
    euf_kept_ = false;
    symmetry_breaking_blocked_ = false;
    initialize();
}

} // namespace drev
