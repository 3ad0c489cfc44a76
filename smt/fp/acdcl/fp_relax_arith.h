// Bound arithmetic for relaxing the premises of an explanation: midpoints
// between a current bound and a weaker target, one computed with the
// values' own arithmetic and one counted in representable values, and the
// position of a value in the domain's total order as an integer.
#pragma once

#include <gmpxx.h>

#include "smt/fp/acdcl/fp_interval.h"

namespace drev::fp {

// Position in the total order: +0 is 0, the positive patterns count up,
// -0 is -1 and the negative ones count down; NaN lies one below -infinity.
mpz_class order_key(const IEEEFloat &v);
IEEEFloat from_order_key(const mpz_class &k, uint64_t e, uint64_t m);

// Half-way between a and b by subtraction and halving in a's format
// (rounded toward -infinity, the ends clipped to the finite range); counted
// in representable values when either is NaN.
IEEEFloat relax_midpoint(IEEEFloat a, IEEEFloat b);
// a the current value, b the target: when b lies above a, at least one
// value from a toward b; when below, between b (included) and a. +0 for two
// zeros of opposite signs.
IEEEFloat bits_midpoint(const IEEEFloat &a, const IEEEFloat &b);
// x := x / n, exactly (n not 0).
void divide_by_integer(Number &x, long n);

} // namespace drev::fp
