// The judge of the differential campaign (bench/smtlib/fuzz_smt.py check)
// on scripts answered by a stand-in for smtlib-solve whose answers, model and
// get-value answers each case fixes: the judge must refuse a model whose
// functions or arrays take different values at equal arguments, accept a
// sound one, and settle with boolector the bit-vector checks where z3 and
// cvc5 disagree or cvc5 refuses the script, so that a z3 fault over
// constant arrays is no wrong answer of ours and a wrong answer of ours
// still is one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "smt/theory/theory_test_util.h"

namespace {

using dpll_test::run_program;

struct JudgeCase {
    std::string name;
    std::string script;
    // the stand-in's answer to every check, its model (define-funs) and its
    // get-value answers as "term value" pairs
    std::string answer;
    std::string model;
    std::vector<std::pair<std::string, std::string>> values;
};

// A stand-in solver: it answers every check with the case's answer, every
// get-model with its model and every get-value with the case's value of each
// term asked, and fails on a term the case has no value for.
std::string stand_in(const std::string &dir, const JudgeCase &c)
{
    std::string table = "{";
    for (const auto &[term, value] : c.values) table += "'" + term + "': '" + value + "', ";
    table += "}";
    const std::string path = dir + "/" + c.name + "-solver.py";
    std::ofstream(path) << "#!/usr/bin/env python3\n"
                           "import sys\n"
                           "sys.path.insert(0, '"
                        << theory_test::source("bench/smtlib")
                        << "')\n"
                           "from fuzz_smt import parse_all, show\n"
                           "values = "
                        << table
                        << "\n"
                           "for c in parse_all(open(sys.argv[-1]).read()):\n"
                           "    if c[0] in ('check-sat', 'check-sat-assumptions'):\n"
                           "        print('"
                        << c.answer
                        << "')\n"
                           "    elif c[0] == 'get-model':\n"
                           "        print('(model "
                        << c.model
                        << ")')\n"
                           "    elif c[0] == 'get-value':\n"
                           "        print('(%s)' % ' '.join('(%s %s)' % (show(t), values[show(t)]) for t in c[1]))\n";
    chmod(path.c_str(), 0755);
    return path;
}

std::string judged(const std::string &dir, const JudgeCase &c, const std::string &timeout = "30")
{
    const std::string script = dir + "/" + c.name + ".smt2";
    std::ofstream(script) << c.script;
    std::string out;
    run_program({"python3", theory_test::source("bench/smtlib/fuzz_smt.py"), "check", script, "--timeout", timeout,
                 "--solver", stand_in(dir, c)},
                &out);
    return out;
}

const char *const kCongruence = "(set-logic QF_UFLIA)\n"
                                "(declare-fun f (Int) Int)\n"
                                "(declare-fun x () Int)\n"
                                "(declare-fun y () Int)\n"
                                "(assert (or (= (f x) 3) (= (f y) 4)))\n"
                                "(check-sat)\n"
                                "(get-model)\n";

const char *const kReads = "(set-logic QF_ALIA)\n"
                           "(declare-fun a () (Array Int Int))\n"
                           "(declare-fun x () Int)\n"
                           "(declare-fun y () Int)\n"
                           "(assert (or (= (select a x) 3) (= (select a y) 4)))\n"
                           "(check-sat)\n"
                           "(get-model)\n";

// applications at a defined constant, and one in the body of a definition
const char *const kDefined = "(set-logic QF_UFLIA)\n"
                             "(declare-fun f (Int) Int)\n"
                             "(declare-fun x () Int)\n"
                             "(declare-fun y () Int)\n"
                             "(define-fun d () Int (+ x 1))\n"
                             "(define-fun p () Bool (= (f x) 2))\n"
                             "(assert (or (= (f d) 3) (= (f y) 4)))\n"
                             "(assert (or p (= x 7)))\n"
                             "(check-sat)\n"
                             "(get-model)\n";

} // namespace

