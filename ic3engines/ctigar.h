// CTIGAR: IC3 over the concrete transition relation whose cubes are
// valuations of a set of predicates (atoms over the state variables). A
// predecessor found for a cube is a concrete state; its abstraction is the
// value of every predicate that the state (lifted to the variables that
// matter) fixes. Two kinds of abstraction failure are met where they arise:
//   - lifting: the abstract cube holds states that do not reach the
//     successor; the unlifted abstract cube is kept and the concrete
//     (lifted) cube goes with the new obligation;
//   - consecution: an obligation's abstract cube has a predecessor although
//     its concrete cube is inductive relative to the frame; after
//     "refine_caf_threshold" such failures along a chain of obligations the
//     atoms of an interpolant of the concrete query become predicates and
//     the obligation's cube, abstracted anew, is tried again.
// The frames hold lemmas over the concrete system, so they stay valid when
// predicates are added. An abstract counterexample that no concrete path
// follows is refined by interpolants along the unrolled chain; when that
// yields no new predicate the engine stops with a refinement failure
// instead of reporting a violation it cannot show.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "ic3engines/smt_ic3_core.h"

namespace drev::ic3 {

class CTIGAR : public SmtIC3Base {
public:
    CTIGAR(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~CTIGAR() override;

    Stats get_stats() override;

protected:
    void prepare_model(int prop_index) override;
    void setup(int prop_index) override;
    const Term *transition() override { return sys_.trans(); }
    SmtCube model_cube(const SmtCube *successor) override;
    // model_cube without the record it keeps for the next obligation.
    SmtCube ctg_cube(const SmtCube &successor) override;
    bool check_counterexample(const std::vector<int> &chain) override;
    bool retry_obligation(int idx, int level) override;

private:
    struct Concrete {
        TermCube cube; // literals of state-variable values; empty for none
        int count = 0; // consecution abstraction failures along the chain
        bool refined = false;
    };

    // The literals of the values of `vars` in the main solver's model.
    TermCube model_values(const std::vector<const Term *> &vars);
    // The values of the predicates that the literals fix.
    SmtCube abstract_cube(const TermCube &concrete, bool in_main);
    // Adds the current-state atoms of the terms (atoms over next-state
    // variables moved to the current state); the number that were new.
    unsigned add_predicates(const std::vector<const Term *> &terms);
    // Is the concrete cube inductive relative to the frame below the level?
    // When it is, the atoms of an interpolant become predicates (when
    // `refine` is set), less the cuts of a real term at its value in the
    // cube at numbers the system does not hold; `added` then tells how many
    // were new.
    bool concrete_inductive(const TermCube &c, int level, bool refine, unsigned &added);
    void reset_lifting();

    std::vector<const Term *> preds_;
    TermSet pred_set_;
    std::map<int, Concrete> concrete_; // by obligation index
    std::map<int, TermCube> lifted_;   // the lifted state of every obligation
    int pending_count_ = 0;
    std::unique_ptr<SmtQuery> lift_, lift_bad_;
    unsigned lift_uses_ = 0;
    unsigned num_refinements_ = 0, num_lifting_failures_ = 0, num_lifting_successes_ = 0,
             num_consecution_failures_ = 0;
    double refinement_time_ = 0;
};

} // namespace drev::ic3
