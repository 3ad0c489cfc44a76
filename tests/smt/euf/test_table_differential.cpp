// Finite operation tables through smtlib-solve (bench/smtlib/gen_euf.py
// table): N pairwise distinct constants, every product of two of them one of
// the N, associativity on every triple, random ground laws and a negated law
// over three free elements. The search asserts nearly every equality between
// a product and a constant after the e-graph has decided it, most of them
// negated between classes the distinct holds apart already. Each verdict,
// under several seeds of the search, must be z3's; each model is judged by
// z3: the values of the free elements, the constants and every product are
// pinned to pairwise distinct elements, and the script must stay satisfiable.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "smt/la/la_test_util.h"
#include "smt/theory/theory_test_util.h"

using namespace theory_test;

namespace {

std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The script with its check-sat replaced by one that asks for the values of
// the free elements, the constants and every product of two constants.
std::string with_value_query(const std::string &script, int n)
{
    std::string body = script.substr(0, script.find("(check-sat)"));
    std::string terms = "x y z";
    for (int a = 0; a < n; ++a) {
        terms += " c" + std::to_string(a);
        for (int b = 0; b < n; ++b) terms += " (f c" + std::to_string(a) + " c" + std::to_string(b) + ")";
    }
    return "(set-option :produce-models true)\n" + body + "(check-sat)\n(get-value (" + terms + "))\n";
}

} // namespace

TEST(TableDifferential, VerdictsAndModelsAgreeWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    int sat = 0, unsat = 0;
    for (int n : {4, 5, 6, 8}) {
        for (int seed = 1; seed <= 6; ++seed) {
            const std::string name = "table_" + std::to_string(n) + "_" + std::to_string(seed);
            const std::string path =
                generate(dir, name, {"table", std::to_string(seed), std::to_string(n), std::to_string(n / 2)});
            const std::string script = read_file(path);
            const std::string z3 = answer(dir, {"timeout", "60", "z3", path});
            ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << name << ": z3 said " << z3;
            ++(z3 == "sat" ? sat : unsat);
            const std::string query = dir + "/query_" + name + ".smt2";
            std::ofstream(query) << with_value_query(script, n);
            for (const char *search_seed : {"1", "7", "91648253"}) {
                std::string out;
                run_program({"timeout", "60", bin("smtlib-solve"), "-o", std::string("random_seed=") + search_seed,
                             query},
                            &out, dir);
                const std::string verdict = first_line(out);
                ASSERT_EQ(verdict, z3) << name << " (seed " << search_seed << ")\n" << out;
                if (verdict != "sat") continue;
                const std::string values = out.substr(out.find('\n') + 1);
                ASSERT_NE(values.find("@v"), std::string::npos) << name << ": no values\n" << out;
                const std::string judge = dir + "/judge_" + name + ".smt2";
                std::ofstream(judge) << pinned_values_script(script.substr(0, script.find("(check-sat)")), values);
                EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat")
                    << name << " (seed " << search_seed << "): the model breaks the script\n"
                    << out;
            }
        }
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}
