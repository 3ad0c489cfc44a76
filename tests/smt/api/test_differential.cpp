// Generated incremental QF_UF, QF_LRA and QF_LIA scripts through smtlib-solve
// (the solver environment behind the C interface), once per preprocessing
// setting, against z3 and cvc5: every verdict must agree, and every model
// printed after a satisfiable check, pinned into the assertions in force at
// that check, must keep z3 at sat.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "smt/dpll/dpll_test_util.h"
#include "smt/la/la_test_util.h"
#include "smt/theory/theory_test_util.h"
#include "temp_dir.h"

namespace {

using dpll_test::run_program;
using theory_test::verdict_lines;

struct Run {
    std::vector<std::string> verdicts;
    // per verdict: the assertions of the model printed after it (pins)
    std::vector<std::string> pins;
    // error lines printed after a sat (a get-model or get-value refused)
    std::vector<std::string> errors_after_sat;
};

// `mode` "distinct": scripts around wide distinct terms
std::string generate(int seed, const std::string &mode)
{
    std::string text;
    std::vector<std::string> argv{"python3", theory_test::source("tests/smt/api/gen_env_scripts.py"),
                                  std::to_string(seed)};
    if (!mode.empty()) argv.push_back(mode);
    run_program(argv, &text);
    return text;
}

// Reads smtlib-solve's output: verdict lines and model blocks.
Run parse_ours(const std::string &out)
{
    Run r;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "sat" || line == "unsat" || line == "unknown") {
            r.verdicts.push_back(line);
            r.pins.emplace_back();
            continue;
        }
        if (line.rfind("(error", 0) == 0 && !r.verdicts.empty() && r.verdicts.back() == "sat") {
            r.errors_after_sat.push_back(line);
            continue;
        }
        auto p = line.find("(define-fun ");
        if (p == std::string::npos || r.pins.empty()) continue;
        std::string rest = line.substr(p + 12);
        std::string sym = rest.substr(0, rest.find(' '));
        // a function: the read-back tests of the standard forms judge those
        if (rest.compare(sym.size(), 4, " () ") != 0) continue;
        std::string after = rest.substr(rest.find(") ") + 2);
        std::string value = after.substr(after.find(' ') + 1);
        value = value.substr(0, value.size() - 1);
        if (value.rfind("@", 0) == 0) continue; // a value of an uninterpreted sort
        r.pins.back() += "(assert (= " + sym + " " + value + "))\n";
    }
    return r;
}

std::string without_lines(const std::string &script, const std::string &prefix)
{
    std::istringstream in(script);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) != 0) out += line + "\n";
    return out;
}

// The declarations of a script, and the assertions in force at each check-sat.
std::vector<std::string> contexts(const std::string &script, std::string &decls)
{
    std::istringstream in(script);
    std::string line;
    std::vector<std::vector<std::string>> stack(1);
    std::vector<std::string> out;
    while (std::getline(in, line)) {
        if (line == "(push 1)") {
            stack.emplace_back();
        } else if (line == "(pop 1)") {
            stack.pop_back();
        } else if (line.rfind("(assert ", 0) == 0) {
            stack.back().push_back(line);
        } else if (line == "(check-sat)" || line.rfind("(check-sat-assumptions (", 0) == 0) {
            std::string s;
            for (auto &level : stack)
                for (auto &a : level) s += a + "\n";
            // the assumptions hold in the check's model too
            if (line != "(check-sat)") s += "(assert (and true " + line.substr(24, line.size() - 26) + "))\n";
            out.push_back(s);
        } else if (line.rfind("(get-model", 0) != 0 && line.rfind("(set-option", 0) != 0) {
            decls += line + "\n";
        }
    }
    return out;
}

// Settings of the preprocessing keys, each run on every script.
const std::vector<std::vector<std::string>> settings = {
    {},
    {"preprocessor.toplevel_propagation=false"},
    {"preprocessor.free_input_propagation=true"},
    {"preprocessor.simplification=0"},
    {"preprocessor.simplification=7"},
    {"preprocessor.ite_minimization=true"},
    {"shallow_incrementality=true"},
};

