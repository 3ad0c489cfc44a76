// smtlib-solve's (get-unsat-core) on incremental scripts: every core names
// assertions in force at its check, each once, and z3 finds those
// assertions (with the check's assumptions) unsatisfiable by themselves.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <unistd.h>

#include "smt/la/la_test_util.h"

namespace {

// The formula of each (assert (! F :named N)) of the script, by name (the
// last one of a name given twice).
std::map<std::string, std::string> named_formulas(const std::string &script)
{
    std::map<std::string, std::string> out;
    const std::string head = "(assert (! ";
    for (size_t p = script.find(head); p != std::string::npos; p = script.find(head, p + 1)) {
        size_t q = p + head.size(), depth = 0;
        const size_t start = q;
        for (; q < script.size(); ++q) {
            if (script[q] == '(') ++depth;
            if (script[q] == ')') --depth;
            if (depth == 0 && (script[q] == ' ' || script[q] == ')')) break;
        }
        const std::string formula = script.substr(start, q + (script[q] == ')') - start);
        const size_t named = script.find(":named ", q);
        const size_t end = script.find(')', named);
        out[script.substr(named + 7, end - named - 7)] = formula;
    }
    return out;
}

struct Check {
    std::set<std::string> in_force; // the names of the assertions in force
    std::string assumed;            // the check's assumptions, as assertions
};

struct Case {
    const char *name;
    const char *script; // after the declarations
    std::vector<Check> checks; // one for each check followed by (get-unsat-core)
    const char *options;       // before the declarations
};

const char *const kDecls = "(set-option :produce-unsat-cores true)\n(set-logic QF_LIA)\n"
                           "(declare-fun p () Bool)\n(declare-fun q () Bool)\n(declare-fun x () Int)\n";

} // namespace

// A core of one answer was handed out again for every later answer until a
// pop (naming formulas that are satisfiable together), and a formula named
// in a level that pop closed, or named twice, kept every name in the core.
TEST(ScriptCores, EveryCoreIsUnsatisfiableAndInForce)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const Case cases[] = {
        {"assertions after a check under assumptions",
         "(assert (! (=> p (> x 0)) :named a1))\n(assert (! (=> p (< x 0)) :named a2))\n"
         "(check-sat-assuming (p))\n(get-unsat-core)\n"
         "(assert (! (> x 3) :named a3))\n(assert (! (< x 2) :named a4))\n(check-sat)\n(get-unsat-core)\n",
         {{{"a1", "a2"}, "(assert p)"}, {{"a1", "a2", "a3", "a4"}, ""}}, ""},
        {"other assumptions",
         "(assert (! (=> p (> x 0)) :named a1))\n(assert (! (=> p (< x 0)) :named a2))\n"
         "(assert (! (=> q (> x 5)) :named a3))\n(assert (! (=> q (< x 3)) :named a4))\n"
         "(check-sat-assuming (p))\n(get-unsat-core)\n(check-sat-assuming (q))\n(get-unsat-core)\n",
         {{{"a1", "a2", "a3", "a4"}, "(assert p)"}, {{"a1", "a2", "a3", "a4"}, "(assert q)"}}, ""},
        {"a plain check after another",
         "(assert (! (= x 1) :named a1))\n(assert (! (< x 0) :named a2))\n(check-sat)\n(get-unsat-core)\n"
         "(push 1)\n(assert (! (> x 3) :named a3))\n(check-sat)\n(get-unsat-core)\n",
         {{{"a1", "a2"}, ""}, {{"a1", "a2", "a3"}, ""}}, ""},
        {"a formula named in a closed level",
         "(assert (! (> x 0) :named a0))\n(push 1)\n(assert (! (< x 0) :named a1))\n(pop 1)\n"
         "(assert (! (< x 0) :named a3))\n(check-sat)\n(get-unsat-core)\n",
         {{{"a0", "a3"}, ""}}, ""},
        {"a formula asserted twice under its name",
         "(assert (! (> x 0) :named a0))\n(assert (! (< x 0) :named a1))\n(assert (! (< x 0) :named a1))\n"
         "(check-sat)\n(get-unsat-core)\n",
         {{{"a0", "a1"}, ""}}, ""},
        // with global declarations a name outlives the assertion that gave
        // it (both formulas here are the same term, false), and a name given
        // again names its formula anew
        {"a name whose assertion reset-assertions removed",
         "(assert (! (< x x) :named a0))\n(reset-assertions)\n(assert (! (> x x) :named a1))\n(check-sat)\n"
         "(get-unsat-core)\n",
         {{{"a1"}, ""}}, "(set-option :global-declarations true)\n"},
        {"a name given again after its level closed",
         "(push 1)\n(assert (! (< x 0) :named a0))\n(pop 1)\n(assert (! (> x 0) :named a1))\n"
         "(assert (! (< x 0) :named a0))\n(check-sat)\n(get-unsat-core)\n",
         {{{"a0", "a1"}, ""}}, "(set-option :global-declarations true)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = c.options + std::string(kDecls) + c.script;
        const std::map<std::string, std::string> formulas = named_formulas(script);
        const std::string out =
            la_test::command_output(la_test::solver_path() + " " + la_test::script_file("core-", script));
        std::vector<std::vector<std::string>> cores;
        std::istringstream lines(out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty() || line[0] != '(') continue;
            ASSERT_EQ(line.back(), ')') << out;
            std::istringstream names(line.substr(1, line.size() - 2));
            cores.emplace_back();
            for (std::string n; names >> n;) cores.back().push_back(n);
        }
        ASSERT_EQ(cores.size(), c.checks.size()) << out;
        for (size_t k = 0; k < cores.size(); ++k) {
            SCOPED_TRACE("core " + std::to_string(k));
            std::string judged = std::string(kDecls).substr(std::string(kDecls).find("(set-logic"));
            std::set<std::string> seen;
            for (const std::string &n : cores[k]) {
                EXPECT_TRUE(seen.insert(n).second) << n << " twice: " << out;
                EXPECT_TRUE(c.checks[k].in_force.count(n)) << n << " is not in force: " << out;
                judged += "(assert " + formulas.at(n) + ")\n";
            }
            judged += c.checks[k].assumed + "\n(check-sat)\n";
            EXPECT_EQ(la_test::run_oracle("z3", judged), "unsat") << judged << out;
        }
    }
}

