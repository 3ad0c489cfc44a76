/*
 * Translates bit-vector formulas into linear integer arithmetic and integer formulas back into
 * bit-vectors. Each word becomes an integer between 0 and 2^n - 1. encode walks a formula
 * bottom-up, encode_node gives each operator its integer term, and the side constraints that pin
 * down auxiliary constants are conjoined to the result at the end. The map enc_ carries encodings
 * from arguments to parents and across calls until reset trims it, while reverse_ remembers which
 * source term an integer constant stands for, and to_bit_vector depends on it.
 */
#include "smt/bv/bv_itp_lia_encoder.h"

#include <gmpxx.h>

#include <algorithm>

#include "smt/terms/term_manager.h"

namespace drev::bv::lazy {

namespace {

// Computed with GMP because word widths can exceed 64 bits, where a machine shift would overflow.
Number power_of_two(uint64_t k)
{
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 2, k);
    return Number(p, mpz_class(1));
}

} // namespace

BvToLiaEncoder::BvToLiaEncoder(TermManager &source, TermManager &target) : src_(source), dst_(target) {}

uint64_t BvToLiaEncoder::width(const Term *t) const
{
    uint64_t w = 0;
    src_.is_bv_type(t->get_type(), &w);
    return w;
}

const Term *BvToLiaEncoder::num(const Number &n) { return dst_.make_number(n); }
const Term *BvToLiaEncoder::pow2(uint64_t k) { return num(power_of_two(k)); }
const Term *BvToLiaEncoder::times(const Number &c, const Term *e) { return dst_.make_times(num(c), e); }
const Term *BvToLiaEncoder::minus(const Term *a, const Term *b) { return dst_.make_plus(a, times(Number(-1), b)); }
const Term *BvToLiaEncoder::eq(const Term *a, const Term *b) { return dst_.make_equal(a, b); }

// Both ends are inclusive: a word of n bits passes 2^n - 1 as hi.
const Term *BvToLiaEncoder::range(const Term *v, const Number &hi)
{
    return dst_.make_and(dst_.make_leq(num(Number(0)), v), dst_.make_leq(v, num(hi)));
}

// Looks at the integer encoding, not at the source term, so an operand whose encoding has become a
// number also counts as constant.
bool BvToLiaEncoder::numeral(const Term *e, Number &out) const { return dst_.get_number(e->get_symbol(), &out); }

const Term *BvToLiaEncoder::encoding_of(const Term *t) const
{
    auto it = enc_.find(t);
    return it == enc_.end() ? nullptr : it->second;
}

const Term *BvToLiaEncoder::source_of(const Term *v) const
{
    auto it = reverse_.find(v);
    return it == reverse_.end() ? nullptr : it->second;
}

std::vector<std::pair<const Term *, const Term *>> BvToLiaEncoder::encodings() const
{
    std::vector<std::pair<const Term *, const Term *>> out;
    for (const auto &[t, e] : enc_) out.emplace_back(t, e);
    return out;
}

// Gives the integer for bits msb down to lsb of t, creating it on first use. For an 8-bit x, bits
// 7 to 4 become the extract term with a fresh constant ranging over 0..15. A second call for the
// same slice returns the same constant and adds no second range.
const Term *BvToLiaEncoder::var(const Term *t, uint64_t msb, uint64_t lsb)
{
    // The slice covering the whole word is the word itself, so both share one entry.
    const Term *r = (lsb == 0 && msb + 1 == width(t)) ? t : src_.make_bv_extract(msb, lsb, t);
    if (const Term *e = encoding_of(r)) return e;
    Number n;
    // A numeral needs neither a constant nor a range.
    if (src_.get_number(r->get_symbol(), &n)) return num(n);
    const Term *v = dst_.make_constant(dst_.make_fresh_symbol(".bv", dst_.get_int_type()));
    enc_[r] = v;
    push(range(v, power_of_two(msb - lsb + 1) - Number(1)));
    // Lets to_bit_vector turn the constant back into this slice or word.
    reverse_[v] = r;
    return v;
}

const Term *BvToLiaEncoder::var(const Term *t) { return var(t, width(t) - 1, 0); }

