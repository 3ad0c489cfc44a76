// The interval solver through smtlib-solve with interpolation and proofs:
// random scripts of two groups, A over xa and the shared zs, B over yb and
// zs. For every unsat answer, under each of the six interpolation modes in
// turn, both printed interpolants must pass z3's two check queries (implied
// by their group, inconsistent with the other) and name no local symbol;
// with proofs on the answer must stay unsat.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace {

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct Gen {
    std::mt19937 rng;
    explicit Gen(unsigned seed) : rng(seed) {}
    unsigned pick(unsigned n) { return rng() % n; }
    std::string rm()
    {
        static const char *modes[] = {"RNE", "RTZ", "RTP", "RTN"};
        return modes[pick(4)];
    }
    std::string constant()
    {
        static const char *values[] = {"0.0", "1.0", "(- 1.5)", "3.0", "0.25", "(- 7.0)", "12.0"};
        return std::string("((_ to_fp 3 5) RNE ") + values[pick(7)] + ")";
    }
    std::string term(const std::vector<std::string> &vars, int depth)
    {
        const unsigned k = pick(depth > 0 ? 7 : 3);
        if (k < 2) return vars[pick(unsigned(vars.size()))];
        if (k == 2) return constant();
        static const char *ops[] = {"fp.add", "fp.sub", "fp.mul", "fp.div"};
        if (k == 6) return "(fp.neg " + term(vars, depth - 1) + ")";
        return std::string("(") + ops[k - 3] + " " + rm() + " " + term(vars, depth - 1) + " " + term(vars, depth - 1) +
               ")";
    }
    std::string atom(const std::vector<std::string> &vars)
    {
        const std::string a = term(vars, 1);
        switch (pick(6)) {
        case 0: return "(fp.lt " + a + " " + term(vars, 1) + ")";
        case 1: return "(fp.leq " + a + " " + term(vars, 1) + ")";
        case 2: return "(fp.eq " + a + " " + term(vars, 1) + ")";
        case 3: return "(= " + vars[pick(unsigned(vars.size()))] + " " + term(vars, 1) + ")";
        case 4: return "(fp.isNaN " + a + ")";
        default: return "(fp.isInfinite " + a + ")";
        }
    }
    std::string literal(const std::vector<std::string> &vars)
    {
        const std::string a = atom(vars);
        return pick(4) == 0 ? "(not " + a + ")" : a;
    }
};

const char *kDecls = "(declare-fun xa () (_ FloatingPoint 3 5))(declare-fun yb () (_ FloatingPoint 3 5))"
                     "(declare-fun zs () (_ FloatingPoint 3 5))\n";

