// Term manager: floating-point numerals built from floating-point values.
#include "smt/terms/term_manager.h"

namespace drev {

void TermManager::check_fp_bits(const Number &bits, uint64_t e, uint64_t m) const
{
    // The one NaN of a format has the sign set, the exponent all ones and
    // the significand 1; every other NaN pattern is refused.
    bool exponent_all_ones = true;
    for (uint64_t i = 0; i < e && exponent_all_ones; ++i) {
        exponent_all_ones = bits.test_bit(m + i);
    }
    if (!exponent_all_ones) {
        return;
    }
    bool significand_zero = true;
    for (uint64_t i = 0; i < m && significand_zero; ++i) {
        significand_zero = !bits.test_bit(i);
    }
    if (significand_zero) {
        return;
    }
    Number nan_bits = Number::pow2(e + m) + Number::pow2(e + m) - Number::pow2(m) + Number(1);
    if (bits != nan_bits) {
        throw error("invalid bit pattern for IEEEFloat: " + bits.to_str());
    }
}

} // namespace drev
