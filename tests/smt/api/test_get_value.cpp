// get-value through smtlib-solve takes any term: numerals written in binary
// or hexadecimal, indexed numerals, constant arrays, nested applications.
// The script fixes every variable, so the values are unique: each must be the
// one z3 and cvc5 give for the same term.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "smt/dpll/dpll_test_util.h"
#include "smt/theory/theory_test_util.h"

namespace {

using dpll_test::run_program;

// One s-expression of a get-value answer: an atom, or a list.
struct Sexp {
    std::string atom;
    std::vector<Sexp> items;
    bool list = false;
};

// Reads the s-expression at text[pos]; pos moves past it.
Sexp read_sexp(const std::string &text, size_t &pos)
{
    while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    Sexp s;
    if (pos < text.size() && text[pos] == '(') {
        s.list = true;
        ++pos;
        for (;;) {
            while (pos < text.size() && isspace(static_cast<unsigned char>(text[pos]))) ++pos;
            if (pos >= text.size()) break;
            if (text[pos] == ')') {
                ++pos;
                break;
            }
            s.items.push_back(read_sexp(text, pos));
        }
        return s;
    }
    while (pos < text.size() && !isspace(static_cast<unsigned char>(text[pos])) && text[pos] != '(' &&
           text[pos] != ')')
        s.atom += text[pos++];
    return s;
}

std::string print(const Sexp &s)
{
    if (!s.list) return s.atom;
    std::string out = "(";
    for (size_t i = 0; i < s.items.size(); ++i) out += (i ? " " : "") + print(s.items[i]);
    return out + ")";
}

// A Boolean or bit-vector value in one spelling: "true", "false", or the
// number in decimal followed by its width ("5/4"); anything else as printed.
std::string normal_value(const Sexp &v)
{
    auto digits = [](const std::string &d, int base) {
        unsigned long long n = 0;
        for (char c : d) n = n * base + (isdigit(static_cast<unsigned char>(c)) ? c - '0' : (tolower(c) - 'a' + 10));
        return n;
    };
    if (!v.list && v.atom.rfind("#b", 0) == 0)
        return std::to_string(digits(v.atom.substr(2), 2)) + "/" + std::to_string(v.atom.size() - 2);
    if (!v.list && v.atom.rfind("#x", 0) == 0)
        return std::to_string(digits(v.atom.substr(2), 16)) + "/" + std::to_string(4 * (v.atom.size() - 2));
    if (v.list && v.items.size() == 3 && v.items[0].atom == "_" && v.items[1].atom.rfind("bv", 0) == 0)
        return v.items[1].atom.substr(2) + "/" + v.items[2].atom;
    return print(v);
}

// The (term, value) pairs of the first get-value answer in a solver's output.
std::vector<std::pair<std::string, std::string>> answer_pairs(const std::string &out)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = out.find("((");
    if (start == std::string::npos) return pairs;
    size_t pos = start;
    Sexp all = read_sexp(out, pos);
    for (const Sexp &p : all.items)
        if (p.list && p.items.size() == 2) pairs.push_back({print(p.items[0]), normal_value(p.items[1])});
    return pairs;
}

} // namespace

