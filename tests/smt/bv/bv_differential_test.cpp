// QF_BV through the whole solver (smtlib-solve: reader, engine, theory
// manager, eager or lazy bit-vector solver) in the three bit-blasting modes, on
// random scripts over every operator at widths 1-8, and at widths up to 64.
// Every verdict must agree with z3 (and with cvc5 where it is installed), and
// every model must make z3 find the script satisfiable with the variables
// fixed to the model's values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "temp_dir.h"

namespace {

std::string run(const std::string &cmd)
{
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

struct Gen {
    std::mt19937 rng;
    std::vector<std::pair<std::string, unsigned>> vars;
    bool wide = false; // widths 16, 32 and 64 besides 1-8
    explicit Gen(unsigned seed, bool wide_widths = false) : rng(seed), wide(wide_widths) {}
    unsigned pick(unsigned n) { return rng() % n; }
    unsigned width()
    {
        static const unsigned wide_ones[] = {16, 32, 64};
        return wide && pick(3) == 0 ? wide_ones[pick(3)] : 1 + pick(8);
    }

    std::string numeral(unsigned w)
    {
        const unsigned long long v = (static_cast<unsigned long long>(rng()) << 32 | rng()) &
                                     (w >= 64 ? ~0ull : ((1ull << w) - 1));
        return "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")";
    }
    std::string term(unsigned w, int depth)
    {
        if (depth == 0 || pick(4) == 0) {
            std::vector<std::string> same;
            for (auto &v : vars)
                if (v.second == w) same.push_back(v.first);
            if (!same.empty() && pick(3) != 0) return same[pick(unsigned(same.size()))];
            return numeral(w);
        }
        static const char *binary[] = {"bvadd", "bvsub", "bvmul", "bvudiv", "bvurem", "bvsdiv", "bvsrem", "bvand",
                                       "bvor",  "bvxor", "bvshl", "bvlshr", "bvashr"};
        switch (pick(7)) {
        case 0:
        case 1:
        case 2:
            return "(" + std::string(binary[pick(13)]) + " " + term(w, depth - 1) + " " + term(w, depth - 1) + ")";
        case 3:
            return "(" + std::string(pick(2) ? "bvneg" : "bvnot") + " " + term(w, depth - 1) + ")";
        case 4:
            if (w >= 2) {
                const unsigned lo = 1 + pick(w - 1);
                return "(concat " + term(w - lo, depth - 1) + " " + term(lo, depth - 1) + ")";
            }
            return term(w, depth - 1);
        case 5: {
            const unsigned extra = pick(3);
            if (extra < w && pick(2)) {
                return "((_ " + std::string(pick(2) ? "zero_extend " : "sign_extend ") + std::to_string(extra) +
                       ") " + term(w - extra, depth - 1) + ")";
            }
            const unsigned hi = w + pick(3);
            const unsigned lo = hi - w + 1;
            (void)lo;
            return "((_ extract " + std::to_string(hi) + " " + std::to_string(hi - w + 1) + ") " +
                   term(hi + 1, depth - 1) + ")";
        }
        default:
            return "((_ " + std::string(pick(2) ? "rotate_left " : "rotate_right ") + std::to_string(pick(2 * w + 1)) +
                   ") " + term(w, depth - 1) + ")";
        }
    }
    std::string atom(int depth)
    {
        static const char *preds[] = {"=", "bvult", "bvule", "bvslt", "bvsle", "bvugt", "bvsge", "distinct"};
        const unsigned w = width();
        std::string a = "(" + std::string(preds[pick(8)]) + " " + term(w, depth) + " " + term(w, depth) + ")";
        return pick(4) == 0 ? "(not " + a + ")" : a;
    }
    std::string script(unsigned nvars, unsigned nasserts)
    {
        std::string s = "(set-logic QF_BV)\n";
        vars.clear();
        for (unsigned i = 0; i < nvars; ++i) {
            const unsigned w = width();
            vars.push_back({"v" + std::to_string(i), w});
            s += "(declare-fun v" + std::to_string(i) + " () (_ BitVec " + std::to_string(w) + "))\n";
        }
        for (unsigned i = 0; i < nasserts; ++i) {
            s += "(assert " + (pick(3) == 0 ? "(or " + atom(2) + " " + atom(2) + ")" : atom(3)) + ")\n";
        }
        return s;
    }
};

// Runs the script in the six settings of ours (the three bit-blasting modes,
// eager and lazy) and checks each answer against z3's (and cvc5's where it
// is installed); every sat answer's model, with each of the `vars`
// variables fixed to its value, must make z3 find the script satisfiable.
// Answers z3's verdict.
std::string judge_script(const std::string &solver, const std::string &dir, const std::string &script, size_t vars)
{
    const bool cvc5 = access("/usr/bin/cvc5", X_OK) == 0;
    const std::string path = dir + "/s.smt2", ours = dir + "/o.smt2", check = dir + "/m.smt2";
    std::ofstream(path) << script << "(check-sat)\n";
    std::ofstream(ours) << script << "(check-sat)\n(get-model)\n";
    const std::string expected = run("/usr/bin/z3 -T:20 " + path);
    EXPECT_TRUE(expected == "sat\n" || expected == "unsat\n") << expected << script;
    if (expected != "sat\n" && expected != "unsat\n") return expected;
    if (cvc5) {
        const std::string second = run("/usr/bin/cvc5 --tlimit=20000 " + path + " 2>&1");
        if (second == "sat\n" || second == "unsat\n") {
            EXPECT_EQ(second, expected) << "cvc5\n" << script;
        }
    }
    for (int setting = 0; setting < 6; ++setting) {
        const int mode = setting % 3;
        const std::string out = run(solver + " -o model_generation=true -o theory.bv.bit_blast_mode=" +
                                    std::to_string(mode) + " -o theory.bv.eager=" + (setting < 3 ? "true " : "false ") +
                                    ours + " 2>&1");
        EXPECT_EQ(out.substr(0, out.find('\n') + 1), expected) << "setting " << setting << "\n" << script << out;
        if (expected != "sat\n" || out.rfind("sat\n", 0) != 0) continue;
        // Fix every variable to its model value and let z3 judge.
        std::string fixed = script;
        const std::regex def(R"(\(define-fun (\w+) \(\) .*? (\(_ bv\d+ \d+\))\))");
        size_t defs = 0;
        for (std::sregex_iterator it(out.begin(), out.end(), def), end; it != end; ++it, ++defs) {
            fixed += "(assert (= " + (*it)[1].str() + " " + (*it)[2].str() + "))\n";
        }
        EXPECT_EQ(defs, vars) << out;
        std::ofstream(check) << fixed << "(check-sat)\n";
        EXPECT_EQ(run("/usr/bin/z3 -T:20 " + check), "sat\n") << "setting " << setting << "\n" << fixed << out;
    }
    return expected;
}

void agree_with_oracles(unsigned seeds, bool wide)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string solver = std::string(bin) + "/smtlib-solve";
    const test_util::TempDir tmp("bvdiff_");
    ASSERT_FALSE(tmp.path().empty());
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        Gen g(seed, wide);
        const std::string script = g.script(2 + seed % 3, 1 + seed % 4);
        const std::string expected = judge_script(solver, tmp.path(), script, g.vars.size());
        if (::testing::Test::HasFailure()) return;
        (expected == "sat\n" ? sat : unsat)++;
    }
    // The family must exercise both answers.
    EXPECT_GT(sat, static_cast<int>(seeds) / 10);
    EXPECT_GT(unsat, static_cast<int>(seeds) / 10);
}