// The script's verdicts in every setting must be z3's, and every model,
// pinned into the assertions in force at its check, must keep z3 at sat.
// z3 reads check-sat-assumptions by its standard name.
void check_script(const std::string &script, const std::string &name, bool have_cvc5,
                  const std::vector<std::vector<std::string>> &settings = settings)
{
    const std::string solver = theory_test::bin("smtlib-solve");
    const test_util::TempDir tmp("korlix_env_diff_");
    const std::string path = tmp.path() + "/script.smt2";
    std::ofstream(path) << script;
    const std::string standard = std::regex_replace(script, std::regex(R"(\(check-sat-assumptions )"), "(check-sat-assuming ");
    const std::vector<std::string> z3 = verdict_lines(la_test::oracle_output("z3", standard));
    if (have_cvc5) {
        std::string plain = without_lines(standard, "(get-model");
        std::vector<std::string> cvc5 = verdict_lines(la_test::oracle_output("cvc5", "(set-option :incremental true)\n" + plain));
        EXPECT_EQ(cvc5, z3) << "oracles disagree on " << name;
    }
    std::string decls;
    const std::vector<std::string> ctx = contexts(script, decls);
    // every model of every setting, pinned into the assertions in force
    // at its check, in one z3 run: each block must stay sat
    std::string validation = decls;
    std::vector<std::string> blocks;
    for (const auto &setting : settings) {
        std::vector<std::string> argv{solver};
        for (const auto &kv : setting) {
            argv.push_back("-o");
            argv.push_back(kv);
        }
        argv.push_back(path);
        std::string out;
        run_program(argv, &out);
        Run ours = parse_ours(out);
        std::string where = name + (setting.empty() ? "" : " with " + setting[0]);
        ASSERT_EQ(ours.verdicts, z3) << where << "\n" << script << "\n---\n" << out;
        // a model refused with an error would have no values to judge below
        EXPECT_TRUE(ours.errors_after_sat.empty()) << where << "\n" << script << "\n---\n" << out;
        ASSERT_EQ(ctx.size(), ours.verdicts.size()) << where;
        for (size_t i = 0; i < ours.verdicts.size(); ++i) {
            if (ours.verdicts[i] != "sat" || ours.pins[i].empty()) continue;
            validation += "(push 1)\n" + ctx[i] + ours.pins[i] + "(check-sat)\n(pop 1)\n";
            blocks.push_back(where + ", check " + std::to_string(i) + "\n" + ctx[i] + ours.pins[i]);
        }
    }
    const std::vector<std::string> judged = verdict_lines(la_test::oracle_output("z3", validation));
    ASSERT_EQ(judged.size(), blocks.size()) << name;
    for (size_t k = 0; k < blocks.size(); ++k)
        EXPECT_EQ(judged[k], "sat") << "the model does not satisfy the assertions: " << blocks[k];
}

