// smtlib-solve on the forms of the SMT-LIB 2.6 standard as scripts write
// them (commands, operators, names, lexical forms): each script is answered
// as an independent solver answers it (z3, or cvc5 where z3 lacks the form),
// and the model of each sat answer, its definitions put in place of the
// script's declarations, satisfies the assertions for z3 (functions
// included).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "smt/la/la_test_util.h"

namespace {

struct Form {
    const char *name;
    const char *oracle;
    const char *logic;
    // declarations, then assertions: the model takes the place of the first
    std::string decls;
    std::string asserts;
};

// The define-fun commands of the first model in the output, one per line.
std::vector<std::string> model_definitions(const std::string &out)
{
    std::vector<std::string> defs;
    size_t at = out.find("(model\n");
    if (at == std::string::npos) return defs;
    size_t pos = at + 7;
    for (;;) {
        size_t end = out.find('\n', pos);
        if (end == std::string::npos) break;
        std::string line = out.substr(pos, end - pos);
        pos = end + 1;
        if (line == ")") break;
        defs.push_back(line);
    }
    return defs;
}

std::string first_line(const std::string &out) { return out.substr(0, out.find('\n')); }

TEST(StandardForms, AnsweredAsTheOracleAnswersWithModelsThatReadBack)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const Form forms[] = {
        {"declare-const and define-const", "z3", "QF_LIA", "(declare-const x Int)\n",
         "(define-const y Int (+ x 1))\n(assert (> y 3))\n(assert (< x 5))\n"},
        {"define-const of another sort", "z3", "QF_LIA", "(declare-const x Int)\n",
         "(define-const b Bool (> x 2))\n(assert b)\n(assert (not (> x 3)))\n"},
        {"div and mod by negative numerals", "z3", "QF_LIA", "(declare-const x Int)\n",
         "(assert (= (div x (- 3)) 2))\n(assert (= (mod x (- 3)) 1))\n(assert (= (div (- 7) (- 2)) 4))\n"
         "(assert (= (mod (- 7) (- 2)) 1))\n(assert (= (div 7 (- 2)) (- 3)))\n"},
        {"mod is never negative", "z3", "QF_LIA", "(declare-const x Int)\n", "(assert (< (mod x 5) 0))\n"},
        {"mod below the divisor's magnitude", "z3", "QF_LIA", "(declare-const x Int)\n",
         "(assert (= (mod x (- 4)) 4))\n"},
        {"n-ary div", "z3", "QF_LIA", "(declare-const x Int)\n", "(assert (= (div x 2 3) 1))\n(assert (= (mod x 6) 5))\n"},
        {"abs", "z3", "QF_LIA", "(declare-const x Int)\n(declare-const y Int)\n",
         "(assert (= (abs x) 3))\n(assert (< x 0))\n(assert (= (abs y) (+ x 1)))\n"},
        {"abs is not negative", "z3", "QF_LRA", "(declare-const r Real)\n", "(assert (< (abs r) (- (/ 1 2))))\n"},
        {"div by zero is a function of the dividend", "z3", "QF_LIA", "(declare-const x Int)\n",
         "(assert (= (div x 0) 1))\n(assert (= (div x 0) 2))\n"},
        {"div and mod by zero are open", "z3", "QF_LIA", "(declare-const x Int)\n",
         "(assert (= (div 5 0) 1))\n(assert (= (div 6 0) 2))\n(assert (= (mod 5 0) 7))\n(assert (= x (div 6 0)))\n"},
        {"real division by zero", "cvc5", "QF_LRA", "(declare-const x Real)\n(declare-const y Real)\n",
         "(assert (= x y))\n(assert (distinct (/ x 0.0) (/ y 0.0)))\n"},
        {"divisible", "cvc5", "QF_LIA", "(declare-const x Int)\n",
         "(assert ((_ divisible 7) x))\n(assert (> x 20))\n(assert (< x 30))\n"},
        {"to_int and is_int", "z3", "QF_LIRA", "(declare-const r Real)\n(declare-const x Int)\n",
         "(assert (= (to_int r) 2))\n(assert (not (is_int r)))\n(assert (= (to_real x) (* 2 r)))\n"},
        {"to_int of a negative", "z3", "QF_LIRA", "(declare-const r Real)\n",
         "(assert (= (to_int r) (- 2)))\n(assert (> r (- 1.5)))\n"},
        {"assumption of formulas", "z3", "QF_UF", "(declare-const p Bool)\n(declare-const q Bool)\n",
         "(assert (or p q))\n(check-sat-assuming ((not false) (=> p q)))\n"},
        {"failed assumption of formulas", "z3", "QF_UF", "(declare-const p Bool)\n(declare-const q Bool)\n",
         "(assert (or p q))\n(check-sat-assuming ((and (not p) (not q)) true))\n"},
        {"float sort names and signed zeros", "z3", "QF_FP", "(declare-const x Float32)\n(declare-const y Float64)\n",
         "(assert (fp.isPositive x))\n(assert (fp.isNegative (fp.neg x)))\n"
         "(assert (= y ((_ to_fp 11 53) roundTowardZero x)))\n(assert (not (fp.eq x (_ +zero 8 24))))\n"
         "(assert (fp.eq (_ -zero 8 24) (_ +zero 8 24)))\n(assert (not (= (_ -zero 8 24) (_ +zero 8 24))))\n"
         "(assert (fp.isNegative (_ -zero 11 53)))\n(assert (not (fp.isPositive (_ NaN 8 24))))\n"},
        {"Float16 and Float128", "z3", "QF_FP", "(declare-const h Float16)\n(declare-const q Float128)\n",
         "(assert (= q ((_ to_fp 15 113) RNE h)))\n(assert (fp.lt h (fp #b0 #b01111 #b0000000000)))\n"
         "(assert (fp.isNegative q))\n(assert (fp.isInfinite h))\n"},
        {"a rounding mode by a constant", "z3", "QF_FP", "(declare-const r RoundingMode)\n(declare-const x Float32)\n",
         "(assert (= x ((_ to_fp 8 24) r 0.1)))\n(assert (= x ((_ to_fp 8 24) roundTowardPositive 0.1)))\n"
         "(assert (not (= r RTP)))\n"},
        {"no other mode rounds 0.1 down", "z3", "QF_FP", "(declare-const r RoundingMode)\n",
         "(assert (= ((_ to_fp 8 24) r 0.1) ((_ to_fp 8 24) RTZ 0.1)))\n(assert (not (= r RTZ)))\n"
         "(assert (not (= r RTN)))\n"},
        {"a rounding mode by a term", "z3", "QF_FP",
         "(declare-const p Bool)\n(declare-const x Float32)\n(declare-const y Float32)\n",
         "(assert (fp.eq (fp.add (ite p RTP RTN) x y) (fp.add RTN x y)))\n(assert (= x ((_ to_fp 8 24) RNE 1.0)))\n"
         "(assert (= y ((_ to_fp 8 24) (ite p RTP RTN) (- 0.1))))\n(assert p)\n"},
        // the model once made RTZ and RTP equal, evaluating the equality of
        // the two as an atom of no value
        {"equal rounding modes in a model", "z3", "QF_FP", "(declare-const y Float16)\n(declare-const a Float16)\n",
         "(assert (= a (fp #b0 #b01111 #b1000000000)))\n"
         "(assert (= y (fp.add (ite (= RTZ RTP) RTP RTZ) a (fp #b0 #b11001 #b0000000000))))\n"},
        {"names that need bars", "z3", "QF_UFLIA",
         "(declare-fun || () Int)\n(declare-fun |x y| () Bool)\n(declare-fun |f(x)[0]#2| (Int) Int)\n"
         "(declare-fun |assert| () Int)\n(declare-fun |1st| () Int)\n",
         "(assert (and |x y| (= (|f(x)[0]#2| ||) 4) (> || 2) (= |assert| (+ || |1st|))))\n"},
        {"functions in the model", "z3", "QF_UFLIA",
         "(declare-fun f (Int) Int)\n(declare-fun g (Int Int) Int)\n(declare-fun unused (Int Int) Bool)\n"
         "(declare-fun a () Int)\n",
         "(assert (= (f 1) 5))\n(assert (= (f 2) 7))\n(assert (= (g (f 1) 3) 0))\n(assert (= (g a a) 1))\n"
         "(assert (> (f a) 10))\n"},
        {"functions of bit-vectors and arrays", "z3", "QF_AUFBV",
         "(declare-fun f ((_ BitVec 4)) (_ BitVec 4))\n(declare-fun m () (Array (_ BitVec 4) (_ BitVec 4)))\n"
         "(declare-fun h ((Array (_ BitVec 4) (_ BitVec 4))) Bool)\n",
         "(assert (= (f #x1) (select m #x2)))\n(assert (= (f (select m #x1)) #x3))\n(assert (h m))\n"
         "(assert (not (h (store m #x0 #x1))))\n(assert (distinct (f #x1) (f #x3)))\n"},
    };
    for (const Form &f : forms) {
        SCOPED_TRACE(f.name);
        if (!la_test::have_tool(f.oracle)) continue;
        const bool assuming = f.asserts.find("check-sat-assuming") != std::string::npos;
        const std::string script = "(set-logic " + std::string(f.logic) + ")\n" + f.decls + f.asserts +
                                   (assuming ? "" : "(check-sat)\n") + "(get-model)\n";
        const std::string ours = la_test::run_ours(script, false);
        const std::string theirs = la_test::oracle_output(
            f.oracle, std::string(f.oracle) == "cvc5" ? "(set-option :produce-models true)\n" + script : script);
        ASSERT_EQ(first_line(ours), first_line(theirs)) << script << ours;
        if (first_line(ours) != "sat") continue;
        std::vector<std::string> defs = model_definitions(ours);
        ASSERT_FALSE(defs.empty()) << ours;
        // the model in place of the declarations; assumptions are asserted
        std::string pinned = "(set-logic ALL)\n";
        for (const std::string &d : defs) pinned += d + "\n";
        std::string body = f.asserts;
        if (assuming) {
            const size_t at = body.find("(check-sat-assuming (");
            const std::string assumed = body.substr(at + 21, body.rfind("))") - at - 21);
            body = body.substr(0, at) + "(assert (and " + assumed + "))\n";
        }
        pinned += body + "(check-sat)\n";
        EXPECT_EQ(la_test::run_oracle(f.oracle, pinned), "sat") << pinned << ours;
        // every declaration has its definition
        size_t declared = 0;
        for (size_t at = f.decls.find("(declare-"); at != std::string::npos; at = f.decls.find("(declare-", at + 1))
            ++declared;
        EXPECT_EQ(defs.size(), declared) << ours;
    }
}

