// smtlib-solve on scripts with errors (each refused by z3 as well): the
// error is reported with its line and the run exits 1; an error response
// that lets the script go on still makes the exit status 1. The same
// scripts without the fault are answered and exit 0.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "smt/dpll/dpll_test_util.h"
#include "smt/la/la_test_util.h"

namespace {

struct Outcome {
    int status;
    std::string out; // standard output and error together
};

Outcome solve(const std::string &script)
{
    const std::string path = la_test::script_file("err-", script);
    Outcome o;
    o.status = dpll_test::run_program({"sh", "-c", la_test::solver_path() + " " + path + " 2>&1"}, &o.out);
    return o;
}

} // namespace

TEST(ScriptErrors, RefusedCommandsEndTheRunWithTheirLine)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::pair<const char *, const char *> cases[] = {
        {"(declare-fun x () Int)\n(assert (+ x 1))\n(check-sat)\n", "the asserted term is not Boolean (line: 2)"},
        {"(push 1)\n(pop 5)\n(check-sat)\n", "pop 5 with 1 level(s) pushed (line: 2)"},
        {"(check-sat)\n(pop 1)\n(check-sat)\n", "pop 1 with 0 level(s) pushed (line: 2)"},
        {"(push 1)\n(declare-fun y () Int)\n(pop 1)\n(assert (= y 1))\n(check-sat)\n", "unknown symbol: y (line: 4)"},
        {"(push 1)\n(define-fun d () Int 3)\n(pop 1)\n(declare-fun x () Int)\n(assert (= x d))\n",
         "unknown symbol: d (line: 5)"},
        {"(declare-fun x () Int)\n(declare-fun x () Int)\n(check-sat)\n", "symbol `x' already declared (line: 2)"},
        {"(declare-fun x () Int)\n(push 1)\n(declare-fun x () Int)\n", "symbol `x' already declared (line: 3)"},
        // files that are no script: empty, comments only, cut short, a byte
        // of no character
        {"", "no command (line: 1)"},
        {"; nothing but\n; comments\n\n", "no command (line: 3)"},
        {"(declare-fun x () Int)\n(assert (> x", "syntax error, unexpected $end (line: 2)"},
        {"(declare-fun x () Int)\n(assert (> x\xff 0))\n", "invalid character `\\xff' (line: 2)"},
        // results wider than any sort: refused before a solver blasts them
        {"(declare-fun a () (_ BitVec 2147483647))\n(declare-fun b () (_ BitVec 2147483647))\n"
         "(assert (= (concat a b) (concat b a)))\n(check-sat)\n",
         "concat: result of width 4294967294 is too wide (line: 3)"},
        {"(declare-fun a () (_ BitVec 8))\n(assert (= ((_ zero_extend 2147483640) a) ((_ sign_extend 2147483640) a)))\n",
         "zero_extend: result of width 2147483648 is too wide (line: 2)"},
        {"(declare-fun a () (_ BitVec 8))\n(assert (= ((_ sign_extend 2147483640) a) ((_ sign_extend 2147483640) a)))\n",
         "sign_extend: result of width 2147483648 is too wide (line: 2)"},
        // a definition's body of another sort than the one written
        {"(declare-fun x () Int)\n(define-fun i () Int (= x 0))\n(assert (= i 1))\n(check-sat)\n",
         "the body of `i' is of sort Bool, not Int (line: 2)"},
        {"(declare-fun x () Int)\n(define-fun f ((y Int)) Bool (+ y 1))\n(assert (f x))\n(check-sat)\n",
         "the body of `f' is of sort Int, not Bool (line: 2)"},
        // the names of the reader's own values, for what the standard leaves
        // open (cvc5 refuses them too, as names that SMT-LIB reserves for
        // solvers; z3 takes them): declared before the reader made the
        // value, the script's symbol would be that value (the choice of
        // fp.max between -0 and +0 held true, fp.max (-0, +0) was -0 and
        // the script unsat), declared after, it became the value too
        {"(declare-fun .fp.max_zeros_8_23_np () Bool)\n(declare-fun x () (_ FloatingPoint 8 24))\n"
         "(assert (= x (_ -zero 8 24)))\n(assert .fp.max_zeros_8_23_np)\n"
         "(assert (fp.isPositive (fp.max x (_ +zero 8 24))))\n(check-sat)\n",
         "symbol `.fp.max_zeros_8_23_np' is reserved for the solver's own values (line: 1)"},
        {"(declare-fun x () (_ FloatingPoint 8 24))\n(assert (= x (_ -zero 8 24)))\n"
         "(assert (fp.isPositive (fp.min x (_ +zero 8 24))))\n(declare-fun |.fp.min_zeros_8_23_np| () Bool)\n"
         "(assert (not .fp.min_zeros_8_23_np))\n(check-sat)\n",
         "symbol `.fp.min_zeros_8_23_np' is reserved for the solver's own values (line: 4)"},
        {"(declare-fun .divide_by_zero (Real) Real)\n(assert (= (.divide_by_zero 1.0) 5.0))\n"
         "(assert (= (/ 1.0 0.0) 3.0))\n(check-sat)\n",
         "symbol `.divide_by_zero' is reserved for the solver's own values (line: 1)"},
        {"(declare-fun x () Int)\n(assert (= (mod x 0) 1))\n(declare-const .mod_by_zero (Array Int Int))\n",
         "symbol `.mod_by_zero' is reserved for the solver's own values (line: 3)"},
    };
    for (const auto &[script, message] : cases) {
        const Outcome o = solve(script);
        EXPECT_EQ(o.status, 1) << script << o.out;
        EXPECT_NE(o.out.find(message), std::string::npos) << script << o.out;
    }
}

