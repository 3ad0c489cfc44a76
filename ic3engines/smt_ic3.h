// IC3 over SMT terms (Boolean and linear-arithmetic atoms). A predecessor
// is the concrete state of a model, written as bounds of its variables,
// together with the values of the model's own state atoms (those of init,
// trans and the property); blocked cubes are generalized by interpolation
// when the solver can interpolate, and then by dropping literals (the
// bounds first, so that the lemmas speak of the model's atoms where they
// can).
#pragma once

#include <memory>

#include "ic3engines/smt_ic3_core.h"
#include "ic3engines/smt_itp_generalizer.h"

namespace drev::ic3 {

class IC3Smt : public SmtIC3Base {
public:
    IC3Smt(Logger &logger, SmtModelManager &model, OptionsManager &options);
    ~IC3Smt() override;

    Stats get_stats() override;
    const char *name() const override { return "IC3Smt"; }

protected:
    void setup(int prop_index) override;
    const Term *transition() override { return model_.trans(); }
    SmtCube model_cube() override;
    bool check_counterexample(const std::vector<int> &chain) override;
    bool drop_first(SmtLit l) const override { return bounds_.contains(lit_atom(l)); }
    void generalize_cube(SmtCube &c, int level) override;

private:
    // The literal of a bound or atom term (leading negations stripped);
    // false when the term is no atom.
    bool add_literal(SmtCube &c, const Term *t);

    std::vector<const Term *> atoms_;
    TermSet bounds_;
    std::unique_ptr<SmtItpCubeGeneralizer> itp_;
    unsigned num_generalizations_ = 0, num_preimages_ = 0;
    double generalization_time_ = 0, preimage_time_ = 0;
};

} // namespace drev::ic3
