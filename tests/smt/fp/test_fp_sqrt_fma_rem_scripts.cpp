// fp.sqrt, fp.fma and fp.rem through the whole solver (smtlib-solve) on
// tables of operands: zeros of both signs, the infinities, NaN, the
// smallest and largest subnormal and finite values, exact and inexact
// results, halfway cases, under every rounding mode (ties away from zero
// too, with a table of halfway cases of the other operations). Each table is one
// script that defines r_i as an operation over operands fixed to values;
// the solver's model of the r_i (the same folded by the reader and, but for
// binary32, through the lazy or the eager bit-blasting solver with the
// operands left in the search) is pinned into the script, which z3 and
// cvc5 must each find satisfiable: the r_i are functions of the operands,
// so that holds exactly when every value is theirs. A case where one judge
// refuses our value is looked at alone; it must then be the other judge's
// value, and the disagreement between the two is printed.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "smt/fp/fp_test_util.h"
#include "smt/utils/number.h"
#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"

namespace fp_ops_scripts {

std::string run_tool(const std::vector<std::string> &argv)
{
    std::string out;
    theory_test::run_program(argv, &out);
    return out;
}

// Our value of `what` pinned into the script at path: z3 and cvc5 should
// both accept it; one judge alone is counted as the judges disagreeing,
// neither fails the test.
void judge_pinned_value(const std::string &path, const std::string &what, const std::string &value,
                        int &disagreements)
{
    const bool z3_agrees = run_tool({"/usr/bin/z3", "-T:60", path}) == "sat\n";
    const bool cvc5_agrees = run_tool({"/usr/bin/cvc5", "--tlimit=60000", path}) == "sat\n";
    if (z3_agrees && cvc5_agrees) return;
    EXPECT_TRUE(z3_agrees || cvc5_agrees) << what << " = " << value << " for neither judge";
    ++disagreements;
    std::cout << "z3 and cvc5 disagree on " << what << ": ours " << value << " is " << (z3_agrees ? "z3's" : "cvc5's")
              << "\n";
}

// Values of (_ FloatingPoint e s) by name.
struct Values {
    int e, s;
    std::string sort() const { return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s) + ")"; }
    std::string bits(bool neg, const std::string &field, const std::string &frac) const
    {
        return std::string("(fp #b") + (neg ? "1" : "0") + " #b" + field + " #b" + frac + ")";
    }
    std::string zero(bool neg) const { return bits(neg, std::string(size_t(e), '0'), std::string(size_t(s - 1), '0')); }
    std::string inf(bool neg) const { return std::string(neg ? "(_ -oo " : "(_ +oo ") + std::to_string(e) + " " + std::to_string(s) + ")"; }
    std::string nan() const { return "(_ NaN " + std::to_string(e) + " " + std::to_string(s) + ")"; }
    std::string min_sub(bool neg) const { return bits(neg, std::string(size_t(e), '0'), std::string(size_t(s - 2), '0') + "1"); }
    std::string max_sub(bool neg) const { return bits(neg, std::string(size_t(e), '0'), std::string(size_t(s - 1), '1')); }
    std::string min_normal(bool neg) const
    {
        return bits(neg, std::string(size_t(e - 1), '0') + "1", std::string(size_t(s - 1), '0'));
    }
    std::string max_finite(bool neg) const
    {
        return bits(neg, std::string(size_t(e - 1), '1') + "0", std::string(size_t(s - 1), '1'));
    }
    // 1 + 2^-(s-1), the successor of 1
    std::string one_up() const
    {
        return bits(false, "0" + std::string(size_t(e - 1), '1'), std::string(size_t(s - 2), '0') + "1");
    }
    // a decimal rounded to nearest
    std::string num(const std::string &decimal) const
    {
        const bool neg = decimal[0] == '-';
        const std::string t = "((_ to_fp " + std::to_string(e) + " " + std::to_string(s) + ") RNE " +
                              (neg ? decimal.substr(1) : decimal) + ")";
        return neg ? "(fp.neg " + t + ")" : t;
    }
};

const char *const kModes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA"};

// An operation: its head with the rounding mode, if any, and its operands.
struct Op {
    std::string head;
    std::vector<std::string> args;
    std::string text() const
    {
        std::string t = "(" + head;
        for (const std::string &a : args) t += " " + a;
        return t + ")";
    }
};

struct Table {
    std::string name;
    Values f;
    std::vector<Op> operations;
};

Table sqrt_table(const Values &f)
{
    Table t{"sqrt", f, {}};
    const std::string xs[] = {f.zero(false),     f.zero(true),      f.inf(false),       f.inf(true),
                              f.nan(),           f.min_sub(false),  f.max_sub(false),   f.min_normal(false),
                              f.max_finite(false), f.min_sub(true), f.num("-1.0"),      f.num("1.0"),
                              f.num("4.0"),      f.num("2.0"),      f.num("0.25"),      f.num("3.0"),
                              f.one_up(),        f.num("0.5"),      f.num("10.0"),      f.num("100.0")};
    for (const char *rm : kModes)
        for (const std::string &x : xs) t.operations.push_back({"fp.sqrt " + std::string(rm), {x}});
    return t;
}

