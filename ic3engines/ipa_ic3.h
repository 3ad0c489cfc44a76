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
    int known_path(int idx) override;

private:
    void load_predicates(const std::vector<const Term *> &preds, bool into_solver);
    void expose(const Term *p);
    void solvers_built() override;
    bool concrete_step(ConcreteState &cur, ConcreteState &succ) override;
    bool step_valuations(SmtCube &cur, SmtCube &succ) override;

    // A concrete path from an initial state, kept across refinements: the
    // states along which the last spurious abstract counterexample could
    // be followed. Along long counterexamples each frame needs one more
    // predicate, and each walk down from the bad states would otherwise
    // repeat the earlier walk's steps one query each (before meeting the
    // same spurious step one frame higher).
    struct PathState {
        ConcreteState state;
        SmtCube cube; // the valuation of preds_[0 .. cube_preds)
        size_t cube_preds = 0;
    };
    // The state's valuation of every predicate; null when one has no value.
    const SmtCube *state_cube(PathState &s);
    // Follows the trace (the cubes of an abstract counterexample) with
    // concrete steps from the kept path's first `known` states on, as far
    // as it goes; the path becomes those states.
    void extend_path(const std::vector<SmtCube> &trace, size_t known);
    bool read_state(bool next, PathState &out);
    void sync_path();
    // Whether the kept path is of the model as it is now.
    bool path_current() const;

    std::vector<PathState> path_;
    std::unique_ptr<SmtQuery> path_solver_;
    const Term *path_trans_act_ = nullptr, *path_init_act_ = nullptr;
    const Term *path_init_ = nullptr, *path_trans_ = nullptr;
    uint64_t path_permanent_ = 0;
    // The level-0 obligation that known_path made last, and how many of
    // the path's states its chain holds.
    int path_root_ = -1;
    size_t path_root_len_ = 0;

    std::unique_ptr<SmtAbstractor> abs_;
    std::unique_ptr<SmtItpAbsRefiner> refiner_;
    std::vector<const Term *> preds_; // over state variables: the cube atoms
    TermSet pred_set_;
    const Term *abs_trans_ = nullptr;
    unsigned num_predicates_ = 0, num_refinements_ = 0;
    double refinement_time_ = 0;
};

} // namespace drev::ic3
