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
