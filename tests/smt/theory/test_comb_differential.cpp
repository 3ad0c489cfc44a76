// smtlib-solve against z3 on generated theory-combination problems
// (bench/smtlib/gen_comb.py: UF+LIA and arrays+LIA with many shared terms
// that arithmetic values alike), under the interface-equality settings that
// change which pairs are asked and which equalities are made. Every verdict
// must be z3's, and every model is judged by z3: the value of every
// variable, application and read the script has is asserted, so a model that
// gives one function two values at one argument, or breaks an assertion, is
// unsatisfiable.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "theory_test_util.h"

using namespace theory_test;

namespace {

// The top-level elements of the s-expression list that starts at text[at].
std::vector<std::string> list_elements(const std::string &text, size_t at)
{
    std::vector<std::string> out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(') {
            if (depth == 1) start = i;
            ++depth;
        } else if (c == ')') {
            --depth;
            if (depth == 1) out.push_back(text.substr(start, i - start + 1));
            if (depth == 0) break;
        } else if (depth == 1 && !std::isspace(static_cast<unsigned char>(c))) {
            // an atom at the top level
            size_t j = i;
            while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j])) && text[j] != '(' &&
                   text[j] != ')')
                ++j;
            out.push_back(text.substr(i, j - i));
            i = j - 1;
        }
    }
    return out;
}

// The asserts that pin each term of a get-value answer to its value.
std::string pinned_values(const std::string &answer)
{
    std::string pins;
    const size_t open = answer.find('(');
    if (open == std::string::npos) return pins;
    for (const std::string &pair : list_elements(answer, open)) {
        const std::vector<std::string> tv = list_elements(pair, 0);
        if (tv.size() == 2) pins += "(assert (= " + tv[0] + " " + tv[1] + "))\n";
    }
    return pins;
}

// The script's declarations and assertions under logic ALL (z3 takes
// constant arrays only there).
std::string judged_body(const std::string &script)
{
    std::istringstream in(script);
    std::string line, out = "(set-logic ALL)\n";
    while (std::getline(in, line))
        if (line.rfind("(declare", 0) == 0 || line.rfind("(assert", 0) == 0) out += line + "\n";
    return out;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Variant {
    const char *name;
    std::vector<std::string> options;
    bool arrays;
};

const std::vector<Variant> variants = {
    {"default", {}, true},
    {"lazy", {"-o", "theory.interface_eq_policy=0"}, true},
    {"eager", {"-o", "theory.interface_eq_policy=1"}, true},
    {"all pairs", {"-o", "theory.pairwise_interface_eq=false"}, true},
    // asks every solver about every pair; the array instances take long so
    {"no propagation", {"-o", "theory.eq_propagation=false"}, false},
};

void check_family(const std::string &family, const std::vector<int> &sizes, int seeds)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int sat = 0, unsat = 0;
    for (int n : sizes) {
        for (int seed = 1; seed <= seeds; ++seed) {
            const std::string name = family + "_" + std::to_string(n) + "_" + std::to_string(seed);
            const std::string path =
                generate_with("gen_comb.py", dir, name, {family, std::to_string(n), std::to_string(seed), "values"});
            const std::string script = read_file(path);
            const std::string z3 = answer(dir, {"timeout", "60", "z3", path});
            ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << name << ": z3 said " << z3;
            ++(z3 == "sat" ? sat : unsat);
            for (const Variant &v : variants) {
                if (family == "auflia" && !v.arrays) continue;
                std::vector<std::string> argv{"timeout", "60", bin("smtlib-solve")};
                argv.insert(argv.end(), v.options.begin(), v.options.end());
                argv.push_back(path);
                std::string out;
                run_program(argv, &out, dir);
                const std::string verdict = first_line(out);
                ASSERT_EQ(verdict, z3) << name << " (" << v.name << ")\n" << out;
                if (verdict != "sat") continue;
                const std::string pins = pinned_values(out.substr(out.find('\n') + 1));
                ASSERT_FALSE(pins.empty()) << name << " (" << v.name << "): no values\n" << out;
                const std::string judge = dir + "/judge_" + name + ".smt2";
                std::ofstream(judge) << judged_body(script) << pins << "(check-sat)\n";
                EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat")
                    << name << " (" << v.name << "): the model breaks the script\n"
                    << out;
            }
        }
    }
    // the families must exercise both answers
    EXPECT_GT(sat, 0) << family;
    EXPECT_GT(unsat, 0) << family;
}

} // namespace

TEST(CombinationDifferential, UfLiaVerdictsAndModelsAgreeWithZ3) { check_family("uflia", {10, 16, 24}, 6); }

