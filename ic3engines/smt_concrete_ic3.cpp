/*
 * Supplies the steps of IC3 that work on the full transition formula: reading cubes off the
 * solver's model, making a chain of cubes concrete, and widening blocked cubes by interpolation.
 * setup has to run first, because model_cube dereferences the preimage_ it creates.
 */
#include "ic3engines/smt_concrete_ic3.h"

#include <algorithm>

namespace drev::ic3 {

SmtConcreteIC3::SmtConcreteIC3(Logger &logger, SmtModelManager &model, OptionsManager &options)
    : SmtIC3Base(logger, model, options)
{
}

SmtConcreteIC3::~SmtConcreteIC3() = default;

void SmtConcreteIC3::setup(int)
{
    reader_.setup(prop_);
    preimage_ = std::make_unique<SmtPreimage>(sys_, options_, logger_);
    // Dropped first, so that with the option off no interpolating solver from an earlier setup
    // stays in use.
    itp_.reset();
    if (options_.get_bool("ic3smt", "cubegen_use_itp")) {
        itp_ = std::make_unique<SmtItpCubeGeneralizer>(sys_, sys_.trans(),
                                                       engine_config(options_, SolverKind::itpgen, sys_));
    }
}

void SmtConcreteIC3::add_transition_constraint(const Term *c)
{
    reader_.add_transition_constraint(c);
    SmtIC3Base::add_transition_constraint(c);
}

SmtCube SmtConcreteIC3::model_cube(const SmtCube *successor)
{
    SmtQueryModel model(*main_);
    // Either limit at 0 turns lifting off: maxiter 5 with maxfail 0 gives false.
    bool lift = settings_.genmodel_maxiter > 0 && settings_.genmodel_maxfail > 0;
    return reader_.model_cube(model, transition(), prop_, successor, lift, *preimage_, preimage_time_,
                              num_preimages_);
}

// Every obligation's cube holds only states with a successor in the next
// cube (a concrete state or a preimage): the chain is a path, which one
// unrolling along the cubes makes concrete.
bool SmtConcreteIC3::check_counterexample(const std::vector<int> &chain)
{
    if (!concretize(chain)) throw Exception("no concrete path along the counterexample's cubes");
    return true;
}

// A cube at level 3 is generalized against the clauses of frame 2, one at level 1 against init.
// Each early return leaves c as it was.
void SmtConcreteIC3::generalize_cube(SmtCube &c, int level)
{
    if (!itp_ || itp_->unavailable()) return;
    CpuSpan span(generalization_time_);
    itp_->begin_frame();
    if (level == 1) {
        itp_->add_init(sys_.init());
    } else {
        for (const Term *f : frame_clauses(level - 1)) itp_->add_frame_clause(f);
    }
    SmtCube d;
    bool ok = itp_->generalize(c, d);
    itp_->end_frame();
    // An empty cube would stand for all states, and one that meets init would make a lemma that
    // excludes initial states. The time of such rejected attempts is still counted, but
    // num_generalizations_ is not raised.
    if (!ok || d.empty() || cube_meets_init(d)) return;
    sort_cube(d);
    ++num_generalizations_;
    c = std::move(d);
}

Stats SmtConcreteIC3::get_stats()
{
    Stats s = SmtIC3Base::get_stats();
    add_stat(s, "num_smt_generalizations", num_generalizations_);
    add_stat(s, "smt_generalization_time", generalization_time_);
    add_stat(s, "num_smt_preimages", num_preimages_);
    add_stat(s, "smt_preimage_time", preimage_time_);
    return s;
}

} // namespace drev::ic3
