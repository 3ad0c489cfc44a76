// Two-level forms of small cones. A literal whose cone reads few inputs is a
// function that a truth table holds whole; its irredundant sum of products
// (Minato-Morreale), or the product of sums of its complement's, may need
// far fewer AND nodes than the cone. Interpolants combined along a proof
// repeat the same few atoms in deep nestings that structural hashing keeps
// apart (a case split of two atoms resolved again and again).
#pragma once

#include <cstdint>

#include "smt/aig/aig_manager.h"

namespace drev {

// The literal's two-level form when that takes fewer AND nodes than its
// cone, else the literal itself. Cones over more than max_inputs inputs
// (at most 14) or of more than max_nodes AND nodes are left as they are.
AigLiteral aig_two_level_form(AigManager &m, AigLiteral root, int max_inputs = 12,
                              std::uint64_t max_nodes = 200000);

} // namespace drev