TEST(CombinationDifferential, ArraysLiaVerdictsAndModelsAgreeWithZ3) { check_family("auflia", {10, 16, 24}, 6); }

// Addresses that are their own base, as bounded model checkers write
// pointers: arithmetic values many of them alike, all arguments of one
// function.
TEST(CombinationDifferential, SelfBasedAddressesAgreeWithZ3) { check_family("addr", {10, 16, 24}, 6); }

// The same family at the size where its counters grow long: each step of
// the program counter is an ite over an equality of bases, and the
// conflicts of the counters' bounds must name the steps' bound atoms, which
// hold whichever way a step goes, or the search undoes one combination of
// the bases at a time (65,000 to 225,000 conflicts at this size where z3
// needs under a hundred). Verdicts and models are judged by z3; the
// conflicts are read from the statistics.
TEST(CombinationDifferential, SelfBasedAddressesAtLengthSearchLittle)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int sat = 0, unsat = 0;
    for (const auto &[n, seed] : std::vector<std::pair<int, int>>{{120, 5}, {160, 1}, {160, 3}, {160, 4}, {160, 6}}) {
        const std::string name = "addr_" + std::to_string(n) + "_" + std::to_string(seed);
        const std::string path =
            generate_with("gen_comb.py", dir, name, {"addr", std::to_string(n), std::to_string(seed), "values"});
        const std::string script = read_file(path);
        const std::string z3 = answer(dir, {"timeout", "60", "z3", path});
        ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << name << ": z3 said " << z3;
        ++(z3 == "sat" ? sat : unsat);
        const std::string stats = dir + "/stats_" + name + ".txt";
        std::string out;
        run_program({"sh", "-c", "timeout 20 " + bin("smtlib-solve") + " -s " + path + " 2>" + stats}, &out, dir);
        ASSERT_EQ(first_line(out), z3) << name << "\n" << out;
        std::ifstream in(stats);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("\nconflicts: (\\d+)"))) << name << "\n" << text;
        EXPECT_LT(std::stol(m[1]), 1000) << name;
        if (z3 != "sat") continue;
        const std::string pins = pinned_values(out.substr(out.find('\n') + 1));
        ASSERT_FALSE(pins.empty()) << name << ": no values\n" << out;
        const std::string judge = dir + "/judge_" + name + ".smt2";
        std::ofstream(judge) << judged_body(script) << pins << "(check-sat)\n";
        EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat") << name << ": the model breaks the script\n"
                                                                       << out;
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

// Bounds implying disequalities of sums and applications, and a decreasing
// chain of applications closed by an argument equality.
TEST(CombinationDifferential, GuardedDisequalitiesAgreeWithZ3) { check_family("guards", {10, 16, 24}, 6); }

// Unary tags and lengths against a few numerals: the extra equalities.
TEST(CombinationDifferential, TagsAgainstNumeralsAgreeWithZ3) { check_family("tags", {10, 16, 24}, 6); }

// Types against type codes that a binary test takes as arguments: the codes
// are shared, and arithmetic values some types as codes.
TEST(CombinationDifferential, TypeCodesAgreeWithZ3) { check_family("types", {8, 12, 16}, 6); }

