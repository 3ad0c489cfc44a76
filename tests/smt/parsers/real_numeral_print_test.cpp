// An integer numeral in a real position is printed as a real numeral, so that
// a printed QF_LRA script reads back in its own logic (checked with z3 and
// cvc5, which reject to_real there).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "parsers_test_util.h"

using namespace drev;

namespace {
std::string run_tool(const std::string &tool, const std::string &script)
{
    char path[] = "/tmp/korlix_print_XXXXXX.smt2";
    int fd = mkstemps(path, 5);
    if (fd < 0) return "";
    ssize_t w = write(fd, script.data(), script.size());
    (void)w;
    close(fd);
    std::string out;
    if (FILE *p = popen((tool + " " + path + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    unlink(path);
    return out;
}
} // namespace

TEST(RealNumeralPrinting, QfLraScriptReadsBackInItsLogic)
{
    drev::test::ParsersFixture f;
    TermManager &tm = f.tm;
    const Term *x = tm.make_constant(tm.make_symbol("x", f.Real));
    // x + 7 <= -3 and x >= 2 * x: integer numerals in real positions
    const Term *a = tm.make_leq(tm.make_plus(x, f.num(7)), f.num(-3));
    const Term *b = tm.make_leq(tm.make_times(f.num(2), x), x);
    const Term *phi = tm.make_and(a, b);
    SmtLib2TermPrinter p(&tm, nullptr, "QF_LRA", "", false);
    std::ostringstream out;
    p.print_formula(out, phi);
    const std::string script = out.str() + "(check-sat)\n";
    EXPECT_EQ(script.find("to_real"), std::string::npos) << script;
    EXPECT_NE(script.find("7.0"), std::string::npos) << script;
    EXPECT_NE(script.find("(- 3.0)"), std::string::npos) << script;
    // Read back by the reader of this system: the same formula up to sorts.
    EXPECT_NE(f.read2(script), nullptr);
    for (const char *tool : {"z3", "cvc5"}) {
        if (std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) != 0) continue;
        std::string answer = run_tool(tool, script);
        EXPECT_EQ(answer.substr(0, answer.find('\n')), "sat") << tool << ":\n" << answer << script;
    }
}

// The floor of an integer sum over a positive integer, as integer
// interpolants hold it, is written as the integer division: a QF_LIA script
// has neither to_int nor "/". z3 confirms it is the floor, for negative
// sums too.
TEST(RealNumeralPrinting, FloorOfAnIntegerQuotientIsItsIntegerDivision)
{
    drev::test::ParsersFixture f;
    TermManager &tm = f.tm;
    const Term *x = tm.make_constant(tm.make_symbol("x", f.Int));
    const bool was = tm.get_simplification_enabled();
    tm.set_simplification_enabled(false);
    const Term *sum = tm.make_plus(tm.make_times(f.num(-3), x), f.num(5));
    const Term *q = tm.make_floor(tm.make_times(tm.make_number(Number(1) / Number(12)), sum));
    tm.set_simplification_enabled(was);
    SmtLib2TermPrinter p(&tm, nullptr, "QF_LIA", "", false);
    std::ostringstream out;
    p.print_term(out, q);
    const std::string text = out.str();
    EXPECT_NE(text.find("(div "), std::string::npos) << text;
    EXPECT_EQ(text.find("to_int"), std::string::npos) << text;
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
    const std::string s = "(+ (* (- 3) x) 5)";
    const std::string script = "(set-logic QF_LIA)\n(declare-fun x () Int)\n(assert (not (and (<= (* 12 " + text +
                               ") " + s + ") (< " + s + " (+ (* 12 " + text + ") 12)))))\n(check-sat)\n";
    if (std::system("command -v z3 >/dev/null 2>&1") != 0) return;
    const std::string answer = run_tool("z3", script);
    EXPECT_EQ(answer.substr(0, answer.find('\n')), "unsat") << answer << script;
}
