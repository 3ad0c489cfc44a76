// Concrete IC3 over SMT terms (Boolean and linear-arithmetic atoms) on the
// term-level core, which the parameter synthesis builds on. A bad state is
// an implicant of the negated property in the model, with the values of
// the initial states' atoms: a region of bad states, not one point. A
// predecessor is the preimage of its successor cube under an implicant of
// the transition formula in the model (the transition atoms the model's
// step needs), or, when no projection is made, the concrete state of the
// model, written as bounds of its variables, with the values of the state
// atoms. Blocked cubes are generalized by interpolation when the solver can
// interpolate, and then by dropping literals (the bounds first, so that the
// lemmas speak of the model's atoms where they can).
#pragma once

#include <memory>

#include "ic3engines/smt_ic3_core.h"
#include "ic3engines/smt_itp_generalizer.h"
#include "ic3engines/smt_preimage.h"
#include "ic3engines/smt_step_reader.h"

namespace drev::ic3 {

class SmtConcreteIC3 : public SmtIC3Base {
public:
    SmtConcreteIC3(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~SmtConcreteIC3() override;

    Stats get_stats() override;

protected:
    void setup(int prop_index) override;
    const Term *transition() override { return sys_.trans(); }
    SmtCube model_cube(const SmtCube *successor) override;
    bool check_counterexample(const std::vector<int> &chain) override;
    bool drop_first(SmtLit l) const override { return reader_.is_bound(lit_atom(l)); }
    void generalize_cube(SmtCube &c, int level) override;
    void add_transition_constraint(const Term *c) override;

private:
    SmtStepReader reader_{sys_};
    std::unique_ptr<SmtPreimage> preimage_;
    std::unique_ptr<SmtItpCubeGeneralizer> itp_;
    unsigned num_generalizations_ = 0, num_preimages_ = 0;
    double generalization_time_ = 0, preimage_time_ = 0;
};

} // namespace drev::ic3