// Products of neighbouring sign-extended words, each asserted below d, and
// a disjunction of their complements, in the spellings a user writes
// (bvsle against bvslt, negations, the reversed comparisons, one formula or
// two assertions, an implication). Unsat on the Boolean structure once the
// asserted comparisons are known, without a circuit of the products; an
// extra disjunct over a free word makes every second script sat.
std::string guarded_script(unsigned seed, size_t &vars)
{
    std::mt19937 rng(seed);
    const unsigned n = 2 + seed % 3, w = 6 + seed % 5, ext = w / 2;
    const std::string bv = "(_ BitVec " + std::to_string(w) + ")";
    std::string s = "(set-logic QF_BV)\n(declare-fun d () " + bv + ")\n(declare-fun e () " + bv + ")\n";
    for (unsigned i = 0; i <= n; ++i) s += "(declare-fun x" + std::to_string(i) + " () " + bv + ")\n";
    vars = n + 3;
    std::string below, complements;
    for (unsigned i = 0; i < n; ++i) {
        const std::string sx = "((_ sign_extend " + std::to_string(ext) + ") x";
        const std::string p = "((_ extract " + std::to_string(w + ext - 1) + " " + std::to_string(ext) + ") (bvmul " +
                              sx + std::to_string(i) + ") " + sx + std::to_string(i + 1) + ")))";
        static const char *lt[] = {"(bvslt P d)", "(not (bvsle d P))", "(bvsgt d P)"};
        static const char *ge[] = {"(bvsle d P)", "(not (bvslt P d))", "(bvsge P d)"};
        below += " " + std::regex_replace(lt[rng() % 3], std::regex("P"), p);
        complements += " " + std::regex_replace(ge[rng() % 3], std::regex("P"), p);
        if (i == 0 && seed % 2 == 0) complements += " (bvult e " + p + ")";
    }
    switch (seed % 3) {
    case 0: return s + "(assert (and" + below + "))\n(assert (or" + complements + "))\n";
    case 1: return s + "(assert (and (and" + below + ") (or" + complements + ")))\n";
    default: return s + "(assert (not (=> (and" + below + ") (not (or" + complements + ")))))\n";
    }
}

} // namespace