void check_seeds(int first, int count, const std::string &mode = "")
{
    const bool have_z3 = la_test::have_tool("z3"), have_cvc5 = la_test::have_tool("cvc5");
    if (!have_z3) GTEST_SKIP() << "z3 not installed";
    for (int seed = first; seed < first + count; ++seed) {
        const std::string script = generate(seed, mode);
        ASSERT_FALSE(script.empty());
        check_script(script, "seed " + std::to_string(seed), have_cvc5);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A fixed script and the verdicts z3 gives it: z3 is asked first, so that a
// script edited into other answers fails here rather than judging nothing.
struct ScriptCase {
    const char *name;
    std::string script;
    std::vector<std::string> verdicts;
};

void check_cases(const std::vector<ScriptCase> &cases, bool have_cvc5,
                 const std::vector<std::vector<std::string>> &use = settings)
{
    for (const auto &c : cases) {
        const std::string standard =
            std::regex_replace(c.script, std::regex(R"(\(check-sat-assumptions )"), "(check-sat-assuming ");
        ASSERT_EQ(verdict_lines(la_test::oracle_output("z3", standard)), c.verdicts) << c.name;
        check_script(c.script, c.name, have_cvc5, use);
    }
}

TEST(EnvironmentDifferential, GeneratedScriptsAgreeWithZ3AndCvc5)
{
    check_seeds(1, 20);
}

// Distinct terms over up to 60 arguments, asserted outside and inside
// pushes, contradicted and kept by the blocks after them, and narrower ones
// under negations and disjunctions: each is expanded into its pairwise
// disequalities, whose atoms the rewrite rules, the clause conversion and the
// equality solver all see.
TEST(EnvironmentDifferential, WideDistinctScriptsAgreeWithZ3AndCvc5)
{
    check_seeds(1, 9, "distinct");
}

// Linear arithmetic whose first check holds every equality at the top, which
// the solver searches without its equality solver, followed by checks that
// add equalities inside clauses, an uninterpreted function over the same
// constants (the equality solver must come back for it: left out, f(x1) = x2
// beside f(x3) != f(x4) went unseen) and assumptions.
TEST(EnvironmentDifferential, SettledEqualityScriptsAgreeWithZ3AndCvc5)
{
    check_seeds(1, 12, "settled");
}

// Rounds over a base that grows between them, as the model checkers query:
// a push, a query, a check (under assumptions at times) with its model and a
// pop, some rounds nested up to three scopes deep. The base's facts reach the
// theories before the first scope opens over them, and must stay there
// through every pop, with what they imply, while the scopes' facts go.
TEST(EnvironmentDifferential, RoundsOverAGrowingBaseAgreeWithZ3AndCvc5)
{
    check_seeds(1, 12, "rounds");
}

// Rounds over a base whose equalities and predicates take offsets of one
// variable, f(x + i) = i and q(x + i): the base's equalities are split in
// the first round, their halves made below its scope so that the split
// lemmas stay at the pops, and an equality told inside a scope has its
// halves made below the deeper scope opened over it. Each round needs the
// splits, the congruences over the offsets, or both, and a scope's pop
// must leave the base's lemmas and take its own.
TEST(EnvironmentDifferential, RoundsOverABaseOfOffsetTermsAgreeWithZ3AndCvc5)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::string head = "(set-option :produce-models true)\n(set-logic QF_UFLIA)\n(declare-fun x () Int)\n"
                             "(declare-fun y () Int)\n(declare-fun b () Bool)\n(declare-fun f (Int) Int)\n"
                             "(declare-fun q (Int) Bool)\n";
    const std::vector<ScriptCase> cases = {
        {"congruences over the offsets",
         head + "(assert (or (= (f (+ x 1)) 1) (> y 1)))\n(assert (or (= (f (+ x 2)) 2) (> y 2)))\n"
                "(assert (or (q (+ x 1)) (> y 1)))\n(push 1)\n(assert (<= y 1))\n(assert (= (f y) (+ x 1)))\n"
                "(check-sat)\n(get-model)\n(pop 1)\n(assert (or (= (f (+ x 3)) 3) (> y 3)))\n(push 1)\n"
                "(assert (<= y 0))\n(assert (= y (+ x 2)))\n(assert (not (= (f y) 2)))\n(check-sat)\n(pop 1)\n"
                "(push 1)\n(assert (= (f (+ y 4)) 4))\n(assert (<= y 4))\n(push 1)\n(assert (= x (+ y 1)))\n"
                "(assert (not (q (+ y 2))))\n(check-sat)\n(get-model)\n(assert (not (= (f (+ x 3)) (+ y 4))))\n"
                "(assert (= y 0))\n(check-sat)\n(pop 1)\n(assert (= (f (+ y 4)) (f (+ x 3))))\n"
                "(assert (= x (- y 1)))\n(check-sat)\n(get-model)\n(pop 1)\n(push 1)\n(assert (<= y 2))\n"
                "(assert (= (+ x 3) 7))\n(assert (not (= (f 7) 3)))\n(check-sat)\n(pop 1)\n(check-sat)\n"
                "(get-model)\n",
         {"sat", "unsat", "sat", "unsat", "sat", "unsat", "sat"}},
        {"splits needed in nested rounds",
         head + "(assert (or b (= (f (+ x 1)) (+ y 1))))\n(assert (or (not b) (= (f (+ x 2)) y)))\n(push 1)\n"
                "(assert (not (= (f (+ x 1)) (+ y 1))))\n(assert (<= (f (+ x 1)) (+ y 1)))\n"
                "(assert (>= (f (+ x 2)) (+ y 1)))\n(check-sat)\n(pop 1)\n(push 1)\n"
                "(assert (<= (f (+ x 1)) (+ y 1)))\n(assert (>= (f (+ x 1)) (+ y 1)))\n(assert (not b))\n"
                "(push 1)\n(assert (= x y))\n(assert (not (= (f (+ y 1)) (+ x 1))))\n(check-sat)\n(pop 1)\n"
                "(check-sat)\n(get-model)\n(pop 1)\n(assert (or (= (f (+ x 3)) 3) b))\n(push 1)\n"
                "(assert (not (= (f (+ x 3)) 3)))\n(assert (<= 3 (f (+ x 3))))\n(assert (<= (f (+ x 3)) 3))\n"
                "(check-sat)\n(pop 1)\n(push 1)\n(assert (< (f (+ x 3)) 3))\n(assert (= (f (+ x 2)) 5))\n"
                "(check-sat)\n(get-model)\n(pop 1)\n(check-sat)\n(get-model)\n",
         {"unsat", "unsat", "sat", "unsat", "sat", "sat"}},
    };
    check_cases(cases, la_test::have_tool("cvc5"));
}

// Sums that arithmetic values apart by an infinitesimal only, as arguments of
// a function whose applications must differ: the combination asks about no
// pair of terms valued apart, so the model must choose the infinitesimal so
// that x + 1 meets neither y = 2, the numeral 2 nor y + 2 = 2 (with x > 0,
// x = 1 made them one and gave f two values at one argument).
TEST(EnvironmentDifferential, SumsValuedApartStayApartInTheModel)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::string head = "(set-option :produce-models true)\n(set-logic QF_UFLRA)\n(declare-fun x () Real)\n"
                             "(declare-fun y () Real)\n(declare-fun f (Real) Real)\n(assert (> x 0))\n";
    const std::vector<ScriptCase> cases = {
        {"a sum beside a variable", head + "(assert (<= y 2))\n(assert (>= y 2))\n"
                                           "(assert (not (= (f (+ x 1)) (f y))))\n(check-sat)\n(get-model)\n",
         {"sat"}},
        {"a sum beside a numeral", head + "(assert (not (= (f (+ x 1)) (f 2.0))))\n(check-sat)\n(get-model)\n",
         {"sat"}},
        {"two sums", head + "(assert (<= y 0))\n(assert (>= y 0))\n(assert (not (= (f (+ x 1)) (f (+ y 2)))))\n"
                            "(check-sat)\n(get-model)\n",
         {"sat"}},
        {"two sums over two bounded variables",
         head + "(assert (< y 3))\n(assert (> (+ y (* 2 x)) 3))\n(assert (not (= (f (+ x 1)) (f (+ y 1)))))\n"
                "(check-sat)\n(get-model)\n",
         {"sat"}},
        {"sums in rounds", head + "(assert (not (= (f (+ x 1)) (f (+ y 2)))))\n(push 1)\n(assert (<= y 0))\n"
                                  "(assert (>= y 0))\n(check-sat)\n(get-model)\n(pop 1)\n(push 1)\n"
                                  "(assert (= (+ x 1) (+ y 2)))\n(check-sat)\n(pop 1)\n(push 1)\n"
                                  "(assert (<= y 2))\n(assert (>= y 2))\n(assert (not (= (f (+ x 1)) (f 4.0))))\n"
                                  "(check-sat)\n(get-model)\n(pop 1)\n",
         {"sat", "unsat", "sat"}},
    };
    check_cases(cases, la_test::have_tool("cvc5"));
}