namespace {

struct SplitCase {
    const char *name;
    const char *body; // declarations and commands after the logic
    bool judge_model; // one check followed by a get-value of every term
};

// Integer equalities between applications, split into two bounds (the
// combination's own equalities only at their first falsity). A half the
// input names too (after the split made it) is an atom of the input.
const SplitCase split_cases[] = {
    {"distinct applications in a tight range",
     "(declare-fun f (Int) Int)(declare-fun a () Int)(declare-fun b () Int)(declare-fun c () Int)"
     "(declare-fun d () Int)(declare-fun e () Int)"
     "(assert (and (<= 0 (f a) 4) (<= 0 (f b) 4) (<= 0 (f c) 4) (<= 0 (f d) 4) (<= 0 (f e) 4)))"
     "(assert (distinct (f a) (f b) (f c) (f d) (f e)))"
     "(assert (= (f a) (+ (f b) 1)))(assert (or (= (f c) (f a)) (> (f c) (f d))))"
     "(check-sat)(get-value (a b c d e (f a) (f b) (f c) (f d) (f e)))",
     true},
    {"one value short of distinct",
     "(declare-fun f (Int) Int)(declare-fun a () Int)(declare-fun b () Int)(declare-fun c () Int)"
     "(declare-fun d () Int)"
     "(assert (and (<= 0 (f a) 2) (<= 0 (f b) 2) (<= 0 (f c) 2) (<= 0 (f d) 2)))"
     "(assert (not (= (f a) (f b))))(assert (not (= (f a) (f c))))(assert (not (= (f a) (f d))))"
     "(assert (not (= (f b) (f c))))(assert (not (= (f b) (f d))))(assert (not (= (f c) (f d))))"
     "(check-sat)",
     false},
    {"two values, one on each side",
     "(declare-fun f (Int) Int)(declare-fun a () Int)(declare-fun b () Int)(declare-fun p () Bool)"
     "(assert (<= 0 (f a) 1))(assert (<= 0 (f b) 1))(assert (not (= (f a) (f b))))"
     "(assert (=> p (= (f a) (+ a 1))))(assert (or p (= a b)))"
     "(check-sat)(get-value (a b p (f a) (f b)))",
     true},
    {"a true equality against strict bounds",
     "(declare-fun f (Int) Int)(declare-fun a () Int)(declare-fun b () Int)(declare-fun p () Bool)"
     "(assert (= (f a) (f b)))(assert (or (< (f a) (f b)) (> (f a) (f b)) p))"
     "(assert (=> p (not (= a b))))(assert (or p (= (f (f a)) (f b))))"
     "(check-sat)(get-value (a b p (f a) (f b) (f (f a))))",
     true},
    {"equalities chosen by the search",
     "(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
     "(assert (or (= (f x) (f y)) (= (f y) (f z))))(assert (or (not (= (f x) (f z))) (< x y)))"
     "(assert (<= 0 (f x) 1))(assert (<= 0 (f y) 1))(assert (<= 0 (f z) 1))"
     "(assert (not (= (f x) (f z))))(assert (= y (+ x 1)))(assert (= z (+ y 1)))"
     "(check-sat)(get-value (x y z (f x) (f y) (f z)))",
     true},
    {"the input names a half after the split",
     "(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)"
     "(assert (not (= (f x) (f y))))(assert (not (= (f y) (f z))))(assert (<= 0 (f y) 1))"
     "(check-sat)"
     "(push 1)(assert (<= (f x) (f y)))(assert (<= (f y) (f x)))(check-sat)(pop 1)"
     "(push 1)(assert (<= (f x) (f y)))(assert (<= (f z) (f y)))(assert (<= 1 (f x)))(check-sat)(pop 1)"
     "(push 1)(assert (or (<= (f x) (f y)) (<= (f y) (f z))))(assert (= (f x) (f z)))(check-sat)(pop 1)"
     "(check-sat)",
     false},
};

TEST(CombinationDifferential, EqualitySplitsAgreeWithZ3)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int k = 0;
    for (const SplitCase &c : split_cases) {
        const std::string path = dir + "/split_" + std::to_string(k++) + ".smt2";
        const std::string script =
            std::string("(set-option :produce-models true)(set-logic QF_UFLIA)\n") + c.body + "\n";
        std::ofstream(path) << script;
        std::string z3, ours;
        run_program({"timeout", "60", "z3", path}, &z3, dir);
        const std::vector<std::string> expected = verdict_lines(z3);
        ASSERT_FALSE(expected.empty()) << c.name << ": z3 said " << z3;
        for (const Variant &v : variants) {
            std::vector<std::string> argv{"timeout", "60", bin("smtlib-solve")};
            argv.insert(argv.end(), v.options.begin(), v.options.end());
            argv.push_back(path);
            run_program(argv, &ours, dir);
            ASSERT_EQ(verdict_lines(ours), expected) << c.name << " (" << v.name << ")\n" << ours;
            if (!c.judge_model || expected[0] != "sat") continue;
            const std::string pins = pinned_values(ours.substr(ours.find('\n') + 1));
            ASSERT_FALSE(pins.empty()) << c.name << " (" << v.name << "): no values\n" << ours;
            const std::string judge = dir + "/judge_split_" + std::to_string(k) + ".smt2";
            std::string body = "(set-logic ALL)\n" + std::string(c.body);
            body = body.substr(0, body.find("(check-sat)"));
            std::ofstream(judge) << body << "\n" << pins << "(check-sat)\n";
            EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat")
                << c.name << " (" << v.name << "): the model breaks the script\n"
                << ours;
        }
    }
}

