// Equality chains through smtlib-solve. A diamond of n links (x_i = y_i =
// x_{i+1} or x_i = z_i = x_{i+1}) with x_0 != x_n has 2^n paths, and without
// atoms for the links' consequences every path ends in its own conflict; the
// transitivity lemmas of the dynamic Ackermann expansion, which the driver
// turns on for logics with uninterpreted functions, give them. Preprocessing
// finds x_i = x_{i+1} in each link's disjunction before the search starts;
// with top-level propagation off (which takes that step along) the search
// has to find them through the lemmas. The answers are judged by z3 and
// cvc5, each instance in a few seconds at most.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>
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
            // 45 links are 2^45 paths: only the lemmas (or the equalities
            // preprocessing finds) make it an answer in time
            for (const char *opt : {"", "-o preprocessor.toplevel_propagation=false "}) {
                const std::string ours =
                    la_test::command_output("timeout 20 " + la_test::solver_path() + " " + opt + path);
                const std::string verdict = ours.substr(0, ours.find('\n'));
                EXPECT_EQ(verdict, "unsat") << "n " << n << " functions " << functions << " " << opt << "\n"
                                            << ours;
            }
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
    for (const char *opt : {"", "-o theory.euf.dyn_ack=0 ", "-o preprocessor.toplevel_propagation=false "}) {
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
// than a limit of 200 lemmas alive. Once the clause reduction has
// retracted as many lemmas as the limit, they may outgrow it: the run ends
// with more than 200 alive, but no more than half the problem's 601
// equality atoms. Every dumped lemma, conflict and explanation is valid
// under z3. Top-level propagation is off: the equalities that preprocessing
// finds in the links would leave the search nothing to do.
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
    const std::string ours = la_test::command_output("cd " + dir + " && timeout 120 " + la_test::solver_path() +
                                                     " -s -o debug.dump_theory_lemmas=true"
                                                     " -o theory.euf.dyn_ack_limit=200"
                                                     " -o preprocessor.toplevel_propagation=false " + path);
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

namespace {

// Two versions of a program of single assignments over Int values, as a
// check of a transformation writes them: each step of the first version
// chooses between two applications of a function by a condition over the
// step's values, the second applies the function once to the chosen
// argument; the conditions read applications of their own version's
// values. The results are equal (unsat) unless the second version adds a
// different constant at step `bug` (then a path through that step is a
// model). The equality of the versions' values at each step has no atom of
// its own: congruence lemmas give the search one, or every combination of
// the conditions ends in its own conflict.
std::string program_versions(int n, int bug)
{
    std::string s = "(set-logic QF_UFLIA)\n(declare-fun f (Int) Int)\n(declare-fun g (Int Int) Int)\n";
    for (int i = 0; i < 3; ++i) s += "(declare-fun i" + std::to_string(i) + " () Int)\n";
    for (char v : {'a', 'b'}) {
        const std::string p(1, v);
        for (int k = 0; k <= n + 1; ++k) s += "(declare-fun " + p + std::to_string(k) + " () Int)\n";
        s += "(assert (= " + p + "0 i0))\n(assert (= " + p + "1 (f i1)))\n";
    }
    for (int k = 1; k <= n; ++k) {
        const std::string x = "i" + std::to_string(k % 3), plus = k == bug ? "3" : "2";
        for (char c : {'a', 'b'}) {
            const std::string v(1, c), cur = v + std::to_string(k), prev = v + std::to_string(k - 1);
            std::string rhs;
            if (k % 2 == 0) {
                const std::string cond = "(= (g " + cur + " " + prev + ") " + x + ")";
                rhs = c == 'a' ? "(ite " + cond + " (g " + cur + " " + x + ") (g " + prev + " " + x + "))"
                               : "(g (ite (not " + cond + ") " + prev + " " + cur + ") " + x + ")";
            } else {
                const std::string cond = "(< (f " + cur + ") (+ " + prev + " 1))";
                rhs = c == 'a' ? "(ite " + cond + " (+ (f " + cur + ") 2) (+ (f " + prev + ") 2))"
                               : "(+ (f (ite " + cond + " " + cur + " " + prev + ")) " + plus + ")";
            }
            s += "(assert (= " + v + std::to_string(k + 1) + " " + rhs + "))\n";
        }
    }
    s += "(assert (not (= a" + std::to_string(n + 1) + " b" + std::to_string(n + 1) + ")))\n(check-sat)\n";
    return s;
}

} // namespace

// The program versions at the driver's settings and with few lemmas alive
// (the search then needs many more conflicts, the answer must not change),
// judged by z3 and, on the short ones, cvc5.
TEST(ChainDifferential, ProgramVersionsAgreeWithZ3AndCvc5)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    struct Case {
        int n, bug;
    };
    for (const Case c : {Case{6, -1}, Case{6, 3}, Case{24, -1}, Case{24, 11}, Case{24, 23}}) {
        const std::string script = program_versions(c.n, c.bug);
        const std::string path = la_test::script_file("versions-", script);
        ASSERT_FALSE(path.empty());
        const std::string z3 = la_test::run_oracle("z3", script);
        ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << z3;
        // cvc5 takes more than a minute on the long unsat ones
        if (c.n < 10 && la_test::have_tool("cvc5")) {
            EXPECT_EQ(la_test::run_oracle("cvc5", script), z3) << "n " << c.n;
        }
        for (const char *opt : {"", "-o theory.euf.dyn_ack_limit=20 "}) {
            const std::string ours =
                la_test::command_output("timeout 60 " + la_test::solver_path() + " " + opt + path);
            EXPECT_EQ(ours.substr(0, ours.find('\n')), z3) << "n " << c.n << " bug " << c.bug << " " << opt;
        }
    }
}