TEST(BvDifferential, GuardedProductsAgreeWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const test_util::TempDir tmp("bvguarded_");
    ASSERT_FALSE(tmp.path().empty());
    int sat = 0, unsat = 0;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        size_t vars = 0;
        const std::string script = guarded_script(seed, vars);
        const std::string expected = judge_script(std::string(bin) + "/smtlib-solve", tmp.path(), script, vars);
        if (::testing::Test::HasFailure()) return;
        (expected == "sat\n" ? sat : unsat)++;
    }
    EXPECT_GE(sat, 3);
    EXPECT_GE(unsat, 3);
}

TEST(BvDifferential, RandomScriptsAgreeWithZ3) { agree_with_oracles(30, false); }

// Wide multipliers and dividers make these scripts slower: a few by default,
// more with KORLIX_SLOW=1.
TEST(BvDifferential, WideScriptsAgreeWithZ3AndCvc5) { agree_with_oracles(std::getenv("KORLIX_SLOW") ? 16 : 5, true); }

namespace {

// The operators the reader builds from others (bvsmod, bvnand, bvnor,
// bvxnor, repeat, the reversed comparisons) and bvcomp, by their SMT-LIB
// meaning at width w.
std::uint64_t derived_reference(const std::string &op, std::uint64_t a, std::uint64_t b, unsigned w)
{
    const std::uint64_t mask = (std::uint64_t(1) << w) - 1;
    auto sgn = [w](std::uint64_t v) {
        return (v >> (w - 1)) & 1 ? static_cast<std::int64_t>(v) - (std::int64_t(1) << w) : static_cast<std::int64_t>(v);
    };
    if (op == "bvsmod") {
        if (b == 0) return a;
        // the remainder takes the divisor's sign
        std::int64_t r = sgn(a) % sgn(b);
        if (r != 0 && (r < 0) != (sgn(b) < 0)) r += sgn(b);
        return static_cast<std::uint64_t>(r) & mask;
    }
    if (op == "bvnand") return ~(a & b) & mask;
    if (op == "bvnor") return ~(a | b) & mask;
    if (op == "bvxnor") return ~(a ^ b) & mask;
    if (op == "bvcomp") return a == b;
    if (op == "bvuge") return a >= b;
    if (op == "bvugt") return a > b;
    if (op == "bvsge") return sgn(a) >= sgn(b);
    if (op == "bvsgt") return sgn(a) > sgn(b);
    if (op == "repeat") return a | (a << w) | (a << (2 * w)); // (_ repeat 3)
    return 0;
}

} // namespace