// Equalities between alien terms, delayed to the complete checks and
// asserted there for the check's own duration, must hold in the model too:
// building it moved the values (the bounds of the disequalities that an
// unsplit rational equality leaves, the infinitesimal) with those equalities
// no longer asserted, and the model of a fuzzed script broke one ("Invalid
// model" at each check under these settings).
TEST(EnvironmentDifferential, DelayedAlienEqualitiesHoldInTheModel)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::vector<ScriptCase> cases = {
        {"delayed alien equalities", "(set-option :produce-models true)\n" R"smt((set-logic QF_UFLRA)
(declare-fun f (Real) Real)
(declare-fun h (Real Real) Real)
(declare-fun q (Real) Bool)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun x2 () Real)
(declare-fun x3 () Real)
(declare-fun x4 () Real)
(declare-fun x5 () Real)
(declare-fun x6 () Real)
(assert (> x5 (ite (xor (xor (<= x3 (ite p0 x3 (/ 7 3))) (distinct (* 1000003 x2) (f (- 2.25)))) (ite (< (* 101 3.75) (+ x5 x4)) (q (+ x4 x2 x5)) (distinct (+ x4 (- 1.5)) (f x3)))) (ite p1 0 (+ x6 0.5)) (+ (* 3.75 4.25) (+ 2.5 x6) 3))))
(assert (or (not (= 0.25 (- (/ 3 7) x4))) (< (+ (- x2 x4) (+ x2 4 x4) (* (/ 6 2) x3)) 3.25)))
(assert (> (ite (<= (+ (* 1000 x3) (h 1.75 x5)) (- (/ x3 10) x3)) (* 101 (ite (> (* 0.5 x5) (- 2.5 x2)) x4 x5)) x5) (h (+ (ite (> x3 (- x6 x4)) 1.75 x4) (/ (/ 1 3) 10)) x5)))
(assert (ite (>= (- 1) (ite (>= (- x4 x5) (- 2)) (ite (= (- x4 x4) (+ x3 2)) (- 3) x3) (ite (< (ite (< (* 1000 x5) (ite (q (ite (<= (/ x2 10) (* (/ 3 3) 0.25)) x3 x6)) x6 x4)) 4.75 5) x4) x3 x2))) (or (ite (>= x2 (+ x6 (- 2) x6)) p1 (<= (/ x3 10) (h x2 x5))) (not (q (+ 4 3.25)))) (q (ite (or (= (ite (< (* 1000003 (- 0.75)) x5) x2 x4) (h x3 x3)) (> (+ x4 x6) (- (/ 4 2)))) x3 (/ 2 3)))))
(assert (not (xor (or (< (+ x6 x6 x2) (ite (>= (ite (q x6) 5 x3) x6) x2 x3)) p0) (or (< (- x6) (+ x5 x4 2)) (<= (f 4) (- x5 x5))))))
(assert (and (or (xor p1 (< (* 101 x3) (ite (q (ite (<= (- x6 x5) (ite p1 x2 x4)) x2 x2)) x5 0.75))) (and p0 (distinct (ite (distinct (f x5) (- x4 x6)) x3 (- (/ 1 7))) (ite (>= (f (/ 0 7)) (+ x5 x4)) x6 x3)))) (distinct (h (+ x5 (- 3)) (ite (< (h 0.5 5) (/ x4 2)) x3 x6)) (ite (distinct x6 (+ x4 x2 x3)) (+ x5 x2) (h (/ 3 2) x5)))))
(push 1)
(declare-fun w7 () Real)
(check-sat-assumptions ((not p0) (not p1)))
(get-model)
(check-sat-assumptions (p0 p1))
(get-model)
(assert (or (< x4 (ite (or (>= (f x4) (+ x3 x5 x2)) (>= (* (- (/ 1 7)) x2) (+ x2 x6))) x4 x6)) (not (not (> (ite p0 x4 (/ 7 7)) x4)))))
(assert (or (> (- (* 17 x3) (* 0.25 x2)) (- (ite (>= x5 (f x3)) x5 x3) x2)) (>= (+ (ite (>= (ite (q (+ x3 x3)) x5 x3) (+ x4 x3)) w7 x3) (ite (< (ite (= (ite (>= (ite (< (/ x5 2) (ite p0 w7 1.5)) 1 x3) (/ 0 7)) x4 1.75) (- 2 0)) w7 x5) (ite (distinct (- w7 x5) x2) x3 x5)) (- 2) x3)) (- (+ 2 w7) (ite (distinct (f w7) w7) w7 x5)))))
(check-sat)
(get-model)
)smt",
         {"sat", "sat", "sat"}},
    };
    check_cases(cases, la_test::have_tool("cvc5"),
                {{"theory.interface_eq_policy=1", "theory.la.delay_alien=true", "theory.la.split_rat_eq=false",
                  "theory.la.laz_internal_branch_and_bound=true", "dpll.branching_cache_phase=2"},
                 {"theory.la.delay_alien=true", "theory.la.split_rat_eq=false", "dpll.branching_cache_phase=2"},
                 {}});
}

