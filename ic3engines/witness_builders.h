// Builders that undo an encoding on a witness: an invariant (each element a
// clause) or a counterexample trace (each element a state). They run in the
// reverse order of the encodings that added them.
#pragma once

#include "ic3engines/model_manager.h"
#include "ic3engines/prover.h"

namespace drev::ic3 {

class PropertyWitnessBuilder {
public:
    virtual ~PropertyWitnessBuilder() {}
    // holds: the witness is an invariant, else a trace.
    virtual void build(const SmtModelManager &m, bool holds, CubeVector &witness) = 0;
};

// Drops the reset state of a trace and every literal of the marker; in an
// invariant drops the clauses holding the marker's opposite literal (true
// once the marker's literal is false) and the marker's literal from the
// others.
class InitialResetWitnessBuilder : public PropertyWitnessBuilder {
public:
    explicit InitialResetWitnessBuilder(const Term *marker) : marker_(marker) {}
    void build(const SmtModelManager &m, bool holds, CubeVector &witness) override;

protected:
    const Term *marker_;
};

// The reset builder with NOT V as its marker, then, in a trace, every
// literal of the reset variable dropped.
class FunctionalWitnessBuilder : public InitialResetWitnessBuilder {
public:
    FunctionalWitnessBuilder(const Term *marker, const Term *extra) : InitialResetWitnessBuilder(marker), extra_(extra) {}
    void build(const SmtModelManager &m, bool holds, CubeVector &witness) override;

private:
    const Term *extra_;
};

// Drops every literal of the property variable; emptied elements stay.
class SimplePropertyWitnessBuilder : public PropertyWitnessBuilder {
public:
    explicit SimplePropertyWitnessBuilder(const Term *marker) : marker_(marker) {}
    void build(const SmtModelManager &m, bool holds, CubeVector &witness) override;

private:
    const Term *marker_;
};

// Runs the model's builders on a witness, the last added first.
void apply_witness_builders(const SmtModelManager &m, bool holds, CubeVector &witness);

} // namespace drev::ic3
