// Floating point through the whole solver (smtlib-solve: reader, lowering to
// bit-vectors, bit-vector solver) against z3, on random scripts over two
// small formats, (_ FloatingPoint 3 5) and Float16, that use every operator
// the reader knows (square roots, fused multiply-adds and remainders too), every rounding mode (constants and variables) and the
// conversions between the formats and from and to bit-vectors. Every verdict
// must be z3's (or, where z3 errs, cvc5's); every model, pinned into the
// script, must satisfy it for z3 (or cvc5).
// The bit-vector settings vary with the seed: the three bit-blasting modes,
// eager and lazy, and the lazy floating-point mode (which lowers these
// scripts too where they hold bit-vectors).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "smt/fp/fp_test_util.h"
#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"

namespace {

std::string run(const std::vector<std::string> &argv)
{
    std::string out;
    theory_test::run_program(argv, &out);
    return out;
}

struct Format {
    int e, s; // SMT-LIB widths: exponent, significand with the hidden bit
    std::string sort() const { return "(_ FloatingPoint " + std::to_string(e) + " " + std::to_string(s) + ")"; }
    std::string to_fp() const { return "(_ to_fp " + std::to_string(e) + " " + std::to_string(s) + ")"; }
    int bits() const { return e + s; }
};
const Format kFormats[] = {{3, 5}, {5, 11}};

struct Gen {
    std::mt19937 rng;
    // FP variables by format, the bit-vector variables (8 bits), the
    // rounding-mode variables
    std::vector<std::string> fp_vars[2], bv_vars, rm_vars;
    std::string decls;
    // only what the interval solver ("theory.fp.mode" 2) decides: the four
    // operations, negation, conversions between the formats, comparisons
    // and four classifications
    bool intervals = false;
    // no bit-vectors at all (no conversions from or to them): what the
    // floating-point solvers in the search decide without the lowering
    bool pure = false;
    explicit Gen(unsigned seed, bool only_intervals = false, bool only_fp = false)
        : rng(seed), intervals(only_intervals), pure(only_fp)
    {
    }
    unsigned pick(unsigned n) { return rng() % n; }