void BvToLiaEncoder::decompose(const Term *t)
{
    if (!decomposed_.insert(t).second) return;
    const uint64_t w = width(t);
    const Term *sum = num(Number(0));
    for (uint64_t i = 0; i < w; ++i) sum = dst_.make_plus(sum, times(power_of_two(i), var(t, i, i)));
    push(eq(var(t), sum));
}

// Returns the integer for x[m:l] and ties it to x by splitting x into up to three slices. For an
// 8-bit x with m = 5 and l = 2 the constraint is x = x[1:0] + 4*x[5:2] + 64*x[7:6]. The slice
// ranges make this split unique. x must already be encoded, since the equation uses its entry.
const Term *BvToLiaEncoder::bit_range(const Term *x, uint64_t m, uint64_t l)
{
    const uint64_t w = width(x);
    const Term *r = var(x, m, l);
    const Term *sum = times(power_of_two(l), r);
    if (l > 0) sum = dst_.make_plus(var(x, l - 1, 0), sum);
    if (m + 1 < w) sum = dst_.make_plus(sum, times(power_of_two(m + 1), var(x, w - 1, m + 1)));
    push(eq(encoding_of(x), sum));
    return r;
}

// A fresh integer between low and bound, both included, used for overflow multiples and
// magnitudes. It gets no reverse entry, so to_bit_vector gives up on an interpolant that mentions
// it.
const Term *BvToLiaEncoder::sigma(const Number &bound, const Number &low)
{
    const Term *s = dst_.make_constant(dst_.make_fresh_symbol(".sigma", dst_.get_int_type()));
    push(dst_.make_and(dst_.make_leq(num(low), s), dst_.make_leq(s, num(bound))));
    return s;
}

// The top bit is set exactly when the unsigned value is at least 2^(w-1), for 8 bits at least 128.
const Term *BvToLiaEncoder::sign(const Term *t)
{
    return dst_.make_leq(pow2(width(t) - 1), var(t));
}

// Lists the operators whose arguments encode visits. A term with another tag is a leaf: it becomes
// a number, a fresh Boolean or a fresh word with a range, and nothing about its arguments enters
// the encoding.
bool BvToLiaEncoder::walks_children(const Term *t) const
{
    switch (src_.symbol_tag(t->get_symbol())) {
    case SymbolTag::AND: case SymbolTag::OR: case SymbolTag::NOT: case SymbolTag::IFF: case SymbolTag::EQ:
    case SymbolTag::BV_EXTRACT: case SymbolTag::BV_ULT: case SymbolTag::BV_SLT: case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE: case SymbolTag::BV_NEG: case SymbolTag::BV_ADD: case SymbolTag::BV_SUB:
    case SymbolTag::BV_MUL: case SymbolTag::BV_UDIV: case SymbolTag::BV_SDIV: case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR: case SymbolTag::BV_ASHR: case SymbolTag::BV_CONCAT: case SymbolTag::BV_NOT:
    case SymbolTag::BV_AND: case SymbolTag::BV_OR: case SymbolTag::BV_XOR: case SymbolTag::BV_UREM:
    case SymbolTag::BV_SREM: case SymbolTag::BV_ZEXT: case SymbolTag::BV_SEXT: return true;
    default: return false;
    }
}

// Walks the formula with an explicit stack, so deep terms do not exhaust the call stack. The first
// term returned is the encoding of f together with the constraints in main_, the second is the
// conjunction of those in second_.
std::pair<const Term *, const Term *> BvToLiaEncoder::encode(const Term *f)
{
    if (f == src_.get_true_term()) return {dst_.get_true_term(), dst_.get_true_term()};
    std::vector<std::pair<const Term *, bool>> stack{{f, false}};
    while (!stack.empty()) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        // A shared subterm can be on the stack several times; it is encoded at its first
        // completion and skipped afterwards.
        if (encoding_of(t)) continue;
        if (!walks_children(t)) {
            Number n;
            if (src_.get_number(t->get_symbol(), &n))
                enc_[t] = num(n);
            else if (t->get_type() == src_.get_bool_type())
                enc_[t] = dst_.make_constant(dst_.make_fresh_symbol(".B", dst_.get_bool_type()));
            else
                var(t);
            continue;
        }
        if (expanded) {
            encode_node(t);
            continue;
        }
        // The term goes back below its arguments, so it is popped again only when they have their
        // encodings, which encode_node relies on.
        stack.emplace_back(t, true);
        for (uint64_t i = t->get_arity(); i-- > 0;)
            if (!encoding_of(t->get_arg(i))) stack.emplace_back(t->get_arg(i), false);
    }
    const Term *main = encoding_of(f);
    for (const Term *c : main_) main = dst_.make_and(main, c);
    const Term *second = dst_.get_true_term();
    for (const Term *c : second_) second = dst_.make_and(second, c);
    // The next call must not return constraints gathered for this formula.
    main_.clear();
    second_.clear();
    return {main, second};
}

