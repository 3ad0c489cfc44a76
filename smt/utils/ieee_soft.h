// Software IEEE 754 binary32 and binary64 arithmetic on raw bit patterns,
// independent of the host's floating-point unit. Results are correctly
// rounded in the mode given with each call; exceptions are ORed into one
// process-wide flag byte; tininess is detected after rounding.
#pragma once

#include <cstdint>

namespace drev {

// Rounding-mode argument: 0 to nearest (ties to even), 1 toward minus
// infinity, 2 toward plus infinity, 3 toward zero.
using ieee_rounding_code = std::int8_t;

enum : std::uint8_t {
    ieee_flag_invalid = 1,
    ieee_flag_divbyzero = 4,
    ieee_flag_overflow = 8,
    ieee_flag_underflow = 16,
    ieee_flag_inexact = 32,
};

extern std::uint8_t ieee_exception_flags;
void ieee_raise_flags(std::uint8_t flags);

#define DREV_IEEE_DECLARE(P, U)                                                                                     \
    U P##_add(U a, U b, ieee_rounding_code rm);                                                                     \
    U P##_sub(U a, U b, ieee_rounding_code rm);                                                                     \
    U P##_mul(U a, U b, ieee_rounding_code rm);                                                                     \
    U P##_div(U a, U b, ieee_rounding_code rm);                                                                     \
    U P##_rem(U a, U b, ieee_rounding_code rm);                                                                     \
    U P##_sqrt(U a, ieee_rounding_code rm);                                                                         \
    U P##_round_to_integral(U a, ieee_rounding_code rm);                                                            \
    bool P##_equal(U a, U b);                                                                                       \
    bool P##_equal_signaling(U a, U b);                                                                             \
    bool P##_less_equal(U a, U b);                                                                                  \
    bool P##_less(U a, U b);                                                                                        \
    bool P##_less_equal_quiet(U a, U b);                                                                            \
    bool P##_less_quiet(U a, U b);                                                                                  \
    bool P##_is_nan(U a);                                                                                           \
    bool P##_is_signaling_nan(U a);                                                                                 \
    bool P##_is_infinity(U a);                                                                                      \
    bool P##_is_zero(U a);                                                                                          \
    bool P##_is_subnormal(U a);                                                                                     \
    bool P##_sign(U a);                                                                                             \
    U P##_negate(U a);                                                                                              \
    U P##_with_sign(U a, bool s);                                                                                   \
    U P##_default_nan();                                                                                            \
    U P##_infinity();                                                                                               \
    U P##_propagate_nan(U a, U b);                                                                                  \
    /* sig carries the hidden bit just below the top bit and the rounding bits */                                   \
    /* below the format's last bit; exp is one less than the biased exponent.  */                                   \
    U P##_round_and_pack(bool sign, int exp, U sig, ieee_rounding_code rm);

DREV_IEEE_DECLARE(ieee32, std::uint32_t)
DREV_IEEE_DECLARE(ieee64, std::uint64_t)

#undef DREV_IEEE_DECLARE

std::uint64_t ieee32_to_ieee64(std::uint32_t a);
std::uint32_t ieee64_to_ieee32(std::uint64_t a, ieee_rounding_code rm);

} // namespace drev