    std::string bits(int n)
    {
        std::string b = "#b";
        for (int i = 0; i < n; ++i) b += char('0' + pick(2));
        return b;
    }
    std::string rm()
    {
        static const char *modes[] = {"RNE", "RTZ", "RTP", "RTN", "RNA", "roundNearestTiesToEven", "roundTowardZero",
                                      "roundNearestTiesToAway"};
        if (!rm_vars.empty() && pick(3) == 0) return rm_vars[pick(unsigned(rm_vars.size()))];
        return modes[pick(8)];
    }
    std::string literal(int f)
    {
        const Format &F = kFormats[f];
        switch (pick(6)) {
        case 0:
            return "(fp " + bits(1) + " #b" + std::string(size_t(F.e), '0') + " #b" + std::string(size_t(F.s - 1), '0') +
                   ")";
        case 1:
            return std::string(pick(2) ? "(_ +oo " : "(_ -oo ") + std::to_string(F.e) + " " + std::to_string(F.s) + ")";
        case 2:
            return "(_ NaN " + std::to_string(F.e) + " " + std::to_string(F.s) + ")";
        default:
            return "(fp " + bits(1) + " " + bits(F.e) + " " + bits(F.s - 1) + ")";
        }
    }
    std::string bv(int depth)
    {
        if (depth > 0 && pick(3) == 0) {
            const int f = int(pick(2));
            return std::string(pick(3) ? "((_ fp.to_sbv 8) " : "((_ fp.to_ubv 8) ") + rm() + " " + fp(f, depth - 1) + ")";
        }
        if (depth > 0 && pick(3) == 0) return "(bvadd " + bv(depth - 1) + " " + bv(depth - 1) + ")";
        if (pick(4) == 0) return bits(8);
        return bv_vars[pick(unsigned(bv_vars.size()))];
    }
    std::string fp(int f, int depth)
    {
        const Format &F = kFormats[f];
        if (depth == 0 || pick(5) == 0) {
            if (pick(4) == 0) return literal(f);
            return fp_vars[f][pick(unsigned(fp_vars[f].size()))];
        }
        unsigned kind = pick(17);
        if (intervals && (kind == 5 || kind == 6 || kind == 7 || (kind >= 10 && kind != 13))) kind = 4;
        if (pure && (kind == 10 || kind == 11 || kind == 12)) kind = 8;
        switch (kind) {
        case 0:
            return "(fp.add " + rm() + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 1:
            return "(fp.sub " + rm() + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 2:
            return "(fp.mul " + rm() + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 3:
            return "(fp.div " + rm() + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 4:
            return "(fp.neg " + fp(f, depth - 1) + ")";
        case 5:
            return "(fp.abs " + fp(f, depth - 1) + ")";
        case 6:
            return std::string(pick(2) ? "(fp.min " : "(fp.max ") + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 7:
            return "(ite " + pred(depth - 1) + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 8:
        case 9:
            return "(" + F.to_fp() + " " + rm() + " " + fp(1 - f, depth - 1) + ")";
        case 10:
            return "(" + F.to_fp() + " " + rm() + " " + bv(depth - 1) + ")";
        case 11:
            return "((_ to_fp_unsigned " + std::to_string(F.e) + " " + std::to_string(F.s) + ") " + rm() + " " +
                   bv(depth - 1) + ")";
        case 12:
            // the bits of a format: the 8-bit variables make (3, 5) values,
            // two of them Float16 values
            if (f == 0) return "(" + F.to_fp() + " " + bv(depth - 1) + ")";
            return "(" + F.to_fp() + " (concat " + bv(depth - 1) + " " + bv(depth - 1) + "))";
        case 14:
            return "(fp.sqrt " + rm() + " " + fp(f, depth - 1) + ")";
        case 15:
            return "(fp.fma " + rm() + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        case 16:
            return "(fp.rem " + fp(f, depth - 1) + " " + fp(f, depth - 1) + ")";
        default:
            // the reader folds a rational at once: under a constant mode
            return "(" + F.to_fp() + " " + (pick(2) ? "RTP " : "RNE ") + std::string(pick(2) ? "0.5" : "3.0") + ")";
        }
    }
    std::string pred(int depth)
    {
        const int f = int(pick(2));
        static const char *binary[] = {"fp.lt", "fp.leq", "fp.gt", "fp.geq", "fp.eq", "="};
        static const char *unary[] = {"fp.isNaN", "fp.isInfinite", "fp.isZero", "fp.isSubnormal", "fp.isNormal"};
        unsigned kind = pick(6);
        if ((intervals || pure) && kind == 4) kind = 0;
        switch (kind) {
        case 0:
        case 1:
        case 2:
            return "(" + std::string(binary[pick(6)]) + " " + fp(f, depth) + " " + fp(f, depth) + ")";
        case 3:
            return "(" + std::string(unary[pick(intervals ? 4 : 5)]) + " " + fp(f, depth) + ")";
        case 4: {
            static const char *compare[] = {"=", "=", "bvult", "bvsle"};
            return "(" + std::string(compare[pick(4)]) + " " + bv(depth) + " " + bv(depth) + ")";
        }
        default:
            return depth > 0 ? "(not " + pred(depth - 1) + ")" : "(fp.isNaN " + fp(f, 0) + ")";
        }
    }
    std::string script()
    {
        std::string s = "(set-logic QF_BVFP)\n";
        for (int f = 0; f < 2; ++f) {
            for (unsigned i = 0, n = 1 + pick(3); i < n; ++i) {
                fp_vars[f].push_back("x" + std::to_string(f) + "_" + std::to_string(i));
                s += "(declare-fun " + fp_vars[f].back() + " () " + kFormats[f].sort() + ")\n";
            }
        }
        for (unsigned i = 0, n = intervals || pure ? 0 : 1 + pick(2); i < n; ++i) {
            bv_vars.push_back("b" + std::to_string(i));
            s += "(declare-fun " + bv_vars.back() + " () (_ BitVec 8))\n";
        }
        if (pick(2)) {
            rm_vars.push_back("r0");
            s += "(declare-fun r0 () RoundingMode)\n";
        }
        for (unsigned i = 0, n = 1 + pick(3); i < n; ++i) s += "(assert " + pred(1 + int(pick(3))) + ")\n";
        return s;
    }
};

// Pins every floating-point, bit-vector and rounding-mode variable of a sat
// script to its value in our model (printed in `out`) and has z3 (or, where
// z3 errs, cvc5) judge the pinned script, which must be satisfiable.
void judge_model(const Gen &g, const std::string &script, const std::string &out, const std::string &check, bool cvc5,
                 int &z3_overruled, const std::string &what)
{
    std::string fixed = script;
    int defs = 0;
    for (const auto &[name, value] : fp_test::model_values(out)) {
        if (name[0] != 'x' && name[0] != 'b' && name[0] != 'r') continue;
        fixed += "(assert (= " + name + " " + value + "))\n";
        ++defs;
    }
    EXPECT_EQ(defs, int(g.fp_vars[0].size() + g.fp_vars[1].size() + g.bv_vars.size() + g.rm_vars.size())) << out;
    std::ofstream(check) << fixed << "(check-sat)\n";
    std::string judged = run({"/usr/bin/z3", "-T:20", check});
    if (judged != "sat\n" && cvc5) {
        judged = run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", check});
        z3_overruled += judged == "sat\n";
    }
    EXPECT_EQ(judged, "sat\n") << what << "\n" << fixed << out;
}

TEST(FpDifferential, RandomScriptsAgreeWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string solver = std::string(bin) + "/smtlib-solve";
    const test_util::TempDir tmp("fpdiff_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2", ours = tmp.path() + "/o.smt2", check = tmp.path() + "/m.smt2";
    const char *settings[] = {"theory.bv.bit_blast_mode=0", "theory.bv.bit_blast_mode=1",
                              "theory.bv.bit_blast_mode=2", "theory.bv.eager=false",
                              "preprocessor.toplevel_propagation=false", "theory.fp.mode=0",
                              "theory.fp.bit_blast_mode=0", "theory.fp.bit_blast_mode=1"};
    const unsigned seeds = std::getenv("KORLIX_SLOW") ? 600 : 120;
    const bool cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    int sat = 0, unsat = 0, z3_overruled = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed);
        const std::string script = g.script();
        std::ofstream(path) << script << "(check-sat)\n";
        std::ofstream(ours) << script << "(check-sat)\n(get-model)\n";
        const std::string expected = run({"/usr/bin/z3", "-T:20", path});
        if (expected != "sat\n" && expected != "unsat\n") continue; // z3 gave no verdict
        const char *setting = settings[seed % std::size(settings)];
        const std::string out = run({solver, "-o", "model_generation=true", "-o", setting, ours});
        const std::string verdict = out.substr(0, out.find('\n') + 1);
        // z3 4.8 errs on a few of these scripts (a subnormal Float16 value
        // cast to a tiny format under RNE taken for non-zero, a sum with a
        // free rounding mode): where it disagrees, cvc5 is the second judge.
        if (verdict != expected && cvc5 && run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", path}) == verdict) {
            ++z3_overruled;
            continue;
        }
        ASSERT_EQ(verdict, expected) << "seed " << seed << " " << setting << "\n" << script << out;
        (expected == "sat\n" ? sat : unsat)++;
        if (expected != "sat\n") continue;
        judge_model(g, script, out, check, cvc5, z3_overruled, "seed " + std::to_string(seed));
    }
    // the second judge settles a few cases, not the family
    EXPECT_LT(z3_overruled, int(seeds) / 20);
    EXPECT_GT(sat, int(seeds) / 10);
    EXPECT_GT(unsat, int(seeds) / 10);
}

