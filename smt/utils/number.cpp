/*
 * Computes with exact fractions, first in two 64-bit words and, where a step would overflow, again
 * in GMP. Sums and products write their target only after every overflow check has passed, so the
 * fall-through to GMP still sees the old operands. A den_ of 0 marks the GMP form, and num_ then
 * holds the pointer to a heap rational that the Number owns. The GMP paths share one set of
 * scratch values, so what a slot holds lasts only until the next call that uses that slot. Results
 * are mostly left in the form they were made in, so equality, ordering and hashing must accept one
 * value in either form.
 */
#include "smt/utils/number.h"

#include <climits>
#include <cstring>
#include <ostream>
#include <sstream>

#include "smt/utils/exception.h"

namespace drev {

namespace {

// Kept out of the small form altogether: its negation does not fit a word, so banning it lets
// negate, normalize and operator/= flip signs without a check. A result equal to it counts as
// overflow.
constexpr std::int64_t min64 = INT64_MIN;
constexpr std::int64_t max64 = INT64_MAX;

// Process-wide temporaries of the arbitrary-precision paths, so that those
// paths allocate no GMP values of their own. Nothing is kept in them across
// calls.
struct Scratch {
    // Slots are picked by hand in each method. z[0] is the busiest (normalize, the powers of two
    // and the shifts all write it), so do not keep a value there across a call to another Number
    // method.
    mpz_t z[4];
    mpq_t q[2];
    Scratch()
    {
        for (auto &x : z) {
            mpz_init(x);
        }
        for (auto &x : q) {
            mpq_init(x);
        }
    }
    ~Scratch()
    {
        for (auto &x : z) {
            mpz_clear(x);
        }
        for (auto &x : q) {
            mpq_clear(x);
        }
    }
};

Scratch &scratch()
{
    // Built on the first call, so a Number used by another static object's constructor finds the
    // slots initialised, whatever the order in which the source files' statics are set up.
    static Scratch s;
    return s;
}

// Initialised at start-up so that no Number operation pays for the guard.
[[maybe_unused]] const Scratch &scratch_at_startup = scratch();

// Binary gcd: shifts and subtractions only. A memo table of small pairs
// (8 MiB) missed the caches on nearly every call during simplex pivoting and
// cost more than computing the result.
inline std::uint64_t binary_gcd(std::uint64_t x, std::uint64_t y)
{
    // Besides giving gcd(0, y) = y, these two tests keep zero away from __builtin_ctzll, whose
    // result is undefined for it.
    if (x == 0) return y;
    if (y == 0) return x;
    // Integral coefficients make one side 1 most of the time while pivoting.
    if (x == 1 || y == 1) return 1;
    // The power of two common to both sides is set aside here and put back at the end. For 12 and
    // 18 shift is 1 and x becomes 3; y goes 18, 9, 6, 3, 0, and the answer is 3 << 1 = 6.
    const int shift = __builtin_ctzll(x | y);
    x >>= __builtin_ctzll(x);
    do {
        // x is odd at this point, so factors of two in y cannot belong to the gcd and are dropped.
        // After the swap both are odd with x <= y, so the difference is even and the next round
        // shrinks it again.
        y >>= __builtin_ctzll(y);
        if (x > y) {
            std::uint64_t t = x;
            x = y;
            y = t;
        }
        y -= x;
    } while (y != 0);
    return x << shift;
}

inline std::uint64_t mag(std::int64_t a)
{
    // The negation relies on a not being -2^63, which callers keep out by moving such values to
    // GMP first.
    return a < 0 ? static_cast<std::uint64_t>(-a) : static_cast<std::uint64_t>(a);
}

// Gives a heap rational set to 0/1. Ownership passes to the Number whose set_big receives it, and
// release() later clears and deletes it.
inline mpq_ptr new_mpq()
{
    auto *q = new __mpq_struct;
    mpq_init(q);
    return q;
}

inline bool fits32(const mpz_class &z)
{
    return mpz_cmp_si(z.get_mpz_t(), INT32_MIN) >= 0 && mpz_cmp_si(z.get_mpz_t(), INT32_MAX) <= 0;
}

// Sum or difference of two words; fails on overflow and on -2^63 (which the
// small form never holds).
inline bool add_words(std::int64_t &out, std::int64_t a, std::int64_t b, bool sub)
{
    // Answers true on success, the opposite of checked_mul and checked_div, which answer true on
    // overflow; conditions that mix them negate only the latter two.
    std::int64_t r;
    bool ovf = sub ? __builtin_sub_overflow(a, b, &r) : __builtin_add_overflow(a, b, &r);
    if (ovf || r == min64) {
        return false;
    }
    out = r;
    return true;
}

} // namespace

std::int64_t gcd(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(binary_gcd(mag(a), mag(b)));
}

bool checked_mul(std::int64_t &out, std::int64_t a, std::int64_t b)
{
    // the processor's overflow flag, not a division: this sits on the path
    // of every small product
    std::int64_t r;
    if (__builtin_mul_overflow(a, b, &r) || r == min64) {
        return true;
    }
    out = r;
    return false;
}

bool checked_div(std::int64_t &out, std::int64_t a, std::int64_t b)
{
    if (a == min64 && b == -1) {
        return true;
    }
    out = a / b;
    return false;
}

// ---------------------------------------------------------------------------
// Construction and assignment

Number::Number(long num, long den) : num_(num), den_(den)
{
    // The check must come before normalize, whose word path negates and takes magnitudes.
    // Number(-2^63, 2) is thus reduced in GMP to -2^62 and stays in that form although the result
    // would fit a word.
    fix_overflow_marker();
    normalize();
}

Number::Number(mpz_srcptr num, mpz_srcptr den) : num_(0), den_(1)
{
    mpq_ptr q = new_mpq();
    mpz_set(mpq_numref(q), num);
    mpz_set(mpq_denref(q), den);
    set_big(q);
    normalize();
}

Number::Number(const mpz_class &num, const mpz_class &den) : num_(0), den_(1)
{
    // The limit is 32 bits, not 64, so an integer such as 2^40 arriving as an mpz_class is stored
    // in the GMP form. Code that tests is_small() cannot take it to mean that the value is too
    // large for a word.
    if (fits32(num) && fits32(den)) {
        num_ = num.get_si();
        den_ = den.get_si();
    } else {
        mpq_ptr q = new_mpq();
        mpz_set(mpq_numref(q), num.get_mpz_t());
        mpz_set(mpq_denref(q), den.get_mpz_t());
        set_big(q);
    }
    normalize();
}

Number::Number(const mpq_class &q) : Number(q.get_num(), q.get_den()) {}

void Number::copy_big(const Number &other)
{
    // The copy constructor has already copied the other Number's pointer word into num_. Replacing
    // it with a rational of its own is what keeps two Numbers from freeing the same one.
    mpq_ptr q = new_mpq();
    mpq_set(q, other.big());
    set_big(q);
}

void Number::release()
{
    if (!is_small()) {
        mpq_ptr q = big();
        mpq_clear(q);
        delete q;
        // Back to a small zero, so that the destructor or a later assignment does not free the
        // rational a second time.
        num_ = 0;
        den_ = 1;
    }
}

Number &Number::assign_number(const Number &other)
{
    if (this == &other) {
        return *this;
    }
    if (other.is_small()) {
        if (is_small()) {
            num_ = other.num_;
            den_ = other.den_;
        } else {
            // A target already in the GMP form keeps its rational and takes the new value in it,
            // which saves a free now and a likely allocation later. The pair is in lowest terms
            // already, so no reduction follows.
            mpz_set_si(mpq_numref(big()), other.num_);
            mpz_set_si(mpq_denref(big()), other.den_);
        }
    } else {
        assign_big(other.big());
    }
    return *this;
}

void Number::assign_long(long n)
{
    if (is_small()) {
        num_ = n;
        den_ = 1;
        fix_overflow_marker();
    } else {
        mpz_set_si(mpq_numref(big()), n);
        mpz_set_ui(mpq_denref(big()), 1);
    }
}

void Number::assign_ulong(unsigned long n)
{
    // Values up to 2^63 - 1 go through the signed path; the cast to long below would turn anything
    // larger negative.
    if (n <= static_cast<unsigned long>(max64)) {
        assign_long(static_cast<long>(n));
        return;
    }
    // set_big overwrites num_ without freeing, so it may be called only while the target is small.
    // A target in the GMP form reuses the rational it has.
    if (is_small()) {
        set_big(new_mpq());
    }
    mpz_set_ui(mpq_numref(big()), n);
    mpz_set_ui(mpq_denref(big()), 1);
}

void Number::assign_big(mpq_srcptr q)
{
    if (is_small()) {
        set_big(new_mpq());
    }
    mpq_set(big(), q);
}

void Number::assign_big_int(mpz_srcptr z)
{
    if (is_small()) {
        set_big(new_mpq());
    }
    mpz_set(mpq_numref(big()), z);
    mpz_set_ui(mpq_denref(big()), 1);
}

void Number::to_gmp()
{
    if (is_small()) {
        std::int64_t n = num_, d = den_;
        mpq_ptr q = new_mpq();
        // The words are copied as they stand, sign of the denominator included, so a pair that was
        // not in lowest terms still needs normalize afterwards.
        mpz_set_si(mpq_numref(q), n);
        mpz_set_si(mpq_denref(q), d);
        set_big(q);
    }
}

bool Number::fix_overflow_marker()
{
    if (is_small() && (num_ == min64 || den_ == min64)) {
        to_gmp();
        return true;
    }
    return false;
}

void Number::normalize()
{
    if (is_small()) {
        if (num_ == 0) {
            den_ = 1;
            return;
        }
        // For 6/-4 the gcd is 2, giving 3/-2, and the sign step then moves the minus up to give
        // -3/2. The zero case has returned already, so g is at least 1.
        std::int64_t g = gcd(num_, den_);
        num_ /= g;
        den_ /= g;
        if (den_ < 0) {
            num_ = -num_;
            den_ = -den_;
        }
    } else {
        mpq_ptr q = big();
        if (mpz_sgn(mpq_numref(q)) == 0) {
            mpz_set_ui(mpq_denref(q), 1);
            return;
        }
        // A denominator of 1 or -1 has nothing to cancel, so integers skip the gcd and the two
        // divisions; -1 still reaches the sign step below.
        if (mpz_cmpabs_ui(mpq_denref(q), 1) != 0) {
            mpz_ptr g = scratch().z[0];
            mpz_gcd(g, mpq_numref(q), mpq_denref(q));
            mpz_divexact(mpq_numref(q), mpq_numref(q), g);
            mpz_divexact(mpq_denref(q), mpq_denref(q), g);
        }
        if (mpz_sgn(mpq_denref(q)) < 0) {
            mpz_neg(mpq_numref(q), mpq_numref(q));
            mpz_neg(mpq_denref(q), mpq_denref(q));
        }
    }
}

mpq_srcptr Number::as_mpq(mpq_ptr s) const
{
    // A value in the GMP form is returned in place and s is left alone; only a small one is
    // written to s. The view is therefore valid only until the Number changes or the slot is used
    // again.
    if (!is_small()) {
        return big();
    }
    mpz_set_si(mpq_numref(s), num_);
    mpz_set_si(mpq_denref(s), den_);
    return s;
}

// ---------------------------------------------------------------------------
// Arithmetic

void Number::add_sub(const Number &o, bool sub)
{
    if (is_small() && o.is_small()) {
        const std::int64_t a = num_, b = den_, c = o.num_, d = o.den_;
        if (b == 1 && d == 1) {
            // two integers whose sum leaves the word: operator+= and
            // operator-= tried the word first
        } else if (b == d) {
            // Equal denominators: only the sum needs reducing.
            std::int64_t s;
            // 1/6 + 1/6 gives s = 2 and t = gcd(2, 6) = 2, hence 1/3. If the sum overflows,
            // nothing has been stored and control drops to the GMP code at the end.
            if (add_words(s, a, c, sub)) {
                const std::int64_t t = gcd(s, b);
                if (s == 0) {
                    num_ = 0;
                    den_ = 1;
                } else {
                    num_ = s / t;
                    den_ = b / t;
                }
                return;
            }
        } else if (gcd(b, d) == 1) {
            // Coprime denominators: the sum over b*d is already in lowest
            // terms, and no division is needed.
            std::int64_t p, q, s, den;
            if (!checked_mul(p, a, d) && !checked_mul(q, c, b) && add_words(s, p, q, sub) &&
                !checked_mul(den, b, d)) {
                num_ = s;
                den_ = s == 0 ? 1 : den;
                return;
            }
        } else {
            // With g = gcd(b, d), the sum is taken over b1 * d rather than b * d, and only a
            // factor of g can still cancel. For 1/6 + 1/10: g = 2, b1 = 3, d1 = 5, s = 5 + 3 = 8,
            // t = gcd(8, 2) = 2, so n = 4, dt = 5, den = 15 and the result is 4/15. Smaller
            // intermediates mean fewer trips to GMP.
            std::int64_t g = gcd(b, d);
            std::int64_t b1, d1, p, q, s;
            if (!checked_div(b1, b, g) && !checked_div(d1, d, g) && !checked_mul(p, a, d1) &&
                !checked_mul(q, c, b1) && add_words(s, p, q, sub)) {
                if (s == 0) {
                    num_ = 0;
                    den_ = 1;
                    return;
                }
                std::int64_t t = gcd(s, g);
                std::int64_t n, dt, den;
                if (!checked_div(n, s, t) && !checked_div(dt, d, t) && !checked_mul(den, b1, dt)) {
                    num_ = n;
                    den_ = den;
                    return;
                }
            }
        }
    }
    // x += x: convert first, then view the right operand.
    to_gmp();
    mpq_srcptr r = o.as_mpq(scratch().q[0]);
    if (sub) {
        mpq_sub(big(), big(), r);
    } else {
        mpq_add(big(), big(), r);
    }
}

void Number::add_product_slow(const Number &x, const Number &y)
{
    if (x.is_small() && y.is_small()) {
        // mostly a small product: the word paths of the two steps
        Number p = x;
        p *= y;
        *this += p;
        return;
    }
    // a large value times a small zero is a small zero, which adds nothing
    if (!x.is_small() && y.is_small() && y.num_ == 0) return;
    // At most one side is small, and its conversion takes its own scratch
    // slot; the product may overwrite y's (GMP allows the output to be an
    // input). x or y may be *this: the product is made before *this changes
    // form.
    Scratch &s = scratch();
    mpq_mul(s.q[1], x.as_mpq(s.q[0]), y.as_mpq(s.q[1]));
    to_gmp();
    mpq_add(big(), big(), s.q[1]);
}

Number &Number::multiply(const Number &o)
{
    if (is_small() && o.is_small()) {
        const std::int64_t a = num_, b = den_, c = o.num_, d = o.den_;
        if (a == 0 || c == 0) {
            num_ = 0;
            den_ = 1;
            return *this;
        }
        if (b == 1 && d == 1) {
            // two integers whose product leaves the word: operator*= tried
            // the word first
        } else {
            // Cancelling crosswise before multiplying keeps the products small and leaves them in
            // lowest terms, since each operand was reduced already. For 4/9 * 3/8: g1 = gcd(4, 8)
            // = 4 and g2 = gcd(3, 9) = 3, leaving 1 * 1 over 3 * 2, that is 1/6.
            const std::int64_t g1 = d == 1 ? 1 : gcd(a, d), g2 = b == 1 ? 1 : gcd(c, b);
            // Divisions cost far more than the tests that skip them.
            const std::int64_t n1 = g1 == 1 ? a : a / g1, n2 = g2 == 1 ? c : c / g2;
            const std::int64_t e1 = g2 == 1 ? b : b / g2, e2 = g1 == 1 ? d : d / g1;
            std::int64_t n, den;
            if (!checked_mul(n, n1, n2) && !checked_mul(den, e1, e2)) {
                num_ = n;
                den_ = den;
                return *this;
            }
        }
    } else if (!is_small() && o.is_small() && o.num_ == 0) {
        // A zero product gives up the heap rational and returns to the small 0/1.
        release();
        return *this;
    }
    // Conversion comes before the view of o because o may be *this: in x *= x the view is then the
    // converted rational itself.
    to_gmp();
    mpq_mul(big(), big(), o.as_mpq(scratch().q[0]));
    return *this;
}

Number &Number::operator/=(const Number &o)
{
    if (is_small() && o.is_small()) {
        // The reciprocal of a value in lowest terms is in lowest terms: only
        // the sign moves to the numerator.
        Number r;
        // The words are stored without normalize: dividing by -2/3 multiplies by -3/2. r is a
        // separate Number, so x /= x still reads the divisor before *this changes.
        r.num_ = o.num_ < 0 ? -o.den_ : o.den_;
        r.den_ = o.num_ < 0 ? -o.num_ : o.num_;
        return *this *= r;
    }
    to_gmp();
    mpq_div(big(), big(), o.as_mpq(scratch().q[0]));
    return *this;
}

void Number::negate_big() { mpz_neg(mpq_numref(big()), mpq_numref(big())); }

Number Number::abs() const
{
    Number r(*this);
    if (r.sign() < 0) {
        r.negate();
    }
    return r;
}

Number Number::reciprocal() const
{
    if (is_small()) {
        Number r;
        r.num_ = den_;
        r.den_ = num_;
        // Only the sign can need repair here: -2/3 is swapped to 3/-2 and becomes -3/2. A zero
        // argument would put 0 in den_, the mark of the GMP form, hence the precondition.
        r.normalize();
        return r;
    }
    Number r(*this);
    mpq_inv(r.big(), r.big());
    return r;
}

void Number::pow2(unsigned long k, Number &out)
{
    // 2^62 is the largest power of two that fits a signed word; 2^63 already needs GMP.
    if (k <= 62) {
        out = static_cast<long>(1UL << k);
        return;
    }
    mpz_ptr z = scratch().z[0];
    mpz_set_ui(z, 1);
    mpz_mul_2exp(z, z, k);
    out.assign_big_int(z);
}

Number Number::pow2(unsigned long k)
{
    Number r;
    pow2(k, r);
    return r;
}

// ---------------------------------------------------------------------------
// Comparisons

int Number::sign_big() const { return mpq_sgn(big()); }

bool Number::is_integer() const
{
    return is_small() ? den_ == 1 : mpz_cmp_ui(mpq_denref(big()), 1) == 0;
}

bool Number::equals_mixed(const Number &o) const
{
    if (is_small() && o.is_small()) {
        return num_ == o.num_ && den_ == o.den_;
    }
    if (!is_small() && !o.is_small()) {
        return mpq_equal(big(), o.big()) != 0;
    }
    const Number &s = is_small() ? *this : o;
    const Number &g = is_small() ? o : *this;
    // Both sides are in lowest terms with positive denominators, so equal values have equal parts
    // and no cross product is needed, even when the GMP side holds a value that would fit words.
    return mpz_cmp_si(mpq_numref(g.big()), s.num_) == 0 && mpz_cmp_si(mpq_denref(g.big()), s.den_) == 0;
}

bool Number::equals_long_big(long n) const
{
    return mpz_cmp_si(mpq_numref(big()), n) == 0 && mpz_cmp_ui(mpq_denref(big()), 1) == 0;
}

bool Number::operator<(const Number &o) const
{
    // The signs settle most mixed cases without arithmetic. Past these two tests o is positive and
    // this is not negative, or both are negative.
    int sa = sign(), sc = o.sign();
    if (sa < 0 && sc >= 0) {
        return true;
    }
    if (sa >= 0 && sc <= 0) {
        return false;
    }
    if (is_small() && o.is_small()) {
        if (den_ == 1 && o.den_ == 1) {
            return num_ < o.num_;
        }
        // Cross products of two 64-bit words always fit 128 bits.
        return static_cast<__int128>(num_) * o.den_ < static_cast<__int128>(o.num_) * den_;
    }
    return mpq_cmp(as_mpq(scratch().q[0]), o.as_mpq(scratch().q[1])) < 0;
}

int Number::compare_mixed(const Number &o) const
{
    if (is_small() && o.is_small()) {
        // Denominators are positive: one cross product decides.
        const __int128 l = static_cast<__int128>(num_) * o.den_, r = static_cast<__int128>(o.num_) * den_;
        return l < r ? -1 : (l > r ? 1 : 0);
    }
    if (*this == o) {
        return 0;
    }
    return *this < o ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Integer operations

namespace {
// Loads the numerator of n into z.
void load_num(mpz_ptr z, const Number &n)
{
    mpz_set(z, n.get_num().get_mpz_t());
}
} // namespace

void Number::divmod(const Number &divisor, Number &quotient, Number &remainder) const
{
    if (is_small() && divisor.is_small()) {
        // Both words are read before either output is written, so quotient or remainder may be one
        // of the operands. -7 by 2 gives -3 and remainder -1.
        std::int64_t a = num_, c = divisor.num_;
        quotient = static_cast<long>(a / c);
        remainder = static_cast<long>(a % c);
        return;
    }
    Scratch &s = scratch();
    if (is_small()) {
        mpz_set_si(s.z[2], num_);
    } else {
        mpz_set(s.z[2], mpq_numref(big()));
    }
    if (divisor.is_small()) {
        mpz_set_si(s.z[3], divisor.num_);
    } else {
        mpz_set(s.z[3], mpq_numref(divisor.big()));
    }
    // Operands were copied to z[2] and z[3] and results land in z[0] and z[1], so the outputs may
    // again overlap the operands. Truncating division matches / and % on words; the results stay
    // in the GMP form even when small.
    mpz_tdiv_qr(s.z[0], s.z[1], s.z[2], s.z[3]);
    quotient.assign_big_int(s.z[0]);
    remainder.assign_big_int(s.z[1]);
}

bool Number::get_int64(std::int64_t &out) const
{
    if (is_small()) {
        out = num_;
        return true;
    }
    // The GMP form may hold a value that fits a word, including -2^63, so callers can receive that
    // value here although the small form never has it.
    if (mpz_fits_slong_p(mpq_numref(big()))) {
        out = mpz_get_si(mpq_numref(big()));
        return true;
    }
    return false;
}

bool Number::test_bit(unsigned long k) const
{
    if (is_small()) {
        // Negative numbers read as two's complement with endless sign bits, as mpz_tstbit does.
        // The separate case is needed because shifting a 64-bit word by 64 or more is undefined.
        if (k >= 64) {
            return num_ < 0;
        }
        return (static_cast<std::uint64_t>(num_) >> k) & 1U;
    }
    return mpz_tstbit(mpq_numref(big()), k) != 0;
}

void Number::set_bit(unsigned long k, bool value)
{
    if (is_small()) {
        if (k <= 62) {
            std::uint64_t u = static_cast<std::uint64_t>(num_);
            u = value ? (u | (std::uint64_t{1} << k)) : (u & ~(std::uint64_t{1} << k));
            num_ = static_cast<std::int64_t>(u);
            // Clearing a bit can produce the banned word: -2^62 with bit 62 cleared is -2^63,
            // which then moves to GMP.
            fix_overflow_marker();
            return;
        }
        // Bits from 63 up are copies of the sign in the small form.
        if (value == (num_ < 0)) {
            return;
        }
        // The bit differs from the sign, so the result leaves the word: setting bit 63 of 0 gives
        // 2^63.
        to_gmp();
    }
    if (value) {
        mpz_setbit(mpq_numref(big()), k);
    } else {
        mpz_clrbit(mpq_numref(big()), k);
    }
}

unsigned long Number::scan1(unsigned long k) const
{
    if (is_small()) {
        // From bit 64 up only sign copies remain: a negative value has a 1 right at k, any other
        // has none, reported as ULONG_MAX just as mpz_scan1 does. For 12, scanning from 0 finds
        // bit 2.
        if (k >= 64) {
            return num_ < 0 ? k : ULONG_MAX;
        }
        std::uint64_t u = static_cast<std::uint64_t>(num_) >> k;
        return u ? k + static_cast<unsigned long>(__builtin_ctzll(u)) : ULONG_MAX;
    }
    return mpz_scan1(mpq_numref(big()), k);
}

unsigned long Number::scan0(unsigned long k) const
{
    if (is_small()) {
        if (k >= 64) {
            return num_ < 0 ? ULONG_MAX : k;
        }
        // The complement turns the search for a 0 into one for a 1: for 7 scanned from 0 the
        // answer is 3. A negative word has no 0 above its top bit, so it can end in ULONG_MAX.
        std::uint64_t u = ~static_cast<std::uint64_t>(num_) >> k;
        return u ? k + static_cast<unsigned long>(__builtin_ctzll(u)) : ULONG_MAX;
    }
    return mpz_scan0(mpq_numref(big()), k);
}

unsigned long Number::bit_length() const
{
    if (is_small()) {
        std::uint64_t m = mag(num_);
        return m == 0 ? 0 : 64 - static_cast<unsigned long>(__builtin_clzll(m));
    }
    mpz_srcptr z = mpq_numref(big());
    // mpz_sizeinbase answers 1 for zero, so zero is tested apart to agree with the word path.
    return mpz_sgn(z) == 0 ? 0 : mpz_sizeinbase(z, 2);
}

bool Number::fits_in_bits(unsigned long k) const
{
    // Negative values are reported as fitting any width, so a caller that cares, like
    // truncate_bits, must test the sign itself.
    if (sign() <= 0) {
        return true;
    }
    return bit_length() <= k;
}

unsigned long Number::leading_zeros(unsigned long k) const
{
    unsigned long len = bit_length();
    return len <= k ? k - len : 0;
}

void Number::bit_and(const Number &y, Number &out) const
{
    if (is_small() && y.is_small()) {
        // Two negative words can AND to -2^63, for example -2^62 and -2^62 - 1; assigning through
        // long sends that result to the GMP form.
        out = static_cast<long>(num_ & y.num_);
        return;
    }
    Scratch &s = scratch();
    load_num(s.z[2], *this);
    load_num(s.z[3], y);
    mpz_and(s.z[0], s.z[2], s.z[3]);
    out.assign_big_int(s.z[0]);
}

void Number::shift_left(const Number &x, unsigned long k, Number &out)
{
    if (k == 0) {
        out = x;
        return;
    }
    // The shift test asks whether the result stays below 2^63. With k = 61, 3 >> 2 is 0 and 3 <<
    // 61 is done in the word, while 4 >> 2 is 1 and goes to GMP. Negative values take the GMP
    // route too.
    if (x.is_small() && k <= 61 && x.num_ >= 0 && (static_cast<std::uint64_t>(x.num_) >> (63 - k)) == 0) {
        out = static_cast<long>(x.num_ << k);
        return;
    }
    Scratch &s = scratch();
    if (x.is_small()) {
        mpz_set_si(s.z[0], x.num_);
    } else {
        mpz_set(s.z[0], mpq_numref(x.big()));
    }
    mpz_mul_2exp(s.z[0], s.z[0], k);
    // A result that fits goes back to words, so -1 shifted by 3 ends as a small -8. The value
    // -2^63 fits a long but not the small form, hence the extra test.
    if (mpz_fits_slong_p(s.z[0]) && mpz_cmp_si(s.z[0], min64) != 0) {
        out = Number(mpz_get_si(s.z[0]));
        return;
    }
    out.assign_big_int(s.z[0]);
}

void Number::shift_right(const Number &x, unsigned long k, Number &out)
{
    if (k == 0) {
        out = x;
        return;
    }
    if (x.is_small()) {
        // Rounds toward minus infinity, as mpz_fdiv_q_2exp does below: -5 shifted by 1 is -3 in
        // both forms. Counts of 64 and more are answered from the sign, because the word shift is
        // undefined there.
        out = static_cast<long>(k >= 64 ? (x.num_ < 0 ? -1 : 0) : (x.num_ >> k));
        return;
    }
    mpz_ptr z = scratch().z[0];
    mpz_fdiv_q_2exp(z, mpq_numref(x.big()), k);
    out.assign_big_int(z);
}

void Number::truncate_bits(unsigned long k)
{
    // The sign is tested first because fits_in_bits accepts every negative value, and those must
    // be wrapped into 0 .. 2^k - 1: -1 with k = 8 becomes 255.
    if (sign() >= 0 && fits_in_bits(k)) {
        return;
    }
    if (is_small() && k <= 62) {
        num_ = num_ & static_cast<std::int64_t>((std::uint64_t{1} << k) - 1);
        den_ = 1;
        return;
    }
    // Small values that get here are negative with k of at least 63, and their wrapped result may
    // exceed a word: -1 with k = 64 becomes 2^64 - 1.
    to_gmp();
    mpz_fdiv_r_2exp(mpq_numref(big()), mpq_numref(big()), k);
    mpz_set_ui(mpq_denref(big()), 1);
}

void Number::pow2_minus(unsigned long k, const Number &x, Number &out)
{
    // Computed in a local so that out may be x itself. With k = 8 and x = 3 the result is 253, the
    // 8-bit two's complement of 3.
    Number r = pow2(k);
    r -= x;
    out = std::move(r);
}

// ---------------------------------------------------------------------------
// Conversions and text

mpz_class Number::get_num() const
{
    if (is_small()) {
        return mpz_class(static_cast<long>(num_));
    }
    return mpz_class(mpq_numref(big()));
}

mpz_class Number::get_den() const
{
    if (is_small()) {
        return mpz_class(static_cast<long>(den_));
    }
    return mpz_class(mpq_denref(big()));
}

Number Number::numerator() const
{
    if (is_small()) {
        return Number(static_cast<long>(num_));
    }
    Number r;
    r.assign_big_int(mpq_numref(big()));
    return r;
}

Number Number::denominator() const
{
    if (is_small()) {
        return Number(static_cast<long>(den_));
    }
    Number r;
    r.assign_big_int(mpq_denref(big()));
    return r;
}

void to_mpq(mpq_t out, const Number &n)
{
    mpq_init(out);
    if (n.is_small()) {
        mpz_set_si(mpq_numref(out), n.num_);
        mpz_set_si(mpq_denref(out), n.den_);
    } else {
        mpq_set(out, n.big());
    }
}

namespace {
void write_mpz(std::ostream &os, mpz_srcptr z)
{
    // The two extra characters hold a minus sign and the closing NUL. mpz_sizeinbase may count one
    // digit too many in base 10, so output stops at the NUL rather than at the buffer's size.
    std::string buf(mpz_sizeinbase(z, 10) + 2, '\0');
    mpz_get_str(buf.data(), 10, z);
    os << buf.c_str();
}
} // namespace

std::ostream &operator<<(std::ostream &os, const Number &n)
{
    if (n.is_small()) {
        os << n.num_;
        if (n.den_ != 1) {
            os << '/' << n.den_;
        }
    } else {
        write_mpz(os, mpq_numref(n.big()));
        if (mpz_cmp_ui(mpq_denref(n.big()), 1) != 0) {
            os << '/';
            write_mpz(os, mpq_denref(n.big()));
        }
    }
    return os;
}

std::string Number::to_str() const
{
    std::ostringstream os;
    os << *this;
    return os.str();
}

Number Number::from_str(const std::string &text)
{
    // Fast path: an optional minus sign and decimal digits that fit a word.
    {
        std::size_t i = 0;
        bool neg = !text.empty() && text[0] == '-';
        if (neg) {
            ++i;
        }
        std::uint64_t v = 0;
        bool ok = true;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c < '0' || c > '9') {
                ok = false;
                break;
            }
            unsigned digit = static_cast<unsigned>(c - '0');
            // This is (2^63 - 1) / 10. At the limit the last digit may be up to 7, or 8 after a
            // minus sign, since -2^63 is one further from zero; longer numbers go on to the GMP
            // parser.
            constexpr std::uint64_t limit = 922337203685477580ULL;
            if (v > limit || (v == limit && digit > (neg ? 8U : 7U))) {
                ok = false;
                break;
            }
            v = v * 10 + digit;
        }
        if (ok) {
            if (neg) {
                // Negating this v as a long would overflow, so -2^63 is passed on directly and the
                // constructor puts it in the GMP form.
                if (v == (std::uint64_t{1} << 63)) {
                    return Number(min64);
                }
                return Number(-static_cast<long>(v));
            }
            return Number(static_cast<long>(v));
        }
    }

