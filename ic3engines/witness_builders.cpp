#include "ic3engines/witness_builders.h"

#include <algorithm>

namespace drev::ic3 {

namespace {

// The variable a literal (v, NOT v, or an atom with v as its first
// argument) is about, with its sign.
bool literal_of(const TermManager *tm, const Term *l, const Term *var, bool &negated)
{
    negated = false;
    if (l->get_symbol() == tm->get_not_symbol()) {
        negated = true;
        l = l->get_arg(0);
    }
    return l == var;
}

// The marker as a variable and a sign.
const Term *strip(const TermManager *tm, const Term *marker, bool &negated)
{
    negated = false;
    if (marker->get_symbol() == tm->get_not_symbol()) {
        negated = true;
        return marker->get_arg(0);
    }
    return marker;
}

void drop_variable(const TermManager *tm, const Term *var, CubeVector &witness)
{
    for (Cube &e : witness) {
        bool neg;
        e.erase(std::remove_if(e.begin(), e.end(), [&](const Term *l) { return literal_of(tm, l, var, neg); }),
                e.end());
    }
}

} // namespace

void InitialResetWitnessBuilder::build(const SmtModelManager &m, bool holds, CubeVector &witness)
{
    const TermManager *tm = m.term_manager();
    bool marker_neg;
    const Term *var = strip(tm, marker_, marker_neg);
    bool remove = false;
    if (!holds && !witness.empty()) {
        witness.front().clear();
        remove = true;
    }
    for (Cube &e : witness) {
        Cube kept;
        bool emptied = false;
        for (const Term *l : e) {
            bool neg;
            if (!literal_of(tm, l, var, neg)) {
                kept.push_back(l);
                continue;
            }
            if (holds && neg != marker_neg) {
                emptied = true;
                break;
            }
        }
        if (emptied) {
            kept.clear();
            remove = true;
        }
        e = std::move(kept);
    }
    if (remove) {
        witness.erase(std::remove_if(witness.begin(), witness.end(), [](const Cube &e) { return e.empty(); }),
                      witness.end());
    }
}

void FunctionalWitnessBuilder::build(const SmtModelManager &m, bool holds, CubeVector &witness)
{
    InitialResetWitnessBuilder::build(m, holds, witness);
    if (!holds) drop_variable(m.term_manager(), extra_, witness);
}

void SimplePropertyWitnessBuilder::build(const SmtModelManager &m, bool, CubeVector &witness)
{
    drop_variable(m.term_manager(), marker_, witness);
}

void apply_witness_builders(const SmtModelManager &m, bool holds, CubeVector &witness)
{
    for (auto it = m.witness_builders.rbegin(); it != m.witness_builders.rend(); ++it) (*it)->build(m, holds, witness);
}

} // namespace drev::ic3