// The constants of each bad model alone fit the assertions (f and a are
// free there): only the values get-value gives the applications and reads
// (also at defined constants, and those in the bodies of definitions) show
// the fault.
TEST(FuzzJudge, ModelsArePinnedAtTheirApplications)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const auto tmp = theory_test::temp_dir();
    const std::string xy00 = "(define-fun x () Int 0) (define-fun y () Int 0)";
    const std::string xy01 = "(define-fun x () Int 0) (define-fun y () Int 1)";
    const std::string xy05 = "(define-fun x () Int 0) (define-fun y () Int 5)";
    const std::string a3 = " (define-fun a () (Array Int Int) ((as const (Array Int Int)) 3))";
    const std::vector<std::pair<JudgeCase, bool>> cases = {
        {{"uf-congruence-broken", kCongruence, "sat", xy00, {{"(f x)", "3"}, {"(f y)", "4"}}}, false},
        {{"uf-false-value", kCongruence, "sat", xy01, {{"(f x)", "2"}, {"(f y)", "5"}}}, false},
        {{"uf-distinct-arguments", kCongruence, "sat", xy01, {{"(f x)", "3"}, {"(f y)", "4"}}}, true},
        {{"uf-equal-arguments", kCongruence, "sat", xy00, {{"(f x)", "3"}, {"(f y)", "3"}}}, true},
        {{"reads-differ", kReads, "sat", xy00 + a3, {{"(select a x)", "3"}, {"(select a y)", "4"}}}, false},
        {{"reads-agree", kReads, "sat", xy00 + a3, {{"(select a x)", "3"}, {"(select a y)", "3"}}}, true},
        {{"defined-argument", kDefined, "sat", xy01, {{"(f d)", "3"}, {"(f y)", "4"}, {"(f x)", "2"}}}, false},
        {{"defined-body", kDefined, "sat", xy05, {{"(f d)", "3"}, {"(f y)", "4"}, {"(f x)", "1"}}}, false},
        {{"defined-sound", kDefined, "sat", xy05, {{"(f d)", "3"}, {"(f y)", "4"}, {"(f x)", "2"}}}, true},
    };
    for (const auto &[c, sound] : cases) {
        const std::string out = judged(tmp.path(), c);
        if (sound)
            EXPECT_EQ(out, "no failure []\n") << c.name;
        else
            EXPECT_EQ(out.rfind("bad-model check 0 ", 0), 0u) << c.name << "\n" << out;
    }
}

// z3 4.8 answers sat on equalities between store chains over different
// constant bit-vector arrays that differ at an index (here 1): where cvc5
// agrees with the right unsat, or refuses the script (a constant array of a
// variable), boolector settles the check; and it confirms a wrong unsat.
TEST(FuzzJudge, BoolectorSettlesBitVectorChecks)
{
    for (const char *tool : {"/usr/bin/z3", "/usr/bin/cvc5", "/usr/bin/boolector"})
        if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " not installed";
    const auto tmp = theory_test::temp_dir();
    const std::string k8 = "(as const (Array (_ BitVec 8) (_ BitVec 8)))";
    const std::string store_chains = "(set-logic QF_ABV)\n"
                                     "(assert (= (store (store (store (" + k8 + " #x00) #x00 #xe2) #x0f #x83) #x00 #x00)"
                                     " (store (store (" + k8 + " #x83) #x83 #x00) #x00 #x00)))\n"
                                     "(check-sat)\n";
    // the same over a variable base, which cvc5 refuses, and a script of the
    // campaign (fuzz_smt.py gen KA 86094): both unsat
    const std::string variable_base = "(set-logic QF_ABV)\n"
                                      "(declare-fun v () (_ BitVec 8))\n"
                                      "(assert (= v #x00))\n"
                                      "(assert (= (store (store (store (" + k8 + " v) #x00 #xe2) #x0f #x83) #x00 #x00)"
                                      " (store (store (" + k8 + " #x83) #x83 #x00) #x00 #x00)))\n"
                                      "(check-sat)\n";
    // a constant array of a variable read at an index: sat
    const std::string variable_read = "(set-logic QF_ABV)\n"
                                      "(declare-fun v () (_ BitVec 8))\n"
                                      "(assert (= (select (" + k8 + " v) #x01) #x02))\n"
                                      "(check-sat)\n";
    std::string z3;
    std::ofstream(tmp.path() + "/z3.smt2") << "(set-logic ALL)\n" << store_chains.substr(store_chains.find('\n') + 1);
    run_program({"/usr/bin/z3", "-T:20", tmp.path() + "/z3.smt2"}, &z3);
    const bool z3_fault = theory_test::first_line(z3) == "sat";
    struct Row {
        JudgeCase c;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {{"cvc5-unsat", store_chains, "unsat", "", {}},
         z3_fault ? "z3-fault check 0 [] ours, cvc5 and boolector unsat, z3 sat\n" : "no failure []\n"},
        {{"cvc5-refuses", variable_base, "unsat", "", {}},
         z3_fault ? "z3-fault check 0 [] ours and boolector unsat, z3 sat, cvc5 refused\n" : "no failure []\n"},
        {{"wrong-unsat", variable_read, "unsat", "", {}},
         "wrong check 0 [] ours unsat, z3 and boolector sat, cvc5 refused\n"},
    };
    for (const Row &r : rows) EXPECT_EQ(judged(tmp.path(), r.c), r.expected) << r.c.name;
}

