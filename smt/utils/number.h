// Exact rational numbers. A value whose numerator and denominator fit machine
// words is held in two 64-bit words with no allocation and no GMP call; an
// operation that would overflow switches to a heap-held GMP rational. Every
// result is in lowest terms with a positive denominator (zero is 0/1).
#pragma once

#include <climits>
#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>

#include <gmp.h>
#include <gmpxx.h>

namespace drev {

// Greatest common divisor of the magnitudes (gcd(0, 0) = 0). Arguments must
// not be -2^63.
std::int64_t gcd(std::int64_t a, std::int64_t b);
// a * b; answers true (and leaves out alone) on overflow. A product of
// magnitude 2^63 counts as overflow.
bool checked_mul(std::int64_t &out, std::int64_t a, std::int64_t b);
// a / b truncated toward zero; answers true only for -2^63 / -1.
bool checked_div(std::int64_t &out, std::int64_t a, std::int64_t b);

class Number {
public:
    Number() : num_(0), den_(1) {}
    // Any machine integer, implicitly: numbers mix with integers.
    template <std::integral T>
    Number(T n) : num_(0), den_(1) // NOLINT
    {
        // an integer of fewer than 64 bits is always the small form n/1:
        // constants such as Number(0) and Number(1) are made in hot paths
        if constexpr (sizeof(T) < sizeof(std::int64_t)) {
            num_ = static_cast<std::int64_t>(n);
        } else {
            assign_integral(n);
        }
    }
    // num / den in lowest terms; den must not be 0.
    Number(long num, long den);
    // Always the arbitrary-precision form.
    Number(mpz_srcptr num, mpz_srcptr den);
    // The small form when both parts fit 32-bit signed integers.
    Number(const mpz_class &num, const mpz_class &den);
    explicit Number(const mpq_class &q);
    Number(const Number &other) : num_(other.num_), den_(other.den_)
    {
        if (!other.is_small()) copy_big(other);
    }
    Number(Number &&other) noexcept : num_(other.num_), den_(other.den_)
    {
        other.num_ = 0;
        other.den_ = 1;
    }
    ~Number()
    {
        if (!is_small()) release();
    }

    static Number from_fraction(long num, long den) { return Number(num, den); }

    // Inline between two small values (the bulk of the simplex's copies).
    Number &operator=(const Number &other)
    {
        if (is_small() && other.is_small()) {
            num_ = other.num_;
            den_ = other.den_;
            return *this;
        }
        return assign_number(other);
    }
    Number &operator=(Number &&other) noexcept
    {
        if (this != &other) {
            if (!is_small()) release();
            num_ = other.num_;
            den_ = other.den_;
            other.num_ = 0;
            other.den_ = 1;
        }
        return *this;
    }
    template <std::integral T>
    Number &operator=(T n)
    {
        if constexpr (sizeof(T) < sizeof(std::int64_t)) {
            if (is_small()) {
                num_ = static_cast<std::int64_t>(n);
                den_ = 1;
                return *this;
            }
        }
        assign_integral(n);
        return *this;
    }

    // Form inspection (the form is not canonical: equal values may differ).
    bool is_small() const { return den_ != 0; }
    bool is_integer() const;
    int sign() const { return is_small() ? (num_ > 0) - (num_ < 0) : sign_big(); }
    bool is_zero() const { return is_small() ? num_ == 0 : sign_big() == 0; }

    // Converts a small-form value in place to the arbitrary-precision form.
    void to_gmp();
    // After two raw words were stored: moves a pair holding -2^63 into the
    // arbitrary-precision form and answers true.
    bool fix_overflow_marker();
    // Restores lowest terms with a positive denominator.
    void normalize();

