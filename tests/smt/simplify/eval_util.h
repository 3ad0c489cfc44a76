// A direct evaluator of Boolean, bit-vector and arithmetic terms, written from
// the SMT-LIB definitions independently of the simplifier, and a fixture with
// the standard simplifier installed.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "smt/simplify/std_term_simplifier.h"
#include "smt/terms/term_manager.h"

namespace drev::test {

// Computes the value of a term by recursion over its structure, giving tests a reference to hold
// simplified terms against. A Value carries either bits, for Booleans and bit-vectors, or num, for
// arithmetic, and the type of the term decides which one counts. Free constants take their values
// from an Assignment keyed by term pointer, so the terms must come from the same manager. The
// fixture owns that manager and attaches the simplifier to it for its lifetime.
struct Value {
    uint64_t bits = 0; // Boolean (0/1) or bit-vector value
    Number num;        // Int/Real value
};

// Values of the free constants.
using Assignment = std::map<const Term *, Value>;

// Width 64 is a separate case because shifting a 64-bit value by 64 is undefined.
inline uint64_t mask(uint64_t w) { return w >= 64 ? ~uint64_t{0} : (uint64_t{1} << w) - 1; }
// Reads the low w bits as two's complement; w must be at least 1. For v = 5 and w = 3 the top bit
// is set, so the upper bits are filled with ones and the result is -3.
inline int64_t to_signed(uint64_t v, uint64_t w)
{
    if (w < 64 && ((v >> (w - 1)) & 1)) {
        return static_cast<int64_t>(v | ~mask(w));
    }
    return static_cast<int64_t>(v);
}

class Evaluator {
public:
    explicit Evaluator(const TermManager &tm) : tm_(tm) {}

    uint64_t width(const Term *t) const
    {
        // Stays 0 for a term that is no bit-vector, and eval uses a width above 0 as its test for
        // one.
        uint64_t w = 0;
        tm_.is_bv_type(t->get_type(), &w);
        return w;
    }