// fp.roundToIntegral of Float16 values under each mode: the value ours
// gives must be z3's (its model read back), at ties, near zero (the sign
// kept), at the edge of the integral range and at the special values; and
// the properties over all values hold for both, the mode by a variable
// taking ties away from zero too.
TEST(StandardForms, RoundToIntegralAgreesWithZ3)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0 || !la_test::have_tool("z3")) GTEST_SKIP();
    const char *values[] = {
        "(fp #b0 #b01110 #b0000000000)", "(fp #b0 #b01111 #b1000000000)", "(fp #b0 #b10000 #b0100000000)",
        "(fp #b1 #b10000 #b0100000000)", "(fp #b1 #b01101 #b0011001101)", "(fp #b0 #b11000 #b1111111111)",
        "(fp #b1 #b11000 #b1111111111)", "(fp #b1 #b00000 #b0000000001)", "(fp #b0 #b11110 #b1111111111)",
        "(_ -zero 5 11)", "(_ -oo 5 11)", "(_ NaN 5 11)", "(fp #b1 #b01110 #b1111111111)"};
    for (const char *mode : {"RNE", "RTZ", "RTP", "RTN", "RNA"}) {
        for (const char *v : values) {
            const std::string assertion =
                std::string("(assert (= y (fp.roundToIntegral ") + mode + " " + v + ")))\n";
            const std::string out =
                la_test::run_ours("(set-logic QF_FP)\n(declare-const y Float16)\n" + assertion + "(check-sat)\n(get-model)\n", false);
            ASSERT_EQ(first_line(out), "sat") << mode << " " << v << out;
            const std::vector<std::string> defs = model_definitions(out);
            ASSERT_EQ(defs.size(), 1u) << out;
            EXPECT_EQ(la_test::run_oracle("z3", "(set-logic QF_FP)\n" + defs[0] + "\n" + assertion + "(check-sat)\n"),
                      "sat")
                << mode << " " << v << out;
        }
    }
    const char *properties[] = {
        // idempotent, and integral: a second rounding under another mode
        // changes nothing
        "(declare-const x Float16)\n(assert (not (= (fp.roundToIntegral RTP (fp.roundToIntegral RNE x)) "
        "(fp.roundToIntegral RNE x))))\n",
        // a mode by a variable rounds as the constant it equals
        "(declare-const x Float16)\n(declare-const r RoundingMode)\n(assert (= r RTN))\n"
        "(assert (not (= (fp.roundToIntegral r x) (fp.roundToIntegral RTN x))))\n",
        // the fifth mode rounds 2.5 away from zero
        "(declare-const r RoundingMode)\n(assert (distinct r RNE RTZ RTP RTN))\n"
        "(assert (not (= (fp.roundToIntegral r (fp #b0 #b10000 #b0100000000)) (fp #b0 #b10000 #b1000000000))))\n",
        // rounding toward plus infinity never goes down
        "(declare-const x Float16)\n(assert (fp.lt (fp.roundToIntegral RTP x) x))\n",
        // and can go up by less than one
        "(declare-const x Float16)\n(assert (fp.lt x (fp.roundToIntegral RTP x)))\n"
        "(assert (fp.lt (fp.sub RNE (fp.roundToIntegral RTP x) x) (fp #b0 #b01110 #b0000000000)))\n",
    };
    for (const char *p : properties) {
        const std::string script = std::string("(set-logic QF_FP)\n") + p + "(check-sat)\n";
        EXPECT_EQ(first_line(la_test::run_ours(script, false)), la_test::run_oracle("z3", script)) << script;
    }
}

