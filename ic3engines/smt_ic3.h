// IC3 over SMT terms (Boolean and linear-arithmetic atoms). A bad state is
// the values of the model's own state atoms (those of init, trans and the
// property) and Boolean state variables: a region of bad states, not one
// point. A predecessor is the preimage of its successor cube under the
// transition atoms of the model, or, when no projection is made, the
// concrete state of the model, written as bounds of its variables, with
// the values of the state atoms. Blocked cubes are generalized by
// interpolation when the solver can interpolate, and then by dropping
// literals (the bounds first, so that the lemmas speak of the model's
// atoms where they can).
#pragma once

#include <memory>

#include "ic3engines/smt_ic3_core.h"
#include "ic3engines/smt_itp_generalizer.h"
#include "ic3engines/smt_preimage.h"

namespace drev::ic3 {

class IC3Smt : public SmtIC3Base {
public:
    IC3Smt(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3Smt() override;

    Stats get_stats() override;

protected:
    void setup(int prop_index) override;
    const Term *transition() override { return sys_.trans(); }
    SmtCube model_cube(const SmtCube *successor) override;
    bool check_counterexample(const std::vector<int> &chain) override;
    bool drop_first(SmtLit l) const override { return bounds_.contains(lit_atom(l)); }
    void generalize_cube(SmtCube &c, int level) override;

private:
    // The literal of a bound or atom term (leading negations stripped);
    // false when the term is no atom.
    bool add_literal(SmtCube &c, const Term *t);
    bool atom_cube(SmtCube &c);

    std::vector<const Term *> atoms_;
    // The atoms of the transition formula over state variables alone, and
    // all the others.
    std::vector<const Term *> trans_state_atoms_, trans_other_atoms_;
    std::unique_ptr<SmtPreimage> preimage_;
    TermSet bounds_;
    std::unique_ptr<SmtItpCubeGeneralizer> itp_;
    unsigned num_generalizations_ = 0, num_preimages_ = 0;
    double generalization_time_ = 0, preimage_time_ = 0;
};

} // namespace drev::ic3