    std::string t = text;
    std::size_t dot = t.find('.');
    if (dot != std::string::npos) {
        std::string after = t.substr(dot + 1);
        // The point is removed and a power of ten becomes the denominator: "3.25" turns into
        // "325/100", which canonicalize reduces to 13/4.
        t = t.substr(0, dot) + after + "/1" + std::string(after.size(), '0');
    }
    mpq_class q;
    // A zero denominator must be refused before canonicalize, which would divide by it.
    if (mpq_set_str(q.get_mpq_t(), t.c_str(), 10) != 0 || mpz_sgn(mpq_denref(q.get_mpq_t())) == 0) {
        throw Exception("invalid argument to Number::from_str: " + text);
    }
    q.canonicalize();
    return Number(q);
}

std::uint64_t Number::hash() const
{
    // Equal values hash equally whatever their form: a value whose parts fit
    // the small form hashes as the small form does.
    std::int64_t n = num_, d = den_;
    bool small = is_small();
    if (!small) {
        mpz_srcptr zn = mpq_numref(big()), zd = mpq_denref(big());
        // -2^63 is left to the limb hash because no small Number can hold it. The denominator is
        // positive, so it needs no such test.
        if (mpz_fits_slong_p(zn) && mpz_fits_slong_p(zd) && mpz_cmp_si(zn, min64) != 0) {
            n = mpz_get_si(zn);
            d = mpz_get_si(zd);
            small = true;
        }
    }
    if (small) {
        std::uint64_t u = static_cast<std::uint64_t>(n);
        return ((u << 32) | (u >> 32)) + 2 * static_cast<std::uint64_t>(d);
    }
    std::uint64_t h = 0;
    for (mpz_srcptr z : {mpq_numref(big()), mpq_denref(big())}) {
        std::size_t limbs = mpz_size(z);
        for (std::size_t i = 0; i < limbs; ++i) {
            // Limbs carry the magnitude only, so a large value and its negation share a hash;
            // equality still tells them apart.
            std::uint64_t limb = mpz_getlimbn(z, static_cast<mp_size_t>(i));
            h ^= limb + (h << 6) + (h >> 2);
        }
    }
    return h;
}

Number gcd_of(const Number &a, const Number &b)
{
    mpz_class g;
    mpz_class x = a.get_num(), y = b.get_num();
    mpz_gcd(g.get_mpz_t(), x.get_mpz_t(), y.get_mpz_t());
    // Goes through the constructor that picks the form, so a result within 32 bits comes back
    // small.
    return Number(g, mpz_class(1));
}

Number lcm_of(const Number &a, const Number &b)
{
    mpz_class l;
    // The temporaries from get_num live until the end of this statement, long enough for mpz_lcm
    // to read them. If either number is zero the result is 0.
    mpz_lcm(l.get_mpz_t(), a.get_num().get_mpz_t(), b.get_num().get_mpz_t());
    return Number(l, mpz_class(1));
}

} // namespace drev
