// IEEE 754 binary floating-point values of any exponent width e and
// significand width m (m without the implicit bit). binary32 (8, 23) and
// binary64 (11, 52) values live in a machine word and are computed by the
// software arithmetic; every other format keeps its bit pattern in a Number
// and is computed exactly with Numbers and rounded once.
//
// The pattern has e + m + 1 bits: the significand field in bits 0..m-1, the
// exponent field in bits m..m+e-1 and the sign in bit e+m. There is one NaN
// per format: sign set, exponent field all ones, significand 1.
//
// Rounding-mode codes: 0 to nearest (ties to even), 1 toward zero, 2 toward
// plus infinity, 3 toward minus infinity, 4 to nearest (ties away from
// zero). The software arithmetic of binary32 and binary64 has no mode 4:
// under it those formats are computed exactly too.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "smt/utils/exception.h"
#include "smt/utils/number.h"

namespace drev {

class IEEEFloat {
public:
    class error : public Exception {
    public:
        explicit error(const std::string &msg) : Exception(msg) {}
    };

    enum Kind : unsigned { binary32 = 0, binary64 = 1, general = 2 };

    IEEEFloat();
    // +0 of the format, in the kind the widths select.
    IEEEFloat(std::uint64_t e, std::uint64_t m, unsigned rounding_mode);
    // +0 of the format with the kind given.
    IEEEFloat(std::uint64_t e, std::uint64_t m, unsigned kind, unsigned rounding_mode);
    // The value of format (e, m) nearest to the rational q under the mode.
    IEEEFloat(const Number &q, std::uint64_t e, std::uint64_t m, unsigned rounding_mode);
    IEEEFloat(const IEEEFloat &other);
    IEEEFloat(IEEEFloat &&other) noexcept;
    IEEEFloat &operator=(const IEEEFloat &other);
    IEEEFloat &operator=(IEEEFloat &&other) noexcept;
    ~IEEEFloat();

    // The value whose pattern is bits; refuses NaN patterns other than the
    // format's single NaN.
    static IEEEFloat from_bits(const Number &bits, std::uint64_t e, std::uint64_t m);
    static IEEEFloat from_rational(const Number &q, std::uint64_t e, std::uint64_t m, unsigned rounding_mode)
    {
        return IEEEFloat(q, e, m, rounding_mode);
    }

    static unsigned select_representation(std::uint64_t e, std::uint64_t m);
    void set_kind(unsigned kind);

    std::uint64_t get_e() const { return e_; }
    std::uint64_t get_m() const { return m_; }
    unsigned get_kind() const { return kind_; }
    unsigned get_rounding_mode() const { return rounding_mode_; }
    void set_rounding_mode(unsigned rm) { rounding_mode_ = rm & 0x3FFFFFFFU; }

    bool is_negative() const;
    bool is_nan() const;
    bool is_inf() const;
    bool is_zero() const;
    bool is_subnormal() const;

    void set_sign(bool negative);
    void negate();
    void set_zero(bool negative);
    void set_inf(bool negative);
    void set_nan();

    bool operator==(const IEEEFloat &o) const;
    bool operator<=(const IEEEFloat &o) const;
    bool operator<(const IEEEFloat &o) const;
    // -1 less, 0 equal, 1 greater, -2 unordered.
    int compare(const IEEEFloat &o) const;

    Number get_bits() const;
    // The pattern of a binary32 or binary64 value (kind below general).
    std::uint64_t get_word() const { return kind_ == binary32 ? w32_ : w64_; }
    Number get_bias() const;
    Number to_number() const;
    std::string to_decimal_string() const;
    void print(std::ostream &os) const;
    std::string to_string() const;

    // The neighbour in the order that puts -0 just below +0, moving the raw
    // pattern by one.
    void step(bool up);
    // The IEEE next value toward plus (up) or minus infinity.
    void next_value(bool up);

    void add(const IEEEFloat &o);
    void sub(const IEEEFloat &o);
    void mul(const IEEEFloat &o);
    void div(const IEEEFloat &o);
    // The square root under the value's mode (NaN below zero, -0 stays -0).
    void sqrt();
    // this * y + z, rounded once under the value's mode.
    void fma(const IEEEFloat &y, const IEEEFloat &z);
    // this - n * o with n the integer nearest to this / o, ties to the even
    // one: exact, no mode; a zero result has this value's sign.
    void rem(const IEEEFloat &o);
    // Becomes the value of format (e2, m2) nearest to this one.
    void convert(std::uint64_t e2, std::uint64_t m2);
    // k = 0: the integer part; k > 0: the value rounded to an integer under
    // the value's mode, modulo 2^k, with the sign applied.
    Number to_integer(std::uint64_t k) const;

    // Rounds the exact value (-1)^s * S * 2^(E - m) to format (e, m) and
    // stores its pattern in out.
    static void round_and_pack(std::uint64_t e, std::uint64_t m, unsigned rounding_mode, bool s, Number &S, Number &E,
                               Number &out);

private:
    void release();
    void set_pattern(const Number &p);
    void add_sub(const IEEEFloat &o, bool subtract);
    void mul_exact(const IEEEFloat &o);
    void div_exact(const IEEEFloat &o);
    // Runs an operation of the exact path on copies of both operands in
    // the general kind, and takes back the result's pattern: the path for
    // a binary32 or binary64 value under a mode the software arithmetic
    // lacks.
    void exact_binop(const IEEEFloat &o, void (IEEEFloat::*op)(const IEEEFloat &));
    void add_exact(const IEEEFloat &o) { add_sub(o, false); }
    void sub_exact(const IEEEFloat &o) { add_sub(o, true); }
    // This value's pattern as a Number, and back, for the exact path.
    void nan_pattern(Number &out) const;
    void inf_pattern(bool negative, Number &out) const;

    std::uint64_t e_;
    std::uint64_t m_;
    unsigned rounding_mode_ : 30;
    unsigned kind_ : 2;
    union {
        std::uint32_t w32_;
        std::uint64_t w64_;
        Number *num_;
    };
};

std::ostream &operator<<(std::ostream &os, const IEEEFloat &f);

} // namespace drev