TEST(GetValue, AnyTermAnswersAsZ3AndCvc5Do)
{
    if (access("/usr/bin/z3", X_OK) != 0 || access("/usr/bin/cvc5", X_OK) != 0) GTEST_SKIP() << "z3 or cvc5 missing";
    const auto tmp = theory_test::temp_dir();
    const std::string dir = tmp.path();
    const std::string arr = "(Array (_ BitVec 4) (_ BitVec 4))";
    const std::string body = "(set-option :produce-models true)\n"
                             "(declare-fun x () (_ BitVec 4))\n"
                             "(declare-fun y () (_ BitVec 8))\n"
                             "(declare-fun a () " + arr + ")\n"
                             "(assert (= x #b0110))\n"
                             "(assert (= y (concat x #xa)))\n"
                             "(assert (= a (store ((as const " + arr + ") #x3) #b0001 x)))\n"
                             "(check-sat)\n";
    // each term spelled with single blanks, as the answers echo it
    const std::vector<std::string> terms = {
        "#b0101",
        "#xc",
        "#x0f",
        "(_ bv9 4)",
        "x",
        "(bvadd x #b0011)",
        "(bvmul x #xf)",
        "((_ extract 7 4) y)",
        "((_ zero_extend 4) x)",
        "(bvult y #x65)",
        "(select a #b0001)",
        "(select a #x7)",
        "(select ((as const " + arr + ") #x9) x)",
        "(select (store ((as const " + arr + ") #x9) x #b1110) #b0110)",
        "(= a (store ((as const " + arr + ") #x3) #x1 #x6))",
        "(= a ((as const " + arr + ") #x3))",
        "(ite (= x #b0110) #x1 #x2)",
    };
    std::string query = "(get-value (";
    for (size_t i = 0; i < terms.size(); ++i) query += (i ? " " : "") + terms[i];
    query += "))\n";
    const std::string ours_path = dir + "/ours.smt2", oracle_path = dir + "/oracle.smt2";
    std::ofstream(ours_path) << "(set-logic QF_ABV)\n" << body << query;
    // the oracles accept constant arrays only outside the QF_ logics
    std::ofstream(oracle_path) << "(set-logic ALL)\n" << body << query;

    std::string ours, z3, cvc5;
    run_program({theory_test::bin("smtlib-solve"), ours_path}, &ours);
    run_program({"/usr/bin/z3", "-T:20", oracle_path}, &z3);
    run_program({"/usr/bin/cvc5", "--tlimit=20000", oracle_path}, &cvc5);
    ASSERT_EQ(theory_test::first_line(ours), "sat") << ours;
    ASSERT_EQ(theory_test::first_line(z3), "sat") << z3;
    ASSERT_EQ(theory_test::first_line(cvc5), "sat") << cvc5;
    const auto p_ours = answer_pairs(ours), p_z3 = answer_pairs(z3), p_cvc5 = answer_pairs(cvc5);
    ASSERT_EQ(p_ours.size(), terms.size()) << ours;
    ASSERT_EQ(p_z3.size(), terms.size()) << z3;
    ASSERT_EQ(p_cvc5.size(), terms.size()) << cvc5;
    for (size_t i = 0; i < terms.size(); ++i) {
        EXPECT_EQ(p_ours[i].first, terms[i]);
        EXPECT_EQ(p_ours[i].second, p_z3[i].second) << terms[i] << "\n" << ours;
        EXPECT_EQ(p_ours[i].second, p_cvc5[i].second) << terms[i] << "\n" << ours;
    }
}

namespace {

// Every top-level s-expression of a solver's output, in order.
std::vector<Sexp> all_sexps(const std::string &out)
{
    std::vector<Sexp> items;
    size_t pos = 0;
    for (;;) {
        while (pos < out.size() && isspace(static_cast<unsigned char>(out[pos]))) ++pos;
        if (pos >= out.size()) break;
        items.push_back(read_sexp(out, pos));
    }
    return items;
}

} // namespace

