// Pigeonhole scripts through smtlib-solve, where the holes (and the pigeons)
// are interchangeable and the preprocessing adds symmetry-breaking clauses.
// Every verdict, under several seeds of the search, must be z3's, and every
// model is judged by z3: the values of the pigeons' holes and of the holes
// are pinned to pairwise distinct elements and the script must stay
// satisfiable. Scripts that go on after a first check (an assertion, a
// level, assumptions that the clauses of the first check would contradict)
// must be answered as if the clauses had never been made.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smt/la/la_test_util.h"
#include "smt/theory/theory_test_util.h"

using namespace theory_test;

namespace {

std::string pigeons(int n, int holes, const std::string &extra)
{
    return "(set-logic QF_UF)\n" + theory_test::pigeon_script(n, holes, extra);
}

std::string value_query(int n, int holes)
{
    std::string terms;
    for (int i = 0; i < n; ++i) terms += " (h p" + std::to_string(i) + ")";
    for (int j = 0; j < holes; ++j) terms += " k" + std::to_string(j);
    return "(get-value (" + terms + "))\n";
}

} // namespace

TEST(SymmetryDifferential, PigeonVerdictsAndModelsAgreeWithZ3)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    struct Case {
        int n, holes;
        std::string extra;
    } cases[] = {
        {7, 6, ""},
        {9, 8, ""},
        {5, 5, ""},
        {5, 7, ""},
        // one hole or one pigeon singled out: the rest stay interchangeable
        {6, 6, "(assert (not (= (h p0) k0)))\n(assert (not (= (h p1) k0)))\n"},
        {6, 6, "(assert (or (= (h p2) k3) (= (h p4) k3)))\n"},
        {7, 7, "(assert (not (= (h p0) k0)))\n(assert (not (= (h p0) k1)))\n(assert (not (= (h p1) k1)))\n"},
        // no pigeon in the first hole and none in the last: too few holes
        {5, 6,
         "(assert (not (= (h p0) k0)))\n(assert (not (= (h p1) k0)))\n(assert (not (= (h p2) k0)))\n"
         "(assert (not (= (h p3) k0)))\n(assert (not (= (h p4) k0)))\n(assert (not (= (h p0) k5)))\n"
         "(assert (not (= (h p1) k5)))\n(assert (not (= (h p2) k5)))\n(assert (not (= (h p3) k5)))\n"
         "(assert (not (= (h p4) k5)))\n"},
    };
    int sat = 0, unsat = 0, index = 0;
    for (const Case &c : cases) {
        const std::string name = "pigeon_" + std::to_string(index++);
        const std::string assertions = pigeons(c.n, c.holes, c.extra);
        const std::string path = dir + "/" + name + ".smt2";
        std::ofstream(path) << assertions << "(check-sat)\n";
        const std::string z3 = answer(dir, {"timeout", "60", "z3", path});
        ASSERT_TRUE(z3 == "sat" || z3 == "unsat") << name << ": z3 said " << z3;
        ++(z3 == "sat" ? sat : unsat);
        const std::string query = dir + "/query_" + name + ".smt2";
        std::ofstream(query) << "(set-option :produce-models true)\n"
                             << assertions << "(check-sat)\n"
                             << (z3 == "sat" ? value_query(c.n, c.holes) : "");
        for (const char *search_seed : {"1", "7", "91648253"}) {
            std::string out;
            run_program(
                {"timeout", "60", bin("smtlib-solve"), "-o", std::string("random_seed=") + search_seed, query}, &out,
                dir);
            const std::string verdict = first_line(out);
            ASSERT_EQ(verdict, z3) << name << " (seed " << search_seed << ")\n" << out;
            if (verdict != "sat") continue;
            const std::string judge = dir + "/judge_" + name + ".smt2";
            std::ofstream(judge) << pinned_values_script(assertions, out.substr(out.find('\n') + 1));
            EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat")
                << name << " (seed " << search_seed << "): the model breaks the script\n"
                << out;
        }
    }
    EXPECT_GT(sat, 0);
    EXPECT_GT(unsat, 0);
}

// Three pigeons in four holes: satisfiable, and the first check's clauses put
// some pigeon in k0. Keeping every pigeon out of k0 afterwards is still
// satisfiable (the pigeons fit in k1..k3); with the clauses still in force it
// would not be.
TEST(SymmetryDifferential, LaterAssertionsLevelsAndAssumptionsSeeNoClauses)
{
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const auto tmp = temp_dir();
    const std::string dir = tmp.path();
    const std::string base = pigeons(3, 4, "") + "(check-sat)\n";
    const std::string out_of_k0 = "(not (= (h p0) k0)) (not (= (h p1) k0)) (not (= (h p2) k0))";
    const std::string keep_out = "(assert (and " + out_of_k0 + "))\n";
    const std::string continuations[] = {
        keep_out + "(check-sat)\n" + value_query(3, 4),
        "(push 1)\n" + keep_out + "(check-sat)\n" + value_query(3, 4) + "(pop 1)\n(check-sat)\n",
        "(check-sat-assuming (" + out_of_k0 + "))\n" + value_query(3, 4),
        // and a later assertion that makes it unsatisfiable is still seen
        keep_out + "(assert (not (= (h p0) k1)))\n(assert (not (= (h p1) k1)))\n(assert (not (= (h p2) k1)))\n"
                   "(check-sat)\n",
    };
    // the first check makes clauses, or this test proves nothing
    {
        const std::string path = dir + "/first.smt2";
        std::ofstream(path) << base;
        std::string log;
        run_program({"sh", "-c", bin("smtlib-solve") + " -o verbosity=2 " + path + " 2>&1"}, &log, dir);
        EXPECT_NE(log.find("interchangeable constants, 3 clauses"), std::string::npos) << log;
    }
    int index = 0;
    for (const std::string &rest : continuations) {
        const std::string name = "incremental_" + std::to_string(index++);
        const std::string path = dir + "/" + name + ".smt2";
        std::ofstream(path) << "(set-option :produce-models true)\n" << base << rest;
        std::string theirs, ours;
        run_program({"timeout", "60", "z3", path}, &theirs, dir);
        run_program({"timeout", "60", bin("smtlib-solve"), path}, &ours, dir);
        const std::vector<std::string> expected = verdict_lines(theirs);
        ASSERT_GE(expected.size(), 2u) << name << "\n" << theirs;
        EXPECT_EQ(verdict_lines(ours), expected) << name << "\n" << ours;
        // the model of the second check, judged with what was in force then
        if (expected[1] != "sat") continue;
        size_t second = ours.find("sat", ours.find('\n'));
        ASSERT_NE(second, std::string::npos) << ours;
        // (asserted, at the level, or assumed)
        const std::string in_force = pigeons(3, 4, keep_out);
        const std::string judge = dir + "/judge_" + name + ".smt2";
        std::ofstream(judge) << pinned_values_script(in_force, ours.substr(second));
        EXPECT_EQ(answer(dir, {"timeout", "60", "z3", judge}), "sat") << name << ": the model breaks the script\n"
                                                                       << ours;
    }
}
