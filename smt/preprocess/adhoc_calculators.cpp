/*
 * Works backwards through a term: given an application d and the value v it must take, it picks
 * values for the arguments of d that are still free so that d evaluates to v. The list built at
 * the end maps each symbol tag to a calculator, and its compute does the work for that operator. A
 * compute first resolves the arguments, which swaps those that are not free for their model
 * values, then solves for the rest and records each choice in the shared model as a literal. Too
 * few free arguments, or a fixed argument the operator's rule cannot work with, end in an
 * exception. Bit-vector arithmetic is done on unsigned patterns, with signed operators reading
 * them as two's complement.
 */
#include "smt/preprocess/adhoc_calculators.h"

#include "smt/preprocess/free_coder.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/logger.h"

namespace drev::adhoccalculator {

namespace {

// resolve raises E1 when too few arguments are free, unless its caller passes another message, as
// the addition does with E2.
const char *const E1 = "Error: term is not free, cannot compute model!";
const char *const E2 = "term was not free..\n";
const char *const E3 = "We cannot find a value for this atom!";
const char *const E4 = "arrays are not yet supported..\n";
const char *const E5 = "asked to create non supported type..\n";
const char *const E6 = "Should not be called is never free!";

// Arithmetic on w-bit patterns, kept in 0 .. 2^w - 1.
struct Bits {
    uint64_t w;
    Number mod;
    // mod is 2^w, so norm(x) is x modulo 2^w; both fields must stay in step.
    explicit Bits(uint64_t width) : w(width), mod(Number::pow2(width)) {}
    Number norm(Number x) const
    {
        Number q, r;
        x.divmod(mod, q, r);
        // A negative x may leave a negative remainder; adding mod once brings it into range, so at
        // w = 4 the number -3 becomes 13.
        if (r.sign() < 0) {
            r += mod;
        }
        return r;
    }
    Number add(const Number &a, const Number &b) const
    {
        Number r = a;
        r += b;
        return norm(r);
    }
    Number sub(const Number &a, const Number &b) const
    {
        Number r = a;
        r -= b;
        return norm(r);
    }
    Number bit_xor(const Number &a, const Number &b) const
    {
        Number r = 0;
        // Only the low w bits are read, so the result is in range without norm.
        for (uint64_t i = 0; i < w; ++i) {
            r.set_bit(i, a.test_bit(i) != b.test_bit(i));
        }
        return r;
    }
    // In two's complement the complement of a is -a - 1: at w = 4, a = 5 (0101) gives 11 and then
    // 10 (1010).
    Number bit_not(const Number &a) const { return sub(sub(0, a), 1); }
    // Rotation to the left by k (to the right is a left rotation by w - k).
    Number rotate_left(const Number &a, uint64_t k) const
    {
        Number r = 0;
        for (uint64_t i = 0; i < w; ++i) {
            // Bit i moves to i + k and wraps at w: at w = 4, k = 1 turns 1001 into 0011. The
            // modulo also makes k = w the identity, which the inverse of a left rotation relies
            // on.
            r.set_bit((i + k) % w, a.test_bit(i));
        }
        return r;
    }
    // Bits hi..lo of a, as a number.
    Number extract(const Number &a, uint64_t hi, uint64_t lo) const
    {
        Number r = 0;
        for (uint64_t i = lo; i <= hi; ++i) {
            r.set_bit(i - lo, a.test_bit(i));
        }
        return r;
    }
    // The inverse of an odd number modulo 2^w (extended Euclid).
    Number inverse(const Number &o) const
    {
        // The loop keeps s0 * o = r0 and s1 * o = r1 modulo 2^w. When r1 reaches zero, r0 is the
        // greatest common divisor, which is 1 only for odd o, and s0 is then the inverse. At w =
        // 4, o = 3 the remainders run 16, 3, 1, 0 and s0 ends at -5, which norm turns into 11; 3 *
        // 11 = 33 is 1 modulo 16.
        Number r0 = mod, r1 = norm(o), s0 = 0, s1 = 1;
        while (!r1.is_zero()) {
            Number q, r;
            r0.divmod(r1, q, r);
            Number s = s1;
            s *= q;
            Number s2 = s0;
            s2 -= s;
            r0 = r1;
            r1 = r;
            s0 = s1;
            s1 = s2;
        }
        return norm(s0);
    }
    Number mul(const Number &a, const Number &b) const
    {
        Number r = a;
        r *= b;
        return norm(r);
    }
};

// Helpers shared by the calculators: reading model values, building constants and resolving
// arguments. The concrete classes add no state of their own, only a compute.
class Base : public AdHocCalculator {
public:
    using AdHocCalculator::AdHocCalculator;

protected:
    [[noreturn]] static void fail(const char *msg) { throw error(msg); }
    // Compares with the true symbol alone, so whatever else is passed counts as false; v has to be
    // a Boolean constant already.
    bool is_true(const Term *v) const { return v->get_symbol() == tm_->get_true_symbol(); }
    const Term *boolean(bool b) const { return b ? tm_->get_true_term() : tm_->get_false_term(); }
    // Expects a numeral, such as the demanded value or an argument that resolve found not to be
    // free.
    Number value(const Term *t) const
    {
        Number n;
        tm_->get_number(t->get_symbol(), &n);
        return n;
    }
    uint64_t width(const Term *t) const
    {
        uint64_t w = 0;
        tm_->is_bv_type(t->get_type(), &w);
        return w;
    }
    // Reduces n modulo 2^w first, so callers may pass a number that ran over: 15 + 1 at width 4
    // becomes 0.
    const Term *bv(const Number &n, uint64_t w) const { return tm_->make_bv_number(Bits(w).norm(n), w); }
    // Both arguments of `d` must be free: the first takes `x`, the second `y`.
    void assign_both(const Term *d, const Term *x, const Term *y)
    {
        const Term *a[2];
        bool f[2];
        // Needing two free arguments raises E1 if either one already has a value, since the fixed
        // pair x, y could contradict it.
        resolve(d, 2, a, f, 2);
        assign_value(a[0], x);
        assign_value(a[1], y);
    }
    // Resolves the first `n` arguments of `d` into a[], their freedom into f[];
    // raises `msg` unless at least `need` of them are free.
    void resolve(const Term *d, uint64_t n, const Term **a, bool *f, int need, const char *msg = E1)
    {
        int free = 0;
        for (uint64_t i = 0; i < n; ++i) {
            a[i] = d->get_arg(i);
            // When this returns false, a[i] has been replaced by its model value; when it returns
            // true, a[i] is still the argument itself. The callers depend on this to read a fixed
            // argument with value() or is_true().
            f[i] = resolve_argument(a[i]);
            free += f[i] ? 1 : 0;
        }
        if (free < need) {
            fail(msg);
        }
    }
    // (a < b) = want over w bits, unsigned or signed (two's complement).
    void less(const Term *a, bool fa, const Term *b, bool fb, bool want, uint64_t w, bool is_signed);
};

// Declares a calculator that differs from the others only in compute and inherits the constructor
// through Base.
#define DREV_CALCULATOR(NAME)                                                                                          \
    class NAME : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        void compute(const Term *d, const Term *v) override;                                                           \
    }

DREV_CALCULATOR(AndAdHocCalculator);
DREV_CALCULATOR(OrAdHocCalculator);
DREV_CALCULATOR(NotAdHocCalculator);
DREV_CALCULATOR(IffAdHocCalculator);
DREV_CALCULATOR(EqAdHocCalculator);
DREV_CALCULATOR(IteAdHocCalculator);
DREV_CALCULATOR(BVConcatAdHocCalculator);
DREV_CALCULATOR(BVSelectAdHocCalculator);
DREV_CALCULATOR(BVNotAdHocCalculator);
DREV_CALCULATOR(BVAndAdHocCalculator);
DREV_CALCULATOR(BVOrAdHocCalculator);
DREV_CALCULATOR(BVXorAdHocCalculator);
DREV_CALCULATOR(BVUltAdHocCalculator);
DREV_CALCULATOR(BVSltAdHocCalculator);
DREV_CALCULATOR(BVUleAdHocCalculator);
DREV_CALCULATOR(BVSleAdHocCalculator);
DREV_CALCULATOR(BVCompAdHocCalculator);
DREV_CALCULATOR(BVNegAdHocCalculator);
DREV_CALCULATOR(BVAddAdHocCalculator);
DREV_CALCULATOR(BVSubAdHocCalculator);
DREV_CALCULATOR(BVMulAdHocCalculator);
DREV_CALCULATOR(BVUdivAdHocCalculator);
DREV_CALCULATOR(BVSdivAdHocCalculator);
DREV_CALCULATOR(BVUremAdHocCalculator);
DREV_CALCULATOR(BVSremAdHocCalculator);
DREV_CALCULATOR(BVLslAdHocCalculator);
DREV_CALCULATOR(BVLsrAdHocCalculator);
DREV_CALCULATOR(BVAsrAdHocCalculator);
DREV_CALCULATOR(BVRolAdHocCalculator);
DREV_CALCULATOR(BVRorAdHocCalculator);
DREV_CALCULATOR(BVZextAdHocCalculator);
DREV_CALCULATOR(BVSextAdHocCalculator);

#undef DREV_CALCULATOR

// Both connectives: the two free arguments take the demanded value.
void AndAdHocCalculator::compute(const Term *d, const Term *v)
{
    // One false argument would do for a false conjunction, but both are set so that neither free
    // argument is left without a value.
    assign_both(d, boolean(is_true(v)), boolean(is_true(v)));
}

void OrAdHocCalculator::compute(const Term *d, const Term *v)
{
    assign_both(d, boolean(is_true(v)), boolean(is_true(v)));
}

void NotAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[1];
    bool f[1];
    resolve(d, 1, a, f, 1);
    assign_value(a[0], boolean(!is_true(v)));
}

void IffAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    if (f[0] && f[1]) {
        // With the first argument true, the equivalence has the truth value of the second, which
        // therefore takes v.
        assign_value(a[0], tm_->get_true_term());
        assign_value(a[1], boolean(is_true(v)));
        return;
    }
    // At least one argument is free and the case of two has returned, so i is the free one and a[1
    // - i] holds a model value. The other two-argument calculators use the same step.
    const int i = f[0] ? 0 : 1;
    // The free side is true exactly when the fixed side agrees with v: fixed false and demanded
    // false give true, and true iff false is false.
    assign_value(a[i], boolean(is_true(a[1 - i]) == is_true(v)));
}

void EqAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    const Type *type = d->get_arg(0)->get_type();
    const bool is_bv = tm_->is_bv_type(type);
    if (f[0] && f[1]) {
        // With no fixed side to copy, a value must be made up, and that is done for bit-vectors
        // only, even when equality is demanded.
        if (!is_bv) {
            fail(E5);
        }
        const uint64_t w = width(d->get_arg(0));
        // 0 = 0 for a true equality, 1 and 0 for a false one; both constants exist at every width
        // from 1 up.
        assign_value(a[0], bv(is_true(v) ? 0 : 1, w));
        assign_value(a[1], bv(0, w));
        return;
    }
    const int i = f[0] ? 0 : 1;
    if (is_true(v)) {
        // Copying the fixed side needs no new value, so this case works for any type.
        assign_value(a[i], a[1 - i]);
    } else if (is_bv) {
        Number n = value(a[1 - i]);
        // The successor differs from n even when it wraps: at width 4, 15 gives 0.
        n += 1;
        assign_value(a[i], bv(n, width(d->get_arg(0))));
    } else {
        // A disequality needs a second value of the type, which is made here for bit-vectors only;
        // the type just selects the message.
        fail(tm_->is_array_type(type) ? E4 : E5);
    }
}

