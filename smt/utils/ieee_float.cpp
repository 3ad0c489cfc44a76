/*
 * Implements binary floating-point values with chosen exponent and fraction widths, e_ and m_. The
 * kind selects the storage: a 32-bit word, a 64-bit word or an owned Number, each holding the same
 * layout of sign, exponent and fraction. Basic arithmetic on the word kinds uses software routines
 * in modes 0 to 3; other arithmetic unpacks the operands, computes on integers or rationals
 * without losing information and rounds once in round_and_pack. Binary operations read the other
 * operand by this object's kind or widths, so both must have the same format.
 */
#include "smt/utils/ieee_float.h"

#include <cstring>
#include <ostream>
#include <sstream>
#include <utility>

#include <gmp.h>

#include "smt/utils/ieee_soft.h"

namespace drev {

namespace {

const char *const precision_limit = "reached limit on float precision";

// The software arithmetic numbers the modes differently.
ieee_rounding_code soft_mode(unsigned rm)
{
    // Modes 1 (toward zero) and 3 (toward minus infinity) swap codes, while 0 and 2 keep theirs. A
    // larger mode has no counterpart here, so callers divert it to the exact path before asking.
    static const ieee_rounding_code table[4] = {0, 3, 2, 1};
    return rm <= 3 ? table[rm] : static_cast<ieee_rounding_code>(-1);
}

// The Number is built from a signed long, so a word with its top bit set is split: 2^63 + 5
// becomes pow2(63) plus 5.
Number number_from_u64(std::uint64_t w)
{
    if (w <= static_cast<std::uint64_t>(INT64_MAX)) {
        return Number(static_cast<long>(w));
    }
    Number r = Number::pow2(63);
    r += Number(static_cast<long>(w - (std::uint64_t{1} << 63)));
    return r;
}

// The low 64 bits of a non-negative integer Number.
std::uint64_t low_u64(const Number &n)
{
    std::int64_t v;
    if (n.is_small() && n.get_int64(v)) {
        return static_cast<std::uint64_t>(v);
    }
    // Values beyond the signed 64-bit range go through GMP, where limb 0 is the least significant
    // one. The size test covers zero, which has no limbs.
    mpz_class z = n.get_num();
    return mpz_size(z.get_mpz_t()) == 0 ? 0 : static_cast<std::uint64_t>(mpz_getlimbn(z.get_mpz_t(), 0));
}

// An unpacked operand: sign, exponent field, significand field and class.
struct Unpacked {
    bool s = false;
    Number E, S;
    bool zero = false, inf = false, nan = false, subnormal = false;
};

// Splits a pattern laid out as sign at bit e + m, exponent in the e bits above the fraction, and
// fraction in the low m bits. With widths 5 and 10, 0x3E00 (1.5) gives sign 0, E = 15 and S =
// 0x200. E and S stay raw fields until unbias is applied.
Unpacked unpack(std::uint64_t e, std::uint64_t m, const Number &pattern)
{
    Unpacked u;
    u.s = pattern.test_bit(e + m);
    u.S = pattern;
    u.S.truncate_bits(m);
    Number::shift_right(pattern, m, u.E);
    // The shift leaves the sign bit just above the exponent, so the field must be cut to e bits.
    u.E.truncate_bits(e);
    Number all_ones = Number::pow2(e) - 1L;
    bool top = u.E == all_ones;
    bool frac_zero = u.S.sign() == 0;
    u.zero = u.E.sign() == 0 && frac_zero;
    u.subnormal = u.E.sign() == 0 && !frac_zero;
    u.inf = top && frac_zero;
    u.nan = top && !frac_zero;
    return u;
}

// Needs e of at least 1, since e - 1 is unsigned. A width of 5 gives 15 and a width of 8 gives
// 127.
Number bias_of(std::uint64_t e)
{
    return Number::pow2(e - 1) - 1L;
}

// Unbiased operand: (-1)^s * S * 2^(E - m).
void unbias(std::uint64_t e, std::uint64_t m, Number &E, Number &S)
{
    Number bias = bias_of(e);
    // A normal operand gains its implicit leading bit at position m. Infinities and NaNs must be
    // handled before this point, because their all-ones field would be taken for an ordinary
    // exponent.
    if (E.sign() > 0) {
        E -= bias;
        S.set_bit(m, true);
    } else {
        // Subnormals have no implicit bit but share the exponent of field 1, so the spacing is
        // unchanged across the boundary. With a 5-bit exponent both fields 0 and 1 mean -14.
        E = Number(1L) - bias;
    }
}

// A NaN operand decides the result: this stays a NaN, or takes the other's
// pattern. Answers whether it did.
bool takes_nan(const Unpacked &a, const Unpacked &b, Number &self, const Number &other)
{
    // When both operands are NaN, the receiver's own pattern is kept.
    if (a.nan) {
        return true;
    }
    if (b.nan) {
        self = other;
        return true;
    }
    return false;
}

// Joins the fields by addition, so E must fit in e bits and S in m bits, without the implicit bit;
// otherwise a carry would spoil the neighbouring field. With widths 5 and 10, E = 15 and S = 0x200
// give 0x3E00.
Number pack(std::uint64_t e, std::uint64_t m, bool s, const Number &E, const Number &S)
{
    Number r;
    Number::shift_left(E, m, r);
    r += S;
    if (s) {
        r.set_bit(e + m, true);
    }
    return r;
}

long to_long_or_throw(const Number &n)
{
    // INT64_MIN is refused along with values that do not fit, because callers negate the result to
    // obtain a shift count.
    std::int64_t v;
    if (!n.get_int64(v) || v == INT64_MIN) {
        throw IEEEFloat::error(precision_limit);
    }
    return static_cast<long>(v);
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and representation

IEEEFloat::IEEEFloat() : e_(0), m_(0), rounding_mode_(0), kind_(binary32), w64_(0) {}

IEEEFloat::IEEEFloat(std::uint64_t e, std::uint64_t m, unsigned rounding_mode)
    : IEEEFloat(e, m, select_representation(e, m), rounding_mode)
{
}

IEEEFloat::IEEEFloat(std::uint64_t e, std::uint64_t m, unsigned kind, unsigned rounding_mode)
    : e_(e), m_(m), rounding_mode_(rounding_mode & 0x3FFFFFFFU), kind_(kind & 3U), w64_(0)
{
    // Only the general kind owns a Number. The word kinds keep the zero pattern set by the
    // initialiser, which is +0.
    if (kind_ == general) {
        num_ = new Number();
    }
}

IEEEFloat::IEEEFloat(const IEEEFloat &other)
    : e_(other.e_), m_(other.m_), rounding_mode_(other.rounding_mode_), kind_(other.kind_), w64_(other.w64_)
{
    // The initialiser copied the raw word, which for the general kind carries the other object's
    // pointer. A fresh Number replaces it so that the two objects never own the same one.
    if (kind_ == general) {
        num_ = new Number(*other.num_);
    }
}

IEEEFloat::IEEEFloat(IEEEFloat &&other) noexcept
    : e_(other.e_), m_(other.m_), rounding_mode_(other.rounding_mode_), kind_(other.kind_), w64_(other.w64_)
{
    // Copying w64_ also carried over num_, which shares its storage. Switching the source to a
    // word kind gives up its ownership, so its destructor does not delete the Number.
    other.kind_ = binary32;
    other.w64_ = 0;
}

IEEEFloat &IEEEFloat::operator=(const IEEEFloat &other)
{
    if (this != &other) {
        // The copy is made first, so an allocation failure leaves this object as it was.
        IEEEFloat copy(other);
        *this = std::move(copy);
    }
    return *this;
}

IEEEFloat &IEEEFloat::operator=(IEEEFloat &&other) noexcept
{
    if (this != &other) {
        // The old Number must go before w64_ is overwritten, since that assignment replaces the
        // pointer to it.
        release();
        e_ = other.e_;
        m_ = other.m_;
        rounding_mode_ = other.rounding_mode_;
        kind_ = other.kind_;
        w64_ = other.w64_;
        other.kind_ = binary32;
        other.w64_ = 0;
    }
    return *this;
}

IEEEFloat::~IEEEFloat()
{
    release();
}

void IEEEFloat::release()
{
    if (kind_ == general) {
        delete num_;
        // Leaving a word kind behind makes a repeated release, or a later destructor run, do
        // nothing.
        kind_ = binary32;
        w64_ = 0;
    }
}

unsigned IEEEFloat::select_representation(std::uint64_t e, std::uint64_t m)
{
    if (e == 8 && m == 23) {
        return binary32;
    }
    if (e == 11 && m == 52) {
        return binary64;
    }
    return general;
}

// Moves a general value into a word kind and frees its Number. The change goes one way: a value
// already in a word kind is left alone, so callers compute in the general kind first and call this
// last.
void IEEEFloat::set_kind(unsigned k)
{
    if (k == kind_ || kind_ != general) {
        return;
    }
    // The pattern must be read before the delete, and the word written after it, because the
    // pointer and the words share storage.
    std::uint64_t low = low_u64(*num_);
    delete num_;
    kind_ = k & 3U;
    w64_ = 0;
    if (kind_ == binary32) {
        w32_ = static_cast<std::uint32_t>(low);
    } else {
        w64_ = low;
    }
}

// Overwrites the whole pattern, sign included, and keeps the kind. The word kinds take only the
// low bits of p.
void IEEEFloat::set_pattern(const Number &p)
{
    switch (kind_) {
    case binary32: w32_ = static_cast<std::uint32_t>(low_u64(p)); break;
    case binary64: w64_ = low_u64(p); break;
    default: *num_ = p; break;
    }
}

Number IEEEFloat::get_bits() const
{
    switch (kind_) {
    case binary32: return Number(static_cast<long>(w32_));
    case binary64: return number_from_u64(w64_);
    default: return *num_;
    }
}

Number IEEEFloat::get_bias() const
{
    return bias_of(e_);
}

// Builds the value in the general kind, where any widths can be checked alike, and then narrows
// it. Only one NaN pattern is accepted, the one nan_pattern builds; every other NaN encoding
// throws.
IEEEFloat IEEEFloat::from_bits(const Number &bits, std::uint64_t e, std::uint64_t m)
{
    IEEEFloat r(e, m, general, 0);
    *r.num_ = bits;
    Unpacked u = unpack(e, m, bits);
    if (u.nan) {
        Number nan;
        r.nan_pattern(nan);
        if (!(nan == bits)) {
            throw error("invalid bit pattern for IEEEFloat: " + bits.to_str());
        }
    }
    r.set_kind(select_representation(e, m));
    return r;
}

// The single NaN has the sign bit, an all-ones exponent and a fraction of 1. For widths 5 and 10
// that is 0xFC01.
void IEEEFloat::nan_pattern(Number &out) const
{
    Number ones = Number::pow2(e_) - 1L;
    Number::shift_left(ones, m_, out);
    out.set_bit(0, true);
    out.set_bit(e_ + m_, true);
}

// Infinity is an all-ones exponent over a zero fraction: 0x7C00 for widths 5 and 10, or 0xFC00
// when negative.
void IEEEFloat::inf_pattern(bool negative, Number &out) const
{
    Number ones = Number::pow2(e_) - 1L;
    Number::shift_left(ones, m_, out);
    if (negative) {
        out.set_bit(e_ + m_, true);
    }
}

// ---------------------------------------------------------------------------
// Classification and special values

bool IEEEFloat::is_negative() const
{
    switch (kind_) {
    case binary32: return ieee32_sign(w32_);
    case binary64: return ieee64_sign(w64_);
    default: return num_->test_bit(e_ + m_);
    }
}

bool IEEEFloat::is_nan() const
{
    switch (kind_) {
    case binary32: return ieee32_is_nan(w32_);
    case binary64: return ieee64_is_nan(w64_);
    default: return unpack(e_, m_, *num_).nan;
    }
}

bool IEEEFloat::is_inf() const
{
    switch (kind_) {
    case binary32: return ieee32_is_infinity(w32_);
    case binary64: return ieee64_is_infinity(w64_);
    default: return unpack(e_, m_, *num_).inf;
    }
}

bool IEEEFloat::is_zero() const
{
    switch (kind_) {
    case binary32: return ieee32_is_zero(w32_);
    case binary64: return ieee64_is_zero(w64_);
    // A format without exponent bits, which is also the state after default construction, counts
    // as zero.
    default: return e_ == 0 || unpack(e_, m_, *num_).zero;
    }
}

bool IEEEFloat::is_subnormal() const
{
    switch (kind_) {
    case binary32: return ieee32_is_subnormal(w32_);
    case binary64: return ieee64_is_subnormal(w64_);
    default: return unpack(e_, m_, *num_).subnormal;
    }
}

void IEEEFloat::set_sign(bool negative)
{
    switch (kind_) {
    case binary32: w32_ = ieee32_with_sign(w32_, negative); break;
    case binary64: w64_ = ieee64_with_sign(w64_, negative); break;
    default: num_->set_bit(e_ + m_, negative); break;
    }
}

void IEEEFloat::negate()
{
    // A NaN keeps its sign, since flipping it would produce a second NaN pattern.
    if (!is_nan()) {
        set_sign(!is_negative());
    }
}

void IEEEFloat::set_zero(bool negative)
{
    // The pattern goes first, because storing it would wipe out a sign set earlier.
    set_pattern(Number());
    set_sign(negative);
}

void IEEEFloat::set_inf(bool negative)
{
    switch (kind_) {
    case binary32: w32_ = negative ? ieee32_negate(ieee32_infinity()) : ieee32_infinity(); break;
    case binary64: w64_ = negative ? ieee64_negate(ieee64_infinity()) : ieee64_infinity(); break;
    default: inf_pattern(negative, *num_); break;
    }
}

void IEEEFloat::set_nan()
{
    switch (kind_) {
    case binary32: w32_ = ieee32_default_nan(); break;
    case binary64: w64_ = ieee64_default_nan(); break;
    default: nan_pattern(*num_); break;
    }
}

// ---------------------------------------------------------------------------
// Comparisons

bool IEEEFloat::operator==(const IEEEFloat &o) const
{
    bool r;
    switch (kind_) {
    case binary32: r = ieee32_equal_signaling(w32_, o.w32_); break;
    case binary64: r = ieee64_equal_signaling(w64_, o.w64_); break;
    default:
        if (is_nan() || o.is_nan()) {
            return false;
        }
        // Within one format equal values have equal patterns, except that +0 and -0 differ in the
        // sign bit and must still compare equal.
        return *num_ == *o.num_ || (is_zero() && o.is_zero());
    }
    // The software routines record exceptions in a shared variable; it is cleared so that no state
    // leaks from one operation into the next.
    ieee_exception_flags = 0;
    return r;
}

bool IEEEFloat::operator<(const IEEEFloat &o) const
{
    bool r;
    switch (kind_) {
    case binary32: r = ieee32_less(w32_, o.w32_); break;
    case binary64: r = ieee64_less(w64_, o.w64_); break;
    default: {
        if (is_nan() || o.is_nan()) {
            return false;
        }
        bool sa = is_negative(), sb = o.is_negative();
        // With equal signs the patterns order by magnitude, because the exponent sits above the
        // fraction. For negative values the order is reversed: with widths 5 and 10, -2 is 0xC000
        // and -1 is 0xBC00, and -2 is the smaller.
        if (sa == sb) {
            if (*num_ == *o.num_) {
                return false;
            }
            return sa ? *o.num_ < *num_ : *num_ < *o.num_;
        }
        // With different signs the negative operand is smaller, unless both are zeros.
        if (sa) {
            return !(is_zero() && o.is_zero());
        }
        return false;
    }
    }
    ieee_exception_flags = 0;
    return r;
}

bool IEEEFloat::operator<=(const IEEEFloat &o) const
{
    bool r;
    switch (kind_) {
    case binary32: r = ieee32_less_equal(w32_, o.w32_); break;
    case binary64: r = ieee64_less_equal(w64_, o.w64_); break;
    default: {
        if (is_nan() || o.is_nan()) {
            return false;
        }
        bool sa = is_negative(), sb = o.is_negative();
        if (sa == sb) {
            return *num_ == *o.num_ || *this < o;
        }
        // A negative value is at most any value of positive sign, even for -0 against +0. The
        // opposite case holds only when both are zeros.
        if (sa) {
            return true;
        }
        return is_zero() && o.is_zero();
    }
    }
    ieee_exception_flags = 0;
    return r;
}

// Returns -1, 1 or 0 for less, greater and equal. A NaN operand fails all three tests and gives
// -2, so callers must not read every negative result as "less".
int IEEEFloat::compare(const IEEEFloat &o) const
{
    if (*this < o) {
        return -1;
    }
    if (o < *this) {
        return 1;
    }
    if (*this == o) {
        return 0;
    }
    return -2;
}

// ---------------------------------------------------------------------------
// Exact conversions and text

Number IEEEFloat::to_number() const
{
    // The value is S * 2^(E - m) as an exact rational. With widths 5 and 10, 1.5 unpacks to E = 0
    // and S = 1536, so the result is 1536 / 2^10. Both zeros give plain 0, which loses the sign of
    // -0.
    Unpacked u = unpack(e_, m_, get_bits());
    if (u.zero) {
        return Number();
    }
    if (u.nan) {
        throw error("can't convert NaN to a Number");
    }
    if (u.inf) {
        throw error("can't convert infinity to a Number");
    }
    unbias(e_, m_, u.E, u.S);
    Number k = u.E - Number(static_cast<long>(m_));
    long kk = to_long_or_throw(k);
    Number r = u.S;
    if (kk >= 0) {
        Number::shift_left(u.S, static_cast<unsigned long>(kk), r);
    } else {
        r *= Number::pow2(static_cast<unsigned long>(-kk)).reciprocal();
    }
    if (u.s) {
        r.negate();
    }
    return r;
}

namespace {

// Decimal digits D and exponent x with value = 0.D * 10^x (D without
// trailing zeros), for a positive rational.
void decimal_digits(const Number &v, std::uint64_t precision_bits, std::string &digits, long &x)
{
    if (precision_bits < 64) {
        // GMP float of 64 bits holds such a value exactly; GMP picks the
        // number of digits.
        mpf_t f;
        mpf_init2(f, 64);
        mpq_t q;
        to_mpq(q, v);
        mpf_set_q(f, q);
        mpq_clear(q);
        mp_exp_t ex;
        // Zero digits requested means as many as the precision needs. The exponent places the
        // point before the first digit, so 1.5 yields "15" and 1.
        char *s = mpf_get_str(nullptr, &ex, 10, 0, f);
        digits = s;
        x = static_cast<long>(ex);
        void (*free_fn)(void *, std::size_t);
        mp_get_memory_functions(nullptr, nullptr, &free_fn);
        // GMP allocated the string, so it goes back through GMP's current free function, with a
        // size that includes the terminator.
        free_fn(s, std::strlen(s) + 1);
        mpf_clear(f);
        return;
    }
    // Wider significands: the exact expansion. v = N / 2^t, so
    // v = N * 5^t / 10^t.
    mpz_class num = v.get_num(), den = v.get_den();
    unsigned long t = mpz_scan1(den.get_mpz_t(), 0); // den is a power of two
    mpz_class five;
    mpz_ui_pow_ui(five.get_mpz_t(), 5, t);
    mpz_class all = num * five;
    digits = all.get_str(10);
    // The exponent is taken from the full length, before trailing zeros are dropped. For 3/8, t is
    // 3 and 3 * 125 = 375, so x = 3 - 3 = 0 and the value reads 0.375; for 100, x is 3 and the
    // digits shrink to "1".
    x = static_cast<long>(digits.size()) - static_cast<long>(t);
    while (!digits.empty() && digits.back() == '0') {
        digits.pop_back();
    }
}

} // namespace

// Writes plain positional notation without an exponent, so very large or very small values give
// long strings. NaN and infinity throw, and callers such as print test for them first.
std::string IEEEFloat::to_decimal_string() const
{
    if (e_ == 0) {
        return "0";
    }
    if (is_nan()) {
        throw error("can't convert NaN to float str");
    }
    if (is_zero()) {
        return is_negative() ? "-0" : "0";
    }
    if (is_inf()) {
        throw error("can't convert Infinity to float str");
    }
    Number v = to_number();
    std::string out;
    if (v.sign() < 0) {
        v.negate();
        out = "-";
    }
    std::string d;
    long x;
    decimal_digits(v, m_ + 1, d, x);
    // The point falls before all digits, after them or between them: "625" with x = -1 gives
    // 0.0625, "1" with x = 3 gives 100, and "15" with x = 1 gives 1.5.
    if (x < 1) {
        out += "0.";
        out.append(static_cast<std::size_t>(-x), '0');
        out += d;
    } else {
        std::size_t ux = static_cast<std::size_t>(x);
        if (d.size() <= ux) {
            out += d;
            out.append(ux - d.size(), '0');
        } else {
            out += d.substr(0, ux);
            out += '.';
            out += d.substr(ux);
        }
    }
    return out;
}

// Writes the widths, the value and the bits. With widths 5 and 10, 1.5 appears as
// [5:10]1.5{0_01111_1000000000}.
void IEEEFloat::print(std::ostream &os) const
{
    os << '[' << e_ << ':' << m_ << ']';
    if (e_ == 0) {
        os << "+0{0}";
        return;
    }
    if (is_nan()) {
        os << "NaN";
    } else if (is_inf()) {
        os << (is_negative() ? "-Inf" : "+Inf");
    } else {
        os << to_decimal_string();
    }
    os << '{';
    Number bits = get_bits();
    for (std::uint64_t i = e_ + m_ + 1; i-- > 0;) {
        os << (bits.test_bit(i) ? '1' : '0');
        // The separators follow the sign bit and the lowest exponent bit.
        if (i == e_ + m_ || i == m_) {
            os << '_';
        }
    }
    os << '}';
}

std::string IEEEFloat::to_string() const
{
    std::ostringstream os;
    print(os);
    return os.str();
}

std::ostream &operator<<(std::ostream &os, const IEEEFloat &f)
{
    f.print(os);
    return os;
}

// ---------------------------------------------------------------------------
// Neighbours

void IEEEFloat::step(bool up)
{
    // Walks the bit patterns and treats the two zeros as separate neighbours: -0 steps up to +0,
    // and +0 steps down to -0. Otherwise subtracting 1 moves toward zero and adding 1 moves away
    // from it, with carries passing from the fraction into the exponent.
    Number p = get_bits();
    bool neg = is_negative();
    if (is_zero() && neg == up) {
        set_sign(!neg);
        return;
    }
    if (!is_zero() && neg == up) {
        p -= 1L;
    } else {
        p += 1L;
    }
    set_pattern(p);
}

// Unlike step, this treats both zeros as one value, so either zero goes straight to the smallest
// subnormal in the requested direction. A NaN stays as it is, and so does an infinity asked to
// move further outward.
void IEEEFloat::next_value(bool up)
{
    if (is_nan()) {
        return;
    }
    if (is_zero()) {
        set_pattern(Number(1L));
        set_sign(!up);
        return;
    }
    bool neg = is_negative();
    if (is_inf()) {
        if (neg == up) {
            // Builds the largest finite pattern, which has all fraction bits set and an exponent
            // one below all ones. With widths 5 and 10 this is 0x7FFF - 0x400 = 0x7BFF, or 65504.
            Number p = Number::pow2(e_ + m_) - 1L;
            p -= Number::pow2(m_);
            set_pattern(p);
            set_sign(neg);
        }
        return;
    }
    // With the sign removed, adding 1 to the pattern raises the magnitude and subtracting 1 lowers
    // it. The sign is restored afterwards, so the smallest negative subnormal moves up to -0.
    set_sign(false);
    Number p = get_bits();
    if (neg != up) {
        p += 1L;
    } else {
        p -= 1L;
    }
    set_pattern(p);
    set_sign(neg);
}

// ---------------------------------------------------------------------------
// Rounding

void IEEEFloat::round_and_pack(std::uint64_t e, std::uint64_t m, unsigned rm, bool s, Number &S, Number &E,
                               Number &out)
{
    // The input stands for (-1)^s * S * 2^(E - m) with S of any length, and a negative S flips s.
    // S and E are working storage and are overwritten. Callers with an inexact result must append
    // a nonzero lowest bit to S, or ties would be judged wrongly.
    if (S.sign() < 0) {
        S.negate();
        s = !s;
    }
    if (S.sign() == 0) {
        E = Number();
        out = pack(e, m, s, Number(), Number());
        return;
    }
    const Number bias = bias_of(e);
    const Number top = Number::pow2(e) - 1L;
    // The shift brings S to exactly m + 1 bits, and T is the exponent field that would result. For
    // m = 10, S = 4099 and E = 10, the length is 13, so the shift is 2 and T = 10 + 2 + 15 = 27.
    long shift = static_cast<long>(S.bit_length()) - static_cast<long>(m + 1);
    Number T = E + Number(shift) + bias;
    bool overflow = T >= top;
    // Below the normal range the exponent is pinned to 1 - bias, so S keeps fewer than m + 1 bits
    // and the result is subnormal or zero.
    if (T.sign() <= 0) {
        shift = to_long_or_throw(Number(1L) - bias - E);
    }
    E += Number(shift);
    if (shift <= 0) {
        Number::shift_left(S, static_cast<unsigned long>(-shift), S);
    } else {
        unsigned long sh = static_cast<unsigned long>(shift);
        // The guard is the highest bit to be lost, and sticky tells whether any lower one is set.
        // For 4099 and a shift of 2, both are set, so nearest rounding raises 1024 to 1025 and
        // gives 4100.
        bool guard = S.test_bit(sh - 1);
        bool sticky = sh >= 2 && S.scan1(0) < sh - 1;
        Number::shift_right(S, sh, S);
        if (guard || sticky) {
            bool inc;
            // Mode 0 rounds to nearest with ties to even, 1 toward zero, 2 toward plus infinity, 3
            // toward minus infinity and 4 to nearest with ties away from zero. Any other mode
            // throws, but only when bits are lost.
            switch (rm) {
            case 0: inc = guard && (sticky || S.test_bit(0)); break;
            case 1: inc = false; break;
            case 2: inc = !s; break;
            case 3: inc = s; break;
            case 4: inc = guard; break;
            default: throw error("bad rounding mode: " + std::to_string(rm));
            }
            if (inc) {
                S += 1L;
                // Rounding up an all-ones significand carries into bit m + 1. The significand is
                // halved and the exponent raised, which may itself overflow.
                if (S.test_bit(m + 1)) {
                    T += 1L;
                    if (T >= top) {
                        overflow = true;
                    } else {
                        E += 1L;
                        Number::shift_right(S, 1, S);
                    }
                }
            }
        }
    }
    if (overflow) {
        Number::shift_left(top, m, out);
        // Modes that round toward zero for this sign stop at the largest finite value. It lies
        // just one pattern below infinity: with widths 5 and 10, 0x7C00 - 1 = 0x7BFF.
        if (rm == 1 || (rm == 2 && s) || (rm == 3 && !s)) {
            out -= 1L;
        }
        if (s) {
            out.set_bit(e + m, true);
        }
        return;
    }
    // A set bit m marks a normal result; that bit is implicit and is dropped. A subnormal that
    // rounded up to 2^m is caught here too and gets exponent field 1.
    if (S.test_bit(m)) {
        S.set_bit(m, false);
        E += bias;
    } else {
        E = Number();
    }
    out = pack(e, m, s, E, S);
}

// ---------------------------------------------------------------------------
// Arithmetic

#define DREV_SOFT_BINOP(OP)                                                                                         \
    if (kind_ != general && rounding_mode_ > 3) {                                                                   \
        exact_binop(o, &IEEEFloat::OP##_exact);                                                                     \
        return;                                                                                                     \
    }                                                                                                               \
    if (kind_ == binary32) {                                                                                        \
        std::uint32_t r = ieee32_##OP(w32_, o.w32_, soft_mode(rounding_mode_));                                     \
        ieee_exception_flags = 0;                                                                                   \
        w32_ = ieee32_is_nan(r) ? ieee32_default_nan() : r;                                                         \
        return;                                                                                                     \
    }                                                                                                               \
    if (kind_ == binary64) {                                                                                        \
        std::uint64_t r = ieee64_##OP(w64_, o.w64_, soft_mode(rounding_mode_));                                     \
        ieee_exception_flags = 0;                                                                                   \
        w64_ = ieee64_is_nan(r) ? ieee64_default_nan() : r;                                                         \
        return;                                                                                                     \
    }

// Serves word kinds in modes the software routines do not take. Both patterns are copied into
// general temporaries, the exact operation runs there in this object's mode, and the result is
// stored back without changing the kind.
void IEEEFloat::exact_binop(const IEEEFloat &o, void (IEEEFloat::*op)(const IEEEFloat &))
{
    IEEEFloat a(e_, m_, general, rounding_mode_), b(e_, m_, general, o.rounding_mode_);
    *a.num_ = get_bits();
    *b.num_ = o.get_bits();
    (a.*op)(b);
    set_pattern(*a.num_);
}

void IEEEFloat::add(const IEEEFloat &o)
{
    // The four basic operations share this dispatch, which returns by itself for the word kinds.
    // Only the general kind reaches the call after it, so that call may use num_ directly.
    DREV_SOFT_BINOP(add)
    add_sub(o, false);
}

void IEEEFloat::sub(const IEEEFloat &o)
{
    DREV_SOFT_BINOP(sub)
    add_sub(o, true);
}

void IEEEFloat::add_sub(const IEEEFloat &o, bool subtract)
{
    Unpacked a = unpack(e_, m_, *num_), b = unpack(e_, m_, *o.num_);
    // Subtraction is addition with the second sign flipped. The flip touches the unpacked copy
    // only, so a NaN taken from the operand keeps its pattern.
    if (subtract) {
        b.s = !b.s;
    }
    if (takes_nan(a, b, *num_, *o.num_)) {
        return;
    }
    if (a.inf) {
        // Opposite infinities have no sum and give NaN. In the other cases the receiver already
        // holds the right infinity.
        if (b.inf && a.s != b.s) {
            set_nan();
        }
        return;
    }
    if (b.inf) {
        *num_ = *o.num_;
        // The copied infinity needs the flipped sign when subtracting.
        num_->set_bit(e_ + m_, b.s);
        return;
    }
    if (a.zero && b.zero) {
        // Zeros of opposite sign add to +0, or to -0 when rounding toward minus infinity. Zeros of
        // equal sign leave the receiver unchanged.
        if (a.s != b.s) {
            set_zero(rounding_mode_ == 3);
        }
        return;
    }
    unbias(e_, m_, a.E, a.S);
    unbias(e_, m_, b.E, b.S);
    Number E;
    // Aligns both operands to the smaller exponent by shifting the other significand left, so no
    // bit is lost. The sum is then exact, at the price of a long integer when the exponents lie
    // far apart.
    if (b.E < a.E) {
        long d = to_long_or_throw(a.E - b.E);
        Number::shift_left(a.S, static_cast<unsigned long>(d), a.S);
        E = b.E;
    } else {
        long d = to_long_or_throw(b.E - a.E);
        Number::shift_left(b.S, static_cast<unsigned long>(d), b.S);
        E = a.E;
    }
    if (a.s) {
        a.S.negate();
    }
    if (b.s) {
        b.S.negate();
    }
    Number S = a.S + b.S;
    bool s = a.s;
    if (S.sign() < 0) {
        s = true;
        S.negate();
    } else if (S.sign() > 0) {
        s = false;
    }
    round_and_pack(e_, m_, rounding_mode_, s, S, E, *num_);
    // Both operands are multiples of the smallest subnormal, so a nonzero sum cannot round to
    // zero. A zero here means exact cancellation, whose sign depends on the mode alone.
    if (is_zero()) {
        set_zero(rounding_mode_ == 3);
    }
}

void IEEEFloat::mul(const IEEEFloat &o)
{
    DREV_SOFT_BINOP(mul)
    mul_exact(o);
}

void IEEEFloat::mul_exact(const IEEEFloat &o)
{
    Unpacked a = unpack(e_, m_, *num_), b = unpack(e_, m_, *o.num_);
    if (takes_nan(a, b, *num_, *o.num_)) {
        return;
    }
    bool s = a.s != b.s;
    if ((a.inf && b.zero) || (a.zero && b.inf)) {
        set_nan();
        return;
    }
    if (a.inf || b.inf) {
        set_inf(s);
        return;
    }
    unbias(e_, m_, a.E, a.S);
    unbias(e_, m_, b.E, b.S);
    // The product is a.S * b.S * 2^(a.E + b.E - 2m), and round_and_pack already accounts for one
    // of the two m. A zero factor needs no case of its own: S is 0 and the sign s is kept.
    Number E = a.E + b.E - Number(static_cast<long>(m_));
    Number S = a.S * b.S;
    round_and_pack(e_, m_, rounding_mode_, s, S, E, *num_);
}

void IEEEFloat::div(const IEEEFloat &o)
{
    DREV_SOFT_BINOP(div)
    div_exact(o);
}

void IEEEFloat::div_exact(const IEEEFloat &o)
{
    Unpacked a = unpack(e_, m_, *num_), b = unpack(e_, m_, *o.num_);
    if (takes_nan(a, b, *num_, *o.num_)) {
        return;
    }
    bool s = a.s != b.s;
    // Order matters: the undefined quotients 0/0 and infinity/infinity must be caught before the
    // tests on a single operand below.
    if ((a.zero && b.zero) || (a.inf && b.inf)) {
        set_nan();
        return;
    }
    if (b.zero || a.inf) {
        set_inf(s);
        return;
    }
    if (b.inf || a.zero) {
        set_zero(s);
        return;
    }
    unbias(e_, m_, a.E, a.S);
    unbias(e_, m_, b.E, b.S);
    // Subnormal significands are shifted until their leading bit reaches position m, with the
    // exponent lowered to match. Without this a short dividend over a full divisor would give too
    // few quotient bits. For m = 10 and S = 1, z is 9, so S becomes 1024 and E drops by 10.
    for (Unpacked *x : {&a, &b}) {
        if (x->subnormal) {
            unsigned long z = x->S.leading_zeros(m_);
            x->E -= Number(static_cast<long>(z + 1));
            Number::shift_left(x->S, z + 1, x->S);
        }
    }
    // Three extra quotient bits beyond the significand keep a guard bit even
    // for the narrowest formats.
    const unsigned long extra = 2 * m_ + 3;
    // The dividend was scaled by 2^(2m + 3), so E drops by that amount less the m that
    // round_and_pack subtracts, which is m + 3.
    Number E = a.E - b.E - Number(static_cast<long>(m_ + 3));
    Number N;
    Number::shift_left(a.S, extra, N);
    Number Q, R;
    N.divmod(b.S, Q, R);
    // A remainder is recorded as an extra lowest 1 bit, with E lowered to keep the scale. It makes
    // the quotient count as inexact and keeps it from looking like a tie.
    if (R.sign() != 0) {
        E -= 1L;
        Number::shift_left(Q, 1, Q);
        Q += 1L;
    }
    round_and_pack(e_, m_, rounding_mode_, s, Q, E, *num_);
}

#undef DREV_SOFT_BINOP

// The operations below are computed exactly in every kind and rounded once.

void IEEEFloat::sqrt()
{
    Unpacked u = unpack(e_, m_, get_bits());
    // NaN, both zeros and +infinity are their own roots; a remaining negative operand, including
    // -infinity, gives NaN.
    if (u.nan || u.zero || (u.inf && !u.s)) {
        return;
    }
    if (u.s) {
        set_nan();
        return;
    }
    // value S * 2^k with k even, S scaled up so that its root has m + 4
    // bits at least; the remainder of the integer root is the sticky bit
    unbias(e_, m_, u.E, u.S);
    long k = to_long_or_throw(u.E - Number(static_cast<long>(m_)));
    Number S = u.S;
    // An odd exponent moves one factor of 2 into S so that k can be halved exactly. For the root
    // of 2 with m = 10, S = 1024 and k = -9 become 2048 and -10.
    if (k % 2 != 0) {
        Number::shift_left(S, 1, S);
        k -= 1;
    }
    // The scale is even, which keeps k even.
    const unsigned long scale = 2 * (m_ + 3);
    Number::shift_left(S, scale, S);
    k -= static_cast<long>(scale);
    mpz_class z = S.get_num(), root, rest;
    mpz_sqrtrem(root.get_mpz_t(), rest.get_mpz_t(), z.get_mpz_t());
    Number R(root, mpz_class(1));
    // The root carries weight 2^(k/2), and adding m matches the scaling that round_and_pack
    // expects. In the example k is now -36 and the root of 2^37 is 370727, so E = -18 + 10 = -8.
    Number E(k / 2 + static_cast<long>(m_));
    if (rest != 0) {
        Number::shift_left(R, 1, R);
        R += 1L;
        E -= 1L;
    }
    Number out;
    round_and_pack(e_, m_, rounding_mode_, false, R, E, out);
    set_pattern(out);
}

void IEEEFloat::fma(const IEEEFloat &y, const IEEEFloat &z)
{
    Unpacked a = unpack(e_, m_, get_bits()), b = unpack(e_, m_, y.get_bits()), c = unpack(e_, m_, z.get_bits());
    const bool ps = a.s != b.s;
    // Computes this * y + z. Unlike the two-operand paths, a NaN operand is not passed on: the
    // result is the standard NaN pattern.
    if (a.nan || b.nan || c.nan || (a.inf && b.zero) || (a.zero && b.inf)) {
        set_nan();
        return;
    }
    if (a.inf || b.inf) {
        // An infinite product plus an infinity of opposite sign is undefined.
        if (c.inf && c.s != ps) {
            set_nan();
        } else {
            set_inf(ps);
        }
        return;
    }
    if (c.inf) {
        set_inf(c.s);
        return;
    }
    // The product and sum are exact rationals, so rounding happens once, in the constructor below.
    // Special values are gone by now, which matters because to_number throws on NaN and infinity.
    Number q = to_number() * y.to_number() + z.to_number();
    if (q.sign() == 0) {
        // an exact zero: the sign both addends share, else +0 (-0 toward
        // minus infinity)
        const bool both_zero = (a.zero || b.zero) && c.zero;
        set_zero(both_zero && ps == c.s ? ps : rounding_mode_ == 3);
        return;
    }
    IEEEFloat r(q, e_, m_, rounding_mode_);
    set_pattern(r.get_bits());
}

void IEEEFloat::rem(const IEEEFloat &o)
{
    Unpacked a = unpack(e_, m_, get_bits()), b = unpack(e_, m_, o.get_bits());
    if (a.nan || b.nan || a.inf || b.zero) {
        set_nan();
        return;
    }
    // An infinite divisor leaves a finite x unchanged, and so does a zero x, whose sign is kept.
    if (b.inf || a.zero) {
        return;
    }
    // rem(x, y) = sign(x) rem(|x|, |y|): the nearest integer to a quotient
    // is symmetric in its sign
    Number x = to_number().abs(), y = o.to_number().abs();
    Number q = x / y;
    Number n, r;
    q.numerator().divmod(q.denominator(), n, r);
    Number twice_frac = (q - n) * Number(2L);
    // Compares the fraction of the quotient with one half and sends ties to the even integer. For
    // 5 and 3 the quotient 5/3 rounds to 2 and the value is -1; for 5 and 2 the tie 2.5 stays at 2
    // and the value is 1.
    const int c = twice_frac.compare(Number(1L));
    if (c > 0 || (c == 0 && n.test_bit(0))) {
        n += 1L;
    }
    Number value = x - n * y;
    if (value.sign() == 0) {
        // A zero remainder takes the sign of the dividend.
        set_zero(a.s);
        return;
    }
    if (a.s) {
        value.negate();
    }
    // exact in the format: any mode gives it
    IEEEFloat v(value, e_, m_, 0);
    set_pattern(v.get_bits());
}

void IEEEFloat::convert(std::uint64_t e2, std::uint64_t m2)
{
    if (e2 == e_ && m2 == m_) {
        return;
    }
    // Widening to binary64 is exact and needs no rounding mode. The result is held in a local,
    // since the two words share storage and the source must be read before the kind changes.
    if (kind_ == binary32 && select_representation(e2, m2) == binary64) {
        std::uint64_t r = ieee32_to_ieee64(w32_);
        ieee_exception_flags = 0;
        e_ = e2;
        m_ = m2;
        kind_ = binary64;
        w64_ = ieee64_is_nan(r) ? ieee64_default_nan() : r;
        return;
    }
    // Modes above 3 fall through to the exact path. Here w64_ is cleared before w32_ is written so
    // that the unused half of the storage stays zero.
    if (kind_ == binary64 && select_representation(e2, m2) == binary32 && rounding_mode_ <= 3) {
        std::uint32_t r = ieee64_to_ieee32(w64_, soft_mode(rounding_mode_));
        ieee_exception_flags = 0;
        e_ = e2;
        m_ = m2;
        kind_ = binary32;
        w64_ = 0;
        w32_ = ieee32_is_nan(r) ? ieee32_default_nan() : r;
        return;
    }
    // The old pattern and widths are saved before release and the new widths overwrite them;
    // unbias below still needs the old ones.
    Number p = get_bits();
    Unpacked u = unpack(e_, m_, p);
    std::uint64_t e1 = e_, m1 = m_;
    release();
    e_ = e2;
    m_ = m2;
    kind_ = general;
    num_ = new Number();
    if (u.nan) {
        set_nan();
    } else if (u.inf) {
        set_inf(u.s);
    } else {
        unbias(e1, m1, u.E, u.S);
        // The weight of S must stay 2^(E - m1) when read with m2, so E changes by m2 - m1. Going
        // from 10 to 23 fraction bits adds 13.
        u.E -= Number(static_cast<long>(m1));
        u.E += Number(static_cast<long>(m2));
        round_and_pack(e2, m2, rounding_mode_, u.s, u.S, u.E, *num_);
    }
    set_kind(select_representation(e2, m2));
}

IEEEFloat::IEEEFloat(const Number &q, std::uint64_t e, std::uint64_t m, unsigned rounding_mode)
    : IEEEFloat(e, m, general, rounding_mode)
{
    // The exact quotient is rounded once: enough quotient bits for the
    // significand and a guard bit, and a sticky bit for any remainder.
    if (q.sign() != 0) {
        bool s = q.sign() < 0;
        Number n = q.numerator().abs(), d = q.denominator();
        // The scale k gives the quotient m + 3 or m + 4 bits, enough for the significand and a
        // guard bit. For 1/3 with m = 10, k = 13 + 2 - 1 = 14 and 16384 / 3 leaves Q = 5461 and R
        // = 1.
        long k = static_cast<long>(m + 3) + static_cast<long>(d.bit_length()) - static_cast<long>(n.bit_length());
        if (k >= 0) {
            Number::shift_left(n, static_cast<unsigned long>(k), n);
        } else {
            Number::shift_left(d, static_cast<unsigned long>(-k), d);
        }
        Number Q, R;
        n.divmod(d, Q, R);
        // The quotient is 2^k too large, hence E = m - k. For 1/3 this is -4, and the remainder
        // then turns Q into 10923 and E into -5.
        Number E(static_cast<long>(m) - k);
        if (R.sign() != 0) {
            Number::shift_left(Q, 1, Q);
            Q += 1L;
            E -= 1L;
        }
        round_and_pack(e, m, rounding_mode_, s, Q, E, *num_);
    }
    set_kind(select_representation(e, m));
}

Number IEEEFloat::to_integer(std::uint64_t k) const
{
    Unpacked u = unpack(e_, m_, get_bits());
    // With k = 0 the result has no width limit and the rounding mode is not used: the quotient
    // from divmod is returned as it is. Zero, NaN and infinity give 0.
    if (k == 0) {
        if (u.zero || u.nan || u.inf) {
            return Number();
        }
        Number v = to_number();
        Number q, r;
        v.numerator().divmod(v.denominator(), q, r);
        return q;
    }
    // For a nonzero k, zeros and subnormals give 0 in every mode, even those that round away from
    // zero.
    if (u.E.sign() == 0) {
        return Number();
    }
    // value = S * 2^p with the implicit bit set; an all-ones exponent field
    // is read like any other.
    Number S = u.S;
    S.set_bit(m_, true);
    Number p = u.E - get_bias() - Number(static_cast<long>(m_));
    Number I;
    if (p.sign() >= 0) {
        // This also avoids a huge shift, since all low k bits would be zero anyway.
        if (!(p < Number(static_cast<long>(k)))) {
            return Number(); // a multiple of 2^k
        }
        Number::shift_left(S, static_cast<unsigned long>(to_long_or_throw(p)), I);
    } else {
        std::int64_t uu;
        Number minus_p = -p;
        // An exponent this low gives 0 without shifting, whatever the mode.
        if (!minus_p.get_int64(uu)) {
            return Number();
        }
        unsigned long sh = static_cast<unsigned long>(uu);
        Number R = S;
        R.truncate_bits(sh);
        Number::shift_right(S, sh, I);
        bool inexact = R.sign() != 0;
        bool inc = false;
        // R holds the bits below the point, and its bit sh - 1 is worth one half. With m = 10, 2.5
        // has S = 1280 and sh = 9, so I = 2 and R = 256: an exact half, and mode 0 keeps the even
        // 2, while 3.5 becomes 4.
        switch (rounding_mode_) {
        case 0: {
            bool half = R.test_bit(sh - 1);
            bool below = sh >= 2 && R.scan1(0) < sh - 1;
            inc = half && (below || I.test_bit(0));
            break;
        }
        case 2: inc = inexact && !u.s; break;
        case 3: inc = inexact && u.s; break;
        case 4: inc = R.test_bit(sh - 1); break;
        default: break;
        }
        if (inc) {
            I += 1L;
        }
    }
    // The magnitude is reduced modulo 2^k before the sign is applied, so a negative input can give
    // a negative result: -300 with k = 8 gives -(300 - 256) = -44.
    I.truncate_bits(k);
    if (u.s) {
        I.negate();
    }
    return I;
}

} // namespace drev