// The scripts of seeds 1..seeds under "theory.fp.mode" fp_mode; the number
// of unsat answers.
int interpolate_scripts(int fp_mode, unsigned seeds)
{
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const std::string &dir = test_util::test_scratch_dir();
    if (dir.empty()) {
        ADD_FAILURE() << "no scratch directory";
        return 0;
    }
    const std::string path = dir + "/s.smt2", check = dir + "/c.smt2";
    auto z3 = [&](const std::string &body) {
        std::ofstream(check) << kDecls << body << "(check-sat)\n";
        std::string out;
        theory_test::run_program({"/usr/bin/z3", "-T:20", check}, &out);
        return out.substr(0, out.find('\n'));
    };
    const std::string fp = "theory.fp.mode=" + std::to_string(fp_mode);
    int unsat = 0, checked = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed);
        std::vector<std::string> a, b;
        for (unsigned i = 0, n = 1 + g.pick(3); i < n; ++i) a.push_back(g.literal({"xa", "zs"}));
        for (unsigned i = 0, n = 1 + g.pick(3); i < n; ++i) b.push_back(g.literal({"yb", "zs"}));
        std::string body_a, body_b, grouped;
        for (const std::string &l : a) {
            body_a += "(assert " + l + ")\n";
            grouped += "(assert (! " + l + " :interpolation-group A))\n";
        }
        for (const std::string &l : b) {
            body_b += "(assert " + l + ")\n";
            grouped += "(assert (! " + l + " :interpolation-group B))\n";
        }
        const int mode = int(seed % 6);
        std::ofstream(path) << "(set-option :produce-interpolants true)\n"
                            << kDecls << grouped << "(check-sat)\n(get-interpolant (A))\n(get-interpolant (B))\n";
        std::string out;
        theory_test::run_program(
            {"/usr/bin/timeout", "10", solver, "-o", fp, "-o", "theory.fp.interpolation_mode=" + std::to_string(mode), path},
            &out);
        const std::vector<std::string> lines = lines_of(out);
        if (lines.empty() || lines[0] != "unsat") {
            // the bit-blasting modes answer every script, and a sat
            // answer is z3's too
            if (fp_mode != 2) {
                EXPECT_TRUE(!lines.empty() && lines[0] == "sat") << fp << " seed " << seed << "\n" << out;
                EXPECT_NE(z3(body_a + body_b), "unsat") << fp << " seed " << seed;
            }
            continue;
        }
        ++unsat;
        EXPECT_EQ(lines.size(), 3u) << fp << " seed " << seed << "\n" << out;
        if (lines.size() != 3) continue;
        for (int side = 0; side < 2; ++side) {
            const std::string &itp = lines[size_t(1 + side)];
            // a group whose assertions the reader folded to true
            if (itp.rfind("(error \"unknown interpolation group", 0) == 0) continue;
            const std::string &mine = side ? body_b : body_a, &theirs = side ? body_a : body_b;
            const std::string where =
                fp + " seed " + std::to_string(seed) + " interpolation mode " + std::to_string(mode) + ": " + itp;
            EXPECT_EQ(z3(mine + "(assert (not " + itp + "))\n"), "unsat") << where;
            EXPECT_EQ(z3(theirs + "(assert " + itp + ")\n"), "unsat") << where;
            EXPECT_EQ(itp.find(side ? "xa" : "yb"), std::string::npos) << "a local symbol in " << where;
            ++checked;
        }
        // the same script with proofs: still unsat
        std::ofstream(path) << kDecls << body_a << body_b << "(check-sat)\n";
        theory_test::run_program({"/usr/bin/timeout", "10", solver, "-o", fp, "-o", "proof_generation=true", path},
                                 &out);
        EXPECT_EQ(out.substr(0, out.find('\n')), "unsat") << fp << " seed " << seed;
    }
    std::cout << fp << ": " << unsat << " unsat scripts, " << checked << " interpolants checked\n";
    return unsat;
}

TEST(FpAcdclScripts, InterpolantsOfEveryModeAndProofs)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    EXPECT_GT(interpolate_scripts(2, 200), 40);
}

// The bit-blasting modes interpolate with the lazy solver: the eager one
// (mode 1) gives way to it under interpolation and proofs.
TEST(FpAcdclScripts, BitBlastingModesInterpolateToo)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    for (int fp_mode : {0, 1}) EXPECT_GT(interpolate_scripts(fp_mode, 60), 20) << fp_mode;
}