// Scripts where floating point meets bit-vectors, decided by the eager
// floating-point solver ("theory.fp.mode" 1) beside the eager bit-vector
// solver, through the floating-point/bit-vector combination, or lowered to
// bit-vectors with the lazy one (mode 0), under every way of bit-blasting
// either side. Every verdict must be z3's (or cvc5's where z3 errs), every
// model pinned into the script must satisfy it; in mode 1 many scripts
// must really go through the combination (the floating-point solver's
// statistics show clauses).
TEST(FpDifferential, SharedWithBitVectorsThroughTheCombination)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpcomb_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2", ours = tmp.path() + "/o.smt2", check = tmp.path() + "/m.smt2",
                      stats = tmp.path() + "/stats";
    const unsigned seeds = std::getenv("KORLIX_SLOW") ? 600 : 120;
    const bool cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    int sat = 0, unsat = 0, combined = 0, z3_overruled = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed + 5000);
        const std::string script = g.script();
        std::ofstream(path) << script << "(check-sat)\n";
        std::ofstream(ours) << script << "(check-sat)\n(get-model)\n";
        std::string expected = run({"/usr/bin/z3", "-T:20", path});
        if (expected != "sat\n" && expected != "unsat\n") continue;
        const std::string opts = "-o theory.fp.mode=" + std::to_string(seed % 2) +
                                 " -o theory.bv.bit_blast_mode=" + std::to_string((seed / 2) % 3) +
                                 " -o theory.fp.bit_blast_mode=" + std::to_string((seed / 6) % 3);
        const std::string out =
            run({"/bin/sh", "-c", solver + " -s -o model_generation=true " + opts + " " + ours + " 2>" + stats});
        std::ifstream in(stats);
        const std::string st((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool through = st.find("fpbv") != std::string::npos &&
                             st.find("fpbv num sat clauses: 0\n") == std::string::npos &&
                             st.find("fpbv clauses: 0\n") == std::string::npos;
        // a script that shares bit-vector variables or conversions with
        // floating point, through the eager floating-point solver (with the
        // lazy one only scripts without bit-vectors go through it)
        const std::string body = script.substr(script.find("(assert"));
        const bool shares = body.find("fp.to_") != std::string::npos || body.find(" b0") != std::string::npos ||
                            body.find(" b1") != std::string::npos;
        combined += seed % 2 == 1 && through && shares;
        const std::string verdict = out.substr(0, out.find('\n') + 1);
        if (verdict != expected && cvc5 && run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", path}) == verdict) {
            ++z3_overruled;
            expected = verdict;
        }
        ASSERT_EQ(verdict, expected) << "seed " << seed << " " << opts << "\n" << script << out << st;
        (verdict == "sat\n" ? sat : unsat)++;
        if (verdict != "sat\n") continue;
        judge_model(g, script, out, check, cvc5, z3_overruled, "seed " + std::to_string(seed) + " " + opts);
    }
    EXPECT_LT(z3_overruled, int(seeds) / 20);
    EXPECT_GT(sat, int(seeds) / 10);
    EXPECT_GT(unsat, int(seeds) / 10);
    EXPECT_GT(combined, int(seeds) / 6);
}