// Model generation does not change the time of a check: the model of a
// memory read at an address built by shared arithmetic (each step uses the
// last twice) is made at once. Folded again along every path through the
// sharing, the index of the read took 2^40 steps.
TEST(StandardForms, ModelOfSharedAddressArithmeticIsMadeAtOnce)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0 || !la_test::have_tool("z3")) GTEST_SKIP();
    std::string decls = "(declare-fun m () (Array (_ BitVec 32) (_ BitVec 8)))\n(declare-fun x () (_ BitVec 32))\n";
    std::string body, t = "x";
    for (int i = 0; i < 40; ++i) {
        body += "(define-fun t" + std::to_string(i) + " () (_ BitVec 32) (bvadd " + t + " (bvmul " + t +
                " #x00000003)))\n";
        t = "t" + std::to_string(i);
    }
    body += "(assert (= (select m " + t + ") #x01))\n(assert (= (select m x) #x02))\n";
    const std::string out = la_test::run_ours("(set-logic QF_ABV)\n(set-option :produce-models true)\n" + decls + body +
                                              "(check-sat)\n(get-model)\n",
                                              false);
    ASSERT_EQ(first_line(out), "sat") << out;
    std::string pinned = "(set-logic ALL)\n"; // z3 takes constant arrays under ALL only
    for (const std::string &d : model_definitions(out)) pinned += d + "\n";
    EXPECT_EQ(la_test::run_oracle("z3", pinned + body + "(check-sat)\n"), "sat") << out;
}

