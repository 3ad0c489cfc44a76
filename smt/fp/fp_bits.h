// Small numeric helpers of the floating-point circuits.
#pragma once

#include <cstdint>

#include "smt/utils/number.h"

namespace drev::fp {

// The number of binary digits of v (0 for 0).
inline uint64_t bit_length(uint64_t v)
{
    uint64_t n = 0;
    for (; v; v >>= 1) ++n;
    return n;
}

// The exponent bias of exponent width e.
inline int64_t exponent_bias(uint64_t e) { return (int64_t(1) << (e - 1)) - 1; }

// 2^k - 1.
inline Number low_ones(uint64_t k)
{
    Number p;
    Number::shift_left(Number(1), k, p);
    p -= Number(1);
    return p;
}

// The one NaN pattern of FP(e, m): sign set, exponent all ones, significand 1.
inline Number nan_pattern(uint64_t e, uint64_t m)
{
    Number p;
    Number::shift_left(low_ones(e + 1), m, p);
    p += Number(1);
    return p;
}

} // namespace drev::fp
