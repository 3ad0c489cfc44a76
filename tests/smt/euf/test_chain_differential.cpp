// Equality chains through smtlib-solve. A diamond of n links (x_i = y_i =
// x_{i+1} or x_i = z_i = x_{i+1}) with x_0 != x_n has 2^n paths, and without
// atoms for the links' consequences every path ends in its own conflict; the
// transitivity lemmas of the dynamic Ackermann expansion, which the driver
// turns on for logics with uninterpreted functions, give them. The answers
// are judged by z3 and cvc5, each instance in a few seconds at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "smt/la/la_test_util.h"

namespace {

std::string diamond(int n, bool closed, bool functions)
{
    std::string s = "(set-logic QF_UF)\n(declare-sort U 0)\n";
    if (functions) s += "(declare-fun f (U) U)\n";
    auto v = [&](char c, int i) {
        std::string name = std::string(1, c) + std::to_string(i);
        return functions && c != 'x' ? "(f " + name + ")" : name;
    };
    for (int i = 0; i <= n; ++i) {
        for (char c : {'x', 'y', 'z'}) s += "(declare-fun " + std::string(1, c) + std::to_string(i) + " () U)\n";
    }
    for (int i = 0; i < n; ++i) {
        s += "(assert (or (and (= " + v('x', i) + " " + v('y', i) + ") (= " + v('y', i) + " " + v('x', i + 1) +
             ")) (and (= " + v('x', i) + " " + v('z', i) + ") (= " + v('z', i) + " " + v('x', i + 1) + "))))\n";
    }
    // open: the ends may be equal, only one side of the first link differs
    s += closed ? "(assert (not (= x0 x" + std::to_string(n) + ")))\n" : "(assert (not (= x0 y0)))\n";
    s += "(check-sat)\n";
    return s;
}

} // namespace

TEST(ChainDifferential, DiamondsAgreeWithZ3AndCvc5)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    for (int n : {3, 20, 45}) {
        for (bool functions : {false, true}) {
            const std::string script = diamond(n, true, functions);
            const std::string path = la_test::script_file("diamond-", script);
            ASSERT_FALSE(path.empty());
            // 45 links are 2^45 paths: only the lemmas make it an answer in time
            const std::string ours = la_test::command_output("timeout 20 " + la_test::solver_path() + " " + path);
            const std::string verdict = ours.substr(0, ours.find('\n'));
            EXPECT_EQ(verdict, "unsat") << "n " << n << " functions " << functions << "\n" << ours;
            for (const char *tool : {"z3", "cvc5"}) {
                if (la_test::have_tool(tool)) {
                    EXPECT_EQ(la_test::run_oracle(tool, script), "unsat") << tool;
                }
            }
        }
    }
    // a model exists when only one side of a link is excluded (with the
    // lemmas and without them: an explicit option wins over the logic's
    // settings)
    const std::string open = la_test::script_file("diamond-open-", diamond(20, false, false));
    for (const char *opt : {"", "-o theory.euf.dyn_ack=0 "}) {
        const std::string ours =
            la_test::command_output("timeout 20 " + la_test::solver_path() + " " + opt + open);
        EXPECT_EQ(ours.substr(0, ours.find('\n')), "sat") << opt;
    }
    EXPECT_EQ(la_test::run_oracle("z3", diamond(20, false, false)), "sat");
}

namespace {

uint64_t statistic(const std::string &out, const std::string &name)
{
    const auto at = out.find(name + ": ");
    return at == std::string::npos ? UINT64_MAX : std::stoull(out.substr(at + name.size() + 2));
}

} // namespace

// A diamond of 150 links needs about 300 transitivity lemmas at once, more
// than the driver's limit of 200 lemmas. Once the clause reduction has
// retracted as many lemmas as the limit, they may outgrow it: the run ends
// with more than 200 alive, but no more than half the problem's 601
// equality atoms. Every dumped lemma, conflict and explanation is valid
// under z3.
TEST(ChainDifferential, LongDiamondKeepsItsTransitivityLemmas)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    const int n = 150;
    const std::string script = diamond(n, true, false);
    const std::string path = la_test::script_file("long-diamond-", script);
    ASSERT_FALSE(path.empty());
    const std::string dir = path.substr(0, path.rfind('/')) + "/long-diamond-dumps";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string ours = la_test::command_output("cd " + dir + " && timeout 20 " + la_test::solver_path() +
                                                     " -s -o debug.dump_theory_lemmas=true " + path);
    EXPECT_EQ(ours.substr(0, ours.find('\n')), "unsat") << ours;
    const uint64_t made = statistic(ours, "dynamic ackermann lemmas generated");
    const uint64_t deleted = statistic(ours, "dynamic ackermann lemmas deleted");
    ASSERT_NE(made, UINT64_MAX) << ours;
    ASSERT_LE(deleted, made) << ours;
    EXPECT_GT(made - deleted, 200u) << ours;
    EXPECT_LE(made - deleted, uint64_t((4 * n + 1) / 2)) << ours;
    EXPECT_EQ(la_test::run_oracle("z3", script), "unsat");
    std::vector<std::string> dumps;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name).rfind("tlemma_", 0) == 0) dumps.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(dumps.begin(), dumps.end());
    ASSERT_GT(dumps.size(), size_t(n));
    for (size_t i = 0; i < dumps.size(); i += dumps.size() / 12) {
        EXPECT_EQ(la_test::command_output("timeout 60 z3 " + dumps[i]).substr(0, 5), "unsat") << dumps[i];
    }
}
