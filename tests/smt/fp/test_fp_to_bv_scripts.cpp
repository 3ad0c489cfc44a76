// Conversions of floating point into signed and unsigned bit-vectors through
// the whole solver (smtlib-solve), decided by the eager floating-point solver
// beside the bit-vector solver, so that the bit-vector side bit-blasts the
// conversions over the floats' shared bits: every way of bit-blasting the
// bit-vector side, eager and (on the small format) lazy. The operands are zeros of both signs, the
// infinities, NaN, subnormals, halfway and inexact values, values at and past
// the ends of the result's range, under the five rounding modes given as
// constants, as declared constants fixed to a mode, and as one left free.
// z3 (cvc5 where z3 refuses) judges: the verdict, the model pinned into the
// script, and then two questions that tell fixed results from open ones:
// no conversion the standard fixes may take another value than our model's,
// and every conversion it leaves open (NaN, the infinities, out of range)
// must be able to (a formula satisfiable only through such a value stays
// satisfiable).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "smt/fp/fp_test_util.h"
#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"

namespace fp_to_bv_scripts {

std::string run_tool(const std::vector<std::string> &argv)
{
    std::string out;
    theory_test::run_program(argv, &out);
    return out;
}

struct Format {
    int e, s;
    std::string sort() const { return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s) + ")"; }
    std::string bits(bool neg, unsigned field, unsigned long frac) const
    {
        auto bin = [](unsigned long v, int w) {
            std::string t;
            for (int i = w - 1; i >= 0; --i) t += (v >> i) & 1 ? '1' : '0';
            return t;
        };
        return std::string("(fp #b") + (neg ? "1" : "0") + " #b" + bin(field, e) + " #b" + bin(frac, s - 1) + ")";
    }
    int bias() const { return (1 << (e - 1)) - 1; }
};

// An operand: its literal and its value (NaN for NaN, ±inf for the
// infinities).
struct Operand {
    std::string literal;
    double value;
};

// few: the special values and the halfway and range cases only
std::vector<Operand> operands(const Format &f, bool few)
{
    const double nan = std::nan(""), inf = INFINITY;
    const unsigned top = (1u << f.e) - 1;
    const unsigned long all = (1ul << (f.s - 1)) - 1;
    const double min_sub = std::ldexp(1.0, 1 - f.bias() - (f.s - 1));
    std::vector<Operand> v = {
        {f.bits(false, 0, 0), 0.0},
        {f.bits(true, 0, 0), -0.0},
        {"(_ +oo " + std::to_string(f.e) + " " + std::to_string(f.s) + ")", inf},
        {"(_ -oo " + std::to_string(f.e) + " " + std::to_string(f.s) + ")", -inf},
        {"(_ NaN " + std::to_string(f.e) + " " + std::to_string(f.s) + ")", nan},
        {f.bits(false, top, 3), nan}, // another NaN pattern
        {f.bits(false, 0, 1), min_sub},
        {f.bits(true, 0, 1), -min_sub},
        {f.bits(false, 0, all), min_sub * double(all)},
        {f.bits(true, 1, 0), -std::ldexp(1.0, 1 - f.bias())},
    };
    // values a·2^k for a few (a, k): halves, quarters, the ends of the
    // 8-bit ranges and past them, where the format holds them exactly
    const std::pair<long, int> scaled[] = {{1, -2}, {3, -2}, {1, -1}, {3, -1}, {5, -1}, {7, -1},
                                           {-5, -1}, {-3, -1}, {-1, -2}, {-3, -2}, {9, -1}, {11, -1},
                                           {127, 0}, {255, -1}, {-128, 0}, {-257, -1}, {255, 0}, {511, -1},
                                           {256, 0}, {-129, 0}, {1, 40}, {-1, 40}};
    for (auto [a, k0] : scaled) {
        int k = k0;
        const double x = std::ldexp(double(a), k0);
        // exactly representable: at most s significant bits, exponent range
        long m = a < 0 ? -a : a;
        for (; !(m & 1); m >>= 1) ++k;
        int lead = 0;
        while ((m >> lead) > 1) ++lead;
        const int exp = lead + k;
        if (lead >= f.s || exp > f.bias() || exp < 1 - f.bias()) continue;
        const long frac = (m << (f.s - 1 - lead)) & long(all);
        v.push_back({f.bits(a < 0, unsigned(exp + f.bias()), (unsigned long)frac), x});
    }
    if (few) {
        std::vector<Operand> some;
        for (const Operand &o : v)
            if (std::isnan(o.value) || std::isinf(o.value) || o.value == 0 || std::fabs(o.value) < 1e-30 ||
                o.value == 2.5 || o.value == -2.5 || o.value == 127.5 || o.value == -128.5 || o.value == 255.5)
                some.push_back(o);
        v.swap(some);
    }
    return v;
}

