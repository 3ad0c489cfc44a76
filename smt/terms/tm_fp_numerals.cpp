// Term manager: floating-point numerals built from floating-point values.
#include "smt/terms/term_manager.h"

#include "smt/utils/ieee_float.h"

namespace drev {

void TermManager::check_fp_bits(const Number &bits, uint64_t e, uint64_t m) const
{
    // The value type refuses every NaN pattern but the single NaN of the format.
    try {
        // The returned value is dropped; the call is made only for the exception it throws on a
        // bad pattern.
        IEEEFloat::from_bits(bits, e, m);
    } catch (const IEEEFloat::error &err) {
        // Rethrown as the term manager's own error type, with the message kept.
        throw error(err.message());
    }
}

namespace {

// Starts from a value of the requested format and overwrites it, so the bits always fit e and m.
// The negative flag has no effect when nan is set.
Number special_pattern(uint64_t e, uint64_t m, bool nan, bool negative)
{
    IEEEFloat v(e, m, 0);
    if (nan) {
        v.set_nan();
    } else {
        v.set_inf(negative);
    }
    return v.get_bits();
}

} // namespace

const Term *TermManager::make_fp_nan(uint64_t e, uint64_t m)
{
    return make_fp_number(special_pattern(e, m, true, false), e, m);
}

const Term *TermManager::make_fp_minus_inf(uint64_t e, uint64_t m)
{
    return make_fp_number(special_pattern(e, m, false, true), e, m);
}

const Term *TermManager::make_fp_plus_inf(uint64_t e, uint64_t m)
{
    return make_fp_number(special_pattern(e, m, false, false), e, m);
}

const Term *TermManager::make_fp_from_rational(const Number &q, uint64_t e, uint64_t m, const Term *rounding)
{
    const int mode = fprounding_code(rounding->symbol);
    // This test must come before the cast below: a code of -1 would turn into 4294967295 as a
    // 32-bit unsigned mode.
    if (mode < 0) {
        throw error("unsupported rounding mode: " + term_head_to_string(rounding));
    }
    return make_fp_number(IEEEFloat::from_rational(q, e, m, unsigned(mode)).get_bits(), e, m);
}

} // namespace drev
