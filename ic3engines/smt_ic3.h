// IC3 over SMT terms (Boolean and linear-arithmetic atoms). A bad state is
// an implicant of the negated property in the model, with the values of
// the initial states' atoms: a region of bad states, not one point. A predecessor is the preimage of its successor
// cube under an implicant of the transition formula in the model (the
// transition atoms the model's step needs), or, when no projection is
// made, the concrete state of the model, written as bounds of its
// variables, with the values of the state atoms. Blocked cubes are generalized by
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
    void add_transition_constraint(const Term *c) override;

private:
    // The literal of a bound or atom term (leading negations stripped);
    // false when the term is no atom.
    // The atom's literal at its value in the last model; false when it has none.
    bool add_model_literal(SmtCube &c, const Term *a);
    bool add_literal(SmtCube &c, const Term *t);
    bool atom_cube(SmtCube &c);
    // The truth value of a formula in the main solver's last model, read
    // from the values of its atoms: 1, 0, or -1 when an atom has none.
    int model_eval(const Term *f);
    int memo_at(const Term *t) const;
    // Literals over the atoms of f, all true in the last model, whose
    // conjunction implies f (its value there being `value`); false when
    // an atom the choice needs has no value.
    bool implicant(const Term *f, bool value, SmtCube &out);

    std::vector<const Term *> atoms_;
    // The atoms of the initial-state formula over state variables.
    std::vector<const Term *> init_atoms_;
    // The atoms of the transition formula over state variables alone, and
    // all the others.
    std::vector<const Term *> trans_state_atoms_, trans_other_atoms_;
    // The constraints added to every transition during the proof.
    std::vector<const Term *> trans_constraints_;
    HashMap<const Term *, int> eval_memo_; // model_eval's values for the last model
    std::unique_ptr<SmtPreimage> preimage_;
    TermSet bounds_;
    std::unique_ptr<SmtItpCubeGeneralizer> itp_;
    unsigned num_generalizations_ = 0, num_preimages_ = 0;
    double generalization_time_ = 0, preimage_time_ = 0;
};

} // namespace drev::ic3
