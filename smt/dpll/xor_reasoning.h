// Parity constraints hidden in a clause set, and what Gaussian elimination
// over them gives.
//
// The clauses over k variables that exclude every assignment of one parity
// (2^(k-1) of them, each with an odd or each with an even number of negated
// literals) say together x1 ^ ... ^ xk = c. A chain of such definitions is
// what resolution handles worst: two chains over the same inputs that claim
// different parities take a CDCL search an exponential number of conflicts
// in the chains' length, while the sum of their constraints is 0 = 1 at once.
// The constraints found are implied by the clauses, so every sum of them is
// too: a sum 0 = 1 refutes the clauses, and a sum over one or two variables
// is a unit or an equivalence the search may take as clauses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace drev {
namespace dpll {

struct XorFindings {
    size_t constraints = 0; // parity constraints read off the clauses
    bool refuted = false;   // their sum gives 0 = 1: the clauses are unsatisfiable
    // units and two-variable equivalences of the reduced system that are not
    // constraints of the input themselves, as clauses of DIMACS literals
    std::vector<std::vector<int>> implied;
};

// Reads the parity constraints of up to kMaxXorLength variables off
// `clauses` (DIMACS literals over variables 1..num_vars) and eliminates them,
// each group of constraints linked by shared variables on its own; a group
// whose elimination would take more than what is left of `budget` word
// operations is left out (the findings are then only weaker).
constexpr int kMaxXorLength = 5;
XorFindings reason_about_xors(const std::vector<std::vector<int>> &clauses, int num_vars, uint64_t budget);

} // namespace dpll
} // namespace drev
