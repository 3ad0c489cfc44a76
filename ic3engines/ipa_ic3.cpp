#include "ic3engines/ipa_ic3.h"

#include <algorithm>

#include "ic3engines/encodings.h"

namespace drev::ic3 {

IC3SmtAbs::IC3SmtAbs(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : SmtIC3Base(logger, model, options)
{
}

IC3SmtAbs::~IC3SmtAbs() = default;

// A property or init with many atoms would give as many initial
// predicates: above the size limit the property becomes one state variable
// and init a single reset state.
void IC3SmtAbs::prepare_model(int prop_index)
{
    uint32_t t = options_.get_uint("tarmel", "max_init_preds");
    size_t a = 0, b = 0;
    if (t > 0) {
        a = count_atoms(model_, sys_.init());
        b = count_atoms(model_, sys_.property(prop_index));
    }
    if (options_.get_bool("tarmel", "make_simple_property") || (t > 0 && a + b > t)) {
        encode_simple_property(model_, prop_index);
    }
    if (!model_.reset_lit() && (options_.get_bool("tarmel", "add_initial_reset") || (t > 0 && a > t))) {
        encode_initial_reset(model_);
    }
}

void IC3SmtAbs::klive_extended(const Term *bound, const std::vector<const Term *> &atoms)
{
    refiner_->set_property(bound);
    refiner_->add_predicates(atoms);
    load_predicates(atoms, true);
}

// The constraint relates next-state variables, which the solver reaches
// only through their abstract companions.
void IC3SmtAbs::add_transition_constraint(const Term *c)
{
    strengthen_transition(abs_->abstract(c, true));
}

void IC3SmtAbs::setup(int prop_index)
{
    (void)prop_index;
    preds_.clear();
    pred_set_.clear();
    abs_ = std::make_unique<SmtAbstractor>(sys_);
    refiner_ = std::make_unique<SmtItpAbsRefiner>(sys_, *abs_, model_, options_);
    refiner_->set_model(prop_);
    TermManager *tm = sys_.tm();
    abs_trans_ = abs_->abstract(sys_.trans(), true);
    const std::vector<const Term *> &init = refiner_->initial_predicates();
    load_predicates(init, false);
    // The links of the initial predicates belong to the transition formula
    // the solver is built with.
    for (const Term *p : preds_) abs_trans_ = tm->make_and(abs_trans_, abs_->next_link(p));
}

const Term *IC3SmtAbs::transition()
{
    return abs_trans_;
}

void IC3SmtAbs::load_predicates(const std::vector<const Term *> &preds, bool into_solver)
{
    for (const Term *p : preds) {
        ++num_predicates_;
        if (!sys_.over_state(p) || !pred_set_.insert(p).second) continue;
        preds_.push_back(p);
        if (!into_solver) continue;
        strengthen_transition(abs_->next_link(p));
        expose(p);
    }
}

// A predicate over the current state may occur in no formula, or in one
// polarity only (as init's atoms do): two clauses that bind nothing (their
// guards are free) give it a search variable told in both polarities, so
// that model_cube reads its value off the assignment instead of building
// the model.
void IC3SmtAbs::expose(const Term *p)
{
    TermManager *tm = sys_.tm();
    main_->add(tm->make_or(tm->make_not(main_->new_act()), p));
    main_->add(tm->make_or(tm->make_not(main_->new_act()), tm->make_not(p)));
}

void IC3SmtAbs::solvers_built()
{
    for (const Term *p : preds_) expose(p);
}

// The predicate valuation of the model's current state.
SmtCube IC3SmtAbs::model_cube(const SmtCube *)
{
    TermManager *tm = sys_.tm();
    SmtCube c;
    for (const Term *p : preds_) c.push_back(smt_lit(p, main_->atom_value(p) == tm->get_false_term()));
    sort_cube(c);
    return c;
}

bool IC3SmtAbs::check_counterexample(const std::vector<int> &chain)
{
    // Initial states that violate the property: the model is concrete.
    if (chain.size() == 1 && concretize(chain)) return true;
    CpuSpan span(refinement_time_);
    ++num_refinements_;
    std::vector<SmtCube> trace;
    for (int i : chain) trace.push_back(obligations_[i].cube);
    if (!refiner_->refine(trace)) {
        cex_.clear();
        refiner_->get_counterexample(cex_);
        have_cex_ = true;
        return true;
    }
    logger_.section("IC3") << set_level(3) << "refinement " << num_refinements_ << ": "
                           << refiner_->new_predicates().size() << " new predicates" << endl;
    load_predicates(refiner_->new_predicates(), true);
    clear_obligations();
    return false;
}

Stats IC3SmtAbs::get_stats()
{
    Stats s = SmtIC3Base::get_stats();
    add_stat(s, "num_predicates", num_predicates_);
    add_stat(s, "num_refinements", num_refinements_);
    add_stat(s, "refinement_time", refinement_time_);
    return s;
}

} // namespace drev::ic3