// Disequalities between rounding-mode variables under the interval solver:
// a model gives the two different modes, an inconsistency stands without
// them, also where only the fifth mode (ties away from zero) tells two
// variables apart. z3 judges every answer.
TEST(FpAcdclScripts, RoundingModeDisequalities)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const std::string &dir = test_util::test_scratch_dir();
    ASSERT_FALSE(dir.empty());
    const std::string decls = "(declare-fun r () RoundingMode)(declare-fun q () RoundingMode)"
                              "(declare-fun s () RoundingMode)(declare-fun x () (_ FloatingPoint 3 5))\n";
    const std::string third = "(fp.div r ((_ to_fp 3 5) RNE 1.0) ((_ to_fp 3 5) RNE 3.0))";
    struct {
        const char *name;
        std::string body;
        const char *expected; // z3's answer
        bool may_stay_open;
    } cases[] = {
        {"two variables apart", "(assert (not (= r q)))(assert (fp.lt x (fp.add r x ((_ to_fp 3 5) RNE 1.0))))\n",
         "sat", false},
        // in this format 1/3 rounds down to nearest, so only the mode
        // toward positive makes r's quotient the larger one
        {"apart through their results", "(assert (not (= r q)))(assert (= s RNE))(assert (= q s))"
                                        "(assert (fp.lt (fp.div q ((_ to_fp 3 5) RNE 1.0) ((_ to_fp 3 5) RNE 3.0)) " + third + "))\n",
         "sat", false},
        {"apart yet joined", "(assert (not (= r q)))(assert (= r s))(assert (= q s))\n", "unsat", false},
        {"apart and inconsistent", "(assert (not (= r q)))(assert (fp.lt (fp.add r x x) (fp.add r x x)))\n",
         "unsat", false},
        // r and q may only be toward negative or ties away, and differ
        {"only the fifth mode", "(assert (not (= r q)))(assert (not (= r RNE)))(assert (not (= r RTZ)))"
                                "(assert (not (= r RTP)))(assert (not (= q RNE)))(assert (not (= q RTZ)))"
                                "(assert (not (= q RTP)))(assert (fp.leq x (fp.add r x x)))(assert (fp.leq x (fp.add q x x)))\n",
         "sat", false},
        {"five apart", "(assert (distinct r RNE RTZ RTP RTN))(assert (fp.leq x (fp.add r x x)))\n", "sat", false},
        // only the fifth mode is left for r and q, which differ: the
        // interval solver may give up, never answer sat
        {"six apart", "(assert (distinct r q RNE RTZ RTP RTN))\n", "unsat", true},
        // an equality of two constants names no free term; the solver
        // took it for one without rounding literals and answered sat
        {"two constants equal", "(assert (= RNA RNE))\n", "unsat", false},
        {"a variable equal to two constants", "(assert (= r RNA))(assert (= r RNE))(assert (fp.isNaN (fp.add r x x)))\n",
         "unsat", false},
        {"the fifth constant", "(assert (= r RNA))(assert (= x (fp.div r ((_ to_fp 3 5) RNE 1.0) ((_ to_fp 3 5) RNE 3.0))))"
                               "(assert (= x " + third + "))\n", "sat", false},
    };
    const std::string path = dir + "/rm.smt2";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path) << decls << c.body << "(check-sat)\n";
        std::string z3, ours;
        theory_test::run_program({"/usr/bin/z3", "-T:20", path}, &z3);
        ASSERT_EQ(z3.substr(0, z3.find('\n')), c.expected);
        theory_test::run_program({"/usr/bin/timeout", "10", solver, "-o", "theory.fp.mode=2", path}, &ours);
        const std::string answer = ours.substr(0, ours.find('\n'));
        if (c.may_stay_open && answer == "unknown") continue;
        EXPECT_EQ(answer, c.expected) << ours;
    }
}

// The first line of z3's answer to text (written to path) and a check-sat.
std::string z3_says(const std::string &path, const std::string &text)
{
    std::ofstream(path) << text << "(check-sat)\n";
    std::string out;
    theory_test::run_program({"/usr/bin/z3", "-T:20", path}, &out);
    return out.substr(0, out.find('\n'));
}

// Declarations of x, y and z in the format; +Z and -Z in a literal stand
// for its zeros, FMT for the format.
std::string xyz_declarations(const char *format)
{
    std::string decls;
    for (const char *v : {"x", "y", "z"})
        decls += std::string("(declare-fun ") + v + " () (_ FloatingPoint " + format + "))\n";
    return decls;
}

std::string with_zeros(std::string l, const char *format)
{
    for (const char *mark : {"+Z", "-Z"}) {
        const std::string zero = std::string("(_ ") + (mark[0] == '+' ? "+zero " : "-zero ") + format + ")";
        for (size_t at; (at = l.find(mark)) != std::string::npos;) l.replace(at, 2, zero);
    }
    for (size_t at; (at = l.find("FMT")) != std::string::npos;) l.replace(at, 3, format);
    return l;
}

// The model's definitions of x, y and z in the solver's output, in place of
// their declarations (declared still where the model leaves one out).
std::string model_in_place(const std::string &out, const char *format)
{
    std::string defined;
    static const std::regex def(R"(\(define-fun [xyz] \(\)[^\n]*)");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), def); it != std::sregex_iterator(); ++it)
        defined += it->str() + "\n";
    for (const char *v : {"x", "y", "z"})
        if (defined.find(std::string("define-fun ") + v + " ") == std::string::npos)
            defined += std::string("(declare-fun ") + v + " () (_ FloatingPoint " + format + "))\n";
    return defined;
}

