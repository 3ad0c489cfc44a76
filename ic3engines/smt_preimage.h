// The predecessors of a cube under the transition formula, as a cube over
// the state variables: the conjunction G of the model's state atoms, every
// other atom of the transition formula at its value in a model of the
// predecessor query, and the next-state copy of the successor cube implies
// the transition formula (all its atoms are fixed), so the projection of G
// onto the state variables holds only states with a successor in the cube;
// it holds the state of the model. The projection is by Fourier-Motzkin or
// by model-guided virtual substitution, and by the latter where
// Fourier-Motzkin is cut off; without elimination (or when neither
// projects) the answer is the concrete state of the model.
#pragma once

#include <memory>
#include <vector>

#include "ic3engines/options_manager.h"
#include "ic3engines/smt_support.h"
#include "smt/utils/logger.h"

namespace drev::ic3 {

class SmtPreimage {
public:
    SmtPreimage(SmtSystem &sys, OptionsManager &options, Logger &logger);

    // state: literals over state variables, inputs: every other atom of the
    // transition formula, both at their values in `model`; successor: a
    // cube over state variables. False when no projection was made.
    bool compute(const SmtCube &state, const SmtCube &inputs, const SmtCube &successor, SmtModelAccess &model,
                 SmtCube &out);
    // The conjuncts of a formula as literals; false when it is no
    // conjunction of literals.
    bool formula_to_cube(const Term *f, SmtCube &out) const;

private:
    // The values of the state, input and next-state variables in a model.
    TermMap values_at(SmtModelAccess &model) const;
    // The model-guided projection of g (the conjunction of the literals).
    bool model_projection(const Term *g, SmtModelAccess &model, SmtCube &out);

    SmtSystem &sys_;
    OptionsManager &options_;
    Logger &logger_;
    std::vector<const Term *> elim_vars_;
};

} // namespace drev::ic3