// Every derived operator at widths 1-3 (and 4) on every input pair, through the
// reader and the whole solver: one script asserts each value at its
// reference (sat), another asserts that some value differs from it (unsat).
// Without top-level propagation the inputs are variables fixed by unit
// clauses; with it they become numerals. z3 judges each script as well.
TEST(BvDifferential, DerivedOperatorTablesThroughTheReader)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string solver = std::string(bin) + "/smtlib-solve";
    const test_util::TempDir tmp("bvderived_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string &dir = tmp.path();
    const std::string path = std::string(dir) + "/s.smt2";
    const std::vector<std::string> settings = {
        "-o preprocessor.toplevel_propagation=false -o theory.bv.bit_blast_mode=0",
        "-o preprocessor.toplevel_propagation=false -o theory.bv.bit_blast_mode=1",
        "-o preprocessor.toplevel_propagation=false -o theory.bv.bit_blast_mode=2",
        "-o preprocessor.toplevel_propagation=false -o theory.bv.eager=false",
        "-o theory.bv.bit_blast_mode=2",
    };
    const std::vector<std::string> ops = {"bvsmod", "bvnand", "bvnor", "bvxnor", "bvcomp", "bvuge",
                                          "bvugt",  "bvsge",  "bvsgt", "repeat"};
    auto bv = [](std::uint64_t v, unsigned w) {
        return "(_ bv" + std::to_string(v) + " " + std::to_string(w) + ")";
    };
    for (const std::string &op : ops) {
        const bool predicate = op == "bvuge" || op == "bvugt" || op == "bvsge" || op == "bvsgt";
        // width 4 (256 pairs a script) with KORLIX_SLOW=1
        for (unsigned w = 1; w <= (std::getenv("KORLIX_SLOW") ? 4u : 3u); ++w) {
            const unsigned rw = op == "bvcomp" ? 1 : op == "repeat" ? 3 * w : w;
            std::string decls = "(set-logic QF_BV)\n", each, some;
            for (std::uint64_t a = 0; a < (1u << w); ++a) {
                for (std::uint64_t b = 0; b < (1u << w); ++b) {
                    const std::string x = "x" + std::to_string(a) + "_" + std::to_string(b),
                                      y = "y" + std::to_string(a) + "_" + std::to_string(b);
                    decls += "(declare-fun " + x + " () (_ BitVec " + std::to_string(w) + "))(declare-fun " + y +
                             " () (_ BitVec " + std::to_string(w) + "))(assert (= " + x + " " + bv(a, w) +
                             "))(assert (= " + y + " " + bv(b, w) + "))\n";
                    const std::string term = op == "repeat" ? "((_ repeat 3) " + x + ")" : "(" + op + " " + x + " " + y + ")";
                    const std::uint64_t r = derived_reference(op, a, b, w);
                    const std::string holds = predicate ? (r ? term : "(not " + term + ")") : "(= " + term + " " + bv(r, rw) + ")";
                    each += "(assert " + holds + ")\n";
                    some += " (not " + holds + ")";
                }
            }
            const std::string scripts[2] = {decls + each, decls + "(assert (or false" + some + "))\n"};
            for (int k = 0; k < 2; ++k) {
                const std::string expected = k == 0 ? "sat\n" : "unsat\n";
                const std::string where = op + " w=" + std::to_string(w) + (k ? " (some value differs)" : "");
                std::ofstream(path) << scripts[k] << "(check-sat)\n";
                ASSERT_EQ(run("/usr/bin/z3 -T:20 " + path), expected) << where;
                for (const std::string &s : settings)
                    EXPECT_EQ(run(solver + " " + s + " " + path + " 2>&1"), expected) << where << " " << s;
            }
        }
    }
}