// Order literals that close a cycle through a strict one (x < y and y < x)
// are inconsistent by themselves; the interval rules alone narrow the bounds
// toward each other one representable value per propagation, which does not
// end in single or double precision within the limit. Each case runs in two
// formats under a limit of 20 s: the answer must be z3's (stated, z3 checks
// it), a model must satisfy the script (z3 evaluates it), an unsat answer
// must come with a proof under proofs and with interpolants that z3 judges
// for a split of the literals (the first group named A). The cycles through
// a negated comparison hold only where no operand is a NaN.
TEST(FpAcdclScripts, OrderCycles)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const std::string &dir = test_util::test_scratch_dir();
    ASSERT_FALSE(dir.empty());
    struct {
        const char *name;
        std::vector<std::string> a, b;
        const char *expected;
    } cases[] = {
        {"lt and gt", {"(fp.lt x y)"}, {"(fp.gt x y)"}, "unsat"},
        {"lt and geq", {"(fp.lt x y)"}, {"(fp.geq x y)"}, "unsat"},
        {"through an equal term", {"(fp.lt x y)"}, {"(= y x)"}, "unsat"},
        {"three terms", {"(fp.lt x y)", "(fp.leq y z)"}, {"(fp.eq z x)"}, "unsat"},
        {"three terms, strict last", {"(fp.leq x y)"}, {"(fp.leq y z)", "(fp.lt z x)"}, "unsat"},
        {"negated, no NaN", {"(not (fp.leq x y))", "(not (fp.isNaN x))"}, {"(not (fp.leq y x))", "(not (fp.isNaN y))"},
         "unsat"},
        {"negated, numbers by a comparison", {"(not (fp.leq x y))", "(fp.lt x z)"}, {"(fp.leq y z)", "(fp.leq z x)"},
         "unsat"},
        // a negation reverses the order: -x <= -y is y <= x
        {"through negations", {"(fp.lt x y)"}, {"(fp.eq (fp.neg x) (fp.neg y))"}, "unsat"},
        {"through negations, three terms", {"(fp.lt (fp.neg y) (fp.neg x))", "(= z (fp.neg y))"},
         {"(fp.leq (fp.neg x) z)"}, "unsat"},
        {"a term below its negation", {"(fp.lt x (fp.neg x))"}, {"(fp.lt (fp.neg y) x)"}, "sat"},
        // no strict edge in the cycle, or a NaN left possible: no cycle
        {"leq both ways", {"(fp.leq x y)"}, {"(fp.leq y x)"}, "sat"},
        {"negated lt both ways", {"(not (fp.lt x y))", "(not (fp.isNaN x))"}, {"(not (fp.lt y x))", "(not (fp.isNaN y))"},
         "sat"},
        {"a chain, no cycle", {"(fp.lt x y)", "(fp.lt y z)"}, {"(fp.leq z (fp.add RNE x x))"}, "sat"},
        // a sum with a zero has its other operand's real value (0 - x that
        // of -x) and is a NaN with it: +Z and -Z stand for the zeros
        {"through a sum with zero", {"(fp.lt x y)"}, {"(fp.lt y (fp.add RNE x +Z))"}, "unsat"},
        {"through a difference with -0, rounding down", {"(fp.lt x y)"}, {"(fp.leq y (fp.sub RTN x -Z))"}, "unsat"},
        {"zero first", {"(fp.lt x (fp.add RTP -Z y))"}, {"(fp.leq (fp.sub RNE +Z x) (fp.neg y))"}, "unsat"},
        {"a sum with zero above itself", {"(fp.lt x (fp.add RNE x +Z))"}, {"(fp.lt (fp.sub RTZ y -Z) y)"}, "unsat"},
        {"a sum with zero, not strict", {"(fp.leq x y)"}, {"(fp.leq y (fp.add RNE x +Z))", "(fp.lt z x)"}, "sat"},
    };
    const std::string path = dir + "/cycle.smt2", check = dir + "/cycle-z3.smt2";
    auto z3 = [&](const std::string &text) { return z3_says(check, text); };
    auto ours = [&](const std::string &text) {
        std::ofstream(path) << text;
        std::string out;
        theory_test::run_program({"/usr/bin/timeout", "20", solver, "-o", "theory.fp.mode=2", path}, &out);
        return out;
    };
    for (const char *format : {"8 24", "11 53"}) {
        const std::string decls = xyz_declarations(format);
        for (auto c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", format " + format);
            for (auto *side : {&c.a, &c.b})
                for (std::string &l : *side) l = with_zeros(l, format);
            std::string body, grouped;
            for (int side = 0; side < 2; ++side)
                for (const std::string &l : side ? c.b : c.a) {
                    body += "(assert " + l + ")\n";
                    grouped += "(assert (! " + l + " :interpolation-group " + (side ? "B" : "A") + "))\n";
                }
            ASSERT_EQ(z3(decls + body), c.expected);
            const std::string plain = ours("(set-option :produce-models true)\n" + decls + body + "(check-sat)\n" +
                                           (std::string(c.expected) == "sat" ? "(get-model)\n" : ""));
            ASSERT_EQ(plain.substr(0, plain.find('\n')), c.expected) << "(empty: no answer in 20 s)\n" << plain;
            if (std::string(c.expected) == "sat") {
                EXPECT_EQ(z3(model_in_place(plain, format) + body), "sat") << plain;
                continue;
            }
            const std::string proof = ours("(set-option :produce-proofs true)\n" + decls + body + "(check-sat)\n(get-proof)\n");
            EXPECT_EQ(proof.rfind("unsat\n(proof", 0), 0u) << proof;
            const std::string itp = ours("(set-option :produce-interpolants true)\n" + decls + grouped +
                                         "(check-sat)\n(get-interpolant (A))\n");
            const std::vector<std::string> lines = lines_of(itp);
            ASSERT_EQ(lines.size(), 2u) << itp;
            ASSERT_EQ(lines[0], "unsat");
            std::string in_a, in_b;
            for (const std::string &l : c.a) in_a += "(assert " + l + ")\n";
            for (const std::string &l : c.b) in_b += "(assert " + l + ")\n";
            EXPECT_EQ(z3(decls + in_a + "(assert (not " + lines[1] + "))\n"), "unsat") << "A does not imply " << lines[1];
            EXPECT_EQ(z3(decls + in_b + "(assert " + lines[1] + ")\n"), "unsat") << "consistent with B: " << lines[1];
        }
    }
}