// The same sharing across push and pop: scopes that add floating point
// over bit-vectors and are popped again, and assertions after them; every
// check's verdict must be z3's (or cvc5's where z3 errs).
TEST(FpDifferential, SharingAcrossScopesAgreesWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpscopes_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2";
    const unsigned seeds = std::getenv("KORLIX_SLOW") ? 200 : 40;
    const bool cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    int checks = 0, refused = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed + 9000);
        std::string script = g.script() + "(check-sat)\n";
        for (int block = 0; block < 3; ++block) {
            script += "(push 1)\n";
            for (unsigned i = 0, n = 1 + g.pick(2); i < n; ++i) script += "(assert " + g.pred(1 + int(g.pick(2))) + ")\n";
            script += "(check-sat)\n(pop 1)\n";
        }
        script += "(assert " + g.pred(1) + ")\n(check-sat)\n";
        std::ofstream(path) << script;
        const std::string expected = run({"/usr/bin/z3", "-T:30", path});
        if (expected.find("unknown") != std::string::npos || expected.find("error") != std::string::npos ||
            expected.find("timeout") != std::string::npos)
            continue;
        const std::string opts = "theory.fp.mode=" + std::to_string(seed % 2);
        const std::string blast = "theory.bv.bit_blast_mode=" + std::to_string((seed / 2) % 3);
        const std::string out = run({solver, "-o", opts, "-o", blast, path});
        if (out != expected && cvc5 && run({"/usr/bin/cvc5", "--fp-exp", "--incremental", "--tlimit=30000", path}) == out)
            continue;
        // A check may be refused (unknown): floating point that a scope
        // shares with what the combination does not take, once the solver
        // took floating point. Any verdict must be z3's.
        std::istringstream ours(out), theirs(expected);
        std::string a, b;
        int line = 0;
        while (std::getline(theirs, b)) {
            ++line;
            ASSERT_TRUE(bool(std::getline(ours, a))) << "seed " << seed << "\n" << script << out;
            if (a == "unknown") {
                ++refused;
                continue;
            }
            EXPECT_EQ(a, b) << "check " << line << " seed " << seed << " " << opts << " " << blast << "\n" << script;
            ++checks;
        }
    }
    EXPECT_GT(checks, 3 * refused);
}