// Products as sums of shifted copies selected by the multiplier's bits (each
// selection a term-level if-then-else, so with lazy bit-vectors the main
// search enumerates the selections and every one is a complete check of the
// inner engine: hundreds of checks a script). The correct sum is unsatisfiable
// against bvmul; each broken one is satisfiable, and its model, pinned into the
// script, must satisfy it for z3. Lazy in the three modes, eager mode 0 beside.
TEST(BvDifferential, ShiftAndAddProductsAgreeWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string solver = std::string(bin) + "/smtlib-solve";
    const test_util::TempDir tmp("bvshiftadd_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string &dir = tmp.path();
    const std::string path = std::string(dir) + "/s.smt2", check = std::string(dir) + "/m.smt2";
    // width, which term is broken (-1: none) and how: 0 the shift is one more,
    // 1 the selecting bit is the next one, 2 the unselected branch is 1, 3 the
    // sum runs from the top bit down (not broken)
    struct Case {
        unsigned w;
        int broken, how;
    };
    const Case cases[] = {{3, -1, 0}, {5, -1, 0}, {6, -1, 0}, {6, -1, 3}, {4, 1, 0}, {6, 5, 0},
                          {5, 0, 1},  {6, 3, 1},  {5, 2, 2},  {6, 0, 2},  {7, 4, 1}, {7, -1, 3}};
    const char *settings[] = {"-o theory.bv.eager=false -o theory.bv.bit_blast_mode=0",
                              "-o theory.bv.eager=false -o theory.bv.bit_blast_mode=1",
                              "-o theory.bv.eager=false -o theory.bv.bit_blast_mode=2",
                              "-o theory.bv.bit_blast_mode=0"};
    for (const Case &c : cases) {
        const std::string ws = std::to_string(c.w), zero = "(_ bv0 " + ws + ")";
        std::string sum = zero;
        for (unsigned k = 0; k < c.w; ++k) {
            const unsigned i = c.how == 3 ? c.w - 1 - k : k;
            const bool broken = int(i) == c.broken;
            const unsigned shift = broken && c.how == 0 ? i + 1 : i, bit = broken && c.how == 1 ? (i + 1) % c.w : i;
            const std::string other = broken && c.how == 2 ? "(_ bv1 " + ws + ")" : zero;
            sum = "(bvadd " + sum + " (ite (= ((_ extract " + std::to_string(bit) + " " + std::to_string(bit) +
                  ") y) #b1) (bvshl x (_ bv" + std::to_string(shift) + " " + ws + ")) " + other + "))";
        }
        const std::string script = "(set-logic QF_BV)\n(declare-fun x () (_ BitVec " + ws +
                                   "))\n(declare-fun y () (_ BitVec " + ws + "))\n(assert (not (= (bvmul x y) " +
                                   sum + ")))\n";
        const std::string where = "w=" + ws + " broken " + std::to_string(c.broken) + " how " + std::to_string(c.how);
        std::ofstream(path) << script << "(check-sat)\n";
        const std::string expected = run("/usr/bin/z3 -T:20 " + path);
        ASSERT_EQ(expected, c.broken < 0 ? "unsat\n" : "sat\n") << where;
        std::ofstream(path) << script << "(check-sat)\n(get-model)\n";
        for (const char *s : settings) {
            const std::string out = run(solver + " -o model_generation=true " + s + " " + path + " 2>&1");
            ASSERT_EQ(out.substr(0, out.find('\n') + 1), expected) << where << " " << s << "\n" << out;
            if (expected != "sat\n") continue;
            std::string fixed = script;
            const std::regex def(R"(\(define-fun ([xy]) \(\) .*? (\(_ bv\d+ \d+\))\))");
            int defs = 0;
            for (std::sregex_iterator it(out.begin(), out.end(), def), end; it != end; ++it, ++defs) {
                fixed += "(assert (= " + (*it)[1].str() + " " + (*it)[2].str() + "))\n";
            }
            EXPECT_EQ(defs, 2) << where << " " << s << "\n" << out;
            std::ofstream(check) << fixed << "(check-sat)\n";
            EXPECT_EQ(run("/usr/bin/z3 -T:20 " + check), "sat\n") << where << " " << s << "\n" << fixed << out;
        }
    }
}

// The bit-vector logics search without random decisions unless the user
// asks for them: on bit-blasted problems a random decision sets a bit inside
// a circuit (a verification condition of 1.4 million clauses took fifty
// times the conflicts with them). Five 2-bit words pairwise distinct: unsat
// after a few dozen decisions.
TEST(BvDifferential, BitVectorLogicsSearchWithoutRandomDecisions)
{
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const test_util::TempDir tmp("bvrandom_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2";
    struct Case {
        const char *logic;
        const char *options;
        bool random;
    };
    const Case cases[] = {
        {"QF_BV", "", false},
        {"QF_ABV", "", false},
        {"QF_AUFBV", "", false},
        {"QF_BV", "-o dpll.branching_random_frequency=0.9", true},
    };
    const std::regex decisions(R"(decisions: (\d+) \((\d+) random\))");
    for (const Case &c : cases) {
        std::ofstream(path) << "(set-logic " << c.logic << ")\n"
                            << "(declare-fun x0 () (_ BitVec 2))(declare-fun x1 () (_ BitVec 2))"
                               "(declare-fun x2 () (_ BitVec 2))(declare-fun x3 () (_ BitVec 2))"
                               "(declare-fun x4 () (_ BitVec 2))\n(assert (distinct x0 x1 x2 x3 x4))\n(check-sat)\n";
        const std::string out = run(std::string(bin) + "/smtlib-solve -s " + c.options + " " + path + " 2>&1");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, decisions)) << out;
        EXPECT_EQ(out.substr(0, 6), "unsat\n") << c.logic << " " << c.options;
        EXPECT_GT(std::stoi(m[1]), 10) << out;
        EXPECT_EQ(std::stoi(m[2]) > 0, c.random) << c.logic << " " << c.options << "\n" << out;
    }
}

