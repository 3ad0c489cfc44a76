// Mixed integer/real problems whose equations tie a real variable to integer
// ones (b = 2 + i, c = b + j: c is 2 + i + j): the bounds of the real
// variable must hold a point of its lattice. Branching on the unbounded
// integers alone never ends there, since the real variables follow every
// branch. Each script runs under a time limit (a hang fails), with proofs off
// and on, the answer is the one stated (z3 and cvc5 do not end on the
// unsatisfiable ones either, so the table states why), every model is judged
// by z3 (the proofs themselves are read by the checker of the integer
// layer's proofs, IntProofs.LatticeConflictsOfRealVariables).
#include <gtest/gtest.h>

#include <unistd.h>

#include "la_test_util.h"

namespace {

struct Case {
    const char *name;
    std::vector<std::string> asserts;
    const char *expected;
};

const char *decls = "(declare-fun i () Int)\n(declare-fun j () Int)\n(declare-fun a () Real)\n"
                    "(declare-fun b () Real)\n(declare-fun c () Real)\n(declare-fun e () Real)\n"
                    "(declare-fun p () Bool)\n";

// The two steps b = a + s·i and c = b + s·j, each with a way out through p.
std::vector<std::string> chain(const std::string &step, std::vector<std::string> more)
{
    std::vector<std::string> out = {"(= a 2.0)",
                                    "(or (and p (= e b)) (= b (+ a (* " + step + " (to_real i)))))",
                                    "(or (and p (= e c)) (= c (+ b (* " + step + " (to_real j)))))"};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

} // namespace

class MixedLattice : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
        if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    }
};

TEST_F(MixedLattice, RealVariablesTiedToIntegers)
{
    const Case cases[] = {
        // p free: p with e = b = c in (7, 8)
        {"p free", chain("1.0", {"(< 7.0 c)", "(< c 8.0)"}), "sat"},
        // c = 2 + i + j is an integer, and (7, 8) holds none
        {"p false", chain("1.0", {"(not p)", "(< 7.0 c)", "(< c 8.0)"}), "unsat"},
        {"p false, c up to 8", chain("1.0", {"(not p)", "(< 7.0 c)", "(<= c 8.0)"}), "sat"},
        // c = 2 + (i + j)/2: 7.5 lies in (7.1, 7.6), nothing of 2 + Z/2 in (7.1, 7.4)
        {"halves, room", chain("0.5", {"(not p)", "(< 7.1 c)", "(< c 7.6)"}), "sat"},
        {"halves, none", chain("0.5", {"(not p)", "(< 7.1 c)", "(< c 7.4)"}), "unsat"},
        // c = 2 + 2(i + j): even, and (4, 6) holds no even number but 4 and 6
        {"evens, open", chain("2.0", {"(not p)", "(< 4.0 c)", "(< c 6.0)"}), "unsat"},
        {"evens, closed", chain("2.0", {"(not p)", "(< 4.0 c)", "(<= c 6.0)"}), "sat"},
        // the bounded sum b + j = 2 + i + j, and then c = b + j as well
        {"bounded sum", chain("1.0", {"(not p)", "(< 7.0 (+ b (to_real j)))", "(< (+ b (to_real j)) 8.0)"}), "unsat"},
        {"bounded sum, room", chain("1.0", {"(not p)", "(< 7.0 (+ b (to_real j)))", "(<= (+ b (to_real j)) 8.0)"}),
         "sat"},
        // one equation over both sorts, no Boolean way out
        {"one row", {"(= c (+ 2.0 (to_real i) (to_real j)))", "(< 7.0 c)", "(< c 8.0)"}, "unsat"},
        {"one row, scaled", {"(= (* 3.0 c) (+ 1.0 (to_real i) (* 2.0 (to_real j))))", "(< 0.3 c)", "(< c 0.4)"},
         "sat"},
        // 3c = 1 + 3i + 6j: c in 1/3 + Z, and (0.4, 1.2) holds none
        {"one row, thirds", {"(= (* 3.0 c) (+ 1.0 (* 3.0 (to_real i)) (* 6.0 (to_real j))))", "(< 0.4 c)", "(< c 1.2)"},
         "unsat"},
    };
    for (const Case &k : cases) {
        la_test::Family f{"QF_LIRA", decls, k.asserts};
        for (const bool proofs : {false, true}) {
            // With proofs on, the refutation is asked for after unsat: it
            // must be there, with the lattice step among its theory steps.
            const std::string script = (proofs ? "(set-option :produce-proofs true)\n" : "") + f.script(true) +
                                       "(check-sat)\n" + (std::string(k.expected) == "unsat" && proofs
                                                              ? "(get-proof)\n"
                                                              : "(get-model)\n");
            const std::string path = la_test::script_file("lattice-", script);
            ASSERT_FALSE(path.empty());
            const std::string ours = la_test::command_output("timeout 20 " + la_test::solver_path() + " " + path);
            const std::string verdict = ours.substr(0, ours.find('\n'));
            const std::string what = std::string(k.name) + (proofs ? ", proofs on" : "");
            ASSERT_EQ(verdict, k.expected) << what << " (empty: no answer in 20 s)\n" << script << ours;
            if (verdict == "sat") la_test::check_model(f, ours, what, false);
            if (verdict == "unsat" && proofs) {
                EXPECT_NE(ours.find("(proof"), std::string::npos) << what << "\n" << ours;
                EXPECT_EQ(ours.find("(error"), std::string::npos) << what << "\n" << ours;
                EXPECT_NE(ours.find("(la-tight"), std::string::npos) << what << ": no tightening step\n" << ours;
            }
        }
    }
}