// Literals the interval search alone would settle one value a step, each
// case of which is quick once known: a negated comparison where an operand
// may be a NaN (not x <= y with not y <= x holds of a NaN only), and fp.eq
// beside a disequality of the same terms (the two zeros only); and terms
// combined with themselves, which the interval of the term alone does not
// bound (x - x is never negative). The solver hands the cases to the main
// search as clauses. Each script runs in two
// formats under a generous limit: the answer must be z3's (stated, z3
// checks it) and a model must satisfy the script (z3 evaluates it).
TEST(FpAcdclScripts, NanAndZeroCases)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const std::string &dir = test_util::test_scratch_dir();
    ASSERT_FALSE(dir.empty());
    struct {
        const char *name;
        std::vector<std::string> literals;
        const char *expected;
    } cases[] = {
        {"fp.eq beside a disequality", {"(not (= x y))", "(fp.eq y x)"}, "sat"},
        {"... one of them negative", {"(not (= x y))", "(fp.eq y x)", "(fp.isNegative x)"}, "sat"},
        {"... no zero", {"(not (= x y))", "(fp.eq y x)", "(not (fp.isZero x))"}, "unsat"},
        {"... the other no zero", {"(not (= y x))", "(fp.eq y x)", "(not (fp.isZero y))"}, "unsat"},
        {"... one positive", {"(not (= x y))", "(fp.eq x y)", "(fp.lt +Z x)"}, "unsat"},
        {"... through a third term", {"(not (= x y))", "(fp.eq x y)", "(fp.eq y z)", "(not (fp.isZero z))"}, "unsat"},
        {"neither below the other", {"(not (fp.leq x y))", "(not (fp.leq y x))"}, "sat"},
        {"... one a number", {"(not (fp.leq x y))", "(not (fp.leq y x))", "(not (fp.isNaN x))"}, "sat"},
        {"... one a number by a comparison", {"(not (fp.leq x y))", "(not (fp.leq y x))", "(fp.leq x z)"}, "sat"},
        {"... their sum a number", {"(not (fp.leq x y))", "(not (fp.leq y x))", "(not (fp.isNaN (fp.add RNE x y)))"},
         "unsat"},
        {"neither strictly below, not equal", {"(not (fp.lt x y))", "(not (fp.lt y x))", "(not (= x y))"}, "sat"},
        {"... no NaN", {"(not (fp.lt x y))", "(not (fp.lt y x))", "(not (= x y))", "(fp.lt x z)", "(fp.lt y z)"},
         "sat"},
        {"... no NaN and no zero", {"(not (fp.lt x y))", "(not (fp.lt y x))", "(not (= x y))", "(fp.lt x z)",
                                    "(fp.lt y z)", "(not (fp.isZero x))"}, "unsat"},
        {"below each other, not equal", {"(fp.leq x y)", "(fp.leq y x)", "(not (= x y))"}, "sat"},
        {"below each other, not fp.eq", {"(fp.leq x y)", "(fp.leq y x)", "(not (fp.eq x y))"}, "unsat"},
        {"fp.eq through a third term, not fp.eq", {"(fp.eq x y)", "(fp.eq y z)", "(not (fp.eq x z))"}, "unsat"},
        {"equal to a sum with zero, not fp.eq", {"(= x (fp.add RNE y +Z))", "(not (fp.eq x y))"}, "sat"},
        {"... numbers", {"(= x (fp.add RNE y +Z))", "(not (fp.eq x y))", "(not (fp.isNaN y))"}, "unsat"},
        {"a term apart from its difference with zero", {"(not (= x (fp.sub RTN x +Z)))"}, "sat"},
        {"... no zero", {"(not (= x (fp.sub RTN x +Z)))", "(not (fp.isZero x))"}, "unsat"},
        // x - x is a zero or a NaN, x * x no negative, x / x one or a NaN:
        // the interval of x alone allows any sign
        {"a term less itself, negative", {"(fp.isNegative (fp.sub RNE x x))"}, "unsat"},
        {"... positive", {"(fp.isPositive (fp.sub RNE x x))"}, "sat"},
        {"... rounding down, negative", {"(fp.isNegative (fp.sub RTN x x))"}, "sat"},
        {"a square below zero", {"(fp.lt (fp.mul RNE x x) -Z)"}, "unsat"},
        {"a sum over itself a zero", {"(fp.isZero (fp.div RTN (fp.add RNE x y) (fp.add RNE x y)))"}, "unsat"},
        // an equality with the NaN numeral is fp.isNaN: the search bounds the
        // operands of a NaN result by the predicate only
        {"a difference with infinity equal to NaN", {"(= (_ NaN FMT) (fp.sub RTP (_ +oo FMT) x))"}, "sat"},
        {"a sum equal to NaN", {"(= (fp.add RNE x y) (_ NaN FMT))", "(not (fp.isNaN x))"}, "sat"},
        {"a double equal to NaN", {"(= (_ NaN FMT) (fp.add RNE x x))", "(not (fp.isNaN x))"}, "unsat"},
        // models the search settled on that failed evaluation (unknown): -0
        // beside x - x = +0 under not fp.eq, and a sum rounding ties away
        // from zero taken as either directed rounding
        {"apart by fp.eq from a difference with itself, a zero", {"(not (fp.eq x (fp.sub RNE x x)))", "(fp.isZero x)"},
         "unsat"},
        {"apart by fp.eq from a zero", {"(not (fp.eq x (fp.sub RNE y y)))", "(fp.isZero x)"}, "sat"},
        {"a sum rounding ties away", {"(= (fp.add RNA x ((_ to_fp FMT) RNE 0.1)) ((_ to_fp FMT) RNE 1.0))"}, "sat"},
        // a conversion into the term's own format is the term
        {"a term apart from its conversion into its own format", {"(not (= x ((_ to_fp FMT) RTP x)))"}, "unsat"},
        {"against a sum with zero", {"(not (fp.leq x (fp.add RNE y +Z)))", "(not (fp.lt y x))"}, "sat"},
        {"... numbers", {"(not (fp.leq x (fp.add RNE y +Z)))", "(not (fp.lt y x))", "(fp.leq x z)", "(fp.leq y z)"},
         "unsat"},
    };
    const std::string path = dir + "/cases.smt2", check = dir + "/cases-z3.smt2";
    for (const char *format : {"8 24", "11 53"}) {
        const std::string decls = xyz_declarations(format);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", format " + format);
            std::string body;
            for (const std::string &l : c.literals) body += "(assert " + with_zeros(l, format) + ")\n";
            ASSERT_EQ(z3_says(check, decls + body), c.expected);
            std::ofstream(path) << "(set-option :produce-models true)\n" << decls << body << "(check-sat)\n"
                                << (std::string(c.expected) == "sat" ? "(get-model)\n" : "");
            std::string out;
            theory_test::run_program({"/usr/bin/timeout", "30", solver, "-o", "theory.fp.mode=2", path}, &out);
            const std::string answer = out.substr(0, out.find('\n'));
            EXPECT_EQ(answer, c.expected) << "(empty: no answer in 30 s)\n" << out;
            if (answer == "sat" && std::string(c.expected) == "sat") {
                EXPECT_EQ(z3_says(check, model_in_place(out, format) + body), "sat") << out;
            }
        }
    }
}