// Bruttomesso's ext_con family at n words; with `one_open` a Boolean opens
// one more way, and a second check closes it.
static std::string ext_con_script(int n, bool one_open)
{
    std::ostringstream script, distinct, ways;
    script << "(set-logic QF_BV)\n(declare-fun a () (_ BitVec 64))\n(declare-fun dummy () (_ BitVec 16))\n";
    for (int i = 1; i <= n; ++i) {
        const std::string v = "v" + std::to_string(i);
        script << "(declare-fun " << v << " () (_ BitVec 64))\n";
        distinct << " (not (= ((_ extract 47 32) " << v << ") ((_ extract 31 16) " << v << ")))";
        ways << " (and (= ?v_0 (concat ((_ extract 63 32) " << v << ") dummy)) (= ?v_1 (concat dummy ((_ extract 31 0) "
             << v << "))))";
    }
    if (one_open) script << "(declare-fun open () Bool)\n";
    script << "(assert (let ((?v_0 ((_ extract 63 16) a)) (?v_1 ((_ extract 47 0) a))) (and" << distinct.str()
           << " (or" << (one_open ? " open" : "") << ways.str() << "))))\n(check-sat)\n";
    if (one_open) script << "(assert (not open))\n(check-sat)\n";
    return script.str();
}

// Bruttomesso's ext_con family (SMT-LIB QF_BV crafted): n 64-bit words v_i
// whose middle halves differ, and a disjunction of n ways to make them equal
// through a, with extracts and concatenations. Eager bit-blasting searches
// over bits with few word atoms: a long backjump costs the theories nothing
// there, and taking it chronologically (back one level, the learnt literal
// at its own level) trebled the conflicts at n = 16 (the benchmark itself:
// 137,490 to 335,309, 2.9 to 9.5 s) and n = 6 (4,010 to 18,022). The
// equalities are left uncut (no top-level propagation, where they are cut
// into the slices the family uses and closed by congruence), so that the
// search is still over bits.
TEST(BvDifferential, BitLevelSearchesBackjumpInFull)
{
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const test_util::TempDir tmp("bvextcon_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2";
    const std::regex conflicts(R"(conflicts: (\d+) )");
    for (auto [n, limit] : {std::pair{6, 8000}, std::pair{16, 200000}}) {
        std::ofstream(path) << ext_con_script(n, false);
        const std::string out =
            run(std::string(bin) + "/smtlib-solve -s -o preprocessor.toplevel_propagation=false " + path + " 2>&1");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, conflicts)) << out;
        EXPECT_EQ(out.substr(0, 6), "unsat\n") << n;
        EXPECT_LE(std::stol(m[1]), limit) << n << "\n" << out;
    }
}