    // Nothing is cached, so a shared subterm is evaluated again at each occurrence. Results must
    // be masked to the width of the term, since the later cases assume that operands have no stray
    // high bits.
    Value eval(const Term *t, const Assignment &a) const
    {
        Value r;
        const Symbol *s = t->get_symbol();
        if (s == tm_.get_true_symbol() || s == tm_.get_false_symbol()) {
            r.bits = s == tm_.get_true_symbol();
            return r;
        }
        Number n;
        // Numerals also have arity 0, so they must be caught before the lookup in the assignment.
        if (tm_.get_number(s, &n)) {
            if (width(t) > 0) {
                std::int64_t v = 0;
                n.get_int64(v);
                r.bits = static_cast<uint64_t>(v);
            } else {
                r.num = n;
            }
            return r;
        }
        if (t->get_arity() == 0) {
            auto it = a.find(t);
            if (it == a.end()) {
                throw std::logic_error("unassigned constant " + std::string(s->name));
            }
            return it->second;
        }
        SymbolTag tag = tm_.symbol_tag(s);
        // Arguments are evaluated on demand, so an ite needs values only for the branch it takes.
        auto arg = [&](int i) { return eval(t->get_arg(i), a); };
        uint64_t w = width(t);
        // Comparisons return a Boolean, whose width is 0, so signed ones need the operand width
        // instead.
        uint64_t aw = width(t->get_arg(0));
        uint64_t m = mask(w);
        switch (tag) {
        case SymbolTag::NOT: r.bits = !arg(0).bits; return r;
        case SymbolTag::AND: r.bits = arg(0).bits && arg(1).bits; return r;
        case SymbolTag::OR: r.bits = arg(0).bits || arg(1).bits; return r;
        case SymbolTag::IFF: r.bits = arg(0).bits == arg(1).bits; return r;
        case SymbolTag::ITE: return arg(0).bits ? arg(1) : arg(2);
        case SymbolTag::EQ: {
            Value x = arg(0), y = arg(1);
            r.bits = aw > 0 ? x.bits == y.bits : x.num == y.num;
            return r;
        }
        case SymbolTag::LEQ: r.bits = arg(0).num <= arg(1).num; return r;
        case SymbolTag::PLUS: r.num = arg(0).num + arg(1).num; return r;
        case SymbolTag::TIMES: r.num = arg(0).num * arg(1).num; return r;
        case SymbolTag::FLOOR: {
            Number x = arg(0).num;
            mpz_class q, nn = x.get_num(), d = x.get_den();
            // Rounds towards negative infinity: -7/2 gives -4, where truncation would give -3.
            mpz_fdiv_q(q.get_mpz_t(), nn.get_mpz_t(), d.get_mpz_t());
            r.num = Number(q, mpz_class(1));
            return r;
        }
        case SymbolTag::INT_MOD_CONGR: {
            Number mod, q, rem;
            tm_.is_int_mod_congr(s, &mod);
            (arg(0).num - arg(1).num).divmod(mod, q, rem);
            // Two numbers are congruent when their difference leaves no remainder: 7 and 1 modulo
            // 3 give 6, so the result is true.
            r.bits = rem.is_zero();
            return r;
        }
        default: break;
        }
        uint64_t x = arg(0).bits;
        uint64_t y = t->get_arity() > 1 && tag != SymbolTag::ITE ? arg(1).bits : 0;
        uint64_t p1 = 0, p2 = 0, p3 = 0;
        switch (tag) {
        case SymbolTag::BV_NOT: r.bits = ~x & m; break;
        case SymbolTag::BV_NEG: r.bits = (0 - x) & m; break;
        case SymbolTag::BV_AND: r.bits = x & y; break;
        case SymbolTag::BV_OR: r.bits = x | y; break;
        case SymbolTag::BV_XOR: r.bits = x ^ y; break;
        case SymbolTag::BV_ADD: r.bits = (x + y) & m; break;
        case SymbolTag::BV_SUB: r.bits = (x - y) & m; break;
        case SymbolTag::BV_MUL: r.bits = (x * y) & m; break;
        // Division by zero is defined in SMT-LIB: the quotient is all ones and the remainder,
        // below, is the dividend.
        case SymbolTag::BV_UDIV: r.bits = y == 0 ? m : x / y; break;
        case SymbolTag::BV_UREM: r.bits = y == 0 ? x : x % y; break;
        case SymbolTag::BV_SDIV: {
            int64_t sx = to_signed(x, w), sy = to_signed(y, w);
            if (sy == 0) {
                // A signed division by zero gives 1 for a negative dividend and all ones, that is
                // -1, otherwise.
                r.bits = sx < 0 ? 1 : m;
            } else {
                // The mask also wraps the overflowing case: at width 4, -8 / -1 is 8, whose bits
                // 1000 read as -8 again.
                r.bits = static_cast<uint64_t>(sx / sy) & m;
            }
            break;
        }
        case SymbolTag::BV_SREM: {
            int64_t sx = to_signed(x, w), sy = to_signed(y, w);
            // The C++ remainder takes the sign of the dividend, as bvsrem does: -7 and 2 at width
            // 4 give -1, stored as 15.
            r.bits = sy == 0 ? x : static_cast<uint64_t>(sx % sy) & m;
            break;
        }
        // Large shift amounts are tested first because C++ leaves a shift by 64 or more undefined.
        case SymbolTag::BV_LSHL: r.bits = y >= w ? 0 : (x << y) & m; break;
        case SymbolTag::BV_LSHR: r.bits = y >= w ? 0 : x >> y; break;
        case SymbolTag::BV_ASHR: {
            int64_t sx = to_signed(x, w);
            // Amounts of w or more are cut to w - 1, which leaves only copies of the sign bit.
            r.bits = static_cast<uint64_t>(sx >> (y >= w ? w - 1 : y)) & m;
            break;
        }
        case SymbolTag::BV_ULT: r.bits = x < y; break;
        case SymbolTag::BV_ULE: r.bits = x <= y; break;
        case SymbolTag::BV_SLT: r.bits = to_signed(x, aw) < to_signed(y, aw); break;
        case SymbolTag::BV_SLE: r.bits = to_signed(x, aw) <= to_signed(y, aw); break;
        case SymbolTag::BV_COMP: r.bits = x == y; break;
        case SymbolTag::BV_CONCAT: r.bits = (x << width(t->get_arg(1))) | y; break;
        case SymbolTag::BV_EXTRACT:
            tm_.is_bv_extract(s, &p1, &p2, &p3);
            // p1 is the high and p2 the low index, both inclusive: bits 2 to 1 of 1011 are (11 >>
            // 1) & 3 = 1.
            r.bits = (x >> p2) & mask(p1 - p2 + 1);
            break;
        case SymbolTag::BV_ZEXT: r.bits = x; break;
        case SymbolTag::BV_SEXT: r.bits = static_cast<uint64_t>(to_signed(x, aw)) & m; break;
        case SymbolTag::BV_ROL:
        case SymbolTag::BV_ROR: {
            // Only the matching call is meant to fill p1; the result of the expression itself is
            // not needed.
            tm_.is_bv_rol(s, &p1) || tm_.is_bv_ror(s, &p1);
            uint64_t k = p1 % w;
            if (tag == SymbolTag::BV_ROR) {
                // A right rotation by k is a left rotation by w - k: at width 4, right by 1 is
                // left by 3. The modulo keeps 0 at 0, which is handled apart below to avoid
                // shifting by the full width.
                k = (w - k) % w;
            }
            r.bits = k == 0 ? x : ((x << k) | (x >> (w - k))) & m;
            break;
        }
        case SymbolTag::INT_FROM_UBV: r.num = Number(x); break;
        case SymbolTag::INT_FROM_SBV: r.num = Number(to_signed(x, aw)); break;
        default: throw std::logic_error("no evaluation for " + to_string(tag));
        }
        return r;
    }

private:
    const TermManager &tm_;
};

struct SimplFixture {
    // Declared first because the simplifier and the types below are initialised from it.
    TermManager tm;
    StdTermSimplifier simp{tm};
    const Type *Int = tm.get_int_type();
    const Type *Real = tm.get_real_type();
    const Type *Bool = tm.get_bool_type();

    SimplFixture()
    {
        tm.set_simplifier(&simp);
        tm.set_simplification_enabled(true);
    }
    // Detaches the simplifier first, since simp is destroyed before tm and the manager would be
    // left with a dangling pointer.
    ~SimplFixture() { tm.set_simplifier(nullptr); }

    const Term *var(const std::string &name, const Type *t) { return tm.make_constant(tm.make_symbol(name, t)); }
    const Term *num(long v) { return tm.make_number(Number(v)); }
    const Term *bv(long v, uint64_t w) { return tm.make_bv_number(Number(v), w); }
    // Reads back the number behind a numeral term and throws for other terms, so a result that did
    // not fold shows up as an error.
    Number value(const Term *t)
    {
        Number n;
        if (!tm.get_number(t->get_symbol(), &n)) {
            throw std::logic_error("not a numeral: " + tm.term_to_string(t));
        }
        return n;
    }
};

} // namespace drev::test
