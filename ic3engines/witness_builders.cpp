/*
 * Rewrites a witness in place so that it no longer mentions variables an encoding added.
 * prop.status selects the reading: 1 makes the elements clauses of an invariant, and the builders
 * then treat marker literals by sign; otherwise they are states of a trace, where both signs are
 * simply dropped.
 */
#include "ic3engines/witness_builders.h"

#include <algorithm>

namespace drev::ic3 {

namespace {

// Compares variables only, ignoring negation.
bool same_node(AigLiteral a, AigLiteral b)
{
    return aig_positive(a) == aig_positive(b);
}

void drop_variable(AigLiteral var, CubeVector &witness)
{
    for (Cube &e : witness) e.erase(std::remove_if(e.begin(), e.end(), [&](AigLiteral l) { return same_node(l, var); }), e.end());
}

} // namespace

void InitialResetWitnessBuilder::build(ModelManager &model, Property &prop, CubeVector &witness)
{
    bool holds = prop.status == 1;
    bool remove = false;
    if (!holds && !witness.empty()) {
        witness.front().clear();
        remove = true;
    }
    for (Cube &e : witness) {
        Cube kept;
        bool emptied = false, had_marker = false;
        for (AigLiteral l : e) {
            if (!same_node(l, marker_)) {
                kept.push_back(l);
                continue;
            }
            had_marker = true;
            // With marker m, {m, a} becomes {a}, {not m, b} is dropped whole, and {m} becomes
            // {false}.
            if (holds && l != marker_) {
                emptied = true;
                break;
            }
        }
        if (emptied) {
            kept.clear();
            remove = true;
        } else if (holds && had_marker && kept.empty()) {
            // The clause was the marker's literal alone: no state but the
            // reset state is reachable, and the invariant is false (an
            // empty clause, which must not go with the satisfied ones).
            kept.push_back(model.aig().false_literal());
        }
        e = std::move(kept);
    }
    if (remove) {
        witness.erase(std::remove_if(witness.begin(), witness.end(), [](const Cube &e) { return e.empty(); }),
                      witness.end());
    }
}

void FunctionalWitnessBuilder::build(ModelManager &model, Property &prop, CubeVector &witness)
{
    InitialResetWitnessBuilder::build(model, prop, witness);
    // Runs after the base builder has erased empty elements, so a state emptied here keeps its
    // place in the trace.
    if (prop.status == 0) drop_variable(extra_, witness);
}

void SimplePropertyWitnessBuilder::build(ModelManager &, Property &prop, CubeVector &witness)
{
    if (prop.status != 1) {
        drop_variable(marker_, witness);
        return;
    }
    for (Cube &e : witness) {
        for (AigLiteral &l : e) {
            // The sign carries over: with marker P and tracked literal not q, the clause {not P,
            // a} becomes {q, a}.
            if (same_node(l, marker_)) l = l == marker_ ? tracked_ : aig_not(tracked_);
        }
    }
}

} // namespace drev::ic3