    // Sums, differences and products of two small integers (the bulk of a
    // tableau's arithmetic) stay inline; the rest goes through add_sub and
    // multiply.
    Number &operator+=(const Number &o)
    {
        if (!add_small_integers(o, false)) add_sub(o, false);
        return *this;
    }
    Number &operator-=(const Number &o)
    {
        if (!add_small_integers(o, true)) add_sub(o, true);
        return *this;
    }
    template <std::integral T>
    Number &operator+=(T n)
    {
        return *this += Number(n);
    }
    template <std::integral T>
    Number &operator-=(T n)
    {
        return *this -= Number(n);
    }
    Number &operator*=(const Number &o)
    {
        std::int64_t r;
        if (integer_product(*this, o, r)) {
            num_ = r;
            return *this;
        }
        return multiply(o);
    }
    // *this += x * y. The product of two small integers is added in the
    // word; any other product is made in a scratch value rather than in a
    // Number of its own, which for an arbitrary-precision product cost an
    // allocation, a copy of x and a release (a row rewrite makes one per
    // term the rows share). Values and forms are those of the temporary's
    // three steps.
    Number &add_product(const Number &x, const Number &y)
    {
        std::int64_t p;
        if (!(den_ == 1 && integer_product(x, y, p) && add_word(p, false))) add_product_slow(x, y);
        return *this;
    }
    // The divisor must not be zero.
    Number &operator/=(const Number &o);
    void negate()
    {
        // the small form never holds -2^63 (fix_overflow_marker)
        if (is_small()) {
            num_ = -num_;
        } else {
            negate_big();
        }
    }

    Number abs() const;
    // The argument must not be zero.
    Number reciprocal() const;
    static Number pow2(unsigned long k);
    static void pow2(unsigned long k, Number &out);

    bool operator==(const Number &o) const
    {
        if (is_small() && o.is_small()) return num_ == o.num_ && den_ == o.den_;
        return equals_mixed(o);
    }
    // True when the value is the integer n.
    template <std::integral T>
    bool operator==(T n) const
    {
        if constexpr (std::is_unsigned_v<T>) {
            if (n > static_cast<std::make_unsigned_t<long>>(INT64_MAX)) {
                return *this == Number(n);
            }
        }
        return equals_long(static_cast<long>(n));
    }
    bool operator!=(const Number &o) const { return !(*this == o); }
    bool operator<(const Number &o) const;
    bool operator>(const Number &o) const { return o < *this; }
    bool operator<=(const Number &o) const { return !(o < *this); }
    bool operator>=(const Number &o) const { return *this == o || o < *this; }
    // -1, 0, 1. Two small values over the same denominator (two integers
    // above all) are decided here without a call.
    int compare(const Number &o) const
    {
        if (den_ == o.den_ && den_ != 0) return (num_ > o.num_) - (num_ < o.num_);
        return compare_mixed(o);
    }

    // Integer operations: the Number is read as an integer (its numerator).
    // Quotient truncated toward zero and remainder with the dividend's sign,
    // in both forms. The divisor must not be zero.
    void divmod(const Number &divisor, Number &quotient, Number &remainder) const;
    bool get_int64(std::int64_t &out) const;
    bool test_bit(unsigned long k) const;
    void set_bit(unsigned long k, bool value);
    unsigned long scan1(unsigned long k) const;
    unsigned long scan0(unsigned long k) const;
    bool fits_in_bits(unsigned long k) const;
    unsigned long leading_zeros(unsigned long k) const;
    // Number of bits of the (non-negative) value; 0 for zero.
    unsigned long bit_length() const;
    void bit_and(const Number &y, Number &out) const;
    static void shift_left(const Number &x, unsigned long k, Number &out);
    static void shift_right(const Number &x, unsigned long k, Number &out);
    void truncate_bits(unsigned long k);
    static void pow2_minus(unsigned long k, const Number &x, Number &out);

    // Numerator and denominator as GMP integers (any form).
    mpz_class get_num() const;
    mpz_class get_den() const;
    // Numerator and denominator as Numbers.
    Number numerator() const;
    Number denominator() const;
    // The two words of the small form; false (and the words untouched) for
    // the arbitrary-precision form.
    bool small_parts(std::int64_t &num, std::int64_t &den) const
    {
        if (!is_small()) return false;
        num = num_;
        den = den_;
        return true;
    }