const char *const kModes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};

// The rounded integer of a finite value under a mode; false where the
// conversion into w bits is open.
bool fixed_result(double x, int mode, bool is_signed, int w, long &out)
{
    if (std::isnan(x) || std::isinf(x)) return false;
    double r = 0;
    switch (mode) {
    case 0: r = x - std::floor(x) == 0.5 ? 2 * std::round(x / 2) : std::round(x); break;
    case 1: r = std::trunc(x); break;
    case 2: r = std::ceil(x); break;
    case 3: r = std::floor(x); break;
    case 4: r = std::round(x); break;
    }
    const double lo = is_signed ? -std::ldexp(1, w - 1) : 0, hi = is_signed ? std::ldexp(1, w - 1) : std::ldexp(1, w);
    if (r < lo || r >= hi) return false;
    out = long(r);
    return true;
}

struct Conversion {
    std::string name;
    bool fixed;
};

struct Script {
    std::string text;
    std::vector<Conversion> conversions;
};

// One script over the operands of a format: x_i fixed to each operand; for
// each, a signed and an unsigned 8-bit conversion under every mode constant
// and under the declared constants r_k fixed to mode k (with few, the fewer
// operands and one of the r_k in turn); one conversion whose mode f is free
// but bound by its result.
Script make_script(const Format &f, bool few)
{
    Script s;
    const int w = 8;
    std::string &t = s.text;
    for (int k = 0; k < 5; ++k) t += "(declare-const r" + std::to_string(k) + " RoundingMode)\n";
    t += "(declare-const f RoundingMode)\n";
    for (int k = 0; k < 5; ++k) t += "(assert (= r" + std::to_string(k) + " " + kModes[k] + "))\n";
    const std::vector<Operand> ops = operands(f, few);
    for (size_t i = 0; i < ops.size(); ++i) {
        const std::string x = "x" + std::to_string(i);
        t += "(declare-const " + x + " " + f.sort() + ")\n(assert (= " + x + " " + ops[i].literal + "))\n";
        for (int k = 0; k < 10; ++k) {
            if (few && k >= 5 && k != 5 + int(i % 5)) continue;
            const int mode = k % 5;
            const std::string rm = k < 5 ? kModes[mode] : "r" + std::to_string(mode);
            for (bool is_signed : {true, false}) {
                const std::string b = "b" + std::to_string(i) + "_" + std::to_string(k) + (is_signed ? "s" : "u");
                long v = 0;
                s.conversions.push_back({b, fixed_result(ops[i].value, mode, is_signed, w, v)});
                t += "(declare-const " + b + " (_ BitVec 8))\n(assert (= " + b + " ((_ fp.to_" +
                     (is_signed ? "sbv" : "ubv") + " 8) " + rm + " " + x + ")))\n";
            }
        }
    }
    // 2.5 is 3 only toward +infinity and to nearest with ties away
    t += "(declare-const y " + f.sort() + ")\n(assert (= y ((_ to_fp " + std::to_string(f.e) + " " +
         std::to_string(f.s) + ") RNE 2.5)))\n(assert (= ((_ fp.to_sbv 8) f y) #x03))\n";
    return s;
}

