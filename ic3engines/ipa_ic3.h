// IC3 with implicit predicate abstraction: the search runs over the
// model's own current-state variables, but the main solver relates a state
// to its successor only through the predicates (see ipa_encoding.h), and
// cubes are valuations of the predicates. An abstract counterexample is
// checked on the concrete system; when it is spurious the refiner's new
// predicates join the transition relation and the search goes on with its
// frames, which stay valid for the finer abstraction.
#pragma once

#include <memory>

#include "ic3engines/ipa_refiner.h"
#include "ic3engines/smt_ic3_core.h"

namespace drev::ic3 {

class IC3SmtAbs : public SmtIC3Base {
public:
    IC3SmtAbs(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3SmtAbs() override;

    Stats get_stats() override;

protected:
    void prepare_model(int prop_index) override;
    void setup(int prop_index) override;
    void klive_extended(const Term *bound, const std::vector<const Term *> &atoms) override;
    void add_transition_constraint(const Term *c) override;
    const Term *transition() override;
    SmtCube model_cube(const SmtCube *successor) override;
    bool check_counterexample(const std::vector<int> &chain) override;

private:
    void load_predicates(const std::vector<const Term *> &preds, bool into_solver);
    void expose(const Term *p);
    void solvers_built() override;

    std::unique_ptr<SmtAbstractor> abs_;
    std::unique_ptr<SmtItpAbsRefiner> refiner_;
    std::vector<const Term *> preds_; // over state variables: the cube atoms
    TermSet pred_set_;
    const Term *abs_trans_ = nullptr;
    unsigned num_predicates_ = 0, num_refinements_ = 0;
    double refinement_time_ = 0;
};

} // namespace drev::ic3
