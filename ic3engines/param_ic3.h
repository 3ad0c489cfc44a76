// Parameter synthesis by IC3: the property is proved while every
// counterexample found on the way excludes its bad parameter region (from
// the initial states and every frame) instead of ending the search. The
// proof's witness is the region left, one step holding one formula over the
// parameters; a counterexample stands only when no initial state survives
// the constraints or its bad region covers every parameter value.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ic3engines/ipa_ic3.h"
#include "ic3engines/param_region.h"
#include "ic3engines/smt_concrete_ic3.h"

namespace drev::ic3 {

// What the two engines share: the region manager of the current proof and
// the counters of the engine's lifetime.
class ParamCexHandler {
public:
    using AddConstraint = std::function<bool(const Term *)>;

    // Every proof starts with a new region manager whose region is true.
    void start(SmtSystem &sys, SmtModelManager &model, OptionsManager &options, const Term *property);
    // A real counterexample with the cubes of its obligations (first state
    // first): true when it stands; false when its bad region was blocked
    // through `add` (which answers whether an initial state remains) and
    // the search may go on.
    bool handle_cex(const std::vector<SmtCube> &trace, int num_frames, const AddConstraint &add);
    bool witness(SmtModelManager &model, CubeVector &out);
    void add_stats(Stats &s) const;
    unsigned num_regions() const { return num_bad_param_regions_; }
    unsigned num_traces() const { return num_bad_param_traces_; }

private:
    bool block_param_region(const std::vector<SmtCube> &trace, const AddConstraint &add);
    bool block_param_trace(const std::vector<SmtCube> &trace, const AddConstraint &add);

    OptionsManager *options_ = nullptr;
    TermManager *tm_ = nullptr;
    std::unique_ptr<ParamRegionManager> regions_;
    unsigned num_bad_param_regions_ = 0, num_bad_param_traces_ = 0;
    double block_param_region_time_ = 0, block_param_trace_time_ = 0, param_region_minimization_time_ = 0;
};

// The loop around an IC3 engine: a real counterexample of the engine's own
// check goes to the parameter part, which blocks its bad region or lets it
// stand.
template <class Engine>
class ParamEngine : public Engine {
public:
    ParamEngine(Logger &logger, SmtModelManager &model, OptionsManager &options) : Engine(logger, model, options) {}
    bool get_witness(CubeVector &out) override { return param_.witness(this->model_, out); }
    Stats get_stats() override;

protected:
    void setup(int prop_index) override;
    bool check_counterexample(const std::vector<int> &chain) override;

    ParamCexHandler param_;
};

class IC3SmtParam : public ParamEngine<SmtConcreteIC3> {
public:
    using ParamEngine<SmtConcreteIC3>::ParamEngine;

protected:
    void setup(int prop_index) override;
    SmtCube model_cube(const SmtCube *successor) override;

private:
    TermSet prop_atoms_;
};

// Inside implicit predicate abstraction; the parameters must be Boolean and
// join the predicates from the start.
class IC3SmtAbsParam : public ParamEngine<IC3SmtAbs> {
public:
    using ParamEngine<IC3SmtAbs>::ParamEngine;

protected:
    void prepare_model(int prop_index) override;
};

} // namespace drev::ic3
