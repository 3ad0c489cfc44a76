// Shared pieces of the bit-blasting tests: the operators under test with a
// 64-bit reference evaluator of their SMT-LIB meaning, a clause sink that
// records clauses, and unit propagation to judge encodings.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "smt/bv/clause_sink.h"
#include "smt/terms/term_manager.h"
#include "smt/utils/number.h"

namespace bv_test {

using namespace drev;
using namespace drev::bv;

// The order of the enumerators is the index into the table in name(), so the two lists change
// together. mul_const stands for a product with a numeral operand.
enum class Op { add, sub, mul, mul_const, neg, and_, or_, xor_, not_, udiv, urem, sdiv, srem, shl, lshr, ashr,
                ult, ule, slt, sle, eq, comp };

inline const char *name(Op op)
{
    static const char *names[] = {"add", "sub", "mul", "mul_const", "neg", "and", "or", "xor", "not", "udiv", "urem",
                                  "sdiv", "srem", "shl", "lshr", "ashr", "ult", "ule", "slt", "sle", "eq", "comp"};
    return names[static_cast<int>(op)];
}

inline std::int64_t as_signed(std::uint64_t v, unsigned w)
{
    // Subtracts 2^w when the sign bit is set: with w = 4, the pattern 10 gives 10 - 16 = -6, while
    // 5 stays 5. v must have no bits above the lowest w, and w must be at least 1.
    return (v >> (w - 1)) & 1 ? static_cast<std::int64_t>(v) - (std::int64_t(1) << w) : static_cast<std::int64_t>(v);
}

// The SMT-LIB meaning of each operator at width w ≤ 5.
inline std::uint64_t reference(Op op, std::uint64_t a, std::uint64_t b, unsigned w)
{
    // The operands are expected to fit in w bits already, since several cases, such as and_ and
    // udiv, return without masking.
    const std::uint64_t mask = (std::uint64_t(1) << w) - 1;
    const std::int64_t sa = as_signed(a, w), sb = as_signed(b, w);
    switch (op) {
    case Op::add: return (a + b) & mask;
    case Op::sub: return (a - b) & mask;
    case Op::mul:
    case Op::mul_const: return (a * b) & mask;
    case Op::neg: return (0 - a) & mask;
    case Op::and_: return a & b;
    case Op::or_: return a | b;
    case Op::xor_: return a ^ b;
    case Op::not_: return ~a & mask;
    case Op::udiv: return b == 0 ? mask : a / b;
    case Op::urem: return b == 0 ? a : a % b;
    // A zero divisor is answered first, because dividing by it is undefined in C++: a negative
    // dividend gives 1, any other all ones. Otherwise the quotient is formed in 64 bits and cut to
    // w: with w = 4, -6 / 3 = -2 becomes 14, and -8 / -1 = 8 wraps to the pattern of -8.
    case Op::sdiv: return b == 0 ? (sa < 0 ? 1 : mask) : static_cast<std::uint64_t>(sa / sb) & mask;
    case Op::srem: return b == 0 ? a : static_cast<std::uint64_t>(sa % sb) & mask;
    case Op::shl: return b >= w ? 0 : (a << b) & mask;
    case Op::lshr: return b >= w ? 0 : a >> b;
    // sa carries the sign, so the right shift fills with sign bits: for w = 4, -8 >> 2 = -2, the
    // pattern 14. A count of w or more leaves nothing but sign bits.
    case Op::ashr: return b >= w ? (sa < 0 ? mask : 0) : static_cast<std::uint64_t>(sa >> b) & mask;
    case Op::ult: return a < b;
    case Op::ule: return a <= b;
    case Op::slt: return sa < sb;
    case Op::sle: return sa <= sb;
    case Op::eq:
    case Op::comp: return a == b;
    }
    return 0;
}

inline const Term *build(TermManager &tm, Op op, const Term *a, const Term *b)
{
    switch (op) {
    case Op::add: return tm.make_bv_add(a, b);
    case Op::sub: return tm.make_bv_sub(a, b);
    case Op::mul:
    case Op::mul_const: return tm.make_bv_mul(a, b);
    case Op::neg: return tm.make_bv_neg(a);
    case Op::and_: return tm.make_bv_and(a, b);
    case Op::or_: return tm.make_bv_or(a, b);
    case Op::xor_: return tm.make_bv_xor(a, b);
    case Op::not_: return tm.make_bv_not(a);
    case Op::udiv: return tm.make_bv_udiv(a, b);
    case Op::urem: return tm.make_bv_urem(a, b);
    case Op::sdiv: return tm.make_bv_sdiv(a, b);
    case Op::srem: return tm.make_bv_srem(a, b);
    case Op::shl: return tm.make_bv_lshl(a, b);
    case Op::lshr: return tm.make_bv_lshr(a, b);
    case Op::ashr: return tm.make_bv_ashr(a, b);
    case Op::ult: return tm.make_bv_ult(a, b);
    case Op::ule: return tm.make_bv_ule(a, b);
    case Op::slt: return tm.make_bv_slt(a, b);
    case Op::sle: return tm.make_bv_sle(a, b);
    case Op::eq: return tm.make_equal(a, b);
    case Op::comp: return tm.make_bv_comp(a, b);
    }
    return nullptr;
}

// mul_const is left out because build() makes the same term for it as for mul; a numeral operand
// has to be supplied by the test itself.
inline const Op all_ops[] = {Op::add, Op::sub, Op::mul, Op::neg, Op::and_, Op::or_, Op::xor_, Op::not_, Op::udiv,
                      Op::urem, Op::sdiv, Op::srem, Op::shl, Op::lshr, Op::ashr, Op::ult, Op::ule, Op::slt,
                      Op::sle, Op::eq, Op::comp};

struct Env {
    TermManager tm;
    const Term *var(const std::string &n, unsigned w) { return tm.make_constant(tm.make_symbol(n, tm.make_bv_type(w))); }
    const Term *num(std::uint64_t v, unsigned w) { return tm.make_bv_number(Number(static_cast<long>(v)), w); }
};

// Hands out variables and keeps the clauses.
struct RecordingSink : ClauseSink {
    // Literals 1 and -1 stand for the constants true and false, so variables start at 2.
    int next = 2;
    std::vector<std::vector<int>> clauses;
    // Terms entered here are reported by get_term_variable with their literal, which lets a test
    // choose the literal an atom is defined on.
    std::map<const Term *, int> named;
    int new_variable() override { return next++; }
    bool get_term_variable(const Term *t, int &literal) override
    {
        auto it = named.find(t);
        if (it == named.end()) return false;
        literal = it->second;
        return true;
    }
    void add_clause() override
    {
        clauses.push_back(clause);
        // clause is the buffer inherited from ClauseSink; left uncleared, its literals would run
        // on into the next clause.
        clause.clear();
    }
};

// Unit propagation over the clauses from the given assignment; false on a
// conflict. Values: index by variable, 0 unknown, 1 true, -1 false.
inline bool propagate(const std::vector<std::vector<int>> &clauses, std::map<int, int> &value)
{
    auto val = [&](int lit) {
        if (lit == 1) return 1;
        if (lit == -1) return -1;
        auto it = value.find(lit < 0 ? -lit : lit);
        if (it == value.end() || it->second == 0) return 0;
        return lit < 0 ? -it->second : it->second;
    };
    // Passes repeat until one sets nothing. Each change fixes a variable that was open, so the
    // loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const auto &c : clauses) {
            int unknown = 0, last = 0;
            bool sat = false;
            for (int l : c) {
                const int v = val(l);
                if (v == 1) { sat = true; break; }
                if (v == 0) { ++unknown; last = l; }
            }
            if (sat) continue;
            // Each literal is false, or the clause is empty: a conflict.
            if (unknown == 0) return false;
            if (unknown == 1) {
                // The sign of the one open literal decides: with variable 2 true, the clause {-2,
                // -3} sets variable 3 to -1.
                value[last < 0 ? -last : last] = last < 0 ? -1 : 1;
                changed = true;
            }
        }
    }
    return true;
}


// Every variable of the clauses has a value: with the inputs fixed, an
// exact encoding leaves nothing open.
inline bool all_assigned(const std::vector<std::vector<int>> &clauses, std::map<int, int> &value)
{
    for (const auto &c : clauses) {
        for (int l : c) {
            if (l == 1 || l == -1) continue;
            auto it = value.find(l < 0 ? -l : l);
            if (it == value.end() || it->second == 0) return false;
        }
    }
    return true;
}

} // namespace bv_test