// The floating-point solvers in the search ("theory.fp.mode" 0, the lazy
// one with its own inner search, and 1, the eager one in the main search)
// on scripts without bit-vectors, which they decide without the lowering,
// under the three ways of bit-blasting floating point. Every verdict must be
// z3's (or cvc5's where z3 errs), every model pinned into the script must
// satisfy it.
TEST(FpDifferential, SolversInTheSearchAgreeWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpsolvers_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2", ours = tmp.path() + "/o.smt2", check = tmp.path() + "/m.smt2";
    const unsigned seeds = std::getenv("KORLIX_SLOW") ? 600 : 120;
    const bool cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed, false, true);
        const std::string script = g.script();
        std::ofstream(path) << script << "(check-sat)\n";
        std::ofstream(ours) << script << "(check-sat)\n(get-model)\n";
        std::string expected = run({"/usr/bin/z3", "-T:20", path});
        if (expected != "sat\n" && expected != "unsat\n") continue;
        const std::string mode = "theory.fp.mode=" + std::to_string(seed % 2);
        const std::string blast = "theory.fp.bit_blast_mode=" + std::to_string((seed / 2) % 3);
        const std::string out = run({solver, "-o", "model_generation=true", "-o", mode, "-o", blast, ours});
        const std::string verdict = out.substr(0, out.find('\n') + 1);
        if (verdict != expected && cvc5) expected = run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", path});
        ASSERT_EQ(verdict, expected) << "seed " << seed << " " << mode << " " << blast << "\n" << script << out;
        (verdict == "sat\n" ? sat : unsat)++;
        if (verdict != "sat\n") continue;
        std::string fixed = script;
        int defs = 0;
        for (const auto &[name, value] : fp_test::model_values(out)) {
            if (name[0] != 'x') continue;
            fixed += "(assert (= " + name + " " + value + "))\n";
            ++defs;
        }
        EXPECT_EQ(defs, int(g.fp_vars[0].size() + g.fp_vars[1].size())) << out;
        std::ofstream(check) << fixed << "(check-sat)\n";
        std::string judged = run({"/usr/bin/z3", "-T:20", check});
        if (judged != "sat\n" && cvc5) judged = run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", check});
        EXPECT_EQ(judged, "sat\n") << "seed " << seed << " " << mode << " " << blast << "\n" << fixed << out;
    }
    EXPECT_GT(sat, int(seeds) / 10);
    EXPECT_GT(unsat, int(seeds) / 10);
}

// The floating-point solver decides a script without bit-vectors (its
// statistics appear); the eager one also one where floating point meets
// bit-vectors only, through the combination, also when the bit-vectors come
// in a later assertion. A script with a bit-vector if-then-else below
// floating point is lowered before preprocessing (the statistics show no
// clauses), and so is a shared one beside the lazy bit-vector solver, with
// the lazy floating-point solver or with the combination switched off; an
// assertion that shares floating point with what the solver does not take
// is refused once the solver took floating point, since its variables
// would get a second encoding.
TEST(FpDifferential, WhoDecidesFloatingPoint)
{
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpwho_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string dir = tmp.path() + "/";
    const std::string decls = "(set-logic QF_BVFP)(declare-fun x () (_ FloatingPoint 8 24))"
                              "(declare-fun b () (_ BitVec 8))(declare-fun c () (_ BitVec 8))";
    const std::string first = "(assert (fp.lt x (fp.add RNE x x)))";
    const std::string shared = "(assert (= b ((_ fp.to_sbv 8) RTZ x)))";
    // a bit-vector if-then-else below floating point: the combination does
    // not take it
    const std::string lowered = "(assert (fp.lt x ((_ to_fp 8 24) RNE (ite (= b c) b c))))";
    std::ofstream(dir + "pure") << decls << first << "(check-sat)\n";
    std::ofstream(dir + "mixed") << decls << first << shared << "(check-sat)\n";
    std::ofstream(dir + "later") << decls << first << "(check-sat)" << shared << "(check-sat)\n";
    std::ofstream(dir + "lowered") << decls << first << lowered << "(check-sat)\n";
    std::ofstream(dir + "refused") << decls << first << "(check-sat)" << lowered << "(check-sat)\n";
    // statistics go to the standard error
    auto with_stats = [&](const std::string &opts, const std::string &file) {
        return run({"/bin/sh", "-c", solver + " -s " + opts + " " + dir + file + " 2>&1"});
    };
    // the solver's statistics line that says it bit-blasted nothing
    const char *nothing[] = {"fpbv num sat clauses: 0\n", "fpbv clauses: 0\n"};
    for (const char *mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        const std::string opts = std::string("-o theory.fp.mode=") + mode;
        const char *none = nothing[mode[0] - '0'];
        const bool eager = mode[0] == '1';
        for (const char *file : {"pure", "mixed"}) {
            const std::string a = with_stats(opts, file);
            EXPECT_EQ(a.substr(0, 4), "sat\n") << file << a;
            EXPECT_NE(a.find("fpbv"), std::string::npos) << file << a;
            // the lazy floating-point solver leaves bit-vectors to the lowering
            EXPECT_EQ(a.find(none) == std::string::npos, eager || file[0] == 'p') << file << a;
        }
        for (const auto &[file, more] : {std::pair<std::string, std::string>{"lowered", ""},
                                         {"mixed", " -o theory.bv.eager=false"},
                                         {"mixed", " -o theory.fp.bv_combination_enabled=false"}}) {
            const std::string b = with_stats(opts + more, file);
            EXPECT_EQ(b.substr(0, 4), "sat\n") << file << b;
            EXPECT_NE(b.find(none), std::string::npos) << file << more << b;
        }
        EXPECT_EQ(run({solver, "-o", std::string("theory.fp.mode=") + mode, dir + "later"}),
                  eager ? "sat\nsat\n" : "sat\nunknown\n");
        EXPECT_EQ(run({solver, "-o", std::string("theory.fp.mode=") + mode, dir + "refused"}), "sat\nunknown\n");
    }
}