// Flattened sums and differences: one overflow multiple for all summands.
const Term *BvToLiaEncoder::encode_sum(const Term *t, uint64_t n)
{
    // The flag records whether a summand is subtracted. In x - (y + z) the summands are x, minus y
    // and minus z, so the multiple s lies between -2 and 0. With 8 bits and the values 5, 200 and
    // 100 the sum is -295, and s = -2 gives 217.
    std::vector<std::pair<const Term *, bool>> work{{t, false}}, summands;
    while (!work.empty()) {
        auto [u, negative] = work.back();
        work.pop_back();
        const SymbolTag tag = src_.symbol_tag(u->get_symbol());
        if (tag == SymbolTag::BV_ADD) {
            for (uint64_t i = u->get_arity(); i-- > 0;) work.emplace_back(u->get_arg(i), negative);
        } else if (tag == SymbolTag::BV_SUB) {
            // Subtraction flips the sign of its second operand only, so a doubly subtracted term
            // counts as added again.
            work.emplace_back(u->get_arg(1), !negative);
            work.emplace_back(u->get_arg(0), negative);
        } else {
            summands.emplace_back(u, negative);
        }
    }
    const Term *sum = num(Number(0));
    long negatives = 0;
    for (auto [u, negative] : summands) {
        const Term *e = encoding_of(u);
        if (!e) e = var(u);
        sum = negative ? minus(sum, e) : dst_.make_plus(sum, e);
        negatives += negative ? 1 : 0;
    }
    // The multiple of 2^n taken off lies in [-negatives, positives - 1];
    // only the range of the result makes it unique, so the range is part
    // of the encoding (without it the sum could keep its overflow).
    const Term *s = sigma(Number(long(summands.size()) - negatives - 1), Number(-negatives));
    const Term *r = minus(sum, times(power_of_two(n), s));
    push(range(r, power_of_two(n) - Number(1)));
    return r;
}

// A bitwise operation (0 and, 1 or, 2 xor) with a numeral operand, run by
// run of equal bits of the numeral; null when neither operand is a numeral.
const Term *BvToLiaEncoder::encode_with_constant(const Term *t, uint64_t n, int op)
{
    // The numeral may be on either side because the three operations are commutative; z is the
    // other operand.
    Number c;
    const Term *z = nullptr;
    if (src_.get_number(t->get_arg(0)->get_symbol(), &c))
        z = t->get_arg(1);
    else if (src_.get_number(t->get_arg(1)->get_symbol(), &c))
        z = t->get_arg(0);
    else
        return nullptr;
    const mpz_class value = c.get_num();
    const Term *whole = num(Number(0)), *result = num(Number(0));
    uint64_t p = 0;
    // Each round takes the longest run of equal bits starting at p. For an 8-bit z and the numeral
    // 60 (binary 00111100) the runs are bits 0-1, 2-5 and 6-7. The result of an and is then
    // 4*z[5:2], and whole is z[1:0] + 4*z[5:2] + 64*z[7:6].
    while (p < n) {
        const int b = mpz_tstbit(value.get_mpz_t(), p);
        uint64_t len = 1;
        while (p + len < n && mpz_tstbit(value.get_mpz_t(), p + len) == b) ++len;
        const Term *v = var(z, p + len - 1, p);
        whole = dst_.make_plus(whole, times(power_of_two(p), v));
        // All ones over the run. Under xor a run of ones complements the slice, which is ones - v:
        // for four bits, v = 5 gives 15 - 5 = 10. Under or the run is all ones whatever v is.
        const Number ones = power_of_two(len) - Number(1);
        const Term *part = nullptr;
        if (op == 0)
            part = b ? v : nullptr;
        else if (op == 1)
            part = b ? num(ones) : v;
        else
            part = b ? minus(num(ones), v) : v;
        // An and with a run of zeros contributes nothing to the result, but its slice still counts
        // in whole.
        if (part) result = dst_.make_plus(result, times(power_of_two(p), part));
        p += len;
    }
    // Ties the slices to z. Without this equation they would be free within their ranges and the
    // result would say nothing about z.
    push(eq(var(z), whole));
    return result;
}