// A half of a split (y <= x of x /= y) that a later check's input names is
// an atom of the input: its leaves are arithmetic's as well. Made for the
// combination first, it never had its leaves recorded, so the model asked
// only the equality solver for x and y and gave them fresh values against
// the bound (x = 0, y = 1 beside x >= y; also in QF_LIA). The values after
// the second check are pinned and judged by z3 under both assertions.
TEST(CombinationDifferential, HalvesOfAnEarlierSplitNamedByTheInputHaveValues)
{
    const struct {
        const char *name, *first, *second, *terms;
    } cases[] = {
        {"variables", "(assert (distinct x y))", "(assert (>= x y))", "x y"},
        {"applications", "(assert (distinct (f x) (f y)))", "(assert (<= (f y) (f x)))", "x y (f x) (f y)"},
        {"beside an array disequality", "(assert (or (distinct x y) (distinct a a)))", "(assert (>= x y))", "x y"},
    };
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string decls =
        "(declare-fun f (Int) Int)(declare-fun x () Int)(declare-fun y () Int)(declare-fun a () (Array Int Int))";
    for (const auto &c : cases) {
        const std::string path = dir + "/halves.smt2";
        std::ofstream(path) << "(set-option :produce-models true)(set-logic QF_AUFLIA)\n"
                            << decls << c.first << "(check-sat)" << c.second << "(check-sat)(get-value (" << c.terms
                            << "))\n";
        std::string ours;
        for (const Variant &v : variants) {
            std::vector<std::string> argv{"timeout", "60", bin("smtlib-solve")};
            argv.insert(argv.end(), v.options.begin(), v.options.end());
            argv.push_back(path);
            run_program(argv, &ours, dir);
            ASSERT_EQ(verdict_lines(ours), (std::vector<std::string>{"sat", "sat"})) << c.name << " (" << v.name << ")\n" << ours;
            const std::string pins = pinned_values(ours.substr(ours.find("sat\nsat\n") + 8));
            ASSERT_FALSE(pins.empty()) << c.name << " (" << v.name << "): no values\n" << ours;
            const std::string judge = dir + "/judge_halves.smt2";
            std::ofstream(judge) << "(set-logic ALL)\n" << decls << c.first << c.second << "\n" << pins << "(check-sat)\n";
            EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat")
                << c.name << " (" << v.name << "): the values break the script\n"
                << ours;
        }
    }
}

// Type codes are arguments of a binary test, so they are shared terms, and
// the types (unary applications) are shared with arithmetic, which keeps
// every type above every code. Objects valued alike take more than one round
// of equalities, and no round may equate a type with a code: no model of
// the solvers makes the two equal, so such an equality helps none of them
// (each round made every code against every type, most of the atoms of a
// program verifier's script).
TEST(CombinationDifferential, NoEqualityBetweenTypesAndCodesTheyNeverEqual)
{
    struct Case {
        const char *name, *tail;
    };
    const Case cases[] = {
        {"three distinct types over two objects", "(assert (distinct (typeof o0) (typeof o1) (typeof o2)))"},
        {"two distinct types and a successor",
         "(assert (distinct (typeof o0) (typeof o1)))(assert (= (typeof o2) (+ (typeof o3) 1)))"},
    };
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    std::string decls = "(declare-fun typeof (Int) Int)(declare-fun is (Int Int) Int)\n", terms;
    for (int i = 0; i < 6; ++i) {
        const std::string o = "o" + std::to_string(i);
        decls += "(declare-fun " + o + " () Int)(assert (<= 0 " + o + " 1))(assert (<= 1000 (typeof " + o + ")))\n";
        terms += " " + o + " (typeof " + o + ")";
    }
    for (int code = 1; code <= 24; ++code) {
        const std::string o = "o" + std::to_string(code % 6);
        decls += "(assert (or (= (is " + o + " " + std::to_string(code) + ") 1) (= (typeof " + o + ") " +
                 std::to_string(2000 + code) + ")))\n";
    }
    int k = 0;
    for (const Case &c : cases) {
        const std::string body = decls + c.tail + "\n";
        const std::string path = dir + "/codes_" + std::to_string(k) + ".smt2";
        std::ofstream(path) << "(set-option :produce-models true)(set-logic QF_UFLIA)\n"
                            << body << "(check-sat)(get-value (" << terms << "))\n";
        const std::string z3 = answer(dir, {"timeout", "60", "z3", path});
        ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << c.name << ": z3 said " << z3;
        const std::string stats = dir + "/stats_" + std::to_string(k) + ".txt";
        std::string out;
        run_program({"sh", "-c", "timeout 60 " + bin("smtlib-solve") + " -s " + path + " 2>" + stats}, &out, dir);
        ASSERT_EQ(first_line(out), z3) << c.name << "\n" << out;
        std::ifstream in(stats);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, std::regex("necessary interface equalities: (\\d+)")))
            << c.name << "\n" << text;
        EXPECT_GT(std::stol(m[1]), 0) << c.name << ": one round only, the test shows nothing";
        ASSERT_TRUE(std::regex_search(text, m, std::regex("extra interface equalities: (\\d+)"))) << c.name;
        EXPECT_EQ(std::stol(m[1]), 0) << c.name;
        if (z3 == "sat") {
            const std::string judge = dir + "/judge_codes_" + std::to_string(k) + ".smt2";
            std::ofstream(judge) << "(set-logic ALL)\n"
                                 << body << pinned_values(out.substr(out.find('\n') + 1)) << "(check-sat)\n";
            EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat") << c.name << ": the model breaks the script\n"
                                                                           << out;
        }
        ++k;
    }
}

} // namespace