// Which searches leave the equality solver out (its statistics are missing
// from -s): a search over linear arithmetic whose equalities are all
// asserted at the top, and none where an equality is left to the search or a
// term needs the equality solver, from the start or from a later check on.
// Every script's verdicts and models are judged by z3 as well.
TEST(EnvironmentDifferential, EqualitySolverLeftOutOnlyWhereNothingNeedsIt)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::string head = "(set-option :produce-models true)\n(set-logic QF_UFLIA)\n(declare-fun f (Int) Int)\n"
                             "(declare-fun p () Bool)\n(declare-fun x () Int)\n(declare-fun y () Int)\n"
                             "(declare-fun z () Int)\n(declare-fun u () Int)\n(declare-fun v () Int)\n(assert (and (<= 0 x) (<= x 2) (<= 0 y) (<= y 2) (<= 0 z) "
                             "(<= z 2)))\n(assert (distinct x y z))\n(assert (not (= (- x y) 1)))\n";
    const struct {
        const char *name;
        std::string script;
        std::vector<std::string> verdicts;
        bool left_out;
    } cases[] = {
        {"equalities negated at the top", head + "(check-sat)\n(get-model)\n", {"sat"}, true},
        {"an equality asserted at the top", head + "(assert (= (- y z) 1))\n(check-sat)\n(get-model)\n",
         {"sat"}, true},
        {"a later equality of the search", head + "(check-sat)\n(assert (or p (= x 1)))\n(assert (not p))\n"
                                                  "(check-sat)\n(get-model)\n",
         {"sat", "sat"}, true},
        {"an equality left to the search", head + "(assert (or p (= x 1)))\n(check-sat)\n(get-model)\n", {"sat"},
         false},
        {"an application", head + "(assert (< (f x) 0))\n(check-sat)\n(get-model)\n", {"sat"}, false},
        {"an application at a later check",
         head + "(check-sat)\n(get-model)\n(assert (or (= u x) (= u y)))\n(assert (or p (not (= (f u) (f x)))))\n"
                "(assert (not (= (f u) (f y))))\n(check-sat-assumptions ((not p)))\n(check-sat)\n(get-model)\n",
         {"sat", "unsat", "sat"}, false},
        {"an application in an assumed definition",
         head + "(check-sat)\n(assert (= p (= (f x) (f y))))\n(check-sat-assumptions ((not p)))\n(get-model)\n"
                "(assert (= (f x) 1))\n(assert (= (f y) 1))\n(check-sat-assumptions ((not p)))\n",
         {"sat", "sat", "unsat"}, false},
    };
    const test_util::TempDir tmp("korlix_env_settled_");
    for (const auto &c : cases) {
        const std::string standard =
            std::regex_replace(c.script, std::regex(R"(\(check-sat-assumptions )"), "(check-sat-assuming ");
        ASSERT_EQ(verdict_lines(la_test::oracle_output("z3", standard)), c.verdicts) << c.name;
        check_script(c.script, c.name, false, {{}});
        const std::string path = tmp.path() + "/stats.smt2";
        std::ofstream(path) << c.script;
        std::string out;
        run_program({"sh", "-c", theory_test::bin("smtlib-solve") + " -s " + path + " 2>&1"}, &out);
        EXPECT_EQ(out.find("Theory Solver: euf") == std::string::npos, c.left_out) << c.name << "\n" << out;
    }
}