// A path that names no readable file: a directory was read until its first
// read failed, with the stream library's words.
TEST(ScriptErrors, PathsOfNoFileAreRefused)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::string script = la_test::script_file("dir-", "(check-sat)\n");
    const std::string dir = script + ".d", missing = script + ".missing";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    for (const auto &[path, reason] : {std::pair{dir, "Is a directory"}, std::pair{missing, "No such file or directory"}}) {
        std::string out;
        EXPECT_EQ(dpll_test::run_program({"sh", "-c", la_test::solver_path() + " " + path + " 2>&1"}, &out), 1);
        EXPECT_EQ(out, "smtlib-solve: cannot open " + path + ": " + reason + "\n");
    }
    rmdir(dir.c_str());
}

TEST(ScriptErrors, ErrorResponsesMakeTheExitStatusOne)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::pair<const char *, const char *> cases[] = {
        {"(declare-fun p () Bool)\n(get-model)\n(assert p)\n(check-sat)\n", "(error \"no model available\")\nsat\n"},
        {"(declare-fun x () Int)\n(check-sat-assumptions ((+ x 1)))\n(check-sat)\n",
         "(error \"an assumption is not Boolean (line: 2)\")\nsat\n"},
        {"(set-option :produce-proofs maybe)\n(check-sat)\n",
         "(error \"option :produce-proofs takes true or false, not maybe\")\nsat\n"},
        {"(set-option :produce-unsat-cores 42)\n(check-sat)\n",
         "(error \"option :produce-unsat-cores takes true or false, not 42\")\nsat\n"},
        {"(check-sat)\n(get-info :reason-unknown)\n", "sat\n(error \"the last check did not answer unknown\")\n"},
        {"(declare-fun p () Bool)\n(assert p)\n(check-sat)\n(get-unsat-core)\n", "sat\n(error "},
    };
    for (const auto &[script, output] : cases) {
        const Outcome o = solve(script);
        EXPECT_EQ(o.status, 1) << script << o.out;
        EXPECT_EQ(o.out.substr(0, std::string(output).size()), output) << script << o.out;
    }
}

// A logic no SMT-LIB name spells is a warning; the script is answered.
TEST(ScriptErrors, UnknownLogicIsAWarning)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::string body = "(declare-fun x () Int)\n(assert (> x 0))\n(check-sat)\n";
    for (const char *logic : {"NOSUCH", "QF_", "QF_LIAX", "qf_lia"}) {
        const Outcome o = solve("(set-logic " + std::string(logic) + ")\n" + body);
        EXPECT_EQ(o.status, 0) << logic << o.out;
        EXPECT_EQ(o.out, "smtlib-solve: warning: unknown logic " + std::string(logic) + " (line: 1)\nsat\n");
    }
    for (const char *logic : {"ALL", "QF_LIA", "QF_AUFLIA", "QF_UFNIA", "AUFNIRA", "QF_ABVFP", "QF_AX", "LIA",
                              "QF_UFIDL", "UFDTLIRA", "QF_SLIA", "QF_BVFPLRA"}) {
        const Outcome o = solve("(set-logic " + std::string(logic) + ")\n" + body);
        EXPECT_EQ(o.status, 0) << logic << o.out;
        EXPECT_EQ(o.out, "sat\n") << logic;
    }
}

// What the refusals above must leave alone: shadowing by let, a name
// declared again after the pop that removed it, literals as assumptions.
TEST(ScriptErrors, CorrectScriptsExitZero)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::pair<const char *, const char *> cases[] = {
        {"(push 1)\n(declare-fun y () Int)\n(define-fun d () Int 3)\n(assert (= y d))\n(check-sat)\n(pop 1)\n"
         "(declare-fun y () Int)\n(define-fun d () Int 4)\n(assert (= y d))\n(assert (let ((y 2)) (= y 2)))\n"
         "(check-sat)\n",
         "sat\nsat\n"},
        {"(declare-fun p () Bool)\n(declare-fun q () Bool)\n(assert (or p q))\n"
         "(check-sat-assumptions ((not p) (not q)))\n(push 2)\n(pop 2)\n(check-sat)\n",
         "unsat\nsat\n"},
        // an integer body under the sort Real, and widths at the limit
        {"(declare-fun x () Real)\n(define-fun f () Real 1)\n(assert (= x f))\n(check-sat)\n", "sat\n"},
        {"(declare-fun a () (_ BitVec 8))\n(define-fun w () (_ BitVec 2147483647) ((_ zero_extend 2147483639) a))\n",
         ""},
        // the command's standard name
        {"(declare-fun p () Bool)\n(assert p)\n(check-sat-assuming ((not p)))\n(check-sat-assuming (p))\n",
         "unsat\nsat\n"},
        // names of the symbols the solver made for itself, declared later:
        // the symbol of a name declared anew with another sort (a!), the
        // name of an assumption that is no atom, kept equivalent to it (each
        // was the script's symbol, and the script unsat, as z3 finds it sat)
        {"(push 1)\n(declare-fun a () Int)\n(pop 1)\n(declare-fun a () Bool)\n(declare-fun a! () Bool)\n"
         "(assert a)\n(assert (not a!))\n(check-sat)\n",
         "sat\n"},
        {"(declare-fun p () Bool)\n(declare-fun q () Bool)\n(check-sat-assuming ((or p q)))\n"
         "(declare-fun .assumption () Bool)\n(assert (not .assumption))\n(assert (or p q))\n(check-sat)\n",
         "sat\nsat\n"},
    };
    for (const auto &[script, output] : cases) {
        const Outcome o = solve(script);
        EXPECT_EQ(o.status, 0) << script << o.out;
        EXPECT_EQ(o.out, output) << script;
    }
}