namespace {

// A random chain of links over Int constants for the equalities that
// preprocessing finds in disjunctions, in shapes that do and do not imply
// x_i = x_{i+1}: two or three paths, paths through f, paths with a Boolean
// beside the equalities and sums as their sides, the disjunction written as
// a negated conjunction, a path that contradicts itself, a path through a
// numeral, and broken links (a path to another end, a path of one equality,
// a path without an equality at all).
struct LinkChain {
    int n;
    std::vector<std::string> links;
    std::string decls;
};

LinkChain link_chain(std::mt19937 &rng)
{
    LinkChain c;
    c.n = 3 + int(rng() % 6);
    c.decls = "(declare-fun f (Int) Int)\n";
    for (int i = 0; i <= c.n; ++i)
        for (const char *v : {"x", "y", "z", "w"}) c.decls += "(declare-fun " + std::string(v) + std::to_string(i) + " () Int)\n";
    for (int i = 0; i <= c.n; ++i) c.decls += "(declare-fun p" + std::to_string(i) + " () Bool)\n";
    for (int i = 0; i < c.n; ++i) {
        const std::string k = std::to_string(i), x = "x" + k, x1 = "x" + std::to_string(i + 1), y = "y" + k,
                          z = "z" + k, w = "w" + k, p = "p" + k;
        auto path = [&](const std::string &a, const std::string &m, const std::string &b) {
            return "(and (= " + a + " " + m + ") (= " + m + " " + b + "))";
        };
        std::string l;
        switch (rng() % 11) {
        case 0: l = "(or " + path(x, y, x1) + " " + path(x, z, x1) + ")"; break;
        case 1:
            l = "(or (and (= (f " + x + ") " + y + ") (= (f " + y + ") " + x1 + ")) (and (= (f " + x + ") " + z +
                ") (= (f " + z + ") " + x1 + ")))";
            break;
        case 2: l = "(or " + path(x, y, x1) + " " + path(x, z, x1) + " " + path(x, w, x1) + ")"; break;
        case 3:
            l = "(or (and " + p + " (= (+ " + x + " 1) " + y + ") (= " + y + " (+ " + x1 + " 1))) (and (not " + p +
                ") (= (+ " + x + " 1) " + z + ") (= " + z + " (+ " + x1 + " 1))))";
            break;
        case 4: l = "(not (and (not " + path(x, y, x1) + ") (not " + path(x, z, x1) + ")))"; break;
        case 5: l = "(or " + path(x, y, x1) + " (and (= " + x + " " + z + ") (not (= " + z + " " + x + "))))"; break;
        case 6: l = "(or " + path(x, y, x1) + " (and (= " + x + " 3) (= " + x1 + " 3)))"; break;
        case 7: l = "(or " + path(x, y, x1) + " " + path(x, z, w) + ")"; break;
        case 8: l = "(or " + path(x, y, x1) + " (= " + x + " " + z + "))"; break;
        case 9: l = "(or " + path(x, y, x1) + " " + p + ")"; break;
        default: l = "(or " + path(x, y, x1) + " (and (= " + x + " 3) (= " + x1 + " 4)))"; break;
        }
        c.links.push_back(l);
    }
    return c;
}

// The verdicts of smtlib-solve's output in order and, for each "sat", the
// assertions pinning the model's Int constants.
void read_answers(const std::string &out, std::vector<std::string> &verdicts, std::vector<std::string> &pins)
{
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "sat" || line == "unsat" || line == "unknown") {
            verdicts.push_back(line);
            pins.emplace_back();
            continue;
        }
        const std::string head = "(define-fun ";
        const auto at = line.find(head);
        const auto sort = line.find(" () Int ");
        if (at == std::string::npos || sort == std::string::npos || pins.empty()) continue;
        const std::string name = line.substr(at + head.size(), sort - at - head.size());
        const std::string value = line.substr(sort + 8, line.size() - sort - 9);
        pins.back() += "(assert (= " + name + " " + value + "))\n";
    }
}

} // namespace