// Eager generation over arrays of arrays: the array solver's lemmas bring in
// reads (at extensionality witnesses, down write chains) round after round.
// Paired eagerly with every integer term they made 34,000 equalities here,
// where the pairs the models disagree on are enough; the verdict and the
// model must stay z3's.
TEST(CombinationDifferential, EagerEqualitiesLeaveLemmaReadsToTheModels)
{
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string body =
        "(declare-fun f (Int) Int)(declare-fun g ((Array Int Int) Int) Int)"
        "(declare-fun p2 () Bool)(declare-fun x3 () Int)(declare-fun x4 () Int)(declare-fun x5 () Int)"
        "(declare-fun a6 () (Array Int (Array Int Int)))(declare-fun a7 () (Array Int Int))\n"
        "(assert (or (distinct (store a7 (select a7 x5) (select a7 x5)) (select (store a6 x4 a7) (select a7 x4)))"
        " (= (store (store a6 x5 a7) (select a7 x4) (store (store a7 2 x3) x4 x4))"
        " (store (store (store a6 (select a7 x4) (store a7 x3 x3)) x4 (store a7 (- 3) x4)) (select a7 x3) a7))))\n"
        "(assert (= (store (store (store (store ((as const (Array Int (Array Int Int))) a7)"
        " (select (select a6 x4) (select a7 x3)) (store a7 (select a7 x5) (select a7 x3)))"
        " (+ (- 1) (g a7 5)) ((as const (Array Int Int)) x5)) (- x3 (ite (= a6 a6) 5 (- 2)))"
        " (store a7 (select ((as const (Array Int Int)) x5) x3) (select a7 x3))) (select (store a7 x5 x4) (f x5))"
        " (store a7 (select a7 x5) (select a7 x5))) a6))\n"
        "(assert (= (store (select (store a6 3 a7) (g a7 x4)) (select a7 (+ x3 x5)) x4)"
        " (select a6 (+ (- x5 x5) (ite (distinct a6 ((as const (Array Int (Array Int Int))) a7)) 5 x3)))))\n"
        "(assert (= a7 (store (store a7 (g a7 2) (select a7 x4)) 5 (select (select a6 x4) (- 2)))"
        " ((as const (Array Int Int)) x5)))\n"
        "(assert (or (not (distinct (ite (distinct (ite (distinct (select a7 5) (select a7 (- 3))) x3 x4) (select a7 x3))"
        " ((as const (Array Int (Array Int Int))) a7) a6) (store a6 x5 ((as const (Array Int Int)) x4))))"
        " (=> (or p2 (distinct a7 (store a7 x3 1))) p2)))\n";
    const std::string terms = "x3 x4 x5 p2 (f x5) (g a7 2) (g a7 4) (g a7 5) (select a7 x3) (select a7 x4) (select a7 x5)";
    const std::string path = dir + "/eager.smt2";
    std::ofstream(path) << "(set-option :produce-models true)(set-logic ALL)\n"
                        << body << "(check-sat)(get-value (" << terms << "))\n";
    const std::string z3 = answer(dir, {"timeout", "60", "z3", path});
    ASSERT_EQ(z3, "sat");
    const std::string stats = dir + "/stats.txt";
    std::string out;
    run_program({"sh", "-c",
                 "timeout 60 " + bin("smtlib-solve") + " -s -o theory.interface_eq_policy=1 " + path + " 2>" + stats},
                &out, dir);
    ASSERT_EQ(first_line(out), z3) << out;
    std::ifstream in(stats);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("extra interface equalities: (\\d+)"))) << text;
    EXPECT_GT(std::stol(m[1]), 0) << "eager generation made nothing: the test shows nothing";
    EXPECT_LT(std::stol(m[1]), 1000);
    const std::string judge = dir + "/judge.smt2";
    std::ofstream(judge) << "(set-logic ALL)\n" << body << pinned_values(out.substr(out.find('\n') + 1)) << "(check-sat)\n";
    EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat") << "the model breaks the script\n" << out;
}
