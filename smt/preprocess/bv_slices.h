// Equalities of bit-vector slices cut at the slices the formula uses. An
// equality whose side is a concatenation or an extraction is read as the
// run of pieces its sides are made of (slices of base terms, the terms
// that are neither), cut wherever a piece of either side ends and wherever
// the formula extracts at a bit of a piece's base, and becomes the
// conjunction of the equalities of the aligned pieces. Equalities of
// overlapping slices of one word (a[63:16] = concat(v[63:32], d) and
// a[47:0] = concat(d, v[31:0]) beside v[47:32] != v[31:16]) then speak of
// the same slices a[47:32], a[31:16], v[47:32], ... and the congruence
// closure sees the contradiction, which the bits left to the search, one
// choice of the disjunct and one case split per bit at a time.
//
// Each rewrite is an equivalence (two words are equal exactly when their
// aligned pieces are), so the formula keeps its models.
#pragma once

#include "smt/terms/term.h"

namespace drev {

class TermManager;
class TerminationTest;

// The formula with its equalities of slices cut (the formula itself when
// none is cut).
const Term *slice_bv_equalities(TermManager &tm, const Term *formula, TerminationTest *termination = nullptr);

} // namespace drev