// Commands whose answers are text: each script's whole output.
TEST(StandardForms, CommandsAnswerAsTheStandardWrites)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::pair<const char *, const char *> cases[] = {
        // a doubled double quote is one, in a string and in echo's answer
        {"(echo \"say \"\"hi\"\"\")\n", "\"say \"\"hi\"\"\"\n"},
        // under a standard logic a backslash is a character of a string (it
        // escaped the quote after it in the older form)
        {"(echo \"a\\\"b\")\n", "\"a\"\"b\"\n"},
        {"(set-logic QF_UF)\n(echo \"C:\\dir\\\")\n", "\"C:\\dir\\\"\n"},
        // the assertions as written: not simplified, defined names kept
        {"(declare-const p Bool)\n(push 1)\n(assert p)\n(assert (not (and p p)))\n(get-assertions)\n(pop 1)\n"
         "(get-assertions)\n",
         "(p\n (not (and p p)))\n()\n"},
        {"(declare-const x Int)\n(define-fun big ((y Int)) Bool (> y 1000))\n(define-fun two () Int 2)\n"
         "(assert (big (* two x)))\n(assert (let ((z (+ x |two|))) (! (distinct z 7 two) :named n)))\n"
         "(assert (>= ( +   x\n  ; a comment\n two)  0))\n(get-assertions)\n",
         "((big (* two x))\n (let ((z (+ x |two|))) (! (distinct z 7 two) :named n))\n (>= (+ x two) 0))\n"},
        // reset-assertions drops the levels, the assertions and the
        // declarations: p may be declared again, with another sort
        {"(declare-const p Bool)\n(assert p)\n(push 1)\n(assert (not p))\n(check-sat)\n(reset-assertions)\n"
         "(get-info :assertion-stack-levels)\n(declare-const p Bool)\n(assert (not p))\n(check-sat)\n"
         "(get-assertions)\n",
         "unsat\n(:assertion-stack-levels 0)\nsat\n((not p))\n"},
        // get-assignment: the named Boolean terms in scope; get-option: the
        // options as set; reset: everything, the logic too, but the options
        // of the command line (models here)
        {"(set-option :produce-assignments true)\n(declare-const x Int)\n(assert (! (> x 2) :named big))\n"
         "(assert (or (! (> x 5) :named huge) (! (< x 0) :named neg)))\n(check-sat)\n(get-assignment)\n"
         "(get-option :produce-assignments)\n(get-option :produce-proofs)\n(reset)\n(set-logic QF_UF)\n"
         "(get-option :produce-assignments)\n(declare-const p Bool)\n(assert p)\n(check-sat)\n(get-assignment)\n",
         "sat\n((big true) (huge true) (neg false))\ntrue\nfalse\nfalse\nsat\n()\n"},
        // a name of a closed scope declared anew with another sort
        {"(push 1)\n(declare-fun f (Int) Int)\n(declare-const x Int)\n(assert (= (f x) 3))\n(check-sat)\n(pop 1)\n"
         "(declare-fun f (Int Int) Bool)\n(declare-const x Bool)\n(assert (and x (f 1 2) (not (f 2 1))))\n"
         "(check-sat)\n(get-value ((f 1 2) (f 2 1) x))\n",
         "sat\nsat\n(((f 1 2) true)\n ((f 2 1) false)\n (x true))\n"},
        // with global declarations neither pop nor reset-assertions takes a
        // declaration with it; the option is refused once a name is declared
        {"(set-option :global-declarations true)\n(declare-const x Int)\n(push 1)\n(declare-fun f (Int) Int)\n"
         "(assert (> (f x) 2))\n(pop 1)\n(assert (< (f x) 0))\n(check-sat)\n(reset-assertions)\n"
         "(assert (= (f x) x 4))\n(check-sat)\n(get-value ((f 4) x))\n",
         "sat\nsat\n(((f 4) 4)\n (x 4))\n"},
        {"(declare-const p Bool)\n(set-option :global-declarations true)\n(push 1)\n(declare-const q Bool)\n(pop 1)\n"
         "(declare-const q Int)\n(assert (> q 2))\n(check-sat)\n",
         "(error \"option :global-declarations must be set before any declaration, definition or push\")\nsat\n"},
        // get-value knows no name of a closed scope
        {"(declare-const y Int)\n(push 1)\n(declare-const x Int)\n(pop 1)\n(assert (> y 0))\n(check-sat)\n"
         "(get-value (x))\n(get-value (y))\n",
         "sat\n(error \"unknown symbol: x\")\n((y 1))\n"},
        // a function's definition in the model answers as get-value does at
        // the arguments no assertion applies it to
        {"(declare-fun f (Int) Int)\n(declare-fun g (Int Int) Bool)\n(declare-const x Int)\n(assert (= x 3))\n"
         "(assert (= (f x) 5))\n(assert (g x 1))\n(check-sat)\n(get-model)\n(get-value ((f 1) (g 0 0)))\n",
         "sat\n(model\n  (define-fun f ((x!0 Int)) Int (ite (= x!0 3) 5 0))\n"
         "  (define-fun g ((x!0 Int) (x!1 Int)) Bool true)\n  (define-fun x () Int 3)\n)\n"
         "(((f 1) 0)\n ((g 0 0) true))\n"},
        // with :print-success every command that answers nothing else
        // answers success (as z3 does)
        {"(set-option :print-success true)\n(set-logic QF_LIA)\n(declare-const x Int)\n(assert (> x 1))\n"
         "(push 1)\n(check-sat)\n(echo \"hi\")\n(pop 1)\n(set-option :print-success false)\n(assert (< x 5))\n"
         "(check-sat)\n",
         "success\nsuccess\nsuccess\nsuccess\nsuccess\nsat\n\"hi\"\nsuccess\nsat\n"},
        {"(get-info :error-behavior)\n(get-info :no-such-flag)\n",
         "(:error-behavior immediate-exit)\nunsupported\n"},
        // the failed assumptions are the terms as given
        {"(declare-const p Bool)\n(declare-const q Bool)\n(set-option :produce-unsat-assumptions true)\n"
         "(assert (or p q))\n(check-sat-assuming ((and (not p) (not q))))\n(get-unsat-assumptions)\n",
         "unsat\n((and (not p) (not q)))\n"},
        // a plain check after a check under assumptions fails none of them
        {"(declare-const p Bool)\n(declare-const x Int)\n(set-option :produce-unsat-assumptions true)\n"
         "(assert (=> p (> x 0)))\n(check-sat-assuming (p (< x 0)))\n(get-unsat-assumptions)\n(assert (< x 0))\n"
         "(assert (> x 0))\n(check-sat)\n(get-unsat-assumptions)\n",
         "unsat\n((< x 0) p)\nunsat\n()\n"},
    };
    for (const auto &[script, output] : cases) {
        EXPECT_EQ(la_test::run_ours(script, false), output) << script;
    }
}