// A few hundred scripts (KORLIX_SLOW=1).
TEST(EnvironmentDifferential, ManyGeneratedScripts)
{
    if (!std::getenv("KORLIX_SLOW")) GTEST_SKIP() << "slow; set KORLIX_SLOW=1";
    check_seeds(1000, 300);
}

// Boolean variables assumed before, after and beside the assertions that
// define them (top-level propagation substitutes such a definition): a
// variable first assumed while no assertion named it kept an engine variable
// that nothing tied to its later definition, so its assumption constrained
// nothing (sat for an unsat check); a variable named by the assumptions alone
// was left out of the model (reported false while assumed true).
void check_assumption_scripts(bool all_settings)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const bool have_cvc5 = la_test::have_tool("cvc5");
    const std::string bv = "(set-option :produce-models true)\n(set-logic QF_BV)\n(declare-fun p () Bool)\n(declare-fun q () Bool)\n"
                           "(declare-fun x () (_ BitVec 4))\n(declare-fun y () (_ BitVec 4))\n";
    const std::string lia = "(set-option :produce-models true)\n(set-logic QF_LIA)\n(declare-fun p () Bool)\n(declare-fun q () Bool)\n"
                            "(declare-fun x () Int)\n(declare-fun y () Int)\n";
    const std::vector<ScriptCase> cases = {
        {"assumed, then defined, then contradicted",
         bv + "(check-sat-assumptions (p))\n(get-model)\n(assert (= p (= x #x3)))\n(check-sat-assumptions (p))\n"
              "(get-model)\n(assert (not (= x #x3)))\n(check-sat-assumptions (p))\n",
         {"sat", "sat", "unsat"}},
        {"assumed negated, then defined by a comparison",
         bv + "(check-sat-assumptions ((not p)))\n(assert (= p (bvult x y)))\n(check-sat-assumptions (p))\n"
              "(get-model)\n(check-sat-assumptions ((not p) q))\n(get-model)\n",
         {"sat", "sat", "sat"}},
        {"defined in a popped scope, defined again",
         bv + "(push 1)\n(assert (= p (= x #x1)))\n(check-sat-assumptions (p))\n(get-model)\n(pop 1)\n"
              "(assert (= p (= x #x2)))\n(check-sat-assumptions (p))\n(get-model)\n(assert (= x #x1))\n"
              "(check-sat-assumptions (p))\n",
         {"sat", "sat", "unsat"}},
        {"named by the assumptions alone",
         bv + "(check-sat-assumptions (p q))\n(get-model)\n(assert (xor p q))\n(check-sat-assumptions (p))\n"
              "(get-model)\n(check-sat-assumptions (p q))\n",
         {"sat", "sat", "unsat"}},
        {"assumed, then defined over integers",
         lia + "(check-sat-assumptions (q))\n(get-model)\n(assert (= q (< x y)))\n(assert (= p (= x 5)))\n"
               "(check-sat-assumptions (q p))\n(get-model)\n(assert (< y 5))\n(check-sat-assumptions (p q))\n",
         {"sat", "sat", "unsat"}},
    };
    // Free-input coding and shallow incrementality still get some of these
    // wrong: they have a test of their own below.
    std::vector<std::vector<std::string>> sound;
    for (const auto &setting : settings)
        if (setting.empty() || (setting[0] != "preprocessor.free_input_propagation=true" &&
                                setting[0] != "shallow_incrementality=true"))
            sound.push_back(setting);
    check_cases(cases, have_cvc5, all_settings ? settings : sound);
}

