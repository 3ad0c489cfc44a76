// Values that cross the interfaces of the IC3 engines: the three-valued
// truth byte, cubes of model literals and the statistics list.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "smt/aig/aig_manager.h"

namespace drev::ic3 {

// 0 true, 1 false, 2 undefined; any value with bit 1 set reads as undefined.
using lbool = std::uint8_t;
inline constexpr lbool lb_true = 0;
inline constexpr lbool lb_false = 1;
inline constexpr lbool lb_undef = 2;
inline bool lb_is_undef(lbool v) { return (v & 2) != 0; }
inline bool lb_is_true(lbool v) { return v == lb_true; }
inline bool lb_is_false(lbool v) { return v == lb_false; }

// A conjunction of model literals (AIG literals of the model manager). An
// invariant is a CubeVector read as a conjunction of clauses (each element
// the disjunction of its literals); a counterexample one cube per step.
using Cube = std::vector<AigLiteral>;
using CubeVector = std::vector<Cube>;

// Literals of a cube are kept in increasing node number, the complement
// flag ignored; a cube never holds both literals of one node.
inline bool cube_lit_less(AigLiteral a, AigLiteral b) { return aig_node(a)->id < aig_node(b)->id; }

using Stats = std::vector<std::pair<std::string, std::string>>;

// A counter in decimal, a timer (CPU seconds) with 3 decimals.
void add_stat(Stats &s, const char *name, unsigned value);
void add_stat(Stats &s, const char *name, double seconds);

} // namespace drev::ic3
