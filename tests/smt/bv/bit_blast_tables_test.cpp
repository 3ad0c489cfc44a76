// Operator tables through the clauses of every bit-blasting mode (direct
// clausifier, graph-based with Tseitin conversion, graph-based with cut
// conversion): for every operator, structural ones included, at widths 1-5
// and every input pair, the operand bits are fixed by unit clauses and unit
// propagation over the clauses must decide the atom "op(x, y) = z" true when
// z holds the 64-bit reference value and false when z differs from it in one
// bit, with no conflict and no variable left open.
#include <gtest/gtest.h>

#include <memory>

#include "smt/bv/aig_word_clausifier.h"
#include "smt/bv/bv_test_util.h"
#include "smt/bv/direct_word_clausifier.h"

using namespace bv_test;

namespace {

// A case of the table: the term over x and y (both of width w), the width of
// its result (0 for a Boolean result) and its reference value.
struct Case {
    std::string name;
    std::function<const Term *(TermManager &, const Term *, const Term *)> make;
    std::function<unsigned(unsigned)> result_width;
    std::function<std::uint64_t(std::uint64_t, std::uint64_t, unsigned)> value;
};

std::uint64_t mask_of(unsigned w) { return w >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << w) - 1; }

std::vector<Case> cases(unsigned w)
{
    std::vector<Case> out;
    for (Op op : all_ops) {
        const bool boolean = op == Op::ult || op == Op::ule || op == Op::slt || op == Op::sle || op == Op::eq;
        out.push_back({name(op), [op](TermManager &tm, const Term *x, const Term *y) { return build(tm, op, x, y); },
                       [boolean, op](unsigned width) { return boolean ? 0u : op == Op::comp ? 1u : width; },
                       [op](std::uint64_t a, std::uint64_t b, unsigned width) { return reference(op, a, b, width); }});
    }
    // Rotations by every amount up to twice the width and one more: the
    // amount counts modulo the width.
    for (unsigned k = 0; k <= 2 * w + 1; ++k) {
        auto rol = [k](std::uint64_t a, std::uint64_t, unsigned width) {
            const unsigned r = k % width;
            return r == 0 ? a : ((a << r) | (a >> (width - r))) & mask_of(width);
        };
        out.push_back({"rotate_left " + std::to_string(k),
                       [k](TermManager &tm, const Term *x, const Term *) { return tm.make_bv_rotate_left(k, x); },
                       [](unsigned width) { return width; }, rol});
        out.push_back({"rotate_right " + std::to_string(k),
                       [k](TermManager &tm, const Term *x, const Term *) { return tm.make_bv_rotate_right(k, x); },
                       [](unsigned width) { return width; },
                       [rol](std::uint64_t a, std::uint64_t b, unsigned width) {
                           // a right rotation by k is a left one by width - k mod width
                           std::uint64_t v = a;
                           for (unsigned i = 0; i + 1 < width; ++i) v = rol(v, b, width);
                           return v;
                       }});
    }
    for (unsigned hi = 0; hi < w; ++hi) {
        for (unsigned lo = 0; lo <= hi; ++lo) {
            out.push_back({"extract " + std::to_string(hi) + " " + std::to_string(lo),
                           [hi, lo](TermManager &tm, const Term *x, const Term *) {
                               return tm.make_bv_extract(hi, lo, x);
                           },
                           [hi, lo](unsigned) { return hi - lo + 1; },
                           [hi, lo](std::uint64_t a, std::uint64_t, unsigned) {
                               return (a >> lo) & mask_of(hi - lo + 1);
                           }});
        }
    }
    for (unsigned k = 0; k <= 2; ++k) {
        out.push_back({"zero_extend " + std::to_string(k),
                       [k](TermManager &tm, const Term *x, const Term *) { return tm.make_bv_zero_extend(k, x); },
                       [k](unsigned width) { return width + k; },
                       [](std::uint64_t a, std::uint64_t, unsigned) { return a; }});
        out.push_back({"sign_extend " + std::to_string(k),
                       [k](TermManager &tm, const Term *x, const Term *) { return tm.make_bv_sign_extend(k, x); },
                       [k](unsigned width) { return width + k; },
                       [k](std::uint64_t a, std::uint64_t, unsigned width) {
                           return static_cast<std::uint64_t>(as_signed(a, width)) & mask_of(width + k);
                       }});
    }
    out.push_back({"concat", [](TermManager &tm, const Term *x, const Term *y) { return tm.make_bv_concat(x, y); },
                   [](unsigned width) { return 2 * width; },
                   [](std::uint64_t a, std::uint64_t b, unsigned width) { return (a << width) | b; }});
    return out;
}