TEST(EnvironmentDifferential, AssumedVariablesAndTheirDefinitions)
{
    check_assumption_scripts(false);
}

// Known faults, not mended yet: with free-input coding, a variable absorbed
// by an assertion and assumed afterwards is not put back (the first script
// above answers sat at its last check); with shallow incrementality, the
// definition added for an assumed variable inside a scope outlives the
// scope's pop (the third script answers unsat at its second check).
TEST(EnvironmentDifferential, AssumedVariablesUnderFreeInputsAndShallowScopes)
{
    check_assumption_scripts(true);
}

} // namespace

namespace {

// An incremental QF_LRA script (generator seed 1072) on which the linear
// arithmetic solver crashed in its pivot selection at the check after the
// first pop that reaches the engine: a variable whose row went with the pop
// stayed among the out-of-bound variables and was taken as a basic one.
TEST(EnvironmentDifferential, LraScriptWithPopsAgreesWithZ3)
{
    const std::string path = theory_test::source("tests/smt/api/fixtures/lra_pop_crash.smt2");
    std::string out;
    int rc = run_program({theory_test::bin("smtlib-solve"), path}, &out);
    EXPECT_EQ(rc, 0);
    std::ifstream in(path);
    std::stringstream script;
    script << in.rdbuf();
    EXPECT_EQ(verdict_lines(out), verdict_lines(la_test::oracle_output("z3", script.str())));
}

} // namespace

