// Shared helpers of the DPLL tests: CNF generators, model checks and the
// picosat and cadical oracles.
#pragma once

#include <sys/resource.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "smt/dpll/dpll_solver.h"
#include "temp_dir.h"

namespace dpll_test {

using Cnf = std::vector<std::vector<int>>;

struct Problem {
    std::string name;
    int nvars = 0;
    Cnf clauses;
};

inline Problem random_3sat(int n, double ratio, unsigned seed)
{
    std::mt19937 rng(seed);
    Problem p{"rand3-" + std::to_string(n) + "-" + std::to_string(seed), n, {}};
    int m = int(n * ratio);
    for (int i = 0; i < m; ++i) {
        std::vector<int> c;
        while (c.size() < 3) {
            int v = int(rng() % unsigned(n)) + 1;
            bool dup = false;
            for (int x : c) dup |= (x == v || x == -v);
            if (!dup) c.push_back(rng() & 1 ? v : -v);
        }
        p.clauses.push_back(c);
    }
    return p;
}

// n + 1 pigeons into n holes
inline Problem pigeonhole(int h)
{
    int pg = h + 1;
    auto var = [&](int i, int j) { return i * h + j + 1; };
    Problem p{"php-" + std::to_string(h), pg * h, {}};
    for (int i = 0; i < pg; ++i) {
        std::vector<int> c;
        for (int j = 0; j < h; ++j) c.push_back(var(i, j));
        p.clauses.push_back(c);
    }
    for (int j = 0; j < h; ++j)
        for (int a = 0; a < pg; ++a)
            for (int b = a + 1; b < pg; ++b) p.clauses.push_back({-var(a, j), -var(b, j)});
    return p;
}

// x1 ^ ... ^ xn = parity through a chain of xor definitions; with
// contradict, a second chain over a permutation claims the other parity.
inline Problem parity_chain(int n, bool contradict, unsigned seed)
{
    Problem p{"parity-" + std::to_string(n) + (contradict ? "-unsat" : "-sat"), n, {}};
    std::mt19937 rng(seed);
    auto xor_def = [&](int out, int a, int b) {
        p.clauses.push_back({-out, a, b});
        p.clauses.push_back({-out, -a, -b});
        p.clauses.push_back({out, -a, b});
        p.clauses.push_back({out, a, -b});
    };
    auto chain = [&](std::vector<int> order) {
        int acc = order[0];
        for (size_t i = 1; i < order.size(); ++i) {
            int t = ++p.nvars;
            xor_def(t, acc, order[i]);
            acc = t;
        }
        return acc;
    };
    std::vector<int> ord;
    for (int i = 1; i <= n; ++i) ord.push_back(i);
    int r1 = chain(ord);
    p.clauses.push_back({r1});
    if (contradict) {
        std::shuffle(ord.begin(), ord.end(), rng);
        int r2 = chain(ord);
        p.clauses.push_back({-r2});
    } else {
        // pin a few inputs
        for (int i = 1; i <= n; i += 3) p.clauses.push_back({rng() & 1 ? i : -i});
    }
    return p;
}

// A counter of width w unrolled k steps; the property says the counter never
// reaches value target. Unsatisfiable when target needs more than k steps.
inline Problem bmc_counter(int w, int k, unsigned target)
{
    Problem p{"bmc-counter-" + std::to_string(w) + "-" + std::to_string(k), 0, {}};
    auto fresh = [&]() { return ++p.nvars; };
    std::vector<std::vector<int>> state(size_t(k) + 1);
    for (int t = 0; t <= k; ++t)
        for (int i = 0; i < w; ++i) state[size_t(t)].push_back(fresh());
    for (int i = 0; i < w; ++i) p.clauses.push_back({-state[0][size_t(i)]});
    for (int t = 0; t < k; ++t) {
        int enable = fresh();
        int carry = enable;
        for (int i = 0; i < w; ++i) {
            int a = state[size_t(t)][size_t(i)], n = state[size_t(t) + 1][size_t(i)];
            // n = a xor carry
            p.clauses.push_back({-n, a, carry});
            p.clauses.push_back({-n, -a, -carry});
            p.clauses.push_back({n, -a, carry});
            p.clauses.push_back({n, a, -carry});
            int c2 = fresh(); // c2 = a and carry
            p.clauses.push_back({-c2, a});
            p.clauses.push_back({-c2, carry});
            p.clauses.push_back({c2, -a, -carry});
            carry = c2;
        }
    }
    // bad: some step equals target
    std::vector<int> bad;
    for (int t = 0; t <= k; ++t) {
        int b = fresh();
        bad.push_back(b);
        for (int i = 0; i < w; ++i) {
            int x = state[size_t(t)][size_t(i)];
            p.clauses.push_back({-b, (target >> i) & 1 ? x : -x});
        }
    }
    p.clauses.push_back(bad);
    return p;
}

inline bool satisfies(const Cnf &cnf, const std::vector<drev::dpll::lbool> &model)
{
    for (auto &c : cnf) {
        bool ok = false;
        for (int l : c) {
            // a clause with a literal and its negation holds whatever the
            // model: the engine does not keep it, and with ghost filtering
            // may leave its variable without a value
            if (std::find(c.begin(), c.end(), -l) != c.end()) ok = true;
            int v = std::abs(l) - 1;
            if (v < int(model.size()) && model[size_t(v)] == (l > 0 ? drev::dpll::l_True
                                                                   : drev::dpll::l_False))
                ok = true;
        }
        if (!ok) return false;
    }
    return true;
}

// The model of a solver's "v" lines (the SAT-competition output form) over
// variables 1..nvars; variables it leaves out stay undefined.
inline std::vector<drev::dpll::lbool> printed_model(const std::string &out, int nvars)
{
    std::vector<drev::dpll::lbool> model(size_t(nvars), drev::dpll::l_Undef);
    size_t pos = 0;
    while ((pos = out.find("\nv", pos)) != std::string::npos) {
        pos += 2;
        size_t e = out.find('\n', pos);
        std::string line = out.substr(pos, e - pos);
        char *p = line.data();
        while (*p) {
            char *end;
            long l = std::strtol(p, &end, 10);
            if (end == p) break;
            p = end;
            if (l != 0 && std::labs(l) <= nvars)
                model[size_t(std::labs(l) - 1)] = l > 0 ? drev::dpll::l_True : drev::dpll::l_False;
        }
    }
    return model;
}

// Writes the problem in DIMACS to a new file in the test's scratch directory
// (removed when the test ends, kept when it failed); answers its path.
inline std::string write_cnf(const Problem &p, const std::string &tag)
{
    static unsigned files = 0;
    const std::string &dir = test_util::test_scratch_dir();
    if (dir.empty()) return "";
    const std::string path = dir + "/" + std::to_string(++files) + ".cnf";
    std::ofstream out(path);
    out << "p cnf " << p.nvars << " " << p.clauses.size() << "\nc " << tag << "\n";
    for (auto &c : p.clauses) {
        for (int l : c) out << l << " ";
        out << "0\n";
    }
    return path;
}

// Runs a program with arguments (searched on PATH when the name has no
// slash), in `cwd` when given; returns its exit status (-1 on failure).
// peak_kb receives the child's peak resident memory when given.
inline int run_program(const std::vector<std::string> &argv, std::string *out = nullptr,
                       const std::string &cwd = "", long *peak_kb = nullptr)
{
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char *> args;
        for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(pipefd[1]);
    std::string data;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) data.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (peak_kb) *peak_kb = usage.ru_maxrss;
    if (out) *out = data;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// picosat's answer: 10 satisfiable, 20 unsatisfiable
inline int picosat_answer(const Problem &p)
{
    return run_program({"/usr/bin/picosat", write_cnf(p, p.name)});
}

// cadical's answer: 10 satisfiable, 20 unsatisfiable
inline int cadical_answer(const Problem &p)
{
    return run_program({"/usr/bin/cadical", "-q", write_cnf(p, p.name)});
}

// A small table of every kind (random 3-SAT at and below the threshold,
// pigeonhole, parity chains, counter unrollings), each with cadical's answer
// (10 or 20; the caller checks).
struct JudgedProblem {
    Problem problem;
    int expected;
};
inline std::vector<JudgedProblem> judged_mixed_problems()
{
    std::vector<Problem> problems;
    for (unsigned seed = 1; seed <= 6; ++seed) problems.push_back(random_3sat(130, 4.26, seed));
    problems.push_back(random_3sat(150, 3.9, 7));
    problems.push_back(pigeonhole(7));
    problems.push_back(parity_chain(16, true, 3));
    problems.push_back(parity_chain(24, false, 4));
    problems.push_back(bmc_counter(6, 24, 40));
    problems.push_back(bmc_counter(5, 10, 20));
    std::vector<JudgedProblem> judged;
    for (Problem &p : problems) {
        const int expected = cadical_answer(p);
        judged.push_back({std::move(p), expected});
    }
    return judged;
}

inline void load(drev::DpllSolver &s, const Problem &p)
{
    while (s.num_vars() < p.nvars) s.new_var();
    std::vector<drev::dpll::Lit> lits;
    for (auto &c : p.clauses) {
        lits.clear();
        for (int l : c) lits.push_back(drev::dpll::from_dimacs(l));
        s.add_clause(lits);
    }
}

} // namespace dpll_test