    std::string to_str() const;
    static Number from_str(const std::string &text);
    // A hash of the value, equal for equal values in either form.
    std::uint64_t hash() const;

    friend std::ostream &operator<<(std::ostream &os, const Number &n);
    friend void to_mpq(mpq_t out, const Number &n);

private:
    mpq_ptr big() const { return reinterpret_cast<mpq_ptr>(static_cast<std::intptr_t>(num_)); }
    void set_big(mpq_ptr q) { num_ = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(q)); den_ = 0; }
    void release();
    int compare_mixed(const Number &o) const;
    // this ± o when both are small integers and the result fits; false
    // (this unchanged) otherwise.
    bool add_small_integers(const Number &o, bool sub) { return den_ == 1 && o.den_ == 1 && add_word(o.num_, sub); }
    // this ± w for a small integer this, when the result fits.
    bool add_word(std::int64_t w, bool sub)
    {
        std::int64_t r;
        if (sub ? __builtin_sub_overflow(num_, w, &r) : __builtin_add_overflow(num_, w, &r)) return false;
        if (r == INT64_MIN) return false;
        num_ = r;
        return true;
    }
    // x * y when both are small integers and the product fits.
    static bool integer_product(const Number &x, const Number &y, std::int64_t &r)
    {
        return x.den_ == 1 && y.den_ == 1 && !__builtin_mul_overflow(x.num_, y.num_, &r) && r != INT64_MIN;
    }
    void copy_big(const Number &other);
    int sign_big() const;
    // The product and the sum or difference the inline paths leave: two
    // integers whose result leaves the word count as done there.
    Number &multiply(const Number &o);
    // Small target: n/1 (the arbitrary-precision form for -2^63);
    // arbitrary-precision target: keeps its pair.
    void assign_long(long n);
    void assign_ulong(unsigned long n);
    template <class T>
    void assign_integral(T n)
    {
        if constexpr (std::is_signed_v<T>) {
            assign_long(static_cast<long>(n));
        } else {
            assign_ulong(static_cast<unsigned long>(n));
        }
    }
    bool equals_long(long n) const
    {
        if (is_small()) return num_ == n && den_ == 1;
        return equals_long_big(n);
    }
    bool equals_long_big(long n) const;
    // The out-of-line parts of assignment, negation and equality: at least
    // one side in the arbitrary-precision form.
    Number &assign_number(const Number &other);
    void negate_big();
    bool equals_mixed(const Number &o) const;
    // Sets this (any form) to the value of the GMP rational q, which must be
    // in lowest terms; a small target moves to the arbitrary-precision form.
    void assign_big(mpq_srcptr q);
    void assign_big_int(mpz_srcptr z);
    void add_sub(const Number &o, bool sub);  // see multiply
    void add_product_slow(const Number &x, const Number &y);
    // Loads the value into q (a scratch rational) and answers a read-only view.
    mpq_srcptr as_mpq(mpq_ptr scratch) const;

    std::int64_t num_;
    std::int64_t den_;
};

inline Number operator+(Number a, const Number &b) { return a += b; }
inline Number operator-(Number a, const Number &b) { return a -= b; }
template <std::integral T>
inline Number operator-(Number a, T b)
{
    return a -= b;
}
inline Number operator*(Number a, const Number &b) { return a *= b; }
inline Number operator/(Number a, const Number &b) { return a /= b; }
inline Number operator-(Number a) { a.negate(); return a; }
inline Number abs(const Number &n) { return n.abs(); }

// The greatest common divisor and the least common multiple of the
// magnitudes of two integers (their numerators are read).
Number gcd_of(const Number &a, const Number &b);
Number lcm_of(const Number &a, const Number &b);

// Initialises out (which must not be initialised yet; the caller clears it)
// to the value of n.
void to_mpq(mpq_t out, const Number &n);

} // namespace drev