// (get-unsat-assumptions) answers a subset of the assumptions as the script
// wrote them, which z3 finds inconsistent with the assertions. The answer
// was the solver's normal form of each term ((not (<= 2 x)) for (< x 2)),
// and a name declared anew after a pop came out as the solver's own name of
// its symbol (y!), which the script never declared.
TEST(ScriptCores, FailedAssumptionsAreWrittenAsGiven)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    struct Assuming {
        const char *name;
        const char *script;                  // the declarations and assertions
        std::vector<std::string> assumptions; // as written in the check
    };
    const Assuming cases[] = {
        {"an atom the solver normalises", "(declare-fun x () Int)\n(assert (> x 2))\n", {"(< x 2)"}},
        {"a negated atom", "(declare-fun x () Int)\n(assert (> x 2))\n", {"(not (> x 1))"}},
        {"a name declared anew after a pop",
         "(push 1)\n(declare-fun y () Int)\n(assert (< y 0))\n(check-sat)\n(pop 1)\n"
         "(declare-fun y () Real)\n(assert (> y 2.5))\n",
         {"(< y 2.0)"}},
        {"a quoted symbol, a conjunction, a comment between them",
         "(declare-fun x () Int)\n(declare-fun |a b| () Bool)\n(assert (> x 2))\n(assert (=> |a b| (< x 0)))\n",
         {"|a b|", "(and |a b|\n  (= x x)) ; (comment\n", "(<= 0 x)"}},
    };
    for (const Assuming &c : cases) {
        SCOPED_TRACE(c.name);
        std::string check = "(check-sat-assuming (";
        for (const std::string &a : c.assumptions) check += a + " ";
        check += "))\n(get-unsat-assumptions)\n";
        const std::string head = "(set-option :produce-unsat-assumptions true)\n(set-logic ALL)\n";
        const std::string out =
            la_test::command_output(la_test::solver_path() + " " + la_test::script_file("assumed-", head + c.script + check));
        const size_t at = out.rfind("unsat\n(");
        ASSERT_NE(at, std::string::npos) << out;
        std::string failed = out.substr(at + 7);
        ASSERT_GE(failed.size(), 2u) << out;
        failed = failed.substr(0, failed.rfind(')'));
        // every failed assumption is one of the texts given, without its
        // comment; together with the assertions they are unsatisfiable
        std::string judged = "(set-logic ALL)\n" + std::string(c.script);
        std::string rest = failed;
        for (std::string a : c.assumptions) {
            if (size_t semi = a.find(';'); semi != std::string::npos) a = a.substr(0, a.find_last_not_of(" \n", semi - 1) + 1);
            if (size_t p = rest.find(a); p != std::string::npos) {
                judged += "(assert " + a + ")\n";
                rest.erase(p, a.size());
            }
        }
        EXPECT_EQ(rest.find_first_not_of(" \n"), std::string::npos) << "not as written: " << failed;
        // (the script's own checks come first: the last answer is the one)
        const std::string verdict = la_test::oracle_output("z3", judged + "(check-sat)\n");
        EXPECT_EQ(verdict.substr(verdict.rfind('\n', verdict.size() - 2) + 1), "unsat\n") << judged << out;
    }
}

