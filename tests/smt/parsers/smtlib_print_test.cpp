// The smtlib-print driver, and the status of its output compared with z3's
// answer on the original script (z3 is an outside oracle only).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "round_trip_corpus.h"
#include "run_limits.h"

namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string read_all(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        s.append(buf, static_cast<size_t>(n));
    }
    return s;
}

// Runs a program with an argument vector; its outputs go to temporary files.
RunResult run(const std::vector<std::string> &argv)
{
    RunResult r;
    char out_name[] = "/tmp/smtlib_print_outXXXXXX";
    char err_name[] = "/tmp/smtlib_print_errXXXXXX";
    int out_fd = mkstemp(out_name);
    int err_fd = mkstemp(err_name);
    if (out_fd < 0 || err_fd < 0) {
        return r;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        std::vector<char *> args;
        for (const std::string &a : argv) {
            args.push_back(const_cast<char *>(a.c_str()));
        }
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    lseek(out_fd, 0, SEEK_SET);
    lseek(err_fd, 0, SEEK_SET);
    r.out = read_all(out_fd);
    r.err = read_all(err_fd);
    close(out_fd);
    close(err_fd);
    unlink(out_name);
    unlink(err_name);
    return r;
}

std::string driver()
{
    const char *dir = std::getenv("KORLIX_BIN_DIR");
    if (dir) {
        return std::string(dir) + "/smtlib-print";
    }
    // Beside the test executables: build/tests and build/bin.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("build/tests/x");
    return path.substr(0, path.rfind('/')) + "/../bin/smtlib-print";
}

struct TempFile {
    std::string path;
    TempFile(const std::string &suffix, const std::string &text)
    {
        char name[] = "/tmp/smtlib_printXXXXXX";
        int fd = mkstemp(name);
        close(fd);
        unlink(name);
        path = std::string(name) + suffix;
        std::ofstream(path) << text;
    }
    ~TempFile() { unlink(path.c_str()); }
};

bool z3_available() { return run({"z3", "-version"}).status == 0; }
bool cvc5_available() { return run({"cvc5", "--version"}).status == 0; }

// The first answer line of z3 on a file.
std::string z3_status(const std::string &path)
{
    RunResult r = run({"z3", "-smt2", "-T:20", path});
    std::string first = r.out.substr(0, r.out.find('\n'));
    return first == "sat" || first == "unsat" ? first : "error: " + r.out;
}

// The first answer line of cvc5 on a script. The printer names shared
// subterms .def_N, a prefix SMT-LIB reserves for solvers, which cvc5
// refuses: it reads them renamed.
std::string cvc5_status(const std::string &text)
{
    std::string renamed = text;
    for (size_t p = renamed.find(".def_"); p != std::string::npos; p = renamed.find(".def_", p)) renamed[p] = '_';
    TempFile file(".smt2", renamed);
    RunResult r = run({"cvc5", "--lang=smt2", "--incremental", "--tlimit=20000", file.path});
    std::string first = r.out.substr(0, r.out.find('\n'));
    return first == "sat" || first == "unsat" ? first : "error: " + r.out + r.err;
}

TEST(SmtlibPrint, PrintsScriptsBackAndReportsErrors)
{
    TempFile script(".smt2", "(set-logic QF_LIA)\n(set-info :status sat)\n(declare-fun x () Int)\n"
                             "(define-fun inc ((a Int)) Int (+ a 1))\n(assert (> (inc x) 0))\n"
                             "(push 1)\n(assert (< x 0))\n(check-sat)\n(pop 1)\n(check-sat)\n(exit)\n");
    RunResult r = run({driver(), script.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "(set-logic QF_LIA)\n(set-info :status sat)\n(declare-fun x () Int)\n"
                     "(assert (let ((.def_12 (+ x 1)))\n(let ((.def_14 (<= .def_12 0)))\n(let ((.def_15 (not .def_14)))\n"
                     ".def_15))))\n(push 1)\n(assert (let ((.def_16 (<= 0 x)))\n(let ((.def_17 (not .def_16)))\n"
                     ".def_17)))\n(check-sat)\n(pop 1)\n(check-sat)\n(exit)\n");

    TempFile bad(".smt2", "(declare-fun x () Int)\n\n(assert (> x y))\n");
    r = run({driver(), bad.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "smtlib-print: " + bad.path + ": unknown symbol: y (line: 3)\n");

    // Characters no token can hold: an error with the line, nothing echoed.
    TempFile stray(".smt2", "(declare-fun p () Bool)\n(assert [p])\n");
    r = run({driver(), stray.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "(declare-fun p () Bool)\n");
    EXPECT_EQ(r.err, "smtlib-print: " + stray.path + ": invalid character `[' (line: 2)\n");

    TempFile v1(".smt", "(benchmark b :logic QF_LIA :status unsat :extrafuns ((x Int))\n"
                        ":formula (and (< x 1) (> x 2)))\n");
    r = run({driver(), v1.path});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 58), "(set-logic QF_LIA)\n(set-info :status unsat)\n(set-info :sou");
    EXPECT_NE(r.out.find("(declare-fun x () Int)\n"), std::string::npos);
    EXPECT_NE(r.out.find("(check-sat)\n(exit)\n"), std::string::npos);

    TempFile v1bad(".smt", "(benchmark b\n:status maybe)");
    r = run({driver(), v1bad.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "smtlib-print: " + v1bad.path + ": unrecognized status: maybe (line: 2)\n");
}

// z3 gives the printed script the status it gives the original, and so does
// cvc5 where it reads the original.
TEST(SmtlibPrint, PrintedScriptsKeepTheirStatusUnderZ3)
{
    if (!z3_available()) {
        GTEST_SKIP() << "z3 is not installed";
    }
    const bool cvc5 = cvc5_available();
    int compared = 0;
    std::vector<drev::test::CorpusScript> scripts(std::begin(drev::test::round_trip_corpus),
                                                  std::end(drev::test::round_trip_corpus));
    // Uninterpreted sorts are printed under new names.
    scripts.push_back({"sorts", false,
                       "(declare-sort S 0)(define-sort A (X) (Array S X))(declare-fun a () (A Int))"
                       "(declare-fun b () (A Int))(declare-fun s () S)(declare-fun t () S)(declare-fun g (S) S)\n"
                       "(assert (= (select a s) (select b (g t))))(assert (distinct s t (g s)))\n"
                       "(assert (= a (store b s 1)))(assert (= (select a (g t)) 2))(check-sat)\n"});
    scripts.push_back({"unsat-push-pop", false,
                       "(declare-fun x () Int)(assert (> x 0))(push 1)(assert (< x 0))(check-sat)(pop 1)\n"});
    // The reader gives the integer numerals of a logic without integers the
    // sort Int: an Int term there is written as a real one, neither under
    // to_real nor defined with the sort Int, which the logic lacks.
    scripts.push_back({"real-logic-int-ite", false,
                       "(set-logic QF_LRA)(declare-fun x () Real)(declare-fun c () Bool)\n"
                       "(assert (= x (ite c 0 1)))(assert (< (* 2 x) (+ (ite c 1 2) (ite c 0 1))))(check-sat)\n"});
    scripts.push_back({"real-uf-logic-int-ite", false,
                       "(set-logic QF_UFLRA)(declare-fun f (Real) Real)(declare-fun c () Bool)\n"
                       "(assert (= (f (ite c 0 1)) (ite c 2 3)))(assert (< (f 0) 2))(assert c)(check-sat)\n"});
    // A difference logic takes a difference only as (- a b), not as the
    // sum a + (-1) * b the reader makes of it nor with that product named.
    scripts.push_back({"integer-differences", false,
                       "(set-logic QF_IDL)(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)\n"
                       "(assert (>= (- x y) 2))(assert (or (= (- y z) (- 1)) (<= (- z x) (- 3))))\n"
                       "(assert (distinct (- x z) 2))(assert (< (- z y) 0))(check-sat)\n"});
    scripts.push_back({"real-differences", false,
                       "(set-logic QF_RDL)(declare-fun x () Real)(declare-fun y () Real)(declare-fun z () Real)\n"
                       "(assert (>= (- x y) 2.5))(assert (>= (- y z) 1))(assert (< (- x z) 3.5))(check-sat)\n"});
    // The reader's own values for what the standard leaves open (the choice
    // of fp.min and fp.max between two zeros, the value at a divisor of
    // zero) are printed as declared symbols under names that do not begin
    // with a point (cvc5 refuses those) and that no symbol of the script has,
    // whether the script declares it before or after the value is made.
    scripts.push_back({"open-values", false,
                       "(declare-fun fp.max_zeros_8_23_pn () Int)(declare-fun divide_by_zero () Bool)\n"
                       "(declare-fun f () (_ FloatingPoint 8 24))(declare-fun g () (_ FloatingPoint 8 24))\n"
                       "(declare-fun x () Real)(declare-fun i () Int)\n"
                       "(assert (= fp.max_zeros_8_23_pn 3))(assert (not divide_by_zero))\n"
                       "(assert (fp.isZero (fp.max f g)))(assert (fp.isZero (fp.min g f)))\n"
                       "(assert (= (/ x 0.0) 3.0))(assert (= x 1.0))\n"
                       "(declare-fun fp.min_zeros_8_23_np () Bool)(declare-fun mod_by_zero () Int)\n"
                       "(assert (= (mod i 0) 2))(assert (= (div i 0) mod_by_zero))(assert fp.min_zeros_8_23_np)\n"
                       "(check-sat)\n"});
    scripts.push_back({"open-values-unsat", false,
                       "(declare-fun x () Real)(declare-fun y () Real)(declare-fun i () Int)\n"
                       "(assert (= (/ x 0.0) 3.0))(assert (= x y))(assert (not (= (/ y 0.0) 3.0)))\n"
                       "(assert (= (mod i 0) 2))(check-sat)\n"});
    // global declarations: x outlives the level that declared it, and the
    // printed script must say so (z3 refused x after the pop)
    scripts.push_back({"global-declarations", false,
                       "(set-option :global-declarations true)(push 1)(declare-fun x () Int)(pop 1)\n"
                       "(assert (> x 0))(assert (< x 2))(check-sat)\n"});
    for (const auto &script : scripts) {
        TempFile original(".smt2", script.text);
        std::string expected = z3_status(original.path);
        if (expected.rfind("error", 0) == 0) {
            continue; // an operator this z3 does not know
        }
        RunResult printed = run({driver(), original.path});
        ASSERT_EQ(printed.status, 0) << script.name << ": " << printed.err;
        TempFile copy(".smt2", printed.out);
        EXPECT_EQ(z3_status(copy.path), expected) << script.name << "\n" << printed.out;
        EXPECT_EQ(printed.out.find("(declare-fun ."), std::string::npos) << script.name << "\n" << printed.out;
        if (cvc5 && cvc5_status(script.text) == expected) {
            EXPECT_EQ(cvc5_status(printed.out), expected) << script.name << "\n" << printed.out;
        }
        ++compared;
    }
    EXPECT_GE(compared, 11);
}

// distinct is kept as one term and printed as written, over every sort the
// reader takes, with a repeated operand and nested in other operators; z3
// gives the printed script the status of the original (the expansion into
// the disequalities of every pair printed some of these otherwise: a
// repeated operand folded its pair to false).
TEST(SmtlibPrint, DistinctIsPrintedAsWritten)
{
    const struct {
        const char *name;
        const char *script;
        const char *printed; // a part of the output
        bool judged = true;  // by z3 (which knows the assumptions by the name check-sat-assuming only)
    } cases[] = {
        {"ints", "(declare-fun x () Int)(declare-fun y () Int)(declare-fun z () Int)\n"
                 "(assert (distinct x y z))(assert (<= 0 x 1))(assert (<= 0 y 1))(assert (<= 0 z 1))(check-sat)\n",
         "(distinct x y z)"},
        {"repeated", "(declare-fun x () Int)(declare-fun y () Int)(assert (not (distinct x y x)))(check-sat)\n",
         "(distinct x y x)"},
        {"bools", "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun r () Bool)\n"
                  "(assert (distinct p q r))(check-sat)\n",
         "(distinct p q r)"},
        {"mixed", "(declare-fun x () Int)(declare-fun r () Real)\n"
                  "(assert (distinct x r 2.5))(assert (= r (/ 5 2)))(check-sat)\n",
         "(distinct (to_real x) r "},
        {"bits", "(declare-fun a () (_ BitVec 1))(declare-fun b () (_ BitVec 1))(declare-fun c () (_ BitVec 1))\n"
                 "(assert (or (distinct a b c) (distinct a #b1)))(check-sat)\n",
         "(distinct a b c)"},
        {"sort", "(declare-sort S 0)(declare-fun s () S)(declare-fun t () S)(declare-fun f (S) S)\n"
                 "(assert (ite (distinct s t (f s)) (= (f t) s) (distinct (f s) (f t))))(check-sat)\n",
         "(distinct s t .def_"},
        {"assumed", "(declare-fun x () Int)(declare-fun y () Int)(declare-fun p () Bool)\n"
                    "(assert (= p (distinct x y 0)))(check-sat-assumptions (p (distinct x 1)))\n",
         "(distinct x 1)", false},
    };
    const bool judge = z3_available();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile original(".smt2", c.script);
        RunResult printed = run({driver(), original.path});
        ASSERT_EQ(printed.status, 0) << printed.err;
        EXPECT_NE(printed.out.find(c.printed), std::string::npos) << printed.out;
        if (judge && c.judged) {
            TempFile copy(".smt2", printed.out);
            const std::string expected = z3_status(original.path);
            EXPECT_EQ(expected.rfind("error", 0), std::string::npos) << expected;
            EXPECT_EQ(z3_status(copy.path), expected) << printed.out;
        }
    }
    // distinct of fewer than two operands is no operator
    TempFile one(".smt2", "(declare-fun x () Int)\n(assert (distinct x))\n");
    RunResult r = run({driver(), one.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("(line: 2)"), std::string::npos) << r.err;

    // Linear in the operands: 6,000 of them read and printed at once (the
    // reader's pairs, 18 million disequalities, took over a minute and
    // gigabytes), each operand once in the text.
    std::string names, decls;
    for (int i = 0; i < 6000; ++i) {
        decls += "(declare-fun x" + std::to_string(i) + " () Int)\n";
        names += " x" + std::to_string(i);
    }
    TempFile wide(".smt2", decls + "(assert (distinct" + names + "))\n(check-sat)\n");
    const auto start = std::chrono::steady_clock::now();
    r = run({driver(), wide.path});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(distinct" + names + ")"), std::string::npos);
    EXPECT_LT(r.out.size(), 3 * (decls.size() + names.size()));
    EXPECT_LT(seconds, test_time_limit(10));
}

} // namespace
