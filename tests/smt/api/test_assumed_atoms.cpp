// Checks under assumptions whose atoms the constraint encoder defines by
// clauses (congruences modulo a constant, integer parts), through
// smtlib-solve with the equality solver on and off: every verdict is z3's
// (the congruences written with mod for it), and every model, its constants
// pinned into the assertions and that check's assumptions, keeps z3 at sat.
// The engine took such an atom, assumed and nowhere asserted, for a free
// Boolean (x even and x + 2 odd was sat), and an atom assumed once kept its
// place in the models of later checks, with whatever value the engine left
// it: the scripts assume atoms in one check and leave them out of the next.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "smt/dpll/dpll_test_util.h"
#include "smt/theory/theory_test_util.h"

namespace {

using dpll_test::run_program;

struct Script {
    std::string head;                     // declarations and assertions
    std::vector<std::vector<std::string>> checks; // the assumed literals of each check, in our syntax
};

// A small generator, the same scripts on every machine.
struct Lcg {
    uint64_t s;
    int next(int n)
    {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return int((s >> 33) % uint64_t(n));
    }
};

Script make_script(int seed)
{
    Lcg g{uint64_t(seed) * 7919 + 13};
    Script s;
    const int n = 4;
    s.head = "(set-logic QF_LIA)\n";
    for (int i = 0; i < n; ++i) s.head += "(declare-fun x" + std::to_string(i) + " () Int)\n";
    for (int i = 0; i < n; ++i) s.head += "(assert (<= 0 x" + std::to_string(i) + " 12))\n";
    for (int i = 1; i < n; ++i)
        s.head += "(assert (= x" + std::to_string(i) + " (+ x" + std::to_string(g.next(i)) + " " +
                  std::to_string(g.next(5)) + ")))\n";
    for (int c = 0; c < 5; ++c) {
        std::vector<std::string> lits;
        const int k = 1 + g.next(3);
        for (int j = 0; j < k; ++j) {
            const int m = 2 + g.next(3);
            std::string arg = "(+ x" + std::to_string(g.next(n)) + " " + std::to_string(g.next(4)) + ")";
            std::string atom = "((_ divisible " + std::to_string(m) + ") " + arg + ")";
            lits.push_back(g.next(2) ? atom : "(not " + atom + ")");
        }
        s.checks.push_back(lits);
    }
    return s;
}

// z3's spelling of a congruence: (= (mod t m) 0).
std::string for_z3(const std::string &lit)
{
    static const std::regex congruence(R"(\(\(_ divisible (\d+)\) (\([^()]*\))\))");
    return std::regex_replace(lit, congruence, "(= (mod $2 $1) 0)");
}

std::string z3_answer(const std::string &dir, const std::string &name, const std::string &text)
{
    const std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    std::string out;
    run_program({"z3", path}, &out, dir);
    return out;
}

struct Tally {
    int sat_models = 0, unsat = 0;
};

// Runs the checks of s in one script with both settings of the equality
// solver and judges every verdict and model.
void run_and_judge(const std::string &dir, const std::string &label, const Script &s, Tally &tally)
{
    std::string ours_text = s.head;
    std::vector<std::string> expected;
    for (size_t c = 0; c < s.checks.size(); ++c) {
        std::string asserted;
        ours_text += "(check-sat-assuming (";
        for (const std::string &l : s.checks[c]) {
            ours_text += l + " ";
            asserted += "(assert " + for_z3(l) + ")\n";
        }
        ours_text += "))\n(get-model)\n";
        std::string z3 = z3_answer(dir, "z.smt2", s.head + asserted + "(check-sat)\n");
        ASSERT_TRUE(z3 == "sat\n" || z3 == "unsat\n") << label << ": " << z3;
        expected.push_back(z3.substr(0, z3.size() - 1));
    }
    const std::string path = dir + "/" + label + ".smt2";
    std::ofstream(path) << ours_text;
    for (const char *euf : {"true", "false"}) {
        std::string out;
        run_program({theory_test::bin("smtlib-solve"), "-o", "model_generation=true", "-o",
                     std::string("theory.euf.enabled=") + euf, path},
                    &out, dir);
        std::istringstream lines(out);
        std::string line;
        size_t c = 0;
        std::string pins;
        auto judge = [&]() {
            if (pins.empty()) return;
            std::string asserted;
            for (const std::string &l : s.checks[c - 1]) asserted += "(assert " + for_z3(l) + ")\n";
            EXPECT_EQ(z3_answer(dir, "p.smt2", s.head + asserted + pins + "(check-sat)\n"), "sat\n")
                << label << " check " << c << " euf " << euf << ": the model breaks it\n" << out;
            ++tally.sat_models;
            pins.clear();
        };
        while (std::getline(lines, line)) {
            if (line == "sat" || line == "unsat" || line == "unknown") {
                judge();
                ASSERT_LT(c, expected.size()) << out;
                EXPECT_EQ(line, expected[c]) << label << " check " << c << " euf " << euf;
                if (line == "unsat") ++tally.unsat;
                ++c;
                continue;
            }
            const std::string key = "(define-fun ", ty = " () Int ";
            const size_t at = line.find(key), t = line.find(ty);
            if (at == std::string::npos || t == std::string::npos) continue;
            const std::string name = line.substr(at + key.size(), t - at - key.size());
            pins += "(assert (= " + name + " " + line.substr(t + ty.size(), line.rfind(')') - t - ty.size()) + "))\n";
        }
        judge();
        EXPECT_EQ(c, expected.size()) << label << " euf " << euf << "\n" << out;
    }
}

} // namespace

TEST(AssumedAtoms, CongruencesAreDefinedAndModelsKeepOnlyTheirCheck)
{
    const auto tmp = theory_test::temp_dir();
    Tally tally;
    for (int seed = 1; seed <= 12; ++seed) run_and_judge(tmp.path(), "s" + std::to_string(seed), make_script(seed), tally);
    // both kinds of answer occur
    EXPECT_GT(tally.sat_models, 20);
    EXPECT_GT(tally.unsat, 10);
}

// Integer parts in assumed atoms: x = 2y with x / 2 rounded down being y + 1
// was sat; so was x / 3 rounded down being 3 with x < 9.
TEST(AssumedAtoms, IntegerPartsAreDefined)
{
    const auto tmp = theory_test::temp_dir();
    Script s;
    s.head = "(set-logic QF_LIRA)\n(declare-fun x () Int)\n(declare-fun y () Int)\n"
             "(assert (<= 0 x 10))\n(assert (<= 0 y 10))\n";
    const std::string half = "(to_int (/ (to_real x) 2.0))", third = "(to_int (/ (to_real x) 3.0))";
    s.checks = {
        {"(= " + half + " y)", "(= x (* 2 y))", "(not (= x 0))"},
        {"(= " + half + " (+ y 1))", "(= x (* 2 y))"},
        {"(= " + third + " y)", "(= y 3)", "(< x 9)"},
        {"(= " + third + " y)", "(= y 3)"},
        {"(not (= " + half + " y))", "(= x (* 2 y))"},
    };
    Tally tally;
    run_and_judge(tmp.path(), "floor", s, tally);
    EXPECT_EQ(tally.unsat, 6);
    EXPECT_EQ(tally.sat_models, 4);
}