// A branch that is not free already has its value, so the condition picks
// the other one.
void IteAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[3];
    bool f[3];
    // With two of the three free, at most one argument is fixed, and each case below handles one
    // place for it.
    resolve(d, 3, a, f, 2);
    // The condition is already decided; giving v to both branches yields v whichever way it went.
    if (!f[0]) {
        assign_value(a[1], v);
        assign_value(a[2], v);
    } else if (!f[1]) {
        assign_value(a[0], tm_->get_false_term());
        assign_value(a[2], v);
    } else if (!f[2]) {
        assign_value(a[0], tm_->get_true_term());
        assign_value(a[1], v);
    } else {
        assign_value(a[0], tm_->get_true_term());
        assign_value(a[1], v);
        // The branch not taken has no influence on the result but is free too, so it also gets a
        // value.
        assign_value(a[2], v);
    }
}

void BVConcatAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 2);
    const uint64_t wa = width(d->get_arg(0));
    const uint64_t wb = width(d->get_arg(1));
    const Bits bits(wa + wb);
    // The first argument holds the high bits: with two 4-bit arguments, v = 165 (1010 0101) splits
    // into 10 and 5.
    assign_value(a[0], bv(bits.extract(value(v), wa + wb - 1, wb), wa));
    assign_value(a[1], bv(bits.extract(value(v), wb - 1, 0), wb));
}

void BVSelectAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[1];
    bool f[1];
    resolve(d, 1, a, f, 1);
    uint64_t msb = 0, lsb = 0, w = 0;
    tm_->is_bv_extract(d->get_symbol(), &msb, &lsb, &w);
    Number n;
    // Puts v back at the position it is cut from and leaves the other bits zero: 5 demanded of
    // bits 7..4 gives 5 * 16 = 80.
    Number::shift_left(value(v), lsb, n);
    assign_value(a[0], bv(n, w));
}

void BVNotAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[1];
    bool f[1];
    resolve(d, 1, a, f, 1);
    const uint64_t w = width(d);
    // Complementing is its own inverse, so the argument is the complement of v.
    assign_value(a[0], bv(Bits(w).bit_not(value(v)), w));
}

void BVAndAdHocCalculator::compute(const Term *d, const Term *v)
{
    // x & x = x, so giving v to both sides yields v; the same holds for the disjunction below.
    assign_both(d, v, v);
}

void BVOrAdHocCalculator::compute(const Term *d, const Term *v)
{
    assign_both(d, v, v);
}

void BVXorAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    const uint64_t w = width(d);
    if (f[0] && f[1]) {
        assign_value(a[0], v);
        assign_value(a[1], bv(0, w));
        return;
    }
    const int i = f[0] ? 0 : 1;
    // Xor with the same operand twice cancels: for v = 0110 and a fixed 0011 the free side is
    // 0101, and 0101 xor 0011 is 0110 again.
    assign_value(a[i], bv(Bits(w).bit_xor(value(v), value(a[1 - i])), w));
}

// At least one of fa and fb must be true, as the last branches take b to be free without asking;
// the callers ensure it by resolving with a need of 1.
void Base::less(const Term *a, bool fa, const Term *b, bool fb, bool want, uint64_t w, bool is_signed)
{
    const Bits bits(w);
    // Both bounds are patterns. At w = 4 the signed least is 8, read as -8, and the greatest is 7;
    // unsigned they are 0 and 0 - 1, which wraps to 15.
    const Number least = is_signed ? Number::pow2(w - 1) : Number(0);
    const Number greatest = bits.sub(least, 1);
    if (fa && fb) {
        if (is_signed && w == 1) {
            // The 1-bit pattern 1 is minus one.
            assign_value(a, bv(want ? 1 : 0, w));
            assign_value(b, bv(0, w));
        } else {
            // 0 < 1 holds unsigned at every width and signed from width 2 up; for a false result
            // both are 0.
            assign_value(a, bv(0, w));
            assign_value(b, bv(want ? 1 : 0, w));
        }
    } else if (fa) {
        // Equal values are never strictly less, so copying the other side always refutes a < b.
        if (!want) {
            assign_value(a, b);
        } else if (value(b) == least) {
            fail(E3);
        } else {
            // The predecessor in pattern arithmetic serves both orders: signed at w = 4, b = 0
            // gives 15, read as -1. The only wrong wrap would be at least, which is excluded
            // above.
            assign_value(a, bv(bits.sub(value(b), 1), w));
        }
    } else if (!want) {
        assign_value(b, a);
    } else if (value(a) == greatest) {
        fail(E3);
    } else {
        // Mirrors the case of a free a: the successor is greater unless a is the greatest value,
        // so signed -1 (15 at w = 4) gives 0.
        assign_value(b, bv(bits.add(value(a), 1), w));
    }
}

void BVUltAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    less(a[0], f[0], a[1], f[1], is_true(v), width(d->get_arg(0)), false);
}

void BVSltAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    less(a[0], f[0], a[1], f[1], is_true(v), width(d->get_arg(0)), true);
}

// a <= b is not (b < a).
void BVUleAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    // The freedom flags must be swapped along with the terms. For a fixed 3 and a demanded 3 <= b
    // this asks for b < 3 to be false, and b takes 3.
    less(a[1], f[1], a[0], f[0], !is_true(v), width(d->get_arg(0)), false);
}

void BVSleAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    less(a[1], f[1], a[0], f[0], !is_true(v), width(d->get_arg(0)), true);
}

void BVCompAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    const uint64_t w = width(d->get_arg(0));
    // The result of this operator is a bit-vector and not a Boolean, so the demand is read as the
    // number 1.
    const bool equal = value(v) == Number(1);
    if (f[0] && f[1]) {
        assign_value(a[0], bv(equal ? 0 : 1, w));
        assign_value(a[1], bv(0, w));
        return;
    }
    const int i = f[0] ? 0 : 1;
    Number o = value(a[1 - i]);
    // The successor of the fixed side is a different pattern, also when bv wraps it to 0.
    if (!equal) {
        o += 1;
    }
    assign_value(a[i], bv(o, w));
}

void BVNegAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[1];
    bool f[1];
    resolve(d, 1, a, f, 1);
    const uint64_t w = width(d);
    // Negation modulo 2^w is its own inverse: at w = 4, v = 3 gives 13, and -13 is 3 again.
    assign_value(a[0], bv(Bits(w).sub(0, value(v)), w));
}

void BVAddAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1, E2);
    const uint64_t w = width(d);
    if (f[0] && f[1]) {
        assign_value(a[0], v);
        assign_value(a[1], bv(0, w));
        return;
    }
    const int i = f[0] ? 0 : 1;
    // The difference may wrap: at w = 4, v = 2 and a fixed 5 give 13, and 13 + 5 = 18 is 2.
    assign_value(a[i], bv(Bits(w).sub(value(v), value(a[1 - i])), w));
}

void BVSubAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    const uint64_t w = width(d);
    const Bits bits(w);
    if (f[0] && f[1]) {
        assign_value(a[0], v);
        assign_value(a[1], bv(0, w));
    } else if (f[0]) {
        // Unlike addition, the two sides need different formulas: from a - b = v follow a = b + v
        // here and b = a - v below. At w = 4, a = 2 and v = 5 give b = 13.
        assign_value(a[0], bv(bits.add(value(a[1]), value(v)), w));
    } else {
        assign_value(a[1], bv(bits.sub(value(a[0]), value(v)), w));
    }
}

void BVMulAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[2];
    bool f[2];
    resolve(d, 2, a, f, 1);
    const uint64_t w = width(d);
    const Bits bits(w);
    if (f[0] && f[1]) {
        assign_value(a[0], v);
        assign_value(a[1], bv(1, w));
        return;
    }
    const int i = f[0] ? 0 : 1;
    const Number o = value(a[1 - i]);
    // Only odd numbers have an inverse modulo 2^w; with an even factor the product can miss v
    // altogether, as 2 * x = 1 does.
    if (!o.test_bit(0)) {
        fail(E3);
    }
    // At w = 4, v = 5 and a fixed 3, the inverse is 11 and 5 * 11 = 55 is 7; indeed 3 * 7 = 21 is
    // 5.
    assign_value(a[i], bv(bits.mul(value(v), bits.inverse(o)), w));
}

// x / 1 = x, signed or not.
void BVUdivAdHocCalculator::compute(const Term *d, const Term *v)
{
    assign_both(d, v, bv(1, width(d)));
}