// The campaign script behind the constant-array fault: two checks, both
// unsat (boolector and z3 over spelt-out constant arrays agree).
TEST(FuzzJudge, GeneratedConstantArrayScriptIsNoWrongAnswer)
{
    for (const char *tool : {"/usr/bin/z3", "/usr/bin/cvc5", "/usr/bin/boolector"})
        if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " not installed";
    const auto tmp = theory_test::temp_dir();
    std::string script;
    run_program({"python3", theory_test::source("bench/smtlib/fuzz_smt.py"), "gen", "KA", "86094"}, &script);
    std::string out;
    const std::string path = tmp.path() + "/ka.smt2";
    std::ofstream(path) << script;
    run_program({"python3", theory_test::source("bench/smtlib/fuzz_smt.py"), "check", path, "--timeout", "30",
                 "--solver", theory_test::bin("smtlib-solve")},
                &out);
    EXPECT_EQ(out.find("wrong"), std::string::npos) << out;
    EXPECT_TRUE(out == "no failure []\n" || out.find("z3-fault check 0 [] ours and boolector unsat") == 0) << out;
}

// z3's time limit bounds its whole run: past it z3 prints "timeout" and
// answers no later check. Those checks are unjudged, not a count of answers
// that differs from ours. The second check (unsat by cvc5) takes z3 minutes.
TEST(FuzzJudge, OracleTimeLimitLeavesLaterChecksUnjudged)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const auto tmp = theory_test::temp_dir();
    const JudgeCase c{"nia-z3-time-limit",
                      "(set-logic QF_NIA)\n"
                      "(declare-fun p0 () Bool)\n"
                      "(declare-fun x1 () Int)\n"
                      "(declare-fun x2 () Int)\n"
                      "(declare-fun w4 () Int)\n"
                      "(assert (! (or (not (= (>= x2 (* x2 x1)) (distinct (- 5 x2) (ite (< (+ x1 x2) (* 0 x1)) x2 x1))))"
                      " p0) :named n3))\n"
                      "(check-sat-assuming (p0))\n"
                      "(assert (>= (let ((w4 3) (l5 (+ (+ 1 x1) x1))) (+ (- (- 2) x2) (ite (distinct (* w4 l5) (let ((w4 w4)"
                      " (l6 w4)) w4)) w4 x1))) (+ (* 1 (let ((x1 w4) (l7 x2)) 3)) (* (- 3) (* 2 (- 2))))))\n"
                      "(assert (and (<= (let ((x2 w4) (w4 x2)) x2) (- (* w4 w4) (* x2 w4))) (= (* (+ x2 4) (+ x2 w4)) x2)))\n"
                      "(check-sat)\n"
                      "(check-sat-assuming (p0))\n",
                      "unknown",
                      "",
                      {}};
    const std::string out = judged(tmp.path(), c, "2");
    // the stand-in's unknowns are reported one by one
    EXPECT_EQ(out.find("count"), std::string::npos) << out;
    EXPECT_NE(out.find("unknown check 2 "), std::string::npos) << out;
}

// A campaign over the grid runs the variants of a logic (+let, +def) in the
// settings of the logic: the bit-vector settings on BV+def and ABV+let (not
// the array settings alone, which leave a bit-vector script in its
// defaults), the arithmetic ones on NIA.
TEST(FuzzJudge, GridVariantsTakeTheSettingsOfTheirLogic)
{
    if (access("/usr/bin/z3", X_OK) != 0) GTEST_SKIP() << "z3 not installed";
    const auto tmp = theory_test::temp_dir();
    const std::string out = tmp.path() + "/campaign";
    run_program({"python3", theory_test::source("bench/smtlib/fuzz_smt.py"), "run", "--logic", "BV+def", "ABV+let",
                 "NIA", "--first", "3", "--count", "3", "--settings", "2", "--grid", "--timeout", "20", "--out", out,
                 "--solver", theory_test::bin("smtlib-solve")});
    std::ifstream runs(out + "/runs.jsonl");
    std::string line;
    int n = 0;
    while (std::getline(runs, line)) {
        ++n;
        const bool nia = line.find("\"logic\": \"NIA\"") != std::string::npos;
        const bool abv = line.find("\"logic\": \"ABV+let\"") != std::string::npos;
        EXPECT_EQ(line.find("theory.bv.") == std::string::npos, nia) << line;
        if (!abv) {
            EXPECT_EQ(line.find("theory.arr."), std::string::npos) << line;
        }
    }
    EXPECT_EQ(n, 6);
}