// The interval solver on scripts of the operators it decides: it may answer
// unknown (a problem it gives up on, or the time limit), but a verdict must
// be z3's, and a model pinned into the script must satisfy it for z3.
TEST(FpDifferential, IntervalSearchNeverDisagreesWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpacdcl_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2", ours = tmp.path() + "/o.smt2", check = tmp.path() + "/m.smt2";
    const unsigned seeds = std::getenv("KORLIX_SLOW") ? 1000 : 200;
    const bool cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    const char *generalization[] = {"theory.fp.acdcl_conflict_generalization=1",
                                    "theory.fp.acdcl_conflict_generalization=0",
                                    "theory.fp.acdcl_conflict_generalization=2"};
    int sat = 0, unsat = 0, unknown = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed, true);
        const std::string script = g.script();
        std::ofstream(path) << script << "(check-sat)\n";
        std::ofstream(ours) << script << "(check-sat)\n(get-model)\n";
        const std::string out = run({"/usr/bin/timeout", "10", solver, "-o", "model_generation=true", "-o",
                                     "theory.fp.mode=2", "-o", generalization[seed % 3], ours});
        const std::string verdict = out.substr(0, out.find('\n') + 1);
        if (verdict != "sat\n" && verdict != "unsat\n") {
            ++unknown;
            continue;
        }
        std::string expected = run({"/usr/bin/z3", "-T:20", path});
        if (verdict != expected && cvc5) expected = run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", path});
        ASSERT_EQ(verdict, expected) << "seed " << seed << "\n" << script << out;
        (verdict == "sat\n" ? sat : unsat)++;
        if (verdict != "sat\n") continue;
        std::string fixed = script;
        for (const auto &[name, value] : fp_test::model_values(out))
            if (name[0] == 'x') fixed += "(assert (= " + name + " " + value + "))\n";
        std::ofstream(check) << fixed << "(check-sat)\n";
        std::string judged = run({"/usr/bin/z3", "-T:20", check});
        if (judged != "sat\n" && cvc5) judged = run({"/usr/bin/cvc5", "--fp-exp", "--tlimit=20000", check});
        EXPECT_EQ(judged, "sat\n") << "seed " << seed << "\n" << fixed << out;
    }
    std::cout << "interval search: " << sat << " sat, " << unsat << " unsat, " << unknown << " unknown\n";
    // most of the family is decided
    EXPECT_GT(sat, int(seeds) / 5) << unsat << " unsat, " << unknown << " unknown";
    EXPECT_GT(unsat, int(seeds) / 10) << sat << " sat, " << unknown << " unknown";
}

} // namespace

namespace {

// binary32 patterns written as fp literals
std::string f32(bool negative, const std::string &exponent8, const std::string &fraction23)
{
    return std::string("(fp #b") + (negative ? "1" : "0") + " #b" + exponent8 + " #b" + fraction23 + ")";
}
const std::string kZeros23(23, '0');
const std::string kPlusZero = f32(false, "00000000", kZeros23), kMinusZero = f32(true, "00000000", kZeros23);
const std::string kPlusInf = "(_ +oo 8 24)", kMinusInf = "(_ -oo 8 24)", kNaN = "(_ NaN 8 24)";

std::string num32(const char *decimal) { return std::string("((_ to_fp 8 24) RNE ") + decimal + ")"; }

} // namespace