// Signed division or remainder by a non-zero numeral c (its unsigned
// value): both work on the magnitudes |x| and |c| (c with its top bit set
// stands for c - 2^n) and give the result its sign: the quotient is negative
// when exactly one operand is, the remainder when x is. A negated magnitude m
// is 2^n - m, and 0 when m is 0: r + m = 2^n b for a 0/1 multiple b, which
// the range of r makes unique.
const Term *BvToLiaEncoder::encode_signed_division(const Term *t, const Term *x, const Term *e, const Number &c,
                                                   uint64_t n, bool remainder)
{
    // Example with n = 8, x = 249 (that is -7) and c = 2: the magnitude of x is 256 - 249 = 7. The
    // quotient has magnitude floor(7/2) = 3, and r + 3 = 256 gives 253, that is -3. The remainder
    // has magnitude 1 and becomes 255, that is -1.
    const Number top = power_of_two(n - 1), wrap = power_of_two(n);
    const bool c_negative = !(c < top);
    const Number divisor = c_negative ? wrap - c : c;
    const Term *r = var(t);
    const Term *neg = sign(x);
    // the magnitude of x
    const Term *mx = sigma(top);
    // The two clauses are a case split on the sign of x: exactly one has its guard false and so
    // enforces its equation. The bound on mx is 2^(n-1) and not one less, because the most
    // negative word has that magnitude.
    push(dst_.make_or(dst_.make_not(neg), eq(mx, minus(num(wrap), e))));
    push(dst_.make_or(neg, eq(mx, e)));
    const Term *m;
    if (remainder) {
        // The range 0..divisor - 1 leaves one value congruent to the magnitude of x.
        m = sigma(divisor - Number(1));
        push(dst_.make_int_modular_congruence(divisor, m, mx));
    } else {
        Number inv = Number(1);
        inv /= divisor;
        m = dst_.make_floor(dst_.make_times(num(inv), mx));
    }
    const Term *negated = dst_.make_plus(r, m);
    const Term *b = sigma(Number(1));
    const Term *as_negative = eq(negated, times(wrap, b)), *as_is = eq(r, m);
    // the result is negative: x negative for a remainder, the signs apart for
    // a quotient
    const Term *result_negative = remainder || !c_negative ? neg : dst_.make_not(neg);
    push(dst_.make_or(dst_.make_not(result_negative), as_negative));
    push(dst_.make_or(result_negative, as_is));
    return r;
}