// z3's answer, cvc5's where z3 has none.
std::string judge(const std::string &path)
{
    std::string v = run_tool({"/usr/bin/z3", "-T:60", path});
    if ((v == "sat\n" || v == "unsat\n") || access("/usr/bin/cvc5", X_OK) != 0) return v;
    return run_tool({"/usr/bin/cvc5", "--tlimit=60000", path});
}

} // namespace fp_to_bv_scripts

using namespace fp_to_bv_scripts;

TEST(FpToBvScripts, ConversionsAgreeWithZ3UnderEveryBitBlastingOfTheBitVectorSide)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fptobv_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2", check = tmp.path() + "/c.smt2";
    const Format formats[] = {{8, 24}, {3, 5}};
    const char *const sides[] = {"theory.bv.bit_blast_mode=0", "theory.bv.bit_blast_mode=1",
                                 "theory.bv.bit_blast_mode=2"};
    int setting = 0;
    for (const Format &f : formats) {
        // binary32's circuits are large, and the lazy bit-vector solver
        // takes long over many shared conversions (also without circuits
        // of its own): those with the fewer operands, the lazy one on the
        // small format alone
        const Script all = make_script(f, f.e > 5), few = make_script(f, true);
        for (const char *blast : sides) {
            for (bool eager : {true, false}) {
                if (!eager && f.e > 5) continue;
                const Script &s = eager ? all : few;
                // alternate the floating-point side's own bit-blasting too
                const std::string fp_blast = "theory.fp.bit_blast_mode=" + std::to_string(setting++ % 3);
                const std::vector<std::string> opts = {"-o", "theory.fp.mode=1", "-o", blast,
                                                       "-o", std::string("theory.bv.eager=") + (eager ? "true" : "false"),
                                                       "-o", fp_blast,
                                                       "-o", "preprocessor.toplevel_propagation=false",
                                                       "-o", "model_generation=true"};
                SCOPED_TRACE(f.sort() + " " + blast + (eager ? " eager" : " lazy") + " " + fp_blast);
                std::ofstream(path) << s.text << "(check-sat)\n(get-model)\n";
                std::vector<std::string> argv = {solver};
                argv.insert(argv.end(), opts.begin(), opts.end());
                argv.push_back(path);
                const std::string out = run_tool(argv);
                ASSERT_EQ(out.substr(0, out.find('\n') + 1), "sat\n") << out;
                const auto model = fp_test::model_values(out);
                std::ofstream(check) << fp_test::pin_model(s.text + "(check-sat)\n", model);
                EXPECT_EQ(judge(check), "sat\n") << "the model pinned in";
                auto value_of = [&](const std::string &name) {
                    for (const auto &[n, v] : model)
                        if (n == name) return v;
                    ADD_FAILURE() << "no model value of " << name;
                    return std::string("#x00");
                };
                // fixed results have no other value; open ones all can differ
                std::string other_fixed = "(or false", all_open_differ = "(and true";
                for (const Conversion &c : s.conversions) {
                    const std::string differs = " (not (= " + c.name + " " + value_of(c.name) + "))";
                    (c.fixed ? other_fixed : all_open_differ) += differs;
                }
                const std::pair<std::string, std::string> questions[] = {{other_fixed + ")", "unsat\n"},
                                                                         {all_open_differ + ")", "sat\n"}};
                for (const auto &[q, want] : questions) {
                    std::ofstream(path) << s.text << "(assert " << q << ")\n(check-sat)\n";
                    EXPECT_EQ(judge(path), want) << "z3 on " << q.substr(0, 12);
                    argv.back() = path;
                    const std::string ours = run_tool(argv);
                    EXPECT_EQ(ours, want) << q.substr(0, 12);
                }
            }
        }
    }
}
