#include "ic3engines/param_ic3.h"

#include <algorithm>

namespace drev::ic3 {

namespace {

// The cubes of a chain of obligations, first state first.
template <class Obligations>
std::vector<SmtCube> chain_cubes(const std::vector<int> &chain, const Obligations &obligations)
{
    std::vector<SmtCube> trace;
    for (int i : chain) trace.push_back(obligations[i].cube);
    return trace;
}

} // namespace

void ParamCexHandler::start(SmtSystem &sys, SmtModelManager &model, OptionsManager &options, const Term *property)
{
    options_ = &options;
    tm_ = sys.tm();
    regions_ = std::make_unique<ParamRegionManager>(sys, options);
    regions_->set_problem(property, model.params);
}

bool ParamCexHandler::handle_cex(const std::vector<SmtCube> &trace, int num_frames, const AddConstraint &add)
{
    if (!block_param_region(trace, add)) return true;
    // The trace block needs an all-SMT projection: it runs only once as
    // many regions were blocked as there are frames.
    if (options_->get_bool("ic3param", "param_blk_ptrace") && num_frames > 0 &&
        static_cast<int>(num_bad_param_regions_) > num_frames - 1) {
        block_param_trace(trace, add);
    }
    return false;
}

bool ParamCexHandler::block_param_region(const std::vector<SmtCube> &trace, const AddConstraint &add)
{
    CpuSpan span(block_param_region_time_);
    ++num_bad_param_regions_;
    const Term *c = regions_->bad_region(trace, true);
    // A bad region that covers every value: nothing is safe.
    if (c == tm_->get_false_term()) return false;
    return add(c);
}

bool ParamCexHandler::block_param_trace(const std::vector<SmtCube> &trace, const AddConstraint &add)
{
    CpuSpan span(block_param_trace_time_);
    ++num_bad_param_traces_;
    const Term *c = regions_->bad_region(trace, false);
    if (!c) return true; // the projection gave up: nothing is added
    return add(c);
}

bool ParamCexHandler::witness(SmtModelManager &model, CubeVector &out)
{
    if (!regions_) return false;
    const Term *r;
    {
        CpuSpan span(param_region_minimization_time_);
        r = regions_->final_region();
    }
    out.clear();
    if (!r) return false;
    out.push_back(Cube{model.to_aig(r)});
    return true;
}

void ParamCexHandler::add_stats(Stats &s) const
{
    add_stat(s, "num_bad_param_regions", num_bad_param_regions_);
    add_stat(s, "num_bad_param_traces", num_bad_param_traces_);
    add_stat(s, "block_param_region_time", block_param_region_time_);
    add_stat(s, "block_param_trace_time", block_param_trace_time_);
    add_stat(s, "param_region_minimization_time", param_region_minimization_time_);
}

template <class Engine>
void ParamEngine<Engine>::setup(int prop_index)
{
    Engine::setup(prop_index);
    param_.start(this->sys_, this->model_, this->options_, this->prop_);
}

// The engine's own check first (the concrete path, or a refinement of the
// abstraction, after which the search goes on without the parameters).
template <class Engine>
bool ParamEngine<Engine>::check_counterexample(const std::vector<int> &chain)
{
    if (!Engine::check_counterexample(chain)) return false;
    auto add = [&](const Term *c) { return this->add_permanent(c); };
    if (param_.handle_cex(chain_cubes(chain, this->obligations_), this->num_frames(), add)) return true;
    this->logger_.section("IC3") << set_level(3) << "blocked bad parameter region [" << param_.num_regions() << "/"
                                 << param_.num_traces() << "]" << endl;
    this->have_cex_ = false;
    this->cex_.clear();
    this->clear_obligations();
    return false;
}

template <class Engine>
Stats ParamEngine<Engine>::get_stats()
{
    Stats s = Engine::get_stats();
    param_.add_stats(s);
    return s;
}

template class ParamEngine<SmtConcreteIC3>;
template class ParamEngine<IC3SmtAbs>;

void IC3SmtParam::setup(int prop_index)
{
    ParamEngine<SmtConcreteIC3>::setup(prop_index);
    prop_atoms_.clear();
    std::vector<const Term *> atoms;
    sys_.atoms(prop_, atoms, prop_atoms_);
}

// The cube of a bad state bounds every variable at its value, parameters
// included, and through the preimages so would every cube of the chain:
// each counterexample would exclude one parameter value only (and never
// converge over the reals). The values of the atoms alone still describe
// bad states only (the property's atoms decide the property), so the
// bounds go, except where a bound is itself an atom of the property.
SmtCube IC3SmtParam::model_cube(const SmtCube *successor)
{
    SmtCube c = SmtConcreteIC3::model_cube(successor);
    if (successor) return c;
    c.erase(std::remove_if(c.begin(), c.end(),
                           [&](SmtLit l) { return drop_first(l) && !prop_atoms_.contains(lit_atom(l)); }),
            c.end());
    return c;
}

void IC3SmtAbsParam::prepare_model(int prop_index)
{
    for (const Term *p : model_.params) {
        if (p->get_type() != model_.term_manager()->get_bool_type()) {
            throw Exception("Only Boolean parameters allowed with implicit abstraction");
        }
        if (std::find(model_.predicates.begin(), model_.predicates.end(), p) == model_.predicates.end()) {
            model_.predicates.push_back(p);
        }
    }
    IC3SmtAbs::prepare_model(prop_index);
}

} // namespace drev::ic3