Table fma_table(const Values &f)
{
    Table t{"fma", f, {}};
    const std::string one = f.num("1.0"), m1 = f.num("-1.0"), two = f.num("2.0"), half = f.num("0.5");
    const std::vector<std::vector<std::string>> xs = {
        {f.one_up(), f.one_up(), m1},                      // exact tiny result the plain ops lose
        {f.max_finite(false), two, f.max_finite(true)},    // no overflow in the product
        {f.max_finite(false), f.max_finite(false), one},   // overflow
        {f.max_finite(false), f.max_finite(false), f.inf(true)},
        {f.inf(false), f.zero(false), one},                // invalid product
        {f.inf(false), one, f.inf(true)},                  // inf - inf
        {f.inf(true), m1, f.num("3.0")},
        {one, two, f.inf(true)},
        {f.nan(), one, one},
        {one, one, f.nan()},
        {f.zero(false), m1, f.zero(false)},                // -0 + +0
        {f.zero(true), one, f.zero(true)},                 // -0 + -0
        {f.zero(false), f.zero(false), f.zero(true)},      // +0 + -0
        {one, one, m1},                                    // exact cancellation
        {f.min_sub(false), half, f.zero(false)},           // half the smallest subnormal
        {f.min_sub(false), f.min_sub(false), f.zero(false)},
        {f.min_sub(false), f.min_sub(true), f.zero(false)},
        {f.min_sub(false), f.num("1.5"), f.zero(true)},    // a halfway subnormal
        {f.max_sub(false), two, f.min_sub(true)},
        {f.num("1.5"), f.num("1.5"), f.num("0.25")},       // exact 2.5
        {f.num("3.0"), f.one_up(), f.num("-3.0")},
        {f.min_normal(false), f.min_normal(true), f.min_sub(false)},
        {f.num("10.0"), f.num("0.1"), m1},
        {f.one_up(), f.num("-1.5"), f.num("1.5")},
    };
    for (const char *rm : kModes)
        for (const auto &x : xs)
            t.operations.push_back({"fp.fma " + std::string(rm), x});
    return t;
}

Table rem_table(const Values &f)
{
    Table t{"rem", f, {}};
    const std::vector<std::pair<std::string, std::string>> xs = {
        {f.num("5.0"), f.num("2.0")},   {f.num("7.0"), f.num("2.0")},   {f.num("6.0"), f.num("4.0")},
        {f.num("10.0"), f.num("4.0")},  {f.num("-5.0"), f.num("2.0")},  {f.num("5.0"), f.num("-2.0")},
        {f.num("4.0"), f.num("2.0")},   {f.num("-4.0"), f.num("2.0")},  {f.num("2.5"), f.num("1.0")},
        {f.num("3.5"), f.num("1.0")},   {f.num("1.0"), f.num("1.5")},   {f.num("0.75"), f.num("1.5")},
        {f.num("2.25"), f.num("1.5")},  {f.num("1.5"), f.num("10.0")},  {f.num("0.25"), f.num("1.0")},
        {f.inf(false), f.num("1.0")},   {f.num("1.0"), f.zero(true)},   {f.num("1.0"), f.inf(true)},
        {f.zero(true), f.num("3.0")},   {f.nan(), f.num("1.0")},        {f.num("1.0"), f.nan()},
        {f.zero(false), f.zero(false)}, {f.inf(true), f.inf(false)},
        {f.max_finite(false), f.min_sub(false)}, {f.max_finite(false), f.num("3.0")},
        {f.max_finite(true), f.one_up()}, {f.min_sub(false), f.max_finite(false)},
        {f.max_sub(false), f.min_normal(false)}, {f.min_normal(false), f.max_sub(true)},
        {f.num("3.0"), f.min_sub(false)}, {f.max_finite(false), f.max_sub(false)},
    };
    for (const auto &[x, y] : xs) t.operations.push_back({"fp.rem", {x, y}});
    return t;
}

// Halfway cases of the other operations, where the two modes to nearest
// part: ties to even and ties away from zero.
Table ties_table(const Values &f)
{
    Table t{"ties", f, {}};
    // a unit in the last place of 1, and half of it
    const std::string ulp = "(fp.sub RNE " + f.one_up() + " " + f.num("1.0") + ")";
    const std::string half_ulp = "(fp.mul RNE " + ulp + " " + f.num("0.5") + ")";
    const std::vector<std::pair<std::string, std::vector<std::string>>> xs = {
        {"fp.add", {f.num("1.0"), half_ulp}},
        {"fp.add", {f.num("-1.0"), "(fp.neg " + half_ulp + ")"}},
        {"fp.mul", {f.min_sub(false), f.num("0.5")}},
        {"fp.mul", {f.min_sub(true), f.num("1.5")}},
        {"fp.mul", {f.one_up(), f.one_up()}},
        {"fp.div", {f.min_sub(false), f.num("2.0")}},
        {"fp.sub", {f.num("2.0"), half_ulp}},
        {"fp.roundToIntegral", {f.num("2.5")}},
        {"fp.roundToIntegral", {f.num("-2.5")}},
        {"fp.roundToIntegral", {f.num("0.5")}},
        {"fp.fma", {f.min_sub(false), f.num("0.5"), f.zero(true)}},
        {"fp.fma", {f.num("3.0"), f.min_sub(false), f.num("0.0")}},
    };
    for (const char *rm : kModes)
        for (const auto &[head, args] : xs)
            // the reader's fp.roundToIntegral needs 2^(m+1) finite, which
            // the tiny format lacks
            if (head != "fp.roundToIntegral" || f.e > 3) t.operations.push_back({head + " " + rm, args});
    return t;
}

// The script of a table: operands are declared constants fixed by
// assertions, so that a setting without top-level propagation keeps them in
// the search; r_i is the operation over them.
std::string script_of(const Table &t, const std::vector<std::string> *pins = nullptr)
{
    std::string decls = "(set-logic QF_FP)\n", body;
    size_t operands = 0;
    for (size_t i = 0; i < t.operations.size(); ++i) {
        Op op = t.operations[i];
        for (std::string &a : op.args) {
            const std::string name = "a" + std::to_string(operands++);
            decls += "(declare-fun " + name + " () " + t.f.sort() + ")\n";
            body += "(assert (= " + name + " " + a + "))\n";
            a = name;
        }
        decls += "(declare-fun r" + std::to_string(i) + " () " + t.f.sort() + ")\n";
        body += "(assert (= r" + std::to_string(i) + " " + op.text() + "))\n";
    }
    std::string s = decls + body;
    if (pins)
        for (const std::string &p : *pins) s += p;
    return s + "(check-sat)\n";
}