// A contradiction asserted under a level that a later push leaves open is
// found while the levels are opened, before any search: the answer is
// unsat, and its refutation must be recorded there too. It was not, and
// proofs, cores and interpolants all failed after a right unsat.
TEST(ScriptCores, AContradictionFoundWhileLevelsOpenHasItsRefutation)
{
    if (access(la_test::solver_path().c_str(), X_OK) != 0) GTEST_SKIP() << "smtlib-solve not built";
    if (!la_test::have_tool("z3")) GTEST_SKIP() << "z3 not installed";
    const std::string decls = "(set-logic QF_IDL)\n(declare-fun x () Int)\n(declare-fun y () Int)\n";
    const std::string a = "(<= x (- 3))", b = "(or (>= x 3) (> y y))";
    struct Asked {
        const char *option, *command;
    };
    const Asked asked[] = {{":produce-proofs", "(get-proof)"},
                           {":produce-unsat-cores", "(get-unsat-core)"},
                           {":produce-interpolants", "(get-interpolant (ga))"}};
    for (const Asked &q : asked) {
        SCOPED_TRACE(q.command);
        const std::string script = "(set-option " + std::string(q.option) + " true)\n" + decls + "(assert (! " + a +
                                   " :named na :interpolation-group ga))\n(push 1)\n(assert (! " + b +
                                   " :named nb))\n(push 1)\n(check-sat)\n" + q.command + "\n";
        const std::string out =
            la_test::command_output(la_test::solver_path() + " " + la_test::script_file("levels-", script));
        ASSERT_EQ(out.substr(0, 6), "unsat\n") << out;
        const std::string answer = out.substr(6);
        ASSERT_EQ(answer.find("(error"), std::string::npos) << out;
        if (q.command[5] == 'p') {
            EXPECT_EQ(answer.substr(0, 6), "(proof") << out;
        } else if (q.command[5] == 'u') {
            // the core's names, judged by z3
            std::string judged = decls;
            if (answer.find("na") != std::string::npos) judged += "(assert " + a + ")\n";
            if (answer.find("nb") != std::string::npos) judged += "(assert " + b + ")\n";
            EXPECT_EQ(la_test::run_oracle("z3", judged + "(check-sat)\n"), "unsat") << out;
        } else {
            // implied by its side, inconsistent with the other
            const std::string itp = answer.substr(0, answer.find_last_not_of("\n") + 1);
            EXPECT_EQ(la_test::run_oracle("z3", decls + "(assert " + a + ")\n(assert (not " + itp + "))\n(check-sat)\n"),
                      "unsat") << out;
            EXPECT_EQ(la_test::run_oracle("z3", decls + "(assert " + b + ")\n(assert " + itp + ")\n(check-sat)\n"),
                      "unsat") << out;
        }
    }
}