// The edge cases of the arithmetic, as formulas valid for every x: each
// negation must be unsatisfiable for the solver and for z3.
TEST(FpDifferential, EdgeTableThroughTheSolver)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpedge_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/e.smt2";
    const std::string finite = "(not (or (fp.isNaN x) (fp.isInfinite x)))";
    const std::string valid[] = {
        // signed zeros
        "(=> " + finite + " (= (fp.sub RTN x x) " + kMinusZero + "))",
        "(=> " + finite + " (and (= (fp.sub RNE x x) " + kPlusZero + ") (= (fp.sub RTZ x x) " + kPlusZero +
            ") (= (fp.sub RTP x x) " + kPlusZero + ")))",
        "(= (fp.add RNE " + kMinusZero + " " + kMinusZero + ") " + kMinusZero + ")",
        "(= (fp.add RNE " + kPlusZero + " " + kMinusZero + ") " + kPlusZero + ")",
        "(= (fp.add RTN " + kPlusZero + " " + kMinusZero + ") " + kMinusZero + ")",
        "(= (fp.sub RNE " + kPlusZero + " " + kMinusZero + ") " + kPlusZero + ")",
        "(= (fp.sub RTP " + kMinusZero + " " + kPlusZero + ") " + kMinusZero + ")",
        // invalid operations
        "(fp.isNaN (fp.add RNE " + kPlusInf + " " + kMinusInf + "))",
        "(fp.isNaN (fp.sub RTZ " + kPlusInf + " " + kPlusInf + "))",
        "(fp.isNaN (fp.mul RNE " + kPlusZero + " " + kMinusInf + "))",
        "(fp.isNaN (fp.div RTP " + kMinusZero + " " + kPlusZero + "))",
        "(fp.isNaN (fp.div RNE " + kPlusInf + " " + kMinusInf + "))",
        "(=> (fp.isNaN x) (and (fp.isNaN (fp.add RTN x " + num32("1.0") + ")) (fp.isNaN (fp.mul RNE x x))))",
        // division by zero and by infinity
        "(=> (fp.gt x " + kPlusZero + ") (and (= (fp.div RNE x " + kPlusZero + ") " + kPlusInf +
            ") (= (fp.div RNE x " + kMinusZero + ") " + kMinusInf + ")))",
        "(=> (fp.lt x " + kPlusZero + ") (= (fp.div RTZ x " + kPlusZero + ") " + kMinusInf + "))",
        "(=> " + finite + " (fp.isZero (fp.div RNE x " + kPlusInf + ")))",
        "(=> (and " + finite + " (fp.gt x " + kPlusZero + ")) (= (fp.div RNE " + kMinusZero + " x) " + kMinusZero + "))",
        // fp.eq against =
        "(fp.eq " + kPlusZero + " " + kMinusZero + ")",
        "(not (= " + kPlusZero + " " + kMinusZero + "))",
        "(not (fp.eq " + kNaN + " " + kNaN + "))",
        "(= " + kNaN + " " + kNaN + ")",
        "(=> (fp.isNaN x) (and (not (fp.eq x x)) (= x " + kNaN + ")))",
        "(=> (not (fp.isNaN x)) (and (fp.leq x x) (not (fp.lt x x))))",
        "(fp.lt " + num32("1.0") + " " + num32("2.0") + ")",
        "(fp.lt (fp.neg " + num32("1.0") + ") " + kPlusZero + ")",
        "(not (fp.lt " + kMinusZero + " " + kPlusZero + "))",
        "(=> (fp.isNaN x) (not (or (fp.lt x " + kPlusInf + ") (fp.leq x x) (fp.lt " + kMinusInf + " x))))",
        // negation and classes
        "(= (fp.neg " + kNaN + ") " + kNaN + ")",
        "(= (fp.neg " + kPlusZero + ") " + kMinusZero + ")",
        "(and (fp.isInfinite " + kMinusInf + ") (fp.isZero " + kMinusZero + ") (not (fp.isSubnormal " + kPlusZero + ")))",
        // conversions
        "(= ((_ to_fp 11 53) RNE " + f32(false, "00000000", std::string(22, '0') + "1") +
            ") (fp #b0 #b01101101010 #b" + std::string(52, '0') + "))",
        "(=> (fp.isSubnormal x) (fp.isSubnormal ((_ to_fp 8 24) RTZ ((_ to_fp 8 53) RNE x))))",
        "(= ((_ to_fp 8 24) RNE #x00) " + kPlusZero + ")",
        "(= ((_ to_fp_unsigned 8 24) RTN #x00) " + kPlusZero + ")",
        "(= ((_ to_fp 8 24) RTZ #x80) (fp.neg " + num32("128.0") + "))",
        "(= ((_ to_fp 5 11) RNE #xffffffff) (fp.neg ((_ to_fp 5 11) RNE 1.0)))",
        "(and (= ((_ fp.to_sbv 8) RNE " + num32("2.5") + ") #x02) (= ((_ fp.to_sbv 8) RTP " + num32("2.5") +
            ") #x03) (= ((_ fp.to_sbv 8) RTZ " + num32("2.5") + ") #x02) (= ((_ fp.to_sbv 8) RTN " + num32("2.5") +
            ") #x02))",
        "(and (= ((_ fp.to_sbv 8) RNE (fp.neg " + num32("2.5") + ")) #xfe) (= ((_ fp.to_sbv 8) RTN (fp.neg " +
            num32("2.5") + ")) #xfd))",
        "(and (= ((_ fp.to_sbv 8) RNE " + num32("0.75") + ") #x01) (= ((_ fp.to_sbv 8) RNE " + num32("0.25") +
            ") #x00) (= ((_ fp.to_sbv 8) RTP " + num32("0.25") + ") #x01))",
        "(=> (and (fp.leq " + num32("0.5") + " x) (fp.leq x " + num32("100.0") + ")) (= ((_ fp.to_sbv 8) RTN x) "
            "((_ fp.to_sbv 8) RTZ x)))",
        // the unsigned conversion, folded and through the circuit
        "(and (= ((_ fp.to_ubv 8) RNE " + num32("2.5") + ") #x02) (= ((_ fp.to_ubv 8) RTP " + num32("2.5") +
            ") #x03) (= ((_ fp.to_ubv 8) RTZ " + num32("2.5") + ") #x02) (= ((_ fp.to_ubv 8) RTN " + num32("2.5") +
            ") #x02))",
        "(and (= ((_ fp.to_ubv 8) RNE " + num32("0.75") + ") #x01) (= ((_ fp.to_ubv 8) RNE " + num32("0.25") +
            ") #x00) (= ((_ fp.to_ubv 8) RTP " + num32("0.25") + ") #x01) (= ((_ fp.to_ubv 8) RTZ (fp.neg " +
            num32("0.75") + ")) #x00))",
        "(=> (= x " + num32("2.5") + ") (and (= ((_ fp.to_ubv 8) RTP x) #x03) (= ((_ fp.to_ubv 8) RNE x) #x02)))",
        "(=> (= x (fp.neg " + num32("2.5") + ")) (and (= ((_ fp.to_sbv 8) RTN x) #xfd) (= ((_ fp.to_sbv 8) RTZ x) #xfe)))",
        "(=> (and (fp.leq " + num32("0.5") + " x) (fp.leq x " + num32("200.0") + ")) (= ((_ fp.to_ubv 8) RTN x) "
            "((_ fp.to_ubv 8) RTZ x)))",
        // an unspecified result is still a function of its argument
        "(=> (and (fp.isNaN x) (fp.isNaN y)) (= ((_ fp.to_sbv 4) RNE x) ((_ fp.to_sbv 4) RNE y)))",
        "(=> (and (fp.isNaN x) (fp.isNaN y)) (= ((_ fp.to_ubv 4) RNE x) ((_ fp.to_ubv 4) RNE y)))",
    };
    for (const std::string &f : valid) {
        SCOPED_TRACE(f);
        std::ofstream(path) << "(set-logic QF_BVFP)(declare-fun x () (_ FloatingPoint 8 24))"
                               "(declare-fun y () (_ FloatingPoint 8 24))(assert (not "
                            << f << "))(check-sat)\n";
        EXPECT_EQ(run({"/usr/bin/z3", "-T:20", path}), "unsat\n");
        for (const char *mode : {"theory.fp.mode=0", "theory.fp.mode=1"})
            EXPECT_EQ(run({solver, "-o", mode, path}), "unsat\n") << mode;
    }
}

