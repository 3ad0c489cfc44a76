// Helpers of the arithmetic tests: running z3 or cvc5 on an SMT-LIB script
// (the oracle's answer is only compared with ours) and exact rational checks.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "temp_dir.h"
#include "test_paths.h"

namespace la_test {

// A new file in the test's scratch directory with the script in it ("" when
// it could not be written); it stays until the test ends, so a failing test
// keeps the scripts it ran.
inline std::string script_file(const std::string &stem, const std::string &script)
{
    static unsigned files = 0;
    const std::string &dir = test_util::test_scratch_dir();
    if (dir.empty()) return "";
    const std::string path = dir + "/" + stem + std::to_string(++files) + ".smt2";
    std::ofstream out(path);
    out << script;
    out.close();
    return out ? path : "";
}

// Everything a command prints on standard output and error.
inline std::string command_output(const std::string &cmd)
{
    std::string out;
    if (FILE *p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    return out;
}

// Everything the tool prints on a script within the limit (seconds), ""
// when it failed.
inline std::string oracle_output(const std::string &tool, const std::string &script, int limit = 60)
{
    const std::string path = script_file(tool + "-", script);
    if (path.empty()) return "";
    return command_output("timeout " + std::to_string(limit) + " " + tool + (tool == "cvc5" ? " --lang smt2 " : " ") +
                          path);
}

// The first line the tool prints ("sat", "unsat", ...), or "" when it failed.
inline std::string run_oracle(const std::string &tool, const std::string &script, int limit = 60)
{
    const std::string out = oracle_output(tool, script, limit);
    auto nl = out.find('\n');
    return nl == std::string::npos ? out : out.substr(0, nl);
}

// The answers of check-sat in a script's output, in order.
inline std::vector<std::string> verdicts(const std::string &output)
{
    std::vector<std::string> out;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (line == "sat" || line == "unsat" || line == "unknown") out.push_back(line);
    }
    return out;
}

inline bool have_tool(const std::string &tool)
{
    std::string cmd = "command -v " + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Whole scripts through smtlib-solve, judged by z3 and cvc5.
inline std::string solver_path()
{
    return test_util::bin_dir() + "/smtlib-solve";
}

// The full output of smtlib-solve on a script. With vary_proofs, every
// second script is solved with proof generation on: the verdicts and models
// must not depend on it. Without, proofs stay off (some propagation runs
// only then).
// options: further command-line options of ours ("-o key=value ...").
inline std::string run_ours(const std::string &script, bool vary_proofs = true, const std::string &options = "")
{
    const std::string path = script_file("ours-", script);
    if (path.empty()) return "";
    static unsigned calls = 0;
    const std::string proofs = vary_proofs && ++calls % 2 == 0 ? " -o proof_generation=true" : "";
    return command_output("timeout 60 " + solver_path() + " -o model_generation=true" + proofs + " " + options + " " +
                          path);
}

// An integer numeral in SMT-LIB.
inline std::string inum(long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }

// Integer constants x0 ... x(n-1).
inline std::string int_decls(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "(declare-fun x" + std::to_string(i) + " () Int)\n";
    return s;
}

struct Family {
    std::string logic;
    std::string decls;
    std::vector<std::string> asserts;
    std::string script(bool models) const
    {
        std::string s = models ? "(set-option :produce-models true)\n" : "";
        s += "(set-logic " + logic + ")\n" + decls;
        for (auto &a : asserts) s += "(assert " + a + ")\n";
        return s;
    }
};

inline void check_model(const Family &f, const std::string &ours, const std::string &name, bool integral);

// Checks one instance: the verdict against both oracles, and a model against
// the script; every value of an Int constant must be an integer numeral, and
// with `integral` every model value.
// options: further command-line options of ours (see run_ours); z3_only
// leaves cvc5 out (for instances it takes long on).
inline void check_instance(const Family &f, const std::string &name, bool integral = false, bool vary_proofs = true,
                           const std::string &options = "", bool z3_only = false)
{
    const std::string body = f.script(true);
    const std::string ours = run_ours(body + "(check-sat)\n(get-model)\n", vary_proofs, options);
    const std::string verdict = ours.substr(0, ours.find('\n'));
    const std::string oracle_script = f.script(false) + "(check-sat)\n";
    for (const char *tool : {"z3", "cvc5"}) {
        if (!la_test::have_tool(tool) || (z3_only && std::string(tool) != "z3")) continue;
        ASSERT_EQ(verdict, la_test::run_oracle(tool, oracle_script)) << name << " against " << tool << "\n"
                                                                       << oracle_script << ours;
    }
    if (verdict != "sat") return;
    check_model(f, ours, name, integral);
}

// Checks that the model in our output satisfies the family (z3 judges the
// input with the model's definitions in place of the declarations); with
// `integral`, every model value must be an integer numeral.
inline void check_model(const Family &f, const std::string &ours, const std::string &name, bool integral)
{
    const std::string body = f.script(true);
    // The model's definitions in place of the declarations (functions
    // included), and z3 asked whether the input still holds: exact rational
    // evaluation by an independent tool. A definition holding an abstract
    // value (@...) leaves its declaration standing.
    std::istringstream in(ours);
    std::string line;
    std::map<std::string, std::string> defined;
    while (std::getline(in, line)) {
        auto p = line.find("(define-fun ");
        if (p == std::string::npos) continue;
        std::string rest = line.substr(p + 12);
        std::string sym = rest.substr(0, rest.find(' '));
        const bool int_sorted = rest.compare(sym.size(), 8, " () Int ") == 0;
        if ((integral || int_sorted) && rest.compare(sym.size(), 4, " () ") == 0) {
            std::string value = rest.substr(rest.find(' ', sym.size() + 4) + 1);
            EXPECT_EQ(value.find_first_of("./"), std::string::npos) << name << ": " << sym << " = " << value;
        }
        if (line.find('@') == std::string::npos) defined[sym] = line.substr(p);
    }
    EXPECT_FALSE(defined.empty()) << name << "\n" << body << ours;
    std::string judged = "(set-logic " + f.logic + ")\n";
    // the commands of the declarations one by one (a line may hold several)
    for (size_t at = f.decls.find('('); at != std::string::npos; at = f.decls.find('(', at)) {
        size_t end = at;
        for (int depth = 0; end < f.decls.size(); ++end) {
            if (f.decls[end] == '(') ++depth;
            if (f.decls[end] == ')' && --depth == 0) break;
        }
        const std::string command = f.decls.substr(at, end + 1 - at);
        at = end + 1;
        std::string sym;
        for (const std::string head : {"(declare-fun ", "(declare-const "})
            if (command.rfind(head, 0) == 0) sym = command.substr(head.size(), command.find(' ', head.size()) - head.size());
        auto d = defined.find(sym);
        judged += (d != defined.end() ? d->second : command) + "\n";
    }
    for (auto &a : f.asserts) judged += "(assert " + a + ")\n";
    EXPECT_EQ(la_test::run_oracle("z3", judged + "(check-sat)\n"), "sat")
        << name << ": the model does not satisfy the input\n"
        << judged << ours;
}

// steps scopes: each step opens a scope (or, at random, closes one), asserts
// what next_assertion makes and checks.
template <class F> inline std::string random_scopes(std::mt19937 &rng, int steps, F next_assertion)
{
    std::string script;
    int depth = 0;
    for (int step = 0; step < steps; ++step) {
        if (depth > 0 && rng() % 3 == 0) {
            script += "(pop 1)\n";
            --depth;
        } else {
            script += "(push 1)\n";
            ++depth;
        }
        script += "(assert " + next_assertion() + ")\n(check-sat)\n";
    }
    return script;
}

} // namespace la_test
