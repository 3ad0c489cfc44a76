// Runs z3 (the independent oracle) on an SMT-LIB script.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace drev::test {

inline bool have_z3() { return std::system("z3 -version > /dev/null 2>&1") == 0; }

// The lines z3 prints for the script; empty when it cannot be run.
inline std::vector<std::string> run_z3(const std::string &script)
{
    std::vector<std::string> lines;
    char in_path[] = "/tmp/korlix_z3_in_XXXXXX";
    char out_path[] = "/tmp/korlix_z3_out_XXXXXX";
    int in_fd = mkstemp(in_path);
    if (in_fd < 0) {
        return lines;
    }
    int out_fd = mkstemp(out_path);
    if (out_fd < 0) {
        close(in_fd);
        std::remove(in_path);
        return lines;
    }
    bool written = write(in_fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    close(in_fd);
    if (written) {
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out_fd, 1);
            execlp("z3", "z3", "-smt2", in_path, static_cast<char *>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    close(out_fd);
    std::ifstream in(out_path);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    std::remove(in_path);
    std::remove(out_path);
    return lines;
}

// Expects every answer of an equivalence script to be "unsat".
inline int count_unsat(const std::vector<std::string> &lines)
{
    int n = 0;
    for (const std::string &l : lines) {
        n += l == "unsat";
    }
    return n;
}

} // namespace drev::test

namespace drev::test {

// Builds `count` random formulas of fixture `fx` (its rng and formula(depth))
// once without and once with simplification, and has z3 prove each pair
// equivalent. `print` gives the SMT-LIB text of a term.
template <class Fixture, class Print>
void expect_equivalent_for_z3(Fixture &fx, const std::string &declarations, int count, unsigned first_seed, int depth,
                              Print print)
{
    std::ostringstream script;
    script << declarations;
    for (int i = 0; i < count; ++i) {
        fx.rng.seed(first_seed + static_cast<unsigned>(i));
        fx.tm.set_simplification_enabled(false);
        auto raw = fx.formula(depth);
        fx.rng.seed(first_seed + static_cast<unsigned>(i));
        fx.tm.set_simplification_enabled(true);
        auto simplified = fx.formula(depth);
        script << "(push)\n(assert (not (= " << print(raw) << " " << print(simplified)
               << ")))\n(check-sat)\n(pop)\n";
    }
    std::vector<std::string> lines = run_z3(script.str());
    for (size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k], "unsat") << "formula " << k + 1;
    }
    EXPECT_EQ(count_unsat(lines), count);
}

} // namespace drev::test