namespace {

// Atoms first made inside a scope that shallow incrementality pops stay in
// the engine with whatever values the search leaves them, and no clause in
// force ties them to the definitions the scope brought (here the bounds of a
// floor). The model took them, the floor's value contradicted one, and every
// get-model after the pop refused with "Invalid model". Each script, in
// every setting, must answer z3's verdicts and print models (no error) that
// keep z3 at sat once pinned into the assertions in force. The last script
// brings a floor of the popped scope back in a new scope, whose atoms count
// in the model again. (check_script refuses an error that follows a sat.)
TEST(EnvironmentDifferential, ModelsAfterPopLeaveOutThePoppedScopesAtoms)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::string head = "(set-option :produce-models true)\n(set-logic QF_LIA)\n(declare-fun p () Bool)\n"
                             "(declare-fun x () Int)\n(declare-fun y () Int)\n"
                             "(assert (= (to_int (/ x 4)) (ite p x y)))\n(push 1)\n"
                             "(assert (<= x (ite (< (ite (<= (to_int (/ y 5)) x) y (- 3)) 3) y 3)))\n"
                             "(check-sat)\n(pop 1)\n";
    const struct {
        const char *name;
        std::string script;
    } cases[] = {
        {"assumed after the pop", head + "(check-sat-assumptions (p))\n(get-model)\n"},
        {"asserted after the pop", head + "(assert p)\n(check-sat)\n(get-model)\n"},
        {"scope opened again", head + "(push 1)\n(assert (< (to_int (/ y 5)) x))\n(check-sat-assumptions (p))\n"
                                      "(get-model)\n(pop 1)\n(check-sat-assumptions ((not p)))\n(get-model)\n"},
    };
    for (const auto &c : cases) {
        // cvc5 refuses the quotient of integers in QF_LIA: z3 judges alone
        check_script(c.script, c.name, false);
    }
}

} // namespace

namespace {

// Theory combination makes an equality between a numeral and an application
// that arithmetic values alike, (f x) = 0, at a check that needs no decision
// on it, and the engine keeps it undecided. A later check whose input names
// the equality made it false; arithmetic leaves a false equality over
// integers to its split lemma, whose halves took the equality's undecided
// state, so the engine called its assignment complete with the lemma
// unsatisfied: sat where f(x) = 0 is forced, and models giving f(x) the
// value 0 ("Invalid model"). The cases name the equality at the next check,
// inside a scope, after a popped one, under a disjunction, and beside
// assumptions.
TEST(EnvironmentDifferential, CombinationEqualityNamedByALaterCheck)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const bool have_cvc5 = la_test::have_tool("cvc5");
    // the first check values f(x), f(y) and the numeral 0 alike; x = y is
    // the equality it needs, (f x) = 0 one it makes besides
    const std::string head = "(set-option :produce-models true)\n(set-logic QF_UFLIA)\n(declare-fun f (Int) Int)\n"
                             "(declare-fun g (Int) Int)\n(declare-fun p () Bool)\n(declare-fun x () Int)\n"
                             "(declare-fun y () Int)\n(declare-fun z () Int)\n(assert (distinct (g 0) 7))\n"
                             "(assert (distinct (f y) 3))\n(assert (<= x y))\n(assert (<= y x))\n"
                             "(assert (<= (+ (f x) z) 0))\n(assert (<= 0 (+ (f x) z)))\n";
    const std::string bounds = "(assert (<= z 0))\n(assert (<= 0 z))\n";
    const std::string named = "(assert (not (= (f x) 0)))\n";
    const std::vector<ScriptCase> cases = {
        {"at the next check", head + bounds + "(check-sat)\n(get-model)\n" + named + "(check-sat)\n",
         {"sat", "unsat"}},
        {"inside a scope", head + bounds + "(check-sat)\n(get-model)\n(push 1)\n" + named + "(check-sat)\n(pop 1)\n"
                               "(check-sat)\n(get-model)\n",
         {"sat", "unsat", "sat"}},
        {"after a popped scope", head + "(push 1)\n" + bounds + "(check-sat)\n(get-model)\n(pop 1)\n" + named +
                                     "(check-sat)\n(get-model)\n",
         {"sat", "sat"}},
        {"under a disjunction", head + bounds + "(check-sat)\n(get-model)\n(assert (or p (not (= (f x) 0))))\n"
                                    "(assert (=> p (< (g 0) (- 5))))\n(assert (=> p (> (g 0) 5)))\n(check-sat)\n",
         {"sat", "unsat"}},
        {"beside assumptions", head + "(check-sat-assumptions ((<= z 0) (<= 0 z)))\n(get-model)\n" + named +
                                   "(check-sat-assumptions ((<= z 0)))\n(get-model)\n"
                                   "(check-sat-assumptions ((<= z 0) (<= 0 z)))\n",
         {"sat", "sat", "unsat"}},
    };
    check_cases(cases, have_cvc5);
}

} // namespace