// A check z3 gives no verdict on (in this incremental script it spends its
// time limit on the second check, which alone it answers at once) is judged
// by cvc5 where ours is unsat: cvc5's sat there is a wrong answer of ours.
// A generated script (fuzz_smt.py gen NIA 760257), answered unsat throughout.
TEST(FuzzJudge, UnsatWhereZ3GivesNoVerdictMeetsCvc5)
{
    for (const char *tool : {"/usr/bin/z3", "/usr/bin/cvc5"})
        if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " not installed";
    const auto tmp = theory_test::temp_dir();
    const JudgeCase c{"nia-z3-unknown", R"((set-logic QF_NIA)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(declare-fun x4 () Int)
(declare-fun x5 () Int)
(declare-fun x6 () Int)
(assert (<= (* x4 x5) (* x6 x4)))
(assert (and p1 (let ((l7 (= (<= (- x6 x2) (+ (- 2) x3)) (<= (+ x6 x5) (ite (<= (* (- 2) x2) (ite (< (* (- 1) x6) (let ((x2 x3)) 1)) x2 x2)) x5 x2))))) (or (<= x5 (* x5 x4)) (distinct (let ((x2 x5)) x4) (+ 1 x5))))))
(assert (=> (= (< (* x6 x2) 0) (<= x6 (+ x5 x4))) (let ((x5 (ite (< x3 (ite (>= (* 3 x2) x5) x2 x5)) x3 x2)) (l8 (* 2 x5)) (x6 (+ x6 x5))) (not (<= (+ x2 x2) (+ x3 x3))))))
(push 1)
(assert (and (= (* (* x2 x3) (* x5 x3)) (ite (or (distinct (ite (= (* (- 3) x5) (* (- 3) x3)) x4 x5) (let ((l9 x4)) l9)) (= (+ x5 x5) x2)) (* 2 x5) x5)) (= (< (- x4 x4) (- 1)) (= (* x2 x5) x6))))
(assert (let ((l10 (>= 5 (+ 4 (* x2 x2)))) (l11 (or (= (<= (* x6 x5) x5) (<= (let ((x5 x3) (l12 x5) (x2 x6)) x2) (+ x3 x3))) p0))) (not (<= (ite (= (- x3 x6) (* x2 x2)) x3 x3) (- (- 2) x3)))))
(check-sat-assuming (p0))
(get-model)
(pop 1)
(assert (distinct (* (* (+ (- 3) x6) x3) (let ((x2 x6)) (* x2 3))) x5))
(push 1)
(assert (=> (and (xor (= 4 (* 1 x4)) p1) (<= (+ 1 x6) (* 3 (- 3)))) (<= (- (let ((x6 x6) (x4 x3)) x4) (* x3 x3)) (- 3))))
(assert (and (and (ite (<= 2 x6) (<= (* x3 2) (let ((x2 x2) (l13 x2)) x4)) (>= (+ x5 x3) (* x2 1))) (let ((l14 (< x4 (- x6 x5))) (p1 (<= (let ((x2 3)) x2) (+ x2 4))) (l15 (< (ite p0 x5 x4) x5))) (<= (ite (<= x5 x4) x3 x2) (+ x6 x5)))) (distinct (ite (= (< (ite p0 x6 x3) (* x6 x3)) (<= (* 2 0) 3)) x3 (+ x3 x2)) (* (* x2 (- 2)) (* 3 x2)))))
(assert (= (* (ite (ite (>= (+ x3 x3) (+ x4 (- 1))) (< (ite (< 2 (+ 4 2)) x5 (- 3)) (+ x4 (- 2))) (>= (let ((x2 x6) (l16 x4)) l16) (+ x6 x3))) (* 0 (- 3)) (ite (< (* (- 2) x2) (+ 0 x3)) x2 x4)) (+ (let ((x6 x3) (x3 x6) (x4 x3)) (- 2)) x2)) (* x4 (ite (and (= (ite (<= x5 (ite (distinct (let ((x6 x6) (x5 x2)) 5) (* (- 1) x5)) x2 0)) x6 x5) (* x3 x2)) p1) x3 (ite p0 (- 1) x5)))))
(push 1)
(check-sat)
(get-model)
)",
                      "unsat", "", {}};
    const std::string out = judged(tmp.path(), c, "2");
    // (z3 answers the first check in a fraction of a second, cvc5 both)
    EXPECT_EQ(out.rfind("wrong check 0 [] ours unsat, z3 ", 0), 0u) << out;
    EXPECT_NE(out.find("\nwrong check 1 [] ours unsat, z3 unknown, cvc5 sat\n"), std::string::npos) << out;
}