// Encodes one operator whose arguments already have encodings. A case that leaves r null, such as
// a product of two non-constant words or a division by zero, falls through to a fresh word at the
// end.
void BvToLiaEncoder::encode_node(const Term *t)
{
    const SymbolTag tag = src_.symbol_tag(t->get_symbol());
    const Term *x = t->get_arity() > 0 ? t->get_arg(0) : nullptr;
    const Term *y = t->get_arity() > 1 ? t->get_arg(1) : nullptr;
    const Term *e = x ? encoding_of(x) : nullptr;
    const Term *f = y ? encoding_of(y) : nullptr;
    // Predicates have no width of their own, so the signed comparisons below use the width of
    // their operand.
    const uint64_t n = t->get_type() == src_.get_bool_type() ? 0 : width(t);
    const Term *r = nullptr;
    Number c;
    switch (tag) {
    case SymbolTag::AND: r = dst_.make_and(e, f); break;
    case SymbolTag::OR: r = dst_.make_or(e, f); break;
    case SymbolTag::NOT: r = dst_.make_not(e); break;
    case SymbolTag::IFF: r = dst_.make_iff(e, f); break;
    case SymbolTag::EQ: r = x->get_type() == src_.get_bool_type() ? dst_.make_iff(e, f) : eq(e, f); break;
    // Over the integers e < f is the same as e + 1 <= f. The sum is not reduced modulo 2^n, so e =
    // 2^n - 1 does not wrap.
    case SymbolTag::BV_ULT: r = dst_.make_leq(dst_.make_plus(e, num(Number(1))), f); break;
    case SymbolTag::BV_ULE: r = dst_.make_leq(e, f); break;
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_SLE: {
        // With equal top bits the unsigned order is also the signed order. With different top bits
        // the comparison holds exactly when x is the negative one. For 8 bits, 255 against 1 has
        // he true and hf false, so -1 < 1 holds although 255 is larger.
        const Number h = power_of_two(width(x) - 1);
        const Term *he = dst_.make_leq(num(h), e), *hf = dst_.make_leq(num(h), f);
        const Term *same = dst_.make_or(dst_.make_and(he, hf), dst_.make_and(dst_.make_not(he), dst_.make_not(hf)));
        const Term *d = tag == SymbolTag::BV_SLT ? dst_.make_leq(dst_.make_plus(e, num(Number(1))), f)
                                                 : dst_.make_leq(e, f);
        r = dst_.make_and(dst_.make_or(dst_.make_not(same), d), dst_.make_or(same, he));
        break;
    }
    // The high part moves up by the width of the low part: the 4-bit words 3 and 5 give 3*16 + 5 =
    // 53. No overflow is possible, so no range is needed.
    case SymbolTag::BV_CONCAT: r = dst_.make_plus(times(power_of_two(width(y)), e), f); break;
    case SymbolTag::BV_EXTRACT: {
        uint64_t m = 0, l = 0, w = 0;
        src_.is_bv_extract(t->get_symbol(), &m, &l, &w);
        // Selecting all the bits leaves the value unchanged and needs no slices.
        if (l == 0 && m + 1 == w) {
            r = e;
            break;
        }
        r = bit_range(x, m, l);
        break;
    }
    // Leading zeros do not change the unsigned value.
    case SymbolTag::BV_ZEXT: r = e; break;
    case SymbolTag::BV_SEXT: {
        r = var(t);
        const Term *s = sign(x);
        // A negative word gains the new top bits: extending the 4-bit word 13 to 8 bits adds 256 -
        // 16 = 240 and gives 253, which is -3 in both widths. The second clause keeps a
        // non-negative value as it is.
        push(dst_.make_or(dst_.make_not(s), eq(r, dst_.make_plus(e, num(power_of_two(n) - power_of_two(width(x)))))));
        push(dst_.make_or(s, eq(r, e)));
        break;
    }
    // Complementing every bit is subtraction from all ones, which never borrows and so needs no
    // overflow multiple.
    case SymbolTag::BV_NOT: r = minus(num(power_of_two(n) - Number(1)), e); break;
    case SymbolTag::BV_NEG: {
        // 0 - x through the sum rule, without the simplifier folding it back
        const bool was = src_.get_simplification_enabled();
        // The flag belongs to the shared source manager, so its former value is put back right
        // after the subtraction is built.
        src_.set_simplification_enabled(false);
        const Term *zero = src_.make_bv_number(Number(0), n);
        const Term *sub = src_.make_bv_sub(zero, x);
        src_.set_simplification_enabled(was);
        // The zero was built here and not met by the walk in encode, so it gets its entry by hand.
        // For a plain x the multiple then lies in -1..0: x = 5 with 8 bits gives -5 + 256 = 251,
        // and x = 0 stays 0.
        if (!encoding_of(zero)) enc_[zero] = num(Number(0));
        r = encode_sum(sub, n);
        break;
    }
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB: r = encode_sum(t, n); break;
    case SymbolTag::BV_MUL:
        // The product is linear only when one factor is a number.
        if (numeral(e, c) || numeral(f, c)) {
            const Term *other = numeral(e, c) ? f : e;
            if (c == Number(0))
                r = num(Number(0));
            else if (c == Number(1))
                r = other;
            else
            {
                // Since e is below 2^n, c*e is below c*2^n, and at most c - 1 multiples have to
                // come off. With 8 bits, 3*100 = 300 loses one multiple and gives 44. The range on
                // the next line excludes the other choices.
                r = minus(dst_.make_times(e, f), times(power_of_two(n), sigma(c - Number(1))));
                push(range(r, power_of_two(n) - Number(1)));
            }
        }
        break;
    case SymbolTag::BV_UDIV:
        // Multiplying by the exact fraction 1/c and taking the floor is integer division, as e is
        // not negative. A zero divisor is left to the fresh word below.
        if (numeral(f, c) && !(c == Number(0))) {
            Number inv = Number(1);
            inv /= c;
            r = dst_.make_floor(dst_.make_times(num(inv), e));
        }
        break;
    case SymbolTag::BV_UREM:
        if (numeral(f, c) && !(c == Number(0))) {
            // The congruence alone allows many values. The lower bound 0 from the range of var and
            // the upper bound c - 1 leave one: 200 modulo 7 gives 4.
            r = var(t);
            push(dst_.make_int_modular_congruence(c, r, e));
            push(dst_.make_leq(r, num(c - Number(1))));
        }
        break;
    case SymbolTag::BV_SDIV:
        if (numeral(f, c) && !(c == Number(0))) r = encode_signed_division(t, x, e, c, n, false);
        break;
    case SymbolTag::BV_SREM:
        if (numeral(f, c) && !(c == Number(0))) r = encode_signed_division(t, x, e, c, n, true);
        break;
    case SymbolTag::BV_ASHR:
        // Example with 8 bits: 240 (that is -16) shifted by 2 has q = 60 and fill = 256 - 64 =
        // 192, together 252, that is -4. A word with a clear top bit takes q alone.
        if (numeral(f, c)) {
            r = var(t);
            const Term *neg = sign(x);
            const mpz_class k = c.get_num();
            if (k < n) {
                // the sign bit fills the k places left free
                Number inv = Number(1);
                inv /= power_of_two(k.get_ui());
                const Term *q = dst_.make_floor(dst_.make_times(num(inv), e));
                const Number fill = power_of_two(n) - power_of_two(n - k.get_ui());
                push(dst_.make_or(dst_.make_not(neg), eq(r, dst_.make_plus(num(fill), q))));
                push(dst_.make_or(neg, eq(r, q)));
            } else {
                // Once the shift reaches the width, only copies of the sign bit remain: all ones
                // or zero.
                push(dst_.make_or(dst_.make_not(neg), eq(r, num(power_of_two(n) - Number(1)))));
                push(dst_.make_or(neg, eq(r, num(Number(0)))));
            }
        }
        break;
    case SymbolTag::BV_LSHL:
        // The k highest bits fall out, so only the low n - k bits are multiplied. For 8 bits, 147
        // shifted by 4 keeps the low four bits, 3, and gives 48. No overflow multiple is needed.
        if (numeral(f, c)) {
            const mpz_class k = c.get_num();
            // the low bits are tied to x like an extraction: a range
            // variable alone would leave the shifted value free
            r = k >= n ? num(Number(0))
                       : (k == 0 ? e : times(power_of_two(k.get_ui()), bit_range(x, n - 1 - k.get_ui(), 0)));
        }
        break;
    case SymbolTag::BV_LSHR:
        if (numeral(f, c)) {
            const mpz_class k = c.get_num();
            // A shift by the width or more leaves zero; a smaller one is a floor division by 2^k.
            if (k >= n) {
                r = num(Number(0));
            } else {
                Number inv = Number(1);
                inv /= power_of_two(k.get_ui());
                r = dst_.make_floor(dst_.make_times(num(inv), e));
            }
        }
        break;
    // The bitwise operations are encoded only against a numeral; otherwise the helper returns null
    // and the fresh word is used.
    case SymbolTag::BV_AND: r = encode_with_constant(t, n, 0); break;
    case SymbolTag::BV_OR: r = encode_with_constant(t, n, 1); break;
    case SymbolTag::BV_XOR: r = encode_with_constant(t, n, 2); break;
    default: break;
    }
    if (!r) {
        // not linear: a fresh word with its range; what would define it bit
        // by bit is never asserted, so it is left out
        r = var(t);
    }
    // Parents find the encoding here, and encode takes the term as done once the entry exists.
    enc_[t] = r;
}

