// Mixed integer/real problems whose equations tie a real variable to integer
// ones (b = 2 + i, c = b + j: c is 2 + i + j): the bounds of the real
// variable must hold a point of its lattice. Branching on the unbounded
// integers alone never ends there, since the real variables follow every
// branch. Each script runs under a time limit (a hang fails), with proofs off
// and on, the answer is the one stated (z3 and cvc5 do not end on the
// unsatisfiable ones either, so the table states why), every model is judged
// by z3, and every interpolant of a split of such a problem is judged by z3
// (the proofs themselves are read by the checker of the integer layer's
// proofs, IntProofs.LatticeConflictsOfRealVariables). Where two or three rows
// tie one real variable to integers, together on a coarser lattice than
// each alone, z3 answers at once: there its answer must be the stated one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <regex>
#include <set>

#include "la_test_util.h"

namespace {

struct Case {
    const char *name;
    std::vector<std::string> asserts;
    const char *expected;
};

const char *decls = "(declare-fun i () Int)\n(declare-fun j () Int)\n(declare-fun k () Int)\n"
                    "(declare-fun m () Int)\n(declare-fun a () Real)\n(declare-fun b () Real)\n"
                    "(declare-fun c () Real)\n(declare-fun e () Real)\n(declare-fun p () Bool)\n";

// The two steps b = a + s·i and c = b + s·j, each with a way out through p.
std::vector<std::string> chain(const std::string &step, std::vector<std::string> more)
{
    std::vector<std::string> out = {"(= a 2.0)",
                                    "(or (and p (= e b)) (= b (+ a (* " + step + " (to_real i)))))",
                                    "(or (and p (= e c)) (= c (+ b (* " + step + " (to_real j)))))"};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Two rows on c: c = 2 + i + j is an integer, 2c = 1 + 3m lies on 1/2 + 3/2·Z,
// and together c = 2 + 3n (m odd). Each alone has a point in [6.5, 7.9]
// (7, and 6.5), the two together none.
const std::string integral_row = "(= c (+ 2.0 (to_real i) (to_real j)))";
const std::string halves_row = "(= (* 2.0 c) (+ 1.0 (* 3.0 (to_real m))))";
std::vector<std::string> two_rows(std::vector<std::string> more)
{
    std::vector<std::string> out = {integral_row, halves_row};
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

// Three rows: b = 1/2 + i and c = b + j/2 put c on Z/2, 3c = 1 + 2m on
// 1/3 + 2/3·Z; together c is an odd integer (any two leave room in (1.1, 2.4)).
std::vector<std::string> three_rows(std::vector<std::string> more)
{
    std::vector<std::string> out = {"(= b (+ 0.5 (to_real i)))", "(= c (+ b (* 0.5 (to_real j))))",
                                    "(= (* 3.0 c) (+ 1.0 (* 2.0 (to_real m))))"};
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
        // two rows on one real variable: c = 2 + 3n
        {"two rows", two_rows({"(<= 6.5 c)", "(<= c 7.9)"}), "unsat"},
        {"two rows, strict", two_rows({"(< 5.0 c)", "(< c 8.0)"}), "unsat"},
        {"two rows, room", two_rows({"(<= 6.5 c)", "(<= c 8.0)"}), "sat"},
        // the first way of a choice holds no point of the lattice: its
        // conflict sends the search to the second, which holds 11
        {"two rows, a choice", two_rows({"(<= 6.5 c)", "(<= c 11.5)", "(or (<= c 7.9) (<= 11.0 c))"}), "sat"},
        {"two rows, one way out", {"(or p " + integral_row + ")", halves_row, "(not p)", "(<= 6.5 c)", "(<= c 7.9)"},
         "unsat"},
        {"two rows, way out taken", {"(or p " + integral_row + ")", halves_row, "(<= 6.5 c)", "(<= c 7.9)"}, "sat"},
        // three rows: c odd
        {"three rows", three_rows({"(< 1.1 c)", "(< c 2.4)"}), "unsat"},
        {"three rows, room", three_rows({"(< 1.1 c)", "(< c 3.4)"}), "sat"},
        {"three rows, a choice", three_rows({"(< 1.1 c)", "(< c 3.4)", "(or (< c 2.4) (< 2.9 c))"}), "sat"},
        // rows whose integer remainder has no integer solution, whatever the
        // bounds: c = i + 2k and 2c = 1 + 4j + 2i leave 4k - 4j = 1; b in Z/2,
        // c = b + 3j and 4c = 3 + 6m leave c both in Z/2 and in 3/4 + 3/2·Z
        {"no integer solution",
         {"(= c (+ (to_real i) (* 2.0 (to_real k))))", "(= (* 2.0 c) (+ 1.0 (* 4.0 (to_real j)) (* 2.0 (to_real i))))",
          "(<= 0.0 c)"},
         "unsat"},
        {"no integer solution, three rows",
         {"(= (* 2.0 b) (+ 1.0 (to_real i)))", "(= c (+ b (* 3.0 (to_real j))))",
          "(= (* 4.0 c) (+ 3.0 (* 6.0 (to_real m))))", "(< 4.0 c)", "(< c 5.4)"},
         "unsat"},
        // integer rows whose bounds, rounded, fix them: 7/3 < i + k < 10/3
        // is i + k = 3, with 6c = -4 + 5k - 18j + 11i and 4c = -2 + 5i - 2m
        // it leaves 3i - 6m + 36j = 28, no integer solution
        {"an integer row fixed by rounding",
         {"(= (* 6.0 c) (+ (- 4.0) (* 5.0 (to_real k)) (* (- 18.0) (to_real j)) (* 11.0 (to_real i))))",
          "(= (* 4.0 c) (+ (- 2.0) (* 5.0 (to_real i)) (* (- 2.0) (to_real m))))",
          "(< (/ 7.0 3.0) (+ (to_real k) (to_real i)))", "(< (+ (to_real k) (to_real i)) (/ 10.0 3.0))"},
         "unsat"},
        // 4/3 < j + k < 7/3 fixes j + k = 2; b = -k/2 within [-1/2, ...)
        // and b = -8/3 - 17/6 k - i - 3m - 3/2 j: k = -2, j = 4, and
        // i + 3m = -4, a line of integer points that branching follows
        // without end until the equation is known
        {"an integer row fixed by rounding, sat",
         {"(<= (- 0.5) b)", "(or (< c 2.0) (> b 0.0))",
          "(= b (+ (- (/ 8.0 3.0)) (* (- (/ 17.0 6.0)) (to_real k)) (* (- 1.0) (to_real i)) (* (- 3.0) (to_real m)) "
          "(* (- 1.5) (to_real j))))",
          "(< (/ 4.0 3.0) (+ (to_real k) (to_real j)))", "(= (* 2.0 b) (- (to_real k)))",
          "(< (+ (to_real k) (to_real j)) (/ 7.0 3.0))"},
         "sat"},
        // c = -5/3 - i + a/2 - 7/3 b with b on
        // 2/3 + Z leaves c - a/2 on -2/9 + Z/3, and the bounds of c
        // ([-2, -1.9)) and of a ((-2/3, -11/30)) put c - a/2 within
        // (-1.8167, -1.5667), which holds none; a's own row has a free real
        {"a sum of bounded real columns on a lattice",
         {"(< (- (/ 2.0 3.0)) a)", "(< a (- (/ 11.0 30.0)))", "(<= (- 2.0) c)", "(< c (- 1.9))",
          "(= c (+ (- (/ 5.0 3.0)) (* (- 1.0) (to_real i)) (* 0.5 a) (* (- (/ 7.0 3.0)) b)))",
          "(= b (+ (- (/ 1.0 3.0)) (* 2.0 (to_real i)) (* (- 3.0) (to_real j))))",
          "(= a (+ 3.0 (* 2.0 (to_real k)) (* (/ 5.0 3.0) e)))"},
         "unsat"},
        {"a sum of bounded real columns, room",
         {"(< (- (/ 2.0 3.0)) a)", "(< a (- (/ 11.0 30.0)))", "(<= (- 2.0) c)", "(< c (- 1.5))",
          "(= c (+ (- (/ 5.0 3.0)) (* (- 1.0) (to_real i)) (* 0.5 a) (* (- (/ 7.0 3.0)) b)))",
          "(= b (+ (- (/ 1.0 3.0)) (* 2.0 (to_real i)) (* (- 3.0) (to_real j))))",
          "(= a (+ 3.0 (* 2.0 (to_real k)) (* (/ 5.0 3.0) e)))"},
         "sat"},
        {"integer solutions, three rows",
         {"(= (* 2.0 b) (+ 1.0 (to_real i)))", "(= c (+ b (* 3.0 (to_real j))))",
          "(= (* 4.0 c) (+ 2.0 (* 6.0 (to_real m))))", "(< 4.0 c)", "(< c 5.4)"},
         "sat"},
    };
    for (const Case &k : cases) {
        la_test::Family f{"QF_LIRA", decls, k.asserts};
        // z3 ends on the problems with several rows on one variable (not on
        // most others): where it answers, the stated answer is its.
        const std::string z3 = la_test::run_oracle("z3", f.script(false) + "(check-sat)\n", 5);
        if (z3 == "sat" || z3 == "unsat") {
            EXPECT_EQ(z3, k.expected) << k.name << ": the table disagrees with z3";
        }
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

namespace {

// The declared symbols a text names.
std::set<std::string> symbols_in(const std::string &text)
{
    static const std::regex word("[A-Za-z_][A-Za-z0-9_]*");
    static const std::set<std::string> declared = {"i", "j", "k", "m", "a", "b", "c", "e", "p"};
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
        if (declared.count(it->str())) out.insert(it->str());
    return out;
}

std::string conjunction(const std::vector<std::string> &fs)
{
    std::string s = "(and true";
    for (const std::string &f : fs) s += " " + f;
    return s + ")";
}

} // namespace

// Interpolants of splits of the problems above: the lattice step's two
// tightened bounds have their sources on both sides, and a strict bound of a
// real variable among them. z3 judges each interpolant: A and not I
// unsatisfiable, I and B unsatisfiable, I over shared symbols. z3 does not
// end on most of these problems with unbounded integers, so it judges them
// with the integer variables within [-20, 20]; an interpolant that fails
// there fails everywhere.
TEST_F(MixedLattice, InterpolantsOfLatticeConflicts)
{
    struct Split {
        const char *name;
        std::vector<std::string> a, b;
    };
    const std::vector<std::string> c1 = chain("1.0", {}), c2 = chain("0.5", {});
    // chain(): a = 2, the step to b, the step to c
    const std::vector<Split> splits = {
        {"steps apart", {c1[0], c1[1]}, {c1[2], "(not p)", "(< 7.0 c)", "(< c 8.0)"}},
        {"steps in A", {c1[0], c1[1], c1[2]}, {"(not p)", "(< 7.0 c)", "(< c 8.0)"}},
        {"steps in B", {"(not p)", "(< 7.0 c)", "(< c 8.0)"}, {c1[0], c1[1], c1[2]}},
        {"bounds apart", {c1[2], "(< 7.0 c)"}, {c1[0], c1[1], "(not p)", "(< c 8.0)"}},
        {"halves apart", {c2[0], c2[1], "(not p)"}, {c2[2], "(< 7.1 c)", "(< c 7.4)"}},
        {"bounded sum", {c1[0], c1[1]}, {"(not p)", "(< 7.0 (+ b (to_real j)))", "(< (+ b (to_real j)) 8.0)"}},
        {"one row", {"(= c (+ 2.0 (to_real i) (to_real j)))"}, {"(< 7.0 c)", "(< c 8.0)"}},
        {"thirds", {"(= (* 3.0 c) (+ 1.0 (* 3.0 (to_real i)) (* 6.0 (to_real j))))", "(< 0.4 c)"}, {"(< c 1.2)"}},
        // several rows on c: the lattice of their sum, and equations whose
        // integer remainder has no integer solution
        {"two rows apart", {integral_row}, {halves_row, "(<= 6.5 c)", "(<= c 7.9)"}},
        {"two rows and bounds apart", {integral_row, "(<= 6.5 c)"}, {halves_row, "(<= c 7.9)"}},
        {"two rows, bounds in A", {"(<= 6.5 c)", "(<= c 7.9)"}, {integral_row, halves_row}},
        {"three rows apart", {three_rows({})[0], three_rows({})[2], "(< 1.1 c)"}, {three_rows({})[1], "(< c 2.4)"}},
        {"no integer solution apart",
         {"(= c (+ (to_real i) (* 2.0 (to_real k))))"},
         {"(= (* 2.0 c) (+ 1.0 (* 4.0 (to_real j)) (* 2.0 (to_real i))))"}},
        {"no integer solution, three rows apart",
         {"(= (* 2.0 b) (+ 1.0 (to_real i)))", "(< 4.0 c)"},
         {"(= c (+ b (* 3.0 (to_real j))))", "(= (* 4.0 c) (+ 3.0 (* 6.0 (to_real m))))"}},
    };
    std::string box;
    for (const char *z : {"i", "j", "k", "m"}) box += "(assert (<= (- 20) " + std::string(z) + " 20))\n";
    for (const Split &k : splits) {
        for (const char *floor : {"false", "true"}) {
            std::string script = "(set-option :produce-interpolants true)\n(set-logic QF_LIRA)\n" + std::string(decls);
            for (const std::string &f : k.a) script += "(assert (! " + f + " :interpolation-group A))\n";
            for (const std::string &f : k.b) script += "(assert (! " + f + " :interpolation-group B))\n";
            script += "(check-sat)\n(get-interpolant (A))\n";
            const std::string path = la_test::script_file("lattice-itp-", script);
            ASSERT_FALSE(path.empty());
            const std::string ours = la_test::command_output("timeout 20 " + la_test::solver_path() +
                                                             " -o theory.la.interpolation_laz_use_floor=" + floor +
                                                             " " + path);
            const std::string what = std::string(k.name) + ", floor terms " + floor;
            const size_t nl = ours.find('\n');
            ASSERT_EQ(ours.substr(0, nl), "unsat") << what << " (empty: no answer in 20 s)\n" << script << ours;
            std::string itp = nl == std::string::npos ? "" : ours.substr(nl + 1);
            while (!itp.empty() && std::isspace(static_cast<unsigned char>(itp.back()))) itp.pop_back();
            ASSERT_FALSE(itp.empty()) << what << "\n" << ours;
            ASSERT_EQ(itp.find("(error"), std::string::npos) << what << "\n" << script << ours;
            const std::string head = "(set-logic QF_LIRA)\n" + std::string(decls) + box;
            EXPECT_EQ(la_test::run_oracle("z3", head + "(assert " + conjunction(k.a) + ")\n(assert (not " + itp +
                                                    "))\n(check-sat)\n"),
                      "unsat")
                << what << ": A does not imply " << itp;
            EXPECT_EQ(la_test::run_oracle("z3", head + "(assert " + conjunction(k.b) + ")\n(assert " + itp +
                                                    ")\n(check-sat)\n"),
                      "unsat")
                << what << ": consistent with B: " << itp;
            std::set<std::string> sa, sb;
            for (const std::string &f : k.a) sa.merge(symbols_in(f));
            for (const std::string &f : k.b) sb.merge(symbols_in(f));
            for (const std::string &x : symbols_in(itp))
                EXPECT_TRUE(sa.count(x) && sb.count(x)) << what << ": " << x << " is not shared in " << itp;
        }
    }
}