void BVSdivAdHocCalculator::compute(const Term *d, const Term *v)
{
    // At width 1 the pattern 1 means minus one, but negation changes nothing modulo 2, so the
    // quotient is still v.
    assign_both(d, v, bv(1, width(d)));
}

// These four have entries in the list like the others, but calling one raises E6 without touching
// its arguments or the model.
void BVUremAdHocCalculator::compute(const Term *, const Term *) { fail(E6); }
void BVSremAdHocCalculator::compute(const Term *, const Term *) { fail(E6); }
void BVZextAdHocCalculator::compute(const Term *, const Term *) { fail(E6); }
void BVSextAdHocCalculator::compute(const Term *, const Term *) { fail(E6); }

// A shift by zero leaves its operand alone.
void BVLslAdHocCalculator::compute(const Term *d, const Term *v)
{
    // The second argument is the shift amount and must be free as well, since it is set to zero
    // here.
    assign_both(d, v, bv(0, width(d)));
}

void BVLsrAdHocCalculator::compute(const Term *d, const Term *v)
{
    assign_both(d, v, bv(0, width(d)));
}

void BVAsrAdHocCalculator::compute(const Term *d, const Term *v)
{
    assign_both(d, v, bv(0, width(d)));
}

void BVRolAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[1];
    bool f[1];
    resolve(d, 1, a, f, 1);
    uint64_t k = 0, w = 0;
    tm_->is_bv_rol(d->get_symbol(), &k, &w);
    // Undoes a left rotation by k with one by w - k: at w = 4, k = 1, v = 0011 gives 1001, which
    // rotated left by 1 is 0011. Reducing k first keeps the difference from going below zero when
    // k exceeds w.
    assign_value(a[0], bv(Bits(w).rotate_left(value(v), w - k % w), w));
}

void BVRorAdHocCalculator::compute(const Term *d, const Term *v)
{
    const Term *a[1];
    bool f[1];
    resolve(d, 1, a, f, 1);
    uint64_t k = 0, w = 0;
    tm_->is_bv_ror(d->get_symbol(), &k, &w);
    // A right rotation is undone by a left rotation of the same amount.
    assign_value(a[0], bv(Bits(w).rotate_left(value(v), k % w), w));
}

template <class C>
void add(std::vector<std::pair<SymbolTag, std::unique_ptr<AdHocCalculator>>> &out, SymbolTag tag, TermManager *tm,
         CalculatorModel *model, FreeCoder *fc)
{
    // The list owns the calculator, while tm, model and fc are passed as plain pointers that
    // compute uses later, so they must outlive the list.
    out.emplace_back(tag, std::make_unique<C>(tm, model, fc));
}

} // namespace

// Returns true and leaves a alone if the argument may be chosen freely; otherwise replaces a by
// its value in the model and returns false.
bool AdHocCalculator::resolve_argument(const Term *&a)
{
    const Term *v = model_->get_normalized(a);
    // This test comes first, so an argument that already has a value counts as fixed even if it is
    // free coded, and is not given a second value.
    if (model_->is_model_value(v)) {
        a = v;
        return false;
    }
    // Without a free coder no argument is free, and a compute that needs one raises its message.
    if (fc_ != nullptr && fc_->is_free_coded(a)) {
        return true;
    }
    uint64_t counter = 0;
    // The argument has no value and may not be chosen here, so the model is made to settle it;
    // only then does normalizing again give the value. The counter starts at 0 for each argument
    // and is dropped afterwards.
    model_->concretize(a, counter);
    a = model_->get_normalized(a);
    return false;
}

void AdHocCalculator::assign_value(const Term *a, const Term *x)
{
    model_->log(2) << "calculated adhoc " << term_head_to_string(a) << " := " << term_head_to_string(x) << " .."
                   << endl;
    const Term *lit = nullptr;
    // Booleans are tied to their value by an equivalence and also entered as a truth value; other
    // types need only the equality. Both kinds of literal are then asserted in the model.
    if (a->get_symbol()->get_result_type() == tm_->get_bool_type()) {
        lit = tm_->make_iff(a, x);
        model_->set_bool_value(a, x);
    } else {
        lit = tm_->make_equal(a, x);
    }
    model_->assert_literal(lit);
}