namespace {

// A back-translated integer node: a word of the source, a Boolean of the
// source, or a number not yet given a width.
struct Back {
    // Either is_number is set and value counts, or term is a source term. The type of the integer
    // node tells whether that is a word or a Boolean.
    const Term *term = nullptr;
    bool is_number = false;
    Number value;
};

} // namespace

// Rebuilds an integer formula over the source terms, bottom-up with a memo table. One node that
// cannot be translated makes the whole result null. Integer sums are rebuilt as words of limited
// width, so the result is a candidate that LiaMethod::check still has to confirm.
const Term *BvToLiaEncoder::to_bit_vector(const Term *g)
{
    HashMap<const Term *, Back> memo;
    bool failed = false;
    // Brings a value to width w. Words are only ever widened, so w must not be below a word's own
    // width; pair_at ensures this by taking the larger of the two.
    auto word_at = [&](const Back &b, uint64_t w) -> const Term * {
        if (!b.is_number) {
            const uint64_t own = width(b.term);
            return own < w ? src_.make_bv_zero_extend(w - own, b.term) : b.term;
        }
        mpz_class v = b.value.get_num();
        mpz_class mod;
        mpz_ui_pow_ui(mod.get_mpz_t(), 2, w);
        // A negative number is built as zero minus its magnitude: -3 at width 8 becomes 0 - 3,
        // that is 253.
        if (v < 0) {
            mpz_class m = -v;
            m %= mod;
            return src_.make_bv_sub(src_.make_bv_number(Number(0), w), src_.make_bv_number(Number(m, mpz_class(1)), w));
        }
        v %= mod;
        return src_.make_bv_number(Number(v, mpz_class(1)), w);
    };
    auto width_of = [&](const Back &b) -> uint64_t {
        if (!b.is_number) return width(b.term);
        mpz_class v = b.value.get_num();
        if (v < 0) v = -v;
        // The bits needed for the magnitude, and at least one, since a word cannot have width 0: 5
        // needs three bits.
        return std::max<uint64_t>(1, mpz_sizeinbase(v.get_mpz_t(), 2));
    };
    // two operands at the larger of their widths
    auto pair_at = [&](const Back &a, const Back &b) {
        const uint64_t w = std::max(width_of(a), width_of(b));
        return std::make_pair(word_at(a, w), word_at(b, w));
    };
    std::vector<std::pair<const Term *, bool>> stack{{g, false}};
    while (!stack.empty() && !failed) {
        auto [t, expanded] = stack.back();
        stack.pop_back();
        // A shared node may be pushed once for each parent; the first result serves them all.
        if (memo.contains(t)) continue;
        if (!expanded && t->get_arity() > 0) {
            stack.emplace_back(t, true);
            for (uint64_t i = t->get_arity(); i-- > 0;) stack.emplace_back(t->get_arg(i), false);
            continue;
        }
        Back r;
        Number n, q;
        const SymbolTag tag = dst_.symbol_tag(t->get_symbol());
        // The arguments are translated before their parent, so these lookups find existing
        // entries. The current node's own entry is added only after the last use of the
        // references.
        auto arg = [&](uint64_t i) -> const Back & { return memo[t->get_arg(i)]; };
        if (t == dst_.get_true_term()) {
            r.term = src_.get_true_term();
        } else if (t == dst_.get_false_term()) {
            r.term = src_.get_false_term();
        } else if (dst_.get_number(t->get_symbol(), &n)) {
            r.is_number = true;
            r.value = n;
        } else if (t->get_arity() == 0) {
            // A constant without a source term, such as an overflow multiple, has no bit-vector
            // counterpart and ends the translation.
            r.term = source_of(t);
            failed = !r.term;
        } else {
            switch (tag) {
            case SymbolTag::AND: r.term = src_.make_and(arg(0).term, arg(1).term); break;
            case SymbolTag::OR: r.term = src_.make_or(arg(0).term, arg(1).term); break;
            case SymbolTag::NOT: r.term = src_.make_not(arg(0).term); break;
            case SymbolTag::IFF: r.term = src_.make_iff(arg(0).term, arg(1).term); break;
            case SymbolTag::ITE: {
                const Back &a = arg(1), &b = arg(2);
                if (t->get_type() == dst_.get_bool_type()) {
                    r.term = src_.make_term_ite(arg(0).term, a.term, b.term);
                } else {
                    auto [x, y] = pair_at(a, b);
                    r.term = src_.make_term_ite(arg(0).term, x, y);
                }
                break;
            }
            case SymbolTag::PLUS:
            case SymbolTag::TIMES: {
                const Back &a = arg(0), &b = arg(1);
                // Numbers are folded exactly and get a width only when they meet a word.
                if (a.is_number && b.is_number) {
                    r.is_number = true;
                    r.value = a.value;
                    if (tag == SymbolTag::PLUS)
                        r.value += b.value;
                    else
                        r.value *= b.value;
                    failed = !r.value.is_integer();
                    break;
                }
                if ((a.is_number && !a.value.is_integer()) || (b.is_number && !b.value.is_integer())) {
                    failed = true;
                    break;
                }
                auto [x, y] = pair_at(a, b);
                r.term = tag == SymbolTag::PLUS ? src_.make_bv_add(x, y) : src_.make_bv_mul(x, y);
                break;
            }
            case SymbolTag::FLOOR: {
                // floor(q * u) with q = 1/c: u divided by c
                const Term *in = t->get_arg(0);
                const Back *u = nullptr;
                Number c;
                if (dst_.symbol_tag(in->get_symbol()) == SymbolTag::TIMES) {
                    const Back &a = memo[in->get_arg(0)], &b = memo[in->get_arg(1)];
                    if (a.is_number && !b.is_number) {
                        q = a.value;
                        u = &b;
                    } else if (b.is_number && !a.is_number) {
                        q = b.value;
                        u = &a;
                    }
                }
                if (!u || q.get_num() != 1 || !(Number(0) < q)) {
                    failed = true;
                    break;
                }
                c = Number(q.get_den(), mpz_class(1));
                const uint64_t w = width(u->term);
                mpz_class mod, cv = c.get_num();
                mpz_ui_pow_ui(mod.get_mpz_t(), 2, w);
                if (cv >= mod) cv %= 2; // too large for the width: reduced modulo 2
                r.term = src_.make_bv_udiv(u->term, src_.make_bv_number(Number(cv, mpz_class(1)), w));
                break;
            }
            case SymbolTag::LEQ:
            case SymbolTag::EQ: {
                const Back &a = arg(0), &b = arg(1);
                // Two numbers are compared as integers, before a width could cut them down.
                if (a.is_number && b.is_number) {
                    const bool holds = tag == SymbolTag::EQ ? a.value == b.value : !(b.value < a.value);
                    r.term = holds ? src_.get_true_term() : src_.get_false_term();
                    break;
                }
                // Booleans have no width, so they must not reach pair_at.
                if (tag == SymbolTag::EQ && t->get_arg(0)->get_type() == dst_.get_bool_type()) {
                    r.term = src_.make_iff(a.term, b.term);
                    break;
                }
                auto [x, y] = pair_at(a, b);
                r.term = tag == SymbolTag::EQ ? src_.make_equal(x, y) : src_.make_bv_ule(x, y);
                break;
            }
            case SymbolTag::INT_MOD_CONGR: {
                Number m;
                dst_.is_int_mod_congr(t->get_symbol(), &m);
                const Back &a = arg(0), &b = arg(1);
                const uint64_t w = std::max(width_of(a), width_of(b));
                auto [x, y] = pair_at(a, b);
                mpz_class mod;
                // A modulus of 2^w or more does not fit into a numeral of w bits. Two words below
                // such a modulus are congruent only when they are equal, which is what the second
                // branch states.
                mpz_ui_pow_ui(mod.get_mpz_t(), 2, w);
                if (m.get_num() < mod)
                    r.term = src_.make_equal(src_.make_bv_urem(x, src_.make_bv_number(m, w)), y);
                else
                    r.term = src_.make_equal(x, y);
                break;
            }
            default: failed = true; break;
            }
        }
        memo[t] = r;
    }
    if (failed) return nullptr;
    const Back &root = memo[g];
    // A bare number is not a formula and cannot serve as an interpolant.
    return root.is_number ? nullptr : root.term;
}

// Called between the A and the B side. Variables and numerals keep their integers, so both sides
// speak about the same ones, while compound terms and slices are encoded anew. reverse_ stays
// untouched, so constants created for A can still be translated back afterwards.
void BvToLiaEncoder::reset()
{
    HashMap<const Term *, const Term *> kept;
    for (const auto &[t, e] : enc_)
        if (src_.is_variable(t->get_symbol()) || src_.get_number(t->get_symbol(), nullptr)) kept[t] = e;
    enc_ = std::move(kept);
    decomposed_.clear();
}

} // namespace drev::bv::lazy