TEST(FpSqrtFmaRemScripts, EveryValueIsZ3sAndCvc5s)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpops_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/t.smt2", ours = tmp.path() + "/o.smt2";
    // folded by the reader, and through the lazy or the eager bit-blasting
    // solver (in turn) with the operands left in the search: binary32 is
    // folded only (its circuits are checked against the same arithmetic in
    // the encoder's tests)
    const std::vector<std::vector<std::string>> circuits = {
        {"-o", "theory.fp.mode=0", "-o", "preprocessor.toplevel_propagation=false"},
        {"-o", "theory.fp.mode=1", "-o", "preprocessor.toplevel_propagation=false"},
    };
    const Values half{5, 11}, tiny{3, 5}, single{8, 24};
    const Table tables[] = {sqrt_table(half),   fma_table(half),    rem_table(half),   ties_table(half),
                            sqrt_table(tiny),   fma_table(tiny),    rem_table(tiny),   ties_table(tiny),
                            sqrt_table(single), fma_table(single),  rem_table(single), ties_table(single)};
    int disagreements = 0;
    size_t turn = 0;
    for (const Table &t : tables) {
        std::vector<std::vector<std::string>> settings = {{}};
        if (t.f.e != 8) settings.push_back(circuits[turn++ % 2]);
        SCOPED_TRACE(t.name + " " + t.f.sort());
        const std::string script = script_of(t);
        std::ofstream(ours) << script << "(get-model)\n";
        // our values, the same in every setting
        std::vector<std::string> values;
        for (const auto &setting : settings) {
            std::vector<std::string> argv = {solver, "-o", "model_generation=true"};
            argv.insert(argv.end(), setting.begin(), setting.end());
            argv.push_back(ours);
            const std::string out = run_tool(argv);
            ASSERT_EQ(out.substr(0, 4), "sat\n") << out;
            std::vector<std::string> v(t.operations.size());
            for (const auto &[name, value] : fp_test::model_values(out))
                if (name[0] == 'r') v[std::stoul(name.substr(1))] = value;
            for (size_t i = 0; i < v.size(); ++i) ASSERT_FALSE(v[i].empty()) << "r" << i << " has no value\n" << out;
            if (values.empty()) {
                values = v;
                continue;
            }
            for (size_t i = 0; i < v.size(); ++i)
                EXPECT_EQ(v[i], values[i]) << t.operations[i].text() << " in setting " << argv[4];
        }
        std::vector<std::string> pins;
        for (size_t i = 0; i < values.size(); ++i)
            pins.push_back("(assert (= r" + std::to_string(i) + " " + values[i] + "))\n");
        std::ofstream(path) << script_of(t, &pins);
        const std::string by_z3 = run_tool({"/usr/bin/z3", "-T:60", path});
        const std::string by_cvc5 = run_tool({"/usr/bin/cvc5", "--tlimit=60000", path});
        if (by_z3 == "sat\n" && by_cvc5 == "sat\n") continue;
        // one case at a time
        for (size_t i = 0; i < values.size(); ++i) {
            Table one{t.name, t.f, {t.operations[i]}};
            std::vector<std::string> pin = {"(assert (= r0 " + values[i] + "))\n"};
            std::ofstream(path) << script_of(one, &pin);
            judge_pinned_value(path, t.operations[i].text(), values[i], disagreements);
        }
    }
    std::cout << "judges disagreeing: " << disagreements << "\n";
}