// Forms the theories cannot represent are refused by name, never read as
// something else.
// get-assertions read back: the script's declarations and definitions with
// the answered assertions in place of its own are answered as the script
// is, by z3 and by smtlib-solve.
TEST(StandardForms, AssertionsReadBackAsTheScript)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::string head = "(set-logic QF_UFLIA)\n(declare-fun f (Int) Int)\n(declare-const x Int)\n(declare-const y Int)\n"
                             "(define-fun inc ((a Int)) Int (+ a 1))\n(define-fun ok ((a Int) (b Int)) Bool (< (inc a) b))\n"
                             "(define-fun lim () Int 40)\n";
    const std::string bodies[] = {
        "(assert (ok x y))\n(assert (ok y (f x)))\n(assert (distinct x y (f y) lim))\n(assert (> (f x) lim))\n",
        "(assert (ok x y))\n(assert (ok y x))\n",
        "(assert (let ((s (inc (inc x)))) (and (= (f s) lim) (ok s y) (not (= (f y) (inc lim))))))\n"
        "(assert (! (< y (* 2 lim)) :named small))\n",
        "(assert (=> (ok x lim) (= (f x) (f (inc x)))))\n(assert (not (= (f lim) (f (+ lim 1)))))\n(assert (= x lim))\n",
    };
    for (const std::string &body : bodies) {
        SCOPED_TRACE(body);
        const std::string script = head + body + "(check-sat)\n";
        const std::string expected = la_test::run_oracle("z3", script);
        ASSERT_TRUE(expected == "sat" || expected == "unsat") << expected;
        const std::string out = la_test::run_ours(head + body + "(get-assertions)\n", false);
        ASSERT_TRUE(out.size() > 2 && out.front() == '(') << out;
        // one assertion per line, the first after the opening parenthesis
        std::string asserts;
        size_t pos = 1;
        const std::string listed = out.substr(0, out.rfind(')'));
        while (pos < listed.size()) {
            size_t end = listed.find('\n', pos);
            if (end == std::string::npos) end = listed.size();
            std::string line = listed.substr(pos, end - pos);
            if (line[0] == ' ') line = line.substr(1);
            asserts += "(assert " + line + ")\n";
            pos = end + 1;
        }
        EXPECT_EQ(asserts, body);
        const std::string again = head + asserts + "(check-sat)\n";
        EXPECT_EQ(la_test::run_oracle("z3", again), expected) << again;
        EXPECT_EQ(la_test::run_ours(again, false), expected + "\n") << again;
    }
}

TEST(StandardForms, UnrepresentedFormsAreRefusedByName)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const std::pair<const char *, const char *> cases[] = {
        {"(set-logic QF_LIA)\n(declare-const x Int)\n(assert (= (div 6 x) 2))\n",
         "div by a term that is no numeral is unsupported (line: 3)"},
        {"(declare-const x Int)\n(assert x)\n", "the asserted term is not Boolean (line: 2)"},
        // under a standard logic a definition's body has its declared sort
        // (the solver's own scripts leave it unchecked)
        {"(set-logic QF_LIA)\n(define-fun f ((x Int)) Bool (+ x 1))\n",
         "the body of `f' is of sort Int, not Bool (line: 2)"},
        {"(set-logic QF_LIA)\n(define-const c Int true)\n", "the body of `c' is of sort Bool, not Int (line: 2)"},
    };
    for (const auto &[script, message] : cases) {
        const std::string out = la_test::run_ours(script, false);
        EXPECT_NE(out.find(message), std::string::npos) << script << out;
        EXPECT_EQ(out.find("sat"), std::string::npos) << script << out;
    }
}

} // namespace
