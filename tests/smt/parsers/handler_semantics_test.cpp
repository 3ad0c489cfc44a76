// The operators this reader expands into other terms mean what z3 (an
// outside oracle only) takes them to mean: for each one, the printed
// expansion is compared with z3's own reading of the operator.
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "parsers_test_util.h"

using namespace drev;

namespace {

// Each operator goes through the reader, is printed as plain SMT-LIB text and is handed, next to
// the operator as written, to a z3 process whose verdict decides the check. run_z3 puts a script
// in a temporary file, runs z3 on it and returns what z3 printed. The test probes it with a
// trivial script first, then loops over pairs of expression and side condition. Each case builds
// its own term manager and parser, so no terms carry over between cases.
std::string run_z3(const std::string &script)
{
    char name[] = "/tmp/handler_semanticsXXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
        return "";
    }
    std::string text = script;
    ssize_t written = write(fd, text.data(), text.size());
    close(fd);
    std::string out;
    // After a short write z3 is not run on the truncated script, and the result stays empty.
    if (written == static_cast<ssize_t>(text.size())) {
        int pipefd[2];
        if (pipe(pipefd) == 0) {
            pid_t pid = fork();
            if (pid == 0) {
                // Both output streams go into the one pipe, so a diagnostic on either is part of
                // the text the caller searches.
                dup2(pipefd[1], 1);
                dup2(pipefd[1], 2);
                close(pipefd[0]);
                execlp("z3", "z3", "-smt2", "-T:30", name, static_cast<char *>(nullptr));
                // Reached only when execlp fails; _exit keeps the forked copy from running the
                // test program's exit handlers or flushing its buffers a second time.
                _exit(127);
            }
            // The parent has to drop its own write end before reading: while it is open, read
            // never reports end of file and the loop below would hang.
            close(pipefd[1]);
            char buf[4096];
            ssize_t n;
            while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
                out.append(buf, static_cast<size_t>(n));
            }
            close(pipefd[0]);
            int status = 0;
            // Waiting comes after draining the pipe, since a child blocked on a full pipe would
            // never exit. The status is ignored; callers judge the text alone.
            waitpid(pid, &status, 0);
        }
    }
    unlink(name);
    return out;
}