// fp.to_real in QF_FPLRA (the floating point lowered to bit-vectors beside
// the arithmetic): the values of fixed operands, pinned into the script
// for z3 and cvc5 as above, and properties whose answers z3 and cvc5 must
// both give (an open value of NaN and the infinities is still a function
// of its argument). z3 4.8 decides few of these: cvc5 judges them.
TEST(FpSqrtFmaRemScripts, ToRealAgreesWithZ3AndCvc5)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpreal_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/t.smt2";
    const Values f{5, 11};
    const std::string xs[] = {f.zero(false), f.zero(true), f.min_sub(false), f.max_sub(true), f.min_normal(false),
                              f.max_finite(false), f.max_finite(true), f.one_up(), f.num("-2.5"), f.num("0.1")};
    std::string decls = "(set-logic QF_FPLRA)\n", body;
    for (size_t i = 0; i < std::size(xs); ++i) {
        decls += "(declare-fun a" + std::to_string(i) + " () " + f.sort() + ")(declare-fun r" + std::to_string(i) +
                 " () Real)\n";
        body += "(assert (= a" + std::to_string(i) + " " + xs[i] + "))(assert (= r" + std::to_string(i) +
                " (fp.to_real a" + std::to_string(i) + ")))\n";
    }
    for (const char *setting : {"theory.fp.mode=0", "theory.fp.mode=1"}) {
        SCOPED_TRACE(setting);
        std::ofstream(path) << decls << body << "(check-sat)\n(get-model)\n";
        const std::string out = run_tool({solver, "-o", "model_generation=true", "-o", setting, "-o",
                                          "preprocessor.toplevel_propagation=false", path});
        ASSERT_EQ(out.substr(0, 4), "sat\n") << out;
        std::string pins;
        int pinned = 0;
        for (const auto &[name, value] : fp_test::model_values(out)) {
            if (name[0] != 'r') continue;
            pins += "(assert (= " + name + " " + value + "))\n";
            ++pinned;
        }
        EXPECT_EQ(pinned, int(std::size(xs))) << out;
        std::ofstream(path) << decls << body << pins << "(check-sat)\n";
        EXPECT_EQ(run_tool({"/usr/bin/z3", "-T:60", path}), "sat\n") << pins;
        EXPECT_EQ(run_tool({"/usr/bin/cvc5", "--fp-exp", "--tlimit=60000", path}), "sat\n") << pins;
    }
    const std::string xy = "(declare-fun x () " + f.sort() + ")(declare-fun y () " + f.sort() + ")(declare-fun q () Real)\n";
    const std::string finite = "(assert (not (or (fp.isNaN x) (fp.isInfinite x) (fp.isNaN y) (fp.isInfinite y))))";
    const std::string properties[] = {
        // the order of finite values is the order of their reals
        finite + "(assert (fp.lt x y))(assert (fp.isZero y))(assert (>= (fp.to_real x) 0.0))",
        finite + "(assert (< (fp.to_real x) (fp.to_real y)))(assert (fp.isZero x))(assert (fp.isNegative y))",
        // 0.1 and 2^-25 are no values of the format; 65504 and 3 * 2^-24
        // are, and nothing finite is larger than the first
        finite + "(assert (= (fp.to_real x) 0.1))",
        finite + "(assert (= (fp.to_real x) (/ 1.0 33554432.0)))",
        finite + "(assert (= (fp.to_real x) 65504.0))",
        finite + "(assert (= (fp.to_real x) (* 3.0 (/ 1.0 16777216.0))))",
        finite + "(assert (= q (fp.to_real x)))(assert (> q 65504.0))",
        // both zeros are 0
        "(assert (fp.isZero x))(assert (not (= (fp.to_real x) 0.0)))",
        // NaN and the infinities: open (0.1 too), but one value per argument
        "(assert (= (fp.to_real x) 0.1))",
        "(assert (fp.isInfinite x))(assert (= (fp.to_real x) 5.0))",
        "(assert (fp.isNaN x))(assert (fp.isNaN y))(assert (not (= (fp.to_real x) (fp.to_real y))))",
    };
    for (const std::string &p : properties) {
        SCOPED_TRACE(p);
        std::ofstream(path) << "(set-logic QF_FPLRA)\n" << xy << p << "\n(check-sat)\n";
        // z3 4.8 gives up on most of these: cvc5 decides them
        const std::string by_z3 = run_tool({"/usr/bin/z3", "-T:20", path});
        const std::string by_cvc5 = run_tool({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", path});
        const bool z3_decided = by_z3 == "sat\n" || by_z3 == "unsat\n";
        const bool cvc5_decided = by_cvc5 == "sat\n" || by_cvc5 == "unsat\n";
        if (z3_decided && cvc5_decided && by_z3 != by_cvc5)
            std::cout << "z3 and cvc5 disagree on " << p << ": " << by_z3 << " against " << by_cvc5;
        ASSERT_TRUE(z3_decided || cvc5_decided) << "no judge decides";
        for (const char *setting : {"theory.fp.mode=0", "theory.fp.mode=1"}) {
            const std::string ours = run_tool({solver, "-o", setting, path});
            EXPECT_TRUE(ours == "sat\n" || ours == "unsat\n") << setting << ": " << ours;
            if (z3_decided) {
                EXPECT_EQ(ours, by_z3) << setting << " (z3)";
            }
            if (cvc5_decided) {
                EXPECT_EQ(ours, by_cvc5) << setting << " (cvc5)";
            }
        }
    }
}

// The answer a script is known to have: z3 and cvc5 must give it where they
// decide the script at `path` within `seconds`, and one of them must.
void expect_judges_answer(const std::string &path, const std::string &answer, int seconds)
{
    const std::string by_z3 = run_tool({"/usr/bin/z3", "-T:" + std::to_string(seconds), path});
    const std::string by_cvc5 =
        run_tool({"/usr/bin/cvc5", "--fp-exp", "--tlimit=" + std::to_string(seconds * 1000), path});
    const bool z3_decided = by_z3 == "sat\n" || by_z3 == "unsat\n";
    const bool cvc5_decided = by_cvc5 == "sat\n" || by_cvc5 == "unsat\n";
    EXPECT_TRUE(z3_decided || cvc5_decided) << "no judge decides";
    if (z3_decided) {
        EXPECT_EQ(by_z3, answer + "\n") << "z3";
    }
    if (cvc5_decided) {
        EXPECT_EQ(by_cvc5, answer + "\n") << "cvc5";
    }
}

// Our answer on the script under each bit-blasting setting, within 10 s;
// a sat model, pinned into the script, must be accepted by z3.
void expect_our_answer(const std::string &solver, const std::string &script, const std::string &dir,
                       const std::string &answer, const std::vector<const char *> &settings)
{
    const std::string path = dir + "/ours.smt2", pinned = dir + "/pinned.smt2";
    for (const char *setting : settings) {
        SCOPED_TRACE(setting);
        std::ofstream(path) << script << "(get-model)\n";
        const std::string out =
            run_tool({"/usr/bin/timeout", "10", solver, "-o", "model_generation=true", "-o", setting, path});
        EXPECT_EQ(out.substr(0, answer.size() + 1), answer + "\n") << out;
        if (answer != "sat" || out.substr(0, 4) != "sat\n") continue;
        std::ofstream(pinned) << fp_test::pin_model(script, fp_test::model_values(out));
        EXPECT_EQ(run_tool({"/usr/bin/z3", "-T:20", pinned}), "sat\n") << out;
    }
}

// An equality of fp.to_real with a constant, in binary32: lowered as it
// stands, its piecewise value over 254 exponent fields against an integer
// significand takes the arithmetic minutes to refute; solved for the
// argument (the one float of the constant, or none), it is answered at
// once. Each answer must be that of z3 and cvc5 where they decide it (one
// of them must), and within a limit far below what the lowering alone
// needs; a sat model, pinned, must be accepted by z3.
TEST(FpSqrtFmaRemScripts, ToRealEqualToAConstantIsSolvedForTheFloat)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpreal_eq_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/t.smt2";
    const std::string decl = "(declare-fun x () (_ FloatingPoint 8 24))(declare-fun y () (_ FloatingPoint 8 24))\n";
    const std::string finite = "(assert (not (or (fp.isNaN x) (fp.isInfinite x))))";
    const std::string open = "(ite (or (fp.isNaN x) (fp.isInfinite x)) 2.1 (fp.to_real x))";
    const struct {
        std::string body, answer;
    } cases[] = {
        // 8106/125 is no binary32 value; 64.5, -2^-149 and the largest
        // finite value are
        {finite + "(assert (= (fp.to_real x) 64.848))", "unsat"},
        {finite + "(assert (= (+ 0.25 (* 2.0 (fp.to_real x))) 129.25))", "sat"},
        {finite + "(assert (= (fp.to_real x) (- (/ 1.0 713623846352979940529142984724747568191373312.0))))", "sat"},
        {finite + "(assert (= (fp.to_real x) 340282346638528859811704183484516925440.0))", "sat"},
        {finite + "(assert (= (fp.to_real x) 340282346638528859811704183484516925441.0))", "unsat"},
        // the guard of NaN and the infinities around it, on either side
        {"(assert (= (+ 1.5 " + open + ") 64.848))", "unsat"},
        {"(assert (= (* 2.0 (ite (fp.isNormal x) (fp.to_real x) 64.25)) 129.0))(assert (fp.isNegative x))", "unsat"},
        {"(assert (= (* 2.0 (ite (fp.isNormal x) (fp.to_real x) 64.25)) 128.5))(assert (fp.isNegative x))", "sat"},
        // bounds, either way: 65536.001 lies between 65536 and the next
        // float, 65536 + 2^-7
        {finite + "(assert (< 65536.001 (fp.to_real x)))(assert (fp.leq x ((_ to_fp 8 24) RNE 65536.0)))", "unsat"},
        {finite + "(assert (<= (- 3.0 (fp.to_real x)) 0.5))(assert (fp.lt x ((_ to_fp 8 24) RNE 2.5)))", "unsat"},
        {finite + "(assert (not (<= (fp.to_real x) 65536.001)))(assert (fp.leq x ((_ to_fp 8 24) RTP 65536.001)))",
         "sat"},
        // both zeros are 0; nothing else is
        {finite + "(assert (= (fp.to_real x) 0.0))(assert (not (fp.isZero x)))", "unsat"},
        {finite + "(assert (= (fp.to_real x) 0.0))(assert (fp.isNegative x))", "sat"},
        // NaN and the infinities may have any real
        {"(assert (= (fp.to_real x) 64.848))", "sat"},
        {"(assert (= (fp.to_real x) 64.848))(assert (not (fp.isNaN x)))(assert (fp.isPositive x))", "sat"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const std::string script = "(set-logic QF_FPLRA)\n" + decl + c.body + "\n(check-sat)\n";
        std::ofstream(path) << script;
        expect_judges_answer(path, c.answer, 20);
        expect_our_answer(solver, script, tmp.path(), c.answer, {"theory.fp.mode=0", "theory.fp.mode=1"});
    }
}

// A comparison of two fp.to_real terms, each guarded from NaN and the
// infinities as (ite (or (fp.isNaN x) (fp.isInfinite x)) k (fp.to_real x)):
// lowered as it stands, binary32 gives the arithmetic two piecewise values
// over 254 exponent fields, which it did not decide in minutes; decided by
// the floating-point order of the finite arguments (in the wider format
// where the formats differ), it is answered at once. Each case holds in
// both pairs of formats, (3,4) beside (2,4) and binary32 beside (5,11) (its
// constants are values of each): z3 and cvc5 judge it in the first, where
// one of them must decide it (cvc5 takes seconds on some), and we must give
// that answer in both, within a limit far below what the lowering needs;
// a sat model, pinned, must be accepted by z3.
TEST(FpSqrtFmaRemScripts, ToRealAgainstToRealIsDecidedByTheFloats)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpreal_pair_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/t.smt2";
    auto open = [](const char *v, const char *k) {
        return std::string("(ite (or (fp.isNaN ") + v + ") (fp.isInfinite " + v + ")) " + k + " (fp.to_real " + v +
               "))";
    };
    const struct {
        std::string body, answer;
    } cases[] = {
        // the order of the floats is that of their reals
        {"(assert (< " + open("x", "2.1") + " " + open("y", "3.5") +
             "))(assert (fp.gt x y))(assert (fp.isNormal x))(assert (fp.isNormal y))",
         "unsat"},
        {"(assert (<= " + open("x", "2.1") + " " + open("y", "2.1") +
             "))(assert (fp.lt y x))(assert (not (or (fp.isInfinite x) (fp.isInfinite y))))",
         "unsat"},
        {"(assert (not (<= " + open("x", "2.1") + " " + open("y", "2.1") +
             ")))(assert (fp.isSubnormal x))(assert (fp.isSubnormal y))(assert (fp.lt x y))",
         "unsat"},
        // the constant where y is NaN or infinite can equal a finite x
        {"(assert (= " + open("x", "2.0") + " " + open("y", "3.5") + "))(assert (not (fp.eq x y)))(assert (fp.isNormal x))",
         "sat"},
        // the zeros of both signs are 0, equal and not below one another
        {"(assert (= " + open("x", "2.1") + " " + open("y", "3.5") +
             "))(assert (not (= x y)))(assert (fp.isZero x))(assert (not (fp.isNaN y)))",
         "sat"},
        {"(assert (< " + open("x", "2.1") + " " + open("y", "3.5") +
             "))(assert (fp.isZero x))(assert (fp.isZero y))(assert (fp.isNegative x))",
         "unsat"},
        // z of a narrower format: its real is that of its exact conversion
        {"(assert (= " + open("x", "0.5") + " " + open("z", "0.5") +
             "))(assert (not (= x (CAST z))))(assert (fp.isNormal z))(assert (fp.isNormal x))",
         "unsat"},
        {"(assert (< " + open("z", "0.5") + " " + open("x", "0.5") +
             "))(assert (fp.isNormal x))(assert (fp.lt x (CAST z)))",
         "sat"},
    };
    struct Formats {
        int e, s, ze, zs;
        bool judged;
    };
    for (const Formats &f : {Formats{3, 4, 2, 4, true}, Formats{8, 24, 5, 11, false}}) {
        const std::string wide = "(_ FloatingPoint " + std::to_string(f.e) + " " + std::to_string(f.s) + ")";
        const std::string narrow = "(_ FloatingPoint " + std::to_string(f.ze) + " " + std::to_string(f.zs) + ")";
        const std::string cast = "(_ to_fp " + std::to_string(f.e) + " " + std::to_string(f.s) + ") RNE";
        const std::string decl = "(declare-fun x () " + wide + ")(declare-fun y () " + wide + ")(declare-fun z () " +
                                 narrow + ")\n";
        for (const auto &c : cases) {
            std::string body = c.body;
            for (size_t at; (at = body.find("CAST")) != std::string::npos;) body.replace(at, 4, cast);
            SCOPED_TRACE(body);
            const std::string script = "(set-logic QF_FPLRA)\n" + decl + body + "\n(check-sat)\n";
            if (f.judged) {
                std::ofstream(path) << script;
                expect_judges_answer(path, c.answer, 60);
            }
            expect_our_answer(solver, script, tmp.path(), c.answer,
                              {"theory.fp.mode=0", "theory.fp.mode=1", "theory.bv.eager=false"});
        }
    }
}