// Names the script defines (constants, functions with parameters, a let
// that shadows one) are expanded in get-value as in the assertions, in the
// scopes that hold them; once pop closes a definition's scope the name is
// unknown again, and declared anew it names the new constant. Each value is
// the one z3 and cvc5 give (the assertions fix every point asked about).
TEST(GetValue, DefinedNamesExpandAsInAssertions)
{
    if (access("/usr/bin/z3", X_OK) != 0 || access("/usr/bin/cvc5", X_OK) != 0) GTEST_SKIP() << "z3 or cvc5 missing";
    const auto tmp = theory_test::temp_dir();
    const std::string dir = tmp.path();
    const std::string script = "(set-option :produce-models true)\n"
                               "(declare-fun f ((_ BitVec 4)) (_ BitVec 4))\n"
                               "(declare-fun x () (_ BitVec 4))\n"
                               "(define-fun d10 () (_ BitVec 4) (bvadd x #x1))\n"
                               "(define-fun g ((a (_ BitVec 4))) (_ BitVec 4) (f (bvmul a #x3)))\n"
                               "(define-fun h ((a (_ BitVec 4)) (b (_ BitVec 4))) (_ BitVec 4) (bvsub (f a) b))\n"
                               "(define-fun p () Bool (= (f d10) #x7))\n"
                               "(assert (= x #x5))\n"
                               "(assert p)\n"
                               "(assert (= (g x) #x2))\n"
                               "(assert (= (f #x2) #x9))\n"
                               "(check-sat)\n"
                               "(get-value ((f d10) d10 (g x) (g d10) (h d10 x) (h (g x) d10) p (not p) "
                               "(let ((d10 #x1)) (bvadd d10 x)) (let ((x d10)) (bvadd x d10))))\n"
                               "(push 1)\n"
                               "(define-fun e () (_ BitVec 4) (bvadd d10 (g x)))\n"
                               "(check-sat)\n"
                               "(get-value (e (h d10 e)))\n"
                               "(pop 1)\n"
                               "(check-sat)\n";
    const std::string popped = "(get-value (e))\n";
    const std::string redeclared = "(declare-fun e () (_ BitVec 4))\n"
                                   "(assert (= e (bvneg d10)))\n"
                                   "(check-sat)\n"
                                   "(get-value (e d10))\n";
    const std::string ours_path = dir + "/ours.smt2", oracle_path = dir + "/oracle.smt2";
    std::ofstream(ours_path) << "(set-logic QF_UFBV)\n" << script << popped << redeclared;
    // cvc5 ends the script at the error
    std::ofstream(oracle_path) << "(set-logic QF_UFBV)\n" << script << redeclared;
    std::string ours, z3, cvc5;
    run_program({theory_test::bin("smtlib-solve"), ours_path}, &ours);
    run_program({"/usr/bin/z3", "-T:20", oracle_path}, &z3);
    run_program({"/usr/bin/cvc5", "--incremental", "--tlimit=20000", oracle_path}, &cvc5);
    // sat and a get-value answer for each of the four checks, but the third
    // (after the pop that closed e's definition) refused
    auto a_ours = all_sexps(ours);
    const auto a_z3 = all_sexps(z3), a_cvc5 = all_sexps(cvc5);
    ASSERT_EQ(a_ours.size(), 8u) << ours;
    EXPECT_EQ(print(a_ours[5]), "(error \"unknown symbol: e\")") << ours;
    a_ours.erase(a_ours.begin() + 5);
    ASSERT_EQ(a_z3.size(), 7u) << z3;
    ASSERT_EQ(a_cvc5.size(), 7u) << cvc5;
    for (size_t k = 0; k < 7; ++k) {
        if (!a_ours[k].list) {
            EXPECT_EQ(a_ours[k].atom, "sat") << ours;
            EXPECT_EQ(a_z3[k].atom, "sat") << z3;
            EXPECT_EQ(a_cvc5[k].atom, "sat") << cvc5;
            continue;
        }
        const Sexp &o = a_ours[k], &z = a_z3[k], &c = a_cvc5[k];
        ASSERT_TRUE(!o.items.empty() && o.items[0].list) << ours;
        ASSERT_EQ(o.items.size(), z.items.size()) << ours << z3;
        ASSERT_EQ(o.items.size(), c.items.size()) << ours << cvc5;
        for (size_t i = 0; i < o.items.size(); ++i) {
            ASSERT_EQ(o.items[i].items.size(), 2u) << ours;
            EXPECT_EQ(print(o.items[i].items[0]), print(z.items[i].items[0]));
            EXPECT_EQ(normal_value(o.items[i].items[1]), normal_value(z.items[i].items[1]))
                << print(o.items[i].items[0]) << "\n" << ours;
            EXPECT_EQ(normal_value(o.items[i].items[1]), normal_value(c.items[i].items[1]))
                << print(o.items[i].items[0]) << "\n" << ours;
        }
    }
}