// With the floating-point theory, or the bit-vector theory that decides its
// circuits, switched off, floating point is refused: unknown, not an answer
// over uninterpreted terms. Under proofs the floating-point solver decides
// floating point of its own in every mode; floating point shared with
// bit-vectors, which would be lowered to circuits over stand-ins, is
// refused there.
TEST(FpDifferential, SwitchedOffTheoriesRefuse)
{
    const std::string solver = test_util::bin_dir() + "/smtlib-solve";
    const test_util::TempDir tmp("fpoff_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/off.smt2", shared = tmp.path() + "/shared.smt2";
    std::ofstream(path) << "(set-logic QF_FP)(declare-fun x () (_ FloatingPoint 8 24))(assert (fp.lt x x))(check-sat)\n";
    std::ofstream(shared) << "(set-logic QF_BVFP)(declare-fun x () (_ FloatingPoint 8 24))"
                             "(assert (= ((_ fp.to_ubv 8) RTZ x) #x03))(check-sat)\n";
    EXPECT_EQ(run({solver, path}), "unsat\n");
    EXPECT_EQ(run({solver, shared}), "sat\n");
    for (const char *off : {"theory.fp.enabled=false", "theory.bv.enabled=false"})
        EXPECT_EQ(run({solver, "-o", off, path}), "unknown\n") << off;
    for (const char *mode : {"theory.fp.mode=0", "theory.fp.mode=1", "theory.fp.mode=2"}) {
        EXPECT_EQ(run({solver, "-o", mode, "-o", "proof_generation=true", path}), "unsat\n") << mode;
        if (std::string(mode) != "theory.fp.mode=2") {
            EXPECT_EQ(run({solver, "-o", mode, "-o", "proof_generation=true", shared}), "unknown\n") << mode;
        }
    }
}