// The answer of a script whose answer is known, asked of z3 and cvc5 too:
// where a judge decides otherwise the line says so (z3 4.8 and cvc5 1.0
// both refute some satisfiable scripts with to_fp of an unbounded real;
// each accepts the model pinned, where the conversion is of a literal).
// A sat answer's model, its constants pinned into the script, must be
// accepted by z3 or cvc5.
void judge(const std::string &solver, const std::vector<std::vector<std::string>> &settings, const std::string &path,
           const std::string &expected)
{
    // the judges' answers are only reported: a short limit
    const std::string by_z3 = run_tool({"/usr/bin/z3", "-T:3", path});
    const std::string by_cvc5 = run_tool({"/usr/bin/cvc5", "--fp-exp", "--tlimit=3000", path});
    for (const auto &[name, answer] : {std::pair{"z3", by_z3}, std::pair{"cvc5", by_cvc5}})
        if ((answer == "sat\n" || answer == "unsat\n") && answer != expected)
            std::cout << name << " answers " << answer.substr(0, answer.size() - 1) << " where "
                      << expected.substr(0, expected.size() - 1) << " is the answer\n";
    std::ifstream in(path);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string asked = path + ".model.smt2";
    for (const std::vector<std::string> &options : settings) {
        SCOPED_TRACE(options.empty() ? "default" : options.back());
        std::vector<std::string> argv = {solver, "-o", "model_generation=true"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::ofstream(asked) << script << "(get-model)\n";
        argv.push_back(asked);
        const std::string out = run_tool(argv);
        EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
        if (expected != "sat\n" || out.substr(0, expected.size()) != expected) continue;
        std::string pins;
        for (const auto &[name, value] : fp_test::model_values(out)) pins += "(assert (= " + name + " " + value + "))\n";
        std::string pinned = script;
        pinned.insert(pinned.rfind("(check-sat)"), pins);
        std::ofstream(asked) << pinned;
        const bool accepted = run_tool({"/usr/bin/z3", "-T:20", asked}) == "sat\n" ||
                              run_tool({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", asked}) == "sat\n";
        EXPECT_TRUE(accepted) << "the model is refused:\n" << pinned;
    }
}

// The interval search has no rules for the three, for fp.to_real nor for
// to_fp of a real term: a problem with any of them is lowered to
// bit-vectors, answered as the bit-level modes answer it. Under
// interpolation the lowered problem would give interpolants over the
// stand-ins: refused.
TEST(FpSqrtFmaRemScripts, IntervalSearchLowersWhatItHasNoRulesFor)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpopsi_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/i.smt2";
    const std::string decls = "(set-logic QF_FPLRA)(declare-fun x () (_ FloatingPoint 5 11))(declare-fun r () Real)";
    const std::pair<const char *, const char *> cases[] = {
        {"(fp.lt x (fp.sqrt RNE x))", "sat"},
        {"(fp.lt x (fp.fma RTZ x x x))", "sat"},
        {"(fp.lt x (fp.rem x x))", "sat"},
        {"(< (fp.to_real x) 1.5)", "sat"},
        {"(and (fp.isNormal x) (fp.gt (fp.sqrt RNE x) x) (fp.gt x (fp.mul RNE x x)))", "sat"},
        {"(and (fp.isNormal x) (fp.gt (fp.sqrt RNE x) x) (fp.lt x (fp.mul RNE x x)))", "unsat"},
        {"(and (fp.isPositive x) (fp.isNormal x) (fp.lt (fp.rem x (fp #b0 #b10000 #b0000000000)) (fp.neg x)))",
         "unsat"},
        // an infinite x: its real value is open
        {"(and (> (fp.to_real x) 2.0) (fp.lt x (fp #b0 #b10000 #b0000000000)))", "sat"},
        {"(and (> (fp.to_real x) 2.0) (fp.lt x (fp #b0 #b10000 #b0000000000)) (not (fp.isInfinite x)))", "unsat"},
        {"(fp.eq ((_ to_fp 5 11) RNE r) (fp #b0 #b01111 #b0000000001))", "sat"},
        {"(and (fp.eq ((_ to_fp 5 11) RTZ r) x) (> r 3.0) (fp.lt x (fp #b0 #b10000 #b1000000000)))", "unsat"},
    };
    for (const auto &[op, answer] : cases) {
        SCOPED_TRACE(op);
        std::ofstream(path) << decls << "(assert " << op << ")(check-sat)\n";
        judge(solver, {{"-o", "theory.fp.mode=2"}, {}}, path, std::string(answer) + "\n");
        const std::string refused = run_tool({solver, "-o", "theory.fp.mode=2", "-o", "interpolation=true", path});
        EXPECT_EQ(refused, "unknown\n");
    }
}

// to_fp of a real term: the real rounded to the format under the rounding
// mode, which may be a constant or a declared one. A table of reals per
// format: exact values, inexact ones, ties (of even and odd neighbours,
// at the bottom of a binade, halfway to zero and halfway past the largest
// finite value), reals that overflow to the infinities or underflow to
// zero or to subnormals, each negated too, under the five modes. Each real
// is a declared constant fixed by an assertion (the last one a sum over
// one), so the conversion is of a term, not of a literal; the solver's
// values of the conversions are pinned into the script of the same
// conversions of the literals, which z3 and cvc5 must each find
// satisfiable (the conversion is a function, so that holds exactly when
// every value is theirs).
struct RealCase {
    drev::Number q;
    std::string text() const
    {
        auto literal = [](const drev::Number &n) { return n.abs().to_str() + ".0"; };
        const std::string a = q.is_integer() ? literal(q.numerator())
                                             : "(/ " + literal(q.numerator()) + " " + literal(q.denominator()) + ")";
        return q.sign() < 0 ? "(- " + a + ")" : a;
    }
};

std::vector<drev::Number> real_table(const Values &f)
{
    using drev::Number;
    const int m = f.s - 1, bias = (1 << (f.e - 1)) - 1;
    auto p2 = [](int k) { return k >= 0 ? Number::pow2(unsigned(k)) : Number::pow2(unsigned(-k)).reciprocal(); };
    const Number ulp1 = p2(-m), min_sub = p2(1 - bias - m), ulp_max = p2(bias - m);
    const Number max = (p2(m + 1) - Number(1)) * ulp_max;
    const Number half(Number(1) / Number(2));
    std::vector<Number> qs = {
        Number(0), Number(1), Number(3) / Number(2),
        Number(1) + half * ulp1,                  // tie, the even neighbour below
        Number(1) + Number(3) * half * ulp1,      // tie, the even neighbour above
        Number(1) + ulp1 / Number(4),             // nearer below
        Number(1) / Number(3), Number(1) / Number(10),
        Number(2) - ulp1 / Number(4),             // tie at a binade's bottom, whose step below is half
        Number(2) - Number(3) * ulp1 / Number(8), // nearer the value below the binade
        min_sub, half * min_sub,                  // halfway to zero
        Number(3) * half * min_sub, min_sub / Number(3),
        p2(1 - bias) - half * min_sub,            // tie, largest subnormal and smallest normal
        max, max + half * ulp_max,                // halfway past the largest finite value
        max + ulp_max / Number(4), p2(bias + 1),
        p2(bias + 40) + Number(1) / Number(7),    // far above
        p2(-bias - m - 40) / Number(3),           // far below the smallest subnormal
    };
    const size_t n = qs.size();
    for (size_t i = 1; i < n; ++i) qs.push_back(-qs[i]);
    return qs;
}

TEST(FpSqrtFmaRemScripts, ToFpOfRealTermsAreZ3sAndCvc5s)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpfromreal_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/t.smt2";
    int disagreements = 0;
    size_t turn = 0;
    for (const Values &f : {Values{5, 11}, Values{3, 5}, Values{8, 24}}) {
        SCOPED_TRACE(f.sort());
        const std::vector<drev::Number> qs = real_table(f);
        const std::string head = "((_ to_fp " + std::to_string(f.e) + " " + std::to_string(f.s) + ") ";
        // (declarations, assertions) per conversion, and its text
        // the conversion of a real term, and that of its literal for the
        // judges (z3 4.8 and cvc5 1.0 both fail on some conversions of
        // real terms, see judge)
        struct Conversion {
            std::string text, judged;
        };
        std::vector<Conversion> cs;
        std::string common = "(declare-fun mode () RoundingMode)";
        for (size_t i = 0; i < qs.size(); ++i) {
            const std::string r = "q" + std::to_string(i);
            common += "(declare-fun " + r + " () Real)(assert (= " + r + " " + RealCase{qs[i]}.text() + "))\n";
            // the last real as a sum over a constant
            const std::string arg = i + 1 == qs.size() ? "(+ " + r + " (- q0 q0))" : r;
            for (const char *rm : {"RNE", "RNA", "RTP", "RTN", "RTZ", "mode"})
                cs.push_back({head + rm + " " + arg + ")", head + rm + " " + RealCase{qs[i]}.text() + ")"});
        }
        // the declared mode takes each of the five in turn
        for (const char *mode : {"RNE", "RNA", "RTP", "RTN", "RTZ"}) {
            SCOPED_TRACE(mode);
            auto script = [&](const std::vector<size_t> &which, const std::vector<std::string> *pins) {
                std::string s = "(set-logic QF_FPLRA)\n" + common + "(assert (= mode " + mode + "))\n";
                for (size_t k : which) {
                    s += "(declare-fun x" + std::to_string(k) + " () " + f.sort() + ")(assert (= x" +
                         std::to_string(k) + " " + (pins ? cs[k].judged : cs[k].text) + "))\n";
                }
                if (pins)
                    for (size_t j = 0; j < which.size(); ++j)
                        s += "(assert (= x" + std::to_string(which[j]) + " " + (*pins)[j] + "))\n";
                return s + "(check-sat)\n";
            };
            std::vector<size_t> all;
            for (size_t k = 0; k < cs.size(); ++k)
                if (std::string(mode) == "RNE" || cs[k].text.find("mode") != std::string::npos) all.push_back(k);
            std::ofstream(path) << script(all, nullptr) << "(get-model)\n";
            const char *setting = turn++ % 2 ? "theory.fp.mode=1" : "theory.fp.mode=0";
            const std::string out = run_tool({solver, "-o", "model_generation=true", "-o", setting, "-o",
                                              "preprocessor.toplevel_propagation=false", path});
            ASSERT_EQ(out.substr(0, 4), "sat\n") << out;
            std::vector<std::string> values(all.size());
            for (const auto &[name, value] : fp_test::model_values(out)) {
                if (name[0] != 'x') continue;
                const size_t k = std::stoul(name.substr(1));
                for (size_t j = 0; j < all.size(); ++j)
                    if (all[j] == k) values[j] = value;
            }
            for (size_t j = 0; j < all.size(); ++j) ASSERT_FALSE(values[j].empty()) << cs[all[j]].text << "\n" << out;
            std::ofstream(path) << script(all, &values);
            if (run_tool({"/usr/bin/z3", "-T:120", path}) == "sat\n" &&
                run_tool({"/usr/bin/cvc5", "--tlimit=120000", path}) == "sat\n")
                continue;
            for (size_t j = 0; j < all.size(); ++j) {
                const std::vector<std::string> pin = {values[j]};
                std::ofstream(path) << script({all[j]}, &pin);
                judge_pinned_value(path, cs[all[j]].text, values[j], disagreements);
            }
        }
    }
    std::cout << "judges disagreeing: " << disagreements << "\n";
}

// Properties of to_fp of a free real in the three modes, each with its
// answer (see judge).
TEST(FpSqrtFmaRemScripts, ToFpOfFreeRealsAnswerAsTheyMust)
{
    const bool z3 = access("/usr/bin/z3", X_OK) == 0, cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    if (!z3 || !cvc5) GTEST_SKIP() << "z3 or cvc5 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpfreereal_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/t.smt2";
    const std::string decls = "(set-logic QF_FPLRA)(declare-fun r () Real)(declare-fun s () Real)"
                              "(declare-fun m () RoundingMode)(declare-fun x () (_ FloatingPoint 5 11))"
                              "(define-fun one () (_ FloatingPoint 5 11) (fp #b0 #b01111 #b0000000000))\n";
    auto cv = [](const std::string &rm, const std::string &r) { return "((_ to_fp 5 11) " + rm + " " + r + ")"; };
    const std::pair<std::string, const char *> properties[] = {
        // halfway past 65504, the largest finite value, rounds to infinity
        {"(assert (fp.isInfinite " + cv("RNE", "r") + "))(assert (< r 65520.0))(assert (> r 0.0))", "unsat"},
        {"(assert (fp.isInfinite " + cv("RNE", "r") + "))(assert (<= r 65520.0))(assert (> r 0.0))", "sat"},
        {"(assert (fp.isInfinite " + cv("RNA", "r") + "))(assert (< r 65520.0))(assert (> r 0.0))", "unsat"},
        {"(assert (fp.isInfinite " + cv("RTZ", "r") + "))", "unsat"},
        {"(assert (fp.isInfinite " + cv("RTN", "r") + "))(assert (> r 0.0))", "unsat"},
        {"(assert (fp.isInfinite " + cv("RTP", "r") + "))(assert (> r 65504.0))(assert (< r 65504.001))", "sat"},
        {"(assert (fp.isNaN " + cv("m", "r") + "))", "unsat"},
        // the sign is the real's, and 0 gives +0
        {"(assert (fp.isNegative " + cv("m", "r") + "))(assert (>= r 0.0))", "unsat"},
        {"(assert (fp.isNegative " + cv("m", "r") + "))(assert (< r 0.0))(assert (fp.isZero " + cv("m", "r") + "))",
         "sat"},
        {"(assert (fp.isZero " + cv("RTZ", "r") + "))(assert (< r (- (/ 1.0 100000000.0))))", "sat"},
        {"(assert (fp.isZero " + cv("RTN", "r") + "))(assert (< r 0.0))", "unsat"},
        // 1 + 2^-11 is halfway between 1 and its successor
        {"(assert (fp.eq " + cv("RNE", "r") + " one))(assert (> r 1.00048828125))", "unsat"},
        {"(assert (fp.eq " + cv("RNE", "r") + " one))(assert (= r 1.00048828125))", "sat"},
        {"(assert (fp.eq " + cv("RNA", "r") + " one))(assert (= r 1.00048828125))", "unsat"},
        {"(assert (fp.eq " + cv("m", "r") + " one))(assert (= r 1.00048828125))(assert (not (= m RNE)))", "sat"},
        // to_real of the rounded value of a real fixed by bounds
        {"(assert (> (fp.to_real " + cv("RTZ", "r") + ") 1.0))(assert (> r 1.0))(assert (< r 1.0009765625))", "unsat"},
        {"(assert (= (fp.to_real " + cv("RTP", "(+ r s)") + ") 1.0009765625))(assert (> (+ r s) 1.0))"
         "(assert (< (+ r s) 1.0009765625))", "sat"},
        {"(assert (not (= " + cv("m", "r") + " " + cv("RNE", "r") + ")))(assert (= r (/ 1.0 3.0)))", "sat"},
        {"(assert (= x " + cv("m", "(* 2.0 r)") + "))(assert (fp.isSubnormal x))"
         "(assert (fp.gt x (fp #b0 #b00000 #b1000000000)))", "sat"},
    };
    for (const auto &[p, answer] : properties) {
        SCOPED_TRACE(p);
        std::ofstream(path) << decls << p << "\n(check-sat)\n";
        judge(solver, {{"-o", "theory.fp.mode=0"}, {"-o", "theory.fp.mode=1"}, {"-o", "theory.fp.mode=2"}}, path,
              std::string(answer) + "\n");
    }
}

} // namespace fp_ops_scripts