// The case splits across push and pop: the clauses of a popped level go,
// and the same literals are split again later. Every answer is z3's.
TEST(FpAcdclScripts, CaseSplitsAcrossPushAndPop)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string &dir = test_util::test_scratch_dir();
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/inc.smt2";
    std::ofstream(path) << "(declare-fun x () (_ FloatingPoint 8 24))(declare-fun y () (_ FloatingPoint 8 24))\n"
                           "(push 1)(assert (not (fp.leq x y)))(assert (not (fp.leq y x)))(check-sat)\n"
                           "(push 1)(assert (not (fp.isNaN x)))(assert (not (fp.isNaN y)))(check-sat)(pop 1)(check-sat)\n"
                           "(pop 1)(assert (not (= x y)))(assert (fp.eq x y))(check-sat)\n"
                           "(push 1)(assert (not (fp.isZero y)))(check-sat)(pop 1)(check-sat)\n"
                           "(assert (not (fp.leq x y)))(check-sat)\n";
    std::string z3, ours;
    theory_test::run_program({"/usr/bin/z3", "-T:20", path}, &z3);
    ASSERT_EQ(z3, "sat\nunsat\nsat\nsat\nunsat\nsat\nunsat\n");
    theory_test::run_program(
        {"/usr/bin/timeout", "60", test_util::bin_dir() + "/smtlib-solve", "-o", "theory.fp.mode=2", path}, &ours);
    EXPECT_EQ(ours, z3);
}

