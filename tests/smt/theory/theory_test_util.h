// Helpers of the theory tests: running programs in a directory, writing
// scripts, the QF_UF family generator and the answers of z3 and cvc5.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "smt/dpll/dpll_test_util.h"
#include "temp_dir.h"
#include "test_paths.h"

namespace theory_test {

using dpll_test::run_program;

// The test's scratch directory, removed when the returned object goes.
inline test_util::TempDir temp_dir() { return test_util::TempDir("korlix-theory-"); }

inline std::string bin(const std::string &name)
{
    return test_util::bin_dir() + "/" + name;
}

inline std::string source(const std::string &rel)
{
    return test_util::source_dir() + "/" + rel;
}

// Writes one instance of a generator of bench/smtlib (given its arguments)
// into dir; returns the path.
inline std::string generate_with(const std::string &generator, const std::string &dir, const std::string &name,
                                 const std::vector<std::string> &args)
{
    std::vector<std::string> argv{"python3", source("bench/smtlib/" + generator)};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string text;
    run_program(argv, &text);
    std::string path = dir + "/" + name + ".smt2";
    std::ofstream(path) << text;
    return path;
}

// The same with the QF_UF family generator.
inline std::string generate(const std::string &dir, const std::string &name, const std::vector<std::string> &args)
{
    return generate_with("gen_euf.py", dir, name, args);
}

// The first line of the output ("sat", "unsat", or what went wrong).
// n pigeons p_i in `holes` holes k_j (declarations and assertions over a
// sort U, no logic): the holes pairwise distinct, h(p_i) one of the holes,
// no two pigeons in one hole; `extra` asserted too.
inline std::string pigeon_script(int n, int holes, const std::string &extra = "")
{
    std::ostringstream s;
    s << "(declare-sort U 0)\n(declare-fun h (U) U)\n";
    for (int i = 0; i < n; ++i) s << "(declare-fun p" << i << " () U)\n";
    for (int j = 0; j < holes; ++j) s << "(declare-fun k" << j << " () U)\n";
    s << "(assert (distinct";
    for (int j = 0; j < holes; ++j) s << " k" << j;
    s << "))\n";
    for (int i = 0; i < n; ++i) {
        s << "(assert (or";
        for (int j = 0; j < holes; ++j) s << " (= (h p" << i << ") k" << j << ")";
        s << "))\n";
    }
    for (int i = 0; i < n; ++i)
        for (int i2 = i + 1; i2 < n; ++i2) s << "(assert (not (= (h p" << i << ") (h p" << i2 << "))))\n";
    return s.str() + extra;
}

inline std::string first_line(const std::string &s) { return s.substr(0, s.find('\n')); }

inline std::string answer(const std::string &cwd, const std::vector<std::string> &argv)
{
    std::string out;
    run_program(argv, &out, cwd);
    return first_line(out);
}

// The answer lines (sat, unsat, unknown) of a run, in order.
inline std::vector<std::string> verdict_lines(const std::string &out)
{
    std::vector<std::string> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line == "sat" || line == "unsat" || line == "unknown") v.push_back(line);
    return v;
}

inline std::vector<std::string> files_with_prefix(const std::string &dir, const std::string &prefix)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind(prefix, 0) == 0) out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// z3's answer to each of the dumped theory lemmas (debug.dump_theory_lemmas)
// in `dir`, one z3 run over all of them, each in a scope of its own: every
// answer of a sound run is unsat. `dumps` receives the files in the order of
// the answers.
inline std::vector<std::string> z3_answers_to_dumps(const std::string &dir, std::vector<std::string> &dumps)
{
    dumps = files_with_prefix(dir, "tlemma_");
    std::string script;
    for (const std::string &f : dumps) {
        std::ifstream in(f);
        std::stringstream text;
        text << in.rdbuf();
        script += "(push 1)\n" + text.str() + "(pop 1)\n";
    }
    const std::string all = dir + "/all_dumps.smt2";
    std::ofstream(all) << script;
    std::string out;
    run_program({"z3", all}, &out, dir);
    std::vector<std::string> answers;
    std::istringstream lines(out);
    for (std::string l; std::getline(lines, l);) answers.push_back(l);
    return answers;
}

// The per-logic summary of bench/smtlib/ghost_diff.py: the sat models judged
// and the literals the filter kept from the theories, by logic.
struct FilterSummary {
    long models = 0, filtered = 0;
};
inline std::map<std::string, FilterSummary> filter_diff_summary(const std::string &out)
{
    std::map<std::string, FilterSummary> rows;
    const size_t at = out.find("\nlogic ");
    if (at == std::string::npos) return rows;
    std::istringstream in(out.substr(at + 1));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string logic;
        long n = 0, m = 0, f = 0;
        if (!(l >> logic >> n >> m >> f) || logic.rfind("QF_", 0) != 0) continue;
        rows[logic] = {m, f};
    }
    return rows;
}

// z3's script judging a model over the uninterpreted sort U: `assertions`, an
// element of U for each abstract value (@vK) of the get-value answer `values`
// (pairwise distinct), and each term of the answer pinned to its value. The
// answer holds one term and its value a line, as smtlib-solve prints them.
inline std::string pinned_values_script(const std::string &assertions, const std::string &values)
{
    std::set<std::string> elements;
    std::string pins;
    std::istringstream in(values);
    std::string line;
    while (std::getline(in, line)) {
        size_t at = line.find("@v");
        if (at == std::string::npos) continue;
        size_t end = at + 2;
        while (end < line.size() && line[end] != ')' && line[end] != ' ') ++end;
        std::string element = "mv" + line.substr(at + 2, end - at - 2);
        std::string term = line.substr(0, at);
        while (!term.empty() && (term[0] == '(' || term[0] == ' ')) term.erase(0, 1);
        while (!term.empty() && term.back() == ' ') term.pop_back();
        if (term.find(' ') != std::string::npos) term = "(" + term;
        elements.insert(element);
        pins += "(assert (= " + term + " " + element + "))\n";
    }
    std::string out = assertions;
    for (const std::string &e : elements) out += "(declare-fun " + e + " () U)\n";
    if (elements.size() >= 2) {
        out += "(assert (distinct";
        for (const std::string &e : elements) out += " " + e;
        out += "))\n";
    }
    return out + pins + "(check-sat)\n";
}

} // namespace theory_test