// Gives one entry per tag. A new operator needs its class declared through the macro, a compute
// and a line here, or its tag will not be in the list.
std::vector<std::pair<SymbolTag, std::unique_ptr<AdHocCalculator>>> make_calculators(TermManager *tm,
                                                                                      CalculatorModel *m,
                                                                                      FreeCoder *fc)
{
    std::vector<std::pair<SymbolTag, std::unique_ptr<AdHocCalculator>>> out;
    add<AndAdHocCalculator>(out, SymbolTag::AND, tm, m, fc);
    add<OrAdHocCalculator>(out, SymbolTag::OR, tm, m, fc);
    add<NotAdHocCalculator>(out, SymbolTag::NOT, tm, m, fc);
    add<IffAdHocCalculator>(out, SymbolTag::IFF, tm, m, fc);
    add<EqAdHocCalculator>(out, SymbolTag::EQ, tm, m, fc);
    add<IteAdHocCalculator>(out, SymbolTag::ITE, tm, m, fc);
    add<BVConcatAdHocCalculator>(out, SymbolTag::BV_CONCAT, tm, m, fc);
    add<BVSelectAdHocCalculator>(out, SymbolTag::BV_EXTRACT, tm, m, fc);
    add<BVNotAdHocCalculator>(out, SymbolTag::BV_NOT, tm, m, fc);
    add<BVAndAdHocCalculator>(out, SymbolTag::BV_AND, tm, m, fc);
    add<BVOrAdHocCalculator>(out, SymbolTag::BV_OR, tm, m, fc);
    add<BVXorAdHocCalculator>(out, SymbolTag::BV_XOR, tm, m, fc);
    add<BVUltAdHocCalculator>(out, SymbolTag::BV_ULT, tm, m, fc);
    add<BVSltAdHocCalculator>(out, SymbolTag::BV_SLT, tm, m, fc);
    add<BVUleAdHocCalculator>(out, SymbolTag::BV_ULE, tm, m, fc);
    add<BVSleAdHocCalculator>(out, SymbolTag::BV_SLE, tm, m, fc);
    add<BVCompAdHocCalculator>(out, SymbolTag::BV_COMP, tm, m, fc);
    add<BVNegAdHocCalculator>(out, SymbolTag::BV_NEG, tm, m, fc);
    add<BVAddAdHocCalculator>(out, SymbolTag::BV_ADD, tm, m, fc);
    add<BVSubAdHocCalculator>(out, SymbolTag::BV_SUB, tm, m, fc);
    add<BVMulAdHocCalculator>(out, SymbolTag::BV_MUL, tm, m, fc);
    add<BVUdivAdHocCalculator>(out, SymbolTag::BV_UDIV, tm, m, fc);
    add<BVSdivAdHocCalculator>(out, SymbolTag::BV_SDIV, tm, m, fc);
    add<BVUremAdHocCalculator>(out, SymbolTag::BV_UREM, tm, m, fc);
    add<BVSremAdHocCalculator>(out, SymbolTag::BV_SREM, tm, m, fc);
    add<BVLslAdHocCalculator>(out, SymbolTag::BV_LSHL, tm, m, fc);
    add<BVLsrAdHocCalculator>(out, SymbolTag::BV_LSHR, tm, m, fc);
    add<BVAsrAdHocCalculator>(out, SymbolTag::BV_ASHR, tm, m, fc);
    add<BVRolAdHocCalculator>(out, SymbolTag::BV_ROL, tm, m, fc);
    add<BVRorAdHocCalculator>(out, SymbolTag::BV_ROR, tm, m, fc);
    add<BVZextAdHocCalculator>(out, SymbolTag::BV_ZEXT, tm, m, fc);
    add<BVSextAdHocCalculator>(out, SymbolTag::BV_SEXT, tm, m, fc);
    return out;
}

} // namespace drev::adhoccalculator