// The differential script of the interval solver (bench/smtlib/
// diff_fp_intervals.py) on a few seeds: smtlib-solve's answers, models and
// values pass z3's judgement, and a solver that answers unsat to every
// script is caught (some of the scripts are satisfiable for z3).
TEST(FpAcdclScripts, IntervalDifferentialSeeds)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string &dir = test_util::test_scratch_dir();
    ASSERT_FALSE(dir.empty());
    const std::string script = theory_test::source("bench/smtlib/diff_fp_intervals.py");
    auto campaign = [&](const std::string &solver, const std::string &out, std::string *text) {
        return theory_test::run_program({"/usr/bin/python3", script, "-n", "8", "-s", "1", "-j", "2", "-t", "60", "-o",
                                         dir + "/" + out, "--smtlib-solve", solver},
                                        text);
    };
    std::string text;
    EXPECT_EQ(campaign(test_util::bin_dir() + "/smtlib-solve", "ours", &text), 0) << text;
    EXPECT_NE(text.find("8 rounds, 0 with findings"), std::string::npos) << text;
    const std::string liar = dir + "/liar.sh";
    std::ofstream(liar) << "#!/bin/sh\necho unsat\n";
    ASSERT_EQ(chmod(liar.c_str(), 0755), 0);
    EXPECT_EQ(campaign(liar, "liar", &text), 1) << text;
    EXPECT_NE(text.find("unsat, z3 sat"), std::string::npos) << text;
}

} // namespace
