// Builders that undo an encoding on a witness: an invariant (each element a
// clause) or a counterexample trace (each element a state), over the model's
// literals. The model runs them, the one added last first, so that the
// encodings are undone in the reverse order of their application. The
// literals of a variable are those on the node of the variable's literal.
#pragma once

#include "ic3engines/model_manager.h"

namespace drev::ic3 {

// Drops the reset state of a trace and every literal of the marker's
// variable; in an invariant drops the clauses holding the marker's opposite
// literal (true once the marker's literal is false) and the marker's
// literal from the others (a clause of that literal alone becomes false).
class InitialResetWitnessBuilder : public PropertyWitnessBuilder {
public:
    explicit InitialResetWitnessBuilder(AigLiteral marker) : marker_(marker) {}
    void build(ModelManager &model, Property &prop, CubeVector &witness) override;

protected:
    AigLiteral marker_;
};

// The reset builder with NOT V as its marker, then, in a trace, every
// literal of the reset variable dropped (emptied states stay).
class FunctionalWitnessBuilder : public InitialResetWitnessBuilder {
public:
    FunctionalWitnessBuilder(AigLiteral marker, AigLiteral extra) : InitialResetWitnessBuilder(marker), extra_(extra) {}
    void build(ModelManager &model, Property &prop, CubeVector &witness) override;

private:
    AigLiteral extra_;
};

// A trace loses every literal of the property variable (emptied states
// stay). In an invariant the variable stands for the property it tracks:
// every reachable state has P <-> p, so the clauses with p in place of P
// are an invariant of the model before the encoding (dropping P instead
// would lose what the clauses say through it).
class SimplePropertyWitnessBuilder : public PropertyWitnessBuilder {
public:
    SimplePropertyWitnessBuilder(AigLiteral marker, AigLiteral tracked) : marker_(marker), tracked_(tracked) {}
    void build(ModelManager &model, Property &prop, CubeVector &witness) override;

private:
    AigLiteral marker_;
    AigLiteral tracked_;
};

} // namespace drev::ic3