// Chains of links in scopes: part of the links at the bottom, the rest with
// an end disequality in a scope that is popped again, then another end
// alone. Equalities found in a scope's disjunctions must go with it: after
// the pop, x_0 != x_1 at the bottom is sat unless the bottom's links imply
// x_0 = x_1. Every verdict is z3's, and every model, its Int constants
// pinned, keeps the assertions in force at z3's sat.
TEST(ChainDifferential, LinksInScopesAgreeWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    int unsat = 0, sat = 0;
    for (unsigned seed = 0; seed < 24; ++seed) {
        std::mt19937 rng(seed);
        LinkChain c = link_chain(rng);
        std::shuffle(c.links.begin(), c.links.end(), rng);
        const size_t low = rng() % (c.links.size() + 1);
        const std::string end = "(not (= x0 x" + std::to_string(c.n) + "))";
        const std::string fixed = rng() % 2 ? "(= (f x0) x0)" : "(= x0 (+ x0 0))";
        // the assertions in force at each check
        std::vector<std::string> bottom{fixed}, scoped;
        for (size_t i = 0; i < low; ++i) bottom.push_back(c.links[i]);
        for (size_t i = low; i < c.links.size(); ++i) scoped.push_back(c.links[i]);
        scoped.push_back(end);
        std::vector<std::vector<std::string>> in_force;
        std::string body;
        auto assert_all = [&](const std::vector<std::string> &v) {
            for (const std::string &a : v) body += "(assert " + a + ")\n";
        };
        auto check = [&](std::vector<std::string> v) {
            body += "(check-sat)\n(get-model)\n";
            in_force.push_back(std::move(v));
        };
        assert_all(bottom);
        check(bottom);
        body += "(push 1)\n";
        assert_all(scoped);
        std::vector<std::string> all = bottom;
        all.insert(all.end(), scoped.begin(), scoped.end());
        check(all);
        body += "(pop 1)\n";
        const std::string near = "(not (= x0 x1))";
        body += "(assert " + near + ")\n";
        bottom.push_back(near);
        check(bottom);
        const std::string script = "(set-option :produce-models true)\n(set-logic QF_UFLIA)\n" + c.decls + body;
        const std::string path = la_test::script_file("links-", script);
        ASSERT_FALSE(path.empty());
        const std::string ours = la_test::command_output("timeout 20 " + la_test::solver_path() + " " + path);
        std::vector<std::string> verdicts, pins;
        read_answers(ours, verdicts, pins);
        std::vector<std::string> expected, ignored;
        read_answers(la_test::oracle_output("z3", script), expected, ignored);
        ASSERT_EQ(verdicts, expected) << "seed " << seed << "\n" << script << ours;
        for (size_t k = 0; k < verdicts.size(); ++k) {
            if (verdicts[k] != "sat") {
                ++unsat;
                continue;
            }
            ++sat;
            std::string pinned = "(set-logic QF_UFLIA)\n" + c.decls;
            for (const std::string &a : in_force[k]) pinned += "(assert " + a + ")\n";
            ASSERT_FALSE(pins[k].empty()) << "seed " << seed << " check " << k << "\n" << ours;
            EXPECT_EQ(la_test::run_oracle("z3", pinned + pins[k] + "(check-sat)\n"), "sat")
                << "seed " << seed << " check " << k << ": the model does not satisfy the assertions\n"
                << script << ours;
        }
    }
    // both verdicts are met often
    EXPECT_GT(unsat, 8);
    EXPECT_GT(sat, 8);
}