// The same family cut into the slices it uses: a[63:16] = v_i[63:32] . dummy
// and a[47:0] = dummy . v_i[31:0] become equalities of a[63:48], a[47:32],
// a[31:16], a[15:0] with the slices of v_i and with dummy, so each way makes
// v_i[47:32] = a[47:32] = dummy = a[31:16] = v_i[31:16] by congruence and
// the disjunction closes without a search over bits (the benchmark at
// n = 16 took 137,490 conflicts and 3.8 s, 0.02 s now): with one way left
// open by a Boolean, then closed, some n + 2 conflicts at every n.
TEST(BvDifferential, OverlappingSlicesOfOneWordMeetInTheirCuts)
{
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const test_util::TempDir tmp("bvslices_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2";
    const std::regex conflicts(R"(conflicts: (\d+) )");
    for (int n : {4, 16, 48}) {
        std::ofstream(path) << ext_con_script(n, true);
        const std::string out = run(std::string(bin) + "/smtlib-solve -s " + path + " 2>&1");
        // the answers, each followed by its statistics
        const std::regex answer(R"((^|\n)(sat|unsat)\n)");
        std::vector<std::string> answers;
        for (std::sregex_iterator it(out.begin(), out.end(), answer), end; it != end; ++it)
            answers.push_back((*it)[2]);
        EXPECT_EQ(answers, (std::vector<std::string>{"sat", "unsat"})) << n << "\n" << out;
        // one conflict of the congruence closure per way, and a few more
        std::smatch m;
        std::string rest = out;
        long last = -1;
        while (std::regex_search(rest, m, conflicts)) {
            last = std::stol(m[1]);
            rest = m.suffix();
        }
        EXPECT_GE(last, 0) << out;
        EXPECT_LE(last, 2 * n) << n << "\n" << out;
    }
}

// Incremental scripts over a bit-vector array: a first check, one more
// assertion, then pushes before the next checks. The eager bit-vector solver
// converts the new assertion between the checks, and the engine assumes its
// backtrack points again at the next push; the Tseitin conversion's gates,
// which the search leaves to propagation once array terms share bits, lost
// the values the older point implied for them, and the conversion of the
// second assertion answered sat where it rules out every model. Each answer
// is judged by z3 on the script up to that check, in the three bit-blasting
// modes and under shallow incrementality; each sat answer's value of
// v, asserted with the script up to its check, must leave it sat for z3.
TEST(BvDifferential, IncrementalArrayScriptsAgreeWithZ3)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const char *bin = std::getenv("KORLIX_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const test_util::TempDir tmp("bvincr_");
    ASSERT_FALSE(tmp.path().empty());
    const std::string path = tmp.path() + "/s.smt2", check = tmp.path() + "/m.smt2";
    const std::string head = "(set-logic QF_ABV)\n(declare-fun v () (_ BitVec 32))\n"
                             "(declare-fun a () (Array (_ BitVec 32) (_ BitVec 32)))\n"
                             "(assert (and (distinct (store a v v) (store (store a v v) (bvsmod #x7fffffff v) "
                             "(bvnand v #x31be78d2))) (bvugt (bvneg v) v)))\n";
    const std::string second = "(assert (bvule ((_ rotate_left 45) v) (bvudiv (bvlshr v v) v)))";
    const std::vector<std::vector<std::string>> scripts = {
        {"(push 1)", "(check-sat)", second, "(push 1)", "(check-sat)"},
        {"(push 1)", "(check-sat)", second, "(push 1)", "(push 1)", "(check-sat)"},
        {"(push 1)", "(check-sat)", second, "(push 1)", "(check-sat)", "(pop 1)", "(check-sat)"},
        {"(push 1)", "(check-sat)", "(assert (distinct v #x00000005))", second, "(push 1)", "(check-sat)",
         "(check-sat)"},
    };
    const char *settings[] = {"-o theory.bv.bit_blast_mode=0", "-o theory.bv.bit_blast_mode=1",
                              "-o theory.bv.bit_blast_mode=2",
                              "-o shallow_incrementality=true -o theory.bv.bit_blast_mode=1"};
    int sat = 0, unsat = 0;
    for (size_t k = 0; k < scripts.size(); ++k) {
        // z3's answers, one line per check, and the script up to each check
        std::string prefix = head;
        std::vector<std::string> prefixes;
        for (const std::string &c : scripts[k]) {
            prefix += c + "\n";
            if (c == "(check-sat)") prefixes.push_back(prefix);
        }
        std::ofstream(path) << prefix;
        std::istringstream z3_lines(run("/usr/bin/z3 -T:20 " + path));
        std::vector<std::string> expected;
        for (std::string line; std::getline(z3_lines, line);) expected.push_back(line + "\n");
        ASSERT_EQ(expected.size(), prefixes.size()) << "script " << k;
        std::string ours = head;
        for (size_t c = 0, i = 0; c < scripts[k].size(); ++c) {
            ours += scripts[k][c] + "\n";
            if (scripts[k][c] != "(check-sat)") continue;
            ASSERT_TRUE(expected[i] == "sat\n" || expected[i] == "unsat\n") << "script " << k << " " << expected[i];
            (expected[i] == "sat\n" ? sat : unsat)++;
            if (expected[i++] == "sat\n") ours += "(get-value (v))\n";
        }
        std::ofstream(path) << ours;
        for (const char *s : settings) {
            const std::string where = "script " + std::to_string(k) + " " + s;
            const std::string out = run(std::string(bin) + "/smtlib-solve -o model_generation=true " + s + " " + path +
                                        " 2>&1");
            std::istringstream lines(out);
            std::string line;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_TRUE(std::getline(lines, line)) << where << "\n" << out;
                ASSERT_EQ(line + "\n", expected[i]) << where << " check " << i << "\n" << out;
                if (expected[i] != "sat\n") continue;
                ASSERT_TRUE(std::getline(lines, line)) << where << "\n" << out;
                std::smatch m;
                ASSERT_TRUE(std::regex_search(line, m, std::regex(R"(^\(\(v (.+)\)\)$)"))) << where << "\n" << out;
                std::ofstream(check) << prefixes[i] << "(assert (= v " << m[1].str() << "))\n(check-sat)\n";
                const std::string z3 = run("/usr/bin/z3 -T:20 " + check);
                EXPECT_EQ(z3.substr(z3.rfind('\n', z3.size() - 2) + 1), "sat\n") << where << " check " << i << "\n"
                                                                                  << out;
            }
        }
    }
    EXPECT_GE(sat, 4);
    EXPECT_GE(unsat, 4);
}