TEST(HandlerSemantics, ExpansionsAgreeWithZ3)
{
    // rfind with position 0 is a prefix test, so "unsat" does not pass for "sat".
    if (run_z3("(check-sat)\n").rfind("sat", 0) != 0) {
        GTEST_SKIP() << "z3 is not installed";
    }
    const std::string decls = "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun s () Bool)"
                              "(declare-fun x () Int)(declare-fun y () Int)(declare-fun r () Real)"
                              "(declare-fun u () (_ BitVec 6))(declare-fun w () (_ BitVec 6))"
                              "(declare-fun f () (_ FloatingPoint 3 4))(declare-fun g () (_ FloatingPoint 3 4))"
                              "(declare-fun h () (_ FloatingPoint 3 4))"
                              "(declare-fun m () RoundingMode)";
    // the open choices of fp.min and fp.max between two zeros, declared for
    // z3 (the reader refuses to see its own names declared; a term printed
    // without declarations keeps them)
    const std::string choices = "(declare-fun .fp.min_zeros_3_3_np () Bool)(declare-fun .fp.min_zeros_3_3_pn () Bool)"
                                "(declare-fun .fp.max_zeros_3_3_np () Bool)(declare-fun .fp.max_zeros_3_3_pn () Bool)";
    // (expression, side condition for z3)
    const std::pair<const char *, const char *> cases[] = {
        {"(bvsmod u w)", "true"},
        {"(bvredor u)", "true"},
        {"(bvredand u)", "true"},
        {"(bvnand u w)", "true"},
        {"(bvxnor u w)", "true"},
        {"(bvuge u w)", "true"},
        {"(bvsgt u w)", "true"},
        {"((_ repeat 3) u)", "true"},
        {"(bvcomp u w)", "true"},
        // left-associative operators of more than two arguments
        {"(bvadd u w u)", "true"},
        {"(bvmul u w (bvnot u) w)", "true"},
        {"(bvxor u w w)", "true"},
        {"(xor p q s)", "true"},
        {"(=> p q s)", "true"},
        {"(distinct x y 3)", "true"},
        {"(= p q s)", "true"},
        {"(ite p q s)", "true"},
        {"(- x y 2)", "true"},
        {"(- x)", "true"},
        {"(< x y 4)", "true"},
        {"(/ r 4)", "true"},
        {"(/ r 4 3)", "true"},
        {"(/ 6 4 3)", "true"},
        {"(is_int r)", "true"},
        {"((_ divisible 3) x)", "true"},
        {"(fp.isNormal f)", "true"},
        {"(fp.isSignMinus f)", "true"},
        {"(fp.abs f)", "true"},
        {"(fp.min f g)", "(not (and (fp.isZero f) (fp.isZero g)))"},
        {"(fp.max f g)", "(not (and (fp.isZero f) (fp.isZero g)))"},
        // of two zeros: z3 picks one, the expansion either as its choice says
        {"(fp.min f g)", "(=> (and (fp.isZero f) (fp.isZero g)) (= (fp.min f g) (ite (fp.isNegative f) "
                         "(ite .fp.min_zeros_3_3_np f g) (ite .fp.min_zeros_3_3_pn f g))))"},
        {"(fp.gt f g)", "true"},
        {"(fp.geq f g)", "true"},
        // the floating-point comparisons are chainable
        {"(fp.leq f g h)", "true"},
        {"(fp.lt f g h f)", "true"},
        {"(fp.eq f g h)", "true"},
        {"(fp.gt f g h)", "true"},
        {"(fp.geq f g h)", "true"},
        {"((_ to_fp 3 4) RNE 0.3)", "true"},
        {"((_ to_fp 3 4) RTZ (/ 1 3))", "true"},
        {"((_ to_fp 3 4) RTP (- 0.3))", "true"},
        {"(fp #b1 #b011 #b101)", "true"},
        {"((_ to_fp 3 4) #b0011101)", "true"},
    };
    // Counts the cases that z3 gave an answer for, whether or not it agreed.
    size_t compared = 0;
    for (const auto &c : cases) {
        std::string expr = c.first;
        TermManager tm;
        SmtLib2Parser reader(&tm, false);
        std::istringstream in(decls + "(.internal-parse-terms (" + expr + "))");
        const auto &terms = reader.read_script(in);
        ASSERT_EQ(terms.size(), 1u) << expr;
        PrinterConfig options;
        // Format 1 writes a float numeral as its three bit fields, as in (fp #b1 #b011 #b101),
        // instead of to_fp over a bit-vector numeral.
        options.fp_number_format = 1;
        SmtLib2TermPrinter printer(&tm, &options, "", "", true);
        std::ostringstream printed;
        printer.print_term(printed, terms[0]);
        // The reader still parses fp.isSignMinus; only the text given to z3 uses its name
        // fp.isNegative.
        std::string native = expr == "(fp.isSignMinus f)" ? "(fp.isNegative f)" : expr;
        // Asks for a counterexample: unsat means that no values meeting the side condition make
        // operator and expansion differ. For (- x) the condition is true, so this covers every
        // integer x.
        std::string script = decls + choices + "\n(assert " + c.second + ")\n(assert (not (= " + native + " " + printed.str() +
                             ")))\n(check-sat)\n";
        std::string answer = run_z3(script);
        if (answer.find("unknown constant") != std::string::npos) {
            continue; // an operator this z3 does not know
        }
        // The whole output is compared, so "unknown", a timeout or an extra message fails the case
        // just as "sat" does.
        EXPECT_EQ(answer, "unsat\n") << expr << "\n" << script;
        ++compared;
    }
    // Skipped cases lower the count, and at most two may be skipped before the test fails.
    EXPECT_GE(compared, std::size(cases) - 2);
}

} // namespace
