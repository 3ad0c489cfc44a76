// Parameters of the parameter-synthesis provers: latches whose next-state
// function is the latch itself, listed by variable id in an option.
#pragma once

#include <string>
#include <unordered_set>

#include "ostrel/model.h"
#include "ostrel/prover.h"

namespace ostrel {

// Reads whitespace-separated ids until the first token that is no number;
// throws Prover::error for an id that is no latch or no frozen latch.
// Answers the parameters sorted by node id, each once.
Cube read_parameters(Model &model, const std::string &list, std::unordered_set<AigEdge> *set);

// The conjunction of the clauses (each the disjunction of its literals).
AigEdge clauses_edge(AigManager &m, const std::vector<Cube> &clauses);

}  // namespace ostrel