// Unit propagation over recorded clauses with values in a vector indexed by
// variable (0 open, 1 true, -1 false); literals 1 and -1 are the constants.
class Propagator {
public:
    explicit Propagator(const std::vector<std::vector<int>> &clauses, int variables)
        : clauses_(clauses), value_(static_cast<std::size_t>(variables) + 2, 0)
    {
    }
    void reset() { std::fill(value_.begin(), value_.end(), 0); }
    // Fixes a literal as a unit clause would; false when it contradicts a
    // value fixed before.
    bool fix(int lit)
    {
        const int v = of(lit);
        if (v != 0) return v == 1;
        value_[static_cast<std::size_t>(std::abs(lit))] = lit > 0 ? 1 : -1;
        return true;
    }
    int of(int lit) const
    {
        if (lit == 1 || lit == -1) return lit;
        const int v = value_[static_cast<std::size_t>(std::abs(lit))];
        return lit < 0 ? -v : v;
    }
    bool run()
    {
        for (bool changed = true; changed;) {
            changed = false;
            for (const auto &c : clauses_) {
                int open = 0, last = 0;
                bool satisfied = false;
                for (int l : c) {
                    const int v = of(l);
                    if (v == 1) {
                        satisfied = true;
                        break;
                    }
                    if (v == 0) {
                        ++open;
                        last = l;
                    }
                }
                if (satisfied) continue;
                if (open == 0) return false;
                if (open == 1) {
                    fix(last);
                    changed = true;
                }
            }
        }
        return true;
    }
    bool all_fixed() const
    {
        for (const auto &c : clauses_)
            for (int l : c)
                if (of(l) == 0) return false;
        return true;
    }

private:
    const std::vector<std::vector<int>> &clauses_;
    std::vector<int> value_;
};

std::unique_ptr<WordClausifierInterface> clausifier(TermManager &tm, int mode)
{
    if (mode == 0) return std::make_unique<WordClausifier>(tm);
    return std::make_unique<AigWordClausifier>(tm, mode == 2);
}

} // namespace

TEST(BitBlastTables, EveryOperatorThroughTheClausesOfEachMode)
{
    for (int mode : {0, 1, 2}) {
        for (unsigned w = 1; w <= 5; ++w) {
            for (const Case &k : cases(w)) {
                Env env;
                TermManager &tm = env.tm;
                auto c = clausifier(tm, mode);
                const Term *x = env.var("x", w), *y = env.var("y", w);
                const Term *t = k.make(tm, x, y);
                const unsigned rw = k.result_width(w);
                const Term *z = rw ? env.var("z", rw) : nullptr;
                const Term *atom = rw ? tm.make_equal(t, z) : t;
                RecordingSink sink;
                const int lit = c->clausify_atom(atom, sink);
                std::vector<int> bx, by, bz;
                // A leaf the circuit does not read may have no literal: its
                // bits are then left alone.
                c->get_bit_literals(x, bx);
                c->get_bit_literals(y, by);
                if (z) c->get_bit_literals(z, bz);
                Propagator p(sink.clauses, sink.next);
                const std::string where = k.name + " mode=" + std::to_string(mode) + " w=" + std::to_string(w);
                auto fix_word = [&](const std::vector<int> &bits, std::uint64_t word) {
                    for (std::size_t i = 0; i < bits.size(); ++i) {
                        if (bits[i] == 0) continue;
                        if (!p.fix((word >> i) & 1 ? bits[i] : -bits[i])) return false;
                    }
                    return true;
                };
                for (std::uint64_t a = 0; a < (1u << w); ++a) {
                    for (std::uint64_t b = 0; b < (1u << w); ++b) {
                        const std::uint64_t expected = k.value(a, b, w);
                        // Boolean atoms have no z; others are judged with z
                        // at the reference value and one bit away from it.
                        for (int flip = 0; flip < (rw ? 2 : 1); ++flip) {
                            p.reset();
                            const std::uint64_t zv = flip ? expected ^ (std::uint64_t(1) << ((a + b) % rw)) : expected;
                            const bool consistent = fix_word(bx, a) && fix_word(by, b) && fix_word(bz, zv);
                            ASSERT_TRUE(consistent) << where << " a=" << a << " b=" << b;
                            ASSERT_TRUE(p.run()) << where << " a=" << a << " b=" << b;
                            ASSERT_TRUE(p.all_fixed()) << where << " a=" << a << " b=" << b;
                            const bool holds = rw ? flip == 0 : expected != 0;
                            ASSERT_EQ(p.of(lit), holds ? 1 : -1)
                                << where << " a=" << a << " b=" << b << " z=" << zv;
                        }
                    }
                }
            }
        }
    }
}
