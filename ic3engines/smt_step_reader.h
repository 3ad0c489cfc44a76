// Cubes read off a model of a query through the transition formula: a bad
// state as an implicant of the negated property (with the values of the
// initial states' atoms), a predecessor as the preimage of its successor
// cube under an implicant of the transition formula, or, when neither is
// made, the concrete state of the model as bounds of its variables with the
// values of the state atoms. Both IC3 cores over SMT models read their
// cubes so; each gives the model through SmtModelAccess.
#pragma once

#include <vector>

#include "ic3engines/smt_preimage.h"
#include "ic3engines/smt_support.h"

namespace drev::ic3 {

class SmtStepReader {
public:
    explicit SmtStepReader(SmtSystem &sys) : sys_(sys) {}

    // Takes the atoms of the model's formulas and of the property `prop`.
    void setup(const Term *prop);
    // A constraint added to every transition during the proof.
    void add_transition_constraint(const Term *c) { trans_constraints_.push_back(c); }
    // The cube of the model's current state for a predecessor of
    // `successor` (null for a bad state of `prop`); `lift` is whether the
    // step may be lifted to an implicant of the transition formula.
    SmtCube model_cube(SmtModelAccess &model, const Term *trans, const Term *prop, const SmtCube *successor,
                       bool lift, SmtPreimage &preimage, double &preimage_time, unsigned &num_preimages);
    // The bounds of a concrete state's variables are tried first when a
    // cube is generalized.
    bool is_bound(const Term *atom) const { return bounds_.contains(atom); }

private:
    bool add_model_literal(SmtCube &c, const Term *a);
    bool add_literal(SmtCube &c, const Term *t);
    bool atom_cube(const Term *prop, SmtCube &c);
    // The truth value of a formula in the model, read from the values of
    // its atoms: 1, 0, or -1 when an atom has none.
    int model_eval(const Term *f);
    int memo_at(const Term *t) const;
    // Literals over the atoms of f, all true in the model, whose
    // conjunction implies f (its value there being `value`); false when an
    // atom the choice needs has no value.
    bool implicant(const Term *f, bool value, SmtCube &out);

    SmtSystem &sys_;
    SmtModelAccess *model_ = nullptr;
    std::vector<const Term *> atoms_;
    // The atoms of the initial-state formula over state variables.
    std::vector<const Term *> init_atoms_;
    // The atoms of the transition formula over state variables alone, and
    // all the others.
    std::vector<const Term *> trans_state_atoms_, trans_other_atoms_;
    std::vector<const Term *> trans_constraints_;
    HashMap<const Term *, int> eval_memo_; // model_eval's values for the current model
    TermSet bounds_;
};

} // namespace drev::ic3
