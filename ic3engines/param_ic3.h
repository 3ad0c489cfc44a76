// Parameter synthesis by IC3: the property is proved while every
// counterexample found on the way excludes its bad parameter region (from
// the initial states and every frame) instead of ending the search. The
// proof's witness is the region left, one step holding one formula over the
// parameters; a counterexample stands only when no initial state survives
// the constraints or its bad region covers every parameter value.
//
// Over the SMT model the engine is the shared IC3 core with the SMT
// engine's modules (smt_ic3.h), four of them changed: the counterexample
// handler blocks regions, the bad cubes leave the bounds of the concrete
// state out, the interpolating generalization knows the region, and with
// monotonic parameters the solver decides the parameters first. Inside
// implicit predicate abstraction the parameters must be Boolean.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ic3engines/ipa_ic3.h"
#include "ic3engines/param_region.h"
#include "ic3engines/smt_ic3.h"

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
    // The same for the chain of the queue's first obligation, whose cubes
    // are `trace`: on a blocked region the first obligation leaves the
    // queue, or with "param_blk_preg_qflush" every obligation.
    bool handle_chain(IC3CoreState &core, const std::vector<SmtCube> &trace, std::vector<ProofObligation *> &queue,
                      const AddConstraint &add);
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

// With "param_monotonic" the main solver decides the parameters first and
// tries them true first: the counterexamples found then set few parameters
// false, and their regions are large.
class IC3SmtParamInitializer : public IC3SmtInitializer {
public:
    using IC3SmtInitializer::IC3SmtInitializer;
    // Refuses a liveness property.
    void set_core(IC3CoreState *core) override;
    void initialize() override;
};

// The cube of a bad state bounds every variable at its value, parameters
// included, and through the preimages so would every cube of the chain:
// each counterexample would exclude one parameter value only (and never
// converge over the reals). The values of the atoms alone still describe
// bad states only (the property's atoms decide the property), so the
// bounds go, except where a bound is itself an atom of the property.
class IC3SmtParamModelGeneralizer : public IC3SmtModelGeneralizer {
public:
    IC3SmtParamModelGeneralizer(OptionsManager &options, IC3SmtShared &shared)
        : IC3SmtModelGeneralizer(options, shared), sh_(shared)
    {
    }
    void generalize_model(int level, Cube &state, Cube &inputs, const Cube *successor, Cube &out) override;

private:
    IC3SmtShared &sh_;
    const Term *prop_ = nullptr; // whose atoms prop_atoms_ holds
    TermSet prop_atoms_;
};

class IC3SmtParamCubeGeneralizer : public IC3SmtCubeGeneralizer {
public:
    using IC3SmtCubeGeneralizer::IC3SmtCubeGeneralizer;
    // The interpolants then hold under the region: every state the frames
    // speak of lies in it.
    void add_region_constraint(const Term *c);
};

// A counterexample's path is made concrete first (as by the SMT engine's
// handler: a chain without one is an error of the engine); then its bad
// region is blocked in the main solver and the search goes on, unless the
// region covers every value or no initial state is left.
class IC3SmtParamCexHandler : public IC3SmtCexHandler {
public:
    IC3SmtParamCexHandler(IC3SolverFactory *factory, IC3SmtShared &shared, IC3SmtParamCubeGeneralizer &generalizer)
        : IC3SmtCexHandler(factory, shared), sh_(shared), generalizer_(generalizer)
    {
    }
    // Starts a new region.
    void set_core(IC3CoreState *core) override;
    // On a blocked region the first obligation leaves the queue, or with
    // "param_blk_preg_qflush" every obligation.
    bool check_counterexample(std::vector<ProofObligation *> &queue) override;
    ParamCexHandler &param() { return param_; }

private:
    bool add_region(const Term *c);

    IC3SmtShared &sh_;
    IC3SmtParamCubeGeneralizer &generalizer_;
    ParamCexHandler param_;
};

// Ends the core's progress lines with " [regions/traces]", the blocks of
// the engine's lifetime.
class IC3SmtParamProgressPrinter : public IC3ProgressPrinter {
public:
    explicit IC3SmtParamProgressPrinter(const ParamCexHandler &param) : param_(param) {}
    void print(Logger &log) override;

private:
    const ParamCexHandler &param_;
};

class IC3SmtParam : public CoreProver {
public:
    IC3SmtParam(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3SmtParam() override;

    bool get_witness(CubeVector &out) override { return cex_handler_.param().witness(shared_.model, out); }
    Stats get_stats() override;

private:
    IC3SmtShared shared_;
    IC3SmtParamInitializer initializer_;
    IC3SmtModelExtractor extractor_;
    IC3SmtParamModelGeneralizer model_generalizer_;
    IC3SmtParamCubeGeneralizer cube_generalizer_;
    IC3SmtParamCexHandler cex_handler_;
    IC3SmtCubeBlocker cube_blocker_;
    IC3SmtParamProgressPrinter progress_printer_;
};

// Inside implicit predicate abstraction the parameters must be Boolean and
// join the model's predicates from the start; liveness is refused.
class IC3SmtAbsParamInitializer : public IC3SmtAbsInitializer {
public:
    using IC3SmtAbsInitializer::IC3SmtAbsInitializer;
    void set_core(IC3CoreState *core) override;
};

// A real counterexample of the abstraction's own check goes to the
// parameter part; a spurious one refines the abstraction, after which the
// search goes on.
class IC3SmtAbsParamCexHandler : public IC3SmtAbsCexHandler {
public:
    using IC3SmtAbsCexHandler::IC3SmtAbsCexHandler;
    // Starts a new region.
    void set_core(IC3CoreState *core) override;
    bool check_counterexample(std::vector<ProofObligation *> &queue) override;
    ParamCexHandler &param() { return param_; }

private:
    ParamCexHandler param_;
};

class IC3SmtAbsParam : public CoreProver {
public:
    IC3SmtAbsParam(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3SmtAbsParam() override;

    bool get_witness(CubeVector &out) override { return cex_handler_.param().witness(shared_.model, out); }
    Stats get_stats() override;

private:
    IC3SmtShared shared_;
    IC3SmtAbsParamInitializer initializer_;
    IC3SmtAbsModelExtractor extractor_;
    IC3SmtAbsModelGeneralizer model_generalizer_;
    IC3SmtAbsParamCexHandler cex_handler_;
    IC3SmtCubeBlocker cube_blocker_;
    IC3SmtAbsKLiveHandler klive_handler_;
    IC3SmtAbsObligations obligations_;
    IC3SmtParamProgressPrinter progress_printer_;
};

} // namespace drev::ic3
